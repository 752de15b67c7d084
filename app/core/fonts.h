#pragma once
// The app's typeface, Inter, loaded as an application font at start. Emoji and the Indian
// scripts are drawn from the system's Noto fonts: Qt falls back per glyph, so nothing may
// pin a single family with font merging switched off.

#include <QString>
#include <QStringList>

namespace qb {

// Where Inter is looked for, in order: the app's bundled assets, then the system's copy.
QStringList appFontFolders();

// Loads every Inter face (not Inter Display) from the first folder that holds any and makes
// Inter the application font. Returns the family in use: "Inter", or the platform's default
// family when no folder holds it. Never downloads anything.
QString loadAppFonts(const QStringList &folders = appFontFolders());

// The families documents (PDFs, printed pages) are set in, in order: Inter, then Noto Sans for
// what Inter lacks. Qt still falls back per glyph to the other Noto fonts (Indian scripts, ₹).
QStringList documentFontFamilies();

} // namespace qb
