// The network side of the request funnel (request_funnel.h), in a module of its own that the
// app loads at its first request: Qt Network, and the Kerberos and proxy libraries it brings,
// are not mapped while nothing has been asked of the network (the sign-in page, the app lock).
// It makes the clients (HttpClient::manager) and sends the requests.

#include "services/network_module.h"

#include "core/reply_finished.h"
#include "core/web_url.h"
#include "services/http_client.h"
#include "services/request_funnel.h"
#include "services/request_limits.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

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

// The three phases of an upload, each with a deadline of its own: connecting (until the first
// body bytes are handed to the connection), sending (until the request is on the wire as far as
// the client can tell) and answering (until the reply is complete).
// Qt hands the body to the system's buffers, and on a slow line they hold megabytes that still
// have to go out when Qt has handed over the last byte; nothing tells when they have. So from
// that last byte the answer's deadline runs, the sending deadline is kept, and while no reply
// has begun only the later of the two ends the upload, with its own text. The reply's first
// bytes show the request went out: the sending deadline ends there, and the answer's runs on
// (from then, when it was not running). The body's own length says when it is all handed over:
// Qt reports a streamed body's bytes read so far as its total. Qt's requestSent comes with the
// request's head and the body's first bytes, so it only says the connection carries the upload.
void watchPhases(QNetworkReply *reply, const RequestTimeouts &t, qint64 bodyLength)
{
    enum class Phase
    {
        connecting,
        sending,
        handedOver, // the whole body is in the connection's and the system's buffers
        answering,  // the reply has begun
    };
    const auto phase = std::make_shared<Phase>(Phase::connecting);
    QTimer *connecting = startTimer(reply, t.uploadConnectMs, QStringLiteral("the connection to the server timed out"));
    auto *sending = new QTimer(reply);
    auto *answering = new QTimer(reply);
    sending->setSingleShot(true);
    answering->setSingleShot(true);
    const QString sendText = QStringLiteral("sending the file timed out");
    const QString answerText = QStringLiteral("the server did not answer in time");
    // Past the last byte handed over, the first of the two deadlines leaves the upload to the other.
    QObject::connect(sending, &QTimer::timeout, reply, [=] {
        if (*phase == Phase::handedOver && answering->isActive())
            return;
        abortWith(reply, kTimeoutProperty, sendText);
    });
    QObject::connect(answering, &QTimer::timeout, reply, [=] {
        if (*phase == Phase::handedOver && sending->isActive())
            return;
        abortWith(reply, kTimeoutProperty, answerText);
    });
    const int sendMs = t.uploadSendMs;
    const int receiveMs = t.uploadReceiveMs;
    auto connected = [=] {
        if (*phase == Phase::connecting) {
            *phase = Phase::sending;
            connecting->stop();
            sending->start(sendMs);
        }
    };
    auto handedOver = [=] {
        connected();
        if (*phase == Phase::sending) {
            *phase = Phase::handedOver;
            answering->start(receiveMs);
        }
    };
    auto answered = [=] {
        if (*phase == Phase::answering)
            return;
        *phase = Phase::answering;
        connecting->stop();
        sending->stop();
        if (!answering->isActive())
            answering->start(receiveMs);
    };
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [=](qint64 done, qint64) {
        if (done > 0)
            connected();
        if (done >= bodyLength && (done > 0 || bodyLength == 0))
            handedOver();
    });
    QObject::connect(reply, &QNetworkReply::requestSent, reply, connected);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, answered);
}

// Whether a request of this method may change data on the server: anything but a read.
bool changesData(const QByteArray &method)
{
    return method != "GET" && method != "HEAD" && method != "OPTIONS" && method != "TRACE";
}

// The body of a request that changes data, handed to Qt's client as a stream it reads once.
// Qt's HTTP/1 layer sends a request again, on a new connection too, when its connection
// closes before the answer, and asks the body to start over first: this body refuses, and Qt
// ends the request (ContentReSendError) instead of sending it a second time. A 307 or 308
// answer makes Qt ask for the start as well, though the request is not sent again by it: that
// one is let through (allowRestart), and the exchange decides itself where the body goes next.
// A body made for a later hop starts its files from their beginning.
class SentOnceBody final : public QIODevice
{
public:
    SentOnceBody(std::vector<FormBody::Piece> pieces, QObject *parent) : QIODevice(parent), m_pieces(std::move(pieces))
    {
        for (const FormBody::Piece &piece : m_pieces) {
            m_total += piece.file ? piece.fileSize : piece.bytes.size();
            if (piece.file)
                piece.file->seek(0);
        }
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    qint64 length() const { return m_total; }
    void allowRestart() { m_restartAllowed = true; }
    // Whether Qt asked to send the body again and was refused.
    bool refusedRestart() const { return m_refused; }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_total - m_read; }
    bool atEnd() const override { return m_read >= m_total; }
    bool reset() override
    {
        if (!m_restartAllowed) {
            m_refused = true;
            return false;
        }
        m_restartAllowed = false;
        for (const FormBody::Piece &piece : m_pieces) {
            if (piece.file && !piece.file->seek(0))
                return false;
        }
        m_piece = 0;
        m_offset = 0;
        m_read = 0;
        return true;
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        qint64 done = 0;
        while (done < maxSize && m_piece < m_pieces.size()) {
            const FormBody::Piece &piece = m_pieces[m_piece];
            const qint64 size = piece.file ? piece.fileSize : piece.bytes.size();
            const qint64 wanted = std::min(maxSize - done, size - m_offset);
            qint64 got = wanted;
            if (piece.file)
                got = piece.file->read(data + done, wanted);
            else if (wanted > 0)
                std::memcpy(data + done, piece.bytes.constData() + m_offset, size_t(wanted));
            // A file that shrank while it was sent cannot give what its length announced.
            if (got < 0 || (got == 0 && wanted > 0))
                return done > 0 ? done : -1;
            done += got;
            m_offset += got;
            if (m_offset >= size) {
                ++m_piece;
                m_offset = 0;
            }
        }
        m_read += done;
        return done;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    std::vector<FormBody::Piece> m_pieces;
    qint64 m_total = 0;
    qint64 m_read = 0;
    size_t m_piece = 0;
    qint64 m_offset = 0;
    bool m_restartAllowed = false;
    bool m_refused = false;
};

// The body of the request as one Qt's client reads once, or null for a read (which Qt may
// send again).
SentOnceBody *sentOnceBody(const OutgoingRequest &out, QObject *parent)
{
    if (out.form)
        return new SentOnceBody(out.form->pieces, parent);
    if (!changesData(out.method))
        return nullptr;
    // No body is an empty one: Qt sends a request without a body again all the same.
    return new SentOnceBody({FormBody::Piece{out.body.value_or(QByteArray()), nullptr, 0}}, parent);
}

QNetworkReply *start(QNetworkAccessManager &client, QNetworkRequest request, const OutgoingRequest &out, SentOnceBody *body)
{
    if (!body) {
        if (out.method == "GET")
            return client.get(request);
        if (!out.body)
            return client.sendCustomRequest(request, out.method);
        return client.sendCustomRequest(request, out.method, *out.body);
    }
    // Unbuffered, Qt reads the body from the device itself and can only start it over through
    // the device's reset().
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    request.setHeader(QNetworkRequest::ContentLengthHeader, body->length());
    if (out.form) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, out.form->contentType);
        request.setRawHeader("MIME-Version", "1.0");
    }
    if (out.method == "POST")
        return client.post(request, body);
    if (out.method == "PUT")
        return client.put(request, body);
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

// The redirects the exchange follows itself (Qt follows none: it would send a change that is
// answered 301 or 302 on as a GET, and take that GET's answer for the change's).
bool isFollowedRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    const QString scheme = a.scheme().toLower();
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    return scheme == b.scheme().toLower() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && a.port(defaultPort) == b.port(defaultPort);
}

// The request a redirect asks for: a read stays the same read; a change answered 303 was carried
// out and its result is read with a GET; a change answered 301, 302, 307 or 308 was not, and goes
// to the new address as it is, its own method and body.
void redirect(OutgoingRequest &out, int status)
{
    if (status != 303 || !changesData(out.method) || out.method == "HEAD")
        return;
    out.method = "GET";
    out.body.reset();
    out.form.reset();
    out.progress = {};
    out.headers.removeIf([](const QPair<QByteArray, QByteArray> &header) {
        return header.first.compare("Content-Type", Qt::CaseInsensitive) == 0;
    });
}

// Said of a change whose request went out whole and got no answer: the server may have acted.
QString withMaybeStored(const QString &text)
{
    return text + QStringLiteral(". The server may have stored it: check before trying again");
}

// The answer to a request whose redirect the rule does not follow (another origin, https, past
// five hops): the redirect's status with a refusal of the funnel's own, worded as the backend
// words one, so that every caller shows it as it shows a refusal. A change answered so was not
// carried out (a 303 is not moved: the change was done).
RawReply movedElsewhere(int status, bool change)
{
    const QString text = change ? QStringLiteral("The server moved this address, so nothing was stored")
                                : QStringLiteral("The server moved this address");
    RawReply reply;
    reply.status = status;
    reply.moved = true;
    reply.errorText = text;
    reply.contentType = "application/json";
    reply.body = R"({"success":false,"message":")" + text.toUtf8() + R"("})";
    return reply;
}

// A change the server carried out and answered 303, whose result was not read: it succeeded,
// with nothing to read.
RawReply carriedOutReply()
{
    RawReply reply;
    reply.status = 204;
    return reply;
}

// The form's files are closed when the exchange ends, so a temporary copy can be removed at
// once (Windows refuses to remove an open file).
struct FormFilesCloser
{
    std::shared_ptr<FormBody> form;
    ~FormFilesCloser()
    {
        if (!form)
            return;
        for (const FormBody::Piece &piece : form->pieces) {
            if (piece.file)
                piece.file->close();
        }
    }
};

// The hops of one request. carriedOut is set once a change is answered 303.
QCoro::Task<RawReply> exchange(std::shared_ptr<HttpClient> owner, OutgoingRequest out, ReplyLimits caps, bool &carriedOut)
{
    const bool anywhere = out.redirects == Redirects::hopByHop;
    const RequestTimeouts limits = RequestFunnel::timeouts();
    // The call keeps its client; the application may delete the manager all the same (it ends
    // with it), and then the call ends as cancelled at its next step.
    const QPointer<QNetworkAccessManager> client(qobject_cast<QNetworkAccessManager *>(owner->manager()));
    const QString lateText = QStringLiteral("Request timed out: the server did not answer in time");
    // The total deadline holds for the whole exchange, every hop included.
    const QDeadlineTimer deadline = out.deadline == Deadline::total
        ? QDeadlineTimer(out.totalMs > 0 ? out.totalMs : limits.requestMs)
        : QDeadlineTimer(QDeadlineTimer::Forever);
    const FormFilesCloser closer{out.form};
    QUrl url = out.url;
    // Once a hop has left the backend's origin, no later hop carries credentials, not even one
    // back on the backend's origin: an outside server chose where it goes.
    bool leftBackend = false;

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
        if (!RequestFunnel::isBackendOrigin(url))
            leftBackend = true;
        if (!leftBackend) {
            for (const auto &[name, value] : RequestFunnel::credentialHeaders(url, out.token, out.clientKey))
                request.setRawHeader(name, value);
        }
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        // The deadlines below are the only time limits.
        request.setTransferTimeout(0);

        // Each hop sends the whole body anew, a form's files from their start.
        const QPointer<SentOnceBody> body(sentOnceBody(out, nullptr));
        QNetworkReply *raw = start(*client, request, out, body);
        const bool changes = changesData(out.method);
        // Whether the whole request went out, so that the server may have acted on it.
        auto wentOut = std::make_shared<bool>(false);
        QObject::connect(raw, &QNetworkReply::requestSent, raw, [wentOut] { *wentOut = true; });
        if (body) {
            body->setParent(raw);
            // A 307 or 308 makes Qt start the body over before it hands the answer on.
            QObject::connect(raw, &QNetworkReply::metaDataChanged, body, [raw, body = body.data()] {
                const int status = statusOf(raw);
                if (status == 307 || status == 308)
                    body->allowRestart();
            });
        }
        const QPointer<QNetworkReply> reply(raw);
        auto receiver = std::make_shared<Receiver>();
        receiver->sink = out.sink;
        if (caps.maxBytes > 0)
            receiver->maxBytes = std::min(caps.maxBytes, RequestFunnel::kMaxReplyBytes);
        watchBody(raw, receiver);
        if (out.deadline == Deadline::total)
            startTimer(raw, int(std::max<qint64>(0, deadline.remainingTime())), lateText);
        else if (out.deadline == Deadline::uploadPhases && body)
            watchPhases(raw, limits, body->length());
        if (body) {
            // Against the body's own length: for a streamed body Qt's total is what it has read.
            QObject::connect(raw, &QNetworkReply::uploadProgress, raw,
                             [progress = out.progress, length = body->length(), wentOut](qint64 sent, qint64 total) {
                                 // Qt's last report, once the body is out, is (0, 0).
                                 if (sent == 0 && total == 0)
                                     return;
                                 if (progress && length > 0)
                                     progress(std::min(sent, length), length);
                                 if (sent >= length)
                                     *wentOut = true;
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
        const std::unique_ptr<QNetworkReply, LaterDeleter> owner(reply.data());

        if (reply->property(kCancelledProperty).toBool())
            co_return noReply(QStringLiteral("The request was cancelled"));
        const bool mayHaveActed = changes && *wentOut;
        RawReply result;
        result.timeoutText = reply->property(kTimeoutProperty).toString();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!result.timeoutText.isEmpty()) {
            if (mayHaveActed)
                result.timeoutText = withMaybeStored(result.timeoutText);
            result.errorText = reply->errorString();
            co_return result;
        }
        if (reply->property(kTooLargeProperty).toBool()) {
            result.status = status.isValid() ? status.toInt() : -1;
            result.tooLarge = true;
            result.contentType = reply->rawHeader("Content-Type");
            co_return result;
        }
        if (body && body->refusedRestart() && reply->error() == QNetworkReply::ContentReSendError) {
            // Qt would have sent the request again: the connection closed before the answer,
            // once the request had gone out. The text is the one Qt gives a connection that
            // closes so.
            result.errorText = changes ? withMaybeStored(QStringLiteral("Connection closed")) : QStringLiteral("Connection closed");
            co_return result;
        }
        if (!status.isValid() || brokeOff(reply->error())) {
            // Whatever part of a body came before the break is no reply; a change that was
            // being answered was taken.
            result.errorText = reply->errorString();
            if (mayHaveActed || (changes && status.isValid()))
                result.errorText = withMaybeStored(result.errorText);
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

        if (isFollowedRedirect(result.status)) {
            if (result.status == 303 && changes)
                carriedOut = true;
            const QUrl location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
            const QUrl target = location.isValid() && !location.isEmpty() ? url.resolved(location) : QUrl();
            // Within the request's origin only, unless it may go anywhere, and five hops at most.
            if (hop < kMaxHops && target.isValid() && isWebUrl(target) && (anywhere || sameOrigin(target, url))) {
                url = target;
                redirect(out, result.status);
                continue;
            }
            co_return movedElsewhere(result.status, changes);
        }
        co_return result;
    }
}

QCoro::Task<RawReply> sendAll(std::shared_ptr<HttpClient> owner, OutgoingRequest out, ReplyLimits caps)
{
    bool carriedOut = false;
    RawReply reply = co_await exchange(std::move(owner), std::move(out), std::move(caps), carriedOut);
    // A change the server answered 303 is done, whatever became of reading its result (at
    // another origin, past five hops, a failed read): it succeeds, so it is not sent again.
    if (carriedOut && (!reply.isSuccess() || reply.tooLarge))
        co_return carriedOutReply();
    co_return reply;
}

// Every client made, so that the ones still standing when the application ends are destroyed
// while it still stands. A client is destroyed with its connection thread, which it waits for;
// left to the application's own children, it is destroyed after the application is gone, and a
// thread that delivers one more event in that wait reaches for the gone application and crashes.
std::vector<QPointer<QNetworkAccessManager>> &madeClients()
{
    static std::vector<QPointer<QNetworkAccessManager>> clients;
    return clients;
}

void destroyClients()
{
    std::vector<QPointer<QNetworkAccessManager>> clients;
    clients.swap(madeClients());
    for (const QPointer<QNetworkAccessManager> &client : clients)
        delete client.data();
}

} // namespace

} // namespace qb

// A client that keeps no cookies, owned by the application too: a client still held when the
// application ends (by a call that never finished) goes with it, network thread and all,
// instead of outliving it, and before the application's own end (a post routine).
QB_MODULE_FUNCTION QObject *qb_network_make_client(bool manualRedirects)
{
    static const bool routine = [] {
        qAddPostRoutine(qb::destroyClients);
        return true;
    }();
    (void)routine;
    auto *client = new QNetworkAccessManager(QCoreApplication::instance());
    auto &clients = qb::madeClients();
    std::erase_if(clients, [](const QPointer<QNetworkAccessManager> &made) { return made.isNull(); });
    clients.emplace_back(client);
    client->setCookieJar(new qb::ForgetfulCookieJar(client));
    client->setRedirectPolicy(manualRedirects ? QNetworkRequest::ManualRedirectPolicy
                                              : QNetworkRequest::SameOriginRedirectPolicy);
    return client;
}

QB_MODULE_FUNCTION QCoro::Task<qb::RawReply> qb_network_send(std::shared_ptr<qb::HttpClient> client, qb::OutgoingRequest request,
                                                              qb::ReplyLimits limits)
{
    return qb::sendAll(std::move(client), std::move(request), std::move(limits));
}
