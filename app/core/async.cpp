#include "core/async.h"

#include "core/pending_result.h"

#include <QDebug>
#include <QTimer>

#include <coroutine>

#include <stdexcept>

namespace qb {

namespace {
DetachedFailureHandler &handlerSlot()
{
    static DetachedFailureHandler handler;
    return handler;
}
int g_failures = 0;

// Waits for a running timer's timeout. The connection belongs to the timer, which lives in the
// waiting coroutine's frame: a coroutine destroyed while it waits is never resumed. Written here
// rather than taken from QCoro's timer support, whose library the program would otherwise load
// at start for this one wait.
class TimeoutWait
{
public:
    explicit TimeoutWait(QTimer &timer) : m_timer(timer) {}
    bool await_ready() const noexcept { return !m_timer.isActive(); }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [waiting] { waiting.resume(); }, Qt::SingleShotConnection);
    }
    void await_resume() const noexcept {}

private:
    QTimer &m_timer;
};
} // namespace

QString describeException(std::exception_ptr error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (const QString &s) {
        return s;
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

void setDetachedFailureHandler(DetachedFailureHandler handler)
{
    handlerSlot() = std::move(handler);
}

void reportDetachedFailure(const QString &where, std::exception_ptr error)
{
    ++g_failures;
    const QString what = describeException(error);
    if (handlerSlot())
        handlerSlot()(where, what);
    else
        qWarning().noquote() << "Background" << where << "failed:" << what;
}

int detachedFailureCount()
{
    return g_failures;
}

namespace {
QCoro::Task<> runCatching(QCoro::Task<> task, QString where)
{
    try {
        co_await std::move(task);
    } catch (...) {
        reportDetachedFailure(where, std::current_exception());
    }
}
} // namespace

void launch(QCoro::Task<> task, const QString &where)
{
    // The wrapper is eager and owns the inner task. Dropping it here is safe: a QCoro task
    // whose handle is gone frees its frame itself when it finishes.
    auto wrapper = runCatching(std::move(task), where);
    Q_UNUSED(wrapper);
}

QCoro::Task<> sleepFor(int milliseconds)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(milliseconds);
    co_await TimeoutWait(timer);
}

} // namespace qb
