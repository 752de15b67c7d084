// The Quillbury program: creates the application and its main window, registers the
// platform plugins in their fixed order, starts the app library and runs the event loop.

#include "main.h"
#include "platform/platform.h"

#include <QApplication>
#include <QMainWindow>
#include <QScreen>
#include <QTimer>

#include <cstdio>

namespace {

// QUILLBURY_REPORT_FIRST_FRAME=1: prints "first frame" on standard output once the window has
// painted for the first time (the start-up benchmark waits for it).
class FirstFrameReporter : public QObject
{
public:
    explicit FirstFrameReporter(QWidget *window) : m_window(window) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The first widget painted in the window, whichever lies on top.
        if (event->type() == QEvent::Paint && !m_reported && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == m_window) {
            m_reported = true;
            // On the next turn of the event loop: after the painted frame has been flushed.
            QTimer::singleShot(0, this, [this] {
                qApp->removeEventFilter(this);
                std::puts("first frame");
                std::fflush(stdout);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_window;
    bool m_reported = false;
};

} // namespace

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
    FirstFrameReporter firstFrame(&window);
    if (qEnvironmentVariableIntValue("QUILLBURY_REPORT_FIRST_FRAME") == 1)
        app.installEventFilter(&firstFrame);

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
