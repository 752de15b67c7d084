#pragma once
// Turning the mouse wheel in widget tests as the window system does: the event goes to the
// widget under the pointer as a spontaneous one, so QApplication gives focus by the widgets'
// focus policies and offers an ignored wheel to the parents in turn (a wheel sent with
// sendEvent alone reaches one widget and goes no further).

#include <QApplication>
#include <QSpontaneKeyEvent>
#include <QWheelEvent>
#include <QWidget>

namespace qb::test {

// notches < 0 turns the wheel towards the user (a page moves down), > 0 away from the user.
// The pointer stands at inWindow in window; modifiers are the keys held (Ctrl). True when
// someone took the wheel.
inline bool turnWheelAt(QWidget *window, QPoint inWindow, int notches, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    if (!window)
        return false;
    QWidget *target = window->childAt(inWindow);
    if (!target)
        target = window;
    const QPointF local = target->mapFrom(window, inWindow);
    QWheelEvent event(local, target->mapToGlobal(local), QPoint(), QPoint(0, notches * 120), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    // Handed to notify() as QTest does with keys: sendEvent() would clear the spontaneous mark.
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(target, &event);
    return event.isAccepted();
}

// The same with the pointer over the middle of over.
inline bool turnWheel(QWidget *over, int notches, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    if (!over)
        return false;
    return turnWheelAt(over->window(), over->mapTo(over->window(), over->rect().center()), notches, modifiers);
}

} // namespace qb::test
