#pragma once
// The page stack of the main window and the overlay above it.
//
// Pages are opened by route name through the route table (or built directly and pushed with
// pushWidget). A page is built when it is pushed, never before, and deleted (later) when it
// leaves the stack. Whoever pushes a page may co_await the push: the task completes with the
// value given to pop(), or with an invalid QVariant when the page is removed any other way.
//
// The program's navigator is the process-wide one (instance()), through which code outside
// any screen reaches the stack and the overlay: toasts, the app lock, notifications.
//
// Esc (or the Back key or mouse button) pops the top page when no modal entry is open; the
// first page is never popped. A page that must hand back a result of its own when the user
// leaves it registers a back handler, which then runs in place of that pop.

#include "core/overlay.h"
#include "core/pending_result.h"

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <stdexcept>

class QStackedWidget;

namespace qb {

// What a route factory is given: the requested name and the arguments of the push.
struct RouteSettings
{
    QString name;
    QVariant arguments;
};

using RouteFactory = std::function<QWidget *(const RouteSettings &)>;
using RouteTable = QHash<QString, RouteFactory>;
// Maps a requested route name to the name its page opens under (an alias to its route, a
// guarded route elsewhere).
using RouteRedirect = std::function<QString(const QString &name)>;

// One page on the stack, as the predicates of pushAndRemoveUntil and popUntil see it.
struct RouteEntry
{
    QString name;
    QVariant arguments;
    QWidget *page = nullptr;
    int index = 0; // 0 is the first page
    bool isFirst() const { return index == 0; }
};

using RoutePredicate = std::function<bool(const RouteEntry &)>;

// A failure to open a page: no route builds it.
class NavigationError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class Navigator : public QWidget
{
    Q_OBJECT
public:
    explicit Navigator(QWidget *parent = nullptr);
    ~Navigator() override;

    // The process-wide navigator (the "global navigator key"): nullptr until the program's
    // navigator has been made the instance, and again once it is destroyed.
    static Navigator *instance();
    static void setInstance(Navigator *navigator);

    // The route table. A factory may return nullptr to refuse; the unknown-route factory is
    // then asked, as it is for names that are not in the table.
    void setRoutes(const RouteTable &routes);
    void addRoute(const QString &name, RouteFactory factory);
    bool hasRoute(const QString &name) const;
    void setUnknownRouteFactory(RouteFactory factory);
    // Asked first for every name that is pushed or replaced: the page opens, and the stack
    // records it, under the name it answers. Without a redirect names stay as they are.
    void setRouteRedirect(RouteRedirect redirect);

    // Builds the page of name and puts it on top. Throws NavigationError when nothing
    // builds it. The task completes when the page leaves the stack (see above).
    QCoro::Task<QVariant> push(const QString &name, const QVariant &arguments = {});
    // Puts a page built by the caller on top; the navigator takes ownership.
    QCoro::Task<QVariant> pushWidget(QWidget *page, const QString &name = {}, const QVariant &arguments = {});
    // Replaces the top page with the page of name.
    QCoro::Task<QVariant> replace(const QString &name, const QVariant &arguments = {});
    // Pushes the page of name after removing pages from the top until keep answers true for
    // one (that one and those beneath stay). A keep that is never true clears the stack.
    QCoro::Task<QVariant> pushAndRemoveUntil(const QString &name, const RoutePredicate &keep,
                                             const QVariant &arguments = {});

    // Removes the top page and completes its push with result. False (and nothing happens)
    // when the top page is the only one.
    bool pop(const QVariant &result = {});
    // Pops pages until stop answers true for the top page. The first page always stays.
    void popUntil(const RoutePredicate &stop);
    bool canPop() const;

    // What Esc, the Back key and the mouse's back button do while page is the top page and no
    // modal entry is open: handler runs instead of the pop (it usually pops with the page's
    // result). An empty handler removes it; the handler goes with the page.
    void setBackHandler(QWidget *page, std::function<void()> handler);
    // Goes back as those keys do: false when nothing happened (a modal entry is open, or the top
    // page is the only one and has no back handler).
    bool handleBack();

    // False once widget's page has left the stack, though its deletion is still to come; true
    // for a page on the stack, anything inside one, and anything not on a page (the overlay).
    // A task that outlived its page asks this before showing anything for it.
    bool holds(const QWidget *widget) const;

    QString currentName() const;
    QWidget *currentPage() const;
    // Route names from the first page to the top.
    QStringList names() const;
    int depth() const;

    Overlay *overlay() const { return m_overlay.get(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The top page changed (pushed, popped or replaced); name is its route name.
    void currentChanged(const QString &name);

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    struct Page
    {
        QString name;
        QVariant arguments;
        QPointer<QWidget> widget;
        const QWidget *address; // for recognising the page while it is being destroyed
        std::shared_ptr<PendingResult> result;
        QPointer<QWidget> focus; // where the keyboard was when a page was pushed over it
    };

    QWidget *build(const RouteSettings &settings);
    QString redirected(const QString &name) const;
    QCoro::Task<QVariant> add(QWidget *widget, const QString &name, const QVariant &arguments);
    void removeAt(int index, const QVariant &result);
    // Shows the top page and announces it when it is not previousTop.
    void showTop(QWidget *previousTop);
    void pageDestroyed(const QWidget *widget);
    RouteEntry entryAt(int index) const;

    QStackedWidget *m_stack = nullptr;
    std::unique_ptr<Overlay> m_overlay;
    RouteTable m_routes;
    RouteFactory m_unknownRoute;
    RouteRedirect m_redirect;
    QList<Page> m_pages;
    QHash<const QWidget *, std::function<void()>> m_backHandlers;
};

} // namespace qb
