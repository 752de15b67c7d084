#pragma once
// The program's command-line arguments as UTF-8 text.

#include <string>
#include <vector>

namespace qb::win32 {

// UTF-16 text (null-terminated) as UTF-8. Empty for no text, for empty text and for text that
// is not valid UTF-16 (a lone surrogate).
std::string WideToUtf8(const wchar_t *text);

// The arguments of the process's command line after the program path, each as UTF-8. An
// argument that is not valid UTF-16 is kept as an empty string, so the count stays; a command
// line that cannot be split gives no arguments.
std::vector<std::string> CommandLineArgumentsUtf8();

// The same for a given command line, split by the rules of CommandLineToArgvW.
std::vector<std::string> SplitCommandLineUtf8(const wchar_t *commandLine);

} // namespace qb::win32
