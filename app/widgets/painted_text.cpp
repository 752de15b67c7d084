/*
 * Breaks text into lines and paints them, measuring in enlarged font pixels and storing the
 * results in the painter's units. layoutText fills a TextBlock with strings, widths and heights;
 * paintTextBlock draws that block and must be given the style it was laid out with; paintText
 * chains the two. Measuring and painting both build their font through documentFont, which keeps
 * stored widths in agreement with what is drawn.
 */
#include "widgets/painted_text.h"

#include "core/fonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace qb {

namespace {

const QString kEllipsis = QStringLiteral("...");

// A wrapped line keeps the space it broke at, which would push centred and end-aligned lines off
// their place. Works on its own copy, so the caller's string is untouched.
QString withoutTrailingSpaces(QString s)
{
    while (s.endsWith(u' '))
        s.chop(1);
    return s;
}

} // namespace

QFont documentFont(const PaintedTextStyle &style)
{
    QFont font;
    font.setFamilies(documentFontFamilies());
    // Sizes resolve to a tenth of a unit: 12.34 becomes 123 pixels. The floor of 1 is there
    // because QFont rejects a pixel size of zero or less.
    font.setPixelSize(std::max(1, int(std::lround(style.size * kTextUnitScale))));
    font.setWeight(static_cast<QFont::Weight>(std::clamp(style.weight, 100, 900)));
    font.setItalic(style.italic);
    if (style.letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacing * kTextUnitScale);
    // Unhinted outlines scale linearly, so a layout measured here holds at every pixel ratio.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

qreal textWidth(const QString &text, const PaintedTextStyle &style)
{
    return QFontMetricsF(documentFont(style)).horizontalAdvance(text) / kTextUnitScale;
}

TextBlock layoutText(const QString &text, const PaintedTextStyle &style, qreal width, TextLimits limits)
{
    const QFont font = documentFont(style);
    const QFontMetricsF metrics(font);
    const qreal scaledWidth = std::max<qreal>(0, width) * kTextUnitScale;
    TextBlock block;
    block.width = width;
    block.ascent = metrics.ascent() / kTextUnitScale;
    block.descent = metrics.descent() / kTextUnitScale;
    // A size of 14 with a lineHeight of 1.5 gives 21 units, whatever the typeface's own metrics.
    block.lineSpacing = style.lineHeight > 0 ? style.size * style.lineHeight : metrics.lineSpacing() / kTextUnitScale;

    QString source = text;
    source.replace(QLatin1String("\r\n"), QStringLiteral("\n"));
    // QTextLayout breaks at a line separator, not at a newline. CRLF is folded first, or a stray
    // carriage return would stay in the line.
    source.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(source, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    // Start and length index source, not text, because folding CRLF shifts positions.
    QList<QPair<int, int>> ranges;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(scaledWidth);
        ranges.append({line.textStart(), line.textLength()});
    }
    layout.endLayout();
    block.sourceLines = int(ranges.size());

    // With maxLines 3 and a text of five lines, three are stored, exceeded is true and sourceLines
    // stays 5.
    const int limit = limits.maxLines > 0 ? limits.maxLines : int(ranges.size());
    block.exceeded = ranges.size() > limit;
    for (int i = 0; i < ranges.size() && i < limit; ++i) {
        QString s = withoutTrailingSpaces(source.mid(ranges[i].first, ranges[i].second).replace(QChar::LineSeparator, u' '));
        if (i == limit - 1 && block.exceeded && limits.ellipsis) {
            // The last allowed line: as much of the rest as fits before "...".
            const QString rest = source.mid(ranges[i].first).replace(QChar::LineSeparator, u' ');
            // Binary search for the longest prefix that fits together with the dots. mid rounds up
            // so that lo = mid makes progress: at lo 4 and hi 5, rounding down would give 4 again
            // and loop forever.
            int lo = 0, hi = int(rest.size());
            while (lo < hi) {
                const int mid = (lo + hi + 1) / 2;
                if (metrics.horizontalAdvance(rest.left(mid) + kEllipsis) <= scaledWidth)
                    lo = mid;
                else
                    hi = mid - 1;
            }
            // Never split a surrogate pair.
            if (lo > 0 && lo < rest.size() && rest.at(lo).isLowSurrogate())
                --lo;
            // When not even one character fits, lo is 0 and the line is the dots alone, even if
            // they overrun the width.
            s = withoutTrailingSpaces(rest.left(lo)) + kEllipsis;
            block.elided = true;
        }
        block.lines.append(s);
        // Measured after trimming and eliding, so alignment works from the string that is drawn.
        const qreal w = metrics.horizontalAdvance(s) / kTextUnitScale;
        block.lineWidths.append(w);
        block.naturalWidth = std::max(block.naturalWidth, w);
    }
    block.height = block.lines.size() * block.lineSpacing;
    return block;
}

void paintTextBlock(QPainter &painter, const TextBlock &block, const PaintedTextStyle &style, const QPointF &topLeft,
                    TextAlign align)
{
    if (block.lines.isEmpty())
        return;
    const QFont font = documentFont(style);
    const QFontMetricsF metrics(font);
    const qreal k = kTextUnitScale;
    painter.save();
    painter.translate(topLeft);
    // Undoes the enlargement of the font. From here until restore, coordinates are in font pixels,
    // hence the factor k on each block measure.
    painter.scale(1 / k, 1 / k);
    painter.setFont(font);
    painter.setPen(style.color);
    // Splits the spare line height evenly above and below the glyphs: a spacing of 210 pixels with
    // a font height of 170 gives 20. It goes negative when the spacing is tighter than the font,
    // which moves the glyphs up.
    const qreal lead = (block.lineSpacing * k - metrics.height()) / 2;
    const qreal width = block.width * k;
    for (int i = 0; i < block.lines.size(); ++i) {
        const QString &line = block.lines[i];
        const qreal lineWidth = block.lineWidths[i] * k;
        const qreal baseline = i * block.lineSpacing * k + lead + metrics.ascent();
        // A justified paragraph stretches every line but its last (and lines cut by the limit
        // count as inner lines).
        const bool lastOfText = i == block.lines.size() - 1 && !block.exceeded;
        if (align == TextAlign::justify && !lastOfText) {
            const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
            // A single word has no gap to widen, and the division below would be by zero, so it
            // falls through to plain drawing at the start edge.
            if (words.size() > 1) {
                qreal used = 0;
                QList<qreal> advances;
                for (const QString &w : words) {
                    advances.append(metrics.horizontalAdvance(w));
                    used += advances.last();
                }
                // With a width of 1000 and three words using 700, each of the two gaps is 150. The
                // original spaces are not counted, since the split dropped them.
                const qreal gap = (width - used) / (words.size() - 1);
                qreal x = 0;
                for (int j = 0; j < words.size(); ++j) {
                    painter.drawText(QPointF(x, baseline), words[j]);
                    x += advances[j] + gap;
                }
                continue;
            }
        }
        qreal x = 0;
        if (align == TextAlign::center)
            x = (width - lineWidth) / 2;
        else if (align == TextAlign::end)
            x = width - lineWidth;
        painter.drawText(QPointF(x, baseline), line);
    }
    painter.restore();
}

qreal paintText(QPainter &painter, const QString &text, const QPointF &topLeft, const PaintedTextStyle &style, qreal width,
                TextLimits limits, TextAlign align)
{
    const TextBlock block = layoutText(text, style, width, limits);
    paintTextBlock(painter, block, style, topLeft, align);
    return block.height;
}

} // namespace qb
