#pragma once
// A bare HTTP server on 127.0.0.1 for replies a well-behaved server never gives: a body cut
// off before its announced length, a body announced larger than anything the app reads, or a
// body that goes on and on. Every connection gets the same reply once its request (headers
// and announced body) has arrived.

#include "support/loopback_http_listener.h"

#include <QByteArray>
#include <QTcpSocket>

namespace qb::test {

class RawHttpServer : public LoopbackHttpListener
{
public:
    // What each connection is sent, in this order.
    QByteArray head;          // status line and headers, ending with the empty line
    QByteArray body;          // sent right after the head
    qint64 streamBytes = 0;   // then this many filler bytes, written as the client takes them
    bool closeAfter = true;   // close the connection once everything is written

    int requests = 0;         // requests that arrived whole
    qint64 streamed = 0;      // filler bytes written so far (all connections)
    bool clientLeft = false;  // a client closed its connection before all was written

    QString apiBase() const { return origin() + QStringLiteral("/api"); }

    // A reply with the given status and body whose head announces `announced` body bytes
    // (the body's own length when negative).
    void reply(int status, const QByteArray &replyBody, qint64 announced = -1,
               const QByteArray &type = "application/json")
    {
        head = "HTTP/1.1 " + QByteArray::number(status) + " Status\r\nContent-Type: " + type
            + "\r\nContent-Length: " + QByteArray::number(announced < 0 ? replyBody.size() : announced)
            + "\r\nConnection: close\r\n\r\n";
        body = replyBody;
    }

private:
    static constexpr qint64 kChunk = 1 << 20;

    void answer(QTcpSocket *socket, const QByteArray &) override
    {
        ++requests;
        socket->write(head);
        socket->write(body);
        auto *left = new qint64(streamBytes);
        connect(socket, &QObject::destroyed, socket, [left] { delete left; });
        const auto more = [this, socket, left] {
            // Keep about one chunk queued: what the client does not read is never written.
            while (*left > 0 && socket->bytesToWrite() < kChunk && socket->state() == QAbstractSocket::ConnectedState) {
                const qint64 n = std::min(*left, kChunk);
                socket->write(QByteArray(n, ' '));
                *left -= n;
                streamed += n;
            }
            if (*left == 0 && closeAfter && socket->bytesToWrite() == 0)
                socket->disconnectFromHost();
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, more);
        connect(socket, &QTcpSocket::disconnected, this, [this, left] {
            if (*left > 0)
                clientLeft = true;
        });
        more();
    }
};

} // namespace qb::test
