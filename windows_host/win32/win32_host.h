#pragma once
// The Windows side of the Quillbury program: console, COM, arguments, the main window's
// rectangle, title bar and icon, and the version block. Plain Win32, no Qt.

#include "arguments.h"
#include "com_apartment.h"
#include "console.h"
#include "host_window.h"
#include "theme.h"
#include "version_info.h"
