/*
 * Resolves the tile addresses and the application id on first use into one static record that the
 * getters read. Overrides sit in the same record beside the loaded values and are chosen over them
 * at each call, so loading leaves them untouched.
 */
#include "services/map_tile_config.h"
#include "services/api_config.h"

#include <QSettings>

namespace qb {
namespace {

struct Values
{
    bool loaded = false;
    QString street;
    QString satellite;
    QString appId;
    QString overrideStreet;
    QString overrideSatellite;
};

Values &values()
{
    static Values v;
    return v;
}

QString setting(const QSettings &settings, const char *variable, const char *key, const char *fallback)
{
    const QString fromFile = settings.value(QLatin1String(key), QString::fromLatin1(fallback)).toString();
    // The variable wins as soon as it is set: one holding only spaces is trimmed to nothing and
    // gives the fallback, not the file's value.
    const QString value = qEnvironmentVariable(variable, fromFile).trimmed();
    return value.isEmpty() ? QString::fromLatin1(fallback) : value;
}

const Values &loaded()
{
    Values &v = values();
    if (!v.loaded) {
        v.loaded = true;
        const QSettings settings(ApiConfig::settingsFilePath(), QSettings::IniFormat);
        v.street = setting(settings, "QUILLBURY_MAP_STREET_URL", "map/street_url", MapTileConfig::kDefaultStreetBaseUrl);
        v.satellite = setting(settings, "QUILLBURY_MAP_SATELLITE_URL", "map/satellite_url", MapTileConfig::kDefaultSatelliteBaseUrl);
        v.appId = setting(settings, "QUILLBURY_MAP_APP_ID", "map/app_id", MapTileConfig::kDefaultAppId);
    }
    return v;
}

} // namespace

QString MapTileConfig::streetBaseUrl()
{
    const Values &v = loaded();
    return v.overrideStreet.isEmpty() ? v.street : v.overrideStreet;
}

QString MapTileConfig::satelliteBaseUrl()
{
    const Values &v = loaded();
    return v.overrideSatellite.isEmpty() ? v.satellite : v.overrideSatellite;
}

QString MapTileConfig::appId()
{
    return loaded().appId;
}

void MapTileConfig::reload()
{
    // Only marks the record stale: the next getter reads the settings again, and until then the
    // old strings stay in place. Overrides survive.
    values().loaded = false;
}

void MapTileConfig::setOverride(const QString &streetBaseUrl, const QString &satelliteBaseUrl)
{
    values().overrideStreet = streetBaseUrl;
    values().overrideSatellite = satelliteBaseUrl;
}

} // namespace qb
