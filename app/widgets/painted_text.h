#pragma once
// Text laid out and painted for documents drawn into images (posters, certificates, cards):
// one QTextLayout routine with a size in fractional units, weights 100-900 and italic,
// absolute letter spacing, a line height as a multiple of the size, a line limit that ends in
// "..." or simply cuts, and start, centred, end or justified lines. It holds no widget and
// touches no cache of the GUI thread, so pages can be painted on a worker.

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

namespace qb {

enum class TextAlign { start, center, end, justify };

struct PaintedTextStyle
{
    QColor color;
    qreal size = 14;        // font size in the painter's units (fractions allowed)
    int weight = 400;       // 100 ... 900
    qreal lineHeight = 0;   // multiple of the size; 0: the typeface's own line spacing
    qreal letterSpacing = 0; // absolute, in the painter's units, after every character
    bool italic = false;
};

// How many lines a text may take: 0 is unlimited. With ellipsis off, lines past the limit are
// dropped as they are; with it on, the last allowed line ends in "...".
struct TextLimits
{
    int maxLines = 0;
    bool ellipsis = true;
};

// A text laid out to a width.
struct TextBlock
{
    QStringList lines;
    QList<qreal> lineWidths;   // natural width of each shown line
    qreal height = 0;          // lines x lineSpacing (an empty text keeps one line)
    qreal lineSpacing = 0;
    qreal ascent = 0;
    qreal descent = 0;
    qreal width = 0;           // the width laid out to
    qreal naturalWidth = 0;    // the widest shown line
    bool elided = false;       // the last line ends in "..." because the text was longer
    bool exceeded = false;     // the text needed more lines than allowed (elided or cut)
    int sourceLines = 0;       // how many lines the whole text takes at this width
};

// The document face of a style: the document families (Inter, then Noto for what Inter lacks),
// at the style's size scaled by kTextUnitScale so that fractional sizes lay out exactly.
QFont documentFont(const PaintedTextStyle &style);

// The scale fonts are laid out at: one unit of size is this many font pixels.
inline constexpr qreal kTextUnitScale = 10;

TextBlock layoutText(const QString &text, const PaintedTextStyle &style, qreal width, TextLimits limits = {});

// The one-line width of a text in a style (no wrapping).
qreal textWidth(const QString &text, const PaintedTextStyle &style);

// Paints a laid-out block with its top-left corner at topLeft, the lines aligned inside the
// block's width. Justified blocks stretch every line but the last to the width.
void paintTextBlock(QPainter &painter, const TextBlock &block, const PaintedTextStyle &style, const QPointF &topLeft,
                    TextAlign align = TextAlign::start);

// Lays out and paints; returns the block's height.
qreal paintText(QPainter &painter, const QString &text, const QPointF &topLeft, const PaintedTextStyle &style, qreal width,
                TextLimits limits = {}, TextAlign align = TextAlign::start);

} // namespace qb
