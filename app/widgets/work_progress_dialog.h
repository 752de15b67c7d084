#pragma once
// Long work on a worker that the user follows and can cancel from a dialog (the read of a
// large sheet): once the work has run for a moment, a dialog over the window names it
// ("Reading staff.xlsx") and follows its WorkProgress in a WorkProgressPanel ("Reading 40%",
// Cancel). The work is cancelled as well when the application quits (its window closed) and
// when its owner (the screen that started it) goes, so that neither the program's exit nor a
// closed screen waits for work whose end nobody will see. Work that is quick ends before the
// dialog shows.
//
//     QCoro::Task<Rows> reading = runWithProgressDialog(screen, QStringLiteral("Reading staff.xlsx"),
//         QStringLiteral("Reading"), [path](WorkProgress &progress) { return readRows(path, progress); });
//     Rows rows = co_await std::move(reading); // WorkCancelled once cancelled
//
// Widgets a test reaches: the dialog's scrim "workProgressScrim", its title "workProgressTitle"
// and the panel "workProgress" (workProgressText, workProgressBar, workProgressCancel).

#include "core/work_progress.h"
#include "core/worker.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <type_traits>
#include <utility>

class QTimer;

namespace qb {

class ModalHandle;

// How long work runs before its dialog shows.
inline constexpr int kWorkProgressDialogDelayMs = 400;

// Follows one run: the delay before the dialog, the dialog, and the cancels of quitting and of
// the owner's end. Closes the dialog when destroyed.
class WorkProgressWatch : public QObject
{
    Q_OBJECT
public:
    WorkProgressWatch(QObject *owner, QString title, QString verb, std::shared_ptr<WorkProgress> progress);
    ~WorkProgressWatch() override;

private:
    void open();

    QString m_title;
    QString m_verb;
    std::shared_ptr<WorkProgress> m_progress;
    QTimer *m_delay = nullptr;
    std::unique_ptr<ModalHandle> m_dialog;
};

// Runs work(progress) on a worker as runOnWorker does, followed by the dialog. What the work
// throws is thrown here; a cancel makes it WorkCancelled, even when the work ended all the same.
template <typename Work>
auto runWithProgressDialog(QObject *owner, QString title, QString verb, Work work)
    -> QCoro::Task<std::invoke_result_t<Work &, WorkProgress &>>
{
    using Result = std::invoke_result_t<Work &, WorkProgress &>;
    auto progress = std::make_shared<WorkProgress>();
    const auto watch = std::make_unique<WorkProgressWatch>(owner, std::move(title), std::move(verb), progress);
    // Named: GCC 12 destroys a closure made inside a co_await expression twice.
    auto run = [progress, work = std::move(work)]() mutable -> Result { return work(*progress); };
    QCoro::Task<Result> running = runOnWorker(std::move(run));
    if constexpr (std::is_void_v<Result>) {
        co_await std::move(running);
        progress->throwIfCancelled();
    } else {
        Result result = co_await std::move(running);
        progress->throwIfCancelled();
        co_return std::move(result);
    }
}

} // namespace qb
