#pragma once
// Small encoded pictures for tests that send or receive image files, and a signature.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QSize>

#include <algorithm>

namespace qb::test {

// An image encoded as format ("PNG", "JPEG").
inline QByteArray encodedBytes(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// An image as a PNG file.
inline QByteArray pngBytes(const QImage &image)
{
    return encodedBytes(image, "PNG");
}

// A PNG of one colour.
inline QByteArray pngBytes(QSize size, const QColor &color)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    return pngBytes(image);
}

// A poster of side × side pixels, as a PNG that compresses well, as notice posters do.
inline QByteArray posterPng(int side)
{
    QImage poster(side, side, QImage::Format_RGB32);
    poster.fill(QColor(0xF4, 0xE8, 0xD0));
    QPainter painter(&poster);
    painter.fillRect(QRect(side / 8, side / 8, side / 2, side / 3), QColor(0x1E, 0x5A, 0x8C));
    painter.fillRect(QRect(side / 4, side * 2 / 3, side / 2, side / 6), QColor(0xC0, 0x39, 0x2B));
    painter.end();
    return pngBytes(poster);
}

// A signature: a dark blue stroke on a transparent ground, as a PNG of size.
inline QByteArray signaturePng(QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width();
    const qreal h = size.height();
    painter.setPen(QPen(QColor(20, 40, 120), std::max<qreal>(3, h / 20), Qt::SolidLine, Qt::RoundCap));
    QPainterPath path(QPointF(w * 0.07, h * 0.7));
    path.cubicTo(w * 0.2, h * 0.1, w * 0.33, h * 0.9, w * 0.5, h * 0.4);
    path.cubicTo(w * 0.63, h * 0.1, w * 0.77, h * 0.8, w * 0.93, h * 0.3);
    painter.drawPath(path);
    painter.end();
    return encodedBytes(image, "PNG");
}

} // namespace qb::test
