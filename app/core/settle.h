#pragma once
// Awaiting requests that run together (QCoro tasks start at once): settle() awaits one of them
// and answers its value, or T{} when it failed, keeping the group's first failure.
//
//     auto alumniTask = api->getAlumni(key, search, year);   // both run from here
//     auto yearsTask = api->getAlumniYears(key);
//     std::exception_ptr failure;
//     JsonList alumni = co_await settle(std::move(alumniTask), failure);
//     JsonList years = co_await settle(std::move(yearsTask), failure);
//     if (failure) ...                                        // the first one that failed

#include <qcoro/qcorotask.h>

#include <exception>
#include <utility>

namespace qb {

template <typename T>
QCoro::Task<T> settle(QCoro::Task<T> task, std::exception_ptr &failure)
{
    try {
        co_return co_await std::move(task);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    co_return T{};
}

} // namespace qb
