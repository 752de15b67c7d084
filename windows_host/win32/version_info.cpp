/*
 * Reads a named string from a program's version resource and returns it as UTF-8.
 * ProgramVersionString finds the running program's path and hands it to VersionString, which loads
 * the block, takes its first language pair and looks the name up under it. A failed step yields an
 * empty string.
 */
#include "version_info.h"

#include "arguments.h"

#include <windows.h>

#include <cstdio>
#include <vector>

namespace qb::win32 {

namespace {

// Mirrors the stored pair of 16-bit values, so the field order and size must stay as they are.
struct Translation
{
    WORD language;
    WORD codePage;
};

} // namespace

std::string VersionString(const wchar_t *programPath, const wchar_t *name)
{
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(programPath, &handle);
    if (size == 0)
        return {};
    std::vector<unsigned char> block(size);
    if (!GetFileVersionInfoW(programPath, 0, size, block.data()))
        return {};

    Translation *translations = nullptr;
    UINT translationsSize = 0;
    if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void **>(&translations),
                        &translationsSize)
        || translationsSize < sizeof(Translation))
        return {};

    wchar_t query[128];
    // The table's key is both numbers as four hex digits each: language 0x0409 and code page 1252
    // (0x04e4) give "040904e4".
    std::swprintf(query, sizeof(query) / sizeof(query[0]), L"\\StringFileInfo\\%04x%04x\\%ls",
                  translations[0].language, translations[0].codePage, name);
    wchar_t *value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), query, reinterpret_cast<void **>(&value), &length) || !value)
        return {};
    // The length counts characters, with or without the terminator depending on the resource
    // compiler.
    std::wstring text(value, length);
    while (!text.empty() && text.back() == L'\0')
        text.pop_back();
    return WideToUtf8(text.c_str());
}

std::string ProgramVersionString(const wchar_t *name)
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        // A full buffer means the path was cut off, so the size doubles, 260 to 520 and so on,
        // until the length is smaller.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return VersionString(path.c_str(), name);
}

} // namespace qb::win32
