// Firebase start and remote configuration: on this platform Firebase never starts and every
// value keeps its fallback; where it starts, the defaults, fetch status and getters.
#include "services/firebase_app_service.h"
#include "services/remote_config_service.h"
#include "support/await.h"
#include "support/environment.h"
#include "support/fake_platform.h"
#include "support/fake_remote_config.h"

#include <QHash>
#include <QLoggingCategory>
#include <QSignalSpy>

using namespace qb;
using qb::test::FakeRemoteConfig;

namespace {

// Matched in full, both by the message handler comparison and by QTest::ignoreMessage, so any
// change to the logged wording has to be made here too.
const QString kSkipped =
    QStringLiteral("Firebase initialization skipped: no-app: Firebase is not available on this platform");

} // namespace

// Each case sets the fakes first, then awaits initialize() on a service of its own and reads the
// getters. m_platform decides whether Firebase starts and counts the attempts; m_state decides
// what a fetch finds and records what the service registered.
class RemoteConfigTest : public QObject
{
    Q_OBJECT
private:
    test::FakePlatform m_platform{};
    // Works in both directions: a case writes online and remote before the service starts, and
    // reads defaults and settings afterwards. The fake client gets a pointer to it, so it has to
    // outlive the service.
    FakeRemoteConfig::State m_state;

    RemoteConfigService::ClientFactory fakeClient()
    {
        // Captures this, so the factory is valid only as long as the test object. Running it is
        // what creates a client, which lets a case check that none was made.
        return [this] { return std::make_unique<FakeRemoteConfig>(&m_state); };
    }

private slots:
    // The app's log is off unless asked for; these cases read what it notes.
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("quillbury.debug=true")); }

    // Qt Test runs this before every test function and every data row, so no case inherits a
    // started Firebase or remote values from the one before.
    void init()
    {
        m_platform = test::installFakePlatform();
        FirebaseAppService::reset();
        m_state = {};
    }

    // Logged once, tried again at every call: a start calls it twice (the app's entry, then
    // Remote Config), and the debug log says the skip once.
    void firebaseFailureIsLoggedOnceAndRetriedNextTime()
    {
        // Static because a message handler is a plain function pointer: the lambda cannot capture,
        // but it can name a static. It outlives the call, hence the clear().
        static QStringList logged;
        logged.clear();
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
            logged << text;
        });
        test::awaitTask(FirebaseAppService::initialize());
        QVERIFY(!FirebaseAppService::isInitialized());
        test::awaitTask(FirebaseAppService::initialize());
        qInstallMessageHandler(previous);
        // Compares the whole list, so a second skip line or any other message during the two
        // attempts would fail the case.
        QCOMPARE(logged, QStringList{kSkipped});
        QCOMPARE(m_platform.firebase->calls, 2);

        m_platform.firebase->available = true;
        test::awaitTask(FirebaseAppService::initialize());
        QVERIFY(FirebaseAppService::isInitialized());
        test::awaitTask(FirebaseAppService::initialize());
        // Two failed attempts and one successful one make 3; the fourth initialize() adds nothing.
        QCOMPARE(m_platform.firebase->calls, 3); // started once, never asked again
    }

    void withoutFirebaseEveryValueIsItsFallback()
    {
        RemoteConfigService service(fakeClient());
        QSignalSpy changed(&service, &RemoteConfigService::changed);
        // Has to come before the call that logs. Qt Test fails the case if the message never
        // arrives, so this also checks that the skip is logged afresh after init().
        QTest::ignoreMessage(QtDebugMsg, qPrintable(kSkipped));
        test::awaitTask(service.initialize());

        QCOMPARE(service.lastError(), std::optional<QString>(QStringLiteral("Firebase app did not initialize")));
        QVERIFY(!service.isInitialized());
        QVERIFY(!service.hasClient()); // nothing was ever sent or registered
        QVERIFY(m_state.defaults.empty());
        // A start that fails still notifies its listeners, and does so once.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(service.status(), RemoteConfigService::Status::notInitialized);
        QCOMPARE(service.boolFor(QStringLiteral("force_update"), false), false);
        // Asked with both fallbacks, because a getter that always answered false would pass the
        // line above.
        QCOMPARE(service.boolFor(QStringLiteral("force_update"), true), true);
        QCOMPARE(service.intFor(QStringLiteral("latest_version_code"), 12), qint64(12));
        QCOMPARE(service.stringFor(QStringLiteral("update_message"), QStringLiteral("fallback")), QStringLiteral("fallback"));
        QCOMPARE(service.sourceFor(QStringLiteral("force_update")), QStringLiteral("unavailable"));

        // A refresh tries Firebase once more and fails the same way (not logged again), without a
        // fetching phase.
        test::awaitTask(service.refresh());
        QVERIFY(!service.isFetching());
        // One attempt from initialize() and one from refresh().
        QCOMPARE(m_platform.firebase->calls, 2);
    }

    void withFirebaseAndNoNetworkTheDefaultsHold()
    {
        m_platform.firebase->available = true;
        m_state.online = false;
        RemoteConfigService service(fakeClient());
        QTest::ignoreMessage(QtDebugMsg, "Remote Config fetch failed: fetch: no network");
        test::awaitTask(service.initialize());

        QVERIFY(service.isInitialized());
        QVERIFY(!service.lastFetchSucceeded());
        QVERIFY(!service.isFetching());
        QCOMPARE(service.status(), RemoteConfigService::Status::usingDefaults);
        QCOMPARE(service.lastError(), std::optional<QString>(QStringLiteral("fetch: no network")));
        // The caller passes true and gets false: once defaults are registered, they win over the
        // caller's fallback.
        QCOMPARE(service.boolFor(QStringLiteral("maintenance_mode"), true), false);
        QCOMPARE(service.sourceFor(QStringLiteral("maintenance_mode")), QStringLiteral("valueDefault"));
        // Defaults in their order, then the start settings and the refresh settings.
        QCOMPARE(m_state.defaults.size(), size_t(7));
        QCOMPARE(m_state.defaults.front().first, QStringLiteral("feature_online_tests"));
        QCOMPARE(m_state.defaults.back().first, QStringLiteral("force_update"));
        // Both pairs are recorded by initialize() alone, since this case never calls refresh().
        QCOMPARE(m_state.settings, (QList<std::pair<int, int>>{{10, 1800}, {15, 0}}));
    }

    void aSuccessfulFetchConnects()
    {
        m_platform.firebase->available = true;
        m_state.remote.insert(QStringLiteral("update_message"), QString());
        // Set to false so that it differs from the true passed as fallback below; equal values
        // would not show which one was used.
        m_state.remote.insert(QStringLiteral("feature_gallery_uploads"), false);
        RemoteConfigService service(fakeClient());
        test::awaitTask(service.initialize());
        QCOMPARE(service.status(), RemoteConfigService::Status::connected);
        QVERIFY(service.lastFetchTime().has_value());
        QVERIFY(!service.lastError());
        QCOMPARE(service.boolFor(QStringLiteral("feature_gallery_uploads"), true), false);
        QCOMPARE(service.sourceFor(QStringLiteral("feature_gallery_uploads")), QStringLiteral("valueRemote"));
        // An empty remote text gives the caller's fallback.
        QCOMPARE(service.stringFor(QStringLiteral("update_message"), QStringLiteral("Update!")), QStringLiteral("Update!"));

        // A refresh that fails clears "connected" but keeps the service initialised.
        m_state.online = false;
        QTest::ignoreMessage(QtDebugMsg, "Remote Config fetch failed: fetch: no network");
        test::awaitTask(service.refresh());
        QCOMPARE(service.status(), RemoteConfigService::Status::usingDefaults);
        // Still false after the failed refresh, not the caller's true.
        QCOMPARE(service.boolFor(QStringLiteral("feature_gallery_uploads"), true), false);
    }

    void versionCodeIsReadAsAWholeNumber_data()
    {
        QTest::addColumn<QVariant>("remote");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("same as default") << QVariant(QStringLiteral("12")) << qint64(12);
        QTest::newRow("newer") << QVariant(QStringLiteral("15")) << qint64(15);
        QTest::newRow("not a number") << QVariant(QStringLiteral("v15")) << qint64(12);
        // Refused rather than cut down to 15, so the answer is 12, as for text that is no number.
        QTest::newRow("fraction") << QVariant(QStringLiteral("15.5")) << qint64(12);
        QTest::newRow("empty") << QVariant(QString()) << qint64(12);
    }

    void versionCodeIsReadAsAWholeNumber()
    {
        QFETCH(QVariant, remote);
        QFETCH(qint64, expected);
        m_platform.firebase->available = true;
        // Inserted before initialize(), which does the only fetch in this case.
        m_state.remote.insert(QStringLiteral("latest_version_code"), remote);
        RemoteConfigService service(fakeClient());
        test::awaitTask(service.initialize());
        QCOMPARE(service.intFor(QStringLiteral("latest_version_code"), 12), expected);
    }
};

QB_TEST_MAIN(RemoteConfigTest)
#include "test_remote_config.moc"
