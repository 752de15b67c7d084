#pragma once
// The progress of long work done on a worker (packs of cards, large exports): the worker counts
// what it has done and looks whether the user cancelled; the UI thread reads the count and
// cancels. Every member may be called from any thread.
//
//     auto progress = std::make_shared<WorkProgress>(int(cards.size()));
//     panel->follow(progress);                  // "Generating 120 of 486", Cancel
//     QCoro::Task<QByteArray> packing = runOnWorker([progress, cards] { return pack(cards, *progress); });
//
// Work that sees cancelled() stops and throws WorkCancelled, so nothing half-done is written.

#include <atomic>
#include <stdexcept>

namespace qb {

class WorkCancelled : public std::runtime_error
{
public:
    WorkCancelled() : std::runtime_error("Cancelled") {}
};

class WorkProgress
{
public:
    explicit WorkProgress(int total = 0) : m_total(total) {}

    int total() const { return m_total.load(std::memory_order_relaxed); }
    int done() const { return m_done.load(std::memory_order_relaxed); }
    bool cancelled() const { return m_cancelled.load(std::memory_order_acquire); }

    void setTotal(int total) { m_total.store(total, std::memory_order_relaxed); }
    // One more piece done, or that many.
    void advance(int pieces = 1) { m_done.fetch_add(pieces, std::memory_order_relaxed); }
    void cancel() { m_cancelled.store(true, std::memory_order_release); }
    // Throws WorkCancelled once the work was cancelled; workers call it between pieces.
    void throwIfCancelled() const
    {
        if (cancelled())
            throw WorkCancelled();
    }

private:
    std::atomic<int> m_total;
    std::atomic<int> m_done{0};
    std::atomic<bool> m_cancelled{false};
};

} // namespace qb
