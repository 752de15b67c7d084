/*
 * Turns the current state of the remote-configuration service into the texts, numbers and flags of
 * a RemoteConfigView. One function reads the service through a const reference, fills the view
 * from top to bottom and returns it by value, keeping nothing between calls. The two version codes
 * have to be set first, because the update decision, the pill and the behaviour line are derived
 * from them.
 */
#include "screens/console/remote_config_rules.h"

#include "core/app_version.h"
#include "services/remote_config_service.h"

namespace qb::console {

namespace {

const QString kDefaultMessage = QStringLiteral("New update available. Please update for latest fixes and features.");

} // namespace

RemoteConfigView remoteConfigView(const RemoteConfigService &service)
{
    RemoteConfigView view;
    // The order decides: a successful last fetch wins, and an initialized service counts as using
    // defaults only when that test fails.
    if (service.lastFetchSucceeded()) {
        view.state = RemoteConfigView::State::connected;
        view.stateTitle = QStringLiteral("Firebase Remote Config: Connected");
    } else if (service.isInitialized()) {
        view.state = RemoteConfigView::State::usingDefaults;
        view.stateTitle = QStringLiteral("Firebase Remote Config: Using Defaults");
    } else {
        view.state = RemoteConfigView::State::notInitialized;
        view.stateTitle = QStringLiteral("Firebase Remote Config: Not Initialized");
    }
    if (const auto fetched = service.lastFetchTime())
        view.lastFetched = QStringLiteral("Last Fetched: ") + fetched->toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    view.lastError = service.lastError().value_or(QString());
    view.fetching = service.isFetching();

    view.appVersionCode = appVersionCode();
    view.appVersionName = QString::fromLatin1(appVersionName());
    // The app's own code is handed over as the fallback, so falling back gives two equal numbers
    // and the strict comparison below asks for no update. With server 13 and app 12 an update is
    // required; with 12 and 12, or 11 and 12, it is not.
    view.serverVersionCode = service.intFor(QStringLiteral("latest_version_code"), view.appVersionCode);
    view.updateRequired = view.serverVersionCode > view.appVersionCode;
    view.versionPill = QStringLiteral("%1 (Local: %2)").arg(view.serverVersionCode).arg(view.appVersionCode);
    view.versionSource = service.sourceFor(QStringLiteral("latest_version_code"));
    view.updateMessage = service.stringFor(QStringLiteral("update_message"), kDefaultMessage);
    view.forceUpdate = service.boolFor(QStringLiteral("force_update"), true);
    view.forceSource = service.sourceFor(QStringLiteral("force_update"));
    view.behaviourLine = view.updateRequired
                             ? QStringLiteral("Update Required (Server: %1 > App: %2)").arg(view.serverVersionCode).arg(view.appVersionCode)
                             : QStringLiteral("App is up to date (VersionCode: %1, v%2)").arg(view.appVersionCode).arg(view.appVersionName);

    const struct
    {
        const char *key;
        const char *label;
        bool fallback;
    } flags[] = {
        {"feature_online_tests", "Online Tests Module", true},
        {"feature_van_tracking", "Live Van Tracking", true},
        {"feature_gallery_uploads", "Gallery & Album Uploads", true},
        {"maintenance_mode", "App Maintenance Mode", false},
    };
    for (const auto &flag : flags) {
        const QString key = QString::fromLatin1(flag.key);
        // Value and source are read under the same key, so the source shown belongs to the value
        // beside it.
        view.flags.append({key, QString::fromUtf8(flag.label), service.boolFor(key, flag.fallback), service.sourceFor(key)});
    }
    return view;
}

} // namespace qb::console
