#pragma once
// Icons are addressed by the code points of the Feather icon font (U+E927 is the calendar)
// and drawn from the Feather SVGs bundled under :/feather/, in any colour and size. Drawn
// pixmaps are kept in QPixmapCache, so these are for the GUI thread.

#include <QByteArray>
#include <QColor>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QPainter;

namespace qb::icons {

// The icon drawn for a code point the table does not know.
inline constexpr const char *kFallbackName = "circle";

// The Feather name of a code point ("calendar" for U+E927); kFallbackName when unknown.
QString featherName(char32_t codePoint);
bool isKnown(char32_t codePoint);
// Every code point of the table, in ascending order.
QList<char32_t> knownCodePoints();

// The Feather SVG of that name with its stroke in the given colour (opaque; the alpha is
// applied when painting). Empty when no such icon is bundled.
QByteArray coloredSvg(const QString &featherName, const QColor &color);

// The icon of a code point drawn in color, size × size logical pixels at the given device
// pixel ratio (0 means the application's). Rendered once per colour, size and ratio.
QPixmap pixmap(char32_t codePoint, const QColor &color, int size, qreal devicePixelRatio = 0);
QIcon icon(char32_t codePoint, const QColor &color, int size);

// Paints a Feather icon as vectors into box (no pixmap cache, so any thread may paint a
// document with it). filled also fills the outline in the colour (a solid star).
void paintIcon(QPainter &painter, const QString &featherName, const QColor &color, const QRectF &box,
               bool filled = false);

// The same for a Feather icon given by name (controls of the theme: check marks, arrows).
QPixmap pixmapByName(const QString &featherName, const QColor &color, int size, qreal devicePixelRatio = 0);

} // namespace qb::icons
