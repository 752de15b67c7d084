#pragma once
// Where a control is painted, read from the pixels of a widget's grab: the box of the long runs
// of one colour along the rows of a band (a filled button, a chip, a tick box), so a test clicks
// where the user sees the control rather than where the code says it is.

#include "support/pictures.h"

#include <QImage>
#include <QRect>
#include <QWidget>

#include <algorithm>
#include <functional>

namespace qb::test {

// The box, in widget coordinates, around every run of at least minRun pixels for which shows
// holds inside band (clipped to the widget); empty when band holds no such run.
inline QRect paintedBox(QWidget *widget, QRect band, const std::function<bool(QRgb)> &shows, int minRun)
{
    const QImage image = widget->grab().toImage();
    const qreal dpr = image.devicePixelRatio();
    band = band.intersected(widget->rect());
    QRect box;
    for (int y = band.top(); y <= band.bottom(); ++y) {
        const int line = int(y * dpr);
        if (line >= image.height())
            break;
        for (auto [first, last] : runsAlong(image, line, shows)) {
            first = std::max(first, int(band.left() * dpr));
            last = std::min(last, int((band.right() + 1) * dpr) - 1);
            if (last - first + 1 < int(minRun * dpr))
                continue;
            box |= QRect(QPoint(int(first / dpr), y), QPoint(int(last / dpr), y));
        }
    }
    return box;
}

// The same for pixels of exactly one colour (alpha ignored).
inline QRect paintedBox(QWidget *widget, QRect band, QColor colour, int minRun)
{
    const QRgb wanted = colour.rgb() | 0xFF000000u;
    return paintedBox(widget, band, [wanted](QRgb pixel) { return (pixel | 0xFF000000u) == wanted; }, minRun);
}

} // namespace qb::test
