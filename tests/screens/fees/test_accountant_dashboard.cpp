// The accountant's dashboard against the loopback backend: "..." while a load runs (also over
// the last reply's figures), the figures of a reply, the error card in place of the grid with
// the actions and the recent list kept, the empty card of the recent list, a tool opened from
// the grid reloading the dashboard when it closes while "/fees" does not, a load overtaken by a
// newer one never shown, and the accountant's "Home" tab.
#include "screens/screen_fixture.h"

#include "context/theme_provider.h"
#include "core/dialogs.h"
#include "screens/fees/accountant_cards.h"
#include "screens/fees/accountant_dashboard_screen.h"
#include "screens/fees/accountant_tool_screen.h"
#include "screens/home/home_tabs.h"
#include "screens/home/tab_bodies.h"
#include "widgets/app_feedback.h"
#include "widgets/loading_page.h"
#include "widgets/record_list_model.h"

#include <QLabel>
#include <QToolButton>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using qb::ErrorCard;
using qb::AccountantMetricTile;

namespace {

const QString kDashboard = QStringLiteral("/api/accountant/dashboard");

// The parse result is dereferenced without a check, so text must be valid JSON.
Json parsed(const char *text)
{
    return *parseJson(std::string_view(text));
}

// The figures come in different shapes on purpose: plain numbers, a number as text ("1500.75"), a
// text that does not read as a number ("1,500") and fractions. The overdue figure is absent, and
// the second transaction has neither a title nor a payment mode.
const char *const kReply = R"({"today_collection":12500,"monthly_collection":"1500.75","pending_fees":"1,500","monthly_expenses":3150.5,
 "total_collection":982000,"unmatched_payments":2.5,
 "recent_transactions":[{"receipt_no":"GPS-RC-0232","student_name":"Aarav Sharma","title":"Tuition Fee","amount":2000,"payment_mode":"UPI"},
                        {"receipt_no":"GPS-RC-0188","student_name":"Ananya Sharma","amount":300}]})";

} // namespace

// Each test registers its own answer for the dashboard route, opens the screen with open() and
// reads the tiles, the cards and the number of loads. init() sets no default answer, so the route
// must be registered before open(), whose screen loads at once. Tests about a running load hold
// the reply and pass false to open(), then release it through the backend.
class TestAccountantDashboard : public QObject
{
    Q_OBJECT

    ScreenFixture f;

    AccountantDashboardScreen *screen() const
    {
        return f.navigator ? f.navigator->findChild<AccountantDashboardScreen *>(QStringLiteral("accountantDashboardScreen")) : nullptr;
    }

    // With waitForLoad false it returns while the first load is still running. A test that holds
    // its first reply needs this, since the wait would otherwise run out after ten seconds and
    // give null.
    AccountantDashboardScreen *open(bool waitForLoad = true)
    {
        f.auth = f.signedIn(nullptr, false, backendUser("accountant"));
        AuthProvider *auth = f.auth.get();
        if (!f.open(QStringLiteral("/accountant"), [auth] { return new AccountantDashboardScreen(*auth); }))
            return nullptr;
        for (const char *route : {"/fees", "/payroll"}) {
            const QString name = QString::fromLatin1(route);
            f.navigator->addRoute(name, [name](const RouteSettings &) { return standIn(name); });
        }
        AccountantDashboardScreen *s = screen();
        if (waitForLoad && !QTest::qWaitFor([s] { return !s->isLoading(); }, 10000))
            return nullptr;
        return s;
    }

    // Joins label and value as "Today=Rs 12500", so one comparison checks the order, the labels
    // and the figures of the tiles together.
    static QStringList values(AccountantDashboardScreen *s)
    {
        QStringList out;
        for (AccountantMetricTile *tile : s->metricTiles())
            out << tile->metric().label + QLatin1Char('=') + tile->value();
        return out;
    }

    int loads() const { return f.requestsTo(kDashboard); }

private slots:
    void init()
    {
        f.setUp();
        AppFeedback::setToastDuration(60000);
        Dialogs::reset();
    }
    void cleanup() { f.tearDown(); }

    // The figures as the reply gives them, "..." meanwhile; the recent list under them.
    void figuresAndTheirLoading()
    {
        CannedReply held = CannedReply::json(envelope(parsed(kReply)));
        held.held = true;
        f.backend->on("GET", kDashboard, held);
        AccountantDashboardScreen *s = open(false);
        QVERIFY(s);
        // The request must have reached the backend before releaseHeld() below, or there would be
        // no held reply to let go.
        QVERIFY(f.backend->waitForRequests(1));
        QVERIFY(s->isLoading());
        for (AccountantMetricTile *tile : s->metricTiles())
            QCOMPARE(tile->value(), QStringLiteral("..."));
        QVERIFY(f.find<QWidget>(QStringLiteral("recentEmpty"))->isVisible());
        f.backend->releaseHeld();
        QTRY_VERIFY(!s->isLoading());
        // Figures are rounded to whole numbers: "1500.75" gives 1501, 3150.5 gives 3151 and 2.5
        // gives 3. "1,500" and the absent overdue figure both show as 0, and "Unmatched" is a
        // count without "Rs".
        QCOMPARE(values(s), (QStringList{"Today=Rs 12500", "This Month=Rs 1501", "Pending Fees=Rs 0", "Expenses=Rs 3151",
                                         "Overdue=Rs 0", "Total Collection=Rs 982000", "Unmatched=3"}));
        QCOMPARE(s->recentList()->records()->rowCount(), 2);
        QVERIFY(s->recentList()->isVisible());
        QVERIFY(!f.find<QWidget>(QStringLiteral("recentEmpty"))->isVisible());
        // No status menus on the dashboard's cards.
        QVERIFY(s->recentList()->partPoint(0, AccountRecordCard::Part::menu).isNull());

        // A refresh shows "..." over the figures of the last reply until it answers.
        f.backend->on("GET", kDashboard, held);
        click(f.find<QToolButton>(QStringLiteral("refreshButton")));
        QTRY_COMPARE(loads(), 2);
        QVERIFY(s->isLoading());
        QCOMPARE(s->metricTiles().first()->value(), QStringLiteral("..."));
        // Only the tiles go back to "..." during a refresh; the recent list keeps its two records.
        QCOMPARE(s->recentList()->records()->rowCount(), 2);
        f.backend->releaseHeld();
        QTRY_COMPARE(s->metricTiles().first()->value(), QStringLiteral("Rs 12500"));
    }

    // A failed load replaces the grid with the error card; the actions and the recent list of
    // the last good reply stay. "Retry" loads again.
    void theErrorCardReplacesTheGrid()
    {
        f.backend->on("GET", kDashboard, CannedReply::json(envelope(parsed(kReply))));
        AccountantDashboardScreen *s = open();
        QVERIFY(s);
        // Replaces the good answer only after the first load, so there are figures and a recent
        // list that the failure could wipe out.
        f.backend->on("GET", kDashboard, CannedReply::json(parsed(R"({"success":false,"message":"Unable to load data"})"), 500));
        s->refreshAction()->trigger();
        QTRY_VERIFY(s->errorText().has_value());
        QCOMPARE(*s->errorText(), QStringLiteral("Unable to load data"));
        auto *card = f.find<ErrorCard>(QStringLiteral("errorCard"));
        QVERIFY(card && card->isVisible());
        QCOMPARE(card->message(), QStringLiteral("Unable to load data"));
        QVERIFY(!f.find<QWidget>(QStringLiteral("metricGrid"))->isVisible());
        QVERIFY(f.find<QWidget>(QStringLiteral("actionGrid"))->isVisible());
        QCOMPARE(s->actionTiles().size(), 7);
        QVERIFY(s->recentList()->isVisible());
        QCOMPARE(s->recentList()->records()->rowCount(), 2);

        f.backend->on("GET", kDashboard, CannedReply::json(envelope(parsed(R"({"today_collection":5})"))));
        click(card->findChild<QWidget *>(QStringLiteral("errorCardRetry")));
        QTRY_VERIFY(!s->errorText() && !s->isLoading());
        QVERIFY(f.find<QWidget>(QStringLiteral("metricGrid"))->isVisible());
        QVERIFY(!card->isVisible());
        QCOMPARE(s->metricTiles().first()->value(), QStringLiteral("Rs 5"));
        // The three loads are the first one, the failed refresh and the retry.
        QCOMPARE(loads(), 3);
    }

    // In every row the recent list has no usable entry: the key is missing, null, a map in place
    // of a list, or a list without a single map. All must end in the empty card.
    void theRecentListsEmptyCard_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::newRow("absent") << R"({"today_collection":1})";
        QTest::newRow("null") << R"({"recent_transactions":null})";
        QTest::newRow("a map") << R"({"recent_transactions":{"0":{"student_name":"x"}}})";
        QTest::newRow("no maps in it") << R"({"recent_transactions":[1,"two",null]})";
    }
    void theRecentListsEmptyCard()
    {
        QFETCH(QString, reply);
        f.backend->on("GET", kDashboard, CannedReply::json(envelope(*parseJson(reply.toUtf8()))));
        AccountantDashboardScreen *s = open();
        QVERIFY(s);
        auto *empty = f.find<QWidget>(QStringLiteral("recentEmpty"));
        QVERIFY(empty->isVisible());
        QCOMPARE(f.find<QLabel>(QStringLiteral("recentEmptyText"))->text(), QStringLiteral("No transactions yet"));
        QVERIFY(!s->recentList()->isVisible());
    }

    // Closing a tool opened from the grid loads the dashboard again; returning from "/fees"
    // or "/payroll" does not.
    void closingAToolReloads_data()
    {
        // The tool is both the end of the tile's object name ("action_expenses") and, for the rows
        // that reload, the kind of the screen that opens. The page is the route it opens under.
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("reloads");
        QTest::newRow("expenses") << "expenses" << "/accountant-expenses" << true;
        QTest::newRow("cash closing") << "cash-closings" << "/accountant-cash-closing" << true;
        QTest::newRow("reports") << "reports" << "/accountant-reports" << true;
        QTest::newRow("collect fee") << "fees" << "/fees" << false;
        QTest::newRow("payroll") << "payroll" << "/payroll" << false;
    }
    void closingAToolReloads()
    {
        QFETCH(QString, tool);
        QFETCH(QString, page);
        QFETCH(bool, reloads);
        f.backend->on("GET", kDashboard, CannedReply::json(envelope(parsed(kReply))));
        // Answers whatever the opened tool requests with an empty list, so its load can end and
        // the test need not know its routes.
        f.backend->otherwise([](const RecordedRequest &) { return CannedReply::json(envelope(Json::array())); });
        AccountantDashboardScreen *s = open();
        QVERIFY(s);
        QWidget *tile = f.find<QWidget>(QStringLiteral("action_") + tool);
        QVERIFY(tile);
        click(tile);
        QTRY_COMPARE(f.pages(), (QStringList{"/accountant", page}));
        if (reloads) {
            auto *toolScreen = qobject_cast<AccountantToolScreen *>(f.navigator->currentPage());
            QVERIFY(toolScreen);
            QCOMPARE(toolScreen->kind().kind, tool);
            // The tool's own load ends before it is closed, so none of its requests is still on
            // the way when the dashboard loads are counted.
            QTRY_VERIFY(!toolScreen->page()->isLoading());
            click(toolScreen->findChild<QToolButton *>(QStringLiteral("backButton")));
        } else {
            QVERIFY(f.navigator->pop());
        }
        QTRY_COMPARE(f.pages(), QStringList{"/accountant"});
        if (reloads) {
            QTRY_COMPARE(loads(), 2);
        } else {
            // What goes out next is the refresh, not a reload on return.
            const int before = f.backend->count();
            s->refreshAction()->trigger();
            QTRY_COMPARE(loads(), 2);
            QCOMPARE(f.backend->count(), before + 1);
        }
        QTRY_VERIFY(!s->isLoading());
    }

    // A load overtaken by a newer one is dropped, whichever answers last.
    void anOvertakenLoadIsNeverShown()
    {
        int served = 0;
        f.backend->on("GET", kDashboard, [&served](const RecordedRequest &) {
            ++served;
            CannedReply reply = CannedReply::json(envelope(served == 1 ? parsed(R"({"today_collection":111})")
                                                                       : parsed(R"({"today_collection":222})")));
            // Only the first answer, 111, is held. The second, 222, comes back at once and so
            // overtakes it.
            reply.held = served == 1;
            return reply;
        });
        AccountantDashboardScreen *s = open(false);
        QVERIFY(s);
        // The first request has to arrive before the refresh is triggered, as the handler tells
        // the two loads apart by the order in which they reach it.
        QVERIFY(f.backend->waitForRequests(1));
        QSignalSpy dropped(s, &AccountantDashboardScreen::staleLoadDropped);
        s->refreshAction()->trigger();
        // Loading ends with the newer answer although the older one is still held.
        QTRY_VERIFY(!s->isLoading());
        QCOMPARE(s->metricTiles().first()->value(), QStringLiteral("Rs 222"));
        QCOMPARE(f.backend->releaseHeld(), 1);
        // The signal shows that the late answer has reached the screen. Without this wait the
        // check for 222 could pass merely because 111 had not arrived yet.
        QTRY_COMPARE(dropped.count(), 1);
        QCOMPARE(s->metricTiles().first()->value(), QStringLiteral("Rs 222"));
        QVERIFY(!s->isLoading());
    }

    // The accountant's "Home" tab is the dashboard, without a way back.
    void theHomeTabIsTheDashboard()
    {
        f.backend->on("GET", kDashboard, CannedReply::json(envelope(parsed(kReply))));
        f.auth = f.signedIn(nullptr, false, backendUser("accountant"));
        // Declared before body, so the theme is destroyed after the widget that was built with it.
        ThemeProvider theme(ThemeMode::light);
        const QList<HomeTab> tabs = tabsFor(UserRole::accountant);
        std::unique_ptr<QWidget> body(buildTabBody(tabs.at(0).body, *f.auth, theme));
        auto *dashboard = qobject_cast<AccountantDashboardScreen *>(body.get());
        QVERIFY(dashboard);
        // The body is never shown here, so isVisible() would be false for any of its children.
        // isHidden() tells whether the button itself was hidden.
        QVERIFY(dashboard->findChild<QToolButton *>(QStringLiteral("backButton"))->isHidden());
        QTRY_VERIFY(!dashboard->isLoading());
        QCOMPARE(dashboard->metricTiles().first()->value(), QStringLiteral("Rs 12500"));
    }
};

QTEST_MAIN(TestAccountantDashboard)
#include "test_accountant_dashboard.moc"
