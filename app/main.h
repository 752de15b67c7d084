#pragma once
// The entry of the app library. The program creates the QApplication and the main window,
// registers its platform plugins, and then calls startApp with the arguments after the
// program name. onFirstFrame runs once the first frame of the app (the splash) is ready to be
// shown.

#include "core/product.h"

#include <QMainWindow>
#include <QStringList>

#include <functional>

namespace qb {

enum class ThemeMode;

// False when the app cannot start (the reason is printed on standard error). Reads the stored
// theme mode, starts the Firebase platform (a failure is only logged) and builds the
// application (MyApp) in window.
bool startApp(QMainWindow *window, const QStringList &arguments, std::function<void()> onFirstFrame);

// The theme mode the entry starts with: dark only for the stored value "dark"; light for any
// other value or when the preferences store fails. Sets the process-wide dark flag, except
// when the store fails.
ThemeMode readInitialThemeMode();

} // namespace qb
