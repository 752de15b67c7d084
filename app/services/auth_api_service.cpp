#include "services/auth_api_service.h"
#include "core/web_url.h"

#include "core/async.h"
#include "core/json_async.h"
#include "services/api_config.h"


#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrlQuery>

namespace qb {
namespace {

const QString kUnreadable = QStringLiteral("Unable to read the response. Please try again.");

// The reply body as JSON: none for an empty body; a body that is not JSON throws. A large
// body is decoded on a worker thread.
QCoro::Task<std::optional<Json>> parseBody(QByteArray body, int status)
{
    if (body.isEmpty())
        co_return std::nullopt;
    auto parsed = co_await parseJsonAsync(std::move(body));
    if (!parsed)
        throw AuthApiException(kUnreadable, status);
    co_return parsed;
}

// The text to show for a failed reply.
QString extractError(const std::optional<Json> &body, const QString &fallback)
{
    if (!body || !body->is_object())
        return fallback;
    const Json *taken = json::find(*body, "message");
    if (json::isNone(taken))
        taken = json::find(*body, "error");
    if (taken && taken->is_string() && !json::text(taken).trimmed().isEmpty())
        return json::text(taken);
    if (auto entry = json::firstErrorEntry(*body))
        return *entry;
    return fallback;
}

// The decoded body of a successful reply; a failed one throws with its error text.
QCoro::Task<std::optional<Json>> successBody(int status, QByteArray body, QString fallback)
{
    auto decoded = co_await parseBody(std::move(body), status);
    if (status < 200 || status > 299)
        throw AuthApiException(extractError(decoded, fallback), status);
    co_return decoded;
}

// The body's "data" object when "success" is true, else the body itself.
Json payloadOf(const std::optional<Json> &body)
{
    if (!body)
        return Json();
    const Json *data = json::find(*body, "data");
    if (json::isTrue(json::find(*body, "success")) && data && data->is_object())
        return *data;
    return *body;
}

const Json *dataObject(const Json &payload)
{
    const Json *data = json::find(payload, "data");
    return data && data->is_object() ? data : nullptr;
}

std::optional<QString> extractToken(const Json &payload)
{
    const Json *token = json::firstOf(payload, {"access_token", "token"});
    if (token && token->is_string())
        return json::text(token);
    if (const Json *data = dataObject(payload)) {
        token = json::firstOf(*data, {"access_token", "token"});
        if (token && token->is_string())
            return json::text(token);
    }
    return std::nullopt;
}

std::optional<QString> extractRefreshToken(const Json &payload)
{
    const Json *token = json::find(payload, "refresh_token");
    if (token && token->is_string())
        return json::text(token);
    if (const Json *data = dataObject(payload)) {
        token = json::find(*data, "refresh_token");
        if (token && token->is_string())
            return json::text(token);
    }
    return std::nullopt;
}

std::optional<Json> extractUserMap(const Json &payload)
{
    std::vector<const Json *> candidates = {json::find(payload, "user"), json::find(payload, "profile"), &payload};
    if (const Json *data = dataObject(payload)) {
        candidates.push_back(json::find(*data, "user"));
        candidates.push_back(json::find(*data, "profile"));
    }
    for (const Json *candidate : candidates) {
        if (!candidate || !candidate->is_object())
            continue;
        if (!json::isNone(json::find(*candidate, "id")) || !json::isNone(json::find(*candidate, "uuid")))
            return *candidate;
        const Json *inner = json::find(*candidate, "user");
        if (inner && inner->is_object())
            return *inner;
    }
    return std::nullopt;
}

Json objectWith(std::initializer_list<std::pair<const char *, Json>> entries)
{
    Json body = Json::object();
    for (const auto &[key, value] : entries)
        body[key] = value;
    return body;
}

} // namespace

AuthApiService::AuthApiService() : m_network(std::make_unique<QNetworkAccessManager>()) {}

AuthApiService::~AuthApiService() = default;

bool AuthApiService::isPhoneNumber(const QString &trimmedIdentifier)
{
    if (trimmedIdentifier.size() != 10)
        return false;
    for (const QChar c : trimmedIdentifier) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

QCoro::Task<AuthApiService::Reply> AuthApiService::send(QByteArray method, QUrl url, std::optional<QString> bearer,
                                                        std::optional<Json> body)
{
    // Only the backend's own http(s) address is ever asked; Qt would also read file: and data:.
    if (!isWebUrl(url))
        throw AuthTransportError(QStringLiteral("The backend address is not an http or https URL"));

    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("X-Quillby-Client-Key", ApiConfig::clientKey().toUtf8());
    if (bearer)
        request.setRawHeader("Authorization", "Bearer " + bearer->toUtf8());
    // The token and the client key never follow a redirect to another origin.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);

    QNetworkReply *reply = method == "GET" ? m_network->get(request)
                                           : m_network->post(request, body ? dumpJsonBytes(*body) : QByteArray());
    const QPointer<QNetworkReply> watched(reply);
    const bool finished = co_await replyFinished(reply);
    // The reply went away with its manager (the service is gone): nothing here may be touched.
    if (!finished || !watched)
        throw AuthTransportError(QStringLiteral("The request was cancelled"));

    const QVariant status = watched->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QString failure = watched->errorString();
    const QByteArray replyBody = watched->readAll();
    watched->deleteLater();
    if (!status.isValid())
        throw AuthTransportError(failure);
    co_return Reply{status.toInt(), replyBody};
}

QCoro::Task<AuthSessionDto> AuthApiService::postSession(QString path, Json body, QString fallback)
{
    const Reply reply = co_await send("POST", ApiConfig::buildUri(path), std::nullopt, std::move(body));
    const Json payload = payloadOf(co_await successBody(reply.status, reply.body, fallback));
    const auto token = extractToken(payload);
    if (!token || token->isEmpty())
        throw AuthApiException(fallback + QStringLiteral(": invalid response"), reply.status);
    auto user = extractUserMap(payload);
    if (!user)
        throw AuthApiException(fallback + QStringLiteral(": user payload missing in response"), reply.status);
    co_return AuthSessionDto{std::move(*user), *token, extractRefreshToken(payload)};
}

QCoro::Task<AuthSessionDto> AuthApiService::login(QString identifier, QString password)
{
    const QString trimmed = identifier.trimmed();
    const bool phone = isPhoneNumber(trimmed);
    Json body = Json::object();
    body[phone ? "phone" : "email"] = ss(trimmed);
    body["password"] = ss(password);
    const QString path = phone ? QStringLiteral("/auth/phone-password-login") : QStringLiteral("/auth/login");
    co_return co_await postSession(path, std::move(body), QStringLiteral("Login failed"));
}

QCoro::Task<AuthSessionDto> AuthApiService::refresh(QString refreshToken)
{
    Json body = objectWith({{"refresh_token", ss(refreshToken)}});
    co_return co_await postSession(QStringLiteral("/auth/refresh"), std::move(body), QStringLiteral("Session refresh failed"));
}

QCoro::Task<Json> AuthApiService::getProfile(QString accessToken)
{
    const Reply reply = co_await send("GET", ApiConfig::buildUri(QStringLiteral("/profile")), accessToken, std::nullopt);
    auto user = extractUserMap(payloadOf(co_await successBody(reply.status, reply.body, QStringLiteral("Unable to load profile"))));
    if (!user)
        throw AuthApiException(QStringLiteral("Profile response did not include user data"), reply.status);
    co_return std::move(*user);
}

QCoro::Task<> AuthApiService::logout(QString accessToken, std::optional<QString> refreshToken)
{
    Json body = objectWith({{"refresh_token", refreshToken ? Json(ss(*refreshToken)) : Json(nullptr)}});
    const Reply reply = co_await send("POST", ApiConfig::buildUri(QStringLiteral("/auth/logout")), accessToken, std::move(body));
    // Only a failed sign-out reads the body.
    if (!reply.ok()) {
        const auto decoded = co_await parseBody(reply.body, reply.status);
        throw AuthApiException(extractError(decoded, QStringLiteral("Logout failed")), reply.status);
    }
}

QCoro::Task<Json> AuthApiService::changePassword(QString accessToken, QString newPassword)
{
    Json body = objectWith({{"password", ss(newPassword)}, {"password_confirmation", ss(newPassword)}});
    const Reply reply =
        co_await send("POST", ApiConfig::buildUri(QStringLiteral("/auth/change-password")), accessToken, std::move(body));
    auto user = extractUserMap(payloadOf(co_await successBody(reply.status, reply.body, QStringLiteral("Unable to change password"))));
    if (!user)
        throw AuthApiException(QStringLiteral("Password changed, but user payload was missing"), reply.status);
    co_return std::move(*user);
}

QCoro::Task<AppLockStatusDto> AuthApiService::getAppLockStatus(QString accessToken, QString deviceId)
{
    QUrl url = ApiConfig::buildUri(QStringLiteral("/auth/app-lock/status"));
    QUrlQuery query;
    // Encoded first so that "+" and "&" reach the backend as themselves.
    query.addQueryItem(QStringLiteral("device_id"), QString::fromLatin1(QUrl::toPercentEncoding(deviceId)));
    url.setQuery(query);
    const Reply reply = co_await send("GET", url, accessToken, std::nullopt);
    const auto decoded = co_await successBody(reply.status, reply.body, QStringLiteral("Unable to read app lock status"));
    const Json *data = nullptr;
    if (decoded)
        data = json::isTrue(json::find(*decoded, "success")) ? json::find(*decoded, "data") : &*decoded;
    if (!data || !data->is_object())
        throw AuthApiException(QStringLiteral("App lock status response was invalid"), reply.status);
    co_return AppLockStatusDto{json::isTrue(json::find(*data, "configured")), json::isTrue(json::find(*data, "setup_required")),
                               json::isTrue(json::find(*data, "biometric_enabled"))};
}

QCoro::Task<> AuthApiService::postAppLock(QString accessToken, Json body, QString fallback, QString path)
{
    const Reply reply = co_await send("POST", ApiConfig::buildUri(path), accessToken, std::move(body));
    co_await successBody(reply.status, reply.body, fallback);
}

QCoro::Task<> AuthApiService::setupAppLock(QString accessToken, bool biometricEnabled, QString deviceId,
                                           QString pin)
{
    Json body = objectWith({{"device_id", ss(deviceId)}, {"pin", ss(pin)}, {"pin_confirmation", ss(pin)},
                            {"biometric_enabled", biometricEnabled}});
    co_await postAppLock(accessToken, std::move(body), QStringLiteral("Unable to set up app lock"),
                         QStringLiteral("/auth/app-lock/setup"));
}

QCoro::Task<> AuthApiService::unlockAppWithPin(QString accessToken, QString deviceId, QString pin)
{
    Json body = objectWith({{"device_id", ss(deviceId)}, {"pin", ss(pin)}});
    co_await postAppLock(accessToken, std::move(body), QStringLiteral("Unable to unlock app"),
                         QStringLiteral("/auth/app-lock/unlock-pin"));
}

QCoro::Task<> AuthApiService::resetAppPin(QString accessToken, QString accountPassword,
                                          QString deviceId, QString newPin)
{
    Json body = objectWith({{"device_id", ss(deviceId)}, {"account_password", ss(accountPassword)}, {"pin", ss(newPin)},
                            {"pin_confirmation", ss(newPin)}});
    co_await postAppLock(accessToken, std::move(body), QStringLiteral("Unable to reset app PIN"),
                         QStringLiteral("/auth/app-lock/reset-pin"));
}

} // namespace qb
