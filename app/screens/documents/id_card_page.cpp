/*
 * Turns an IdCardModel into lists of placed shapes, texts and pictures, and paints those lists.
 * layoutIdCard picks a front layout by design family and orientation; the layout works from (0, 0)
 * of the inner area, and its items are moved to their place on the card afterwards, as are those
 * of the back side. Painting goes from the ground (shadow, fill, border, pattern) to the content
 * and then the back side, and within a list in list order. renderIdCard copies the ground from a
 * cache shared between calls, so whatever changes the look of a ground must also change its key.
 */
#include "screens/documents/id_card_page.h"

#include "core/fonts.h"
#include "core/icons.h"
#include "screens/documents/shared_cache.h"
#include "widgets/card_shadow.h"

#include <QHash>

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace qb::documents {

namespace {

constexpr char32_t kPhotoPlaceholder = 0xEA02;
// Leaves an inner area of 214 x 356 on a portrait front and 356 x 214 on a landscape one. Many
// fixed offsets in the layouts below count on these sizes.
constexpr qreal kMargin = 14;
// Must stay equal to the 12 in idCardSize, or the back side would not end at the edge of the
// card's size.
constexpr qreal kGap = 12;
const QColor kWhite = QColor::fromRgba(0xFFFFFFFF);
const QColor kDarkBox = QColor::fromRgba(0xFF1E2235);
const QColor kRule = QColor::fromRgba(0xFFE5E7EB);

QColor argb(quint32 value)
{
    return QColor::fromRgba(value);
}

QColor withAlpha(QColor colour, qreal alpha)
{
    // Replaces the colour's alpha, it does not multiply it. The colour is a copy, so the caller's
    // stays as it was.
    colour.setAlphaF(float(alpha));
    return colour;
}

// A box whose four corners take their own elliptical radii (x, y), scaled down together when
// two of them would overlap along an edge.
QPainterPath cornerPath(const QSizeF &size, QSizeF topLeft, QSizeF topRight, QSizeF bottomRight, QSizeF bottomLeft)
{
    const qreal w = size.width();
    const qreal h = size.height();
    // One factor for the four corners keeps their proportions. The header arc of the standard
    // portrait is 250 wide and asks for two radii of 130: 260 > 250 gives 250 / 260, so they
    // shrink to 125 x 44.2 and meet in the middle.
    qreal scale = 1;
    auto limit = [&scale](qreal sum, qreal room) {
        if (sum > room && sum > 0)
            scale = std::min(scale, room / sum);
    };
    limit(topLeft.width() + topRight.width(), w);
    limit(bottomLeft.width() + bottomRight.width(), w);
    limit(topLeft.height() + bottomLeft.height(), h);
    limit(topRight.height() + bottomRight.height(), h);
    topLeft *= scale;
    topRight *= scale;
    bottomRight *= scale;
    bottomLeft *= scale;
    QPainterPath path;
    // The outline runs clockwise from the end of the top-left corner; a sweep of -90 is clockwise
    // in Qt. A corner with a zero radius gets no arc, and the straight lines then meet in a plain
    // right angle.
    path.moveTo(topLeft.width(), 0);
    path.lineTo(w - topRight.width(), 0);
    if (!topRight.isEmpty())
        path.arcTo(QRectF(w - 2 * topRight.width(), 0, 2 * topRight.width(), 2 * topRight.height()), 90, -90);
    path.lineTo(w, h - bottomRight.height());
    if (!bottomRight.isEmpty())
        path.arcTo(QRectF(w - 2 * bottomRight.width(), h - 2 * bottomRight.height(), 2 * bottomRight.width(),
                          2 * bottomRight.height()),
                   0, -90);
    path.lineTo(bottomLeft.width(), h);
    if (!bottomLeft.isEmpty())
        path.arcTo(QRectF(0, h - 2 * bottomLeft.height(), 2 * bottomLeft.width(), 2 * bottomLeft.height()), 270, -90);
    path.lineTo(0, topLeft.height());
    if (!topLeft.isEmpty())
        path.arcTo(QRectF(0, 0, 2 * topLeft.width(), 2 * topLeft.height()), 180, -90);
    path.closeSubpath();
    return path;
}

// The path is written from (0, 0) of the rect, not in card coordinates. That is why layoutIdCard
// can move an item by translating its rect alone.
PlacedItem pathItem(const QString &role, const QRectF &rect, const QColor &fill, const QPainterPath &path)
{
    PlacedItem item = shapeItem(role, rect, fill);
    item.path = path;
    return item;
}

// What every layout reads of the card.
struct Card
{
    // A reference, so a Card must not outlive the model it was made from; layoutIdCard keeps both
    // within one call.
    const IdCardModel &m;
    IdTheme theme;
    bool staff;
    QString name;
    QString subtitle;

    // The ground of boxes that follow the dark flag. Text laid on it needs a light ink when the
    // flag is set, which the navy, lanyard and pastel layouts choose for themselves.
    QColor tile() const { return m.dark ? kDarkBox : kWhite; }
};

// An empty group of the inner area's size, for a layout to fill.
ItemGroup sizedGroup(const QSizeF &inner)
{
    ItemGroup g;
    g.width = inner.width();
    g.height = inner.height();
    return g;
}

// The school address, trimmed, or fallback when it is empty.
QString addressOr(const Card &c, const QString &fallback)
{
    const QString address = c.m.address.trimmed();
    return address.isEmpty() ? fallback : address;
}

// The yellow triangle pointing left, its upright side at the right of box.
PlacedItem triangleItem(const QRectF &box)
{
    QPainterPath triangle;
    triangle.addPolygon(QPolygonF({{box.width(), 0}, {box.width(), box.height()}, {0, box.height() / 2}}));
    triangle.closeSubpath();
    return pathItem(QStringLiteral("triangle"), box, argb(0xFFFFD23F), triangle);
}

PlacedItem blobItem(const QRectF &box, const QColor &colour)
{
    PlacedItem blob = shapeItem(QStringLiteral("blob"), box, colour);
    blob.ellipse = true;
    return blob;
}

// The person name on a yellow band across width, 6 above and below.
ItemGroup nameBand(const Card &c, qreal width, qreal size)
{
    const ItemGroup name = textGroup(QStringLiteral("name"), c.name, textStyle(argb(0xFF0D3D7A), size, 900), width, {1, true},
                                     TextAlign::center);
    ItemGroup band;
    band.width = width;
    band.height = name.height + 12;
    // The band goes in before the name, because items are painted in list order and it would cover
    // the text otherwise.
    band.add(shapeItem(QStringLiteral("name.band"), QRectF(0, 0, width, band.height), argb(0xFFFFD23F)));
    band.place(name, 0, 6);
    return band;
}

// "Lanyard Blue": the blue frame 10 wide around the inner panel; returns the panel.
QRectF lanyardFrame(const Card &c, ItemGroup &g, const QSizeF &inner, qreal radius)
{
    // Has to run before the layout places its content, since both shapes are opaque. On a portrait
    // card the panel is 194 x 336 at (10, 10), in the inner area's coordinates.
    g.add(shapeItem(QStringLiteral("frame"), QRectF(QPointF(0, 0), inner), argb(0xFF1560BD)));
    const QRectF panel(10, 10, inner.width() - 20, inner.height() - 20);
    g.add(shapeItem(QStringLiteral("panel"), panel, c.tile(), radius));
    return panel;
}

ItemGroup schoolName(const Card &c, const QColor &colour, qreal start, qreal width, TextAlign align = TextAlign::start,
                     bool uppercase = false)
{
    const SchoolNameFit fit = fitCardSchoolName(c.m, textStyle(colour, start, 900), width, align, uppercase);
    ItemGroup g;
    // The group holds exactly this one text item. standardPortrait relies on that when it sets a
    // shadow through items.first().
    g.add(textItem(QStringLiteral("school"), fit.block, fit.style, align));
    g.width = fit.block.width;
    g.height = fit.block.height;
    return g;
}

ItemGroup logo(const Card &c, qreal size, qreal radius, const QColor &placeholder)
{
    return ItemGroup{{logoItem(c.m.logo, size, radius, c.tile(), placeholder)}, size, size};
}

// The photo frame: the picture covering the rounded square from its top centre, the
// placeholder glyph when there is none, or only the fill when the picture failed to load.
ItemGroup photo(const Card &c, qreal side)
{
    // The one place where a design changes the frame's shape: Kids Bright is rounder than the
    // others.
    const qreal radius = c.m.design == u"Kids Bright" ? 18 : 8;
    PlacedItem frame;
    // The photo uses the same kind of item as the logo, a rounded box with a picture or a glyph in
    // it.
    frame.kind = PlacedItem::Kind::logo;
    frame.role = QStringLiteral("photo");
    frame.rect = QRectF(0, 0, side, side);
    frame.radius = radius;
    frame.fill = c.tile();
    frame.stroke = c.theme.accent;
    frame.strokeWidth = 2;
    frame.image = photoImage(c.m);
    frame.topAligned = true;
    // The glyph is set for the placeholder alone. For fillOnly both the image and the icon stay
    // empty, which leaves the bare tile with its accent border.
    if (photoContent(c.m) == PhotoContent::placeholder) {
        frame.icon = icons::featherName(kPhotoPlaceholder);
        frame.iconColor = c.theme.accent;
        frame.iconSize = 36;
    }
    return ItemGroup{{frame}, side, side};
}

// The standard portrait's table: 18-high rows with rules, an 82-wide label cell.
ItemGroup portraitTable(const Card &c, qreal width)
{
    ItemGroup g;
    g.width = width;
    qreal y = 0;
    for (const InfoRow &row : infoRows(c.m, RowSet::portraitTable)) {
        const ItemGroup label = textGroup(QStringLiteral("row.label"), row.label, textStyle(c.theme.text, 8, 800), 82);
        // The value cell is what the label (82), the rule (1) and a gap (6) leave: 190 - 89 = 101
        // on the standard portrait. The lower bound keeps a narrow table from asking for a
        // negative width.
        const ItemGroup value = textGroup(QStringLiteral("row.value"), row.value, textStyle(c.theme.text, 8, 700),
                                          std::max<qreal>(0, width - 82 - 1 - 6));
        // Texts are centred in 17 and not in 18, because the last unit of a row is its bottom
        // rule.
        g.place(label, 0, y + (17 - label.height) / 2);
        g.add(shapeItem(QStringLiteral("row.rule"), QRectF(82, y, 1, 18), kRule));
        g.place(value, 82 + 1 + 6, y + (17 - value.height) / 2);
        g.add(shapeItem(QStringLiteral("row.rule"), QRectF(0, y + 17, width, 1), kRule));
        y += 18;
    }
    g.height = y;
    return g;
}

// The standard landscape's rows: a 48-wide label, ": " and the value, spread over the height.
ItemGroup compactRows(const Card &c, const QSizeF &box, const QColor &labelColour, const QColor &valueColour)
{
    const QList<InfoRow> rows = infoRows(c.m, RowSet::compactRows);
    const PaintedTextStyle label = textStyle(labelColour, 9.2, 800);
    const PaintedTextStyle colon = textStyle(valueColour, 9.2, 900);
    const PaintedTextStyle value = textStyle(valueColour, 9.2, 800);
    const qreal colonWidth = textWidth(QStringLiteral(": "), colon);
    const qreal rowHeight = layoutText(QStringLiteral("X"), value, 100).height;
    const qreal step = rows.size() > 1 ? (box.height() - rowHeight) / (rows.size() - 1) : 0;
    ItemGroup g;
    g.width = box.width();
    g.height = box.height();
    for (int i = 0; i < rows.size(); ++i) {
        const qreal y = i * step;
        g.place(textGroup(QStringLiteral("row.label"), rows[i].label, label, 48), 0, y);
        // The extra 1 is slack for the colon's own width. The value's width and its offset below
        // both count it, so the three cells add up to the width of the box.
        g.place(textGroup(QStringLiteral("row.colon"), QStringLiteral(": "), colon, colonWidth + 1), 48, y);
        g.place(textGroup(QStringLiteral("row.value"), rows[i].value, value, std::max<qreal>(0, box.width() - 48 - colonWidth - 1)),
                48 + colonWidth + 1, y);
    }
    return g;
}

ItemGroup standardPortrait(const Card &c, const QSizeF &inner)
{
    // The designs that reach this layout now have a header colour of their own. The fallback to
    // the default design's header serves a table row added with 0.
    const QColor header = portraitHeaderColor(c.m.design).isValid() ? portraitHeaderColor(c.m.design)
                                                                    : portraitHeaderColor(QString());
    const qreal w = inner.width();
    ItemGroup g = sizedGroup(inner);
    g.add(pathItem(QStringLiteral("header"), QRectF(0, 0, w, 142), header,
                   cornerPath({w, 142}, {8, 8}, {8, 8}, {0, 0}, {0, 0})));
    {
        ItemColumn col(w - 24);
        const ItemGroup mark = logo(c, 42, 22, header);
        ItemGroup name = schoolName(c, kWhite, 19, col.width - 42 - 8);
        // The shadow is set on the item itself, so it has to happen before the name is placed into
        // the line.
        name.items.first().shadow = argb(0x61000000);
        name.items.first().shadowOffset = QPointF(1, 1);
        name.items.first().shadowBlur = 2;
        // Narrows the group to the text's own width plus 1. Logo and name are then centred as one
        // piece; with the full allowance of 140 a short name would leave blank space on the right
        // and push the logo to the left.
        name.width = std::min(name.width, std::ceil(name.items.first().block.naturalWidth) + 1);
        ItemGroup line;
        line.width = 42 + 8 + name.width;
        line.height = std::max(42.0, name.height);
        line.place(mark, 0, (line.height - 42) / 2);
        line.place(name, 50, (line.height - name.height) / 2);
        col.add(line, TextAlign::center);
        col.space(3);
        const QString address = addressOr(c, QStringLiteral("Place your address"));
        col.add(textGroup(QStringLiteral("address"), address, textStyle(kWhite, 10, 400, 0, 1.05), col.width, {2, true},
                          TextAlign::center));
        col.space(4);
        // The phone line stays without a number and reads "Phone No.: -", unlike the other
        // layouts, which leave the number's text or the whole line out.
        const QString phone = c.m.schoolPhone.trimmed().isEmpty() ? QStringLiteral("-") : c.m.schoolPhone.trimmed();
        col.add(textGroup(QStringLiteral("phone"), QStringLiteral("Phone No.: ") + phone, textStyle(kWhite, 12, 900),
                          col.width, {1, true}, TextAlign::center));
        g.place(col.done(), 12, 12);
    }
    // The arc reaches 18 past the inner area on both sides, and the clip cuts it there. Filled
    // with the card's background, it covers the header from 104 down to 142 and gives it a curved
    // lower edge, so it must come after the header and before the photo, which starts at 118.
    const qreal arcWidth = w + 36;
    g.add(pathItem(QStringLiteral("arc"), QRectF(-18, 104, arcWidth, 74), c.theme.background,
                   cornerPath({arcWidth, 74}, {130, 46}, {130, 46}, {0, 0}, {0, 0})));
    g.place(photo(c, 94), (w - 94) / 2, 118);
    ItemColumn body(w - 24);
    body.add(textGroup(QStringLiteral("name"), c.name, textStyle(c.theme.text, 19, 800), body.width, {1, true},
                       TextAlign::center));
    body.space(5);
    body.add(portraitTable(c, body.width));
    g.place(body.done(), 12, 217);
    return g;
}

// The mini rows: "label: " in the label colour at weight 900, then the value, size 9 in
// 0xDD000000 (both in ink on a box the dark flag turns dark), 5 below each row; the block as
// wide as its longest row.
ItemGroup miniRows(const Card &c, const QColor &labelColour, qreal maxWidth, const QColor &ink = QColor())
{
    // A valid ink overrides the label colour as well as the value colour. Callers pass an invalid
    // one to keep the design's colours.
    const QColor valueColour = ink.isValid() ? ink : argb(0xDD000000);
    const PaintedTextStyle label = textStyle(ink.isValid() ? ink : labelColour, 9, 900);
    const PaintedTextStyle value = textStyle(valueColour, 9);
    ItemGroup g;
    qreal y = 0;
    for (const InfoRow &row : infoRows(c.m, RowSet::miniRows)) {
        const QString head = row.label + QStringLiteral(": ");
        const ItemGroup l = fittedTextGroup(QStringLiteral("row.label"), head, label, maxWidth);
        // The value gets what its label leaves of the width, at least 0, so a label and value pair
        // stays within maxWidth.
        const ItemGroup v = fittedTextGroup(QStringLiteral("row.value"), row.value, value, std::max<qreal>(0, maxWidth - l.width));
        g.place(l, 0, y);
        g.place(v, l.width, y);
        g.width = std::max(g.width, l.width + v.width);
        // The 5 also follows the last row and counts in the group's height, so a box around the
        // rows has that much more room at its bottom than at its top.
        y += std::max(l.height, v.height) + 5;
    }
    g.height = y;
    return g;
}

// A box with rounded corners fitting its single line of text.
ItemGroup pill(const QString &role, const QString &text, const PaintedTextStyle &s, const QColor &fill, qreal radius,
               qreal insetX, qreal insetY, qreal maxWidth)
{
    // The insets are taken off before fitting, so the finished pill, insets included, is what
    // keeps to maxWidth.
    const ItemGroup t = fittedTextGroup(role, text, s, std::max<qreal>(0, maxWidth - 2 * insetX));
    ItemGroup g;
    g.width = t.width + 2 * insetX;
    g.height = t.height + 2 * insetY;
    // The radius is held to half the height: a pill 22 high that asks for 18 gets 11 and ends in
    // half circles.
    g.add(shapeItem(role + QStringLiteral(".box"), QRectF(0, 0, g.width, g.height), fill, std::min(radius, g.height / 2)));
    g.place(t, insetX, insetY);
    return g;
}

// A box hugging its content: inset, fill, a 1-pixel border, rounded corners.
ItemGroup boxed(const QString &role, const ItemGroup &content, qreal insetX, qreal insetY, const QColor &fill,
                const QColor &border, qreal radius, qreal width = 0)
{
    ItemGroup g;
    // Width 0 means that the box hugs its content. With a width given the content is centred in it
    // and insetX has no effect, so the caller must have kept the content narrow enough.
    g.width = width > 0 ? width : content.width + 2 * insetX;
    g.height = content.height + 2 * insetY;
    g.add(outlinedItem(role, QRectF(0, 0, g.width, g.height), fill, border, 1, radius));
    g.place(content, width > 0 ? (width - content.width) / 2 : insetX, insetY);
    return g;
}

QString kindWord(const Card &c, const char *separator)
{
    // Subtitle "5 - A" with separator " " reads "Class 5 - A", and a teacher with ": " reads
    // "Role: TEACHER". An empty subtitle gives "Class -" or "Role -".
    return (c.staff ? QStringLiteral("Role") : QStringLiteral("Class")) + QString::fromLatin1(separator)
        + (c.subtitle.isEmpty() ? QStringLiteral("-") : c.subtitle);
}

// A logo, a gap and a block over the rest of a line, centred on each other vertically.
ItemGroup logoLine(const ItemGroup &mark, qreal gap, const ItemGroup &block, qreal width)
{
    ItemGroup line;
    line.width = width;
    line.height = std::max(mark.height, block.height);
    line.place(mark, 0, (line.height - mark.height) / 2);
    // The block is placed as it is and not narrowed to the line. A caller has to build it with
    // width - mark.width - gap, as with 186 - 42 - 8 = 136 for the classic blue and orange
    // portrait.
    line.place(block, mark.width + gap, (line.height - block.height) / 2);
    return line;
}

ItemGroup classicBlueOrangePortrait(const Card &c, const QSizeF &inner)
{
    const QColor blue = argb(0xFF1F4FA3);
    const qreal w = inner.width();
    ItemGroup g = sizedGroup(inner);
    g.add(shapeItem(QStringLiteral("area"), QRectF(QPointF(0, 0), inner), kWhite));
    g.add(pathItem(QStringLiteral("header"), QRectF(0, 0, w, 116), blue, cornerPath({w, 116}, {8, 8}, {8, 8}, {0, 0}, {0, 0})));
    // The header's content is 14 in from both sides: 214 - 28 = 186. The block below leaves 50 of
    // it for the logo (42) and the gap (8).
    const qreal cw = w - 28;
    ItemColumn block(cw - 50);
    block.add(schoolName(c, kWhite, 16, block.width, TextAlign::start, true));
    const QString address = addressOr(c, QStringLiteral("School Address"));
    block.add(textGroup(QStringLiteral("address"), address, textStyle(argb(0xFFFFD08A), 9, 800), block.width));
    const QString phone = c.m.schoolPhone.trimmed();
    block.add(textGroup(QStringLiteral("phone"), phone.isEmpty() ? QString() : QStringLiteral("Contact: ") + phone,
                        textStyle(argb(0xB3FFFFFF), 8), block.width));
    g.place(logoLine(logo(c, 42, 22, blue), 8, block.done(), cw), 14, 12);
    ItemGroup band;
    band.width = cw;
    band.height = 24;
    band.add(shapeItem(QStringLiteral("band"), QRectF(0, 0, cw, 24), argb(0xFFFF8A1E), 12));
    const ItemGroup bandText = textGroup(QStringLiteral("band.text"),
                                         (c.staff ? QStringLiteral("STAFF") : QStringLiteral("STUDENT")) + QStringLiteral(" IDENTITY CARD"),
                                         textStyle(kWhite, 10, 900), cw, {1, true}, TextAlign::center);
    band.place(bandText, 0, (24 - bandText.height) / 2);
    // The band ends 10 above the bottom of the 116-high header, so it covers 82 to 106. It is
    // added after the school's texts and is painted over them where they reach that far down.
    g.place(band, 14, 116 - 10 - 24);
    g.place(photo(c, 96), (w - 96) / 2, 130);
    ItemColumn body(w - 32);
    body.add(textGroup(QStringLiteral("name"), c.name, textStyle(blue, 18, 900), body.width, {1, true}, TextAlign::center));
    body.space(8);
    // The rows are fitted to 16 less than the column, the two insets of 8 that the box adds back,
    // so the box is never wider than the column.
    body.add(boxed(QStringLiteral("rows.box"), miniRows(c, blue, body.width - 16), 8, 8, Qt::transparent, argb(0xA6FF8A1E), 10),
             TextAlign::center);
    g.place(body.done(), 16, 232);
    return g;
}

ItemGroup modernRoundedPortrait(const Card &c, const QSizeF &inner)
{
    const QColor orange = argb(0xFFFF8A1E);
    const qreal w = inner.width();
    const qreal h = inner.height();
    ItemGroup g = sizedGroup(inner);
    g.add(shapeItem(QStringLiteral("area"), QRectF(QPointF(0, 0), inner), argb(0xFFFFFDF8)));
    // The diamond's box sticks out of the inner area by 48 on the right and 38 at the top. The
    // clip in paintOverGround cuts off what lies outside, and the same goes for the arch, which
    // reaches 44 past the left side and 34 below the bottom.
    PlacedItem diamond = shapeItem(QStringLiteral("diamond"), QRectF(w + 48 - 120, -38, 120, 120), argb(0x94FFB347));
    diamond.angle = 0.72;
    g.add(diamond);
    // Two radii of 90 do not fit a width of 146, so cornerPath scales them to 73 and the top
    // becomes one round arch.
    g.add(pathItem(QStringLiteral("arch"), QRectF(-44, h + 34 - 82, 146, 82), orange,
                   cornerPath({146, 82}, {90, 90}, {90, 90}, {0, 0}, {0, 0})));
    // The whole content is one column with no fixed heights, so a school name or address that
    // takes more lines moves everything after it down. The portrait layouts with a fixed header
    // pin the photo and the name instead.
    ItemColumn col(w - 36);
    col.add(logoLine(logo(c, 38, 20, orange), 8, schoolName(c, orange, 15, col.width - 46), col.width));
    const QString address = addressOr(c, QStringLiteral("School Address"));
    col.add(textGroup(QStringLiteral("address"), address, textStyle(argb(0xFFC85A00), 8.5, 700), col.width, {2, true},
                      TextAlign::center));
    col.space(18);
    col.add(photo(c, 96), TextAlign::center);
    col.space(10);
    col.add(textGroup(QStringLiteral("name"), c.name, textStyle(argb(0xFF7C2D12), 18, 900), col.width, {1, true},
                      TextAlign::center));
    col.space(6);
    col.add(pill(QStringLiteral("pill"), kindWord(c, " "), textStyle(kWhite, 10, 900), orange, 18, 14, 5, col.width),
            TextAlign::center);
    col.space(12);
    col.add(miniRows(c, argb(0xFF7C2D12), col.width), TextAlign::center);
    g.place(col.done(), 18, 18);
    return g;
}

ItemGroup navyPortrait(const Card &c, const QSizeF &inner)
{
    const QColor navy = argb(0xFF122F52);
    const qreal w = inner.width();
    ItemGroup g = sizedGroup(inner);
    QPainterPath diagonal;
    // The lower edge of the header rises from 118 on the left to 0.62 * 118 = 73.16 on the right.
    // The photo starts at 112 and so overlaps the left part; it is placed later to lie on top.
    diagonal.addPolygon(QPolygonF({{0, 0}, {w, 0}, {w, 0.62 * 118}, {0, 118}}));
    diagonal.closeSubpath();
    g.add(pathItem(QStringLiteral("header"), QRectF(0, 0, w, 118), navy, diagonal));
    g.place(logo(c, 42, 22, navy), (w - 42) / 2, 12);
    g.place(schoolName(c, kWhite, 13, w - 16, TextAlign::center), 8, 58);
    g.place(photo(c, 94), (w - 94) / 2, 112);
    ItemColumn body(w - 36);
    body.add(textGroup(QStringLiteral("name"), c.name, textStyle(navy, 18, 900), body.width, {1, true}, TextAlign::center));
    body.space(8);
    // The rows box is filled with the tile, which turns dark with the flag, and navy labels would
    // vanish on it. An invalid ink leaves miniRows its own colours.
    const QColor ink = c.m.dark ? argb(0xFFE8EDF5) : QColor();
    body.add(boxed(QStringLiteral("rows.box"), miniRows(c, navy, body.width - 16, ink), 8, 8, c.tile(), argb(0x2E122F52), 10),
             TextAlign::center);
    g.place(body.done(), 18, 212);
    return g;
}

ItemGroup greenPortrait(const Card &c, const QSizeF &inner)
{
    const QColor green = argb(0xFF1C6B3F);
    const qreal w = inner.width();
    ItemGroup g = sizedGroup(inner);
    g.add(shapeItem(QStringLiteral("header"), QRectF(0, 0, w, 72), green));
    // 42 is the logo (34) and the gap (8), and 20 the two side margins of 10 that logoLine gets
    // below.
    ItemColumn block(w - 20 - 42);
    block.add(schoolName(c, kWhite, 14, block.width));
    // An empty address stays empty here, without the "School Address" that other layouts fill in.
    block.add(textGroup(QStringLiteral("address"), c.m.address.trimmed(), textStyle(argb(0xFFCDEEDD), 8), block.width));
    const ItemGroup line = logoLine(logo(c, 34, 18, green), 8, block.done(), w - 20);
    // Centres the line in the 52 that margins of 10 leave of the 72-high header.
    g.place(line, 10, 10 + (52 - line.height) / 2);
    g.add(triangleItem(QRectF(w - 48, 72, 48, 36)));
    g.place(photo(c, 94), (w - 94) / 2, 104);
    ItemColumn body(w - 32);
    body.add(textGroup(QStringLiteral("name"), c.name, textStyle(green, 18, 900), body.width, {1, true}, TextAlign::center));
    body.space(7);
    body.add(pill(QStringLiteral("pill"), kindWord(c, " "), textStyle(green, 10, 900), argb(0xFFFFD23F), 14, 12, 4, body.width),
             TextAlign::center);
    body.space(10);
    body.add(miniRows(c, green, body.width), TextAlign::center);
    g.place(body.done(), 16, 204);
    return g;
}

ItemGroup lanyardPortrait(const Card &c, const QSizeF &inner)
{
    const QColor blue = argb(0xFF1560BD);
    const QColor deep = argb(0xFF0D3D7A);
    const QColor ink = c.m.dark ? argb(0xFFE8EDF5) : QColor();
    ItemGroup g = sizedGroup(inner);
    // Adds the two opaque shapes to g first; what follows is placed relative to the returned
    // panel.
    const QRectF panel = lanyardFrame(c, g, inner, 10);
    ItemColumn col(panel.width() - 28);
    col.add(schoolName(c, ink.isValid() ? ink : deep, 15, col.width, TextAlign::center));
    col.space(14);
    col.add(photo(c, 96), TextAlign::center);
    col.space(12);
    col.add(nameBand(c, col.width, 15));
    col.space(6);
    col.add(pill(QStringLiteral("pill"), kindWord(c, ": "), textStyle(kWhite, 10, 900), argb(0xFFFF5B5B), 4, 10, 4, col.width),
            TextAlign::center);
    col.space(12);
    col.add(miniRows(c, blue, col.width, ink), TextAlign::center);
    const ItemGroup top = col.done();
    const ItemGroup address = textGroup(QStringLiteral("address"), c.m.address.trimmed(),
                                        textStyle(ink.isValid() ? ink : argb(0x8A000000), 8), col.width, {2, true},
                                        TextAlign::center);
    const qreal panelInner = panel.height() - 28;
    g.place(top, panel.left() + 14, panel.top() + 14);
    // The address sits at the bottom of the panel unless the content above is too tall, and then
    // it follows directly below. The room is 336 - 28 = 308: with content 250 high and an address
    // of 20 it starts at 288, with content 300 high at 300.
    g.place(address, panel.left() + 14, panel.top() + 14 + std::max(top.height, panelInner - address.height));
    return g;
}

ItemGroup pastelPortrait(const Card &c, const QSizeF &inner)
{
    const QColor pink = argb(0xFFFF6F91);
    const qreal w = inner.width();
    const qreal h = inner.height();
    ItemGroup g = sizedGroup(inner);
    // Both blobs lie 42 outside the inner area at opposite corners, and the clip leaves a rounded
    // piece of each. They are added first, so texts and photo cover them.
    g.add(blobItem(QRectF(-42, -42, 130, 130), argb(0xFFFFD6E8)));
    g.add(blobItem(QRectF(w + 42 - 130, h + 42 - 130, 130, 130), argb(0xFFC8F0E0)));
    const PaintedTextStyle star = textStyle(argb(0xFFFFD166), 28);
    const ItemGroup mark = fittedTextGroup(QStringLiteral("star"), QStringLiteral("*"), star, 40);
    // One star group serves both corners. Its measured size keeps the upper star 20 from the right
    // edge and the lower one 20 from the bottom.
    g.place(mark, w - 20 - mark.width, 18);
    g.place(mark, 18, h - 20 - mark.height);
    ItemColumn col(w - 36);
    col.add(schoolName(c, pink, 16, col.width, TextAlign::center));
    col.space(16);
    col.add(photo(c, 96), TextAlign::center);
    col.space(12);
    col.add(textGroup(QStringLiteral("name"), c.name, textStyle(argb(0xFF4A4A4A), 17, 900), col.width, {1, true},
                      TextAlign::center));
    col.space(6);
    col.add(pill(QStringLiteral("pill"), kindWord(c, " "), textStyle(argb(0xFF0B5E5A), 10, 900), argb(0xFFA0E7E5), 18, 14, 5,
                 col.width),
            TextAlign::center);
    col.space(14);
    const QColor ink = c.m.dark ? argb(0xFFE8EDF5) : QColor();
    // This box has a fixed width of 174, so the rows are fitted to 174 - 20 = 154 and centred in
    // it. The fill is translucent and lets the blob behind shine through.
    col.add(boxed(QStringLiteral("rows.box"), miniRows(c, pink, 174 - 20, ink), 10, 8,
                  c.m.dark ? argb(0xC21E2235) : argb(0xC2FFFFFF), argb(0x38FF6F91), 12, 174),
            TextAlign::center);
    g.place(col.done(), 18, 18);
    return g;
}


ItemGroup standardLandscape(const Card &c, const QSizeF &inner)
{
    // This dark stands for the Premium Dark design and has nothing to do with the model's dark
    // flag, which reaches this layout just through the tile of the logo and the photo.
    const bool dark = idCardLayout(c.m.design) == IdLayout::premiumDark;
    // Premium Dark takes its accent as primary. Other designs use their table colour, and the
    // default design's if the row has none.
    const QColor p = dark ? c.theme.accent
        : landscapePrimaryColor(c.m.design).isValid() ? landscapePrimaryColor(c.m.design)
                                                      : landscapePrimaryColor(QString());
    const QColor areaFill = dark ? argb(0xFF0F172A) : kWhite;
    const QColor headerFill = dark ? argb(0xFF111827) : p;
    const QColor headerLine = dark ? argb(0xA6F59E0B) : p;
    const QColor photoFill = dark ? argb(0x14FFFFFF) : argb(0xFFF8FAFC);
    const QColor rowsFill = dark ? argb(0x14FFFFFF) : kWhite;
    const QColor photoBorder = withAlpha(dark ? argb(0xFFF59E0B) : p, 0.45);
    const QColor rowsBorder = withAlpha(dark ? argb(0xFFF59E0B) : p, 0.35);
    const QColor labels = dark ? argb(0xFFD1D5DB) : c.theme.muted;
    const QColor values = dark ? kWhite : c.theme.text;
    const QColor footerFill = dark ? argb(0xFFF59E0B) : p;
    const QColor footerText = dark ? argb(0xFF111827) : kWhite;

    const qreal w = inner.width();
    const qreal h = inner.height();
    ItemGroup g = sizedGroup(inner);
    g.add(shapeItem(QStringLiteral("area"), QRectF(0, 0, w, h), areaFill));
    // The header with its 2-pixel bottom line: the line colour under the fill, 2 higher.
    g.add(pathItem(QStringLiteral("header.line"), QRectF(0, 0, w, 62), headerLine,
                   cornerPath({w, 62}, {0, 0}, {0, 0}, {18, 18}, {18, 18})));
    g.add(pathItem(QStringLiteral("header"), QRectF(0, 0, w, 60), headerFill,
                   cornerPath({w, 60}, {0, 0}, {0, 0}, {18, 18}, {18, 18})));
    {
        // What the side margins (28), the logo (40) and the gap (9) leave: 356 - 77 = 279.
        const qreal blockWidth = w - 28 - 40 - 9;
        ItemColumn block(blockWidth);
        block.add(schoolName(c, kWhite, 16, blockWidth, TextAlign::start, true));
        block.space(2);
        const QString address = addressOr(c, QStringLiteral("School Address"));
        block.add(textGroup(QStringLiteral("address"), address, textStyle(argb(0xE0FFFFFF), 8.5, 700), blockWidth));
        if (!c.m.schoolPhone.trimmed().isEmpty())
            block.add(textGroup(QStringLiteral("phone"), QStringLiteral("Phone: ") + c.m.schoolPhone.trimmed(),
                                textStyle(argb(0xD1FFFFFF), 8, 700), blockWidth));
        const ItemGroup text = block.done();
        // The room between margins of 8 in the 62-high header is 46. The logo starts at 8 + 3 =
        // 11; a text block taller than 46 gets a negative offset and grows evenly up and down.
        const qreal lineHeight = 62 - 16;
        g.place(logo(c, 40, 22, p), 14, 8 + (lineHeight - 40) / 2);
        g.place(text, 14 + 40 + 9, 8 + (lineHeight - text.height) / 2);
    }
    // The panel is 82 wide and the photo 74, placed 4 further in on both axes, so an even rim of
    // the panel shows around it.
    g.add(outlinedItem(QStringLiteral("photo.panel"), QRectF(15, 80, 82, 82), photoFill, photoBorder, 1, 12));
    g.place(photo(c, 74), 19, 84);
    g.place(textGroup(QStringLiteral("name"), c.name, textStyle(values, 10.5, 900), 94, {1, true}, TextAlign::center), 10, 166);
    // On the 356 x 214 area this is 220 x 94, ending at 172, which leaves 12 above the footer at
    // 184.
    const QRectF rows(124, 78, w - 124 - 12, h - 78 - 42);
    g.add(outlinedItem(QStringLiteral("rows.panel"), rows, rowsFill, rowsBorder, 1, 12));
    // The rows get 200 x 79 inside the panel: 10 free on the left and right, 8 above and 7 below.
    g.place(compactRows(c, QSizeF(rows.width() - 20, rows.height() - 15), labels, values), rows.left() + 10, rows.top() + 8);
    g.add(pathItem(QStringLiteral("footer"), QRectF(0, h - 30, w, 30), footerFill,
                   cornerPath({w, 30}, {14, 14}, {14, 14}, {0, 0}, {0, 0})));
    const QString parent = c.m.parentPhone.trimmed();
    // The footer reads the parent's phone alone and does not fall back to the school's; without
    // one the bare caption remains.
    const QString contact = parent.isEmpty() ? QStringLiteral("Contact No.") : QStringLiteral("Contact No. ") + parent;
    const ItemGroup footer = textGroup(QStringLiteral("footer.text"), contact, textStyle(footerText, 12, 900), w - 28, {1, true},
                                       TextAlign::center);
    g.place(footer, 14, h - 30 + (30 - footer.height) / 2);
    return g;
}

// The landscape rows: a 64-wide label, ": " and the value, all size 11, 2 below each row.
ItemGroup landscapeRows(const Card &c, const QColor &colour, qreal width)
{
    const PaintedTextStyle label = textStyle(colour, 11, 800);
    const PaintedTextStyle colon = textStyle(colour, 11, 900);
    const PaintedTextStyle value = textStyle(colour, 11, 700);
    // Rounded up and given 1 more, so the colon cell is at least as wide as the measured text. The
    // values of the rows start at one x, 64 plus this width.
    const qreal colonWidth = std::ceil(textWidth(QStringLiteral(": "), colon)) + 1;
    ItemGroup g;
    g.width = width;
    qreal y = 0;
    for (const InfoRow &row : infoRows(c.m, RowSet::landscapeRows)) {
        const ItemGroup l = textGroup(QStringLiteral("row.label"), row.label, label, 64);
        g.place(l, 0, y);
        g.place(textGroup(QStringLiteral("row.colon"), QStringLiteral(": "), colon, colonWidth), 64, y);
        g.place(textGroup(QStringLiteral("row.value"), row.value, value, std::max<qreal>(0, width - 64 - colonWidth)),
                64 + colonWidth, y);
        // The step comes from the label's height alone. The three styles share size 11, so a value
        // of one line is as high as its label.
        y += l.height + 2;
    }
    g.height = y;
    return g;
}

ItemGroup classicBlueOrangeLandscape(const Card &c, const QSizeF &inner)
{
    const QColor blue = argb(0xFF1F4FA3);
    const qreal w = inner.width();
    ItemGroup g = sizedGroup(inner);
    g.add(shapeItem(QStringLiteral("header"), QRectF(0, 0, w, 68), blue));
    // The text starts at 66, which is the logo's left edge (12), its size (46) and a gap of 8, and
    // it ends 14 before the right edge.
    ItemColumn block(w - 66 - 14);
    block.add(schoolName(c, kWhite, 17, block.width));
    const QString address = addressOr(c, QStringLiteral("School Address"));
    block.add(textGroup(QStringLiteral("address"), address, textStyle(argb(0xFFFFD08A), 10, 800), block.width));
    const QString phone = c.m.schoolPhone.trimmed();
    block.add(textGroup(QStringLiteral("phone"), phone.isEmpty() ? QString() : QStringLiteral("Contact: ") + phone,
                        textStyle(argb(0xFFDDE7F7), 9), block.width));
    const ItemGroup text = block.done();
    // Centred in the 52 that the header leaves between margins of 8. The lower bound stops a tall
    // block from moving up, so it grows downwards from 10.
    g.place(text, 66, 10 + std::max<qreal>(0, (68 - 16 - text.height) / 2));
    g.place(logo(c, 46, 24, blue), 12, 9);
    g.add(shapeItem(QStringLiteral("band"), QRectF(0, 68, w, 22), argb(0xFFFF8A1E)));
    const ItemGroup bandText = textGroup(QStringLiteral("band.text"),
                                         (c.staff ? QStringLiteral("STAFF") : QStringLiteral("STUDENT")) + QStringLiteral(" IDENTITY CARD"),
                                         textStyle(c.m.dark ? kDarkBox : kWhite, 11, 900), w, {1, true}, TextAlign::center);
    g.place(bandText, 0, 68 + (22 - bandText.height) / 2);
    // A fixed x that suits the 356-wide area: the photo ends at 342. The name and rows are 356 -
    // 18 - 122 = 216 wide and end at 234, which leaves 26 between them and the photo.
    g.place(photo(c, 82), 260, 106);
    g.place(textGroup(QStringLiteral("name"), c.name, textStyle(blue, 18, 900), w - 18 - 122), 18, 96);
    g.place(landscapeRows(c, c.theme.text, w - 18 - 122), 18, 124);
    return g;
}

ItemGroup modernRoundedLandscape(const Card &c, const QSizeF &inner)
{
    const QColor orange = argb(0xFFFF8A1E);
    const QColor deep = argb(0xFFFF6A00);
    const qreal w = inner.width();
    const qreal h = inner.height();
    ItemGroup g = sizedGroup(inner);
    PlacedItem diamond = shapeItem(QStringLiteral("diamond"), QRectF(w + 45 - 110, -45, 110, 110), argb(0x8CFFB347));
    diamond.angle = 0.78;
    g.add(diamond);
    // Radii of 80 on a 140 x 70 box break both limits by the same ratio, 0.875, and become 70: an
    // exact half circle.
    g.add(pathItem(QStringLiteral("arch"), QRectF(-42, h + 30 - 70, 140, 70), orange,
                   cornerPath({140, 70}, {80, 80}, {80, 80}, {0, 0}, {0, 0})));
    const qreal cw = w - 36;
    // The tag is laid out before the school name, because the name gets the width that the tag,
    // the logo and the gaps leave. Half the line is the tag's limit.
    const ItemGroup tag = pill(QStringLiteral("tag"), c.staff ? QStringLiteral("STAFF CARD") : QStringLiteral("STUDENT CARD"),
                               textStyle(kWhite, 9, 900), orange, 16, 10, 5, cw / 2);
    const ItemGroup mark = logo(c, 30, 16, orange);
    const ItemGroup name = schoolName(c, deep, 17, std::max<qreal>(0, cw - 30 - 8 - tag.width - 6));
    ItemGroup first;
    first.width = cw;
    first.height = std::max({30.0, name.height, tag.height});
    first.place(mark, 0, (first.height - 30) / 2);
    first.place(name, 38, (first.height - name.height) / 2);
    first.place(tag, cw - tag.width, (first.height - tag.height) / 2);
    ItemColumn block(cw - 88 - 18);
    block.add(textGroup(QStringLiteral("name"), c.name, textStyle(deep, 20, 900), block.width));
    block.space(8);
    block.add(landscapeRows(c, c.theme.text, block.width));
    const ItemGroup right = block.done();
    ItemGroup second;
    second.width = cw;
    // At least the photo's height, so that short rows are centred beside the photo and a short
    // photo beside tall rows.
    second.height = std::max(88.0, right.height);
    second.place(photo(c, 88), 0, (second.height - 88) / 2);
    second.place(right, 88 + 18, (second.height - right.height) / 2);
    g.place(first, 18, 18);
    g.place(second, 18, 18 + first.height);
    return g;
}

ItemGroup navyLandscape(const Card &c, const QSizeF &inner)
{
    const QColor navy = argb(0xFF122F52);
    const QColor grey = argb(0x8A000000);
    const qreal w = inner.width();
    const qreal h = inner.height();
    ItemGroup g = sizedGroup(inner);
    QPainterPath side;
    // The navy side narrows from 132 at the top to 0.7 * 132 = 92.4 at the bottom. The texts start
    // at 118 and the photo lies on top of the slope.
    side.addPolygon(QPolygonF({{0, 0}, {132, 0}, {0.7 * 132, h}, {0, h}}));
    side.closeSubpath();
    g.add(pathItem(QStringLiteral("side"), QRectF(0, 0, 132, h), navy, side));
    g.place(photo(c, 92), 14, 70);
    ItemColumn col(w - 118 - 18);
    col.add(logoLine(logo(c, 38, 20, navy), 8, schoolName(c, navy, 18, col.width - 46), col.width));
    col.add(textGroup(QStringLiteral("address"), c.m.address.trimmed(), textStyle(grey, 9), col.width));
    // Without a phone the line is left out, and the name below moves up.
    if (!c.m.schoolPhone.trimmed().isEmpty())
        col.add(textGroup(QStringLiteral("phone"), QStringLiteral("Contact: ") + c.m.schoolPhone.trimmed(),
                          textStyle(grey, 9, 700), col.width));
    col.space(10);
    col.add(textGroup(QStringLiteral("name"), c.name, textStyle(navy, 22, 900), col.width));
    col.space(8);
    col.add(landscapeRows(c, c.theme.text, col.width));
    g.place(col.done(), 118, 18);
    return g;
}

ItemGroup greenLandscape(const Card &c, const QSizeF &inner)
{
    const QColor green = argb(0xFF1C6B3F);
    const QColor yellow = argb(0xFFFFD23F);
    const qreal w = inner.width();
    const qreal h = inner.height();
    ItemGroup g = sizedGroup(inner);
    g.add(shapeItem(QStringLiteral("header"), QRectF(0, 0, w, 58), green));
    ItemColumn block(w - 28 - 34 - 10);
    block.add(schoolName(c, kWhite, 19, block.width));
    const QString address = addressOr(c, QStringLiteral("School Address"));
    block.add(textGroup(QStringLiteral("address"), address, textStyle(argb(0xFFCDEEDD), 9), block.width));
    const ItemGroup line = logoLine(logo(c, 34, 18, green), 10, block.done(), w - 28);
    g.place(line, 14, (58 - line.height) / 2);
    // The triangle covers x from 284 and y from 58 to 110, and the text column below reaches 338
    // from y 76 on. The two overlap, so the triangle has to be added first.
    g.add(triangleItem(QRectF(w - 72, 58, 72, 52)));
    g.place(photo(c, 92), 18, 82);
    ItemColumn col(w - 126 - 18);
    col.add(textGroup(QStringLiteral("name"), c.name, textStyle(green, 19, 900), col.width));
    col.space(8);
    col.add(landscapeRows(c, c.theme.text, col.width));
    g.place(col.done(), 126, 76);
    g.add(shapeItem(QStringLiteral("strip"), QRectF(18, h - 18, w - 36, 18), yellow));
    // The strip has a text on staff cards too: backSidePhone takes the parent's phone, then the
    // school's, then "-".
    const ItemGroup strip = textGroup(QStringLiteral("strip.text"), QStringLiteral("Contact: ") + backSidePhone(c.m),
                                      textStyle(green, 10, 900), w - 36, {1, true}, TextAlign::center);
    g.place(strip, 18, h - 18 + (18 - strip.height) / 2);
    return g;
}

ItemGroup lanyardLandscape(const Card &c, const QSizeF &inner)
{
    const QColor blue = argb(0xFF1560BD);
    const QColor deep = argb(0xFF0D3D7A);
    const QColor ink = c.m.dark ? argb(0xFFE8EDF5) : QColor();
    ItemGroup g = sizedGroup(inner);
    const QRectF panel = lanyardFrame(c, g, inner, 8);
    // The panel less 14 on each side: 308 x 166 at (24, 24). The left column takes 118 of it and
    // the gap 14, which leaves 176 for the right one.
    const QRectF area = panel.adjusted(14, 14, -14, -14);
    ItemColumn left(118);
    left.add(logo(c, 34, 18, blue), TextAlign::center);
    left.space(8);
    left.add(schoolName(c, ink.isValid() ? ink : deep, 13, 118, TextAlign::center));
    left.space(10);
    left.add(photo(c, 86), TextAlign::center);
    const ItemGroup leftPart = left.done();
    // The lower bound keeps a column taller than the area from starting above it.
    g.place(leftPart, area.left(), area.top() + std::max<qreal>(0, (area.height() - leftPart.height) / 2));
    ItemColumn right(area.width() - 118 - 14);
    right.add(nameBand(c, right.width, 18));
    right.space(8);
    right.add(landscapeRows(c, ink.isValid() ? ink : c.theme.text, right.width));
    const ItemGroup top = right.done();
    const ItemGroup address = textGroup(QStringLiteral("address"), c.m.address.trimmed(),
                                        textStyle(ink.isValid() ? ink : argb(0x8A000000), 9), right.width);
    const qreal x = area.left() + 118 + 14;
    g.place(top, x, area.top());
    // As on the portrait card, the address rests on the bottom of the area and gives way downwards
    // when the rows are too tall.
    g.place(address, x, area.top() + std::max(top.height, area.height() - address.height));
    return g;
}

ItemGroup pastelLandscape(const Card &c, const QSizeF &inner)
{
    const qreal w = inner.width();
    const qreal h = inner.height();
    ItemGroup g = sizedGroup(inner);
    g.add(blobItem(QRectF(-30, -38, 120, 120), argb(0xFFFFD6E8)));
    g.add(blobItem(QRectF(w + 34 - 130, h + 42 - 130, 130, 130), argb(0xFFC8F0E0)));
    const qreal cw = w - 36;
    ItemColumn block(cw - 96 - 18);
    block.add(schoolName(c, argb(0xFFFF6F91), 18, block.width));
    const QString address = addressOr(c, QStringLiteral("School Address"));
    block.add(textGroup(QStringLiteral("address"), address, textStyle(argb(0x8A000000), 9), block.width));
    block.space(10);
    block.add(textGroup(QStringLiteral("name"), c.name, textStyle(argb(0xFF4A4A4A), 22, 900), block.width));
    block.space(6);
    block.add(pill(QStringLiteral("pill"), kindWord(c, " "), textStyle(argb(0xFF0B5E5A), 10, 900), argb(0xFFA0E7E5), 14, 12, 4,
                   block.width));
    block.space(12);
    block.add(landscapeRows(c, argb(0xFF4A4A4A), block.width));
    const ItemGroup right = block.done();
    // The height between the margins of 18 is 214 - 36 = 178, so the photo starts at 18 + 41 = 59.
    // The text block is centred in the same way but does not start above 18.
    const qreal ch = h - 36;
    g.place(photo(c, 96), 18, 18 + (ch - 96) / 2);
    g.place(right, 18 + 96 + 18, 18 + std::max<qreal>(0, (ch - right.height) / 2));
    return g;
}

// Each design family's portrait and landscape layouts.
ItemGroup frontLayout(const Card &c, const QSizeF &inner)
{
    using Layout = ItemGroup (*)(const Card &, const QSizeF &);
    struct Entry
    {
        IdLayout family;
        Layout portrait;
        Layout landscape;
    };
    // The standard and premiumDark families are absent here on purpose of the fallback below,
    // which draws both. A new family without a row in this table is drawn as the standard one,
    // with no error.
    static constexpr Entry layouts[] = {
        {IdLayout::classicBlueOrange, classicBlueOrangePortrait, classicBlueOrangeLandscape},
        {IdLayout::modernRounded, modernRoundedPortrait, modernRoundedLandscape},
        {IdLayout::navyDiagonal, navyPortrait, navyLandscape},
        {IdLayout::greenGeometric, greenPortrait, greenLandscape},
        {IdLayout::lanyardBlue, lanyardPortrait, lanyardLandscape},
        {IdLayout::pastelKids, pastelPortrait, pastelLandscape},
    };
    const IdLayout family = idCardLayout(c.m.design);
    // Both functions of a row take the same arguments, so the orientation just selects which
    // pointer is called.
    for (const Entry &entry : layouts) {
        if (entry.family == family)
            return (c.m.portrait ? entry.portrait : entry.landscape)(c, inner);
    }
    return c.m.portrait ? standardPortrait(c, inner) : standardLandscape(c, inner);
}

// Unlike the layouts, the pattern uses the coordinates of the whole front, margins included, and
// so is not translated. It shows around the content and wherever a layout leaves its area
// unfilled.
QList<PlacedItem> patternItems(const IdCardModel &m, const IdTheme &theme, const QSizeF &front)
{
    const qreal w = front.width();
    const qreal h = front.height();
    const QColor p1 = withAlpha(theme.accent, 0.12);
    auto circle = [](const QPointF &centre, qreal radius, const QColor &colour) {
        PlacedItem item = shapeItem(QStringLiteral("pattern"), QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius),
                                    colour);
        item.ellipse = true;
        return item;
    };
    // A filled area from the top edge down to a curve between right and left. The control point
    // pulls the curve without lying on it: with 64, 88 and 58 the curve's midpoint is at 16 + 44 +
    // 14.5 = 74.5.
    auto wave = [&](qreal right, const QPointF &control, qreal left, const QColor &colour) {
        QPainterPath path;
        path.moveTo(0, 0);
        path.lineTo(w, 0);
        path.lineTo(w, right);
        path.quadTo(control, QPointF(0, left));
        path.closeSubpath();
        return pathItem(QStringLiteral("pattern"), QRectF(0, 0, w, h), colour, path);
    };
    switch (idCardLayout(m.design)) {
    case IdLayout::premiumDark:
        return {shapeItem(QStringLiteral("pattern"), QRectF(0.18 * w, 0, 0.82 * w, 74), withAlpha(theme.accent, 0.18), 22),
                circle({w + 6, -8}, 92, p1), circle({-12, h + 4}, 72, p1)};
    default:
        break;
    }
    // These two share the standard layout family with Classic Blue, so the family cannot tell them
    // apart and the design id has to. Other ids, unknown ones included, reach the plain wave at
    // the end.
    if (m.design == u"Emerald Modern")
        return {shapeItem(QStringLiteral("pattern"), QRectF(0, 0, 0.36 * w, h), withAlpha(theme.accent, 0.16), 18),
                circle({w - 18, 28}, 34, p1)};
    if (m.design == u"Kids Bright")
        return {wave(72, {0.5 * w, 96}, 62, withAlpha(theme.accent, 0.16)), circle({24, 24}, 18, p1),
                circle({w - 28, h - 28}, 24, p1)};
    return {wave(64, {0.55 * w, 88}, 58, p1)};
}

QList<PlacedItem> backSideItems(const Card &c, const QSizeF &size)
{
    const QColor colour = backSideColor(c.m.design);
    QList<PlacedItem> items;
    // Fill and border have the same colour, so the back shows no separate border line.
    items.append(outlinedItem(QStringLiteral("back"), QRectF(QPointF(0, 0), size), colour, colour, 2, 10));
    const qreal side = c.m.portrait ? 58 : 48;
    ItemColumn col(size.width() - 36);
    col.add(logo(c, side, 30, colour), TextAlign::center);
    col.space(12);
    col.add(schoolName(c, kWhite, 18, col.width, TextAlign::center));
    col.space(10);
    const QString address = addressOr(c, QStringLiteral("School Address"));
    col.add(textGroup(QStringLiteral("back.address"), address, textStyle(argb(0xB3FFFFFF), 11), col.width, {4, true},
                      TextAlign::center));
    ItemGroup top = col.done();
    const ItemGroup phone = textGroup(QStringLiteral("back.phone"), backSidePhone(c.m), textStyle(kWhite, 26, 900), col.width,
                                      {1, true}, TextAlign::center);
    ItemGroup all;
    all.place(top, 18, 18);
    // The phone's lower edge rests 18 above the bottom of the card. If the texts above are too
    // tall for that, the phone follows them directly instead of covering them.
    all.place(phone, 18, std::max(18 + top.height, size.height() - 18 - phone.height));
    items.append(all.items);
    return items;
}

void paintLayer(QPainter &painter, const QList<PlacedItem> &items)
{
    // List order is paint order: a later item covers an earlier one, and the layouts add their
    // backgrounds first for that reason.
    for (const PlacedItem &item : items)
        paintPlacedItem(painter, item);
}

} // namespace

QList<PlacedItem> IdCardPicture::items(const QString &role) const
{
    // Searches the front's content and then the back side, in that order. Items of the frame and
    // the pattern are not found.
    return itemsWithRole(content + backSide, role);
}

QStringList IdCardPicture::texts(const QString &role) const
{
    return textsWithRole(content + backSide, role);
}

IdCardPicture layoutIdCard(const IdCardModel &model)
{
    // Comes before the layout, because the layouts measure text and the sizes depend on the fonts
    // being there.
    loadDocumentFonts();
    // The texts that the layouts share are derived once here, so front and back show the same name
    // and subtitle rules.
    const Card c{model, idCardTheme(model.design), isStaffCard(model.person), personName(model.person),
                 cardSubtitle(model.person)};
    IdCardPicture card;
    const QSizeF front = idCardFrontSize(model.portrait);
    card.size = idCardSize(model.portrait, model.includeBackSide);
    card.front = QRectF(QPointF(0, 0), front);
    card.inner = card.front.adjusted(kMargin, kMargin, -kMargin, -kMargin);
    // The border lies outside the clip of everything painted over the fill.
    card.frame.append(outlinedItem(QStringLiteral("front"), card.front, c.theme.background, c.theme.accent, 2, 10));
    card.pattern = patternItems(model, c.theme, front);

    ItemGroup content = frontLayout(c, card.inner.size());
    // Layout coordinates become card coordinates by adding 14 to both axes. Paths need no change,
    // being relative to their item's rect.
    for (PlacedItem &item : content.items)
        item.rect.translate(card.inner.topLeft());
    card.content = std::move(content.items);

    // Without a back side, back and backSide keep their defaults, and painting an empty list draws
    // nothing.
    if (model.includeBackSide) {
        // The back starts at 242 + 12 = 254 on a portrait card and at 396 on a landscape one.
        card.back = QRectF(QPointF(front.width() + kGap, 0), front);
        card.backSide = backSideItems(c, front);
        for (PlacedItem &item : card.backSide)
            item.rect.translate(card.back.topLeft());
    }
    return card;
}

namespace {

// The front's soft shadow, drawn once per front size and pixel scale into a picture (a pack draws
// the same one on every card); only the part inside the painter's device is drawn from it.
void paintFrontShadow(QPainter &painter, const QRectF &front)
{
    constexpr qreal kBlur = 10;
    const QColor colour = argb(0x22000000);
    const QTransform &t = painter.deviceTransform();
    // A rotated or sheared painter cannot use the upright cached picture, so the shadow is painted
    // directly there.
    if (t.type() > QTransform::TxScale || !painter.device()) {
        paintBoxShadow(painter, front, 10, colour, kBlur);
        return;
    }
    // At least 1, so a reduced preview draws from a full-size picture. The horizontal scale stands
    // for both axes.
    const qreal scale = std::max<qreal>(1, t.m11());
    const qreal reach = shadowReach(kBlur);
    const QRectF where = front.adjusted(-reach, -reach, reach, reach);
    // 17 significant digits tell any two different doubles apart, so close sizes or scales do not
    // share a picture.
    const QString key = QStringLiteral("%1x%2@%3").arg(front.width(), 0, 'g', 17).arg(front.height(), 0, 'g', 17).arg(scale, 0, 'g', 17);
    static SharedCache<QImage> pictures(16);
    QImage picture = pictures.value(key);
    if (picture.isNull()) {
        picture = QImage((where.size() * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        {
            // The block ends this painter before the picture is copied into the cache.
            QPainter pp(&picture);
            pp.setRenderHint(QPainter::Antialiasing);
            pp.scale(scale, scale);
            paintBoxShadow(pp, QRectF(QPointF(reach, reach), front.size()), 10, colour, kBlur);
        }
        pictures.insert(key, picture);
    }
    // Only what the device shows: a file holds the card alone, so little of the shadow is inside.
    const QRectF device = t.inverted().mapRect(QRectF(0, 0, painter.device()->width(), painter.device()->height()));
    const QRectF shown = where.intersected(device);
    if (shown.isEmpty())
        return;
    // From card units to the picture's pixels: the offset within the shadow's box, times the
    // scale. If the device starts at the card's corner, shown begins at (0, 0), and at scale 2 the
    // source begins at twice the reach.
    const QRectF source((shown.topLeft() - where.topLeft()) * scale, shown.size() * scale);
    painter.drawImage(shown, picture, source);
}

QPainterPath insideBorder(const IdCardPicture &card)
{
    QPainterPath inside;
    // The border is 2 wide with an outer radius of 10, so its inner edge has a radius of 8.
    inside.addRoundedRect(card.front.adjusted(2, 2, -2, -2), 8, 8);
    return inside;
}

// The card's ground: the front's soft shadow (a file holds the element's own size, so only a
// preview with room around the card shows it), its fill and border, and the pattern inside the
// border.
void paintGround(QPainter &painter, const IdCardPicture &card)
{
    paintFrontShadow(painter, card.front);
    paintLayer(painter, card.frame);
    painter.save();
    // Intersecting keeps a clip that the caller has set. The save and restore around it stop this
    // clip from reaching the layers painted next.
    painter.setClipPath(insideBorder(card), Qt::IntersectClip);
    paintLayer(painter, card.pattern);
    painter.restore();
}

// What is painted over the ground: the layout inside the border and the inner area, and the
// back side.
void paintOverGround(QPainter &painter, const IdCardPicture &card)
{
    painter.save();
    painter.setClipPath(insideBorder(card), Qt::IntersectClip);
    // The inner area is the second bound; it cuts the blobs, diamonds and arches that layouts let
    // stick out.
    painter.setClipRect(card.inner, Qt::IntersectClip);
    paintLayer(painter, card.content);
    painter.restore();
    // The back side lies to the right of the front, so it is painted after the restore; within the
    // clip nothing of it would show.
    paintLayer(painter, card.backSide);
}

void setCardHints(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::TextAntialiasing);
}

// The shape items' every drawn property, so two grounds with equal keys paint alike.
void addShapeKey(QString &key, const QList<PlacedItem> &items)
{
    // A property of a shape that affects its drawing and is missing here would let two different
    // grounds share one cached image, so a new one has to be added to the key.
    for (const PlacedItem &item : items) {
        key += QStringLiteral("|%1,%2,%3,%4,%5,%6,%7,%8,%9")
                   .arg(int(item.kind))
                   .arg(item.rect.x(), 0, 'g', 17)
                   .arg(item.rect.y(), 0, 'g', 17)
                   .arg(item.rect.width(), 0, 'g', 17)
                   .arg(item.rect.height(), 0, 'g', 17)
                   .arg(item.angle, 0, 'g', 17)
                   .arg(item.fill.isValid() ? qint64(item.fill.rgba()) : -1)
                   .arg(item.stroke.isValid() ? qint64(item.stroke.rgba()) : -1)
                   .arg(item.strokeWidth, 0, 'g', 17);
        key += QStringLiteral(",%1,%2").arg(item.radius, 0, 'g', 17).arg(item.ellipse);
        for (const QColor &colour : item.gradient)
            key += QStringLiteral(",g%1").arg(colour.rgba());
        for (int i = 0; i < item.path.elementCount(); ++i) {
            const QPainterPath::Element e = item.path.elementAt(i);
            key += QStringLiteral(",p%1:%2:%3").arg(int(e.type)).arg(e.x, 0, 'g', 17).arg(e.y, 0, 'g', 17);
        }
    }
}

// A card image with its ground painted, once per ground, size and ratio: a pack paints the same
// ground on every card of a design. A copy of the picture is the image as painting the ground
// into a fresh one leaves it, pixel for pixel.
QImage groundImage(const IdCardPicture &card, qreal ratio)
{
    // The key describes shapes alone, without pictures or texts. A frame or pattern holding
    // another kind of item therefore bypasses the cache.
    const bool onlyShapes = std::all_of(card.frame.begin(), card.frame.end(), [](const PlacedItem &i) { return i.kind == PlacedItem::Kind::shape; })
                            && std::all_of(card.pattern.begin(), card.pattern.end(), [](const PlacedItem &i) { return i.kind == PlacedItem::Kind::shape; });
    // Both the cached and the uncached way use this one function, so they give the same picture.
    const auto paint = [&card](QPainter &painter) {
        setCardHints(painter);
        paintGround(painter, card);
    };
    if (!onlyShapes)
        return paintedImage(card.size, ratio, paint);
    // The card's whole size is part of the key, because the image has room for the back side: 242
    // and 496 wide cards need separate grounds though their fronts match.
    QString key = QStringLiteral("%1x%2@%3|%4,%5,%6,%7")
                      .arg(card.size.width(), 0, 'g', 17)
                      .arg(card.size.height(), 0, 'g', 17)
                      .arg(ratio, 0, 'g', 17)
                      .arg(card.front.x(), 0, 'g', 17)
                      .arg(card.front.y(), 0, 'g', 17)
                      .arg(card.front.width(), 0, 'g', 17)
                      .arg(card.front.height(), 0, 'g', 17);
    addShapeKey(key, card.frame);
    // Separates the two lists, so a shape moved from the frame to the pattern gives another key.
    key += u'#';
    addShapeKey(key, card.pattern);
    static SharedCache<QImage> grounds(24);
    QImage ground = grounds.value(key);
    if (ground.isNull()) {
        ground = paintedImage(card.size, ratio, paint);
        grounds.insert(key, ground);
    }
    // QImage shares its pixels until one copy is written to, so returning the cached image costs
    // no pixel copy here.
    return ground;
}

} // namespace

void paintIdCard(QPainter &painter, const IdCardPicture &card)
{
    // The caller's render hints and clip come back with the restore at the end.
    painter.save();
    setCardHints(painter);
    paintGround(painter, card);
    paintOverGround(painter, card);
    painter.restore();
}

QImage renderIdCard(const IdCardModel &model, qreal ratio)
{
    const IdCardPicture card = layoutIdCard(model);
    QImage image = groundImage(card, ratio);
    // Opening a painter on the image detaches it from the cached ground, so this card's content
    // does not end up in the cache.
    QPainter painter(&image);
    // A new painter starts with default hints; those used for the ground do not carry over.
    setCardHints(painter);
    paintOverGround(painter, card);
    // Painting must be finished before the image is handed out.
    painter.end();
    return image;
}

} // namespace qb::documents
