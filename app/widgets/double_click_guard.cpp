#include "widgets/double_click_guard.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QWidget>
#include <QWindow>

namespace qb {

namespace {

constexpr char kTakesDoubleClick[] = "qbTakesDoubleClick";

// The top-level widget shown in window.
QWidget *widgetOf(const QWindow *window)
{
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (QWidget *top : tops) {
        if (top->windowHandle() == window)
            return top;
    }
    return nullptr;
}

// The widget taking a double click of its own under the pointer at pos of window, if any: the
// widget there or the nearest one holding it.
QWidget *takerAt(const QWindow *window, QPointF pos)
{
    QWidget *top = widgetOf(window);
    if (!top)
        return nullptr;
    QWidget *under = top->childAt(pos.toPoint());
    for (QWidget *w = under ? under : top; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (hasDoubleClickOfItsOwn(w))
            return w;
    }
    return nullptr;
}

class DoubleClickGuard : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseButtonRelease
            && type != QEvent::MouseMove)
            return false;
        // The events as the window system delivers them reach the window first, once each,
        // before the window hands them to the widget under the pointer (or the one holding the
        // press).
        auto *window = qobject_cast<QWindow *>(watched);
        if (!window || !event->spontaneous())
            return false;
        auto *mouse = static_cast<QMouseEvent *>(event);
        const Qt::MouseButton button = mouse->button();
        switch (type) {
        case QEvent::MouseButtonPress:
            // Qt marks the press that makes a double click (and follows it with the double
            // click); the window does not hand that press on, the double click stands for it.
            if (!mouse->flags().testFlag(Qt::MouseEventCreatedDoubleClick)) {
                m_dropped &= ~button;
                m_firstTaker = takerAt(window, mouse->position());
                return false;
            }
            if (QWidget *taker = takerAt(window, mouse->position()); taker && taker == m_firstTaker)
                return false;
            m_dropped |= button;
            return true;
        case QEvent::MouseButtonDblClick:
            return m_dropped.testFlag(button);
        case QEvent::MouseButtonRelease:
            if (!m_dropped.testFlag(button))
                return false;
            m_dropped &= ~button;
            return true;
        default:
            // A drag begun by a dropped press drags nothing.
            return (mouse->buttons() & m_dropped) != Qt::NoButton;
        }
    }

private:
    // The buttons whose second press was dropped, until they are released.
    Qt::MouseButtons m_dropped;
    // The widget with a double click of its own under the last first click.
    QPointer<QWidget> m_firstTaker;
};

QPointer<DoubleClickGuard> &installed()
{
    static QPointer<DoubleClickGuard> guard;
    return guard;
}

} // namespace

void takesDoubleClick(QWidget *widget)
{
    if (widget)
        widget->setProperty(kTakesDoubleClick, true);
}

bool hasDoubleClickOfItsOwn(const QWidget *widget)
{
    if (!widget)
        return false;
    if (widget->property(kTakesDoubleClick).toBool())
        return true;
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QTextEdit *>(widget)
           || qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget)
           || qobject_cast<const QCalendarWidget *>(widget);
}

void installDoubleClickGuard()
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app || installed())
        return;
    installed() = new DoubleClickGuard(app);
    installed()->setObjectName(QStringLiteral("doubleClickGuard"));
    app->installEventFilter(installed());
}

// Every QApplication the kit runs in (the program's and each test's) has the rule from its start.
Q_COREAPP_STARTUP_FUNCTION(installDoubleClickGuard)

} // namespace qb
