#pragma once
// The backend's one clock. Every stamp, every "today" and every time rule (token expiry, edit
// windows, due dates) reads the current moment from here, so a test can set the time or move
// it on instead of waiting for it to pass.
//
// By default the clock follows the system clock. set() makes it stand still at a moment;
// advance() moves it on by some seconds (a standing clock stays standing, a running one runs on
// from the shifted time); reset() follows the system clock again. The program offers the same
// over HTTP when started with --clock-control (see README.md).

#include <QDate>
#include <QDateTime>

namespace qb::sample {

class Clock
{
public:
    // The current moment, local time.
    static QDateTime now();
    // The current local date.
    static QDate today();
    // Seconds since 1970 (UTC).
    static qint64 secsSinceEpoch();

    // Stands still at moment until advanced, set again or reset.
    static void set(const QDateTime &moment);
    // Moves the time on by seconds (back for a negative number).
    static void advance(qint64 seconds);
    // Follows the system clock again.
    static void reset();
    // Whether the clock stands still at a set moment.
    static bool isSet();
};

} // namespace qb::sample
