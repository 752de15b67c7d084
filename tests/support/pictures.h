#pragma once
// What the picture tests share: the app's light or dark theme on the whole application, back
// to the plain one afterwards, and writing a picture to QB_SCREENSHOT_DIR when it is set.

#include "context/theme_provider.h"
#include "support/app_theme_switch.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QString>

#include <memory>

namespace qb::test {

// The theme of the brand colour, light or dark, as the program applies it; keep the provider
// while the pictures are taken.
inline std::unique_ptr<ThemeProvider> applyTestTheme(bool dark)
{
    auto theme = std::make_unique<ThemeProvider>(dark ? ThemeMode::dark : ThemeMode::light);
    applyAppTheme(dark);
    return theme;
}

inline void resetTestTheme()
{
    ThemeProvider::setDarkFlag(false);
    qApp->setStyleSheet(QString());
    qApp->setPalette(QPalette());
}

// Writes image as name into QB_SCREENSHOT_DIR when that is set.
inline void savePicture(const QImage &image, const QString &name)
{
    const QByteArray dir = qgetenv("QB_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    image.save(QDir(QString::fromLocal8Bit(dir)).filePath(name));
}

} // namespace qb::test
