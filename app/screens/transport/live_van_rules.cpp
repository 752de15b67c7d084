/*
 * Turns raw van records into the texts, markers and map inputs of the live screens, without
 * changing the records or keeping state. Lookups go through two helpers that absorb a missing or
 * wrongly typed location or student list, so an incomplete record yields fewer markers or a
 * fallback text. Both map builders make the markers first, because the centre is worked out from
 * the van's position and those markers.
 */
#include "screens/transport/live_van_rules.h"

#include "screens/transport/transport_readings.h"
#include "services/map_tile_config.h"

namespace qb::transport {

namespace {

// A zoom level doubles the scale, so the compact card's half level less shows about 1.4 times the
// ground per pixel in each direction.
constexpr double kCardZoom = 14;
constexpr double kCompactCardZoom = 13.5;
constexpr double kSingleVanZoom = 16;
constexpr double kSingleVanRecenterZoom = 17;

// Never fails: without a location object it returns a shared empty one, so readers find no fields.
// Otherwise the reference points into van and is valid only as long as van is.
const Json &locationOf(const Json &van)
{
    static const Json empty = Json::object();
    const Json *location = json::find(van, "location");
    return location && location->is_object() ? *location : empty;
}

// The pointer is borrowed from van; null covers both a missing list and a value that is not an
// array.
const Json *studentsOf(const Json &van)
{
    const Json *students = json::find(van, "students");
    return students && students->is_array() ? students : nullptr;
}

} // namespace

VanGridLayout vanGridLayout(int availableWidth)
{
    // Tested from the widest down, so the first match decides and the order matters: 1400 fails
    // 2300 and 1800 but passes 1350, giving four compact columns. Any width below 600, even 0,
    // gets one column.
    if (availableWidth >= 2300)
        return {6, 210, 10, true};
    if (availableWidth >= 1800)
        return {5, 225, 10, true};
    if (availableWidth >= 1350)
        return {4, 240, 12, true};
    if (availableWidth >= 900)
        return {3, 255, 12, false};
    if (availableWidth >= 600)
        return {2, 270, 14, false};
    return {1, 280, 14, false};
}

int liveVanCount(const JsonList &vans)
{
    int live = 0;
    for (const Json &van : vans)
        live += isVanLive(van);
    return live;
}

QString fleetSubtitle(const JsonList &vans)
{
    return QString::number(vans.size()) + QStringLiteral(" Vans Total • ") + QString::number(liveVanCount(vans))
        + QStringLiteral(" Live Trips");
}

QString fleetPillText(int liveVans)
{
    return liveVans == 0 ? QStringLiteral("OFFLINE") : QString::number(liveVans) + QStringLiteral(" LIVE");
}

QString vanPlate(const Json &van)
{
    const Json *plate = json::find(van, "plate_number");
    // Trimming comes after the absence test, so a plate of blanks becomes empty text and not
    // "School Van".
    return json::isNone(plate) ? QStringLiteral("School Van") : json::text(plate).trimmed();
}

std::optional<QString> vanSpeedText(const Json &van)
{
    const Json *speed = json::find(locationOf(van), "speed");
    if (json::isNone(speed))
        return std::nullopt;
    return json::text(speed) + QStringLiteral(" km/h");
}

std::optional<GeoPoint> vanPosition(const Json &van)
{
    return positionOf(locationOf(van), "latitude", "longitude");
}

QList<MapMarker> vanMapMarkers(const Json &van, FlatMarkerSize homeSize, FlatMarkerSize vanSize)
{
    QList<MapMarker> markers;
    if (const Json *students = studentsOf(van)) {
        for (const Json &student : *students) {
            // An entry that is no object, or a home that does not read, skips that student only.
            // Three students with one unreadable home and a readable van position give three
            // markers.
            if (!student.is_object())
                continue;
            const std::optional<GeoPoint> home = positionOf(student, "home_latitude", "home_longitude");
            if (!home)
                continue;
            const QString name = json::text(json::find(student, "name")).trimmed();
            // Unlike the plate, a name that is blank after trimming also gets its fallback.
            markers.append(flatHomeMarker(*home, name.isEmpty() ? QStringLiteral("Student") : name, isDropped(student), homeSize));
        }
    }
    if (const std::optional<GeoPoint> at = vanPosition(van))
        markers.append(flatVanMarker(*at, vanPlate(van), vanSize));
    return markers;
}

ToggleMapInputs allVansCardInputs(const Json &van, bool compact)
{
    const FlatMarkerSize size = compact ? FlatMarkerSize::allVansCompact : FlatMarkerSize::allVansCard;
    ToggleMapInputs inputs;
    inputs.markers = vanMapMarkers(van, size, size);
    // Reads inputs.markers, so it must follow the line that fills them.
    inputs.center = vanMapCenter(vanPosition(van), inputs.markers);
    inputs.zoom = compact ? kCompactCardZoom : kCardZoom;
    inputs.userAgentAppId = MapTileConfig::appId();
    return inputs;
}

QList<GeoPoint> singleVanRoute(const Json &van)
{
    // The choice rests on the field being there, not on its content: a last route with a single
    // point is still returned, and route_coordinates is not consulted.
    if (const Json *last = json::find(van, "last_route_coordinates"); !json::isNone(last))
        return routePoints(*last);
    return routePoints(json::find(van, "route_coordinates"));
}

ToggleMapInputs singleVanInputs(const Json &van)
{
    ToggleMapInputs inputs;
    // Homes and van get different sizes here, while a card uses one size for both.
    inputs.markers = vanMapMarkers(van, FlatMarkerSize::detailsSheet, FlatMarkerSize::singleVan);
    inputs.center = vanMapCenter(vanPosition(van), inputs.markers);
    inputs.zoom = kSingleVanZoom;
    inputs.recenterZoom = kSingleVanRecenterZoom;
    inputs.userAgentAppId = MapTileConfig::appId();
    const QList<GeoPoint> route = singleVanRoute(van);
    // A line needs two points; with fewer, polylines stays empty and the map shows just its
    // markers.
    if (route.size() >= 2)
        inputs.polylines.append(routeLine(route));
    return inputs;
}

} // namespace qb::transport
