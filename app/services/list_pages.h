#pragma once
// Lists that the backend answers page by page: a page object ("data", "current_page",
// "last_page") under the reply's "data" or beside its "meta".
//
// readListPages reads every page of the list at a path and hands each page's rows on as the page
// comes, in the backend's order, so a screen shows the first page at once and grows as the rest
// come (LoadingPage::setGrowingLoad). It asks for pages as large as backends allow (the query
// "per_page", kListPageSize; a backend whose limit is lower gives its own, and its "last_page"
// is followed) and
// keeps a few page requests in flight at a time (kListPagesInFlight), taking their replies in
// page order. A reply that is not a page object is the whole list, handed on as one page.
//
// take answers false to stop the read (a newer load took over, the screen is gone): no further
// page is asked for and nothing more is handed on. A page that fails ends the read with its
// failure once the requests in flight are done, the pages before it handed on already. A page
// that comes back empty ends the read (a page count that runs past the records). A row of a later
// page whose "id" an earlier page held already is left out: records added at the list's top
// while it is read push rows from one page onto the next.

#include "core/json.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <functional>
#include <memory>

namespace qb {

class SchoolApiService;

// The page size asked for.
inline constexpr int kListPageSize = 100;
// How many page requests a read keeps in flight.
inline constexpr int kListPagesInFlight = 4;

QCoro::Task<> readListPages(std::shared_ptr<SchoolApiService> api, QString token, QString path,
                            std::function<bool(qb::JsonList &rows)> take);

// Every page of the list at path, gathered (for what counts or sums the whole list).
QCoro::Task<qb::JsonList> readWholeList(std::shared_ptr<SchoolApiService> api, QString token, QString path);

} // namespace qb
