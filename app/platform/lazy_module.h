#pragma once
// A library of the app's own that is loaded at its first use, from the folder of the app's code
// (the program, or the app library the tests link; the build puts the modules beside both), so
// that the libraries it needs are not mapped at start: sound (Qt Multimedia), printing,
// positions, the analytics charts, QR codes, ZIP archives, the network (Qt Network), the
// secure store (QtKeychain), the icons' drawing (Qt Svg) and the JSON decode's fast path
// (simdjson). Once loaded it stays.
//
// A module's entry points are declared once, in the module's header (<name>_module.h): each an
// extern "C" declaration made with QB_MODULE_FUNCTION, then QB_MODULE_ENTRY naming the module
// that defines it. The module's source is compiled with its header included first
// (app/CMakeLists.txt), so a definition that differs from its declaration does not compile. A
// caller takes the function with moduleFunction<name>(), typed by that same declaration: no
// signature is written twice and nothing is cast at a call site.

#include <QFunctionPointer>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <type_traits>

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
inline constexpr char keychain[] = "app_keychain";
inline constexpr char svg[] = "app_svg";
inline constexpr char json[] = "app_json";
inline constexpr const char *all[] = {mediaSound, printing, location, qr, zip, charts, network, keychain, svg, json};
} // namespace modules

// The folder of the app's code (the program or the app library); empty when it cannot be told.
QString appLibraryFolder();

// Loads every module with all of its symbols bound at once: one line per module, "<name> ok" or
// "<name> <why not>". What a module calls in the app must be there when it loads, or it fails at
// its first use.
QStringList checkModules();

// Where the entry point Function is defined: the module's file name and the exported name.
// Specialised for each entry point by QB_MODULE_ENTRY in its module's header; an entry point
// without one has no module to be taken from, and moduleFunction does not compile for it.
template <auto &Function>
struct ModuleEntry;

namespace detail {
// The address of symbol in module, loading the module at the first call; nullptr, with one
// warning for the module, when the module or the symbol is missing. Only moduleFunction, which
// knows the symbol's declared type, calls it.
QFunctionPointer resolveModuleSymbol(const char *module, const char *symbol);
} // namespace detail

// The entry point Function from its module, loaded at the first call; nullptr (with one warning
// for the module) when the module or the function is missing.
template <auto &Function>
std::remove_reference_t<decltype(Function)> *moduleFunction()
{
    using Declared = std::remove_reference_t<decltype(Function)>;
    static_assert(std::is_function_v<Declared>, "an entry point of a module is a function");
    // The one conversion of a looked-up address: to the type of the entry point's declaration.
    return reinterpret_cast<Declared *>(detail::resolveModuleSymbol(ModuleEntry<Function>::module, ModuleEntry<Function>::symbol));
}

} // namespace qb

// Declares an entry point in its module's header: exported by the module that defines it, and
// only declared for the callers, which take it through moduleFunction.
#ifdef QB_BUILDING_MODULE
#define QB_MODULE_FUNCTION extern "C" Q_DECL_EXPORT
#else
#define QB_MODULE_FUNCTION extern "C"
#endif

// After the entry point's declaration: the module (one of qb::modules) that defines it.
#define QB_MODULE_ENTRY(moduleName, function)                                                                         \
    template <>                                                                                                       \
    struct qb::ModuleEntry<function>                                                                                  \
    {                                                                                                                 \
        static constexpr const char *module = moduleName;                                                            \
        static constexpr const char *symbol = #function;                                                              \
    }
