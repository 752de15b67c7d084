#pragma once
// Paints an image scaled to cover a box completely, cropped evenly at the overflow, inside a
// rounded shape filled with a background first.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace qb {

// Fills the rounded box with background and clips the painter to it; the image, when given,
// covers the box. The clip stays set for whatever the caller paints next.
inline void paintRoundedCover(QPainter &painter, const QRectF &box, qreal radius, const QColor &background,
                              const QImage &image = {})
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    painter.fillPath(shape, background);
    painter.setClipPath(shape);
    if (image.isNull())
        return;
    const QSizeF scaled = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    painter.drawImage(QRectF(box.center().x() - scaled.width() / 2, box.center().y() - scaled.height() / 2,
                             scaled.width(), scaled.height()),
                      image);
}

} // namespace qb
