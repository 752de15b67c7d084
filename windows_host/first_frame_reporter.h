#pragma once
// QUILLBURY_REPORT_FIRST_FRAME=1: prints "first frame" on standard output once the window has
// painted for the first time. The start-up benchmark waits for it, from the program and from
// its bare yardstick window alike.

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>

class FirstFrameReporter : public QObject
{
public:
    explicit FirstFrameReporter(QWidget *window) : m_window(window) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The first widget painted in the window, whichever lies on top.
        if (event->type() == QEvent::Paint && !m_reported && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == m_window) {
            m_reported = true;
            // On the next turn of the event loop: after the painted frame has been flushed.
            QTimer::singleShot(0, this, [this] {
                qApp->removeEventFilter(this);
                std::puts("first frame");
                std::fflush(stdout);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_window;
    bool m_reported = false;
};
