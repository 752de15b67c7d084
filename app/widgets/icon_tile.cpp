/*
 * Paints a filled shape with a glyph centred on it. Both colours are picked anew at each paint, so
 * the setters only store values and ask for a repaint.
 */
#include "widgets/icon_tile.h"

#include "core/icons.h"

#include <QPainter>
#include <QPainterPath>

namespace qb {

IconTile::IconTile(char32_t codePoint, int edge, int radius, int iconSize, PaletteColor background,
                   PaletteColor foreground, QWidget *parent)
    : QWidget(parent), m_codePoint(codePoint), m_edge(edge), m_radius(radius), m_iconSize(iconSize),
      m_background(background), m_foreground(foreground)
{
    setFixedSize(edge, edge);
}

// The code point stays 0 here; a name that isn't empty takes precedence over it, both in
// featherName() and when painting.
IconTile::IconTile(const QString &featherName, int edge, int radius, int iconSize, PaletteColor background,
                   PaletteColor foreground, QWidget *parent)
    : IconTile(char32_t(0), edge, radius, iconSize, background, foreground, parent)
{
    m_name = featherName;
}

QString IconTile::featherName() const
{
    return m_name.isEmpty() ? icons::featherName(m_codePoint) : m_name;
}

void IconTile::setColors(PaletteColor background, PaletteColor foreground)
{
    m_background = background;
    m_foreground = foreground;
    update();
}

void IconTile::setGeometryFor(int edge, int radius, int iconSize)
{
    m_edge = edge;
    m_radius = radius;
    m_iconSize = iconSize;
    setFixedSize(edge, edge);
    // Needed when only the radius or icon size changes, as an unchanged fixed size brings no
    // repaint.
    update();
}

void IconTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    if (m_radius < 0)
        shape.addEllipse(QRectF(rect()));
    else
        shape.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    painter.fillPath(shape, m_background.pick());
    const QColor color = m_foreground.pick();
    const QPixmap glyph = m_name.isEmpty() ? icons::pixmap(m_codePoint, color, m_iconSize)
                                           : icons::pixmapByName(m_name, color, m_iconSize);
    // A 40 px tile with an 18 px icon starts at (40 - 18) / 2 = 11; an odd remainder leaves the
    // extra pixel right and below.
    const QPoint origin((width() - m_iconSize) / 2, (height() - m_iconSize) / 2);
    painter.drawPixmap(origin, glyph);
}

} // namespace qb
