/*
 * Orders, searches and pages the list of workspace items by passing them through three stacked
 * models. Loaded records enter the bottom model, the filter above it sorts them by date and keeps
 * the matches, and the pager on top exposes a part of those for display. New items and search
 * texts are applied at the lower models, while counts, ids and shown items are read from the
 * filter or the pager.
 */
#include "workspace/feature_list_rules.h"

#include "core/iso_time.h"


namespace qb::featureList {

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

// The order of the keys decides, and a value that doesn't parse is passed over like an absent one:
// with a due_date of "soon" and a valid created_at, the item is dated by created_at.
QDateTime itemDate(const Json &item)
{
    for (const QString &key : dateKeys()) {
        const Json *value = json::find(item, ss(key));
        if (json::isNone(value))
            continue;
        if (std::optional<QDateTime> date = parseIsoDateTime(json::text(value)))
            return *date;
    }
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

QStringList prunedSelection(const QStringList &selected, const QSet<QString> &selectable)
{
    QStringList kept;
    for (const QString &id : selected) {
        if (selectable.contains(id))
            kept << id;
    }
    return kept;
}

ListModels::ListModels(QObject *parent)
    : m_items(new RecordListModel(parent)), m_matches(new RecordFilterModel(parent)), m_pages(new RecordPager(kPageSize, parent))
{
    // One column, the item's date, which orders the matches newest first.
    m_items->setColumns({{QStringLiteral("Date"), [](const Json &item) { return QVariant(itemDate(item)); },
                          [](const Json &item) { return QVariant(itemDateMs(item)); }}});
    m_matches->setSourceModel(m_items);
    m_matches->sort(0, Qt::DescendingOrder);
    // Paging sits above the filter, so pages count matches in date order and not loaded items.
    m_pages->setSourceModel(m_matches);
}

void ListModels::setSearchKeys(const QStringList &keys)
{
    m_matches->setSearchKeys(keys);
}

void ListModels::setItems(JsonList items)
{
    // The reset goes through the matches to the pages, which start again at the first.
    m_items->setRecords(std::move(items));
}

void ListModels::clear()
{
    m_items->clear();
}

void ListModels::setSearchText(const QString &typed)
{
    // A new search resets the matches, and with them the pages.
    m_matches->setSearchText(queryOf(typed));
}

int ListModels::matchCount() const
{
    return m_matches->rowCount();
}

int ListModels::shownCount() const
{
    return m_pages->rowCount();
}

int ListModels::remaining() const
{
    return m_pages->remaining();
}

int ListModels::page() const
{
    return m_pages->pages();
}

void ListModels::loadMore()
{
    m_pages->loadMore();
}

void ListModels::firstPage()
{
    m_pages->resetPages();
}

// The row counts within the shown pages, so it can't be used as a row of the matches or the loaded
// items.
const Json &ListModels::shownItem(int row) const
{
    return RecordListModel::recordAt(m_pages->index(row, 0));
}

// Walks the matches and not the pages, so ids beyond the shown pages are included. The set only
// detects repeats, since it has no order; the list keeps the row order, so ids 4, null, 9, 4 give
// 4, 9.
QStringList ListModels::matchIds() const
{
    QStringList ids;
    QSet<QString> seen;
    const int count = m_matches->rowCount();
    for (int row = 0; row < count; ++row) {
        const Json *id = json::find(RecordListModel::recordAt(m_matches->index(row, 0)), "id");
        if (json::isNone(id))
            continue;
        const QString text = json::text(id);
        if (!text.isEmpty() && !seen.contains(text)) {
            seen.insert(text);
            ids << text;
        }
    }
    return ids;
}

} // namespace qb::featureList
