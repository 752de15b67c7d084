#pragma once
// Calls back once a window has shown its first frame: on the next turn of the event loop after
// the first widget of the window was painted, when that frame has been flushed to the screen.
// Header-only on Qt Widgets, so the start-up benchmark's bare yardstick window uses the very
// same test of "first frame" as the program.

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <utility>

namespace qb {

class FirstPaintWatch final : public QObject
{
public:
    FirstPaintWatch(QWidget *window, std::function<void()> shown) : m_window(window), m_shown(std::move(shown))
    {
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The first widget painted in the window, whichever lies on top.
        if (event->type() == QEvent::Paint && !m_painted && watched->isWidgetType() && m_window
            && static_cast<QWidget *>(watched)->window() == m_window) {
            m_painted = true;
            qApp->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                if (m_shown)
                    std::exchange(m_shown, nullptr)();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> m_window;
    std::function<void()> m_shown;
    bool m_painted = false;
};

} // namespace qb
