#pragma once
// The main window's native set-up: its rectangle on the monitor it opens on and its icon.

#include <windows.h>

namespace qb::win32 {

// The icon group resource of the program (seven images, 16 to 256 pixels).
inline constexpr int kIconGroupId = 101;

struct LogicalPoint
{
    int x = 0;
    int y = 0;
};

struct LogicalSize
{
    int width = 0;
    int height = 0;
};

// A window's outer rectangle in physical pixels.
struct PhysicalRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const PhysicalRect &, const PhysicalRect &) = default;
};

// Each of origin and size scaled by dpi / 96 and truncated toward zero.
PhysicalRect ScaleCreationRect(LogicalPoint origin, LogicalSize size, UINT dpi);

// The DPI of the monitor nearest to the point (96 when it cannot be told).
UINT MonitorDpiNearest(POINT point);

// The rectangle for a window at origin and size in logical pixels, scaled by the DPI of the
// monitor nearest to the logical origin.
PhysicalRect HostCreationRect(LogicalPoint origin, LogicalSize size);

// Moves and sizes the window to HostCreationRect without showing or activating it.
bool PlaceHostWindow(HWND window, LogicalPoint origin, LogicalSize size);

// Gives the window the program's icon group in its large and small sizes.
bool ApplyWindowIcon(HWND window);

// Everything the main window needs once its native handle exists and before it is first shown:
// its rectangle, the title bar's theme and its icon.
void PrepareHostWindow(HWND window, LogicalPoint origin, LogicalSize size);

} // namespace qb::win32
