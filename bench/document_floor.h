#pragma once
// What the plain-Qt floors of the document benchmarks paint with: the document faces (Inter,
// then Noto Sans, unhinted, laid out at ten font pixels a unit so fractional sizes hold),
// wrapped lines from QTextLayout, rounded shapes, Feather icons from their SVG sources and a
// logo in its rounded tile. Qt only: nothing here calls the app, so a floor built on it is
// plain Qt doing the document's work.

#include <QBuffer>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace qb::bench {

inline constexpr qreal kFloorTextScale = 10;

struct FloorStyle
{
    QColor color;
    qreal size = 14;
    int weight = 400;
    qreal lineHeight = 0; // a multiple of the size; 0: the face's own spacing
    qreal letterSpacing = 0;
    bool italic = false;
};

inline QFont floorFont(const FloorStyle &s)
{
    QFont font;
    font.setFamilies({QStringLiteral("Inter"), QStringLiteral("Noto Sans")});
    font.setPixelSize(std::max(1, int(std::lround(s.size * kFloorTextScale))));
    font.setWeight(QFont::Weight(std::clamp(s.weight, 100, 900)));
    font.setItalic(s.italic);
    if (s.letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, s.letterSpacing * kFloorTextScale);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Lines of a text wrapped to a width (in units), each without its trailing spaces; maxLines 0
// keeps them all, otherwise the last kept line of a longer text ends in "..." when ellipsis.
struct FloorText
{
    QStringList lines;
    QList<qreal> widths;
    qreal width = 0;
    qreal lineSpacing = 0;
    qreal height = 0;
    bool cut = false;
};

inline QString floorTrimmedEnd(QString s)
{
    while (s.endsWith(u' '))
        s.chop(1);
    return s;
}

inline FloorText floorWrap(const QString &text, const FloorStyle &s, qreal width, int maxLines = 0, bool ellipsis = true)
{
    const QFont font = floorFont(s);
    const QFontMetricsF metrics(font);
    const qreal k = kFloorTextScale;
    FloorText t;
    t.width = width;
    t.lineSpacing = s.lineHeight > 0 ? s.size * s.lineHeight : metrics.lineSpacing() / k;
    QString source = text;
    source.replace(QLatin1String("\r\n"), QStringLiteral("\n"));
    source.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(source, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QList<QPair<int, int>> ranges;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max<qreal>(0, width) * k);
        ranges.append({line.textStart(), line.textLength()});
    }
    layout.endLayout();
    const int limit = maxLines > 0 ? maxLines : int(ranges.size());
    t.cut = ranges.size() > limit;
    for (int i = 0; i < ranges.size() && i < limit; ++i) {
        QString line = floorTrimmedEnd(source.mid(ranges[i].first, ranges[i].second).replace(QChar::LineSeparator, u' '));
        if (i == limit - 1 && t.cut && ellipsis) {
            const QString rest = source.mid(ranges[i].first).replace(QChar::LineSeparator, u' ');
            int fits = 0;
            for (int hi = int(rest.size()); fits < hi;) {
                const int mid = (fits + hi + 1) / 2;
                if (metrics.horizontalAdvance(rest.left(mid) + QStringLiteral("...")) <= width * k)
                    fits = mid;
                else
                    hi = mid - 1;
            }
            if (fits > 0 && fits < rest.size() && rest.at(fits).isLowSurrogate())
                --fits;
            line = floorTrimmedEnd(rest.left(fits)) + QStringLiteral("...");
        }
        t.lines.append(line);
        t.widths.append(metrics.horizontalAdvance(line) / k);
    }
    t.height = t.lines.size() * t.lineSpacing;
    return t;
}

// The one-line width of a text, rounded up to a hundredth of a unit.
inline qreal floorNaturalWidth(const QString &text, const FloorStyle &s)
{
    return std::ceil(QFontMetricsF(floorFont(s)).horizontalAdvance(text) / kFloorTextScale * 100) / 100;
}

enum class FloorAlign { left, centre, right };

// The lines with their block's top-left at topLeft, each centred or aligned in the block's width.
inline void floorDrawText(QPainter &p, const FloorText &t, const FloorStyle &s, QPointF topLeft, FloorAlign align = FloorAlign::left)
{
    if (t.lines.isEmpty())
        return;
    const QFont font = floorFont(s);
    const QFontMetricsF metrics(font);
    const qreal k = kFloorTextScale;
    p.save();
    p.translate(topLeft);
    p.scale(1 / k, 1 / k);
    p.setFont(font);
    p.setPen(s.color);
    const qreal lead = (t.lineSpacing * k - metrics.height()) / 2;
    for (int i = 0; i < t.lines.size(); ++i) {
        const qreal room = (t.width - t.widths[i]) * k;
        const qreal x = align == FloorAlign::centre ? room / 2 : align == FloorAlign::right ? room : 0;
        p.drawText(QPointF(x, i * t.lineSpacing * k + lead + metrics.ascent()), t.lines[i]);
    }
    p.restore();
}

inline QPainterPath floorRounded(const QRectF &r, qreal radius)
{
    QPainterPath path;
    if (radius > 0)
        path.addRoundedRect(r, radius, radius);
    else
        path.addRect(r);
    return path;
}

// A rounded box: its fill, then an outline of width inside its edge.
inline void floorBox(QPainter &p, const QRectF &r, qreal radius, const QColor &fill, const QColor &outline = {}, qreal width = 0)
{
    if (fill.isValid() && fill.alpha() > 0)
        p.fillPath(floorRounded(r, radius), fill);
    if (width > 0 && outline.isValid()) {
        const qreal half = width / 2;
        QPen pen(outline, width);
        pen.setJoinStyle(Qt::MiterJoin);
        p.strokePath(floorRounded(r.adjusted(half, half, -half, -half), std::max<qreal>(0, radius - half)), pen);
    }
}

// A rounded box filled with colours evenly spaced from its top-left to its bottom-right.
inline void floorGradientBox(QPainter &p, const QRectF &r, qreal radius, std::initializer_list<QColor> colours)
{
    QLinearGradient gradient(r.topLeft(), r.bottomRight());
    int i = 0;
    for (const QColor &c : colours)
        gradient.setColorAt(qreal(i++) / qreal(colours.size() - 1), c);
    p.fillPath(floorRounded(r, radius), gradient);
}

// A Feather icon from its SVG source (the bundled copy), in a colour, rendered at the device
// pixels of its box and drawn there as a picture; filled paints its outline filled too.
inline void floorIcon(QPainter &p, const QString &name, const QColor &colour, const QRectF &box, bool filled = false)
{
    QFile file(QStringLiteral(":/feather/%1.svg").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray hex = colour.name(QColor::HexRgb).toLatin1();
    QByteArray svg = file.readAll().replace("currentColor", hex);
    if (filled)
        svg.replace("fill=\"none\"", "fill=\"" + hex + '"');
    QSvgRenderer renderer(svg);
    const QSize pixels = p.deviceTransform().mapRect(QRectF(QPointF(0, 0), box.size())).size().toSize().expandedTo(QSize(1, 1));
    QImage picture(pixels, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        QPainter ip(&picture);
        ip.setRenderHint(QPainter::Antialiasing);
        ip.setOpacity(colour.alphaF());
        renderer.render(&ip, QRectF(QPointF(0, 0), QSizeF(pixels)));
    }
    p.drawImage(box, picture);
}

// A logo covering a rounded tile (the image centred, scaled to cover), or the open-book glyph at
// 46 % of the tile when there is no image.
inline void floorLogo(QPainter &p, const QImage &logo, const QRectF &box, qreal radius, const QColor &tile, const QColor &glyph)
{
    p.save();
    const QPainterPath clip = floorRounded(box, radius);
    p.fillPath(clip, tile);
    p.setClipPath(clip, Qt::IntersectClip);
    if (!logo.isNull()) {
        const QSizeF cover = QSizeF(logo.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        p.drawImage(QRectF(box.center() - QPointF(cover.width(), cover.height()) / 2, cover), logo);
    } else {
        const qreal side = box.width() * 0.46;
        floorIcon(p, QStringLiteral("book-open"), glyph, QRectF(box.center() - QPointF(side, side) / 2, QSizeF(side, side)));
    }
    p.restore();
}

// A transparent image of size x ratio pixels at that ratio, with an antialiasing painter.
inline QImage floorCanvas(const QSizeF &size, qreal ratio)
{
    QImage image(QSize(int(std::lround(size.width() * ratio)), int(std::lround(size.height() * ratio))),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(ratio);
    return image;
}

inline void floorHints(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::TextAntialiasing);
}

inline QByteArray floorEncoded(const QImage &image, const char *format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.write(image);
    return bytes;
}

} // namespace qb::bench
