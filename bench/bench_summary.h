#pragma once
// What the QtTest benchmarks measure besides QBENCHMARK's own figure: the mean time of a number
// of runs.

#include <QElapsedTimer>

#include <algorithm>
#include <functional>

namespace qb::bench {

// The mean wall time of rounds runs of work, in milliseconds.
inline double meanMs(int rounds, const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    for (int round = 0; round < rounds; ++round)
        work();
    return double(timer.nsecsElapsed()) / 1e6 / std::max(1, rounds);
}

} // namespace qb::bench
