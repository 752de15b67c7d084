/*
 * Describes the home page as plain values: which four tabs a role gets, what each tab shows, and
 * the caption beside the role. Small helpers build the tab bodies, and tabsFor() combines them by
 * role with Home first and the role's More page last. No widget is made here. A body is compared
 * field by field, so the helpers leave unused fields at their defaults. That makes tabs with the
 * same screen and arguments equal even when label and icon differ.
 */
#include "screens/home/home_tabs.h"

namespace qb {

namespace {

// The values lie in Unicode's private use area, so they draw the intended picture only with the
// icon font; a text font has no agreed glyph for them.
constexpr char32_t kCalendar = 0xE927;
constexpr char32_t kCheckSquare = 0xE92C;
constexpr char32_t kBookOpen = 0xE922;
constexpr char32_t kBook = 0xE923;
constexpr char32_t kLayers = 0xE987;
constexpr char32_t kUsers = 0xEA03;
constexpr char32_t kLogIn = 0xE990;
constexpr char32_t kLink = 0xE98B;
constexpr char32_t kLogOut = 0xE991;
constexpr char32_t kBell = 0xE91F;
constexpr char32_t kCard = 0xE951;
constexpr char32_t kChart = 0xE91A;
constexpr char32_t kCoffee = 0xE943;
constexpr char32_t kSettings = 0xE9CF;
constexpr char32_t kMap = 0xE994;

// For screens that take no arguments. The other fields keep their defaults, so two calls with the
// same screen give equal bodies.
TabBody screen(TabScreen which)
{
    return TabBody{which};
}

TabBody morePage(MorePage page)
{
    // Filled by position: the page must stay the second field of TabBody, directly after the
    // screen.
    return TabBody{TabScreen::more, page};
}

// The role is read as Latin-1, so pass plain ASCII text. Both arguments count in the comparison:
// users("teacher", false) and users("teacher", true) are different bodies although they open the
// same screen.
TabBody users(const char *role, bool studentMode)
{
    TabBody body{TabScreen::adminUsers};
    body.initialRole = QString::fromLatin1(role);
    body.studentMode = studentMode;
    return body;
}

// The kind is part of the body's identity, so two kinds give two bodies of the same screen.
TabBody accountantTool(const char *kind)
{
    TabBody body{TabScreen::accountantTool};
    body.toolKind = QString::fromLatin1(kind);
    return body;
}

HomeTab home(TabBody body)
{
    return HomeTab{QStringLiteral("Home"), kHomeTabIcon, std::move(body)};
}

// The label arrives as a pointer, not as a literal in place, so it is converted at run time;
// QStringLiteral would not accept it.
HomeTab tab(const char *label, char32_t icon, TabBody body)
{
    return HomeTab{QString::fromLatin1(label), icon, std::move(body)};
}

HomeTab more(MorePage page)
{
    return HomeTab{QStringLiteral("More"), kMoreTabIcon, morePage(page)};
}

} // namespace

// Only the screens that take arguments put them into the name. There is no default case, which
// lets a compiler warn when a new TabScreen value is not handled here.
QString TabBody::name() const
{
    switch (screen) {
    case TabScreen::parentDashboard: return QStringLiteral("ParentDashboard");
    case TabScreen::teacherDashboard: return QStringLiteral("TeacherDashboard");
    case TabScreen::adminDashboard: return QStringLiteral("AdminDashboard");
    case TabScreen::receptionDashboard: return QStringLiteral("ReceptionDashboard");
    case TabScreen::officeExecutiveDashboard: return QStringLiteral("OfficeExecutiveDashboard");
    case TabScreen::accountantDashboard: return QStringLiteral("AccountantDashboardScreen");
    case TabScreen::driverDashboard: return QStringLiteral("DriverDashboard");
    case TabScreen::attendance: return QStringLiteral("AttendanceScreen");
    case TabScreen::homework: return QStringLiteral("HomeworkScreen");
    case TabScreen::adminClasses: return QStringLiteral("AdminClassesScreen");
    // Both places are filled by one arg() call, so a percent sign inside the role is not taken for
    // a place marker. users("teacher", true) gives "AdminUsersScreen(teacher, student mode on)".
    case TabScreen::adminUsers:
        return QStringLiteral("AdminUsersScreen(%1, student mode %2)")
            .arg(initialRole, studentMode ? QStringLiteral("on") : QStringLiteral("off"));
    case TabScreen::officeVisitors: return QStringLiteral("OfficeVisitorsScreen");
    case TabScreen::officeAppointments: return QStringLiteral("OfficeAppointmentsScreen");
    case TabScreen::books: return QStringLiteral("BooksScreen");
    case TabScreen::resources: return QStringLiteral("ResourcesScreen");
    case TabScreen::libraryDesk: return QStringLiteral("LibraryDeskScreen");
    case TabScreen::announcements: return QStringLiteral("AnnouncementsScreen");
    case TabScreen::hostelWorkspace: return QStringLiteral("HostelWorkspaceScreen");
    case TabScreen::gatepass: return QStringLiteral("GatepassScreen");
    case TabScreen::fees: return QStringLiteral("FeesScreen");
    case TabScreen::accountantTool: return QStringLiteral("AccountantToolScreen(%1)").arg(toolKind);
    case TabScreen::driverRoute: return QStringLiteral("DriverRouteTab");
    case TabScreen::driverStudents: return QStringLiteral("DriverStudentsTab");
    // The page names itself, so a Home tab and a More tab that hold the same page return the same
    // name.
    case TabScreen::more: return morePageName(more);
    }
    // Reached only by a value outside the listed ones; the result is then a null string.
    return {};
}

// Builds a new list on each call. The order is the order of the tabs, and the listed roles each
// return exactly four entries, so a role added here needs four as well.
QList<HomeTab> tabsFor(UserRole role)
{
    switch (role) {
    case UserRole::parent:
        // Parent and teacher get equal attendance and homework bodies; their tabs differ in the
        // icons, the dashboard and the More page.
        return {home(screen(TabScreen::parentDashboard)), tab("Attendance", kCalendar, screen(TabScreen::attendance)),
                tab("Homework", kBookOpen, screen(TabScreen::homework)), more(MorePage::parent)};
    case UserRole::teacher:
        return {home(screen(TabScreen::teacherDashboard)), tab("Attendance", kCheckSquare, screen(TabScreen::attendance)),
                tab("Homework", kBook, screen(TabScreen::homework)), more(MorePage::teacher)};
    // Both roles share one set of tabs, and only roleCaption() tells them apart. The "Staff" tab
    // opens the user list with the role "teacher" and student mode off.
    case UserRole::admin:
    case UserRole::superAdmin:
        return {home(screen(TabScreen::adminDashboard)), tab("Classes", kLayers, screen(TabScreen::adminClasses)),
                tab("Staff", kUsers, users("teacher", false)), more(MorePage::admin)};
    case UserRole::receptionist:
        // Differs from the admin's set only in the dashboard and the More page.
        return {home(screen(TabScreen::receptionDashboard)), tab("Classes", kLayers, screen(TabScreen::adminClasses)),
                tab("Staff", kUsers, users("teacher", false)), more(MorePage::reception)};
    case UserRole::officeExecutive:
        return {home(screen(TabScreen::officeExecutiveDashboard)),
                tab("Visitors", kLogIn, screen(TabScreen::officeVisitors)),
                tab("Appointments", kCalendar, screen(TabScreen::officeAppointments)), more(MorePage::officeExecutive)};
    case UserRole::librarian:
        // Home and More hold the same body here, so the four tabs have three distinct bodies: the
        // tools page, the books and the resources.
        return {home(morePage(MorePage::librarian)), tab("Books", kBook, screen(TabScreen::books)),
                tab("Resources", kLink, screen(TabScreen::resources)), more(MorePage::librarian)};
    // The first two tabs both hold the library desk, again three distinct bodies for four tabs. As
    // labels can repeat, a tab must be told apart by its position or body, not by its label.
    case UserRole::libraryStaff:
        // The third tab reads "More" and shows the notices, so the bar holds two "More" tabs.
        return {home(screen(TabScreen::libraryDesk)), tab("Library", kBook, screen(TabScreen::libraryDesk)),
                tab("More", kMoreTabIcon, screen(TabScreen::announcements)), more(MorePage::libraryStaff)};
    case UserRole::hostelWarden:
        // "Students" keeps the role "teacher" and only switches student mode on. "Hostel" uses the
        // same icon as Home, but Home shows the warden's More page.
        return {home(morePage(MorePage::hostelWarden)), tab("Hostel", kHomeTabIcon, screen(TabScreen::hostelWorkspace)),
                tab("Students", kUsers, users("teacher", true)), more(MorePage::hostelWarden)};
    case UserRole::securityGuard:
        return {home(morePage(MorePage::securityGuard)), tab("Gatepass", kLogOut, screen(TabScreen::gatepass)),
                tab("Notices", kBell, screen(TabScreen::announcements)), more(MorePage::securityGuard)};
    case UserRole::accountant:
        // The four bodies are all different here, so no two tabs share state.
        return {home(screen(TabScreen::accountantDashboard)), tab("Fees", kCard, screen(TabScreen::fees)),
                tab("Reports", kChart, accountantTool("reports")), more(MorePage::accountant)};
    case UserRole::messManager:
        // Home and "Mess" are the same workspace body under two labels; the hostel staff below get
        // the same pairing as Home and "Tasks".
        return {home(screen(TabScreen::hostelWorkspace)), tab("Mess", kCoffee, screen(TabScreen::hostelWorkspace)),
                tab("Notices", kBell, screen(TabScreen::announcements)), more(MorePage::messManager)};
    case UserRole::hostelStaff:
        return {home(screen(TabScreen::hostelWorkspace)), tab("Tasks", kSettings, screen(TabScreen::hostelWorkspace)),
                tab("Notices", kBell, screen(TabScreen::announcements)), more(MorePage::hostelStaff)};
    case UserRole::driver:
        return {home(screen(TabScreen::driverDashboard)), tab("Route", kMap, screen(TabScreen::driverRoute)),
                tab("Students", kUsers, screen(TabScreen::driverStudents)), more(MorePage::driver)};
    }
    // An unlisted value gives an empty list, so taking the first tab without a test relies on the
    // role being one of those above.
    return {};
}

// Unlike tabsFor(), this has a separate entry for the super admin. An unlisted value falls through
// to a null string.
QString roleCaption(UserRole role)
{
    switch (role) {
    case UserRole::parent: return QStringLiteral("Parent Portal");
    case UserRole::teacher: return QStringLiteral("Teacher Workspace");
    case UserRole::admin: return QStringLiteral("Admin Panel");
    case UserRole::driver: return QStringLiteral("Driver Console");
    case UserRole::receptionist: return QStringLiteral("Reception Desk");
    case UserRole::officeExecutive: return QStringLiteral("Office Executive");
    case UserRole::librarian: return QStringLiteral("Library Desk");
    case UserRole::libraryStaff: return QStringLiteral("Library Staff");
    case UserRole::hostelWarden: return QStringLiteral("Hostel Warden");
    case UserRole::securityGuard: return QStringLiteral("Security Desk");
    case UserRole::accountant: return QStringLiteral("Accounts Desk");
    case UserRole::messManager: return QStringLiteral("Mess Manager");
    case UserRole::hostelStaff: return QStringLiteral("Hostel Maintenance");
    case UserRole::superAdmin: return QStringLiteral("Super Admin");
    }
    return {};
}

} // namespace qb
