#pragma once
// What the picture tests share: the app's light or dark theme on the whole application, back
// to the plain one afterwards, writing a picture to QB_SCREENSHOT_DIR when it is set, and the
// runs of pixels along one row that show something (cards side by side, for one).

#include "context/theme_provider.h"
#include "support/app_theme_switch.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QWidget>
#include <QImage>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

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

// The picture of widget once the pending events are handled, written as name's PNG (the current
// data tag's without a name) into QB_SCREENSHOT_DIR when that is set.
inline QImage takePicture(QWidget *widget, const QString &name = {})
{
    QCoreApplication::processEvents();
    const QImage image = widget->grab().toImage();
    savePicture(image, (name.isEmpty() ? QString::fromLatin1(QTest::currentDataTag()) : name) + QStringLiteral(".png"));
    return image;
}

// The runs of neighbouring pixels of row y of image for which shows holds: first and last x.
inline QList<std::pair<int, int>> runsAlong(const QImage &image, int y, const std::function<bool(QRgb)> &shows)
{
    QList<std::pair<int, int>> runs;
    for (int x = 0; x < image.width(); ++x) {
        if (!shows(image.pixel(x, y)))
            continue;
        if (!runs.isEmpty() && runs.last().second == x - 1)
            runs.last().second = x;
        else
            runs.append({x, x});
    }
    return runs;
}

} // namespace qb::test
