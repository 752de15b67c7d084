#pragma once
// A bounded wait for helpers that hand back something (a sheet, a menu, a picture) and so cannot
// end the test with QVERIFY2: a wait that runs out fails the running test, at the caller's line,
// with what it waited for, and the helper then hands back nothing.

#include <QByteArray>
#include <QTest>

#include <functional>
#include <source_location>

namespace qb::test {

// Runs the event loop until condition holds, as QTest::qWaitFor does. On time-out the running
// test fails with "Timed out after <ms> ms waiting for <what>". Whether the condition held.
[[nodiscard]] inline bool waitOrFail(const std::function<bool()> &condition, const char *what, int timeoutMs = 5000,
                       const std::source_location where = std::source_location::current())
{
    if (QTest::qWaitFor(condition, timeoutMs))
        return true;
    const QByteArray message = "Timed out after " + QByteArray::number(timeoutMs) + " ms waiting for " + what;
    QTest::qFail(message.constData(), where.file_name(), int(where.line()));
    return false;
}

} // namespace qb::test
