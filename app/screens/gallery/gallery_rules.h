#pragma once
// The gallery's rules, kept apart from its widgets so they can be checked alone: the grid
// geometry at a given width, the texts of a card, tile and viewer, who manages albums, and
// the album sheet's limits.

#include "core/json.h"
#include "services/session_records.h"

#include <QSize>
#include <QString>

namespace qb::gallery {

// Admins, receptionists and super admins create, edit and delete albums and photos.
bool isManager(UserRole role);
// The same for the session's user (no user: nobody manages).
bool isManager(const std::optional<AppUser> &user);

// ---- The album grid ---------------------------------------------------------------------------
inline constexpr int kAlbumPadding = 16;
inline constexpr int kAlbumGap = 12;
// 3 columns from an available width of 600, else 2.
int albumColumns(int width);
// 266 high from a width of 360, else 238.
int albumCardHeight(int width);

// ---- The photo grid ---------------------------------------------------------------------------
inline constexpr int kPhotoGap = 8;
inline constexpr int kPhotoPadding = 8;
// Top padding when the description banner lies over the top of the grid.
inline constexpr int kBannerTop = 116;
// 5 columns from 700, 4 from 480, else 3.
int photoColumns(int width);

// The width of one of columns cells in width, less padding on both sides and gap between
// cells (never below 1).
int cellWidth(int width, int columns, int padding, int gap);

// ---- Texts ------------------------------------------------------------------------------------
// The album's title on its card: its name, "Untitled" when the key is missing.
QString albumTitle(const Json &album);
// The album's trimmed description ("" when missing).
QString albumDescription(const Json &album);
// "<n> photos", n being items_count as sent (0 when missing); never singular.
QString photosText(const Json &album);
// The cover location, trimmed ("" when missing or blank).
QString coverImage(const Json &album);
// The page's title: the album's name, "Album" when missing.
QString albumPageTitle(const Json &album);
// The album name the viewer falls back on ("" when missing).
QString albumName(const Json &album);
// The photo's location as text ("" when missing).
QString photoUrl(const Json &photo);
// The photo's caption, trimmed ("" when missing or blank).
QString photoCaption(const Json &photo);
// The viewer's heading: the photo's trimmed title, else the album name, else "Gallery Image".
QString viewerHeading(const Json &photo, const QString &albumName);

// ---- The album sheet --------------------------------------------------------------------------
inline constexpr int kTitleLimit = 200;
inline constexpr int kDescriptionLimit = 500;
inline constexpr int kPhotoTitleLimit = 200;

} // namespace qb::gallery
