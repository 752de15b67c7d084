#pragma once
// The school's name fitted to the width its surroundings give it: a name of more than four
// words may break into two balanced lines (only when it does not fit on one at the starting
// size), and the size then falls in steps of 0.5 until the text fits, down to 3. Measured at
// text scale 1 with the document faces. Certificates and ID cards call it with their own
// widths and starting sizes.

#include "widgets/painted_text.h"

#include <QString>

namespace qb::documents {

struct SchoolNameFit
{
    QString text;     // the name as drawn (upper-cased, or balanced onto two lines)
    PaintedTextStyle style;  // the starting style at the size that fits
    int maxLines = 1;
    TextBlock block;  // laid out at that size, cut with "..." after maxLines
};

struct SchoolNameRequest
{
    QString name;
    PaintedTextStyle style;  // colour, starting size, weight (900 by default), letter spacing, line height
    TextAlign align = TextAlign::start;
    bool uppercase = false;
    qreal unboundedWidth = 320; // the width fitted to when the surroundings set no bound
};

// width: what the surroundings offer; 0 or less, infinite or not a number stand for an
// unbounded width, which fits the name to the request's unboundedWidth.
SchoolNameFit autoFitSchoolName(const SchoolNameRequest &request, qreal width);

// Whether the name overruns one line of width at the style's size.
bool schoolNameExceedsWidth(const QString &name, const PaintedTextStyle &style, qreal width);

// The name broken into at most lines lines near equal in length (only lines - 1 breaks, so the
// last line may be longer); unchanged for fewer than two lines or fewer than five words.
QString balancedSchoolName(const QString &name, int lines);

} // namespace qb::documents
