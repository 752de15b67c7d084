#pragma once
// What the remote-configuration diagnostics show, read from the service in one place: the
// connection state, the update parameters with their sources, whether an update is required
// and the four feature flags.

#include <QList>
#include <QString>

namespace qb {

class RemoteConfigService;

namespace console {

struct RemoteConfigView
{
    enum class State { connected, usingDefaults, notInitialized };
    struct Flag
    {
        QString key;
        QString label;
        bool enabled = false;
        QString source;
    };

    State state = State::notInitialized;
    QString stateTitle;     // "Firebase Remote Config: Connected", ...
    QString lastFetched;    // "Last Fetched: yyyy-MM-dd HH:mm:ss" (local), empty without a fetch
    QString lastError;      // empty without one
    bool fetching = false;
    qint64 serverVersionCode = 0;
    int appVersionCode = 0;
    QString appVersionName;
    bool updateRequired = false;
    QString versionPill;    // "12 (Local: 12)"
    QString versionSource;
    QString updateMessage;
    bool forceUpdate = false;
    QString forceSource;
    QString behaviourLine;  // "Update Required (Server: 13 > App: 12)" or "App is up to date (…)"
    QList<Flag> flags;
};

RemoteConfigView remoteConfigView(const RemoteConfigService &service);

} // namespace console
} // namespace qb
