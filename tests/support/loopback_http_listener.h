#pragma once
// The listening half of the test's hand-written HTTP servers: a server on 127.0.0.1 that reads
// each connection until its request (head and announced body) has arrived whole, then hands the
// request to answer() once. What is sent back, and when, is the server's own.

#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>

namespace qb::test {

class LoopbackHttpListener : public QTcpServer
{
public:
    LoopbackHttpListener()
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection())
                serve(socket);
        });
    }

    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }

protected:
    // The whole request as it arrived, from the request line to the end of its body.
    virtual void answer(QTcpSocket *socket, const QByteArray &request) = 0;

private:
    void serve(QTcpSocket *socket)
    {
        auto *received = new QByteArray;
        connect(socket, &QObject::destroyed, socket, [received] { delete received; });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
            received->append(socket->readAll());
            const qsizetype end = received->indexOf("\r\n\r\n");
            if (end < 0 || socket->property("answered").toBool())
                return;
            qint64 length = 0;
            for (const QByteArray &line : received->left(end).split('\n')) {
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            }
            if (received->size() < end + 4 + length)
                return;
            socket->setProperty("answered", true);
            answer(socket, *received);
        });
    }
};

} // namespace qb::test
