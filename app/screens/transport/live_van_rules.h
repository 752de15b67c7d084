#pragma once
// What the all-vans grid and the single-van screen read from van records of GET /admin/vans:
// the grid's columns and card sizes by width, the counts of the title bar, a van's texts and
// speed, its map (homes, then the van) and its last route, and its drop progress.

#include "core/json.h"
#include "screens/transport/toggle_map.h"
#include "screens/transport/transport_markers.h"
#include "screens/transport/van_records.h"

#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace qb::transport {

// The grid of live maps at a width available to it.
struct VanGridLayout
{
    int columns;
    int cardHeight;
    int gap; // between rows, between columns and around the grid
    bool compact;
    friend bool operator==(const VanGridLayout &, const VanGridLayout &) = default;
};
VanGridLayout vanGridLayout(int availableWidth);

// How many vans are on a live trip (isVanLive).
int liveVanCount(const JsonList &vans);
// "<n> Vans Total • <m> Live Trips"
QString fleetSubtitle(const JsonList &vans);
// "OFFLINE" with no live van, else "<m> LIVE".
QString fleetPillText(int liveVans);

// The trimmed plate; "School Van" only when plate_number is absent (an empty plate stays empty).
QString vanPlate(const Json &van);
// The location's speed, unchanged, + " km/h"; none when location has no speed.
std::optional<QString> vanSpeedText(const Json &van);
// The van's position from location.latitude and location.longitude.
std::optional<GeoPoint> vanPosition(const Json &van);

// The van's map markers: a flat home marker for each student with a readable home (the
// trimmed name or "Student"; dropped by the shared rule), then the van's marker labelled with
// its plate when its position reads.
QList<MapMarker> vanMapMarkers(const Json &van, FlatMarkerSize homeSize, FlatMarkerSize vanSize);

// The map of one all-vans card, full or compact.
ToggleMapInputs allVansCardInputs(const Json &van, bool compact);
// The single-van screen's route: last_route_coordinates, or route_coordinates when the record
// has no last_route_coordinates.
QList<GeoPoint> singleVanRoute(const Json &van);
// The single-van screen's map: homes and the van, the route line from two points.
ToggleMapInputs singleVanInputs(const Json &van);

} // namespace qb::transport
