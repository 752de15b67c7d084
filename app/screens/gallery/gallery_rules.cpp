/*
 * Pure functions that turn an available width into grid geometry and an album or photo record into
 * display text. They keep no state and touch no widget. The text functions take only the record
 * they are given, and a missing key ends in a fallback text or an empty string.
 */
#include "screens/gallery/gallery_rules.h"

#include <algorithm>

namespace qb::gallery {

bool isManager(UserRole role)
{
    return role == UserRole::admin || role == UserRole::receptionist || role == UserRole::superAdmin;
}

bool isManager(const std::optional<AppUser> &user)
{
    // The optional is tested first, so the role is read only when a user is present.
    return user && isManager(user->role);
}

int albumColumns(int width)
{
    return width >= 600 ? 3 : 2;
}

int albumCardHeight(int width)
{
    return width >= 360 ? 266 : 238;
}

int photoColumns(int width)
{
    if (width >= 700)
        return 5;
    if (width >= 480)
        return 4;
    return 3;
}

int cellWidth(int width, int columns, int padding, int gap)
{
    // At least one column keeps the division below from dividing by zero.
    columns = std::max(1, columns);
    // The gaps lie only between cells, hence columns - 1. Width 360 with 3 columns, padding 8 and
    // gap 8 gives (360 - 16 - 16) / 3 = 109, the remainder being dropped.
    return std::max(1, (width - 2 * padding - (columns - 1) * gap) / columns);
}

QString albumTitle(const Json &album)
{
    const Json *name = json::find(album, "name");
    return json::isNone(name) ? QStringLiteral("Untitled") : json::text(name);
}

QString albumDescription(const Json &album)
{
    return json::text(json::find(album, "description")).trimmed();
}

QString photosText(const Json &album)
{
    const Json *count = json::find(album, "items_count");
    const QString n = json::isNone(count) ? QStringLiteral("0") : json::text(count);
    return n + QStringLiteral(" photos");
}

QString coverImage(const Json &album)
{
    return json::text(json::find(album, "cover_image")).trimmed();
}

QString albumPageTitle(const Json &album)
{
    const Json *name = json::find(album, "name");
    return json::isNone(name) ? QStringLiteral("Album") : json::text(name);
}

QString albumName(const Json &album)
{
    return json::text(json::find(album, "name"));
}

QString photoUrl(const Json &photo)
{
    return json::text(json::find(photo, "image_url"));
}

QString photoCaption(const Json &photo)
{
    return json::text(json::find(photo, "title")).trimmed();
}

QString viewerHeading(const Json &photo, const QString &albumName)
{
    const QString title = photoCaption(photo);
    if (!title.isEmpty())
        return title;
    // Trimming serves only the blank test; the name itself is returned as it came.
    if (!albumName.trimmed().isEmpty())
        return albumName;
    return QStringLiteral("Gallery Image");
}

} // namespace qb::gallery
