#pragma once
// The room around a dashboard's page, shared by the home dashboards and the office desks.

#include <QMargins>

class QWidget;

namespace qb {

// The margins around a dashboard's scrolling page for a window of that width: 28/24/28/32 in the
// desktop layout (900 and wider), 16/14/16/24 below.
QMargins dashboardPadding(int windowWidth);
// The same for the window that shows widget.
QMargins dashboardPadding(const QWidget *widget);

} // namespace qb
