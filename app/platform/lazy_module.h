#pragma once
// A library of the app's own that is loaded at its first use, from the folder of the app library
// (where the build puts it), so that the libraries it needs are not mapped at start: sound
// (Qt Multimedia), printing, positions, the analytics charts and QR codes. Once loaded it stays.

#include <QFunctionPointer>
#include <QString>

#include <atomic>

namespace qb {

// The folder of the app library itself; empty when it cannot be told.
QString appLibraryFolder();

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
