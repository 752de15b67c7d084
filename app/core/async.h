#pragma once
// Async helpers shared by every screen and service: one launcher for detached tasks,
// the lifetime guard after co_await, "newest load wins" and awaiting a signal-driven
// dialog without exec().

#include <qcoro/qcorotask.h>
#include <qcoro/qcorosignal.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>


#include <exception>
#include <functional>
#include <optional>
#include <utility>

namespace qb {

// Text of the failure held by an exception pointer, for logs and prefixes.
QString describeException(std::exception_ptr error);

// Where detached failures are reported (debug output by default). Tests may replace it.
using DetachedFailureHandler = std::function<void(const QString &where, const QString &what)>;
void setDetachedFailureHandler(DetachedFailureHandler handler);
void reportDetachedFailure(const QString &where, std::exception_ptr error);
// How many detached tasks have failed since start (tests assert on it).
int detachedFailureCount();

// Runs a task to completion without anyone awaiting it. Every exception is caught and
// reported; nothing escapes into the event loop.
void launch(QCoro::Task<> task, const QString &where = QStringLiteral("task"));

template <typename T>
void launch(QCoro::Task<T> task, const QString &where = QStringLiteral("task"))
{
    launch([](QCoro::Task<T> t) -> QCoro::Task<> { co_await std::move(t); }(std::move(task)), where);
}

// Holds a widget or object weakly; alive() after a co_await says whether it may still be touched.
template <typename T>
class Guard
{
public:
    explicit Guard(T *object) : m_object(object) {}
    bool alive() const { return !m_object.isNull(); }
    explicit operator bool() const { return alive(); }
    T *get() const { return m_object.data(); }
    T *operator->() const { return m_object.data(); }

private:
    QPointer<T> m_object;
};

template <typename T>
Guard<T> guard(T *object)
{
    return Guard<T>(object);
}

// "Only the newest load is applied": next() starts a load, isCurrent() tells after the wait
// whether a newer load has started since.
class Generation
{
public:
    quint64 next() { return ++m_value; }
    quint64 current() const { return m_value; }
    bool isCurrent(quint64 token) const { return token == m_value; }
    void invalidate() { ++m_value; }

private:
    quint64 m_value = 0;
};

// Sleeps on the event loop.
QCoro::Task<> sleepFor(int milliseconds);

// Waiting for a network reply: core/reply_finished.h.

// Waits for a single emission of signal on object; std::nullopt when object is destroyed first.
template <typename Obj, typename Sig>
auto nextSignal(Obj *object, Sig signal) -> decltype(qCoro(object, signal))
{
    return qCoro(object, signal);
}

} // namespace qb
