// The remote-configuration diagnostics: as this platform gives them (not initialised, every
// value its fallback, every source "unavailable"), and through the service's client factory
// with a fake client (connected with a fetch time, using defaults with the fetch error, a
// server version of 13 and one that is not a number, the refresh ring while fetching); the
// update preview stays open until "Update", which closes it and asks the platform to open the
// store page for the application id, and the failure is logged.
#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/app_version.h"
#include "core/navigator.h"
#include "core/overlay.h"
#include "screens/console/remote_config_debug_screen.h"
#include "screens/console/remote_config_rules.h"
#include "services/api_config.h"
#include "services/firebase_app_service.h"
#include "services/remote_config_service.h"
#include "support/await.h"
#include "support/environment.h"
#include "support/fake_platform.h"
#include "support/fake_remote_config.h"
#include "support/navigation.h"

#include <QLoggingCategory>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using qb::console::RemoteConfigView;

namespace {

// Anchored at the start only, so the reason that follows these words may vary. Given to
// QTest::ignoreMessage it is an expectation too: a case fails if no debug message matches it.
const QRegularExpression kSkipped(QStringLiteral("^Firebase initialization skipped"));

QString pillOf(QWidget *root, const QString &rowName)
{
    QWidget *row = root->findChild<QWidget *>(rowName);
    auto *pill = row ? row->findChild<QLabel *>(QStringLiteral("rowPill")) : nullptr;
    return pill ? pill->text() : QStringLiteral("<none>");
}

// The same two-step search as pillOf, for the "rowSubtitle" label, which carries the source of the
// value.
QString subtitleOf(QWidget *root, const QString &rowName)
{
    QWidget *row = root->findChild<QWidget *>(rowName);
    auto *label = row ? row->findChild<QLabel *>(QStringLiteral("rowSubtitle")) : nullptr;
    return label ? label->text() : QStringLiteral("<none>");
}

} // namespace

// Each case that shows the screen builds its own RemoteConfigService, lets open() put the screen
// on it in a new Navigator, and reads widgets by object name. With the default constructor the
// service has what this platform offers; with fakeClient() it gets a client steered through
// m_state. Except in previewAndUpdate(), initialize() is awaited before the screen is opened,
// because the labels are compared as soon as it is shown.
class RemoteConfigDebugTest : public QObject
{
    Q_OBJECT

    FakePlatform m_platform{};
    // Shared by address with the clients that fakeClient() makes, so a case can still change it
    // while a service is running, as refreshRingWhileFetching() does with the gate. It is a member
    // so that it outlives the services, which are locals of the cases.
    FakeRemoteConfig::State m_state;
    // A QPointer reads as null once the navigator is deleted, which matters because screenshots()
    // destroys its navigators itself and cleanup() still runs after it.
    QPointer<Navigator> m_navigator;

    // The factory captures this and passes a pointer to m_state, not a copy: what a case sets
    // after building the service still reaches the client.
    RemoteConfigService::ClientFactory fakeClient()
    {
        return [this] { return std::make_unique<FakeRemoteConfig>(&m_state); };
    }

    // Returns null both when the navigator could not be shown and when the screen is not found in
    // it, so callers check the result before they look for widgets.
    RemoteConfigDebugScreen *open(RemoteConfigService &service)
    {
        m_navigator = new Navigator;
        // The route keeps its builder, which copies this pointer; the service must still exist
        // whenever the route is built.
        RemoteConfigService *held = &service;
        m_navigator->addRoute(QStringLiteral("/debug/remote-config"),
                              [held](const RouteSettings &) { return new RemoteConfigDebugScreen(*held); });
        if (!showNavigator(m_navigator, QStringLiteral("/debug/remote-config"), QSize(1280, 720)))
            return nullptr;
        return m_navigator->findChild<RemoteConfigDebugScreen *>(QStringLiteral("remoteConfigDebugScreen"));
    }

    QString label(const QString &name) const
    {
        auto *found = m_navigator->findChild<QLabel *>(name);
        return found ? found->text() : QStringLiteral("<none>");
    }

private slots:
    // The app's log is off unless asked for; these cases read what it notes.
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("quillbury.debug=true")); }

    void init()
    {
        m_platform = installFakePlatform();
        // The Firebase state is shared by the whole process. Without the reset, the skip notice,
        // which is logged once, could already be spent in an earlier case and the expected message
        // would never come.
        FirebaseAppService::reset();
        // Drops the remote values, the gate pointer and the fetch count of the last case; a gate
        // left here would point to a local that is gone.
        m_state = {};
    }
    // Qt Test also runs this after a failed case, so a case may return early from a QVERIFY
    // without leaving its window behind.
    void cleanup() { destroyNavigator(m_navigator); }

    void asThisPlatformGivesThem()
    {
        RemoteConfigService service; // the platform's client, which this platform lacks
        // Must come before initialize(): ignoreMessage acts only on messages logged after it.
        QTest::ignoreMessage(QtDebugMsg, kSkipped);
        awaitTask(service.initialize());
        RemoteConfigDebugScreen *screen = open(service);
        QVERIFY(screen);
        QCOMPARE(label(QStringLiteral("remoteConfigState")), QStringLiteral("Firebase Remote Config: Not Initialized"));
        QCOMPARE(label(QStringLiteral("remoteConfigError")), QStringLiteral("Firebase app did not initialize"));
        // With no fetch there is no time to show, and the label is then not built at all.
        QCOMPARE(label(QStringLiteral("remoteConfigFetched")), QStringLiteral("<none>"));
        // The first number is the service's value, here the fallback, and the second the program's
        // own. Both are 12, so nothing is newer and the behaviour line below says "up to date".
        QCOMPARE(pillOf(screen, QStringLiteral("versionRow")), QStringLiteral("12 (Local: 12)"));
        QCOMPARE(subtitleOf(screen, QStringLiteral("versionRow")), QStringLiteral("Source: unavailable"));
        QCOMPARE(subtitleOf(screen, QStringLiteral("messageRow")),
                 QStringLiteral("New update available. Please update for latest fixes and features."));
        // The force setting is shown as it stands, even though no update is due.
        QCOMPARE(pillOf(screen, QStringLiteral("forceRow")), QStringLiteral("TRUE (No Later)"));
        QCOMPARE(label(QStringLiteral("behaviourLine")), QStringLiteral("App is up to date (VersionCode: 12, v1.0.2)"));
        QCOMPARE(pillOf(screen, QStringLiteral("flag_feature_online_tests")), QStringLiteral("ENABLED"));
        QCOMPARE(pillOf(screen, QStringLiteral("flag_feature_van_tracking")), QStringLiteral("ENABLED"));
        QCOMPARE(pillOf(screen, QStringLiteral("flag_feature_gallery_uploads")), QStringLiteral("ENABLED"));
        QCOMPARE(pillOf(screen, QStringLiteral("flag_maintenance_mode")), QStringLiteral("DISABLED"));
        // The subtitle of a flag joins its key and its source.
        QCOMPARE(subtitleOf(screen, QStringLiteral("flag_maintenance_mode")), QStringLiteral("maintenance_mode • unavailable"));
        // The version is the program's own.
        QCOMPARE(appVersionCode(), 12);
        QCOMPARE(QString::fromLatin1(appVersionName()), QStringLiteral("1.0.2"));
    }

    void throughAClient_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("versionCode"); // the remote value, "" for none
        // The state travels as an int, so the enum needs no metatype declaration to serve as a
        // test column.
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("pill");
        QTest::addColumn<bool>("updateRequired");
        QTest::addColumn<QString>("behaviour");
        QTest::newRow("connected, up to date") << true << "12" << int(RemoteConfigView::State::connected) << "12 (Local: 12)" << false
                                               << "App is up to date (VersionCode: 12, v1.0.2)";
        // 13 is greater than the program's 12, so this is the row that requires an update.
        QTest::newRow("server version 13") << true << "13" << int(RemoteConfigView::State::connected) << "13 (Local: 12)" << true
                                           << "Update Required (Server: 13 > App: 12)";
        // "13.5" is not a whole number and falls back to 12. Were it cut to 13 instead, the row
        // would require an update, so the value tells the two readings apart.
        QTest::newRow("not a number counts as 12") << true << "13.5" << int(RemoteConfigView::State::connected) << "12 (Local: 12)"
                                                   << false << "App is up to date (VersionCode: 12, v1.0.2)";
        QTest::newRow("fetch fails: defaults") << false << "" << int(RemoteConfigView::State::usingDefaults) << "12 (Local: 12)"
                                               << false << "App is up to date (VersionCode: 12, v1.0.2)";
    }
    // Checks the view computed from the service first and then the widgets drawn from it, so a
    // failure shows whether the rules or the screen are at fault.
    void throughAClient()
    {
        QFETCH(bool, online);
        QFETCH(QString, versionCode);
        QFETCH(int, state);
        QFETCH(QString, pill);
        QFETCH(bool, updateRequired);
        QFETCH(QString, behaviour);
        // Has to be set before initialize(). The fake platform starts without Firebase, and the
        // service would otherwise end as "Not Initialized", as in the case above.
        m_platform.firebase->available = true;
        m_state.online = online;
        // An empty column leaves the key out altogether instead of storing an empty value, so the
        // service sees no remote version.
        if (!versionCode.isEmpty())
            m_state.remote.insert(QStringLiteral("latest_version_code"), versionCode);
        RemoteConfigService service(fakeClient());
        // Expected only when offline, because a message that is announced and never logged fails
        // the case.
        if (!online) // the failed fetch is logged
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("no network")));
        awaitTask(service.initialize());
        const RemoteConfigView view = console::remoteConfigView(service);
        QCOMPARE(int(view.state), state);
        QCOMPARE(view.versionPill, pill);
        QCOMPARE(view.updateRequired, updateRequired);
        QCOMPARE(view.behaviourLine, behaviour);
        RemoteConfigDebugScreen *screen = open(service);
        QVERIFY(screen);
        QCOMPARE(pillOf(screen, QStringLiteral("versionRow")), pill);
        if (online) {
            QCOMPARE(label(QStringLiteral("remoteConfigState")), QStringLiteral("Firebase Remote Config: Connected"));
            // No case sets a fetch time, so this text rests on a fixed time supplied by the test
            // support.
            QCOMPARE(label(QStringLiteral("remoteConfigFetched")), QStringLiteral("Last Fetched: 2026-12-17 10:00:00"));
            QCOMPARE(label(QStringLiteral("remoteConfigError")), QStringLiteral("<none>"));
            // The source tells where the value came from, not whether it could be used: "13.5"
            // counts as 12 and is still shown as "valueRemote".
            QCOMPARE(subtitleOf(screen, QStringLiteral("versionRow")),
                     QStringLiteral("Source: ") + (versionCode.isEmpty() ? "valueDefault" : "valueRemote"));
        } else {
            QCOMPARE(label(QStringLiteral("remoteConfigState")), QStringLiteral("Firebase Remote Config: Using Defaults"));
            // Only the cause is looked for, so the wording around it may change.
            QVERIFY(label(QStringLiteral("remoteConfigError")).contains(QStringLiteral("no network")));
        }
    }

    void refreshRingWhileFetching()
    {
        m_platform.firebase->available = true;
        // Declared before the service so that it is destroyed after it; the client reaches the
        // gate through m_state while a fetch is waiting.
        FetchGate gate;
        RemoteConfigService service(fakeClient());
        // This is the first fetch, made without a gate, which is why the count below is 2 after
        // one click.
        awaitTask(service.initialize());
        RemoteConfigDebugScreen *screen = open(service);
        QVERIFY(screen);
        auto *button = screen->findChild<QToolButton *>(QStringLiteral("remoteConfigRefreshButton"));
        QVERIFY(button && button->isEnabled());
        QCOMPARE(button->toolTip(), QStringLiteral("Refresh from Firebase"));
        // Set only now: a gate in place earlier would have held the fetch of initialize(), and
        // awaitTask would have waited for it.
        m_state.gate = &gate;
        QTest::mouseClick(button, Qt::LeftButton);
        // The gate keeps the fetch unfinished, so the ring and the disabled button can be checked
        // without racing against its end.
        QTRY_VERIFY(service.isFetching());
        QTRY_VERIFY(screen->findChild<QWidget *>(QStringLiteral("remoteConfigFetching"))->isVisible());
        QVERIFY(!button->isEnabled());
        QCOMPARE(m_state.fetches, 2);
        // A disabled button does not react to the click, so the count stays at 2 and no second
        // fetch is started alongside the first.
        QTest::mouseClick(button, Qt::LeftButton); // ignored while fetching
        QCOMPARE(m_state.fetches, 2);
        // Lets the held fetch finish. The flag is awaited first and the button after it, since the
        // screen follows the service.
        gate.open();
        QTRY_VERIFY(!service.isFetching());
        QTRY_VERIFY(button->isEnabled());
        QVERIFY(!screen->findChild<QWidget *>(QStringLiteral("remoteConfigFetching"))->isVisible());
    }

    void previewAndUpdate()
    {
        // Not initialised on purpose: the preview needs no fetched values and shows the fallback
        // message.
        RemoteConfigService service;
        RemoteConfigDebugScreen *screen = open(service);
        QVERIFY(screen);
        QTest::mouseClick(screen->findChild<QPushButton *>(QStringLiteral("previewUpdate")), Qt::LeftButton);
        ModalHandle preview = modalNamed(m_navigator, QStringLiteral("updatePreview"));
        QVERIFY(preview.isValid());
        QCOMPARE(preview.content()->findChild<QLabel *>(QStringLiteral("updatePreviewTitle"))->text(), QStringLiteral("Update available"));
        QCOMPARE(preview.content()->findChild<QLabel *>(QStringLiteral("updatePreviewMessage"))->text(),
                 QStringLiteral("New update available. Please update for latest fixes and features."));
        // Neither Esc nor a click beside it closes it.
        QTest::keyClick(preview.content(), Qt::Key_Escape);
        // Checked right after Esc is sent to the preview's content, which shows that the key did
        // not close it.
        QVERIFY(preview.isOpen());
        // The click beside the preview is covered by this flag and not by a real click.
        QVERIFY(!preview.isDismissible());
        // Proves that the store is not opened by showing the preview, so the single call found
        // below comes from "Update".
        QVERIFY(m_platform.channels->calls.isEmpty());
        // The fake platform does not open a store, so the request fails and is logged. The ".+"
        // demands that some cause follows the words.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Unable to open Play Store: .+")));
        QTest::mouseClick(preview.content()->findChild<QPushButton *>(QStringLiteral("updatePreviewUpdate")), Qt::LeftButton);
        QTRY_VERIFY(!preview.isOpen());
        // Awaited, because the request may reach the channel after the preview has closed. Exactly
        // one call is expected, which also makes first() below valid.
        QTRY_COMPARE(m_platform.channels->calls, QStringList{QStringLiteral("tavenmoor/app/openPlayStore")});
        QCOMPARE(m_platform.channels->arguments.first(),
                 (QVariantMap{{QStringLiteral("packageName"), ApiConfig::applicationId()}}));
        QCOMPARE(ApiConfig::applicationId(), QStringLiteral("com.tavenmoor.app"));
    }

    // With QB_SCREENSHOTS naming a folder: the screen as this platform shows it, light and dark.
    void screenshots()
    {
        // The case is skipped unless the variable is set, so an ordinary run writes no pictures
        // and leaves the application's theme alone.
        const QString dir = qEnvironmentVariable("QB_SCREENSHOTS");
        if (dir.isEmpty())
            QSKIP("QB_SCREENSHOTS names no folder");
        QDir().mkpath(dir);
        // Light comes first, and the condition on the skip notice depends on that order: the
        // notice appears in the first round, and expecting it again in the second would fail the
        // case.
        for (const bool dark : {false, true}) {
            // Set before the theme is built and the screen opened, so that code which asks for the
            // dark flag agrees with the palette and style sheet.
            ThemeProvider::setDarkFlag(dark);
            const QColor seed = QColor::fromRgba(0xFF2563EB);
            const AppThemeData theme = dark ? AppTheme::buildDark(seed) : AppTheme::buildLight(seed);
            qApp->setPalette(theme.toPalette());
            qApp->setStyleSheet(theme.styleSheet());
            RemoteConfigService service;
            // The skip is logged once a run: at the first of the two.
            if (!dark)
                QTest::ignoreMessage(QtDebugMsg, kSkipped);
            awaitTask(service.initialize());
            QVERIFY(open(service));
            // A few rounds of events let layout, styling and painting finish before the window is
            // grabbed.
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
            const QString suffix = dark ? QStringLiteral("_dark.png") : QStringLiteral("_light.png");
            m_navigator->window()->grab().save(QDir(dir).filePath(QStringLiteral("remote_config") + suffix));
            // Each round needs its own window, since open() overwrites m_navigator without
            // destroying the one before.
            destroyNavigator(m_navigator);
        }
        // The flag, palette and style sheet belong to the whole application and outlast the case,
        // so the light theme is put back.
        ThemeProvider::setDarkFlag(false);
        const AppThemeData light = AppTheme::buildLight(QColor::fromRgba(0xFF2563EB));
        qApp->setPalette(light.toPalette());
        qApp->setStyleSheet(light.styleSheet());
    }
};

QB_TEST_MAIN(RemoteConfigDebugTest)
#include "test_remote_config_debug.moc"
