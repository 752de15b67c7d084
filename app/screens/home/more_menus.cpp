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

enum class Needs { nothing, hostel, fees, payroll };

struct Row
{
    const char *label;
    char32_t icon;
    const char *route;
    Needs needs = Needs::nothing;
};

QList<MoreOption> pick(std::initializer_list<Row> rows, const AppUser *user)
{
    QList<MoreOption> options;
    for (const Row &row : rows) {
        bool shown = true;
        switch (row.needs) {
        case Needs::nothing: break;
        case Needs::hostel: shown = user && user->hostelEnabled; break;
        case Needs::fees: shown = user && user->canAccessFees; break;
        case Needs::payroll: shown = user && user->canAccessPayroll; break;
        }
        if (shown)
            options << MoreOption{QString::fromUtf8(row.label), row.icon, QString::fromLatin1(row.route)};
    }
    return options;
}

} // namespace

QString morePageName(MorePage page)
{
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

QList<MoreOption> moreOptions(MorePage page, const AppUser *user)
{
    switch (page) {
    case MorePage::parent:
        return pick({
                        {"Profile", kUser, "/profile"},
                        {"Exam Results", kAward, "/results"},
                        {"Fee Details", kCard, "/fees"},
                        {"Certificates", kFileText, "/certificates"},
                        {"ID Cards", kCard, "/id-cards"},
                        {"PTM", kUsers, "/ptm"},
                        {"Announcements", kBell, "/announcements"},
                        {"Gallery", kImage, "/gallery"},
                        {"Circulars", kFileText, "/circulars"},
                        {"Leave Request", kClock, "/leave"},
                        {"Gatepass", kLogOut, "/gatepass"},
                        {"Feedback", kMessage, "/feedback"},
                        {"Hostel", kHome, "/hostel", Needs::hostel},
                        {"Van Tracking", kTruck, "/van"},
                        {"Books", kBook, "/books"},
                        {"My Library", kBookOpen, "/my-library"},
                        {"Study Material", kFolder, "/study-material"},
                        {"Syllabus", kClipboard, "/syllabus"},
                        {"DateSheet", kCalendar, "/date-sheets"},
                        {"Class Test Results", kChart, "/class-test-results"},
                        {"Online Tests", kEdit, "/online-tests"},
                        {"Resources", kLink, "/resources"},
                    },
                    user);
    case MorePage::teacher:
        return pick({
                        {"Profile", kUser, "/profile"},
                        {"Exam Results", kAward, "/results"},
                        {"Certificates", kFileText, "/certificates"},
                        {"ID Cards", kCard, "/id-cards"},
                        {"Fee Management", kCard, "/fees", Needs::fees},
                        {"PTM Sessions", kUsers, "/ptm"},
                        {"Leave Requests", kClock, "/leave"},
                        {"Timetable", kCalendar, "/timetable"},
                        {"Payroll", kDollar, "/payroll", Needs::payroll},
                        {"Student Insights", kChart, "/insights"},
                        {"Student Van Management", kTruck, "/van"},
                        {"Gallery", kImage, "/gallery"},
                        {"Circulars", kFileText, "/circulars"},
                        {"Books", kBook, "/books"},
                        {"My Library", kBookOpen, "/my-library"},
                        {"Study Material", kFolder, "/study-material"},
                        {"Syllabus", kClipboard, "/syllabus"},
                        {"DateSheet", kCalendar, "/date-sheets"},
                        {"Class Test Results", kChart, "/class-test-results"},
                        {"Online Tests", kEdit, "/online-tests"},
                        {"Resources", kLink, "/resources"},
                        {"Feedback", kMessage, "/feedback"},
                    },
                    user);
    case MorePage::admin:
        return pick({
                        {"Profile", kUser, "/profile"},
                        {"Fee Overview", kCard, "/fees"},
                        {"Certificate Generator", kFileText, "/certificates"},
                        {"ID Card Generator", kCard, "/id-cards"},
                        {"Student Management", kUserPlus, "/admin-students"},
                        {"Admissions", kLogIn, "/admissions"},
                        {"Staff Management", kUsers, "/admin-users"},
                        {"Class Management", kLayers, "/admin-classes"},
                        {"Section Management", kGrid, "/admin-sections"},
                        {"Subjects", kBookOpen, "/subjects"},
                        {"Hostel Management", kHome, "/hostel", Needs::hostel},
                        {"Timetable Management", kCalendar, "/timetable"},
                        {"Payroll Management", kDollar, "/payroll"},
                        {"Analytics & Reports", kChart, "/analytics"},
                        {"Report Center", kClipboard, "/reports"},
                        {"Announcements", kBell, "/announcements"},
                        {"Van Management", kTruck, "/van"},
                        {"Gallery", kImage, "/gallery"},
                        {"Circulars", kFileText, "/circulars"},
                        {"Feedback", kMessage, "/feedback"},
                        {"Leave Requests", kClock, "/leave"},
                        {"Gatepass Desk", kLogOut, "/gatepass"},
                        {"Inventory", kFolder, "/inventory"},
                        {"Alumni", kAward, "/alumni"},
                    },
                    user);
    case MorePage::reception:
        return pick({
                        {"Profile", kUser, "/profile"},
                        {"Class Management", kLayers, "/admin-classes"},
                        {"Staff Management", kUsers, "/admin-users"},
                        {"Student Management", kUserPlus, "/admin-students"},
                        {"Admissions", kLogIn, "/admissions"},
                        {"Fee Management", kCard, "/fees"},
                        {"Certificate Generator", kFileText, "/certificates"},
                        {"ID Card Generator", kCard, "/id-cards"},
                        {"Student Van Management", kTruck, "/van"},
                        {"Gatepass Desk", kLogOut, "/gatepass"},
                        {"Leave Requests", kClock, "/leave"},
                        {"PTM Sessions", kUsers, "/ptm"},
                        {"Hostel Management", kHome, "/hostel", Needs::hostel},
                        {"Timetable Management", kCalendar, "/timetable"},
                        {"Payroll Management", kDollar, "/payroll"},
                        {"Announcements", kBell, "/announcements"},
                        {"Circulars", kFileText, "/circulars"},
                        {"Gallery", kImage, "/gallery"},
                        {"Feedback", kMessage, "/feedback"},
                        {"Resources", kLink, "/resources"},
                    },
                    user);
    case MorePage::officeExecutive:
        return pick({
                        {"Profile", kUser, "/profile"},
                        {"Admissions & Enquiry", kLogIn, "/office-enquiries"},
                        {"Student Requests", kClipboard, "/office-student-requests"},
                        {"Complaint Desk", kMessage, "/office-complaints"},
                        {"Couriers & Parcels", kTruck, "/office-couriers"},
                        {"Document Management", kFolder, "/office-documents"},
                        {"Student Management", kUserPlus, "/admin-students"},
                        {"Admissions", kLogIn, "/admissions"},
                        {"Announcements", kBell, "/announcements"},
                        {"Circulars", kFileText, "/circulars"},
                        {"PTM Sessions", kUsers, "/ptm"},
                        {"Certificate Generator", kFileText, "/certificates"},
                        {"ID Card Generator", kCard, "/id-cards"},
                        {"Fee Support", kCard, "/fees"},
                        {"Transport Info", kTruck, "/van"},
                        {"Staff Directory", kUsers, "/admin-users"},
                        {"Leave Requests", kClock, "/leave"},
                        {"Gatepass Desk", kLogOut, "/gatepass"},
                        {"Payroll Management", kDollar, "/payroll", Needs::payroll},
                        {"Analytics & Reports", kChart, "/analytics"},
                        {"Gallery", kImage, "/gallery"},
                        {"Resources", kLink, "/resources"},
                        {"Feedback", kMessage, "/feedback"},
                    },
                    user);
    case MorePage::librarian:
        return pick({
                        {"Profile", kUser, "/profile"},
                        {"Library Desk", kBook, "/library"},
                        {"Library Reservations", kCalendar, "/library-overview"},
                        {"Book Catalog", kBookOpen, "/books"},
                        {"Study Material", kFolder, "/study-material"},
                        {"Resources", kLink, "/resources"},
                        {"Announcements", kBell, "/announcements"},
                        {"Circulars", kFileText, "/circulars"},
                        {"Feedback", kMessage, "/feedback"},
                    },
                    user);
    case MorePage::libraryStaff:
        return pick({
                        {"Library Desk", kBook, "/library"},
                        {"Reservations", kCalendar, "/library-overview"},
                        {"Book Catalog", kBookOpen, "/books"},
                        {"Announcements", kBell, "/announcements"},
                    },
                    user);
    case MorePage::hostelWarden:
        return pick({
                        {"Profile", kUser, "/profile"},
                        {"Hostel Management", kHome, "/hostel"},
                        {"Hostel Attendance", kCheckSquare, "/hostel-attendance"},
                        {"Student Management", kUserPlus, "/admin-students"},
                        {"Announcements", kBell, "/announcements"},
                        {"Feedback", kMessage, "/feedback"},
                    },
                    user);
    case MorePage::securityGuard:
        return pick({
                        {"Profile", kUser, "/profile"},
                        {"Gatepass Desk", kLogOut, "/gatepass"},
                        {"Hostel Gate Desk", kHome, "/hostel"},
                        {"Announcements", kBell, "/announcements"},
                        {"Feedback", kMessage, "/feedback"},
                    },
                    user);
    case MorePage::accountant:
        return pick({
                        {"Profile", kUser, "/profile"},
                        {"Accounts Dashboard", kChart, "/accountant"},
                        {"Fee Management", kCard, "/fees"},
                        {"Expenses", kDollar, "/accountant-expenses"},
                        {"Refunds", kCard, "/accountant-refunds"},
                        {"Cash Closing", kClock, "/accountant-cash-closing"},
                        {"Payment Matching", kCheckSquare, "/accountant-payment-matches"},
                        {"Reports", kClipboard, "/accountant-reports"},
                        {"Payroll Management", kDollar, "/payroll"},
                        {"Hostel Overview", kHome, "/hostel", Needs::hostel},
                        {"Announcements", kBell, "/announcements"},
                        {"Feedback", kMessage, "/feedback"},
                    },
                    user);
    case MorePage::messManager:
    case MorePage::hostelStaff:
        return pick({
                        {"Profile", kUser, "/profile"},
                        {"Hostel Management", kHome, "/hostel"},
                        {"Announcements", kBell, "/announcements"},
                        {"Feedback", kMessage, "/feedback"},
                    },
                    user);
    case MorePage::driver:
        return pick({
                        {"Profile", kUser, "/profile"},
                        {"Announcements", kBell, "/announcements"},
                        {"Feedback", kMessage, "/feedback"},
                    },
                    user);
    }
    return {};
}

QString moreToolDescription(const QString &label)
{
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
    const auto it = table.constFind(label);
    if (it != table.constEnd())
        return *it;
    return QStringLiteral("Open and manage ") + label + QLatin1Char('.');
}

QColor moreToolAccent(const QString &label)
{
    static constexpr std::array<QRgb, 6> accents{0xFF2563EB, 0xFF059669, 0xFFEA580C, 0xFF7C3AED, 0xFFDB2777, 0xFF0891B2};
    quint64 sum = 0;
    for (const QChar unit : label)
        sum += unit.unicode();
    return QColor::fromRgba(accents[sum % accents.size()]);
}

} // namespace qb
