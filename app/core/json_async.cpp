#include "core/json_async.h"

#include <qcoro/qcorofuture.h>

#include <QtConcurrent/QtConcurrentRun>

#include <memory>

namespace qb {

QCoro::Task<std::optional<Json>> parseJsonAsync(QByteArray body)
{
    if (body.size() <= kInlineDecodeBytes)
        co_return parseJson(body);
    // The record is moved out of the worker's slot rather than copied out of the future. The
    // future is a named local: GCC 12 destroys a lambda made inside a co_await expression twice.
    auto decoded = std::make_shared<std::optional<Json>>();
    const QFuture<void> done = QtConcurrent::run([decoded, body = std::move(body)] { *decoded = parseJson(body); });
    co_await done;
    std::optional<Json> result = std::move(*decoded);
    co_return result;
}

} // namespace qb
