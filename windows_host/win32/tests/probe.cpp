// A stand-in for the Quillbury program on Windows: a GUI program linked with the program's
// resource script, manifest and icon. It prints what the program would take at start:
//   arguments: <each argument's UTF-8 bytes in hex>
//   CompanyName: <from its own version block>
//   ProductName: <from its own version block>
//   window icon: large and small | missing
#include "win32_host.h"

#include <cstdio>
#include <string>

namespace {

std::string hex(const std::string &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (const unsigned char c : bytes) {
        text += digits[c >> 4];
        text += digits[c & 0xf];
    }
    return text;
}

bool windowTakesTheIcon()
{
    const HWND window = CreateWindowExW(0, L"STATIC", L"Quillbury", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                                        nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window)
        return false;
    const bool applied = qb::win32::ApplyWindowIcon(window)
        && SendMessageW(window, WM_GETICON, ICON_BIG, 0) != 0 && SendMessageW(window, WM_GETICON, ICON_SMALL, 0) != 0;
    DestroyWindow(window);
    return applied;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    std::string arguments;
    for (const std::string &argument : qb::win32::CommandLineArgumentsUtf8())
        arguments += " " + hex(argument);
    std::printf("arguments:%s\n", arguments.c_str());
    std::printf("CompanyName: %s\n", qb::win32::ProgramVersionString(L"CompanyName").c_str());
    std::printf("ProductName: %s\n", qb::win32::ProgramVersionString(L"ProductName").c_str());
    std::printf("window icon: %s\n", windowTakesTheIcon() ? "large and small" : "missing");
    std::fflush(stdout);
    return 0;
}
