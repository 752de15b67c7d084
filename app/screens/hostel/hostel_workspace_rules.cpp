/*
 * Turns a user's role, the dashboard JSON and a width into what the hostel workspace shows, with
 * no widgets and no state beyond one constant tool list. The role picks tools by position from
 * that list and, for two roles, a capability card. The dashboard becomes six text figures, and the
 * width sets the padding, the column count and the tile and card sizes.
 */
#include "screens/hostel/hostel_workspace_rules.h"

#include <algorithm>

namespace qb::hostel {

namespace {

// Positions in allTools(), so both must keep the same order: a tool added or moved in only one of
// them would give roles the wrong cards. For example, gate is 3 and entry 3 is "Gate Activity".
enum Tool { setup, attendance, leave, gate, visitors, complaints, maintenance, messMenu, messFeedback, inspection, incidents };

HostelTool tool(const char *title, const char *subtitle, char32_t icon, const char *slug, bool opensSetup = false)
{
    // A null slug becomes an empty optional and not an empty string, so a caller can test whether
    // the tool has one.
    return {QString::fromUtf8(title), QString::fromUtf8(subtitle), icon,
            slug ? std::optional<QString>(QString::fromLatin1(slug)) : std::nullopt, opensSetup};
}

// A dashboard figure as a number; anything but a JSON number counts as 0.
Json countOf(const Json &dashboard, std::string_view key)
{
    const Json *value = json::find(dashboard, key);
    return value && value->is_number() ? *value : Json(0);
}

} // namespace

const QList<HostelTool> &allTools()
{
    // Built on the first call and shared by later ones, so the returned reference stays valid
    // while the program runs.
    static const QList<HostelTool> tools = {
        tool("Hostel & Room Setup", "Buildings, floors, rooms and student allocations.", kHouseIcon, nullptr, true),
        tool("Daily Attendance", "Morning, evening and night roll call.", kTickedBoxIcon, "attendance"),
        tool("Leave & Outing", "Leave requests and approval status.", kCalendarIcon, "leave-requests"),
        tool("Gate Activity", "Student entry, exit and return record.", kExitIcon, "gate-events"),
        tool("Visitor Register", "Check in, check out and visitor verification.", kPeopleIcon, "visitors"),
        tool("Complaints", "Student complaints and resolution tracking.", kAlertIcon, "complaints"),
        tool("Maintenance", "Electrical, plumbing, cleaning and repairs.", kGearIcon, "maintenance"),
        tool("Mess Menu", "Daily meals, counts and food waste.", kCupIcon, "mess-menu"),
        tool("Mess Feedback", "Meal ratings and student feedback.", kSpeechIcon, "mess-feedback"),
        tool("Room Inspection", "Inspection notes and action required.", kClipboardIcon, "inspections"),
        tool("Incidents", "Discipline and emergency incident records.", kShieldIcon, "incidents"),
    };
    return tools;
}

QList<HostelTool> toolsFor(std::optional<UserRole> role)
{
    QList<Tool> shown;
    // There is no default case: a role missing from the list would leave shown empty and get no
    // tools, as accountant does on purpose of its own case.
    switch (role.value_or(UserRole::parent)) {
    case UserRole::admin:
    case UserRole::hostelWarden:
    case UserRole::superAdmin:
        return allTools();
    case UserRole::parent: shown = {attendance, leave, gate, complaints, maintenance, messMenu, messFeedback}; break;
    case UserRole::teacher:
    case UserRole::driver:
    case UserRole::receptionist:
    case UserRole::officeExecutive:
    case UserRole::librarian:
    case UserRole::libraryStaff: shown = {setup, attendance, leave, complaints, maintenance, messMenu}; break;
    case UserRole::securityGuard: shown = {gate, visitors}; break;
    case UserRole::accountant: break;
    case UserRole::messManager: shown = {messMenu, messFeedback}; break;
    case UserRole::hostelStaff: shown = {maintenance}; break;
    }
    QList<HostelTool> tools;
    // The order written in the case above is the order shown; nothing sorts it afterwards.
    for (Tool t : shown)
        tools << allTools().at(t);
    return tools;
}

QString figure(const Json &dashboard, std::string_view key)
{
    const Json *value = json::find(dashboard, key);
    // Takes a value of any JSON type, unlike countOf: a count sent as a string is shown as its
    // text here but adds 0 to openIssues.
    return json::isNone(value) ? QStringLiteral("0") : json::text(value);
}

QString openIssues(const Json &dashboard)
{
    const Json complaints = countOf(dashboard, "open_complaints");
    const Json maintenance = countOf(dashboard, "open_maintenance");
    // Whole counts are added as integers, so 3 and 2 give 5. One float is enough to add both as
    // doubles, so 2 and 1.5 give 3.5.
    if (complaints.is_number_float() || maintenance.is_number_float())
        return json::text(Json(complaints.get<double>() + maintenance.get<double>()));
    return json::text(Json(complaints.get<qint64>() + maintenance.get<qint64>()));
}

QList<Metric> metrics(const Json &dashboard)
{
    return {
        {QStringLiteral("Occupied"), kPeopleIcon,
         figure(dashboard, "occupied_beds") + QLatin1Char('/') + figure(dashboard, "beds")},
        {QStringLiteral("Available Beds"), kHouseIcon, figure(dashboard, "available_beds")},
        {QStringLiteral("Pending Leaves"), kCalendarIcon, figure(dashboard, "pending_leaves")},
        {QStringLiteral("Open Issues"), kAlertIcon, openIssues(dashboard)},
        {QStringLiteral("Gate Today"), kExitIcon, figure(dashboard, "gate_events_today")},
        {QStringLiteral("Absent Today"), kPersonCrossIcon, figure(dashboard, "today_absent")},
    };
}

int outerPadding(int listWidth)
{
    return listWidth >= 900 ? 24 : 16;
}

bool compactTiles(int listWidth)
{
    return listWidth < 600;
}

int tileWidth(int listWidth, int available)
{
    // A list 400 wide has padding 16 on each side, which leaves 368, and (368 - 10) / 2 gives 179.
    // Rounding down keeps two tiles and their gap within the row, and max() stops a width smaller
    // than the gap from turning negative.
    return compactTiles(listWidth) ? std::max(0, (available - kTileGap) / 2) : 170;
}

int toolColumns(int listWidth)
{
    return listWidth >= 900 ? 3 : listWidth >= 560 ? 2 : 1;
}

int toolCardWidth(int listWidth, int available)
{
    const int columns = toolColumns(listWidth);
    // There is one gap fewer than there are columns: at 900 with no scroll bar showing, padding 24
    // leaves 852, and (852 - 2 * 12) / 3 gives 276.
    return std::max(0, (available - (columns - 1) * kCardGap) / columns);
}

std::optional<Capability> capabilityOf(std::optional<UserRole> role)
{
    // An empty optional equals no role, so a missing user gets no card here, although toolsFor
    // treats it as a parent.
    if (role == UserRole::messManager)
        return Capability{QStringLiteral("Mess Manager access"), kCupIcon,
                          {QStringLiteral("Daily menu and meal planning"), QStringLiteral("Breakfast, lunch and dinner counts"),
                           QStringLiteral("Diet notes and food-waste tracking"), QStringLiteral("Student meal feedback review")}};
    if (role == UserRole::hostelStaff)
        return Capability{QStringLiteral("Hostel Staff / Maintenance access"), kGearIcon,
                          {QStringLiteral("Assigned maintenance requests"),
                           QStringLiteral("Room, electrical, plumbing and cleaning work"),
                           QStringLiteral("Priority and task-status updates"),
                           QStringLiteral("Resolution notes and maintenance history")}};
    return std::nullopt;
}

} // namespace qb::hostel
