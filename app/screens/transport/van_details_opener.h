#pragma once
// Where the live transport screens open a van's details: the details sheet over the window, on
// the map tab for a live van, else on the logs, showing the record as it is now.

#include "core/json.h"

namespace qb::transport {

void openVanDetails(const Json &van);

} // namespace qb::transport
