// The network side of the request funnel (request_funnel.h), in a module of its own that the
// app loads at its first request: Qt Network, and the Kerberos and proxy libraries it brings,
// are not mapped while nothing has been asked of the network (the sign-in page, the app lock).
// It makes the clients (HttpClient::manager), sends the requests and builds multipart bodies.

#include "core/reply_finished.h"
#include "core/web_url.h"
#include "services/api_errors.h"
#include "services/http_client.h"
#include "services/request_funnel.h"
#include "services/request_limits.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QMimeDatabase>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace qb {

namespace {

constexpr int kMaxHops = 5;
const char *const kTimeoutProperty = "qbTimeout";
const char *const kTooLargeProperty = "qbTooLarge";
const char *const kCancelledProperty = "qbCancelled";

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

QCoro::Task<RawReply> sendAll(std::shared_ptr<HttpClient> owner, OutgoingRequest out, ReplyLimits caps)
{
    // The form belongs to the funnel until a reply takes it over.
    std::unique_ptr<QHttpMultiPart> form(out.form);
    out.form = nullptr;
    const bool byHand = out.redirects == Redirects::hopByHop;
    const RequestTimeouts limits = RequestFunnel::timeouts();
    // The call keeps its client; the application may delete the manager all the same (it ends
    // with it), and then the call ends as cancelled at its next step.
    const QPointer<QNetworkAccessManager> client(qobject_cast<QNetworkAccessManager *>(owner->manager()));
    const QString lateText = QStringLiteral("Request timed out: the server did not answer in time");
    // The total deadline holds for the whole exchange, every hop included.
    const QDeadlineTimer deadline = out.deadline == Deadline::total
        ? QDeadlineTimer(out.totalMs > 0 ? out.totalMs : limits.requestMs)
        : QDeadlineTimer(QDeadlineTimer::Forever);
    QUrl url = out.url;

    for (int hop = 0;; ++hop) {
        if (!client || (caps.cancel && caps.cancel->cancelled()))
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

QByteArray quotedFileName(const QString &name)
{
    QByteArray bytes = name.toUtf8();
    bytes.replace('"', "%22").replace('\\', "%5C").replace('\r', "%0D").replace('\n', "%0A");
    return bytes;
}

} // namespace

} // namespace qb

extern "C" {

// A client that keeps no cookies, owned by the application too: a client still held when the
// application ends (by a call that never finished) goes with it, network thread and all,
// instead of outliving it.
Q_DECL_EXPORT QObject *qb_network_make_client(bool manualRedirects)
{
    auto *client = new QNetworkAccessManager(QCoreApplication::instance());
    client->setCookieJar(new qb::ForgetfulCookieJar(client));
    client->setRedirectPolicy(manualRedirects ? QNetworkRequest::ManualRedirectPolicy
                                              : QNetworkRequest::SameOriginRedirectPolicy);
    return client;
}

Q_DECL_EXPORT QCoro::Task<qb::RawReply> qb_network_send(std::shared_ptr<qb::HttpClient> client, qb::OutgoingRequest request,
                                                         qb::ReplyLimits limits)
{
    return qb::sendAll(std::move(client), std::move(request), std::move(limits));
}

Q_DECL_EXPORT QHttpMultiPart *qb_network_build_form(const std::vector<std::pair<QString, QString>> &fields,
                                                    const QString *fileField, const QString *filePath)
{
    using qb::quotedFileName;
    auto form = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    for (const auto &[name, value] : fields) {
        QHttpPart part;
        part.setRawHeader("Content-Disposition", "form-data; name=\"" + quotedFileName(name) + "\"");
        part.setBody(value.toUtf8());
        form->append(part);
    }
    if (fileField && filePath) {
        auto file = std::make_unique<QFile>(*filePath);
        if (!file->open(QIODevice::ReadOnly))
            throw qb::ApiFileError(QStringLiteral("Cannot read %1: %2").arg(QFileInfo(*filePath).fileName(), file->errorString()));
        const QString fileName = QFileInfo(*filePath).fileName();
        QHttpPart part;
        part.setRawHeader("Content-Disposition", "form-data; name=\"" + quotedFileName(*fileField)
                                                    + "\"; filename=\"" + quotedFileName(fileName) + "\"");
        part.setRawHeader("Content-Type",
                          QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension).name().toUtf8());
        part.setBodyDevice(file.get());
        file->setParent(form.get());
        file.release();
        form->append(part);
    }
    return form.release();
}

} // extern "C"
