// The hostel workspace against the loopback backend: the dashboard's figures and its failure
// panels, the width rules of tiles and cards as the list grows and shrinks, the tools opened as
// a user opens them (coming back loads nothing), one register end to end (list, add with its
// defaults, edit, who deletes, who adds) and the hostel tabs of the home screen.

#include "context/theme_provider.h"
#include "screens/home/home_screen.h"
#include "screens/home/tab_bodies.h"
#include "screens/hostel/hostel_attendance_screen.h"
#include "screens/hostel/hostel_management_screen.h"
#include "screens/hostel/hostel_workspace_screen.h"
#include "screens/hostel/hostel_registers.h"
#include "support/workspace_fixture.h"
#include "support/environment.h"
#include "widgets/loading_page.h"
#include "widgets/top_bar.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace qb;
using namespace qb::hostel;
using namespace qb::test;

namespace {

const QString kDashboard = QStringLiteral("/api/hostel/dashboard");
// A window height at which the warden's page fits at 900 wide (three cards to a row) and scrolls
// with two cards to a row.
constexpr int kFitsThreeNotTwo = 1000;

Json parsed(const char *text)
{
    return *parseJson(std::string_view(text));
}

const char *const kFigures = R"({"active_allocations":9,"occupied_beds":9,"beds":14,"available_beds":6,
  "pending_leaves":2,"open_complaints":2,"open_maintenance":"2","gate_events_today":3})";

const char *const kComplaints = R"([{"id":4,"student_id":1006,"student_name":"Ishaan Gupta","room_number":"101",
  "category":"EL","title":"Tube light flickering","details":"After 8 pm","priority":"M","status":"O"}])";

} // namespace

class HostelWorkspaceScreenTest : public QObject
{
    Q_OBJECT

    WorkspaceFixture f;

    HostelWorkspaceScreen *workspace() const
    {
        return f.navigator ? f.navigator->findChild<HostelWorkspaceScreen *>(QStringLiteral("hostelWorkspaceScreen")) : nullptr;
    }

    HostelWorkspaceScreen *open(const char *role, QSize size = QSize(1280, 720))
    {
        f.signIn(role);
        AuthProvider *auth = f.auth.get();
        if (!f.open(QStringLiteral("/hostel"), [auth] { return new HostelWorkspaceScreen(*auth, &hostelRegisters::toolPage); }, size))
            return nullptr;
        HostelWorkspaceScreen *s = workspace();
        if (!s || !QTest::qWaitFor([s] { return s->page()->state() == LoadingPage::State::content
                                               || s->page()->state() == LoadingPage::State::failed; }, 10000))
            return nullptr;
        return s;
    }

    int dashboardLoads() const { return f.requestsTo(kDashboard); }

    // Resizes the window until the list (with its scroll bar's room) is width wide.
    static bool setListWidth(HostelWorkspaceScreen *s, int width)
    {
        QWidget *window = s->window();
        const int wanted = window->width() + width - s->list()->width();
        window->resize(wanted, window->height());
        // The layouts follow the new size once its events are through.
        return QTest::qWaitFor([&] { return window->width() == wanted && s->list()->width() == width; }, 5000);
    }
    // The width the cards of a row share: the viewport less the padding.
    static int available(HostelWorkspaceScreen *s, int padding) { return s->list()->viewport()->width() - 2 * padding; }

    // The number of widgets in the first row (those at the first one's height).
    template <typename T>
    static int firstRow(const QList<T *> &widgets)
    {
        int n = 0;
        for (T *w : widgets)
            n += w->y() == widgets.first()->y();
        return n;
    }

    void serveWorkspace()
    {
        f.backend->on("GET", kDashboard, CannedReply::json(envelope(parsed(kFigures))));
        f.backend->on("GET", QStringLiteral("/api/hostel/complaints"), CannedReply::json(envelope(parsed(kComplaints))));
        f.backend->on("GET", QStringLiteral("/api/meta/students"),
                      CannedReply::json(envelope(parsed(R"([{"id":1001,"name":"Aarav Sharma"},{"id":1006,"name":"Ishaan Gupta"}])"))));
        f.backend->otherwise([](const RecordedRequest &) { return CannedReply::json(envelope(Json::array())); });
    }

    bool openTool(const QString &slug)
    {
        ToolCard *card = workspace()->findChild<ToolCard *>(QStringLiteral("toolCard_") + slug);
        if (!card)
            return false;
        click(card);
        return QTest::qWaitFor([this] { return f.navigator->currentPage() != workspace(); }, 5000);
    }

    ModuleFeatureScreen *register_() const { return qobject_cast<ModuleFeatureScreen *>(f.navigator->currentPage()); }

private slots:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    // The figures of the dashboard, the header line and, for an accountant, no tools at all.
    void figuresAndHeader()
    {
        serveWorkspace();
        HostelWorkspaceScreen *s = open("accountant");
        QVERIFY(s);
        QCOMPARE(s->topBar()->title(), QStringLiteral("Hostel Workspace"));
        QVERIFY(s->topBar()->isBackVisible());
        QStringList values;
        for (HostelMetricTile *tile : s->metricGrid()->tiles())
            values << tile->label() + QLatin1Char('=') + tile->value();
        QCOMPARE(values, (QStringList{"Occupied=9/14", "Available Beds=6", "Pending Leaves=2", "Open Issues=2",
                                      "Gate Today=3", "Absent Today=0"}));
        QCOMPARE(s->findChild<HostelHeader *>()->line(), QStringLiteral("9 active allocations • role-based access enabled"));
        QVERIFY(s->findChild<QLabel *>(QStringLiteral("toolsHeading"))->isVisible());
        QVERIFY(s->findChild<QLabel *>(QStringLiteral("toolsLine"))->isVisible());
        QVERIFY(s->toolCards().isEmpty());
        QVERIFY(!s->capabilityCard()->isVisible());
        QCOMPARE(f.backend->requests().back().header("authorization"), QByteArray("Bearer ") + f.accessToken().toUtf8());
    }

    // Refresh shows the ring in place of the page until the dashboard answers.
    void refreshReplacesThePage()
    {
        serveWorkspace();
        HostelWorkspaceScreen *s = open("hostel_warden");
        QVERIFY(s);
        CannedReply held = CannedReply::json(envelope(parsed(R"({"pending_leaves":5})")));
        held.held = true;
        f.backend->on("GET", kDashboard, held);
        click(f.find<QToolButton>(QStringLiteral("hostelRefreshButton")));
        QTRY_COMPARE(dashboardLoads(), 2);
        QCOMPARE(s->page()->state(), LoadingPage::State::loading);
        QVERIFY(f.find<QWidget>(QStringLiteral("hostelWorkspaceLoading"))->isVisible());
        QVERIFY(!s->list()->isVisible());
        f.backend->releaseHeld();
        QTRY_COMPARE(s->page()->state(), LoadingPage::State::content);
        QCOMPARE(s->metricGrid()->tiles().at(2)->value(), QStringLiteral("5"));
        QCOMPARE(s->metricGrid()->tiles().at(0)->value(), QStringLiteral("0/0"));
        // F5 is the same Refresh.
        f.backend->on("GET", kDashboard, CannedReply::json(envelope(parsed(kFigures))));
        QTest::keyClick(s->window(), Qt::Key_F5);
        QTRY_COMPARE(dashboardLoads(), 3);
        QTRY_COMPARE(s->metricGrid()->tiles().at(0)->value(), QStringLiteral("9/14"));
    }

    // No session: the failure panel at once and no request. A refused dashboard: the panel
    // without the refusal's text; "Retry" loads again.
    void failures_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("no token") << false;
        QTest::newRow("refused") << true;
    }
    void failures()
    {
        QFETCH(bool, signedIn);
        f.backend->on("GET", kDashboard, CannedReply::json(parsed(R"({"success":false,"message":"Hostel module is off"})"), 403));
        f.auth = signedIn ? f.signedIn(nullptr, false, backendUser("hostel_warden")) : f.restored();
        AuthProvider *auth = f.auth.get();
        QVERIFY(f.open(QStringLiteral("/hostel"), [auth] { return new HostelWorkspaceScreen(*auth, &hostelRegisters::toolPage); }));
        HostelWorkspaceScreen *s = workspace();
        QTRY_COMPARE(s->page()->state(), LoadingPage::State::failed);
        QWidget *panel = f.find<QWidget>(QStringLiteral("hostelWorkspaceFailure"));
        QVERIFY(panel && panel->isVisible());
        QStringList texts;
        for (QLabel *label : panel->findChildren<QLabel *>())
            texts << label->text();
        QVERIFY(texts.contains(QStringLiteral("Unable to load hostel workspace")));
        QVERIFY(texts.contains(QStringLiteral("Please check your connection and try again.")));
        QVERIFY(!texts.join(QLatin1Char(' ')).contains(QStringLiteral("Hostel module is off")));
        QVERIFY(!texts.join(QLatin1Char(' ')).contains(QStringLiteral("Please login again")));
        QCOMPARE(dashboardLoads(), signedIn ? 1 : 0);
        auto *retry = panel->findChild<QPushButton *>();
        QCOMPARE(retry->text(), QStringLiteral("Retry"));
        f.backend->on("GET", kDashboard, CannedReply::json(envelope(parsed(kFigures))));
        click(retry);
        if (signedIn) {
            QTRY_COMPARE(s->page()->state(), LoadingPage::State::content);
            QCOMPARE(dashboardLoads(), 2);
        } else {
            QTRY_VERIFY(f.find<QWidget>(QStringLiteral("hostelWorkspaceFailure")));
            QCOMPARE(dashboardLoads(), 0);
        }
    }

    // Cards three, two and one to a row at list widths 900, 899 and 559; the padding 24 from 900.
    void toolCardRows_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("perRow");
        QTest::addColumn<int>("padding");
        QTest::newRow("900") << 900 << 3 << 24;
        QTest::newRow("899") << 899 << 2 << 16;
        QTest::newRow("560") << 560 << 2 << 16;
        QTest::newRow("559") << 559 << 1 << 16;
    }
    void toolCardRows()
    {
        QFETCH(int, width);
        QFETCH(int, perRow);
        QFETCH(int, padding);
        serveWorkspace();
        HostelWorkspaceScreen *s = open("hostel_warden");
        QVERIFY(s);
        QCOMPARE(s->toolCards().size(), 11);
        QVERIFY(setListWidth(s, width));
        QTRY_COMPARE(s->toolCards().first()->width(), toolCardWidth(width, available(s, padding)));
        QCOMPARE(firstRow(s->toolCards()), perRow);
        for (ToolCard *card : s->toolCards())
            QCOMPARE(card->width(), toolCardWidth(width, available(s, padding)));
        QCOMPARE(s->toolCards().first()->mapTo(s->list()->widget(), QPoint(0, 0)).x(), padding);
        // The last card of a full row ends at the padding.
        if (perRow > 1) {
            ToolCard *last = s->toolCards().at(perRow - 1);
            const int end = last->mapTo(s->list()->widget(), QPoint(last->width(), 0)).x();
            QVERIFY(end <= s->list()->viewport()->width() - padding);
            QVERIFY(end > s->list()->viewport()->width() - padding - perRow);
        }
    }

    // Tiles 170 wide at a list width of 600; below it two to a row, filling it, with the page's
    // scroll bar or without.
    void tileWidths_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("compact");
        QTest::newRow("600") << 600 << "accountant" << false;
        QTest::newRow("599, a short page") << 599 << "accountant" << true;
        QTest::newRow("560, a long page") << 560 << "hostel_warden" << true;
    }
    void tileWidths()
    {
        QFETCH(int, width);
        QFETCH(QString, role);
        QFETCH(bool, compact);
        serveWorkspace();
        HostelWorkspaceScreen *s = open(role.toLatin1().constData());
        QVERIFY(s);
        QVERIFY(setListWidth(s, width));
        QCOMPARE(s->list()->verticalScrollBar()->isVisible(), role == QLatin1String("hostel_warden"));
        const int expected = compact ? (available(s, 16) - 10) / 2 : 170;
        QTRY_COMPARE(s->metricGrid()->tiles().first()->width(), expected);
        for (HostelMetricTile *tile : s->metricGrid()->tiles())
            QCOMPARE(tile->width(), expected);
        QCOMPARE(firstRow(s->metricGrid()->tiles()), compact ? 2 : 3);
        const QList<HostelMetricTile *> tiles = s->metricGrid()->tiles();
        QCOMPARE(tiles.at(1)->x() - tiles.at(0)->x(), expected + 10);
        // Two to a row fill it: the second ends at the padding.
        if (compact)
            QVERIFY(tiles.at(1)->mapTo(s->list()->widget(), QPoint(tiles.at(1)->width(), 0)).x() >= s->list()->viewport()->width() - 16 - 1);
    }

    // The cards of a row follow the window's width, not the way there: at 900 the same three
    // to a row after growing from 700 (where the page scrolls) as after shrinking from 1100.
    void toolCardsFollowTheWidthNotTheWayThere_data()
    {
        QTest::addColumn<int>("from");
        QTest::newRow("shrunk from 1100") << 1100;
        QTest::newRow("grown from 700") << 700;
    }
    void toolCardsFollowTheWidthNotTheWayThere()
    {
        QFETCH(int, from);
        serveWorkspace();
        // A window as high as the page with three cards to a row, lower than it with two.
        HostelWorkspaceScreen *s = open("hostel_warden", QSize(from, kFitsThreeNotTwo));
        QVERIFY(s);
        QVERIFY(setListWidth(s, from));
        QTRY_COMPARE(firstRow(s->toolCards()), from >= 900 ? 3 : 2);
        if (from < 900)
            QTRY_VERIFY(s->list()->verticalScrollBar()->isVisible());
        QVERIFY(setListWidth(s, 900));
        QTRY_COMPARE(firstRow(s->toolCards()), 3);
        QTRY_VERIFY(!s->list()->verticalScrollBar()->isVisible());
        QTRY_COMPARE(s->toolCards().first()->width(), toolCardWidth(900, available(s, 24)));
    }

    // The capability card of the mess manager and of the hostel staff.
    void capabilityCards_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<int>("tools");
        QTest::newRow("mess manager") << "mess_manager" << "Mess Manager access" << 2;
        QTest::newRow("hostel staff") << "hostel_staff" << "Hostel Staff / Maintenance access" << 1;
        QTest::newRow("security guard") << "security_guard" << "" << 2;
    }
    void capabilityCards()
    {
        QFETCH(QString, role);
        QFETCH(QString, heading);
        QFETCH(int, tools);
        serveWorkspace();
        HostelWorkspaceScreen *s = open(qPrintable(role));
        QVERIFY(s);
        QCOMPARE(s->capabilityCard()->isVisible(), !heading.isEmpty());
        QCOMPARE(s->capabilityCard()->heading(), heading);
        QCOMPARE(s->capabilityCard()->chips().size(), heading.isEmpty() ? 0 : 4);
        QCOMPARE(s->toolCards().size(), tools);
    }

    // A new session re-reads the role: the tools follow, the dashboard is not loaded again.
    void theToolsFollowTheSession()
    {
        serveWorkspace();
        HostelWorkspaceScreen *s = open("hostel_warden");
        QVERIFY(s);
        QCOMPARE(s->toolCards().size(), 11);
        f.auth->logout();
        QTRY_COMPARE(s->toolCards().size(), 7); // no user: the parent's tools
        QCOMPARE(dashboardLoads(), 1);
    }

    // Every register tool opens the module workspace with its register; "Daily Attendance" opens
    // the attendance screen and the setup the not-available page. Coming back loads nothing.
    void openingTools_data()
    {
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QString>("title");
        QTest::newRow("setup") << "setup" << "";
        QTest::newRow("attendance") << "attendance" << "";
        for (const HostelTool &tool : allTools())
            if (tool.slug && *tool.slug != QLatin1String("attendance"))
                QTest::newRow(qPrintable(*tool.slug)) << *tool.slug << hostelRegisters::featureConfig(*tool.slug)->title;
    }
    void openingTools()
    {
        QFETCH(QString, slug);
        QFETCH(QString, title);
        serveWorkspace();
        HostelWorkspaceScreen *s = open("admin");
        QVERIFY(s);
        QVERIFY(openTool(slug));
        ModuleFeatureScreen *opened = register_();
        QCOMPARE(opened != nullptr, !title.isEmpty());
        if (opened) {
            QCOMPARE(opened->config().title, title);
            QCOMPARE(opened->config().listPath, QStringLiteral("/hostel/") + slug);
            QTRY_VERIFY(f.requestsTo(QStringLiteral("/api/hostel/") + slug) >= 1);
        } else if (slug == QLatin1String("attendance")) {
            QVERIFY(qobject_cast<HostelAttendanceScreen *>(f.navigator->currentPage()));
            QCOMPARE(f.navigator->currentName(), QStringLiteral("/hostel-attendance"));
        } else {
            QVERIFY(qobject_cast<HostelManagementScreen *>(f.navigator->currentPage()));
            QCOMPARE(f.navigator->currentName(), QStringLiteral("/hostel/setup"));
        }
        QVERIFY(f.navigator->pop());
        QTRY_COMPARE(f.navigator->currentPage(), static_cast<QWidget *>(s));
        QCOMPARE(dashboardLoads(), 1);
        QCOMPARE(s->page()->state(), LoadingPage::State::content);
    }

    // The complaints register as the warden uses it: the list, a new complaint that starts with
    // "OT", "M" and "O", an edit; no delete for the warden.
    void complaintsEndToEnd()
    {
        serveWorkspace();
        f.backend->on("POST", QStringLiteral("/api/hostel/complaints"), CannedReply::json(envelope(parsed(R"({"id":5})")), 201));
        f.backend->on("PUT", QStringLiteral("/api/hostel/complaints/4"), CannedReply::json(envelope(parsed(R"({"id":4})"))));
        HostelWorkspaceScreen *s = open("hostel_warden");
        QVERIFY(s);
        QVERIFY(openTool(QStringLiteral("complaints")));
        f.screen = register_();
        QVERIFY(f.screen);
        QTRY_COMPARE(f.screen->state(), ModuleFeatureScreen::State::content);
        QCOMPARE(f.shownTitles(), QStringList{"Tube light flickering"});
        QCOMPARE(f.tile(0).subtitle, QStringLiteral("101 • After 8 pm"));

        // Add: the defaults, a student, a title.
        QToolButton *add = f.barButton(QStringLiteral("featureAdd"));
        QVERIFY(add && add->isVisible());
        click(add);
        QTRY_VERIFY(f.sheet() && f.sheet()->isVisible());
        for (const auto &[field, preset] : {std::pair{"categoryField", "OT"}, {"priorityField", "M"}, {"statusField", "O"}})
            QCOMPARE(f.shownInSheet<QLineEdit>(QString::fromLatin1(field))->text(), QString::fromLatin1(preset));
        QTRY_VERIFY(f.shownInSheet(QStringLiteral("studentIdField")) && f.shownInSheet(QStringLiteral("studentIdField"))->isEnabled());
        QVERIFY(f.choose(QStringLiteral("studentIdField"), QStringLiteral("Aarav Sharma")));
        f.shownInSheet<QLineEdit>(QStringLiteral("titleField"))->setText(QStringLiteral("Window latch broken"));
        click(f.shownInSheet(QStringLiteral("featureFormSave")));
        QTRY_COMPARE(f.requestsOf("POST", QStringLiteral("/api/hostel/complaints")).size(), 1);
        const Json sent = f.requestsOf("POST", QStringLiteral("/api/hostel/complaints")).constLast()->json();
        QCOMPARE(json::text(json::find(sent, "category")), QStringLiteral("OT"));
        QCOMPARE(json::text(json::find(sent, "priority")), QStringLiteral("M"));
        QCOMPARE(json::text(json::find(sent, "status")), QStringLiteral("O"));
        QCOMPARE(json::text(json::find(sent, "title")), QStringLiteral("Window latch broken"));
        QCOMPARE(json::text(json::find(sent, "student_id")), QStringLiteral("1001"));
        QTRY_VERIFY(!f.sheet());
        QTRY_COMPARE(f.toastText(), QStringLiteral("Hostel Complaints saved"));

        // The warden edits but never deletes.
        QTRY_COMPARE(f.screen->state(), ModuleFeatureScreen::State::content);
        QCOMPARE(f.openMenu(0), QStringList{"featureMenuEdit"});
        QVERIFY(f.chooseMenuEntry(QStringLiteral("featureMenuEdit")));
        QTRY_VERIFY(f.sheet() && f.sheet()->isVisible());
        QCOMPARE(f.shownInSheet<QLineEdit>(QStringLiteral("statusField"))->text(), QStringLiteral("O"));
        f.shownInSheet<QLineEdit>(QStringLiteral("statusField"))->setText(QStringLiteral("W"));
        click(f.shownInSheet(QStringLiteral("featureFormSave")));
        QTRY_COMPARE(f.requestsOf("PUT", QStringLiteral("/api/hostel/complaints/4")).size(), 1);
        const Json changed = f.requestsOf("PUT", QStringLiteral("/api/hostel/complaints/4")).constLast()->json();
        QCOMPARE(json::text(json::find(changed, "status")), QStringLiteral("W"));
        QCOMPARE(json::text(json::find(changed, "title")), QStringLiteral("Tube light flickering"));
    }

    // Who deletes and who adds where the workspace shows them the tool.
    void rightsOfRoles_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("slug");
        QTest::addColumn<bool>("adds");
        QTest::addColumn<QStringList>("menu");
        QTest::newRow("admin deletes") << "admin" << "complaints" << true << QStringList{"featureMenuEdit", "featureMenuDelete"};
        for (const char *slug : {"leave-requests", "complaints", "maintenance", "mess-menu"})
            QTest::newRow(qPrintable(QStringLiteral("teacher: ") + QLatin1String(slug)))
                << "teacher" << slug << false << QStringList{"featureMenuDelete"};
    }
    void rightsOfRoles()
    {
        QFETCH(QString, role);
        QFETCH(QString, slug);
        QFETCH(bool, adds);
        QFETCH(QStringList, menu);
        serveWorkspace();
        f.backend->on("GET", QStringLiteral("/api/hostel/") + slug, CannedReply::json(envelope(parsed(kComplaints))));
        HostelWorkspaceScreen *s = open(qPrintable(role));
        QVERIFY(s);
        QVERIFY(openTool(slug));
        f.screen = register_();
        QVERIFY(f.screen);
        QTRY_COMPARE(f.screen->state(), ModuleFeatureScreen::State::content);
        QCOMPARE(f.barButton(QStringLiteral("featureAdd"))->isVisible(), adds);
        QCOMPARE(f.openMenu(0), menu);
    }

    // A teacher's delete refused by the backend shows the refusal's text.
    void aRefusedDeleteShowsItsText()
    {
        serveWorkspace();
        f.backend->on("DELETE", QStringLiteral("/api/hostel/complaints/4"),
                      CannedReply::json(parsed(R"({"success":false,"message":"This action is unauthorized."})"), 403));
        HostelWorkspaceScreen *s = open("teacher");
        QVERIFY(s);
        QVERIFY(openTool(QStringLiteral("complaints")));
        f.screen = register_();
        QTRY_COMPARE(f.screen->state(), ModuleFeatureScreen::State::content);
        QCOMPARE(f.openMenu(0), QStringList{"featureMenuDelete"});
        QVERIFY(f.chooseMenuEntry(QStringLiteral("featureMenuDelete")));
        QTRY_COMPARE(f.toastText(), QStringLiteral("This action is unauthorized."));
        QCOMPARE(f.rows(), 1);
    }

    // The hostel tabs of the warden, the mess manager and the hostel staff show the workspace,
    // built when the tab is first shown, without a back button.
    void homeTabs_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("tab");
        QTest::newRow("warden: Hostel") << "hostel_warden" << 1;
        QTest::newRow("mess manager: Home") << "mess_manager" << 0;
        QTest::newRow("mess manager: Mess") << "mess_manager" << 1;
        QTest::newRow("hostel staff: Home") << "hostel_staff" << 0;
        QTest::newRow("hostel staff: Tasks") << "hostel_staff" << 1;
    }
    void homeTabs()
    {
        QFETCH(QString, role);
        QFETCH(int, tab);
        serveWorkspace();
        f.signIn(qPrintable(role));
        const std::optional<AppUser> user = f.auth->user();
        QVERIFY(user);
        const QList<HomeTab> tabs = tabsFor(user->role);
        QCOMPARE(tabs.at(tab).body.screen, TabScreen::hostelWorkspace);
        ThemeProvider theme(ThemeMode::light);
        std::unique_ptr<QWidget> body(buildTabBody(tabs.at(tab).body, *f.auth, theme));
        auto *s = qobject_cast<HostelWorkspaceScreen *>(body.get());
        QVERIFY(s);
        QVERIFY(!s->topBar()->isBackVisible());
        QVERIFY(s->topBar()->findChild<QToolButton *>(QStringLiteral("hostelRefreshButton")));
        QTRY_COMPARE(s->page()->state(), LoadingPage::State::content);
    }
};

QB_TEST_MAIN(HostelWorkspaceScreenTest)
#include "test_hostel_workspace_screen.moc"
