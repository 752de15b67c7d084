#pragma once
// The title bar follows the user's Windows setting for apps, light or dark.

#include <windows.h>

namespace qb::win32 {

// The window attribute that turns the dark title bar on or off (DWMWA_USE_IMMERSIVE_DARK_MODE).
inline constexpr DWORD kDwmUseImmersiveDarkMode = 20;

// Reads AppsUseLightTheme of the current user and sets the window's title bar dark when it is 0,
// light otherwise. When the value cannot be read (missing key or value, not a DWORD) nothing is
// changed and the title bar keeps the system's default. True when the attribute was set.
bool ApplySystemTheme(HWND window);

// Whether the title bar's theme is to be applied again after this message: the colorization
// change, and the "ImmersiveColorSet" setting change after which Qt sets its own frame colour.
bool IsThemeChangeMessage(UINT message, WPARAM wParam, LPARAM lParam);

} // namespace qb::win32
