#pragma once
// A bare HTTP server on 127.0.0.1 that takes each request whole and then, for the paths it is
// told to, closes the connection without answering: what a restarting backend or a proxy that
// times out does after the request has reached it. Other requests get a small JSON reply on a
// connection kept open, so the next request may come on the same connection. Every request
// that arrives is counted, with the connection it came on.

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

namespace qb::test {

class DroppingHttpServer : public QTcpServer
{
public:
    struct Arrival
    {
        QByteArray method;
        QByteArray path;
        QByteArray head; // the request line and headers
        QByteArray body;
        int connection = 0; // 1 for the first connection, 2 for the second, ...
    };

    DroppingHttpServer()
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection())
                serve(socket, ++m_connections);
        });
    }

    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }
    QString apiBase() const { return origin() + QStringLiteral("/api"); }

    // Requests to path (as sent, without the query) are taken and the line dropped.
    void dropAfter(const QByteArray &path) { m_dropped.insert(path); }

    const QList<Arrival> &arrivals() const { return m_arrivals; }
    int count(const QByteArray &method, const QByteArray &path) const
    {
        int n = 0;
        for (const Arrival &a : m_arrivals)
            n += a.method == method && a.path == path;
        return n;
    }

private:
    void serve(QTcpSocket *socket, int connection)
    {
        auto *received = new QByteArray;
        connect(socket, &QObject::destroyed, socket, [received] { delete received; });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received, connection] {
            received->append(socket->readAll());
            // Requests one after another on the same connection.
            for (;;) {
                const qsizetype end = received->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                qint64 length = 0;
                const QList<QByteArray> lines = received->left(end).split('\n');
                for (const QByteArray &line : lines) {
                    if (line.toLower().startsWith("content-length:"))
                        length = line.mid(15).trimmed().toLongLong();
                }
                if (received->size() < end + 4 + length)
                    return;
                const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
                Arrival arrival{requestLine.value(0), requestLine.value(1).split('?').value(0), received->left(end),
                                received->mid(end + 4, length), connection};
                received->remove(0, end + 4 + length);
                m_arrivals.append(arrival);
                if (m_dropped.contains(arrival.path)) {
                    socket->disconnectFromHost();
                    return;
                }
                const QByteArray body = R"({"success":true,"data":[]})";
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                              + QByteArray::number(body.size()) + "\r\n\r\n" + body);
            }
        });
    }

    QSet<QByteArray> m_dropped;
    QList<Arrival> m_arrivals;
    int m_connections = 0;
};

} // namespace qb::test
