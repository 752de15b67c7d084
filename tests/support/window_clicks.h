#pragma once
// Clicks as the window system delivers them: to the window, with time stamps, so that
// QGuiApplication tells a double click from two clicks as it does for a user's mouse (the same
// button again within the double-click interval and distance) and the application's filters see
// what they see in the program. QTest's clicks on a widget go to the widget alone and are always
// a double-click interval apart, so they never make a double click.
//
//   const WindowClick first = clickInWindow(button);   // the first click, and where and when it was
//   QTRY_VERIFY(...);                                  // what the first click did (a reload, a closed sheet)
//   clickAgain(first, 60);                             // the second click of the double click, 60 ms on

#include <QDebug>
#include <QGuiApplication>
#include <QPointer>
#include <QStyleHints>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace qb::test {

struct WindowClick
{
    QPointer<QWindow> window;
    QPointF local;  // in the window
    QPointF global;
    ulong timestamp = 0;
    Qt::MouseButton button = Qt::LeftButton;
    Qt::KeyboardModifiers modifiers;
};

namespace detail {

// The time stamp of a new first click: a double-click interval past every click before it.
inline ulong nextLoneClickTime()
{
    static ulong last = 1000000;
    last += ulong(QGuiApplication::styleHints()->mouseDoubleClickInterval()) + 1000;
    return last;
}

inline void deliverClick(const WindowClick &click)
{
    if (!click.window)
        return;
    qt_handleMouseEvent(click.window, click.local, click.global, click.button, click.button, QEvent::MouseButtonPress,
                        click.modifiers, int(click.timestamp));
    if (click.window)
        qt_handleMouseEvent(click.window, click.local, click.global, Qt::NoButton, click.button,
                            QEvent::MouseButtonRelease, click.modifiers, int(click.timestamp + 1));
    QCoreApplication::processEvents();
}

} // namespace detail

// Clicks at `at` in widget (its middle when at is null) through its window; gives where and when,
// for a second click to follow. Clicks nothing (the click has no window) when something else is
// painted there.
inline WindowClick clickInWindow(QWidget *widget, QPoint at = {}, Qt::MouseButton button = Qt::LeftButton,
                                 Qt::KeyboardModifiers modifiers = {})
{
    WindowClick click;
    if (!widget || !widget->window()->windowHandle())
        return click;
    if (at.isNull())
        at = widget->rect().center();
    QWidget *top = widget->window();
    const QPointer<QWidget> aimed(widget);
    // The user clicks what is painted there, once it stands still (a sheet slides in): a widget
    // covered or out of view is not clicked.
    const auto under = [&] {
        if (!aimed)
            return static_cast<QWidget *>(nullptr);
        click.global = aimed->mapToGlobal(QPointF(at));
        click.local = top->windowHandle()->mapFromGlobal(click.global);
        QWidget *there = top->childAt(click.local.toPoint());
        return there ? there : top;
    };
    if (!QTest::qWaitFor([&] { return under() == aimed || (aimed && aimed->isAncestorOf(under())); }, 5000)) {
        qWarning() << "clickInWindow:" << aimed.data() << "is not under the pointer at" << at << "but" << under();
        return click;
    }
    click.window = top->windowHandle();
    click.timestamp = detail::nextLoneClickTime();
    click.button = button;
    click.modifiers = modifiers;
    detail::deliverClick(click);
    return click;
}

// The second click of a double click: gapMs after the first by the events' time stamps (the time
// that double-click detection reads), at the same place in the same window, on whatever stands
// there now, moved by offset pixels. A gap past the double-click interval makes it a click of its own.
inline void clickAgain(const WindowClick &first, int gapMs = 60, QPoint offset = {})
{
    WindowClick second = first;
    second.local += offset;
    second.global += offset;
    second.timestamp = first.timestamp + ulong(gapMs);
    detail::deliverClick(second);
}

// Both clicks of a double click at `at` in widget, nothing but their own events between them;
// false when the widget is not under the pointer there.
inline bool doubleClickInWindow(QWidget *widget, QPoint at = {}, int gapMs = 60, Qt::KeyboardModifiers modifiers = {})
{
    const WindowClick first = clickInWindow(widget, at, Qt::LeftButton, modifiers);
    clickAgain(first, gapMs);
    return first.window != nullptr;
}

} // namespace qb::test
