/*
 * Builds what the transport maps draw: flat and raised markers with a label above a round badge,
 * icons for the two ends of a route, and the route line. A public marker function chooses a look
 * and colours and passes them to a helper, which returns a MapMarker with a position, a box size
 * and a paint function. The paint functions capture their data by value, because they are called
 * after the builder has returned. Flat pictures are shared through a cache keyed by look and text;
 * raised ones are set up anew for each marker.
 */
#include "screens/transport/transport_markers.h"
#include "core/app_theme.h"
#include "core/icons.h"
#include "widgets/card_shadow.h"
#include "widgets/tag_chip.h"

#include <QCache>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace qb::transport {

namespace {

// Holds both route icons centred: the start icon leaves (38 - 26) / 2 = 6 pixels on each side, the
// end icon 4.
constexpr int kRouteBox = 38;
constexpr int kStartIcon = 26;
constexpr int kEndIcon = 30;
constexpr qreal kLabelBorder = 1.2;
constexpr qreal kLabelGap = 3;
// Used by the flat and the raised markers alike, so a change moves the badge in both.
constexpr qreal kBadgeGap = 2;
constexpr qreal kLabelPaddingDown = 2;

// The colours of one flat marker.
struct Colors
{
    // Filled by position in flatVanMarker and flatHomeMarker, so the order of these fields must
    // match the lists there.
    QColor labelFill;
    QColor labelBorder;
    QColor labelIcon;
    QString labelIconName;
    QColor circle;
    QString badgeIconName;
};

QFont labelFont(qreal pixelSize)
{
    // paintRaisedMarker starts from this font too, then replaces its weight.
    return pixelFont(pixelSize, 800);
}

// Label at the top of the box, the round badge 2 pixels below it, both centred across.
void paintFlatMarker(QPainter &painter, const QRectF &box, const FlatMarkerLook &look, const Colors &colors, const QString &text)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont font = labelFont(look.textSize);
    const QFontMetricsF metrics(font);
    // The part of the label's width that is not text. With an inset of 6 and an icon of 12 it is
    // 12 + 12 + 3 = 27, so a text 50 wide makes a label of 78, unless labelMaxWidth is smaller.
    const qreal chrome = 2 * look.labelInset + look.labelIcon + kLabelGap;
    // The extra pixel leaves the text box slightly wider than the measured text, so a label below
    // the limit is not shortened with an ellipsis because of rounding.
    const qreal labelWidth = std::min(look.labelMaxWidth, chrome + metrics.horizontalAdvance(text) + 1);
    const qreal labelHeight = std::max<qreal>(look.labelIcon, metrics.height()) + 2 * kLabelPaddingDown;
    const QRectF label(box.center().x() - labelWidth / 2, box.top(), labelWidth, labelHeight);

    painter.setPen(QPen(colors.labelBorder, kLabelBorder));
    painter.setBrush(colors.labelFill);
    // A pen is centred on its path, so pulling the outline in by half the border keeps the whole
    // stroke inside the label rectangle.
    const qreal half = kLabelBorder / 2;
    painter.drawRoundedRect(label.adjusted(half, half, -half, -half), look.labelRadius, look.labelRadius);

    const qreal iconTop = label.center().y() - look.labelIcon / 2.0;
    // The device's pixel ratio is passed along so the icon is made for the real pixels and stays
    // sharp on high-density screens.
    painter.drawPixmap(QPointF(label.left() + look.labelInset, iconTop),
                       icons::pixmapByName(colors.labelIconName, colors.labelIcon, look.labelIcon, painter.device()->devicePixelRatio()));
    const QRectF textBox(label.left() + look.labelInset + look.labelIcon + kLabelGap, label.top(),
                         label.width() - chrome, label.height());
    painter.setFont(font);
    painter.setPen(Qt::white);
    // Text that hits the width limit is cut at the right with an ellipsis, so it does not run over
    // the label's edge.
    painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, metrics.elidedText(text, Qt::ElideRight, textBox.width()));

    // Placed from the label's bottom, so a taller font pushes the badge down; the box height in
    // the look has to leave room for both.
    const QRectF circle(box.center().x() - look.circle / 2, label.bottom() + kBadgeGap, look.circle, look.circle);
    painter.setPen(QPen(Qt::white, look.circleBorder));
    painter.setBrush(colors.circle);
    const qreal inset = look.circleBorder / 2;
    painter.drawEllipse(circle.adjusted(inset, inset, -inset, -inset));
    const QPointF badge(circle.center().x() - look.badgeIcon / 2.0, circle.center().y() - look.badgeIcon / 2.0);
    painter.drawPixmap(badge, icons::pixmapByName(colors.badgeIconName, Qt::white, look.badgeIcon, painter.device()->devicePixelRatio()));
}

using MarkerPaint = std::function<void(QPainter &, const QRectF &)>;

// The painted pictures of flat markers, by look and text: maps that refresh every few seconds
// move their markers and keep drawing the same pictures.
MarkerPaint flatMarkerPaint(const FlatMarkerLook &look, const Colors &colors, const QString &text)
{
    // Shared by all calls and holding up to 512 pictures, each at the default cost of 1; beyond
    // that the least recently used go first. QCache has no lock of its own, so call this from one
    // thread only.
    static QCache<QString, MarkerPaint> pictures(512);
    // Only these fields tell pictures apart. Looks or colours that differ just in something else,
    // such as the inset, the radius or an icon name, would share one picture, so a new look must
    // differ in a keyed field or add its field here. The text comes last, so a "|" inside it
    // cannot be taken for a separator.
    const QString key = QStringLiteral("%1x%2|%3|%4|%5|%6|%7|").arg(look.box.width()).arg(look.box.height()).arg(look.labelMaxWidth)
                            .arg(look.labelIcon).arg(look.textSize).arg(colors.labelFill.rgba()).arg(colors.circle.rgba())
        + text;
    // Returns a copy, which stays usable after the cache has dropped its own entry.
    if (const MarkerPaint *known = pictures.object(key))
        return *known;
    // Look, colours and text are captured by value, as the references passed in may be gone when
    // the picture is painted.
    MarkerPaint paint = paintedOnce(look.box, [look, colors, text](QPainter &painter, const QRectF &box) {
        paintFlatMarker(painter, box, look, colors, text);
    });
    // The cache takes ownership of the new object and deletes it on eviction; the caller gets a
    // separate copy.
    pictures.insert(key, new MarkerPaint(paint));
    return paint;
}

MapMarker flatMarker(const GeoPoint &position, const FlatMarkerLook &look, const Colors &colors, const QString &text)
{
    MapMarker marker;
    marker.point = position;
    // The same box size goes into the picture in flatMarkerPaint, so the marker and its picture
    // agree.
    marker.size = look.box;
    marker.standsAbove = true;
    marker.paint = flatMarkerPaint(look, colors, text);
    return marker;
}

MapMarker iconMarker(const GeoPoint &point, const QString &iconName, QRgb color, int iconSize)
{
    MapMarker marker;
    marker.point = point;
    marker.size = QSizeF(kRouteBox, kRouteBox);
    // Drawn straight from the icon each time, without the flat markers' cache. standsAbove keeps
    // its default here, unlike for the labelled markers.
    marker.paint = [iconName, color, iconSize](QPainter &painter, const QRectF &box) {
        const QPixmap icon = icons::pixmapByName(iconName, QColor::fromRgba(color), iconSize, painter.device()->devicePixelRatio());
        // Smoothing is switched on only while the painter is rotated, where the icon's pixels no
        // longer line up with the screen's; otherwise the icon is drawn without it.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, painter.transform().isRotating());
        painter.drawPixmap(QPointF(box.center().x() - iconSize / 2.0, box.center().y() - iconSize / 2.0), icon);
    };
    return marker;
}

// The raised markers' looks.
struct Raised
{
    // Raised is filled by position in raisedVanMarker and raisedHomeMarker, so moving or adding a
    // field means changing each of those lists.
    qreal boxWidth;
    // The limit for the chip alone. It is not tied to boxWidth, so the box has to be at least this
    // wide to hold a full chip.
    qreal chipMaxWidth;
    QColor chipFrom, chipTo, chipBorder, chipShadow;
    QString chipIcon;
    QColor chipIconColor;
    int chipIconSize;
    // In pixels added after each letter, not a percentage.
    qreal letterSpacing;
    qreal badge;
    QColor badgeFrom, badgeTo, badgeShadow;
    QPointF badgeShadowOffset;
    qreal badgeShadowBlur;
    QString badgeIcon;
    int badgeIconSize;
    QColor pointer;
};

// Must hold the whole stack. With a font 15 high the van marker needs 1 above the chip, 21 for the
// chip, a gap of 2, a badge of 38 and a pointer of 6, together 68.
constexpr qreal kRaisedHeight = 74;
constexpr qreal kChipRadius = 12;
constexpr qreal kChipPaddingAcross = 8;
constexpr qreal kChipPaddingDown = 3;
constexpr qreal kChipGap = 4;
constexpr qreal kChipBorder = 1.5;
constexpr qreal kRaisedText = 11;
constexpr qreal kBadgeBorder = 2.5;
const QSizeF kPointer(10, 6);

void paintRaisedMarker(QPainter &painter, const QRectF &box, const Raised &look, const QString &text)
{
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = labelFont(kRaisedText);
    // Weight and letter spacing have to be set before the metrics are made, since QFontMetricsF
    // keeps the font as it was at construction and the chip would be measured wrongly.
    font.setWeight(QFont::Black);
    font.setLetterSpacing(QFont::AbsoluteSpacing, look.letterSpacing);
    const QFontMetricsF metrics(font);
    // For the van this is 16 + 12 + 4 = 32, so with a chip limit of 125 the text has 93 pixels
    // before it is shortened.
    const qreal chrome = 2 * kChipPaddingAcross + look.chipIconSize + kChipGap;
    const qreal chipWidth = std::min(look.chipMaxWidth, chrome + metrics.horizontalAdvance(text) + 1);
    const qreal chipHeight = std::max<qreal>(look.chipIconSize, metrics.height()) + 2 * kChipPaddingDown;
    const QRectF chip(box.center().x() - chipWidth / 2, box.top() + 1, chipWidth, chipHeight);

    // Painted before the chip, which then covers the inner part of the shadow.
    paintBoxShadow(painter, chip, kChipRadius, look.chipShadow, 8, QPointF(0, 3));
    QLinearGradient fill(chip.topLeft(), chip.bottomRight());
    fill.setColorAt(0, look.chipFrom);
    fill.setColorAt(1, look.chipTo);
    painter.setPen(QPen(look.chipBorder, kChipBorder));
    painter.setBrush(fill);
    const qreal half = kChipBorder / 2;
    painter.drawRoundedRect(chip.adjusted(half, half, -half, -half), kChipRadius, kChipRadius);
    const qreal ratio = painter.device()->devicePixelRatio();
    painter.drawPixmap(QPointF(chip.left() + kChipPaddingAcross, chip.center().y() - look.chipIconSize / 2.0),
                       icons::pixmapByName(look.chipIcon, look.chipIconColor, look.chipIconSize, ratio));
    const QRectF textBox(chip.left() + kChipPaddingAcross + look.chipIconSize + kChipGap, chip.top(), chip.width() - chrome, chip.height());
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, metrics.elidedText(text, Qt::ElideRight, textBox.width()));

    const QRectF badge(box.center().x() - look.badge / 2, chip.bottom() + kBadgeGap, look.badge, look.badge);
    // Two shadows lie under the badge, a faint black one and one in the marker's own colour. Both
    // must come before the ellipse.
    paintBoxShadow(painter, badge, look.badge / 2, QColor(0, 0, 0, 64), 6, QPointF(0, 3));
    paintBoxShadow(painter, badge, look.badge / 2, look.badgeShadow, look.badgeShadowBlur, look.badgeShadowOffset);
    // The light centre sits up and to the left by 0.3 of the badge's radius. For a badge of 38
    // that is 5.7 pixels each way with a gradient radius of 16.15; beyond it the gradient
    // continues in badgeTo, which darkens the lower right edge.
    QRadialGradient glow(badge.center() + QPointF(-0.3 * badge.width() / 2, -0.3 * badge.height() / 2), 0.85 * badge.width() / 2);
    glow.setColorAt(0, look.badgeFrom);
    glow.setColorAt(1, look.badgeTo);
    painter.setPen(QPen(Qt::white, kBadgeBorder));
    painter.setBrush(glow);
    const qreal inset = kBadgeBorder / 2;
    painter.drawEllipse(badge.adjusted(inset, inset, -inset, -inset));
    painter.drawPixmap(QPointF(badge.center().x() - look.badgeIconSize / 2.0, badge.center().y() - look.badgeIconSize / 2.0),
                       icons::pixmapByName(look.badgeIcon, Qt::white, look.badgeIconSize, ratio));
    // Starts at the badge's lower edge and is centred under it: 10 wide, so it begins 5 pixels
    // left of the middle.
    MarkerPointerPainter{look.pointer}.paint(painter, QRectF(QPointF(box.center().x() - kPointer.width() / 2, badge.bottom()), kPointer));
}

MapMarker raisedMarker(const GeoPoint &position, const Raised &look, const QString &text)
{
    MapMarker marker;
    marker.point = position;
    marker.size = QSizeF(look.boxWidth, kRaisedHeight);
    marker.standsAbove = true;
    // There is no lookup by look and text as in flatMarkerPaint; each call sets up its own
    // picture.
    marker.paint = paintedOnce(marker.size, [look, text](QPainter &painter, const QRectF &box) { paintRaisedMarker(painter, box, look, text); });
    return marker;
}

} // namespace

MapMarker raisedVanMarker(const GeoPoint &position, const QString &label)
{
    // The label is used as given, without the trimming and fallback of raisedHomeMarker.
    const Raised look{130, 125,
                      QColor::fromRgba(0xFF1E3A8A), QColor::fromRgba(0xFF1D4ED8), QColor::fromRgba(0xFF93C5FD),
                      QColor::fromRgba(0x591D4ED8), QStringLiteral("truck"), Qt::white, 12, 0,
                      38, QColor::fromRgba(0xFF3B82F6), QColor::fromRgba(0xFF1E40AF), QColor::fromRgba(0x801E40AF),
                      QPointF(0, 5), 10, QStringLiteral("truck"), 22, QColor::fromRgba(0xFF1E40AF)};
    return raisedMarker(position, look, label);
}

MapMarker raisedHomeMarker(const GeoPoint &position, const QString &label, bool dropped, qreal boxWidth)
{
    // Spaces alone count as no label: "  " becomes "Home", and "Home (Dropped)" once dropped.
    const QString name = label.trimmed().isEmpty() ? QStringLiteral("Home") : label.trimmed();
    // The dropped look allows a chip 10 pixels wider, 145 instead of 135, and its text carries the
    // longer label. For a full chip to fit, boxWidth must be at least the limit of the look in
    // use.
    const Raised look = dropped
        ? Raised{boxWidth, 145,
                 QColor::fromRgba(0xFF064E3B), QColor::fromRgba(0xFF047857), QColor::fromRgba(0xFF34D399),
                 QColor::fromRgba(0x73047857), QStringLiteral("check"), QColor::fromRgba(0xFF34D399), 13, 0.1,
                 36, QColor::fromRgba(0xFF34D399), QColor::fromRgba(0xFF047857), QColor::fromRgba(0x80047857),
                 QPointF(0, 4), 10, QStringLiteral("check"), 22, QColor::fromRgba(0xFF047857)}
        : Raised{boxWidth, 135,
                 QColor::fromRgba(0xFF0F172A), QColor::fromRgba(0xFF1E293B), QColor::fromRgba(0xFFF59E0B),
                 QColor::fromRgba(0x59000000), QStringLiteral("home"), QColor::fromRgba(0xFFFBBF24), 12, 0.1,
                 36, QColor::fromRgba(0xFFFBBF24), QColor::fromRgba(0xFFD97706), QColor::fromRgba(0x73D97706),
                 QPointF(0, 4), 8, QStringLiteral("home"), 20, QColor::fromRgba(0xFFD97706)};
    return raisedMarker(position, look, homeMarkerLabel(name, dropped));
}

QPainterPath MarkerPointerPainter::path(const QSizeF &size)
{
    // A triangle with its flat side up and its tip down, starting at the origin: a size of 10 by 6
    // gives the corners (0, 0), (5, 6) and (10, 0).
    QPainterPath triangle;
    triangle.moveTo(0, 0);
    triangle.lineTo(size.width() / 2, size.height());
    triangle.lineTo(size.width(), 0);
    triangle.closeSubpath();
    return triangle;
}

void MarkerPointerPainter::paint(QPainter &painter, const QRectF &box) const
{
    // Saved and restored around the drawing, so the caller's pen, brush and position survive the
    // changes made here.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // path() starts at the origin, so the painter is moved to the box instead.
    painter.translate(box.topLeft());
    painter.drawPath(path(box.size()));
    painter.restore();
}

FlatMarkerLook vanMarkerLook(FlatMarkerSize size)
{
    // There is no default case, so a compiler that checks enum switches can point out a newly
    // added size. allVansCompact leaves the switch and takes the values after it.
    switch (size) {
    case FlatMarkerSize::detailsSheet:
        return {125, 6, 8, 12, 10, 34, 2, 20, {130, 74}};
    case FlatMarkerSize::singleVan:
        return {130, 6, 8, 12, 10, 34, 2, 20, {135, 74}};
    case FlatMarkerSize::allVansCard:
        return {125, 6, 8, 10, 10, 34, 2, 20, {130, 74}};
    case FlatMarkerSize::allVansCompact:
        break;
    }
    // In each of these lists the first value stays 5 below the box width; keep that margin when
    // adding a size. The values are matched to FlatMarkerLook by position.
    return {105, 4, 6, 10, 9, 28, 1.5, 16, {110, 64}};
}

FlatMarkerLook homeMarkerLook(FlatMarkerSize size)
{
    // The details sheet and the single van share one look here, although vanMarkerLook tells them
    // apart.
    switch (size) {
    case FlatMarkerSize::detailsSheet:
    case FlatMarkerSize::singleVan:
        return {140, 6, 8, 12, 10, 32, 2, 18, {145, 74}};
    case FlatMarkerSize::allVansCard:
        return {140, 6, 8, 10, 10, 32, 2, 18, {145, 74}};
    case FlatMarkerSize::allVansCompact:
        break;
    }
    return {115, 4, 6, 10, 9, 26, 1.5, 14, {120, 64}};
}

MapMarker flatVanMarker(const GeoPoint &position, const QString &label, FlatMarkerSize size)
{
    const Colors colors{QColor::fromRgba(0xFF1E3A8A), QColor::fromRgba(0xFF93C5FD), QColor::fromRgba(0xFF93C5FD),
                        QStringLiteral("truck"),      Palette::brand.pick(false), QStringLiteral("truck")};
    return flatMarker(position, vanMarkerLook(size), colors, label);
}

QString homeMarkerLabel(const QString &name, bool dropped)
{
    // The suffix is part of the text, so it also enters the flat cache key and a dropped home gets
    // its own picture.
    return dropped ? name + QStringLiteral(" (Dropped)") : name;
}

MapMarker flatHomeMarker(const GeoPoint &position, const QString &name, bool dropped, FlatMarkerSize size)
{
    // Dropped changes colours and icons but not the size, so the marker keeps its box when the
    // state changes. The name is not trimmed and has no fallback here.
    const Colors colors = dropped
        ? Colors{QColor::fromRgba(0xFF064E3B), QColor::fromRgba(0xFF34D399), QColor::fromRgba(0xFF34D399),
                 QStringLiteral("check-circle"), QColor::fromRgba(0xFF10B981), QStringLiteral("check")}
        : Colors{QColor::fromRgba(0xFF0F172A), QColor::fromRgba(0xFFF59E0B), QColor::fromRgba(0xFFFBBF24),
                 QStringLiteral("home"), QColor::fromRgba(0xFFF59E0B), QStringLiteral("home")};
    return flatMarker(position, homeMarkerLook(size), colors, homeMarkerLabel(name, dropped));
}

MapMarker routeStartMarker(const GeoPoint &point)
{
    return iconMarker(point, QStringLiteral("circle"), kRouteStartColor, kStartIcon);
}

MapMarker routeEndMarker(const GeoPoint &point)
{
    return iconMarker(point, QStringLiteral("map-pin"), kRouteEndColor, kEndIcon);
}

MapPolyline routeLine(const QList<GeoPoint> &points)
{
    // All the points are kept in the order given, and the line joins them in that order.
    return {points, kRouteLineWidth, QColor::fromRgba(kRouteLineColor)};
}

RouteLayers routeLayers(const QList<GeoPoint> &points)
{
    RouteLayers layers;
    // No points give no markers and no line; first() and last() must not be called on an empty
    // list.
    if (points.isEmpty())
        return layers;
    layers.markers.append(routeStartMarker(points.first()));
    // A single point gets just the start marker. Two or more add the end marker and one line, so
    // five points give two markers and a line through all five.
    if (points.size() >= 2) {
        layers.markers.append(routeEndMarker(points.last()));
        layers.polylines.append(routeLine(points));
    }
    return layers;
}

} // namespace qb::transport
