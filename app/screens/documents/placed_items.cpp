/*
 * Builds placed items and then paints them. Text is laid out first and wrapped in groups that know
 * their size; groups are shifted into parents or stacked in columns until one flat list of items
 * is left, which paintPlacedItem draws by kind. Text layouts, logos, icons and blurred shadows are
 * kept in static caches under string keys, so an input that changes a cached result has to be part
 * of its key. Logos and icons use their caches just when the target is an image under a plain
 * scale, and are drawn directly otherwise.
 */
#include "screens/documents/placed_items.h"

#include "core/icons.h"
#include "screens/documents/shared_cache.h"
#include "widgets/card_shadow.h"

#include <QHash>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace qb::documents {

void ItemGroup::place(const ItemGroup &child, qreal x, qreal y)
{
    // Each item is copied, so the child stays as it was and can be placed again. Moving rect is
    // enough, because path is relative to it and angle turns about its centre. This group's width
    // and height don't grow with the child; the caller sets them.
    for (PlacedItem item : child.items) {
        item.rect.translate(x, y);
        items.append(std::move(item));
    }
}

void ItemColumn::add(const ItemGroup &child, TextAlign align)
{
    qreal x = 0;
    // In a column 200 wide, a child of 80 lands at 60 when centred and at 120 at the end. A child
    // wider than the column gets a negative x and sticks out.
    if (align == TextAlign::center)
        x = (width - child.width) / 2;
    else if (align == TextAlign::end)
        x = width - child.width;
    g.place(child, x, y);
    y += child.height;
}

ItemGroup ItemColumn::done()
{
    // The height is the running y, so space added after the last child counts too.
    g.height = y;
    return g;
}

PaintedTextStyle textStyle(const QColor &color, qreal size, int weight, qreal letterSpacing, qreal lineHeight, bool italic)
{
    PaintedTextStyle s;
    s.color = color;
    s.size = size;
    s.weight = weight;
    s.letterSpacing = letterSpacing;
    s.lineHeight = lineHeight;
    s.italic = italic;
    return s;
}

PlacedItem textItem(const QString &role, const TextBlock &block, const PaintedTextStyle &s, TextAlign align)
{
    PlacedItem item;
    item.kind = PlacedItem::Kind::text;
    item.role = role;
    item.block = block;
    item.style = s;
    item.align = align;
    item.rect = QRectF(0, 0, block.width, block.height);
    return item;
}

namespace {

// A text laid out, once per text, face, width and limits: the cards of a pack and the pages of a
// batch lay out the same labels, school name and address again and again. The colour plays no
// part in a layout.
TextBlock laidOutText(const QString &content, const PaintedTextStyle &s, qreal width, TextLimits limits)
{
    // Seventeen significant digits keep two different doubles from sharing a key. The content is
    // appended last and outside arg: a "%1" in it is not replaced, and a "|" in it can't be
    // mistaken for a separator, as the eight fields before it are already complete.
    const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|")
                            .arg(s.size, 0, 'g', 17)
                            .arg(s.weight)
                            .arg(s.lineHeight, 0, 'g', 17)
                            .arg(s.letterSpacing, 0, 'g', 17)
                            .arg(s.italic)
                            .arg(width, 0, 'g', 17)
                            .arg(limits.maxLines)
                            .arg(limits.ellipsis)
                        + content;
    static SharedCache<TextBlock> blocks(1024);
    // The optional tells a missing entry from a stored block, whatever that block holds.
    if (std::optional<TextBlock> found = blocks.find(key))
        return *std::move(found);
    TextBlock block = layoutText(content, s, width, limits);
    blocks.insert(key, block);
    return block;
}

} // namespace

ItemGroup textGroup(const QString &role, const QString &content, const PaintedTextStyle &s, qreal width, TextLimits limits,
                    TextAlign align)
{
    ItemGroup g;
    g.add(textItem(role, laidOutText(content, s, width, limits), s, align));
    // The group takes the full width asked for, even when the text is shorter, while its height
    // follows the lines actually laid out.
    g.width = width;
    g.height = g.items.first().block.height;
    return g;
}

ItemGroup fittedTextGroup(const QString &role, const QString &content, const PaintedTextStyle &s, qreal maxWidth,
                          TextLimits limits, TextAlign align)
{
    // Rounded up to a hundredth, so that the layout width is not a hair less than the text: 57.123
    // becomes 57.13. maxWidth caps the result, and beyond it the limits decide what happens to the
    // text.
    const qreal natural = std::min(maxWidth, std::ceil(textWidth(content, s) * 100) / 100);
    return textGroup(role, content, s, natural, limits, align);
}

PlacedItem shapeItem(const QString &role, const QRectF &rect, const QColor &fill, qreal radius)
{
    // kind keeps its default, shape, which outlinedItem relies on as well.
    PlacedItem item;
    item.role = role;
    item.rect = rect;
    item.fill = fill;
    item.radius = radius;
    return item;
}

PlacedItem outlinedItem(const QString &role, const QRectF &rect, const QColor &fill, const QColor &stroke, qreal width,
                        qreal radius)
{
    PlacedItem item = shapeItem(role, rect, fill, radius);
    item.stroke = stroke;
    item.strokeWidth = width;
    return item;
}

QImage paintedImage(const QSizeF &size, qreal ratio, const std::function<void(QPainter &)> &paint)
{
    // Each side is rounded to whole pixels: 85.6 x 54 at ratio 2 gives 171 x 108.
    const QSize pixels(int(std::lround(size.width() * ratio)), int(std::lround(size.height() * ratio)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Set before the painter opens, so that paint can work in document units and the painter
    // scales them to pixels.
    image.setDevicePixelRatio(ratio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paint(painter);
    // The painter is declared after the image and would still be active on it at the return, so it
    // is ended by hand.
    painter.end();
    return image;
}

PlacedItem iconItem(const QString &role, const QRectF &rect, const QString &featherName, const QColor &color,
                    bool filled)
{
    PlacedItem item;
    item.kind = PlacedItem::Kind::icon;
    item.role = role;
    item.rect = rect;
    item.icon = featherName;
    item.iconColor = color;
    item.filledIcon = filled;
    return item;
}

PlacedItem logoItem(const QImage &logo, qreal size, qreal radius, const QColor &tile, const QColor &placeholder)
{
    PlacedItem item;
    item.kind = PlacedItem::Kind::logo;
    item.role = QStringLiteral("logo");
    item.rect = QRectF(0, 0, size, size);
    item.radius = radius;
    item.fill = tile;
    item.image = logo;
    // The placeholder is set even when there is a picture; paintLogoInside turns to it when the
    // image is null.
    item.icon = icons::featherName(0xE922);
    item.iconColor = placeholder;
    return item;
}

QList<PlacedItem> itemsWithRole(const QList<PlacedItem> &items, const QString &role)
{
    QList<PlacedItem> found;
    for (const PlacedItem &item : items) {
        if (item.role == role)
            found.append(item);
    }
    return found;
}

QStringList textsWithRole(const QList<PlacedItem> &items, const QString &role)
{
    QStringList found;
    // An item without text adds an empty string, so the list stays as long as the one from
    // itemsWithRole.
    for (const PlacedItem &item : itemsWithRole(items, role))
        found.append(item.block.lines.join(u'\n'));
    return found;
}

namespace {

QPainterPath roundedPath(const QRectF &rect, qreal radius, bool ellipse)
{
    QPainterPath path;
    // An ellipse takes precedence, and radius is then ignored.
    if (ellipse)
        path.addEllipse(rect);
    else if (radius > 0)
        path.addRoundedRect(rect, radius, radius);
    else
        path.addRect(rect);
    return path;
}

// Fill (or gradient) inside the shape, then the outline inside its edge.
void paintShape(QPainter &p, const PlacedItem &item, const QRectF &rect)
{
    // Uses the rect passed in rather than item.rect, since a rotated item is painted in a box
    // centred on the origin.
    const QPainterPath outer = item.path.isEmpty() ? roundedPath(rect, item.radius, item.ellipse)
                                                   : item.path.translated(rect.topLeft());
    // A gradient needs two colours, which also keeps the division below from being by zero; a
    // single one is ignored in favour of fill. Three colours fall at 0, 0.5 and 1.
    if (item.gradient.size() > 1) {
        QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
        for (int i = 0; i < item.gradient.size(); ++i)
            gradient.setColorAt(qreal(i) / (item.gradient.size() - 1), item.gradient[i]);
        p.fillPath(outer, gradient);
    } else if (item.fill.isValid() && item.fill.alpha() > 0) {
        p.fillPath(outer, item.fill);
    }
    if (item.strokeWidth > 0 && item.stroke.isValid()) {
        // A pen straddles its path, so the path moves in by half the stroke. For a box 100 wide
        // and a stroke of 4 it runs from 2 to 98 and the ink reaches exactly 0 and 100; a radius
        // of 10 becomes 8 to stay parallel to the edge.
        const qreal half = item.strokeWidth / 2;
        const QRectF inner = rect.adjusted(half, half, -half, -half);
        QPen pen(item.stroke, item.strokeWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        p.strokePath(roundedPath(inner, std::max<qreal>(0, item.radius - half), item.ellipse), pen);
    }
}

void paintIconItem(QPainter &p, const QString &name, const QColor &color, const QRectF &box, bool filled);

void paintLogoInside(QPainter &p, const PlacedItem &item);

// The logo's box with its picture, once per picture, box and pixel size when painted into an
// image (every card of a pack shows the same logo); its ring is drawn on top each time.
void paintLogo(QPainter &p, const PlacedItem &item)
{
    const QPaintDevice *device = p.device();
    const QTransform &t = p.deviceTransform();
    // An empty box goes the direct way too, as the scaling below divides by its width and height.
    if (!device || device->devType() != QInternal::Image || t.type() > QTransform::TxScale || item.rect.isEmpty()) {
        paintLogoInside(p, item);
        return;
    }
    // Mapped from the origin, so that the logo's position has no effect on the pixel count: a box
    // of 40 at scale 2 gives 80 wherever it stands. A tiny box still gets one pixel.
    const QSize pixels = t.mapRect(QRectF(QPointF(0, 0), item.rect.size())).size().toSize().expandedTo(QSize(1, 1));
    const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9x%10")
                            .arg(item.image.cacheKey())
                            .arg(item.fill.rgba())
                            .arg(item.radius, 0, 'g', 17)
                            .arg(item.ellipse)
                            .arg(item.icon)
                            .arg(item.iconColor.rgba())
                            .arg(item.iconSize, 0, 'g', 17)
                            .arg(item.topAligned)
                            .arg(pixels.width())
                            .arg(pixels.height());
    static SharedCache<QImage> pictures(64);
    QImage picture = pictures.value(key);
    if (picture.isNull()) {
        picture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        {
            // The inner scope closes this painter before the picture is put in the cache and
            // shared.
            QPainter pp(&picture);
            pp.setRenderHints(p.renderHints());
            // The two factors are taken from the rounded pixel size, so the box fills the picture
            // to its edges: 33.3 units on 50 pixels scale by 50 / 33.3.
            pp.scale(pixels.width() / item.rect.width(), pixels.height() / item.rect.height());
            // Brings the box's corner to the picture's origin, as paintLogoInside draws at
            // item.rect.
            pp.translate(-item.rect.topLeft());
            PlacedItem inside = item;
            inside.strokeWidth = 0;
            paintLogoInside(pp, inside);
        }
        pictures.insert(key, picture);
    }
    p.drawImage(item.rect, picture);
    if (item.strokeWidth > 0) {
        PlacedItem ring = item;
        // A fill of alpha 0 makes paintShape skip filling and draw just the outline.
        ring.fill = Qt::transparent;
        paintShape(p, ring, item.rect);
    }
}

void paintLogoInside(QPainter &p, const PlacedItem &item)
{
    p.save();
    const QPainterPath clip = roundedPath(item.rect, item.radius, item.ellipse);
    p.fillPath(clip, item.fill);
    // Intersecting keeps a clip the caller has already set in force; restore takes this one away
    // again.
    p.setClipPath(clip, Qt::IntersectClip);
    if (!item.image.isNull()) {
        // The picture covers the box and the clip trims the rest: 200 x 100 in a box of 50 becomes
        // 100 x 50 and loses 25 on the left and right. Top alignment matters for tall pictures,
        // which then lose their lower part alone.
        const QSizeF scaled = QSizeF(item.image.size()).scaled(item.rect.size(), Qt::KeepAspectRatioByExpanding);
        const qreal top = item.topAligned ? item.rect.top() : item.rect.center().y() - scaled.height() / 2;
        p.drawImage(QRectF(item.rect.center().x() - scaled.width() / 2, top, scaled.width(), scaled.height()), item.image);
    } else if (!item.icon.isEmpty()) {
        const qreal side = item.iconSize > 0 ? item.iconSize : item.rect.width() * 0.46;
        paintIconItem(p, item.icon, item.iconColor,
                      QRectF(item.rect.center().x() - side / 2, item.rect.center().y() - side / 2, side, side), false);
    }
    p.restore();
    if (item.strokeWidth > 0) {
        PlacedItem ring = item;
        ring.fill = Qt::transparent;
        paintShape(p, ring, item.rect);
    }
}

// An icon painted into a picture: once per name, colour and pixel size, then drawn as an image.
// Only for pictures (a PDF keeps its icons as vectors).

void paintIconItem(QPainter &p, const QString &name, const QColor &color, const QRectF &box, bool filled)
{
    const QPaintDevice *device = p.device();
    const QTransform &t = p.deviceTransform();
    // Transform types are ordered, so this accepts translation and scaling and refuses rotation
    // and shear, under which an upright picture would not match the box.
    const bool plainScale = t.type() <= QTransform::TxScale;
    if (!device || device->devType() != QInternal::Image || !plainScale || box.isEmpty()) {
        icons::paintIcon(p, name, color, box, filled);
        return;
    }
    const QSize pixels = t.mapRect(QRectF(QPointF(0, 0), box.size())).size().toSize().expandedTo(QSize(1, 1));
    const QString key = QStringLiteral("%1|%2|%3|%4x%5").arg(name).arg(color.rgba()).arg(filled).arg(pixels.width()).arg(pixels.height());
    static SharedCache<QImage> pictures(256);
    QImage picture = pictures.value(key);
    if (picture.isNull()) {
        picture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        {
            QPainter ip(&picture);
            // Painted in pixel coordinates from the origin; drawing into box afterwards brings it
            // back to the painter's units.
            icons::paintIcon(ip, name, color, QRectF(QPointF(0, 0), QSizeF(pixels)), filled);
        }
        pictures.insert(key, picture);
    }
    p.drawImage(box, picture);
}

// Blurred shadows already drawn, shared by the UI thread and the workers that draw packs; a few
// dozen pictures, started again when full.
SharedCache<QImage> &shadowCache()
{
    // A function's static is initialised once even when several threads get here first together.
    static SharedCache<QImage> cache(64);
    return cache;
}

QImage cachedShadow(const QString &key)
{
    return shadowCache().value(key);
}

void keepShadow(const QString &key, const QImage &picture)
{
    shadowCache().insert(key, picture);
}

// The text's shadow: its glyphs in the shadow colour, offset, blurred at the painter's scale.
void paintTextShadow(QPainter &p, const PlacedItem &item)
{
    // Just the colour differs from the text's style, and the same block is used, so the shadow's
    // glyphs line up with the text's.
    PaintedTextStyle shadow = item.style;
    shadow.color = item.shadow;
    const QPointF at = item.rect.topLeft() + item.shadowOffset;
    if (item.shadowBlur <= 0) {
        paintTextBlock(p, item.block, shadow, at, item.align);
        return;
    }
    // Never below 1, so a painter that shrinks the page still blurs at one pixel or more per unit.
    const qreal scale = std::max<qreal>(1, p.deviceTransform().m11());
    // A blurred shadow is drawn once per text, box, colour and scale (a pack draws the same
    // school name on every card) and kept as a picture.
    const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9|%10|%11")
                            .arg(item.block.lines.join(u'\n'))
                            .arg(item.style.size, 0, 'g', 17)
                            .arg(item.style.weight)
                            .arg(item.style.lineHeight, 0, 'g', 17)
                            .arg(item.style.letterSpacing, 0, 'g', 17)
                            .arg(item.style.italic)
                            .arg(item.shadow.rgba())
                            .arg(item.shadowBlur, 0, 'g', 17)
                            .arg(scale, 0, 'g', 17)
                            .arg(int(item.align))
                            .arg(QStringLiteral("%1x%2").arg(item.rect.width(), 0, 'g', 17).arg(item.rect.height(), 0, 'g', 17));
    // The offset is not in the key, because the picture is drawn from the origin and placed
    // afterwards. Looking up and keeping are separate steps: two threads may both miss and draw
    // the same shadow, which costs time but gives equal pictures.
    QImage blurred = cachedShadow(key);
    if (blurred.isNull()) {
        // Rounded up with one pixel to spare: 60.3 units at scale 2 need 120.6, giving 122.
        QImage mask(int(std::ceil(item.rect.width() * scale)) + 1, int(std::ceil(item.rect.height() * scale)) + 1,
                    QImage::Format_ARGB32_Premultiplied);
        mask.fill(Qt::transparent);
        {
            QPainter mp(&mask);
            mp.setRenderHint(QPainter::Antialiasing);
            mp.setRenderHint(QPainter::TextAntialiasing);
            mp.scale(scale, scale);
            paintTextBlock(mp, item.block, shadow, QPointF(0, 0), item.align);
        }
        // The mask is in pixels, so the blur is converted as well: 3 units at scale 2 blur by 6.
        blurred = blurredShadow(mask, item.shadow, item.shadowBlur * scale);
        keepShadow(key, blurred);
    }
    // The blur spreads past the mask, so the picture starts that much further up and left. The
    // reach is worked out in pixels and divided back into units: 12 pixels at scale 2 shift it by
    // 6.
    const qreal reach = shadowReach(item.shadowBlur * scale) / scale;
    p.drawImage(QRectF(at - QPointF(reach, reach), QSizeF(blurred.size()) / scale), blurred);
}

} // namespace

void paintPlacedItem(QPainter &p, const PlacedItem &item)
{
    switch (item.kind) {
    case PlacedItem::Kind::shape:
        // The origin moves to the rect's centre, so the turn is about it, and a 40 x 20 shape is
        // then drawn from (-20, -10). QPainter takes degrees, while angle is in radians. The other
        // kinds don't read angle.
        if (item.angle != 0) {
            p.save();
            p.translate(item.rect.center());
            p.rotate(qRadiansToDegrees(item.angle));
            paintShape(p, item, QRectF(-item.rect.width() / 2, -item.rect.height() / 2, item.rect.width(), item.rect.height()));
            p.restore();
        } else {
            paintShape(p, item, item.rect);
        }
        break;
    case PlacedItem::Kind::text:
        if (item.shadow.isValid())
            paintTextShadow(p, item);
        paintTextBlock(p, item.block, item.style, item.rect.topLeft(), item.align);
        break;
    case PlacedItem::Kind::image:
        // Stretched to the rect whatever the picture's proportions, unlike a logo, which is
        // cropped.
        p.drawImage(item.rect, item.image);
        break;
    case PlacedItem::Kind::logo:
        paintLogo(p, item);
        break;
    case PlacedItem::Kind::icon:
        paintIconItem(p, item.icon, item.iconColor, item.rect, item.filledIcon);
        break;
    }
}

} // namespace qb::documents
