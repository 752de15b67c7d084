#pragma once
// The double-click rule: the second click of a double click starts nothing. Qt hands the second
// press of a double click (same button, within the platform's double-click interval and
// distance of the first) to the widget under the pointer as a double click, and a button, a
// card, a row or a cell takes that for a press of its own: it acts again once the first click's
// action has ended, or, when the first click reloaded a list or closed a sheet, it acts on
// whatever stands under the pointer now. The rule drops that press, its double click, the
// moves while it is held and its release, so a double click acts exactly once, on what was
// under the first click.
//
// Widgets where a double click has a meaning of its own keep it, when both clicks land on the
// same one: text fields (a word is selected), number, date and time boxes (each click steps),
// the date picker's calendar (a day is chosen), and every widget marked with takesDoubleClick
// (the map zooms in, the image viewer zooms).
//
// The rule is one event filter on the application that reads the mouse events as the window
// system delivers them to the window, installed when the QApplication starts, so it holds for
// every button, list, grid and sheet of every screen, built now or later; no screen does
// anything for it.

class QWidget;

namespace qb {

// Installs the rule on the running QApplication; a second call does nothing. The kit calls it
// at start-up, before any widget exists.
void installDoubleClickGuard();

// Marks widget (and what it holds) as taking a double click of its own: a double click whose
// two clicks both land on it reaches it as Qt delivers it (its mouseDoubleClickEvent runs).
void takesDoubleClick(QWidget *widget);
// True for a widget marked so and for the kinds of field above.
bool hasDoubleClickOfItsOwn(const QWidget *widget);

} // namespace qb
