/*
 * Answers the sample server's HTTP calls. handle() screens a request and turns exceptions into
 * replies, route() picks the best pattern from m_routes, and the handler behind it does the work.
 * Built-in routes are registered as open and call authenticate() themselves where they need an
 * account, while a module's token routes are authenticated before their handler runs;
 * loadModules() adds those routes and their collections. A session is a signed pair of tokens
 * sharing a session id, and the sets of ended sessions and used refresh tokens are what revoke
 * them early.
 */
#include "api.h"

#include "clock.h"
#include "collection.h"
#include "credentials.h"
#include "multipart.h"
#include "seed.h"

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>

namespace qb::sample {
namespace {

bool isTenDigits(const QString &text)
{
    // Static, so the pattern is compiled once. Without the Unicode option \d matches ASCII digits,
    // so digits of other scripts are refused.
    static const QRegularExpression pattern(QStringLiteral("^\\d{10}$"));
    return pattern.match(text).hasMatch();
}

bool isPin(const QString &text)
{
    // The PIN is handled as text, so leading zeros count: "0042" is a four-digit PIN, not the
    // number 42.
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
    // Blanks around the id are dropped before the check, while a blank inside it is refused. The
    // id is returned even when an error was added, so callers run v.check() before they use it.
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
    // A value of the wrong type is reported and ends the check here, so the field doesn't get a
    // format error on top.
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
    // The confirmation is compared once the PIN itself has passed; a bad PIN gives its own error
    // and not a second one about the mismatch.
    if (!v.has("pin") && (!confirmation || !confirmation->is_string() || json::text(confirmation) != pin))
        v.add("pin_confirmation", QStringLiteral("The PIN confirmation does not match."));
    return pin;
}

// 10,485,760 bytes, measured on the logo part alone; the whole request has its own limit,
// kMaxBodyBytes.
constexpr qint64 kMaxLogoBytes = 10 * 1024 * 1024;
// Wrong PINs in a row that start a block; the fifth one is itself answered with the block.
constexpr int kPinAttempts = 5;
constexpr qint64 kPinBlockSeconds = 60;

} // namespace

SampleApi::SampleApi(DemoStore &store, TokenSigner signer, ApiOptions options)
    : m_store(store)
    , m_signer(std::move(signer))
    , m_options(std::move(options))
{
    // Routes added through this overload are Access::Open with no owner. They are in the table
    // before loadModules() runs, so a module that repeats one of these methods and patterns is the
    // one refused.
    addRoute("POST", QStringLiteral("/auth/login"), &SampleApi::loginByEmail);
    addRoute("POST", QStringLiteral("/auth/phone-password-login"), &SampleApi::loginByPhone);
    addRoute("POST", QStringLiteral("/auth/refresh"), &SampleApi::refresh);
    addRoute("GET", QStringLiteral("/profile"), &SampleApi::profile);
    addRoute("POST", QStringLiteral("/auth/logout"), &SampleApi::logout);
    addRoute("POST", QStringLiteral("/auth/change-password"), &SampleApi::changePassword);
    addRoute("GET", QStringLiteral("/auth/app-lock/status"), &SampleApi::appLockStatus);
    addRoute("POST", QStringLiteral("/auth/app-lock/setup"), &SampleApi::appLockSetup);
    addRoute("POST", QStringLiteral("/auth/app-lock/unlock-pin"), &SampleApi::appLockUnlock);
    addRoute("POST", QStringLiteral("/auth/app-lock/reset-pin"), &SampleApi::appLockReset);
    addRoute("GET", QStringLiteral("/notifications/unread-summary"), &SampleApi::unreadSummary);
    addRoute("POST", QStringLiteral("/notifications/mark-viewed"), &SampleApi::markViewed);
    addRoute("POST", QStringLiteral("/school-requests"), &SampleApi::registerSchool);
    if (m_options.clockControl) {
        addRoute("GET", QStringLiteral("/sample/clock"), &SampleApi::clockState);
        addRoute("POST", QStringLiteral("/sample/clock"), &SampleApi::setClock);
    }
}

// {"now": local "yyyy-MM-ddTHH:mm:ss", "standing": whether the clock was set}.
ApiReply SampleApi::clockState(const ApiRequest &, const Params &)
{
    return ok(Json{{"now", ss(Clock::now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")))}, {"standing", Clock::isSet()}});
}

// Body: {"now": an ISO date-time (local unless it gives a zone)} stands the clock still there,
// {"advance_seconds": n} moves it on, {"reset": true} follows the system clock again; the
// answer is the clock's state after the change.
ApiReply SampleApi::setClock(const ApiRequest &request, const Params &params)
{
    const Json body = jsonBody(request);
    const Json *moment = json::find(body, "now");
    const Json *advance = json::find(body, "advance_seconds");
    // One change per call: reset wins over now, and now wins over advance_seconds, whatever else
    // the body holds.
    if (json::isTrue(json::find(body, "reset"))) {
        Clock::reset();
    } else if (!json::isNone(moment)) {
        const QDateTime at = QDateTime::fromString(json::text(moment), Qt::ISODate);
        // The refusal comes before Clock::set, so a value that can't be read leaves the clock as
        // it was.
        if (!moment->is_string() || !at.isValid())
            refuseField("now", QStringLiteral("The now field must be a date and time such as 2025-03-14T09:30:00."));
        Clock::set(at);
    } else if (!json::isNone(advance)) {
        const auto seconds = json::wholeNumber(advance);
        // refuseField has to leave the function by throwing, because the optional is read below
        // without another test.
        if (!seconds)
            refuseField("advance_seconds", QStringLiteral("The advance seconds field must be a whole number."));
        Clock::advance(*seconds);
    } else {
        refuseField("now", QStringLiteral("Give now, advance_seconds or reset."));
    }
    return clockState(request, params);
}

// Defaulted here, where Collection is a complete type, as deleting the owned collections in
// m_collections requires.
SampleApi::~SampleApi() = default;

// What a module's setup works on: routes go into the API's table under the module's name.
class SampleApi::Setup : public ModuleSetup
{
public:
    // The time is read once, so the collections made through this object are seeded against the
    // same moment, however long loading takes.
    Setup(SampleApi &api, QString dataDir)
        : m_api(api)
        , m_dataDir(std::move(dataDir))
        , m_now(Clock::now())
    {
    }

    // Has to be called before each module's setUp, since the name becomes the owner of its routes
    // and appears in its error messages.
    void setModule(const QString &name) { m_module = name; }

    void route(const QByteArray &method, const QString &pattern, Handler handler, Access access) override
    {
        m_api.addRoute(method, pattern, std::move(handler), access, m_module);
    }

    Collection &collection(const QString &name) override
    {
        // The name also becomes the name of the seed file, so the pattern leaves out slashes and
        // dots and limits it to 64 characters.
        static const QRegularExpression word(QStringLiteral("^[a-z0-9][a-z0-9_-]{0,63}$"));
        if (!word.match(name).hasMatch())
            failSeed(QStringLiteral("module %1: \"%2\" is not a collection name (a-z, 0-9, \"-\" and \"_\")")
                         .arg(m_module, name));
        // A reference, so the new collection lands in the map. The first module to ask for a name
        // creates and seeds it; a later request, from the same module or another, gets that same
        // collection with its contents as they stand.
        auto &slot = m_api.m_collections[name];
        if (!slot) {
            slot = std::make_unique<Collection>(name);
            const QString fileName = name + QStringLiteral(".json");
            slot->seed(readSeedArray(m_dataDir, fileName), m_api.m_store.defaultSchoolId(), m_now,
                       QDir(m_dataDir).filePath(fileName));
        }
        return *slot;
    }

    void mount(const Resource &resource) override
    {
        // Every route of a mounted resource asks for an access token. The loop takes r by
        // reference so that the handler can be moved out instead of copied.
        for (ResourceRoute &r : resourceRoutes(resource))
            route(r.method, r.pattern, std::move(r.handler), Access::Token);
    }

    QString dataDir() const override { return m_dataDir; }
    Services services() override { return Services{m_api.m_store, m_api.m_uploads}; }

private:
    SampleApi &m_api;
    QString m_dataDir;
    QDateTime m_now;
    QString m_module;
};

bool SampleApi::loadModules(const QString &dataDir, QString *error)
{
    // setup lives just for this block, so a module must not keep a reference to it. A SeedError
    // stops at the first faulty module and nothing is rolled back: routes and collections added
    // before it stay in place. error is written without a null test, so the caller has to pass a
    // valid pointer.
    try {
        Setup setup(*this, dataDir);
        for (const RegisteredModule &module : registeredModules()) {
            setup.setModule(module.name);
            module.setUp(setup);
        }
    } catch (const SeedError &e) {
        *error = e.text;
        return false;
    }
    // Static files are loaded after the modules have been set up, and a failure here also makes
    // the whole load fail.
    return m_uploads.loadStatic(QDir(dataDir).filePath(QStringLiteral("files")), error);
}

void SampleApi::addRoute(const QByteArray &method, const QString &pattern, Member member)
{
    // Wraps the member function so that built-in and module routes share one handler type. The
    // lambda keeps this, so the handlers are valid just as long as this object stays where it is.
    // The call's account is not passed on; it is null for open routes.
    addRoute(method, pattern, [this, member](Call &call) { return (this->*member)(call.request, call.params); },
             Access::Open, QString());
}

void SampleApi::addRoute(const QByteArray &method, const QString &pattern, Handler handler, Access access,
                         const QString &owner)
{
    const QString who = owner.isEmpty() ? QStringLiteral("the built-in routes") : QStringLiteral("module ") + owner;
    // Keeps empty segments out of the table. "/a//b" would split into "", "a", "", "b", and a
    // trailing slash would leave an empty last segment, which route() strips from the request
    // before comparing.
    if (!pattern.startsWith(QLatin1Char('/')) || pattern.contains(QLatin1String("//")) || pattern.size() < 2
        || pattern.endsWith(QLatin1Char('/')))
        failSeed(QStringLiteral("%1: \"%2\" is not a route pattern like \"/circulars/{}\"").arg(who, pattern));
    const QStringList segments = pattern.split(QLatin1Char('/'));
    // Equal means the same method and the same segments. "/circulars/{}" and "/circulars/latest"
    // can stand side by side, because route() can tell which one is more specific.
    for (const Route &r : m_routes) {
        if (r.method == method && r.pattern == segments)
            failSeed(QStringLiteral("%1: the route %2 %3 is already taken by %4")
                         .arg(who, QString::fromLatin1(method), pattern,
                              r.owner.isEmpty() ? QStringLiteral("the built-in routes") : QStringLiteral("module ") + r.owner));
    }
    m_routes.push_back(Route{method, segments, std::move(handler), access, owner});
}

ApiReply SampleApi::handle(const ApiRequest &request)
{
    try {
        // Stored files are fetched like a web server's static files (images carry no client key);
        // uploaded ones sit behind an unguessable path.
        if (request.path.startsWith(QLatin1String("/storage/")))
            return serveFile(request);
        // An empty clientKey in the options turns this check off. Otherwise the key is tested
        // before the body's size and the path, so a caller with a wrong key gets 401 whatever it
        // asked for.
        if (!m_options.clientKey.isEmpty()
            && !constantTimeEquals(request.header("x-quillby-client-key"), m_options.clientKey.toUtf8()))
            throw ApiError{401, QStringLiteral("Invalid client key.")};
        // Refused before a handler parses the body.
        if (request.body.size() > kMaxBodyBytes)
            throw ApiError{413, QStringLiteral("The request is too large.")};
        return route(request);
    } catch (const ApiError &e) {
        // Handlers report refusals by throwing ApiError, whose status and text reach the client.
        // Other exceptions fall to the branch below, which answers 500 and keeps their text out of
        // the reply.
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
    // Starting at prefix.size() - 1 keeps the slash, so the request splits the way stored patterns
    // do: "/api/auth/login" becomes "", "auth", "login".
    QStringList segments = request.path.mid(prefix.size() - 1).split(QLatin1Char('/'));
    // The size test leaves "/api/" alone. It splits into two empty segments, which fit no pattern,
    // and ends as a 404.
    if (segments.size() > 2 && segments.last().isEmpty())
        segments.removeLast(); // one trailing "/"

    // Of the routes whose pattern fits, the most specific wins: the first segment where two
    // patterns differ decides, and a literal beats "{}".
    bool pathKnown = false;
    const Route *best = nullptr;
    for (const Route &r : m_routes) {
        if (r.pattern.size() != segments.size())
            continue;
        bool match = true;
        // "{}" takes any one segment but not an empty one, so a handler can count on its
        // parameters having text.
        for (qsizetype i = 0; i < r.pattern.size() && match; ++i)
            match = r.pattern[i] == QLatin1String("{}") ? !segments[i].isEmpty() : r.pattern[i] == segments[i];
        if (!match)
            continue;
        // Noted before the method is compared, so that a known path with the wrong method gets 405
        // and an unknown path 404.
        pathKnown = true;
        if (r.method != request.method)
            continue;
        // For "/a/b/c", "/a/{}/c" beats "/{}/b/c": segment 1 is the first place where one is
        // literal and the other is not. Two fitting patterns with wildcards in the same places
        // would be identical, and addRoute() refuses those, so the result doesn't depend on the
        // order of registration.
        if (best) {
            bool moreSpecific = false;
            for (qsizetype i = 0; i < r.pattern.size(); ++i) {
                const bool wild = r.pattern[i] == QLatin1String("{}");
                const bool bestWild = best->pattern[i] == QLatin1String("{}");
                if (wild != bestWild) {
                    moreSpecific = !wild;
                    break;
                }
            }
            if (!moreSpecific)
                continue;
        }
        // Points into m_routes, so the table has to stay unchanged until the handler has returned.
        best = &r;
    }
    if (!best) {
        if (pathKnown)
            throw ApiError{405, QStringLiteral("The %1 method is not supported for this route.").arg(QString::fromLatin1(request.method))};
        throw ApiError{404, QStringLiteral("The requested resource was not found.")};
    }

    Params params;
    // Parameters are collected from left to right: "/api/circulars/7" on "/circulars/{}" gives the
    // list "7". Handlers read them by position, so the order of the wildcards in a pattern
    // matters.
    for (qsizetype i = 0; i < best->pattern.size(); ++i)
        if (best->pattern[i] == QLatin1String("{}"))
            params.append(segments[i]);
    // The token is checked after the route is found, so an unknown path gives 404 even without a
    // token. Handlers of open routes get a null account.
    Account *account = best->access == Access::Token ? &authenticate(request) : nullptr;
    Call call(request, params, account, Services{m_store, m_uploads});
    return best->handler(call);
}

ApiReply SampleApi::serveFile(const ApiRequest &request) const
{
    if (request.method != "GET")
        throw ApiError{405, QStringLiteral("The %1 method is not supported for this route.").arg(QString::fromLatin1(request.method))};
    const StoredFile *file = m_uploads.find(request.path);
    if (!file)
        throw ApiError{404, QStringLiteral("The requested resource was not found.")};
    ApiReply reply;
    reply.raw = file->data;
    reply.contentType = file->mime;
    // nosniff stops a browser from guessing another type than the one sent. The policy keeps
    // scripts from running when a stored file, such as an SVG, is opened as a page, while inline
    // styles and its own images still work.
    reply.headers = {{"X-Content-Type-Options", "nosniff"},
                     {"Content-Security-Policy", "default-src 'none'; img-src 'self' data:; style-src 'unsafe-inline'; sandbox"}};
    return reply;
}

// ---- Sign-in and session ----

ApiReply SampleApi::loginByEmail(const ApiRequest &request, const Params &)
{
    const Json body = jsonBody(request);
    Validator v;
    const QString email = textField(body, "email", QStringLiteral("email"), v);
    const QString password = textField(body, "password", QStringLiteral("password"), v, Text::AsSent);
    // Field errors are settled first, so an incomplete form is answered with its missing fields
    // and not with a failed sign-in.
    v.check();
    // An unknown e-mail and a wrong password share one message, so the reply doesn't tell whether
    // the account exists.
    return signIn(m_store.accountByEmail(email), password, QStringLiteral("Invalid email or password."));
}

ApiReply SampleApi::loginByPhone(const ApiRequest &request, const Params &)
{
    const Json body = jsonBody(request);
    Validator v;
    const QString phone = textField(body, "phone", QStringLiteral("phone"), v);
    // The format is tested only if textField accepted the value, which keeps it to one error for
    // the field.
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
    // Each sign-in starts a session of its own, so ending one leaves the account's other sessions
    // running.
    return sessionReply(*account, randomId(), QStringLiteral("Login successful"));
}

ApiReply SampleApi::sessionReply(const Account &account, const QString &sessionId, const QString &message)
{
    // One reading of the time serves both tokens. Issued at 1000 with an accessTtl of 900, the
    // access token expires at 1900 and expires_in is 900.
    const qint64 issued = now();
    // Both tokens carry the same session id, which is what lets one logout end them together, but
    // each has its own token id. The third value tells the kinds apart, and verify() is given the
    // kind it should accept.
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

    // The refusals below share this one error, so the client learns that it has to sign in again
    // but not which test failed.
    const ApiError expired{401, QStringLiteral("Your session has expired. Please sign in again.")};
    TokenClaims claims;
    if (m_signer.verify(token.toUtf8(), QStringLiteral("refresh"), now(), &claims) != TokenCheck::Valid)
        throw expired;
    // claims has been filled by verify() above, so the session can't be looked up earlier. A
    // validly signed token of an ended session stops here.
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
    // Marks the token as spent, so a refresh token works once. The client has to keep the new one
    // from the reply: sending the old one again lands in the branch above and ends the session.
    m_usedRefreshTokens.insert(claims.tokenId);
    // The session id is carried over, so ending the session also stops the tokens made by later
    // refreshes.
    return sessionReply(*account, claims.sessionId, QStringLiteral("Session refreshed"));
}

Account &SampleApi::authenticate(const ApiRequest &request, TokenClaims *claimsOut, bool allowExpired)
{
    // Returns the store's own account, not a copy, so what a handler writes to it changes the
    // store. Each failed test throws 401, so callers need no null check.
    const QByteArray header = request.header("authorization").trimmed();
    // "bearer " is 7 characters long, so a header of 7 or fewer has no token in it. The scheme is
    // compared in lower case, which accepts "Bearer" and "BEARER" alike.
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
    // A token can outlive its account, so the id is looked up on each request.
    Account *account = m_store.accountById(claims.userId.toLongLong());
    if (!account)
        throw ApiError{401, QStringLiteral("Invalid token. Please sign in again.")};
    // Filled after the tests have passed, so the caller doesn't see claims that were refused.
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
    // Tested before anything is ended, so a malformed body leaves the session running.
    if (!json::isNone(refreshToken) && !refreshToken->is_string())
        refuseField("refresh_token", QStringLiteral("The refresh token field must be text."));
    m_endedSessions.insert(claims.sessionId);
    TokenClaims refreshClaims;
    // The refresh token may belong to another session of the same user, which is then ended as
    // well. An expired one still counts, but one that is invalid or belongs to another user is
    // ignored, and the logout succeeds all the same.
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
    // size() counts UTF-16 units, so a character outside the basic plane, such as an emoji, counts
    // as two.
    if (!v.has("password") && password.size() < 8)
        v.add("password", QStringLiteral("The password must be at least 8 characters."));
    const Json *confirmation = json::find(body, "password_confirmation");
    if (!v.has("password") && (!confirmation || !confirmation->is_string() || json::text(confirmation) != password))
        v.add("password_confirmation", QStringLiteral("The password confirmation does not match."));
    // Runs even when the confirmation failed, so both errors can come back in one reply.
    if (!v.has("password") && verifySecret(password, account.passwordHash))
        v.add("password", QStringLiteral("The new password must be different from your current password."));
    v.check();

    // The account is changed before userObject() is called, so the reply is built from its new
    // state.
    account.passwordHash = hashSecret(password);
    account.mustChangePassword = false;
    return ok(Json{{"user", m_store.userObject(account)}}, QStringLiteral("Password changed successfully"));
}

// ---- App lock ----

Json SampleApi::appLockState(const Account &account, const QString &deviceId) const
{
    // Derived from the stored hash rather than kept as a flag of its own. With a PIN required but
    // not yet set, setup_required is true; once a hash exists it turns false, and
    // biometric_enabled can become true for the devices in the set.
    const bool configured = !account.pinHash.isEmpty();
    return Json{{"configured", configured},
                {"setup_required", account.appLockRequired && !configured},
                {"biometric_enabled", configured && account.biometricDevices.contains(deviceId)}};
}

ApiReply SampleApi::appLockStatus(const ApiRequest &request, const Params &)
{
    const Account &account = authenticate(request);
    Validator v;
    // Fully decoded, so that an id with escaped characters equals the one sent in a JSON body:
    // "a%2Bb" becomes "a+b".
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
    // Setup doesn't replace an existing PIN; changing it goes through appLockReset, which asks for
    // the account password.
    if (!account.pinHash.isEmpty())
        throw ApiError{409, QStringLiteral("An App PIN is already set. Reset it with your account password.")};

    account.pinHash = hashSecret(pin);
    account.failedPinAttempts = 0;
    account.pinBlockedUntil = 0;
    // The choice is kept per device. Leaving the field out counts as false and removes this
    // device, while the account's other devices stay as they are.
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
    // The PIN's format isn't tested here, so a value that could not be a PIN is treated as a wrong
    // attempt and counts towards the block.
    const QString pin = textField(body, "pin", QStringLiteral("PIN"), v, Text::AsSent, 32);
    v.check();
    if (account.pinHash.isEmpty())
        throw ApiError{409, QStringLiteral("No App PIN is set for this account.")};
    // Read once, so the test, the seconds left and the end of a new block all agree.
    const qint64 t = now();
    const auto blocked = [](qint64 seconds) {
        return ApiError{429, QStringLiteral("Too many incorrect PIN attempts. Try again in %1 seconds or reset your App PIN.")
                                 .arg(seconds)};
    };
    // While the block lasts even the right PIN is refused, and the attempt isn't counted. Blocked
    // at 1000, the account stays so until 1060: a try at 1045 is told 15 seconds, and at 1060 PINs
    // are checked again.
    if (account.pinBlockedUntil > t)
        throw blocked(account.pinBlockedUntil - t);
    if (!verifySecret(pin, account.pinHash)) {
        if (++account.failedPinAttempts >= kPinAttempts) {
            // The count starts again from zero, so there are five new attempts once the block is
            // over.
            account.failedPinAttempts = 0;
            account.pinBlockedUntil = t + kPinBlockSeconds;
            throw blocked(kPinBlockSeconds);
        }
        // Has to throw, or a wrong PIN would run on into the success reply below.
        refuseField("pin", QStringLiteral("Incorrect App PIN."));
    }
    // A right PIN clears the count, so only wrong ones in a row lead to a block.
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
    // Checked after the form's own errors, so a malformed request is refused without the cost of
    // verifying a secret.
    if (!verifySecret(password, account.passwordHash))
        refuseField("account_password", QStringLiteral("The account password is incorrect."));
    // Works whether or not a PIN was set. Clearing the count and the block lets the new PIN be
    // used at once, as the message for a blocked account promises; the biometric devices are left
    // as they were.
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
    // The test keeps a name the account doesn't have from being added as a new key, since
    // operator[] would create it. Such a name still gets the normal reply.
    if (account.unread.contains(ss(module)))
        account.unread[ss(module)] = 0;
    return ok(Json(), QStringLiteral("Marked as viewed"));
}

// ---- School registration ----

ApiReply SampleApi::registerSchool(const ApiRequest &request, const Params &)
{
    const QByteArray contentType = request.header("content-type");
    if (!isMultipartForm(contentType))
        throw ApiError{415, QStringLiteral("The request must be sent as multipart/form-data.")};
    FormLimits limits;
    // A single file may fill the whole body limit, so that a logo over kMaxLogoBytes can reach the
    // check below and get an error on its own field.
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
    // The store is asked only about an e-mail that has passed the format test.
    if (!v.has("email") && m_store.emailTaken(email))
        v.add("email", QStringLiteral("The email has already been taken."));
    const QString phone = formText(form, "phone", QStringLiteral("phone"), v);
    if (!v.has("phone") && !isTenDigits(phone))
        v.add("phone", QStringLiteral("The phone must be a 10-digit number."));
    const QString password = formText(form, "password", QStringLiteral("password"), v, Text::AsSent, 128);
    if (!v.has("password") && password.size() < 8)
        v.add("password", QStringLiteral("The password must be at least 8 characters."));
    const FormPart *confirmation = form.find("password_confirmation");
    // A confirmation sent as a file part doesn't count, even if its bytes match the password.
    if (!v.has("password") && (!confirmation || confirmation->isFile || QString::fromUtf8(confirmation->data) != password))
        v.add("password_confirmation", QStringLiteral("The password confirmation does not match."));

    // Stays null when no logo was sent, as the logo is optional; logoBytes is then empty too.
    Json logo;
    QByteArray logoBytes;
    if (const FormPart *part = form.find("logo")) {
        // The kind is taken from the bytes themselves, not from the file name or the type the
        // client declared, and is what the record stores as mime.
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
    // Called once every field has been looked at, so one reply lists the errors of the whole form.
    // Nothing is stored before this point.
    v.check();

    // created_at comes from Clock, so it follows a clock that was set by hand, and is written in
    // UTC.
    Json record = {
        {"school_name", ss(schoolName)},
        {"city", ss(city)},
        {"admin_name", ss(adminName)},
        {"email", ss(email)},
        {"phone", ss(phone)},
        {"status", "pending"},
        {"logo", logo},
        {"created_at", ss(Clock::now().toUTC().toString(Qt::ISODate))},
    };
    // The password's hash and the logo's bytes are passed beside the record, so the record's JSON
    // holds neither.
    return ok(m_store.addSchoolRequest(std::move(record), hashSecret(password), logoBytes),
              QStringLiteral("Your school registration request has been submitted for review."), 201);
}

} // namespace qb::sample
