/*
 * Serves a register's shown list as indexes into a shared, constant record list, with a card built
 * for a row when it is first needed. setRows() and growRows() keep three things in step: the
 * indexes, one card slot per index, and the copy of the shown records, which is dropped when the
 * rows change. Both filter out indexes outside the source, so the readers check only the row
 * number.
 */
#include "screens/registers/office_card_model.h"

#include <algorithm>

namespace qb {

OfficeCardModel::OfficeCardModel(QObject *parent) : QAbstractListModel(parent) {}

void OfficeCardModel::setCards(std::function<OfficeCard(const Json &)> build)
{
    beginResetModel();
    m_build = std::move(build);
    // The records stay, but cards made by the previous builder must go.
    m_cards.assign(m_rows.size(), std::nullopt);
    endResetModel();
}

void OfficeCardModel::setRecords(JsonList records)
{
    std::vector<int> rows(records.size());
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = int(i);
    setRows(std::make_shared<const JsonList>(std::move(records)), std::move(rows));
}

void OfficeCardModel::setRows(std::shared_ptr<const JsonList> records, std::vector<int> rows)
{
    beginResetModel();
    m_source = std::move(records);
    m_rows = std::move(rows);
    // No source means no rows, so records() and record() can dereference m_source whenever there
    // is a row.
    if (!m_source)
        m_rows.clear();
    m_rows.erase(std::remove_if(m_rows.begin(), m_rows.end(),
                                [size = int(m_source ? m_source->size() : 0)](int row) { return row < 0 || row >= size; }),
                 m_rows.end());
    m_cards.assign(m_rows.size(), std::nullopt);
    m_shown.reset();
    endResetModel();
}

bool OfficeCardModel::growRows(const std::vector<int> &rows)
{
    if (!m_source || rows.size() < m_rows.size() || !std::equal(m_rows.begin(), m_rows.end(), rows.begin()))
        return false;
    const int size = int(m_source->size());
    std::vector<int> added;
    for (auto it = rows.begin() + std::ptrdiff_t(m_rows.size()); it != rows.end(); ++it)
        if (*it >= 0 && *it < size)
            added.push_back(*it);
    // beginInsertRows() needs a last row not below the first. With 0, 2 shown and 0, 2, 5 asked
    // for, first and last are both 2.
    if (added.empty())
        return true;
    const int first = int(m_rows.size());
    beginInsertRows({}, first, first + int(added.size()) - 1);
    m_rows.insert(m_rows.end(), added.begin(), added.end());
    m_cards.resize(m_rows.size());
    m_shown.reset();
    endInsertRows();
    return true;
}

const JsonList &OfficeCardModel::records() const
{
    if (!m_shown) {
        JsonList shown;
        shown.reserve(m_rows.size());
        for (const int row : m_rows)
            shown.push_back((*m_source)[size_t(row)]);
        m_shown = std::move(shown);
    }
    return *m_shown;
}

const Json &OfficeCardModel::record(int row) const
{
    static const Json none;
    return row >= 0 && row < int(m_rows.size()) ? (*m_source)[size_t(m_rows[size_t(row)])] : none;
}

const OfficeCard &OfficeCardModel::card(int row) const
{
    static const OfficeCard none;
    if (row < 0 || row >= int(m_rows.size()) || !m_build)
        return none;
    // The reference returned points into m_cards, so it holds only until the rows or the builder
    // change.
    std::optional<OfficeCard> &slot = m_cards[size_t(row)];
    if (!slot)
        slot = m_build(record(row));
    return *slot;
}

OfficeCard OfficeCardModel::cardOnce(int row) const
{
    if (row >= 0 && row < int(m_cards.size()) && m_cards[size_t(row)])
        return *m_cards[size_t(row)];
    if (row < 0 || row >= int(m_rows.size()) || !m_build)
        return {};
    return m_build(record(row));
}

int OfficeCardModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant OfficeCardModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return card(index.row()).title;
    return {};
}

} // namespace qb
