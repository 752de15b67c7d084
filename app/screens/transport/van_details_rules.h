#pragma once
// What the van details sheet reads from a van record: the header, the tab labels and the first
// tab, the map's markers and the drop progress, the trip cards with their drop rows, the last
// route and the students' rows. The sheet requests nothing; it shows the record it was given.

#include "core/json.h"
#include "widgets/tile_map_view.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace qb::transport {

struct VanDetailsHeader
{
    QString title;      // the trimmed plate (empty when given empty), "School Van" only when absent
    QString driverLine; // "Driver: <name or Driver>" + " • <route>"
    QString driverPhone;
    bool live = false;
};
VanDetailsHeader vanDetailsHeader(const Json &van);

// The tab shown first: 0 (the map) for a live van, else 1 (the trip logs).
int vanDetailsFirstTab(const Json &van);
// "Live Map (🟢)" or "Map", "2 Days Logs", "Students (<n>)".
QStringList vanDetailsTabLabels(const Json &van);

// The entries of a list that are maps, copied; empty when the value is not a list.
std::vector<Json> mapEntries(const Json *value);

struct DropProgress
{
    int dropped = 0;
    int total = 0;
    bool complete = false; // at least one student and all dropped: the check-circle icon
    double fraction() const { return total > 0 ? double(dropped) / total : 0; }
    QString text() const;  // "Drop Progress: 2 / 3 Students Completed"
};
DropProgress dropProgress(const std::vector<Json> &students);

// The map tab's markers (homes that read, then the van) and centre; speed: the chip's text.
struct VanDetailsMap
{
    QList<MapMarker> markers;
    GeoPoint center;
    int homeMarkers = 0;
    bool vanMarker = false;
    std::optional<QString> speed; // "<speed> km/h" when location has a speed
};
VanDetailsMap vanDetailsMap(const Json &van);

struct DropRow
{
    QString name;
    QString classLine; // "" when neither class nor roll
    QString note;      // "Note: ..." for a rejected drop with a note
    QString badge;     // "Rejected" or "✅ <time or Dropped>"
    bool rejected = false;
};
DropRow dropRow(const Json &drop);

struct TripCard
{
    bool live = false;
    QString title;     // date_label, or "Trip #<id>"
    QString badge;     // "🟢 LIVE" or "ENDED"
    QString started;   // started_time or "N/A"
    QString ended;     // ended_time, or "Trip in progress" / "Offline"
    QList<GeoPoint> route;
    QString routeLink; // trimmed route_map_url
    bool showsRoute = false;
    QString routeLine; // "Completed Route (<n> GPS Points):"
    std::vector<Json> drops;
};
TripCard tripCard(const Json &trip);

struct LastRoute
{
    QList<GeoPoint> points;
    QString link;
    QString title; // "Last Trip Route (<n> GPS Points)" + " • Ended <when>"
    bool shown() const { return !points.isEmpty() || !link.isEmpty(); }
};
LastRoute lastRoute(const Json &van);

struct StudentRow
{
    enum class Icon { dropped, home, person };
    Icon icon = Icon::person;
    QString name;
    QString line;  // class - section (or "No class") + " • Roll: n"
    QString badge; // "Dropped ✅" or "On Route 🚐"
    bool dropped = false;
};
StudentRow studentRow(const Json &student);

// "class - section", each taken when present and not empty as text.
QString classAndSection(const Json &record);

} // namespace qb::transport
