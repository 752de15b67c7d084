#pragma once
// A picture as the bytes of an image file, for pictures written or handed on (posters, cards).

#include <QByteArray>
#include <QImage>

namespace qb {

// The image encoded in format ("PNG", "JPEG"); empty when the image is null or encoding fails.
QByteArray encodedImage(const QImage &image, const char *format = "PNG");

} // namespace qb
