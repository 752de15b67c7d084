#pragma once
// How readable a painted text is, read from the pixels of a window grab: the ground is the most
// common colour of the text's box, the text the most common colour among the pixels that stand
// out from it most (the glyphs' cores; their smoothed edges lie between); the contrast of the two as the
// web's accessibility guidelines define it (1 to 21).

#include <QColor>
#include <QHash>
#include <QImage>
#include <QRect>

#include <algorithm>
#include <cmath>

namespace qb::test {

inline double relativeLuminance(const QColor &c)
{
    const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

inline double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

inline double contrastRatio(QRgb a, QRgb b)
{
    return contrastRatio(QColor::fromRgb(a), QColor::fromRgb(b));
}

// The strongest contrast any pixel inside area of image (clipped to the image) makes with
// ground: how readable the ink of a text painted there is; 1 when nothing stands out.
inline double strongestContrast(const QImage &image, QRect area, QRgb ground)
{
    area = area.intersected(image.rect());
    double best = 1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            best = std::max(best, contrastRatio(image.pixel(x, y), ground));
    return best;
}

struct TextContrast
{
    QColor text;
    QColor ground;
    double ratio = 1;
};

// The text and ground of area in image (clipped to the image); ratio 1 when nothing stands out.
inline TextContrast measureTextContrast(const QImage &image, QRect area)
{
    area = area.intersected(image.rect());
    TextContrast result;
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y) | 0xFF000000u];
    if (counts.isEmpty())
        return result;
    QRgb ground = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            ground = it.key();
        }
    }
    result.ground = QColor::fromRgb(ground);
    // The glyphs' cores: the colour farthest from the ground that shows more than once (the
    // smoothed edges lie between the two).
    QRgb text = ground;
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() < 2)
            continue;
        const double ratio = contrastRatio(QColor::fromRgb(it.key()), result.ground);
        if (ratio > best) {
            best = ratio;
            text = it.key();
        }
    }
    result.text = QColor::fromRgb(text);
    result.ratio = best;
    return result;
}

// Large text (24 px, or 18.7 px bold and heavier) needs 3:1; any other text 4.5:1.
inline double neededContrast(int pixelSize, int weight)
{
    return pixelSize >= 24 || (pixelSize >= 19 && weight >= 700) ? 3.0 : 4.5;
}

} // namespace qb::test
