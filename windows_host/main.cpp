// The Quillbury program: creates the application and its main window, registers the
// platform plugins in their fixed order, starts the app library and runs the event loop.

#include "main.h"
#include "platform/platform.h"

#include <QApplication>
#include <QMainWindow>
#include <QScreen>
#include <QTimer>

#include <cstdio>


int main(int argc, char *argv[])
{
    QApplication::setOrganizationName(QStringLiteral("Brackwyn"));
    QApplication::setApplicationName(QStringLiteral("Quillbury"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.2+12"));
    QApplication app(argc, argv);

    if (!QGuiApplication::primaryScreen()) {
        std::fputs("Quillbury: no screen to open the window on\n", stderr);
        return 1;
    }

    QMainWindow window;
    window.setWindowTitle(QString::fromLatin1(qb::kProductName));
    // Logical pixels: Qt scales them by the screen's device pixel ratio.
    window.setGeometry(10, 10, 1280, 720);

    qb::real::registerPlatformPlugins();

    // Arguments after the program name, as UTF-8 text.
    QStringList arguments = QApplication::arguments();
    if (!arguments.isEmpty())
        arguments.removeFirst();

    // QUILLBURY_SELFTEST=1: report the shown window and close it as a user would (used by the
    // program's own test).
    const bool selfTest = qEnvironmentVariableIntValue("QUILLBURY_SELFTEST") == 1;
    const bool started = qb::startApp(&window, arguments, [&window, selfTest, arguments] {
        window.show();
        if (!selfTest)
            return;
        QTimer::singleShot(200, &window, [&window, arguments] {
            const QRect g = window.geometry();
            std::printf("window \"%s\" %dx%d at %d,%d %s\narguments: %s\n", qPrintable(window.windowTitle()),
                        g.width(), g.height(), g.x(), g.y(), window.isVisible() ? "visible" : "hidden",
                        qPrintable(arguments.join(QLatin1Char('|'))));
            std::fflush(stdout);
            window.close();
        });
    });
    if (!started)
        return 1;
    return app.exec() == 0 ? 0 : 1;
}
