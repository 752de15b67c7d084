// The Quillbury program: creates the application and its main window, registers the
// platform plugins in their fixed order, starts the app library and runs the event loop.
// On Windows the native side (console, COM, arguments, the window's rectangle, title bar and
// icon, the version block) comes from the Win32 library in win32/.

#include "first_frame_reporter.h"
#include "core/allocator_tuning.h"
#include "core/first_frame.h"
#include "main.h"
#include "platform/lazy_module.h"
#include "platform/platform.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QMainWindow>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string_view>

#ifdef Q_OS_WIN
#include "win32_host.h"

#include <QAbstractNativeEventFilter>
#include <QWindow>
#endif

// The names and version come from the build (cmake/QuillburyIdentity.cmake), which also writes
// them into the Windows version block.
static_assert(std::string_view(QB_APPLICATION_NAME) == qb::kProductName);

namespace {

constexpr int kWindowX = 10;
constexpr int kWindowY = 10;
constexpr int kWindowWidth = 1280;
constexpr int kWindowHeight = 720;

// A name the per-user data folder is named by. On Windows it is read from the program's own
// version block, with the built-in name when the block lacks it.
QString programName([[maybe_unused]] const wchar_t *versionKey, const char *builtIn)
{
#ifdef Q_OS_WIN
    const std::string name = qb::win32::ProgramVersionString(versionKey);
    if (!name.empty())
        return QString::fromStdString(name);
#endif
    return QString::fromUtf8(builtIn);
}

// The program's icon, the seven images rendered from the logo at build time.
QIcon programIcon()
{
    // Read as PNG by name: QIcon::addFile would ask every image-format plugin about each file,
    // loading them all (and their libraries) before the first frame.
    QIcon icon;
    const QDir images(QStringLiteral(":/window_icon"));
    for (const QString &name : images.entryList(QDir::Files)) {
        QImageReader reader(images.filePath(name), "png");
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read();
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

#ifdef Q_OS_WIN
// Keeps the main window's title bar on the Windows setting: applied again after Qt sets its own
// frame colour (palette and setting changes) and on every colorization change.
class TitleBarTheme final : public QObject, public QAbstractNativeEventFilter
{
public:
    TitleBarTheme(QWindow *window, HWND handle) : QObject(window), m_handle(handle)
    {
        window->installEventFilter(this);
        qApp->installNativeEventFilter(this);
    }
    ~TitleBarTheme() override { qApp->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray &, void *message, qintptr *) override
    {
        const auto *msg = static_cast<const MSG *>(message);
        if (msg->hwnd == m_handle && qb::win32::IsThemeChangeMessage(msg->message, msg->wParam, msg->lParam))
            QMetaObject::invokeMethod(this, [this] { qb::win32::ApplySystemTheme(m_handle); }, Qt::QueuedConnection);
        return false;
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Filters run after Qt's platform window has handled the event.
        if (event->type() == QEvent::ApplicationPaletteChange)
            qb::win32::ApplySystemTheme(m_handle);
        return false;
    }

private:
    HWND m_handle;
};
#endif

} // namespace

int main(int argc, char *argv[])
{
    qb::tuneAllocator();
#ifdef Q_OS_WIN
    // Diagnostics go to the parent's console, or to a new one under a debugger. COM is declared
    // before the application object, so it ends after it.
    qb::win32::AttachProcessConsole();
    const qb::win32::ComApartment com;
#endif
    QApplication::setOrganizationName(programName(L"CompanyName", QB_ORGANIZATION_NAME));
    QApplication::setApplicationName(programName(L"ProductName", QB_APPLICATION_NAME));
    QApplication::setApplicationVersion(QStringLiteral(QB_VERSION_STRING));
    QApplication app(argc, argv);

    if (!QGuiApplication::primaryScreen()) {
        std::fputs("Quillbury: no screen to open the window on\n", stderr);
        return 1;
    }

    QMainWindow window;
    window.setWindowTitle(QString::fromLatin1(qb::kProductName));
    // Logical pixels: Qt scales them by the screen's device pixel ratio.
    window.setGeometry(kWindowX, kWindowY, kWindowWidth, kWindowHeight);
    std::optional<FirstFrameReporter> firstFrame;
    if (qEnvironmentVariableIntValue("QUILLBURY_REPORT_FIRST_FRAME") == 1)
        firstFrame.emplace(&window);
    qb::waitForFirstFrameOf(&window);
#ifdef Q_OS_WIN
    // The native window, hidden until the first frame: its rectangle scaled to the monitor's
    // DPI, the title bar's theme and the icon.
    const auto handle = reinterpret_cast<HWND>(window.winId());
    qb::win32::PrepareHostWindow(handle, {kWindowX, kWindowY}, {kWindowWidth, kWindowHeight});
    new TitleBarTheme(window.windowHandle(), handle);
#endif

    qb::real::registerPlatformPlugins();

    // Arguments after the program name, as UTF-8 text.
    QStringList arguments;
#ifdef Q_OS_WIN
    // From the process's command line: an argument that is not valid UTF-16 arrives empty.
    for (const std::string &argument : qb::win32::CommandLineArgumentsUtf8())
        arguments << QString::fromStdString(argument);
#else
    arguments = QApplication::arguments();
    if (!arguments.isEmpty())
        arguments.removeFirst();
#endif

    // QUILLBURY_SELFTEST=1: report the shown window and close it as a user would (used by the
    // program's own test).
    const bool selfTest = qEnvironmentVariableIntValue("QUILLBURY_SELFTEST") == 1;
    const bool started = qb::startApp(&window, arguments, [&window, selfTest, arguments] {
        window.show();
        // The icon's seven images are decoded after the first frame: the first screen does
        // not need them.
        qb::afterFirstFrame(&window, [] { QApplication::setWindowIcon(programIcon()); });
        if (!selfTest)
            return;
        // Queued after the icon, so the report sees it.
        qb::afterFirstFrame(&window, [&window, arguments] {
            QTimer::singleShot(200, &window, [&window, arguments] {
                const QRect g = window.geometry();
                QList<QSize> sizes = window.windowIcon().availableSizes();
                std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
                QStringList iconSizes;
                for (const QSize &size : sizes)
                    iconSizes << QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
                std::printf("window \"%s\" %dx%d at %d,%d %s\narguments: %s\nicon sizes: %s\nmodules: %s\n",
                            qPrintable(window.windowTitle()), g.width(), g.height(), g.x(), g.y(),
                            window.isVisible() ? "visible" : "hidden", qPrintable(arguments.join(QLatin1Char('|'))),
                            qPrintable(iconSizes.join(QLatin1Char(' '))), qPrintable(qb::checkModules().join(QStringLiteral(", "))));
                std::fflush(stdout);
                window.close();
            });
        });
    });
    if (!started)
        return 1;
    return app.exec() == 0 ? 0 : 1;
}
