#include "screens/registers/office_card_model.h"

namespace qb {

OfficeCardModel::OfficeCardModel(QObject *parent) : QAbstractListModel(parent) {}

void OfficeCardModel::setCards(std::function<OfficeCard(const Json &)> build)
{
    beginResetModel();
    m_build = std::move(build);
    m_cards.assign(m_records.size(), std::nullopt);
    endResetModel();
}

void OfficeCardModel::setRecords(JsonList records)
{
    beginResetModel();
    m_records = std::move(records);
    m_cards.assign(m_records.size(), std::nullopt);
    endResetModel();
}

const Json &OfficeCardModel::record(int row) const
{
    static const Json none;
    return row >= 0 && row < int(m_records.size()) ? m_records[size_t(row)] : none;
}

const OfficeCard &OfficeCardModel::card(int row) const
{
    static const OfficeCard none;
    if (row < 0 || row >= int(m_records.size()) || !m_build)
        return none;
    std::optional<OfficeCard> &slot = m_cards[size_t(row)];
    if (!slot)
        slot = m_build(m_records[size_t(row)]);
    return *slot;
}

int OfficeCardModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_records.size());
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
