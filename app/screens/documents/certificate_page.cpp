/*
 * Turns a certificate model into positioned drawing items and paints them. layoutCertificatePage
 * picks one layout by kind and design; each layout stacks small item groups in a column from the
 * top of the content area and lets withFooter put the signature row at the bottom. Coordinates
 * stay relative to the content area until the last step moves them onto the page. Items paint in
 * list order, so fills and overlays are added before the texts that stand on them. Painting only
 * reads the finished page, so a layout can be inspected by role or painted at another ratio
 * without being computed again.
 */
#include "screens/documents/certificate_page.h"

#include "core/fonts.h"
#include "core/icons.h"
#include "screens/documents/certificate_marks.h"
#include "screens/documents/school_name_fitter.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace qb::documents {

namespace {

// The icon's code point; icons::featherName turns it into the name that the Sports Achievement
// column draws.
constexpr char32_t kTrophy = 0xE919;
// Ground of the logo box on a light page, and the text colour wherever texts stand on a coloured
// shape or on the marks header.
const QColor kWhite = QColor::fromRgba(0xFFFFFFFF);
// Takes the place of white behind the logo when the model's dark flag is set; the flag changes
// nothing else in these layouts.
const QColor kDarkLogoBox = QColor::fromRgba(0xFF1E2235);
// Premium Emerald's title takes this colour instead of theme.primary, in both the classic and the
// result layout.
const QColor kEmeraldTitle = QColor::fromRgba(0xFFF2EAD6);
// The part of Corporate Blue's top-left block inside the content area (180 wide from 28 outside).
constexpr qreal kCorporateBlockWidth = 152;
// The height of its bottom-right block inside the content area; the footer stands above it.
constexpr qreal kCorporateFootBlock = 24;

// The value is written 0xAARRGGBB and its alpha byte is kept. Leaving the leading FF off would
// give a fully transparent colour, not an opaque one.
QColor argb(quint32 value)
{
    return QColor::fromRgba(value);
}


// The outline an overlay covers, turned by its angle about its centre.
QPolygonF overlayOutline(const PageOverlay &overlay)
{
    // Callers pass value(0) of a design's overlay list, which is a default overlay with an empty
    // rectangle when the list is empty. The empty outline returned here then blocks no text.
    if (overlay.rect.isEmpty())
        return {};
    // QTransform applies the last call to a point first: the centre goes to the origin, the shape
    // turns there, then it moves back. Swapping the two translations would swing the rectangle
    // round a distant point.
    QTransform turn;
    turn.translate(overlay.rect.center().x(), overlay.rect.center().y());
    turn.rotateRadians(overlay.angle);
    turn.translate(-overlay.rect.center().x(), -overlay.rect.center().y());
    return turn.map(QPolygonF(overlay.rect));
}

// The key must be plain Latin-1. A key the model lacks gives an empty text, the same as a blank
// field, so callers need one isEmpty test for both.
QString field(const CertificateModel &m, const char *key)
{
    return m.field(QString::fromLatin1(key));
}

// The school's logo: its image covering the box, or the placeholder glyph at 46 %.
PlacedItem logoItem(const CertificateModel &m, const CertificateTheme &theme, qreal size, qreal radius)
{
    // The qualifier is needed: this function hides the namespace's own logoItem, which takes the
    // image and colours separately.
    return documents::logoItem(m.logo, size, radius, m.dark ? kDarkLogoBox : kWhite, theme.primary);
}

// The school name fitted to the width, starting from startSize. The group keeps the full width
// asked for, so alignment and neighbours do not depend on the name's length, while its height
// follows the fitted block.
ItemGroup schoolName(const CertificateModel &m, const QColor &color, qreal startSize, qreal width,
                 TextAlign align = TextAlign::start, int weight = 900, qreal letterSpacing = 0, qreal lineHeight = 0,
                 bool uppercase = false)
{
    SchoolNameRequest request;
    request.name = m.schoolName;
    request.style = textStyle(color, startSize, weight, letterSpacing, lineHeight);
    request.align = align;
    request.uppercase = uppercase;
    const SchoolNameFit fit = autoFitSchoolName(request, width);
    ItemGroup g;
    // Uses the style the fitter returned, not the one requested, so the text is drawn with the
    // style that goes with the fitted block.
    g.add(textItem(QStringLiteral("school"), fit.block, fit.style, align));
    g.width = width;
    g.height = fit.block.height;
    return g;
}

// The header row of the classic and result layouts: logo and school name at the left, the
// certificate number and issue date at the right.
ItemGroup pdfHeader(const CertificateModel &m, const CertificateTheme &theme, qreal width)
{
    // An exact match: Corporate Blue Triangle is another design and is told apart by onTriangle
    // further down.
    const bool blue = m.design == u"Corporate Blue";
    // The radius is half the box, 21.5 of 43, and the ellipse flag below makes the item round
    // together with its ring.
    PlacedItem logo = logoItem(m, theme, 43, 21.5);
    logo.stroke = blue ? kWhite : theme.accent;
    logo.strokeWidth = 1.2;
    logo.ellipse = true;

    const PaintedTextStyle right = textStyle(theme.muted, 7.5, 400, 0, 1.6);
    // Both lines are written even when the certificate number is blank; the label then stands
    // alone and the date keeps its place.
    const QString lines = QStringLiteral("Certificate No: ") + field(m, "certificate_no") + u'\n'
        + QStringLiteral("Issue Date: ") + m.issueDateText();
    // The wider of the two lines. It decides how little room the right-hand text can do with, so
    // the name can have the rest.
    qreal natural = 0;
    for (const QString &line : lines.split(u'\n'))
        natural = std::max(natural, textWidth(line, right));

    // Corporate Blue's navy block holds the logo only: the name starts beyond it, on the white
    // page, in the theme's navy, and gives up width to the certificate number when it must.
    const qreal nameX = blue ? kCorporateBlockWidth + 12 : 43 + 12;
    // The preferred width, narrowed below for Corporate Blue only. For example, in portrait with a
    // row 539 wide and a widest line of 130.2, the room is 539 - 164 - 12 - 131 - 1 = 231, which
    // is less than 260, so the name gets 231. It keeps at least 120 even when the number then has
    // to shrink.
    qreal nameWidth = m.landscape() ? 420 : 260;
    if (blue)
        nameWidth = std::max<qreal>(120, std::min(nameWidth, width - nameX - 12 - std::ceil(natural) - 1));
    // On Corporate Blue Triangle's navy triangle the name reads in white, as on its display pages.
    const bool onTriangle = m.design == u"Corporate Blue Triangle";
    // The school name and the small line under it form one column, so they are centred against the
    // logo as a unit.
    ItemColumn name(nameWidth);
    name.add(schoolName(m, onTriangle ? kWhite : theme.primary, 15, name.width));
    name.space(2);
    name.add(textGroup(QStringLiteral("header.official"), QStringLiteral("OFFICIAL SCHOOL CERTIFICATE"),
                  textStyle(onTriangle ? argb(0xFFD8E6F2) : theme.muted, 7.5, 400, 1.0), name.width));
    const ItemGroup left = name.done();
    // What the name leaves after a gap of 12, held at zero so that a narrow row does not ask for a
    // negative width. The information takes this or its natural width, whichever is smaller.
    const qreal rightRoom = std::max<qreal>(0, width - nameX - name.width - 12);
    const ItemGroup info = textGroup(QStringLiteral("header.info"), lines, right, std::min(rightRoom, std::ceil(natural) + 1),
                            {2, true}, TextAlign::end);

    ItemGroup row;
    row.width = width;
    // The logo's 43 is the least height; a name that wraps makes the row taller. All three parts
    // are centred on it: a left column 30 high in a row of 43 starts at 6.5.
    row.height = std::max({43.0, left.height, info.height});
    logo.rect.moveTop((row.height - 43) / 2);
    row.add(logo);
    row.place(left, nameX, (row.height - left.height) / 2);
    row.place(info, width - info.width, (row.height - info.height) / 2);
    return row;
}

// Five label and value pairs in rows of three equal cells.
ItemGroup studentGrid(const CertificateModel &m, const CertificateTheme &theme, qreal width)
{
    // The empty sixth pair fills the two by three grid, so row * 3 + col stays inside the array.
    // Adding a pair means changing the loop bounds as well.
    const std::pair<const char *, const char *> pairs[] = {
        {"Class", "class"}, {"Roll No.", "roll"}, {"Date of Birth", "dob"},
        {"Father's Name", "father"}, {"Mother's Name", "mother"}, {"", ""}};
    const qreal cell = width / 3;
    ItemGroup g;
    g.width = width;
    qreal y = 0;
    for (int row = 0; row < 2; ++row) {
        qreal rowHeight = 0;
        for (int col = 0; col < 3; ++col) {
            const auto &[label, key] = pairs[row * 3 + col];
            // Tests the key's first character, so the filler pair does not ask the model for a
            // field with an empty name.
            QString value = *key ? field(m, key) : QString();
            if (value.isEmpty())
                value = QStringLiteral("-");
            // The text is 16 narrower than its cell, which is the gap to the next one: a width of
            // 540 gives cells of 180 and texts of 164.
            ItemColumn c(cell - 16);
            c.add(textGroup(QStringLiteral("grid.label"), QString::fromLatin1(label).toUpper(), textStyle(theme.muted, 7, 400, 0.5),
                       c.width));
            c.space(1);
            c.add(textGroup(QStringLiteral("grid.value"), value, textStyle(theme.text, 8.4, 900), c.width));
            const ItemGroup done = c.done();
            g.place(done, col * cell, y);
            // The tallest cell sets the row's height, so a long name that wraps in one cell pushes
            // the whole second row down instead of running into it.
            rowHeight = std::max(rowHeight, done.height);
        }
        // The 6 is added after the second row too, so the group's height ends with that gap and
        // callers add their own space to it.
        y += rowHeight + 6;
    }
    g.height = y;
    return g;
}

// The footer: the left text (each of its lines on one line) and the signature column.
ItemGroup footer(const CertificateModel &m, const CertificateTheme &theme, qreal width, const QString &leftText,
             qreal columnWidth, const QColor &onGround = {})
{
    // onGround, when given: the signature column stands on a coloured shape and its texts take
    // this colour (the principal's name) and a softer one (the title under it).
    const bool result = m.resultKind();
    // The left text gets what the signature column and a gap of 16 leave, and no less than zero.
    ItemColumn left(std::max<qreal>(0, width - columnWidth - 16));
    for (const QString &line : leftText.split(u'\n'))
        left.add(textGroup(QStringLiteral("footer.left"), line, textStyle(theme.muted, result ? 7 : 8), left.width));
    const ItemGroup leftGroup = left.done();

    ItemColumn col(columnWidth);
    // Without a signature the box is left out and the column is 34 shorter. As the column is
    // aligned to the bottom of the row, the rule and the texts under it stay where they were.
    if (!m.signature.isNull()) {
        ItemGroup box;
        box.width = columnWidth;
        box.height = 34;
        // One image pixel counts as one page unit, and the image is only ever made smaller. For
        // example, 236 x 50 becomes 118 x 25 and, in a column of 150, stands at x 16 and y 4.5; an
        // image of 80 x 20 keeps its size.
        const QSizeF natural = m.signature.size();
        const QSizeF shown = natural.width() > 118 || natural.height() > 34
            ? natural.scaled(118, 34, Qt::KeepAspectRatio)
            : natural;
        PlacedItem image;
        image.kind = PlacedItem::Kind::image;
        image.role = QStringLiteral("signature");
        image.image = m.signature;
        image.rect = QRectF((columnWidth - shown.width()) / 2, (34 - shown.height()) / 2, shown.width(), shown.height());
        box.add(image);
        col.add(box);
    }
    // The rule is wrapped in a group of height 1 so that the column can stack it like the other
    // parts.
    ItemGroup rule;
    rule.width = columnWidth;
    rule.height = 1;
    rule.add(shapeItem(QStringLiteral("footer.rule"), QRectF(0, 0, columnWidth, 1), theme.primary));
    col.add(rule);
    col.space(result ? 4 : 5);
    // A blank field shows the word Principal in the name's place, above the fixed title of the
    // same wording, so the column keeps both of its lines.
    QString principal = field(m, "principal");
    if (principal.isEmpty())
        principal = QStringLiteral("Principal");
    // A default QColor is invalid, which is how callers without a coloured ground get the theme's
    // colours.
    const QColor principalColor = onGround.isValid() ? onGround : theme.primary;
    const QColor titleColor = onGround.isValid() ? argb(0xFFD8E6F2) : theme.muted;
    col.add(textGroup(QStringLiteral("footer.principal"), principal, textStyle(principalColor, result ? 8.6 : 9, 900), columnWidth,
                 {1, true}, TextAlign::center));
    col.add(textGroup(QStringLiteral("footer.title"), QStringLiteral("Principal"), textStyle(titleColor, 7), columnWidth,
                 {1, true}, TextAlign::center));
    const ItemGroup colGroup = col.done();

    ItemGroup row;
    row.width = width;
    // Both sides are set against the bottom of the row, so the left text ends level with the
    // principal's title whichever side is taller.
    row.height = std::max(leftGroup.height, colGroup.height);
    row.place(leftGroup, 0, row.height - leftGroup.height);
    row.place(colGroup, width - columnWidth, row.height - colGroup.height);
    return row;
}

// The student line of the imported layouts; empty (no height) when no part is filled.
ItemGroup compactStudentInfo(const CertificateModel &m, const CertificateTheme &theme, qreal width, bool alignLeft)
{
    // Only filled fields join the line, so no separator is left hanging: class 8 and roll 12 with
    // the others blank give "Class: 8   |   Roll No: 12".
    QStringList parts;
    const std::pair<const char *, const char *> pieces[] = {
        {"Class: ", "class"}, {"Roll No: ", "roll"}, {"DOB: ", "dob"}, {"Father: ", "father"}};
    for (const auto &[label, key] : pieces) {
        const QString value = field(m, key);
        if (!value.isEmpty())
            parts.append(QString::fromLatin1(label) + value);
    }
    // An empty group rather than a blank line. The callers' spaces before and after it still
    // apply.
    if (parts.isEmpty())
        return ItemGroup{{}, width, 0};
    return textGroup(QStringLiteral("compact"), parts.join(QStringLiteral("   |   ")), textStyle(theme.muted, 10, 800), width,
                {2, true}, alignLeft ? TextAlign::start : TextAlign::center);
}

// A name over a rule: the box at least minWidth wide (wider when the name needs it).
ItemGroup nameWithRule(const QString &name, const PaintedTextStyle &s, qreal minWidth, qreal maxWidth, qreal gap, qreal rule,
                   const QColor &ruleColor, TextAlign align)
{
    // The extra 1 after rounding up keeps the measured name from just missing its box. With a
    // least width of 320, a name 250.3 wide gets 320 and one 400.2 wide gets 402; maxWidth wins
    // over both. A least width of 0 makes the rule as long as the name.
    const qreal boxWidth = std::min(maxWidth, std::max(minWidth, std::ceil(textWidth(name, s)) + 1));
    ItemGroup g = textGroup(QStringLiteral("name"), name, s, boxWidth, {1, true}, align);
    // The rule is placed from the name's height before that height grows. With a name 32 high, a
    // gap of 6 and a rule of 1.8, the rule stands at 38 and the group ends at 39.8.
    g.add(shapeItem(QStringLiteral("name.rule"), QRectF(0, g.height + gap, boxWidth, rule), ruleColor));
    g.height += gap + rule;
    return g;
}

// Places the footer at the bottom of a column of height, or straight under the content when
// the content is taller (it then runs past the bottom and is cut).
ItemGroup withFooter(ItemColumn &column, const ItemGroup &foot, qreal height)
{
    // For example, with a height of 540 and a footer of 60, content ending at 400 puts the footer
    // at 480, and content ending at 510 puts it at 510, with a group 570 high.
    const qreal top = std::max(column.y, height - foot.height);
    // Goes straight into the column's group, because the footer's place is worked out here and
    // does not follow from where the content ended. This changes the caller's column, so read
    // column.y before calling.
    column.g.place(foot, 0, top);
    ItemGroup g = column.done();
    // Covers the footer as well as the full height, whichever reaches further down.
    g.height = std::max(top + foot.height, height);
    return g;
}

// The page of the display kinds for designs that are not imported: header, centred heading and
// name, student grid, body, optional remarks, then the footer. It is also where an unknown design
// ends up.
ItemGroup classicLayout(const CertificateModel &m, const CertificateTheme &theme, const QSizeF &area)
{
    const bool emerald = m.design == u"Premium Emerald";
    const bool land = m.landscape();
    const qreal w = area.width();
    ItemColumn c(w);
    c.add(pdfHeader(m, theme, w));
    c.space(24);
    c.add(textGroup(QStringLiteral("kind"), m.kind.toUpper(), textStyle(theme.accent, 10, 900, 3), w, {1, true}, TextAlign::center));
    c.space(8);
    c.add(textGroup(QStringLiteral("title"), displayCertificateTitle(m.kind), textStyle(emerald ? kEmeraldTitle : theme.primary, 31, 900),
               w, {1, true}, TextAlign::center));
    c.space(18);
    c.add(textGroup(QStringLiteral("lead"), QStringLiteral("This certificate is presented to"),
               textStyle(theme.muted, 12, 400, 0, 0, true), w, {1, true}, TextAlign::center));
    c.space(8);
    // The rule is at least 320 long, so a short name still stands on a full line; a longer name
    // stretches it up to the column's width.
    c.add(nameWithRule(pageStudentName(m), textStyle(emerald ? theme.accent : theme.primary, 27, 900), 320, w, 6, 1.8,
                       theme.accent, TextAlign::center),
          TextAlign::center);
    c.space(14);
    c.add(studentGrid(m, theme, w));
    c.space(16);
    {
        // The body's box has a fixed height by orientation, so the remarks under it do not move
        // with the length of the text.
        const qreal boxHeight = land ? 92 : 180;
        ItemGroup body = textGroup(QStringLiteral("body"), displayCertificateBody(m), textStyle(theme.text, land ? 13 : 12, 400, 0, 1.55),
                          std::max<qreal>(0, w - 140), {land ? 4 : 7, false}, TextAlign::center);
        ItemGroup box;
        box.width = w;
        box.height = boxHeight;
        // The text is 140 narrower than the column and starts at 70, which centres it.
        box.place(body, 70, 0);
        c.add(box);
    }
    const QString remarks = field(m, "remarks");
    // Blank remarks take no space at all: the gap before them belongs to this branch.
    if (!remarks.isEmpty()) {
        c.space(14);
        const PaintedTextStyle s = textStyle(theme.muted, 9, 400, 0, 0, true);
        const QString line = QStringLiteral("Remarks: ") + remarks;
        // The outlined box may be 560 wide at most, and the text gives up 8.6 on each side of it:
        // a column of 700 leaves 542.8. The box is then sized from the text group that comes back.
        const qreal inner = std::min<qreal>(560, w) - 2 * 8.6;
        const ItemGroup t = fittedTextGroup(QStringLiteral("remarks"), line, s, inner, {2, true}, TextAlign::center);
        ItemGroup box;
        box.width = t.width + 2 * 8.6;
        box.height = t.height + 2 * 8.6;
        // Added before the text, since items paint in order and the panel's fill would otherwise
        // cover the words.
        box.add(outlinedItem(QStringLiteral("remarks.box"), QRectF(0, 0, box.width, box.height), theme.panel, theme.line, 0.6, 5));
        box.place(t, 8.6, 8.6);
        c.add(box, TextAlign::center);
    }
    const ItemGroup foot = footer(m, theme, w,
                              QStringLiteral("Certificate No: ") + field(m, "certificate_no") + QStringLiteral(" | ")
                                  + m.issueDateText(),
                              150);
    // Corporate Blue's bottom-right block would hide the principal's name: the footer stands on it.
    const qreal footRoom = m.design == u"Corporate Blue" ? kCorporateFootBlock + 4 : 0;
    // The shortened height lifts the footer on Corporate Blue: 24 + 4 = 28, so in an area 539 high
    // the footer ends at 511. For the other designs the room is 0.
    return withFooter(c, foot, area.height() - footRoom);
}

// Corporate Blue Triangle's display page. The header stands on the shape, the heading stands at
// the right and moves down if it has to, the name is at the left, and the signature column takes
// light colours because it also stands on a coloured shape.
ItemGroup triangleLayout(const CertificateModel &m, const CertificateTheme &theme, const QSizeF &area)
{
    const qreal w = area.width();
    ItemColumn c(w);
    {
        ItemGroup row;
        row.width = w;
        // The header is built here rather than by pdfHeader: a square logo box of 58 with rounded
        // corners, the name in white from x 70, and the small line in 210 at the far right.
        PlacedItem logo = logoItem(m, theme, 58, 10);
        row.add(logo);
        const ItemGroup name = schoolName(m, kWhite, 17, 280, TextAlign::start, 900, 0, 1.1);
        row.place(name, 58 + 12, 0);
        const ItemGroup official = textGroup(QStringLiteral("header.official"), QStringLiteral("OFFICIAL SCHOOL CERTIFICATE"),
                                    textStyle(theme.muted, 9), 210, {1, true}, TextAlign::end);
        row.place(official, w - 210, 0);
        // The parts are aligned to the top of the row; the logo's 58 is the least height, and a
        // name that wraps can make it more.
        row.height = std::max({58.0, name.height, official.height});
        c.add(row);
    }
    c.space(42);
    {
        // Title and kind stand at the right, clear of the navy triangle at the top left; where
        // the page is too narrow for that they move down below it.
        ItemColumn heading(w);
        heading.add(textGroup(QStringLiteral("title"), displayCertificateTitle(m.kind), textStyle(theme.primary, 42, 900), w,
                              {1, true}, TextAlign::end));
        heading.space(6);
        heading.add(textGroup(QStringLiteral("kind"), m.kind.toUpper(), textStyle(theme.accent, 12, 800, 3), w, {1, true},
                              TextAlign::end));
        const ItemGroup block = heading.done();
        // Relies on pageOverlays listing the triangle first for this design. The outline and the
        // column share the content area's origin, so they can be compared without moving either.
        const QPolygonF triangle = overlayOutline(pageOverlays(m.design, area).value(0));
        qreal drop = 0;
        // The heading's items are as wide as the column but their text is set to the right, so
        // only the part with letters counts. Text 250.2 wide uses the last 252 of its box; testing
        // the whole box would report a clash where there is only blank space.
        auto inked = [](const PlacedItem &item) {
            const qreal used = std::min(item.rect.width(), std::ceil(item.block.naturalWidth) + 1);
            return QRectF(item.rect.right() - used, item.rect.top(), used, item.rect.height());
        };
        // The items' places are relative to the heading block, so y is the block's top in the
        // column.
        auto clear = [&](qreal y) {
            for (const PlacedItem &item : block.items)
                if (triangle.intersects(QPolygonF(inked(item).translated(0, y))))
                    return false;
            return true;
        };
        // Tries steps of 4 and gives up at 200, accepting an overlap rather than pushing the
        // page's content ever further down. The column itself moves once, after the search, so c.y
        // stays fixed during it.
        while (!triangle.isEmpty() && !clear(c.y + drop) && drop < 200)
            drop += 4;
        c.space(drop);
        c.add(block);
    }
    c.space(34);
    c.add(textGroup(QStringLiteral("lead"), QStringLiteral("This certificate is proudly awarded to"), textStyle(theme.muted, 14), w));
    c.space(8);
    // With a least width of 0 the rule is exactly as long as the name's box, unlike the classic
    // page's minimum of 320.
    c.add(nameWithRule(pageStudentName(m), textStyle(argb(0xFF111111), 36, 900), 0, w, 7, 3, theme.accent, TextAlign::start));
    c.space(14);
    c.add(compactStudentInfo(m, theme, w, true));
    c.space(26);
    c.add(textGroup(QStringLiteral("body"), displayCertificateBody(m), textStyle(theme.text, 14, 400, 0, 1.8), std::min<qreal>(560, w),
               {4, true}, TextAlign::center));
    // The line break makes two footer lines. White is the ground colour argument: it recolours the
    // principal's name and selects the softer shade for the title.
    const ItemGroup foot = footer(m, theme, w,
                              QStringLiteral("Certificate No: ") + field(m, "certificate_no") + u'\n'
                                  + QStringLiteral("Date: ") + m.issueDateText(),
                              160, kWhite);
    return withFooter(c, foot, area.height());
}

// "Kids Colorful", "Sports Achievement" and "Elegant Award": one centred column.
ItemGroup centredImportedLayout(const CertificateModel &m, const CertificateTheme &theme, const QSizeF &area)
{
    // The two flags choose between three variants at each step; when neither is set the page is
    // Elegant Award, so a further design sent here would take that look.
    const bool kids = m.design == u"Kids Colorful";
    const bool sports = m.design == u"Sports Achievement";
    const qreal w = area.width();
    const auto centre = TextAlign::center;
    ItemColumn c(w);
    if (kids) {
        // Of the three designs only this one shows the school's logo, as a box of 76 with a radius
        // of half that. Sports Achievement has a trophy in its place and Elegant Award just a
        // space.
        PlacedItem logo = logoItem(m, theme, 76, 38);
        c.add(ItemGroup{{logo}, 76, 76}, centre);
    } else if (sports) {
        PlacedItem trophy;
        trophy.kind = PlacedItem::Kind::icon;
        trophy.role = QStringLiteral("trophy");
        trophy.rect = QRectF(0, 0, 56, 56);
        trophy.icon = icons::featherName(kTrophy);
        trophy.iconColor = argb(0xFFD4AF37);
        c.add(ItemGroup{{trophy}, 56, 56}, centre);
        c.space(8);
    } else {
        c.space(8);
    }
    if (kids) {
        // The three calls differ in start size, weight and letter spacing; Elegant Award also sets
        // the name in capitals and puts a short bar under it.
        c.add(schoolName(m, theme.primary, 20, w, centre));
        c.space(26);
    } else if (sports) {
        c.add(schoolName(m, theme.primary, 18, w, centre, 900, 1));
        c.space(24);
    } else {
        c.add(schoolName(m, theme.muted, 18, w, centre, 500, 5, 0, true));
        c.space(8);
        c.add(ItemGroup{{shapeItem(QStringLiteral("school.bar"), QRectF(0, 0, 130, 2), theme.line)}, 130, 2}, centre);
        c.space(54);
    }
    if (kids) {
        ItemGroup title = textGroup(QStringLiteral("title"), displayCertificateTitle(m.kind), textStyle(argb(0xFF4ECDC4), 43, 900, 1), w,
                           {1, true}, centre);
        // The shadow is set on the group's first item, so the title must have produced one. It
        // lies 2 to the right and 2 below the letters, in page units.
        title.items.first().shadow = argb(0xFFFFD166);
        title.items.first().shadowOffset = QPointF(2, 2);
        c.add(title);
    } else if (sports) {
        c.add(textGroup(QStringLiteral("title"), displayCertificateTitle(m.kind).toUpper(), textStyle(theme.primary, 38, 900, 1), w,
                   {1, true}, centre));
    } else {
        // Elegant Award's heading is fixed wording, and so is the label in the pill below. The
        // model's kind reaches this page only through the body text.
        c.add(textGroup(QStringLiteral("title"), QStringLiteral("CERTIFICATE"), textStyle(theme.primary, 54, 900, 6), w, {1, true},
                   centre));
        c.add(textGroup(QStringLiteral("title.sub"), QStringLiteral("OF ACHIEVEMENT"), textStyle(theme.muted, 19, 400, 8), w,
                   {1, true}, centre));
    }
    c.space(10);
    if (kids || sports) {
        c.add(textGroup(QStringLiteral("kind"), m.kind.toUpper(), textStyle(theme.accent, 12, 900, kids ? 1 : 4), w, {1, true}, centre));
    } else {
        const PaintedTextStyle s = textStyle(theme.primary, 13, 900, 4);
        // The label may use the column less 63, which is the pill's side room of 31.5 taken twice,
        // so the pill cannot outgrow the column. A label 110 wide makes a pill of 173.
        const ItemGroup label = fittedTextGroup(QStringLiteral("kind"), QStringLiteral("BEST AWARD"), s, w - 63);
        ItemGroup pill;
        pill.width = label.width + 2 * 31.5;
        pill.height = label.height + 2 * 8.5;
        // The outline comes before the label so that its fill lies under the words.
        pill.add(outlinedItem(QStringLiteral("kind.pill"), QRectF(0, 0, pill.width, pill.height), theme.panel, theme.line, 1.5, 40));
        pill.place(label, 31.5, 8.5);
        c.add(pill, centre);
    }
    c.space(kids ? 22 : 18);
    const QString lead = sports ? QStringLiteral("Awarded with pride to") : QStringLiteral("This certificate is presented to");
    c.add(textGroup(QStringLiteral("lead"), lead, kids || sports ? textStyle(theme.muted, 14) : textStyle(theme.muted, 11, 400, 4), w,
               {1, true}, centre));
    c.space(8);
    const QColor nameColor = kids ? argb(0xFFFF6B6B) : theme.primary;
    c.add(textGroup(QStringLiteral("name"), pageStudentName(m), textStyle(nameColor, kids || sports ? 36 : 42, 900), w, {1, true},
               centre));
    c.space(10);
    c.add(compactStudentInfo(m, theme, w, false));
    c.space(18);
    // Elegant Award's body is smaller, 11 against 14, to go with its lower line limit in the call
    // below.
    const PaintedTextStyle body = kids ? textStyle(theme.text, 14, 400, 0, 1.65)
        : sports               ? textStyle(theme.text, 14, 400, 0, 1.75)
                               : textStyle(theme.text, 11, 400, 0, 1.75);
    c.add(textGroup(QStringLiteral("body"), displayCertificateBody(m), body, std::min<qreal>(560, w), {kids || sports ? 4 : 3, true},
               centre),
          centre);
    // The certificate number stands without a label here; when it is blank the line begins with
    // the separator.
    const ItemGroup foot = footer(m, theme, w,
                              field(m, "certificate_no") + QStringLiteral(" | ") + m.issueDateText(), 160);
    return withFooter(c, foot, area.height());
}

// Kids Colorful's cream panel with its accent border over the whole content area; pages put
// their column inside it at kKidsInset.
constexpr qreal kKidsBorder = 6;
// Works out to 34 on each side. The result page on the same panel uses a smaller inset of its own.
constexpr qreal kKidsInset = kKidsBorder + 28;

// A group of exactly the area's size with the panel as its first item, so whatever callers add
// afterwards paints over the cream fill.
ItemGroup kidsPanel(const CertificateTheme &theme, const QSizeF &area)
{
    ItemGroup g;
    g.width = area.width();
    g.height = area.height();
    g.add(outlinedItem(QStringLiteral("kids.panel"), QRectF(QPointF(0, 0), area), argb(0xFFFFFDF5), theme.accent, kKidsBorder, 42));
    return g;
}

// Sends each imported design to its layout. Kids Colorful uses the centred column as well, but
// laid out in a smaller area and placed on its panel with the stars.
ItemGroup importedLayout(const CertificateModel &m, const CertificateTheme &theme, const QSizeF &area)
{
    if (m.design == u"Corporate Blue Triangle")
        return triangleLayout(m, theme, area);
    if (m.design != u"Kids Colorful")
        return centredImportedLayout(m, theme, area);
    // The rounded panel over the whole content area, stars under the column.
    ItemGroup g = kidsPanel(theme, area);
    const qreal inset = kKidsInset;
    // Held at zero on both sides, so a very small area gives an empty column and not a negative
    // size.
    const QSizeF inner(std::max<qreal>(0, area.width() - 2 * inset), std::max<qreal>(0, area.height() - 2 * inset));
    struct Star
    {
        quint32 color;
        qreal x, y; // negative: from the right or bottom
    };
    // Two stars near the top and two near the bottom. A negative offset is measured to the star's
    // far edge: in an inner width of 700, -14 puts a star of 30 at 700 - 14 - 30 = 656.
    const Star stars[] = {{0xFFFFD166, 12, 8}, {0xFFFF6B6B, -14, 12}, {0xFF4ECDC4, 22, -12}, {0xFFA78BFA, -24, -10}};
    for (const Star &s : stars) {
        PlacedItem star;
        star.kind = PlacedItem::Kind::icon;
        star.role = QStringLiteral("star");
        star.icon = QStringLiteral("star");
        star.filledIcon = true;
        star.iconColor = argb(s.color);
        const qreal x = s.x >= 0 ? s.x : inner.width() + s.x - 30;
        const qreal y = s.y >= 0 ? s.y : inner.height() + s.y - 30;
        star.rect = QRectF(inset + x, inset + y, 30, 30);
        g.add(star);
    }
    // The bottom-right star stands above the signature column, never on it.
    const ItemGroup column = centredImportedLayout(m, theme, inner);
    // The top of the signature column: the signature image when there is one, otherwise the rule.
    // It is found by role, so renaming those two roles in footer would stop the star from moving.
    qreal columnTop = inner.height();
    for (const PlacedItem &item : column.items)
        if (item.role == u"signature" || item.role == u"footer.rule")
            columnTop = std::min(columnTop, item.rect.top());
    // Only the star in the lower right quarter moves. Star places already include the inset while
    // the column's do not, so it is added here: with an inset of 34 and a column top of 420, the
    // star's bottom goes to 34 + 420 - 8 = 446.
    for (PlacedItem &item : g.items)
        if (item.role == u"star" && item.rect.top() > inset + inner.height() / 2)
            if (item.rect.left() > inset + inner.width() / 2)
                item.rect.moveBottom(inset + columnTop - 8);
    // Placed last, so the column's texts paint over the stars and the panel.
    g.place(column, inset, inset);
    return g;
}

// The result page's row of five exam facts on one panel. The cells are collected in a group of
// their own first, because the panel's height depends on the tallest of them and the panel has to
// be added before them.
ItemGroup examStrip(const CertificateModel &m, const CertificateTheme &theme, const QList<MarkRow> &rows, qreal width)
{
    constexpr qreal border = 0.5;
    const qreal padX = 10 + border;
    const qreal padY = 7 + border;
    // The percent sign is added only for display and only to a filled value, so a blank average
    // can still turn into "-". The percentile gets the average without the sign.
    const QString average = field(m, "class_average");
    const std::pair<const char *, QString> columns[] = {
        {"Session", field(m, "session")},
        {"Exam", field(m, "exam_name")},
        {"Class Rank", field(m, "class_rank")},
        {"Class Avg.", average.isEmpty() ? QString() : average + u'%'},
        {"Percentile", studentPercentile(rows, average)},
    };
    // Five equal columns inside the padding: a width of 540 loses 21 and leaves 103.8 for each.
    const qreal colWidth = std::max<qreal>(0, (width - 2 * padX) / 5);
    ItemGroup g;
    g.width = width;
    qreal inner = 0;
    ItemGroup cells;
    for (int i = 0; i < 5; ++i) {
        ItemColumn c(colWidth);
        c.add(textGroup(QStringLiteral("strip.label"), QString::fromLatin1(columns[i].first).toUpper(), textStyle(theme.muted, 6.6),
                   colWidth));
        c.space(1);
        QString value = columns[i].second.trimmed();
        if (value.isEmpty())
            value = QStringLiteral("-");
        c.add(textGroup(QStringLiteral("strip.value"), value, textStyle(theme.primary, 7.8, 900), colWidth));
        const ItemGroup done = c.done();
        cells.place(done, padX + i * colWidth, padY);
        inner = std::max(inner, done.height);
    }
    g.height = inner + 2 * padY;
    g.add(outlinedItem(QStringLiteral("strip"), QRectF(0, 0, width, g.height), theme.panel, theme.line, border, 5));
    g.place(cells, 0, 0);
    return g;
}

// scale (at most 1) makes the rows lower: their padding shrinks first, then their type.
ItemGroup marksTable(const CertificateModel &m, const CertificateTheme &theme, const QList<MarkRow> &rows, qreal width,
                     qreal scale = 1)
{
    const bool land = m.landscape();
    // Padding follows the scale directly and type follows its square root, with a floor of 0.8. In
    // landscape a scale of 0.9 gives 6.3 and about 9.5; at 0.5 it gives 3.5 and 8. Below 0.64 only
    // the padding still shrinks.
    const qreal pad = (land ? 7 : 5) * scale;
    const qreal size = (land ? 10 : 8.4) * std::max<qreal>(0.8, std::sqrt(scale));
    constexpr qreal grid = 0.7;
    // Relative column widths; total must stay their sum, or the columns no longer end at the
    // table's edge. A width of 570 gives 220, 90, 90, 90 and 80. Each row passed to addRow must
    // have no more cells than there are shares.
    const qreal shares[] = {22, 9, 9, 9, 8};
    const qreal total = 57;
    QList<qreal> widths;
    for (qreal s : shares)
        widths.append(width * s / total);

    ItemGroup g;
    g.width = width;
    qreal y = 0;
    // Draws one row at the current y and moves y on by the row's height, so the order of the calls
    // is the order on the page.
    auto addRow = [&](const QStringList &cells, bool header) {
        qreal x = 0;
        ItemGroup row;
        qreal height = 0;
        for (int i = 0; i < cells.size(); ++i) {
            QColor color = header ? kWhite : theme.text;
            // The fourth column, Percent, is set in the muted colour in every row but the header.
            if (!header && i == 3)
                color = theme.muted;
            const QString content = cells[i].isEmpty() ? QStringLiteral("-") : cells[i];
            const TextAlign align = i == 0 ? TextAlign::start : TextAlign::center;
            const ItemGroup cell = textGroup(header ? QStringLiteral("marks.header") : i == 0 ? QStringLiteral("marks.subject")
                                                                                     : QStringLiteral("marks.cell"),
                                    content, textStyle(color, size, header ? 900 : 700), std::max<qreal>(0, widths[i] - 2 * pad),
                                    {1, true}, align);
            row.place(cell, x + pad, pad);
            height = std::max(height, cell.height + 2 * pad);
            x += widths[i];
        }
        // The fill needs the row's final height yet has to lie under the texts, which is why the
        // cells are gathered in a separate group and placed after it.
        if (header)
            g.add(shapeItem(QStringLiteral("marks.headerFill"), QRectF(0, y, width, height), theme.primary));
        g.place(row, 0, y);
        // Every cell closed: its right and bottom lines.
        x = 0;
        for (qreal cw : widths) {
            x += cw;
            // Lines are drawn inside the cell's right edge, and the next one inside its bottom
            // edge, so the grid does not grow past the table's width or height.
            g.add(shapeItem(QStringLiteral("marks.grid"), QRectF(x - grid, y, grid, height), theme.line));
        }
        g.add(shapeItem(QStringLiteral("marks.grid"), QRectF(0, y + height - grid, width, grid), theme.line));
        y += height;
    };
    addRow({QStringLiteral("Subject"), QStringLiteral("Max"), QStringLiteral("Obtained"), QStringLiteral("Percent"),
            QStringLiteral("Grade")},
           true);
    // Rows without a subject are left out of the table only; the list itself is unchanged, and the
    // strip and the summary receive it whole.
    for (const MarkRow &r : rows) {
        const QString subject = r.subject.trimmed();
        if (subject.isEmpty())
            continue;
        // The percentage can be a value that is not finite; the cell then shows "-" instead of a
        // formatted number.
        const double percent = rowPercentage(r);
        addRow({subject, formatMarkNumber(maxMarks(r)), formatMarkNumber(obtainedMarks(r)),
                std::isfinite(percent) ? rowPercentText(percent) : QStringLiteral("-"), gradeFor(percent)},
               false);
    }
    // The table's own top and left lines.
    g.add(shapeItem(QStringLiteral("marks.grid"), QRectF(0, 0, width, grid), theme.line));
    // The left line runs the table's whole height, so it can only be added once y has passed the
    // last row.
    g.add(shapeItem(QStringLiteral("marks.grid"), QRectF(0, 0, grid, y), theme.line));
    // The height already counts each row's bottom line, which lies inside the row.
    g.height = y;
    return g;
}

// Four boxes with the result page's totals. The percentage and the grade both come from the same
// overall value, so they cannot disagree with each other.
ItemGroup summaryBoxes(const CertificateTheme &theme, const QList<MarkRow> &rows, qreal width)
{
    const double overall = overallPercentage(rows);
    const std::pair<const char *, QString> boxes[] = {
        {"Total", totalsText(rows)},
        {"Percentage", overallPercentText(overall)},
        {"Grade", gradeFor(overall)},
        {"Result", resultStatus(rows)},
    };
    constexpr qreal border = 0.5;
    constexpr qreal margin = 8;
    // Each box carries its margin of 8 at its right, the last one included: a width of 540 gives
    // boxes of 127 at 0, 135, 270 and 405, the last ending at 532.
    const qreal boxWidth = std::max<qreal>(0, width / 4 - margin);
    ItemGroup g;
    g.width = width;
    for (int i = 0; i < 4; ++i) {
        ItemColumn c(std::max<qreal>(0, boxWidth - 2 * border));
        c.add(textGroup(QStringLiteral("summary.label"), QString::fromLatin1(boxes[i].first).toUpper(),
                   textStyle(theme.muted, 6.6, 400, 0.5), c.width, {1, true}, TextAlign::center));
        c.space(2);
        c.add(textGroup(QStringLiteral("summary.value"), boxes[i].second, textStyle(theme.primary, 11, 900), c.width, {1, true},
                   TextAlign::center));
        const ItemGroup inner = c.done();
        // Adds the padding of 7 and the border above and below the texts; the outline takes this
        // height and is added before them.
        const qreal height = inner.height + 2 * (7 + border);
        const qreal x = i * (boxWidth + margin);
        g.add(outlinedItem(QStringLiteral("summary"), QRectF(x, 0, boxWidth, height), theme.panel, theme.line, border, 5));
        g.place(inner, x + border, 7 + border);
        g.height = std::max(g.height, height);
    }
    return g;
}

// One trial of the result page for a given row scale and drop. It is declared ahead because the
// search below calls it repeatedly; fits reports whether the footer found room.
ItemGroup resultLayoutAt(const CertificateModel &m, const CertificateTheme &theme, const QSizeF &area, qreal scale,
                         qreal drop, bool &fits);

// The result page keeps its footer on the page: with many subjects the rows of the marks table
// grow lower until the footer fits (down to a least height; past it the footer runs off).
ItemGroup resultLayout(const CertificateModel &m, const CertificateTheme &theme, const QSizeF &area)
{
    bool fits = false;
    // On Corporate Blue Triangle the texts under the header move down until the navy triangle
    // leaves them free.
    qreal drop = 0;
    if (m.design == u"Corporate Blue Triangle") {
        const QPolygonF triangle = overlayOutline(pageOverlays(m.design, area).value(0));
        // Tells whether the body texts miss the triangle. The school name and the header texts are
        // skipped by role, since they are meant to stand on it, so those role prefixes matter
        // here.
        auto clear = [&triangle](const ItemGroup &g) {
            for (const PlacedItem &item : g.items) {
                if (item.kind != PlacedItem::Kind::text || item.role.startsWith(u"school") || item.role.startsWith(u"header."))
                    continue;
                // Narrows each box to the part its letters cover, placed by the text's alignment.
                // A centred text 100 wide in a box of 500 uses 101, starting 199.5 from the left;
                // without this, full-width boxes would meet the triangle where nothing is drawn.
                const qreal used = std::min(item.rect.width(), std::ceil(item.block.naturalWidth) + 1);
                qreal left = item.rect.left();
                if (item.align == TextAlign::center)
                    left += (item.rect.width() - used) / 2;
                else if (item.align == TextAlign::end)
                    left = item.rect.right() - used;
                if (triangle.intersects(QPolygonF(QRectF(left, item.rect.top(), used, item.rect.height()))))
                    return false;
            }
            return true;
        };
        // Searches with rows at full height, in steps of 8 up to 240. The fits value set here is
        // not used; the loop below lays the page out again.
        while (drop < 240 && !clear(resultLayoutAt(m, theme, area, 1, drop, fits)))
            drop += 8;
    }
    // The footer on the page comes first: when the lowest rows do not make room, the drop gives
    // some back.
    ItemGroup g;
    // For each drop the rows start at full height and shrink by 0.1 at a time to about 0.2; the
    // first page that fits is returned, so the rows stay as tall as they can. If none fits, the
    // drop gives back 8 and the rows start over. Designs without a drop go through once.
    for (;; drop = std::max<qreal>(0, drop - 8)) {
        for (qreal scale = 1; scale > 0.2; scale -= 0.1) {
            g = resultLayoutAt(m, theme, area, scale, drop, fits);
            if (fits)
                return g;
        }
        // With no drop left to give back, the last trial, which has the lowest rows, is returned
        // although its footer runs off the page.
        if (drop <= 0)
            return g;
    }
}

// Builds everything from the model on each call and changes only fits, so trials with different
// scales and drops do not affect each other. Only the marks table uses the scale.
ItemGroup resultLayoutAt(const CertificateModel &m, const CertificateTheme &theme, const QSizeF &area, qreal scale,
                         qreal drop, bool &fits)
{
    const bool emerald = m.design == u"Premium Emerald";
    const qreal w = area.width();
    const auto centre = TextAlign::center;
    const QList<MarkRow> &rows = m.markRows;
    ItemColumn c(w);
    c.add(pdfHeader(m, theme, w));
    // The drop comes after the header, so the header stays in place while everything below it
    // moves down together.
    c.space(8 + drop);
    c.add(textGroup(QStringLiteral("kind"), m.kind.toUpper(), textStyle(theme.accent, 9, 900, 3), w, {1, true}, centre));
    c.space(3);
    c.add(textGroup(QStringLiteral("title"), resultCertificateTitle(m.design), textStyle(emerald ? kEmeraldTitle : theme.primary, 25, 900),
               w, {1, true}, centre));
    c.space(7);
    c.add(textGroup(QStringLiteral("lead"), QStringLiteral("This is to certify that"), textStyle(theme.muted, 9.5, 400, 0, 0, true), w,
               {1, true}, centre));
    c.space(2);
    c.add(nameWithRule(pageStudentName(m), textStyle(emerald ? theme.accent : theme.primary, 20, 900), 250, w, 4, 1.5, theme.accent,
                       centre),
          centre);
    c.space(9);
    c.add(studentGrid(m, theme, w));
    c.space(7);
    c.add(examStrip(m, theme, rows, w));
    // Only a typed body is shown here; unlike the display pages, no sentence is made up when the
    // field is blank.
    const QString body = field(m, "body");
    if (!body.isEmpty()) {
        c.space(7);
        c.add(textGroup(QStringLiteral("body"), body, textStyle(theme.text, 8.6, 400, 0, 1.35), w, {m.landscape() ? 3 : 5, false},
                   TextAlign::justify));
    }
    c.space(7);
    c.add(marksTable(m, theme, rows, w, scale));
    c.space(7);
    c.add(summaryBoxes(theme, rows, w));
    const QString remarks = field(m, "remarks");
    if (!remarks.isEmpty()) {
        c.space(5);
        c.add(textGroup(QStringLiteral("remarks"), QStringLiteral("Remarks: ") + remarks, textStyle(theme.muted, 8, 400, 0, 0, true), w));
    }
    // The left text names the school instead of the certificate number, which the header already
    // gives.
    const ItemGroup foot = footer(m, theme, w, m.schoolName + QStringLiteral(" | ") + m.issueDateText(), 142,
                                  m.design == u"Corporate Blue Triangle" ? kWhite : QColor());
    const qreal footRoom = m.design == u"Corporate Blue" ? kCorporateFootBlock + 4 : 0;
    // Has to be computed before withFooter and against the same height that is passed to it. The
    // 0.01 absorbs rounding, so a page that fits exactly is not shrunk: content ending at 479 with
    // a footer of 60 fits a height of 539.
    fits = c.y + foot.height <= area.height() - footRoom + 0.01;
    return withFooter(c, foot, area.height() - footRoom);
}

// Turns a design's overlays into items in the same order, so a later overlay paints over an
// earlier one. Of the four kinds, only blocks use the angle.
QList<PlacedItem> overlayItems(const QList<PageOverlay> &overlays)
{
    QList<PlacedItem> items;
    for (const PageOverlay &o : overlays) {
        switch (o.kind) {
        case PageOverlay::Kind::block: {
            PlacedItem item = shapeItem(QStringLiteral("overlay"), o.rect, o.color);
            item.angle = o.angle;
            items.append(item);
            break;
        }
        case PageOverlay::Kind::frame:
            // A transparent fill leaves whatever lies under the frame visible; only its line is
            // drawn.
            items.append(outlinedItem(QStringLiteral("overlay.frame"), o.rect, Qt::transparent, o.color, o.lineWidth, 0));
            break;
        case PageOverlay::Kind::corner: {
            const QRectF r = o.rect;
            const qreal t = o.lineWidth;
            // Two bars along the chosen edges, both kept inside the rectangle. For a bottom-right
            // mark in a square from 10 to 70 with a line of 3, the bars start at y 67 and x 67,
            // and they overlap in the corner.
            const qreal y = o.top ? r.top() : r.bottom() - t;
            const qreal x = o.left ? r.left() : r.right() - t;
            items.append(shapeItem(QStringLiteral("overlay.corner"), QRectF(r.left(), y, r.width(), t), o.color));
            items.append(shapeItem(QStringLiteral("overlay.corner"), QRectF(x, r.top(), t, r.height()), o.color));
            break;
        }
        case PageOverlay::Kind::seal: {
            // The overlay's colour fills the seal, while the ring and the mark have fixed colours.
            PlacedItem ring = outlinedItem(QStringLiteral("overlay.seal"), o.rect, o.color, argb(0xFFB8A68B), o.lineWidth, 0);
            ring.ellipse = true;
            items.append(ring);
            const PaintedTextStyle s = textStyle(argb(0xFF4A3F32), 30, 900);
            PlacedItem star = textItem(QStringLiteral("overlay.seal.mark"), layoutText(QStringLiteral("*"), s, o.rect.width()),
                                       s, TextAlign::center);
            // The text item's own rectangle is replaced by one centred on the seal by the height
            // of the laid out text.
            star.rect = QRectF(o.rect.left(), o.rect.center().y() - star.block.height / 2, o.rect.width(),
                               star.block.height);
            items.append(star);
            break;
        }
        }
    }
    return items;
}


} // namespace

// Looks in the content only, overlays included; the page's own sheet is kept in a separate list
// and is not found here.
QList<PlacedItem> CertificatePage::items(const QString &role) const
{
    return itemsWithRole(content, role);
}

// The same search as items, for callers that want the words and not their places.
QStringList CertificatePage::texts(const QString &role) const
{
    return textsWithRole(content, role);
}

// The one entry to all the layouts. It builds the sheet, chooses the layout and returns places in
// page coordinates, with nothing painted yet.
CertificatePage layoutCertificatePage(const CertificateModel &model)
{
    // Comes first because the layouts below measure text, and their line breaks and heights depend
    // on the fonts in use.
    loadDocumentFonts();
    CertificatePage page;
    page.size = model.pageSize();
    const qreal inset = contentInset(model.design);
    // For example, a landscape page with no border has an inset of 28, which leaves 786 x 539
    // starting at (28, 28).
    page.contentArea = QRectF(QPointF(0, 0), page.size).adjusted(inset, inset, -inset, -inset);

    const PageDecoration decoration = pageDecoration(model.design);
    PlacedItem sheet = outlinedItem(QStringLiteral("page"), QRectF(QPointF(0, 0), page.size), decoration.fill,
                                decoration.borderColor, decoration.borderWidth, decoration.radius);
    sheet.gradient = decoration.gradient;
    // The sheet goes into its own list because it is painted without the clip that holds the
    // content inside its area.
    page.page.append(sheet);

    const QSizeF area = page.contentArea.size();
    const CertificateTheme theme = certificateTheme(model.design);
    ItemGroup content;
    // Added before any layout, so the design's shapes lie under all the content.
    content.items = overlayItems(pageOverlays(model.design, area));
    // The kind is tested before the design, so a result certificate uses the result layout with
    // every design; only this one also needs the panel.
    if (model.resultKind() && model.design == u"Kids Colorful") {
        // The result page on the design's cream panel too: its coloured texts do not read on the
        // page's gradient.
        // A narrower inset than the display pages': the marks table needs the room.
        constexpr qreal inset = kKidsBorder + 12;
        ItemGroup panel = kidsPanel(theme, area);
        // The inset is 18 on each side, so an area of 786 x 539 leaves 750 x 503 for the result
        // page.
        const QSizeF inner(std::max<qreal>(0, area.width() - 2 * inset), std::max<qreal>(0, area.height() - 2 * inset));
        panel.place(resultLayout(model, theme, inner), inset, inset);
        content.place(panel, 0, 0);
    } else if (model.resultKind()) {
        content.place(resultLayout(model, theme, area), 0, 0);
    } else if (isImportedDesign(model.design)) {
        content.place(importedLayout(model, theme, area), 0, 0);
    } else {
        content.place(classicLayout(model, theme, area), 0, 0);
    }
    // Moves overlays and content from the area's coordinates to the page's. It must happen exactly
    // once and after the layouts, which compare texts with overlays in the area's own coordinates.
    for (PlacedItem &item : content.items)
        item.rect.translate(page.contentArea.topLeft());
    page.content = std::move(content.items);
    return page;
}

// Paints in page units; any scaling is up to the painter passed in. The save and restore pair
// gives the caller back its render hints and clip.
void paintCertificatePage(QPainter &painter, const CertificatePage &page)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (const PlacedItem &item : page.page)
        paintPlacedItem(painter, item);
    // Set after the sheet, whose border lies outside the content area and would be cut away.
    // Content that overflows, such as a footer pushed down by long text, ends here. Intersecting
    // keeps a clip the caller already had.
    painter.setClipRect(page.contentArea, Qt::IntersectClip);
    for (const PlacedItem &item : page.content)
        paintPlacedItem(painter, item);
    painter.restore();
}

// Lays the page out once and hands its size and the ratio on, so line breaks are the same at every
// ratio.
QImage renderCertificate(const CertificateModel &model, qreal ratio)
{
    const CertificatePage page = layoutCertificatePage(model);
    return paintedImage(page.size, ratio, [&page](QPainter &painter) { paintCertificatePage(painter, page); });
}

} // namespace qb::documents
