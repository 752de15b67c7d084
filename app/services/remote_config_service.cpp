/*
 * Serves feature and update settings from a remote client, or the caller's fallback until that
 * client is ready. initialize registers the built-in defaults and goes on to refresh, which
 * fetches and activates new values; both first make sure Firebase has started and stop if it has
 * not. Errors from the client's calls in either are caught, kept in m_lastError and announced
 * through changed().
 */
#include "services/remote_config_service.h"

#include "core/app_log.h"
#include "core/async.h"
#include "services/firebase_app_service.h"
#include "platform/platform.h"

#include <QDebug>

namespace qb {

namespace {

const QString kNotInitialized = QStringLiteral("Firebase app did not initialize");

// The client of a platform without Remote Config: every call fails.
class AbsentRemoteConfig final : public RemoteConfigClient
{
public:
    QCoro::Task<> setDefaults(std::vector<std::pair<QString, QVariant>>) override { co_await fail(); }
    QCoro::Task<> setSettings(int, int) override { co_await fail(); }
    QCoro::Task<> fetchAndActivate() override { co_await fail(); }
    // The getters are not coroutines and answer with neutral values instead of throwing.
    bool boolValue(const QString &) const override { return false; }
    QString stringValue(const QString &) const override { return {}; }
    QString source(const QString &) const override { return QStringLiteral("valueStatic"); }
    std::optional<QDateTime> lastFetchTime() const override { return std::nullopt; }
    FetchStatus lastFetchStatus() const override { return FetchStatus::noFetchYet; }

private:
    static QCoro::Task<> fail()
    {
        throw PlatformError(QStringLiteral("no-app"), QStringLiteral("Remote Config is not available on this platform"));
        // Never reached, but it makes this function a coroutine, so the exception is kept in the
        // task and comes out where it is awaited.
        co_return;
    }
};

} // namespace

std::vector<std::pair<QString, QVariant>> RemoteConfigService::defaults()
{
    // The version code is registered as text, the form from which intFor parses numbers.
    return {
        {QStringLiteral("feature_online_tests"), true},
        {QStringLiteral("feature_van_tracking"), true},
        {QStringLiteral("feature_gallery_uploads"), true},
        {QStringLiteral("maintenance_mode"), false},
        {QStringLiteral("latest_version_code"), QStringLiteral("12")},
        {QStringLiteral("update_message"),
         QStringLiteral("New update available. Please update for latest fixes and features.")},
        {QStringLiteral("force_update"), true},
    };
}

RemoteConfigService::RemoteConfigService(ClientFactory factory, QObject *parent)
    : QObject(parent), m_factory(std::move(factory))
{
}

RemoteConfigService::~RemoteConfigService() = default;

RemoteConfigService::Status RemoteConfigService::status() const
{
    // Follows the latest fetch: a failed refresh after a good one drops the status back to
    // usingDefaults.
    if (m_lastFetchSucceeded)
        return Status::connected;
    return m_isInitialized ? Status::usingDefaults : Status::notInitialized;
}

void RemoteConfigService::ensureClient()
{
    if (!m_client)
        m_client = m_factory ? m_factory() : std::make_unique<AbsentRemoteConfig>();
}

QCoro::Task<bool> RemoteConfigService::ensureFirebase()
{
    if (!FirebaseAppService::isInitialized())
        co_await FirebaseAppService::initialize();
    // Asked again because initialize() can finish without Firebase having started.
    if (FirebaseAppService::isInitialized())
        co_return true;
    m_lastError = kNotInitialized;
    emit changed();
    co_return false;
}

QCoro::Task<> RemoteConfigService::initialize()
{
    if (!co_await ensureFirebase())
        co_return;
    try {
        ensureClient();
        co_await m_client->setDefaults(defaults());
        co_await m_client->setSettings(10, 1800);
        // Set before any fetch, so the getters can already serve the defaults if the refresh below
        // fails.
        m_isInitialized = true;
        emit changed();
    } catch (...) {
        const QString error = describeException(std::current_exception());
        m_lastError = error;
        qCDebug(qb::appLog).noquote() << "Remote Config initialization failed: " + error;
        emit changed();
        // Without the defaults in place the first fetch is not attempted.
        co_return;
    }
    co_await refresh();
}

// Can run without initialize(); a fetch that completes marks the service initialised too, though
// the built-in defaults are then not registered.
QCoro::Task<> RemoteConfigService::refresh()
{
    if (!co_await ensureFirebase())
        co_return;
    ensureClient();
    m_isFetching = true;
    m_lastError.reset();
    emit changed();
    try {
        // Replaces the half-hour interval (1800 seconds) set by initialize(): with a minimum of
        // zero, an explicit refresh is not answered from recently fetched values.
        co_await m_client->setSettings(15, 0);
        co_await m_client->fetchAndActivate();
        m_lastFetchTime = m_client->lastFetchTime();
        // Completing without an exception is not enough; the client must also report success.
        m_lastFetchSucceeded = m_client->lastFetchStatus() == RemoteConfigClient::FetchStatus::success;
        m_isInitialized = true;
    } catch (...) {
        const QString error = describeException(std::current_exception());
        // m_isInitialized and m_lastFetchTime keep their earlier values, so a service that was
        // ready goes on reading from its client.
        m_lastFetchSucceeded = false;
        m_lastError = error;
        qCDebug(qb::appLog).noquote() << "Remote Config fetch failed: " + error;
    }
    // Placed after the try block so that both outcomes clear the flag before listeners are told.
    m_isFetching = false;
    emit changed();
}

bool RemoteConfigService::boolFor(const QString &key, bool fallback) const
{
    return ready() ? m_client->boolValue(key) : fallback;
}

QString RemoteConfigService::stringFor(const QString &key, const QString &fallback) const
{
    if (!ready())
        return fallback;
    const QString value = m_client->stringValue(key);
    // An empty value counts as missing, so a setting cannot be deliberately blank when a fallback
    // is given.
    return value.isEmpty() ? fallback : value;
}

qint64 RemoteConfigService::intFor(const QString &key, qint64 fallback) const
{
    // Before the client is ready this text is empty, fails to parse and leads to the fallback, as
    // "12a" would; "12" gives 12.
    const QString text = stringFor(key);
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? value : fallback;
}

QString RemoteConfigService::sourceFor(const QString &key) const
{
    return ready() ? m_client->source(key) : QStringLiteral("unavailable");
}

} // namespace qb
