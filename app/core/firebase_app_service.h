#pragma once
// The one-time start of the Firebase platform. On this platform there is no native Firebase
// app, so every start fails, is written to the debug output and is otherwise ignored.

#include <qcoro/qcorotask.h>

namespace qb {

class FirebaseAppService
{
public:
    // True once the platform has started (never on this platform).
    static bool isInitialized();
    // Asks the platform to start its default app unless it has started already. Never fails
    // towards its caller: a failure is logged as "Firebase initialization skipped: …" and the
    // next call tries again.
    static QCoro::Task<> initialize();
    // Forgets a start (tests).
    static void reset();
};

} // namespace qb
