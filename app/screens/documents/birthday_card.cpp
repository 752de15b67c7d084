/*
 * Lays out a birthday card as a flat list of placed items and turns it into a painted picture, PNG
 * bytes, a file name or a share text. The card's JSON and the signed-in user first become a
 * BirthdayCardContent, which layoutBirthdayCard measures and stacks from small groups built by the
 * helpers. Painting then walks that finished layout, so sizes are settled before a pixel is drawn.
 * The file name and share text skip the layout and read the JSON directly.
 */
#include "screens/documents/birthday_card.h"

#include "core/fonts.h"
#include "widgets/shared_pictures.h"
#include "widgets/attachment_actions.h"

#include <QPainter>

#include <algorithm>

namespace qb::documents {

namespace {

const QColor kSchoolColor(0xFF831843);
const QColor kHeadingColor(0xFF9D174D);
const QColor kNameColor(0xFF1A1F36);
const QColor kAccent(0xFFDB2777);
const QColor kStar(0xFFF59E0B);
const QColor kPillBorder(0xFFFBCFE8);
// kDarkFill and kLightText come in for dark mode, on the logo tile, the pills and the wish box.
// The card's gradient is the same in both modes, so text lying straight on it must stay dark.
const QColor kDarkFill(0xFF1E2235);
const QColor kLightText(0xFFE8EDF5);
const QColor kWishColor(0xFF334155);
const QColor kClosingColor(0xFF475569);

constexpr qreal kBorder = 5;
constexpr qreal kPadding = 24;
constexpr qreal kRadius = 24;

// The value of key as text when present and not null, else none.
std::optional<QString> textOf(const Json &card, const char *key)
{
    const Json *value = json::find(card, key);
    // A missing key and a null value give the same result, so a caller's value_or covers both. A
    // blank text is still a value and does not trigger that fallback.
    if (json::isNone(value))
        return std::nullopt;
    return json::text(value);
}

ItemGroup iconGroup(const QString &name, qreal size, const QColor &color, bool filled = false)
{
    ItemGroup g;
    g.add(iconItem(QStringLiteral("festive"), QRectF(0, 0, size, size), name, color, filled));
    g.width = size;
    g.height = size;
    return g;
}

// The school's logo and name: the name takes what the 42-unit logo and its 10-unit gap leave.
ItemGroup headerRow(const BirthdayCardContent &c, qreal width)
{
    ItemGroup row;
    row.width = width;
    const qreal logo = 42;
    const PaintedTextStyle style = textStyle(kSchoolColor, 14, 900, 0, 1.2);
    // The lower bound of 0 keeps the name's width from going negative on a very narrow card.
    const ItemGroup name = textGroup(QStringLiteral("school"), c.schoolName, style, std::max<qreal>(0, width - logo - 10),
                                     TextLimits{2, true});
    row.height = std::max(logo, name.height);
    ItemGroup tile;
    tile.add(logoItem(c.logo, logo, 12, c.dark ? kDarkFill : QColor(Qt::white), kAccent));
    tile.width = tile.height = logo;
    row.place(tile, 0, (row.height - logo) / 2);
    row.place(name, logo + 10, (row.height - name.height) / 2);
    return row;
}

// The offsets follow from the sizes: the gift starts at 22 + 10 = 32, the second star at 32 + 34 +
// 10 = 76, and the stars sit (34 - 22) / 2 = 6 down to centre on the gift. Changing one size means
// changing the others.
ItemGroup festiveRow()
{
    ItemGroup row;
    row.width = 22 + 10 + 34 + 10 + 22;
    row.height = 34;
    row.place(iconGroup(QStringLiteral("star"), 22, kStar, true), 0, 6);
    row.place(iconGroup(QStringLiteral("gift"), 34, kAccent), 32, 0);
    row.place(iconGroup(QStringLiteral("star"), 22, kStar, true), 76, 6);
    return row;
}

ItemGroup pill(const BirthdayCardContent::Pill &p, bool dark, qreal maxWidth)
{
    const PaintedTextStyle style = textStyle(dark ? kLightText : kNameColor, 12, 800);
    // Everything in the pill's width except the text: border, padding, icon, gap, padding, border,
    // 46 in total. The x positions below use the same numbers, so the text starts at 13 + 14 + 6 =
    // 33 and 13 units remain to its right.
    const qreal chrome = 1 + 12 + 14 + 6 + 12 + 1;
    const ItemGroup text = fittedTextGroup(QStringLiteral("pill.text"), p.text, style, std::max<qreal>(1, maxWidth - chrome));
    ItemGroup g;
    g.width = chrome + text.width;
    g.height = 2 + 16 + std::max<qreal>(14, text.height);
    g.add(outlinedItem(QStringLiteral("pill"), QRectF(0, 0, g.width, g.height), dark ? kDarkFill : QColor(Qt::white),
                       kPillBorder, 1, g.height / 2));
    ItemGroup icon = iconGroup(p.icon, 14, kAccent);
    // iconGroup gives its single item the role "festive"; renaming it tells a pill's icon from the
    // stars and the gift.
    icon.items.first().role = QStringLiteral("pill.icon");
    g.place(icon, 13, (g.height - 14) / 2);
    g.place(text, 13 + 14 + 6, (g.height - text.height) / 2);
    return g;
}

// The pills centred line by line, wrapping, 8 units apart both ways.
ItemGroup pillRows(const BirthdayCardContent &c, qreal width)
{
    ItemGroup all;
    all.width = width;
    QList<ItemGroup> line;
    qreal lineWidth = 0;
    // Places the collected pills as one centred line below what is already there, then empties the
    // line. all.height is the running bottom edge, and the 8-unit gap is added before each line
    // but the first, so no gap trails the last one.
    auto flush = [&] {
        if (line.isEmpty())
            return;
        if (all.height > 0)
            all.height += 8;
        qreal lineHeight = 0;
        for (const ItemGroup &g : line)
            lineHeight = std::max(lineHeight, g.height);
        qreal x = (width - lineWidth) / 2;
        for (const ItemGroup &g : line) {
            all.place(g, x, all.height + (lineHeight - g.height) / 2);
            x += g.width + 8;
        }
        all.height += lineHeight;
        line.clear();
        lineWidth = 0;
    };
    for (const BirthdayCardContent::Pill &p : c.pills) {
        ItemGroup g = pill(p, c.dark, width);
        const qreal grown = line.isEmpty() ? g.width : lineWidth + 8 + g.width;
        // With a width of 300 and pills of 120, 100 and 90, the first two make 228; the third
        // would make 326, so it wraps. The lines then start at x = 36 and x = 105. The first pill
        // of a line is taken without this test, so a line is never flushed empty.
        if (!line.isEmpty() && grown > width) {
            flush();
            // Must follow flush, which resets lineWidth to 0.
            lineWidth = g.width;
        } else {
            lineWidth = grown;
        }
        line.append(std::move(g));
    }
    // The last line is still waiting here. With no pills this does nothing and the group keeps its
    // height of 0.
    flush();
    return all;
}

ItemGroup wishBox(const BirthdayCardContent &c, qreal width)
{
    const PaintedTextStyle style = textStyle(c.dark ? kLightText : kWishColor, 17, 700, 0, 1.45);
    // 38 is twice the 19-unit inset (1 of border and 18 of padding) at which the text is placed
    // below.
    const ItemGroup text = textGroup(QStringLiteral("wish"), c.wish, style, std::max<qreal>(1, width - 38), TextLimits{},
                                     TextAlign::center);
    ItemGroup g;
    g.width = width;
    g.height = text.height + 38;
    QColor fill = c.dark ? kDarkFill : QColor(Qt::white);
    // Slightly see-through, so the card's gradient shows behind the wish.
    fill.setAlphaF(0.82f);
    g.add(outlinedItem(QStringLiteral("wish.box"), QRectF(0, 0, width, g.height), fill, Qt::white, 1, 18));
    g.place(text, 19, 19);
    return g;
}

} // namespace

BirthdayCardContent birthdayCardContent(const Json &card, const AppUser *user, bool dark)
{
    BirthdayCardContent c;
    c.dark = dark;
    // A null user or a blank school name gives the default. Trimming serves the test alone; a real
    // name is kept as it was written.
    c.schoolName = user ? user->schoolName.trimmed() : QString();
    if (c.schoolName.isEmpty())
        c.schoolName = QStringLiteral("Quillbury");
    else
        c.schoolName = user->schoolName;
    // Just the address is set here; the logo that headerRow draws is a separate field, which this
    // function leaves untouched.
    c.logoUrl = user ? user->schoolLogoUrl : QString();
    c.studentName = textOf(card, "student_name").value_or(QStringLiteral("Student"));
    auto addPill = [&c](const QString &icon, const std::optional<QString> &value, const QString &prefix,
                        const QString &suffix) {
        // Missing, null and blank values add no pill, so a roll_no of "12" gives "Roll 12" while
        // an empty one never shows a bare "Roll".
        if (value && !value->trimmed().isEmpty())
            c.pills.append({icon, prefix + *value + suffix});
    };
    addPill(QStringLiteral("book-open"), textOf(card, "class_name"), {}, {});
    addPill(QStringLiteral("hash"), textOf(card, "roll_no"), QStringLiteral("Roll "), {});
    addPill(QStringLiteral("calendar"), textOf(card, "age"), {}, QStringLiteral(" years"));
    c.wish = textOf(card, "wish").value_or(
        QStringLiteral("Wishing you a wonderful birthday filled with joy and bright moments."));
    return c;
}

ItemGroup layoutBirthdayCard(const BirthdayCardContent &c, qreal width)
{
    // Comes before any text is measured, since line breaks and heights depend on the fonts.
    loadDocumentFonts();
    // Border and padding take 29 units on each side, so the smallest width, 59, still leaves 1
    // unit for the content.
    width = std::clamp<qreal>(width, 2 * (kBorder + kPadding) + 1, kBirthdayCardWidth);
    const qreal inner = width - 2 * (kBorder + kPadding);
    ItemColumn column(inner);
    column.add(headerRow(c, inner));
    column.space(22);
    column.add(festiveRow(), TextAlign::center);
    column.space(22);
    const TextLimits free{};
    column.add(textGroup(QStringLiteral("heading"), QStringLiteral("Happy Birthday"), textStyle(kHeadingColor, 31, 900),
                         inner, free, TextAlign::center));
    column.space(8);
    // The name sits on the light gradient in both modes, so it keeps its dark colour.
    column.add(textGroup(QStringLiteral("name"), c.studentName, textStyle(kNameColor, 27, 900), inner, free,
                         TextAlign::center));
    column.space(18);
    column.add(pillRows(c, inner));
    column.space(24);
    column.add(wishBox(c, inner));
    column.space(24);
    column.add(textGroup(QStringLiteral("closing"),
                         QStringLiteral("May your year ahead be full of learning, laughter, and success."),
                         textStyle(kClosingColor, 14, 700, 0, 1.4), inner, free, TextAlign::center));
    const ItemGroup content = column.done();

    ItemGroup card;
    card.width = width;
    // Content shorter than the minimum stays at the top, and the spare height is left below it.
    card.height = std::max(kBirthdayCardMinHeight, content.height + 2 * (kBorder + kPadding));
    // Items are painted in the order they are added: the white shape, the face over it, then the
    // content. The face is inset by 5, which leaves the white visible as a frame, and its radius
    // of 24 - 5 = 19 keeps the two corners parallel.
    card.add(shapeItem(QStringLiteral("border"), QRectF(0, 0, width, card.height), Qt::white, kRadius));
    PlacedItem face = shapeItem(QStringLiteral("face"), QRectF(kBorder, kBorder, width - 2 * kBorder, card.height - 2 * kBorder),
                                QColor(0xFFFFF7ED), kRadius - kBorder);
    face.gradient = {QColor(0xFFFFF7ED), QColor(0xFFFCE7F3), QColor(0xFFE0F2FE)};
    card.add(face);
    card.place(content, kBorder + kPadding, kBorder + kPadding);
    return card;
}

void paintBirthdayCard(QPainter &painter, const ItemGroup &layout)
{
    for (const PlacedItem &item : layout.items)
        paintPlacedItem(painter, item);
}

QImage renderBirthdayCard(const BirthdayCardContent &content, qreal ratio, qreal width)
{
    const ItemGroup layout = layoutBirthdayCard(content, width);
    // The size comes from the layout, not from the width argument, because the layout may have
    // clamped that width.
    return paintedImage(QSizeF(layout.width, layout.height), ratio,
                        [&layout](QPainter &painter) { paintBirthdayCard(painter, layout); });
}

QByteArray encodeBirthdayCard(const QImage &image)
{
    QByteArray bytes = encodedImage(image, "PNG");
    // An empty result means the encoding failed; throwing keeps callers from saving or sharing an
    // empty file.
    if (bytes.isEmpty())
        throw BirthdayCardError(QStringLiteral("Unable to render birthday card"));
    return bytes;
}

QString birthdayCardFileName(const Json &card)
{
    QString name = AttachmentActions::cleanFileName(textOf(card, "student_name").value_or(QStringLiteral("student")));
    // Tested after cleaning, since a name can be present and still have nothing left once cleaned.
    // The result is then birthday_card_student.png.
    if (name.isEmpty())
        name = QStringLiteral("student");
    return QStringLiteral("birthday_card_") + name + QStringLiteral(".png");
}

QString birthdayShareText(const Json &card)
{
    return QStringLiteral("Happy Birthday ") + textOf(card, "student_name").value_or(QStringLiteral("student"));
}

} // namespace qb::documents
