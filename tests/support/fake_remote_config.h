#pragma once
// A remote-configuration client for tests, holding its values in memory. Fetches succeed with
// the prepared remote values, or fail like a client without network; a fetch can be held open
// until the test opens its gate.

#include "platform/platform.h"
#include "services/remote_config_service.h"

#include <qcoro/qcorosignal.h>

#include <QDate>
#include <QHash>
#include <QObject>

namespace qb::test {

// Holds fetches open until open() is called.
class FetchGate : public QObject
{
    Q_OBJECT
public:
    void open() { emit opened(); }
signals:
    void opened();
};

// A remote-configuration client holding its values in memory. Fetches succeed with the
// prepared remote values, or fail like a client without network.
class FakeRemoteConfig : public RemoteConfigClient
{
public:
    struct State
    {
        std::vector<std::pair<QString, QVariant>> defaults;
        QList<std::pair<int, int>> settings;
        QHash<QString, QVariant> remote;
        bool online = true;
        int fetches = 0;
        FetchGate *gate = nullptr; // when set, a fetch waits until the gate opens
    };

    explicit FakeRemoteConfig(State *state) : m_state(state) {}

    QCoro::Task<> setDefaults(std::vector<std::pair<QString, QVariant>> defaults) override
    {
        m_state->defaults = std::move(defaults);
        co_return;
    }
    QCoro::Task<> setSettings(int timeout, int interval) override
    {
        m_state->settings.append({timeout, interval});
        co_return;
    }
    QCoro::Task<> fetchAndActivate() override
    {
        ++m_state->fetches;
        if (m_state->gate)
            co_await qCoro(m_state->gate, &FetchGate::opened);
        if (!m_state->online) {
            m_status = FetchStatus::failure;
            throw PlatformError(QStringLiteral("fetch"), QStringLiteral("no network"));
        }
        m_status = FetchStatus::success;
        m_fetched = QDateTime(QDate(2026, 12, 17), QTime(10, 0));
        m_active = m_state->remote;
        co_return;
    }
    bool boolValue(const QString &key) const override { return value(key).toBool(); }
    QString stringValue(const QString &key) const override { return value(key).toString(); }
    QString source(const QString &key) const override
    {
        if (m_active.contains(key))
            return QStringLiteral("valueRemote");
        return defaultOf(key).isValid() ? QStringLiteral("valueDefault") : QStringLiteral("valueStatic");
    }
    std::optional<QDateTime> lastFetchTime() const override { return m_fetched; }
    FetchStatus lastFetchStatus() const override { return m_status; }

private:
    QVariant defaultOf(const QString &key) const
    {
        for (const auto &[k, v] : m_state->defaults) {
            if (k == key)
                return v;
        }
        return {};
    }
    QVariant value(const QString &key) const { return m_active.contains(key) ? m_active.value(key) : defaultOf(key); }

    State *m_state;
    QHash<QString, QVariant> m_active;
    FetchStatus m_status = FetchStatus::noFetchYet;
    std::optional<QDateTime> m_fetched;
};

} // namespace qb::test
