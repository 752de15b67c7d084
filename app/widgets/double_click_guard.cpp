#include "widgets/double_click_guard.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStyleHints>
#include <QTabBar>
#include <QTextEdit>
#include <QToolButton>
#include <QWidget>
#include <QWindow>

namespace qb {

namespace {

constexpr char kClickKind[] = "qbClickKind";

// What a click on a widget means to the rule; a widget's mark says it, else its kind does.
enum class ClickKind {
    unsaid,       // the widget holding it decides
    acts,         // a quick press that follows one here starts nothing
    everyClick,   // each press is the user's, as Qt delivers it
};

void mark(QWidget *widget, ClickKind kind)
{
    if (widget)
        widget->setProperty(kClickKind, int(kind));
}

// Qt's own classes are named Q...; the program's are not.
bool isProgramClass(const QObject *object)
{
    const char *name = object->metaObject()->className();
    return name[0] != 'Q';
}

// Qt's own dialogs: every press inside them is theirs (a double click enters a folder or
// chooses a file).
bool isQtDialog(const QWidget *window)
{
    for (const char *dialog : {"QFileDialog", "QColorDialog", "QFontDialog", "QInputDialog", "QMessageBox",
                               "QProgressDialog", "QErrorMessage", "QWizard", "QAbstractPrintDialog", "QPageSetupDialog",
                               "QPrintPreviewDialog"})
        if (window->inherits(dialog))
            return true;
    return false;
}

// Qt's own compound widgets, whose parts (the calendar's and the tab bar's arrows, a drop-down's
// button) step or choose on each click.
bool isQtCompound(const QWidget *widget)
{
    return qobject_cast<const QCalendarWidget *>(widget) || qobject_cast<const QTabBar *>(widget)
           || qobject_cast<const QAbstractSpinBox *>(widget) || qobject_cast<const QComboBox *>(widget)
           || qobject_cast<const QAbstractSlider *>(widget);
}

ClickKind kindOf(const QWidget *widget)
{
    if (const QVariant marked = widget->property(kClickKind); marked.isValid())
        return ClickKind(marked.toInt());
    if (qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QTextEdit *>(widget)
        || qobject_cast<const QPlainTextEdit *>(widget))
        return ClickKind::everyClick;
    if (auto *label = qobject_cast<const QLabel *>(widget);
        label && label->textInteractionFlags().testFlag(Qt::TextSelectableByMouse))
        return ClickKind::everyClick;
    if (auto *button = qobject_cast<const QAbstractButton *>(widget)) {
        auto *tool = qobject_cast<const QToolButton *>(button);
        if (button->isCheckable() || button->autoRepeat() || (tool && tool->arrowType() != Qt::NoArrow))
            return ClickKind::everyClick;
        return ClickKind::acts;
    }
    // A view the program derives, or one whose rows the theme paints as cards, acts on a click
    // on a row; Qt's own views keep their double click.
    if (qobject_cast<const QAbstractItemView *>(widget))
        return isProgramClass(widget) || widget->property("cards").toBool() ? ClickKind::acts : ClickKind::everyClick;
    // A widget that says with the pointing hand over it that a click on it acts (a card, a
    // tile, a link).
    if (widget->testAttribute(Qt::WA_SetCursor) && widget->cursor().shape() == Qt::PointingHandCursor)
        return ClickKind::acts;
    return ClickKind::unsaid;
}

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

// Whether a quick press at pos of window lands on a widget that acts.
bool actsAt(const QWindow *window, QPointF pos)
{
    QWidget *top = widgetOf(window);
    if (!top)
        return false;
    QWidget *under = top->childAt(pos.toPoint());
    return actsOnceOnQuickClicks(under ? under : top);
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
        case QEvent::MouseButtonPress: {
            const bool follows = m_run.open && button == m_run.button && mouse->timestamp() >= m_run.lastPress
                                 && mouse->timestamp() - m_run.lastPress < quint64(QGuiApplication::styleHints()->mouseDoubleClickInterval())
                                 && near(mouse->globalPosition());
            const bool acts = actsAt(window, mouse->position());
            m_dropped &= ~button;
            if (!follows) {
                m_run = {true, button, mouse->timestamp(), mouse->globalPosition(), acts};
                return false;
            }
            // Each press of the run starts the interval anew, as Qt pairs presses.
            m_run.lastPress = mouse->timestamp();
            m_run.at = mouse->globalPosition();
            if (!m_run.acts && !acts)
                return false;
            m_run.acts = true;
            m_dropped |= button;
            return true;
        }
        case QEvent::MouseButtonDblClick:
            return m_dropped.testFlag(button);
        case QEvent::MouseButtonRelease:
            if (!m_dropped.testFlag(button))
                return false;
            m_dropped &= ~button;
            return true;
        default:
            // Moved away from the last press, the next press begins a run of its own.
            if (m_run.open && !near(mouse->globalPosition()))
                m_run.open = false;
            // A drag begun by a dropped press drags nothing.
            return (mouse->buttons() & m_dropped) != Qt::NoButton;
        }
    }

private:
    bool near(QPointF global) const
    {
        const int distance = QGuiApplication::styleHints()->mouseDoubleClickDistance();
        return qAbs(global.x() - m_run.at.x()) <= distance && qAbs(global.y() - m_run.at.y()) <= distance;
    }

    // The run of quick presses of one button at one spot the last press belongs to.
    struct Run
    {
        bool open = false;
        Qt::MouseButton button = Qt::NoButton;
        quint64 lastPress = 0; // its time stamp
        QPointF at;            // where it was, on the screen
        bool acts = false;     // it began on, or came upon, a widget that acts
    } m_run;
    // The buttons whose press was dropped, until they are released.
    Qt::MouseButtons m_dropped;
};

QPointer<DoubleClickGuard> &installed()
{
    static QPointer<DoubleClickGuard> guard;
    return guard;
}

} // namespace

void actsOnClick(QWidget *widget)
{
    mark(widget, ClickKind::acts);
}

void takesEveryClick(QWidget *widget)
{
    mark(widget, ClickKind::everyClick);
}

void takesDoubleClick(QWidget *widget)
{
    mark(widget, ClickKind::everyClick);
}

bool actsOnceOnQuickClicks(const QWidget *widget)
{
    if (!widget || isQtDialog(widget->window()))
        return false;
    // The parts of Qt's compound widgets are theirs, whatever kind each part is.
    for (const QWidget *w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (isQtCompound(w))
            return false;
    for (const QWidget *w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (const ClickKind kind = kindOf(w); kind != ClickKind::unsaid)
            return kind == ClickKind::acts;
    }
    return false;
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
