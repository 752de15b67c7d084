// The van screen opened over the home page: both check for rejected arrivals (the home page's
// timers keep running underneath, the van screen on its own reloads), and both hand what they
// find to the one coordinator, so an alert the backend keeps listing opens once, with one sound.
#include "screens/home/fake_home_scheduler.h"
#include "screens/home/home_fixture.h"

#include "screens/transport/staff_van_screen.h"
#include "services/alert_sound_player.h"
#include "services/map_tile_config.h"
#include "support/environment.h"
#include "widgets/loading_page.h"
#include "widgets/van_alert_coordinator.h"

#include <QLabel>
#include <QSignalSpy>

using namespace qb;
using namespace qb::test;

namespace {

const QString kAlerts = QStringLiteral("/api/van/alerts");
// Every wait is for a condition; the bound is generous, for the home page's first load and the
// alert timer when the whole suite shares a busy machine.
constexpr int kWaitMs = 20000;

QStringList opened;

// The rejection dialog's stand-in: a page over the navigator, open until the user goes back.
QCoro::Task<> standInDialog(QPointer<AuthProvider>, Json alert, std::function<void()>)
{
    opened << VanAlertCoordinator::alertId(alert);
    Navigator *navigator = Navigator::instance();
    if (!navigator)
        co_return;
    auto *page = new QLabel(QStringLiteral("Van Arrival Alert"));
    page->setObjectName(QStringLiteral("vanAlertPage"));
    co_await navigator->pushWidget(page, QStringLiteral("/van-alert"));
}

} // namespace

class VanAlertsOverHomeTest : public QObject
{
    Q_OBJECT

    HomeFixture f;
    FakeHomeClock clock;

    // One check from the home page's timers (which asks nothing while a dialog is open), then
    // one reload of the van screen, each waited for to its end.
    void checkBothWays(StaffVanScreen *screen)
    {
        QSignalSpy homeChecked(f.home()->timers(), &HomeTimers::vanCheckEnded);
        clock.advance(HomeTimers::kVanCheckEveryMs);
        QTRY_VERIFY_WITH_TIMEOUT(!homeChecked.isEmpty(), kWaitMs);
        const int before = f.requestsTo(kAlerts);
        screen->staffTick();
        QTRY_VERIFY_WITH_TIMEOUT(f.requestsTo(kAlerts) > before, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->page()->isLoading(), kWaitMs);
    }

private slots:
    void init()
    {
        clock = FakeHomeClock();
        clock.install();
        VanAlertCoordinator::instance().reset();
        VanAlertCoordinator::instance().setOpener(&standInDialog);
        AlertSoundPlayer::setTiming({0, 0, 0});
        opened.clear();
        MapTileConfig::setOverride(QStringLiteral("file:///nowhere/"), QStringLiteral("file:///nowhere/"));
        f.setUpHome();
        f.backend->on("GET", QStringLiteral("/api/admin/vans"), CannedReply::json(envelope(Json::array())));
        f.backend->on("GET", QStringLiteral("/api/birthdays/today-card"), CannedReply::json(envelope(Json())));
        f.backend->on("GET", kAlerts,
                      CannedReply::json(envelope(Json::array({Json{{"confirmation_id", 7041}, {"student_name", "Aarav Sharma"}}}))));
    }
    void cleanup()
    {
        f.tearDownHome();
        FakeHomeClock::uninstall();
        VanAlertCoordinator::instance().reset();
        MapTileConfig::setOverride({}, {});
    }

    void oneAlertOpensOnce()
    {
        QVERIFY(f.openHome(roleUser("admin")));
        f.navigator->addRoute(QStringLiteral("/van"), [this](const RouteSettings &) { return VanScreen::create(*f.auth); });
        f.navigator->push(QStringLiteral("/van"));
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<StaffVanScreen *>(f.navigator->currentPage()), kWaitMs);
        auto *screen = qobject_cast<StaffVanScreen *>(f.navigator->currentPage());

        // The van screen's load finds the alert, and while it waits to show it the home page's
        // first check comes due underneath: whichever gets there first opens it.
        QTRY_VERIFY_WITH_TIMEOUT(!screen->page()->isLoading(), kWaitMs);
        QSignalSpy homeChecked(f.home()->timers(), &HomeTimers::vanCheckEnded);
        clock.advance(HomeTimers::kFirstVanCheckMs);
        QTRY_COMPARE_WITH_TIMEOUT(f.navigator->currentName(), QStringLiteral("/van-alert"), kWaitMs);
        // The home page's check asked for the alerts, or, the dialog being open, ended at once.
        QTRY_VERIFY_WITH_TIMEOUT(f.requestsTo(kAlerts) >= 2 || !homeChecked.isEmpty(), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!f.fake.sound->played.isEmpty(), kWaitMs);
        const qsizetype sounds = f.fake.sound->played.size();

        // While it is open, neither the home page's checks nor the screen's reloads open more
        // (nor do the screen's own 5-second reloads, which may come in between).
        checkBothWays(screen);
        if (QTest::currentTestFailed())
            return;

        // Closed, the backend still lists it: it never opens again.
        QVERIFY(f.navigator->pop());
        QTRY_COMPARE_WITH_TIMEOUT(f.navigator->currentName(), QStringLiteral("/van"), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!VanAlertCoordinator::instance().isShowing(), kWaitMs);
        checkBothWays(screen);
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(opened, QStringList{QStringLiteral("7041")});
        QCOMPARE(f.navigator->findChildren<QWidget *>(QStringLiteral("vanAlertPage")).size(), 0);
        QCOMPARE(f.fake.sound->played.size(), sounds);
    }
};

QB_TEST_MAIN(VanAlertsOverHomeTest)
#include "test_van_alerts_over_home.moc"
