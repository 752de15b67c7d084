/*
 * Builds the lists of shortcut tiles for the parent, teacher, admin and reception dashboards. Each
 * list is a table of rows in display order, and build() drops the rows the user may not see and
 * turns the rest into actions through makeAction(), which adds the colours. No state is kept, so a
 * list reflects the user as it was at the call and must be built again after a change.
 */
#include "screens/home/dashboard_actions.h"

#include "screens/home/more_menus.h"

namespace qb {

namespace {

// What a row asks of the user before it is shown. A new value also needs its own test in build(),
// or rows using it never appear.
enum class Needs { nothing, hostel, fees };

// Holds plain pointers to string literals; build() copies the text into QStrings, so no action
// points back into a table.
struct Row
{
    const char *label;
    char32_t icon;
    const char *route;
    // The default lets an ordinary row leave out its fourth value.
    Needs needs = Needs::nothing;
};

// Keeps the order of the rows. With a null user the rows that need nothing still appear and the
// others are left out.
QList<DashboardAction> build(std::initializer_list<Row> rows, const AppUser *user)
{
    QList<DashboardAction> actions;
    for (const Row &row : rows) {
        // The user is tested for null before either flag is read.
        const bool shown = row.needs == Needs::nothing || (row.needs == Needs::hostel && user && user->hostelEnabled) ||
                           (row.needs == Needs::fees && user && user->canAccessFees);
        if (shown)
            actions << makeAction(QString::fromUtf8(row.label), row.icon, QString::fromLatin1(row.route));
    }
    return actions;
}

} // namespace

// The accent is looked up by the label's text, so rewording a label can change the tile's colours
// as well.
DashboardAction makeAction(const QString &label, char32_t icon, const QString &route)
{
    // The tile's colours: the label's accent and a pale shade of it.
    const QColor accent = moreToolAccent(label);
    // Mixes 12% of the accent into white, channel by channel: a channel of 0 becomes 0.88, 0.5
    // becomes 0.94 and 1 stays 1. The shade is therefore light for any accent.
    const QColor soft = QColor::fromRgbF(0.88f + 0.12f * accent.redF(), 0.88f + 0.12f * accent.greenF(),
                                         0.88f + 0.12f * accent.blueF());
    return DashboardAction{label, icon, accent, soft, route};
}

// Only the hostel row depends on the user: 23 tiles with hostelEnabled set, 22 without it or for a
// null user. Fee Details is shown whatever canAccessFees says.
QList<DashboardAction> parentQuickAccess(const AppUser *user)
{
    return build({
                     {"Attendance", 0xE927, "/attendance"},
                     {"Homework", 0xE922, "/homework"},
                     {"PTM", 0xEA03, "/ptm"},
                     {"Gallery", 0xE981, "/gallery"},
                     {"Circulars", 0xE967, "/circulars"},
                     {"Books", 0xE923, "/books"},
                     {"Study Material", 0xE96E, "/study-material"},
                     {"Syllabus", 0xE938, "/syllabus"},
                     {"DateSheet", 0xE927, "/date-sheets"},
                     {"Exam Results", 0xE919, "/results"},
                     {"Certificates", 0xE967, "/certificates"},
                     {"ID Cards", 0xE951, "/id-cards"},
                     {"Class Test Results", 0xE91A, "/class-test-results"},
                     {"Fee Details", 0xE951, "/fees"},
                     {"Gatepass", 0xE991, "/gatepass"},
                     {"Leave Request", 0xE939, "/leave"},
                     {"Feedback", 0xE999, "/feedback"},
                     {"Hostel", 0xE980, "/hostel", Needs::hostel},
                     {"My Library", 0xE922, "/my-library"},
                     {"Announcements", 0xE91F, "/announcements"},
                     {"Online Tests", 0xE95C, "/online-tests"},
                     {"Resources", 0xE98B, "/resources"},
                     {"Van Tracking", 0xE9F5, "/van"},
                 },
                 user);
}

// The fees row is the one that can be missing, giving 21 tiles with canAccessFees and 20 without.
// There is no hostel row, so hostelEnabled changes nothing here.
QList<DashboardAction> teacherActions(const AppUser *user)
{
    return build({
                     {"Announcements", 0xE91F, "/announcements"},
                     {"Feedback", 0xE999, "/feedback"},
                     {"Subjects", 0xE922, "/subjects"},
                     {"Book List", 0xE923, "/books"},
                     {"Mark Attendance", 0xE92C, "/attendance"},
                     {"Add Homework", 0xE9BC, "/homework"},
                     {"Student Management", 0xEA00, "/teacher-students"},
                     {"Exam Results", 0xE919, "/results"},
                     {"Certificates", 0xE967, "/certificates"},
                     {"ID Cards", 0xE951, "/id-cards"},
                     {"Fee Management", 0xE951, "/fees", Needs::fees},
                     {"Study Material", 0xE96E, "/study-material"},
                     {"Syllabus", 0xE938, "/syllabus"},
                     {"DateSheet", 0xE927, "/date-sheets"},
                     {"Class Test Results", 0xE91A, "/class-test-results"},
                     {"Leave Requests", 0xE939, "/leave"},
                     {"PTM Sessions", 0xEA03, "/ptm"},
                     {"Circulars", 0xE967, "/circulars"},
                     {"Gallery", 0xE981, "/gallery"},
                     {"Online Tests", 0xE95C, "/online-tests"},
                     {"Resources", 0xE98B, "/resources"},
                 },
                 user);
}

// Fee Overview has no condition here, unlike the teacher's fees row. Hostel still depends on
// hostelEnabled, so there are 18 or 17 tiles.
QList<DashboardAction> adminActions(const AppUser *user)
{
    return build({
                     {"Staff Management", 0xEA03, "/admin-users"},
                     {"Student Management", 0xEA00, "/admin-students"},
                     {"Class Management", 0xE987, "/admin-classes"},
                     {"Section Management", 0xE979, "/admin-sections"},
                     {"Fee Overview", 0xE951, "/fees"},
                     {"Certificates", 0xE967, "/certificates"},
                     {"ID Cards", 0xE951, "/id-cards"},
                     {"Announcements", 0xE91F, "/announcements"},
                     {"Van Management", 0xE9F5, "/van"},
                     {"Gallery", 0xE981, "/gallery"},
                     {"Circulars", 0xE967, "/circulars"},
                     {"Subjects", 0xE922, "/subjects"},
                     {"Timetable", 0xE927, "/timetable"},
                     {"Hostel", 0xE980, "/hostel", Needs::hostel},
                     {"Payroll", 0xE957, "/payroll"},
                     {"Leave Requests", 0xE939, "/leave"},
                     {"Gatepass", 0xE991, "/gatepass"},
                     {"Feedback", 0xE999, "/feedback"},
                 },
                 user);
}

// Takes no user because none of its rows has a condition. A row with a need added here would never
// show, since build() is given a null user.
QList<DashboardAction> receptionActions()
{
    return build({
                     {"Fee Management", 0xE951, "/fees"},
                     {"Gatepass Desk", 0xE991, "/gatepass"},
                     {"Leave Requests", 0xE939, "/leave"},
                     {"PTM Sessions", 0xEA03, "/ptm"},
                     {"Certificates", 0xE967, "/certificates"},
                     {"ID Cards", 0xE951, "/id-cards"},
                     {"Announcements", 0xE91F, "/announcements"},
                     {"Circulars", 0xE967, "/circulars"},
                     {"Gallery", 0xE981, "/gallery"},
                     {"Feedback", 0xE999, "/feedback"},
                 },
                 nullptr);
}

} // namespace qb
