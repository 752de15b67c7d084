/*
 * Fills the replaceable table of system calls with the real functions and thin wrappers, and hands
 * out one shared, mutable instance.
 */
#include "system_calls.h"

#include <dwmapi.h>
#include <io.h>

#include <iostream>

namespace qb::win32 {

namespace {

bool reopenStream(const wchar_t *device, FILE *stream)
{
    FILE *reopened = nullptr;
    return _wfreopen_s(&reopened, device, L"w", stream) == 0;
}

int duplicateDescriptor(int from, int to)
{
    return _dup2(from, to);
}

void resyncStandardStreams()
{
    std::ios::sync_with_stdio();
    // A stream that failed earlier keeps its error state and drops further output until it is
    // cleared.
    std::cout.clear();
    std::cerr.clear();
}

} // namespace

SystemCalls DefaultCalls()
{
    return SystemCalls{
        .attachConsole = &AttachConsole,
        .allocConsole = &AllocConsole,
        .isDebuggerPresent = &IsDebuggerPresent,
        .reopenStream = &reopenStream,
        .duplicateDescriptor = &duplicateDescriptor,
        .resyncStandardStreams = &resyncStandardStreams,
        .dwmSetWindowAttribute = &DwmSetWindowAttribute,
    };
}

SystemCalls &Calls()
{
    // Built on first use and kept for the whole process, so a replaced entry stays until it is put
    // back.
    static SystemCalls calls = DefaultCalls();
    return calls;
}

} // namespace qb::win32
