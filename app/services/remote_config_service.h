#pragma once
// Remote configuration: built-in defaults for the feature and update keys, fetched and
// activated values once the Firebase platform runs, typed getters with the caller's fallback,
// and a status for the diagnostics screen. On this platform Firebase never starts, so the
// service stays uninitialised, its last error reads "Firebase app did not initialize" and
// every getter returns its fallback.

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qb {

// The remote-configuration client of the cloud platform. Every call may throw.
class RemoteConfigClient
{
public:
    enum class FetchStatus { noFetchYet, success, failure, throttle };

    virtual ~RemoteConfigClient() = default;
    virtual QCoro::Task<> setDefaults(std::vector<std::pair<QString, QVariant>> defaults) = 0;
    virtual QCoro::Task<> setSettings(int fetchTimeoutSeconds, int minimumFetchIntervalSeconds) = 0;
    virtual QCoro::Task<> fetchAndActivate() = 0;
    virtual bool boolValue(const QString &key) const = 0;
    virtual QString stringValue(const QString &key) const = 0;
    // "valueStatic", "valueDefault" or "valueRemote".
    virtual QString source(const QString &key) const = 0;
    virtual std::optional<QDateTime> lastFetchTime() const = 0;
    virtual FetchStatus lastFetchStatus() const = 0;
};

class RemoteConfigService : public QObject
{
    Q_OBJECT
public:
    using ClientFactory = std::function<std::unique_ptr<RemoteConfigClient>()>;

    enum class Status { notInitialized, usingDefaults, connected };

    // The built-in defaults, in the order they are registered.
    static std::vector<std::pair<QString, QVariant>> defaults();

    // factory makes the client on first use (none: the platform's, which this platform lacks).
    explicit RemoteConfigService(ClientFactory factory = {}, QObject *parent = nullptr);
    ~RemoteConfigService() override;

    QCoro::Task<> initialize();
    QCoro::Task<> refresh();

    bool boolFor(const QString &key, bool fallback) const;
    QString stringFor(const QString &key, const QString &fallback = {}) const;
    qint64 intFor(const QString &key, qint64 fallback = 0) const;
    // "unavailable" until initialised; otherwise the client's name for the value's source.
    QString sourceFor(const QString &key) const;

    bool hasClient() const { return m_client != nullptr; }
    bool isInitialized() const { return m_isInitialized; }
    bool lastFetchSucceeded() const { return m_lastFetchSucceeded; }
    bool isFetching() const { return m_isFetching; }
    std::optional<QDateTime> lastFetchTime() const { return m_lastFetchTime; }
    std::optional<QString> lastError() const { return m_lastError; }
    Status status() const;

signals:
    void changed();

private:
    // False (with the error recorded and announced) when Firebase still has not started.
    QCoro::Task<bool> ensureFirebase();
    void ensureClient();
    bool ready() const { return m_isInitialized && m_client; }

    ClientFactory m_factory;
    std::unique_ptr<RemoteConfigClient> m_client;
    bool m_isInitialized = false;
    bool m_lastFetchSucceeded = false;
    bool m_isFetching = false;
    std::optional<QDateTime> m_lastFetchTime;
    std::optional<QString> m_lastError;
};

} // namespace qb
