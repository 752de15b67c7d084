/*
 * Resolves where the backend is and which key it gets, and builds and checks URLs against that.
 * Settings are read once, on first use, into a process-wide Values; later calls answer from it
 * until reload(). Overrides sit beside the loaded values and win while not empty. The URL helpers
 * all start from normalizedBaseUrl(), so they follow an override at once.
 */
#include "services/api_config.h"
#include "core/web_url.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace qb {
namespace {

struct Values
{
    bool loaded = false;
    QString baseUrl;
    QString clientKey;
    QString applicationId;
    QString overrideBaseUrl;
    QString overrideClientKey;
};

Values &values()
{
    static Values v;
    return v;
}

// Each getter of a loaded value calls this first; without it the fields would still be empty
// strings.
void ensureLoaded()
{
    Values &v = values();
    if (v.loaded)
        return;
    v.loaded = true;
    QSettings settings(ApiConfig::settingsFilePath(), QSettings::IniFormat);
    // An environment variable that is set wins over the file; the file's value, or the built-in
    // address, is just the default passed along.
    v.baseUrl = qEnvironmentVariable("QUILLBURY_API_BASE_URL",
                                     settings.value(QStringLiteral("api/base_url"), QString::fromLatin1(ApiConfig::kDefaultBaseUrl)).toString())
                    .trimmed();
    v.clientKey = qEnvironmentVariable("QUILLBURY_CLIENT_KEY", settings.value(QStringLiteral("api/client_key")).toString()).trimmed();
    v.applicationId = settings.value(QStringLiteral("app/application_id")).toString().trimmed();
    // A blank setting counts as missing here, whereas a blank client key stays blank.
    if (v.applicationId.isEmpty())
        v.applicationId = QString::fromLatin1(ApiConfig::kDefaultApplicationId);
}

} // namespace

QString ApiConfig::baseUrl()
{
    ensureLoaded();
    return values().overrideBaseUrl.isEmpty() ? values().baseUrl : values().overrideBaseUrl;
}

QString ApiConfig::normalizedBaseUrl()
{
    QString url = baseUrl();
    if (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

QString ApiConfig::applicationId()
{
    ensureLoaded();
    return values().applicationId;
}

QString ApiConfig::clientKey()
{
    ensureLoaded();
    return values().overrideClientKey.isEmpty() ? values().clientKey : values().overrideClientKey;
}

QUrl ApiConfig::buildUri(const QString &path)
{
    QString p = path;
    if (p.startsWith(QLatin1Char('/')))
        p.remove(0, 1);
    return QUrl(normalizedBaseUrl() + QLatin1Char('/') + p);
}

QString ApiConfig::origin()
{
    const QUrl base(normalizedBaseUrl());
    return base.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
        .toString(QUrl::StripTrailingSlash);
}

bool ApiConfig::isSameOrigin(const QUrl &url)
{
    const QUrl base(normalizedBaseUrl());
    const auto defaultPort = [](const QUrl &u) { return u.port(u.scheme() == QLatin1String("https") ? 443 : 80); };
    return url.isValid() && url.scheme().compare(base.scheme(), Qt::CaseInsensitive) == 0
        && url.host().compare(base.host(), Qt::CaseInsensitive) == 0 && defaultPort(url) == defaultPort(base);
}

QString ApiConfig::validate()
{
    const QUrl url(normalizedBaseUrl());
    if (!isWebUrl(url))
        return QStringLiteral("The backend address \"%1\" is not an http or https URL").arg(baseUrl());
    // The path is tested after one trailing slash is dropped: ".../api/" passes, ".../api//" does
    // not.
    if (!url.path().endsWith(QLatin1String("/api")))
        return QStringLiteral("The backend address \"%1\" must end with /api").arg(baseUrl());
    return {};
}

QString ApiConfig::settingsFilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("settings.ini"));
}

// Just marks the values as stale; the next getter reads them again. Overrides are kept.
void ApiConfig::reload()
{
    values().loaded = false;
}

// Replaces both overrides together, so an empty argument also clears one set earlier.
void ApiConfig::setOverride(const QString &baseUrl, const QString &clientKey)
{
    values().overrideBaseUrl = baseUrl;
    values().overrideClientKey = clientKey;
}

} // namespace qb
