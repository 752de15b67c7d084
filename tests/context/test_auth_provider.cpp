/*
 * Drives AuthProvider through restore at start, sign-in, password change, sign-out and the quiet
 * profile reload, and checks what it sends, stores and reports. A test first fills the fake secure
 * store and plain preferences and registers canned backend replies, then builds a provider and
 * lets its coroutines run. Requests and poll starts or stops land in one shared event list, so the
 * tests can compare their order and not just their presence. Replies and stored values must be in
 * place before the provider is built, because the restore starts with it.
 */
#include "session_fixture.h"

#include "services/api_config.h"
#include "support/environment.h"

#include <QSignalSpy>

using namespace qb;
using namespace qb::test;

// Qt Test runs the private slots as test functions and takes the rows for a slot from the slot of
// the same name ending in _data. The one fixture member is shared by them all, so anything a test
// changes in it stays until the next init().
class AuthProviderTest : public QObject
{
    Q_OBJECT

    SessionFixture f;

    QString storedUserId() const
    {
        const auto text = f.secure->values.value(kUserKey);
        if (text.isEmpty())
            return QStringLiteral("<none>");
        return AppUser::fromJson(*parseJson(text.toUtf8())).id;
    }

private slots:
    // Qt Test calls init() before each test function and again before each data row, so a row
    // starts from a new setup and not from what the previous row stored or registered.
    void init() { f.setUp(); }

    // ---- restore at start -------------------------------------------------------------

    void restore_data()
    {
        QTest::addColumn<QString>("storedUser");   // role, "<none>" or "<garbage>"
        QTest::addColumn<QString>("access");       // "+200", "+400", "+300", "no-exp", "real-exp", "two-parts",
                                                   // "not-json", "<none>"
        QTest::addColumn<bool>("withRefresh");
        QTest::addColumn<QString>("refreshReply"); // "ok", "refused", "down" (503), "<none>"
        QTest::addColumn<QString>("statusReply");  // "open", "configured", "setup", "fail"
        QTest::addColumn<bool>("deviceIdReadable");
        QTest::addColumn<QStringList>("expectedEvents");
        QTest::addColumn<QString>("expectedState"); // "signed out", "usable", "locked", "locked unverified", "setup"
        QTest::addColumn<QString>("expectedToken");

        // The two full event sequences of a start that ends usable. They differ in the leading
        // refresh request and in the token the poll starts with: "fresh" comes from the refresh
        // reply, "stored" is the one found in the secure store.
        const QStringList refreshed = {"POST /api/auth/refresh", "GET /api/auth/app-lock/status", "GET /api/profile",
                                       "poll start fresh"};
        const QStringList notRefreshed = {"GET /api/auth/app-lock/status", "GET /api/profile", "poll start stored"};

        // This row and the next two fix the threshold: with 200 s left the token is renewed, with
        // 400 s it is not.
        QTest::newRow("expiring in 200 s is refreshed")
            << "parent" << "+200" << true << "ok" << "open" << true << refreshed << "usable" << "fresh";
        QTest::newRow("expiring in 400 s is not")
            << "parent" << "+400" << true << "ok" << "open" << true << notRefreshed << "usable" << "stored";
        // The edge itself: exactly 300 s left counts as enough, so the comparison has to be "less
        // than 300". An off-by-one there would add the refresh request to the events and fail this
        // row.
        QTest::newRow("expiring in exactly 300 s is not")
            << "parent" << "+300" << true << "ok" << "open" << true << notRefreshed << "usable" << "stored";
        QTest::newRow("no exp claim is refreshed")
            << "parent" << "no-exp" << true << "ok" << "open" << true << refreshed << "usable" << "fresh";
        // The claim lies an hour ahead but is written with a fraction, such as 1700003600.0. The
        // refresh is therefore caused by the form of the number and not by the time left.
        QTest::newRow("exp that is not whole is refreshed")
            << "parent" << "real-exp" << true << "ok" << "open" << true << refreshed << "usable" << "fresh";
        QTest::newRow("two parts is refreshed")
            << "parent" << "two-parts" << true << "ok" << "open" << true << refreshed << "usable" << "fresh";
        // The middle part is valid base64url, but decodes to "exp=99999999999", which is not JSON.
        // It covers the step after decoding, while the two-part row covers the split.
        QTest::newRow("middle part not JSON is refreshed")
            << "parent" << "not-json" << true << "ok" << "open" << true << refreshed << "usable" << "fresh";
        QTest::newRow("refresh-only session is refreshed")
            << "parent" << "<none>" << true << "ok" << "open" << true << refreshed << "usable" << "fresh";
        // With no access token there is nothing to fall back on, so even a temporary 503 clears
        // the session. The next row has the same 503 but an access token with 200 s left, and
        // there the session is kept.
        QTest::newRow("refresh-only session whose refresh fails is cleared")
            << "parent" << "<none>" << true << "down" << "open" << true << QStringList{"POST /api/auth/refresh"}
            << "signed out" << "<none>";
        // Two failures in a row: the 503 leaves the stored token in use, then the failed status
        // call locks the app. No profile request and no poll follow a lock.
        QTest::newRow("offline refresh keeps the session, failed status locks")
            << "parent" << "+200" << true << "down" << "fail" << true
            << QStringList{"POST /api/auth/refresh", "GET /api/auth/app-lock/status"} << "locked unverified" << "stored";
        // A 401 from the refresh is final, unlike the 503 above: the session goes although its
        // access token had 200 s left, and the lock status is never asked.
        QTest::newRow("refused refresh ends the session")
            << "parent" << "+200" << true << "refused" << "open" << true << QStringList{"POST /api/auth/refresh"}
            << "signed out" << "<none>";
        // The counterpart of the "no exp claim" row: without a refresh token no renewal can be
        // tried, so the token of unknown expiry is used as it is.
        QTest::newRow("unreadable expiry without refresh token stays")
            << "parent" << "no-exp" << false << "<none>" << "open" << true << notRefreshed << "usable" << "stored";
        QTest::newRow("failed status call locks")
            << "parent" << "+400" << true << "<none>" << "fail" << true << QStringList{"GET /api/auth/app-lock/status"}
            << "locked unverified" << "stored";
        QTest::newRow("configured PIN locks")
            << "parent" << "+400" << true << "<none>" << "configured" << true
            << QStringList{"GET /api/auth/app-lock/status"} << "locked" << "stored";
        QTest::newRow("PIN setup required")
            << "parent" << "+400" << true << "<none>" << "setup" << true << QStringList{"GET /api/auth/app-lock/status"}
            << "setup" << "stored";
        // The backend would answer "open", but the provider must not get as far as asking. Without
        // a device id it takes the locked side, marked as unverified, and sends no request at all.
        QTest::newRow("unreadable device id locks without asking")
            << "parent" << "+400" << true << "<none>" << "open" << false << QStringList{} << "locked unverified" << "stored";
        // The token is good for 400 s and a refresh token exists, yet the role alone ends the
        // session, before any request goes out.
        QTest::newRow("driver session cleared")
            << "driver" << "+400" << true << "<none>" << "open" << true << QStringList{} << "signed out" << "<none>";
        QTest::newRow("unreadable user record cleared")
            << "<garbage>" << "+400" << true << "<none>" << "open" << true << QStringList{} << "signed out" << "<none>";
        QTest::newRow("no stored session") << "<none>" << "<none>" << false << "<none>" << "open" << true << QStringList{}
                                           << "signed out" << "<none>";
    }
    void restore()
    {
        QFETCH(QString, storedUser);
        QFETCH(QString, access);
        QFETCH(bool, withRefresh);
        QFETCH(QString, refreshReply);
        QFETCH(QString, statusReply);
        QFETCH(bool, deviceIdReadable);
        QFETCH(QStringList, expectedEvents);
        QFETCH(QString, expectedState);
        QFETCH(QString, expectedToken);

        std::optional<QString> accessToken;
        if (access.startsWith(QLatin1Char('+')))
            accessToken = f.token(QStringLiteral("stored"), access.mid(1).toLongLong());
        else if (access == QLatin1String("no-exp"))
            accessToken = jwtWith(R"({"sub":"stored"})");
        else if (access == QLatin1String("real-exp"))
            accessToken = jwtWith(R"({"sub":"stored","exp":)" +
                                  QByteArray::number(platform::clock().now().toSecsSinceEpoch() + 3600) + ".0}");
        else if (access == QLatin1String("two-parts"))
            accessToken = QStringLiteral("header.payload");
        else if (access == QLatin1String("not-json"))
            accessToken = QStringLiteral("a.") + QString::fromLatin1(base64Url("exp=99999999999")) + QStringLiteral(".c");
        // Registers the token under the name "stored", so the hand-built ones can be compared by
        // that name in the same way as those made by the fixture.
        if (accessToken)
            f.tokenNames.insert(*accessToken, QStringLiteral("stored"));

        // The broken record is written directly, since storeSession() takes a user as JSON and
        // could not produce text that fails to parse.
        if (storedUser == QLatin1String("<garbage>"))
            f.secure->values.insert(kUserKey, QStringLiteral("{not json"));
        // Only the user is stored here. The tokens are added separately below, which lets a row
        // combine a missing or broken user record with tokens, or a user with just one of the two
        // tokens.
        if (storedUser != QLatin1String("<none>") && storedUser != QLatin1String("<garbage>"))
            f.storeSession(backendUser(qPrintable(storedUser)), std::nullopt, std::nullopt);
        if (accessToken)
            f.secure->values.insert(kAccessKey, *accessToken);
        if (withRefresh)
            f.secure->values.insert(kRefreshKey, QStringLiteral("refresh-1"));
        if (!deviceIdReadable)
            f.secure->failingReads.insert(kDeviceKey);

        if (refreshReply == QLatin1String("ok"))
            f.onRefresh(f.token(QStringLiteral("fresh")), QStringLiteral("refresh-2"), backendUser());
        else if (refreshReply == QLatin1String("refused"))
            f.onRefreshFailure(401);
        else if (refreshReply == QLatin1String("down"))
            f.onRefreshFailure(503);
        // "open" is what remains when both comparisons are false: no PIN configured and none
        // required. Any other word that is not "fail" would also end up as "open", so a typing
        // slip in a row goes unreported here.
        if (statusReply == QLatin1String("fail"))
            f.onStatusFailure();
        else
            f.onStatus(statusReply == QLatin1String("configured"), statusReply == QLatin1String("setup"));
        // The profile reply is available in all rows. Where the expected events lack the profile
        // request, it is the provider that decided not to send it.
        f.onProfile(backendUser());

        auto auth = f.restored();
        // Compares the whole list, so an additional request, a missing one or a changed order
        // fails, and so does a poll started for a session that should be locked.
        QCOMPARE(f.events, expectedEvents);

        // Turns several getters into one word for comparison. The order matters: the user is
        // checked first, then a required PIN setup, then the lock, and "usable" is left only if
        // none of them applies.
        QString state = QStringLiteral("usable");
        if (!auth->user())
            state = QStringLiteral("signed out");
        else if (auth->appLockSetupRequired())
            state = QStringLiteral("setup");
        else if (auth->isAppLocked())
            state = auth->appLockStatusVerified() ? QStringLiteral("locked") : QStringLiteral("locked unverified");
        QCOMPARE(state, expectedState);
        // A present user is not enough to be authenticated: in the locked and setup rows the user
        // and token exist, but this must be false.
        QCOMPARE(auth->isAuthenticated(), state == QLatin1String("usable"));
        // Both locked words map to the same SessionState. Whether the backend confirmed the lock
        // shows only in appLockStatusVerified(), which is why the word above has to keep them
        // apart.
        const QHash<QString, SessionState> states{{QStringLiteral("usable"), SessionState::ready},
                                                  {QStringLiteral("signed out"), SessionState::signedOut},
                                                  {QStringLiteral("setup"), SessionState::needsAppPin},
                                                  {QStringLiteral("locked"), SessionState::locked},
                                                  {QStringLiteral("locked unverified"), SessionState::locked}};
        QCOMPARE(int(auth->state()), int(states.value(state)));
        QCOMPARE(auth->accessToken() ? f.name(*auth->accessToken()) : QStringLiteral("<none>"), expectedToken);
        // Being signed out in memory is not sufficient: a key left in the store would bring the
        // session back at the next start. For a session that lives on, the stored token must equal
        // the one in memory, so after a renewal "fresh" has to have been written as well.
        if (state == QLatin1String("signed out")) {
            QVERIFY(!f.secure->values.contains(kUserKey));
            QVERIFY(!f.secure->values.contains(kAccessKey));
            QVERIFY(!f.secure->values.contains(kRefreshKey));
        } else {
            QCOMPARE(f.name(f.secure->values.value(kAccessKey)), expectedToken);
        }
        // Tokens and the user never reach the plain preferences.
        QVERIFY(!f.fake.preferences->values.contains(kUserKey));
        QVERIFY(!f.fake.preferences->values.contains(kAccessKey));
    }

    // The one state: restoring until the restore ends, then the password change before a
    // pending PIN setup or lock.
    void stateOrder_data()
    {
        // The rows cross the password flag with the lock status. Those with both conditions true
        // decide the order: with a password change due and a PIN configured, mustChangePassword
        // wins over locked.
        QTest::addColumn<bool>("mustChange");
        QTest::addColumn<QString>("statusReply"); // "open", "configured", "setup"
        QTest::addColumn<int>("expected");
        QTest::newRow("ready") << false << "open" << int(SessionState::ready);
        QTest::newRow("password change over the lock") << true << "configured" << int(SessionState::mustChangePassword);
        QTest::newRow("password change over the setup") << true << "setup" << int(SessionState::mustChangePassword);
        QTest::newRow("PIN setup") << false << "setup" << int(SessionState::needsAppPin);
        QTest::newRow("lock") << false << "configured" << int(SessionState::locked);
    }
    void stateOrder()
    {
        QFETCH(bool, mustChange);
        QFETCH(QString, statusReply);
        QFETCH(int, expected);
        f.storeSession(backendUser("parent", mustChange), f.token(QStringLiteral("access")), std::nullopt);
        f.onStatus(statusReply == QLatin1String("configured"), statusReply == QLatin1String("setup"));
        f.onProfile(backendUser("parent", mustChange));
        // Built directly, not through f.restored(), because the first check needs the state before
        // the restore has had a chance to finish. QTRY_VERIFY then runs the event loop until
        // loading ends, and only after that is the final state read.
        AuthProvider auth;
        QCOMPARE(int(auth.state()), int(SessionState::restoring));
        QTRY_VERIFY(!auth.isLoading());
        QCOMPARE(int(auth.state()), expected);
    }

    void restoreReadsAnEarlierPlainCopyOnceAndRemovesIt()
    {
        // The record is put through AppUser and back, since the provider stores its own JSON form
        // and not the backend's reply. The secure store has the token but no user, so the name
        // checked below can be found at start only through this plain copy.
        f.fake.preferences->values.insert(kUserKey, QString::fromStdString(dumpJson(AppUser::fromApi(backendUser()).toJson())));
        f.secure->values.insert(kAccessKey, f.token(QStringLiteral("stored")));
        f.onStatus(false, false);
        f.onProfile(backendUser("parent"));
        auto auth = f.restored();
        // The copy must have moved and not just been read: it is gone from the preferences, and
        // the secure store now has a record with id 7.
        QVERIFY(auth->user());
        QCOMPARE(auth->user()->name, QStringLiteral("Meera"));
        QVERIFY(!f.fake.preferences->values.contains(kUserKey));
        QCOMPARE(storedUserId(), QStringLiteral("7"));
    }

    // The plain mark of a kept session: a start with none kept leaves the secure store closed;
    // without a mark (a first start, or an earlier version's session) the store is read and the
    // mark set from what it answered.
    void sessionMark_data()
    {
        QTest::addColumn<QString>("mark"); // "none", "true", "false"
        QTest::addColumn<bool>("sessionStored");
        QTest::addColumn<bool>("storeFails");
        QTest::addColumn<bool>("storeRead");
        QTest::addColumn<QString>("markAfter");
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("first start, nothing kept") << "none" << false << false << true << "false" << false;
        QTest::newRow("earlier version's session") << "none" << true << false << true << "true" << true;
        // A store that cannot be read says nothing about whether a session exists, so no mark may
        // be written. Were "false" recorded here, the next start would behave like the last row,
        // leave the store closed and lose a session that is still in it.
        QTest::newRow("locked keyring leaves no mark") << "none" << true << true << true << "none" << false;
        QTest::newRow("marked kept") << "true" << true << false << true << "true" << true;
        // A session is placed in the store on purpose: the mark alone must decide, so the user
        // stays signed out and the store's log stays empty.
        QTest::newRow("marked none kept: store stays closed") << "false" << true << false << false << "false" << false;
    }
    void sessionMark()
    {
        QFETCH(QString, mark);
        QFETCH(bool, sessionStored);
        QFETCH(bool, storeFails);
        QFETCH(bool, storeRead);
        QFETCH(QString, markAfter);
        QFETCH(bool, signedIn);
        if (sessionStored)
            f.storeSession(backendUser(), f.token(QStringLiteral("access")), std::nullopt);
        // Removes the mark after the session was stored, so that the row's own value, or its
        // absence, is what the start finds.
        f.fake.preferences->values.remove(kSessionKeptKey);
        if (mark != QLatin1String("none"))
            f.fake.preferences->values.insert(kSessionKeptKey, mark == QLatin1String("true"));
        f.secure->failReads = storeFails;
        f.onStatus(false, false);
        f.onProfile(backendUser());
        // Cleared last, after the preparation, so that any entry in the log comes from the start
        // being tested. That is what the storeRead column is compared with.
        f.secure->log.clear();

        auto auth = f.restored();
        QCOMPARE(auth->user().has_value(), signedIn);
        QCOMPARE(!f.secure->log.isEmpty(), storeRead);
        // A missing preference gives an invalid QVariant, whose toBool() is false as well.
        // isValid() has to be asked first to tell "none" from "false", the very difference between
        // the first and the third row.
        const auto after = f.fake.preferences->values.value(kSessionKeptKey);
        QCOMPARE(after.isValid() ? (after.toBool() ? QStringLiteral("true") : QStringLiteral("false")) : QStringLiteral("none"),
                 markAfter);
    }

    void signingOutMarksNoSessionKept()
    {
        auto auth = f.signedIn();
        awaitTask(auth->logout());
        // toBool() would also be false if the mark were missing. The second start settles it: an
        // unmarked start reads the store, so the empty log at the end proves that "false" was
        // really written.
        QCOMPARE(f.fake.preferences->values.value(kSessionKeptKey).toBool(), false);
        f.secure->log.clear();
        auto next = f.restored();
        QVERIFY(!next->user());
        QVERIFY(f.secure->log.isEmpty());
    }

    // Reads, writes and deletes all fail, so neither the restore nor the cleanup after it can
    // succeed. It must still leave the loading state, or the app would remain in "restoring" for
    // good.
    void restoreEndsEvenWhenTheSecureStoreFailsEverywhere()
    {
        f.secure->failReads = true;
        f.secure->failWrites = true;
        f.secure->failDeletes = true;
        auto auth = f.restored();
        QVERIFY(!auth->user());
        QVERIFY(!auth->isLoading());
    }

    void restoredSessionWhoMustChangePasswordGetsNoPoll()
    {
        f.storeSession(backendUser("teacher", true), f.token(QStringLiteral("stored")), std::nullopt);
        f.onStatus(false, false);
        f.onProfile(backendUser("teacher", true));
        auto auth = f.restored();
        // Status and profile are requested as for a usable session, but the list ends there: no
        // "poll start" while the password change is pending.
        QCOMPARE(f.events, (QStringList{"GET /api/auth/app-lock/status", "GET /api/profile"}));
        QVERIFY(auth->user()->passwordMustChange);
    }

    // ---- sign-in ------------------------------------------------------------------------

    void loginStoresTheSessionAndStartsThePoll()
    {
        auto auth = f.restored();
        const QString access = f.token(QStringLiteral("signed-in"));
        // A phone number goes to its own endpoint, while the tests that sign in with an e-mail
        // address register /api/auth/login. The wrong choice would miss the reply registered here.
        f.backend->on("POST", QStringLiteral("/api/auth/phone-password-login"),
                      CannedReply::json(sessionReply(access, QStringLiteral("r-1"), backendUser("teacher"))));
        f.onStatus(false, false);
        QSignalSpy changed(auth.get(), &AuthProvider::changed);
        awaitTask(auth->login(QStringLiteral(" 9876543210 "), QStringLiteral("secret")));

        // Unlike a restore, a sign-in sends no profile request, as the user came with the session
        // reply. The poll starts only once the lock status is known.
        QCOMPARE(f.events, (QStringList{"POST /api/auth/phone-password-login", "GET /api/auth/app-lock/status",
                                        "poll start signed-in"}));
        // The spaces typed around the number are gone from the request: " 9876543210 " is sent as
        // "9876543210". The comparison is byte for byte, so the order of the keys counts too.
        QCOMPARE(f.backend->requests().front().body, QByteArray(R"({"phone":"9876543210","password":"secret"})"));
        QCOMPARE(auth->user()->role, UserRole::teacher);
        QVERIFY(auth->isAuthenticated());
        QVERIFY(!auth->errorMessage());
        QCOMPARE(f.secure->values.value(kAccessKey), access);
        QCOMPARE(f.secure->values.value(kRefreshKey), QStringLiteral("r-1"));
        QCOMPARE(storedUserId(), QStringLiteral("7"));
        // Nothing but the mark of a kept session reaches the plain preferences.
        QCOMPARE(f.fake.preferences->values.keys(), QStringList{kSessionKeptKey});
        QCOMPARE(f.fake.preferences->values.value(kSessionKeptKey).toBool(), true);
        QVERIFY(!changed.isEmpty());
    }

    void loginWithAConfiguredPinLocksWithoutThePoll()
    {
        auto auth = f.restored();
        f.backend->on("POST", QStringLiteral("/api/auth/login"),
                      CannedReply::json(sessionReply(f.token(QStringLiteral("t")), std::nullopt, backendUser())));
        // The third argument switches on biometric unlock in the status reply, which the test
        // reads back through appLockBiometricEnabled(). The session reply has no refresh token, so
        // the store must not get a key for one.
        f.onStatus(true, false, true);
        awaitTask(auth->login(QStringLiteral("meera@vale.in"), QStringLiteral("pw")));
        QVERIFY(auth->isAppLocked());
        QVERIFY(auth->appLockBiometricEnabled());
        QVERIFY(!auth->isAuthenticated());
        QVERIFY(!f.events.join(QLatin1Char(',')).contains(QLatin1String("poll")));
        QVERIFY(!f.secure->values.contains(kRefreshKey));
    }

    void loginFailures_data()
    {
        // Two texts per row: "failure" is what the returned task fails with, "errorMessage" what
        // the provider keeps for display. They are equal for refusals with a readable reason and
        // differ where an internal error is replaced by a general sentence.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("unreachable");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("errorMessage");
        // Wraps a user in a successful session reply. The raw string leaves two objects open, and
        // the appended "}}" closes them, so userJson must be a complete object itself.
        const auto session = [](const char *userJson) {
            return QByteArray(R"({"success":true,"data":{"token":"t","user":)") + userJson + "}}";
        };
        QTest::newRow("backend refusal") << 401 << QByteArray(R"({"message":"Invalid credentials"})") << false
                                         << "Invalid credentials" << "Invalid credentials";
        // This row and the next two arrive with status 200 and a token. The refusal is made by the
        // provider after reading the user, and the token must not have been stored by then.
        QTest::newRow("driver") << 200 << session(R"({"id":1,"role":"driver"})") << false
                                << "Driver login is not available in this app" << "Driver login is not available in this app";
        QTest::newRow("school disabled")
            << 200 << session(R"({"id":1,"role":"admin","school":{"status":"disabled"}})") << false
            << "Your school account has been disabled. Please contact the School Admin."
            << "Your school account has been disabled. Please contact the School Admin.";
        QTest::newRow("role that cannot be read") << 200 << session(R"({"id":1,"role":"student"})") << false
                                                  << "other: Unrecognized user role" << "Unable to connect. Please try again.";
        QTest::newRow("no connection") << 0 << QByteArray() << true << "<transport>" << "Unable to connect. Please try again.";
    }
    void loginFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(bool, unreachable);
        QFETCH(QString, failure);
        QFETCH(QString, errorMessage);
        auto auth = f.restored();
        f.backend->on("POST", QStringLiteral("/api/auth/login"), CannedReply::text(reply, status, "application/json"));
        // Redirects the API to a base URL where no server is expected to answer, so the call fails
        // in transport. The registered reply is then never used, which is why that row has status
        // 0 and an empty body.
        if (unreachable)
            ApiConfig::setOverride(QStringLiteral("http://127.0.0.1:1/api"), QStringLiteral("k"));
        const QString outcome = failureOf(auth->login(QStringLiteral("a@b.in"), QStringLiteral("pw")));
        // The wording of a network error comes from the platform, so only the prefix is compared.
        // The message for display is fixed and is compared in full.
        if (failure == QLatin1String("<transport>"))
            QVERIFY(outcome.startsWith(QLatin1String("other: ")));
        else
            QCOMPARE(outcome, failure);
        QCOMPARE(auth->errorMessage().value_or(QString()), errorMessage);
        QVERIFY(!auth->user());
        QVERIFY(!f.secure->values.contains(kUserKey));
        QVERIFY(!f.secure->values.contains(kAccessKey));
    }

    // ---- password change -----------------------------------------------------------------

    void changePassword()
    {
        // Without a session the call fails locally. The empty request list shows that the new
        // password was not sent anywhere.
        auto signedOut = f.restored();
        QCOMPARE(failureOf(signedOut->changePassword(QStringLiteral("x"))), QStringLiteral("Session expired. Please login again."));
        QVERIFY(f.backend->requests().empty());

        auto auth = f.signedIn(nullptr, false, backendUser("parent", true));
        // Selects the second student before the change. The reply brings a new user object, and
        // the check for "s2" below shows that the selection is carried over to it and does not
        // fall back to the first student.
        auth->switchStudent(QStringLiteral("s2"));
        Json changedUser = backendUser("parent", false);
        Json data = Json::object();
        data["user"] = changedUser;
        f.backend->on("POST", QStringLiteral("/api/auth/change-password"), CannedReply::json(envelope(data)));
        awaitTask(auth->changePassword(QStringLiteral("N3w-pass")));
        // The reply holds a user but no token, so the session goes on with "access". Only now,
        // with the password flag cleared, are the lock status requested and the poll started.
        QCOMPARE(f.events, (QStringList{"POST /api/auth/change-password", "GET /api/auth/app-lock/status", "poll start access"}));
        QVERIFY(!auth->user()->passwordMustChange);
        QCOMPARE(auth->user()->activeStudent()->id, QStringLiteral("s2"));

        // Replaces the successful reply for the same route. The body has no "message", so the text
        // has to come from the first entry of the field errors.
        f.backend->on("POST", QStringLiteral("/api/auth/change-password"),
                      CannedReply::json(jsonOf(R"({"errors":{"password":["Too short"]}})"), 422));
        QCOMPARE(failureOf(auth->changePassword(QStringLiteral("x"))), QStringLiteral("Too short"));
        QCOMPARE(auth->errorMessage().value_or(QString()), QStringLiteral("Too short"));
        ApiConfig::setOverride(QStringLiteral("http://127.0.0.1:1/api"), QStringLiteral("k"));
        QVERIFY(failureOf(auth->changePassword(QStringLiteral("x"))).startsWith(QLatin1String("other: ")));
        QCOMPARE(auth->errorMessage().value_or(QString()), QStringLiteral("Unable to change password. Please try again."));
    }

    // ---- sign-out ------------------------------------------------------------------------

    void logoutClearsEverythingBeforeTellingTheBackend()
    {
        auto auth = f.signedIn();
        f.secure->values.insert(kBioKey, QStringLiteral("bio"));
        QStringList storedAtLogout;
        // The handler notes the store's keys at the moment the request arrives. That proves the
        // local data was deleted before the backend was told, which a check after logout() could
        // not show.
        f.backend->on("POST", QStringLiteral("/api/auth/logout"), [this, &storedAtLogout](const RecordedRequest &) {
            storedAtLogout = f.secure->values.keys();
            return CannedReply::json(Json::object());
        });
        QSignalSpy signIn(auth.get(), &AuthProvider::signInRequired);
        awaitTask(auth->logout());
        QCOMPARE(f.events, (QStringList{"poll stop", "POST /api/auth/logout"}));
        // Only the device key survives, as it belongs to the device and not to the session. User,
        // both tokens and the biometric token are gone already.
        QCOMPARE(storedAtLogout, QStringList{kDeviceKey});
        // The request still carries the refresh token and a bearer header although the store is
        // empty by then, so logout() has to keep both tokens aside before it clears anything.
        QCOMPARE(f.backend->last().body, "{\"refresh_token\":\"" + f.tokenNamed(QStringLiteral("refresh")).toLatin1() + "\"}");
        QVERIFY(f.backend->last().header("authorization").startsWith("Bearer "));
        QVERIFY(!auth->user());
        QVERIFY(!auth->accessToken());
        QCOMPARE(f.fake.preferences->values.value(QStringLiteral("biometric_enabled")).toBool(), false);
        // signInRequired is for sessions that end without the user asking, as in quietReload(),
        // where it is expected once. A chosen sign-out must not emit it.
        QVERIFY(signIn.isEmpty());

        // The next start shows the sign-in screen.
        auto next = f.restored();
        QVERIFY(!next->user());
    }

    void logoutCompletesWhenNothingElseCan()
    {
        auto auth = f.signedIn();
        // One failing delete must not stop the others: the user and access token still have to go.
        // The backend answers with an HTML error page too, and the count of 1 shows that the
        // request is not repeated.
        f.secure->failingDeletes.insert(kBioKey);
        f.backend->on("POST", QStringLiteral("/api/auth/logout"), CannedReply::text("<html>down</html>", 502));
        awaitTask(auth->logout());
        QVERIFY(!auth->user());
        QVERIFY(!f.secure->values.contains(kUserKey));
        QVERIFY(!f.secure->values.contains(kAccessKey));
        QCOMPARE(f.backend->count(), 1);
    }

    void logoutWithoutTokenSendsNothing()
    {
        auto auth = f.restored();
        awaitTask(auth->logout());
        QCOMPARE(f.backend->count(), 0);
    }

    // ---- quiet profile reload ------------------------------------------------------------

    void quietReload_data()
    {
        // "refresh" is the reply offered for a renewal, not a statement that one happens. Several
        // rows offer "ok" but list only the profile request, which shows that these cases sign out
        // without trying to renew.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("refresh"); // "ok", "refused", "<none>"
        QTest::addColumn<bool>("unreachable");
        QTest::addColumn<bool>("signedOut");
        QTest::addColumn<QStringList>("requests");
        // The odd capitals in "DeActivated" check that the word is matched regardless of case.
        QTest::newRow("deactivated in any case signs out at once")
            << 403 << QByteArray(R"({"message":"Your account was DeActivated"})") << "ok" << false << true
            << QStringList{"GET /api/profile"};
        QTest::newRow("forbidden signs out") << 403 << QByteArray(R"({"error":"Forbidden"})") << "ok" << false << true
                                             << QStringList{"GET /api/profile"};
        QTest::newRow("school disabled signs out")
            << 200 << QByteArray(R"({"user":{"id":7,"role":"parent","is_school_disabled":true}})") << "ok" << false << true
            << QStringList{"GET /api/profile"};
        // A 401 without a sign of deactivation is treated as an expired token: one renewal, and
        // the session stays. The list ends with the refresh, so the profile is not requested a
        // second time.
        QTest::newRow("other refusal renews the session")
            << 401 << QByteArray(R"({"message":"Unauthenticated."})") << "ok" << false << false
            << QStringList{"GET /api/profile", "POST /api/auth/refresh"};
        QTest::newRow("other refusal with a failed renewal signs out")
            << 401 << QByteArray(R"({"message":"Unauthenticated."})") << "refused" << false << true
            << QStringList{"GET /api/profile", "POST /api/auth/refresh"};
        // The 502 page goes the same way as the 401, through a renewal, because the backend did
        // answer. Only a call that got no answer at all, as in the next row, leaves the session
        // untouched.
        QTest::newRow("a page instead of JSON counts as a refusal")
            << 502 << QByteArray("<html>gateway</html>") << "ok" << false << false
            << QStringList{"GET /api/profile", "POST /api/auth/refresh"};
        QTest::newRow("no network changes nothing") << 0 << QByteArray() << "<none>" << true << false << QStringList{};
        QTest::newRow("driver account is cleared") << 200 << QByteArray(R"({"user":{"id":7,"role":"driver"}})") << "ok"
                                                   << false << true << QStringList{"GET /api/profile"};
    }
    void quietReload()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QString, refresh);
        QFETCH(bool, unreachable);
        QFETCH(bool, signedOut);
        QFETCH(QStringList, requests);
        auto auth = f.signedIn();
        // Drops the routes registered so far, so that only this row's replies can answer.
        f.backend->clearRoutes();
        f.backend->on("GET", QStringLiteral("/api/profile"),
                      CannedReply::text(reply, status, reply.startsWith('<') ? "text/html" : "application/json"));
        if (refresh == QLatin1String("ok"))
            f.onRefresh(f.token(QStringLiteral("renewed")), std::nullopt, backendUser());
        else if (refresh == QLatin1String("refused"))
            f.onRefreshFailure(401);
        if (unreachable)
            ApiConfig::setOverride(QStringLiteral("http://127.0.0.1:1/api"), QStringLiteral("k"));
        QSignalSpy signIn(auth.get(), &AuthProvider::signInRequired);
        awaitTask(auth->refreshProfile());
        QStringList seen;
        // Poll events are left out, because they depend on whether the session survives, and the
        // column lists requests only. std::as_const keeps the range-for from detaching the shared
        // list.
        for (const QString &e : std::as_const(f.events))
            if (!e.startsWith(QLatin1String("poll")))
                seen << e;
        QCOMPARE(seen, requests);
        QCOMPARE(!auth->user(), signedOut);
        // Exactly one signal for a session that ended, whatever the reason, and none for one that
        // goes on. A second signal would ask for the sign-in screen twice.
        QCOMPARE(signIn.size(), signedOut ? 1 : 0);
        QCOMPARE(f.secure->values.contains(kUserKey), !signedOut);
    }

    void quietReloadKeepsTheSelectedStudentAndRefreshResetsIt()
    {
        auto auth = f.signedIn();
        QCOMPARE(auth->user()->activeStudent()->id, QStringLiteral("s1"));
        auth->switchStudent(QStringLiteral("s2"));
        // switchStudent() is not awaited, and its write to the store may finish later, so the
        // check is repeated while the event loop runs. Waiting here also keeps that write from
        // overlapping the reload that follows.
        QTRY_COMPARE(AppUser::fromJson(*parseJson(f.secure->values.value(kUserKey).toUtf8())).activeStudentId, QStringLiteral("s2"));
        awaitTask(auth->refreshProfile());
        QCOMPARE(auth->user()->activeStudent()->id, QStringLiteral("s2"));

        // A refresh builds the user anew: the first student is selected again.
        f.backend->clearRoutes();
        // The 401 pushes refreshProfile() into the renewal, which takes the user from the refresh
        // reply. The reply is built without a refresh token, which the last check of this test
        // relies on.
        f.onProfile(jsonOf(R"({"message":"Token expired"})"), 401);
        f.onRefresh(f.token(QStringLiteral("renewed")), std::nullopt, backendUser());
        awaitTask(auth->refreshProfile());
        QCOMPARE(auth->user()->activeStudent()->id, QStringLiteral("s1"));
        QCOMPARE(f.name(f.secure->values.value(kAccessKey)), QStringLiteral("renewed"));
        // The refresh token of the reply was missing: the old one stays.
        QCOMPARE(f.name(*auth->refreshToken()), QStringLiteral("refresh"));
    }

    void switchToAnUnknownStudentFallsToTheFirst()
    {
        auto auth = f.signedIn();
        QSignalSpy changed(auth.get(), &AuthProvider::changed);
        // The unknown id is kept as given, and only the lookup falls back: activeStudentId stays
        // "nobody" while activeStudent() returns "s1". Code that needs an existing student has to
        // use activeStudent().
        auth->switchStudent(QStringLiteral("nobody"));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(auth->user()->activeStudentId, QStringLiteral("nobody"));
        QCOMPARE(auth->user()->activeStudent()->id, QStringLiteral("s1"));
    }

    void refreshRenewsTheBiometricToken()
    {
        f.fake.preferences->values.insert(QStringLiteral("biometric_enabled"), true);
        // A token with 60 s left is under the 300 s threshold, so the start has to renew it. With
        // the biometric preference on, the renewed token must also be written under the biometric
        // key, or unlocking that way would go on using the old one.
        f.storeSession(backendUser(), f.token(QStringLiteral("stored"), 60), QStringLiteral("r"));
        f.onRefresh(f.token(QStringLiteral("fresh")), std::nullopt, backendUser());
        f.onStatus(false, false);
        f.onProfile(backendUser());
        auto auth = f.restored();
        QCOMPARE(f.name(f.secure->values.value(kBioKey)), QStringLiteral("fresh"));
    }

    void reloadAnsweredAfterSignOutLeavesNothingStored()
    {
        auto auth = f.signedIn();
        Json data = Json::object();
        data["user"] = backendUser();
        CannedReply slow = CannedReply::json(envelope(data));
        // The delay keeps the profile reply open long enough for the sign-out to overtake it. It
        // must stay below the default five seconds of QTRY_VERIFY further down, or the wait would
        // give up first.
        slow.delayMs = 1000;
        f.backend->on("GET", QStringLiteral("/api/profile"), slow);
        f.backend->on("POST", QStringLiteral("/api/auth/logout"), CannedReply::json(Json::object()));
        bool reloaded = false;
        // The lambda captures nothing and takes what it needs as parameters, which the coroutine
        // keeps in its own frame. "done" is still a reference to a local variable, so the test
        // must not return normally before the task has ended.
        auto reload = [](AuthProvider *a, bool &done) -> QCoro::Task<> {
            co_await a->refreshProfile();
            done = true;
        };
        auto running = reload(auth.get(), reloaded);
        // Makes sure the profile request has reached the backend before the sign-out begins.
        // Otherwise the logout could come first and the reload would never be in flight.
        QVERIFY(f.backend->waitForRequests(1));
        awaitTask(auth->logout());
        // Waits for the late reply to be handled before looking at the store. The checks after it
        // would pass too early otherwise, as the risk is that the reply writes the user back.
        QTRY_VERIFY(reloaded);
        QVERIFY(!auth->user());
        QVERIFY(!f.secure->values.contains(kUserKey));
        QVERIFY(!f.secure->values.contains(kAccessKey));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the file moc generates for it has to be
// included here, after the class definition. Without that include the build fails at link time.
QB_TEST_MAIN(AuthProviderTest)
#include "test_auth_provider.moc"
