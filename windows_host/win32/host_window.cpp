/*
 * Places a native window on its monitor and gives it the title bar's theme and its icons. A
 * logical rectangle is scaled by the DPI of the monitor nearest its origin and applied with
 * SetWindowPos, while the icons come from the program's own resources. Nothing here shows the
 * window, and a step that fails does not stop the next.
 */
#include "host_window.h"

#include "theme.h"

#include <shellscalingapi.h>

namespace qb::win32 {

namespace {

constexpr double kBaseDpi = 96.0;

int scaled(int logical, double scale)
{
    // The conversion truncates toward zero.
    return static_cast<int>(logical * scale);
}

HICON loadProgramIcon(int width, int height)
{
    // LR_SHARED leaves the icon owned by the system, so callers must not destroy the handle.
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kIconGroupId), IMAGE_ICON,
                                         width, height, LR_DEFAULTCOLOR | LR_SHARED));
}

} // namespace

PhysicalRect ScaleCreationRect(LogicalPoint origin, LogicalSize size, UINT dpi)
{
    // At 144 DPI the scale is 1.5, so 10,10 with 1280x720 becomes 15,15 with 1920x1080.
    const double scale = dpi / kBaseDpi;
    return PhysicalRect{scaled(origin.x, scale), scaled(origin.y, scale), scaled(size.width, scale),
                        scaled(size.height, scale)};
}

UINT MonitorDpiNearest(POINT point)
{
    const HMONITOR monitor = MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST);
    UINT dpiX = 0;
    UINT dpiY = 0;
    if (!monitor || FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY)) || dpiX == 0)
        return static_cast<UINT>(kBaseDpi);
    return dpiX;
}

PhysicalRect HostCreationRect(LogicalPoint origin, LogicalSize size)
{
    // The origin picks the monitor unscaled, since the scale is not known until a monitor is
    // chosen.
    return ScaleCreationRect(origin, size, MonitorDpiNearest(POINT{origin.x, origin.y}));
}

bool PlaceHostWindow(HWND window, LogicalPoint origin, LogicalSize size)
{
    const PhysicalRect rect = HostCreationRect(origin, size);
    return SetWindowPos(window, nullptr, rect.x, rect.y, rect.width, rect.height,
                        SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER)
        != FALSE;
}

bool ApplyWindowIcon(HWND window)
{
    const HICON largeIcon = loadProgramIcon(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
    const HICON smallIcon = loadProgramIcon(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON));
    // Both icons are loaded before either is sent, so a failure leaves the window's icons as they
    // were.
    if (!largeIcon || !smallIcon)
        return false;
    SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(largeIcon));
    SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon));
    return true;
}

void PrepareHostWindow(HWND window, LogicalPoint origin, LogicalSize size)
{
    PlaceHostWindow(window, origin, size);
    ApplySystemTheme(window);
    ApplyWindowIcon(window);
}

} // namespace qb::win32
