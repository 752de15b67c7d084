#pragma once
// This installation's app-lock device id: 24 random bytes from the secure random source as
// unpadded base64url (32 characters), created on first use and kept in the secure store for
// good (sign-out keeps it).

#include <qcoro/qcorotask.h>

#include <QString>

namespace qb {

class AppLockDeviceService
{
public:
    static constexpr const char *kDeviceIdKey = "quillbury_app_lock_device_id";

    // A failure of the secure store reaches the caller.
    QCoro::Task<QString> getDeviceId();
};

} // namespace qb
