#include "widgets/wheel_guard.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QPointer>
#include <QScrollBar>

namespace qb {

namespace {

class WheelGuard : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::Wheel && type != QEvent::Polish)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || !takesWheelOnlyWithFocus(widget))
            return false;
        if (type == QEvent::Polish) {
            // Qt gives a field with Qt::WheelFocus the focus before it delivers the wheel, which
            // would make every field under a scrolling pointer take it.
            const Qt::FocusPolicy policy = widget->focusPolicy();
            if ((policy & Qt::WheelFocus) == Qt::WheelFocus)
                widget->setFocusPolicy(Qt::StrongFocus);
            return false;
        }
        if (widget->hasFocus())
            return false;
        // Ignored and handled: QApplication then offers the wheel to the field's parent, and on
        // up to the scroll area that holds it.
        event->ignore();
        return true;
    }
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
