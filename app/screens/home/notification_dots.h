#pragma once
// Unread dots of the home screen. The home screen keeps how many unread items each module
// holds and places a NotificationDotScope above its tab body: the tiles below it read their
// route's count from the scope and open their route through it, so opening a module clears its
// badge, tells the backend the module was viewed and reloads the counts on return.
//
// Only eight routes carry a module word, the keys of the backend's unread summary:
// "/homework", "/announcements", "/circulars", "/gallery", "/gatepass", "/leave",
// "/resources" and "/online-tests" (word "tests").

#include "core/json.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace qb {

// The module word of a route; empty for a route without unread counts.
QString moduleForRoute(const QString &route);

// One counts map as the summary gave it (module word -> whole number). A new map is installed
// for every change; it is never changed in place, so a different pointer means new counts.
using UnreadCounts = std::shared_ptr<const Json>;

// The count of route in counts: 0 for a route without a module word and for a word without a
// count (never below 0).
qint64 countInMap(const UnreadCounts &counts, const QString &route);

class NotificationDotScope : public QObject
{
    Q_OBJECT
public:
    using OpenRoute = std::function<QCoro::Task<>(QString route)>;

    explicit NotificationDotScope(OpenRoute onOpenRoute, QObject *parent = nullptr);

    // Makes the scope visible to every widget placed below host.
    void attachTo(QWidget *host);
    // The nearest scope above widget (widget itself included), or nullptr.
    static NotificationDotScope *maybeOf(const QWidget *widget);

    const UnreadCounts &counts() const { return m_counts; }
    // Installs counts; announces them only when they are another map than the current one.
    void setCounts(UnreadCounts counts);
    qint64 countForRoute(const QString &route) const { return countInMap(m_counts, route); }
    // The home screen's route opener.
    QCoro::Task<> onOpenRoute(QString route) const;

signals:
    void countsChanged();

private:
    OpenRoute m_open;
    UnreadCounts m_counts;
};

// The orange count badge: a pill 18 high and at least 18 wide with the count in small bold
// white text, "99+" from 100 on. It hides itself while the count is 0 or less.
class NotificationDot : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 18;

    explicit NotificationDot(qint64 count = 0, QWidget *parent = nullptr);

    void setCount(qint64 count);
    qint64 count() const { return m_count; }
    QString text() const { return textFor(m_count); }
    // The count below 100, "99+" from 100 on, empty for 0 or less.
    static QString textFor(qint64 count);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qint64 m_count = 0;
};

// What a tile needs of the scope: it finds the scope above it once it is placed (and again
// when it moves), tells its owner when the counts change, and opens a route through the scope
// or, without one, by pushing it on the navigator.
class DotScopeLink : public QObject
{
    Q_OBJECT
public:
    // Watches tile; changed() runs when a scope is found later or its counts change (not for a
    // scope already there when the link is made: the owner reads that one as it builds).
    DotScopeLink(QWidget *tile, std::function<void()> changed);

    NotificationDotScope *scope() const { return m_scope; }
    qint64 countFor(const QString &route) const { return m_scope ? m_scope->countForRoute(route) : 0; }
    // Through the scope's opener when there is a scope, else a plain push of the route.
    void open(const QString &route) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void lookUp(bool announce);

    QWidget *m_tile;
    std::function<void()> m_changed;
    QPointer<NotificationDotScope> m_scope;
    QMetaObject::Connection m_connection;
};

} // namespace qb
