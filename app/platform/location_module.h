#pragma once
// The entry point of the app_location module (location_module.cpp), declared once for the module
// and for its caller (real_desktop.cpp): see platform/lazy_module.h.

#include "platform/lazy_module.h"

namespace qb {
class Geolocation;
} // namespace qb

// Positions through Qt Positioning; the caller owns the source.
QB_MODULE_FUNCTION qb::Geolocation *qb_make_geolocation();
QB_MODULE_ENTRY(qb::modules::location, qb_make_geolocation);
