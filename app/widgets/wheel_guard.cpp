#include "widgets/wheel_guard.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QPointer>
#include <QScrollBar>

namespace qb {

namespace {

// Whether a focus change comes from the user (a click, Tab, a shortcut) rather than from code.
bool givenByUser(Qt::FocusReason reason)
{
    return reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
           || reason == Qt::ShortcutFocusReason;
}

// Focus that comes back from a popup or another window, which leaves the field as it was.
bool passesThrough(Qt::FocusReason reason)
{
    return reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason;
}

class WheelGuard : public QObject
{
public:
    explicit WheelGuard(QApplication *app) : QObject(app)
    {
        // The field stays the user's while its own list is open; focus anywhere else ends it.
        connect(app, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
            if (now && m_chosen && now != m_chosen && !m_chosen->isAncestorOf(now) && now->window()->windowType() != Qt::Popup)
                m_chosen = nullptr;
        });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::Wheel && type != QEvent::Polish && type != QEvent::FocusIn && type != QEvent::KeyPress
            && type != QEvent::MouseButtonPress)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (type == QEvent::MouseButtonPress && widget && !takesWheelOnlyWithFocus(widget))
            widget = widget->parentWidget(); // the text part of an editable drop-down or a number box
        if (!widget || !takesWheelOnlyWithFocus(widget))
            return false;
        switch (type) {
        case QEvent::Polish: {
            // Qt gives a field with Qt::WheelFocus the focus before it delivers the wheel, which
            // would make every field under a scrolling pointer take it.
            const Qt::FocusPolicy policy = widget->focusPolicy();
            if ((policy & Qt::WheelFocus) == Qt::WheelFocus)
                widget->setFocusPolicy(Qt::StrongFocus);
            return false;
        }
        case QEvent::FocusIn: {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (givenByUser(reason))
                m_chosen = widget;
            else if (!passesThrough(reason) && m_chosen == widget)
                m_chosen = nullptr;
            return false;
        }
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
            // A click on, or a key pressed in, a field that a sheet focused on opening: the user
            // works in it now.
            m_chosen = widget;
            return false;
        default:
            break;
        }
        if (widget->hasFocus() && m_chosen == widget)
            return false;
        // Ignored and handled: QApplication then offers the wheel to the field's parent, and on
        // up to the scroll area that holds it.
        event->ignore();
        return true;
    }

private:
    // The field the user put the keyboard focus in; only it takes the wheel while focused.
    QPointer<QWidget> m_chosen;
};

QPointer<WheelGuard> &installed()
{
    static QPointer<WheelGuard> guard;
    return guard;
}

} // namespace

bool takesWheelOnlyWithFocus(const QWidget *widget)
{
    if (!widget)
        return false;
    if (qobject_cast<const QComboBox *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget))
        return true;
    return qobject_cast<const QAbstractSlider *>(widget) && !qobject_cast<const QScrollBar *>(widget);
}

void installWheelGuard()
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app || installed())
        return;
    installed() = new WheelGuard(app);
    app->installEventFilter(installed());
}

// Every QApplication the kit runs in (the program's and each test's) has the rule from its start.
Q_COREAPP_STARTUP_FUNCTION(installWheelGuard)

} // namespace qb
