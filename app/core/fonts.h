#pragma once
// The app's typeface, Inter, loaded as an application font at start. Emoji and the Indian
// scripts are drawn from the system's Noto fonts: Qt falls back per glyph, so nothing may
// pin a single family with font merging switched off.

#include <QString>
#include <QStringList>

namespace qb {

// Where Inter is looked for, in order: the app's bundled assets, then the system's copy.
QStringList appFontFolders();

// The weights the app draws text in, upright only: the theme's type scale and style sheets
// use these and no others.
inline constexpr int kAppFontWeights[] = {400, 500, 600, 700, 800};

// The Inter files in folder that hold the app's weights: one variable font when the folder has
// one, else the static face of each weight there is (Inter-Regular, -Medium, -SemiBold, -Bold,
// -ExtraBold). Empty when the folder holds none.
QStringList appFontFiles(const QString &folder);

// Loads the app's Inter faces (appFontFiles) from the first folder that holds any and makes
// Inter the application font (faces the platform's font configuration already offers in every
// weight are used as they are, not registered again); the other faces (thin, black, italics, Inter Display) are left
// alone. Returns the family in use: "Inter", or the platform's default family when no folder
// holds it. Never downloads anything.
QString loadAppFonts(const QStringList &folders = appFontFolders());

// The families documents (PDFs, printed pages) are set in, in order: Inter, then Noto Sans for
// what Inter lacks. Qt still falls back per glyph to the other Noto fonts (Indian scripts, ₹).
QStringList documentFontFamilies();

// Makes sure every Inter face documents are drawn in is available: Thin (100) to Black (900),
// upright and italic, from Debian's fonts-inter files (the first folder of folders holding
// them). Faces the platform already offers are left as they are. Safe to call more than once
// and from any thread; returns whether every face is available afterwards.
bool loadDocumentFonts(const QStringList &folders = appFontFolders());

// The Inter file name of a weight (100 ... 900, rounded down to a hundred) and style, as
// fonts-inter names it: "Inter-Thin.otf", "Inter-BlackItalic.otf", "Inter-Italic.otf".
QString documentFaceFile(int weight, bool italic);

// A typeface a document may ask for in place of the documents' own. helvetica is Nimbus Sans
// (Debian fonts-urw-base35), which has Helvetica's metrics, with the same Noto fallback.
enum class DocumentTypeface { standard, helvetica };
QStringList documentFontFamilies(DocumentTypeface typeface);

} // namespace qb
