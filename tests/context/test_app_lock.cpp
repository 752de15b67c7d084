/*
 * Drives an AuthProvider through PIN setup, PIN and biometric unlock, PIN reset, the automatic
 * lock and the guard that holds the lock off around file dialogs. A test seeds the fake stores,
 * registers the backend's replies, lets a provider restore its session from them, performs one
 * operation and then compares the outcome. Much of the proof lies in the fixture's event log,
 * where requests and poll starts share one ordered list, so what a restore or helper logged has to
 * be cleared before the operation under test. The guard's state and delays are static in
 * AuthProvider and outlive a single provider.
 */
#include "session_fixture.h"

#include "core/dialogs.h"
#include "platform/app_lifecycle.h"
#include "services/api_config.h"
#include "support/environment.h"
#include "support/settle.h"

#include <QSignalSpy>
#include <QTemporaryDir>

using namespace qb;
using namespace qb::test;

namespace {

using State = AppLifecycle::State;

// File dialogs that fail instead of answering.
class BrokenFileDialogs : public FakeFileDialogs
{
public:
    QCoro::Task<QStringList> pickFiles(const QString &, const QList<FileFilter> &, bool) override
    {
        throw PlatformError(QStringLiteral("dialog"), QStringLiteral("no portal"));
        // Unreachable, but a co_ keyword makes this function a coroutine. Without one it would
        // throw straight out of the call; as it is, the exception is kept in the task and surfaces
        // where the task is awaited.
        co_return QStringList{};
    }
};

// The flag is taken by reference and set when the pick has returned, so the caller's bool must
// outlive the task. A caller waits on the flag and can then change the guard delays, knowing that
// this dialog is over.
QCoro::Task<> pickInBackground(bool &done)
{
    PickFilesOptions options;
    options.dialogTitle = QStringLiteral("Select Student Document (PDF/Image)");
    options.allowedExtensions = QStringList{QStringLiteral("pdf")};
    co_await AuthProvider::pickFilesSafe(options);
    done = true;
}

// Opens a dialog through the guard and reports a minimise the moment it returns.
QCoro::Task<> minimiseRightAfterPicking(AppLifecycle *lifecycle, AuthProvider *auth, bool &locked)
{
    PickFilesOptions options;
    options.dialogTitle = QStringLiteral("Select Student Document (PDF/Image)");
    options.allowedExtensions = QStringList{QStringLiteral("pdf"), QStringLiteral("jpg")};
    co_await AuthProvider::pickFilesSafe(options);
    // Runs in the same continuation as the dialog's return, with no turn of the event loop
    // between. The guard must therefore already be in force when pickFilesSafe hands back its
    // result; one set up by a later event would come too late.
    lifecycle->report(State::paused);
    locked = auth->isAppLocked();
}

} // namespace

class AppLockTest : public QObject
{
    Q_OBJECT

    SessionFixture f;
    // A provider gets this as a raw pointer and reacts to what is reported through it, so it has
    // to outlive the provider. Tests keep their provider in a local variable, which is gone before
    // the next init replaces this object.
    std::unique_ptr<AppLifecycle> lifecycle;

    // A session with a configured PIN, unlocked with it.
    std::unique_ptr<AuthProvider> unlockedWithPin(const Json &user = backendUser())
    {
        // With a PIN configured the restored session comes up locked, so the helper has to unlock
        // it through the backend. That unlock logs requests and a poll start of its own, which is
        // why both logs are cleared again before the provider is handed out.
        auto auth = f.signedIn(lifecycle.get(), true, user);
        f.backend->on("POST", QStringLiteral("/api/auth/app-lock/unlock-pin"), CannedReply::empty(200));
        awaitTask(auth->unlockAppWithPin(QStringLiteral("1234")));
        // QVERIFY cannot stand here: on failure it executes a plain return, which does not compile
        // in a function that returns a value.
        Q_ASSERT(!auth->isAppLocked());
        f.backend->clearRequests();
        f.events.clear();
        return auth;
    }

private slots:
    // Qt Test calls this before every test function and again for every data row, so rows do not
    // see each other's stores, routes or events.
    void init()
    {
        f.setUp();
        lifecycle = std::make_unique<AppLifecycle>();
        // Set anew here because the delays are static: the 10 ms that pickedFiles chooses would
        // otherwise carry over into whichever test runs next. The first value is how long the
        // guard lasts after a dialog has closed.
        AuthProvider::setGuardDelays(1000, 500);
    }

    // ---- PIN setup, unlock, reset ----------------------------------------------------------

    void setup_data()
    {
        QTest::addColumn<bool>("biometric");
        QTest::newRow("with biometric unlock") << true;
        QTest::newRow("without biometric unlock") << false;
    }
    void setup()
    {
        QFETCH(bool, biometric);
        Json user = backendUser();
        f.storeSession(user, f.token(QStringLiteral("access")), std::nullopt);
        // An old biometric token is planted so that both rows prove something: with biometrics it
        // must be replaced by the current access token, without them it must be removed.
        f.secure->values.insert(kBioKey, QStringLiteral("old"));
        f.onStatus(false, true);
        auto auth = f.restored();
        QVERIFY(auth->appLockSetupRequired());
        f.events.clear();
        f.backend->on("POST", QStringLiteral("/api/auth/app-lock/setup"), CannedReply::empty(200));

        awaitTask(auth->setupAppLock(biometric, QStringLiteral("4321")));
        // The poll may start only after the backend has accepted the PIN, and setup asks for no
        // profile. The extra parentheses keep the commas of the braced list from being read as
        // further macro arguments.
        QCOMPARE(f.events, (QStringList{"POST /api/auth/app-lock/setup", "poll start access"}));
        // The body is compared byte for byte, so the order of the keys counts as well as their
        // values.
        QCOMPARE(f.backend->last().body,
                 QByteArray(R"({"device_id":"device-123","pin":"4321","pin_confirmation":"4321","biometric_enabled":)") +
                     (biometric ? "true}" : "false}"));
        QVERIFY(auth->appLockEnabled() && auth->appLockStatusVerified() && auth->isAuthenticated());
        QCOMPARE(auth->appLockBiometricEnabled(), biometric);
        QCOMPARE(f.fake.preferences->values.value(QStringLiteral("biometric_enabled")).toBool(), biometric);
        QCOMPARE(f.secure->values.contains(kBioKey), biometric);
        // Tokens carry an expiry taken from the clock, so the stored value is turned back into its
        // label before it is compared.
        if (biometric)
            QCOMPARE(f.name(f.secure->values.value(kBioKey)), QStringLiteral("access"));
    }

    void pinOperationsWithoutAnUnlockableSessionLeadToSignIn_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("deviceIdMissing");
        QTest::newRow("setup, no device id") << "setup" << true;
        QTest::newRow("unlock, no device id") << "unlock" << true;
        QTest::newRow("reset, no device id") << "reset" << true;
        QTest::newRow("unlock, no access token") << "unlock" << false;
    }
    // The stored user is restored, but something a PIN request needs is absent: the device id
    // cannot be read, or there is no access token. The operation must then end the session by
    // itself, without asking the backend.
    void pinOperationsWithoutAnUnlockableSessionLeadToSignIn()
    {
        QFETCH(QString, operation);
        QFETCH(bool, deviceIdMissing);
        if (deviceIdMissing) {
            // The fixture has stored a device id, so it is the read that throws, not a value that
            // is absent. It has to be set before the provider is created, so that the restore
            // meets the same failure.
            f.secure->failingReads.insert(kDeviceKey);
            f.storeSession(backendUser(), f.token(QStringLiteral("access")), std::nullopt);
        } else {
            f.storeSession(backendUser(), std::nullopt, std::nullopt);
        }
        auto auth = f.restored();
        // Without this check the later one for a missing user would also pass if the restore had
        // found no session at all.
        QVERIFY(auth->user());
        QSignalSpy signIn(auth.get(), &AuthProvider::signInRequired);
        QString outcome;
        if (operation == QLatin1String("setup"))
            outcome = failureOf(auth->setupAppLock(false, QStringLiteral("1234")));
        else if (operation == QLatin1String("unlock"))
            outcome = failureOf(auth->unlockAppWithPin(QStringLiteral("1234")));
        else
            outcome = failureOf(auth->resetAppPin(QStringLiteral("pw"), QStringLiteral("1234")));
        QCOMPARE(outcome, QStringLiteral("Session expired. Please sign in again."));
        // The request log was not cleared after the restore, so this covers the restore as well as
        // the operation.
        QVERIFY(f.backend->requests().empty());
        QVERIFY(!auth->user());
        QCOMPARE(signIn.size(), 1);
    }

    void unlockReloadsTheProfileAndStartsThePoll()
    {
        auto auth = f.signedIn(lifecycle.get(), true);
        QVERIFY(auth->isAppLocked());
        f.backend->on("POST", QStringLiteral("/api/auth/app-lock/unlock-pin"), CannedReply::empty(200));
        awaitTask(auth->unlockAppWithPin(QStringLiteral("1234")));
        // The order matters: the unlock comes first, then the profile is loaded with the unlocked
        // session, and the poll starts last. signedIn has cleared the log, so nothing from the
        // restore is in this list.
        QCOMPARE(f.events, (QStringList{"POST /api/auth/app-lock/unlock-pin", "GET /api/profile", "poll start access"}));
        QCOMPARE(f.backend->requests().front().body, QByteArray(R"({"device_id":"device-123","pin":"1234"})"));
        QVERIFY(auth->isAuthenticated());
    }

    void wrongPinLeavesTheAppLocked_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("expected");
        // The reply needs an explicit QByteArray: Qt Test stores a bare string literal as a
        // QString, which would not match the column's type.
        QTest::newRow("backend text") << 423 << QByteArray(R"({"message":"Incorrect PIN. 2 attempts left."})")
                                      << "Incorrect PIN. 2 attempts left.";
        QTest::newRow("fallback") << 422 << QByteArray("{}") << "Unable to unlock app";
    }
    // Neither status is 401, so no renewal is tried: the backend's text is passed on, or a fixed
    // one when the reply has none. The log must hold the unlock alone, with no profile request and
    // no poll.
    void wrongPinLeavesTheAppLocked()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QString, expected);
        auto auth = f.signedIn(lifecycle.get(), true);
        f.backend->on("POST", QStringLiteral("/api/auth/app-lock/unlock-pin"), CannedReply::text(reply, status, "application/json"));
        QCOMPARE(failureOf(auth->unlockAppWithPin(QStringLiteral("0000"))), expected);
        QVERIFY(auth->isAppLocked());
        QVERIFY(auth->user());
        QCOMPARE(f.events, QStringList{"POST /api/auth/app-lock/unlock-pin"});
    }

    void unlockAnswered401_data()
    {
        QTest::addColumn<QString>("refresh");      // "ok", "refused", "down", "<none>" (no refresh token stored)
        QTest::addColumn<int>("secondStatus");     // status of the second unlock
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<QString>("state");        // "unlocked", "locked", "signed out"
        // The unlock, one renewal and the unlock again. The row whose second unlock is also
        // answered 401 expects exactly this list, so a client that renewed repeatedly would fail
        // it; the successful row adds the profile request.
        const QStringList retried = {"POST /api/auth/app-lock/unlock-pin", "POST /api/auth/refresh",
                                     "POST /api/auth/app-lock/unlock-pin"};
        QTest::newRow("renewed, then unlocked") << "ok" << 200 << "ok" << (retried + QStringList{"GET /api/profile"})
                                                << "unlocked";
        QTest::newRow("renewed, refused again only once") << "ok" << 401 << "Unauthenticated." << retried << "locked";
        QTest::newRow("renewal refused ends the session")
            << "refused" << 200 << "Session expired. Please sign in again."
            << QStringList{"POST /api/auth/app-lock/unlock-pin", "POST /api/auth/refresh"} << "signed out";
        // An outage says nothing about whether the session is still valid, so the user stays, the
        // app stays locked, and the text reported is that of the first 401.
        QTest::newRow("renewal offline keeps the lock")
            << "down" << 200 << "Unauthenticated." << QStringList{"POST /api/auth/app-lock/unlock-pin", "POST /api/auth/refresh"}
            << "locked";
        QTest::newRow("nothing to renew ends the session")
            << "<none>" << 200 << "Session expired. Please sign in again."
            << QStringList{"POST /api/auth/app-lock/unlock-pin"} << "signed out";
    }
    void unlockAnswered401()
    {
        QFETCH(QString, refresh);
        QFETCH(int, secondStatus);
        QFETCH(QString, expected);
        QFETCH(QStringList, requests);
        QFETCH(QString, state);
        std::unique_ptr<AuthProvider> auth;
        // signedIn stores a refresh token, so the session without one is put together by hand.
        if (refresh == QLatin1String("<none>")) {
            // A stored session that was saved without a refresh token.
            f.storeSession(backendUser(), f.token(QStringLiteral("access")), std::nullopt);
            f.onStatus(true, false);
            auth = f.restored(lifecycle.get());
            QVERIFY(auth->isAppLocked() && !auth->refreshToken());
            f.backend->clearRequests();
            f.events.clear();
        } else {
            auth = f.signedIn(lifecycle.get(), true);
        }
        const QString renewed = f.token(QStringLiteral("renewed"));
        int unlocks = 0;
        // The route answers by count. For "ok" with 200: call 1 gets 401, the client renews, call
        // 2 carries the renewed token and gets 200. With a second status of 401, call 2 is refused
        // too and the client has to give up. The handler holds the locals by reference, so they
        // must stay alive while the unlock is awaited.
        f.backend->on("POST", QStringLiteral("/api/auth/app-lock/unlock-pin"), [&](const RecordedRequest &r) {
            ++unlocks;
            const bool first = unlocks == 1;
            // The retry carries the renewed token.
            if (!first && r.header("authorization") != "Bearer " + renewed.toLatin1())
                return CannedReply::json(Json::object(), 400);
            return first || secondStatus == 401 ? CannedReply::json(jsonOf(R"({"message":"Unauthenticated."})"), 401)
                                                : CannedReply::empty(secondStatus);
        });
        if (refresh == QLatin1String("ok"))
            f.onRefresh(renewed, QStringLiteral("r2"), backendUser());
        else if (refresh != QLatin1String("<none>"))
            f.onRefreshFailure(refresh == QLatin1String("refused") ? 401 : 503);
        QSignalSpy signIn(auth.get(), &AuthProvider::signInRequired);

        QCOMPARE(failureOf(auth->unlockAppWithPin(QStringLiteral("1234"))), expected);
        QStringList seen;
        // The rows differ in whether the poll is started or stopped, while the expected lists name
        // requests alone, so the poll entries are dropped before the comparison.
        for (const QString &e : std::as_const(f.events))
            if (!e.startsWith(QLatin1String("poll")))
                seen << e;
        QCOMPARE(seen, requests);
        // The user is looked at first, so a session that has ended counts as signed out whatever
        // isAppLocked reports.
        const QString actual = !auth->user() ? QStringLiteral("signed out")
                                             : (auth->isAppLocked() ? QStringLiteral("locked") : QStringLiteral("unlocked"));
        QCOMPARE(actual, state);
        QCOMPARE(signIn.size(), state == QLatin1String("signed out") ? 1 : 0);
        // A session that ended is gone from the store too: a restart leads to the sign-in.
        QCOMPARE(f.secure->values.contains(kUserKey), state != QLatin1String("signed out"));
    }

    void resetPin()
    {
        auto auth = f.signedIn(lifecycle.get(), true);
        f.backend->on("POST", QStringLiteral("/api/auth/app-lock/reset-pin"),
                      CannedReply::json(jsonOf(R"({"message":"Account password is incorrect"})"), 422));
        QCOMPARE(failureOf(auth->resetAppPin(QStringLiteral("wrong"), QStringLiteral("2468"))),
                 QStringLiteral("Account password is incorrect"));
        QVERIFY(auth->isAppLocked());

        // Registering the route again puts this reply in place of the refusal above. The same
        // provider is used on, which shows that a wrong account password does not spoil the next
        // attempt.
        f.backend->on("POST", QStringLiteral("/api/auth/app-lock/reset-pin"), CannedReply::empty(200));
        f.events.clear();
        awaitTask(auth->resetAppPin(QStringLiteral("Acc0unt pw"), QStringLiteral("2468")));
        // Index 1, because only the events were cleared: request 0 is the refused attempt, 1 is
        // the accepted reset and the profile request follows it.
        QCOMPARE(f.backend->requests().at(1).body,
                 QByteArray(R"({"device_id":"device-123","account_password":"Acc0unt pw","pin":"2468","pin_confirmation":"2468"})"));
        QCOMPARE(f.events, (QStringList{"POST /api/auth/app-lock/reset-pin", "GET /api/profile", "poll start access"}));
        QVERIFY(auth->isAuthenticated() && auth->appLockEnabled() && auth->appLockStatusVerified());
    }

    // ---- biometric unlock ---------------------------------------------------------------------

    void biometricUnlock_data()
    {
        QTest::addColumn<QString>("token");       // "fresh", "near" (expires in 200 s), "empty"
        QTest::addColumn<bool>("refreshStored");
        QTest::addColumn<QString>("profile");     // "ok", "expired-once", "disabled", "driver", "unreachable"
        QTest::addColumn<QString>("status");      // "configured", "fail", "open"
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("errorMessage");
        QTest::newRow("unlocks") << "fresh" << true << "ok" << "configured" << "ok" << "";
        QTest::newRow("empty token") << "empty" << true << "ok" << "configured" << "Biometric session is missing"
                                     << "Biometric session is missing. Please sign in again.";
        QTest::newRow("near expiry without refresh token")
            << "near" << false << "ok" << "configured" << "Biometric session expired. Please sign in again."
            << "Biometric session expired. Please sign in again.";
        // 200 seconds of validity are left, yet the token counts as too close to its end to be
        // used: it is exchanged before the unlock goes on. The row above has the same token but
        // nothing to exchange it with, and fails.
        QTest::newRow("near expiry renewed first") << "near" << true << "ok" << "configured" << "ok" << "";
        QTest::newRow("expired profile answer renews once") << "fresh" << true << "expired-once" << "configured" << "ok" << "";
        QTest::newRow("status unverified") << "fresh" << true << "ok" << "fail"
                                           << "App lock status could not be verified. Use your App PIN." << "";
        // A status that says no PIN is set fails just like one that could not be fetched: the
        // biometric way is open only while a PIN is confirmed to stand behind it.
        QTest::newRow("no PIN configured") << "fresh" << true << "ok" << "open"
                                           << "App lock status could not be verified. Use your App PIN." << "";
        QTest::newRow("school disabled") << "fresh" << true << "disabled" << "configured"
                                         << "Your school account has been disabled. Please contact the School Admin."
                                         << "Your school account has been disabled. Please contact the School Admin.";
        QTest::newRow("driver") << "fresh" << true << "driver" << "configured" << "Driver login is not available in this app"
                                << "Driver login is not available in this app";
        // "<other>" stands for an exception that is not an AuthApiException; failureOf marks such
        // a text with "other: ".
        QTest::newRow("unreachable") << "fresh" << true << "unreachable" << "configured" << "<other>"
                                     << "Biometric session could not be verified.";
    }
    void biometricUnlock()
    {
        QFETCH(QString, token);
        QFETCH(bool, refreshStored);
        QFETCH(QString, profile);
        QFETCH(QString, status);
        QFETCH(QString, failure);
        QFETCH(QString, errorMessage);
        auto auth = f.signedIn(lifecycle.get(), true);
        // Taken out after the restore, so the provider came up with a refresh token and the unlock
        // must still fail for want of a stored one.
        if (!refreshStored)
            f.secure->values.remove(kRefreshKey);
        // Drops the status and profile replies that signedIn registered, so that what the provider
        // meets from here on is the row's own choice.
        f.backend->clearRoutes();
        // The "empty" token is two blanks, so a token of nothing but whitespace has to count as
        // missing too.
        const QString bio = token == QLatin1String("empty") ? QStringLiteral("  ")
                            : token == QLatin1String("near") ? f.token(QStringLiteral("bio"), 200)
                                                             : f.token(QStringLiteral("bio"));
        // The renewal route is there in every row, so a needless renewal would succeed unnoticed
        // here; the token's name checked at the end reveals it. The reply brings no new refresh
        // token, which the client has to accept.
        f.onRefresh(f.token(QStringLiteral("renewed")), std::nullopt, backendUser());
        int calls = 0;
        if (profile == QLatin1String("expired-once")) {
            f.backend->on("GET", QStringLiteral("/api/profile"), [&calls](const RecordedRequest &) {
                Json data = Json::object();
                data["user"] = backendUser();
                return ++calls == 1 ? CannedReply::json(jsonOf(R"({"message":"Token has expired"})"), 401)
                                    : CannedReply::json(envelope(data));
            });
        } else if (profile == QLatin1String("disabled")) {
            Json user = backendUser();
            // The answer is still a 200 with a complete user, so the refusal has to come from
            // reading this field, not from the status code.
            user["school"] = jsonOf(R"({"is_disabled":true})");
            f.onProfile(user);
        } else {
            f.onProfile(backendUser(profile == QLatin1String("driver") ? "driver" : "parent"));
        }
        if (status == QLatin1String("fail"))
            f.onStatusFailure();
        else
            f.onStatus(status == QLatin1String("configured"), false, true);
        // Done after signedIn, whose restore needs the working backend. Nothing normally listens
        // on port 1 of the loopback address, so the connection is refused at once instead of
        // running into a timeout.
        if (profile == QLatin1String("unreachable"))
            ApiConfig::setOverride(QStringLiteral("http://127.0.0.1:1/api"), QStringLiteral("k"));
        f.events.clear();

        const QString outcome = failureOf(auth->unlockAppWithBiometricToken(bio));
        // The rest of the text comes from the network layer and is not fixed, so the prefix alone
        // is compared.
        if (failure == QLatin1String("<other>"))
            QVERIFY(outcome.startsWith(QLatin1String("other: ")));
        else
            QCOMPARE(outcome, failure);
        // The two status rows expect an exception but no stored message: the session itself was
        // not found bad, and the user is sent to the PIN instead.
        QCOMPARE(auth->errorMessage().value_or(QString()), errorMessage);
        if (failure == QLatin1String("ok")) {
            QVERIFY(auth->isAuthenticated());
            // On a list of strings endsWith looks at the last element: the poll must start after
            // all requests, and with the token the session now holds.
            QVERIFY(f.events.endsWith(QStringLiteral("poll start ") + f.name(*auth->accessToken())));
            // The session goes on with the biometric token, not with the "access" token it was
            // restored with, unless a renewal took place. "near" renews before the profile request
            // and "expired-once" after its 401, so both end with "renewed".
            QCOMPARE(f.name(*auth->accessToken()),
                     token == QLatin1String("near") || profile == QLatin1String("expired-once") ? QStringLiteral("renewed")
                                                                                                 : QStringLiteral("bio"));
        } else if (status != QLatin1String("open")) {
            QVERIFY(!auth->isAuthenticated());
        }
    }

    // ---- automatic lock ----------------------------------------------------------------------

    void automaticLock_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("pinConfigured");
        QTest::addColumn<bool>("mustChange");
        QTest::addColumn<bool>("locks");
        QTest::newRow("minimised") << int(State::paused) << true << false << true;
        QTest::newRow("hidden") << int(State::hidden) << true << false << true;
        // Inactive must not lock, unlike paused and hidden, although a PIN is set.
        QTest::newRow("inactive") << int(State::inactive) << true << false << false;
        QTest::newRow("resumed") << int(State::resumed) << true << false << false;
        QTest::newRow("no PIN") << int(State::paused) << false << false << false;
        // A PIN is set and the window is minimised, yet the lock stays off for as long as the user
        // still has to change the password.
        QTest::newRow("password must change") << int(State::paused) << true << true << false;
    }
    void automaticLock()
    {
        QFETCH(int, state);
        QFETCH(bool, pinConfigured);
        QFETCH(bool, mustChange);
        QFETCH(bool, locks);
        const Json user = backendUser("parent", mustChange);
        auto auth = pinConfigured ? unlockedWithPin(user) : f.signedIn(lifecycle.get(), false, user);
        QVERIFY(!auth->isAppLocked());
        QSignalSpy lock(auth.get(), &AuthProvider::lockRequested);
        // Both spies are attached after the unlock, so its own signals are not counted and a
        // single lock must give exactly one of each.
        QSignalSpy changed(auth.get(), &AuthProvider::changed);
        lifecycle->report(State(state));
        QCOMPARE(auth->isAppLocked(), locks);
        QCOMPARE(lock.size(), locks ? 1 : 0);
        QCOMPARE(changed.size(), locks ? 1 : 0);
        if (locks) {
            // A second minimise while locked opens nothing more.
            lifecycle->report(State::paused);
            QCOMPARE(lock.size(), 1);
        }
    }

    void fileDialogHoldsOffTheLock()
    {
        auto auth = unlockedWithPin();
        QSignalSpy lock(auth.get(), &AuthProvider::lockRequested);
        // Keeps the fake dialog open long enough for the checks below to run while it is still
        // showing.
        f.fake.fileDialogs->answerDelayMs = 300;
        f.fake.fileDialogs->pickAnswers.enqueue(QStringList{QStringLiteral("/tmp/report.pdf")});
        // Starts as true, so the wait for false further down passes only once the coroutine has
        // come back from the dialog, reported the minimise and found the app unlocked.
        bool lockedRightAfter = true;
        // A QCoro task starts running when it is called, so the dialog is already open when this
        // returns and the next two checks need no waiting. The task is kept in a variable while
        // the event loop finishes it.
        auto picking = minimiseRightAfterPicking(lifecycle.get(), auth.get(), lockedRightAfter);
        QVERIFY(f.fake.fileDialogs->open);
        QVERIFY(AuthProvider::isPickingFiles());
        lifecycle->report(State::paused);
        QVERIFY(!auth->isAppLocked());

        // Minimised again the moment the dialog returned, and half way through its 1000 ms guard
        // (a 500 ms timer started now fires before the guard's, unless the machine stalled
        // longer than that in between).
        QTRY_VERIFY(!f.fake.fileDialogs->open);
        QTRY_VERIFY(!lockedRightAfter);
        bool guardHeld = false;
        bool lockedMidway = true;
        QVERIFY(test::passTimersOf(500, [&] {
            // The guard is read before the minimise is reported. On a stalled machine it may have
            // run out by now; the lock is then right, and the check below is skipped.
            guardHeld = AuthProvider::isPickingFiles();
            lifecycle->report(State::hidden);
            lockedMidway = auth->isAppLocked();
        }));
        if (guardHeld)
            QVERIFY(!lockedMidway);

        QTRY_VERIFY_WITH_TIMEOUT(!AuthProvider::isPickingFiles(), 2000);
        lifecycle->report(State::paused);
        QVERIFY(auth->isAppLocked());
        // Four minimises or hides were reported, but one lock is requested. That holds on a
        // stalled machine too: had the midway report locked the app, the last one would find it
        // locked and request nothing.
        QCOMPARE(lock.size(), 1);
        QCOMPARE(f.fake.fileDialogs->titles, QStringList{QStringLiteral("Select Student Document (PDF/Image)")});
    }

    void laterDialogKeepsItsOwnGuard()
    {
        // The first dialog's guard is short, the second one's long.
        AuthProvider::setGuardDelays(300, 500);
        bool first = false;
        auto one = pickInBackground(first);
        // The first pick must be over before the delays change, so that its guard runs with 300 ms
        // and not with 1500.
        QTRY_VERIFY(first);
        AuthProvider::setGuardDelays(1500, 500);
        bool second = false;
        auto two = pickInBackground(second);
        QTRY_VERIFY(second);
        // Once the first dialog's guard has run out (a 300 ms timer started now fires after
        // it), the second one's still holds.
        bool held = false;
        QVERIFY(test::passTimersOf(300, [&held] { held = AuthProvider::isPickingFiles(); }));
        // The first guard ends about 300 ms after its dialog, the second about 1500 ms after its
        // own. If the end of the first simply cleared a common flag, this would already be false.
        QVERIFY(held);
        QTRY_VERIFY_WITH_TIMEOUT(!AuthProvider::isPickingFiles(), 5000);
    }

    void failedDialogHoldsOffUntilTheNextResume()
    {
        auto auth = unlockedWithPin();
        platform::registerFileSelection(std::make_unique<BrokenFileDialogs>());
        QVERIFY_THROWS_EXCEPTION(PlatformError, awaitTask(AuthProvider::pickFilesSafe(PickFilesOptions{})));
        // Past the 1000 ms a dialog's guard lasts (init): no timer clears this one.
        QVERIFY(test::passTimersOf(1000));
        lifecycle->report(State::paused);
        QVERIFY(!auth->isAppLocked());
        lifecycle->report(State::resumed);
        // The resume starts the countdown rather than ending the guard at once, so the guard still
        // holds here and runs out shortly after. Only then does a minimise lock again.
        QVERIFY(AuthProvider::isPickingFiles());
        QTRY_VERIFY_WITH_TIMEOUT(!AuthProvider::isPickingFiles(), 1000);
        lifecycle->report(State::paused);
        QVERIFY(auth->isAppLocked());
    }

    void pickedFiles()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("marks.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("name,marks\nKabir,91\n");
        file.close();

        // This test does not look at the guard, so short delays let it run out quickly.
        AuthProvider::setGuardDelays(10, 10);
        PickFilesOptions options;
        options.dialogTitle = QStringLiteral("Select Excel or CSV Result File (.xlsx, .csv)");
        options.allowedExtensions = QStringList{QStringLiteral("xlsx"), QStringLiteral("csv")};
        // No answer is queued, which stands for a cancelled dialog: the result is then empty
        // rather than a list without files.
        QVERIFY(!awaitTask(AuthProvider::pickFilesSafe(options)));

        f.fake.fileDialogs->pickAnswers.enqueue(QStringList{path});
        options.withData = true;
        const auto picked = awaitTask(AuthProvider::pickFilesSafe(options));
        QVERIFY(picked);
        QCOMPARE(picked->size(), 1);
        QCOMPARE(picked->front().name, QStringLiteral("marks.csv"));
        QCOMPARE(picked->front().path, path);
        QCOMPARE(picked->front().bytes.value_or(QByteArray()), QByteArray("name,marks\nKabir,91\n"));

        // Screens' tests answer it through the dialogs facade.
        Dialogs::reset();
        Dialogs::preload(Dialogs::Answer::file(path));
        options.withData = false;
        const auto preloaded = awaitTask(AuthProvider::pickFilesSafe(options));
        QVERIFY(preloaded);
        QCOMPARE(preloaded->front().name, QStringLiteral("marks.csv"));
        // The contents are loaded on request alone; without withData the name and path are filled
        // in and the bytes stay unset.
        QVERIFY(!preloaded->front().bytes);
        QCOMPARE(Dialogs::asked().constLast().title, options.dialogTitle);
        // There were three picks, but two reached the platform's dialog: the preloaded answer
        // served the third.
        QCOMPARE(f.fake.fileDialogs->opened, 2);
    }
};

// The class with Q_OBJECT is defined in this .cpp, so the file moc generates for it has to be
// included below; without it the program would not link.
QB_TEST_MAIN(AppLockTest)
#include "test_app_lock.moc"
