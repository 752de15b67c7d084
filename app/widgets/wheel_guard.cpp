#include "widgets/wheel_guard.h"

#include "core/app_theme.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QPointer>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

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

constexpr char kZoomsWithWheel[] = "qbZoomsWithWheel";
constexpr int kHintShownMs = 1500;

// The zooming widget that a wheel or click delivered to widget belongs to: the widget itself
// when marked, or the marked scroll area whose viewport it is.
QWidget *zoomerAt(QWidget *widget)
{
    if (!widget)
        return nullptr;
    if (isWheelZoomer(widget))
        return widget;
    auto *area = qobject_cast<QAbstractScrollArea *>(widget->parentWidget());
    if (area && area->viewport() == widget && isWheelZoomer(area))
        return area;
    return nullptr;
}

// The zooming widget that holds widget (or is it), if any.
QWidget *zoomerHolding(QWidget *widget)
{
    for (QWidget *w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (isWheelZoomer(w))
            return w;
    }
    return nullptr;
}

// "Ctrl + scroll to zoom", over the middle of the widget for a moment; a new plain wheel keeps
// it up.
class WheelZoomHint : public QLabel
{
public:
    explicit WheelZoomHint(QWidget *over) : QLabel(wheelZoomHintText(), over)
    {
        setObjectName(QStringLiteral("wheelZoomHint"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAlignment(Qt::AlignCenter);
        setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: %3px; %4 %5 }")
                          .arg(cssColor(withOpacity(Palette::shadow.pick(), 0.72)), cssColor(Palette::onFill.pick()))
                          .arg(Corner::button)
                          .arg(cssFont(Type::bodyStrong), cssPadding(Inset::pill)));
        m_timer.setSingleShot(true);
        m_timer.setInterval(kHintShownMs);
        connect(&m_timer, &QTimer::timeout, this, &QWidget::hide);
    }
    void showNow()
    {
        adjustSize();
        const QWidget *over = parentWidget();
        move((over->width() - width()) / 2, (over->height() - height()) / 2);
        raise();
        show();
        m_timer.start();
    }

private:
    QTimer m_timer;
};

void showZoomHint(QWidget *zoomer)
{
    auto *hint = zoomer->findChild<WheelZoomHint *>(QString(), Qt::FindDirectChildrenOnly);
    if (!hint)
        hint = new WheelZoomHint(zoomer);
    hint->showNow();
}

// The widget the user clicked into: its plain wheel zooms until the pointer leaves it.
QPointer<QWidget> &clickedZoomer()
{
    static QPointer<QWidget> widget;
    return widget;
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
        if (zoomRule(watched, event))
            return true;
        if (type != QEvent::Wheel && type != QEvent::Polish && type != QEvent::FocusIn && type != QEvent::KeyPress
            && type != QEvent::MouseButtonPress)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (type == QEvent::Wheel && widget)
            latchToWhereItBegan(widget, static_cast<QWheelEvent *>(event));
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
    // A wheel turned over anything but the chosen field scrolls the page, and so do its next
    // notches when the page brings the field under the pointer: the field waits until the user
    // uses it again (a click or a key in it), as a browser keeps a scroll to where it began. The
    // widget under the pointer, where a wheel begins, is the one without a child there (its
    // parents, which the wheel is offered to next, have one). The list a drop-down opens is the
    // drop-down's own.
    void latchToWhereItBegan(QWidget *widget, const QWheelEvent *wheel)
    {
        if (!m_chosen || widget->window()->windowType() == Qt::Popup || widget->childAt(wheel->position().toPoint()))
            return;
        if (widget != m_chosen && !m_chosen->isAncestorOf(widget))
            m_chosen = nullptr;
    }

    // The rule for zooming widgets; true when it took the event away from the widget.
    static bool zoomRule(QObject *watched, QEvent *event)
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::Wheel && type != QEvent::MouseButtonPress && type != QEvent::Leave)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget)
            return false;
        QPointer<QWidget> &clicked = clickedZoomer();
        if (type == QEvent::Leave) {
            if (clicked && zoomerAt(widget) == clicked)
                clicked = nullptr;
            return false;
        }
        if (type == QEvent::MouseButtonPress) {
            // A press that went on to the parents after the zooming widget left it alone is
            // still the click into it.
            if (QWidget *zoomer = zoomerHolding(widget))
                clicked = zoomer;
            else if (clicked && !widget->isAncestorOf(clicked))
                clicked = nullptr;
            return false;
        }
        QWidget *zoomer = zoomerAt(widget);
        if (!zoomer || wheelMayZoom(zoomer, static_cast<QWheelEvent *>(event)))
            return false;
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (wheel->angleDelta().isNull() && wheel->pixelDelta().isNull())
            return false;
        showZoomHint(zoomer);
        // Ignored and handled: QApplication offers the wheel to the parents, up to the page.
        event->ignore();
        return true;
    }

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

void zoomsWithWheel(QWidget *widget)
{
    if (widget)
        widget->setProperty(kZoomsWithWheel, true);
}

bool isWheelZoomer(const QWidget *widget)
{
    return widget && widget->property(kZoomsWithWheel).toBool();
}

bool fillsItsScreen(const QWidget *widget)
{
    if (!widget)
        return true;
    for (const QWidget *w = widget; !w->isWindow() && w->parentWidget(); w = w->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea *>(w->parentWidget()))
            return false;
    }
    return true;
}

bool wheelMayZoom(const QWidget *widget, const QWheelEvent *event)
{
    if (event && (event->modifiers() & Qt::ControlModifier))
        return true;
    if (clickedZoomer() && clickedZoomer() == widget)
        return true;
    return fillsItsScreen(widget);
}

QString wheelZoomHintText()
{
    return QStringLiteral("Ctrl + scroll to zoom");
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
