/*
 * Composes one picture from cached and freshly drawn layers: the front's blurred shadow, the
 * ground box, the design's pattern, the front's contents and the back side. The design's name
 * picks a row of colours in a fixed table and also the branches that lay out the front and its
 * pattern. Text is wrapped first and placed by its measured height, so most positions below the
 * photo depend on what stands above them. Fitted school names and blurred shadows stay in
 * function-local statics for the life of the process, without a lock, so cards are to be drawn one
 * at a time. The fonts have to be registered before the first text is measured, because those
 * measurements are kept.
 */
#pragma once
// A student's ID card drawn by hand with QPainter, QTextLayout and QImage only (the floors' text
// and shapes of document_floor.h), as a program of its own would draw the same picture: the
// portrait front of each of the ten designs (its shapes, the school name shrunk until it fits,
// the logo, the photo frame, the name, the details table or rows, the pill, the soft shadow
// under the front) and the back side beside it, at ratio 3. Nothing here includes or calls the
// app; the benchmarks compare its pictures with the app's, pixel for pixel. Students only, with
// a photo and a logo, in the light theme: what the class packs of the benchmarks hold.

#include "document_floor.h"

#include <QFontDatabase>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace qb::bench {

// Blank strings are allowed: the drawing code trims each text and puts a dash, a placeholder or
// nothing in its place, depending on the field and the design.
struct PlainStudent
{
    // Must equal a name in kDesigns letter for letter, case included; any other value gives the
    // first design there.
    QString design;
    QString school;
    QString address;
    QString schoolPhone;
    QString parentPhone;
    QString name;
    QString className;
    QString section;
    QString father;
    QString mother;
    QString birthDate;
    QImage photo;
    QImage logo;
};

namespace plain {

// Takes 0xAARRGGBB and keeps the alpha byte, which QColor's own constructor from a QRgb would
// ignore: 0x22000000 is black at alpha 34 of 255.
inline QColor rgba(quint32 value)
{
    return QColor::fromRgba(value);
}

// Replaces the alpha rather than multiplying it, so a colour that was already translucent does not
// get fainter still.
inline QColor faded(QColor colour, qreal alpha)
{
    colour.setAlphaF(float(alpha));
    return colour;
}

// Inter from the system's fonts folder when the font database lacks some of its faces.
inline void ensureInter()
{
    // The lambda runs once per process, on the first call; later calls only pass the initialised
    // static.
    static const bool done = [] {
        // 18 is the nine weights below, each upright and italic. With fewer styles known, all the
        // files are added.
        if (QFontDatabase::styles(QStringLiteral("Inter")).size() >= 18)
            return true;
        const char *faces[] = {"Thin", "ExtraLight", "Light", "Regular", "Medium", "SemiBold", "Bold", "ExtraBold", "Black"};
        for (const char *face : faces) {
            const QString base = QStringLiteral("/usr/share/fonts/opentype/inter/Inter-") + QLatin1String(face);
            QFontDatabase::addApplicationFont(base + QStringLiteral(".otf"));
            // The italic of the regular weight is named Inter-Italic.otf, not
            // Inter-RegularItalic.otf, so that one face drops its own name from the path.
            QFontDatabase::addApplicationFont((face == QLatin1String("Regular") ? QStringLiteral("/usr/share/fonts/opentype/inter/Inter-")
                                                                                 : base)
                                              + QStringLiteral("Italic.otf"));
        }
        return true;
    }();
    // The variable exists only for the side effect of its initialiser.
    Q_UNUSED(done);
}

// A text broken into lines of a width, with the face it is drawn in and its widest line.
struct Paragraph : FloorText
{
    // Kept with the lines so that drawing uses the very style they were measured in.
    FloorStyle face;
    qreal widest = 0;
};

// With the default of one line, a text too long for width comes back marked as cut, which is what
// fitSchool tests for.
inline Paragraph wrap(const QString &text, const FloorStyle &face, qreal width, int maxLines = 1)
{
    Paragraph para;
    // Assigns only the FloorText part of the paragraph; face and widest are not touched by it and
    // are filled in below.
    static_cast<FloorText &>(para) = floorWrap(text, face, width, maxLines);
    para.face = face;
    // A paragraph without lines keeps widest at 0.
    for (const qreal w : para.widths)
        para.widest = std::max(para.widest, w);
    return para;
}

// A one-line text as wide as it needs, up to maxWidth.
inline Paragraph snug(const QString &text, const FloorStyle &face, qreal maxWidth)
{
    return wrap(text, face, std::min(maxWidth, floorNaturalWidth(text, face)));
}

// An invalid colour, the default, keeps the paragraph's own. A valid one recolours a copy of the
// style, so the same layout can be drawn again as a shadow without being wrapped anew.
inline void drawParagraph(QPainter &p, const Paragraph &para, QPointF at, bool centred, const QColor &colour = {})
{
    FloorStyle face = para.face;
    if (colour.isValid())
        face.color = colour;
    floorDrawText(p, para, face, at, centred ? FloorAlign::centre : FloorAlign::left);
}

// The school name: five words or more may take two lines, broken near the middle when it does
// not fit on one; the size goes down by halves until it fits.
inline Paragraph fitSchool(QString name, FloorStyle face, qreal width, bool upper)
{
    // Capitals are wider, so the change comes before anything is measured.
    if (upper)
        name = name.toUpper();
    // Overrides the weight the caller passed. fittedSchool relies on this when it leaves the
    // weight out of its key.
    face.weight = 900;
    const QStringList words = name.simplified().split(u' ', Qt::SkipEmptyParts);
    const int lines = words.size() > 4 ? 2 : 1;
    const auto fits = [width](const Paragraph &para) { return !para.cut && para.widest <= width; };
    // The break is put in only if the name overflows one line at the starting size; a long name
    // that fits stays as it is.
    if (lines == 2 && !fits(wrap(name, face, width))) {
        // Half the characters, rounded up. "Saint Mary High School of Arts" has 30, so the target
        // is 15: "Saint Mary High" is exactly 15 and stays, adding "School" would make 22, and the
        // second line becomes "School of Arts".
        const int target = int(std::ceil(name.size() / 2.0));
        QString first;
        int used = 0;
        for (; used < words.size(); ++used) {
            const QString longer = first.isEmpty() ? words[used] : first + u' ' + words[used];
            // The first word is taken even when it is longer than the target, so the first line is
            // never left empty.
            if (!first.isEmpty() && longer.size() > target)
                break;
            first = longer;
        }
        name = first + u'\n' + words.mid(used).join(u' ');
    }
    // Each step wraps the whole name again. From size 19 down to 3.5 that can be 32 attempts, the
    // work fittedSchool saves for the next cards.
    for (; face.size > 3; face.size -= 0.5) {
        const Paragraph para = wrap(name, face, width, lines);
        if (fits(para))
            return para;
    }
    // Size 3 is the floor: the result is returned whether or not it fits, so a caller may still
    // get a cut name.
    face.size = 3;
    return wrap(name, face, width, lines);
}

// Every card of a class shows the same school: its name is fitted once per box and face.
inline Paragraph fittedSchool(const QString &name, const FloorStyle &face, qreal width, bool upper = false)
{
    // Grows by one entry for each new combination and is never emptied.
    static QHash<QString, Paragraph> fitted;
    // The key leaves out the colour, put back on the copy below, and the weight, which fitSchool
    // sets itself. Any other style property a caller starts to vary has to be added here, or it
    // would get another style's layout.
    const QString key = QStringLiteral("%1|%2|%3|%4").arg(name).arg(face.size).arg(width).arg(upper);
    auto found = fitted.find(key);
    if (found == fitted.end())
        found = fitted.insert(key, fitSchool(name, face, width, upper));
    // A copy, so that setting the colour does not change the cached entry.
    Paragraph para = *found;
    para.face.color = face.color;
    return para;
}

// Rounded top corners of radii (rx, ry), shrunk together when the two would overlap.
inline QPainterPath roundedTop(qreal w, qreal h, qreal rx, qreal ry)
{
    // Both radii shrink by one factor, so the corner keeps its shape. For a width of 250, a height
    // of 74 and radii 130 and 46, the factor is 250 / 260, giving about 125 and 44.2: the two arcs
    // meet in the middle of the top edge. Radii of 0 skip the division.
    const qreal k = std::min({1.0, rx > 0 ? w / (2 * rx) : 1.0, ry > 0 ? h / ry : 1.0});
    rx *= k;
    ry *= k;
    QPainterPath path;
    path.moveTo(rx, 0);
    path.lineTo(w - rx, 0);
    // Qt counts angles anticlockwise from three o'clock, so 90 with a sweep of -90 runs from the
    // top of the corner down to its right side.
    path.arcTo(QRectF(w - 2 * rx, 0, 2 * rx, 2 * ry), 90, -90);
    path.lineTo(w, h);
    path.lineTo(0, h);
    path.lineTo(0, ry);
    path.arcTo(QRectF(0, 0, 2 * rx, 2 * ry), 180, -90);
    path.closeSubpath();
    return path;
}

// A line of width inside the edge of a rounded box.
inline void outline(QPainter &p, const QRectF &r, qreal radius, const QColor &colour, qreal width)
{
    floorBox(p, r, radius, QColor(), colour, width);
}

// Filled as a path, so the painter's current pen and brush play no part.
inline void ellipse(QPainter &p, const QRectF &r, const QColor &colour)
{
    QPainterPath path;
    path.addEllipse(r);
    p.fillPath(path, colour);
}

// A picture covering a rounded box (from its top centre, or its centre) over a fill: framed in
// an image of the box's device pixels, then drawn into the box.
inline void framedPicture(QPainter &p, const QRectF &r, qreal radius, const QColor &fill, const QImage &picture, bool fromTop)
{
    // The box's size in device pixels: at a scale of 3 a side of 94 gives 282. The lower limit of
    // 1 x 1 keeps the image from being null, which no painter could open.
    const QSize pixels = p.deviceTransform().mapRect(QRectF(QPointF(0, 0), r.size())).size().toSize().expandedTo(QSize(1, 1));
    QImage framed(pixels, QImage::Format_ARGB32_Premultiplied);
    framed.fill(Qt::transparent);
    {
        QPainter fp(&framed);
        fp.setRenderHints(p.renderHints());
        // The scale is worked out per axis because the pixel size was rounded to whole numbers;
        // the box then fills the image exactly both ways.
        fp.scale(pixels.width() / r.width(), pixels.height() / r.height());
        const QRectF local(QPointF(0, 0), r.size());
        const QPainterPath clip = floorRounded(local, radius);
        // The fill goes in first and shows through wherever the picture is transparent.
        fp.fillPath(clip, fill);
        fp.setClipPath(clip);
        // Scaled until both sides cover the box. A 300 x 400 picture in a box of 94 becomes 94 x
        // 125.3; from the top its lowest 31.3 are cut off, centred it starts at -15.7 and loses
        // the same above and below.
        const QSizeF covered = QSizeF(picture.size()).scaled(local.size(), Qt::KeepAspectRatioByExpanding);
        const qreal top = fromTop ? 0 : (local.height() - covered.height()) / 2;
        fp.drawImage(QRectF((local.width() - covered.width()) / 2, top, covered.width(), covered.height()), picture);
    }
    p.drawImage(r, framed);
}

// Three box blurs of radius r over the alpha of mask, grown by 3r on every side, in colour.
inline QImage blurred(const QImage &mask, int r, const QColor &colour)
{
    // Each of the three passes spreads the alpha by r, so a margin of 3r holds the whole blur.
    // Callers have to draw the result that much further up and left to line it up with the mask.
    const int m = 3 * r;
    const int w = mask.width() + 2 * m;
    const int h = mask.height() + 2 * m;
    std::vector<int> a(size_t(w) * size_t(h), 0);
    for (int y = 0; y < mask.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(mask.constScanLine(y));
        for (int x = 0; x < mask.width(); ++x)
            a[size_t(y + m) * size_t(w) + size_t(x + m)] = qAlpha(row[x]);
    }
    // Blurs one row (stride 1) or one column (stride w) in place. The running sums are taken
    // before anything is overwritten, and they make the cost independent of r.
    const auto pass = [r](int *first, int count, int stride) {
        std::vector<int> sum(size_t(count) + 1, 0);
        // sum[i] holds the total of the first i values, so a window's total is the difference of
        // two entries.
        for (int i = 0; i < count; ++i)
            sum[size_t(i) + 1] = sum[size_t(i)] + first[i * stride];
        const int span = 2 * r + 1;
        // The window is clipped at the ends but still divided by the full span, so what lies
        // outside counts as alpha 0. Adding half the span rounds to the nearest: with r = 1 the
        // values 0, 255, 0 become 85, 85, 85.
        for (int i = 0; i < count; ++i)
            first[i * stride] = (sum[size_t(std::min(count, i + r + 1))] - sum[size_t(std::max(0, i - r))] + span / 2) / span;
    };
    // Three box blurs in a row come close to a Gaussian one.
    for (int round = 0; round < 3; ++round) {
        for (int y = 0; y < h; ++y)
            pass(a.data() + size_t(y) * size_t(w), w, 1);
        for (int x = 0; x < w; ++x)
            pass(a.data() + x, h, w);
    }
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        auto *row = reinterpret_cast<QRgb *>(out.scanLine(y));
        // The blurred alpha scales the colour's own: for colour alpha 34, a mask value of 128
        // gives 34 * 128 / 255 = 17. The image format is premultiplied, so each pixel has to be
        // converted to match.
        for (int x = 0; x < w; ++x)
            row[x] = qPremultiply(qRgba(colour.red(), colour.green(), colour.blue(), colour.alpha() * a[size_t(y) * size_t(w) + size_t(x)] / 255));
    }
    return out;
}

// The soft shadow under the 242 x 384 front (corner 10), reaching 9 beyond it: blurred once at
// the picture's ratio and drawn under every card pixel for pixel.
inline const QImage &frontShadow(qreal ratio)
{
    // Built with the ratio of the first call; later calls get the same image whatever ratio they
    // pass. That holds as long as plainIdCard uses one fixed ratio.
    static const QImage shadow = [ratio] {
        QImage mask(int(242 * ratio), int(384 * ratio), QImage::Format_ARGB32_Premultiplied);
        mask.fill(Qt::transparent);
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(ratio, ratio);
        p.fillPath(floorRounded(QRectF(0, 0, 242, 384), 10), Qt::black);
        p.end();
        // At ratio 3 the radius is 9 pixels, so the image grows by 27 pixels, or 9 units, on each
        // side: from 726 x 1152 to 780 x 1206.
        QImage blurredShadow = blurred(mask, int(std::lround(3 * ratio)), rgba(0x22000000));
        // Lets drawImage place it by a point alone, at 260 x 402 units with one image pixel to one
        // device pixel.
        blurredShadow.setDevicePixelRatio(ratio);
        return blurredShadow;
    }();
    return shadow;
}

// Colours are 0xAARRGGBB. Besides these, the fronts with a layout of their own write many of their
// colours directly in their methods, so a change here does not reach them all.
struct Design
{
    const char *name;
    quint32 ground, accent, text, header; // header: the standard front's, 0 for the other fronts
    quint32 back;
};

// The first entry is also the fallback for unknown names. The names are compared again in
// Front::draw, Front::photo and drawPattern, so renaming a design means changing it there too.
constexpr Design kDesigns[] = {
    {"Classic Blue", 0xFFF8FAFC, 0xFF2563EB, 0xFF0F172A, 0xFF1D4ED8, 0xFF2563EB},
    {"Classic Blue-Orange", 0xFFFFFFFF, 0xFF1F4FA3, 0xFF1F2937, 0, 0xFF1F4FA3},
    {"Modern Rounded", 0xFFFFFDF8, 0xFFFF8A1E, 0xFF7C2D12, 0, 0xFFFF8A1E},
    {"Navy Diagonal", 0xFFFFFFFF, 0xFF122F52, 0xFF1F2937, 0, 0xFF122F52},
    {"Green Geometric", 0xFFFFFFFF, 0xFF1C6B3F, 0xFF1F2937, 0, 0xFF1C6B3F},
    {"Lanyard Blue", 0xFFFFFFFF, 0xFF1560BD, 0xFF1F2937, 0, 0xFF1560BD},
    {"Pastel Kids", 0xFFFFF8EF, 0xFFFF6F91, 0xFF4A4A4A, 0, 0xFFFF6F91},
    {"Premium Dark", 0xFF111827, 0xFFF59E0B, 0xFFF9FAFB, 0xFF7F1D1D, 0xFF7F1D1D},
    {"Emerald Modern", 0xFFF0FDF4, 0xFF047857, 0xFF064E3B, 0xFF047857, 0xFF047857},
    {"Kids Bright", 0xFFFFFBEB, 0xFFEC4899, 0xFF374151, 0xFF2563EB, 0xFFEC4899},
};

// The reference points into the constant table, so Front can hold on to it.
inline const Design &designOf(const QString &name)
{
    for (const Design &d : kDesigns) {
        if (name == QLatin1String(d.name))
            return d;
    }
    return kDesigns[0];
}

inline QString orDash(const QString &s)
{
    return s.trimmed().isEmpty() ? QStringLiteral("-") : s.trimmed();
}

// Draws one front inside its 214 x 356 inner area (the painter's origin at its top-left).
class Front
{
public:
    // Keeps references to the painter and the student, so both have to outlive the object.
    Front(QPainter &p, const PlainStudent &s) : p(p), s(s), d(designOf(s.design)) {}

    // Compares the name found in the table, not the student's own text, so an unknown design ends
    // in standard() with the colours of Classic Blue. Premium Dark, Emerald Modern and Kids Bright
    // share that layout.
    void draw()
    {
        const QString n = QLatin1String(d.name);
        if (n == u"Classic Blue-Orange")
            blueOrange();
        else if (n == u"Modern Rounded")
            rounded();
        else if (n == u"Navy Diagonal")
            navy();
        else if (n == u"Green Geometric")
            green();
        else if (n == u"Lanyard Blue")
            lanyard();
        else if (n == u"Pastel Kids")
            pastel();
        else
            standard();
    }

private:
    // The 242 x 384 front less 14 on every side; it has to agree with the clip and the shift in
    // plainIdCard.
    static constexpr qreal w = 214;
    static constexpr qreal h = 356;
    QPainter &p;
    const PlainStudent &s;
    const Design &d;

    QString address(const QString &fallback) const { return s.address.trimmed().isEmpty() ? fallback : s.address.trimmed(); }
    QString classLine(const char *between) const
    {
        // Blank parts are left out together with their separator: class 5 and section B give
        // "Class 5 - B", class 5 alone "Class 5", and neither "Class -".
        QStringList parts;
        for (const QString &part : {s.className.trimmed(), s.section.trimmed()}) {
            if (!part.isEmpty())
                parts.append(part);
        }
        const QString cls = parts.join(QStringLiteral(" - "));
        return QStringLiteral("Class") + QLatin1String(between) + (cls.isEmpty() ? QStringLiteral("-") : cls);
    }

    void fill(const QRectF &r, quint32 colour, qreal radius = 0) { p.fillPath(floorRounded(r, radius), rgba(colour)); }
    void text(const Paragraph &para, qreal x, qreal y, bool centred = false) { drawParagraph(p, para, {x, y}, centred); }
    void logo(qreal x, qreal y, qreal side, qreal radius) { framedPicture(p, {x, y, side, side}, radius, Qt::white, s.logo, false); }
    void photo(qreal x, qreal y, qreal side)
    {
        // The outline below uses the same radius, and is drawn after the picture so that the
        // picture does not cover it.
        const qreal radius = QLatin1String(d.name) == u"Kids Bright" ? 18 : 8;
        framedPicture(p, {x, y, side, side}, radius, Qt::white, s.photo, true);
        outline(p, {x, y, side, side}, radius, rgba(d.accent), 2);
    }

    // "Label: value" rows in size 9, the label at weight 900, 5 apart; returns the block's size.
    QSizeF miniRows(qreal maxWidth, const QColor &labelColour, qreal x, qreal y, bool draw)
    {
        // Labels and values are paired by index, so the two lists must keep the same order and
        // length.
        const QStringList labels{QStringLiteral("Father's Name"), QStringLiteral("Mother's Name"), QStringLiteral("DOB"),
                                 QStringLiteral("Mobile No")};
        const QStringList values{orDash(s.father), orDash(s.mother), orDash(s.birthDate), orDash(s.parentPhone)};
        qreal top = 0;
        qreal widest = 0;
        for (int i = 0; i < labels.size(); ++i) {
            const Paragraph label = snug(labels[i] + QStringLiteral(": "), {labelColour, 9, 900}, maxWidth);
            // The value gets what the label leaves of the width, never less than 0.
            const Paragraph value = snug(values[i], {rgba(0xDD000000), 9}, std::max<qreal>(0, maxWidth - label.width));
            // With draw off the same arithmetic only measures. Callers run it once to learn the
            // size and once more to draw, and the two agree as long as maxWidth is the same.
            if (draw) {
                text(label, x, y + top);
                text(value, x + label.width, y + top);
            }
            widest = std::max(widest, label.width + value.width);
            // The gap is added after the last row too, so the returned height ends 5 below the
            // text: four rows 11 high give 64.
            top += std::max(label.height, value.height) + 5;
        }
        return {widest, top};
    }

    // The rows centred in a column of width at (x, y); returns their height.
    qreal centredRows(qreal x, qreal y, qreal width, const QColor &labelColour)
    {
        // Measured first, because the left edge depends on the widest row.
        const QSizeF size = miniRows(width, labelColour, 0, 0, false);
        miniRows(width, labelColour, x + (width - size.width()) / 2, y, true);
        return size.height();
    }

    // The rows in a bordered box centred in width at y (box width 0: hugging the rows).
    void boxedRows(qreal x, qreal y, qreal width, qreal maxWidth, const QColor &labelColour, qreal padX, qreal padY,
                   quint32 ground, quint32 border, qreal radius, qreal boxWidth = 0)
    {
        const QSizeF rows = miniRows(maxWidth, labelColour, 0, 0, false);
        const qreal bw = boxWidth > 0 ? boxWidth : rows.width() + 2 * padX;
        const QRectF r(x + (width - bw) / 2, y, bw, rows.height() + 2 * padY);
        // A ground with alpha 0 means no fill, only the border; blueOrange() passes 0.
        if (qAlpha(ground))
            fill(r, ground, radius);
        outline(p, r, radius, rgba(border), 1);
        // In a box of fixed width the rows are centred and padX is not used; in a hugging box padX
        // is the left margin.
        miniRows(maxWidth, labelColour, r.left() + (boxWidth > 0 ? (bw - rows.width()) / 2 : padX), y + padY, true);
    }

    // A one-line text on a rounded box, centred in width at y; returns the box's height.
    qreal pill(const QString &words, const FloorStyle &face, quint32 ground, qreal radius, qreal padX, qreal padY, qreal x,
               qreal y, qreal width)
    {
        const Paragraph t = snug(words, face, std::max<qreal>(0, width - 2 * padX));
        // With a width of 178, padX 14 and a text 50 wide, the box is 78 wide and starts 50 in
        // from x.
        const QRectF r(x + (width - t.width - 2 * padX) / 2, y, t.width + 2 * padX, t.height + 2 * padY);
        // Capped at half the height, where the ends are full half circles.
        fill(r, ground, std::min(radius, r.height() / 2));
        text(t, r.left() + padX, y + padY);
        return r.height();
    }

    Paragraph name(const FloorStyle &face, qreal width) const { return wrap(s.name.trimmed().isEmpty() ? QStringLiteral("Student Name") : s.name.trimmed(), face, width); }

    void standard()
    {
        const QColor header = rgba(d.header);
        p.fillPath(roundedTop(w, 142, 8, 8), header);
        // The logo and the name (with its blurred shadow) centred as one line, the address and
        // phone under them.
        const Paragraph school = fittedSchool(s.school, {Qt::white, 19}, 190 - 50);
        // The wrapped width may be far more than the text needs, so the row is centred by the
        // widest line instead: at 100.4 the name counts as 102 wide, and the logo starts at 12 +
        // (140 - 102) / 2 = 31.
        const qreal nameWidth = std::min(school.width, std::ceil(school.widest) + 1);
        const qreal lineHeight = std::max(42.0, school.height);
        const qreal lineX = 12 + (190 - 50 - nameWidth) / 2;
        logo(lineX, 12 + (lineHeight - 42) / 2, 42, 22);
        const QPointF at(lineX + 50, 12 + (lineHeight - school.height) / 2);
        // Drawn before the name, which has to lie on top of it.
        textShadow(school, at + QPointF(1, 1));
        text(school, at.x(), at.y());
        qreal y = 12 + lineHeight + 3;
        const Paragraph where = wrap(address(QStringLiteral("Place your address")), {Qt::white, 10, 400, 1.05}, 190, 2);
        text(where, 12, y, true);
        y += where.height + 4;
        text(wrap(QStringLiteral("Phone No.: ") + orDash(s.schoolPhone), {Qt::white, 12, 900}, 190), 12, y, true);
        // The ground colour painted over the header from y = 104 gives its lower edge a curve. It
        // is 18 wider than the front on each side, and has to come after the header and before the
        // photo, which overlaps it.
        QPainterPath arc = roundedTop(w + 36, 74, 130, 46);
        p.fillPath(arc.translated(-18, 104), rgba(d.ground));
        photo((w - 94) / 2, 118, 94);
        const Paragraph person = name({rgba(d.text), 19, 800}, 190);
        text(person, 12, 217, true);
        // The details table: 18-high rows with rules, an 82-wide label cell.
        const QStringList labels{QStringLiteral("Father's Name"), QStringLiteral("Mother's Name"), QStringLiteral("D.O.B."),
                                 QStringLiteral("Contact No.")};
        const QStringList values{orDash(s.father), orDash(s.mother), orDash(s.birthDate), orDash(s.parentPhone)};
        y = 217 + person.height + 5;
        for (int i = 0; i < labels.size(); ++i, y += 18) {
            const Paragraph label = wrap(labels[i], {rgba(d.text), 8, 800}, 82);
            // The value starts at 89: the 82 of the label, 1 for the rule and a gap of 6.
            const Paragraph value = wrap(values[i], {rgba(d.text), 8, 700}, 190 - 89);
            // Centred in 17, since the last unit of each 18-high row is the rule.
            text(label, 12, y + (17 - label.height) / 2);
            fill({12 + 82, y, 1, 18}, 0xFFE5E7EB);
            text(value, 12 + 89, y + (17 - value.height) / 2);
            fill({12, y + 17, 190, 1}, 0xFFE5E7EB);
        }
    }

    // The school name's shadow: its glyphs blurred at the picture's scale, 1 down and right;
    // blurred once for the class, whose cards all show the same name.
    void textShadow(const Paragraph &para, QPointF at)
    {
        // The horizontal device scale, which is enough because the painter is not turned here.
        const qreal scale = std::max<qreal>(1, p.deviceTransform().m11());
        const int r = std::max(1, int(std::lround(2 * scale / 3)));
        // No colour in the key, because the shadow is painted in one fixed colour whatever the
        // name's own is.
        const QString key = para.lines.join(u'\n') + QStringLiteral("|%1|%2|%3").arg(para.face.size).arg(para.width).arg(scale);
        static QHash<QString, QImage> shadows;
        auto found = shadows.find(key);
        if (found == shadows.end())
            found = shadows.insert(key, blurredText(para, scale, r));
        // blurred() added 3r pixels on each side. Moving back by the same distance in units, 2 at
        // scale 3, puts the blurred glyphs where the sharp ones would be.
        const qreal reach = 3 * r / scale;
        p.drawImage(QRectF(at - QPointF(reach, reach), QSizeF(found->size()) / scale), *found);
    }

    static QImage blurredText(const Paragraph &para, qreal scale, int r)
    {
        // Rounded up with a pixel to spare, so that a fractional size does not cut off the last
        // column or row of the glyphs.
        QImage mask(int(std::ceil(para.width * scale)) + 1, int(std::ceil(para.height * scale)) + 1, QImage::Format_ARGB32_Premultiplied);
        mask.fill(Qt::transparent);
        {
            QPainter mp(&mask);
            mp.setRenderHint(QPainter::Antialiasing);
            mp.setRenderHint(QPainter::TextAntialiasing);
            mp.scale(scale, scale);
            drawParagraph(mp, para, {0, 0}, false, rgba(0x61000000));
        }
        return blurred(mask, r, rgba(0x61000000));
    }

    void blueOrange()
    {
        const QColor blue = rgba(0xFF1F4FA3);
        // Covers the pattern that plainIdCard drew before, which stays visible only in the margin
        // around this inner area. rounded() and lanyard() do the same; the other fronts let the
        // pattern show through.
        fill({0, 0, w, h}, 0xFFFFFFFF);
        p.fillPath(roundedTop(w, 116, 8, 8), blue);
        const qreal bw = w - 28 - 50;
        const Paragraph school = fittedSchool(s.school, {Qt::white, 16}, bw, true);
        const Paragraph where = wrap(address(QStringLiteral("School Address")), {rgba(0xFFFFD08A), 9, 800}, bw);
        const Paragraph phone = wrap(s.schoolPhone.trimmed().isEmpty() ? QString() : QStringLiteral("Contact: ") + s.schoolPhone.trimmed(),
                                     {rgba(0xB3FFFFFF), 8}, bw);
        const qreal block = school.height + where.height + phone.height;
        // The row is as high as the taller of logo and text, and each is centred in it, so neither
        // pushes the other out of line.
        const qreal line = std::max(42.0, block);
        logo(14, 12 + (line - 42) / 2, 42, 22);
        qreal y = 12 + (line - block) / 2;
        text(school, 14 + 50, y);
        // y moves on inside the call, before the line is drawn: past the name here, past the
        // address on the next line.
        text(where, 14 + 50, y += school.height);
        text(phone, 14 + 50, y += where.height);
        fill({14, 82, w - 28, 24}, 0xFFFF8A1E, 12);
        const Paragraph band = wrap(QStringLiteral("STUDENT IDENTITY CARD"), {Qt::white, 10, 900}, w - 28);
        text(band, 14, 82 + (24 - band.height) / 2, true);
        photo((w - 96) / 2, 130, 96);
        const Paragraph person = name({blue, 18, 900}, w - 32);
        text(person, 16, 232, true);
        boxedRows(16, 232 + person.height + 8, w - 32, w - 32 - 16, blue, 8, 8, 0, 0xA6FF8A1E, 10);
    }

    void rounded()
    {
        const QColor orange = rgba(0xFFFF8A1E);
        fill({0, 0, w, h}, 0xFFFFFDF8);
        p.save();
        // The origin moves to the centre of the 120 x 120 square, (202, 22), so that it turns
        // about its middle, by 0.72 radians or about 41 degrees. The parts beyond the front are
        // cut by the caller's clip.
        p.translate(w + 48 - 60, -38 + 60);
        p.rotate(qRadiansToDegrees(0.72));
        fill({-60, -60, 120, 120}, 0x94FFB347);
        p.restore();
        // The radii of 90 shrink to 73, half the width, so the top is one round arch. It hangs
        // over the left and lower edges and is clipped there.
        p.fillPath(roundedTop(146, 82, 90, 90).translated(-44, h + 34 - 82), orange);
        const qreal cw = w - 36;
        const Paragraph school = fittedSchool(s.school, {orange, 15}, cw - 46);
        const qreal line = std::max(38.0, school.height);
        logo(18, 18 + (line - 38) / 2, 38, 20);
        text(school, 18 + 46, 18 + (line - school.height) / 2);
        qreal y = 18 + line;
        const Paragraph where = wrap(address(QStringLiteral("School Address")), {rgba(0xFFC85A00), 8.5, 700}, cw, 2);
        text(where, 18, y, true);
        y += where.height + 18;
        photo(18 + (cw - 96) / 2, y, 96);
        y += 96 + 10;
        const Paragraph person = name({rgba(0xFF7C2D12), 18, 900}, cw);
        text(person, 18, y, true);
        y += person.height + 6;
        // pill() returns its height, so y ends 12 below the box, ready for the rows.
        y += pill(classLine(" "), {Qt::white, 10, 900}, 0xFFFF8A1E, 18, 14, 5, 18, y, cw) + 12;
        centredRows(18, y, cw, rgba(0xFF7C2D12));
    }

    void navy()
    {
        const QColor navy = rgba(0xFF122F52);
        QPainterPath header;
        // A slanted lower edge: 118 down on the left, 0.62 * 118 = 73.2 on the right.
        header.addPolygon(QPolygonF({{0, 0}, {w, 0}, {w, 0.62 * 118}, {0, 118}}));
        header.closeSubpath();
        p.fillPath(header, navy);
        logo((w - 42) / 2, 12, 42, 22);
        text(fittedSchool(s.school, {Qt::white, 13}, w - 16), 8, 58, true);
        photo((w - 94) / 2, 112, 94);
        const Paragraph person = name({navy, 18, 900}, w - 36);
        text(person, 18, 212, true);
        boxedRows(18, 212 + person.height + 8, w - 36, w - 36 - 16, navy, 8, 8, 0xFFFFFFFF, 0x2E122F52, 10);
    }

    void green()
    {
        const QColor green = rgba(0xFF1C6B3F);
        fill({0, 0, w, 72}, 0xFF1C6B3F);
        const qreal bw = w - 20 - 42;
        const Paragraph school = fittedSchool(s.school, {Qt::white, 14}, bw);
        // A blank address gets no placeholder here, unlike in most other fronts.
        const Paragraph where = wrap(s.address.trimmed(), {rgba(0xFFCDEEDD), 8}, bw);
        const qreal block = school.height + where.height;
        const qreal line = std::max(34.0, block);
        // Centres the row in the band of 72 less 10 above and below. A row higher than 52 grows
        // equally both ways.
        const qreal top = 10 + (52 - line) / 2;
        logo(10, top + (line - 34) / 2, 34, 18);
        text(school, 10 + 42, top + (line - block) / 2);
        text(where, 10 + 42, top + (line - block) / 2 + school.height);
        QPainterPath triangle;
        triangle.addPolygon(QPolygonF({{w, 72}, {w, 72 + 36}, {w - 48, 72 + 18}}));
        triangle.closeSubpath();
        p.fillPath(triangle, rgba(0xFFFFD23F));
        photo((w - 94) / 2, 104, 94);
        const Paragraph person = name({green, 18, 900}, w - 32);
        text(person, 16, 204, true);
        qreal y = 204 + person.height + 7;
        y += pill(classLine(" "), {green, 10, 900}, 0xFFFFD23F, 14, 12, 4, 16, y, w - 32) + 10;
        centredRows(16, y, w - 32, green);
    }

    void lanyard()
    {
        fill({0, 0, w, h}, 0xFF1560BD);
        fill({10, 10, w - 20, h - 20}, 0xFFFFFFFF, 10);
        const qreal cw = w - 20 - 28;
        const qreal x = 24;
        const Paragraph school = fittedSchool(s.school, {rgba(0xFF0D3D7A), 15}, cw);
        text(school, x, 24, true);
        qreal y = 24 + school.height + 14;
        photo(x + (cw - 96) / 2, y, 96);
        y += 96 + 12;
        const Paragraph person = name({rgba(0xFF0D3D7A), 15, 900}, cw);
        fill({x, y, cw, person.height + 12}, 0xFFFFD23F);
        text(person, x, y + 6, true);
        y += person.height + 12 + 6;
        y += pill(classLine(": "), {Qt::white, 10, 900}, 0xFFFF5B5B, 4, 10, 4, x, y, cw) + 12;
        y += centredRows(x, y, cw, rgba(0xFF1560BD));
        // The address at the panel's foot, or under the rows when they reach it.
        const Paragraph where = wrap(s.address.trimmed(), {rgba(0x8A000000), 8}, cw, 2);
        // The foot is 14 above the panel's lower edge, at 332. An address 20 high starts at 312,
        // unless the rows end lower than that, in which case it follows them directly.
        text(where, x, 24 + std::max(y - 24, h - 20 - 28 - where.height), true);
    }

    void pastel()
    {
        ellipse(p, {-42, -42, 130, 130}, rgba(0xFFFFD6E8));
        ellipse(p, {w + 42 - 130, h + 42 - 130, 130, 130}, rgba(0xFFC8F0E0));
        const Paragraph star = snug(QStringLiteral("*"), {rgba(0xFFFFD166), 28}, 40);
        // One measured paragraph serves for both stars, top right and bottom left.
        text(star, w - 20 - star.width, 18);
        text(star, 18, h - 20 - star.height);
        const qreal cw = w - 36;
        const QColor pink = rgba(0xFFFF6F91);
        const Paragraph school = fittedSchool(s.school, {pink, 16}, cw);
        text(school, 18, 18, true);
        qreal y = 18 + school.height + 16;
        photo(18 + (cw - 96) / 2, y, 96);
        y += 96 + 12;
        const Paragraph person = name({rgba(0xFF4A4A4A), 17, 900}, cw);
        text(person, 18, y, true);
        y += person.height + 6;
        y += pill(classLine(" "), {rgba(0xFF0B5E5A), 10, 900}, 0xFFA0E7E5, 18, 14, 5, 18, y, cw) + 14;
        // The fixed box of 174 less 10 on each side leaves 154 for the rows, which are centred in
        // it.
        boxedRows(18, y, cw, 174 - 20, pink, 10, 8, 0xC2FFFFFF, 0x38FF6F91, 12, 174);
    }
};

// The back side in the design's colour: the logo, the school, its address, and the phone to call
// at the foot.
inline void drawBack(QPainter &p, const PlainStudent &s, const QRectF &r)
{
    const QColor colour = rgba(designOf(s.design).back);
    floorBox(p, r, 10, colour, colour, 2);
    const qreal cw = r.width() - 36;
    const qreal x = r.left() + 18;
    qreal y = r.top() + 18;
    framedPicture(p, {x + (cw - 58) / 2, y, 58, 58}, 30, Qt::white, s.logo, false);
    y += 58 + 12;
    const Paragraph school = fittedSchool(s.school, {Qt::white, 18}, cw);
    drawParagraph(p, school, {x, y}, true);
    y += school.height + 10;
    const Paragraph where = wrap(s.address.trimmed().isEmpty() ? QStringLiteral("School Address") : s.address.trimmed(),
                                 {rgba(0xB3FFFFFF), 11}, cw, 4);
    drawParagraph(p, where, {x, y}, true);
    y += where.height;
    // The parent's number comes first, then the school's, and a dash when both are blank.
    const QString call = !s.parentPhone.trimmed().isEmpty() ? s.parentPhone.trimmed() : orDash(s.schoolPhone);
    const Paragraph phone = wrap(call, {Qt::white, 26, 900}, cw);
    // The number stands 18 above the lower edge, or directly under the address when a long address
    // or school name reaches further down.
    drawParagraph(p, phone, {x, std::max(y, r.bottom() - 18 - phone.height)}, true);
}

// The pattern of the front inside its border: a translucent wave, or the design's own shapes.
inline void drawPattern(QPainter &p, const PlainStudent &s, qreal w, qreal h)
{
    // Works in the full 242 x 384 front, not the inner area, and relies on the caller's clip:
    // several circles have their centre outside the card.
    const Design &d = designOf(s.design);
    const QColor soft = faded(rgba(d.accent), 0.12);
    const QString n = QLatin1String(d.name);
    const auto circle = [&p, &soft](qreal x, qreal y, qreal radius) { ellipse(p, {x - radius, y - radius, 2 * radius, 2 * radius}, soft); };
    // Fills from the top edge down to a curve that runs from height right on the right side to
    // height left on the left, pulled towards control.
    const auto wave = [&](qreal right, QPointF control, qreal left, const QColor &colour) {
        QPainterPath path;
        path.moveTo(0, 0);
        path.lineTo(w, 0);
        path.lineTo(w, right);
        path.quadTo(control, QPointF(0, left));
        path.closeSubpath();
        p.fillPath(path, colour);
    };
    if (n == u"Premium Dark") {
        p.fillPath(floorRounded({0.18 * w, 0, 0.82 * w, 74}, 22), faded(rgba(d.accent), 0.18));
        circle(w + 6, -8, 92);
        circle(-12, h + 4, 72);
    } else if (n == u"Emerald Modern") {
        p.fillPath(floorRounded({0, 0, 0.36 * w, h}, 18), faded(rgba(d.accent), 0.16));
        circle(w - 18, 28, 34);
    } else if (n == u"Kids Bright") {
        wave(72, {0.5 * w, 96}, 62, faded(rgba(d.accent), 0.16));
        circle(24, 24, 18);
        circle(w - 28, h - 28, 24);
    } else {
        wave(64, {0.55 * w, 88}, 58, soft);
    }
}

} // namespace plain

// The card as a picture of 496 x 384 at ratio 3: the front's shadow, the front, the back side.
inline QImage plainIdCard(const PlainStudent &s)
{
    using namespace plain;
    // Has to come before any text is measured: a school name fitted in a substitute font would
    // stay in the cache for all later cards.
    ensureInter();
    constexpr qreal ratio = 3;
    QImage image = floorCanvas(QSizeF(496, 384), ratio);
    QPainter p(&image);
    floorHints(p);
    const QRectF front(0, 0, 242, 384);
    // The offset of -9 undoes the shadow's margin. The canvas ends with the front at the top, left
    // and bottom, so the shadow shows mainly in the strip to its right, up to x = 251, before the
    // back side begins at 254.
    p.drawImage(QPointF(-9, -9), frontShadow(ratio));
    const Design &d = designOf(s.design);
    floorBox(p, front, 10, rgba(d.ground), rgba(d.accent), 2);
    // The area within the 2-wide border; its corner radius is the outer 10 less those 2.
    const QPainterPath inside = floorRounded(front.adjusted(2, 2, -2, -2), 8);
    p.save();
    p.setClipPath(inside, Qt::IntersectClip);
    drawPattern(p, s, front.width(), front.height());
    p.restore();
    p.save();
    p.setClipPath(inside, Qt::IntersectClip);
    // The clip is set before the shift because it is given in the card's coordinates. It cuts off
    // the shapes that the fronts draw beyond their 214 x 356.
    p.setClipRect(front.adjusted(14, 14, -14, -14), Qt::IntersectClip);
    p.translate(14, 14);
    Front(p, s).draw();
    p.restore();
    drawBack(p, s, QRectF(254, 0, 242, 384));
    // Ended by hand, since the painter's destructor would run only after the return value has been
    // made from the image.
    p.end();
    return image;
}

} // namespace qb::bench
