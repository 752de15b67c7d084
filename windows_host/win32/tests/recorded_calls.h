/*
 * Lets a test run code that goes through Calls() without touching the real console or window
 * manager. The constructor overwrites table entries with lambdas that capture nothing, so they
 * reach the test's object through the static s_current; for that reason one object may be alive at
 * a time. A test creates the object, sets the answer fields, runs the code and then reads what was
 * recorded. Console and stream calls go to log as text, while window attribute calls go to
 * dwmCalls alone.
 */
#pragma once
// Replaces the system-call table with recording versions for the lifetime of one object: each
// call is written to `log` and answered from the fields below. The defaults come back when the
// object ends.

#include "system_calls.h"

#include <cstdio>
#include <string>
#include <vector>

namespace qb::win32::testing {

// One attribute call, with the value kept as raw bytes so that its size is compared along with its
// content.
struct DwmCall
{
    HWND window;
    DWORD attribute;
    std::vector<unsigned char> value;
};

class RecordedCalls
{
public:
    BOOL parentConsole = FALSE;
    BOOL debugger = FALSE;
    BOOL consoleAllocates = TRUE;
    bool stdoutReopens = true;
    bool stderrReopens = true;
    HRESULT dwmResult = S_OK;

    std::vector<std::string> log;
    std::vector<DwmCall> dwmCalls;

    RecordedCalls()
    {
        // Set before the table changes, so no recording entry can run while the pointer is null.
        s_current = this;
        SystemCalls &calls = Calls();
        calls.attachConsole = [](DWORD process) -> BOOL {
            s_current->log.push_back(process == ATTACH_PARENT_PROCESS ? "AttachConsole(parent)" : "AttachConsole(?)");
            return s_current->parentConsole;
        };
        calls.allocConsole = []() -> BOOL {
            s_current->log.push_back("AllocConsole");
            return s_current->consoleAllocates;
        };
        calls.isDebuggerPresent = []() -> BOOL {
            s_current->log.push_back("IsDebuggerPresent");
            return s_current->debugger;
        };
        calls.reopenStream = [](const wchar_t *device, FILE *stream) {
            const bool out = stream == stdout;
            s_current->log.push_back(std::string("reopen(") + (std::wstring(device) == L"CONOUT$" ? "CONOUT$" : "?")
                                     + ", " + (out ? "stdout" : stream == stderr ? "stderr" : "?") + ")");
            // A stream other than stdout is answered from stderrReopens, even one logged as "?".
            return out ? s_current->stdoutReopens : s_current->stderrReopens;
        };
        calls.duplicateDescriptor = [](int from, int to) {
            // The source is logged by name when it is stdout's descriptor, so expectations don't
            // depend on its number; the target stays a number, as in "dup2(stdout, 2)".
            s_current->log.push_back(std::string("dup2(") + (from == _fileno(stdout) ? "stdout" : std::to_string(from))
                                     + ", " + std::to_string(to) + ")");
            return 0;
        };
        calls.resyncStandardStreams = [] { s_current->log.push_back("resync"); };
        calls.dwmSetWindowAttribute = [](HWND window, DWORD attribute, LPCVOID value, DWORD size) -> HRESULT {
            const auto *bytes = static_cast<const unsigned char *>(value);
            // The bytes are copied because the pointer may refer to a caller's local, as in
            // ApplySystemTheme, which is gone by the time a test looks.
            s_current->dwmCalls.push_back(DwmCall{window, attribute, std::vector<unsigned char>(bytes, bytes + size)});
            return s_current->dwmResult;
        };
    }

    ~RecordedCalls()
    {
        // The table is restored before the pointer is cleared, so the recording lambdas are out of
        // reach once s_current is null.
        Calls() = DefaultCalls();
        s_current = nullptr;
    }

    // s_current holds the object's address, and a copy's destructor would restore the defaults
    // while the first object is still in use.
    RecordedCalls(const RecordedCalls &) = delete;
    RecordedCalls &operator=(const RecordedCalls &) = delete;

private:
    static inline RecordedCalls *s_current = nullptr;
};

// The 4-byte BOOL that DwmSetWindowAttribute receives.
inline std::vector<unsigned char> boolBytes(BOOL value)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(&value);
    return std::vector<unsigned char>(bytes, bytes + sizeof(value));
}

} // namespace qb::win32::testing
