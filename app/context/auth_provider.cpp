// The session half of AuthProvider: restore at start, sign-in, refresh, the quiet profile
// reload, the password change, the student switch and sign-out. The app lock is in
// auth_provider_app_lock.cpp.

#include "context/auth_provider.h"

#include "core/app_log.h"
#include "core/async.h"
#include "core/first_frame.h"
#include "platform/platform.h"
#include "services/biometric_service.h"
#include "services/request_funnel.h"
#include "services/school_api_service.h"

#include <QDebug>
#include <QTimer>

#include <limits>

namespace qb {
namespace {

const QString kStoredUserKey = QStringLiteral("school_app_user");
const QString kKeyringUnavailable =
    QStringLiteral("This app needs the desktop's keyring (Secret Service) to keep your sign-in safe, and the keyring "
                   "was unavailable or locked. Unlock the keyring, or start one, and sign in again.");

// Whether a session is kept in the secure store, as a plain preference: a start with none kept
// leaves the secure store closed (opening it loads the keyring's libraries and starts the session
// bus). Versions before it never wrote it; the store is then read to find out.
const QString kSessionKeptKey = QStringLiteral("session_kept");

// Three answers: kept, not kept, and unknown when the preference is missing or cannot be read.
// loadUser() skips the secure store only on a definite false, so a failed read costs a slower
// start, not the session.
std::optional<bool> sessionKept()
{
    try {
        if (const auto value = platform::preferences().value(kSessionKeptKey); value && value->isValid())
            return value->toBool();
    } catch (const PlatformError &) {
    }
    return std::nullopt;
}

void setSessionKept(bool kept)
{
    try {
        platform::preferences().setValue(kSessionKeptKey, kept);
    } catch (const PlatformError &) {
        // Unknown next time: the secure store is read to find out.
    }
}

QString storedForm(const AppUser &user)
{
    return QString::fromStdString(dumpJson(user.toJson()));
}

bool containsAny(const QString &text, std::initializer_list<const char *> words)
{
    // Only the text is lowered, so the words passed in must be in lower case already.
    const QString lower = text.toLower();
    for (const char *word : words) {
        if (lower.contains(QLatin1String(word)))
            return true;
    }
    return false;
}

} // namespace

// Both API objects are built from m_client, so it has to be declared before them in the class:
// members are built in declaration order, whatever the order of this list.
AuthProvider::AuthProvider(AppLifecycle *lifecycle, QObject *parent)
    : QObject(parent)
    , m_client(RequestFunnel::makeClient())
    , m_api(std::make_shared<SchoolApiService>(m_client))
    , m_authApi(m_client)
{
    if (lifecycle)
        connect(lifecycle, &AppLifecycle::stateChanged, this, &AuthProvider::onLifecycle);
    // Started after the first frame (the secure store starts the session bus and the keyring),
    // and never before the next turn of the event loop, so the owner can connect first.
    afterFirstFrame(this, [this] { launch(loadUser(), QStringLiteral("session restore")); });
}

AuthProvider::~AuthProvider()
{
    stopNotificationPoll();
}

void AuthProvider::setNotificationPoll(NotificationPoll poll)
{
    m_poll = std::move(poll);
}

bool AuthProvider::hasText(const std::optional<QString> &value)
{
    return value && !value->trimmed().isEmpty();
}

bool AuthProvider::isAuthenticated() const
{
    return m_user.has_value() && !m_appLockSetupRequired && !m_isAppLocked;
}

SessionState AuthProvider::state() const
{
    // The order of the tests is the priority. During the restore the fields are half filled, so
    // loading hides them; a forced password change comes before a missing PIN.
    if (m_isLoading)
        return SessionState::restoring;
    if (!m_user)
        return SessionState::signedOut;
    if (m_user->passwordMustChange)
        return SessionState::mustChangePassword;
    // Tested before the lock because loadAppLockStatus() sets m_isAppLocked as well when a PIN has
    // yet to be set up; the other way round the state would be locked with no PIN to open it.
    if (m_appLockSetupRequired)
        return SessionState::needsAppPin;
    if (m_isAppLocked)
        return SessionState::locked;
    return SessionState::ready;
}

void AuthProvider::notify()
{
    emit changed();
}

bool AuthProvider::noLockPending() const
{
    return m_user && !m_user->passwordMustChange && !m_appLockSetupRequired && !m_isAppLocked;
}

void AuthProvider::startNotificationPoll()
{
    if (!m_poll.start)
        return;
    try {
        m_poll.start(m_accessToken.value_or(QString()));
        // Set only once start has returned, so a start that threw is not followed by a stop.
        m_pollStarted = true;
    } catch (...) {
        qCDebug(qb::appLog) << "The unread-count poll could not start";
    }
}

void AuthProvider::stopNotificationPoll()
{
    if (!m_pollStarted)
        return;
    // Cleared before the call, so logout(), clearSession() and the destructor can each ask for a
    // stop and only the first has an effect.
    m_pollStarted = false;
    if (!m_poll.stop)
        return;
    try {
        m_poll.stop();
    } catch (...) {
        qCDebug(qb::appLog) << "The unread-count poll could not stop";
    }
}

QString AuthProvider::keptStudentId() const
{
    return m_user ? m_user->activeStudentId : QString();
}

void AuthProvider::applyKeptStudent(AppUser &user, const QString &kept)
{
    // The choice made in the app wins over whatever the backend sent. A kept s2 stays s2; with
    // nothing kept and students s1 and s2, s1 is chosen; with no students the id stays empty.
    user.activeStudentId = kept;
    if (kept.isEmpty() && !user.students.isEmpty())
        user.activeStudentId = user.students.constFirst().id;
}

bool AuthProvider::isSchoolDisabled(const Json &user)
{
    const Json *school = json::find(user, "school");
    if (school && school->is_object()) {
        if (json::isTrue(json::find(*school, "is_disabled")) || json::isTrue(json::find(*school, "disabled")))
            return true;
        const Json *status = json::find(*school, "status");
        if (status && status->is_string() && json::text(status) == QLatin1String("disabled"))
            return true;
    }
    return json::isTrue(json::find(user, "school_disabled")) || json::isTrue(json::find(user, "is_school_disabled"));
}

// Reads only the expiry claim and does not check the signature. Whatever cannot be read counts as
// expired, so the caller tries a refresh instead of relying on the token.
bool AuthProvider::isJwtExpiredOrNearExpiry(const QString &token) const
{
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return true;
    QByteArray middle = parts.at(1).toLatin1();
    // JWT parts come without base64 padding, which is put back here: a part of 10 characters gets
    // two equals signs to reach 12.
    while (middle.size() % 4 != 0)
        middle.append('=');
    const auto decoded =
        QByteArray::fromBase64Encoding(middle, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return true;
    // The JSON reader refuses text that is not UTF-8.
    const auto claims = parseJson(*decoded);
    if (!claims || !claims->is_object())
        return true;
    const auto seconds = json::wholeNumber(json::find(*claims, "exp"));
    if (!seconds)
        return true;
    constexpr qint64 kMargin = 300 * 1000;
    // A token counts as expired five minutes early, so that it does not run out during the
    // requests that follow. With the clock at 1,000,000 s the threshold is 1,000,300,000 ms: exp
    // 1,000,200 gives 1,000,200,000 and true, exp 1,000,400 gives false.
    const qint64 threshold = platform::clock().now().toMSecsSinceEpoch() + kMargin;
    // These two bounds keep the multiplication below from overflowing. An expiry beyond the upper
    // one is far in the future, one below the lower is long past.
    if (*seconds > std::numeric_limits<qint64>::max() / 1000)
        return false;
    if (*seconds < std::numeric_limits<qint64>::min() / 1000)
        return true;
    return *seconds * 1000 < threshold;
}

QCoro::Task<> AuthProvider::loadUser()
{
    try {
        // With no session kept there is nothing to read. The app lock's device id is read when
        // a session's lock is checked (see loadAppLockStatus).
        const std::optional<bool> kept = sessionKept();
        if (kept == false) {
            m_isLoading = false;
            notify();
            co_return;
        }
        const auto user = co_await TokenStorageService::readStored(kStoredUserKey);
        const auto access = co_await TokenStorageService::readStored(QString::fromLatin1(TokenStorageService::kAccessTokenKey));
        const auto refresh = co_await TokenStorageService::readStored(QString::fromLatin1(TokenStorageService::kRefreshTokenKey));
        const std::optional<QString> &storedUser = user.value;
        m_accessToken = access.value;
        m_refreshToken = refresh.value;
        // Marked only from answers: a locked keyring tells nothing of what it keeps.
        const bool found = storedUser || hasText(m_accessToken) || hasText(m_refreshToken);
        // Written only when the mark was unknown. Something found proves a session; finding
        // nothing proves there is none only if all three reads succeeded. Otherwise the mark stays
        // unknown and the next start reads again.
        if (!kept && (found || !(user.storeFailed || access.storeFailed || refresh.storeFailed)))
            setSessionKept(found);

        if (storedUser) {
            std::optional<AppUser> user;
            if (const auto parsed = parseJson(storedUser->toUtf8())) {
                try {
                    user = AppUser::fromJson(*parsed);
                } catch (const RecordFormatError &) {
                }
            }
            // An unreadable record, or one for a driver, ends the stored session. clearSession()
            // also empties both tokens, so the steps below then find nothing to do.
            if (user && user->role != UserRole::driver)
                m_user = std::move(user);
            else
                co_await clearSession();
        }

        if (hasText(m_accessToken)) {
            // The result is not looked at: offline, the stored session stays.
            if (isJwtExpiredOrNearExpiry(*m_accessToken))
                co_await tryRefreshSession();
        } else if (hasText(m_refreshToken)) {
            // With only a refresh token there is no access token to go on with, so any failure
            // ends the session here.
            if (co_await tryRefreshSession() != RefreshOutcome::refreshed)
                co_await clearSession();
        }

        if (hasText(m_accessToken)) {
            const auto status = co_await loadAppLockStatus();
            // With a PIN configured or still to be set up, the profile is not loaded and the poll
            // is not started.
            if (!status || (!status->configured && !status->setupRequired)) {
                co_await hydrateProfileSilently();
                if (m_user && !m_user->passwordMustChange)
                    startNotificationPoll();
            }
        }
    } catch (...) {
        // The splash never waits for ever: whatever failed, the restore ends here.
        qCDebug(qb::appLog).noquote() << "Session restore failed:" << describeException(std::current_exception());
    }
    // Ends SessionState::restoring. While this was set, clearSession() did not emit
    // signInRequired, so listeners learn the outcome from changed().
    m_isLoading = false;
    notify();
}

// Replaces the tokens and the user with the backend's answer. On failed the session stays as it
// was, except that a driver account is cleared; refused means the backend turned the token down
// and the session has been cleared.
QCoro::Task<AuthProvider::RefreshOutcome> AuthProvider::tryRefreshSession()
{
    if (!hasText(m_refreshToken))
        co_return RefreshOutcome::failed;
    // clearSession() raises the epoch. A different number after the wait means this session ended
    // meanwhile, and the late answer must not bring it back.
    const quint64 epoch = m_sessionEpoch;
    std::optional<AuthSessionDto> session;
    bool refused = false;
    try {
        session = co_await m_authApi.refresh(*m_refreshToken);
    } catch (const AuthApiException &e) {
        refused = e.isRefusal();
    } catch (...) {
    }
    if (epoch != m_sessionEpoch)
        co_return RefreshOutcome::failed;
    if (!session) {
        if (!refused)
            co_return RefreshOutcome::failed;
        // The backend no longer accepts this session: sign-in is the only way on.
        co_await clearSession();
        co_return RefreshOutcome::refused;
    }

    std::optional<AppUser> user;
    try {
        user = AppUser::fromApi(session->user);
    } catch (const RecordFormatError &) {
        co_return RefreshOutcome::failed;
    }
    if (user->role == UserRole::driver) {
        co_await clearSession();
        co_return RefreshOutcome::failed;
    }
    m_user = std::move(user);
    m_accessToken = session->accessToken;
    // An answer without a new refresh token keeps the one already held.
    if (session->refreshToken)
        m_refreshToken = session->refreshToken;
    co_await persistSession();
    try {
        if (co_await BiometricService::isEnabled())
            co_await BiometricService::enable(session->accessToken);
    } catch (...) {
        // The tokens are renewed all the same; the biometric unlock keeps its older token.
        qCDebug(qb::appLog) << "The biometric unlock token could not be renewed";
    }
    co_return RefreshOutcome::refreshed;
}

QCoro::Task<bool> AuthProvider::ensureDeviceId()
{
    // Read once and then kept in memory; a failed read leaves it empty, so the next call tries
    // again.
    if (m_deviceId)
        co_return true;
    try {
        m_deviceId = co_await m_deviceService.getDeviceId();
        co_return true;
    } catch (...) {
        qCDebug(qb::appLog) << "The app lock device id could not be read";
        co_return false;
    }
}

// Sets the lock flags from the backend's answer and returns the status. A nullopt means there was
// no token or the session changed during the wait, and then no flag is touched.
QCoro::Task<std::optional<AppLockStatusDto>> AuthProvider::loadAppLockStatus()
{
    if (!hasText(m_accessToken))
        co_return std::nullopt;
    const quint64 epoch = m_sessionEpoch;
    const QString token = *m_accessToken;
    std::optional<AppLockStatusDto> status;
    if (co_await ensureDeviceId()) {
        const QString device = *m_deviceId;
        try {
            status = co_await m_authApi.getAppLockStatus(token, device);
        } catch (...) {
            qCDebug(qb::appLog) << "The app lock status could not be loaded";
        }
    }
    if (epoch != m_sessionEpoch)
        co_return std::nullopt;
    if (status) {
        m_appLockStatusVerified = true;
        m_appLockEnabled = status->configured;
        m_appLockSetupRequired = status->setupRequired;
        m_isAppLocked = status->configured || status->setupRequired;
        m_appLockBiometricEnabled = status->biometricEnabled;
        co_return status;
    }
    // Fails closed: only the PIN, which the backend checks, can unlock.
    m_appLockStatusVerified = false;
    m_appLockEnabled = true;
    m_appLockSetupRequired = false;
    m_isAppLocked = true;
    m_appLockBiometricEnabled = false;
    // Reported as configured, so loadUser() neither loads the profile nor starts the poll, and
    // settleSession() keeps the lock because the status is not verified.
    co_return AppLockStatusDto{true, false, false};
}

QCoro::Task<> AuthProvider::hydrateProfileSilently()
{
    if (!hasText(m_accessToken))
        co_return;
    const quint64 epoch = m_sessionEpoch;
    std::optional<Json> profile;
    std::optional<QString> refusal;
    // Tells after the wait whether this object still exists. It has to be tested before
    // m_sessionEpoch is read, hence its place at the front of the condition.
    auto alive = guard(this);
    try {
        profile = co_await m_authApi.getProfile(*m_accessToken);
    } catch (const AuthApiException &e) {
        refusal = e.message();
    } catch (...) {
        // No network and the like: nothing changes.
        co_return;
    }
    // A quiet reload may still be on its way when the holder goes (the app closing).
    if (!alive || epoch != m_sessionEpoch)
        co_return;

    if (refusal) {
        // A message such as Account Disabled ends the session at once. Any other refusal may only
        // mean an expired access token, so one refresh is tried; if it succeeds it has already
        // replaced the user.
        if (containsAny(*refusal, {"disabled", "forbidden", "deactivated"})) {
            co_await clearSession(true);
        } else if (co_await tryRefreshSession() != RefreshOutcome::refreshed) {
            co_await clearSession();
        }
        co_return;
    }

    if (isSchoolDisabled(*profile)) {
        co_await clearSession(true);
        co_return;
    }
    // Read before m_user is replaced below, or the selected student would be lost.
    const QString kept = keptStudentId();
    std::optional<AppUser> user;
    try {
        user = AppUser::fromApi(*profile);
    } catch (const RecordFormatError &) {
        co_return;
    }
    if (user->role == UserRole::driver) {
        co_await clearSession();
        co_return;
    }
    applyKeptStudent(*user, kept);
    m_user = std::move(user);
    co_await persistSession();
}

QCoro::Task<> AuthProvider::persistSession()
{
    // Marked first: a session written but not marked would be skipped at the next start.
    setSessionKept(true);
    if (m_user)
        co_await TokenStorageService::write(kStoredUserKey, storedForm(*m_user));
    co_await m_tokenStorage.saveTokens(m_accessToken, m_refreshToken);
}

// Ends the session in memory before the first wait, so code running meanwhile already sees nobody
// signed in, and only then in the store.
QCoro::Task<> AuthProvider::clearSession(bool notifyListeners, bool signedOut)
{
    const bool hadSession = m_user.has_value() || hasText(m_accessToken) || hasText(m_refreshToken);
    ++m_sessionEpoch;
    m_user.reset();
    m_accessToken.reset();
    m_refreshToken.reset();
    m_appLockEnabled = false;
    m_appLockSetupRequired = false;
    m_isAppLocked = false;
    m_appLockBiometricEnabled = false;
    m_appLockStatusVerified = false;
    // Nothing is polled for a session that no longer exists.
    stopNotificationPoll();

    co_await TokenStorageService::remove(kStoredUserKey);
    co_await m_tokenStorage.clear();
    // Unmarked after the removals: if the app ends halfway, the next start still opens the store
    // and finds what is left.
    setSessionKept(false);
    try {
        co_await BiometricService::disable();
    } catch (...) {
        // The local clear completes all the same.
        qCDebug(qb::appLog) << "The biometric unlock token could not be removed";
    }
    if (notifyListeners)
        notify();
    // Asks for sign-in only when a session ended on its own: not after a sign-out by the user, not
    // when there was no session, and not during the restore.
    if (hadSession && !signedOut && !m_isLoading)
        emit signInRequired();
}

// Waits for the given steps, whose exception surfaces at the co_await. The message is stored and
// announced to listeners, and the exception is thrown on so the caller knows the steps failed.
QCoro::Task<> AuthProvider::recordFailure(QCoro::Task<> operation, QString otherFailureText)
{
    try {
        co_await std::move(operation);
    } catch (const AuthApiException &e) {
        m_errorMessage = e.message();
        notify();
        throw;
    } catch (...) {
        m_errorMessage = otherFailureText;
        notify();
        throw;
    }
}

// The common end of sign-in and password change. The lock status has to be loaded before
// noLockPending() is asked, or the poll would be decided on old flags.
QCoro::Task<> AuthProvider::settleSession(bool unlockWhenConfigured)
{
    co_await persistSession();
    co_await loadAppLockStatus();
    // After a failed status request m_appLockEnabled is true as well, but m_appLockStatusVerified
    // is false, so the lock stays.
    if (unlockWhenConfigured && m_appLockStatusVerified && m_appLockEnabled && !m_appLockSetupRequired)
        m_isAppLocked = false;
    if (noLockPending())
        startNotificationPoll();
    notify();
}

QCoro::Task<> AuthProvider::login(QString identifier, QString password)
{
    m_errorMessage.reset();
    auto steps = signIn(identifier.trimmed(), password);
    co_await recordFailure(std::move(steps), QStringLiteral("Unable to connect. Please try again."));
}

QCoro::Task<> AuthProvider::signIn(QString identifier, QString password)
{
    // The new user and tokens reach the members only after the driver, disabled-school and device
    // id checks have passed.
    const AuthSessionDto session = co_await m_authApi.login(identifier, password);
    AppUser user = AppUser::fromApi(session.user);
    if (user.role == UserRole::driver) {
        m_user.reset();
        throw AuthApiException(QStringLiteral("Driver login is not available in this app"));
    }
    if (isSchoolDisabled(session.user)) {
        m_user.reset();
        throw AuthApiException(QStringLiteral("Your school account has been disabled. Please contact the School Admin."));
    }
    // The session is kept, and the app lock checked, only through the desktop's keyring. Without
    // it the sign-in fails closed: nothing is kept, the backend is told of the sign-out, and the
    // sign-in page says why (rather than a lock screen that nothing could open).
    if (!co_await ensureDeviceId()) {
        try {
            co_await m_authApi.logout(session.accessToken, session.refreshToken);
        } catch (...) {
            qCDebug(qb::appLog) << "The backend could not be told about the sign-out";
        }
        throw AuthApiException(kKeyringUnavailable);
    }
    m_user = std::move(user);
    m_accessToken = session.accessToken;
    m_refreshToken = session.refreshToken;
    co_await settleSession();
}

QCoro::Task<> AuthProvider::changePassword(QString newPassword)
{
    if (!hasText(m_accessToken))
        throw AuthApiException(QStringLiteral("Session expired. Please login again."));
    m_errorMessage.reset();
    auto steps = replacePassword(newPassword);
    co_await recordFailure(std::move(steps), QStringLiteral("Unable to change password. Please try again."));
}

QCoro::Task<> AuthProvider::replacePassword(QString newPassword)
{
    const Json userObject = co_await m_authApi.changePassword(*m_accessToken, newPassword);
    const QString kept = keptStudentId();
    AppUser user = AppUser::fromApi(userObject);
    applyKeptStudent(user, kept);
    m_user = std::move(user);
    co_await settleSession();
}

QCoro::Task<> AuthProvider::logout()
{
    // Copied because clearSession() empties the members and the backend is told only afterwards.
    // The local sign-out is thus complete even when that request fails.
    const std::optional<QString> access = m_accessToken;
    const std::optional<QString> refresh = m_refreshToken;
    stopNotificationPoll();
    co_await clearSession(false, true);
    notify();
    if (access && !access->isEmpty()) {
        try {
            co_await m_authApi.logout(*access, refresh);
        } catch (...) {
            qCDebug(qb::appLog) << "The backend could not be told about the sign-out";
        }
    }
}

QCoro::Task<> AuthProvider::refreshProfile()
{
    if (!hasText(m_accessToken) || m_appLockSetupRequired || m_isAppLocked)
        co_return;
    auto alive = guard(this);
    co_await hydrateProfileSilently();
    // The provider may have been deleted during the reload, and notify() would then use a dead
    // object.
    if (alive)
        notify();
}

void AuthProvider::switchStudent(const QString &studentId)
{
    if (!m_user)
        return;
    m_user->activeStudentId = studentId;
    // The JSON is made now, from the user just changed, and saved in the background, so listeners
    // see the new student without waiting for the store.
    launch(TokenStorageService::write(kStoredUserKey, storedForm(*m_user)), QStringLiteral("saving the selected student"));
    notify();
}

} // namespace qb
