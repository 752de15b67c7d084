/*
 * Answers platform calls from fields a test sets beforehand and keeps the requests it may want to
 * check, all in memory. Failures are thrown as PlatformError: the coroutine methods hand it over
 * when their task is awaited, while the preferences, which are plain functions, throw straight
 * from the call. installFakePlatform() ties the fakes together: it gives them to the platform
 * registry and returns plain pointers to the same objects. A test therefore installs first, then
 * sets answers through those pointers, then runs the code that asks the platform.
 */
#include "support/fake_platform.h"

#include "core/async.h"

#include <QBuffer>
#include <QPdfWriter>

namespace qb::test {

QCoro::Task<std::optional<QString>> FakeSecureStore::read(const QString &key)
{
    // Logged before the failure switch is looked at, so a refused read still shows up in the log;
    // write and remove do the same.
    log << QStringLiteral("read ") + key;
    if (failReads)
        throw PlatformError(QStringLiteral("secure-storage"), QStringLiteral("read failed"));
    // Asking contains() first keeps a key stored with an empty string apart from a key that was
    // never stored. The explicit optional is needed because QString and nullopt have no common
    // type for the conditional.
    co_return values.contains(key) ? std::optional<QString>(values.value(key)) : std::nullopt;
}

QCoro::Task<> FakeSecureStore::write(const QString &key, const QString &value)
{
    log << QStringLiteral("write ") + key;
    if (failWrites)
        throw PlatformError(QStringLiteral("secure-storage"), QStringLiteral("write failed"));
    // Reached only when the write is not refused, so a failed write leaves the earlier value in
    // place.
    values.insert(key, value);
    co_return;
}

QCoro::Task<> FakeSecureStore::remove(const QString &key)
{
    log << QStringLiteral("remove ") + key;
    if (failDeletes)
        throw PlatformError(QStringLiteral("secure-storage"), QStringLiteral("delete failed"));
    values.remove(key);
    co_return;
}

// Returns nullopt for a missing key, so the caller can tell that from a stored but invalid
// QVariant. Unlike the secure store, nothing is logged here.
std::optional<QVariant> FakePreferences::value(const QString &key)
{
    if (failReads)
        throw PlatformError(QStringLiteral("preferences"), QStringLiteral("read failed"));
    if (!values.contains(key))
        return std::nullopt;
    return values.value(key);
}

void FakePreferences::setValue(const QString &key, const QVariant &value)
{
    if (failWrites)
        throw PlatformError(QStringLiteral("preferences"), QStringLiteral("write failed"));
    values.insert(key, value);
}

void FakePreferences::remove(const QString &key)
{
    // Removal shares failWrites with setValue(); there is no separate switch for deletes as in the
    // secure store.
    if (failWrites)
        throw PlatformError(QStringLiteral("preferences"), QStringLiteral("write failed"));
    values.remove(key);
}

// The parameter is called offered because filters is the member that records it. titles grows with
// all three dialogs, but multiples and filters only here: after one saveFile() and one
// pickFiles(), titles has two entries and filters one, so the indexes no longer match.
QCoro::Task<QStringList> FakeFileDialogs::pickFiles(const QString &title, const QList<FileFilter> &offered, bool multiple)
{
    ++opened;
    titles << title;
    multiples << multiple;
    filters << offered;
    open = true;
    // A delay of zero or less becomes sleepFor(0), so the answer still comes through an await,
    // with open true until it resumes.
    if (answerDelayMs > 0)
        co_await sleepFor(answerDelayMs);
    else
        co_await sleepFor(0);
    open = false;
    // The answer is taken after the wait, so one queued while the dialog is open still counts. An
    // empty list stands for a cancelled dialog.
    co_return pickAnswers.isEmpty() ? QStringList{} : pickAnswers.dequeue();
}

QCoro::Task<QString> FakeFileDialogs::saveFile(const QString &title, const QString &, const QList<FileFilter> &)
{
    ++opened;
    titles << title;
    open = true;
    co_await sleepFor(answerDelayMs);
    open = false;
    // An empty path is the cancelled answer, as in pickImage(). The suggested name and the filters
    // are not recorded.
    co_return saveAnswers.isEmpty() ? QString{} : saveAnswers.dequeue();
}

QCoro::Task<QString> FakeFileDialogs::pickImage(const QString &title)
{
    ++opened;
    titles << title;
    open = true;
    co_await sleepFor(answerDelayMs);
    open = false;
    co_return imageAnswers.isEmpty() ? QString{} : imageAnswers.dequeue();
}

bool FakeFileOpener::open(const QString &path)
{
    opened << path;
    return result;
}

bool FakeFileOpener::showInFolder(const QString &path)
{
    shownInFolder << path;
    return result;
}

QCoro::Task<bool> FakePrinter::print(const QString &jobName, const QPageLayout &layout,
                                     std::function<bool(QPagedPaintDevice &)> paint)
{
    // Name and layout are recorded even for a job that then fails or is declined, so jobs can be
    // longer than documents.
    jobs << jobName;
    layouts << layout;
    if (!failure.isEmpty())
        throw PlatformError(QStringLiteral("printing"), failure);
    if (!accept)
        co_return false;
    QByteArray bytes;
    bool painted = false;
    {
        // The inner scope destroys the writer and then the buffer it writes to, before bytes is
        // copied into documents; the device must not outlive its buffer.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter sheet(&buffer);
        // Sets the scale paint() draws in: at 300 dots per inch, a 210 mm wide page is about 2480
        // units across (210 / 25.4 × 300).
        sheet.setResolution(300);
        sheet.setPageLayout(layout);
        painted = paint(sheet);
    }
    // Stored whatever paint() returned, so a test can look at the output of a job that reported
    // false.
    documents << bytes;
    co_return painted;
}

QCoro::Task<bool> FakeGeolocation::isServiceEnabled() { co_return serviceEnabled; }
QCoro::Task<LocationPermission> FakeGeolocation::checkPermission() { co_return permission; }
// Gives the same field as checkPermission(); asking never changes it, so a test that wants a grant
// after a request has to set permission itself.
QCoro::Task<LocationPermission> FakeGeolocation::requestPermission() { co_return permission; }
QCoro::Task<GeoPosition> FakeGeolocation::currentPosition()
{
    if (!position)
        throw PlatformError(QStringLiteral("location"), QStringLiteral("no position"));
    co_return *position;
}

QCoro::Task<bool> FakeBiometric::isDeviceSupported() { co_return supported; }
QCoro::Task<bool> FakeBiometric::canCheckBiometrics() { co_return canCheck; }
QCoro::Task<bool> FakeBiometric::authenticate(const QString &reason)
{
    // The reason is kept even when the call throws. supported and canCheck are not consulted here,
    // so a test sets answer independently of them.
    reasons << reason;
    if (throws)
        throw PlatformError(QStringLiteral("NotAvailable"), QStringLiteral("refused"));
    co_return answer;
}

QCoro::Task<bool> FakeNotifier::initialise(const QString &appName)
{
    initialised << appName;
    co_return available;
}

QCoro::Task<bool> FakeNotifier::show(const QString &title, const QString &body, const QString &payload)
{
    // A notification refused here is not added to shown, whereas initialise() records the name
    // even when unavailable.
    if (!available)
        co_return false;
    shown.append(Shown{title, body, payload});
    co_return true;
}

bool FakeSound::play(const QString &filePath)
{
    played << filePath;
    return canPlay;
}

QCoro::Task<QVariant> FakeChannels::invoke(const QString &channel, const QString &method, const QVariantMap &args)
{
    calls << channel + QLatin1Char('/') + method;
    arguments << args;
    // Thrown for every channel and method. The co_return below is never reached, but it makes this
    // function a coroutine, so the exception travels in the task instead of leaving the call
    // directly.
    throw PlatformError(QStringLiteral("MissingPluginException"), QStringLiteral("No implementation found"));
    co_return QVariant{};
}

QCoro::Task<> FakeFirebase::initializeApp()
{
    ++calls;
    // available starts as false, so a test must set it to true before a start that should succeed;
    // the call is counted either way.
    if (!available)
        throw PlatformError(QStringLiteral("no-app"), QStringLiteral("Firebase is not available on this platform"));
    co_return;
}

FakePlatform installFakePlatform()
{
    platform::reset();
    FakePlatform f{};
    auto secure = std::make_unique<FakeSecureStore>();
    // Each plain pointer is taken while the unique_ptr still holds the object; after the std::move
    // below, get() would give null. The returned struct owns nothing, so its pointers must not be
    // deleted or used after the registry lets go of the fakes.
    f.secureStore = secure.get();
    auto prefs = std::make_unique<FakePreferences>();
    f.preferences = prefs.get();
    auto dialogs = std::make_unique<FakeFileDialogs>();
    f.fileDialogs = dialogs.get();
    auto opener = std::make_unique<FakeFileOpener>();
    f.fileOpener = opener.get();
    auto printer = std::make_unique<FakePrinter>();
    f.printer = printer.get();
    auto geo = std::make_unique<FakeGeolocation>();
    f.geolocation = geo.get();
    auto bio = std::make_unique<FakeBiometric>();
    f.biometric = bio.get();
    auto notifier = std::make_unique<FakeNotifier>();
    f.notifier = notifier.get();
    auto sound = std::make_unique<FakeSound>();
    f.sound = sound.get();
    auto channels = std::make_unique<FakeChannels>();
    f.channels = channels.get();
    auto firebase = std::make_unique<FakeFirebase>();
    f.firebase = firebase.get();
    auto clock = std::make_unique<FakeClock>();
    f.clock = clock.get();
    auto random = std::make_unique<FakeRandom>();
    f.random = random.get();

    platform::registerFileSelection(std::move(dialogs));
    platform::registerFirebaseAuth();
    platform::registerFirebaseCore(std::move(firebase));
    platform::registerSecureStorage(std::move(secure));
    platform::registerGeolocation(std::move(geo));
    platform::registerLocalAuth(std::move(bio));
    platform::registerPrinting(std::move(printer));
    platform::setPreferences(std::move(prefs));
    platform::setFileOpener(std::move(opener));
    platform::setDesktopNotifier(std::move(notifier));
    platform::setSoundOutput(std::move(sound));
    platform::setChannels(std::move(channels));
    platform::setClock(std::move(clock));
    platform::setRandom(std::move(random));
    return f;
}

} // namespace qb::test
