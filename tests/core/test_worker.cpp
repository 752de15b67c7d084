// Work on a worker thread, awaited: the work runs off the UI thread while the event loop goes
// on, the coroutine resumes on the UI thread, results are moved out (a move-only one too), and
// what the work throws reaches the awaiting coroutine as it was thrown.

#include "core/worker.h"
#include "support/await.h"
#include "support/environment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <memory>
#include <stdexcept>

using namespace qb;
using qb::test::awaitTask;

namespace {

struct Observed
{
    QThread *workThread = nullptr;
    QThread *resumedOn = nullptr;
    int value = 0;
};

QCoro::Task<Observed> observe()
{
    // Shared between the coroutine and the work, so the slot stays alive for whichever of them
    // ends last.
    auto workThread = std::make_shared<QThread *>(nullptr);
    QCoro::Task<int> working = runOnWorker([workThread] {
        *workThread = QThread::currentThread();
        return 42;
    });
    Observed seen;
    // A QCoro task can be moved but not copied, hence the move. The worker's write to the slot is
    // complete before the coroutine resumes, so a plain pointer is enough as long as it is read
    // after this line.
    seen.value = co_await std::move(working);
    seen.workThread = *workThread;
    seen.resumedOn = QThread::currentThread();
    co_return seen;
}

// Takes the pointer by value so that the coroutine frame owns a share across the suspension; a
// reference could dangle.
QCoro::Task<QThread *> resumedAfterVoid(std::shared_ptr<std::atomic<bool>> ran)
{
    QCoro::Task<> working = runOnWorker([ran] { ran->store(true); });
    co_await std::move(working);
    co_return QThread::currentThread();
}

} // namespace

class WorkerTest : public QObject
{
    Q_OBJECT

private slots:
    void resultComesBackOnTheCallingThread()
    {
        const Observed seen = awaitTask(observe());
        QCOMPARE(seen.value, 42);
        // Checked first because a null pointer would also differ from the UI thread and pass the
        // next line.
        QVERIFY(seen.workThread);
        QVERIFY(seen.workThread != QCoreApplication::instance()->thread());
        QCOMPARE(seen.resumedOn, QCoreApplication::instance()->thread());
    }

    void voidWorkRuns()
    {
        auto ran = std::make_shared<std::atomic<bool>>(false);
        QThread *resumedOn = awaitTask(resumedAfterVoid(ran));
        QVERIFY(ran->load());
        QCOMPARE(resumedOn, QCoreApplication::instance()->thread());
    }

    void moveOnlyResultIsMovedOut()
    {
        std::unique_ptr<QString> text =
            awaitTask(runOnWorker([] { return std::make_unique<QString>(QStringLiteral("moved")); }));
        QVERIFY(text);
        QCOMPARE(*text, QStringLiteral("moved"));
    }

    void thrownFailureReachesTheCoroutine()
    {
        bool caught = false;
        try {
            // The explicit int return type sends this through the path for work with a result; the
            // lambda further down returns void and covers the other path. Catching the exact type
            // shows that the exception was not replaced by a more general one.
            awaitTask(runOnWorker([]() -> int { throw std::invalid_argument("bad sheet"); }));
        } catch (const std::invalid_argument &e) {
            caught = QString::fromUtf8(e.what()) == QLatin1String("bad sheet");
        }
        QVERIFY(caught);

        caught = false;
        try {
            awaitTask(runOnWorker([] { throw std::runtime_error("disk full"); }));
        } catch (const std::runtime_error &e) {
            caught = QString::fromUtf8(e.what()) == QLatin1String("disk full");
        }
        QVERIFY(caught);
    }

    // The calling thread keeps handling events while the work waits for it.
    void eventLoopGoesOnMeanwhile()
    {
        // The flags are shared because a failed check returns from this function while the worker
        // may still be reading them.
        auto started = std::make_shared<std::atomic<bool>>(false);
        auto release = std::make_shared<std::atomic<bool>>(false);
        QCoro::Task<bool> working = runOnWorker([started, release] {
            started->store(true);
            // Ends the loop after 30 seconds if release is never set, so a failed test does not
            // leave the worker spinning. In that case the work returns false.
            QDeadlineTimer deadline(30000);
            while (!release->load() && !deadline.hasExpired())
                QThread::yieldCurrentThread();
            return release->load();
        });
        // The work begins without being awaited, and waiting for it here proves that the timer
        // below fires while the work is still running.
        QTRY_VERIFY(started->load());
        bool timerFired = false;
        QTimer::singleShot(0, this, [&timerFired] { timerFired = true; });
        QTRY_VERIFY(timerFired);
        // Set only after the timer has fired; if the work had blocked this thread, the release
        // could never have been reached.
        release->store(true);
        QVERIFY(awaitTask(std::move(working)));
    }
};

QB_TEST_MAIN(WorkerTest)
#include "test_worker.moc"
