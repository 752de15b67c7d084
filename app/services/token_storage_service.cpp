/*
 * Keeps tokens in the secure store and uses the plain preferences just for reading and removing
 * older copies. Writes and removals go to the secure store first and then drop the plain copy;
 * reads try the secure store and fall back to that copy. A PlatformError is swallowed at each
 * step, so callers see an absent value instead.
 */
#include "services/token_storage_service.h"

#include "platform/platform.h"

namespace qb {

void TokenStorageService::removePlainCopy(const QString &key)
{
    try {
        platform::preferences().remove(key);
    } catch (const PlatformError &) {
        // Nothing to fall back to; the copy is tried again at the next write.
    }
}

QCoro::Task<> TokenStorageService::write(QString key, std::optional<QString> value)
{
    try {
        if (value && !value->isEmpty())
            co_await platform::secureStore().write(key, *value);
        else
            co_await platform::secureStore().remove(key);
    } catch (const PlatformError &) {
        // Not stored anywhere else: the value lives only in memory.
    }
    // Runs after a failed write too; otherwise readStored() could later fall back to the outdated
    // plain copy.
    removePlainCopy(key);
}

QCoro::Task<std::optional<QString>> TokenStorageService::read(QString key)
{
    co_return (co_await readStored(std::move(key))).value;
}

QCoro::Task<TokenStorageService::Stored> TokenStorageService::readStored(QString key)
{
    Stored stored;
    try {
        const auto value = co_await platform::secureStore().read(key);
        if (value && !value->isEmpty()) {
            stored.value = value;
            co_return stored;
        }
    } catch (const PlatformError &) {
        // Does not end the read: the result can carry storeFailed together with a value from the
        // preferences.
        stored.storeFailed = true;
    }
    try {
        const auto copy = platform::preferences().string(key);
        if (copy && !copy->isEmpty())
            stored.value = copy;
    } catch (const PlatformError &) {
    }
    co_return stored;
}

QCoro::Task<> TokenStorageService::remove(QString key)
{
    try {
        co_await platform::secureStore().remove(key);
    } catch (const PlatformError &) {
    }
    removePlainCopy(key);
}

QCoro::Task<> TokenStorageService::saveTokens(std::optional<QString> accessToken, std::optional<QString> refreshToken)
{
    // A PlatformError in this write stays inside write(), so the refresh token is still attempted;
    // one token may be stored without the other.
    co_await write(QString::fromLatin1(kAccessTokenKey), std::move(accessToken));
    co_await write(QString::fromLatin1(kRefreshTokenKey), std::move(refreshToken));
}

QCoro::Task<std::optional<QString>> TokenStorageService::readAccessToken()
{
    co_return co_await read(QString::fromLatin1(kAccessTokenKey));
}

QCoro::Task<std::optional<QString>> TokenStorageService::readRefreshToken()
{
    co_return co_await read(QString::fromLatin1(kRefreshTokenKey));
}

QCoro::Task<> TokenStorageService::clear()
{
    co_await remove(QString::fromLatin1(kAccessTokenKey));
    co_await remove(QString::fromLatin1(kRefreshTokenKey));
}

} // namespace qb
