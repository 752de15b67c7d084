/*
 * Turns one van record into the texts, flags and lists that the details sheet lays out. The record
 * is read by key, and a missing value gets a fallback text, an empty string or an empty list, so
 * the widgets need little checking of their own. mapEntries filters the lists first, and dropRow,
 * tripCard and studentRow then each turn one entry into a row or card. The functions keep no state
 * and do not change the record, so they may be called repeatedly and in any order.
 */
#include "screens/transport/van_details_rules.h"

#include "screens/transport/transport_markers.h"
#include "screens/transport/transport_readings.h"

namespace qb::transport {

namespace {

// The value of key as text; "" when absent or null.
QString textAt(const Json &record, std::string_view key)
{
    const Json *value = json::find(record, key);
    return json::isNone(value) ? QString() : json::text(value);
}

// The text at key, or fallback when it is missing or empty.
QString nonEmptyTextOr(const Json &record, std::string_view key, const QString &fallback)
{
    const QString text = textAt(record, key);
    return text.isEmpty() ? fallback : text;
}

// Shared by the sheet's title and the van's map marker, so both show the same text. A plate of
// blanks is present, so it gives an empty label and not the fallback.
QString plateLabel(const Json &van)
{
    const Json *plate = json::find(van, "plate_number");
    return json::isNone(plate) ? QStringLiteral("School Van") : json::text(plate).trimmed();
}

} // namespace

VanDetailsHeader vanDetailsHeader(const Json &van)
{
    VanDetailsHeader header;
    header.title = plateLabel(van);
    const QString driver = textAt(van, "driver_name").trimmed();
    const QString route = textAt(van, "route_name").trimmed();
    // Both parts are trimmed before they are tested. A blank driver with the route "North" gives
    // "Driver: Driver • North".
    header.driverLine = QStringLiteral("Driver: ") + (driver.isEmpty() ? QStringLiteral("Driver") : driver)
                        + (route.isEmpty() ? QString() : QStringLiteral(" • ") + route);
    header.driverPhone = textAt(van, "driver_phone").trimmed();
    header.live = json::isTrue(json::find(van, "is_trip_active"));
    return header;
}

int vanDetailsFirstTab(const Json &van)
{
    return json::isTrue(json::find(van, "is_trip_active")) ? 0 : 1;
}

QStringList vanDetailsTabLabels(const Json &van)
{
    const bool live = json::isTrue(json::find(van, "is_trip_active"));
    // The count is taken after filtering, so it equals the number of rows in the students tab and
    // the total of the drop progress.
    return {live ? QStringLiteral("Live Map (🟢)") : QStringLiteral("Map"), QStringLiteral("2 Days Logs"),
            QStringLiteral("Students (%1)").arg(mapEntries(json::find(van, "students")).size())};
}

std::vector<Json> mapEntries(const Json *value)
{
    std::vector<Json> maps;
    if (value && value->is_array())
        for (const Json &entry : *value)
            if (entry.is_object())
                maps.push_back(entry);
    return maps;
}

QString DropProgress::text() const
{
    return QStringLiteral("Drop Progress: %1 / %2 Students Completed").arg(dropped).arg(total);
}

DropProgress dropProgress(const std::vector<Json> &students)
{
    DropProgress progress;
    progress.total = int(students.size());
    // The bool adds 0 or 1. Without the test for a total above zero, a van with no students would
    // count as complete, since 0 equals 0.
    for (const Json &student : students)
        progress.dropped += isDropped(student);
    progress.complete = progress.total > 0 && progress.dropped == progress.total;
    return progress;
}

VanDetailsMap vanDetailsMap(const Json &van)
{
    VanDetailsMap map;
    // Homes are added before the van, in list order. A student whose home does not read gets no
    // marker but still counts in the drop progress.
    for (const Json &student : mapEntries(json::find(van, "students"))) {
        const std::optional<GeoPoint> home = positionOf(student, "home_latitude", "home_longitude");
        if (!home)
            continue;
        const QString name = textAt(student, "name").trimmed();
        map.markers.append(flatHomeMarker(*home, name.isEmpty() ? QStringLiteral("Student") : name, isDropped(student),
                                          FlatMarkerSize::detailsSheet));
        ++map.homeMarkers;
    }
    const Json *location = json::find(van, "location");
    const std::optional<GeoPoint> position = location ? positionOf(*location, "latitude", "longitude") : std::nullopt;
    if (position) {
        const QString plate = plateLabel(van);
        map.markers.append(flatVanMarker(*position, plate, FlatMarkerSize::detailsSheet));
        map.vanMarker = true;
    }
    // The centre is worked out after the markers are filled, because without a van position it is
    // the first home in the list.
    map.center = vanMapCenter(position, map.markers);
    // The speed does not depend on the position, so the chip can appear even when the coordinates
    // do not read and no van is drawn.
    const Json *speed = location ? json::find(*location, "speed") : nullptr;
    if (!json::isNone(speed))
        map.speed = json::text(speed) + QStringLiteral(" km/h");
    return map;
}

QString classAndSection(const Json &record)
{
    QStringList parts;
    // The order of the keys puts the class first. "5" and "B" give "5 - B", while a section alone
    // gives "B" with no separator.
    for (std::string_view key : {std::string_view("class_name"), std::string_view("section")})
        if (const QString text = textAt(record, key); !text.isEmpty())
            parts << text;
    return parts.join(QStringLiteral(" - "));
}

DropRow dropRow(const Json &drop)
{
    DropRow row;
    // Only the exact text "rejected" marks a rejection; a missing or other status is shown as a
    // completed drop.
    row.rejected = textAt(drop, "drop_status") == QLatin1String("rejected");
    row.name = nonEmptyTextOr(drop, "student_name", QStringLiteral("Student"));
    const QString classText = classAndSection(drop);
    const QString roll = textAt(drop, "roll_number");
    if (!classText.isEmpty() || !roll.isEmpty())
        row.classLine = classText + (roll.isEmpty() ? QString() : QStringLiteral(" • Roll: ") + roll);
    const Json *note = json::find(drop, "response_note");
    // A note must be a JSON string that is not empty, and it is shown only for a rejected drop.
    if (row.rejected && note && note->is_string() && !json::text(note).isEmpty())
        row.note = QStringLiteral("Note: ") + json::text(note);
    row.badge = row.rejected ? QStringLiteral("Rejected") : QStringLiteral("✅ ") + nonEmptyTextOr(drop, "drop_time", QStringLiteral("Dropped"));
    return row;
}

TripCard tripCard(const Json &trip)
{
    TripCard card;
    // A trip without a status counts as ended. Whether a trip is live comes from its own status,
    // not from the van's is_trip_active.
    const QString status = nonEmptyTextOr(trip, "status", QStringLiteral("ended"));
    card.live = status == QLatin1String("active");
    const QString label = textAt(trip, "date_label");
    card.title = label.isEmpty() ? QStringLiteral("Trip #") + textAt(trip, "id") : label;
    card.badge = card.live ? QStringLiteral("🟢 LIVE") : QStringLiteral("ENDED");
    card.started = nonEmptyTextOr(trip, "started_time", QStringLiteral("N/A"));
    const QString ended = textAt(trip, "ended_time");
    // A recorded end time wins even on a live trip; the two fixed texts only fill in when there is
    // none.
    card.ended = !ended.isEmpty() ? ended : card.live ? QStringLiteral("Trip in progress") : QStringLiteral("Offline");
    card.route = routePoints(json::find(trip, "route_coordinates"));
    card.routeLink = textAt(trip, "route_map_url").trimmed();
    card.showsRoute = !card.route.isEmpty() || !card.routeLink.isEmpty();
    // Readable points are counted first, and location_count serves only when there are none. A
    // trip with just a link and a location_count of 120 reads "Completed Route (120 GPS Points):".
    const QString count = !card.route.isEmpty() ? QString::number(card.route.size()) : nonEmptyTextOr(trip, "location_count", QStringLiteral("0"));
    card.routeLine = QStringLiteral("Completed Route (") + count + QStringLiteral(" GPS Points):");
    card.drops = mapEntries(json::find(trip, "drops"));
    return card;
}

LastRoute lastRoute(const Json &van)
{
    LastRoute route;
    route.points = routePoints(json::find(van, "last_route_coordinates"));
    route.link = textAt(van, "last_route_url").trimmed();
    const QString ended = textAt(van, "last_route_ended_at");
    route.title = QStringLiteral("Last Trip Route (%1 GPS Points)").arg(route.points.size())
                  + (ended.isEmpty() ? QString() : QStringLiteral(" • Ended ") + ended);
    return route;
}

StudentRow studentRow(const Json &student)
{
    StudentRow row;
    row.dropped = isDropped(student);
    // Only presence is tested here, while vanDetailsMap needs both values to read as coordinates,
    // so the home icon does not promise a marker on the map. A dropped student gets the dropped
    // icon either way.
    const bool homePresent = !json::isNone(json::find(student, "home_latitude")) && !json::isNone(json::find(student, "home_longitude"));
    row.icon = row.dropped ? StudentRow::Icon::dropped : homePresent ? StudentRow::Icon::home : StudentRow::Icon::person;
    row.name = nonEmptyTextOr(student, "name", QStringLiteral("Student"));
    const QString classText = classAndSection(student);
    const QString roll = textAt(student, "roll_number");
    row.line = (classText.isEmpty() ? QStringLiteral("No class") : classText) + (roll.isEmpty() ? QString() : QStringLiteral(" • Roll: ") + roll);
    row.badge = row.dropped ? QStringLiteral("Dropped ✅") : QStringLiteral("On Route 🚐");
    return row;
}

} // namespace qb::transport
