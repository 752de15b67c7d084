#pragma once
// What the parent's live van view shows for a live van record: where the van and the home
// are, the centre of the map, and the texts of the home card and the van card.

#include "core/json.h"
#include "widgets/tile_map_view.h"

#include <QString>

#include <optional>

namespace qb::transport {

struct ParentVanFacts
{
    bool hasVan = false;
    std::optional<GeoPoint> van;
    std::optional<GeoPoint> home;
    // The home came from the backend's record (then it is written to the preferences).
    bool homeFromRecord = false;
    std::optional<GeoPoint> mapCenter;
    QString plate;       // "School Van" without one
    QString driverLine;  // "Driver: " + name, or "Driver: Not assigned"
    QString vanLine;     // "Van: lat, lng" with 6 decimals, or "Location not updated yet"
    QString homeTitle;
    QString homeSubtitle;
    QString homeButton;
    QString homeLabel;   // the home marker's label
    // The confirmation id of a pending arrival question, when there is one.
    std::optional<QString> pendingConfirmation;
};

// The home: the first source with both coordinates of the van's home, the record's home and
// the home saved on this computer. The computer's live position is never the home.
ParentVanFacts parentVanFacts(const Json &record, const std::optional<GeoPoint> &savedHome, const QString &studentName,
                              bool detecting);

// "30.700000, 76.779400"
QString sixDecimals(const GeoPoint &point);

// The preference keys of a student's home on this computer.
QString homeLatitudeKey(const QString &studentId);
QString homeLongitudeKey(const QString &studentId);

} // namespace qb::transport
