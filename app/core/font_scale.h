#pragma once
// Scaling a font whichever unit its size is given in.

#include <QFont>

namespace qb {

// font at factor times its size: the app's fonts are sized in pixels (their point size is -1), a
// font from elsewhere may be in points. A pixel size is rounded to a whole pixel, never below one.
QFont scaledFont(const QFont &font, qreal factor);

} // namespace qb
