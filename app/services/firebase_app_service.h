#pragma once
// The one-time start of the Firebase platform. On this platform there is no native Firebase
// app, so every start fails, is written to the debug output and is otherwise ignored.

#include <qcoro/qcorotask.h>

#include <QVariantMap>

namespace qb {

class FirebaseAppService
{
public:
    // True once the platform has started (never on this platform).
    static bool isInitialized();
    // Asks the platform to start its default app unless it has started already. Never fails
    // towards its caller: a failure is logged as "Firebase initialization skipped: …" and the
    // next call tries again, logging its failure only when it is another one.
    static QCoro::Task<> initialize();
    // Forgets a start and the failure logged (tests).
    static void reset();
};

// The entry for the platform's background push messages: it only makes sure Firebase has
// started. Nothing delivers push messages on this platform.
QCoro::Task<> firebaseMessagingBackgroundHandler(QVariantMap message);

} // namespace qb
