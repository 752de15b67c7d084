#include "services/request_funnel.h"
#include "services/request_limits.h"

#include "core/json_async.h"

#include "core/async.h"
#include "core/web_url.h"
#include "services/api_config.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>

#include <algorithm>

namespace qb {

namespace {

constexpr int kMaxHops = 5;
const char *const kTimeoutProperty = "qbTimeout";
const char *const kTooLargeProperty = "qbTooLarge";
const char *const kCancelledProperty = "qbCancelled";

RequestTimeouts &timeoutSlot()
{
    static RequestTimeouts value;
    return value;
}

// A cookie jar that keeps nothing, so no request carries state from an earlier one (or from
// another user's session).
class ForgetfulCookieJar : public QNetworkCookieJar
{
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
    bool insertCookie(const QNetworkCookie &) override { return false; }
    bool updateCookie(const QNetworkCookie &) override { return false; }
};

struct LaterDeleter
{
    void operator()(QObject *object) const
    {
        if (object)
            object->deleteLater();
    }
};

// Deletes a client later, unless the application has already deleted it.
struct ClientDeleter
{
    QPointer<QNetworkAccessManager> client;
    void operator()(QNetworkAccessManager *) const
    {
        if (client)
            client->deleteLater();
    }
};

RawReply noReply(const QString &why)
{
    RawReply reply;
    reply.errorText = why;
    return reply;
}

int statusOf(const QNetworkReply *reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

bool isSuccessStatus(int status)
{
    return status >= 200 && status <= 299;
}

// Whether the transport broke off the exchange. Statuses the backend sent (4xx, 5xx) and a
// redirect that was not followed are replies; a dropped or refused connection is not.
bool brokeOff(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::NoError:
    case QNetworkReply::InsecureRedirectError:
    case QNetworkReply::TooManyRedirectsError:
        return false;
    case QNetworkReply::ProtocolFailure:
        return true;
    default:
        return error < QNetworkReply::ContentAccessDenied; // connection and proxy failures
    }
}

void abortWith(QNetworkReply *reply, const char *property, const QVariant &value)
{
    if (reply->isFinished())
        return;
    reply->setProperty(property, value);
    reply->abort();
}

QTimer *startTimer(QNetworkReply *reply, int ms, const QString &text)
{
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, reply, [reply, text] { abortWith(reply, kTimeoutProperty, text); });
    if (ms >= 0)
        timer->start(ms);
    return timer;
}

// The three phases of an upload, each with a timer of its own: connecting (until the first
// body bytes leave), sending (until the whole request is out) and receiving (until the reply
// is complete). A large file may take minutes to send; its answer may not: receiving has the
// deadline of every other request, started when the last byte has gone.
void watchPhases(QNetworkReply *reply, const RequestTimeouts &t)
{
    QTimer *connecting = startTimer(reply, t.uploadConnectMs, QStringLiteral("the connection to the server timed out"));
    QTimer *sending = startTimer(reply, -1, QStringLiteral("sending the file timed out"));
    QTimer *receiving = startTimer(reply, -1, QStringLiteral("the server did not answer in time"));
    auto phase = std::make_shared<int>(0);
    const int sendMs = t.uploadSendMs;
    const int receiveMs = t.requestMs;
    auto connected = [=] {
        if (*phase == 0) {
            *phase = 1;
            connecting->stop();
            sending->start(sendMs);
        }
    };
    auto sent = [=] {
        connected();
        if (*phase == 1) {
            *phase = 2;
            sending->stop();
            receiving->start(receiveMs);
        }
    };
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [=](qint64 done, qint64 total) {
        if (done > 0)
            connected();
        if (total > 0 && done >= total)
            sent();
    });
    QObject::connect(reply, &QNetworkReply::requestSent, reply, sent);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, sent);
}

QNetworkReply *start(QNetworkAccessManager &client, const QNetworkRequest &request, const OutgoingRequest &out,
                     QHttpMultiPart *form)
{
    if (form)
        return client.post(request, form);
    const QByteArray body = out.body.value_or(QByteArray());
    if (out.method == "GET")
        return client.get(request);
    if (out.method == "POST")
        return client.post(request, body);
    if (out.method == "PUT")
        return client.put(request, body);
    if (!out.body)
        return client.sendCustomRequest(request, out.method);
    return client.sendCustomRequest(request, out.method, body);
}

// The body of one reply as it arrives: handed to the sink when there is one and the reply is
// a success, else kept up to the size limit. A body that passes the limit ends the exchange.
struct Receiver
{
    QByteArray body;
    BodySink sink;
    qint64 maxBytes = RequestFunnel::kMaxReplyBytes;

    void take(QNetworkReply *reply)
    {
        const QByteArray chunk = reply->readAll();
        if (chunk.isEmpty())
            return;
        if (sink && isSuccessStatus(statusOf(reply))) {
            sink(chunk);
            return;
        }
        if (body.size() + chunk.size() > maxBytes) {
            body = QByteArray();
            abortWith(reply, kTooLargeProperty, true);
            return;
        }
        body += chunk;
    }
};

void watchBody(QNetworkReply *reply, const std::shared_ptr<Receiver> &receiver)
{
    // A body announced as too large is refused before any of it is read.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, receiver] {
        if (receiver->sink && isSuccessStatus(statusOf(reply)))
            return;
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > receiver->maxBytes)
            abortWith(reply, kTooLargeProperty, true);
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, receiver] { receiver->take(reply); });
}

} // namespace

RequestTimeouts RequestFunnel::timeouts()
{
    return timeoutSlot();
}

void RequestFunnel::setTimeouts(const RequestTimeouts &value)
{
    timeoutSlot() = value;
}

QUrl RequestFunnel::backendUrl(const QString &path)
{
    return ApiConfig::buildUri(path);
}

void RequestFunnel::keepNoCookies(QNetworkAccessManager &client)
{
    client.setCookieJar(new ForgetfulCookieJar(&client));
}

std::shared_ptr<QNetworkAccessManager> RequestFunnel::makeClient()
{
    // Owned by the application too: a client still held when the application ends (by a call
    // that never finished) goes with it, network thread and all, instead of outliving it.
    auto *manager = new QNetworkAccessManager(QCoreApplication::instance());
    std::shared_ptr<QNetworkAccessManager> client(manager, ClientDeleter{manager});
    keepNoCookies(*client);
    // Each request sets its own redirect rule; this one stands for anything that does not.
    client->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    return client;
}

std::shared_ptr<QNetworkAccessManager> RequestFunnel::sharedClient()
{
    // Beside the session's client on purpose: a long download of a large file must not hold
    // one of the connections the session's requests take turns on.
    // Owned by the application and deleted with it; a call still running then ends as cancelled.
    static QPointer<QNetworkAccessManager> client;
    if (!client) {
        client = new QNetworkAccessManager(QCoreApplication::instance());
        keepNoCookies(*client);
        client->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    }
    return std::shared_ptr<QNetworkAccessManager>(std::shared_ptr<QNetworkAccessManager>(), client.data());
}

HeaderList RequestFunnel::credentialHeaders(const QUrl &url, const std::optional<QString> &token, bool clientKey)
{
    HeaderList headers;
    if (!ApiConfig::isSameOrigin(url))
        return headers;
    const QString key = ApiConfig::clientKey();
    if (clientKey && !key.isEmpty())
        headers.append({QByteArrayLiteral("X-Quillby-Client-Key"), key.toUtf8()});
    if (token && !token->isEmpty())
        headers.append({QByteArrayLiteral("Authorization"), "Bearer " + token->toUtf8()});
    return headers;
}

namespace {

QCoro::Task<RawReply> sendAll(std::shared_ptr<QNetworkAccessManager> client, OutgoingRequest out, ReplyLimits caps)
{
    // The form belongs to the funnel until a reply takes it over.
    std::unique_ptr<QHttpMultiPart> form(out.form);
    out.form = nullptr;
    const bool byHand = out.redirects == Redirects::hopByHop;
    const RequestTimeouts limits = RequestFunnel::timeouts();
    // A client the call does not own may be gone by the next hop.
    const QPointer<QNetworkAccessManager> clientAlive(client.get());
    const QString lateText = QStringLiteral("Request timed out: the server did not answer in time");
    // The total deadline holds for the whole exchange, every hop included.
    const QDeadlineTimer deadline = out.deadline == Deadline::total
        ? QDeadlineTimer(out.totalMs > 0 ? out.totalMs : limits.requestMs)
        : QDeadlineTimer(QDeadlineTimer::Forever);
    QUrl url = out.url;

    for (int hop = 0;; ++hop) {
        if (!clientAlive || (caps.cancel && caps.cancel->cancelled()))
            co_return noReply(QStringLiteral("The request was cancelled"));
        if (deadline.hasExpired()) {
            RawReply late = noReply(lateText);
            late.timeoutText = lateText;
            co_return late;
        }
        // Qt would also read file: and data: addresses.
        if (!isWebUrl(url))
            co_return noReply(QStringLiteral("The address is not an http or https URL"));
        QNetworkRequest request(url);
        for (const auto &[name, value] : out.headers)
            request.setRawHeader(name, value);
        for (const auto &[name, value] : RequestFunnel::credentialHeaders(url, out.token, out.clientKey))
            request.setRawHeader(name, value);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             byHand ? QNetworkRequest::ManualRedirectPolicy : QNetworkRequest::SameOriginRedirectPolicy);
        // The deadlines below are the only time limits.
        request.setTransferTimeout(0);

        QNetworkReply *raw = start(*client, request, out, form.get());
        if (form)
            form.release()->setParent(raw);
        const QPointer<QNetworkReply> reply(raw);
        auto receiver = std::make_shared<Receiver>();
        receiver->sink = out.sink;
        if (caps.maxBytes > 0)
            receiver->maxBytes = std::min(caps.maxBytes, RequestFunnel::kMaxReplyBytes);
        watchBody(raw, receiver);
        if (out.deadline == Deadline::total)
            startTimer(raw, int(std::max<qint64>(0, deadline.remainingTime())), lateText);
        else if (out.deadline == Deadline::uploadPhases)
            watchPhases(raw, limits);
        if (out.progress) {
            QObject::connect(raw, &QNetworkReply::uploadProgress, raw, [progress = out.progress](qint64 sent, qint64 total) {
                if (total > 0)
                    progress(sent, total);
            });
        }

        if (caps.cancel)
            caps.cancel->setAbort([reply] {
                if (reply)
                    abortWith(reply, kCancelledProperty, true);
            });
        const bool finished = co_await replyFinished(raw);
        if (caps.cancel)
            caps.cancel->setAbort({});
        // The reply went away with its client: nothing of it may be touched.
        if (!finished || !reply)
            co_return noReply(QStringLiteral("The request was cancelled"));
        // The files of a form are closed now rather than when the reply is deleted, so a
        // temporary copy can be removed at once (Windows refuses to remove an open file).
        for (QFile *file : reply->findChildren<QFile *>())
            file->close();
        const std::unique_ptr<QNetworkReply, LaterDeleter> owner(reply.data());

        if (reply->property(kCancelledProperty).toBool())
            co_return noReply(QStringLiteral("The request was cancelled"));
        RawReply result;
        result.timeoutText = reply->property(kTimeoutProperty).toString();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!result.timeoutText.isEmpty()) {
            result.errorText = reply->errorString();
            co_return result;
        }
        if (reply->property(kTooLargeProperty).toBool()) {
            result.status = status.isValid() ? status.toInt() : -1;
            result.tooLarge = true;
            result.contentType = reply->rawHeader("Content-Type");
            co_return result;
        }
        if (!status.isValid() || brokeOff(reply->error())) {
            // Whatever part of a body came before the break is no reply.
            result.errorText = reply->errorString();
            co_return result;
        }
        receiver->take(reply);
        if (reply->property(kTooLargeProperty).toBool()) {
            result.status = status.toInt();
            result.tooLarge = true;
            co_return result;
        }
        result.status = status.toInt();
        result.body = std::move(receiver->body);
        result.contentType = reply->rawHeader("Content-Type");

        if (byHand && result.status >= 300 && result.status <= 399 && hop < kMaxHops) {
            const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
            if (target.isValid()) {
                url = url.resolved(target);
                continue;
            }
        }
        co_return result;
    }
}

} // namespace

QCoro::Task<RawReply> RequestFunnel::send(std::shared_ptr<QNetworkAccessManager> client, OutgoingRequest out)
{
    return sendAll(std::move(client), std::move(out), ReplyLimits{});
}

QCoro::Task<RawReply> sendWithin(std::shared_ptr<QNetworkAccessManager> client, OutgoingRequest request, ReplyLimits limits)
{
    return sendAll(std::move(client), std::move(request), std::move(limits));
}

// ---- Reading replies -----------------------------------------------------------------------

namespace {

// The character set a body is read in: the one its content type names, else UTF-8 for JSON
// and Latin-1 for anything else.
QStringConverter::Encoding bodyEncoding(const QByteArray &contentType)
{
    const QList<QByteArray> parts = contentType.split(';');
    const QByteArray mime = parts.value(0).trimmed().toLower();
    const bool isJson = mime == "application/json" || mime.endsWith("+json");
    QByteArray charset;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray param = parts[i].trimmed();
        if (param.toLower().startsWith("charset="))
            charset = param.mid(8).trimmed().replace('"', "").replace('\'', "");
    }
    QStringConverter::Encoding encoding = isJson ? QStringConverter::Utf8 : QStringConverter::Latin1;
    if (!charset.isEmpty()) {
        if (auto named = QStringConverter::encodingForName(charset.constData()))
            encoding = *named;
    }
    return encoding;
}

// The body as UTF-8 text, read in its character set.
QByteArray utf8Text(QStringConverter::Encoding encoding, const QByteArray &body)
{
    QStringDecoder decoder(encoding);
    const QString text = decoder(body);
    return text.toUtf8();
}

} // namespace

std::optional<Json> RequestFunnel::decodeBody(const QByteArray &contentType, const QByteArray &body)
{
    if (body.isEmpty())
        return Json();
    const QStringConverter::Encoding encoding = bodyEncoding(contentType);
    if (encoding == QStringConverter::Utf8) {
        if (auto parsed = parseJson(body))
            return parsed;
    }
    const QByteArray text = utf8Text(encoding, body);
    if (text.isEmpty())
        return Json();
    return parseJson(text);
}

QCoro::Task<std::optional<Json>> RequestFunnel::decodeBodyAsync(QByteArray contentType, QByteArray body)
{
    // The same reading as decodeBody; a large body is decoded on a worker thread.
    if (body.isEmpty())
        co_return Json();
    const QStringConverter::Encoding encoding = bodyEncoding(contentType);
    if (encoding == QStringConverter::Utf8) {
        if (auto parsed = co_await parseJsonAsync(body))
            co_return parsed;
    }
    QByteArray text = utf8Text(encoding, body);
    if (text.isEmpty())
        co_return Json();
    co_return co_await parseJsonAsync(std::move(text));
}

QCoro::Task<std::optional<Json>> RequestFunnel::parseBodyAsync(QByteArray body)
{
    co_return co_await parseJsonAsync(std::move(body));
}

namespace {

bool isText(const Json *value)
{
    return value && value->is_string() && !json::text(value).trimmed().isEmpty();
}

// message (or error when message is missing or null), else the first non-null entry of
// errors; none when neither gives a text that is not blank.
std::optional<QString> messageOrErrors(const Json &body)
{
    const Json *message = json::find(body, "message");
    const Json *chosen = json::isNone(message) ? json::find(body, "error") : message;
    if (isText(chosen))
        return json::text(chosen);
    // An entry such as [null] or [""] gives no text: the fallback is shown instead of nothing.
    if (auto entry = json::firstErrorEntry(body); entry && !entry->trimmed().isEmpty())
        return *entry;
    return std::nullopt;
}

} // namespace

QString RequestFunnel::backendErrorText(const Json &body, const QString &fallback)
{
    if (!body.is_object())
        return fallback;
    const Json *message = json::find(body, "message");
    const Json *diagnostics = json::find(body, "diagnostics");
    if (diagnostics && diagnostics->is_object()) {
        const Json *lastError = json::find(*diagnostics, "last_error");
        if (isText(lastError)) {
            if (isText(message))
                return json::text(message) + QStringLiteral(" (") + json::text(lastError) + QLatin1Char(')');
            return json::text(lastError);
        }
    }
    return messageOrErrors(body).value_or(fallback);
}

QString RequestFunnel::sessionErrorText(const Json &body, const QString &fallback)
{
    if (!body.is_object())
        return fallback;
    return messageOrErrors(body).value_or(fallback);
}

} // namespace qb
