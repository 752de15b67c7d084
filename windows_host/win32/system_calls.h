#pragma once
// The system calls whose effect cannot be seen from inside the process (the title bar's colour,
// a console window, the debugger, where the standard streams write). They go through this table
// so that tests can record them; the defaults are the real calls.

#include <windows.h>

#include <cstdio>

namespace qb::win32 {

struct SystemCalls
{
    BOOL(WINAPI *attachConsole)(DWORD processId);
    BOOL(WINAPI *allocConsole)();
    BOOL(WINAPI *isDebuggerPresent)();
    // Reopens stream for writing on the named device; false when that fails.
    bool (*reopenStream)(const wchar_t *device, FILE *stream);
    // Makes descriptor `to` a duplicate of descriptor `from`; 0 on success.
    int (*duplicateDescriptor)(int from, int to);
    // Brings the C++ standard streams back in step with the reopened C streams.
    void (*resyncStandardStreams)();
    HRESULT(WINAPI *dwmSetWindowAttribute)(HWND window, DWORD attribute, LPCVOID value, DWORD size);
};

// The table in use. Tests replace entries and restore the defaults afterwards.
SystemCalls &Calls();

// The real calls.
SystemCalls DefaultCalls();

} // namespace qb::win32
