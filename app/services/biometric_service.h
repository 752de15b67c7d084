#pragma once
// The biometric unlock of the app lock: the local switch (the preference "biometric_enabled"),
// the access token kept for the unlock in the secure store, and the platform's device
// authentication. On this platform the biometric service is absent, so the support check
// answers no and every biometric control stays hidden.

#include <qcoro/qcorotask.h>

#include <QString>

#include <optional>

namespace qb {

class BiometricService
{
public:
    static constexpr const char *kEnabledKey = "biometric_enabled";
    static constexpr const char *kTokenKey = "bio_auth_token";

    // Switches the unlock on and keeps the token for it. A failure of either store reaches
    // the caller.
    static QCoro::Task<> enable(QString accessToken);
    // Switches the unlock off and deletes the kept token. A failure reaches the caller.
    static QCoro::Task<> disable();
    // The local switch; false when never set or unreadable.
    static QCoro::Task<bool> isEnabled();
    // The kept token, or none. A failure of the secure store reaches the caller.
    static QCoro::Task<std::optional<QString>> getSavedToken();
    // Whether this device can authenticate its user; false on any failure.
    static QCoro::Task<bool> isDeviceSupported();
    // Asks the platform for a biometric-only authentication; false on refusal or failure.
    static QCoro::Task<bool> authenticate(QString reason = QStringLiteral("Authenticate to access Quillbury"));
};

} // namespace qb
