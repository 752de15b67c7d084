#pragma once
// A library of the app's own that is loaded at its first use, from the folder of the app's code
// (the program, or the app library the tests link; the build puts the modules beside both), so
// that the libraries it needs are not mapped at start: sound (Qt Multimedia), printing,
// positions, the analytics charts, QR codes, ZIP archives and the network (Qt Network). Once
// loaded it stays.

#include <QFunctionPointer>
#include <QString>
#include <QStringList>

#include <atomic>

namespace qb {

// The modules, by file name.
namespace modules {
inline constexpr char mediaSound[] = "app_media_sound";
inline constexpr char printing[] = "app_printing";
inline constexpr char location[] = "app_location";
inline constexpr char qr[] = "app_qr";
inline constexpr char zip[] = "app_zip";
inline constexpr char charts[] = "app_charts";
inline constexpr char network[] = "app_network";
inline constexpr const char *all[] = {mediaSound, printing, location, qr, zip, charts, network};
} // namespace modules

// The folder of the app's code (the program or the app library); empty when it cannot be told.
QString appLibraryFolder();

// Loads every module with all of its symbols bound at once: one line per module, "<name> ok" or
// "<name> <why not>". What a module calls in the app must be there when it loads, or it fails at
// its first use.
QStringList checkModules();

class LazyModule
{
public:
    explicit LazyModule(const char *name) : m_name(name) {}

    // The module's function named symbol (declared extern "C" there), loading the module at the
    // first call; nullptr, with one warning, when the module or the function is missing.
    template <typename F>
    F *function(const char *symbol)
    {
        return reinterpret_cast<F *>(resolve(symbol));
    }

private:
    QFunctionPointer resolve(const char *symbol);

    const char *m_name;
    std::atomic<bool> m_warned = false;
};

} // namespace qb
