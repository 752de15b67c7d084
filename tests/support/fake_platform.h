#pragma once
// In-memory fakes of every platform facility. installFakePlatform() registers a fresh set and
// returns pointers to them so a test can preload answers and read what was asked.

#include "platform/platform.h"

#include <QHash>
#include <QList>
#include <QQueue>

namespace qb::test {

class FakeSecureStore : public SecureStore
{
public:
    QHash<QString, QString> values;
    bool failReads = false;
    bool failWrites = false;
    bool failDeletes = false;
    QStringList log; // "read key", "write key", "remove key"

    QCoro::Task<std::optional<QString>> read(const QString &key) override;
    QCoro::Task<> write(const QString &key, const QString &value) override;
    QCoro::Task<> remove(const QString &key) override;
};

class FakePreferences : public Preferences
{
public:
    QHash<QString, QVariant> values;
    bool failReads = false;
    bool failWrites = false;

    std::optional<QVariant> value(const QString &key) override;
    void setValue(const QString &key, const QVariant &value) override;
    void remove(const QString &key) override;
};

class FakeFileDialogs : public FileDialogs
{
public:
    // Next answers, consumed in order; an empty queue answers "cancelled".
    QQueue<QStringList> pickAnswers;
    QQueue<QString> saveAnswers;
    QQueue<QString> imageAnswers;
    int opened = 0;
    QStringList titles;
    // Per pickFiles call: whether several files were allowed, and the filters offered.
    QList<bool> multiples;
    QList<QList<FileFilter>> filters;
    // While a dialog is "open" (between the call and its answer), true.
    bool open = false;
    int answerDelayMs = 0;

    QCoro::Task<QStringList> pickFiles(const QString &title, const QList<FileFilter> &filters, bool multiple) override;
    QCoro::Task<QString> saveFile(const QString &title, const QString &suggestedName, const QList<FileFilter> &filters) override;
    QCoro::Task<QString> pickImage(const QString &title) override;
};

class FakeFileOpener : public FileOpener
{
public:
    QStringList opened;
    QStringList shownInFolder;
    bool result = true;
    bool open(const QString &path) override;
    bool showInFolder(const QString &path) override;
};

// An accepted job is painted into a PDF document of the layout asked for, as a printer of
// that paper would be; documents holds what was printed.
class FakePrinter : public Printer
{
public:
    QStringList jobs;
    QList<QPageLayout> layouts;
    QList<QByteArray> documents;
    bool accept = true;
    // When set, the dialog fails to open with this text (PlatformError "printing").
    QString failure;
    QCoro::Task<bool> print(const QString &jobName, const QPageLayout &layout,
                            std::function<bool(QPagedPaintDevice &)> paint) override;
};

class FakeGeolocation : public Geolocation
{
public:
    bool serviceEnabled = true;
    LocationPermission permission = LocationPermission::whileInUse;
    std::optional<GeoPosition> position;
    bool updating = false;

    QCoro::Task<bool> isServiceEnabled() override;
    QCoro::Task<LocationPermission> checkPermission() override;
    QCoro::Task<LocationPermission> requestPermission() override;
    QCoro::Task<GeoPosition> currentPosition() override;
    void startUpdates() override { updating = true; }
    void stopUpdates() override { updating = false; }
};

class FakeBiometric : public Biometric
{
public:
    bool supported = false;
    bool canCheck = false;
    bool answer = false;
    bool throws = false;
    QStringList reasons;
    QCoro::Task<bool> isDeviceSupported() override;
    QCoro::Task<bool> canCheckBiometrics() override;
    QCoro::Task<bool> authenticate(const QString &reason) override;
};

class FakeNotifier : public DesktopNotifier
{
public:
    struct Shown
    {
        QString title, body, payload;
    };
    QList<Shown> shown;
    QStringList initialised;
    bool available = true;
    QCoro::Task<bool> initialise(const QString &appName) override;
    QCoro::Task<bool> show(const QString &title, const QString &body, const QString &payload) override;
    void click(const QString &payload) { emit clicked(payload); }
};

class FakeSound : public SoundOutput
{
public:
    QStringList played;
    int stops = 0;
    int beeps = 0;
    bool canPlay = true;
    bool play(const QString &filePath) override;
    void stop() override { ++stops; }
    void beep() override { ++beeps; }
};

class FakeChannels : public PlatformChannels
{
public:
    QStringList calls; // "channel/method"
    QList<QVariantMap> arguments; // of each call, in order
    QCoro::Task<QVariant> invoke(const QString &channel, const QString &method, const QVariantMap &arguments) override;
};

class FakeFirebase : public FirebaseCore
{
public:
    int calls = 0;
    // Starts like a platform with a native Firebase app (this platform has none).
    bool available = false;
    QCoro::Task<> initializeApp() override;
};

class FakeClock : public Clock
{
public:
    QDateTime current = QDateTime(QDate(2026, 12, 17), QTime(10, 0));
    qint64 monotonic = 0;
    QDateTime now() const override { return current; }
    qint64 monotonicMs() const override { return monotonic; }
    void advance(qint64 ms)
    {
        current = current.addMSecs(ms);
        monotonic += ms;
    }
};

class FakeRandom : public RandomSource
{
public:
    quint32 value = 4;
    quint32 next() override { return value++; }
};

struct FakePlatform
{
    FakeSecureStore *secureStore;
    FakePreferences *preferences;
    FakeFileDialogs *fileDialogs;
    FakeFileOpener *fileOpener;
    FakePrinter *printer;
    FakeGeolocation *geolocation;
    FakeBiometric *biometric;
    FakeNotifier *notifier;
    FakeSound *sound;
    FakeChannels *channels;
    FakeFirebase *firebase;
    FakeClock *clock;
    FakeRandom *random;
};

// Resets the registry and installs a fresh set of fakes.
FakePlatform installFakePlatform();

} // namespace qb::test
