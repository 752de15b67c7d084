#include "core/pending_result.h"

#include <qcoro/qcorosignal.h>

namespace qb {

void PendingResult::complete(const QVariant &value)
{
    if (m_done)
        return;
    m_done = true;
    m_value = value;
    emit completed();
}

QCoro::Task<QVariant> PendingResult::wait(std::shared_ptr<PendingResult> result)
{
    // qCoro's connection is queued, which is what keeps the resumption out of the caller.
    if (!result->isDone())
        co_await qCoro(result.get(), &PendingResult::completed);
    co_return result->value();
}

} // namespace qb
