// The home page's timers on a fake clock: the van-rejection check at 500 ms and then every
// 5 seconds for the roles that receive alerts, one alert at a time and each once per page, the
// birthday prompt once a day per user and student, and the work done on a return to the
// foreground.
#include "screens/home/home_fixture.h"

#include "core/overlay.h"
#include "platform/app_lifecycle.h"
#include "screens/documents/birthday_card_screen.h"
#include "screens/home/fake_home_scheduler.h"
#include "services/alert_sound_player.h"
#include "support/await.h"
#include "support/environment.h"
#include "screens/transport/van_screen.h"
#include "widgets/van_alert_coordinator.h"
#include "widgets/van_rejection_alert_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

using namespace qb;
using namespace qb::test;

namespace {

// The alert sound starts, then restarts once from the beginning.
constexpr int kPlaysPerSound = 2;
const QString kAlerts = QStringLiteral("/api/van/alerts");
const QString kBirthday = QStringLiteral("/api/birthdays/today-card");

// Builds one alert of the reply. The id parameter covers three different cases: a discarded value
// leaves confirmation_id out, Json() sends it as null, and "" sends an empty text.
// alertsWithoutAnIdAreNeverShown() needs all three.
Json alert(const Json &id, const char *student = "Aarav Sharma")
{
    Json a = Json{{"student_name", student}, {"stop_name", "Sector 14"}};
    if (!id.is_discarded())
        a["confirmation_id"] = id;
    return a;
}

// The ids of the alerts handed to resendingDialog() and closingDialog(), in the order of opening.
// It stands at file scope because the openers are free functions without access to the test
// object, and init() clears it so that one test's ids do not count in the next.
QStringList opened;

// A dialog that resends at once and closes.
QCoro::Task<> resendingDialog(QPointer<AuthProvider>, Json a, std::function<void()> onResent)
{
    // The id is noted before onResent() runs, so the list shows the opening itself and does not
    // depend on what the callback does.
    opened << VanAlertCoordinator::alertId(a);
    onResent();
    co_return;
}

// A dialog that the user closes at once.
QCoro::Task<> closingDialog(QPointer<AuthProvider>, Json a, std::function<void()>)
{
    // The callback is left unnamed and uncalled: this is a dialog closed without a resend, so the
    // alert stays marked as shown.
    opened << VanAlertCoordinator::alertId(a);
    co_return;
}

// The rejection dialog's stand-in: a page with the alert, open until the user closes it.
QCoro::Task<> standInDialog(QPointer<AuthProvider>, Json a, std::function<void()>)
{
    // Without a navigator there is nowhere to put a page, and the task ends at once as if the
    // dialog had been closed.
    Navigator *navigator = Navigator::instance();
    if (!navigator)
        co_return;
    auto *page = new QLabel(QStringLiteral("Van Arrival Alert"));
    page->setObjectName(QStringLiteral("vanAlertPage"));
    // The whole alert travels on the page as JSON text, so that alertShown() can read the id back
    // with its JSON type.
    page->setProperty("alert", QString::fromStdString(dumpJson(a)));
    co_await navigator->pushWidget(page, QStringLiteral("/van-alert"));
}

} // namespace

// Each test sets the backend's replies and, where needed, the coordinator's opener, then opens the
// home page and moves the fake clock by hand. That order matters, because the page may ask as soon
// as the clock moves. The replies still arrive through the real event loop, so results are awaited
// with QTRY macros, and a "nothing happened" check comes after a wait for a signal or count that
// proves the work has ended.
class HomeTimersTest : public QObject
{
    Q_OBJECT

    HomeFixture f;
    FakeHomeClock clock;

    // Opens the home page signed in with the given role, and returns null when it does not open,
    // so callers verify the result before using it. No fake time passes here: the first van check
    // still lies 500 ms ahead.
    HomeScreen *openAs(const char *role)
    {
        if (!f.openHome(roleUser(role)))
            return nullptr;
        return f.home();
    }

    // The alert pages open on the navigator (the rejection dialog's stand-in).
    QList<QWidget *> alertPages() const
    {
        QList<QWidget *> pages;
        for (QWidget *page : f.navigator->findChildren<QWidget *>(QStringLiteral("vanAlertPage")))
            pages << page;
        return pages;
    }
    // The id of the last alert page found, as dumped JSON, or an empty string when none is open.
    // The dump keeps number and text apart: 7041 reads as 7041, while the text "7042" reads with
    // its quotes.
    QString alertShown() const
    {
        const QList<QWidget *> pages = alertPages();
        if (pages.isEmpty())
            return {};
        return QString::fromStdString(Json::parse(pages.last()->property("alert").toString().toStdString())["confirmation_id"].dump());
    }

private slots:
    void init()
    {
        clock = FakeHomeClock();
        clock.install();
        VanAlertCoordinator::instance().reset();
        AlertSoundPlayer::setTiming({0, 0, 0});
        opened.clear();
        f.setUpHome();
        // By default there are no alerts and no birthday card, so neither dialog can appear in a
        // test about something else. A test that wants one registers its own reply for the same
        // path before it opens the page.
        f.backend->on("GET", kAlerts, CannedReply::json(envelope(Json::array())));
        f.backend->on("GET", kBirthday, CannedReply::json(envelope(Json())));
    }
    // The page is torn down first, while the fake clock is still installed, so its timers never
    // run against another clock. The coordinator is reset last, once no page can hand it an alert.
    void cleanup()
    {
        f.tearDownHome();
        FakeHomeClock::uninstall();
        VanAlertCoordinator::instance().reset();
    }

    // The first check 500 ms after the first showing, then every 5 seconds from the showing.
    void vanChecksFollowTheClock_data()
    {
        QTest::addColumn<QList<int>>("steps");
        QTest::addColumn<QList<int>>("requests");
        // The steps add up to 499, 500, 4999, 5000 and 10000 ms. The second check comes at 5000
        // and not at 5500, because the 5-second period counts from the showing and not from the
        // first check.
        QTest::newRow("500 ms, then every 5 s") << QList<int>{499, 1, 4499, 1, 5000} << QList<int>{0, 1, 1, 2, 3};
        // Advancing 20000 ms in one go must run every tick on the way: 500, 5000, 10000, 15000 and
        // 20000 make 5 requests.
        QTest::newRow("a long wait catches up") << QList<int>{20000} << QList<int>{5};
    }
    void vanChecksFollowTheClock()
    {
        QFETCH(QList<int>, steps);
        QFETCH(QList<int>, requests);
        QVERIFY(openAs("teacher"));
        // The expected numbers are totals since the page opened, not requests per step, so a
        // surplus request in one step also upsets the steps after it.
        for (int i = 0; i < steps.size(); ++i) {
            clock.advance(steps.at(i));
            QTRY_COMPARE_WITH_TIMEOUT(f.requestsTo(kAlerts), requests.at(i), 10000);
        }
    }

    // Every role is listed with whether it asks the server. The roles that do not ask are as
    // important as the others, since their checks must stay silent on every tick.
    void onlyTheReceivingRolesAskForAlerts_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("asks");
        QTest::newRow("admin") << "admin" << true;
        QTest::newRow("super admin") << "super_admin" << true;
        QTest::newRow("receptionist") << "receptionist" << true;
        QTest::newRow("teacher") << "teacher" << true;
        QTest::newRow("parent") << "parent" << false;
        QTest::newRow("accountant") << "accountant" << false;
        QTest::newRow("librarian") << "librarian" << false;
    }
    void onlyTheReceivingRolesAskForAlerts()
    {
        QFETCH(QString, role);
        QFETCH(bool, asks);
        HomeScreen *home = openAs(role.toLatin1().constData());
        QVERIFY(home);
        // vanCheckEnded is emitted for each check, even when the role does not ask. Waiting for
        // the three checks at 500, 5000 and 10000 ms is what gives the expected 0 requests a
        // meaning: the checks have run and sent nothing.
        QSignalSpy ended(home->timers(), &HomeTimers::vanCheckEnded);
        clock.advance(10000);
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 3, 10000);
        QCOMPARE(f.requestsTo(kAlerts), asks ? 3 : 0);
    }

    void alertsWithoutAnIdAreNeverShown()
    {
        VanAlertCoordinator::instance().setOpener(&standInDialog);
        f.backend->on("GET", kAlerts,
                      CannedReply::json(envelope(Json::array({alert(Json::value_t::discarded), alert(Json()), alert(""),
                                                              alert(Json::value_t::discarded, "Ira")}))));
        HomeScreen *home = openAs("admin");
        QVERIFY(home);
        QSignalSpy ended(home->timers(), &HomeTimers::vanCheckEnded);
        // Moves past the ticks at 500, 5000 and 10000 ms. All three ask the server, since an alert
        // without an id opens nothing that would hold back the next check.
        clock.advance(10500);
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 3, 10000);
        QCOMPARE(f.requestsTo(kAlerts), 3);
        QCOMPARE(alertPages().size(), 0);
        QCOMPARE(f.fake.sound->played.size(), 0);
    }

    // The first opens with a sound; the second opens at the tick after the first is closed;
    // closing it does not bring the first back.
    void twoAlertsOpenOneAfterTheOther()
    {
        // One id is a number and the other a text, so the test also covers both JSON types the
        // server may send for an id.
        VanAlertCoordinator::instance().setOpener(&standInDialog);
        f.backend->on("GET", kAlerts, CannedReply::json(envelope(Json::array({alert(7041), alert("7042", "Ira")}))));
        QVERIFY(openAs("receptionist"));
        clock.advance(500);
        QTRY_COMPARE_WITH_TIMEOUT(alertShown(), QStringLiteral("7041"), 10000);
        QTRY_COMPARE(f.fake.sound->played.size(), kPlaysPerSound);
        // While it is open, the checks stop before asking.
        clock.advance(10000);
        // The clock now stands at 10500 ms. The ticks at 5000 and 10000 passed while the first
        // alert was open, so the request count is still the 1 from the check at 500 ms.
        QCOMPARE(alertPages().size(), 1);
        QCOMPARE(f.requestsTo(kAlerts), 1);

        QVERIFY(f.navigator->pop());
        QTRY_COMPARE(alertPages().size(), 0);
        // Moves from 10500 to 15500 ms, over the tick at 15000. That check receives both alerts
        // again, skips 7041 as already shown and opens 7042.
        clock.advance(5000);
        QTRY_COMPARE_WITH_TIMEOUT(alertShown(), QStringLiteral("\"7042\""), 10000);
        QTRY_COMPARE(f.fake.sound->played.size(), 2 * kPlaysPerSound);

        // The spy starts while the second dialog is open. The check that opened it ends only when
        // the dialog closes, so its signal is still to come and has to be counted below.
        QSignalSpy ended(f.home()->timers(), &HomeTimers::vanCheckEnded);
        QVERIFY(f.navigator->pop());
        QTRY_COMPARE(alertPages().size(), 0);
        clock.advance(5000);
        QTRY_VERIFY_WITH_TIMEOUT(ended.count() >= 2, 10000); // the second dialog's check, then this one
        // The three requests are those of the ticks at 500, 15000 and 20000 ms. The last one got
        // both alerts and opened neither, so no page and no further sound may follow.
        QCOMPARE(f.requestsTo(kAlerts), 3);
        QCOMPARE(alertPages().size(), 0);
        QCOMPARE(f.fake.sound->played.size(), 2 * kPlaysPerSound);
    }

    // The check opens the rejection dialog itself through the coordinator, with one ring; with
    // the van screen open over the home page (it checks the same alerts) it still opens once.
    void anAlertOpensTheRejectionDialogOnce_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("vanScreenOver");
        QTest::newRow("admin") << "admin" << false;
        QTest::newRow("teacher") << "teacher" << false;
        QTest::newRow("receptionist") << "receptionist" << false;
        QTest::newRow("admin, van screen over home") << "admin" << true;
    }
    void anAlertOpensTheRejectionDialogOnce()
    {
        QFETCH(QString, role);
        QFETCH(bool, vanScreenOver);
        f.backend->on("GET", kAlerts, CannedReply::json(envelope(Json::array({alert(7041)}))));
        f.backend->on("GET", QStringLiteral("/api/admin/vans"), CannedReply::json(envelope(Json::array())));
        HomeScreen *home = openAs(role.toLatin1().constData());
        QVERIFY(home);
        // The push is launched and not awaited, because its task lasts until the van screen is
        // closed and the test would wait there without end.
        if (vanScreenOver)
            launch(f.navigator->pushWidget(VanScreen::create(*f.auth), QStringLiteral("/van")));
        QSignalSpy alertOpened(&VanAlertCoordinator::instance(), &VanAlertCoordinator::alertOpened);
        clock.advance(500);
        // Searches anew on each call, so the QTRY macros see dialogs appear and go, and no pointer
        // to a deleted dialog is kept.
        const auto dialogs = [this] { return f.navigator->findChildren<VanRejectionAlertDialog *>(); };
        QTRY_COMPARE_WITH_TIMEOUT(dialogs().size(), 1, 10000);
        QCOMPARE(dialogs().constFirst()->findChild<QLabel *>(QStringLiteral("vanAlertTitle"))->text(), QStringLiteral("Van Arrival Rejected!"));
        // The reply holds the number 7041, but the coordinator keeps ids as text, so the lookup is
        // by "7041".
        QVERIFY(VanAlertCoordinator::instance().wasShown(QStringLiteral("7041")));
        // Further checks of both find it open.
        QSignalSpy ended(home->timers(), &HomeTimers::vanCheckEnded);
        clock.advance(5000);
        QTRY_VERIFY_WITH_TIMEOUT(ended.count() >= 1, 10000);
        // A request for the van list shows that the van screen is really at work; without this
        // wait the row could pass before that screen had done anything.
        if (vanScreenOver)
            QTRY_VERIFY_WITH_TIMEOUT(f.requestsTo(QStringLiteral("/api/admin/vans")) >= 1, 10000);
        QCOMPARE(dialogs().size(), 1);
        QCOMPARE(alertOpened.count(), 1);
        QTRY_COMPARE(f.fake.sound->played.size(), kPlaysPerSound);
        auto *dismiss = dialogs().constFirst()->findChild<QPushButton *>(QStringLiteral("vanAlertDismiss"));
        QVERIFY(dismiss);
        dismiss->click();
        // The dialog's task must end before cleanup() resets the coordinator, so the test waits
        // for both the coordinator and the widget.
        QTRY_VERIFY(!VanAlertCoordinator::instance().isShowing());
        QTRY_COMPARE(dialogs().size(), 0);
    }

    // After a resend the same alert opens again at a later check; without one it does not.
    void aResentAlertComesBack_data()
    {
        // Both rows run three checks on the same alert. With a resend each check opens it again,
        // giving three ids; without one only the first check does.
        QTest::addColumn<bool>("resend");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("resent") << true << QStringList{"7041", "7041", "7041"};
        QTest::newRow("closed") << false << QStringList{"7041"};
    }
    void aResentAlertComesBack()
    {
        QFETCH(bool, resend);
        QFETCH(QStringList, shown);
        VanAlertCoordinator::instance().setOpener(resend ? &resendingDialog : &closingDialog);
        f.backend->on("GET", kAlerts, CannedReply::json(envelope(Json::array({alert(7041)}))));
        QVERIFY(openAs("teacher"));
        for (int tick = 1; tick <= 3; ++tick) {
            // The clock reaches 500, 5500 and 10500 ms, so each round holds exactly one tick: 500,
            // 5000 or 10000.
            clock.advance(tick == 1 ? 500 : 5000);
            QTRY_COMPARE_WITH_TIMEOUT(f.requestsTo(kAlerts), tick, 10000);
            // The next tick would stop before asking if a dialog still counted as open, and the
            // request total would then fall behind the tick number.
            QTRY_VERIFY(!VanAlertCoordinator::instance().isShowing());
        }
        QTRY_COMPARE(opened, shown);
    }

    // Two checks that both fetched before a dialog opened: only the first opens one and rings.
    void twoChecksInFlightOpenOneDialog()
    {
        // The checks are called directly and the clock stays at 0, so no tick adds a request. Both
        // are launched, since awaiting the first would last until its dialog closes and the second
        // would then not overlap it. Two requests prove that both passed the test for an open
        // dialog before one opened.
        VanAlertCoordinator::instance().setOpener(&standInDialog);
        f.backend->on("GET", kAlerts, CannedReply::json(envelope(Json::array({alert(9)}))));
        HomeScreen *home = openAs("admin");
        QVERIFY(home);
        launch(home->timers()->checkVanRejectionAlerts());
        launch(home->timers()->checkVanRejectionAlerts());
        QTRY_COMPARE_WITH_TIMEOUT(f.requestsTo(kAlerts), 2, 10000);
        QTRY_COMPARE(alertPages().size(), 1);
        QTRY_COMPARE(f.fake.sound->played.size(), kPlaysPerSound);
        QVERIFY(f.navigator->pop());
        QTRY_VERIFY(!VanAlertCoordinator::instance().isShowing());
        // Compared again after the close, to show that the losing check did not ring once the
        // coordinator was free.
        QCOMPARE(f.fake.sound->played.size(), kPlaysPerSound);
    }

    void resumingChecksAlertsAndRefreshesTheProfile()
    {
        AppLifecycle lifecycle;
        HomeScreen *home = openAs("teacher");
        QVERIFY(home);
        home->setLifecycle(&lifecycle);
        clock.advance(0); // the first frame's profile refresh
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/profile")), 1);
        // The first refresh has to be over before the app resumes, so that the resume does not
        // meet one still under way and the second request is clearly its own.
        QTRY_VERIFY(!home->timers()->refreshingProfile());
        lifecycle.report(AppLifecycle::State::resumed);
        // The clock has not left 0, so the check due at 500 ms has not run and this request can
        // only come from the resume.
        QTRY_COMPARE(f.requestsTo(kAlerts), 1);
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/profile")), 2);
    }

    // The prompt shows once per day, user and student; the mark is written before it opens.
    void birthdayPrompt_data()
    {
        // markedBefore is a preference set before the page opens, key is the mark expected
        // afterwards, and text is the prompt's wording, empty when no prompt may show. A key joins
        // the user id, the student id and the fake clock's day, so yesterday's mark does not hold
        // back today's prompt.
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("markedBefore");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        const QString text = QStringLiteral("Today is Ira birthday. Open the birthday card to download or share it.");
        QTest::newRow("first today") << R"({"student_id":"s2","student_name":"Ira"})" << ""
                                     << "birthday_card_seen_7_s2_2026_12_17" << text;
        QTest::newRow("seen yesterday") << R"({"student_id":"s2","student_name":"Ira"})"
                                        << "birthday_card_seen_7_s2_2026_12_16" << "birthday_card_seen_7_s2_2026_12_17" << text;
        QTest::newRow("seen today") << R"({"student_id":"s2","student_name":"Ira"})"
                                    << "birthday_card_seen_7_s2_2026_12_17" << "birthday_card_seen_7_s2_2026_12_17" << "";
        // A card without fields still prompts: "student" takes the place of the id in the key, and
        // "the student" that of the name in the text.
        QTest::newRow("no student id, no name")
            << "{}" << "" << "birthday_card_seen_7_student_2026_12_17"
            << "Today is the student birthday. Open the birthday card to download or share it.";
        QTest::newRow("no card today") << "null" << "" << "" << "";
    }
    void birthdayPrompt()
    {
        QFETCH(QString, card);
        QFETCH(QString, markedBefore);
        QFETCH(QString, key);
        QFETCH(QString, text);
        f.backend->on("GET", kBirthday, CannedReply::json(envelope(Json::parse(card.toStdString()))));
        // The mark must be in place before the page opens, because the check reads it during the
        // first frame's work.
        if (!markedBefore.isEmpty())
            f.fake.preferences->values.insert(markedBefore, true);
        HomeScreen *home = openAs("parent");
        QVERIFY(home);
        QSignalSpy prompts(home->timers(), &HomeTimers::birthdayPromptShown);
        QSignalSpy ended(home->timers(), &HomeTimers::birthdayCheckEnded);
        // Advancing by 0 runs the work due at the first frame without letting any time pass, so no
        // van check mixes in.
        clock.advance(0);
        QTRY_VERIFY_WITH_TIMEOUT(ended.count() >= 1, 10000);
        // It runs once per page: another check ends at once, without a request.
        awaitTask(home->timers()->checkBirthdayCard());
        QCOMPARE(f.requestsTo(kBirthday), 1);
        if (text.isEmpty()) {
            // birthdayCheckEnded has already arrived, so a count of 0 means that the check decided
            // against a prompt and not that it is still waiting.
            QCOMPARE(prompts.count(), 0);
            QVERIFY(!f.navigator->findChild<QWidget *>(QStringLiteral("birthdayPrompt")));
            if (key.isEmpty()) {
                // No birthday is marked as shown: the one preference is the signed-in session's.
                QCOMPARE(f.fake.preferences->values.keys(), QStringList{kSessionKeptKey});
            }
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(prompts.count(), 1, 10000);
        QCOMPARE(f.fake.preferences->values.value(key), QVariant(true));
        auto *prompt = f.navigator->findChild<QWidget *>(QStringLiteral("birthdayPrompt"));
        QVERIFY(prompt);
        QCOMPARE(prompt->findChild<QLabel *>(QStringLiteral("birthdayPromptTitle"))->text(), QStringLiteral("Birthday wishes"));
        QCOMPARE(prompt->findChild<QLabel *>(QStringLiteral("birthdayPromptText"))->text(), text);
    }

    // "Open Card" closes the prompt and opens the birthday card with the card already loaded (no
    // further request); "Later" only closes.
    void birthdayPromptButtons_data()
    {
        // page is the name of the route expected on top after the click: the card's page for "Open
        // Card", and the unchanged home page for "Later".
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("page");
        QTest::newRow("Open Card") << "birthdayPromptOpen" << "/birthday-card";
        QTest::newRow("Later") << "birthdayPromptLater" << "/home";
    }
    void birthdayPromptButtons()
    {
        QFETCH(QString, button);
        QFETCH(QString, page);
        f.backend->on("GET", kBirthday, CannedReply::json(envelope(Json{{"student_id", "s2"}, {"student_name", "Ira"}})));
        HomeScreen *home = openAs("parent");
        QVERIFY(home);
        clock.advance(0);
        QTRY_VERIFY_WITH_TIMEOUT(f.navigator->findChild<QPushButton *>(button), 10000);
        // The button exists before it is on screen, so the test waits for it to be visible before
        // clicking.
        QTRY_VERIFY(f.navigator->findChild<QPushButton *>(button)->isVisible());
        click(f.navigator->findChild<QPushButton *>(button));
        QTRY_VERIFY(!f.navigator->overlay()->hasModal());
        QTRY_COMPARE(f.navigator->currentName(), page);
        auto *card = qobject_cast<BirthdayCardScreen *>(f.navigator->currentPage());
        // The type of the page is checked along with its name, and for "Later" the cast must give
        // null.
        QCOMPARE(card != nullptr, button == u"birthdayPromptOpen");
        if (card) {
            // The card view is built some time after the page opens, so it is awaited before its
            // content is read.
            QTRY_VERIFY(card->cardView());
            QCOMPARE(card->cardView()->content().studentName, QStringLiteral("Ira"));
        }
        // The single request is the home page's own check. A second one would mean that the
        // birthday page had loaded the card again.
        QCOMPARE(f.requestsTo(kBirthday), 1);
    }
};

// The moc include after this line is needed because the Q_OBJECT class is defined in a .cpp file.
QB_TEST_MAIN(HomeTimersTest)
#include "test_home_timers.moc"
