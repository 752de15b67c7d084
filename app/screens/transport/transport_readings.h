#pragma once
// How the transport screens read places from backend records: coordinates (with a decimal
// comma allowed), routes, a van map's centre, and whether a student counts as dropped home.
// One copy, used by every transport screen.

#include "core/json.h"
#include "widgets/tile_map_view.h"

#include <QList>

#include <optional>
#include <string_view>

namespace qb::transport {

// Where a van map looks when it knows neither the van nor a home.
inline constexpr GeoPoint kDefaultMapCenter{30.7333, 76.7794};

// A coordinate: a number as it is; anything else by its trimmed text as a decimal number,
// then with every "," read as "." ("30,7333" is 30.7333, "1,234.5" is none). None when the
// value is absent or null, unreadable, or not finite.
std::optional<double> toDouble(const Json *value);
std::optional<double> toDouble(const Json &value);

// The point of one route element: a map whose lat (else latitude, when lat is absent or null)
// and lng (else longitude) both read as coordinates. None for anything else.
std::optional<GeoPoint> routePoint(const Json &element);
// The points of a route list in order, elements without a point skipped; empty when the value
// is not a list.
QList<GeoPoint> routePoints(const Json *value);
QList<GeoPoint> routePoints(const Json &value);

// The place under two keys of a record, known when both read as coordinates.
std::optional<GeoPoint> positionOf(const Json &record, std::string_view latitudeKey, std::string_view longitudeKey);

// A van map's centre: the van's position when known, else the first marker's point, else the
// default centre.
GeoPoint vanMapCenter(const std::optional<GeoPoint> &vanPosition, const QList<MapMarker> &markers);

// A student entry counts as dropped when is_dropped is the JSON value true, or arrival_status,
// as text, is "approved".
bool isDropped(const Json &student);

} // namespace qb::transport
