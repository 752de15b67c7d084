/*
 * Turns Qt's application states and a window's events into one stream of stateChanged signals.
 * watch() hooks up both sources, and both end in report(). Nothing filters repeats, so receivers
 * must accept the same state twice in a row.
 */
#include "platform/app_lifecycle.h"

#include <QEvent>
#include <QWindowStateChangeEvent>
#include <QGuiApplication>
#include <QWidget>

namespace qb {

AppLifecycle::AppLifecycle(QObject *parent) : QObject(parent) {}

void AppLifecycle::watch(QWidget *window)
{
    if (!window)
        return;
    window->installEventFilter(this);
    // Each call of watch() adds another connection, so a second call would report every
    // application state twice.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        switch (state) {
        case Qt::ApplicationActive: report(State::resumed); break;
        case Qt::ApplicationInactive: report(State::inactive); break;
        case Qt::ApplicationHidden: report(State::hidden); break;
        case Qt::ApplicationSuspended: report(State::paused); break;
        }
    });
}

void AppLifecycle::report(State state)
{
    emit stateChanged(state);
}

bool AppLifecycle::eventFilter(QObject *watched, QEvent *event)
{
    auto *window = qobject_cast<QWidget *>(watched);
    if (window && window->isWindow()) {
        switch (event->type()) {
        case QEvent::WindowStateChange: {
            const auto *change = static_cast<QWindowStateChangeEvent *>(event);
            // This event also comes for maximising, so the old and new states are compared: normal
            // to maximised leaves both flags false and reports nothing.
            const bool wasMinimised = change->oldState().testFlag(Qt::WindowMinimized);
            const bool minimised = window->isMinimized();
            if (minimised && !wasMinimised)
                report(State::paused);
            else if (!minimised && wasMinimised)
                report(State::resumed);
            break;
        }
        case QEvent::Hide:
            // A minimised window is already reported as paused.
            if (!window->isMinimized())
                report(State::hidden);
            break;
        case QEvent::Show:
            report(State::resumed);
            break;
        default:
            break;
        }
    }
    // The base class answers false, so the window still handles the event itself.
    return QObject::eventFilter(watched, event);
}

} // namespace qb
