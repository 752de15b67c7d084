#pragma once
// An HTTP server on 127.0.0.1 behind a slow line: it takes each request's body at a fixed pace
// (so many bytes every tick of its clock), with small socket buffers, so the client can get only
// a little ahead of what the server has read. Once the whole body has arrived it answers with a
// fixed reply. It counts what it has read, so a test can hold the client's progress against it.

#include <QByteArray>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <netinet/in.h>
#include <sys/socket.h>

namespace qb::test {

class PacedHttpServer : public QTcpServer
{
public:
    // bytesPerTick every tickMs milliseconds.
    PacedHttpServer(qint64 bytesPerTick, int tickMs) : m_perTick(bytesPerTick)
    {
        // The receive buffer is set before listening, so every connection takes it from the
        // start: the line holds little in flight.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        const int small = 16 * 1024;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0
            || !setSocketDescriptor(fd))
            qFatal("PacedHttpServer: cannot listen on 127.0.0.1");
        m_clock.setInterval(tickMs);
        connect(&m_clock, &QTimer::timeout, this, [this] { tick(); });
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                socket->setReadBufferSize(m_perTick);
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                m_socket = socket;
                m_request.clear();
                m_clock.start();
            }
        });
    }

    QString apiBase() const { return QStringLiteral("http://127.0.0.1:%1/api").arg(serverPort()); }

    QByteArray reply = "{\"success\":true,\"data\":{\"url\":\"/storage/uploads/scan.pdf\"}}";
    // Body bytes read so far, and whether a whole request has been answered.
    qint64 bodyRead() const { return m_bodyRead; }
    int answered() const { return m_answered; }

    // The line stops for ms milliseconds (forever when negative): the server reads nothing
    // meanwhile, and what the client has sent waits in the buffers.
    void holdFor(int ms)
    {
        m_clock.stop();
        if (ms >= 0)
            QTimer::singleShot(ms, this, [this] {
                if (m_socket && m_answered == 0)
                    m_clock.start();
            });
    }

private:
    void tick()
    {
        if (!m_socket) {
            m_clock.stop();
            return;
        }
        m_request += m_socket->read(m_perTick);
        const qsizetype end = m_request.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        qint64 length = 0;
        for (const QByteArray &line : m_request.left(end).split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        m_bodyRead = m_request.size() - (end + 4);
        if (m_bodyRead < length)
            return;
        m_clock.stop();
        ++m_answered;
        m_socket->write("HTTP/1.1 201 Created\r\nContent-Type: application/json\r\nContent-Length: "
                        + QByteArray::number(reply.size()) + "\r\nConnection: close\r\n\r\n" + reply);
        m_socket->disconnectFromHost();
    }

    qint64 m_perTick;
    QTimer m_clock;
    QPointer<QTcpSocket> m_socket;
    QByteArray m_request;
    qint64 m_bodyRead = 0;
    int m_answered = 0;
};

} // namespace qb::test
