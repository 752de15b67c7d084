// Drawing SVG documents (the Feather icons) with Qt Svg, in a module of its own that the app
// loads at the first icon it draws: the first frame, the splash, draws none.
#include "core/svg_module.h"

#include <QSvgRenderer>

bool qb_svg_render(const QByteArray &svg, QPainter &painter, const QRectF &box)
{
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return false;
    renderer.render(&painter, box);
    return true;
}
