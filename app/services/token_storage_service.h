#pragma once
// The access and refresh tokens in the secure store. A copy that an earlier installation left in
// the plain preferences is only read (when the secure store has none) and is removed at the next
// write of that token; nothing here ever writes a token to the preferences. No call fails towards
// its caller: with a failing secure store the session lasts only while the application runs.

#include <qcoro/qcorotask.h>

#include <QString>

#include <optional>

namespace qb {

class TokenStorageService
{
public:
    static constexpr const char *kAccessTokenKey = "school_app_access_token";
    static constexpr const char *kRefreshTokenKey = "school_app_refresh_token";

    // Writes the access token, then the refresh token; an absent or empty token removes its key.
    QCoro::Task<> saveTokens(std::optional<QString> accessToken, std::optional<QString> refreshToken);
    QCoro::Task<std::optional<QString>> readAccessToken();
    QCoro::Task<std::optional<QString>> readRefreshToken();
    // Removes both tokens.
    QCoro::Task<> clear();

    // The shared steps, also used for the stored user record.
    static QCoro::Task<> write(QString key, std::optional<QString> value);
    static QCoro::Task<std::optional<QString>> read(QString key);
    // read(), telling also whether the secure store failed to answer (a locked or absent keyring).
    struct Stored
    {
        std::optional<QString> value;
        bool storeFailed = false;
    };
    static QCoro::Task<Stored> readStored(QString key);
    static QCoro::Task<> remove(QString key);
    // Removes a plaintext copy from the preferences, ignoring a failure of the preferences.
    static void removePlainCopy(const QString &key);
};

} // namespace qb
