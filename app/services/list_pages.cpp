/*
 * Reads a paged list as a coroutine. The first page is awaited alone, because its page numbers
 * decide whether and how far to read on; later pages wait in a queue of requests whose front is
 * awaited first. While the read goes on, a later page passes the id filter, then the callback, and
 * then the queue is topped up. Stopping and failing share one flag, after which the loop only
 * drains the queue.
 */
#include "services/list_pages.h"

#include "services/school_api_service.h"

#include <QSet>

#include <algorithm>
#include <deque>
#include <exception>
#include <iterator>
#include <limits>

namespace qb {

namespace {

// The ids of the rows handed on so far.
class HandedOn
{
public:
    void note(const JsonList &rows)
    {
        for (const Json &row : rows)
            if (const QString id = idOf(row); !id.isNull())
                m_ids.insert(id);
    }
    // rows without those whose id an earlier page held; the ids of the rest are noted.
    JsonList fresh(JsonList rows)
    {
        JsonList out;
        out.reserve(rows.size());
        QSet<QString> page;
        for (Json &row : rows) {
            const QString id = idOf(row);
            if (!id.isNull()) {
                if (m_ids.contains(id))
                    continue;
                // Kept apart from m_ids until the page is done, so a repeat within one page stays:
                // with 1 and 2 noted, a page of 2, 3, 3 gives 3, 3.
                page.insert(id);
            }
            out.push_back(std::move(row));
        }
        m_ids.unite(page);
        return out;
    }

private:
    static QString idOf(const Json &row)
    {
        const Json *id = json::find(row, "id");
        // A null id marks a row that cannot be compared; such a row is kept.
        return json::isNone(id) ? QString() : json::text(id);
    }

    QSet<QString> m_ids;
};

} // namespace

QCoro::Task<> readListPages(std::shared_ptr<SchoolApiService> api, QString token, QString path,
                            std::function<bool(JsonList &rows)> take)
{
    // A backend that gives fewer rows a page than asked says so in "last_page", which is followed.
    SchoolApiService::ListPage first = co_await api->getFeatureListPage(token, path, std::nullopt, kListPageSize);
    HandedOn handedOn;
    // Noted before take, which may move the rows out, as readWholeList does.
    handedOn.note(first.rows);
    if (!take(first.rows) || !first.currentPage || !first.lastPage || *first.lastPage <= *first.currentPage)
        co_return;

    const qint64 last = std::min<qint64>(*first.lastPage, std::numeric_limits<int>::max());
    qint64 next = *first.currentPage + 1;
    std::deque<QCoro::Task<SchoolApiService::ListPage>> inFlight;
    const auto askMore = [&] {
        // With page 1 of 10 read, pages 2 to 5 are asked for at once, and page 6 once page 2 is
        // handed on.
        while (int(inFlight.size()) < kListPagesInFlight && next <= last)
            inFlight.push_back(api->getFeatureListPage(token, path, int(next++), kListPageSize));
    };
    askMore();
    bool reading = true;
    std::exception_ptr failure;
    // The requests in flight are always awaited, also once the read ends, so none outlives it.
    while (!inFlight.empty()) {
        QCoro::Task<SchoolApiService::ListPage> request = std::move(inFlight.front());
        inFlight.pop_front();
        SchoolApiService::ListPage page;
        try {
            page = co_await std::move(request);
        } catch (...) {
            // Failures that come while the queue drains are dropped; the first one is rethrown
            // after the loop.
            if (reading)
                failure = std::current_exception();
            reading = false;
        }
        if (!reading)
            continue;
        if (page.rows.empty()) {
            reading = false;
            continue;
        }
        JsonList rows = handedOn.fresh(std::move(page.rows));
        // A page left with no rows by the filter is not the end of the list: take is skipped and
        // reading goes on.
        if (!rows.empty() && !take(rows)) {
            reading = false;
            continue;
        }
        askMore();
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<JsonList> readWholeList(std::shared_ptr<SchoolApiService> api, QString token, QString path)
{
    JsonList all;
    co_await readListPages(std::move(api), std::move(token), std::move(path), [&all](JsonList &rows) {
        if (all.empty())
            all = std::move(rows);
        else
            std::move(rows.begin(), rows.end(), std::back_inserter(all));
        return true;
    });
    co_return all;
}

} // namespace qb
