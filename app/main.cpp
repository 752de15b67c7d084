/*
 * Starts the app in two stages. startApp checks the configuration and reads the theme mode at
 * once, then launches the runApp coroutine, which waits for Firebase and builds MyApp in the
 * window. A true answer therefore means that start-up was launched, not that anything is on screen
 * yet.
 */
#include "main.h"

#include "app_frame.h"
#include "context/theme_provider.h"
#include "core/app_log.h"
#include "core/async.h"
#include "services/firebase_app_service.h"
#include "platform/platform.h"
#include "services/api_config.h"

#include <QDebug>
#include <QPointer>
#include <QTimer>

namespace qb {

namespace {

QCoro::Task<> runApp(QPointer<QMainWindow> window, ThemeMode mode, std::function<void()> onFirstFrame)
{
    co_await FirebaseAppService::initialize();
    // The window may have been destroyed during the wait; the QPointer is then null.
    if (!window)
        co_return;
    new MyApp(window, mode, window);
    // The splash gate is the first page; the window shows once it has laid out.
    QTimer::singleShot(0, window, [callback = std::move(onFirstFrame)] {
        // Calling an empty std::function would throw.
        if (callback)
            callback();
    });
}

} // namespace

ThemeMode readInitialThemeMode()
{
    try {
        const ThemeMode mode = ThemeProvider::modeFromStored(platform::preferences().string(ThemeProvider::kPreferenceKey));
        // Reached only when the read succeeded, so after a failure the flag keeps its earlier
        // value.
        ThemeProvider::setDarkFlag(mode == ThemeMode::dark);
        return mode;
    } catch (const std::exception &e) {
        qCDebug(qb::appLog).noquote() << "Theme mode not read:" << e.what();
        return ThemeMode::light;
    }
}

bool startApp(QMainWindow *window, const QStringList &arguments, std::function<void()> onFirstFrame)
{
    Q_UNUSED(arguments); // the app reads no arguments
    if (!window)
        return false;
    const QString problem = ApiConfig::validate();
    if (!problem.isEmpty()) {
        qCritical().noquote() << problem;
        return false;
    }
    const ThemeMode mode = readInitialThemeMode();
    launch(runApp(window, mode, std::move(onFirstFrame)), QStringLiteral("start-up"));
    return true;
}

} // namespace qb
