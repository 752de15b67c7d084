/*
 * Keeps one process-wide table with a slot for each platform facility, and the typed readers of
 * Preferences. Registrations and setters put an implementation into a slot; the accessors hand out
 * a reference to it, first building the real one if the slot is empty. So a replacement has to be
 * installed before callers take references, because replacing or resetting a slot destroys the
 * object they point to.
 */
#include "platform/platform.h"

namespace qb {

// An absent key and an invalid or null value all read as none; a text that is empty but not null
// is still returned.
std::optional<QString> Preferences::string(const QString &key)
{
    const auto v = value(key);
    if (!v || !v->isValid() || v->isNull())
        return std::nullopt;
    return v->toString();
}

std::optional<QStringList> Preferences::stringList(const QString &key)
{
    const auto v = value(key);
    if (!v)
        return std::nullopt;
    // Unlike in string(), a key that is present without a usable value is an empty list; only an
    // absent key gives none.
    if (!v->isValid() || v->isNull())
        return QStringList{};
    if (v->typeId() == QMetaType::QStringList)
        return v->toStringList();
    if (v->typeId() == QMetaType::QVariantList) {
        QStringList out;
        for (const QVariant &item : v->toList())
            out << item.toString();
        return out;
    }
    // Any other single value becomes a list of one: a stored "a" reads back as {"a"}. The text is
    // not split, so "a,b" stays one item.
    return QStringList{v->toString()};
}

namespace platform {
namespace {

struct Registry
{
    // Names in the order of registration. Registering a facility twice replaces its object but
    // lists its name twice, and a default built by an accessor adds no name.
    QStringList plugins;
    std::unique_ptr<FileDialogs> fileDialogs;
    std::unique_ptr<FirebaseCore> firebaseCore;
    std::unique_ptr<SecureStore> secureStore;
    std::unique_ptr<Geolocation> geolocation;
    std::unique_ptr<Biometric> biometric;
    std::unique_ptr<Printer> printer;
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<FileOpener> fileOpener;
    std::unique_ptr<DesktopNotifier> desktopNotifier;
    std::unique_ptr<SoundOutput> soundOutput;
    std::unique_ptr<PlatformChannels> channels;
    std::unique_ptr<Clock> clock;
    std::unique_ptr<RandomSource> random;
};

// The table is a local static, so it is built at the first call and is ready even for code that
// runs during static initialisation.
Registry &registry()
{
    static Registry r;
    return r;
}

// Calls make only while the slot is empty, then keeps the result for later calls. make must not
// return null, since the slot is dereferenced straight away. Registering a null pointer just
// empties the slot, so the next access builds the real implementation.
template <typename T, typename Make>
T &orDefault(std::unique_ptr<T> &slot, Make make)
{
    if (!slot)
        slot = make();
    return *slot;
}

} // namespace

void registerFileSelection(std::unique_ptr<FileDialogs> impl)
{
    registry().plugins << QStringLiteral("file_selector");
    registry().fileDialogs = std::move(impl);
}

void registerFirebaseAuth()
{
    // Registered for completeness; nothing in the app calls it.
    registry().plugins << QStringLiteral("firebase_auth");
}

void registerFirebaseCore(std::unique_ptr<FirebaseCore> impl)
{
    registry().plugins << QStringLiteral("firebase_core");
    registry().firebaseCore = std::move(impl);
}

void registerSecureStorage(std::unique_ptr<SecureStore> impl)
{
    registry().plugins << QStringLiteral("secure_storage");
    registry().secureStore = std::move(impl);
}

void registerGeolocation(std::unique_ptr<Geolocation> impl)
{
    registry().plugins << QStringLiteral("geolocation");
    registry().geolocation = std::move(impl);
}

void registerLocalAuth(std::unique_ptr<Biometric> impl)
{
    registry().plugins << QStringLiteral("local_auth");
    registry().biometric = std::move(impl);
}

void registerPrinting(std::unique_ptr<Printer> impl)
{
    registry().plugins << QStringLiteral("printing");
    registry().printer = std::move(impl);
}

QStringList registeredPlugins() { return registry().plugins; }

// These setters only fill their slot; the names from registeredPlugins() stay as they were.
void setPreferences(std::unique_ptr<Preferences> impl) { registry().preferences = std::move(impl); }
void setFileOpener(std::unique_ptr<FileOpener> impl) { registry().fileOpener = std::move(impl); }
void setDesktopNotifier(std::unique_ptr<DesktopNotifier> impl) { registry().desktopNotifier = std::move(impl); }
void setSoundOutput(std::unique_ptr<SoundOutput> impl) { registry().soundOutput = std::move(impl); }
void setChannels(std::unique_ptr<PlatformChannels> impl) { registry().channels = std::move(impl); }
void setClock(std::unique_ptr<Clock> impl) { registry().clock = std::move(impl); }
void setRandom(std::unique_ptr<RandomSource> impl) { registry().random = std::move(impl); }

void reset()
{
    // Assigning a fresh table destroys every held implementation and clears the names. References
    // taken earlier dangle from here on, and the next accessor call builds a real implementation
    // again.
    registry() = Registry{};
}

FileDialogs &fileDialogs() { return orDefault(registry().fileDialogs, [] { return real::makeFileDialogs(); }); }
FirebaseCore &firebaseCore() { return orDefault(registry().firebaseCore, [] { return real::makeFirebaseCore(); }); }
// The call inside the lambda lets makeSecureStore use its default service name, which a plain
// function pointer would not carry.
SecureStore &secureStore() { return orDefault(registry().secureStore, [] { return real::makeSecureStore(); }); }
Geolocation &geolocation() { return orDefault(registry().geolocation, [] { return real::makeGeolocation(); }); }
Biometric &biometric() { return orDefault(registry().biometric, [] { return real::makeBiometric(); }); }
Printer &printer() { return orDefault(registry().printer, [] { return real::makePrinter(); }); }
Preferences &preferences() { return orDefault(registry().preferences, [] { return real::makePreferences(); }); }
FileOpener &fileOpener() { return orDefault(registry().fileOpener, [] { return real::makeFileOpener(); }); }
DesktopNotifier &desktopNotifier() { return orDefault(registry().desktopNotifier, [] { return real::makeDesktopNotifier(); }); }
SoundOutput &soundOutput() { return orDefault(registry().soundOutput, [] { return real::makeSoundOutput(); }); }
PlatformChannels &channels() { return orDefault(registry().channels, [] { return real::makeChannels(); }); }
Clock &clock() { return orDefault(registry().clock, [] { return real::makeClock(); }); }
RandomSource &random() { return orDefault(registry().random, [] { return real::makeRandom(); }); }

} // namespace platform

// Builds these real implementations at once, where the accessors would wait for the first use. The
// order of the calls is the order registeredPlugins() reports, from file_selector to printing. The
// facilities with plain setters are left to their accessors.
void real::registerPlatformPlugins()
{
    platform::registerFileSelection(makeFileDialogs());
    platform::registerFirebaseAuth();
    platform::registerFirebaseCore(makeFirebaseCore());
    platform::registerSecureStorage(makeSecureStore());
    platform::registerGeolocation(makeGeolocation());
    platform::registerLocalAuth(makeBiometric());
    platform::registerPrinting(makePrinter());
}

} // namespace qb
