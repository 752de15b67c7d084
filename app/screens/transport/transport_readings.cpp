#include "screens/transport/transport_readings.h"

#include <cmath>

namespace qb::transport {

namespace {

std::optional<double> parseDecimal(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

std::optional<double> toDouble(const Json *value)
{
    if (json::isNone(value))
        return std::nullopt;
    if (value->is_number()) {
        const double number = value->get<double>();
        return std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
    }
    const QString text = json::text(value).trimmed();
    if (const auto plain = parseDecimal(text))
        return plain;
    // The comma is replaced only after the plain reading failed, and in a copy: "30,7333" fails
    // first and then reads as 30.7333.
    return parseDecimal(QString(text).replace(QLatin1Char(','), QLatin1Char('.')));
}

std::optional<double> toDouble(const Json &value)
{
    return toDouble(&value);
}

std::optional<GeoPoint> routePoint(const Json &element)
{
    if (!element.is_object())
        return std::nullopt;
    const auto latitude = toDouble(json::firstOf(element, {"lat", "latitude"}));
    const auto longitude = toDouble(json::firstOf(element, {"lng", "longitude"}));
    if (!latitude || !longitude)
        return std::nullopt;
    return GeoPoint{*latitude, *longitude};
}

QList<GeoPoint> routePoints(const Json *value)
{
    QList<GeoPoint> points;
    if (!value || !value->is_array())
        return points;
    points.reserve(qsizetype(value->size()));
    for (const Json &element : *value)
        if (const auto point = routePoint(element))
            points.append(*point);
    return points;
}

QList<GeoPoint> routePoints(const Json &value)
{
    return routePoints(&value);
}

std::optional<GeoPoint> positionOf(const Json &record, std::string_view latitudeKey, std::string_view longitudeKey)
{
    const auto latitude = toDouble(json::find(record, latitudeKey));
    const auto longitude = toDouble(json::find(record, longitudeKey));
    if (!latitude || !longitude)
        return std::nullopt;
    return GeoPoint{*latitude, *longitude};
}

GeoPoint vanMapCenter(const std::optional<GeoPoint> &vanPosition, const QList<MapMarker> &markers)
{
    if (vanPosition)
        return *vanPosition;
    // This is reached only without a van position, so the order in which the caller added its
    // markers decides the centre.
    if (!markers.isEmpty())
        return markers.first().point;
    return kDefaultMapCenter;
}

bool isDropped(const Json &student)
{
    return json::isTrue(json::find(student, "is_dropped")) || json::text(json::find(student, "arrival_status")) == QLatin1String("approved");
}

} // namespace qb::transport
