#pragma once
// F5 on a screen: while the focus is inside the screen, the key runs refresh, as the screen's
// Refresh (or Reload) button does; a desktop has no pull-to-refresh gesture.

#include <functional>

class QWidget;

namespace qb {

void addRefreshKey(QWidget *screen, std::function<void()> refresh);

} // namespace qb
