#pragma once
// Where the maps get their tiles, and the application id their requests name. All three are
// settings: the environment variables QUILLBURY_MAP_STREET_URL, QUILLBURY_MAP_SATELLITE_URL
// and QUILLBURY_MAP_APP_ID, else the file settings.ini beside the backend's address
// ([map] street_url=, satellite_url=, app_id=), else the public services and
// "com.tavenmoor.app".

#include <QString>

namespace qb {

class MapTileConfig
{
public:
    // Base URL of the street tiles; the path "{z}/{x}/{y}.png" follows it.
    static QString streetBaseUrl();
    // Base URL of the satellite imagery; the imagery service's tile path follows it.
    static QString satelliteBaseUrl();
    // The id written in parentheses into every tile request's User-Agent.
    static QString appId();

    // Re-reads the settings (tests, and after the settings file changed).
    static void reload();
    // Overrides for tests; an empty value returns to the settings.
    static void setOverride(const QString &streetBaseUrl, const QString &satelliteBaseUrl);

    static constexpr const char *kDefaultStreetBaseUrl = "https://tile.openstreetmap.org/";
    static constexpr const char *kDefaultSatelliteBaseUrl = "https://server.arcgisonline.com/";
    static constexpr const char *kDefaultAppId = "com.tavenmoor.app";
};

} // namespace qb
