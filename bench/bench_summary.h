#pragma once
// What the QtTest benchmarks print besides QBENCHMARK's own figure: the mean time of a number
// of runs and its ratio to a baseline measured in the same process.

#include <QDebug>
#include <QElapsedTimer>
#include <QString>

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

// "<what>: <ms> ms (<baseline> <baselineMs> ms, <ratio>×)<tail>"
inline void printAgainst(const QString &what, double ms, const QString &baseline, double baselineMs, const QString &tail = {})
{
    qInfo().noquote() << QStringLiteral("%1: %2 ms (%3 %4 ms, %5×)%6")
                             .arg(what)
                             .arg(ms, 0, 'f', 2)
                             .arg(baseline)
                             .arg(baselineMs, 0, 'f', 2)
                             .arg(ms / std::max(baselineMs, 1e-3), 0, 'f', 1)
                             .arg(tail);
}

} // namespace qb::bench
