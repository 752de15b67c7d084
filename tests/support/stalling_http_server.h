#pragma once
// An HTTP server on 127.0.0.1 whose paths answer, or stall: before sending anything (no status
// line, no headers), or after the head and the first half of the body. A stalled connection
// stays open, silent, until the client gives up. What a path does can change while the test
// runs (the server "answers again"). Paths it does not know get a 404.

#include "support/loopback_http_listener.h"

#include <QByteArray>
#include <QHash>
#include <QTcpSocket>
#include <QUrl>

namespace qb::test {

class StallingHttpServer : public LoopbackHttpListener
{
public:
    enum class Stall { none, beforeHead, halfBody };

    QUrl url(const QString &path) const { return QUrl(origin() + path); }

    void route(const QString &path, const QByteArray &body, const QByteArray &type, Stall stall = Stall::none)
    {
        m_routes.insert(path, Route{body, type, stall});
    }
    void setStall(const QString &path, Stall stall) { m_routes[path].stall = stall; }

    // Requests that arrived for path, and for every path.
    int hits(const QString &path) const { return m_hits.value(path); }
    int allHits() const { return m_allHits; }
    // Stalled connections the client has closed.
    int abandoned() const { return m_abandoned; }

private:
    struct Route
    {
        QByteArray body;
        QByteArray type;
        Stall stall = Stall::none;
    };

    void answer(QTcpSocket *socket, const QByteArray &request) override
    {
        const QList<QByteArray> requestLine = request.left(request.indexOf("\r\n")).split(' ');
        answerPath(socket, QString::fromUtf8(requestLine.value(1)));
    }

    void answerPath(QTcpSocket *socket, const QString &path)
    {
        ++m_hits[path];
        ++m_allHits;
        const auto found = m_routes.constFind(path);
        if (found == m_routes.constEnd()) {
            socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        const Route route = *found;
        if (route.stall == Stall::beforeHead) {
            stallOn(socket);
            return;
        }
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: " + route.type + "\r\nContent-Length: " + QByteArray::number(route.body.size())
                      + "\r\nConnection: close\r\n\r\n");
        if (route.stall == Stall::halfBody) {
            socket->write(route.body.left(route.body.size() / 2));
            stallOn(socket);
            return;
        }
        socket->write(route.body);
        socket->disconnectFromHost();
    }

    void stallOn(QTcpSocket *socket)
    {
        connect(socket, &QTcpSocket::disconnected, this, [this] { ++m_abandoned; });
    }

    QHash<QString, Route> m_routes;
    QHash<QString, int> m_hits;
    int m_allHits = 0;
    int m_abandoned = 0;
};

} // namespace qb::test
