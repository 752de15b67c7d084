#pragma once
// The action lists of the role dashboards, in their fixed order, with the entries that depend
// on the signed-in user's flags left out when they do not hold (no user: left out).

#include "screens/home/dashboard_grids.h"
#include "services/session_records.h"

#include <QList>

namespace qb {

// The parent's "Quick Access" modules (23, 22 without the hostel).
QList<DashboardAction> parentQuickAccess(const AppUser *user);
// The teacher's "Teaching Tools" (21, 20 without fee access).
QList<DashboardAction> teacherActions(const AppUser *user);
// The admin's "Manage" tiles (18, 17 without the hostel).
QList<DashboardAction> adminActions(const AppUser *user);
// The receptionist's "Front Desk Tools" (10).
QList<DashboardAction> receptionActions();

// An action of label with its accent and soft colours.
DashboardAction makeAction(const QString &label, char32_t icon, const QString &route);

} // namespace qb
