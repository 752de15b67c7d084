#pragma once
// The double-click rule: a quick hand's clicks act once on what acts, and every widget with a
// meaning of its own for a double click, or for each click, keeps it.
//
// A button that sends or opens, a card, a row or a cell takes the second press of a double
// click (and the third of a triple click) for a press of its own: it acts again once the first
// click's action has ended, or, when the first click reloaded a list or closed a sheet, it acts
// on whatever stands under the pointer now. The rule drops every press that follows the one
// before it within the platform's double-click interval and distance (the second, the third,
// ... of a run of quick presses of one button at one spot) when the run began on a widget that
// acts, or the press lands on one: its double click, the moves while it is held and its release
// go with it, so the run acts exactly once, on what was under its first press.
//
// The widgets that act, the nearest one under the pointer deciding:
//   - buttons (QAbstractButton) that are not checkable and do not step (no arrow, no auto
//     repeat, not marked takesEveryClick): the kit's buttons that send, open or close a sheet;
//   - the program's own item views (card lists, record lists, tile views, grids: a view whose
//     class the program derives) and list views whose rows the theme paints as cards
//     (cards="true"), and widgets marked actsOnClick (the kit's cell grid, the choice sheet's
//     rows);
//   - widgets that show the pointing hand over them (the screens' cards and tiles that open).
// Everything else takes every press as Qt delivers it: Qt's own dialogs (the file dialog, the
// print dialog) and Qt's own item views (QListView, QTreeView, QTableView rows: doubleClicked
// arrives), text fields and selectable labels (a word is selected), number, date and time boxes,
// drop-downs, sliders and scroll bars, the calendar and the tab bar (each click steps), checkable
// buttons (each click toggles), and widgets marked takesDoubleClick (the map and the image viewer
// zoom) or takesEveryClick (the day pagers' Previous and Next, a month's arrows).
//
// The rule is one event filter on the application that reads the mouse events as the window
// system delivers them to the window, installed when the QApplication starts, so it holds for
// every button, list, grid and sheet of every screen, built now or later.

class QWidget;

namespace qb {

// Installs the rule on the running QApplication; a second call does nothing. The kit calls it
// at start-up, before any widget exists.
void installDoubleClickGuard();

// Marks widget (and what it holds, up to a widget of another kind) as one that acts on a click:
// the quick presses that follow one on it start nothing.
void actsOnClick(QWidget *widget);
// Marks widget as one that steps on each click (a pager's Previous and Next): every click acts.
void takesEveryClick(QWidget *widget);
// Marks widget (and what it holds) as taking a double click of its own: it reaches it as Qt
// delivers it (its mouseDoubleClickEvent runs).
void takesDoubleClick(QWidget *widget);

// True when the rule drops a quick press that follows one on widget (or lands on it).
bool actsOnceOnQuickClicks(const QWidget *widget);

} // namespace qb
