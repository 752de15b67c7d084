#pragma once
// The window's longest stand-still while a step runs: a timer of 1 ms on the window's thread,
// whose longest gap is the longest time the event loop did not answer. A step is an act (a
// click, a reply handed over) and a condition that says it is done (the list laid out, the form
// painted); the event loop runs until the condition holds.

#include "paired_rounds.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace qb::bench {

// What one step took, in milliseconds from its act: until done, and the longest gap of the timer.
struct Stall
{
    double doneMs = -1, longestMs = 0;
};

// Runs act, then the event loop until done() holds (or limitMs passed: doneMs stays -1).
inline Stall watchStall(const std::function<void()> &act, const std::function<bool()> &done, double limitMs = 120'000)
{
    Stall step;
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QElapsedTimer clock;
    double last = 0;
    const auto now = [&clock] { return double(clock.nsecsElapsed()) / 1e6; };
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        const double at = now();
        step.longestMs = std::max(step.longestMs, at - last);
        last = at;
        if (done()) {
            step.doneMs = at;
            loop.quit();
        } else if (at > limitMs) {
            loop.quit();
        }
    });
    clock.start();
    tick.start();
    act();
    // The act itself counts: the window did not answer while it ran.
    step.longestMs = std::max(step.longestMs, now() - last);
    last = now();
    loop.exec();
    tick.stop();
    return step;
}

// Lets the event loop run a fixed moment (a pause between measured steps, not a wait for a
// condition), so one step's leftovers (a worker freeing, a repaint) do not
// fall into the next.
inline void pauseLoop(int ms = 100)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct StallFigures
{
    std::vector<double> done, longest;
    void add(const Stall &s)
    {
        done.push_back(s.doneMs);
        longest.push_back(s.longestMs);
    }
};

inline void printStallLine(const char *who, const StallFigures &f)
{
    const Spread d = spreadOf(f.done), l = spreadOf(f.longest);
    std::printf("  %-6s done %8.1f ms (%.1f-%.1f)  longest stall %7.1f ms (%.1f-%.1f)\n", who, d.median, d.low, d.high,
                l.median, l.low, l.high);
}

// The app's and the floor's figures of one step, with the ratio of the medians.
inline void printStalls(const char *what, const StallFigures &app, const StallFigures &floor)
{
    std::printf("%s, medians of %d rounds (lowest-highest):\n", what, int(app.longest.size()));
    printStallLine("app", app);
    printStallLine("floor", floor);
    const double ratio = spreadOf(app.longest).median / std::max(1e-3, spreadOf(floor.longest).median);
    std::printf("  longest stall: app %.1f ms, floor %.1f ms, ratio %.2f (goal: within 100 ms)\n", spreadOf(app.longest).median,
                spreadOf(floor.longest).median, ratio);
    std::fflush(stdout);
}

} // namespace qb::bench
