#pragma once
// The app's work and its floor measured in turns in one process: round after round each runs
// once (a different one first each round, so a busy moment of a shared machine falls on both),
// then the medians, their spread and the ratio of the medians are printed.

#include <QElapsedTimer>

#include <ctime>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace qb::bench {

struct Spread
{
    double median = 0, low = 0, high = 0;
};

inline Spread spreadOf(std::vector<double> ms)
{
    if (ms.empty())
        return {};
    std::sort(ms.begin(), ms.end());
    const size_t n = ms.size();
    const double median = n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2;
    return {median, ms.front(), ms.back()};
}

inline double processorMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// One run's wall and processor time, in milliseconds.
struct Timing
{
    double wallMs = 0, cpuMs = 0;
};

// Runs app and floor rounds times each, in turns, after one uncounted run of each (unless
// warmUp is off); each run gives its own timing (work timed in a process of its own, say).
// Prints the medians of the wall time with their spread, the same of the processor time (less
// disturbed when other work shares the machine), and the ratios of the medians. Returns the
// ratio of the processor times. A bound of 0 marks a floor that does less than the app's work.
inline double compareTimed(const char *what, int rounds, const std::function<Timing()> &app, const char *floorName,
                           const std::function<Timing()> &floor, double bound, bool warmUp = true)
{
    if (warmUp) {
        app();
        floor();
    }
    std::vector<double> appMs, floorMs, appCpu, floorCpu;
    const auto timed = [](const std::function<Timing()> &work, std::vector<double> &wall, std::vector<double> &cpu) {
        const Timing t = work();
        wall.push_back(t.wallMs);
        cpu.push_back(t.cpuMs);
    };
    for (int round = 0; round < rounds; ++round) {
        if (round % 2) {
            timed(floor, floorMs, floorCpu);
            timed(app, appMs, appCpu);
        } else {
            timed(app, appMs, appCpu);
            timed(floor, floorMs, floorCpu);
        }
    }
    const Spread a = spreadOf(appMs), f = spreadOf(floorMs), ac = spreadOf(appCpu), fc = spreadOf(floorCpu);
    const double ratio = a.median / std::max(f.median, 1e-6);
    const double cpuRatio = ac.median / std::max(fc.median, 1e-6);
    std::printf("%s, median of %d (lowest-highest):\n"
                "  app   %8.1f ms  (%.1f-%.1f); processor time %8.1f ms (%.1f-%.1f)\n"
                "  floor %8.1f ms  (%.1f-%.1f); processor time %8.1f ms (%.1f-%.1f)  %s\n"
                "  ratio %.2f, on processor time %.2f",
                what, rounds, a.median, a.low, a.high, ac.median, ac.low, ac.high, f.median, f.low, f.high, fc.median,
                fc.low, fc.high, floorName, ratio, cpuRatio);
    if (bound > 0)
        std::printf(" (bound %.2f)\n", bound);
    else
        std::printf(" (for reference: the floor does less work)\n");
    std::fflush(stdout);
    return cpuRatio;
}

// The work's wall and processor time.
inline Timing timeOf(const std::function<void()> &work)
{
    QElapsedTimer clock;
    const double cpuStart = processorMs();
    clock.start();
    work();
    return {double(clock.nsecsElapsed()) / 1e6, processorMs() - cpuStart};
}

// compareTimed for work timed here, around each call.
inline double comparePaired(const char *what, int rounds, const std::function<void()> &app, const char *floorName,
                            const std::function<void()> &floor, double bound)
{
    return compareTimed(
        what, rounds, [&app] { return timeOf(app); }, floorName, [&floor] { return timeOf(floor); }, bound);
}

} // namespace qb::bench
