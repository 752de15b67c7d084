#pragma once
// Work that has no floor doing the same yet, measured on its own: round after round, then the
// medians of the wall and processor time with their spread are printed, and no ratio.

#include "paired_rounds.h"

namespace qb::bench {

// Runs work rounds times after one uncounted run and prints the median wall and processor times
// with their spread: a figure of its own, for work that has no floor doing the same yet.
inline Spread measureAlone(const char *what, int rounds, const std::function<void()> &work)
{
    work();
    std::vector<double> wall, cpu;
    for (int round = 0; round < rounds; ++round) {
        const Timing t = timeOf(work);
        wall.push_back(t.wallMs);
        cpu.push_back(t.cpuMs);
    }
    const Spread w = spreadOf(wall), c = spreadOf(cpu);
    std::printf("%s, median of %d (lowest-highest), no floor:\n"
                "  %8.2f ms  (%.2f-%.2f); processor time %8.2f ms (%.2f-%.2f)\n",
                what, rounds, w.median, w.low, w.high, c.median, c.low, c.high);
    std::fflush(stdout);
    return w;
}

} // namespace qb::bench
