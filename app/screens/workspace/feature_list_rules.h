#pragma once
// The rules of the module workspace's list: the date an item is ordered by, the search, the
// pages of ten tiles and the selection after a reload. Pure functions over the loaded items;
// the screen runs them on every change of the list, the search text or the page.

#include "core/json.h"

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

// An ISO-8601 date ("2024-05-01") or date-time ("2024-05-01T10:20", "2024-05-01 10:20:30.5",
// with an optional "Z" or offset such as "+05:30", "+0530" or "+05"). A text without a zone is
// local time. None when the text is not one.
std::optional<QDateTime> parseIsoDateTime(const QString &text);

// The first date key whose value reads as a date; 1 January 1970, 00:00 local time when none.
QDateTime itemDate(const Json &item);
// The same in milliseconds since the epoch.
qint64 itemDateMs(const Json &item);

// The query the list filters by: the search text, trimmed and in lower case.
QString queryOf(const QString &searchText);

// The texts a search looks at: the values of keys (absent and null values left out), or every
// value of the item when keys is empty. Texts are in lower case. Numbers and booleans give
// their text form; nulls give nothing; a nested list or object gives the texts of its values.
QStringList searchTexts(const Json &item, const QStringList &keys);

// Whether an item matches a query (queryOf): an empty query matches everything.
bool matchesSearch(const Json &item, const QString &query, const QStringList &keys);
bool matchesTexts(const QStringList &texts, const QString &query);

// The items' indices ordered newest first by itemDate. Items with the same date keep their
// loaded order.
std::vector<int> newestFirst(const std::vector<Json> &items);

// Paging: how many of matches are shown on page, and how many remain for "Load more".
int shownCount(int page, int matches);
int remainingCount(int page, int matches);

// The selection after the list changed: the ids still selectable, in their selected order.
QStringList prunedSelection(const QStringList &selected, const QSet<QString> &selectable);

// One loaded register, prepared for repeated filtering: the items newest first, each with its
// search texts and id.
class Register
{
public:
    Register() = default;
    Register(std::vector<Json> items, const QStringList &searchKeys);

    int size() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }
    // In newest-first order.
    const Json &item(int position) const { return m_items[size_t(m_order[size_t(position)])]; }
    QString idAt(int position) const { return m_ids[size_t(m_order[size_t(position)])]; }

    // The positions (newest first) of the items that match query.
    std::vector<int> matches(const QString &query) const;
    // The ids of those positions, without empty ones.
    QSet<QString> idsOf(const std::vector<int> &positions) const;

private:
    std::vector<Json> m_items;
    std::vector<int> m_order;
    std::vector<QStringList> m_texts;
    std::vector<QString> m_ids;
};

} // namespace featureList

} // namespace qb
