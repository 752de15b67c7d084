#pragma once
// How far two pictures of the same work differ: the pixels whose colour (or opacity) differs by
// more than a small tolerance in a channel, and the largest difference, as a line to print.

#include <QImage>
#include <QString>

#include <algorithm>
#include <cstdlib>

namespace qb::bench {

// The pixels counted as differing take more than this in a channel.
inline constexpr int kPictureTolerance = 24;

struct PictureDifference
{
    qint64 differing = 0; // -1: the sizes differ
    qint64 pixels = 0;
    int largest = 0;
};

inline PictureDifference differenceOf(const QImage &one, const QImage &other, int tolerance = kPictureTolerance)
{
    if (one.size() != other.size())
        return {-1, 0, 0};
    const QImage a = one.convertToFormat(QImage::Format_ARGB32);
    const QImage b = other.convertToFormat(QImage::Format_ARGB32);
    PictureDifference d;
    d.pixels = qint64(a.width()) * a.height();
    for (int y = 0; y < a.height(); ++y) {
        const auto *p = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *q = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int delta = std::max({std::abs(qRed(p[x]) - qRed(q[x])), std::abs(qGreen(p[x]) - qGreen(q[x])),
                                        std::abs(qBlue(p[x]) - qBlue(q[x])), std::abs(qAlpha(p[x]) - qAlpha(q[x]))});
            d.largest = std::max(d.largest, delta);
            d.differing += delta > tolerance;
        }
    }
    return d;
}

inline QString pictureDifference(const QImage &one, const QImage &other, int tolerance = kPictureTolerance)
{
    if (one.size() != other.size())
        return QStringLiteral("not compared: %1x%2 against %3x%4").arg(one.width()).arg(one.height()).arg(other.width()).arg(other.height());
    const PictureDifference d = differenceOf(one, other, tolerance);
    return QStringLiteral("%1 of %2 pixels differ by more than %3 of 255, largest difference %4")
        .arg(d.differing)
        .arg(d.pixels)
        .arg(tolerance)
        .arg(d.largest);
}

} // namespace qb::bench
