#include "screens/documents/id_card_page.h"

#include "core/fonts.h"
#include "core/icons.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace qb::documents {

namespace {

constexpr char32_t kPhotoPlaceholder = 0xEA02;
constexpr qreal kMargin = 14;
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
    colour.setAlphaF(float(alpha));
    return colour;
}

// A box whose four corners take their own elliptical radii (x, y), scaled down together when
// two of them would overlap along an edge.
QPainterPath cornerPath(const QSizeF &size, QSizeF topLeft, QSizeF topRight, QSizeF bottomRight, QSizeF bottomLeft)
{
    const qreal w = size.width();
    const qreal h = size.height();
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

PlacedItem pathItem(const QString &role, const QRectF &rect, const QColor &fill, const QPainterPath &path)
{
    PlacedItem item = shapeItem(role, rect, fill);
    item.path = path;
    return item;
}

// What every layout reads of the card.
struct Card
{
    const IdCardModel &m;
    IdTheme theme;
    bool staff;
    QString name;
    QString subtitle;

    QColor tile() const { return m.dark ? kDarkBox : kWhite; }
};

ItemGroup schoolName(const Card &c, const QColor &colour, qreal start, qreal width, TextAlign align = TextAlign::start,
                     bool uppercase = false)
{
    const SchoolNameFit fit = fitCardSchoolName(c.m, textStyle(colour, start, 900), width, align, uppercase);
    ItemGroup g;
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
    const qreal radius = c.m.design == u"Kids Bright" ? 18 : 8;
    PlacedItem frame;
    frame.kind = PlacedItem::Kind::logo;
    frame.role = QStringLiteral("photo");
    frame.rect = QRectF(0, 0, side, side);
    frame.radius = radius;
    frame.fill = c.tile();
    frame.stroke = c.theme.accent;
    frame.strokeWidth = 2;
    frame.image = photoImage(c.m);
    frame.topAligned = true;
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
        const ItemGroup value = textGroup(QStringLiteral("row.value"), row.value, textStyle(c.theme.text, 8, 700),
                                          std::max<qreal>(0, width - 82 - 1 - 6));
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
        g.place(textGroup(QStringLiteral("row.colon"), QStringLiteral(": "), colon, colonWidth + 1), 48, y);
        g.place(textGroup(QStringLiteral("row.value"), rows[i].value, value, std::max<qreal>(0, box.width() - 48 - colonWidth - 1)),
                48 + colonWidth + 1, y);
    }
    return g;
}

ItemGroup standardPortrait(const Card &c, const QSizeF &inner)
{
    const QColor header = portraitHeaderColor(c.m.design).isValid() ? portraitHeaderColor(c.m.design)
                                                                    : portraitHeaderColor(QString());
    const qreal w = inner.width();
    ItemGroup g;
    g.width = w;
    g.height = inner.height();
    g.add(pathItem(QStringLiteral("header"), QRectF(0, 0, w, 142), header,
                   cornerPath({w, 142}, {8, 8}, {8, 8}, {0, 0}, {0, 0})));
    {
        ItemColumn col(w - 24);
        const ItemGroup mark = logo(c, 42, 22, header);
        ItemGroup name = schoolName(c, kWhite, 19, col.width - 42 - 8);
        name.items.first().shadow = argb(0x61000000);
        name.items.first().shadowOffset = QPointF(1, 1);
        name.width = std::min(name.width, std::ceil(name.items.first().block.naturalWidth) + 1);
        ItemGroup line;
        line.width = 42 + 8 + name.width;
        line.height = std::max(42.0, name.height);
        line.place(mark, 0, (line.height - 42) / 2);
        line.place(name, 50, (line.height - name.height) / 2);
        col.add(line, TextAlign::center);
        col.space(3);
        const QString address = c.m.address.trimmed().isEmpty() ? QStringLiteral("Place your address") : c.m.address.trimmed();
        col.add(textGroup(QStringLiteral("address"), address, textStyle(kWhite, 10, 400, 0, 1.05), col.width, {2, true},
                          TextAlign::center));
        col.space(4);
        const QString phone = c.m.schoolPhone.trimmed().isEmpty() ? QStringLiteral("-") : c.m.schoolPhone.trimmed();
        col.add(textGroup(QStringLiteral("phone"), QStringLiteral("Phone No.: ") + phone, textStyle(kWhite, 12, 900),
                          col.width, {1, true}, TextAlign::center));
        g.place(col.done(), 12, 12);
    }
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

ItemGroup standardLandscape(const Card &c, const QSizeF &inner)
{
    const bool dark = idCardLayout(c.m.design) == IdLayout::premiumDark;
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
    ItemGroup g;
    g.width = w;
    g.height = h;
    g.add(shapeItem(QStringLiteral("area"), QRectF(0, 0, w, h), areaFill));
    // The header with its 2-pixel bottom line: the line colour under the fill, 2 higher.
    g.add(pathItem(QStringLiteral("header.line"), QRectF(0, 0, w, 62), headerLine,
                   cornerPath({w, 62}, {0, 0}, {0, 0}, {18, 18}, {18, 18})));
    g.add(pathItem(QStringLiteral("header"), QRectF(0, 0, w, 60), headerFill,
                   cornerPath({w, 60}, {0, 0}, {0, 0}, {18, 18}, {18, 18})));
    {
        const qreal blockWidth = w - 28 - 40 - 9;
        ItemColumn block(blockWidth);
        block.add(schoolName(c, kWhite, 16, blockWidth, TextAlign::start, true));
        block.space(2);
        const QString address = c.m.address.trimmed().isEmpty() ? QStringLiteral("School Address") : c.m.address.trimmed();
        block.add(textGroup(QStringLiteral("address"), address, textStyle(argb(0xE0FFFFFF), 8.5, 700), blockWidth));
        if (!c.m.schoolPhone.trimmed().isEmpty())
            block.add(textGroup(QStringLiteral("phone"), QStringLiteral("Phone: ") + c.m.schoolPhone.trimmed(),
                                textStyle(argb(0xD1FFFFFF), 8, 700), blockWidth));
        const ItemGroup text = block.done();
        const qreal lineHeight = 62 - 16;
        g.place(logo(c, 40, 22, p), 14, 8 + (lineHeight - 40) / 2);
        g.place(text, 14 + 40 + 9, 8 + (lineHeight - text.height) / 2);
    }
    g.add(outlinedItem(QStringLiteral("photo.panel"), QRectF(15, 80, 82, 82), photoFill, photoBorder, 1, 12));
    g.place(photo(c, 74), 19, 84);
    g.place(textGroup(QStringLiteral("name"), c.name, textStyle(values, 10.5, 900), 94, {1, true}, TextAlign::center), 10, 166);
    const QRectF rows(124, 78, w - 124 - 12, h - 78 - 42);
    g.add(outlinedItem(QStringLiteral("rows.panel"), rows, rowsFill, rowsBorder, 1, 12));
    g.place(compactRows(c, QSizeF(rows.width() - 20, rows.height() - 15), labels, values), rows.left() + 10, rows.top() + 8);
    g.add(pathItem(QStringLiteral("footer"), QRectF(0, h - 30, w, 30), footerFill,
                   cornerPath({w, 30}, {14, 14}, {14, 14}, {0, 0}, {0, 0})));
    const QString parent = c.m.parentPhone.trimmed();
    const QString contact = parent.isEmpty() ? QStringLiteral("Contact No.") : QStringLiteral("Contact No. ") + parent;
    const ItemGroup footer = textGroup(QStringLiteral("footer.text"), contact, textStyle(footerText, 12, 900), w - 28, {1, true},
                                       TextAlign::center);
    g.place(footer, 14, h - 30 + (30 - footer.height) / 2);
    return g;
}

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
    items.append(outlinedItem(QStringLiteral("back"), QRectF(QPointF(0, 0), size), colour, colour, 2, 10));
    const qreal side = c.m.portrait ? 58 : 48;
    ItemColumn col(size.width() - 36);
    col.add(logo(c, side, 30, colour), TextAlign::center);
    col.space(12);
    col.add(schoolName(c, kWhite, 18, col.width, TextAlign::center));
    col.space(10);
    const QString address = c.m.address.trimmed().isEmpty() ? QStringLiteral("School Address") : c.m.address.trimmed();
    col.add(textGroup(QStringLiteral("back.address"), address, textStyle(argb(0xB3FFFFFF), 11), col.width, {4, true},
                      TextAlign::center));
    ItemGroup top = col.done();
    const ItemGroup phone = textGroup(QStringLiteral("back.phone"), backSidePhone(c.m), textStyle(kWhite, 26, 900), col.width,
                                      {1, true}, TextAlign::center);
    ItemGroup all;
    all.place(top, 18, 18);
    all.place(phone, 18, std::max(18 + top.height, size.height() - 18 - phone.height));
    items.append(all.items);
    return items;
}

void paintLayer(QPainter &painter, const QList<PlacedItem> &items)
{
    for (const PlacedItem &item : items)
        paintPlacedItem(painter, item);
}

} // namespace

QList<PlacedItem> IdCardPicture::items(const QString &role) const
{
    return itemsWithRole(content + backSide, role);
}

QStringList IdCardPicture::texts(const QString &role) const
{
    return textsWithRole(content + backSide, role);
}

IdCardPicture layoutIdCard(const IdCardModel &model)
{
    loadDocumentFonts();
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

    ItemGroup content = model.portrait ? standardPortrait(c, card.inner.size()) : standardLandscape(c, card.inner.size());
    for (PlacedItem &item : content.items)
        item.rect.translate(card.inner.topLeft());
    card.content = std::move(content.items);

    if (model.includeBackSide) {
        card.back = QRectF(QPointF(front.width() + kGap, 0), front);
        card.backSide = backSideItems(c, front);
        for (PlacedItem &item : card.backSide)
            item.rect.translate(card.back.topLeft());
    }
    return card;
}

void paintIdCard(QPainter &painter, const IdCardPicture &card)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintLayer(painter, card.frame);
    painter.save();
    QPainterPath inside;
    inside.addRoundedRect(card.front.adjusted(2, 2, -2, -2), 8, 8);
    painter.setClipPath(inside, Qt::IntersectClip);
    paintLayer(painter, card.pattern);
    painter.setClipRect(card.inner, Qt::IntersectClip);
    paintLayer(painter, card.content);
    painter.restore();
    paintLayer(painter, card.backSide);
    painter.restore();
}

QImage renderIdCard(const IdCardModel &model, qreal ratio)
{
    const IdCardPicture card = layoutIdCard(model);
    const QSize pixels(int(std::lround(card.size.width() * ratio)), int(std::lround(card.size.height() * ratio)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(ratio);
    QPainter painter(&image);
    paintIdCard(painter, card);
    painter.end();
    return image;
}

} // namespace qb::documents
