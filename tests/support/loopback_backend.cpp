/*
 * Runs a local HTTP server that stores what arrives and replies with what the test prepared.
 * handleRequest() stores and announces each request, picks a reply from the routes or the
 * fallback, then sends it at once, after a delay, on releaseHeld(), or not at all. The choice is
 * made on arrival, so a route added later does not change a reply already waiting. The requests of
 * settle() leave this path before they are stored and so never show in the counts.
 */
#include "support/loopback_backend.h"

#include "services/api_config.h"
#include "support/settle.h"

#include <QDeadlineTimer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QCoreApplication>
#include <QPointer>
#include <QSet>
#include <QTcpSocket>
#include <QTimer>
#include <QTest>

namespace qb::test {

namespace {

// The path of settle()'s own requests: answered at once and never recorded.
const QString kSettlePath = QStringLiteral("/__loopback_settle__");

} // namespace

Json RecordedRequest::json() const
{
    auto parsed = parseJson(body);
    return parsed ? *parsed : Json();
}

CannedReply CannedReply::json(const Json &value, int status)
{
    CannedReply r;
    r.status = status;
    r.body = dumpJsonBytes(value);
    return r;
}

CannedReply CannedReply::text(const QByteArray &body, int status, const QByteArray &type)
{
    CannedReply r;
    r.status = status;
    r.body = body;
    r.contentType = type;
    return r;
}

// Clears the default content type, so that respond() leaves the Content-Type header out.
CannedReply CannedReply::empty(int status)
{
    CannedReply r;
    r.status = status;
    r.contentType.clear();
    return r;
}

LoopbackBackend::LoopbackBackend()
{
    m_port = listen(QHostAddress::LocalHost, 0);
    Q_ASSERT(m_port != 0);
}

// Defined here, where QNetworkAccessManager is a complete type: the header only declares it, and
// the unique_ptr that owns one needs the full type to delete it.
LoopbackBackend::~LoopbackBackend() = default;

QString LoopbackBackend::origin() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QString LoopbackBackend::apiBase() const
{
    return origin() + QStringLiteral("/api");
}

void LoopbackBackend::on(const QByteArray &method, const QString &path, CannedReply reply)
{
    on(method, path, [reply](const RecordedRequest &) { return reply; });
}

void LoopbackBackend::on(const QByteArray &method, const QString &path, Handler handler)
{
    m_routes.push_back(Route{method, path, std::move(handler)});
}

void LoopbackBackend::otherwise(Handler handler)
{
    m_otherwise = std::move(handler);
}

// The fallback goes too, so later requests get the default 404 until something new is set.
// Recorded and waiting requests stay.
void LoopbackBackend::clearRoutes()
{
    m_routes.clear();
    m_otherwise = nullptr;
}

// Counts distinct client ports: requests from ports 50001, 50001 and 50002 give 2. Only requests
// still recorded count, so clearRequests() starts it afresh.
int LoopbackBackend::connectionCount() const
{
    QSet<quint16> ports;
    for (const RecordedRequest &r : m_requests)
        ports.insert(r.peerPort);
    return static_cast<int>(ports.size());
}

// n is the total recorded, not the number still to come: with two requests already there, waiting
// for 2 returns at once.
bool LoopbackBackend::waitForRequests(int n, int timeoutMs)
{
    return QTest::qWaitFor([&] { return count() >= n; }, timeoutMs);
}

// timeoutMs is given to each step anew, not to the call as a whole, so settling can take longer
// than that.
bool LoopbackBackend::settle(int timeoutMs)
{
    if (!drainEvents(4, timeoutMs))
        return false;
    if (!m_settleClient) {
        m_settleClient = std::make_unique<QNetworkAccessManager>();
        m_settleClient->setProxy(QNetworkProxy::NoProxy);
    }
    for (int round = 0; round < 2; ++round) {
        std::unique_ptr<QNetworkReply> reply(m_settleClient->get(QNetworkRequest(QUrl(origin() + kSettlePath))));
        if (!QTest::qWaitFor([&reply] { return reply->isFinished(); }, timeoutMs))
            return false;
    }
    return drainEvents(4, timeoutMs);
}

int LoopbackBackend::releaseHeld()
{
    // The list is emptied before any answer goes out, so a request held meanwhile waits for the
    // next release. An entry whose client has gone is skipped but still counted.
    std::vector<Waiting> waiting = std::move(m_waiting);
    m_waiting.clear();
    for (Waiting &w : waiting) {
        if (w.client)
            respond(*w.responder, w.reply);
    }
    return static_cast<int>(waiting.size());
}

void LoopbackBackend::useAsApi(const QString &clientKey)
{
    ApiConfig::setOverride(apiBase(), clientKey);
}

bool LoopbackBackend::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    RecordedRequest rec;
    switch (request.method()) {
    case QHttpServerRequest::Method::Get: rec.method = "GET"; break;
    case QHttpServerRequest::Method::Post: rec.method = "POST"; break;
    case QHttpServerRequest::Method::Put: rec.method = "PUT"; break;
    case QHttpServerRequest::Method::Patch: rec.method = "PATCH"; break;
    case QHttpServerRequest::Method::Delete: rec.method = "DELETE"; break;
    case QHttpServerRequest::Method::Head: rec.method = "HEAD"; break;
    case QHttpServerRequest::Method::Options: rec.method = "OPTIONS"; break;
    default: rec.method = "OTHER"; break;
    }
    const QUrl url = request.url();
    if (url.path() == kSettlePath) {
        QHttpServerResponder responder = makeResponder(request, socket);
        respond(responder, CannedReply::empty(204));
        return true;
    }
    rec.path = url.path();
    rec.rawPath = url.path(QUrl::FullyEncoded).toUtf8();
    rec.rawQuery = url.query(QUrl::FullyEncoded).toUtf8();
    // Parsed from the encoded form, so an escaped separator stays inside its value: a=1%262&b=3
    // has two items, not three.
    rec.query = QUrlQuery(url.query(QUrl::FullyEncoded));
    for (const auto &h : request.headers())
        rec.headers.insert(h.first.toLower(), h.second);
    rec.body = request.body();
    rec.peerPort = socket ? socket->peerPort() : 0;
    // Stored and announced before a reply is chosen, so a directly connected slot can still add a
    // route for this very request.
    m_requests.push_back(rec);
    emit requestArrived(count() - 1);

    CannedReply reply = CannedReply::json(Json::object(), 404);
    bool matched = false;
    for (auto it = m_routes.rbegin(); it != m_routes.rend(); ++it) {
        if ((it->method.isEmpty() || it->method == rec.method) && it->path == rec.path) {
            reply = it->handler(rec);
            matched = true;
            break;
        }
    }
    if (!matched && m_otherwise)
        reply = m_otherwise(rec);

    // The first of dropLine, never, held and delayMs that is set decides; those after it are then
    // ignored.
    if (reply.dropLine) {
        // After the server's own handling of the request, as a backend that goes away would.
        QMetaObject::invokeMethod(socket, [client = QPointer<QTcpSocket>(socket)] {
            if (client)
                client->disconnectFromHost();
        }, Qt::QueuedConnection);
        return true;
    }
    auto responder = std::make_unique<QHttpServerResponder>(makeResponder(request, socket));
    if (reply.never) {
        // Kept apart from m_waiting, so releaseHeld() does not answer it.
        m_held.push_back(std::move(responder));
        return true;
    }
    if (reply.held) {
        m_waiting.push_back(Waiting{std::move(responder), QPointer<QTcpSocket>(socket), reply});
        return true;
    }
    if (reply.delayMs > 0) {
        // The client may give up before the answer is due (an aborted reply closes the
        // connection and the server deletes the socket): answer only a socket that still exists.
        auto *held = responder.release();
        // The lambda takes the released responder back into a unique_ptr when it runs, so it is
        // deleted whether or not the client is still there.
        QTimer::singleShot(reply.delayMs, this, [this, held, reply, client = QPointer<QTcpSocket>(socket)] {
            std::unique_ptr<QHttpServerResponder> owner(held);
            if (client)
                respond(*owner, reply);
        });
        return true;
    }
    respond(*responder, reply);
    return true;
}

// handleRequest() returns true on every path, so nothing is left to do here; the base class still
// requires the override.
void LoopbackBackend::missingHandler(const QHttpServerRequest &, QTcpSocket *)
{
}

void LoopbackBackend::respond(QHttpServerResponder &responder, const CannedReply &reply)
{
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
    if (!reply.contentType.isEmpty())
        responder.writeHeader("Content-Type", reply.contentType);
    for (const auto &h : reply.headers)
        responder.writeHeader(h.first, h.second);
    responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
    responder.writeBody(reply.body);
}

} // namespace qb::test
