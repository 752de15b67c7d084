#pragma once
// Cards written as a plain program writes a class pack: each picture flattened on white and
// written by QImageWriter as a JPEG, the files archived by QuaZip. No app code.

#include "document_floor.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPair>
#include <QString>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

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

// Entries archived with QuaZip, each with its name.
inline QByteArray plainZip(const QList<QPair<QString, QByteArray>> &entries)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    zip.setUtf8Enabled(true);
    if (!zip.open(QuaZip::mdCreate))
        return {};
    for (const auto &[name, data] : entries) {
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(name)))
            return {};
        file.write(data);
        file.close();
    }
    zip.close();
    return bytes;
}

} // namespace qb::bench
