#pragma once
// Cards written as a plain program writes a class pack: each picture flattened on white and
// written by QImageWriter as a JPEG, the files archived by QuaZip (plain_zip.h). No app code.

#include "document_floor.h"
#include "plain_zip.h"

#include <QByteArray>
#include <QImage>
#include <QPainter>

namespace qb::bench {

// The picture on white, pixel for pixel, as a JPEG of quality.
inline QByteArray plainJpeg(const QImage &image, int quality)
{
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        QPainter p(&flat);
        QImage pixels = image;
        pixels.setDevicePixelRatio(1);
        p.drawImage(0, 0, pixels);
    }
    return floorEncoded(flat, "jpeg", quality);
}

} // namespace qb::bench
