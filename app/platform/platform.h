#pragma once
// Platform facilities: small interfaces with a real implementation that the program
// registers and a fake that tests install. Code in app reaches them through the
// accessors below, never through a concrete class.

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QFileInfo>
#include <QObject>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace qb {

// A facility call that failed (the platform said no, or is not present here).
class PlatformError : public std::runtime_error
{
public:
    PlatformError(const QString &code, const QString &message)
        : std::runtime_error((code + QStringLiteral(": ") + message).toStdString()), m_code(code), m_message(message) {}
    QString code() const { return m_code; }
    QString message() const { return m_message; }

private:
    QString m_code;
    QString m_message;
};

// Secure key-value store (stored user, tokens, device id). A failed call throws PlatformError;
// a failure never stores the value anywhere else.
class SecureStore
{
public:
    virtual ~SecureStore() = default;
    virtual QCoro::Task<std::optional<QString>> read(const QString &key) = 0;
    virtual QCoro::Task<> write(const QString &key, const QString &value) = 0;
    virtual QCoro::Task<> remove(const QString &key) = 0;
};

// Plain preferences. Calls may throw PlatformError when the store fails.
class Preferences
{
public:
    virtual ~Preferences() = default;
    virtual std::optional<QVariant> value(const QString &key) = 0;
    virtual void setValue(const QString &key, const QVariant &value) = 0;
    virtual void remove(const QString &key) = 0;

    std::optional<QString> string(const QString &key);
    // A list of texts written with setValue(key, QStringList); none when the key is absent.
    // A store that gives a one-item list back as its text, or an empty list as an invalid
    // value (an INI file read in a fresh process does both), still gives a list.
    std::optional<QStringList> stringList(const QString &key);
};

// Open and save dialogs and the image picker. An empty answer means cancelled.
struct FileFilter
{
    QString label;             // "Images"
    QStringList extensions;    // {"png", "jpg"}; empty means any file
};

class FileDialogs
{
public:
    virtual ~FileDialogs() = default;
    virtual QCoro::Task<QStringList> pickFiles(const QString &title, const QList<FileFilter> &filters,
                                                bool multiple) = 0;
    virtual QCoro::Task<QString> saveFile(const QString &title, const QString &suggestedName,
                                          const QList<FileFilter> &filters) = 0;
    virtual QCoro::Task<QString> pickImage(const QString &title) = 0;
};

// Opening a file with its associated application. Executables and launchers are shown in
// their folder instead of being run. Returns false when nothing could be opened.
class FileOpener
{
public:
    virtual ~FileOpener() = default;
    virtual bool open(const QString &path) = 0;
    virtual bool showInFolder(const QString &path) = 0;
};

// The print dialog. The printer starts on the document's paper and orientation (layout) and
// prints the whole sheet; paint draws the document onto it (the PDF writers paint the same
// display list they write to files). False when cancelled or when painting failed.
class Printer
{
public:
    virtual ~Printer() = default;
    virtual QCoro::Task<bool> print(const QString &jobName, const QPageLayout &layout,
                                    std::function<bool(QPagedPaintDevice &)> paint) = 0;
};

// Geolocation.
struct GeoPosition
{
    double latitude = 0;
    double longitude = 0;
    double accuracy = 0;
    QDateTime timestamp;
};

enum class LocationPermission { denied, deniedForever, whileInUse, always, unableToDetermine };

class Geolocation : public QObject
{
    Q_OBJECT
public:
    virtual QCoro::Task<bool> isServiceEnabled() = 0;
    virtual QCoro::Task<LocationPermission> checkPermission() = 0;
    virtual QCoro::Task<LocationPermission> requestPermission() = 0;
    // Throws PlatformError when no position can be had.
    virtual QCoro::Task<GeoPosition> currentPosition() = 0;
    virtual void startUpdates() = 0;
    virtual void stopUpdates() = 0;
signals:
    void positionUpdated(const qb::GeoPosition &position);
};

// Device authentication. Not present on this platform: the real one answers "not supported".
class Biometric
{
public:
    virtual ~Biometric() = default;
    virtual QCoro::Task<bool> isDeviceSupported() = 0;
    virtual QCoro::Task<bool> canCheckBiometrics() = 0;
    // The enrolled biometric kinds ("fingerprint", "face", ...); none where there is no service.
    virtual QCoro::Task<QStringList> enrolledBiometrics() { co_return QStringList{}; }
    // Throws PlatformError when the platform refuses the request.
    virtual QCoro::Task<bool> authenticate(const QString &reason) = 0;
};

// Desktop notifications with a click action.
class DesktopNotifier : public QObject
{
    Q_OBJECT
public:
    virtual QCoro::Task<bool> initialise(const QString &appName) = 0;
    virtual QCoro::Task<bool> show(const QString &title, const QString &body, const QString &payload) = 0;
signals:
    void clicked(const QString &payload);
};

// Sound. No script and no process is ever launched.
class SoundOutput
{
public:
    virtual ~SoundOutput() = default;
    // Starts playing a local file from the beginning; false when it cannot play.
    virtual bool play(const QString &filePath) = 0;
    virtual void stop() = 0;
    virtual void beep() = 0;
};

// The Firebase platform and Remote Config, and the app's own platform channels. None has a
// handler here: every call throws PlatformError with the platform's text.
class PlatformChannels
{
public:
    virtual ~PlatformChannels() = default;
    virtual QCoro::Task<QVariant> invoke(const QString &channel, const QString &method, const QVariantMap &arguments) = 0;
};

class FirebaseCore
{
public:
    virtual ~FirebaseCore() = default;
    // False where the platform has no Firebase at all, so that starting it would only fail:
    // the app then skips it without raising (and unwinding) an error at every start.
    virtual bool present() const { return true; }
    virtual QCoro::Task<> initializeApp() = 0;
};

// Clock and random source, injectable so tests can fix "now".
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    virtual qint64 monotonicMs() const = 0;
};

class RandomSource
{
public:
    virtual ~RandomSource() = default;
    virtual quint32 next() = 0;
};

namespace platform {

// Registration of the program's plugins, in the fixed order the program uses:
// file selection, Firebase authentication, Firebase core, secure storage, geolocation,
// local authentication, printing.
void registerFileSelection(std::unique_ptr<FileDialogs> impl);
void registerFirebaseAuth();
void registerFirebaseCore(std::unique_ptr<FirebaseCore> impl);
void registerSecureStorage(std::unique_ptr<SecureStore> impl);
void registerGeolocation(std::unique_ptr<Geolocation> impl);
void registerLocalAuth(std::unique_ptr<Biometric> impl);
void registerPrinting(std::unique_ptr<Printer> impl);
QStringList registeredPlugins();

// Facilities that app provides itself unless a test replaces them.
void setPreferences(std::unique_ptr<Preferences> impl);
void setFileOpener(std::unique_ptr<FileOpener> impl);
void setDesktopNotifier(std::unique_ptr<DesktopNotifier> impl);
void setSoundOutput(std::unique_ptr<SoundOutput> impl);
void setChannels(std::unique_ptr<PlatformChannels> impl);
void setClock(std::unique_ptr<Clock> impl);
void setRandom(std::unique_ptr<RandomSource> impl);

// True for executables and launchers, which the file opener shows in their folder instead.
bool isLauncher(const QFileInfo &info);

// Removes every registration (tests).
void reset();

// Accessors. A facility nobody registered falls back to the real implementation of this
// platform (secure store: QtKeychain; dialogs: QFileDialog; ...).
FileDialogs &fileDialogs();
FirebaseCore &firebaseCore();
SecureStore &secureStore();
Geolocation &geolocation();
Biometric &biometric();
Printer &printer();
Preferences &preferences();
FileOpener &fileOpener();
DesktopNotifier &desktopNotifier();
SoundOutput &soundOutput();
PlatformChannels &channels();
Clock &clock();
RandomSource &random();

} // namespace platform

// The real implementations of this platform.
namespace real {
// Registers the program's plugins, in their fixed order, with the real implementations.
void registerPlatformPlugins();

std::unique_ptr<FileDialogs> makeFileDialogs();
std::unique_ptr<FirebaseCore> makeFirebaseCore();
std::unique_ptr<SecureStore> makeSecureStore(const QString &service = QStringLiteral("Quillbury"));
std::unique_ptr<Geolocation> makeGeolocation();
std::unique_ptr<Biometric> makeBiometric();
std::unique_ptr<Printer> makePrinter();
std::unique_ptr<Preferences> makePreferences();
std::unique_ptr<FileOpener> makeFileOpener();
std::unique_ptr<DesktopNotifier> makeDesktopNotifier();
std::unique_ptr<SoundOutput> makeSoundOutput();
std::unique_ptr<PlatformChannels> makeChannels();
std::unique_ptr<Clock> makeClock();
std::unique_ptr<RandomSource> makeRandom();
} // namespace real

} // namespace qb
