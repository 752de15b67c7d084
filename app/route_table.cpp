/*
 * Turns a route name such as "/fees" into a newly built screen. AppRoutes::buildPage() looks the
 * name up in table(), which is filled once from the rows of definitions(), and calls the factory
 * it finds with the name and arguments. The factories are made by withApp(), which fetches the
 * running MyApp only when a route is opened and hands its shared objects to the screen's
 * constructor. Filling the table therefore builds no screen and needs no application object.
 */
#include "route_table.h"

#include "app_frame.h"
#include "context/auth_provider.h"
#include "screens/academics/attendance_screen.h"
#include "screens/academics/homework_screen.h"
#include "screens/academics/online_tests_screen.h"
#include "screens/academics/ptm_screen.h"
#include "screens/academics/results_screen.h"
#include "screens/administration/admin_classes_screen.h"
#include "screens/administration/admin_sections_screen.h"
#include "screens/administration/admin_users_screen.h"
#include "screens/administration/alumni_screen.h"
#include "screens/administration/inventory_screen.h"
#include "screens/administration/subjects_screen.h"
#include "screens/console/remote_config_debug_screen.h"
#include "screens/console/super_admin_screen.h"
#include "screens/fees/accountant_dashboard_screen.h"
#include "screens/fees/accountant_tool_screen.h"
#include "screens/fees/fees_screen.h"
#include "screens/gallery/gallery_screen.h"
#include "screens/home/home_screen.h"
#include "screens/hostel/hostel_attendance_screen.h"
#include "screens/hostel/hostel_workspace_screen.h"
#include "screens/hostel/hostel_registers.h"
#include "screens/library/books_screen.h"
#include "screens/library/library_desk_screen.h"
#include "screens/library/library_registers.h"
#include "screens/library/my_library_screen.h"
#include "screens/payroll/payroll_screen.h"
#include "screens/console/report_center_screen.h"
#include "screens/session/app_lock_screens.h"
#include "screens/session/change_password_screen.h"
#include "screens/session/login_screen.h"
#include "screens/session/profile_screen.h"
#include "screens/session/school_registration_screen.h"
#include "screens/students/teacher_students_screen.h"
#include "screens/timetable/timetable_management_screen.h"
#include "widgets/unavailable_screen.h"
#include "screens/announcements/announcement_screen.h"
#include "screens/console/analytics_screen.h"
#include "screens/documents/birthday_card_screen.h"
#include "screens/documents/certificate_generator_screen.h"
#include "screens/documents/id_card_generator_screen.h"
#include "screens/notices/notice_registers.h"
#include "screens/registers/front_office_registers.h"
#include "screens/registers/office_desk_registers.h"
#include "screens/transport/van_screen.h"

#include <type_traits>
#include <vector>

namespace qb {

namespace {

// One row of the list below. The name is the key under which table() files the factory, so it has
// to be unique.
struct RouteDefinition
{
    // Only the pointer is kept, so it must refer to text that lives as long as the program, as
    // string literals do. table() reads it as Latin-1; keep to plain ASCII.
    const char *name;
    // Called anew at each opening. The widget comes back as a raw pointer that nothing in the
    // table keeps, so whoever opens the page has to take it over.
    RouteFactory factory;
};

// A screen that reads the session holder and the theme of the running application (and, when its
// builder takes them, the route's settings: a notification's arguments). A table used
// without one (on its own, in tests) opens the "not available" page in its place.
template <typename Build>
RouteFactory withApp(const char *feature, Build build)
{
    // The lambda copies the builder but only the pointer to the feature text, and it lives on in
    // the static table; pass a string literal. The return type is spelled out because the branches
    // return pointers to different classes, which the compiler could not reconcile by itself.
    return [feature, build](const RouteSettings &settings) -> QWidget * {
        // Asked at each opening and not captured, so the table may be built before the application
        // object exists, and no factory holds on to an old one.
        if (MyApp *app = MyApp::instance()) {
            // Chosen at compile time from the builder's parameters: the one for "/birthday-card"
            // takes the settings as well, the one for "/login" only the application. It has to be
            // "if constexpr", since with a plain "if" both calls would have to compile for every
            // builder.
            if constexpr (std::is_invocable_v<Build, MyApp &, const RouteSettings &>)
                return build(*app, settings);
            else
                return build(*app);
        }
        // The only use of the feature text: with a running application it is never shown, so a
        // screen's own title is set elsewhere.
        return new UnavailableScreen(QString::fromUtf8(feature));
    };
}

// ==== The screens of the routes ================================================================
// One line per route, in table order; every screen is built without session data (it reads the
// session holder itself). A screen that is not built yet opens the shared "not available" page.
// When it lands, its line becomes, for example:
//     {"/fees", [](const RouteSettings &) -> QWidget * { return new FeesScreen; }},
//     {"/results", [](const RouteSettings &) -> QWidget * { return new ResultsScreen(ResultsScreenMode::exam); }},
const std::vector<RouteDefinition> &definitions()
{
    // Built at the first call and kept until the program ends. To add a route, add a row with a
    // name not used yet; the builder gets all it needs through its parameters and needs no
    // captures. Several rows share a screen class and differ only in what they pass: "/results"
    // and "/class-test-results" both build ResultsScreen with another mode, and the accountant
    // tools differ by a string key, which must match what AccountantToolScreen expects.
    static const std::vector<RouteDefinition> list = {
        {"/login", withApp("Sign In", [](MyApp &app) { return new LoginScreen(app.auth()); })},
        {"/change-password", withApp("Change Password", [](MyApp &app) { return new ChangePasswordScreen(app.auth()); })},
        {"/app-lock-setup", withApp("App PIN Setup", [](MyApp &app) { return new AppLockSetupScreen(app.auth()); })},
        {"/app-lock", withApp("App Lock", [](MyApp &app) { return new AppLockScreen(app.auth()); })},
        {"/home", withApp("Home", [](MyApp &app) {
             // This row needs a second step after the constructor, hence the longer lambda. The
             // lifecycle is handed over before the page is returned, so the screen has it before
             // anyone can show it.
             auto *home = new HomeScreen(app.auth(), app.theme());
             home->setLifecycle(app.lifecycle());
             return home;
         })},
        {"/attendance", withApp("Attendance", [](MyApp &app) { return new AttendanceScreen(app.auth()); })},
        {"/hostel-attendance", withApp("Hostel Attendance", [](MyApp &app) { return new HostelAttendanceScreen(app.auth()); })},
        {"/profile", withApp("Profile", [](MyApp &app) { return new ProfileScreen(app.auth(), app.theme()); })},
        {"/homework", withApp("Homework", [](MyApp &app) { return new HomeworkScreen(app.auth()); })},
        {"/fees", withApp("Fees", [](MyApp &app) { return new FeesScreen(app.auth()); })},
        {"/announcements", withApp("Announcements", [](MyApp &app) { return new AnnouncementsScreen(app.auth()); })},
        {"/ptm", withApp("Parent-Teacher Meeting", [](MyApp &app) { return new PtmScreen(app.auth()); })},
        {"/results", withApp("Exam Results", [](MyApp &app) { return new ResultsScreen(app.auth(), ResultsScreenMode::exam); })},
        {"/gallery", withApp("Gallery", [](MyApp &app) { return new GalleryScreen(app.auth()); })},
        {"/leave", withApp("Leave", [](MyApp &app) { return new LeaveScreen(app.auth()); })},
        {"/gatepass", withApp("Gate Pass", [](MyApp &app) { return new ModuleFeatureScreen(registers::gatepass(), app.auth()); })},
        {"/circulars", withApp("Circulars", [](MyApp &app) { return new ModuleFeatureScreen(registers::circulars(), app.auth()); })},
        {"/feedback", withApp("Feedback", [](MyApp &app) { return new ModuleFeatureScreen(registers::feedback(), app.auth()); })},
        {"/hostel", withApp("Hostel", [](MyApp &app) { return new HostelWorkspaceScreen(app.auth(), &hostelRegisters::toolPage); })},
        {"/timetable", withApp("Timetable", [](MyApp &app) { return new TimetableManagementScreen(app.auth()); })},
        {"/payroll", withApp("Payroll", [](MyApp &app) { return new PayrollManagementScreen(app.auth()); })},
        {"/van", withApp("Van Tracking", [](MyApp &app) { return VanScreen::create(app.auth()); })},
        {"/books", withApp("Books", [](MyApp &app) { return new BooksScreen(app.auth()); })},
        {"/my-library", withApp("My Library", [](MyApp &app) { return new MyLibraryScreen(app.auth()); })},
        {"/library", withApp("Library Desk", [](MyApp &app) { return new LibraryDeskScreen(app.auth()); })},
        {"/library-overview", withApp("Library Overview", [](MyApp &app) { return new ModuleFeatureScreen(libraryRegisters::reservations(), app.auth()); })},
        {"/subjects", withApp("Subjects", [](MyApp &app) { return new SubjectsScreen(app.auth()); })},
        {"/study-material", withApp("Study Material", [](MyApp &app) { return new ModuleFeatureScreen(libraryRegisters::studyMaterial(), app.auth()); })},
        {"/syllabus", withApp("Syllabus", [](MyApp &app) { return new ModuleFeatureScreen(libraryRegisters::syllabus(), app.auth()); })},
        {"/date-sheets", withApp("Date Sheets", [](MyApp &app) { return new ModuleFeatureScreen(libraryRegisters::dateSheets(), app.auth()); })},
        {"/class-test-results", withApp("Class Test Results", [](MyApp &app) { return new ResultsScreen(app.auth(), ResultsScreenMode::classTest); })},
        {"/online-tests", withApp("Online Tests", [](MyApp &app) { return new OnlineTestsScreen(app.auth()); })},
        {"/resources", withApp("Resources", [](MyApp &app) { return new ModuleFeatureScreen(libraryRegisters::resources(), app.auth()); })},
        {"/insights", withApp("Student Insights", [](MyApp &app) { return new ModuleFeatureScreen(libraryRegisters::insights(), app.auth()); })},
        {"/admin-classes", withApp("Classes", [](MyApp &app) { return new AdminClassesScreen(app.auth()); })},
        {"/admin-sections", withApp("Sections", [](MyApp &app) { return new SectionManagementScreen(app.auth()); })},
        {"/admin-users", withApp("Staff", [](MyApp &app) { return new AdminUsersScreen(app.auth(), QStringLiteral("teacher"), false); })},
        {"/admin-students", withApp("Students", [](MyApp &app) { return new AdminUsersScreen(app.auth(), QStringLiteral("student"), true); })},
        {"/admissions", withApp("Admissions", [](MyApp &app) { return new ModuleFeatureScreen(libraryRegisters::admissions(), app.auth()); })},
        {"/super-admin", withApp("Super Admin Console", [](MyApp &app) { return new SuperAdminScreen(app.auth()); })},
        {"/teacher-students", withApp("Student Management", [](MyApp &app) { return new TeacherStudentsScreen(app.auth()); })},
        {"/birthday-card", withApp("Birthday Card", [](MyApp &app, const RouteSettings &route) {
             // The only builder that takes the route's settings: the arguments given to
             // buildPage() arrive here unchanged. For the other routes withApp() drops them, so
             // passing arguments to "/fees", for example, has no effect until its builder takes a
             // second parameter.
             return new BirthdayCardScreen(app.auth(), std::nullopt, route.arguments); })},
        {"/certificates", withApp("Certificates", [](MyApp &app) { return CertificateGeneratorScreen::forRoute(app.auth()); })},
        {"/id-cards", withApp("ID Cards", [](MyApp &app) { return IdCardGeneratorScreen::forRoute(app.auth()); })},
        {"/debug/remote-config", withApp("Remote Config", [](MyApp &app) { return new RemoteConfigDebugScreen(app.remoteConfig()); })},
        {"/register-school", withApp("Add Your School", [](MyApp &app) { return new RegisterSchoolScreen(app.auth()); })},
        {"/office-enquiries", withApp("Enquiries", [](MyApp &app) { return new OfficeRegisterScreen(enquiryRegister(), app.auth()); })},
        {"/office-visitors", withApp("Visitors", [](MyApp &app) { return new OfficeRegisterScreen(visitorRegister(), app.auth()); })},
        {"/office-appointments", withApp("Appointments", [](MyApp &app) { return new OfficeRegisterScreen(appointmentRegister(), app.auth()); })},
        {"/office-complaints", withApp("Complaints", [](MyApp &app) { return new OfficeRegisterScreen(complaintRegister(), app.auth()); })},
        {"/office-couriers", withApp("Couriers", [](MyApp &app) { return new OfficeRegisterScreen(courierRegister(), app.auth()); })},
        {"/office-student-requests", withApp("Student Requests", [](MyApp &app) { return new OfficeRegisterScreen(studentRequestRegister(), app.auth()); })},
        {"/office-documents", withApp("Office Documents", [](MyApp &app) { return new OfficeRegisterScreen(documentRegister(), app.auth()); })},
        {"/accountant", withApp("Accounts", [](MyApp &app) { return new AccountantDashboardScreen(app.auth()); })},
        {"/accountant-expenses", withApp("Expenses", [](MyApp &app) { return new AccountantToolScreen(QStringLiteral("expenses"), app.auth()); })},
        {"/accountant-refunds", withApp("Refunds", [](MyApp &app) { return new AccountantToolScreen(QStringLiteral("refunds"), app.auth()); })},
        {"/accountant-cash-closing", withApp("Cash Closing", [](MyApp &app) { return new AccountantToolScreen(QStringLiteral("cash-closings"), app.auth()); })},
        {"/accountant-payment-matches", withApp("Payment Matches", [](MyApp &app) { return new AccountantToolScreen(QStringLiteral("payment-matches"), app.auth()); })},
        {"/accountant-reports", withApp("Finance Reports", [](MyApp &app) { return new AccountantToolScreen(QStringLiteral("reports"), app.auth()); })},
        {"/inventory", withApp("Inventory", [](MyApp &app) { return new InventoryScreen(app.auth()); })},
        {"/alumni", withApp("Alumni", [](MyApp &app) { return new AlumniScreen(app.auth()); })},
        {"/analytics", withApp("Analytics & Reports", [](MyApp &app) { return new AnalyticsScreen(app.auth()); })},
        {"/reports", withApp("Report Center", [](MyApp &app) { return new ReportCenterScreen(&app.auth()); })},
    };
    // A reference to the static list, so it stays valid for any caller and the rows are not
    // copied.
    return list;
}


} // namespace

// Returns a copy, so a caller that changes its table does not affect the routes used by others.
RouteTable AppRoutes::table()
{
    // The lambda is called on the spot and fills a local table, which then initialises the
    // constant. This happens once, at the first call, and no caller can see a half-filled table.
    static const RouteTable routes = [] {
        RouteTable built;
        // Inserting a name that is already present replaces the earlier factory without a message:
        // of two rows named "/fees", the later one would win.
        for (const RouteDefinition &definition : definitions())
            built.insert(QString::fromLatin1(definition.name), definition.factory);
        return built;
    }();
    return routes;
}

// Returns null for an unknown name, which the caller must check before using the page. The name
// has to match a row exactly: "/Fees", "fees" and "/fees/" all find nothing. Each call runs the
// factory again, so opening the same route twice does not reuse the earlier page through this
// function.
QWidget *AppRoutes::buildPage(const QString &name, const QVariant &arguments)
{
    // The copy must be held in a local variable: the iterator below points into it, and it may
    // only be compared with the end of the same table. Calling table() separately for the search
    // and for the end would mix two temporaries.
    const RouteTable routes = table();
    const auto it = routes.constFind(name);
    // The factory gets the name along with the arguments, so a builder shared by several routes
    // could tell them apart.
    return it == routes.cend() ? nullptr : (*it)(RouteSettings{name, arguments});
}

} // namespace qb
