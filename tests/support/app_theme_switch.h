#pragma once
// Switches the running test program to the light or the dark theme as the app does: the dark
// flag, the palette and the style sheet of the theme seeded from the default brand colour.

#include "context/theme_provider.h"
#include "core/app_theme.h"

#include <QApplication>

namespace qb::test {

inline void applyAppTheme(bool dark)
{
    ThemeProvider::setDarkFlag(dark);
    const AppThemeData data =
        dark ? AppTheme::buildDark(QColor::fromRgba(0xFF2563EB)) : AppTheme::buildLight(QColor::fromRgba(0xFF2563EB));
    qApp->setPalette(data.toPalette());
    qApp->setStyleSheet(data.styleSheet());
}

} // namespace qb::test
