/*
 * Finds the app's own module libraries beside the running code and loads them, either to fetch one
 * entry point or to check them all. Both paths join the folder from appLibraryFolder with a bare
 * module name and leave the platform's prefix and suffix to QLibrary.
 */
#include "platform/lazy_module.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace qb {

// Asks the system which binary contains this very function, so the answer is the app library's
// folder when the code is linked there, not the program's.
QString appLibraryFolder()
{
#ifdef Q_OS_WIN
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&appLibraryFolder), &module))
        return {};
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    // A path that does not fit is cut and reported as MAX_PATH, so that length counts as a failure
    // too.
    if (length == 0 || length >= MAX_PATH)
        return {};
    return QFileInfo(QString::fromWCharArray(path, int(length))).absolutePath();
#else
    Dl_info info;
    if (dladdr(reinterpret_cast<void *>(&appLibraryFolder), &info) == 0 || !info.dli_fname)
        return {};
    return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
#endif
}

namespace detail {

QFunctionPointer resolveModuleSymbol(const char *module, const char *symbol)
{
    // One warning for each module that is missing something.
    static std::atomic<bool> warned[std::size(modules::all)];
    // Loading an already loaded library only finds it again; QLibrary never unloads on
    // destruction, so the module stays for the life of the process.
    QLibrary library(QDir(appLibraryFolder()).filePath(QString::fromLatin1(module)));
    const QFunctionPointer found = library.resolve(symbol);
    if (found)
        return found;
    const auto known = std::find_if(std::begin(modules::all), std::end(modules::all),
                                    [module](const char *name) { return std::strcmp(name, module) == 0; });
    // exchange returns the old flag, so of several threads failing on one module only the first
    // warns. A name outside modules::all has no flag and warns at each failure.
    if (known == std::end(modules::all) || !warned[known - std::begin(modules::all)].exchange(true)) {
        qWarning().noquote() << QStringLiteral("The %1 module is missing:").arg(QString::fromLatin1(module))
                             << library.errorString();
    }
    return nullptr;
}

} // namespace detail

QStringList checkModules()
{
    QStringList lines;
    for (const char *name : modules::all) {
        QLibrary module(QDir(appLibraryFolder()).filePath(QString::fromLatin1(name)));
        // The hint has no effect on a library already loaded through QLibrary, so it is set before
        // load().
        module.setLoadHints(QLibrary::ResolveAllSymbolsHint);
        lines << QString::fromLatin1(name) + (module.load() ? QStringLiteral(" ok") : QLatin1Char(' ') + module.errorString());
    }
    return lines;
}

} // namespace qb
