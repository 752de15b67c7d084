#pragma once
// Waiting for a network reply from a coroutine. Inline, so that only the code that has replies
// (the network module, tests) links Qt Network.

#include "core/pending_result.h"

#include <qcoro/qcorotask.h>

#include <QNetworkReply>
#include <QPointer>

#include <memory>

namespace qb {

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
inline QCoro::Task<bool> replyFinished(QNetworkReply *reply)
{
    QPointer<QNetworkReply> watched(reply);
    if (!watched)
        co_return false;
    if (!watched->isFinished()) {
        // The waiter resumes from the event loop, never from inside the code that finished,
        // aborted or destroyed the reply.
        auto done = std::make_shared<PendingResult>();
        PendingResult *signal = done.get();
        QObject::connect(watched, &QNetworkReply::finished, signal, [signal] { signal->complete(true); });
        QObject::connect(watched, &QObject::destroyed, signal, [signal] { signal->complete(false); });
        co_await PendingResult::wait(done);
    }
    co_return !watched.isNull() && watched->isFinished();
}

} // namespace qb
