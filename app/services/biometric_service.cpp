#include "services/biometric_service.h"

#include "platform/platform.h"

namespace qb {

QCoro::Task<> BiometricService::enable(QString accessToken)
{
    platform::preferences().setValue(QString::fromLatin1(kEnabledKey), true);
    co_await platform::secureStore().write(QString::fromLatin1(kTokenKey), accessToken);
}

QCoro::Task<> BiometricService::disable()
{
    platform::preferences().setValue(QString::fromLatin1(kEnabledKey), false);
    co_await platform::secureStore().remove(QString::fromLatin1(kTokenKey));
}

QCoro::Task<bool> BiometricService::isEnabled()
{
    try {
        const auto value = platform::preferences().value(QString::fromLatin1(kEnabledKey));
        co_return value && value->toBool();
    } catch (const PlatformError &) {
        co_return false;
    }
}

QCoro::Task<std::optional<QString>> BiometricService::getSavedToken()
{
    co_return co_await platform::secureStore().read(QString::fromLatin1(kTokenKey));
}

QCoro::Task<bool> BiometricService::isDeviceSupported()
{
    try {
        Biometric &platformAuth = platform::biometric();
        const bool canCheck = co_await platformAuth.canCheckBiometrics();
        if (!(co_await platformAuth.isDeviceSupported()))
            co_return false;
        const QStringList enrolled = co_await platformAuth.enrolledBiometrics();
        co_return canCheck || !enrolled.isEmpty();
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<bool> BiometricService::authenticate(QString reason)
{
    try {
        co_return co_await platform::biometric().authenticate(reason);
    } catch (...) {
        co_return false;
    }
}

} // namespace qb
