#include "core/async.h"

#include "core/pending_result.h"

#include <qcoro/qcorotimer.h>

#include <QDebug>

#include <stdexcept>

namespace qb {

namespace {
DetachedFailureHandler &handlerSlot()
{
    static DetachedFailureHandler handler;
    return handler;
}
int g_failures = 0;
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
    // QCoro's own timer wait: qCoro(&timer, &QTimer::timeout) would bind the signal's private
    // tag argument, which Qt passes as a null pointer, to a reference.
    co_await timer;
}

} // namespace qb
