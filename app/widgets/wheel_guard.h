#pragma once
// The wheel rule for fields: a drop-down (QComboBox), a number, date or time box
// (QAbstractSpinBox) or a slider (QAbstractSlider, but not a scroll bar) takes the mouse wheel
// only while it has the keyboard focus, given by the user: a click, Tab or a shortcut put it
// there, or the user clicked or pressed a key in the field. Over any other field the wheel goes on to what
// holds the field, so a form, sheet or page scrolls under the pointer and no choice or number
// changes while the user scrolls. Fields never take the focus from the wheel (their focus
// policy is Qt::StrongFocus at most), and the focus a sheet puts in its first field when it
// opens does not count; once the user has focused the field, the wheel steps its value as usual.
// A wheel begun anywhere else scrolls the page on while fields pass under the pointer, the
// focused one too: a field takes the wheel again only once the user has clicked or pressed a
// key in it since.
//
// The rule is one event filter on the application, installed when the QApplication starts, so
// it holds for every field of every screen, sheet and dialog, built now or later; no screen
// does anything for it.
//
// The rule for widgets that zoom with the wheel (a map, an image viewer, anything that marks
// itself with zoomsWithWheel): where the widget fills its screen (no scroll area around it) the
// plain wheel zooms. Inside a scrolling page or sheet the wheel belongs to the page: the plain
// wheel scrolls the page under the pointer, the zoom stays, and a short hint "Ctrl + scroll to
// zoom" shows over the widget; Ctrl + wheel zooms, and so does the plain wheel once the user has
// clicked into the widget, until the pointer leaves it or the user clicks elsewhere. The widget's
// own wheelEvent only ever sees the wheels that may zoom; the same application filter decides.

#include <QString>

class QWheelEvent;
class QWidget;

namespace qb {

// True for the kinds of field the rule covers.
bool takesWheelOnlyWithFocus(const QWidget *widget);

// Installs the rule on the running QApplication; a second call does nothing. The kit calls it
// at start-up, before any widget exists.
void installWheelGuard();

// Marks widget as one that zooms (or pans) with the wheel, under the rule above. For a scroll
// area (a QGraphicsView) the wheel over its viewport counts as over the area.
void zoomsWithWheel(QWidget *widget);
bool isWheelZoomer(const QWidget *widget);
// True when no scroll area holds widget: its plain wheel zooms.
bool fillsItsScreen(const QWidget *widget);
// Whether this wheel over widget may zoom it now (Ctrl held, the widget fills its screen, or the
// user clicked into it).
bool wheelMayZoom(const QWidget *widget, const QWheelEvent *event);
// The hint shown over a zooming widget when the plain wheel went to the page.
QString wheelZoomHintText();

} // namespace qb
