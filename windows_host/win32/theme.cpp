/*
 * Turns the current user's light-or-dark setting into a window attribute, and picks out the
 * messages after which that should be repeated. No state is kept between calls: a window procedure
 * asks IsThemeChangeMessage, then calls ApplySystemTheme, which reads the registry again.
 */
#include "theme.h"

#include "system_calls.h"

#include <cwchar>

namespace qb::win32 {

namespace {

constexpr wchar_t kPersonalizeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t kAppsUseLightTheme[] = L"AppsUseLightTheme";

} // namespace

bool ApplySystemTheme(HWND window)
{
    DWORD lightTheme = 0;
    DWORD size = sizeof(lightTheme);
    // RRF_RT_REG_DWORD makes the read fail for another type, so text or a qword can't be taken for
    // a number.
    if (RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, kAppsUseLightTheme, RRF_RT_REG_DWORD, nullptr,
                     &lightTheme, &size)
        != ERROR_SUCCESS)
        return false;
    const BOOL dark = lightTheme == 0 ? TRUE : FALSE;
    return SUCCEEDED(Calls().dwmSetWindowAttribute(window, kDwmUseImmersiveDarkMode, &dark, sizeof(dark)));
}

bool IsThemeChangeMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DWMCOLORIZATIONCOLORCHANGED)
        return true;
    // The null test must come before the comparison, which reads lParam as a string pointer.
    if (message == WM_SETTINGCHANGE && wParam == 0 && lParam != 0)
        return std::wcscmp(reinterpret_cast<const wchar_t *>(lParam), L"ImmersiveColorSet") == 0;
    return false;
}

} // namespace qb::win32
