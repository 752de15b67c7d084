/*
 * Signs users in and out, renews sessions, and handles the profile, password and app lock over the
 * backend's auth routes. Each operation builds a JSON body or query and passes it to send(), which
 * returns a reply of any status or throws when none arrived. successBody() then turns a failed
 * status into an AuthApiException, and the extract helpers find the token and user in the several
 * shapes a reply may have. Callers can tell a transport failure from a backend answer by the
 * exception type, and a refusal that ends the session by the flag failureOf() sets. The service
 * stores no tokens; callers pass them in each time.
 */
#include "services/auth_api_service.h"

#include "services/request_funnel.h"

#include <QUrlQuery>

namespace qb {
namespace {

const QString kUnreadable = QStringLiteral("Unable to read the response. Please try again.");

// The reply body as JSON: none for an empty body; a body that is not JSON throws.
QCoro::Task<std::optional<Json>> parseBody(QByteArray body, int status)
{
    if (body.isEmpty())
        co_return std::nullopt;
    auto parsed = co_await RequestFunnel::parseBodyAsync(std::move(body));
    if (!parsed)
        throw AuthApiException(kUnreadable, status);
    co_return parsed;
}

// The text to show for a failed reply.
QString extractError(const std::optional<Json> &body, const QString &fallback)
{
    return body ? RequestFunnel::sessionErrorText(*body, fallback) : fallback;
}

// The refusals that end a session: the backend itself said no, in its own JSON failure
// envelope. Proxy pages, rate limits and time-outs (an HTML 404, 408, 429) are not.
bool isReadableRefusal(int status, const std::optional<Json> &body)
{
    // All conditions must hold: a 401 with {"success":false} is a refusal, while a 401 with an
    // empty body or a 429 with the same JSON is not. Widening this would sign users out on passing
    // faults.
    const bool refusalStatus = status == 400 || status == 401 || status == 403 || status == 422;
    return refusalStatus && body && body->is_object() && !json::isTrue(json::find(*body, "success"));
}

// The failure of a reply that is not a success.
AuthApiException failureOf(int status, const std::optional<Json> &body, const QString &fallback)
{
    return AuthApiException(extractError(body, fallback), status, isReadableRefusal(status, body));
}

// The decoded body of a successful reply; a failed one throws with its error text.
QCoro::Task<std::optional<Json>> successBody(int status, QByteArray body, QString fallback)
{
    // Decoded before the status is tested, because the error text comes from the body. A 502 with
    // an HTML page therefore fails in parseBody() with the unreadable text, while a 502 with no
    // body gets the fallback.
    auto decoded = co_await parseBody(std::move(body), status);
    if (status < 200 || status > 299)
        throw failureOf(status, decoded, fallback);
    co_return decoded;
}

// The body's "data" object when "success" is true, else the body itself.
Json payloadOf(const std::optional<Json> &body)
{
    if (!body)
        return Json();
    const Json *data = json::find(*body, "data");
    // {"success":true,"data":{"token":"a"}} gives {"token":"a"}. When data is a list or missing,
    // the whole body is returned, and the callers' own checks decide whether it is usable.
    if (json::isTrue(json::find(*body, "success")) && data && data->is_object())
        return *data;
    return *body;
}

// Looks one level further down, for replies that carry "data" without "success": payloadOf()
// leaves those wrapped. The pointer refers into payload and is valid only as long as payload is.
const Json *dataObject(const Json &payload)
{
    const Json *data = json::find(payload, "data");
    return data && data->is_object() ? data : nullptr;
}

std::optional<QString> extractToken(const Json &payload)
{
    // A token that is not a string is passed over, and the nested data object is tried instead.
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

// Having no refresh token is not an error: postSession() hands the empty optional on to its
// caller.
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

// Finds the user object and returns a copy, so the payload may be a temporary. The order of
// candidates matters: named entries come before the payload itself, so an id on the payload does
// not hide a user inside it.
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
        // Either identifier is enough to accept a candidate as the user.
        if (!json::isNone(json::find(*candidate, "id")) || !json::isNone(json::find(*candidate, "uuid")))
            return *candidate;
        // An inner user is accepted without an id. For {"user":{"name":"A"}} the first candidate
        // fails both tests, then the payload itself is tried and its "user" is returned.
        const Json *inner = json::find(*candidate, "user");
        if (inner && inner->is_object())
            return *inner;
    }
    return std::nullopt;
}

// Entries with a null value are kept as JSON null, which logout() relies on.
Json objectWith(std::initializer_list<std::pair<const char *, Json>> entries)
{
    Json body = Json::object();
    for (const auto &[key, value] : entries)
        body[key] = value;
    return body;
}

} // namespace

AuthApiService::AuthApiService(std::shared_ptr<HttpClient> client) : m_client(std::move(client)) {}

AuthApiService::~AuthApiService() = default;

// Expects text that is already trimmed. Exactly ten ASCII digits count: "5550001234" is a phone
// number, while "+15550001234" and "555-000-1234" are treated as e-mail. Comparing with '0' and
// '9' keeps out digits of other scripts.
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

// Returns a reply whatever its status, so each caller must check it. The parameters are taken by
// value because the coroutine outlives the call expression that started it.
QCoro::Task<AuthApiService::Reply> AuthApiService::send(QByteArray method, QUrl url, std::optional<QString> bearer,
                                                        std::optional<Json> body)
{
    OutgoingRequest out;
    out.method = method;
    out.url = std::move(url);
    out.token = std::move(bearer);
    out.headers = {{QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json")},
                   {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")}};
    if (method != "GET")
        out.body = body ? dumpJsonBytes(*body) : QByteArray();
    // A stalled server counts as no connection once the deadline has passed.
    out.deadline = Deadline::total;
    // The calls do not keep the client alive: when its last holder lets it go, they end as
    // cancelled, and nothing here touches the service after the wait.
    std::shared_ptr<HttpClient> client(std::shared_ptr<HttpClient>(), m_client.get());
    const RawReply raw = co_await RequestFunnel::send(std::move(client), std::move(out));
    // Tested ahead of arrived() so that a time-out gets this text rather than the transport's own.
    if (!raw.timeoutText.isEmpty())
        throw AuthTransportError(QStringLiteral("The server did not answer in time"));
    if (!raw.arrived())
        throw AuthTransportError(raw.errorText);
    // An oversized reply did come from the server, so it carries its status and is not reported as
    // a transport error.
    if (raw.tooLarge)
        throw AuthApiException(kUnreadable, raw.status);
    co_return Reply{raw.status, raw.body};
}

// Shared by login() and refresh(). The fallback serves twice: as the error text when a failed
// reply offers none, and as the prefix for a successful reply that lacks a token or user, as in
// "Login failed: invalid response".
QCoro::Task<AuthSessionDto> AuthApiService::postSession(QString path, Json body, QString fallback)
{
    const Reply reply = co_await send("POST", RequestFunnel::backendUrl(path), std::nullopt, std::move(body));
    const Json payload = payloadOf(co_await successBody(reply.status, reply.body, fallback));
    const auto token = extractToken(payload);
    if (!token || token->isEmpty())
        throw AuthApiException(fallback + QStringLiteral(": invalid response"), reply.status);
    auto user = extractUserMap(payload);
    if (!user)
        throw AuthApiException(fallback + QStringLiteral(": user payload missing in response"), reply.status);
    // Moving the user out leaves payload intact, since extractUserMap() returned a copy; the
    // refresh token is still read from it here.
    co_return AuthSessionDto{std::move(*user), *token, extractRefreshToken(payload)};
}

QCoro::Task<AuthSessionDto> AuthApiService::login(QString identifier, QString password)
{
    // Only the identifier is trimmed. Spaces in a password may be part of it, so it is sent as
    // typed.
    const QString trimmed = identifier.trimmed();
    const bool phone = isPhoneNumber(trimmed);
    Json body = Json::object();
    // The same test picks the field and the route, and the two must stay in step: "phone" goes to
    // the phone route, "email" to the other.
    body[phone ? "phone" : "email"] = ss(trimmed);
    body["password"] = ss(password);
    const QString path = phone ? QStringLiteral("/auth/phone-password-login") : QStringLiteral("/auth/login");
    co_return co_await postSession(path, std::move(body), QStringLiteral("Login failed"));
}

// The result may lack a new refresh token, so the caller has to decide what becomes of the one it
// sent.
QCoro::Task<AuthSessionDto> AuthApiService::refresh(QString refreshToken)
{
    Json body = objectWith({{"refresh_token", ss(refreshToken)}});
    co_return co_await postSession(QStringLiteral("/auth/refresh"), std::move(body), QStringLiteral("Session refresh failed"));
}

QCoro::Task<Json> AuthApiService::getProfile(QString accessToken)
{
    const Reply reply = co_await send("GET", RequestFunnel::backendUrl(QStringLiteral("/profile")), accessToken, std::nullopt);
    auto user = extractUserMap(payloadOf(co_await successBody(reply.status, reply.body, QStringLiteral("Unable to load profile"))));
    if (!user)
        throw AuthApiException(QStringLiteral("Profile response did not include user data"), reply.status);
    co_return std::move(*user);
}

// Sends an explicit null when there is no refresh token, so the field is present either way. A
// successful status is enough: a body that is not JSON does not turn a completed sign-out into an
// error.
QCoro::Task<> AuthApiService::logout(QString accessToken, std::optional<QString> refreshToken)
{
    Json body = objectWith({{"refresh_token", refreshToken ? Json(ss(*refreshToken)) : Json(nullptr)}});
    const Reply reply = co_await send("POST", RequestFunnel::backendUrl(QStringLiteral("/auth/logout")), accessToken, std::move(body));
    // Only a failed sign-out reads the body.
    if (!reply.ok()) {
        const auto decoded = co_await parseBody(reply.body, reply.status);
        throw failureOf(reply.status, decoded, QStringLiteral("Logout failed"));
    }
}

QCoro::Task<Json> AuthApiService::changePassword(QString accessToken, QString newPassword)
{
    // Both fields carry the same value, so two entries typed by the user have to be compared
    // before this call.
    Json body = objectWith({{"password", ss(newPassword)}, {"password_confirmation", ss(newPassword)}});
    const Reply reply =
        co_await send("POST", RequestFunnel::backendUrl(QStringLiteral("/auth/change-password")), accessToken, std::move(body));
    auto user = extractUserMap(payloadOf(co_await successBody(reply.status, reply.body, QStringLiteral("Unable to change password"))));
    // The status was a success at this point, so the text says the password has changed; the
    // caller should not take this failure to mean the old one still holds.
    if (!user)
        throw AuthApiException(QStringLiteral("Password changed, but user payload was missing"), reply.status);
    co_return std::move(*user);
}

QCoro::Task<AppLockStatusDto> AuthApiService::getAppLockStatus(QString accessToken, QString deviceId)
{
    QUrl url = RequestFunnel::backendUrl(QStringLiteral("/auth/app-lock/status"));
    QUrlQuery query;
    // Encoded first so that "+" and "&" reach the backend as themselves.
    query.addQueryItem(QStringLiteral("device_id"), QString::fromLatin1(QUrl::toPercentEncoding(deviceId)));
    url.setQuery(query);
    const Reply reply = co_await send("GET", url, accessToken, std::nullopt);
    const auto decoded = co_await successBody(reply.status, reply.body, QStringLiteral("Unable to read app lock status"));
    // Points into decoded, which must stay alive until the flags are read. Without "success" the
    // body itself is taken as the status, so a bare {"configured":true} works too.
    const Json *data = nullptr;
    if (decoded)
        data = json::isTrue(json::find(*decoded, "success")) ? json::find(*decoded, "data") : &*decoded;
    if (!data || !data->is_object())
        throw AuthApiException(QStringLiteral("App lock status response was invalid"), reply.status);
    // A flag that is missing or not true reads as false.
    co_return AppLockStatusDto{json::isTrue(json::find(*data, "configured")), json::isTrue(json::find(*data, "setup_required")),
                               json::isTrue(json::find(*data, "biometric_enabled"))};
}

// The decoded body is dropped but still has to parse: unlike in logout(), a 200 with text that is
// not JSON throws. Completing without an exception is the sign of success for all three operations
// below.
QCoro::Task<> AuthApiService::postAppLock(QString accessToken, Json body, QString fallback, QString path)
{
    const Reply reply = co_await send("POST", RequestFunnel::backendUrl(path), accessToken, std::move(body));
    co_await successBody(reply.status, reply.body, fallback);
}

QCoro::Task<> AuthApiService::setupAppLock(QString accessToken, bool biometricEnabled, QString deviceId,
                                           QString pin)
{
    // The PIN is sent twice from one value, so a mistyped confirmation has to be caught by the
    // caller.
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
    // The account password takes the place of the old PIN, which is not sent, so this works for a
    // user who has forgotten it.
    Json body = objectWith({{"device_id", ss(deviceId)}, {"account_password", ss(accountPassword)}, {"pin", ss(newPin)},
                            {"pin_confirmation", ss(newPin)}});
    co_await postAppLock(accessToken, std::move(body), QStringLiteral("Unable to reset app PIN"),
                         QStringLiteral("/auth/app-lock/reset-pin"));
}

} // namespace qb
