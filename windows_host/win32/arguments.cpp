/*
 * Turns the process's UTF-16 command line into UTF-8 arguments: Windows splits the line, the
 * program path is dropped and each remaining piece is converted on its own, a failed one becoming
 * an empty string.
 */
#include "arguments.h"

#include <windows.h>
#include <shellapi.h>

namespace qb::win32 {

std::string WideToUtf8(const wchar_t *text)
{
    if (!text)
        return {};
    // The length that WideCharToMultiByte asks for includes the terminator.
    const int withTerminator = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0,
                                                   nullptr, nullptr);
    // A failed call returns 0, giving -1 here, and empty text returns 1, giving 0; the check below
    // catches both.
    const int length = withTerminator - 1;
    if (length <= 0)
        return {};
    std::string utf8(static_cast<size_t>(length), '\0');
    // Passing wcslen instead of -1 leaves the terminator out, so the output fits length exactly.
    const int written = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, static_cast<int>(wcslen(text)),
                                            utf8.data(), length, nullptr, nullptr);
    if (written == 0)
        return {};
    return utf8;
}

std::vector<std::string> SplitCommandLineUtf8(const wchar_t *commandLine)
{
    if (!commandLine)
        return {};
    int count = 0;
    LPWSTR *arguments = CommandLineToArgvW(commandLine, &count);
    if (!arguments)
        return {};
    std::vector<std::string> utf8;
    // The first element is the program path.
    for (int i = 1; i < count; ++i)
        utf8.push_back(WideToUtf8(arguments[i]));
    // One block holds the pointers and their strings, so it is freed only after the conversions.
    LocalFree(arguments);
    return utf8;
}

std::vector<std::string> CommandLineArgumentsUtf8()
{
    return SplitCommandLineUtf8(GetCommandLineW());
}

} // namespace qb::win32
