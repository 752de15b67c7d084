#pragma once
// The wheel rule for fields: a drop-down (QComboBox), a number, date or time box
// (QAbstractSpinBox) or a slider (QAbstractSlider, but not a scroll bar) takes the mouse wheel
// only while it has the keyboard focus, given by the user: a click, Tab or a shortcut put it
// there, or the user clicked or pressed a key in the field. Over any other field the wheel goes on to what
// holds the field, so a form, sheet or page scrolls under the pointer and no choice or number
// changes while the user scrolls. Fields never take the focus from the wheel (their focus
// policy is Qt::StrongFocus at most), and the focus a sheet puts in its first field when it
// opens does not count; once the user has focused the field, the wheel steps its value as usual.
//
// The rule is one event filter on the application, installed when the QApplication starts, so
// it holds for every field of every screen, sheet and dialog, built now or later; no screen
// does anything for it.

class QWidget;

namespace qb {

// True for the kinds of field the rule covers.
bool takesWheelOnlyWithFocus(const QWidget *widget);

// Installs the rule on the running QApplication; a second call does nothing. The kit calls it
// at start-up, before any widget exists.
void installWheelGuard();

} // namespace qb
