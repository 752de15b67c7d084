#pragma once
// The rows of a source model that a screen chose, in the screen's order: a search and an order
// the screen works out itself (row numbers of its records) show over a RecordListModel that holds
// every record, and no record is copied on a keystroke. Choosing rows resets this model; a change
// of the source's rows (a reset, rows inserted, removed or moved) empties it until rows are chosen
// again. Columns, data and RecordListModel::recordAt pass through to the source.

#include <QAbstractProxyModel>

#include <vector>

namespace qb {

class ChosenRowsModel : public QAbstractProxyModel
{
    Q_OBJECT
public:
    explicit ChosenRowsModel(QObject *parent = nullptr);

    void setSourceModel(QAbstractItemModel *source) override;
    // The source rows shown, in this order; rows the source does not have are left out.
    void setRows(std::vector<int> rows);
    // The source row of a row here (-1 out of range).
    int sourceRow(int row) const;

    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;

private:
    void clearRows();
    void sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles);

    QList<QMetaObject::Connection> m_connections;
    std::vector<int> m_rows;  // source rows, in the order shown
    std::vector<int> m_shown; // per source row: its row here, or -1
};

} // namespace qb
