/*
 * Holds the rules for lists of JSON records: dating them, searching them, ordering them newest
 * first and counting them by page. Register does the costly part once, on construction, storing
 * the order, the lower-cased texts and the id of each item, so a search only compares strings. Its
 * matches() returns places in the sorted order, and idsOf() takes those same places. Queries
 * should pass through queryOf() first, because the comparison itself is case-sensitive.
 */
#include "screens/workspace/feature_list_rules.h"

#include <QRegularExpression>

#include <algorithm>
#include <numeric>

namespace qb::featureList {

// The order is a ranking: itemDate() takes the first key with a readable date, so an item with
// both due_date and created_at is dated by due_date.
const QStringList &dateKeys()
{
    static const QStringList keys = {
        QStringLiteral("due_date"),     QStringLiteral("exam_date"),   QStringLiteral("test_date"),
        QStringLiteral("starts_at"),    QStringLiteral("ends_at"),     QStringLiteral("published_at"),
        QStringLiteral("from_date"),    QStringLiteral("requested_at"), QStringLiteral("replied_at"),
        QStringLiteral("observed_at"),  QStringLiteral("created_at"),  QStringLiteral("updated_at"),
    };
    return keys;
}

// Returns nullopt for text outside the pattern or for an impossible date or time. A zone is
// accepted only after a time; without one the value is read as local time.
std::optional<QDateTime> parseIsoDateTime(const QString &text)
{
    // Date, then optionally a time joined by "T" or a space (minutes and seconds optional, a
    // fraction of a second after the seconds), then optionally "Z" or an offset.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-?(\d\d)-?(\d\d)(?:[T ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)? ?(?:([zZ])|([-+])(\d\d)(?::?(\d\d))?)?)?$)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // The pattern only counts digits, so 2024-02-30 gets this far and is refused as a date.
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    QTime time(0, 0);
    if (m.hasCaptured(4)) {
        const int hours = m.captured(4).toInt();
        const int minutes = m.hasCaptured(5) ? m.captured(5).toInt() : 0;
        const int seconds = m.hasCaptured(6) ? m.captured(6).toInt() : 0;
        // Makes exactly three digits of the fraction: "5" becomes 500, and "123456" is cut to 123.
        const int millis = m.hasCaptured(7) ? m.captured(7).left(3).leftJustified(3, QLatin1Char('0')).toInt() : 0;
        time = QTime(hours, minutes, seconds, millis);
        if (!time.isValid())
            return std::nullopt;
    }
    if (m.hasCaptured(8))
        return QDateTime(date, time, Qt::UTC);
    if (m.hasCaptured(9)) {
        const int sign = m.captured(9) == QLatin1String("-") ? -1 : 1;
        const int hours = m.captured(10).toInt();
        const int minutes = m.hasCaptured(11) ? m.captured(11).toInt() : 0;
        if (minutes > 59)
            return std::nullopt;
        // Local time minus its offset gives UTC: 10:00 at +05:30 subtracts 19800 seconds and
        // becomes 04:30, while a negative offset adds.
        return QDateTime(date, time, Qt::UTC).addSecs(-sign * (hours * 3600 + minutes * 60));
    }
    QDateTime local(date, time, Qt::LocalTime);
    return local.isValid() ? std::optional<QDateTime>(local) : std::nullopt;
}

QDateTime itemDate(const Json &item)
{
    for (const QString &key : dateKeys()) {
        const Json *value = json::find(item, ss(key));
        if (json::isNone(value))
            continue;
        // A value that cannot be read as a date does not end the search; the next key is tried.
        if (std::optional<QDateTime> date = parseIsoDateTime(json::text(value)))
            return *date;
    }
    // Undated items get the start of 1970, which places them after items with later dates.
    return QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::LocalTime);
}

qint64 itemDateMs(const Json &item)
{
    return itemDate(item).toMSecsSinceEpoch();
}

QString queryOf(const QString &searchText)
{
    return searchText.trimmed().toLower();
}

namespace {

// Walks nested objects and arrays and gathers their values in lower case. The keys of an object
// are not collected, so a search cannot hit a field's name.
void collectTexts(const Json &value, QStringList &out)
{
    if (value.is_null())
        return;
    if (value.is_object() || value.is_array()) {
        for (const Json &inner : value)
            collectTexts(inner, out);
        return;
    }
    out << json::text(value).toLower();
}

} // namespace

QStringList searchTexts(const Json &item, const QStringList &keys)
{
    QStringList texts;
    if (!item.is_object())
        return texts;
    // No keys means the whole item is searchable; otherwise only the named fields are, with
    // whatever is nested in them.
    if (keys.isEmpty()) {
        collectTexts(item, texts);
        return texts;
    }
    for (const QString &key : keys) {
        const Json *value = json::find(item, ss(key));
        if (!json::isNone(value))
            collectTexts(*value, texts);
    }
    return texts;
}

bool matchesTexts(const QStringList &texts, const QString &query)
{
    if (query.isEmpty())
        return true;
    for (const QString &text : texts) {
        if (text.contains(query))
            return true;
    }
    return false;
}

bool matchesSearch(const Json &item, const QString &query, const QStringList &keys)
{
    // An empty query matches at once, without gathering the item's texts.
    return query.isEmpty() || matchesTexts(searchTexts(item, keys), query);
}

// Returns item indexes, leaving the items in place. Dates are parsed once up front instead of in
// each comparison. Equal dates keep their input order: dates 5, 9, 5 give 1, 0, 2.
std::vector<int> newestFirst(const std::vector<Json> &items)
{
    std::vector<qint64> dates(items.size());
    for (size_t i = 0; i < items.size(); ++i)
        dates[i] = itemDateMs(items[i]);
    std::vector<int> order(items.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&dates](int a, int b) { return dates[size_t(a)] > dates[size_t(b)]; });
    return order;
}

int shownCount(int page, int matches)
{
    // Pages add up, so page 2 shows up to two pages' worth. A page below 1 counts as 1 and a
    // negative number of matches as 0.
    return std::min(std::max(page, 1) * kPageSize, std::max(matches, 0));
}

int remainingCount(int page, int matches)
{
    // Cannot go below zero, since shownCount() never exceeds the same clamped number of matches.
    return std::max(matches, 0) - shownCount(page, matches);
}

// Drops selected ids that can no longer be selected and keeps the others in their order.
QStringList prunedSelection(const QStringList &selected, const QSet<QString> &selectable)
{
    QStringList kept;
    for (const QString &id : selected) {
        if (selectable.contains(id))
            kept << id;
    }
    return kept;
}

// m_order is computed from m_items, not from the parameter, which has been moved from by then;
// m_items must therefore be initialized first.
Register::Register(std::vector<Json> items, const QStringList &searchKeys)
    : m_items(std::move(items)), m_order(newestFirst(m_items))
{
    m_texts.reserve(m_items.size());
    m_ids.reserve(m_items.size());
    // m_texts and m_ids follow the item index, not the sorted order, so later lookups go through
    // m_order.
    for (const Json &item : m_items) {
        m_texts.push_back(searchTexts(item, searchKeys));
        const Json *id = json::find(item, "id");
        m_ids.push_back(json::isNone(id) ? QString() : json::text(id));
    }
}

// Walks in sorted order, so the result is newest first. With m_order 1, 0, 2, position 0 means
// item 1.
std::vector<int> Register::matches(const QString &query) const
{
    std::vector<int> positions;
    positions.reserve(m_order.size());
    for (size_t p = 0; p < m_order.size(); ++p) {
        if (matchesTexts(m_texts[size_t(m_order[p])], query))
            positions.push_back(int(p));
    }
    return positions;
}

QSet<QString> Register::idsOf(const std::vector<int> &positions) const
{
    QSet<QString> ids;
    for (int p : positions) {
        const QString &id = m_ids[size_t(m_order[size_t(p)])];
        // Items without an id add nothing, so the set can be smaller than the list of positions.
        if (!id.isEmpty())
            ids.insert(id);
    }
    return ids;
}

} // namespace qb::featureList
