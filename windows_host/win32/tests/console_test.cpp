// The console decision at start-up, through the recorded system calls.
#include "console.h"

#include "recorded_calls.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

using qb::win32::AttachProcessConsole;
using qb::win32::ConsoleSource;
using qb::win32::testing::RecordedCalls;

namespace {

// Each row gives the answers the replaced system calls will return, then the source and the exact
// call sequence that must result.
struct ConsoleCase
{
    const char *name;
    BOOL parentConsole;
    BOOL debugger;
    BOOL consoleAllocates;
    bool stdoutReopens;
    bool stderrReopens;
    ConsoleSource source;
    std::vector<std::string> calls;
};

// GoogleTest finds this through argument-dependent lookup, so a failing row prints its name
// instead of the raw bytes of the struct.
void PrintTo(const ConsoleCase &row, std::ostream *out)
{
    *out << row.name;
}

class ConsoleTest : public ::testing::TestWithParam<ConsoleCase>
{
};

TEST_P(ConsoleTest, AttachesOrOpensAsTheSituationAllows)
{
    const ConsoleCase &row = GetParam();
    // The recorder has to exist before AttachProcessConsole runs, because its constructor is what
    // swaps the system-call table; otherwise the real console calls would be made.
    RecordedCalls recorded;
    recorded.parentConsole = row.parentConsole;
    recorded.debugger = row.debugger;
    recorded.consoleAllocates = row.consoleAllocates;
    recorded.stdoutReopens = row.stdoutReopens;
    recorded.stderrReopens = row.stderrReopens;

    EXPECT_EQ(AttachProcessConsole(), row.source);
    // The whole log is compared, so an extra, missing or reordered call fails the row even when
    // the returned source is right.
    EXPECT_EQ(recorded.log, row.calls);
}

// The sequence when both streams reopen: no dup2 entry appears, since that call is expected just
// after a failed reopen.
const std::vector<std::string> kOpened{"AttachConsole(parent)", "IsDebuggerPresent", "AllocConsole",
                                       "reopen(CONOUT$, stdout)", "reopen(CONOUT$, stderr)", "resync"};

// The failure rows fix the order as well as the calls. With stdoutReopens false, "dup2(stdout, 1)"
// must come before stderr is tried, and "resync" still ends the list. A failed allocation ends the
// log at AllocConsole, with no reopen and no resync.
INSTANTIATE_TEST_SUITE_P(
    Table, ConsoleTest,
    ::testing::Values(
        ConsoleCase{"parent_console_is_attached", TRUE, TRUE, TRUE, true, true, ConsoleSource::Parent,
                    {"AttachConsole(parent)"}},
        ConsoleCase{"no_parent_no_debugger_no_console", FALSE, FALSE, TRUE, true, true, ConsoleSource::None,
                    {"AttachConsole(parent)", "IsDebuggerPresent"}},
        ConsoleCase{"under_a_debugger_a_console_opens", FALSE, TRUE, TRUE, true, true, ConsoleSource::Allocated,
                    kOpened},
        ConsoleCase{"stdout_reopen_fails_descriptor_1_follows_stdout", FALSE, TRUE, TRUE, false, true,
                    ConsoleSource::Allocated,
                    {"AttachConsole(parent)", "IsDebuggerPresent", "AllocConsole", "reopen(CONOUT$, stdout)",
                     "dup2(stdout, 1)", "reopen(CONOUT$, stderr)", "resync"}},
        ConsoleCase{"stderr_reopen_fails_descriptor_2_follows_stdout", FALSE, TRUE, TRUE, true, false,
                    ConsoleSource::Allocated,
                    {"AttachConsole(parent)", "IsDebuggerPresent", "AllocConsole", "reopen(CONOUT$, stdout)",
                     "reopen(CONOUT$, stderr)", "dup2(stdout, 2)", "resync"}},
        ConsoleCase{"allocation_fails_stops_there", FALSE, TRUE, FALSE, true, true, ConsoleSource::None,
                    {"AttachConsole(parent)", "IsDebuggerPresent", "AllocConsole"}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
