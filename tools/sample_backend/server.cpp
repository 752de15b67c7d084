#include "server.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>

#include <algorithm>
#include <cctype>
#include <limits>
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

// Refuses a request whose body is larger than the backend takes as its bytes arrive: the HTTP
// server keeps a request's whole body in memory until it is complete, so the check of the
// finished request would come after all of it. A body whose head announces its length
// (Content-Length) over the cap is refused as soon as the head is in, before a byte of it is
// read; a chunked body as soon as its chunks add up to more than the cap.
//
// It watches the bytes of one connection as they arrive. Its reader is connected before the HTTP
// server's, which reads every byte each time, so each call sees only the bytes that came since
// the last one. It follows every request of a kept-alive connection to its end, by its length or
// by its chunks, so each head is found and checked. Only bytes it cannot frame (a head past
// kMaxHead, a chunk line that is no size) turn it off for the connection: the HTTP server refuses
// them and closes it. Whatever its state, more bytes waiting unread than the cap are refused.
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
    // A chunk's size line or a trailer line longer than this is not one.
    static constexpr qsizetype kMaxLine = 4 * 1024;

    enum class State {
        Head,      // the head of the next request
        Body,      // m_left bytes of a body of known length
        ChunkSize, // the size line of the next chunk
        ChunkData, // m_left bytes of a chunk's data
        ChunkEnd,  // the line end after a chunk's data
        Trailer,   // the trailer's lines, up to the empty one that ends the request
        Off,
    };

    // How a head says its body ends.
    struct Framing
    {
        enum Kind { Length, Chunked, Unknown } kind = Unknown;
        qint64 length = 0;
    };

    void arrived()
    {
        if (!m_refusal.isEmpty()) {
            answerRefusal(); // before the HTTP server reads a byte of the refused body
            return;
        }
        const qint64 fresh = m_socket->bytesAvailable();
        // Bytes the HTTP server has left unread (it reads no further while it holds a request it
        // has not answered, as after pipelined requests) count for the request they follow: past
        // the cap, it is refused, whatever this guard could frame of them.
        if (fresh > m_cap) {
            refuse();
            return;
        }
        if (m_state == State::Off || fresh <= 0)
            return;
        if ((m_state == State::Body || m_state == State::ChunkData) && fresh <= m_left) {
            m_left -= fresh; // only counted, never copied
            if (m_left == 0)
                m_state = m_state == State::Body ? State::Head : State::ChunkEnd;
            return;
        }
        QByteArray bytes = m_socket->peek(fresh);
        qsizetype at = 0;
        while (at < bytes.size() && m_state != State::Off && m_refusal.isEmpty()) {
            switch (m_state) {
            case State::Body:
            case State::ChunkData: {
                const qint64 taken = std::min<qint64>(m_left, bytes.size() - at);
                at += qsizetype(taken);
                m_left -= taken;
                if (m_left == 0)
                    m_state = m_state == State::Body ? State::Head : State::ChunkEnd;
                break;
            }
            case State::Head: {
                const qsizetype searchFrom = std::max<qsizetype>(0, m_head.size() - 3);
                m_head.append(QByteArrayView(bytes).sliced(at));
                at = bytes.size();
                const qsizetype end = m_head.indexOf("\r\n\r\n", searchFrom);
                if (end < 0) {
                    if (m_head.size() > kMaxHead)
                        m_state = State::Off; // not a head this guard reads; the HTTP server answers it
                    break;
                }
                bytes = m_head.mid(end + 4); // the body, and maybe the next request
                at = 0;
                m_requestHead = m_head.left(end);
                m_head.clear();
                startBody(framingOf(m_requestHead));
                break;
            }
            case State::ChunkSize:
            case State::ChunkEnd:
            case State::Trailer: {
                const qsizetype newline = bytes.indexOf('\n', at);
                m_line.append(QByteArrayView(bytes).sliced(at, (newline < 0 ? bytes.size() : newline) - at));
                at = newline < 0 ? bytes.size() : newline + 1;
                if (m_line.size() > kMaxLine) {
                    m_state = State::Off;
                    break;
                }
                if (newline >= 0)
                    endLine(std::exchange(m_line, QByteArray()));
                break;
            }
            case State::Off:
                break;
            }
        }
    }

    void startBody(const Framing &framing)
    {
        m_bodyBytes = 0;
        switch (framing.kind) {
        case Framing::Unknown:
            m_state = State::Off;
            return;
        case Framing::Chunked:
            m_state = State::ChunkSize;
            return;
        case Framing::Length:
            if (framing.length > m_cap) {
                refuse();
                return;
            }
            m_left = framing.length;
            m_state = m_left > 0 ? State::Body : State::Head;
            return;
        }
    }

    // A whole line of the chunked body, without its '\n'.
    void endLine(QByteArray line)
    {
        if (line.endsWith('\r'))
            line.chop(1);
        switch (m_state) {
        case State::ChunkSize: {
            const qsizetype extension = line.indexOf(';');
            const QByteArray digits = (extension < 0 ? line : line.left(extension)).trimmed();
            // More than 15 hex digits is past any cap; the sum below cannot overflow.
            const bool hex = !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](char c) {
                return std::isxdigit(static_cast<unsigned char>(c));
            });
            if (!hex) {
                m_state = State::Off;
                return;
            }
            const qint64 size = digits.size() > 15 ? std::numeric_limits<qint64>::max() / 2 : digits.toLongLong(nullptr, 16);
            if (size == 0) {
                m_state = State::Trailer;
                return;
            }
            m_bodyBytes += size;
            if (m_bodyBytes > m_cap) {
                refuse();
                return;
            }
            m_left = size;
            m_state = State::ChunkData;
            return;
        }
        case State::ChunkEnd:
            m_state = line.isEmpty() ? State::ChunkSize : State::Off;
            return;
        case State::Trailer:
            if (line.isEmpty())
                m_state = State::Head; // the request ends here
            return;
        default:
            return;
        }
    }

    // How the head's body ends: chunked when its Transfer-Encoding ends with chunked (whatever
    // Content-Length says); else by its Content-Length, 0 when it gives none; unknown for another
    // transfer coding or a length that is not one number.
    static Framing framingOf(const QByteArray &head)
    {
        std::optional<qint64> length;
        bool lengthKnown = true;
        const QList<QByteArray> lines = head.split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray name = lines[i].left(colon).trimmed().toLower();
            const QByteArray value = lines[i].mid(colon + 1).trimmed();
            if (name == "transfer-encoding") {
                const QList<QByteArray> codings = value.toLower().split(',');
                return codings.last().trimmed() == "chunked" ? Framing{Framing::Chunked} : Framing{};
            }
            if (name != "content-length")
                continue;
            bool number = false;
            const qint64 n = value.toLongLong(&number);
            if (!number || n < 0 || (length && *length != n))
                lengthKnown = false;
            length = n;
        }
        if (!lengthKnown)
            return {};
        return Framing{Framing::Length, length.value_or(0)};
    }

    // Refuses the request of the head read last. The requests that came before it on the
    // connection, maybe in the same bytes, are answered first: the HTTP server reads what has
    // come and answers them once this guard returns, and the refusal follows them.
    void refuse()
    {
        m_state = State::Off;
        // The log line of the request, as the answered ones have it: the method and the path.
        const QList<QByteArray> requestLine = m_requestHead.left(m_requestHead.indexOf('\r')).split(' ');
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
    QByteArray m_head;        // the part of the current head that has arrived
    QByteArray m_requestHead; // the head of the request whose body is coming
    QByteArray m_line;        // the part of the current chunk line that has arrived
    qint64 m_left = 0;        // bytes of the current body or chunk still to come
    qint64 m_bodyBytes = 0;   // the chunk sizes of the current body so far
    QByteArray m_refusal;     // the method and path of a refused request not answered yet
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
