/*
 * Shows chosen top-level rows of a source model in a chosen order by translating row numbers, so
 * data stays in the source. setRows fills two tables that mirror each other: m_rows leads from a
 * row here to the source row, m_shown leads back, and the index mappings read them. Stored numbers
 * go stale when the source's rows change, so the handlers connected in setSourceModel empty both
 * tables within a model reset, and setRows has to be called again.
 */
#include "widgets/chosen_rows_model.h"

#include <algorithm>

namespace qb {

ChosenRowsModel::ChosenRowsModel(QObject *parent) : QAbstractProxyModel(parent) {}

void ChosenRowsModel::setSourceModel(QAbstractItemModel *source)
{
    beginResetModel();
    // Otherwise a former source would go on resetting this model.
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    QAbstractProxyModel::setSourceModel(source);
    m_rows.clear();
    m_shown.clear();
    if (source) {
        // The reset opens on the source's "about to" signal and closes on the matching final one.
        // A layout change counts as a reset, since sorting would leave the stored numbers pointing
        // at other records.
        const auto begin = [this] { beginResetModel(); };
        const auto end = [this] {
            m_rows.clear();
            m_shown.clear();
            endResetModel();
        };
        m_connections << connect(source, &QAbstractItemModel::modelAboutToBeReset, this, begin)
                      << connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this, begin)
                      << connect(source, &QAbstractItemModel::modelReset, this, end)
                      << connect(source, &QAbstractItemModel::layoutChanged, this, end);
        for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            m_connections << connect(source, signal, this, [this](const QModelIndex &parent) {
                // Child rows have no place in this flat model, so their changes leave the choice
                // alone.
                if (!parent.isValid())
                    clearRows();
            });
        m_connections << connect(source, &QAbstractItemModel::rowsMoved, this, [this] { clearRows(); })
                      << connect(source, &QAbstractItemModel::dataChanged, this, &ChosenRowsModel::sourceDataChanged);
    }
    endResetModel();
}

void ChosenRowsModel::clearRows()
{
    beginResetModel();
    m_rows.clear();
    m_shown.clear();
    endResetModel();
}

void ChosenRowsModel::setRows(std::vector<int> rows)
{
    beginResetModel();
    const int count = sourceModel() ? sourceModel()->rowCount() : 0;
    // Must come before m_shown is filled, because the values left serve as indexes into it.
    rows.erase(std::remove_if(rows.begin(), rows.end(), [count](int row) { return row < 0 || row >= count; }), rows.end());
    m_rows = std::move(rows);
    // With 5 source rows, {3, 9, 1} becomes m_rows {3, 1} and m_shown {-1, 1, -1, 0, -1}.
    m_shown.assign(size_t(count), -1);
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_shown[size_t(m_rows[i])] = int(i);
    endResetModel();
}

int ChosenRowsModel::sourceRow(int row) const
{
    return row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)] : -1;
}

void ChosenRowsModel::sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    if (topLeft.parent().isValid())
        return;
    // Neighbouring source rows may be scattered here, so each shown one gets its own signal; rows
    // not chosen map to an invalid index and are skipped.
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        const QModelIndex from = mapFromSource(topLeft.sibling(row, topLeft.column()));
        if (from.isValid())
            emit dataChanged(from, index(from.row(), bottomRight.column()), roles);
    }
}

QModelIndex ChosenRowsModel::mapToSource(const QModelIndex &proxyIndex) const
{
    if (!sourceModel() || !proxyIndex.isValid() || proxyIndex.model() != this)
        return {};
    const int row = sourceRow(proxyIndex.row());
    return row < 0 ? QModelIndex() : sourceModel()->index(row, proxyIndex.column());
}

QModelIndex ChosenRowsModel::mapFromSource(const QModelIndex &sourceIndex) const
{
    if (!sourceIndex.isValid() || sourceIndex.model() != sourceModel() || sourceIndex.parent().isValid())
        return {};
    const int source = sourceIndex.row();
    // The size check also covers the emptied state, when m_shown has no entries though the source
    // may have rows.
    if (source < 0 || source >= int(m_shown.size()) || m_shown[size_t(source)] < 0)
        return {};
    return index(m_shown[size_t(source)], sourceIndex.column());
}

QModelIndex ChosenRowsModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    return createIndex(row, column);
}

QModelIndex ChosenRowsModel::parent(const QModelIndex &) const
{
    return {};
}

int ChosenRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ChosenRowsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !sourceModel() ? 0 : sourceModel()->columnCount();
}

} // namespace qb
