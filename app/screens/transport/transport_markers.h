#pragma once
// What the transport maps draw: the flat van and home markers in their sizes, the start and
// end of a route with its line, and the pointer triangle under the rounded markers.

#include "core/app_theme.h"
#include "widgets/tile_map_view.h"

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QSizeF>
#include <QString>

class QPainter;

namespace qb::transport {

// A triangle pointing down onto the marked place, filling its box: from the top-left corner to
// the middle of the bottom edge to the top-right corner.
struct MarkerPointerPainter
{
    QColor color;

    static QPainterPath path(const QSizeF &size);
    void paint(QPainter &painter, const QRectF &box) const;
    // A pointer is painted again only when its colour changed.
    bool shouldRepaint(const MarkerPointerPainter &old) const { return old.color != color; }
};

// Where a flat marker is shown; each place has its sizes.
enum class FlatMarkerSize { detailsSheet, singleVan, allVansCard, allVansCompact };

// The measures of a flat marker, in logical pixels.
struct FlatMarkerLook
{
    qreal labelMaxWidth;
    qreal labelInset;
    qreal labelRadius;
    int labelIcon;
    qreal textSize;
    qreal circle;
    qreal circleBorder;
    int badgeIcon;
    QSizeF box;
};
FlatMarkerLook vanMarkerLook(FlatMarkerSize size);
FlatMarkerLook homeMarkerLook(FlatMarkerSize size);

// A van: its label over a blue badge, standing above the van's position.
MapMarker flatVanMarker(const GeoPoint &position, const QString &label, FlatMarkerSize size);
// A student's home: amber with a house, or green with a check once dropped; standing above it.
MapMarker flatHomeMarker(const GeoPoint &position, const QString &name, bool dropped, FlatMarkerSize size);
// The home marker's text: the name, with " (Dropped)" after it once dropped.
QString homeMarkerLabel(const QString &name, bool dropped);

// The raised van marker of the parent's and the staff's live views: its label on a gradient
// chip over a round badge with a pointer, standing above the van in a box 130 × 74.
MapMarker raisedVanMarker(const GeoPoint &position, const QString &label);
// The raised home marker (box width 140, or 145 in the staff's view); a blank label is "Home".
MapMarker raisedHomeMarker(const GeoPoint &position, const QString &label, bool dropped = false, qreal boxWidth = 140);

inline constexpr QRgb kRouteLineColor = Palette::brand.light;
inline constexpr qreal kRouteLineWidth = 4;
inline constexpr QRgb kRouteStartColor = 0xFF10B981;
inline constexpr QRgb kRouteEndColor = 0xFFEF4444;

// A green ring centred on a route's first point, a red pin centred on its last.
MapMarker routeStartMarker(const GeoPoint &point);
MapMarker routeEndMarker(const GeoPoint &point);
MapPolyline routeLine(const QList<GeoPoint> &points);

// A route on a map: the start marker; from two points on, the end marker and the line too.
struct RouteLayers
{
    QList<MapMarker> markers;
    QList<MapPolyline> polylines;
};
RouteLayers routeLayers(const QList<GeoPoint> &points);

} // namespace qb::transport
