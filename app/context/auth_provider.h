#pragma once
// The one session object of the application: the signed-in user, the tokens, the loading flag,
// the last error text and the app-lock state. It restores the stored session when created,
// signs in and out, keeps the tokens fresh, reloads the profile quietly, runs the app PIN lock
// and starts the unread-count poll once a session is usable. It knows no screen: it emits
// changed() after every change that screens show, lockRequested() when the lock screen must
// open over everything, and signInRequired() when it ended the session on its own.
//
// It owns the session's one network client, with the backend service on it (api()) that every
// screen uses: connections carry over from screen to screen and from one sign-in to the next.
// The service keeps nothing of a user (each call takes the token; the client keeps no cookies
// and answers no authentication challenge), so it serves every session of the holder.
//
// The object must outlive the operations it runs (it lives as long as the application frame).

#include "services/http_client.h"
#include "services/token_storage_service.h"
#include "services/session_records.h"
#include "platform/app_lifecycle.h"
#include "services/app_lock_device_service.h"
#include "services/auth_api_service.h"
#include "services/session_state.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>


namespace qb {

class SchoolApiService;

// The unread-count poll (the desktop notification service), started with the access token when a
// session becomes usable (again: a second start restarts it) and stopped at sign-out.
struct NotificationPoll
{
    std::function<void(const QString &accessToken)> start;
    std::function<void()> stop;
};

// The kind of file a file-open dialog offers.
enum class PickFileType { image, custom };

struct PickFilesOptions
{
    PickFileType type = PickFileType::custom;
    QString dialogTitle;
    QStringList allowedExtensions;  // without dots; empty means any file
    bool allowMultiple = false;
    bool withData = false;          // read each chosen file into memory
};

struct PickedFile
{
    QString path;
    QString name;
    std::optional<QByteArray> bytes; // when withData was asked
};

class AuthProvider : public QObject
{
    Q_OBJECT
public:
    // Starts observing lifecycle (may be null) and, on the next turn of the event loop, the
    // restore of the stored session.
    explicit AuthProvider(AppLifecycle *lifecycle = nullptr, QObject *parent = nullptr);
    // Stops the unread-count poll if it runs.
    ~AuthProvider() override;

    void setNotificationPoll(NotificationPoll poll);

    // The backend service of the session, on its one client. Screens take it from here (never
    // one of their own) and keep it in their coroutines' frames, so a request may outlive the
    // screen that sent it.
    const std::shared_ptr<SchoolApiService> &api() const { return m_api; }
    // The client itself, for the session's other backend clients (the console's).
    const std::shared_ptr<HttpClient> &networkClient() const { return m_client; }

    // State read by the frame and the screens.
    const std::optional<AppUser> &user() const { return m_user; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString> &accessToken() const { return m_accessToken; }
    const std::optional<QString> &refreshToken() const { return m_refreshToken; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    const std::optional<QString> &deviceId() const { return m_deviceId; }
    bool appLockStatusVerified() const { return m_appLockStatusVerified; }
    bool appLockEnabled() const { return m_appLockEnabled; }
    bool appLockSetupRequired() const { return m_appLockSetupRequired; }
    bool isAppLocked() const { return m_isAppLocked; }
    bool appLockBiometricEnabled() const { return m_appLockBiometricEnabled; }
    // A user is present and neither a PIN setup nor the lock is pending (the branding user).
    bool isAuthenticated() const;
    // The session's one state, at the first test that holds: restoring while the stored
    // session is restored, signed out without a user, then the password change, the PIN setup
    // and the lock, else ready.
    SessionState state() const;

    // Session operations. A refusal fails with AuthApiException (the text to show); anything
    // else (no connection, a role that cannot be read) passes on unchanged, with errorMessage
    // set to the operation's own text.
    QCoro::Task<> login(QString identifier, QString password);
    QCoro::Task<> changePassword(QString newPassword);
    // Never fails: the local session is always cleared, then the backend is told.
    QCoro::Task<> logout();
    QCoro::Task<> refreshProfile();
    void switchStudent(const QString &studentId);

    // App lock.
    QCoro::Task<> setupAppLock(bool enableBiometric, QString pin);
    QCoro::Task<> unlockAppWithPin(QString pin);
    QCoro::Task<> resetAppPin(QString accountPassword, QString newPin);
    QCoro::Task<> unlockAppWithBiometricToken(QString token);
    QCoro::Task<> loginWithToken(QString token);

    // Opens the file-open dialog while the automatic lock is held off (until 1 second after the
    // dialog returns). None when the user cancels.
    static QCoro::Task<std::optional<QList<PickedFile>>> pickFilesSafe(PickFilesOptions options);
    static bool isPickingFiles();

    // How long the lock stays held off after a file dialog returns (1000 ms) and after a resume
    // (500 ms); tests may shorten them.
    static void setGuardDelays(int afterDialogMs, int afterResumeMs);

signals:
    void changed();
    // The lock engaged while the application went to the background: open the lock screen
    // over everything.
    void lockRequested();
    // The session ended without the user signing out (refused refresh, disabled school or
    // account, a session that can no longer be unlocked): show the sign-in screen. Not emitted
    // while the stored session is being restored (the splash gate decides then).
    void signInRequired();

private:
    enum class RefreshOutcome { refreshed, refused, failed };

    QCoro::Task<> loadUser();
    // The steps of login, changePassword and loginWithToken.
    QCoro::Task<> signIn(QString identifier, QString password);
    QCoro::Task<> replacePassword(QString newPassword);
    QCoro::Task<> restoreFromToken(QString token);
    // Awaits operation; a failure becomes errorMessage (the backend's text, else
    // otherFailureText), listeners are told, and the failure is passed on.
    QCoro::Task<> recordFailure(QCoro::Task<> operation, QString otherFailureText);
    // Saves a new session, loads its app-lock status, starts the poll when nothing is pending
    // and notifies. unlockWhenConfigured: a verified, configured PIN leaves the app unlocked
    // (a session rebuilt from the biometric unlock token).
    QCoro::Task<> settleSession(bool unlockWhenConfigured = false);
    QCoro::Task<RefreshOutcome> tryRefreshSession();
    QCoro::Task<std::optional<AppLockStatusDto>> loadAppLockStatus();
    QCoro::Task<> hydrateProfileSilently();
    QCoro::Task<> persistSession();
    // signedOut: the user signed out (no signInRequired()).
    QCoro::Task<> clearSession(bool notify = false, bool signedOut = false);
    QCoro::Task<bool> ensureDeviceId();
    // The access token and the device id of a PIN operation; without them the session ends
    // and the operation fails with "Session expired. Please sign in again.".
    QCoro::Task<std::pair<QString, QString>> requireUnlockableSession();
    QCoro::Task<> finishAppUnlock(bool hydrateProfile = true);
    void startNotificationPoll();
    void stopNotificationPoll();
    void notify();
    void onLifecycle(AppLifecycle::State state);
    void lockConfiguredApp();
    bool noLockPending() const;
    static bool isSchoolDisabled(const Json &user);
    // Text present after trimming.
    static bool hasText(const std::optional<QString> &value);
    bool isJwtExpiredOrNearExpiry(const QString &token) const;
    // Keeps the selected student of the current user in a user rebuilt from the backend.
    QString keptStudentId() const;
    static void applyKeptStudent(AppUser &user, const QString &kept);

    // The session's one client (declared first: the services below are built on it).
    std::shared_ptr<HttpClient> m_client;
    std::shared_ptr<SchoolApiService> m_api;
    AuthApiService m_authApi;
    TokenStorageService m_tokenStorage;
    AppLockDeviceService m_deviceService;
    NotificationPoll m_poll;
    bool m_pollStarted = false;

    std::optional<AppUser> m_user;
    bool m_isLoading = true;
    std::optional<QString> m_accessToken;
    std::optional<QString> m_refreshToken;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_deviceId;
    bool m_appLockStatusVerified = false;
    bool m_appLockEnabled = false;
    bool m_appLockSetupRequired = false;
    bool m_isAppLocked = false;
    bool m_appLockBiometricEnabled = false;
    // Changes whenever the session is cleared, so a reply that arrives afterwards is dropped.
    quint64 m_sessionEpoch = 0;
};

} // namespace qb
