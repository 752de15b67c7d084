#pragma once
// Runs a task to completion from a test, processing events meanwhile. Unlike QCoro::waitFor
// (which never returns when the task throws), exceptions are rethrown here, and a task
// that does not finish in time fails with std::runtime_error.

#include <qcoro/qcorotask.h>

#include <QTest>

#include <exception>
#include <optional>
#include <stdexcept>

namespace qb::test {

template <typename T>
T awaitTask(QCoro::Task<T> task, int timeoutMs = 15000)
{
    bool done = false;
    std::exception_ptr error;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    auto runner = [](QCoro::Task<T> t, bool &d, std::exception_ptr &e, auto &r) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(t);
                r = true;
            } else {
                r = co_await std::move(t);
            }
        } catch (...) {
            e = std::current_exception();
        }
        d = true;
    };
    auto wrapper = runner(std::move(task), done, error, result);
    if (!done && !QTest::qWaitFor([&] { return done; }, timeoutMs))
        throw std::runtime_error("task did not finish in time");
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

} // namespace qb::test
