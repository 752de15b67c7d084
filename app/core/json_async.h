#pragma once
// Decoding reply bodies without freezing the window: a large body is decoded on a worker
// thread while the event loop goes on, and the awaiting coroutine resumes on its own thread.

#include "core/json.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>

#include <optional>

namespace qb {

// Bodies larger than this are decoded on a worker thread; smaller ones at once.
inline constexpr qsizetype kInlineDecodeBytes = 64 * 1024;

// parseJson for a reply body, awaited: the same result, never blocking the calling thread on
// a large body.
QCoro::Task<std::optional<Json>> parseJsonAsync(QByteArray body);

} // namespace qb
