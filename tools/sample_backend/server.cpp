#include "server.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>

#include <optional>
#include <utility>

namespace qb::sample {
namespace {

QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    default: return "OTHER";
    }
}

// Refuses a request whose announced body is larger than the backend takes as soon as its head has
// arrived, before a byte of the body is read: the HTTP server keeps a request's whole body in
// memory until it is complete, so the check of the finished request would come after all of it.
//
// It watches the bytes of one connection as they arrive. Its reader is connected before the HTTP
// server's, which reads every byte each time, so each call sees only the bytes that came since
// the last one; it follows the requests of a kept-alive connection by their Content-Length. A
// body of unknown length (chunked) is left to the check of the finished request.
class BodyLimit : public QObject
{
public:
    BodyLimit(QTcpSocket *socket, qint64 cap)
        : QObject(socket)
        , m_socket(socket)
        , m_cap(cap)
    {
        connect(socket, &QIODevice::readyRead, this, &BodyLimit::arrived);
    }

private:
    static constexpr qsizetype kMaxHead = 64 * 1024;

    enum class State { Head, Body, Off };

    void arrived()
    {
        if (!m_refusal.isEmpty()) {
            answerRefusal(); // before the HTTP server reads a byte of the refused body
            return;
        }
        qint64 fresh = m_socket->bytesAvailable();
        if (m_state == State::Off || fresh <= 0)
            return;
        if (m_state == State::Body && fresh <= m_bodyLeft) {
            m_bodyLeft -= fresh; // only counted, never copied
            return;
        }
        QByteArray bytes = m_socket->peek(fresh);
        if (m_state == State::Body) {
            bytes.remove(0, m_bodyLeft);
            m_bodyLeft = 0;
            m_state = State::Head;
        }
        while (m_state == State::Head && !bytes.isEmpty()) {
            m_head += bytes;
            bytes.clear();
            const qsizetype end = m_head.indexOf("\r\n\r\n");
            if (end < 0) {
                if (m_head.size() > kMaxHead)
                    m_state = State::Off; // not a head this guard reads; the HTTP server answers it
                return;
            }
            bytes = m_head.mid(end + 4); // the body, and maybe the next request
            const QByteArray head = m_head.left(end);
            m_head.clear();
            const std::optional<qint64> length = announcedLength(head);
            if (!length) {
                m_state = State::Off;
                return;
            }
            if (*length > m_cap) {
                refuse(head);
                return;
            }
            if (bytes.size() < *length) {
                m_bodyLeft = *length - bytes.size();
                m_state = State::Body;
                return;
            }
            bytes.remove(0, *length);
        }
    }

    // The Content-Length of a head: 0 when it gives none; none when the length is not known from
    // it (chunked, or a length that is not one number).
    static std::optional<qint64> announcedLength(const QByteArray &head)
    {
        std::optional<qint64> length;
        const QList<QByteArray> lines = head.split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray name = lines[i].left(colon).trimmed().toLower();
            const QByteArray value = lines[i].mid(colon + 1).trimmed();
            if (name == "transfer-encoding")
                return std::nullopt;
            if (name != "content-length")
                continue;
            bool number = false;
            const qint64 n = value.toLongLong(&number);
            if (!number || n < 0 || (length && *length != n))
                return std::nullopt;
            length = n;
        }
        return length.value_or(0);
    }

    // Refuses the request of this head. The requests that came before it on the connection,
    // maybe in the same bytes, are answered first: the HTTP server reads what has come and
    // answers them once this guard returns, and the refusal follows them.
    void refuse(const QByteArray &head)
    {
        m_state = State::Off;
        // The log line of the request, as the answered ones have it: the method and the path.
        const QList<QByteArray> requestLine = head.left(head.indexOf('\r')).split(' ');
        QByteArray path = requestLine.value(1);
        if (const qsizetype query = path.indexOf('?'); query >= 0)
            path.truncate(query); // never the query: it may hold secrets
        m_refusal = requestLine.value(0) + ' ' + path;
        QMetaObject::invokeMethod(this, &BodyLimit::answerRefusal, Qt::QueuedConnection);
    }

    // Answers 413 in the backend's failure form and closes the connection without reading on.
    void answerRefusal()
    {
        if (m_refusal.isEmpty() || !m_socket)
            return;
        const QByteArray request = std::exchange(m_refusal, QByteArray());
        disconnect(m_socket, &QIODevice::readyRead, nullptr, nullptr); // neither this guard nor the HTTP server reads on
        const QByteArray body = dumpJsonBytes(failure(ApiError{413, QStringLiteral("The request is too large.")}).body);
        QByteArray reply = "HTTP/1.1 413 Payload Too Large\r\n"
                           "Content-Type: application/json; charset=utf-8\r\n"
                           "Cache-Control: no-store\r\n"
                           "Connection: close\r\n"
                           "Content-Length: ";
        reply += QByteArray::number(body.size()) + "\r\n\r\n" + body;
        m_socket->write(reply);
        connect(m_socket, &QAbstractSocket::disconnected, m_socket, &QObject::deleteLater);
        m_socket->disconnectFromHost(); // sends what is written, then closes; reads nothing more
        QTextStream(stdout) << request << " 413" << Qt::endl;
    }

    QPointer<QTcpSocket> m_socket;
    const qint64 m_cap;
    State m_state = State::Head;
    QByteArray m_head;     // the part of the current head that has arrived
    qint64 m_bodyLeft = 0; // bytes of the current body still to come
    QByteArray m_refusal;  // the method and path of a refused request not answered yet
};

// The TCP side of the server: every connection gets its body limit before the HTTP server
// takes it.
class LimitedTcpServer : public QTcpServer
{
public:
    LimitedTcpServer(qint64 cap, QObject *parent)
        : QTcpServer(parent)
        , m_cap(cap)
    {
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        new BodyLimit(socket, m_cap);
        addPendingConnection(socket);
    }

private:
    const qint64 m_cap;
};

} // namespace

SampleServer::SampleServer(SampleApi &api)
    : m_api(api)
{
}

quint16 SampleServer::start(quint16 port)
{
    auto *tcp = new LimitedTcpServer(SampleApi::kMaxBodyBytes, this);
    if (!tcp->listen(QHostAddress::LocalHost, port)) {
        delete tcp;
        return 0;
    }
    bind(tcp);
    return tcp->serverPort();
}

bool SampleServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    ApiRequest in;
    in.method = methodName(request.method());
    const QUrl url = request.url();
    in.path = url.path(QUrl::FullyDecoded);
    in.query = QUrlQuery(url.query(QUrl::FullyEncoded));
    for (const auto &h : request.headers())
        in.headers.insert(h.first.toLower(), h.second);
    in.body = request.body();

    const ApiReply reply = m_api.handle(in);
    const QByteArray body = reply.isRaw() ? reply.raw : dumpJsonBytes(reply.body);

    QHttpServerResponder responder = makeResponder(request, socket);
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
    responder.writeHeader("Content-Type", reply.isRaw() ? reply.contentType : QByteArray("application/json; charset=utf-8"));
    responder.writeHeader("Cache-Control", "no-store");
    for (const auto &[name, value] : reply.headers)
        responder.writeHeader(name, value);
    responder.writeHeader("Content-Length", QByteArray::number(body.size()));
    responder.writeBody(body);

    // One line per request; never a body, a query or a header (they may hold secrets).
    QTextStream(stdout) << in.method << ' ' << url.path(QUrl::FullyEncoded) << ' ' << reply.status << Qt::endl;
    return true;
}

void SampleServer::missingHandler(const QHttpServerRequest &, QTcpSocket *)
{
    // handleRequest answers every request.
}

} // namespace qb::sample
