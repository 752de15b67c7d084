#pragma once
// How far two pictures of the same work differ: the pixels whose colour (or opacity) differs by
// more than a small tolerance in a channel, and the largest difference, as a line to print.

#include <QImage>
#include <QString>

#include <algorithm>
#include <cstdlib>

namespace qb::bench {

inline QString pictureDifference(const QImage &one, const QImage &other, int tolerance = 24)
{
    if (one.size() != other.size())
        return QStringLiteral("not compared: %1x%2 against %3x%4").arg(one.width()).arg(one.height()).arg(other.width()).arg(other.height());
    const QImage a = one.convertToFormat(QImage::Format_ARGB32);
    const QImage b = other.convertToFormat(QImage::Format_ARGB32);
    qint64 differing = 0;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *p = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *q = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int d = std::max({std::abs(qRed(p[x]) - qRed(q[x])), std::abs(qGreen(p[x]) - qGreen(q[x])),
                                    std::abs(qBlue(p[x]) - qBlue(q[x])), std::abs(qAlpha(p[x]) - qAlpha(q[x]))});
            largest = std::max(largest, d);
            differing += d > tolerance;
        }
    }
    return QStringLiteral("%1 of %2 pixels differ by more than %3 of 255, largest difference %4")
        .arg(differing)
        .arg(qint64(a.width()) * a.height())
        .arg(tolerance)
        .arg(largest);
}

} // namespace qb::bench
