#pragma once
// CPU-heavy work (reading a big sheet, writing a big workbook) on a worker thread, awaited from
// a coroutine: the event loop goes on meanwhile, and the coroutine resumes on its own thread.

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace qb {

namespace detail {

template <typename T>
struct WorkerOutcome
{
    std::optional<T> value;
    std::exception_ptr error;
};

template <>
struct WorkerOutcome<void>
{
    std::exception_ptr error;
};

} // namespace detail

// Runs work() on a thread of the global pool and gives its result; whatever work throws is
// thrown again here, in the awaiting coroutine. The result is moved out, never copied, and work
// must not touch widgets. Keep the task in a local and await that: GCC 12 destroys a closure
// made inside a co_await expression twice.
//     QCoro::Task<Rows> reading = runOnWorker([path] { return readRows(path); });
//     Rows rows = co_await std::move(reading);
template <typename Work>
auto runOnWorker(Work work) -> QCoro::Task<std::invoke_result_t<Work &>>
{
    using Result = std::invoke_result_t<Work &>;
    auto outcome = std::make_shared<detail::WorkerOutcome<Result>>();
    // A named future: GCC 12 destroys a lambda made inside a co_await expression twice.
    const QFuture<void> done = QtConcurrent::run([outcome, work = std::move(work)]() mutable {
        try {
            if constexpr (std::is_void_v<Result>)
                work();
            else
                outcome->value.emplace(work());
        } catch (...) {
            outcome->error = std::current_exception();
        }
    });
    co_await done;
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<Result>)
        co_return std::move(*outcome->value);
}

} // namespace qb
