#pragma once
// Where the live transport screens open a van's details: one place, so the details sheet
// plugs in here when it lands. Until then it opens the not-available page.

#include "core/json.h"

class QWidget;

namespace qb::transport {

// Shows the details of van (as it is now) over the screen of from, on the map tab for a live
// van, else on the logs.
void openVanDetails(QWidget *from, const Json &van);

} // namespace qb::transport
