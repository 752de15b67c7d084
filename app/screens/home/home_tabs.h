#pragma once
// The four home tabs of each role: label, icon (Feather code point) and the screen the tab
// shows, and the caption of the role in the sidebar. Two tabs that show the same screen with
// the same arguments share one body, which keeps its state when the user moves between them.

#include "screens/home/more_menus.h"
#include "services/session_records.h"

#include <QList>
#include <QString>

namespace qb {

enum class TabScreen {
    parentDashboard,
    teacherDashboard,
    adminDashboard,
    receptionDashboard,
    officeExecutiveDashboard,
    accountantDashboard,
    driverDashboard,
    attendance,
    homework,
    adminClasses,
    adminUsers,         // role and student mode below
    officeVisitors,
    officeAppointments,
    books,
    resources,
    libraryDesk,
    announcements,
    hostelWorkspace,
    gatepass,
    fees,
    accountantTool,     // tool kind below
    driverRoute,
    driverStudents,
    more,               // the role's More page below
};

struct TabBody
{
    TabScreen screen;
    MorePage more = MorePage::parent; // only for TabScreen::more
    QString initialRole;              // only for TabScreen::adminUsers
    bool studentMode = false;         // only for TabScreen::adminUsers
    QString toolKind;                 // only for TabScreen::accountantTool

    // The screen's name with its arguments, e.g. "AdminUsersScreen(teacher, student mode off)".
    QString name() const;

    friend bool operator==(const TabBody &, const TabBody &) = default;
};

struct HomeTab
{
    QString label;
    char32_t icon = 0;
    TabBody body;
};

inline constexpr char32_t kHomeTabIcon = 0xE980;
inline constexpr char32_t kMoreTabIcon = 0xE979;

// Exactly four tabs for every role.
QList<HomeTab> tabsFor(UserRole role);
// "Parent Portal", "Admin Panel", ... (the sidebar's school card).
QString roleCaption(UserRole role);

} // namespace qb
