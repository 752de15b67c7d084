#pragma once
// Brings a widget into view in every scroll area around it.

class QWidget;

namespace qb {

// Scrolls each scroll area that holds widget (innermost first) so that the whole of widget shows
// with margin pixels around it where there is room. The layouts on the way are settled first, so
// a widget shown just now is found where it will be painted. Runs once the event loop turns, when
// the widget (or any area) still exists.
void scrollIntoView(QWidget *widget, int margin = 8);

} // namespace qb
