#pragma once
// The program's console. A GUI program has none of its own: it writes its diagnostics only to
// the console of the terminal that started it or, under a debugger, to one it opens.

namespace qb::win32 {

enum class ConsoleSource {
    None,      // no console: output goes nowhere
    Parent,    // the console of the parent process
    Allocated, // a new console, opened because a debugger is present
};

// Attaches to the parent's console; failing that, opens one when a debugger is present.
ConsoleSource AttachProcessConsole();

// Opens a new console and points standard output and standard error at it. False when no
// console could be opened (nothing else is then changed).
bool AttachDebugConsole();

} // namespace qb::win32
