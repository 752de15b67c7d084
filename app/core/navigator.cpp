/*
 * Keeps a stack of pages, showing the top one, and lets the code that opened a page await the
 * value it closes with. Opening builds the widget first, notes the current top, changes m_pages
 * through add or removeAt, then calls showTop, which switches the view, settles the keyboard focus
 * and emits currentChanged. m_pages decides the order and holds the results; the QStackedWidget
 * displays and parents the widgets. Escape, the Back key and the mouse back button go through
 * handleBack, which gives way to an open modal and prefers a page's own handler over pop.
 */
#include "core/navigator.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStackedWidget>

namespace qb {

namespace {
QPointer<Navigator> &instanceSlot()
{
    static QPointer<Navigator> navigator;
    return navigator;
}
} // namespace

Navigator::Navigator(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("navigator"));
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("pageStack"));
    m_overlay = std::make_unique<Overlay>(this);
}

Navigator::~Navigator()
{
    // Emptied only when it points here, so destroying one navigator does not unregister another.
    if (instanceSlot() == this)
        instanceSlot() = nullptr;
    // Pages and modal entries go with this widget; whoever awaits one gets no result. The
    // pages must not call back into a navigator that is half destroyed.
    for (const auto &page : std::as_const(m_pages)) {
        if (page.widget)
            disconnect(page.widget, nullptr, this, nullptr);
        page.result->complete(QVariant());
    }
    m_pages.clear();
    m_overlay.reset();
}

Navigator *Navigator::instance()
{
    return instanceSlot().data();
}

void Navigator::setInstance(Navigator *navigator)
{
    instanceSlot() = navigator;
}

void Navigator::setRoutes(const RouteTable &routes)
{
    // Replaces the whole table, including routes added one by one before.
    m_routes = routes;
}

void Navigator::addRoute(const QString &name, RouteFactory factory)
{
    m_routes.insert(name, std::move(factory));
}

bool Navigator::hasRoute(const QString &name) const
{
    // Looks at the name as given: neither the redirect nor the unknown-route factory counts.
    return m_routes.contains(name);
}

void Navigator::setUnknownRouteFactory(RouteFactory factory)
{
    m_unknownRoute = std::move(factory);
}

void Navigator::setRouteRedirect(RouteRedirect redirect)
{
    m_redirect = std::move(redirect);
}

QString Navigator::redirected(const QString &name) const
{
    // Applied once, not until it settles: with a to b and b to c, pushing a opens b.
    return m_redirect ? m_redirect(name) : name;
}

// Tries the route's factory, then the unknown-route factory when the first is missing, empty or
// returns null, and throws when neither gives a page. Callers build before they touch m_pages, so
// a throw leaves the stack unchanged.
QWidget *Navigator::build(const RouteSettings &settings)
{
    QWidget *page = nullptr;
    if (const auto it = m_routes.constFind(settings.name); it != m_routes.cend() && *it)
        page = (*it)(settings);
    if (!page && m_unknownRoute)
        page = m_unknownRoute(settings);
    if (!page)
        throw NavigationError("no page for the route \"" + settings.name.toStdString() + "\"");
    return page;
}

// Not a coroutine itself: the page is already on the stack when the task is returned, and a
// NavigationError from build reaches the caller at the call rather than at the await.
QCoro::Task<QVariant> Navigator::push(const QString &name, const QVariant &arguments)
{
    const RouteSettings settings{redirected(name), arguments};
    QWidget *page = build(settings);
    QWidget *previousTop = currentPage();
    auto result = add(page, settings.name, arguments);
    showTop(previousTop);
    return result;
}

// Takes a finished widget, so neither the routes nor the redirect are consulted.
QCoro::Task<QVariant> Navigator::pushWidget(QWidget *page, const QString &name, const QVariant &arguments)
{
    Q_ASSERT(page);
    QWidget *previousTop = currentPage();
    auto result = add(page, name.isEmpty() ? page->objectName() : name, arguments);
    showTop(previousTop);
    return result;
}

QCoro::Task<QVariant> Navigator::replace(const QString &name, const QVariant &arguments)
{
    const RouteSettings settings{redirected(name), arguments};
    QWidget *page = build(settings); // a failure leaves the stack as it was
    QWidget *previousTop = currentPage();
    if (!m_pages.isEmpty())
        removeAt(m_pages.size() - 1, QVariant());
    auto result = add(page, settings.name, arguments);
    showTop(previousTop);
    return result;
}

// Closes pages from the top until keep accepts one, then adds the new page. With home, list,
// detail and a keep that accepts home, the stack ends as home and the new page. An empty keep
// accepts none, so the stack is cleared first.
QCoro::Task<QVariant> Navigator::pushAndRemoveUntil(const QString &name, const RoutePredicate &keep,
                                                    const QVariant &arguments)
{
    const RouteSettings settings{redirected(name), arguments};
    QWidget *page = build(settings);
    QWidget *previousTop = currentPage();
    while (!m_pages.isEmpty() && !(keep && keep(entryAt(m_pages.size() - 1))))
        removeAt(m_pages.size() - 1, QVariant());
    auto result = add(page, settings.name, arguments);
    showTop(previousTop);
    return result;
}

bool Navigator::pop(const QVariant &result)
{
    if (!canPop())
        return false;
    QWidget *previousTop = currentPage();
    removeAt(m_pages.size() - 1, result);
    showTop(previousTop);
    return true;
}

// Unlike pushAndRemoveUntil, this spares the bottom page even when stop accepts nothing. If stop
// accepts the current top, nothing is removed and showTop returns early.
void Navigator::popUntil(const RoutePredicate &stop)
{
    QWidget *previousTop = currentPage();
    while (canPop() && !(stop && stop(entryAt(m_pages.size() - 1))))
        removeAt(m_pages.size() - 1, QVariant());
    showTop(previousTop);
}

bool Navigator::canPop() const
{
    return m_pages.size() > 1;
}

// False for null and for widgets inside a page that has left m_pages but is not yet deleted; a
// widget that sits under no page at all counts as held.
bool Navigator::holds(const QWidget *widget) const
{
    if (!widget)
        return false;
    // A page that left the stack stays a child of the stack until it is deleted.
    const QWidget *page = widget;
    while (page && page->parentWidget() != m_stack)
        page = page->parentWidget();
    if (!page)
        return true;
    for (const auto &entry : m_pages) {
        if (entry.widget == page)
            return true;
    }
    return false;
}

QString Navigator::currentName() const
{
    return m_pages.isEmpty() ? QString() : m_pages.constLast().name;
}

QWidget *Navigator::currentPage() const
{
    return m_pages.isEmpty() ? nullptr : m_pages.constLast().widget.data();
}

QStringList Navigator::names() const
{
    QStringList list;
    for (const auto &page : m_pages)
        list.append(page.name);
    return list;
}

int Navigator::depth() const
{
    return static_cast<int>(m_pages.size());
}

QCoro::Task<QVariant> Navigator::add(QWidget *widget, const QString &name, const QVariant &arguments)
{
    if (!m_pages.isEmpty()) {
        // Remember where the keyboard was on the page that is being covered.
        QWidget *focus = QApplication::focusWidget();
        QWidget *below = m_pages.constLast().widget;
        m_pages.last().focus = (below && below->isAncestorOf(focus)) ? focus : nullptr;
    }
    // The widget is stored twice: a guarded pointer that goes null when the page dies, and a bare
    // address that pageDestroyed can still compare.
    Page page{name, arguments, widget, widget, std::make_shared<PendingResult>(), nullptr};
    m_pages.append(page);
    m_stack->addWidget(widget);
    connect(widget, &QObject::destroyed, this, [this, widget] { pageDestroyed(widget); });
    return PendingResult::wait(page.result);
}

void Navigator::removeAt(int index, const QVariant &result)
{
    // Taken out before completion, so whatever complete may run already sees the stack without
    // this page.
    const Page page = m_pages.takeAt(index);
    page.result->complete(result);
    if (QWidget *widget = page.widget) {
        disconnect(widget, &QObject::destroyed, this, nullptr);
        m_stack->removeWidget(widget);
        widget->hide();
        // Deferred, because the page may be closing itself from one of its own event handlers.
        widget->deleteLater();
    }
}

void Navigator::showTop(QWidget *previousTop)
{
    QWidget *top = currentPage();
    if (top == previousTop)
        return;
    if (top)
        m_stack->setCurrentWidget(top);
    if (!m_overlay->hasModal()) {
        // A revealed page gets its keyboard focus back; a new page starts with the navigator
        // holding the focus, so Esc reaches it.
        QWidget *restore = m_pages.isEmpty() ? nullptr : m_pages.constLast().focus.data();
        // A widget disabled or moved elsewhere since then is passed over; the navigator then takes
        // the focus unless something inside the top page already has it.
        if (restore && top && top->isAncestorOf(restore) && restore->isEnabled())
            restore->setFocus(Qt::OtherFocusReason);
        else if (!top || !top->isAncestorOf(QApplication::focusWidget()))
            setFocus(Qt::OtherFocusReason);
    }
    emit currentChanged(currentName());
}

void Navigator::pageDestroyed(const QWidget *widget)
{
    // A page deleted by someone else leaves the stack; its push completes with no result.
    // Only the address is compared: the widget is being destroyed.
    for (int i = 0; i < m_pages.size(); ++i) {
        if (m_pages[i].address == widget) {
            // Worked out before takeAt shortens the list. Passing nullptr to showTop makes it
            // refresh, since that differs from any page now on top; a covered page leaves without
            // a change of view.
            const bool wasTop = i == m_pages.size() - 1;
            m_pages.takeAt(i).result->complete(QVariant());
            if (wasTop)
                showTop(nullptr);
            return;
        }
    }
}

RouteEntry Navigator::entryAt(int index) const
{
    const Page &page = m_pages.at(index);
    return RouteEntry{page.name, page.arguments, page.widget.data(), index};
}

void Navigator::setBackHandler(QWidget *page, std::function<void()> handler)
{
    if (!page)
        return;
    const bool known = m_backHandlers.contains(page);
    if (!handler) {
        m_backHandlers.remove(page);
        return;
    }
    m_backHandlers.insert(page, std::move(handler));
    if (!known)
        connect(page, &QObject::destroyed, this, [this, page] { m_backHandlers.remove(page); });
}

// True when the press was used up. A page's handler counts as using it whatever it does, so it
// must call pop itself to close the page. Without a handler, a lone page gives false and the event
// goes on.
bool Navigator::handleBack()
{
    if (m_overlay->hasModal())
        return false;
    if (const auto it = m_backHandlers.constFind(currentPage()); it != m_backHandlers.cend()) {
        // A copy: the handler may pop its page, which removes it.
        const std::function<void()> handler = *it;
        handler();
        return true;
    }
    return pop();
}

QSize Navigator::sizeHint() const
{
    return m_stack->sizeHint();
}

QSize Navigator::minimumSizeHint() const
{
    return m_stack->minimumSizeHint();
}

bool Navigator::event(QEvent *event)
{
    // No layout manages the stack, so a child's changed size hint arrives here; updateGeometry
    // tells the parent's layout to read the hints again.
    if (event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QWidget::event(event);
}

void Navigator::resizeEvent(QResizeEvent *event)
{
    m_stack->setGeometry(rect());
    QWidget::resizeEvent(event);
}

void Navigator::keyPressEvent(QKeyEvent *event)
{
    // handleBack is tested last, so other keys and modified presses never trigger it.
    if ((event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) && event->modifiers() == Qt::NoModifier
        && handleBack()) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Navigator::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::BackButton && handleBack()) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

} // namespace qb
