#include "core/first_frame.h"

#include "core/first_paint_watch.h"

#include <QPointer>
#include <QTimer>

#include <utility>
#include <vector>

namespace qb {

namespace {

// Long enough for any first frame; bounds the wait of a window that never paints.
constexpr int kLongestWaitMs = 5000;

struct Queued
{
    QPointer<QObject> context;
    std::function<void()> work;
};

struct FirstFrameState
{
    QPointer<FirstPaintWatch> watch;
    std::vector<Queued> queued;
};

FirstFrameState &state()
{
    static FirstFrameState s;
    return s;
}

void release()
{
    FirstFrameState &s = state();
    if (s.watch)
        s.watch->deleteLater();
    s.watch = nullptr;
    // Work queued by the work itself runs on the next turn.
    std::vector<Queued> due = std::exchange(s.queued, {});
    for (Queued &q : due) {
        if (q.context)
            q.work();
    }
}

} // namespace

void waitForFirstFrameOf(QWidget *window)
{
    FirstFrameState &s = state();
    if (!window || s.watch)
        return;
    s.watch = new FirstPaintWatch(window, release);
    QTimer::singleShot(kLongestWaitMs, s.watch.data(), release);
}

void afterFirstFrame(QObject *context, std::function<void()> work)
{
    if (!context || !work)
        return;
    FirstFrameState &s = state();
    if (s.watch) {
        s.queued.push_back({context, std::move(work)});
        return;
    }
    QTimer::singleShot(0, context, std::move(work));
}

bool waitingForFirstFrame()
{
    return !state().watch.isNull();
}

} // namespace qb
