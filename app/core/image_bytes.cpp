/*
 * Encodes a picture in memory; a failed save returns a fresh empty array, dropping bytes already
 * written.
 */
#include "core/image_bytes.h"

#include <QBuffer>

namespace qb {

QByteArray encodedImage(const QImage &image, const char *format)
{
    QByteArray bytes;
    if (image.isNull())
        return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format))
        return {};
    return bytes;
}

} // namespace qb
