#include "services/request_funnel.h"
#include "services/request_limits.h"

#include "core/json_async.h"

#include "services/api_config.h"
#include "services/http_client.h"
#include "services/network_module.h"

#include <QStringDecoder>

#include <algorithm>

namespace qb {

namespace {

RequestTimeouts &timeoutSlot()
{
    static RequestTimeouts value;
    return value;
}

RawReply noReply(const QString &why)
{
    RawReply reply;
    reply.errorText = why;
    return reply;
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

std::shared_ptr<HttpClient> RequestFunnel::makeClient()
{
    // Each request sets its own redirect rule; this one stands for anything that does not.
    return std::make_shared<HttpClient>(HttpClient::Redirects::sameOrigin);
}

std::shared_ptr<HttpClient> RequestFunnel::sharedClient()
{
    // Beside the session's client on purpose: a long download of a large file must not hold
    // one of the connections the session's requests take turns on.
    // Owned by the application and deleted with it; a call still running then ends as cancelled.
    static const auto client = std::make_shared<HttpClient>(HttpClient::Redirects::manual);
    return client;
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

bool RequestFunnel::isBackendOrigin(const QUrl &url)
{
    return ApiConfig::isSameOrigin(url);
}

QCoro::Task<RawReply> RequestFunnel::send(std::shared_ptr<HttpClient> client, OutgoingRequest out)
{
    return sendWithin(std::move(client), std::move(out), ReplyLimits{});
}

QCoro::Task<RawReply> sendWithin(std::shared_ptr<HttpClient> client, OutgoingRequest request, ReplyLimits limits)
{
    // The exchange itself is the network module's (services/network_module.cpp).
    static const auto send = moduleFunction<qb_network_send>();
    if (!send)
        co_return noReply(QStringLiteral("The network module is missing"));
    QCoro::Task<RawReply> sending = send(std::move(client), std::move(request), std::move(limits));
    co_return co_await std::move(sending);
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
