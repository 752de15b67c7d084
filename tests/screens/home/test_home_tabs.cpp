// The home screen's tabs for every role, the sidebar and the bottom bar, the breakpoint between
// them, the reuse of a body shared by two tabs, the keyboard, and the page without a user.
#include "core/app_theme.h"
#include "screens/home/home_fixture.h"

#include "screens/home/library_tools_tab.h"
#include "screens/library/library_desk_screen.h"
#include "screens/home/tab_bodies.h"
#include "screens/hostel/hostel_workspace_screen.h"
#include "widgets/top_bar.h"
#include "support/environment.h"
#include "widgets/elided_label.h"

#include <QSignalSpy>
#include <QToolButton>

using namespace qb;
using namespace qb::test;

// The data tables below hold UserRole values in a column, and addColumn and QFETCH pass them
// through Qt's meta-type system. The macro has to stand at global scope and before the first such
// use, which is why the type is written with its namespace.
Q_DECLARE_METATYPE(qb::UserRole)

namespace {

// Keeps the tab order and any duplicates, so two tabs both labelled "More" give two entries. The
// comparison with the table is therefore by position as well as by text.
QStringList labelsOf(const QList<HomeTab> &tabs)
{
    QStringList labels;
    for (const HomeTab &tab : tabs)
        labels << tab.label;
    return labels;
}

// The icons are turned into plain ints to match the QList<int> column of the role table.
QList<int> iconsOf(const QList<HomeTab> &tabs)
{
    QList<int> icons;
    for (const HomeTab &tab : tabs)
        icons << int(tab.icon);
    return icons;
}

// A body's name includes its arguments where it has them, as in "AdminUsersScreen(teacher, student
// mode off)". The same screen opened in another mode therefore counts as a different body here.
QStringList bodiesOf(const QList<HomeTab> &tabs)
{
    QStringList bodies;
    for (const HomeTab &tab : tabs)
        bodies << tab.body.name();
    return bodies;
}

// Gives the role string that openAs hands to roleUser. There is no default case, so a compiler
// that warns about unhandled enumerators can point out a role added to UserRole but not here.
const char *backendRole(UserRole role)
{
    switch (role) {
    case UserRole::parent: return "parent";
    case UserRole::teacher: return "teacher";
    case UserRole::admin: return "admin";
    case UserRole::driver: return "driver";
    case UserRole::receptionist: return "receptionist";
    case UserRole::officeExecutive: return "office_executive";
    case UserRole::librarian: return "librarian";
    case UserRole::libraryStaff: return "library_staff";
    case UserRole::hostelWarden: return "hostel_warden";
    case UserRole::securityGuard: return "security_guard";
    case UserRole::accountant: return "accountant";
    case UserRole::messManager: return "mess_manager";
    case UserRole::hostelStaff: return "hostel_staff";
    case UserRole::superAdmin: return "super_admin";
    }
    // Reached only for a value outside the cases above; the function still has to return something
    // on that path.
    return "";
}

} // namespace

// Most tests open the page through openAs, reach tabs by index and compare the widgets with the
// role table. Tests of the table itself, of single widgets and of the size functions need no page.
// Tabs are addressed by index because labels are not unique: library staff have "More" at both 2
// and 3.
class HomeTabsTest : public QObject
{
    Q_OBJECT

    HomeFixture f;

    // The whole table: every role's labels, icons, bodies and sidebar caption.
    static void addRoleRows()
    {
        // Columns must be declared before the first row, and each row must stream its values in
        // this same order and with these types. The captions may be plain literals because QTest
        // stores a const char * as a QString.
        QTest::addColumn<UserRole>("role");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QList<int>>("icons");
        QTest::addColumn<QStringList>("bodies");
        QTest::addColumn<QString>("caption");
        // Shared by the admin, super admin and receptionist rows. The hostel warden's Students tab
        // opens the same screen with student mode on, so that row spells out its own name.
        const QString staffOff = QStringLiteral("AdminUsersScreen(teacher, student mode off)");
        QTest::newRow("parent") << UserRole::parent << QStringList{"Home", "Attendance", "Homework", "More"}
                                << QList<int>{0xE980, 0xE927, 0xE922, 0xE979}
                                << QStringList{"ParentDashboard", "AttendanceScreen", "HomeworkScreen", "ParentMoreTab"}
                                << "Parent Portal";
        // The labels and the two middle bodies equal the parent's; the icons of Attendance and
        // Homework differ (0xE92C for 0xE927, 0xE923 for 0xE922), as do the first and last bodies
        // and the caption.
        QTest::newRow("teacher") << UserRole::teacher << QStringList{"Home", "Attendance", "Homework", "More"}
                                 << QList<int>{0xE980, 0xE92C, 0xE923, 0xE979}
                                 << QStringList{"TeacherDashboard", "AttendanceScreen", "HomeworkScreen", "TeacherMoreTab"}
                                 << "Teacher Workspace";
        QTest::newRow("admin") << UserRole::admin << QStringList{"Home", "Classes", "Staff", "More"}
                               << QList<int>{0xE980, 0xE987, 0xEA03, 0xE979}
                               << QStringList{"AdminDashboard", "AdminClassesScreen", staffOff, "AdminMoreTab"}
                               << "Admin Panel";
        // Differs from the admin row in the caption alone. A change to the admin's tabs that is
        // meant for both roles has to be made in both rows.
        QTest::newRow("super admin: the admin's tabs") << UserRole::superAdmin << QStringList{"Home", "Classes", "Staff", "More"}
                                                       << QList<int>{0xE980, 0xE987, 0xEA03, 0xE979}
                                                       << QStringList{"AdminDashboard", "AdminClassesScreen", staffOff, "AdminMoreTab"}
                                                       << "Super Admin";
        QTest::newRow("receptionist") << UserRole::receptionist << QStringList{"Home", "Classes", "Staff", "More"}
                                      << QList<int>{0xE980, 0xE987, 0xEA03, 0xE979}
                                      << QStringList{"ReceptionDashboard", "AdminClassesScreen", staffOff, "ReceptionMoreTab"}
                                      << "Reception Desk";
        QTest::newRow("office executive") << UserRole::officeExecutive << QStringList{"Home", "Visitors", "Appointments", "More"}
                                          << QList<int>{0xE980, 0xE990, 0xE927, 0xE979}
                                          << QStringList{"OfficeExecutiveDashboard", "OfficeVisitorsScreen",
                                                         "OfficeAppointmentsScreen", "OfficeExecutiveMoreTab"}
                                          << "Office Executive";
        // Tabs 0 and 3 name the same body. The tests of body reuse and of the single summary
        // request depend on this pair.
        QTest::newRow("librarian: the tools page first and last") << UserRole::librarian
                                                                  << QStringList{"Home", "Books", "Resources", "More"}
                                                                  << QList<int>{0xE980, 0xE923, 0xE98B, 0xE979}
                                                                  << QStringList{"LibrarianMoreTab", "BooksScreen",
                                                                                 "ResourcesScreen", "LibrarianMoreTab"}
                                                                  << "Library Desk";
        // Tabs 0 and 1 share the desk, while the two tabs labelled "More" have different bodies.
        // Moving from 2 to 3 therefore has to build a new body although the label and the icon
        // stay the same.
        QTest::newRow("library staff: two More tabs") << UserRole::libraryStaff << QStringList{"Home", "Library", "More", "More"}
                                                      << QList<int>{0xE980, 0xE923, 0xE979, 0xE979}
                                                      << QStringList{"LibraryDeskScreen", "LibraryDeskScreen",
                                                                     "AnnouncementsScreen", "LibraryStaffMoreTab"}
                                                      << "Library Staff";
        // Home and Hostel carry the same icon, 0xE980, but different bodies, and Home and More
        // share one body. Neither the icon nor the label tells whether a body is reused.
        QTest::newRow("hostel warden") << UserRole::hostelWarden << QStringList{"Home", "Hostel", "Students", "More"}
                                       << QList<int>{0xE980, 0xE980, 0xEA03, 0xE979}
                                       << QStringList{"HostelWardenMoreTab", "HostelWorkspaceScreen",
                                                      "AdminUsersScreen(teacher, student mode on)", "HostelWardenMoreTab"}
                                       << "Hostel Warden";
        QTest::newRow("security guard") << UserRole::securityGuard << QStringList{"Home", "Gatepass", "Notices", "More"}
                                        << QList<int>{0xE980, 0xE991, 0xE91F, 0xE979}
                                        << QStringList{"SecurityGuardMoreTab", "GatepassScreen", "AnnouncementsScreen",
                                                       "SecurityGuardMoreTab"}
                                        << "Security Desk";
        QTest::newRow("accountant") << UserRole::accountant << QStringList{"Home", "Fees", "Reports", "More"}
                                    << QList<int>{0xE980, 0xE951, 0xE91A, 0xE979}
                                    << QStringList{"AccountantDashboardScreen", "FeesScreen", "AccountantToolScreen(reports)",
                                                   "AccountantMoreTab"}
                                    << "Accounts Desk";
        // Home and Mess show the same workspace under different labels and icons, and moving
        // between them must keep it.
        QTest::newRow("mess manager") << UserRole::messManager << QStringList{"Home", "Mess", "Notices", "More"}
                                      << QList<int>{0xE980, 0xE943, 0xE91F, 0xE979}
                                      << QStringList{"HostelWorkspaceScreen", "HostelWorkspaceScreen", "AnnouncementsScreen",
                                                     "MessManagerMoreTab"}
                                      << "Mess Manager";
        QTest::newRow("hostel staff") << UserRole::hostelStaff << QStringList{"Home", "Tasks", "Notices", "More"}
                                      << QList<int>{0xE980, 0xE9CF, 0xE91F, 0xE979}
                                      << QStringList{"HostelWorkspaceScreen", "HostelWorkspaceScreen", "AnnouncementsScreen",
                                                     "HostelStaffMoreTab"}
                                      << "Hostel Maintenance";
        // This row is checked only against tabsFor and roleCaption, since the test that opens the
        // page skips the driver.
        QTest::newRow("driver") << UserRole::driver << QStringList{"Home", "Route", "Students", "More"}
                                << QList<int>{0xE980, 0xE994, 0xEA03, 0xE979}
                                << QStringList{"DriverDashboard", "DriverRouteTab", "DriverStudentsTab", "DriverMoreTab"}
                                << "Driver Console";
    }

    // Returns null when the page does not open, so callers check the result with QVERIFY before
    // using it. QVERIFY cannot stand in this helper, because on failure it expands to a return
    // without a value. The default width of 1280 is above the 900 breakpoint and gives the
    // sidebar.
    HomeScreen *openAs(const char *role, QSize size = QSize(1280, 720))
    {
        if (!f.openHome(roleUser(role), size))
            return nullptr;
        return f.home();
    }

private slots:
    // QTest runs init and cleanup around each data row, not just once per test function. Each row
    // thus gets its own set-up, and selections do not carry over from one row to the next.
    void init() { f.setUpHome(); }
    void cleanup() { f.tearDownHome(); }

    void everyRoleHasItsFourTabs_data() { addRoleRows(); }
    // Checks the functions behind the table without opening a page, so all fourteen roles are
    // covered, the driver included.
    void everyRoleHasItsFourTabs()
    {
        QFETCH(UserRole, role);
        QFETCH(QStringList, labels);
        QFETCH(QList<int>, icons);
        QFETCH(QStringList, bodies);
        QFETCH(QString, caption);
        const QList<HomeTab> tabs = tabsFor(role);
        QCOMPARE(labelsOf(tabs), labels);
        QCOMPARE(iconsOf(tabs), icons);
        QCOMPARE(bodiesOf(tabs), bodies);
        QCOMPARE(roleCaption(role), caption);
    }

    // The page as a signed-in user sees it (a driver never holds a session).
    void homeShowsTheRolesTabsAndBodies_data()
    {
        addRoleRows();
    }
    // Checks the same table on the real widgets: first what the sidebar entries show, then the
    // body that each click brings up.
    void homeShowsTheRolesTabsAndBodies()
    {
        QFETCH(UserRole, role);
        QFETCH(QStringList, labels);
        QFETCH(QList<int>, icons);
        QFETCH(QStringList, bodies);
        QFETCH(QString, caption);
        // The row exists because both tests share addRoleRows. QSKIP leaves this row only, and it
        // comes before the page is opened.
        if (role == UserRole::driver)
            QSKIP("a driver never holds a session");
        HomeScreen *home = openAs(backendRole(role));
        QVERIFY(home);
        QVERIFY(home->isDesktop());
        QStringList shown;
        QList<int> shownIcons;
        for (SidebarEntry *entry : home->sidebar()->entries()) {
            shown << entry->text();
            shownIcons << int(entry->icon());
            QCOMPARE(entry->toolTip(), entry->text());
        }
        // This also proves that there are four entries, as every row lists four labels. The loop
        // below relies on that when it reads entries 0 to 3.
        QCOMPARE(shown, labels);
        QCOMPARE(shownIcons, icons);
        QCOMPARE(home->sidebar()->roleCaptionText(), caption);
        QCOMPARE(home->selectedIndex(), 0);
        // The first click lands on the tab that is already selected and must leave index 0 and a
        // visible body. The later clicks move one tab to the right each time.
        for (int i = 0; i < 4; ++i) {
            QTest::mouseClick(home->sidebar()->entries().at(i), Qt::LeftButton);
            QCOMPARE(home->selectedIndex(), i);
            QVERIFY(home->body());
            // The "tabBody" property on the widget ties the built body to the name in the table,
            // arguments included. A class check alone could not tell student mode on from off.
            QCOMPARE(home->body()->property("tabBody").toString(), bodies.at(i));
            QVERIFY(home->body()->isVisible());
            // Every screen of this version is built in place. In place, no screen offers a way back.
            QVERIFY(!qobject_cast<TabPlaceholder *>(home->body()));
            // The search goes through all descendants, since the button may sit deep inside a
            // screen. A body without such a button passes, and so does one whose button is hidden;
            // on failure the message names the body.
            for (QWidget *back : home->body()->findChildren<QWidget *>(QStringLiteral("backButton")))
                QVERIFY2(!back->isVisible(), qPrintable(bodies.at(i)));
        }
    }

    void theHostelTabShowsTheWorkspace()
    {
        HomeScreen *home = openAs("hostel_warden");
        QVERIFY(home);
        home->selectTab(1);
        auto *workspace = qobject_cast<HostelWorkspaceScreen *>(home->body());
        QVERIFY(workspace);
        QVERIFY(workspace->isVisible());
        QCOMPARE(workspace->topBar()->title(), QStringLiteral("Hostel Workspace"));
        QVERIFY(!workspace->topBar()->isBackVisible());
    }

    void theLibraryStaffsHomeIsTheDesk()
    {
        HomeScreen *home = openAs("library_staff");
        QVERIFY(home);
        // The desk is the body as soon as the page opens, with no tab selected first, because it
        // belongs to tab 0.
        auto *desk = qobject_cast<LibraryDeskScreen *>(home->body());
        QVERIFY(desk);
        // In place as a tab, the desk has no way back.
        QVERIFY(!desk->findChild<QToolButton *>(QStringLiteral("backButton"))->isVisible());
        home->selectTab(1);
        // Compares the pointers, so a second desk of the same class would fail. Tab 1 has to show
        // this very widget.
        QCOMPARE(home->body(), desk);
    }

    // Two tabs with the same screen and arguments keep one body; any other move builds anew.
    void sharedBodiesKeepTheirState_data()
    {
        // "kept" is true where both tabs have the same body in the role table. The rows go both
        // ways, 0 to 3 and also 3 to 0, so reuse may not depend on which of the two tabs was
        // opened first.
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("kept");
        QTest::newRow("librarian: Home to More") << "librarian" << 0 << 3 << true;
        QTest::newRow("hostel warden: Home to More") << "hostel_warden" << 0 << 3 << true;
        QTest::newRow("security guard: More to Home") << "security_guard" << 3 << 0 << true;
        QTest::newRow("library staff: Home to Library") << "library_staff" << 0 << 1 << true;
        QTest::newRow("mess manager: Home to Mess") << "mess_manager" << 0 << 1 << true;
        QTest::newRow("hostel staff: Tasks to Home") << "hostel_staff" << 1 << 0 << true;
        QTest::newRow("library staff: notices to tools") << "library_staff" << 2 << 3 << false;
        QTest::newRow("hostel warden: Hostel to Students") << "hostel_warden" << 1 << 2 << false;
        QTest::newRow("parent: Home to More") << "parent" << 0 << 3 << false;
    }
    void sharedBodiesKeepTheirState()
    {
        QFETCH(QString, role);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, kept);
        HomeScreen *home = openAs(role.toLatin1().constData());
        QVERIFY(home);
        home->selectTab(from);
        // A QPointer turns null when the widget is destroyed. With a raw pointer, a new body
        // placed at the freed address could pass for the old one.
        QPointer<QWidget> before = home->body();
        // The spy is created after the move to the starting tab, so a body change caused by that
        // move is not counted. Only the move from "from" to "to" may add a signal.
        QSignalSpy changes(home, &HomeScreen::bodyChanged);
        home->selectTab(to);
        QCOMPARE(home->selectedIndex(), to);
        QCOMPARE(home->body() == before.data(), kept);
        // A move to a tab with the same body must stay silent although the selected index changes.
        // For the librarian, 0 to 3 gives index 3 and no signal; for the parent, the same move
        // gives one signal.
        QCOMPARE(changes.count(), kept ? 0 : 1);
        // Polled rather than checked at once, because a widget released with deleteLater goes only
        // when the event loop runs.
        if (!kept)
            QTRY_VERIFY(before.isNull()); // the old body and its state are gone
    }

    void theLibrariansToolsPageLoadsItsSummaryOnceForBothTabs()
    {
        // The replies are set before the page opens, as the tools page is already the body of tab
        // 0 and may ask for its data straight away.
        f.backend->on("GET", QStringLiteral("/api/library/dashboard"),
                      CannedReply::json(envelope(Json{{"titles", 250}, {"issued", 12}})));
        f.backend->on("GET", QStringLiteral("/api/library/reservations"), CannedReply::json(envelope(Json::array())));
        HomeScreen *home = openAs("librarian");
        QVERIFY(home);
        auto *tools = qobject_cast<LibraryToolsTab *>(home->body());
        QVERIFY(tools);
        QTRY_COMPARE(tools->summaryState(), LibraryToolsTab::SummaryState::loaded);
        // Counted only after the state is loaded, so the first request is surely in the number.
        // The count must still be 1 after the visits to tab 3 and back to tab 0.
        QCOMPARE(f.requestsTo(QStringLiteral("/api/library/dashboard")), 1);
        home->selectTab(3);
        QCOMPARE(home->body(), tools);
        home->selectTab(0);
        QCOMPARE(tools->summaryState(), LibraryToolsTab::SummaryState::loaded);
        QCOMPARE(f.requestsTo(QStringLiteral("/api/library/dashboard")), 1);
    }

    // The sidebar from 900 wide, the bottom bar (under the banner) below.
    void layoutFollowsTheWindowWidth_data()
    {
        // 900 and 899 are the two sides of the breakpoint: 900 itself already belongs to the
        // sidebar.
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("sidebar");
        QTest::newRow("1280") << 1280 << true;
        QTest::newRow("900: sidebar") << 900 << true;
        QTest::newRow("899: bottom bar") << 899 << false;
        QTest::newRow("800") << 800 << false;
    }
    void layoutFollowsTheWindowWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, sidebar);
        HomeScreen *home = openAs("teacher", QSize(width, 720));
        QVERIFY(home);
        QCOMPARE(home->isDesktop(), sidebar);
        QCOMPARE(home->sidebar()->isVisible(), sidebar);
        QCOMPARE(home->bottomBar()->isVisible(), !sidebar);
        if (sidebar) {
            QCOMPARE(home->sidebar()->width(), 264);
            // The content has to start to the right of the 264 wide sidebar, not underneath it.
            QVERIFY(home->contentArea()->geometry().left() >= 264);
        } else {
            QCOMPARE(home->bottomBar()->items().size(), 4);
            // QRect::bottom() is the last row inside the rectangle, hence the minus one: in a page
            // 720 high, a bar that touches the lower edge ends at row 719.
            QCOMPARE(home->bottomBar()->geometry().bottom(), home->height() - 1);
        }
        // The body is at most 1180 wide and centred in the content area.
        QWidget *host = home->findChild<QWidget *>(QStringLiteral("homeBody"));
        // An upper bound and not an exact width: in a window of 1280 the sidebar leaves at most
        // 1016, which is already less than 1180.
        QVERIFY(host->width() <= 1180);
        // One pixel is allowed for integer rounding. A body at x 0 and 1016 wide has its centre at
        // 507, while half the content width is 508.
        QVERIFY(std::abs(host->geometry().center().x() - home->contentArea()->width() / 2) <= 1);
    }

    // Crosses the breakpoint both ways, 800 to 1100 to 700. The selection made in the bottom bar
    // must show in the sidebar and again in the bottom bar, and the first crossing must not
    // rebuild the body.
    void growingTheWindowKeepsTheSelectedTab()
    {
        HomeScreen *home = openAs("parent", QSize(800, 720));
        QVERIFY(home);
        QTest::mouseClick(home->bottomBar()->items().at(2), Qt::LeftButton);
        QCOMPARE(home->selectedIndex(), 2);
        QPointer<QWidget> body = home->body();
        f.navigator->resize(1100, 720);
        // The switch of layout may come only after the resize event is handled, so it is waited
        // for before the sidebar is examined.
        QTRY_VERIFY(home->isDesktop());
        QVERIFY(home->sidebar()->isVisible());
        QCOMPARE(home->selectedIndex(), 2);
        QVERIFY(home->sidebar()->entries().at(2)->isSelected());
        QVERIFY(!home->sidebar()->entries().at(0)->isSelected());
        QCOMPARE(home->body(), body.data());
        f.navigator->resize(700, 720);
        QTRY_VERIFY(!home->isDesktop());
        QVERIFY(home->bottomBar()->items().at(2)->isSelected());
    }

    void headerShowsTheSchoolAndTheUserAndOpensTheProfile()
    {
        HomeScreen *home = openAs("teacher");
        QVERIFY(home);
        QCOMPARE(home->findChild<ElidedLabel *>(QStringLiteral("homeSchoolName"))->text(), QStringLiteral("Green Vale"));
        QCOMPARE(home->findChild<ElidedLabel *>(QStringLiteral("homeUserName"))->text(), QStringLiteral("Meera"));
        QTest::mouseClick(home->header()->profileButton(), Qt::LeftButton);
        QTRY_COMPARE(f.pages(), (QStringList{"/home", "/profile"}));
        // Returns to the home page before the second click. With the profile still open, the list
        // of pages would already match and the last check would prove nothing about the sidebar's
        // card.
        f.navigator->pop();
        QTest::mouseClick(home->sidebar()->profileCard(), Qt::LeftButton);
        QTRY_COMPARE(f.pages(), (QStringList{"/home", "/profile"}));
    }

    // The sidebar: Tab reaches it, Up and Down move along it, Enter selects. The bottom bar:
    // Left and Right.
    void tabStripsAreReachedAndDrivenByTheKeyboard_data()
    {
        // The keys travel as ints and are cast back to Qt::Key where they are pressed. One row
        // tests the vertical strip and the other the horizontal one with the same steps.
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("nextKey");
        QTest::addColumn<int>("previousKey");
        QTest::newRow("sidebar") << 1280 << int(Qt::Key_Down) << int(Qt::Key_Up);
        QTest::newRow("bottom bar") << 800 << int(Qt::Key_Right) << int(Qt::Key_Left);
    }
    void tabStripsAreReachedAndDrivenByTheKeyboard()
    {
        QFETCH(int, width);
        QFETCH(int, nextKey);
        QFETCH(int, previousKey);
        HomeScreen *home = openAs("admin", QSize(width, 720));
        QVERIFY(home);
        // Both kinds of tab are gathered as QAbstractButton, so the key sequence below is written
        // once for the sidebar and the bottom bar.
        QList<QAbstractButton *> strip;
        if (home->isDesktop()) {
            for (SidebarEntry *entry : home->sidebar()->entries())
                strip << entry;
        } else {
            for (BottomBarItem *item : home->bottomBar()->items())
                strip << item;
        }
        QCOMPARE(strip.size(), 4);
        for (QAbstractButton *button : strip)
            QCOMPARE(button->toolTip(), button->text());
        // Tab from the start of the window reaches the first destination.
        f.navigator->activateWindow();
        // Each press goes to the widget that has the focus, or to the window while nothing has it.
        // The limit of 80 ends the loop with a clear message if the strip is not in the tab order.
        bool reached = false;
        for (int presses = 0; presses < 80 && !reached; ++presses) {
            QWidget *focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : f.navigator.data(), Qt::Key_Tab);
            reached = QApplication::focusWidget() == strip.at(0);
        }
        QVERIFY2(reached, "Tab never reached the first tab");
        // The focus now moves 0, 1, 2, back to 1, then 3 and round to 0, while the selection goes
        // 0, 2, 1. Focus and selection are checked separately because only Enter and Space may
        // change the selection.
        QTest::keyClick(strip.at(0), Qt::Key(nextKey));
        QCOMPARE(QApplication::focusWidget(), strip.at(1));
        QTest::keyClick(strip.at(1), Qt::Key(nextKey));
        QCOMPARE(QApplication::focusWidget(), strip.at(2));
        QCOMPARE(home->selectedIndex(), 0); // moving the focus selects nothing
        QTest::keyClick(strip.at(2), Qt::Key_Return);
        QCOMPARE(home->selectedIndex(), 2);
        QTest::keyClick(strip.at(2), Qt::Key(previousKey));
        QCOMPARE(QApplication::focusWidget(), strip.at(1));
        QTest::keyClick(strip.at(1), Qt::Key_Space);
        QCOMPARE(home->selectedIndex(), 1);
        // End jumps from 1 straight to 3, which also places the focus for the check that the strip
        // wraps round.
        QTest::keyClick(strip.at(1), Qt::Key_End);
        QCOMPARE(QApplication::focusWidget(), strip.at(3));
        QTest::keyClick(strip.at(3), Qt::Key(nextKey)); // wraps round
        QCOMPARE(QApplication::focusWidget(), strip.at(0));
    }

    // The bottom bar keeps the product's blue for the selection; the sidebar takes the school's colour.
    void selectionColours()
    {
        AppUser user;
        user.role = UserRole::teacher;
        user.name = QStringLiteral("Meera");
        user.schoolName = QStringLiteral("Green Vale");
        // The value is ARGB with full alpha. A colour other than the default brand blue is needed
        // here, or the sidebar's bar would look the same whether or not it took the school's
        // colour.
        user.primaryColor = 0xFF059669;
        HomeBottomBar bar;
        bar.setTabs(tabsFor(UserRole::teacher), 1);
        QCOMPARE(bar.items().at(1)->drawColor(), Palette::brand.pick(false));
        QCOMPARE(bar.items().at(0)->drawColor(), QColor::fromRgba(0xFF64748B));
        // The flag is static and shared by the whole process, so it is set back to light before
        // the sidebar is built. Of the two colours, only the unselected one may change with it;
        // the selected one stays the light brand colour.
        ThemeProvider::setDarkFlag(true);
        QCOMPARE(bar.items().at(1)->drawColor(), Palette::brand.pick(false));
        QCOMPARE(bar.items().at(0)->drawColor(), QColor::fromRgba(0xFF94A3B8));
        ThemeProvider::setDarkFlag(false);

        HomeSidebar sidebar;
        sidebar.setUser(user, tabsFor(UserRole::teacher), 1);
        sidebar.resize(264, 600);
        sidebar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sidebar));
        SidebarEntry *selected = sidebar.entries().at(1);
        // Waits until the bar has its full height of 24, so that the picture taken next shows it
        // complete.
        QTRY_COMPARE(selected->barHeight(), qreal(24));
        const QImage image = selected->grab().toImage();
        const qreal ratio = image.devicePixelRatio();
        // Samples one logical pixel in from the left edge at half height, where the bar is drawn.
        // The point is scaled to image pixels: at a ratio of 2, x 1 becomes 2. Comparing rgb()
        // avoids a mismatch between QColor values stored in different forms.
        QCOMPARE(image.pixelColor(QPoint(1, selected->height() / 2) * ratio).rgb(), QColor::fromRgba(0xFF059669).rgb());
        QCOMPARE(sidebar.entries().at(0)->barHeight(), qreal(0));
    }

    void narrowItemsUseSmallerIconsAndLabels_data()
    {
        // 78 is the narrowest item with the large sizes and 77 the widest with the small ones. The
        // label sizes are written as 10.0 and 9.5 because the type of a value must match its qreal
        // column.
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("icon");
        QTest::addColumn<qreal>("label");
        QTest::newRow("78") << 78 << 22 << 10.0;
        QTest::newRow("77") << 77 << 20 << 9.5;
    }
    void narrowItemsUseSmallerIconsAndLabels()
    {
        QFETCH(int, width);
        QFETCH(int, icon);
        QFETCH(qreal, label);
        QCOMPARE(BottomBarItem::iconSizeFor(width), icon);
        QCOMPARE(BottomBarItem::labelSizeFor(width), label);
    }

    void signingOutReplacesTheHomePageBySignIn()
    {
        HomeScreen *home = openAs("parent");
        QVERIFY(home);
        // The reply has to be in place before logout runs, since logging out may send this request
        // at once.
        f.backend->on("POST", QStringLiteral("/api/auth/logout"), CannedReply::json(envelope(Json::object())));
        launch(f.auth->logout());
        // The list must hold the sign-in page alone. If it were pushed on top of the home page,
        // the result would be two entries and the signed-out user could go back.
        QTRY_COMPARE(f.pages(), QStringList{"/login"});
    }
};

QB_TEST_MAIN(HomeTabsTest)
#include "test_home_tabs.moc"
