// Real platform facilities backed by Qt: dialogs, preferences, file opening, printing,
// geolocation, clock and random source, and the absent ones (biometrics, Firebase, channels).
#include "platform/platform.h"


#include <qcoro/qcorosignal.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QGeoCoordinate>
#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <qcoro/qcorotimer.h>
#include <QUrl>

namespace qb::real {
namespace {

QWidget *dialogParent()
{
    return QApplication::activeWindow();
}

// Opens dialog and gives its result once it has finished. The dialog outlives the wait: the
// caller reads what was chosen and then deletes it. A dialog that deleted itself on closing
// would take the queued resumption of its awaiter with it, and the caller would never continue.
QCoro::Task<int> finished(QDialog *opened)
{
    QPointer<QDialog> dialog = opened;
    dialog->open();
    const std::optional<int> result = co_await qCoro(dialog.data(), &QDialog::finished);
    co_return dialog && result ? *result : int(QDialog::Rejected);
}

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
        parts << QStringLiteral("%1 (%2)").arg(f.label, globs.join(QLatin1Char(' ')));
    }
    return parts.join(QStringLiteral(";;"));
}

class QtFileDialogs final : public FileDialogs
{
public:
    QCoro::Task<QStringList> pickFiles(const QString &title, const QList<FileFilter> &filters, bool multiple) override
    {
        QPointer<QFileDialog> dialog = new QFileDialog(dialogParent(), title, startFolder());
        const auto release = qScopeGuard([dialog] { if (dialog) dialog->deleteLater(); });
        dialog->setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        dialog->setNameFilter(filterString(filters));
        const int result = co_await finished(dialog.data());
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
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setNameFilter(filterString(filters));
        dialog->selectFile(suggestedName);
        const int result = co_await finished(dialog.data());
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
        const auto files = co_await pickFiles(title, filters, false);
        co_return files.isEmpty() ? QString{} : files.constFirst();
    }

private:
    // A dialog opens where the user last chose a file in this run, else in the home folder
    // (never in whatever folder the program was started from).
    QString startFolder() const
    {
        if (!m_lastFolder.isEmpty() && QFileInfo(m_lastFolder).isDir())
            return m_lastFolder;
        return QDir::homePath();
    }
    void remember(const QStringList &files)
    {
        if (!files.isEmpty())
            m_lastFolder = QFileInfo(files.constFirst()).absolutePath();
    }

    QString m_lastFolder;
};

class AbsentFirebase final : public FirebaseCore
{
public:
    QCoro::Task<> initializeApp() override
    {
        throw PlatformError(QStringLiteral("no-app"), QStringLiteral("Firebase is not available on this platform"));
        co_return;
    }
};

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
        if (m_settings.status() != QSettings::NoError)
            throw PlatformError(QStringLiteral("preferences"), QStringLiteral("The preferences file cannot be read"));
        if (!m_settings.contains(key))
            return std::nullopt;
        return m_settings.value(key);
    }

    void setValue(const QString &key, const QVariant &value) override
    {
        m_settings.setValue(key, value);
        sync();
    }

    void remove(const QString &key) override
    {
        m_settings.remove(key);
        sync();
    }

private:
    void sync()
    {
        m_settings.sync();
        if (m_settings.status() != QSettings::NoError)
            throw PlatformError(QStringLiteral("preferences"), QStringLiteral("The preferences file cannot be written"));
    }

    QSettings m_settings;
};

} // namespace
} // namespace qb::real

namespace qb::platform {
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
        if (!info.exists())
            return false;
        if (isLauncher(info))
            return showInFolder(path);
        return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
    }

    bool showInFolder(const QString &path) override
    {
        const QFileInfo info(path);
        // Ask the file manager to select the item; fall back to opening the folder.
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << QStringList{QUrl::fromLocalFile(info.absoluteFilePath()).toString()} << QString();
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return true;
        return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absolutePath()));
    }
};

class QtPrinter final : public Printer
{
public:
    QCoro::Task<bool> print(const QString &jobName, const QPageLayout &layout,
                            std::function<bool(QPagedPaintDevice &)> paint) override
    {
        auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
        printer->setDocName(jobName);
        // The documents carry their own margins.
        printer->setFullPage(true);
        printer->setPageLayout(layout);
        QPointer<QPrintDialog> dialog = new QPrintDialog(printer.get(), dialogParent());
        // The dialog refers to the printer until it is gone.
        QObject::connect(dialog.data(), &QObject::destroyed, [printer] {});
        const auto release = qScopeGuard([dialog] { if (dialog) dialog->deleteLater(); });
        const int result = co_await finished(dialog.data());
        if (!dialog || result != QDialog::Accepted)
            co_return false;
        co_return paint(*printer);
    }
};

// Positions from Qt Positioning: the system's location service (GeoClue2), or, when the setting
// names one, an NMEA file replayed as if a receiver sent it (QUILLBURY_LOCATION_NMEA_FILE, else
// nmea_file= under [location] in settings.ini), for trying the app without a location service.
// The service counts as off without a source or after a ClosedError; an AccessError means the
// permission is denied. The position stream reports moves of 10 metres or more.
class QtGeolocation final : public Geolocation
{
public:
    static constexpr double kStreamFilterMetres = 10;

    QCoro::Task<bool> isServiceEnabled() override { co_return source() != nullptr && m_error != QGeoPositionInfoSource::ClosedError; }
    QCoro::Task<LocationPermission> checkPermission() override
    {
        if (!source())
            co_return LocationPermission::denied;
        co_return m_error == QGeoPositionInfoSource::AccessError ? LocationPermission::denied : LocationPermission::whileInUse;
    }
    // A desktop asks nobody: the answer is what the service says now.
    QCoro::Task<LocationPermission> requestPermission() override { co_return co_await checkPermission(); }

    QCoro::Task<GeoPosition> currentPosition() override
    {
        if (!source())
            throw PlatformError(QStringLiteral("location"), QStringLiteral("Location services are not available"));
        QPointer<QGeoPositionInfoSource> watched = m_source;
        // A position the source already has will do when it is recent.
        const QGeoPositionInfo known = watched->lastKnownPosition();
        if (known.isValid() && known.timestamp().secsTo(QDateTime::currentDateTime()) < 30)
            co_return toPosition(known);
        // Either a position or an error ends the wait. Both are watched before the request: a
        // replayed feed answers it at once, from inside requestUpdate.
        QGeoPositionInfo info;
        bool failed = false;
        auto c1 = connect(watched, &QGeoPositionInfoSource::positionUpdated, this, [&](const QGeoPositionInfo &i) { info = i; });
        auto c2 = connect(watched, &QGeoPositionInfoSource::errorOccurred, this, [&](QGeoPositionInfoSource::Error) { failed = true; });
        watched->requestUpdate(15000);
        while (!info.isValid() && !failed && watched) {
            QTimer pause;
            pause.setSingleShot(true);
            pause.start(100);
            co_await pause;
        }
        disconnect(c1);
        disconnect(c2);
        if (!info.isValid())
            throw PlatformError(QStringLiteral("location"), QStringLiteral("The current position is not available"));
        co_return toPosition(info);
    }

    void startUpdates() override
    {
        m_streaming = true;
        m_lastStreamed = {};
        if (source())
            m_source->startUpdates();
    }
    void stopUpdates() override
    {
        m_streaming = false;
        // Nothing to stop before the first use.
        if (m_source)
            m_source->stopUpdates();
    }

private:
    static QString nmeaReplayFile()
    {
        const QString fromEnvironment = qEnvironmentVariable("QUILLBURY_LOCATION_NMEA_FILE").trimmed();
        if (!fromEnvironment.isEmpty())
            return fromEnvironment;
        const QSettings settings(QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("settings.ini")),
                                 QSettings::IniFormat);
        return settings.value(QStringLiteral("location/nmea_file")).toString().trimmed();
    }

    // The position source, created on first use: creating it loads the positioning plugins and
    // connects to the location service, which no first screen needs.
    QGeoPositionInfoSource *source()
    {
        if (!m_sourceTried) {
            m_sourceTried = true;
            const QString replay = nmeaReplayFile();
            if (!replay.isEmpty()) {
                const QVariantMap parameters{{QStringLiteral("nmea.source"), QUrl::fromLocalFile(replay).toString()}};
                m_source = QGeoPositionInfoSource::createSource(QStringLiteral("nmea"), parameters, this);
            } else {
                m_source = QGeoPositionInfoSource::createDefaultSource(this);
            }
            if (m_source) {
                m_source->setPreferredPositioningMethods(QGeoPositionInfoSource::AllPositioningMethods);
                connect(m_source, &QGeoPositionInfoSource::errorOccurred, this, [this](QGeoPositionInfoSource::Error error) { m_error = error; });
                connect(m_source, &QGeoPositionInfoSource::positionUpdated, this, [this](const QGeoPositionInfo &info) { streamed(info); });
            }
        }
        return m_source;
    }

    void streamed(const QGeoPositionInfo &info)
    {
        if (!m_streaming || !info.isValid())
            return;
        m_error = QGeoPositionInfoSource::NoError;
        if (m_lastStreamed.isValid() && m_lastStreamed.distanceTo(info.coordinate()) < kStreamFilterMetres)
            return;
        m_lastStreamed = info.coordinate();
        emit positionUpdated(toPosition(info));
    }

    static GeoPosition toPosition(const QGeoPositionInfo &info)
    {
        GeoPosition p;
        p.latitude = info.coordinate().latitude();
        p.longitude = info.coordinate().longitude();
        p.accuracy = info.hasAttribute(QGeoPositionInfo::HorizontalAccuracy)
            ? info.attribute(QGeoPositionInfo::HorizontalAccuracy) : 0.0;
        p.timestamp = info.timestamp();
        return p;
    }

    QGeoPositionInfoSource *m_source = nullptr;
    bool m_sourceTried = false;
    bool m_streaming = false;
    QGeoCoordinate m_lastStreamed;
    QGeoPositionInfoSource::Error m_error = QGeoPositionInfoSource::NoError;
};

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

class SystemClock final : public Clock
{
public:
    SystemClock() { m_timer.start(); }
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    qint64 monotonicMs() const override { return m_timer.elapsed(); }

private:
    QElapsedTimer m_timer;
};

class SystemRandom final : public RandomSource
{
public:
    quint32 next() override { return QRandomGenerator::system()->generate(); }
};

} // namespace

std::unique_ptr<FileDialogs> makeFileDialogs() { return std::make_unique<QtFileDialogs>(); }
std::unique_ptr<FirebaseCore> makeFirebaseCore() { return std::make_unique<AbsentFirebase>(); }
std::unique_ptr<Geolocation> makeGeolocation() { return std::make_unique<QtGeolocation>(); }
std::unique_ptr<Biometric> makeBiometric() { return std::make_unique<AbsentBiometric>(); }
std::unique_ptr<Printer> makePrinter() { return std::make_unique<QtPrinter>(); }
std::unique_ptr<Preferences> makePreferences() { return std::make_unique<QtPreferences>(); }
std::unique_ptr<FileOpener> makeFileOpener() { return std::make_unique<QtFileOpener>(); }
std::unique_ptr<PlatformChannels> makeChannels() { return std::make_unique<AbsentChannels>(); }
std::unique_ptr<Clock> makeClock() { return std::make_unique<SystemClock>(); }
std::unique_ptr<RandomSource> makeRandom() { return std::make_unique<SystemRandom>(); }

} // namespace qb::real
