#pragma once
// The one rule for addresses the app may fetch: http or https with a host. Qt would also read
// file: and data: addresses, which must never be fetched from outside text.

#include <QUrl>

namespace qb {

inline bool isWebUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

} // namespace qb
