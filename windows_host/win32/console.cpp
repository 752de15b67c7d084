#include "console.h"

#include "system_calls.h"

#include <windows.h>

#include <cstdio>

namespace qb::win32 {

ConsoleSource AttachProcessConsole()
{
    const SystemCalls &calls = Calls();
    if (calls.attachConsole(ATTACH_PARENT_PROCESS))
        return ConsoleSource::Parent;
    if (calls.isDebuggerPresent() && AttachDebugConsole())
        return ConsoleSource::Allocated;
    return ConsoleSource::None;
}

bool AttachDebugConsole()
{
    const SystemCalls &calls = Calls();
    if (!calls.allocConsole())
        return false;
    // When a stream cannot be reopened on the console device, its descriptor is made a
    // duplicate of standard output's instead.
    if (!calls.reopenStream(L"CONOUT$", stdout))
        calls.duplicateDescriptor(_fileno(stdout), 1);
    if (!calls.reopenStream(L"CONOUT$", stderr))
        calls.duplicateDescriptor(_fileno(stdout), 2);
    calls.resyncStandardStreams();
    return true;
}

} // namespace qb::win32
