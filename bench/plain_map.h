#pragma once
// The plain side of the map benchmarks, written with Qt alone (no app code): Web Mercator
// pixels, the tile pictures both sides draw, the Feather icons read from the same SVG files,
// and the flat van and home markers drawn with QPainter.

#include "plain_paint.h"

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainterPath>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPointF>
#include <QSvgRenderer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <tuple>
#include <vector>

namespace qb::bench::plain {

inline constexpr double kSchoolLatitude = 30.7333;
inline constexpr double kSchoolLongitude = 76.7794;
inline constexpr int kTile = 256;

// World pixels of a place at a zoom.
inline QPointF worldPixels(double latitude, double longitude, double zoom)
{
    const double size = kTile * std::exp2(zoom);
    const double lat = latitude * std::numbers::pi / 180;
    return {(longitude + 180) / 360 * size, (1 - std::log(std::tan(lat) + 1 / std::cos(lat)) / std::numbers::pi) / 2 * size};
}

// Every tile (x, y) of level z within radius tiles of the school.
inline void forTilesAroundSchool(int z, int radius, const std::function<void(int, int)> &each)
{
    const QPointF world = worldPixels(kSchoolLatitude, kSchoolLongitude, z);
    const int cx = int(world.x() / kTile);
    const int cy = int(world.y() / kTile);
    for (int y = cy - radius; y <= cy + radius; ++y)
        for (int x = cx - radius; x <= cx + radius; ++x)
            each(x, y);
}

// The picture of tile (z, x, y): a ground of its own shade with two streets, so a tile drawn in
// the wrong place shows in a comparison of pictures.
inline QImage tilePicture(int z, int x, int y)
{
    QImage image(kTile, kTile, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((x * 7 + y * 13 + z) * 37 % 360, 24, 238));
    QPainter painter(&image);
    painter.setPen(QPen(Qt::white, 6));
    painter.drawLine(0, 40 + (x * 29 + y) % 170, kTile, 60 + (x * 29 + y) % 170);
    painter.drawLine(50 + (y * 31 + x) % 150, 0, 40 + (y * 31 + x) % 150, kTile);
    return image;
}

// A tile store of the plain side: pictures by level and place, kept in the format the window
// draws in, so drawing one blends no conversion.
class Tiles
{
public:
    void insert(int z, int x, int y, const QImage &image) { m_tiles.insert(key(z, x, y), image.convertToFormat(QImage::Format_ARGB32_Premultiplied)); }
    const QImage *find(int z, int x, int y) const
    {
        const auto it = m_tiles.constFind(key(z, x, y));
        return it == m_tiles.constEnd() ? nullptr : &*it;
    }
    // Every tile of level z within radius tiles of the school, from tilePicture.
    void fillAroundSchool(int z, int radius)
    {
        forTilesAroundSchool(z, radius, [&](int x, int y) { insert(z, x, y, tilePicture(z, x, y)); });
    }

private:
    static quint64 key(int z, int x, int y) { return (quint64(z) << 48) | (quint64(quint32(x) & 0xFFFFFF) << 24) | (quint32(y) & 0xFFFFFF); }
    QHash<quint64, QImage> m_tiles;
};

// A soft shadow under a rounded box, in nine pieces: the blurred outline of a rounded square
// (three box blurs of the alpha come close to a Gaussian), its corners placed as they are and
// its edges stretched along the box; the middle lies under the box and is not drawn.
inline void softShadow(QPainter &painter, const QRectF &box, qreal radius, const QColor &color, qreal blur, QPointF offset)
{
    const int r = std::max(1, int(std::lround(blur / 3.0)));
    const int reach = 3 * r;
    const QRectF outer = box.translated(offset).adjusted(-reach, -reach, reach, reach);
    const int corner = std::clamp(int(std::lround(radius)), 0, std::max(0, int(std::min(outer.width(), outer.height()) / 2) - 2 * reach));
    const int k = 2 * reach + corner;
    static QHash<QString, QImage> drawn;
    const QString key = QStringLiteral("%1|%2|%3").arg(corner).arg(r).arg(color.rgba());
    auto it = drawn.find(key);
    if (it == drawn.end()) {
        const int inner = 2 * (reach + corner) + 1;
        const int side = inner + 2 * reach;
        QImage mask(side, side, QImage::Format_ARGB32_Premultiplied);
        mask.fill(Qt::transparent);
        QPainter shape(&mask);
        shape.setRenderHint(QPainter::Antialiasing);
        shape.setPen(Qt::NoPen);
        shape.setBrush(Qt::black);
        shape.drawRoundedRect(QRectF(reach, reach, inner, inner), corner, corner);
        shape.end();
        std::vector<int> alpha(size_t(side) * size_t(side));
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                alpha[size_t(y * side + x)] = qAlpha(mask.pixel(x, y));
        // One box blur of radius r along a row (step 1) or a column (step side).
        const auto pass = [&](int start, int step) {
            std::vector<int> sums(size_t(side) + 1, 0);
            for (int i = 0; i < side; ++i)
                sums[size_t(i) + 1] = sums[size_t(i)] + alpha[size_t(start + i * step)];
            for (int i = 0; i < side; ++i)
                alpha[size_t(start + i * step)] = (sums[size_t(std::min(side, i + r + 1))] - sums[size_t(std::max(0, i - r))] + r) / (2 * r + 1);
        };
        for (int round = 0; round < 3; ++round) {
            for (int y = 0; y < side; ++y)
                pass(y * side, 1);
            for (int x = 0; x < side; ++x)
                pass(x, side);
        }
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                image.setPixel(x, y, qPremultiply(qRgba(color.red(), color.green(), color.blue(), color.alpha() * alpha[size_t(y * side + x)] / 255)));
        it = drawn.insert(key, image);
    }
    const qreal kx = std::min<qreal>(k, outer.width() / 2), ky = std::min<qreal>(k, outer.height() / 2);
    const qreal xs[4] = {outer.left(), outer.left() + kx, outer.right() - kx, outer.right()};
    const qreal ys[4] = {outer.top(), outer.top() + ky, outer.bottom() - ky, outer.bottom()};
    const int sx[4] = {0, k, k + 1, 2 * k + 1};
    painter.save();
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            const QRectF target(QPointF(xs[column], ys[row]), QPointF(xs[column + 1], ys[row + 1]));
            if ((row == 1 && column == 1) || target.width() <= 0 || target.height() <= 0)
                continue;
            painter.drawImage(target, *it, QRectF(QPointF(sx[column], sx[row]), QPointF(sx[column + 1], sx[row + 1])));
        }
    painter.restore();
}

// The measures and colours of a flat marker (a label over a round badge), in logical pixels.
struct FlatMarker
{
    qreal labelMaxWidth, labelInset, labelRadius;
    int labelIcon;
    qreal textSize, circle, circleBorder;
    int badgeIcon;
    QSizeF box;
    QColor labelFill, labelBorder, labelIconColor;
    QString labelIconName;
    QColor circleColor;
    QString badgeIconName;
};

// Where a flat marker is shown: a map card of the fleet's grid, a compact card, the details sheet.
enum class MarkerPlace { card, compactCard, detailsSheet };

// The van and the home (waiting, dropped) markers.
inline FlatMarker vanMarker(MarkerPlace place)
{
    const QColor fill(0x1E3A8A), border(0x93C5FD), circle(0x2563EB);
    const QString truck = QStringLiteral("truck");
    if (place == MarkerPlace::compactCard)
        return {105, 4, 6, 10, 9, 28, 1.5, 16, {110, 64}, fill, border, border, truck, circle, truck};
    return {125, 6, 8, place == MarkerPlace::card ? 10 : 12, 10, 34, 2, 20, {130, 74}, fill, border, border, truck, circle, truck};
}
inline FlatMarker homeMarker(MarkerPlace place, bool dropped)
{
    FlatMarker look = place == MarkerPlace::compactCard ? FlatMarker{115, 4, 6, 10, 9, 26, 1.5, 14, {120, 64}}
                                                        : FlatMarker{140, 6, 8, place == MarkerPlace::card ? 10 : 12, 10, 32, 2, 18, {145, 74}};
    if (dropped) {
        look.labelFill = QColor(0x064E3B);
        look.labelBorder = look.labelIconColor = QColor(0x34D399);
        look.labelIconName = QStringLiteral("check-circle");
        look.circleColor = QColor(0x10B981);
        look.badgeIconName = QStringLiteral("check");
    } else {
        look.labelFill = QColor(0x0F172A);
        look.labelBorder = QColor(0xF59E0B);
        look.labelIconColor = QColor(0xFBBF24);
        look.labelIconName = look.badgeIconName = QStringLiteral("home");
        look.circleColor = QColor(0xF59E0B);
    }
    return look;
}
inline FlatMarker cardVanMarker()
{
    return vanMarker(MarkerPlace::card);
}
inline FlatMarker cardHomeMarker(bool dropped)
{
    return homeMarker(MarkerPlace::card, dropped);
}

// The marker's picture, its place at the middle of the bottom edge; kept once drawn.
inline QPixmap flatMarkerPicture(const FlatMarker &look, const QString &text)
{
    static QHash<QString, QPixmap> drawn;
    const QString key = QStringLiteral("%1|%2|%3|").arg(look.box.width()).arg(look.labelFill.rgba()).arg(look.labelIcon) + text;
    if (const auto it = drawn.constFind(key); it != drawn.constEnd())
        return *it;
    QPixmap pixmap(int(std::ceil(look.box.width())), int(std::ceil(look.box.height())));
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFont font = fontOf(look.textSize, 800);
    const QFontMetricsF metrics(font);
    const qreal gap = 3;
    const qreal chrome = 2 * look.labelInset + look.labelIcon + gap;
    const qreal labelWidth = std::min(look.labelMaxWidth, chrome + metrics.horizontalAdvance(text) + 1);
    const qreal labelHeight = std::max<qreal>(look.labelIcon, metrics.height()) + 4;
    const qreal middle = look.box.width() / 2;
    const QRectF label(middle - labelWidth / 2, 0, labelWidth, labelHeight);
    painter.setPen(QPen(look.labelBorder, 1.2));
    painter.setBrush(look.labelFill);
    painter.drawRoundedRect(label.adjusted(0.6, 0.6, -0.6, -0.6), look.labelRadius, look.labelRadius);
    painter.drawPixmap(QPointF(label.left() + look.labelInset, label.center().y() - look.labelIcon / 2.0),
                       featherIcon(look.labelIconName, look.labelIconColor, look.labelIcon));
    const QRectF textBox(label.left() + look.labelInset + look.labelIcon + gap, label.top(), label.width() - chrome, label.height());
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, metrics.elidedText(text, Qt::ElideRight, textBox.width()));
    const QRectF circle(middle - look.circle / 2, label.bottom() + 2, look.circle, look.circle);
    painter.setPen(QPen(Qt::white, look.circleBorder));
    painter.setBrush(look.circleColor);
    const qreal inset = look.circleBorder / 2;
    painter.drawEllipse(circle.adjusted(inset, inset, -inset, -inset));
    painter.drawPixmap(QPointF(circle.center().x() - look.badgeIcon / 2.0, circle.center().y() - look.badgeIcon / 2.0),
                       featherIcon(look.badgeIconName, Qt::white, look.badgeIcon));
    painter.end();
    drawn.insert(key, pixmap);
    return pixmap;
}

// A picture standing on a place of the map.
struct Pin
{
    double latitude = 0, longitude = 0;
    QPixmap picture;
    bool standsAbove = true; // else centred on its place
};

// An icon centred on a place in a box of 38 (a route's start and end).
inline Pin iconPin(double latitude, double longitude, const QString &icon, const QColor &color, int size)
{
    QPixmap box(38, 38);
    box.fill(Qt::transparent);
    QPainter painter(&box);
    painter.drawPixmap(QPointF(19 - size / 2.0, 19 - size / 2.0), featherIcon(icon, color, size));
    painter.end();
    return {latitude, longitude, box, false};
}

// A line through places (latitude, longitude as x, y), its width in pixels, round caps and joins.
// The line is stroked once per zoom into a picture around it, which frames then place.
struct Line
{
    QList<QPointF> places;
    qreal width = 4;
    QColor color;

    struct Picture
    {
        double zoom = -1;
        QPoint world; // the picture's top left in world pixels
        QImage image;
    };
    std::shared_ptr<Picture> picture = std::make_shared<Picture>();

    const Picture &at(double zoom) const
    {
        if (picture->zoom == zoom)
            return *picture;
        QPolygonF points;
        points.reserve(places.size());
        for (const QPointF &place : places)
            points.append(worldPixels(place.x(), place.y(), zoom));
        const QRectF around = points.boundingRect().adjusted(-width, -width, width, width);
        picture->zoom = zoom;
        picture->world = QPoint(int(std::floor(around.left())), int(std::floor(around.top())));
        picture->image = QImage(int(std::ceil(around.right())) - picture->world.x() + 1, int(std::ceil(around.bottom())) - picture->world.y() + 1,
                                QImage::Format_ARGB32_Premultiplied);
        picture->image.fill(Qt::transparent);
        QPainter painter(&picture->image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.translate(-QPointF(picture->world));
        painter.drawPolyline(points);
        return *picture;
    }
};

// One map in area: the grey ground, the tiles of the level under zoom around centre, the pins
// standing on their places, all inside a rounded clip, and the tiles' credit at the bottom
// right, creditInset (right, bottom) further in.
inline void paintMap(QPainter &painter, const QRect &area, double latitude, double longitude, double zoom, qreal corner, const Tiles &tiles,
                     const QList<Line> &lines, const QList<Pin> &pins, QPoint creditInset)
{
    painter.save();
    painter.translate(area.topLeft());
    const QRect rect(QPoint(0, 0), area.size());
    if (corner > 0) {
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect), corner, corner);
        painter.setClipPath(clip);
        painter.setRenderHint(QPainter::Antialiasing);
    }
    painter.fillRect(rect, QColor(0xE0E0E0));
    const int level = std::clamp(int(std::floor(zoom)), 0, 19);
    const double side = kTile * std::exp2(zoom - level);
    const QPointF centre = worldPixels(latitude, longitude, zoom);
    const QPointF half(rect.width() / 2.0, rect.height() / 2.0);
    const QPointF corner0 = centre - half;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, std::abs(side - kTile) > 1e-9);
    const int count = 1 << level;
    const int x0 = int(std::floor(corner0.x() / side)), x1 = int(std::floor((corner0.x() + rect.width()) / side));
    const int y0 = std::max(0, int(std::floor(corner0.y() / side))), y1 = std::min(count - 1, int(std::floor((corner0.y() + rect.height()) / side)));
    for (int ty = y0; ty <= y1; ++ty)
        for (int tx = x0; tx <= x1; ++tx)
            if (const QImage *image = tiles.find(level, ((tx % count) + count) % count, ty)) {
                const double left = std::round(tx * side - corner0.x()), top = std::round(ty * side - corner0.y());
                const double right = std::round((tx + 1) * side - corner0.x()), bottom = std::round((ty + 1) * side - corner0.y());
                painter.drawImage(QRectF(left, top, right - left, bottom - top), *image);
            }
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (const Line &line : lines) {
        const Line::Picture &picture = line.at(zoom);
        painter.drawImage(QPointF(QPointF(picture.world) - corner0), picture.image);
    }
    const QRectF shown(QPointF(0, 0), QSizeF(rect.size()));
    for (const Pin &pin : pins) {
        const QPointF at = worldPixels(pin.latitude, pin.longitude, zoom) - corner0;
        const QSizeF size = pin.picture.deviceIndependentSize();
        const QRectF box(at.x() - size.width() / 2, at.y() - (pin.standsAbove ? size.height() : size.height() / 2), size.width(), size.height());
        if (box.intersects(shown))
            painter.drawPixmap(box.topLeft(), pin.picture);
    }
    QFont font = QGuiApplication::font();
    font.setPixelSize(10);
    painter.setFont(font);
    const QString credit = QStringLiteral("© OpenStreetMap contributors");
    const QFontMetrics metrics(font);
    const int w = metrics.horizontalAdvance(credit) + 8, h = metrics.height() + 2;
    const QRect box(rect.width() - w - int(corner / 2) - creditInset.x(), rect.height() - h - int(corner / 3) - creditInset.y(), w, h);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(box, QColor(255, 255, 255, 190));
    painter.setPen(QColor(0x33, 0x33, 0x33));
    painter.drawText(box, Qt::AlignCenter, credit);
    painter.restore();
}

// The recentre control and the Map/Satellite switch at the map's top right.
inline void paintMapControls(QPainter &painter, const QRect &map)
{
    const QFont font = fontOf(10.5, 700);
    const QFontMetrics metrics(font);
    const int mapWidth = 10 * 2 + 13 + 4 + metrics.horizontalAdvance(QStringLiteral("Map"));
    const int satelliteWidth = 10 * 2 + 13 + 4 + metrics.horizontalAdvance(QStringLiteral("Satellite"));
    const int width = 28 + 6 + mapWidth + satelliteWidth;
    const QPoint origin(map.right() + 1 - 8 - width, map.top() + 8);
    const QRectF recenter(origin, QSizeF(28, 28));
    softShadow(painter, recenter, 14, QColor(0, 0, 0, 46), 5, QPointF(0, 2));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(recenter.adjusted(0.75, 0.75, -0.75, -0.75));
    painter.drawPixmap(origin + QPoint(6, 6), featherIcon(QStringLiteral("crosshair"), QColor(0x0284C7), 16));
    const QRectF frame(origin + QPoint(34, 0), QSizeF(mapWidth + satelliteWidth, 28));
    painter.setPen(QPen(QColor(0xCBD5E1), 1));
    painter.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 13.5, 13.5);
    // The chosen half, Map.
    const QRectF chosen = QRectF(frame.topLeft(), QSizeF(mapWidth, 28)).adjusted(1, 1, 0, -1);
    QPainterPath shape;
    shape.addRoundedRect(chosen.adjusted(0, 0, 14, 0), 13, 13);
    QPainterPath cut;
    cut.addRect(chosen);
    painter.fillPath(shape.intersected(cut), QColor(0xE0F2FE));
    painter.setFont(font);
    int x = int(frame.left());
    for (const auto &[text, icon, width, color] : {std::tuple{QStringLiteral("Map"), QStringLiteral("map"), mapWidth, QColor(0x0369A1)},
                                                   std::tuple{QStringLiteral("Satellite"), QStringLiteral("globe"), satelliteWidth, QColor(0x334155)}}) {
        painter.drawPixmap(x + 10, int(frame.top()) + 7, featherIcon(icon, color, 13));
        painter.setPen(color);
        painter.drawText(QRect(x + 27, int(frame.top()), width - 27, 28), Qt::AlignVCenter | Qt::AlignLeft, text);
        x += width;
    }
}

// A map of its own: paintMap and paintMapControls over the whole widget.
class MapWidget : public QWidget
{
public:
    MapWidget(const Tiles &tiles, double latitude, double longitude, double zoom, QWidget *parent = nullptr)
        : QWidget(parent), m_tiles(tiles), m_latitude(latitude), m_longitude(longitude), m_zoom(zoom)
    {
    }
    void setCorner(qreal corner) { m_corner = corner; }
    void setCentre(double latitude, double longitude)
    {
        m_latitude = latitude;
        m_longitude = longitude;
        update();
    }
    void setLines(QList<Line> lines) { m_lines = std::move(lines); }
    void setPins(QList<Pin> pins) { m_pins = std::move(pins); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintMap(painter, rect(), m_latitude, m_longitude, m_zoom, m_corner, m_tiles, m_lines, m_pins, QPoint(0, 0));
        paintMapControls(painter, rect());
    }

private:
    const Tiles &m_tiles;
    double m_latitude, m_longitude, m_zoom;
    qreal m_corner = 0;
    QList<Line> m_lines;
    QList<Pin> m_pins;
};

} // namespace qb::bench::plain
