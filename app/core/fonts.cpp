#include "core/fonts.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QDebug>

namespace qb {

namespace {
const QString kFamily = QStringLiteral("Inter");
constexpr int kBodyPixelSize = 14;
} // namespace

QStringList appFontFolders()
{
    // The second is where Debian's fonts-inter puts its faces.
    return {QStringLiteral(":/assets/fonts"), QStringLiteral("/usr/share/fonts/opentype/inter")};
}

QString loadAppFonts(const QStringList &folders)
{
    QString family;
    for (const QString &folder : folders) {
        const QDir dir(folder);
        const QStringList files = dir.entryList({QStringLiteral("Inter-*.otf"), QStringLiteral("Inter-*.ttf"),
                                                 QStringLiteral("Inter.otf"), QStringLiteral("Inter.ttf"),
                                                 QStringLiteral("InterVariable*.ttf")},
                                                QDir::Files, QDir::Name);
        for (const QString &file : files) {
            const int id = QFontDatabase::addApplicationFont(dir.filePath(file));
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
        qDebug().noquote() << "Inter not found; using" << font.family();
        family = font.family();
    } else {
        font.setFamilies({family});
    }
    QApplication::setFont(font);
    return family;
}

QStringList documentFontFamilies()
{
    return {kFamily, QStringLiteral("Noto Sans")};
}

} // namespace qb
