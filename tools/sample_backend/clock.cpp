/*
 * Keeps one process-wide clock state that either stands at a fixed moment or follows the system
 * clock plus an offset; the setters change that state, and the readers all go through now().
 */
#include "clock.h"

namespace qb::sample {

namespace {

struct ClockState
{
    bool standing = false;
    QDateTime moment;     // while standing
    qint64 offsetMs = 0;  // while running: added to the system clock
};

ClockState &state()
{
    static ClockState s;
    return s;
}

} // namespace

QDateTime Clock::now()
{
    const ClockState &s = state();
    if (s.standing)
        return s.moment;
    const QDateTime system = QDateTime::currentDateTime();
    return s.offsetMs == 0 ? system : system.addMSecs(s.offsetMs);
}

QDate Clock::today()
{
    return now().date();
}

qint64 Clock::secsSinceEpoch()
{
    return now().toSecsSinceEpoch();
}

void Clock::set(const QDateTime &moment)
{
    ClockState &s = state();
    s.standing = true;
    s.moment = moment.toLocalTime();
}

void Clock::advance(qint64 seconds)
{
    ClockState &s = state();
    if (s.standing)
        s.moment = s.moment.addSecs(seconds);
    else
        s.offsetMs += seconds * 1000;
}

void Clock::reset()
{
    // A fresh state also drops the offset, which set() leaves in place while the clock stands.
    state() = ClockState{};
}

bool Clock::isSet()
{
    return state().standing;
}

} // namespace qb::sample
