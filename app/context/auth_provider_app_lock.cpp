// The app-lock half of AuthProvider: PIN setup, unlock and reset, the biometric unlock, the
// automatic lock when the application goes to the background, and the file-dialog guard.

#include "context/auth_provider.h"

#include "core/dialogs.h"
#include "platform/platform.h"
#include "services/biometric_service.h"

#include <QApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace qb {
namespace {

// Shared by the two paths that end a session which can no longer be unlocked, so the user reads
// one text in both.
const QString kSessionExpired = QStringLiteral("Session expired. Please sign in again.");

// The process-wide file-dialog guard. The flag is set while a dialog opened through
// pickFilesSafe shows and for a moment after; the generation makes a later dialog's guard
// outlast an earlier dialog's timer.
bool g_pickingFiles = false;
// A count beside the flag, because a second dialog can open while the first still shows; the
// timers lift the guard only when it is zero.
int g_openDialogs = 0;
quint64 g_pickGeneration = 0;
int g_pickGuardMs = 1000;
int g_resumeGuardMs = 500;

// Judges by the text, not the status: the message is lowercased and one listed word anywhere in it
// is enough, so "Invalid Token" counts and "Server error" does not. A match makes restoreFromToken
// try a renewal instead of failing at once.
bool looksLikeExpiredSession(const AuthApiException &e)
{
    const QString text = e.message().toLower();
    for (const char *word : {"unauthorized", "token", "expired", "session"}) {
        if (text.contains(QLatin1String(word)))
            return true;
    }
    return false;
}

} // namespace

bool AuthProvider::isPickingFiles()
{
    return g_pickingFiles;
}

void AuthProvider::setGuardDelays(int afterDialogMs, int afterResumeMs)
{
    g_pickGuardMs = afterDialogMs;
    g_resumeGuardMs = afterResumeMs;
}

// The device id is asked for only when the access token has text, and the token is tested again
// after that await because the session may have been cleared meanwhile. The pair holds copies, so
// a caller's values stay the same when the members change later.
QCoro::Task<std::pair<QString, QString>> AuthProvider::requireUnlockableSession()
{
    // No co_await inside && or ?: (GCC 12 then leaks the awaited frame).
    bool unlockable = hasText(m_accessToken);
    if (unlockable)
        unlockable = co_await ensureDeviceId();
    if (unlockable && hasText(m_accessToken))
        co_return std::make_pair(*m_accessToken, *m_deviceId);
    // Nothing can unlock this session any more: the user signs in again.
    co_await clearSession(true);
    throw AuthApiException(kSessionExpired);
}

QCoro::Task<> AuthProvider::setupAppLock(bool enableBiometric, QString pin)
{
    const auto [token, device] = co_await requireUnlockableSession();
    // The backend goes first: if it refuses, the exception leaves before the biometric setting or
    // a lock flag has changed.
    co_await m_authApi.setupAppLock(token, enableBiometric, device, pin);
    if (enableBiometric)
        co_await BiometricService::enable(token);
    else
        co_await BiometricService::disable();
    m_appLockEnabled = true;
    m_appLockSetupRequired = false;
    m_isAppLocked = false;
    m_appLockBiometricEnabled = enableBiometric;
    m_appLockStatusVerified = true;
    if (m_user && !m_user->passwordMustChange)
        startNotificationPoll();
    notify();
}

QCoro::Task<> AuthProvider::unlockAppWithPin(QString pin)
{
    const auto [token, device] = co_await requireUnlockableSession();
    // C++ allows no co_await inside a catch handler, so a 401 is copied out here and dealt with
    // after the handler; other statuses go straight to the caller.
    std::optional<AuthApiException> unauthorised;
    try {
        co_await m_authApi.unlockAppWithPin(token, device, pin);
    } catch (const AuthApiException &e) {
        if (e.status() != 401)
            throw;
        unauthorised = e;
    }
    if (unauthorised) {
        // Without a refresh token nothing can renew the session: it ends, and the user signs in
        // again (as after a refused renewal) rather than staying behind a lock that cannot open.
        if (!hasText(m_refreshToken)) {
            co_await clearSession(true);
            throw AuthApiException(kSessionExpired, unauthorised->status());
        }
        // The access token has run out: renew it once and try the PIN once more.
        const RefreshOutcome outcome = co_await tryRefreshSession();
        if (outcome != RefreshOutcome::refreshed) {
            // With the user gone the session has ended, and the text says so. With the user still
            // present only the renewal did not succeed, so the first 401 is passed on and the app
            // stays locked.
            if (!m_user) {
                notify();
                throw AuthApiException(kSessionExpired, unauthorised->status());
            }
            throw AuthApiException(*unauthorised);
        }
        // The local token is still the copy taken before the renewal, so the retry reads the new
        // one from the member. A second failure, even another 401, goes to the caller, which rules
        // out a loop.
        co_await m_authApi.unlockAppWithPin(m_accessToken.value_or(QString()), device, pin);
    }
    co_await finishAppUnlock(true);
}

QCoro::Task<> AuthProvider::resetAppPin(QString accountPassword, QString newPin)
{
    const auto [token, device] = co_await requireUnlockableSession();
    co_await m_authApi.resetAppPin(token, accountPassword, device, newPin);
    // Reached only after the backend accepted the reset, so a PIN is known to be configured and
    // the status counts as verified without being loaded again.
    m_appLockEnabled = true;
    m_appLockSetupRequired = false;
    m_appLockStatusVerified = true;
    co_await finishAppUnlock(true);
}

QCoro::Task<> AuthProvider::finishAppUnlock(bool hydrateProfile)
{
    m_isAppLocked = false;
    m_appLockSetupRequired = false;
    if (hydrateProfile)
        co_await hydrateProfileSilently();
    // Tested after the await, since the session can end while the profile reloads; a pending
    // password change holds the poll back too.
    if (m_user && !m_user->passwordMustChange)
        startNotificationPoll();
    notify();
}

QCoro::Task<> AuthProvider::loginWithToken(QString token)
{
    m_errorMessage.reset();
    const QString trimmed = token.trimmed();
    if (trimmed.isEmpty()) {
        m_errorMessage = QStringLiteral("Biometric session is missing. Please sign in again.");
        throw AuthApiException(QStringLiteral("Biometric session is missing"));
    }
    auto steps = restoreFromToken(trimmed);
    co_await recordFailure(std::move(steps), QStringLiteral("Biometric session could not be verified."));
}

QCoro::Task<> AuthProvider::restoreFromToken(QString token)
{
    m_accessToken = token;
    m_refreshToken = co_await m_tokenStorage.readRefreshToken();
    // A token at or near its end is renewed before its first use, which is why the refresh token
    // is read from storage beforehand.
    if (isJwtExpiredOrNearExpiry(token)) {
        if (co_await tryRefreshSession() != RefreshOutcome::refreshed)
            throw AuthApiException(QStringLiteral("Biometric session expired. Please sign in again."));
    }

    std::optional<Json> profile;
    std::optional<AuthApiException> first;
    try {
        profile = co_await m_authApi.getProfile(m_accessToken.value_or(QString()));
    } catch (const AuthApiException &e) {
        if (!looksLikeExpiredSession(e))
            throw;
        first = e;
    }
    // The profile is asked for at most twice. If the renewal does not succeed, the first error is
    // the one reported; an error of the second request passes through as it is.
    if (first) {
        if (co_await tryRefreshSession() != RefreshOutcome::refreshed)
            throw AuthApiException(*first);
        profile = co_await m_authApi.getProfile(m_accessToken.value_or(QString()));
    }

    if (isSchoolDisabled(*profile))
        throw AuthApiException(QStringLiteral("Your school account has been disabled. Please contact the School Admin."));
    AppUser user = AppUser::fromApi(*profile);
    if (user.role == UserRole::driver) {
        m_user.reset();
        throw AuthApiException(QStringLiteral("Driver login is not available in this app"));
    }
    // Assigned only past the school and role checks, so settleSession saves no session for a
    // disabled school or a driver.
    m_user = std::move(user);
    co_await settleSession(true);
}

QCoro::Task<> AuthProvider::unlockAppWithBiometricToken(QString token)
{
    co_await loginWithToken(token);
    // A profile that loads is not enough: the lock opens only when the PIN status is verified,
    // enabled and needs no setup.
    if (!m_appLockStatusVerified || !m_appLockEnabled || m_appLockSetupRequired)
        throw AuthApiException(QStringLiteral("App lock status could not be verified. Use your App PIN."));
    m_isAppLocked = false;
    // The profile was fetched a moment ago by restoreFromToken, so the quiet reload is skipped.
    co_await finishAppUnlock(false);
}

void AuthProvider::onLifecycle(AppLifecycle::State state)
{
    switch (state) {
    case AppLifecycle::State::paused:
    case AppLifecycle::State::hidden:
        // One trip to the background may report both states; the second finds the app already
        // locked and does nothing. An open file dialog must not count as leaving the app, hence
        // the guard.
        if (!g_pickingFiles)
            lockConfiguredApp();
        break;
    case AppLifecycle::State::resumed:
        // Also lifts a guard that a failed dialog left set. The count keeps it while a dialog is
        // still open, and the timer is dropped if this object is destroyed first.
        QTimer::singleShot(g_resumeGuardMs, this, [] {
            if (g_openDialogs == 0)
                g_pickingFiles = false;
        });
        break;
    case AppLifecycle::State::inactive:
        break;
    }
}

void AuthProvider::lockConfiguredApp()
{
    if (!m_appLockEnabled || m_isAppLocked || !m_user || m_user->passwordMustChange)
        return;
    // Set and announced before the request, so isAppLocked() is already true when the lock screen
    // opens.
    m_isAppLocked = true;
    notify();
    emit lockRequested();
}

QCoro::Task<std::optional<QList<PickedFile>>> AuthProvider::pickFilesSafe(PickFilesOptions options)
{
    QList<FileFilter> filters;
    if (options.type == PickFileType::image) {
        filters.append(FileFilter{QStringLiteral("Images"),
                                  QStringList{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                              QStringLiteral("webp"), QStringLiteral("gif"), QStringLiteral("bmp")}});
    } else {
        filters.append(FileFilter{QStringLiteral("Supported files"), options.allowedExtensions});
    }

    // Raised before the dialog is awaited, because the dialog itself may send the app to the
    // background.
    g_pickingFiles = true;
    ++g_openDialogs;
    const quint64 generation = ++g_pickGeneration;
    QStringList paths;
    try {
        paths = co_await Dialogs::openFiles(options.dialogTitle, filters, options.allowMultiple);
    } catch (...) {
        // The flag stays set until the next resume clears it.
        --g_openDialogs;
        throw;
    }
    --g_openDialogs;
    // Example with 1000 ms: dialog 1 returns at 0 and dialog 2 opens at 400, making the generation
    // 2. The first timer fires at 1000 holding 1, sees the mismatch and leaves the guard to dialog
    // 2.
    QTimer::singleShot(g_pickGuardMs, qApp, [generation] {
        if (generation == g_pickGeneration && g_openDialogs == 0)
            g_pickingFiles = false;
    });

    if (paths.isEmpty())
        co_return std::nullopt;
    QList<PickedFile> files;
    for (const QString &path : paths) {
        PickedFile file{path, QFileInfo(path).fileName(), std::nullopt};
        if (options.withData) {
            QFile source(path);
            // One unreadable file fails the whole pick, and the files already read are discarded
            // with it.
            if (!source.open(QIODevice::ReadOnly))
                throw PlatformError(QStringLiteral("file-read"), QStringLiteral("%1 cannot be read").arg(file.name));
            file.bytes = source.readAll();
        }
        files.append(std::move(file));
    }
    co_return files;
}

} // namespace qb
