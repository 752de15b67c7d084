#include "api.h"

#include "credentials.h"
#include "multipart.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringDecoder>

namespace qb::sample {
namespace {

// A failure answered with the envelope's failure form.
struct ApiError
{
    int status;
    QString message;
    Json errors = Json();
};

ApiReply ok(Json data, const QString &message = {}, int status = 200)
{
    Json body = {{"success", true}};
    if (!message.isEmpty())
        body["message"] = ss(message);
    if (!data.is_null())
        body["data"] = std::move(data);
    return ApiReply{status, std::move(body)};
}

ApiReply failure(const ApiError &e)
{
    Json body = {{"success", false}, {"message", ss(e.message)}};
    if (!e.errors.is_null())
        body["errors"] = e.errors;
    return ApiReply{e.status, std::move(body)};
}

qint64 now()
{
    return QDateTime::currentSecsSinceEpoch();
}

// Collects field errors, the first per field; check() throws them as one 422 failure whose
// message is the first error.
class Validator
{
public:
    void add(const char *field, const QString &message)
    {
        if (m_errors.contains(field))
            return;
        if (m_first.isEmpty())
            m_first = message;
        m_errors[field] = Json::array({ss(message)});
    }
    bool has(const char *field) const { return m_errors.contains(field); }
    void check() const
    {
        if (!m_first.isEmpty())
            throw ApiError{422, m_first, m_errors};
    }

private:
    Json m_errors = Json::object();
    QString m_first;
};

// Refuses the request for one field.
[[noreturn]] void refuseField(const char *field, const QString &message)
{
    Validator v;
    v.add(field, message);
    v.check();
    Q_UNREACHABLE();
}

Json jsonBody(const ApiRequest &request)
{
    if (request.body.trimmed().isEmpty())
        return Json::object();
    const auto parsed = parseJson(request.body);
    if (!parsed)
        throw ApiError{400, QStringLiteral("The request body is not valid JSON.")};
    if (!parsed->is_object())
        throw ApiError{400, QStringLiteral("The request body must be a JSON object.")};
    return *parsed;
}

enum class Text { Trimmed, AsSent };

// Trims text (unless it is taken as sent) and records "required" when nothing is left and
// "too long" past maxLength.
QString checkedText(QString text, const char *key, const QString &label, Validator &v, Text mode, qsizetype maxLength)
{
    if (mode == Text::Trimmed)
        text = text.trimmed();
    if (text.isEmpty())
        v.add(key, QStringLiteral("The %1 field is required.").arg(label));
    else if (text.size() > maxLength)
        v.add(key, QStringLiteral("The %1 must not be longer than %2 characters.").arg(label).arg(maxLength));
    return text;
}

// The text under key. A missing, null or (trimmed) empty value records "required"; any other
// kind of value records "must be text".
QString textField(const Json &body, const char *key, const QString &label, Validator &v, Text mode = Text::Trimmed,
                  qsizetype maxLength = 255)
{
    const Json *value = json::find(body, key);
    if (json::isNone(value)) {
        v.add(key, QStringLiteral("The %1 field is required.").arg(label));
        return {};
    }
    if (!value->is_string()) {
        v.add(key, QStringLiteral("The %1 field must be text.").arg(label));
        return {};
    }
    return checkedText(json::text(value), key, label, v, mode, maxLength);
}

bool isTenDigits(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^\\d{10}$"));
    return pattern.match(text).hasMatch();
}

bool isPin(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^\\d{4,6}$"));
    return pattern.match(text).hasMatch();
}

bool looksLikeEmail(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"));
    return pattern.match(text).hasMatch();
}

// The device id of the app-lock calls: printable ASCII without blanks, at most 128 characters.
QString checkDeviceId(const QString &raw, Validator &v)
{
    static const QRegularExpression pattern(QStringLiteral("^[\\x21-\\x7E]{1,128}$"));
    const QString id = raw.trimmed();
    if (id.isEmpty())
        v.add("device_id", QStringLiteral("The device id field is required."));
    else if (!pattern.match(id).hasMatch())
        v.add("device_id", QStringLiteral("The device id is invalid."));
    return id;
}

QString deviceIdField(const Json &body, Validator &v)
{
    const Json *value = json::find(body, "device_id");
    if (!json::isNone(value) && !value->is_string()) {
        v.add("device_id", QStringLiteral("The device id field must be text."));
        return {};
    }
    return checkDeviceId(json::text(value), v);
}

// A new PIN and its confirmation, as the setup and reset calls take them.
QString newPinFields(const Json &body, Validator &v)
{
    const QString pin = textField(body, "pin", QStringLiteral("PIN"), v, Text::AsSent);
    if (!v.has("pin") && !isPin(pin))
        v.add("pin", QStringLiteral("The PIN must be 4 to 6 digits."));
    const Json *confirmation = json::find(body, "pin_confirmation");
    if (!v.has("pin") && (!confirmation || !confirmation->is_string() || json::text(confirmation) != pin))
        v.add("pin_confirmation", QStringLiteral("The PIN confirmation does not match."));
    return pin;
}

// A positive whole number written in decimal digits only.
std::optional<qint64> pathId(const QString &segment)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,15}$"));
    if (!digits.match(segment).hasMatch())
        return std::nullopt;
    return segment.toLongLong();
}

// A text field of a multipart form, decoded as UTF-8 (invalid bytes are refused).
QString formText(const FormResult &form, const char *key, const QString &label, Validator &v, Text mode = Text::Trimmed,
                 qsizetype maxLength = 255)
{
    const FormPart *part = form.find(key);
    if (!part) {
        v.add(key, QStringLiteral("The %1 field is required.").arg(label));
        return {};
    }
    if (part->isFile) {
        v.add(key, QStringLiteral("The %1 field must be text.").arg(label));
        return {};
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(part->data);
    if (decoder.hasError()) {
        v.add(key, QStringLiteral("The %1 field must be UTF-8 text.").arg(label));
        return {};
    }
    return checkedText(text, key, label, v, mode, maxLength);
}

// The image kind of a logo by its first bytes, or "" when it is none of JPEG, PNG and WebP.
QByteArray imageKind(const QByteArray &data)
{
    if (data.startsWith("\xFF\xD8\xFF"))
        return "image/jpeg";
    if (data.startsWith("\x89PNG\r\n\x1A\n"))
        return "image/png";
    if (data.size() >= 12 && data.startsWith("RIFF") && data.mid(8, 4) == "WEBP")
        return "image/webp";
    return {};
}

constexpr qint64 kMaxLogoBytes = 10 * 1024 * 1024;
constexpr int kPinAttempts = 5;
constexpr qint64 kPinBlockSeconds = 60;

} // namespace

SampleApi::SampleApi(DemoStore &store, TokenSigner signer, ApiOptions options)
    : m_store(store)
    , m_signer(std::move(signer))
    , m_options(std::move(options))
{
    m_routes = {
        {"POST", QStringLiteral("/auth/login"), &SampleApi::loginByEmail},
        {"POST", QStringLiteral("/auth/phone-password-login"), &SampleApi::loginByPhone},
        {"POST", QStringLiteral("/auth/refresh"), &SampleApi::refresh},
        {"GET", QStringLiteral("/profile"), &SampleApi::profile},
        {"POST", QStringLiteral("/auth/logout"), &SampleApi::logout},
        {"POST", QStringLiteral("/auth/change-password"), &SampleApi::changePassword},
        {"GET", QStringLiteral("/auth/app-lock/status"), &SampleApi::appLockStatus},
        {"POST", QStringLiteral("/auth/app-lock/setup"), &SampleApi::appLockSetup},
        {"POST", QStringLiteral("/auth/app-lock/unlock-pin"), &SampleApi::appLockUnlock},
        {"POST", QStringLiteral("/auth/app-lock/reset-pin"), &SampleApi::appLockReset},
        {"GET", QStringLiteral("/notifications/unread-summary"), &SampleApi::unreadSummary},
        {"POST", QStringLiteral("/notifications/mark-viewed"), &SampleApi::markViewed},
        {"GET", QStringLiteral("/locations/countries"), &SampleApi::countries},
        {"GET", QStringLiteral("/locations/states/{}"), &SampleApi::states},
        {"GET", QStringLiteral("/locations/cities/{}"), &SampleApi::cities},
        {"POST", QStringLiteral("/school-requests"), &SampleApi::registerSchool},
    };
}

ApiReply SampleApi::handle(const ApiRequest &request)
{
    try {
        if (!m_options.clientKey.isEmpty()
            && !constantTimeEquals(request.header("x-quillby-client-key"), m_options.clientKey.toUtf8()))
            throw ApiError{401, QStringLiteral("Invalid client key.")};
        if (request.body.size() > kMaxBodyBytes)
            throw ApiError{413, QStringLiteral("The request is too large.")};
        return route(request);
    } catch (const ApiError &e) {
        return failure(e);
    } catch (const std::exception &) {
        return failure(ApiError{500, QStringLiteral("Something went wrong on the server.")});
    }
}

ApiReply SampleApi::route(const ApiRequest &request)
{
    const QString prefix = QStringLiteral("/api/");
    if (!request.path.startsWith(prefix))
        throw ApiError{404, QStringLiteral("The requested resource was not found.")};
    QStringList segments = request.path.mid(prefix.size() - 1).split(QLatin1Char('/'));
    if (segments.size() > 2 && segments.last().isEmpty())
        segments.removeLast(); // one trailing "/"

    bool pathKnown = false;
    for (const Route &r : m_routes) {
        const QStringList pattern = r.pattern.split(QLatin1Char('/'));
        if (pattern.size() != segments.size())
            continue;
        Params params;
        bool match = true;
        for (qsizetype i = 0; i < pattern.size() && match; ++i) {
            if (pattern[i] == QLatin1String("{}")) {
                match = !segments[i].isEmpty();
                params.append(segments[i]);
            } else {
                match = pattern[i] == segments[i];
            }
        }
        if (!match)
            continue;
        pathKnown = true;
        if (r.method == request.method)
            return (this->*r.handler)(request, params);
    }
    if (pathKnown)
        throw ApiError{405, QStringLiteral("The %1 method is not supported for this route.").arg(QString::fromLatin1(request.method))};
    throw ApiError{404, QStringLiteral("The requested resource was not found.")};
}

// ---- Sign-in and session ----

ApiReply SampleApi::loginByEmail(const ApiRequest &request, const Params &)
{
    const Json body = jsonBody(request);
    Validator v;
    const QString email = textField(body, "email", QStringLiteral("email"), v);
    const QString password = textField(body, "password", QStringLiteral("password"), v, Text::AsSent);
    v.check();
    return signIn(m_store.accountByEmail(email), password, QStringLiteral("Invalid email or password."));
}

ApiReply SampleApi::loginByPhone(const ApiRequest &request, const Params &)
{
    const Json body = jsonBody(request);
    Validator v;
    const QString phone = textField(body, "phone", QStringLiteral("phone"), v);
    if (!v.has("phone") && !isTenDigits(phone))
        v.add("phone", QStringLiteral("The phone must be a 10-digit number."));
    const QString password = textField(body, "password", QStringLiteral("password"), v, Text::AsSent);
    v.check();
    return signIn(m_store.accountByPhone(phone), password, QStringLiteral("Invalid phone number or password."));
}

ApiReply SampleApi::signIn(Account *account, const QString &password, const QString &refusal)
{
    if (!account) {
        spendOneSecretCheck(password); // an unknown account answers as slowly as a wrong password
        throw ApiError{401, refusal};
    }
    if (!verifySecret(password, account->passwordHash))
        throw ApiError{401, refusal};
    return sessionReply(*account, randomId(), QStringLiteral("Login successful"));
}

ApiReply SampleApi::sessionReply(const Account &account, const QString &sessionId, const QString &message)
{
    const qint64 issued = now();
    TokenClaims access{QString::number(account.id), sessionId, QStringLiteral("access"), randomId(), issued,
                       issued + m_options.accessTtl};
    TokenClaims refresh{QString::number(account.id), sessionId, QStringLiteral("refresh"), randomId(), issued,
                        issued + m_options.refreshTtl};
    return ok(Json{{"access_token", m_signer.issue(access).toStdString()},
                   {"refresh_token", m_signer.issue(refresh).toStdString()},
                   {"token_type", "Bearer"},
                   {"expires_in", m_options.accessTtl},
                   {"user", m_store.userObject(account)}},
              message);
}

ApiReply SampleApi::refresh(const ApiRequest &request, const Params &)
{
    const Json body = jsonBody(request);
    Validator v;
    const QString token = textField(body, "refresh_token", QStringLiteral("refresh token"), v, Text::Trimmed, 4096);
    v.check();

    const ApiError expired{401, QStringLiteral("Your session has expired. Please sign in again.")};
    TokenClaims claims;
    if (m_signer.verify(token.toUtf8(), QStringLiteral("refresh"), now(), &claims) != TokenCheck::Valid)
        throw expired;
    if (m_endedSessions.contains(claims.sessionId))
        throw expired;
    if (m_usedRefreshTokens.contains(claims.tokenId)) {
        // A refresh token used twice has leaked: end the whole session.
        m_endedSessions.insert(claims.sessionId);
        throw expired;
    }
    const Account *account = m_store.accountById(claims.userId.toLongLong());
    if (!account)
        throw expired;
    m_usedRefreshTokens.insert(claims.tokenId);
    return sessionReply(*account, claims.sessionId, QStringLiteral("Session refreshed"));
}

Account &SampleApi::authenticate(const ApiRequest &request, TokenClaims *claimsOut, bool allowExpired)
{
    const QByteArray header = request.header("authorization").trimmed();
    if (header.size() <= 7 || !header.left(7).toLower().startsWith("bearer "))
        throw ApiError{401, QStringLiteral("Unauthenticated.")};
    TokenClaims claims;
    switch (m_signer.verify(header.mid(7).trimmed(), QStringLiteral("access"), now(), &claims, allowExpired)) {
    case TokenCheck::Valid:
        break;
    case TokenCheck::Expired:
        throw ApiError{401, QStringLiteral("Token has expired.")};
    case TokenCheck::Invalid:
        throw ApiError{401, QStringLiteral("Invalid token. Please sign in again.")};
    }
    if (m_endedSessions.contains(claims.sessionId))
        throw ApiError{401, QStringLiteral("Your session has ended. Please sign in again.")};
    Account *account = m_store.accountById(claims.userId.toLongLong());
    if (!account)
        throw ApiError{401, QStringLiteral("Invalid token. Please sign in again.")};
    if (claimsOut)
        *claimsOut = claims;
    return *account;
}

ApiReply SampleApi::profile(const ApiRequest &request, const Params &)
{
    const Account &account = authenticate(request);
    return ok(Json{{"user", m_store.userObject(account)}});
}

ApiReply SampleApi::logout(const ApiRequest &request, const Params &)
{
    // Signing out with an access token that has just expired still ends its session.
    TokenClaims claims;
    authenticate(request, &claims, /*allowExpired=*/true);
    const Json body = jsonBody(request);
    const Json *refreshToken = json::find(body, "refresh_token");
    if (!json::isNone(refreshToken) && !refreshToken->is_string())
        refuseField("refresh_token", QStringLiteral("The refresh token field must be text."));
    m_endedSessions.insert(claims.sessionId);
    TokenClaims refreshClaims;
    if (refreshToken && refreshToken->is_string()
        && m_signer.verify(json::text(refreshToken).toUtf8(), QStringLiteral("refresh"), now(), &refreshClaims, true)
            != TokenCheck::Invalid
        && refreshClaims.userId == claims.userId)
        m_endedSessions.insert(refreshClaims.sessionId);
    return ok(Json(), QStringLiteral("Logged out successfully"));
}

ApiReply SampleApi::changePassword(const ApiRequest &request, const Params &)
{
    Account &account = authenticate(request);
    const Json body = jsonBody(request);
    Validator v;
    const QString password = textField(body, "password", QStringLiteral("password"), v, Text::AsSent, 128);
    if (!v.has("password") && password.size() < 8)
        v.add("password", QStringLiteral("The password must be at least 8 characters."));
    const Json *confirmation = json::find(body, "password_confirmation");
    if (!v.has("password") && (!confirmation || !confirmation->is_string() || json::text(confirmation) != password))
        v.add("password_confirmation", QStringLiteral("The password confirmation does not match."));
    if (!v.has("password") && verifySecret(password, account.passwordHash))
        v.add("password", QStringLiteral("The new password must be different from your current password."));
    v.check();

    account.passwordHash = hashSecret(password);
    account.mustChangePassword = false;
    return ok(Json{{"user", m_store.userObject(account)}}, QStringLiteral("Password changed successfully"));
}

// ---- App lock ----

Json SampleApi::appLockState(const Account &account, const QString &deviceId) const
{
    const bool configured = !account.pinHash.isEmpty();
    return Json{{"configured", configured},
                {"setup_required", account.appLockRequired && !configured},
                {"biometric_enabled", configured && account.biometricDevices.contains(deviceId)}};
}

ApiReply SampleApi::appLockStatus(const ApiRequest &request, const Params &)
{
    const Account &account = authenticate(request);
    Validator v;
    const QString deviceId = checkDeviceId(request.query.queryItemValue(QStringLiteral("device_id"), QUrl::FullyDecoded), v);
    v.check();
    return ok(appLockState(account, deviceId));
}

ApiReply SampleApi::appLockSetup(const ApiRequest &request, const Params &)
{
    Account &account = authenticate(request);
    const Json body = jsonBody(request);
    Validator v;
    const QString deviceId = deviceIdField(body, v);
    const QString pin = newPinFields(body, v);
    const Json *biometric = json::find(body, "biometric_enabled");
    if (!json::isNone(biometric) && !biometric->is_boolean())
        v.add("biometric_enabled", QStringLiteral("The biometric enabled field must be true or false."));
    v.check();
    if (!account.pinHash.isEmpty())
        throw ApiError{409, QStringLiteral("An App PIN is already set. Reset it with your account password.")};

    account.pinHash = hashSecret(pin);
    account.failedPinAttempts = 0;
    account.pinBlockedUntil = 0;
    if (json::isTrue(biometric))
        account.biometricDevices.insert(deviceId);
    else
        account.biometricDevices.remove(deviceId);
    return ok(appLockState(account, deviceId), QStringLiteral("App lock set up successfully"));
}

ApiReply SampleApi::appLockUnlock(const ApiRequest &request, const Params &)
{
    Account &account = authenticate(request);
    const Json body = jsonBody(request);
    Validator v;
    const QString deviceId = deviceIdField(body, v);
    const QString pin = textField(body, "pin", QStringLiteral("PIN"), v, Text::AsSent, 32);
    v.check();
    if (account.pinHash.isEmpty())
        throw ApiError{409, QStringLiteral("No App PIN is set for this account.")};
    const qint64 t = now();
    const auto blocked = [](qint64 seconds) {
        return ApiError{429, QStringLiteral("Too many incorrect PIN attempts. Try again in %1 seconds or reset your App PIN.")
                                 .arg(seconds)};
    };
    if (account.pinBlockedUntil > t)
        throw blocked(account.pinBlockedUntil - t);
    if (!verifySecret(pin, account.pinHash)) {
        if (++account.failedPinAttempts >= kPinAttempts) {
            account.failedPinAttempts = 0;
            account.pinBlockedUntil = t + kPinBlockSeconds;
            throw blocked(kPinBlockSeconds);
        }
        refuseField("pin", QStringLiteral("Incorrect App PIN."));
    }
    account.failedPinAttempts = 0;
    return ok(appLockState(account, deviceId), QStringLiteral("App unlocked"));
}

ApiReply SampleApi::appLockReset(const ApiRequest &request, const Params &)
{
    Account &account = authenticate(request);
    const Json body = jsonBody(request);
    Validator v;
    const QString deviceId = deviceIdField(body, v);
    const QString password = textField(body, "account_password", QStringLiteral("account password"), v, Text::AsSent, 128);
    const QString pin = newPinFields(body, v);
    v.check();
    if (!verifySecret(password, account.passwordHash))
        refuseField("account_password", QStringLiteral("The account password is incorrect."));
    account.pinHash = hashSecret(pin);
    account.failedPinAttempts = 0;
    account.pinBlockedUntil = 0;
    return ok(appLockState(account, deviceId), QStringLiteral("App PIN reset successfully"));
}

// ---- Unread counts ----

ApiReply SampleApi::unreadSummary(const ApiRequest &request, const Params &)
{
    const Account &account = authenticate(request);
    return ok(account.unread);
}

ApiReply SampleApi::markViewed(const ApiRequest &request, const Params &)
{
    Account &account = authenticate(request);
    const Json body = jsonBody(request);
    Validator v;
    const QString module = textField(body, "module", QStringLiteral("module"), v, Text::Trimmed, 64);
    v.check();
    if (account.unread.contains(ss(module)))
        account.unread[ss(module)] = 0;
    return ok(Json(), QStringLiteral("Marked as viewed"));
}

// ---- Locations ----

ApiReply SampleApi::countries(const ApiRequest &, const Params &)
{
    return ok(m_store.countries());
}

ApiReply SampleApi::states(const ApiRequest &, const Params &params)
{
    const auto id = pathId(params.value(0));
    if (!id)
        throw ApiError{422, QStringLiteral("The country id must be a whole number.")};
    const auto rows = m_store.states(*id);
    if (!rows)
        throw ApiError{404, QStringLiteral("Country not found.")};
    return ok(*rows);
}

ApiReply SampleApi::cities(const ApiRequest &, const Params &params)
{
    const auto id = pathId(params.value(0));
    if (!id)
        throw ApiError{422, QStringLiteral("The state id must be a whole number.")};
    const auto rows = m_store.cities(*id);
    if (!rows)
        throw ApiError{404, QStringLiteral("State not found.")};
    return ok(*rows);
}

// ---- School registration ----

ApiReply SampleApi::registerSchool(const ApiRequest &request, const Params &)
{
    const QByteArray contentType = request.header("content-type");
    if (!isMultipartForm(contentType))
        throw ApiError{415, QStringLiteral("The request must be sent as multipart/form-data.")};
    FormLimits limits;
    limits.maxFileBytes = kMaxBodyBytes;
    const FormResult form = readMultipartForm(contentType, request.body, limits);
    if (!form.ok())
        throw ApiError{form.status, form.error};

    Validator v;
    const QString schoolName = formText(form, "school_name", QStringLiteral("school name"), v, Text::Trimmed, 150);
    const QString city = formText(form, "city", QStringLiteral("city"), v, Text::Trimmed, 100);
    const QString adminName = formText(form, "admin_name", QStringLiteral("admin name"), v, Text::Trimmed, 100);
    const QString email = formText(form, "email", QStringLiteral("email"), v, Text::Trimmed, 190);
    if (!v.has("email") && !looksLikeEmail(email))
        v.add("email", QStringLiteral("The email must be a valid email address."));
    if (!v.has("email") && m_store.emailTaken(email))
        v.add("email", QStringLiteral("The email has already been taken."));
    const QString phone = formText(form, "phone", QStringLiteral("phone"), v);
    if (!v.has("phone") && !isTenDigits(phone))
        v.add("phone", QStringLiteral("The phone must be a 10-digit number."));
    const QString password = formText(form, "password", QStringLiteral("password"), v, Text::AsSent, 128);
    if (!v.has("password") && password.size() < 8)
        v.add("password", QStringLiteral("The password must be at least 8 characters."));
    const FormPart *confirmation = form.find("password_confirmation");
    if (!v.has("password") && (!confirmation || confirmation->isFile || QString::fromUtf8(confirmation->data) != password))
        v.add("password_confirmation", QStringLiteral("The password confirmation does not match."));

    Json logo;
    QByteArray logoBytes;
    if (const FormPart *part = form.find("logo")) {
        const QByteArray kind = imageKind(part->data);
        if (!part->isFile)
            v.add("logo", QStringLiteral("The logo must be a file."));
        else if (part->data.size() > kMaxLogoBytes)
            v.add("logo", QStringLiteral("The logo must not be larger than 10 MB."));
        else if (kind.isEmpty())
            v.add("logo", QStringLiteral("The logo must be a JPG, PNG or WebP image."));
        else {
            logoBytes = part->data;
            logo = Json{{"file_name", part->fileName.toStdString()},
                        {"size", part->data.size()},
                        {"mime", kind.toStdString()}};
        }
    }
    v.check();

    Json record = {
        {"school_name", ss(schoolName)},
        {"city", ss(city)},
        {"admin_name", ss(adminName)},
        {"email", ss(email)},
        {"phone", ss(phone)},
        {"status", "pending"},
        {"logo", logo},
        {"created_at", ss(QDateTime::currentDateTimeUtc().toString(Qt::ISODate))},
    };
    return ok(m_store.addSchoolRequest(std::move(record), hashSecret(password), logoBytes),
              QStringLiteral("Your school registration request has been submitted for review."), 201);
}

} // namespace qb::sample
