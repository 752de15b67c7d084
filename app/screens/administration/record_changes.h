#pragma once
// A change that a screen of records (the alumni, the inventory) asks of the backend: a delete,
// a rename, an added category. A failure shows its text as the error toast; a success reloads
// the screen (when it is still there).
//
//     QCoro::Task<> change = reloadAfter(this, m_api, m_api->deleteAsset(token(), id), &failureText);
//     co_await std::move(change);     // named first: nothing temporary inside the co_await
//
// api is the service the change runs on: held until the change ends, so the request may
// outlive the screen.

#include "core/async.h"
#include "widgets/app_feedback.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <exception>
#include <memory>
#include <utility>

namespace qb {

class SchoolApiService;

template <typename Screen, typename T>
QCoro::Task<> reloadAfter(Screen *screen, std::shared_ptr<SchoolApiService> api, QCoro::Task<T> change,
                          QString (*failureText)(std::exception_ptr))
{
    auto self = guard(screen);
    try {
        co_await std::move(change);
    } catch (...) {
        if (self)
            AppFeedback::showMessage(failureText(std::current_exception()), MessageKind::failure);
        co_return;
    }
    api.reset();
    if (self)
        screen->reload();
}

} // namespace qb
