#include "core/fonts.h"

#include "core/app_log.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QDebug>
#include <QMutex>
#include <QSet>

#include <algorithm>
#include <iterator>

namespace qb {

namespace {
const QString kFamily = QStringLiteral("Inter");
constexpr int kBodyPixelSize = 14;

// The static face of each of kAppFontWeights, by the name Inter gives it.
QString faceName(int weight)
{
    switch (weight) {
    case 400:
        return QStringLiteral("Regular");
    case 500:
        return QStringLiteral("Medium");
    case 600:
        return QStringLiteral("SemiBold");
    case 700:
        return QStringLiteral("Bold");
    case 800:
        return QStringLiteral("ExtraBold");
    }
    return {};
}
// Whether the platform's font configuration already offers family upright in every weight the app
// draws: its files then need no registering (which would only parse them a second time).
bool platformServesEveryWeight(const QString &family)
{
    // Not hasFamily(): it also resolves aliases through the font configuration, which costs more
    // than the rest of this together.
    // One look-up a face: its font tells both its slant and its weight.
    QSet<int> weights;
    for (const QString &style : QFontDatabase::styles(family)) {
        const QFont face = QFontDatabase::font(family, style, kBodyPixelSize);
        if (face.style() != QFont::StyleItalic)
            weights.insert(face.weight());
    }
    return std::all_of(std::begin(kAppFontWeights), std::end(kAppFontWeights),
                       [&weights](int weight) { return weights.contains(weight); });
}
} // namespace

QStringList appFontFolders()
{
    // The second is where Debian's fonts-inter puts its faces.
    return {QStringLiteral(":/assets/fonts"), QStringLiteral("/usr/share/fonts/opentype/inter")};
}

QStringList appFontFiles(const QString &folder)
{
    const QDir dir(folder);
    // One variable font holds every weight.
    for (const QString &name : {QStringLiteral("InterVariable.ttf"), QStringLiteral("Inter.ttf"), QStringLiteral("Inter.otf")}) {
        if (dir.exists(name))
            return {dir.filePath(name)};
    }
    QStringList files;
    for (const int weight : kAppFontWeights) {
        for (const QString &suffix : {QStringLiteral(".otf"), QStringLiteral(".ttf")}) {
            const QString name = QStringLiteral("Inter-") + faceName(weight) + suffix;
            if (dir.exists(name)) {
                files << dir.filePath(name);
                break;
            }
        }
    }
    return files;
}

QString loadAppFonts(const QStringList &folders)
{
    QString family;
    for (const QString &folder : folders) {
        const QStringList files = appFontFiles(folder);
        if (files.isEmpty())
            continue;
        if (platformServesEveryWeight(kFamily)) {
            family = kFamily;
            break;
        }
        for (const QString &file : files) {
            const int id = QFontDatabase::addApplicationFont(file);
            if (id < 0)
                continue;
            if (QFontDatabase::applicationFontFamilies(id).contains(kFamily))
                family = kFamily;
        }
        if (!family.isEmpty())
            break;
    }

    QFont font = QApplication::font();
    // Body text of the type scale.
    font.setPixelSize(kBodyPixelSize);
    if (family.isEmpty()) {
        qCDebug(qb::appLog).noquote() << "Inter not found; using" << font.family();
        family = font.family();
    } else {
        font.setFamilies({family});
    }
    QApplication::setFont(font);
    return family;
}

QString documentFaceFile(int weight, bool italic)
{
    static const char *const names[] = {"Thin", "ExtraLight", "Light", "", "Medium", "SemiBold", "Bold", "ExtraBold", "Black"};
    const int index = std::clamp(weight / 100, 1, 9) - 1;
    QString style = QString::fromLatin1(names[index]);
    if (italic)
        style += QStringLiteral("Italic");
    if (style.isEmpty())
        style = QStringLiteral("Regular");
    return QStringLiteral("Inter-") + style + QStringLiteral(".otf");
}

bool loadDocumentFonts(const QStringList &folders)
{
    static QMutex mutex;
    const QMutexLocker lock(&mutex);
    auto offered = [] {
        QSet<QPair<int, bool>> faces;
        for (const QString &style : QFontDatabase::styles(kFamily))
            faces.insert({QFontDatabase::weight(kFamily, style), QFontDatabase::italic(kFamily, style)});
        return faces;
    };
    const QSet<QPair<int, bool>> faces = offered();
    bool complete = true;
    for (int weight = 100; weight <= 900; weight += 100) {
        for (const bool italic : {false, true}) {
            if (faces.contains({weight, italic}))
                continue;
            bool loaded = false;
            for (const QString &folder : folders) {
                const QString file = QDir(folder).filePath(documentFaceFile(weight, italic));
                if (QFileInfo::exists(file) && QFontDatabase::addApplicationFont(file) >= 0) {
                    loaded = true;
                    break;
                }
            }
            complete = complete && loaded;
        }
    }
    return complete;
}

QStringList documentFontFamilies()
{
    return {kFamily, QStringLiteral("Noto Sans")};
}

QStringList documentFontFamilies(DocumentTypeface typeface)
{
    if (typeface == DocumentTypeface::helvetica)
        return {QStringLiteral("Nimbus Sans"), QStringLiteral("Noto Sans")};
    return documentFontFamilies();
}

} // namespace qb
