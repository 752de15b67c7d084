// Real platform facilities backed by Qt: dialogs, preferences, file opening, printing and
// geolocation (through their modules), clock and random source, and the absent ones (biometrics, Firebase, channels).
#include "platform/dialog_wait.h"
#include "platform/location_module.h"
#include "platform/platform.h"
#include "platform/printing_module.h"

#include <qcoro/qcorosignal.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace qb::real {
namespace {

// Builds the one string QFileDialog expects: each filter becomes a label with its globs in
// brackets, and filters are joined by two semicolons. A filter "Images" with jpg and png, followed
// by "All" with no extensions, gives "Images (*.jpg *.png);;All (*)". Extensions must come without
// a dot, since "*." is put in front here.
QString filterString(const QList<FileFilter> &filters)
{
    QStringList parts;
    for (const auto &f : filters) {
        if (f.extensions.isEmpty()) {
            parts << f.label + QStringLiteral(" (*)");
            continue;
        }
        QStringList globs;
        for (const auto &e : f.extensions)
            globs << QStringLiteral("*.") + e;
        // The two-argument arg() fills both places in one pass, so a "%2" inside a label stays as
        // it is instead of being replaced by the globs.
        parts << QStringLiteral("%1 (%2)").arg(f.label, globs.join(QLatin1Char(' ')));
    }
    return parts.join(QStringLiteral(";;"));
}

// All three calls go through a dialog that is awaited, not run in a nested loop here. The folder
// of the last accepted choice is shared by opening and saving.
class QtFileDialogs final : public FileDialogs
{
public:
    QCoro::Task<QStringList> pickFiles(const QString &title, const QList<FileFilter> &filters, bool multiple) override
    {
        // A QPointer, because the dialog can be destroyed while the coroutine is suspended, for
        // instance together with its parent; it then reads as null instead of dangling.
        QPointer<QFileDialog> dialog = new QFileDialog(dialogParent(), title, startFolder());
        // Runs on every way out, including an exception. deleteLater() leaves the deletion to the
        // event loop, so the dialog is not destroyed under one of its own functions that may still
        // be on the call stack.
        const auto release = qScopeGuard([dialog] { if (dialog) dialog->deleteLater(); });
        dialog->setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        dialog->setNameFilter(filterString(filters));
        const int result = co_await finished(dialog.data());
        // The null test comes first: a dialog that vanished counts as cancelled, and its result is
        // not looked at. Callers see an empty list in both cases.
        if (!dialog || result != QDialog::Accepted)
            co_return QStringList{};
        const QStringList files = dialog->selectedFiles();
        remember(files);
        co_return files;
    }

    QCoro::Task<QString> saveFile(const QString &title, const QString &suggestedName, const QList<FileFilter> &filters) override
    {
        QPointer<QFileDialog> dialog = new QFileDialog(dialogParent(), title, startFolder());
        const auto release = qScopeGuard([dialog] { if (dialog) dialog->deleteLater(); });
        // The file mode stays at Qt's default, which accepts a name that does not exist yet; in
        // this mode Qt also asks before an existing file is chosen.
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setNameFilter(filterString(filters));
        dialog->selectFile(suggestedName);
        const int result = co_await finished(dialog.data());
        // The empty test guards constFirst() below, which must not be called on an empty list.
        if (!dialog || result != QDialog::Accepted || dialog->selectedFiles().isEmpty())
            co_return QString{};
        const QStringList files = dialog->selectedFiles();
        remember(files);
        co_return files.constFirst();
    }

    QCoro::Task<QString> pickImage(const QString &title) override
    {
        // Built before the co_await: GCC 12 mishandles braced lists inside co_await expressions.
        QList<FileFilter> filters;
        filters.append(FileFilter{QStringLiteral("Images"),
                                  QStringList{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                              QStringLiteral("bmp"), QStringLiteral("webp"), QStringLiteral("gif"),
                                              QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("apng")}});
        // With multiple set to false the list holds at most one file; an empty one means cancelled
        // and becomes an empty string.
        const auto files = co_await pickFiles(title, filters, false);
        co_return files.isEmpty() ? QString{} : files.constFirst();
    }

private:
    // A dialog opens where the user last chose a file in this run, else in the home folder
    // (never in whatever folder the program was started from).
    QString startFolder() const
    {
        // Checked at each opening, because the remembered folder may have been deleted or
        // unmounted since.
        if (!m_lastFolder.isEmpty() && QFileInfo(m_lastFolder).isDir())
            return m_lastFolder;
        return QDir::homePath();
    }
    // Called only after an accepted dialog, so cancelling leaves the remembered folder alone. The
    // first file decides: "/home/a/docs/x.pdf" leaves "/home/a/docs".
    void remember(const QStringList &files)
    {
        if (!files.isEmpty())
            m_lastFolder = QFileInfo(files.constFirst()).absolutePath();
    }

    QString m_lastFolder;
};

// Callers can test present() first; one that initialises anyway gets the "no-app" error.
class AbsentFirebase final : public FirebaseCore
{
public:
    bool present() const override { return false; }
    QCoro::Task<> initializeApp() override
    {
        // The unreachable co_return below makes this function a coroutine, so the exception is
        // kept in the task and surfaces where the caller awaits it, not at the call itself.
        throw PlatformError(QStringLiteral("no-app"), QStringLiteral("Firebase is not available on this platform"));
        co_return;
    }
};

// Settings live in an INI file in the application's data folder. That path is derived from the
// application and organisation names, so these must be set before this object is built. Every
// change is written out at once, and file errors reach the caller as PlatformError.
class QtPreferences final : public Preferences
{
public:
    QtPreferences()
        : m_settings(QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                         .filePath(QStringLiteral("preferences.ini")),
                     QSettings::IniFormat)
    {
    }

    std::optional<QVariant> value(const QString &key) override
    {
        // Tested before the lookup; otherwise an unreadable file would look like one that merely
        // lacks the key.
        if (m_settings.status() != QSettings::NoError)
            throw PlatformError(QStringLiteral("preferences"), QStringLiteral("The preferences file cannot be read"));
        if (!m_settings.contains(key))
            return std::nullopt;
        // INI text does not keep the type of simple values: a number or bool saved in an earlier
        // run comes back as a string, so callers should convert the QVariant and not compare its
        // type.
        return m_settings.value(key);
    }

    void setValue(const QString &key, const QVariant &value) override
    {
        m_settings.setValue(key, value);
        sync();
    }

    void remove(const QString &key) override
    {
        // QSettings also removes the keys below this one: removing "a" takes "a/b" with it.
        m_settings.remove(key);
        sync();
    }

private:
    void sync()
    {
        // QSettings::sync() returns nothing; a failed write shows only in status().
        m_settings.sync();
        if (m_settings.status() != QSettings::NoError)
            throw PlatformError(QStringLiteral("preferences"), QStringLiteral("The preferences file cannot be written"));
    }

    QSettings m_settings;
};

} // namespace
} // namespace qb::real

namespace qb::platform {
// Decides by name first, then by the execute permission. The suffix is what follows the last dot,
// in lower case, so "report.pdf.EXE" counts as "exe". New entries in the list must be lower case
// and without a dot. A name on the list counts even if the file is not executable or does not
// exist.
bool isLauncher(const QFileInfo &info)
{
    static const QStringList kinds = {QStringLiteral("desktop"), QStringLiteral("sh"), QStringLiteral("appimage"),
                                      QStringLiteral("exe"), QStringLiteral("bat"), QStringLiteral("cmd"),
                                      QStringLiteral("com"), QStringLiteral("msi"), QStringLiteral("run"),
                                      QStringLiteral("bin"), QStringLiteral("jar"), QStringLiteral("vbs"),
                                      QStringLiteral("ps1"), QStringLiteral("py"), QStringLiteral("pl"),
                                      // Shell scripts, desktop shortcuts and sandbox installers.
                                      QStringLiteral("bash"), QStringLiteral("zsh"), QStringLiteral("csh"),
                                      QStringLiteral("ksh"), QStringLiteral("fish"), QStringLiteral("pyw"),
                                      QStringLiteral("flatpakref"), QStringLiteral("flatpakrepo"),
                                      QStringLiteral("lnk"), QStringLiteral("scr"), QStringLiteral("ps1xml"),
                                      QStringLiteral("msc"), QStringLiteral("hta"), QStringLiteral("cpl"),
                                      QStringLiteral("url")};
    if (kinds.contains(info.suffix().toLower()))
        return true;
    // isFile() is needed because folders normally carry the execute bit too, as permission to
    // enter them; without it they would count as launchers.
    return info.isFile() && info.isExecutable();
}
} // namespace qb::platform

namespace qb::real {
namespace {
using platform::isLauncher;

class QtFileOpener final : public FileOpener
{
public:
    bool open(const QString &path) override
    {
        const QFileInfo info(path);
        // A missing path is refused here, before the desktop is asked.
        if (!info.exists())
            return false;
        // A file that opening could run is only shown in its folder; the result is then that of
        // showInFolder().
        if (isLauncher(info))
            return showInFolder(path);
        // The path is made absolute first, as a relative one would not give a complete file URL.
        return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
    }

    bool showInFolder(const QString &path) override
    {
        const QFileInfo info(path);
        // Ask the file manager to select the item; fall back to opening the folder.
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        // ShowItems takes a list of URIs and a startup id, in this order; the id is left empty.
        call << QStringList{QUrl::fromLocalFile(info.absoluteFilePath()).toString()} << QString();
        // Blocks the calling thread until the file manager answers, for at most 3000 ms. A timeout
        // or a missing service gives a reply of another type and leads to the fallback.
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return true;
        return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absolutePath()));
    }
};

// Printing and positions come from modules of their own (app_printing, app_location), loaded at
// the first print or the first question about the position: Qt Print Support and Qt Positioning
// are not mapped at start. Without its module a print is refused and the location service
// counts as off.
class LazyPrinter final : public Printer
{
public:
    QCoro::Task<bool> print(const QString &jobName, const QPageLayout &layout,
                            std::function<bool(QPagedPaintDevice &)> paint) override
    {
        Printer *printer = load();
        if (!printer)
            co_return false;
        // paint is moved on, so the inner print holds it until the dialog has been answered.
        co_return co_await printer->print(jobName, layout, std::move(paint));
    }

private:
    // Creates the real printer once and owns it from then on. While there is none, each call asks
    // for the module function again.
    Printer *load()
    {
        if (!m_real) {
            if (const auto make = moduleFunction<qb_make_printer>())
                m_real.reset(make());
        }
        return m_real.get();
    }

    std::unique_ptr<Printer> m_real;
};

// Stands in front of the real service, so callers can hold it and connect to its signal before the
// module is loaded. Every call except stopUpdates() may trigger the loading.
class LazyGeolocation final : public Geolocation
{
public:
    QCoro::Task<bool> isServiceEnabled() override
    {
        Geolocation *real = load();
        co_return real && co_await real->isServiceEnabled();
    }
    QCoro::Task<LocationPermission> checkPermission() override
    {
        Geolocation *real = load();
        co_return real ? co_await real->checkPermission() : LocationPermission::denied;
    }
    QCoro::Task<LocationPermission> requestPermission() override
    {
        Geolocation *real = load();
        // Without the module the user is asked nothing and the answer is denied.
        co_return real ? co_await real->requestPermission() : LocationPermission::denied;
    }
    QCoro::Task<GeoPosition> currentPosition() override
    {
        Geolocation *real = load();
        // A position has no neutral value to return, so this call throws where the others answer
        // false or denied.
        if (!real)
            throw PlatformError(QStringLiteral("location"), QStringLiteral("Location services are not available"));
        co_return co_await real->currentPosition();
    }
    void startUpdates() override
    {
        if (Geolocation *real = load())
            real->startUpdates();
    }
    void stopUpdates() override
    {
        // Nothing to stop before the first use.
        if (m_real)
            m_real->stopUpdates();
    }

private:
    Geolocation *load()
    {
        if (!m_real) {
            if (const auto make = moduleFunction<qb_make_geolocation>()) {
                m_real.reset(make());
                // Passes the real object's signal on as this object's own. Connected once, at
                // creation and before any caller can start updates, so no position is missed or
                // delivered twice.
                connect(m_real.get(), &Geolocation::positionUpdated, this, &Geolocation::positionUpdated);
            }
        }
        return m_real.get();
    }

    std::unique_ptr<Geolocation> m_real;
};

// The two queries answer false, so a caller that asks first never reaches the exception in
// authenticate().
class AbsentBiometric final : public Biometric
{
public:
    QCoro::Task<bool> isDeviceSupported() override { co_return false; }
    QCoro::Task<bool> canCheckBiometrics() override { co_return false; }
    QCoro::Task<bool> authenticate(const QString &) override
    {
        throw PlatformError(QStringLiteral("NotAvailable"), QStringLiteral("Biometric authentication is not available on this device"));
        co_return false;
    }
};

// Every invocation fails with the same code; the arguments are ignored, and the message names the
// method and channel asked for.
class AbsentChannels final : public PlatformChannels
{
public:
    QCoro::Task<QVariant> invoke(const QString &channel, const QString &method, const QVariantMap &) override
    {
        throw PlatformError(QStringLiteral("MissingPluginException"),
                            QStringLiteral("No implementation found for method %1 on channel %2").arg(method, channel));
        co_return QVariant{};
    }
};

// now() follows the system's wall clock, which can jump when the time is set; measure durations
// with monotonicMs(). That counts from this object's construction, so values from two instances
// cannot be compared.
class SystemClock final : public Clock
{
public:
    // elapsed() is undefined on a timer that was not started.
    SystemClock() { m_timer.start(); }
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    qint64 monotonicMs() const override { return m_timer.elapsed(); }

private:
    QElapsedTimer m_timer;
};

// Draws from the operating system's generator; there is no seed, so a sequence cannot be repeated.
class SystemRandom final : public RandomSource
{
public:
    quint32 next() override { return QRandomGenerator::system()->generate(); }
};

} // namespace

// Each factory call makes a new object with its own state: the last folder, the loaded module or
// the clock's starting point is not shared between two of them.
std::unique_ptr<FileDialogs> makeFileDialogs() { return std::make_unique<QtFileDialogs>(); }
std::unique_ptr<FirebaseCore> makeFirebaseCore() { return std::make_unique<AbsentFirebase>(); }
std::unique_ptr<Geolocation> makeGeolocation() { return std::make_unique<LazyGeolocation>(); }
std::unique_ptr<Biometric> makeBiometric() { return std::make_unique<AbsentBiometric>(); }
std::unique_ptr<Printer> makePrinter() { return std::make_unique<LazyPrinter>(); }
std::unique_ptr<Preferences> makePreferences() { return std::make_unique<QtPreferences>(); }
std::unique_ptr<FileOpener> makeFileOpener() { return std::make_unique<QtFileOpener>(); }
std::unique_ptr<PlatformChannels> makeChannels() { return std::make_unique<AbsentChannels>(); }
std::unique_ptr<Clock> makeClock() { return std::make_unique<SystemClock>(); }
std::unique_ptr<RandomSource> makeRandom() { return std::make_unique<SystemRandom>(); }

} // namespace qb::real
