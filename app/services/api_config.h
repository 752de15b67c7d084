#pragma once
// The backend's base URL and client key. Both are settings: the environment variables
// QUILLBURY_API_BASE_URL and QUILLBURY_CLIENT_KEY, else the file settings.ini in the
// per-user data folder ([api] base_url=, client_key=), else the built-in defaults (the
// sample backend on this machine, no key).

#include <QString>
#include <QUrl>

namespace qb {

class ApiConfig
{
public:
    // The backend origin followed by "/api".
    static QString baseUrl();
    // baseUrl with one trailing "/" removed.
    static QString normalizedBaseUrl();
    // The 30-character client key sent as X-Quillby-Client-Key.
    static QString clientKey();
    // Joins path (one leading "/" dropped) onto the normalised base URL; a query written
    // into path stays part of the URL.
    static QUrl buildUri(const QString &path);
    // scheme://host:port of the base URL.
    static QString origin();
    static bool isSameOrigin(const QUrl &url);

    // The application id the store pages are opened for: the setting [app] application_id,
    // else kDefaultApplicationId.
    static QString applicationId();

    // Empty when the settings are usable, else the reason they are not.
    static QString validate();

    // The settings file in the per-user data folder that the app's settings are read from.
    static QString settingsFilePath();

    // Re-reads the settings (tests, and after the settings file changed).
    static void reload();
    // Overrides for tests; an empty value returns to the settings.
    static void setOverride(const QString &baseUrl, const QString &clientKey);

    static constexpr const char *kDefaultBaseUrl = "http://127.0.0.1:8787/api";
    static constexpr const char *kDefaultApplicationId = "com.tavenmoor.app";
};

} // namespace qb
