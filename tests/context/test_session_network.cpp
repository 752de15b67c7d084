// The session at start against a backend that answers badly: only the backend's own readable
// refusal of a token refresh ends the session, and a server that never answers holds the start
// no longer than the deadline, after which the app lock fails closed.

#include "context/session_fixture.h"
#include "services/school_api_service.h"
#include "support/environment.h"

using namespace qb;
using namespace qb::test;

class SessionNetworkTest : public QObject
{
    Q_OBJECT

    SessionFixture f;

    static QString stateOf(const AuthProvider &auth)
    {
        if (!auth.user())
            return QStringLiteral("signed out");
        if (auth.isAppLocked())
            return auth.appLockStatusVerified() ? QStringLiteral("locked") : QStringLiteral("locked unverified");
        return QStringLiteral("usable");
    }

private slots:
    void init()
    {
        SchoolApiService::setTimeouts({});
        f.setUp();
    }
    void cleanup() { SchoolApiService::setTimeouts({}); }

    // A stored session whose access token is about to expire is refreshed at start.
    void refreshReplyAtStart_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expectedState");
        const QByteArray html = "text/html";
        const QByteArray js = "application/json";
        QTest::newRow("HTML 404") << 404 << html << QByteArray("<html><body>Not Found</body></html>") << "usable";
        QTest::newRow("408") << 408 << html << QByteArray("<html><body>Request Timeout</body></html>") << "usable";
        QTest::newRow("429") << 429 << js << QByteArray(R"({"message":"Too Many Attempts."})") << "usable";
        QTest::newRow("502") << 502 << html << QByteArray("<html><body>Bad Gateway</body></html>") << "usable";
        QTest::newRow("JSON 401") << 401 << js << QByteArray(R"({"message":"Invalid refresh token"})") << "signed out";
        QTest::newRow("JSON 422") << 422 << js << QByteArray(R"({"message":"The refresh token is invalid."})") << "signed out";
    }
    void refreshReplyAtStart()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, expectedState);
        f.storeSession(backendUser(), f.token(QStringLiteral("stored"), 200), QStringLiteral("refresh-1"));
        f.backend->on("POST", QStringLiteral("/api/auth/refresh"), CannedReply::text(body, status, contentType));
        f.onStatus(false, false);
        f.onProfile(backendUser());

        auto auth = f.restored();
        QCOMPARE(f.events.value(0), QStringLiteral("POST /api/auth/refresh"));
        QCOMPARE(stateOf(*auth), expectedState);
        if (expectedState == QLatin1String("usable")) {
            QCOMPARE(f.name(*auth->accessToken()), QStringLiteral("stored"));
            QCOMPARE(f.secure->values.value(kRefreshKey), QStringLiteral("refresh-1"));
        } else {
            QVERIFY(!auth->accessToken());
            QVERIFY(!f.secure->values.contains(kRefreshKey));
        }
    }

    // The app-lock status call meets a server that never answers: after the deadline the start
    // goes on as without a connection, and the lock fails closed.
    void stalledStatusCallLocksAfterTheDeadline()
    {
        SchoolApiService::Timeouts t;
        t.requestMs = 300;
        SchoolApiService::setTimeouts(t);
        f.storeSession(backendUser(), f.token(QStringLiteral("stored")), QStringLiteral("refresh-1"));
        CannedReply silent;
        silent.never = true;
        f.backend->on("GET", QStringLiteral("/api/auth/app-lock/status"), silent);
        f.onProfile(backendUser());

        auto auth = f.restored();
        QCOMPARE(f.events, QStringList{QStringLiteral("GET /api/auth/app-lock/status")});
        QCOMPARE(stateOf(*auth), QStringLiteral("locked unverified"));
        QCOMPARE(f.name(*auth->accessToken()), QStringLiteral("stored"));
    }
};

QB_TEST_MAIN(SessionNetworkTest)
#include "test_session_network.moc"
