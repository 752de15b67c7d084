#pragma once
// A scheduler for the home page's timers that runs on a fake clock: nothing fires until the
// test advances it, and then every timer due by then fires in time order.

#include "screens/home/home_timers.h"


#include <memory>
#include <vector>

namespace qb::test {

class FakeHomeClock
{
public:
    qint64 now() const { return m_now; }

    // Fires, in time order, every timer due up to now + ms (also those that the fired ones set).
    void advance(qint64 ms)
    {
        const qint64 target = m_now + ms;
        for (;;) {
            auto next = std::min_element(m_entries.begin(), m_entries.end(),
                                         [](const Entry &a, const Entry &b) { return a.due < b.due; });
            if (next == m_entries.end() || next->due > target)
                break;
            m_now = next->due;
            std::function<void()> fn = next->fn;
            if (next->every > 0)
                next->due += next->every;
            else
                m_entries.erase(next);
            fn();
        }
        m_now = target;
    }

    // The timers of owner run until it forgets them (its scheduler goes with its timers).
    void add(qint64 delay, int every, const void *owner, std::function<void()> fn)
    {
        m_entries.push_back(Entry{m_now + delay, every, owner, std::move(fn)});
    }
    void forget(const void *owner)
    {
        std::erase_if(m_entries, [owner](const Entry &e) { return e.owner == owner; });
    }

    // Installs schedulers of this clock for the home timers made from now on.
    void install()
    {
        HomeTimers::setSchedulerFactory([this] { return std::make_unique<Scheduler>(this); });
    }
    static void uninstall() { HomeTimers::setSchedulerFactory({}); }

private:
    struct Entry
    {
        qint64 due;
        int every;
        const void *owner;
        std::function<void()> fn;
    };
    class Scheduler : public HomeTimerScheduler
    {
    public:
        explicit Scheduler(FakeHomeClock *clock) : m_clock(clock) {}
        ~Scheduler() override { m_clock->forget(this); }
        void singleShot(int ms, QObject *, std::function<void()> fn) override { m_clock->add(ms, 0, this, std::move(fn)); }
        void repeat(int ms, QObject *, std::function<void()> fn) override { m_clock->add(ms, ms, this, std::move(fn)); }

    private:
        FakeHomeClock *m_clock;
    };

    qint64 m_now = 0;
    std::vector<Entry> m_entries;
};

} // namespace qb::test
