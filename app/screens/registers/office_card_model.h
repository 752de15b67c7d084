#pragma once
// The cards of a register's shown list: its records, and each one's card built on first use.

#include "core/json.h"
#include "screens/registers/office_register.h"

#include <QAbstractListModel>

#include <functional>
#include <optional>
#include <vector>

namespace qb {

// The cards of the shown list.
class OfficeCardModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit OfficeCardModel(QObject *parent = nullptr);

    void setCards(std::function<OfficeCard(const Json &)> build);
    void setRecords(qb::JsonList records);
    const qb::JsonList &records() const { return m_records; }
    const Json &record(int row) const;
    // Built on first use and kept until the records change.
    const OfficeCard &card(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    qb::JsonList m_records;
    std::function<OfficeCard(const Json &)> m_build;
    mutable std::vector<std::optional<OfficeCard>> m_cards;
};

} // namespace qb
