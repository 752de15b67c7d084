#pragma once
// The rules of the module workspace's list: the date an item is ordered by, the search, the
// pages of ten tiles and the selection after a reload.

#include "core/json.h"
#include "widgets/record_list_model.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace qb {

namespace featureList {

inline constexpr int kPageSize = 10;

// The keys an item's date is read from, in order.
const QStringList &dateKeys();

// The first date key whose value reads as a date; 1 January 1970, 00:00 local time when none.
QDateTime itemDate(const Json &item);
// The same in milliseconds since the epoch.
qint64 itemDateMs(const Json &item);

// The query the list filters by: the search text, trimmed and in lower case.
QString queryOf(const QString &searchText);

// The selection after the list changed: the ids still selectable, in their selected order.
QStringList prunedSelection(const QStringList &selected, const QSet<QString> &selectable);

// The list's models, stacked as the screen kit stacks them: the loaded items, the matches of
// the search newest first (items with the same date keep their loaded order), and the pages
// of ten that are shown.
//
// The search looks at the values of the search keys (absent and null values left out), or at
// every value of an item when there are none, as texts in lower case: numbers and booleans by
// their text form, a nested list or object by the texts of its values. A search text is
// trimmed first; an empty one matches everything.
class ListModels
{
public:
    explicit ListModels(QObject *parent);

    RecordListModel *items() const { return m_items; }
    RecordFilterModel *matches() const { return m_matches; }
    RecordPager *pages() const { return m_pages; }

    void setSearchKeys(const QStringList &keys);
    // Replaces the items and goes back to the first page.
    void setItems(JsonList items);
    void clear();
    // The typed search text; a change of what it searches for goes back to the first page.
    void setSearchText(const QString &typed);

    int matchCount() const;
    int shownCount() const;
    int remaining() const;
    // The pages shown, from 1.
    int page() const;
    void loadMore();
    void firstPage();

    // The item of a shown row.
    const Json &shownItem(int row) const;
    // The ids of every match, in their order, without empty ones or repeats.
    QStringList matchIds() const;

private:
    RecordListModel *m_items;
    RecordFilterModel *m_matches;
    RecordPager *m_pages;
};

} // namespace featureList

} // namespace qb
