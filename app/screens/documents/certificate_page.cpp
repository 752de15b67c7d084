#include "screens/documents/certificate_page.h"

#include "core/fonts.h"
#include "core/icons.h"
#include "screens/documents/certificate_marks.h"
#include "screens/documents/school_name_fitter.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace qb::documents {

namespace {

constexpr char32_t kLogoPlaceholder = 0xE922;
constexpr char32_t kTrophy = 0xE919;
const QColor kWhite = QColor::fromRgba(0xFFFFFFFF);
const QColor kDarkLogoBox = QColor::fromRgba(0xFF1E2235);
const QColor kEmeraldTitle = QColor::fromRgba(0xFFF2EAD6);

QColor argb(quint32 value)
{
    return QColor::fromRgba(value);
}

// A run of placed items with its own origin and size; groups are built bottom-up and placed
// into their parents.
struct Group
{
    QList<PlacedItem> items;
    qreal width = 0;
    qreal height = 0;

    void place(const Group &child, qreal x, qreal y)
    {
        for (PlacedItem item : child.items) {
            item.rect.translate(x, y);
            items.append(std::move(item));
        }
    }
    void add(PlacedItem item) { items.append(std::move(item)); }
};

PaintedTextStyle style(const QColor &color, qreal size, int weight = 400, qreal letterSpacing = 0, qreal lineHeight = 0,
                bool italic = false)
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

// A text laid out to width, as a group of that width.
Group text(const QString &role, const QString &content, const PaintedTextStyle &s, qreal width, TextLimits limits = {1, true},
           TextAlign align = TextAlign::start)
{
    Group g;
    g.add(textItem(role, layoutText(content, s, width, limits), s, align));
    g.width = width;
    g.height = g.items.first().block.height;
    return g;
}

// A text as wide as it needs, up to maxWidth.
Group fittedText(const QString &role, const QString &content, const PaintedTextStyle &s, qreal maxWidth,
                 TextLimits limits = {1, true}, TextAlign align = TextAlign::start)
{
    const qreal natural = std::min(maxWidth, std::ceil(textWidth(content, s) * 100) / 100);
    return text(role, content, s, natural, limits, align);
}

PlacedItem shape(const QString &role, const QRectF &rect, const QColor &fill, qreal radius = 0)
{
    PlacedItem item;
    item.role = role;
    item.rect = rect;
    item.fill = fill;
    item.radius = radius;
    return item;
}

PlacedItem outlined(const QString &role, const QRectF &rect, const QColor &fill, const QColor &stroke, qreal width,
                    qreal radius)
{
    PlacedItem item = shape(role, rect, fill, radius);
    item.stroke = stroke;
    item.strokeWidth = width;
    return item;
}

// A column that stacks groups downwards within a width.
struct Column
{
    qreal width;
    Group g;
    qreal y = 0;

    explicit Column(qreal w) : width(w) { g.width = w; }
    void space(qreal h) { y += h; }
    void add(const Group &child, TextAlign align = TextAlign::start)
    {
        qreal x = 0;
        if (align == TextAlign::center)
            x = (width - child.width) / 2;
        else if (align == TextAlign::end)
            x = width - child.width;
        g.place(child, x, y);
        y += child.height;
    }
    Group done()
    {
        g.height = y;
        return g;
    }
};

QString field(const CertificateModel &m, const char *key)
{
    return m.field(QString::fromLatin1(key));
}

// The school's logo: its image covering the box, or the placeholder glyph at 46 %.
PlacedItem logoItem(const CertificateModel &m, const CertificateTheme &theme, qreal size, qreal radius)
{
    PlacedItem item;
    item.kind = PlacedItem::Kind::logo;
    item.role = QStringLiteral("logo");
    item.rect = QRectF(0, 0, size, size);
    item.radius = radius;
    item.fill = m.dark ? kDarkLogoBox : kWhite;
    item.image = m.logo;
    item.icon = icons::featherName(kLogoPlaceholder);
    item.iconColor = theme.primary;
    return item;
}

Group schoolName(const CertificateModel &m, const QColor &color, qreal startSize, qreal width,
                 TextAlign align = TextAlign::start, int weight = 900, qreal letterSpacing = 0, qreal lineHeight = 0,
                 bool uppercase = false)
{
    SchoolNameRequest request;
    request.name = m.schoolName;
    request.style = style(color, startSize, weight, letterSpacing, lineHeight);
    request.align = align;
    request.uppercase = uppercase;
    const SchoolNameFit fit = autoFitSchoolName(request, width);
    Group g;
    g.add(textItem(QStringLiteral("school"), fit.block, fit.style, align));
    g.width = width;
    g.height = fit.block.height;
    return g;
}

// The header row of the classic and result layouts: logo and school name at the left, the
// certificate number and issue date at the right.
Group pdfHeader(const CertificateModel &m, const CertificateTheme &theme, qreal width)
{
    const bool blue = m.design == u"Corporate Blue";
    PlacedItem logo = logoItem(m, theme, 43, 21.5);
    logo.stroke = blue ? kWhite : theme.accent;
    logo.strokeWidth = 1.2;
    logo.ellipse = true;

    Column name(m.landscape() ? 420 : 260);
    name.add(schoolName(m, blue ? kWhite : theme.primary, 15, name.width));
    name.space(2);
    name.add(text(QStringLiteral("header.official"), QStringLiteral("OFFICIAL SCHOOL CERTIFICATE"),
                  style(blue ? argb(0xFFD8E6F2) : theme.muted, 7.5, 400, 1.0), name.width));
    const Group left = name.done();

    const PaintedTextStyle right = style(theme.muted, 7.5, 400, 0, 1.6);
    const QString lines = QStringLiteral("Certificate No: ") + field(m, "certificate_no") + u'\n'
        + QStringLiteral("Issue Date: ") + m.issueDateText();
    const qreal rightRoom = std::max<qreal>(0, width - 43 - 12 - name.width - 12);
    qreal natural = 0;
    for (const QString &line : lines.split(u'\n'))
        natural = std::max(natural, textWidth(line, right));
    const Group info = text(QStringLiteral("header.info"), lines, right, std::min(rightRoom, std::ceil(natural) + 1),
                            {2, true}, TextAlign::end);

    Group row;
    row.width = width;
    row.height = std::max({43.0, left.height, info.height});
    logo.rect.moveTop((row.height - 43) / 2);
    row.add(logo);
    row.place(left, 43 + 12, (row.height - left.height) / 2);
    row.place(info, width - info.width, (row.height - info.height) / 2);
    return row;
}

// Five label and value pairs in rows of three equal cells.
Group studentGrid(const CertificateModel &m, const CertificateTheme &theme, qreal width)
{
    const std::pair<const char *, const char *> pairs[] = {
        {"Class", "class"}, {"Roll No.", "roll"}, {"Date of Birth", "dob"},
        {"Father's Name", "father"}, {"Mother's Name", "mother"}, {"", ""}};
    const qreal cell = width / 3;
    Group g;
    g.width = width;
    qreal y = 0;
    for (int row = 0; row < 2; ++row) {
        qreal rowHeight = 0;
        for (int col = 0; col < 3; ++col) {
            const auto &[label, key] = pairs[row * 3 + col];
            QString value = *key ? field(m, key) : QString();
            if (value.isEmpty())
                value = QStringLiteral("-");
            Column c(cell - 16);
            c.add(text(QStringLiteral("grid.label"), QString::fromLatin1(label).toUpper(), style(theme.muted, 7, 400, 0.5),
                       c.width));
            c.space(1);
            c.add(text(QStringLiteral("grid.value"), value, style(theme.text, 8.4, 900), c.width));
            const Group done = c.done();
            g.place(done, col * cell, y);
            rowHeight = std::max(rowHeight, done.height);
        }
        y += rowHeight + 6;
    }
    g.height = y;
    return g;
}

// The footer: the left text (each of its lines on one line) and the signature column.
Group footer(const CertificateModel &m, const CertificateTheme &theme, qreal width, const QString &leftText,
             qreal columnWidth)
{
    const bool result = m.resultKind();
    Column left(std::max<qreal>(0, width - columnWidth - 16));
    for (const QString &line : leftText.split(u'\n'))
        left.add(text(QStringLiteral("footer.left"), line, style(theme.muted, result ? 7 : 8), left.width));
    const Group leftGroup = left.done();

    Column col(columnWidth);
    if (!m.signature.isNull()) {
        Group box;
        box.width = columnWidth;
        box.height = 34;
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
    Group rule;
    rule.width = columnWidth;
    rule.height = 1;
    rule.add(shape(QStringLiteral("footer.rule"), QRectF(0, 0, columnWidth, 1), theme.primary));
    col.add(rule);
    col.space(result ? 4 : 5);
    QString principal = field(m, "principal");
    if (principal.isEmpty())
        principal = QStringLiteral("Principal");
    col.add(text(QStringLiteral("footer.principal"), principal, style(theme.primary, result ? 8.6 : 9, 900), columnWidth,
                 {1, true}, TextAlign::center));
    col.add(text(QStringLiteral("footer.title"), QStringLiteral("Principal"), style(theme.muted, 7), columnWidth,
                 {1, true}, TextAlign::center));
    const Group colGroup = col.done();

    Group row;
    row.width = width;
    row.height = std::max(leftGroup.height, colGroup.height);
    row.place(leftGroup, 0, row.height - leftGroup.height);
    row.place(colGroup, width - columnWidth, row.height - colGroup.height);
    return row;
}

// The student line of the imported layouts; empty (no height) when no part is filled.
Group compactStudentInfo(const CertificateModel &m, const CertificateTheme &theme, qreal width, bool alignLeft)
{
    QStringList parts;
    const std::pair<const char *, const char *> pieces[] = {
        {"Class: ", "class"}, {"Roll No: ", "roll"}, {"DOB: ", "dob"}, {"Father: ", "father"}};
    for (const auto &[label, key] : pieces) {
        const QString value = field(m, key);
        if (!value.isEmpty())
            parts.append(QString::fromLatin1(label) + value);
    }
    if (parts.isEmpty())
        return Group{{}, width, 0};
    return text(QStringLiteral("compact"), parts.join(QStringLiteral("   |   ")), style(theme.muted, 10, 800), width,
                {2, true}, alignLeft ? TextAlign::start : TextAlign::center);
}

// A name over a rule: the box at least minWidth wide (wider when the name needs it).
Group nameWithRule(const QString &name, const PaintedTextStyle &s, qreal minWidth, qreal maxWidth, qreal gap, qreal rule,
                   const QColor &ruleColor, TextAlign align)
{
    const qreal boxWidth = std::min(maxWidth, std::max(minWidth, std::ceil(textWidth(name, s)) + 1));
    Group g = text(QStringLiteral("name"), name, s, boxWidth, {1, true}, align);
    g.add(shape(QStringLiteral("name.rule"), QRectF(0, g.height + gap, boxWidth, rule), ruleColor));
    g.height += gap + rule;
    return g;
}

// Places the footer at the bottom of a column of height, or straight under the content when
// the content is taller (it then runs past the bottom and is cut).
Group withFooter(Column &column, const Group &foot, qreal height)
{
    const qreal top = std::max(column.y, height - foot.height);
    column.g.place(foot, 0, top);
    Group g = column.done();
    g.height = std::max(top + foot.height, height);
    return g;
}

Group classicLayout(const CertificateModel &m, const CertificateTheme &theme, const QSizeF &area)
{
    const bool emerald = m.design == u"Premium Emerald";
    const bool land = m.landscape();
    const qreal w = area.width();
    Column c(w);
    c.add(pdfHeader(m, theme, w));
    c.space(24);
    c.add(text(QStringLiteral("kind"), m.kind.toUpper(), style(theme.accent, 10, 900, 3), w, {1, true}, TextAlign::center));
    c.space(8);
    c.add(text(QStringLiteral("title"), displayCertificateTitle(m.kind), style(emerald ? kEmeraldTitle : theme.primary, 31, 900),
               w, {1, true}, TextAlign::center));
    c.space(18);
    c.add(text(QStringLiteral("lead"), QStringLiteral("This certificate is presented to"),
               style(theme.muted, 12, 400, 0, 0, true), w, {1, true}, TextAlign::center));
    c.space(8);
    c.add(nameWithRule(pageStudentName(m), style(emerald ? theme.accent : theme.primary, 27, 900), 320, w, 6, 1.8,
                       theme.accent, TextAlign::center),
          TextAlign::center);
    c.space(14);
    c.add(studentGrid(m, theme, w));
    c.space(16);
    {
        const qreal boxHeight = land ? 92 : 180;
        Group body = text(QStringLiteral("body"), displayCertificateBody(m), style(theme.text, land ? 13 : 12, 400, 0, 1.55),
                          std::max<qreal>(0, w - 140), {land ? 4 : 7, false}, TextAlign::center);
        Group box;
        box.width = w;
        box.height = boxHeight;
        box.place(body, 70, 0);
        c.add(box);
    }
    const QString remarks = field(m, "remarks");
    if (!remarks.isEmpty()) {
        c.space(14);
        const PaintedTextStyle s = style(theme.muted, 9, 400, 0, 0, true);
        const QString line = QStringLiteral("Remarks: ") + remarks;
        const qreal inner = std::min<qreal>(560, w) - 2 * 8.6;
        const Group t = fittedText(QStringLiteral("remarks"), line, s, inner, {2, true}, TextAlign::center);
        Group box;
        box.width = t.width + 2 * 8.6;
        box.height = t.height + 2 * 8.6;
        box.add(outlined(QStringLiteral("remarks.box"), QRectF(0, 0, box.width, box.height), theme.panel, theme.line, 0.6, 5));
        box.place(t, 8.6, 8.6);
        c.add(box, TextAlign::center);
    }
    const Group foot = footer(m, theme, w,
                              QStringLiteral("Certificate No: ") + field(m, "certificate_no") + QStringLiteral(" | ")
                                  + m.issueDateText(),
                              150);
    return withFooter(c, foot, area.height());
}

Group triangleLayout(const CertificateModel &m, const CertificateTheme &theme, const QSizeF &area)
{
    const qreal w = area.width();
    Column c(w);
    {
        Group row;
        row.width = w;
        PlacedItem logo = logoItem(m, theme, 58, 10);
        row.add(logo);
        const Group name = schoolName(m, kWhite, 17, 280, TextAlign::start, 900, 0, 1.1);
        row.place(name, 58 + 12, 0);
        const Group official = text(QStringLiteral("header.official"), QStringLiteral("OFFICIAL SCHOOL CERTIFICATE"),
                                    style(theme.muted, 9), 210, {1, true}, TextAlign::end);
        row.place(official, w - 210, 0);
        row.height = std::max({58.0, name.height, official.height});
        c.add(row);
    }
    c.space(42);
    c.add(text(QStringLiteral("title"), displayCertificateTitle(m.kind), style(theme.primary, 42, 900), w));
    c.space(6);
    c.add(text(QStringLiteral("kind"), m.kind.toUpper(), style(theme.accent, 12, 800, 3), w));
    c.space(34);
    c.add(text(QStringLiteral("lead"), QStringLiteral("This certificate is proudly awarded to"), style(theme.muted, 14), w));
    c.space(8);
    c.add(nameWithRule(pageStudentName(m), style(argb(0xFF111111), 36, 900), 0, w, 7, 3, theme.accent, TextAlign::start));
    c.space(14);
    c.add(compactStudentInfo(m, theme, w, true));
    c.space(26);
    c.add(text(QStringLiteral("body"), displayCertificateBody(m), style(theme.text, 14, 400, 0, 1.8), std::min<qreal>(560, w),
               {4, true}, TextAlign::center));
    const Group foot = footer(m, theme, w,
                              QStringLiteral("Certificate No: ") + field(m, "certificate_no") + u'\n'
                                  + QStringLiteral("Date: ") + m.issueDateText(),
                              160);
    return withFooter(c, foot, area.height());
}

// "Kids Colorful", "Sports Achievement" and "Elegant Award": one centred column.
Group centredImportedLayout(const CertificateModel &m, const CertificateTheme &theme, const QSizeF &area)
{
    const bool kids = m.design == u"Kids Colorful";
    const bool sports = m.design == u"Sports Achievement";
    const qreal w = area.width();
    const auto centre = TextAlign::center;
    Column c(w);
    if (kids) {
        PlacedItem logo = logoItem(m, theme, 76, 38);
        c.add(Group{{logo}, 76, 76}, centre);
    } else if (sports) {
        PlacedItem trophy;
        trophy.kind = PlacedItem::Kind::icon;
        trophy.role = QStringLiteral("trophy");
        trophy.rect = QRectF(0, 0, 56, 56);
        trophy.icon = icons::featherName(kTrophy);
        trophy.iconColor = argb(0xFFD4AF37);
        c.add(Group{{trophy}, 56, 56}, centre);
        c.space(8);
    } else {
        c.space(8);
    }
    if (kids) {
        c.add(schoolName(m, theme.primary, 20, w, centre));
        c.space(26);
    } else if (sports) {
        c.add(schoolName(m, theme.primary, 18, w, centre, 900, 1));
        c.space(24);
    } else {
        c.add(schoolName(m, theme.muted, 18, w, centre, 500, 5, 0, true));
        c.space(8);
        c.add(Group{{shape(QStringLiteral("school.bar"), QRectF(0, 0, 130, 2), theme.line)}, 130, 2}, centre);
        c.space(54);
    }
    if (kids) {
        Group title = text(QStringLiteral("title"), displayCertificateTitle(m.kind), style(argb(0xFF4ECDC4), 43, 900, 1), w,
                           {1, true}, centre);
        title.items.first().shadow = argb(0xFFFFD166);
        title.items.first().shadowOffset = QPointF(2, 2);
        c.add(title);
    } else if (sports) {
        c.add(text(QStringLiteral("title"), displayCertificateTitle(m.kind).toUpper(), style(theme.primary, 38, 900, 1), w,
                   {1, true}, centre));
    } else {
        c.add(text(QStringLiteral("title"), QStringLiteral("CERTIFICATE"), style(theme.primary, 54, 900, 6), w, {1, true},
                   centre));
        c.add(text(QStringLiteral("title.sub"), QStringLiteral("OF ACHIEVEMENT"), style(theme.muted, 19, 400, 8), w,
                   {1, true}, centre));
    }
    c.space(10);
    if (kids || sports) {
        c.add(text(QStringLiteral("kind"), m.kind.toUpper(), style(theme.accent, 12, 900, kids ? 1 : 4), w, {1, true}, centre));
    } else {
        const PaintedTextStyle s = style(theme.primary, 13, 900, 4);
        const Group label = fittedText(QStringLiteral("kind"), QStringLiteral("BEST AWARD"), s, w - 63);
        Group pill;
        pill.width = label.width + 2 * 31.5;
        pill.height = label.height + 2 * 8.5;
        pill.add(outlined(QStringLiteral("kind.pill"), QRectF(0, 0, pill.width, pill.height), theme.panel, theme.line, 1.5, 40));
        pill.place(label, 31.5, 8.5);
        c.add(pill, centre);
    }
    c.space(kids ? 22 : 18);
    const QString lead = sports ? QStringLiteral("Awarded with pride to") : QStringLiteral("This certificate is presented to");
    c.add(text(QStringLiteral("lead"), lead, kids || sports ? style(theme.muted, 14) : style(theme.muted, 11, 400, 4), w,
               {1, true}, centre));
    c.space(8);
    const QColor nameColor = kids ? argb(0xFFFF6B6B) : theme.primary;
    c.add(text(QStringLiteral("name"), pageStudentName(m), style(nameColor, kids || sports ? 36 : 42, 900), w, {1, true},
               centre));
    c.space(10);
    c.add(compactStudentInfo(m, theme, w, false));
    c.space(18);
    const PaintedTextStyle body = kids ? style(theme.text, 14, 400, 0, 1.65)
        : sports               ? style(theme.text, 14, 400, 0, 1.75)
                               : style(theme.text, 11, 400, 0, 1.75);
    c.add(text(QStringLiteral("body"), displayCertificateBody(m), body, std::min<qreal>(560, w), {kids || sports ? 4 : 3, true},
               centre),
          centre);
    const Group foot = footer(m, theme, w,
                              field(m, "certificate_no") + QStringLiteral(" | ") + m.issueDateText(), 160);
    return withFooter(c, foot, area.height());
}

Group importedLayout(const CertificateModel &m, const CertificateTheme &theme, const QSizeF &area)
{
    if (m.design == u"Corporate Blue Triangle")
        return triangleLayout(m, theme, area);
    if (m.design != u"Kids Colorful")
        return centredImportedLayout(m, theme, area);
    // The rounded panel over the whole content area, stars under the column.
    constexpr qreal border = 6;
    constexpr qreal inset = border + 28;
    Group g;
    g.width = area.width();
    g.height = area.height();
    g.add(outlined(QStringLiteral("kids.panel"), QRectF(QPointF(0, 0), area), argb(0xFFFFFDF5), theme.accent, border, 42));
    const QSizeF inner(std::max<qreal>(0, area.width() - 2 * inset), std::max<qreal>(0, area.height() - 2 * inset));
    struct Star
    {
        quint32 color;
        qreal x, y; // negative: from the right or bottom
    };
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
    g.place(centredImportedLayout(m, theme, inner), inset, inset);
    return g;
}

Group examStrip(const CertificateModel &m, const CertificateTheme &theme, const QList<MarkRow> &rows, qreal width)
{
    constexpr qreal border = 0.5;
    const qreal padX = 10 + border;
    const qreal padY = 7 + border;
    const QString average = field(m, "class_average");
    const std::pair<const char *, QString> columns[] = {
        {"Session", field(m, "session")},
        {"Exam", field(m, "exam_name")},
        {"Class Rank", field(m, "class_rank")},
        {"Class Avg.", average.isEmpty() ? QString() : average + u'%'},
        {"Percentile", studentPercentile(rows, average)},
    };
    const qreal colWidth = std::max<qreal>(0, (width - 2 * padX) / 5);
    Group g;
    g.width = width;
    qreal inner = 0;
    Group cells;
    for (int i = 0; i < 5; ++i) {
        Column c(colWidth);
        c.add(text(QStringLiteral("strip.label"), QString::fromLatin1(columns[i].first).toUpper(), style(theme.muted, 6.6),
                   colWidth));
        c.space(1);
        QString value = columns[i].second.trimmed();
        if (value.isEmpty())
            value = QStringLiteral("-");
        c.add(text(QStringLiteral("strip.value"), value, style(theme.primary, 7.8, 900), colWidth));
        const Group done = c.done();
        cells.place(done, padX + i * colWidth, padY);
        inner = std::max(inner, done.height);
    }
    g.height = inner + 2 * padY;
    g.add(outlined(QStringLiteral("strip"), QRectF(0, 0, width, g.height), theme.panel, theme.line, border, 5));
    g.place(cells, 0, 0);
    return g;
}

Group marksTable(const CertificateModel &m, const CertificateTheme &theme, const QList<MarkRow> &rows, qreal width)
{
    const bool land = m.landscape();
    const qreal pad = land ? 7 : 5;
    const qreal size = land ? 10 : 8.4;
    constexpr qreal grid = 0.7;
    const qreal shares[] = {22, 9, 9, 9, 8};
    const qreal total = 57;
    QList<qreal> widths;
    for (qreal s : shares)
        widths.append(width * s / total);

    Group g;
    g.width = width;
    qreal y = 0;
    auto addRow = [&](const QStringList &cells, bool header) {
        qreal x = 0;
        Group row;
        qreal height = 0;
        for (int i = 0; i < cells.size(); ++i) {
            QColor color = header ? kWhite : theme.text;
            if (!header && i == 3)
                color = theme.muted;
            const QString content = cells[i].isEmpty() ? QStringLiteral("-") : cells[i];
            const TextAlign align = i == 0 ? TextAlign::start : TextAlign::center;
            const Group cell = text(header ? QStringLiteral("marks.header") : i == 0 ? QStringLiteral("marks.subject")
                                                                                     : QStringLiteral("marks.cell"),
                                    content, style(color, size, header ? 900 : 700), std::max<qreal>(0, widths[i] - 2 * pad),
                                    {1, true}, align);
            row.place(cell, x + pad, pad);
            height = std::max(height, cell.height + 2 * pad);
            x += widths[i];
        }
        if (header)
            g.add(shape(QStringLiteral("marks.headerFill"), QRectF(0, y, width, height), theme.primary));
        g.place(row, 0, y);
        // Every cell closed: its right and bottom lines.
        x = 0;
        for (qreal cw : widths) {
            x += cw;
            g.add(shape(QStringLiteral("marks.grid"), QRectF(x - grid, y, grid, height), theme.line));
        }
        g.add(shape(QStringLiteral("marks.grid"), QRectF(0, y + height - grid, width, grid), theme.line));
        y += height;
    };
    addRow({QStringLiteral("Subject"), QStringLiteral("Max"), QStringLiteral("Obtained"), QStringLiteral("Percent"),
            QStringLiteral("Grade")},
           true);
    for (const MarkRow &r : rows) {
        const QString subject = r.subject.trimmed();
        if (subject.isEmpty())
            continue;
        const double percent = rowPercentage(r);
        addRow({subject, formatMarkNumber(maxMarks(r)), formatMarkNumber(obtainedMarks(r)),
                std::isfinite(percent) ? rowPercentText(percent) : QStringLiteral("-"), gradeFor(percent)},
               false);
    }
    // The table's own top and left lines.
    g.add(shape(QStringLiteral("marks.grid"), QRectF(0, 0, width, grid), theme.line));
    g.add(shape(QStringLiteral("marks.grid"), QRectF(0, 0, grid, y), theme.line));
    g.height = y;
    return g;
}

Group summaryBoxes(const CertificateTheme &theme, const QList<MarkRow> &rows, qreal width)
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
    const qreal boxWidth = std::max<qreal>(0, width / 4 - margin);
    Group g;
    g.width = width;
    for (int i = 0; i < 4; ++i) {
        Column c(std::max<qreal>(0, boxWidth - 2 * border));
        c.add(text(QStringLiteral("summary.label"), QString::fromLatin1(boxes[i].first).toUpper(),
                   style(theme.muted, 6.6, 400, 0.5), c.width, {1, true}, TextAlign::center));
        c.space(2);
        c.add(text(QStringLiteral("summary.value"), boxes[i].second, style(theme.primary, 11, 900), c.width, {1, true},
                   TextAlign::center));
        const Group inner = c.done();
        const qreal height = inner.height + 2 * (7 + border);
        const qreal x = i * (boxWidth + margin);
        g.add(outlined(QStringLiteral("summary"), QRectF(x, 0, boxWidth, height), theme.panel, theme.line, border, 5));
        g.place(inner, x + border, 7 + border);
        g.height = std::max(g.height, height);
    }
    return g;
}

Group resultLayout(const CertificateModel &m, const CertificateTheme &theme, const QSizeF &area)
{
    const bool emerald = m.design == u"Premium Emerald";
    const qreal w = area.width();
    const auto centre = TextAlign::center;
    const QList<MarkRow> &rows = m.markRows;
    Column c(w);
    c.add(pdfHeader(m, theme, w));
    c.space(8);
    c.add(text(QStringLiteral("kind"), m.kind.toUpper(), style(theme.accent, 9, 900, 3), w, {1, true}, centre));
    c.space(3);
    c.add(text(QStringLiteral("title"), resultCertificateTitle(m.design), style(emerald ? kEmeraldTitle : theme.primary, 25, 900),
               w, {1, true}, centre));
    c.space(7);
    c.add(text(QStringLiteral("lead"), QStringLiteral("This is to certify that"), style(theme.muted, 9.5, 400, 0, 0, true), w,
               {1, true}, centre));
    c.space(2);
    c.add(nameWithRule(pageStudentName(m), style(emerald ? theme.accent : theme.primary, 20, 900), 250, w, 4, 1.5, theme.accent,
                       centre),
          centre);
    c.space(9);
    c.add(studentGrid(m, theme, w));
    c.space(7);
    c.add(examStrip(m, theme, rows, w));
    const QString body = field(m, "body");
    if (!body.isEmpty()) {
        c.space(7);
        c.add(text(QStringLiteral("body"), body, style(theme.text, 8.6, 400, 0, 1.35), w, {m.landscape() ? 3 : 5, false},
                   TextAlign::justify));
    }
    c.space(7);
    c.add(marksTable(m, theme, rows, w));
    c.space(7);
    c.add(summaryBoxes(theme, rows, w));
    const QString remarks = field(m, "remarks");
    if (!remarks.isEmpty()) {
        c.space(5);
        c.add(text(QStringLiteral("remarks"), QStringLiteral("Remarks: ") + remarks, style(theme.muted, 8, 400, 0, 0, true), w));
    }
    const Group foot = footer(m, theme, w, m.schoolName + QStringLiteral(" | ") + m.issueDateText(), 142);
    return withFooter(c, foot, area.height());
}

QList<PlacedItem> overlayItems(const QList<PageOverlay> &overlays)
{
    QList<PlacedItem> items;
    for (const PageOverlay &o : overlays) {
        switch (o.kind) {
        case PageOverlay::Kind::block: {
            PlacedItem item = shape(QStringLiteral("overlay"), o.rect, o.color);
            item.angle = o.angle;
            items.append(item);
            break;
        }
        case PageOverlay::Kind::frame:
            items.append(outlined(QStringLiteral("overlay.frame"), o.rect, Qt::transparent, o.color, o.lineWidth, 0));
            break;
        case PageOverlay::Kind::corner: {
            const QRectF r = o.rect;
            const qreal t = o.lineWidth;
            const qreal y = o.top ? r.top() : r.bottom() - t;
            const qreal x = o.left ? r.left() : r.right() - t;
            items.append(shape(QStringLiteral("overlay.corner"), QRectF(r.left(), y, r.width(), t), o.color));
            items.append(shape(QStringLiteral("overlay.corner"), QRectF(x, r.top(), t, r.height()), o.color));
            break;
        }
        case PageOverlay::Kind::seal: {
            PlacedItem ring = outlined(QStringLiteral("overlay.seal"), o.rect, o.color, argb(0xFFB8A68B), o.lineWidth, 0);
            ring.ellipse = true;
            items.append(ring);
            const PaintedTextStyle s = style(argb(0xFF4A3F32), 30, 900);
            PlacedItem star = textItem(QStringLiteral("overlay.seal.mark"), layoutText(QStringLiteral("*"), s, o.rect.width()),
                                       s, TextAlign::center);
            star.rect = QRectF(o.rect.left(), o.rect.center().y() - star.block.height / 2, o.rect.width(),
                               star.block.height);
            items.append(star);
            break;
        }
        }
    }
    return items;
}

QPainterPath roundedPath(const QRectF &rect, qreal radius, bool ellipse)
{
    QPainterPath path;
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
    const QPainterPath outer = roundedPath(rect, item.radius, item.ellipse);
    if (item.gradient.size() > 1) {
        QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
        for (int i = 0; i < item.gradient.size(); ++i)
            gradient.setColorAt(qreal(i) / (item.gradient.size() - 1), item.gradient[i]);
        p.fillPath(outer, gradient);
    } else if (item.fill.isValid() && item.fill.alpha() > 0) {
        p.fillPath(outer, item.fill);
    }
    if (item.strokeWidth > 0 && item.stroke.isValid()) {
        const qreal half = item.strokeWidth / 2;
        const QRectF inner = rect.adjusted(half, half, -half, -half);
        QPen pen(item.stroke, item.strokeWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        p.strokePath(roundedPath(inner, std::max<qreal>(0, item.radius - half), item.ellipse), pen);
    }
}

void paintLogo(QPainter &p, const PlacedItem &item)
{
    p.save();
    const QPainterPath clip = roundedPath(item.rect, item.radius, item.ellipse);
    p.fillPath(clip, item.fill);
    p.setClipPath(clip, Qt::IntersectClip);
    if (!item.image.isNull()) {
        const QSizeF scaled = QSizeF(item.image.size()).scaled(item.rect.size(), Qt::KeepAspectRatioByExpanding);
        p.drawImage(QRectF(item.rect.center().x() - scaled.width() / 2, item.rect.center().y() - scaled.height() / 2,
                           scaled.width(), scaled.height()),
                    item.image);
    } else {
        const qreal side = item.rect.width() * 0.46;
        icons::paintIcon(p, item.icon, item.iconColor,
                         QRectF(item.rect.center().x() - side / 2, item.rect.center().y() - side / 2, side, side));
    }
    p.restore();
    if (item.strokeWidth > 0) {
        PlacedItem ring = item;
        ring.fill = Qt::transparent;
        paintShape(p, ring, item.rect);
    }
}

void paintItem(QPainter &p, const PlacedItem &item)
{
    switch (item.kind) {
    case PlacedItem::Kind::shape:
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
        if (item.shadow.isValid()) {
            PaintedTextStyle shadow = item.style;
            shadow.color = item.shadow;
            paintTextBlock(p, item.block, shadow, item.rect.topLeft() + item.shadowOffset, item.align);
        }
        paintTextBlock(p, item.block, item.style, item.rect.topLeft(), item.align);
        break;
    case PlacedItem::Kind::image:
        p.drawImage(item.rect, item.image);
        break;
    case PlacedItem::Kind::logo:
        paintLogo(p, item);
        break;
    case PlacedItem::Kind::icon:
        icons::paintIcon(p, item.icon, item.iconColor, item.rect, item.filledIcon);
        break;
    }
}

} // namespace

QList<PlacedItem> CertificatePage::items(const QString &role) const
{
    QList<PlacedItem> found;
    for (const PlacedItem &item : content) {
        if (item.role == role)
            found.append(item);
    }
    return found;
}

QStringList CertificatePage::texts(const QString &role) const
{
    QStringList found;
    for (const PlacedItem &item : items(role))
        found.append(item.block.lines.join(u'\n'));
    return found;
}

CertificatePage layoutCertificatePage(const CertificateModel &model)
{
    loadDocumentFonts();
    CertificatePage page;
    page.size = model.pageSize();
    const qreal inset = contentInset(model.design);
    page.contentArea = QRectF(QPointF(0, 0), page.size).adjusted(inset, inset, -inset, -inset);

    const PageDecoration decoration = pageDecoration(model.design);
    PlacedItem sheet = outlined(QStringLiteral("page"), QRectF(QPointF(0, 0), page.size), decoration.fill,
                                decoration.borderColor, decoration.borderWidth, decoration.radius);
    sheet.gradient = decoration.gradient;
    page.page.append(sheet);

    const QSizeF area = page.contentArea.size();
    const CertificateTheme theme = certificateTheme(model.design);
    Group content;
    content.items = overlayItems(pageOverlays(model.design, area));
    if (model.resultKind())
        content.place(resultLayout(model, theme, area), 0, 0);
    else if (isImportedDesign(model.design))
        content.place(importedLayout(model, theme, area), 0, 0);
    else
        content.place(classicLayout(model, theme, area), 0, 0);
    for (PlacedItem &item : content.items)
        item.rect.translate(page.contentArea.topLeft());
    page.content = std::move(content.items);
    return page;
}

void paintCertificatePage(QPainter &painter, const CertificatePage &page)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (const PlacedItem &item : page.page)
        paintItem(painter, item);
    painter.setClipRect(page.contentArea, Qt::IntersectClip);
    for (const PlacedItem &item : page.content)
        paintItem(painter, item);
    painter.restore();
}

QImage renderCertificate(const CertificateModel &model, qreal ratio)
{
    const CertificatePage page = layoutCertificatePage(model);
    const QSize pixels(int(std::lround(page.size.width() * ratio)), int(std::lround(page.size.height() * ratio)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(ratio);
    QPainter painter(&image);
    paintCertificatePage(painter, page);
    painter.end();
    return image;
}

} // namespace qb::documents
