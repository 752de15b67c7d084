/*
 * Turns a live van record into the positions, texts and question id that the parent's view draws,
 * without touching widgets, network or preferences. parentVanFacts settles the van's place first
 * and then the home, and derives the map centre and the texts from those two. The key functions
 * name the preferences under which the screen writes and reads one student's home.
 */
#include "screens/transport/parent_van_rules.h"
#include "core/number_text.h"
#include "screens/transport/transport_readings.h"

namespace qb::transport {

QString sixDecimals(const GeoPoint &point)
{
    return fixedDecimals(point.latitude, 6) + QStringLiteral(", ") + fixedDecimals(point.longitude, 6);
}

QString homeLatitudeKey(const QString &studentId)
{
    return QStringLiteral("van_home_lat_") + studentId;
}

QString homeLongitudeKey(const QString &studentId)
{
    return QStringLiteral("van_home_lng_") + studentId;
}

ParentVanFacts parentVanFacts(const Json &record, const std::optional<GeoPoint> &savedHome, const QString &studentName,
                              bool detecting)
{
    ParentVanFacts facts;
    const Json *van = json::find(record, "van");
    facts.hasVan = van && van->is_object();
    const Json empty = Json::object();
    // Without a van object the lookups below run on an empty one and end at their default texts.
    // The empty object is a named local because vanRecord is a reference and needs it alive until
    // the return.
    const Json &vanRecord = facts.hasVan ? *van : empty;
    const Json *location = json::find(record, "location");
    if (location && location->is_object())
        facts.van = positionOf(*location, "latitude", "longitude");

    if (const auto vanHome = positionOf(vanRecord, "home_latitude", "home_longitude")) {
        facts.home = vanHome;
        facts.homeFromRecord = true;
    } else if (const auto recordHome = positionOf(record, "home_latitude", "home_longitude")) {
        facts.home = recordHome;
        facts.homeFromRecord = true;
    } else {
        // homeFromRecord stays false here, so the screen does not write this home to the
        // preferences again.
        facts.home = savedHome;
    }
    // The van goes before the home; with neither, the centre stays empty and the view hides its
    // map.
    facts.mapCenter = facts.van ? facts.van : facts.home;

    facts.plate = json::textOf(vanRecord, {"plate_number"}, QStringLiteral("School Van"));
    facts.driverLine = QStringLiteral("Driver: ") + json::textOf(vanRecord, {"driver_name"}, QStringLiteral("Not assigned"));
    facts.vanLine = facts.van ? QStringLiteral("Van: ") + sixDecimals(*facts.van) : QStringLiteral("Location not updated yet");

    const QString student = studentName.trimmed();
    facts.homeTitle = facts.home ? QStringLiteral("Home location marked") : QStringLiteral("Mark Home Location");
    facts.homeSubtitle = facts.home ? QStringLiteral("Home: ") + sixDecimals(*facts.home)
                                    : QStringLiteral("Save ") + (student.isEmpty() ? QStringLiteral("student") : student)
                                          + QStringLiteral(" home location from this phone.");
    facts.homeButton = detecting ? QStringLiteral("Detecting Location...")
                                 : (facts.home ? QStringLiteral("Update Home Location") : QStringLiteral("Detect & Save Current Location"));
    facts.homeLabel = student.isEmpty() ? QStringLiteral("Student Home") : student;

    const Json *question = json::find(record, "arrival_confirmation");
    // A record without a van, or a status other than pending, leaves no id, and the view then
    // hides the question.
    if (facts.hasVan && question && question->is_object() && json::text(json::find(*question, "status")) == QLatin1String("pending"))
        facts.pendingConfirmation = json::text(json::find(*question, "id"));
    return facts;
}

} // namespace qb::transport
