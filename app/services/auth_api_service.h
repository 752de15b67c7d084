#pragma once
// The backend client of the session: sign-in by e-mail or phone, token refresh, the profile,
// sign-out, the password change and the four app-lock calls. Requests have the total deadline
// of services/request_funnel.h and are never retried. A refusal by the backend, or a reply that
// cannot be read, throws AuthApiException with the text to show; a backend that cannot be
// reached, or does not answer in time, throws AuthTransportError.

#include "services/http_client.h"
#include "core/json.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <stdexcept>


namespace qb {

class AuthApiException : public std::runtime_error
{
public:
    // status: the HTTP status of the reply that failed, 0 when the failure has none.
    // refusal: the reply is the backend's own refusal (see isRefusal).
    explicit AuthApiException(const QString &message, int status = 0, bool refusal = false)
        : std::runtime_error(message.toStdString()), m_message(message), m_status(status), m_refusal(refusal) {}
    QString message() const { return m_message; }
    int status() const { return m_status; }
    // The backend refused the request itself: a 400, 401, 403 or 422 whose body is its JSON
    // failure envelope. An unreadable reply (a proxy's page, an HTML 404) and statuses such
    // as 408 or 429 are not refusals.
    bool isRefusal() const { return m_refusal; }

private:
    QString m_message;
    int m_status;
    bool m_refusal;
};

// The backend could not be reached (no connection, refused, TLS failure, not an http(s) URL).
class AuthTransportError : public std::runtime_error
{
public:
    explicit AuthTransportError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

struct AuthSessionDto
{
    Json user;                          // the backend's user object (a copy)
    QString accessToken;                // never empty
    std::optional<QString> refreshToken;
};

struct AppLockStatusDto
{
    bool configured = false;
    bool setupRequired = false;
    bool biometricEnabled = false;
};

class AuthApiService
{
public:
    // A service on client, which it shares (the session holder's one client).
    explicit AuthApiService(std::shared_ptr<HttpClient> client);
    ~AuthApiService();
    AuthApiService(const AuthApiService &) = delete;
    AuthApiService &operator=(const AuthApiService &) = delete;

    // POST /auth/phone-password-login when the trimmed identifier is exactly ten digits, else
    // POST /auth/login.
    QCoro::Task<AuthSessionDto> login(QString identifier, QString password);
    QCoro::Task<AuthSessionDto> refresh(QString refreshToken);
    // The user object.
    QCoro::Task<Json> getProfile(QString accessToken);
    QCoro::Task<> logout(QString accessToken, std::optional<QString> refreshToken);
    // The user object the backend returns.
    QCoro::Task<Json> changePassword(QString accessToken, QString newPassword);

    QCoro::Task<AppLockStatusDto> getAppLockStatus(QString accessToken, QString deviceId);
    QCoro::Task<> setupAppLock(QString accessToken, bool biometricEnabled, QString deviceId,
                               QString pin);
    QCoro::Task<> unlockAppWithPin(QString accessToken, QString deviceId, QString pin);
    QCoro::Task<> resetAppPin(QString accessToken, QString accountPassword, QString deviceId,
                              QString newPin);

    // True when the trimmed identifier is exactly ten digits 0-9.
    static bool isPhoneNumber(const QString &trimmedIdentifier);

private:
    struct Reply
    {
        int status = 0;
        QByteArray body;
        bool ok() const { return status >= 200 && status <= 299; }
    };

    QCoro::Task<Reply> send(QByteArray method, QUrl url, std::optional<QString> bearer, std::optional<Json> body);
    QCoro::Task<AuthSessionDto> postSession(QString path, Json body, QString fallback);
    QCoro::Task<> postAppLock(QString accessToken, Json body, QString fallback, QString path);

    std::shared_ptr<HttpClient> m_client;
};

} // namespace qb
