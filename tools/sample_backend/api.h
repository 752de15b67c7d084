#pragma once
// The operations of the sample backend: each request is checked, answered from the demo store
// and wrapped in the app's envelope ({"success", "message", "data"} or, on failure,
// {"success": false, "message", "errors"}). Bad input always gets the failure form with a
// message and a 4xx status, never a crash.

#include "core/json.h"
#include "envelope.h"
#include "module.h"
#include "store.h"
#include "tokens.h"
#include "uploads.h"

#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QString>
#include <QUrlQuery>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace qb::sample {

struct ApiOptions
{
    QString clientKey;                    // required in X-Quillby-Client-Key when not empty
    qint64 accessTtl = 120;               // seconds
    qint64 refreshTtl = 30 * 24 * 3600;   // seconds
    bool clockControl = false;            // GET and POST /sample/clock read and set the clock
};

class SampleApi
{
public:
    SampleApi(DemoStore &store, TokenSigner signer, ApiOptions options);

    ~SampleApi();

    // Sets up the registered feature modules (their routes and seed files in dataDir) and the
    // seeded files of dataDir/files. On failure returns false with the reason in error.
    bool loadModules(const QString &dataDir, QString *error);

    // Answers one request; never throws.
    ApiReply handle(const ApiRequest &request);

    // The largest request body accepted (a 10 MB logo and the form around it).
    static constexpr qsizetype kMaxBodyBytes = 16 * 1024 * 1024;

private:
    using Params = QStringList; // the path segments matched by "{}" in a route
    using Member = ApiReply (SampleApi::*)(const ApiRequest &, const Params &);
    struct Route
    {
        QByteArray method;
        QStringList pattern; // the segments below /api; "{}" matches one segment
        Handler handler;
        Access access;
        QString owner; // the module that added it, "" for the built-in routes
    };
    class Setup;

    void addRoute(const QByteArray &method, const QString &pattern, Handler handler, Access access, const QString &owner);
    void addRoute(const QByteArray &method, const QString &pattern, Member member);
    ApiReply route(const ApiRequest &request);
    ApiReply serveFile(const ApiRequest &request) const;

    // Sign-in and session.
    ApiReply loginByEmail(const ApiRequest &request, const Params &);
    ApiReply loginByPhone(const ApiRequest &request, const Params &);
    ApiReply refresh(const ApiRequest &request, const Params &);
    ApiReply profile(const ApiRequest &request, const Params &);
    ApiReply logout(const ApiRequest &request, const Params &);
    ApiReply changePassword(const ApiRequest &request, const Params &);
    // App lock.
    ApiReply appLockStatus(const ApiRequest &request, const Params &);
    ApiReply appLockSetup(const ApiRequest &request, const Params &);
    ApiReply appLockUnlock(const ApiRequest &request, const Params &);
    ApiReply appLockReset(const ApiRequest &request, const Params &);
    // Unread counts.
    ApiReply unreadSummary(const ApiRequest &request, const Params &);
    ApiReply markViewed(const ApiRequest &request, const Params &);
    // School registration (multipart, no token).
    ApiReply registerSchool(const ApiRequest &request, const Params &);
    // The clock, for tests of time rules (only with ApiOptions::clockControl).
    ApiReply clockState(const ApiRequest &request, const Params &);
    ApiReply setClock(const ApiRequest &request, const Params &);

    ApiReply signIn(Account *account, const QString &password, const QString &refusal);
    ApiReply sessionReply(const Account &account, const QString &sessionId, const QString &message);
    // The account named by the bearer token; throws the 401 failure otherwise.
    Account &authenticate(const ApiRequest &request, TokenClaims *claims = nullptr, bool allowExpired = false);
    Json appLockState(const Account &account, const QString &deviceId) const;

    DemoStore &m_store;
    TokenSigner m_signer;
    ApiOptions m_options;
    std::vector<Route> m_routes;
    Uploads m_uploads;
    std::map<QString, std::unique_ptr<Collection>> m_collections; // by name
    QSet<QString> m_endedSessions;      // ended by sign-out or a reused refresh token
    QSet<QString> m_usedRefreshTokens;  // token ids already exchanged (each refresh token works once)
};

} // namespace qb::sample
