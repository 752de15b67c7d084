#pragma once
// The application's widget style: Fusion, with one rule of the house on top. A line of text that
// does not fit the room a widget gives it (a drop-down's choice, a button's or a check box's
// label, a label of a fixed width, a row of a list or of an open drop-down) ends in "…" instead of
// being cut off at the edge or in the middle. The theme installs it with its palette and style
// sheet (applyApplicationTheme). A drop-down's open list lays its rows out as rows of one height,
// so a list of thousands of choices opens at once.
//
// A drop-down takes the width its form gives it, down to a few characters: its longest choice
// never pushes the form wider than its sheet (the closed text ends in "…"). Its open list shows
// each choice whole and as many rows as the room below (or above) the field holds.

#include <QString>

class QFontMetrics;
class QRect;

namespace qb {

// Makes the house style the application's style; a later call keeps the one installed.
void installAppStyle();

// The text a widget's style draws in rect with flags: the text itself when it fits or wraps,
// else its start and "…", as wide as rect.
QString fittedItemText(const QFontMetrics &metrics, const QRect &rect, int flags, const QString &text);

} // namespace qb
