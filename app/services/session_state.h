#pragma once
// The one state of the session, derived by the session holder (AuthProvider::state) from its
// flags. Whatever decides a page by the session reads this value: the splash gate, the sign-in
// destinations and the notification holds.

namespace qb {

enum class SessionState {
    signedOut,          // no user
    restoring,          // the stored session is still being restored
    mustChangePassword, // the user must set a new password before anything else
    needsAppPin,        // an App PIN must be created before going on
    locked,             // locked until the App PIN or the biometric unlock
    ready,              // usable
};

} // namespace qb
