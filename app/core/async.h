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

class QNetworkReply;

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

// Waits until reply has finished. Use it instead of `co_await reply`: QCoro resumes that
// directly from the reply's finished() signal, so a reply aborted in a destructor resumes the
// caller inside that destructor (where every guard still reads alive), and a reply deleted
// with its manager never resumes it at all. This helper always resumes on a later turn of the
// event loop, also when the reply (or its manager) is destroyed first.
// True when the reply has finished and still exists; false when it was destroyed.
//
// The safe shape of a request made by a widget:
//     auto alive = qb::guard(this);          // before the first co_await
//     QNetworkReply *reply = m_manager->get(request);   // manager owned by an object, never a local
//     const bool finished = co_await qb::replyFinished(reply);
//     if (!alive)
//         co_return;                         // touch neither this nor reply
//     if (!finished) ...                     // the reply went away (its manager was deleted)
QCoro::Task<bool> replyFinished(QNetworkReply *reply);

// Waits for a single emission of signal on object; std::nullopt when object is destroyed first.
template <typename Obj, typename Sig>
auto nextSignal(Obj *object, Sig signal) -> decltype(qCoro(object, signal))
{
    return qCoro(object, signal);
}

} // namespace qb
