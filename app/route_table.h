#pragma once
// The screens of the named routes: one builder per route name of NotificationNavigation's table.
// It belongs to the application layer because it knows every screen; the names, aliases and
// notification routing below it know none.

#include "core/navigator.h"

#include <QString>
#include <QVariant>

class QWidget;

namespace qb {

class AppRoutes
{
public:
    // Route name -> builder of its page, for every name of NotificationNavigation::routeNames().
    static RouteTable table();
    // The page of a table route (nullptr for a name outside the table). The splash gate shows
    // its first screens through it.
    static QWidget *buildPage(const QString &name, const QVariant &arguments = {});
};

} // namespace qb
