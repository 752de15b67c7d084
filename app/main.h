#pragma once
// The entry of the app library. The program creates the QApplication and the main window,
// registers its platform plugins, and then calls startApp with the arguments after the
// program name. onFirstFrame runs once the first frame of the app is ready to be shown.

#include <QMainWindow>
#include <QStringList>

#include <functional>

namespace qb {

// False when the app cannot start (the reason is printed on standard error).
bool startApp(QMainWindow *window, const QStringList &arguments, std::function<void()> onFirstFrame);

// The application's window title and the product name.
inline constexpr const char *kProductName = "Quillbury";

} // namespace qb
