/*
 * Turns a MorePage value and an optional user into what a More page shows: its name, its title and
 * its ordered options. Each option is a constant holding label, icon and route; moreOptions names
 * the constants of one page in display order, and pick drops the rows whose capability the user
 * lacks and converts the rest to MoreOption. The description and accent colour are worked out from
 * the label alone, so rewording a label can change both of them. Nothing here keeps state between
 * calls apart from the description table, built on first use.
 */
#include "screens/home/more_menus.h"

#include <QHash>

#include <array>

namespace qb {

namespace {

// Icons of the options (Feather code points).
constexpr char32_t kUser = 0xEA02;
constexpr char32_t kUsers = 0xEA03;
constexpr char32_t kUserPlus = 0xEA00;
constexpr char32_t kAward = 0xE919;
constexpr char32_t kChart = 0xE91A;
constexpr char32_t kBell = 0xE91F;
constexpr char32_t kBookOpen = 0xE922;
constexpr char32_t kBook = 0xE923;
constexpr char32_t kCalendar = 0xE927;
constexpr char32_t kCheckSquare = 0xE92C;
constexpr char32_t kClipboard = 0xE938;
constexpr char32_t kClock = 0xE939;
constexpr char32_t kCard = 0xE951;
constexpr char32_t kDollar = 0xE957;
constexpr char32_t kEdit = 0xE95C;
constexpr char32_t kFileText = 0xE967;
constexpr char32_t kFolder = 0xE96E;
constexpr char32_t kGrid = 0xE979;
constexpr char32_t kHome = 0xE980;
constexpr char32_t kImage = 0xE981;
constexpr char32_t kLayers = 0xE987;
constexpr char32_t kLink = 0xE98B;
constexpr char32_t kLogIn = 0xE990;
constexpr char32_t kLogOut = 0xE991;
constexpr char32_t kMessage = 0xE999;
constexpr char32_t kTruck = 0xE9F5;

// The capability a row depends on; pick ties each value except nothing to one flag of AppUser, so
// a new value needs a case there. The enum has to stay scoped: hostel and payroll are also names
// of Option constants in this namespace and would clash with plain enumerators.
enum class Needs { nothing, hostel, fees, payroll };

// Holds bare pointers to string literals, which live as long as the program, so an Option can be
// constexpr and copied freely. A label or route built at run time would not fit here, because
// nothing owns the text.
struct Option
{
    const char *label;
    char32_t icon;
    const char *route;
};

// An option on a page, shown only when the signed-in user has what it needs.
struct Row
{
    // Left implicit on purpose of use: a bare option in a page's list converts to a Row that needs
    // nothing, while {hostel, Needs::hostel} builds a conditional one. With explicit, the lists in
    // moreOptions would no longer compile.
    constexpr Row(const Option &option, Needs needs = Needs::nothing) : option(option), needs(needs) {}
    Option option;
    Needs needs;
};

// Every option once: its label, icon and route; a page lists the options it offers.
constexpr Option profile{"Profile", kUser, "/profile"};
constexpr Option examResults{"Exam Results", kAward, "/results"};
constexpr Option feeDetails{"Fee Details", kCard, "/fees"};
constexpr Option certificates{"Certificates", kFileText, "/certificates"};
constexpr Option idCards{"ID Cards", kCard, "/id-cards"};
constexpr Option ptm{"PTM", kUsers, "/ptm"};
constexpr Option announcements{"Announcements", kBell, "/announcements"};
constexpr Option gallery{"Gallery", kImage, "/gallery"};
constexpr Option circulars{"Circulars", kFileText, "/circulars"};
constexpr Option leaveRequest{"Leave Request", kClock, "/leave"};
constexpr Option gatepass{"Gatepass", kLogOut, "/gatepass"};
constexpr Option feedback{"Feedback", kMessage, "/feedback"};
constexpr Option hostel{"Hostel", kHome, "/hostel"};
constexpr Option vanTracking{"Van Tracking", kTruck, "/van"};
constexpr Option books{"Books", kBook, "/books"};
constexpr Option myLibrary{"My Library", kBookOpen, "/my-library"};
constexpr Option studyMaterial{"Study Material", kFolder, "/study-material"};
constexpr Option syllabus{"Syllabus", kClipboard, "/syllabus"};
constexpr Option dateSheet{"DateSheet", kCalendar, "/date-sheets"};
constexpr Option classTestResults{"Class Test Results", kChart, "/class-test-results"};
constexpr Option onlineTests{"Online Tests", kEdit, "/online-tests"};
constexpr Option resources{"Resources", kLink, "/resources"};
// One route can stand behind several labels: "/fees" is opened by Fee Details, Fee Management, Fee
// Overview and Fee Support, each meant for other pages' wording. A route that is renamed must
// therefore be changed in every constant that carries it.
constexpr Option feeManagement{"Fee Management", kCard, "/fees"};
constexpr Option ptmSessions{"PTM Sessions", kUsers, "/ptm"};
constexpr Option leaveRequests{"Leave Requests", kClock, "/leave"};
constexpr Option timetable{"Timetable", kCalendar, "/timetable"};
constexpr Option payroll{"Payroll", kDollar, "/payroll"};
constexpr Option studentInsights{"Student Insights", kChart, "/insights"};
constexpr Option studentVanManagement{"Student Van Management", kTruck, "/van"};
constexpr Option feeOverview{"Fee Overview", kCard, "/fees"};
constexpr Option certificateGenerator{"Certificate Generator", kFileText, "/certificates"};
constexpr Option idCardGenerator{"ID Card Generator", kCard, "/id-cards"};
constexpr Option studentManagement{"Student Management", kUserPlus, "/admin-students"};
constexpr Option admissions{"Admissions", kLogIn, "/admissions"};
constexpr Option staffManagement{"Staff Management", kUsers, "/admin-users"};
constexpr Option classManagement{"Class Management", kLayers, "/admin-classes"};
constexpr Option sectionManagement{"Section Management", kGrid, "/admin-sections"};
constexpr Option subjects{"Subjects", kBookOpen, "/subjects"};
constexpr Option hostelManagement{"Hostel Management", kHome, "/hostel"};
constexpr Option timetableManagement{"Timetable Management", kCalendar, "/timetable"};
constexpr Option payrollManagement{"Payroll Management", kDollar, "/payroll"};
constexpr Option analyticsReports{"Analytics & Reports", kChart, "/analytics"};
constexpr Option reportCenter{"Report Center", kClipboard, "/reports"};
constexpr Option vanManagement{"Van Management", kTruck, "/van"};
constexpr Option gatepassDesk{"Gatepass Desk", kLogOut, "/gatepass"};
constexpr Option inventory{"Inventory", kFolder, "/inventory"};
constexpr Option alumni{"Alumni", kAward, "/alumni"};
constexpr Option admissionsEnquiry{"Admissions & Enquiry", kLogIn, "/office-enquiries"};
constexpr Option studentRequests{"Student Requests", kClipboard, "/office-student-requests"};
constexpr Option complaintDesk{"Complaint Desk", kMessage, "/office-complaints"};
constexpr Option couriersParcels{"Couriers & Parcels", kTruck, "/office-couriers"};
constexpr Option documentManagement{"Document Management", kFolder, "/office-documents"};
constexpr Option feeSupport{"Fee Support", kCard, "/fees"};
constexpr Option transportInfo{"Transport Info", kTruck, "/van"};
constexpr Option staffDirectory{"Staff Directory", kUsers, "/admin-users"};
constexpr Option libraryDesk{"Library Desk", kBook, "/library"};
constexpr Option libraryReservations{"Library Reservations", kCalendar, "/library-overview"};
constexpr Option bookCatalog{"Book Catalog", kBookOpen, "/books"};
// Differs from libraryReservations in its label only, yet the label is also the key for
// description and accent. The extra "Library " adds 757 to the code unit sum, and 757 % 6 is 1, so
// the two tiles get neighbouring colours of the accent list.
constexpr Option reservations{"Reservations", kCalendar, "/library-overview"};
constexpr Option hostelAttendance{"Hostel Attendance", kCheckSquare, "/hostel-attendance"};
constexpr Option hostelGateDesk{"Hostel Gate Desk", kHome, "/hostel"};
constexpr Option accountsDashboard{"Accounts Dashboard", kChart, "/accountant"};
constexpr Option expenses{"Expenses", kDollar, "/accountant-expenses"};
constexpr Option refunds{"Refunds", kCard, "/accountant-refunds"};
constexpr Option cashClosing{"Cash Closing", kClock, "/accountant-cash-closing"};
constexpr Option paymentMatching{"Payment Matching", kCheckSquare, "/accountant-payment-matches"};
constexpr Option reports{"Reports", kClipboard, "/accountant-reports"};
constexpr Option hostelOverview{"Hostel Overview", kHome, "/hostel"};

// Walks the rows once and appends those that pass, so the result keeps the order of the list and
// dropped rows leave no gap. Duplicates would be kept as they are.
QList<MoreOption> pick(std::initializer_list<Row> rows, const AppUser *user)
{
    QList<MoreOption> options;
    for (const Row &row : rows) {
        bool shown = true;
        // A capability counts only with a user behind it: the null test comes first in each
        // conditional case, so a null user hides the row and the flag is not read.
        switch (row.needs) {
        case Needs::nothing: break;
        case Needs::hostel: shown = user && user->hostelEnabled; break;
        case Needs::fees: shown = user && user->canAccessFees; break;
        case Needs::payroll: shown = user && user->canAccessPayroll; break;
        }
        // Labels are decoded as UTF-8 and may hold any text, but routes are decoded as Latin-1, so
        // a route should stay plain ASCII to come out unchanged.
        if (shown)
            options << MoreOption{QString::fromUtf8(row.option.label), row.option.icon, QString::fromLatin1(row.option.route)};
    }
    return options;
}

} // namespace

// MoreTab uses this text as its object name, so changing a string also changes what a lookup by
// object name or a style rule has to match.
QString morePageName(MorePage page)
{
    // There is no default branch, which lets compilers warn here when a MorePage value has no
    // case. The return after the switch covers a number cast to MorePage that matches no
    // enumerator and gives a null string.
    switch (page) {
    case MorePage::parent: return QStringLiteral("ParentMoreTab");
    case MorePage::teacher: return QStringLiteral("TeacherMoreTab");
    case MorePage::admin: return QStringLiteral("AdminMoreTab");
    case MorePage::reception: return QStringLiteral("ReceptionMoreTab");
    case MorePage::officeExecutive: return QStringLiteral("OfficeExecutiveMoreTab");
    case MorePage::librarian: return QStringLiteral("LibrarianMoreTab");
    case MorePage::libraryStaff: return QStringLiteral("LibraryStaffMoreTab");
    case MorePage::hostelWarden: return QStringLiteral("HostelWardenMoreTab");
    case MorePage::securityGuard: return QStringLiteral("SecurityGuardMoreTab");
    case MorePage::accountant: return QStringLiteral("AccountantMoreTab");
    case MorePage::messManager: return QStringLiteral("MessManagerMoreTab");
    case MorePage::hostelStaff: return QStringLiteral("HostelStaffMoreTab");
    case MorePage::driver: return QStringLiteral("DriverMoreTab");
    }
    return {};
}

QString moreTitle(MorePage page)
{
    // Parent, teacher, admin and driver share one general title; each of the other pages has its
    // own.
    switch (page) {
    case MorePage::parent:
    case MorePage::teacher:
    case MorePage::admin:
    case MorePage::driver: return QStringLiteral("More Options");
    case MorePage::reception: return QStringLiteral("Reception Tools");
    case MorePage::officeExecutive: return QStringLiteral("Office Tools");
    case MorePage::librarian: return QStringLiteral("Library Tools");
    case MorePage::libraryStaff: return QStringLiteral("Library Staff Tools");
    case MorePage::hostelWarden: return QStringLiteral("Hostel Tools");
    case MorePage::securityGuard: return QStringLiteral("Security Tools");
    case MorePage::accountant: return QStringLiteral("Accounts Tools");
    case MorePage::messManager: return QStringLiteral("Mess Tools");
    case MorePage::hostelStaff: return QStringLiteral("Hostel Maintenance Tools");
    }
    return {};
}

// The order inside each list is the order of the tiles on the page. A row is made conditional per
// page, not per option, so the same option can depend on a flag on one page and be shown to
// everyone on another.
QList<MoreOption> moreOptions(MorePage page, const AppUser *user)
{
    switch (page) {
    // Lists 22 rows, of which only Hostel is conditional: a user without hostelEnabled, or no user
    // at all, gets 21 options and Van Tracking moves up one place.
    case MorePage::parent:
        return pick({profile, examResults, feeDetails, certificates, idCards, ptm, announcements, gallery, circulars,
                     leaveRequest, gatepass, feedback, {hostel, Needs::hostel}, vanTracking, books, myLibrary,
                     studyMaterial, syllabus, dateSheet, classTestResults, onlineTests, resources},
                    user);
    // The one page that tests the fees capability. Fee Management and Payroll are both
    // conditional, so 22 rows shrink to 20 when neither flag is set.
    case MorePage::teacher:
        return pick({profile, examResults, certificates, idCards, {feeManagement, Needs::fees}, ptmSessions,
                     leaveRequests, timetable, {payroll, Needs::payroll}, studentInsights, studentVanManagement,
                     gallery, circulars, books, myLibrary, studyMaterial, syllabus, dateSheet, classTestResults,
                     onlineTests, resources, feedback},
                    user);
    // Hostel Management is the only conditional row here; the fee and payroll rows are listed
    // without a condition and appear whatever the user's flags say.
    case MorePage::admin:
        return pick({profile, feeOverview, certificateGenerator, idCardGenerator, studentManagement, admissions,
                     staffManagement, classManagement, sectionManagement, subjects, {hostelManagement, Needs::hostel},
                     timetableManagement, payrollManagement, analyticsReports, reportCenter, announcements,
                     vanManagement, gallery, circulars, feedback, leaveRequests, gatepassDesk, inventory, alumni},
                    user);
    case MorePage::reception:
        return pick({profile, classManagement, staffManagement, studentManagement, admissions, feeManagement,
                     certificateGenerator, idCardGenerator, studentVanManagement, gatepassDesk, leaveRequests,
                     ptmSessions, {hostelManagement, Needs::hostel}, timetableManagement, payrollManagement,
                     announcements, circulars, gallery, feedback, resources},
                    user);
    // Payroll Management depends on canAccessPayroll here, whereas the admin, reception and
    // accountant pages list the same option unconditionally.
    case MorePage::officeExecutive:
        return pick({profile, admissionsEnquiry, studentRequests, complaintDesk, couriersParcels, documentManagement,
                     studentManagement, admissions, announcements, circulars, ptmSessions, certificateGenerator,
                     idCardGenerator, feeSupport, transportInfo, staffDirectory, leaveRequests, gatepassDesk,
                     {payrollManagement, Needs::payroll}, analyticsReports, gallery, resources, feedback},
                    user);
    case MorePage::librarian:
        return pick({profile, libraryDesk, libraryReservations, bookCatalog, studyMaterial, resources, announcements,
                     circulars, feedback},
                    user);
    // The only page without a Profile row. As no row is conditional either, the result is the same
    // four options for any user, including none.
    case MorePage::libraryStaff:
        return pick({libraryDesk, reservations, bookCatalog, announcements}, user);
    case MorePage::hostelWarden:
        return pick({profile, hostelManagement, hostelAttendance, studentManagement, announcements, feedback}, user);
    case MorePage::securityGuard:
        return pick({profile, gatepassDesk, hostelGateDesk, announcements, feedback}, user);
    case MorePage::accountant:
        return pick({profile, accountsDashboard, feeManagement, expenses, refunds, cashClosing, paymentMatching,
                     reports, payrollManagement, {hostelOverview, Needs::hostel}, announcements, feedback},
                    user);
    // These two pages share their options but not their titles, so a row that only one of them
    // should get means splitting the case.
    case MorePage::messManager:
    case MorePage::hostelStaff:
        return pick({profile, hostelManagement, announcements, feedback}, user);
    case MorePage::driver:
        return pick({profile, announcements, feedback}, user);
    }
    // Reached only for a value that matches no enumerator; the caller then gets an empty list
    // rather than an error.
    return {};
}

// Looks the whole label up, case included, and ignores the route. So "Hostel Management" has its
// fixed text, while "Hostel", which opens the same route, falls through to "Open and manage
// Hostel.".
QString moreToolDescription(const QString &label)
{
    // Built once, on the first call, and shared by later ones. The keys repeat the label texts of
    // the options above, so a label changed there without its key here silently drops to the
    // general sentence.
    static const QHash<QString, QString> table = {
        {QStringLiteral("Library Desk"), QStringLiteral("Issue, return and track books.")},
        {QStringLiteral("Library Reservations"), QStringLiteral("Reserve books for students or staff.")},
        {QStringLiteral("Reservations"), QStringLiteral("Reserve books for students or staff.")},
        {QStringLiteral("Book Catalog"), QStringLiteral("Add, import and manage book records.")},
        {QStringLiteral("My Library"), QStringLiteral("View issued books and return status.")},
        {QStringLiteral("Study Material"), QStringLiteral("Share notes and digital resources.")},
        {QStringLiteral("Hostel Management"), QStringLiteral("Manage rooms, students and hostel work.")},
        {QStringLiteral("Gatepass Desk"), QStringLiteral("Review and verify student gate passes.")},
        {QStringLiteral("Class Management"), QStringLiteral("Manage classes, sections and teachers.")},
        {QStringLiteral("Staff Management"), QStringLiteral("Create staff and manage access.")},
        {QStringLiteral("Student Management"), QStringLiteral("Manage student profiles and records.")},
        {QStringLiteral("Announcements"), QStringLiteral("Publish updates for your school.")},
        {QStringLiteral("Circulars"), QStringLiteral("Share official school circulars.")},
        {QStringLiteral("Profile"), QStringLiteral("View and update your profile.")},
    };
    // One search serves both the test and the value, and the iterator stays valid because the
    // table is never changed.
    const auto it = table.constFind(label);
    if (it != table.constEnd())
        return *it;
    return QStringLiteral("Open and manage ") + label + QLatin1Char('.');
}

// Adds up the code units and takes the remainder as an index. "PTM" gives 80 + 84 + 77 = 241, and
// 241 % 6 = 1 selects 0xFF059669; an empty label sums to 0 and gets the first colour. Labels made
// of the same letters in another order share a colour.
QColor moreToolAccent(const QString &label)
{
    // Values are alpha, red, green, blue with full alpha, which fromRgba keeps. The position in
    // the array matters: reordering it recolours tiles, and another length changes the divisor and
    // with it the colour of labels already in use.
    static constexpr std::array<QRgb, 6> accents{0xFF2563EB, 0xFF059669, 0xFFEA580C, 0xFF7C3AED, 0xFFDB2777, 0xFF0891B2};
    // Unsigned, so the remainder lies between 0 and 5 and is a valid index for any label.
    quint64 sum = 0;
    for (const QChar unit : label)
        sum += unit.unicode();
    return QColor::fromRgba(accents[sum % accents.size()]);
}

} // namespace qb
