/*
 * Returns the stored device id, or makes one and stores it before returning it, so a caller never
 * receives an id whose write threw.
 */
#include "services/app_lock_device_service.h"

#include "platform/platform.h"

#include <QByteArray>

namespace qb {

QCoro::Task<QString> AppLockDeviceService::getDeviceId()
{
    const QString key = QString::fromLatin1(kDeviceIdKey);
    const auto stored = co_await platform::secureStore().read(key);
    // A blank stored value counts as none and is replaced.
    if (stored && !stored->trimmed().isEmpty())
        co_return stored->trimmed();

    QByteArray bytes;
    bytes.reserve(24);
    RandomSource &random = platform::random();
    // Each 32-bit word yields four bytes, lowest first, so six words fill the 24.
    while (bytes.size() < 24) {
        const quint32 word = random.next();
        for (int shift = 0; shift < 32 && bytes.size() < 24; shift += 8)
            bytes.append(static_cast<char>((word >> shift) & 0xFF));
    }
    const QString id = QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    co_await platform::secureStore().write(key, id);
    co_return id;
}

} // namespace qb
