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
//
// A delete of one record asks first and runs through the screen's row routine, keyed by the
// record, so a second press meanwhile neither asks nor sends again; the screen reloads once it
// went through:
//
//     const auto request = [api = m_api, token = token(), id] { return api->deleteAsset(token, id); };
//     QCoro::Task<> change = reloadAfterDelete(this, m_deleting, id, question, request);
//     co_await std::move(change);

#include "core/async.h"
#include "widgets/app_feedback.h"
#include "widgets/save_routine.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <exception>
#include <functional>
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

template <typename Screen>
QCoro::Task<> reloadAfterDelete(Screen *screen, RowRoutine *rows, QString key, Confirmation question,
                                std::function<QCoro::Task<>()> request)
{
    auto self = guard(screen);
    const auto work = [question, request] { return confirmThen(question, request); };
    const std::optional<bool> deleted = co_await rows->runFor(key, work);
    if (self && deleted && *deleted)
        screen->reload();
}

} // namespace qb
