#pragma once
// Waits for tests that prove something did NOT happen: instead of sleeping a guessed time, they
// run the event loop past the point where it would have happened and then look.

#include <functional>

namespace qb::test {

// Runs the event loop until everything posted so far has been handled, `rounds` times over, so
// that work posted in turn (a zero timer that queues a call, a coroutine resumed by a queued
// signal) has run too. False when a round does not come back within timeoutMs.
[[nodiscard]] bool drainEvents(int rounds = 4, int timeoutMs = 5000);

// Runs the event loop until a single-shot timer of intervalMs started now has fired, and calls
// atThatMoment from that timer. Qt fires due timers in the order of their deadlines, so by then
// every timer the code under test started earlier with the same or a shorter interval has
// fired (intervals of two seconds and more, which Qt may move by 5 %, are waited 5 % longer).
// A test that must show what such a timer did not do (a toast it must not close, a guard that
// must still hold) looks at that moment. False when the timer does not fire within
// intervalMs + slackMs.
[[nodiscard]] bool passTimersOf(int intervalMs, const std::function<void()> &atThatMoment = {}, int slackMs = 10000);

// Waits until no network reply of the application is alive (every request it sent has been
// answered and handed back to its caller), then drains the events that answer posted.
[[nodiscard]] bool repliesHandled(int timeoutMs = 10000);

} // namespace qb::test
