#pragma once
// The cards of a register's shown list: its records, and each one's card built on first use.
// The records shown may be rows of a list held elsewhere (the loaded list), so a filter pass
// over thousands of records copies none of them.

#include "core/json.h"
#include "screens/registers/office_register.h"

#include <QAbstractListModel>

#include <functional>
#include <memory>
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
    // The rows of records shown, in this order.
    void setRows(std::shared_ptr<const qb::JsonList> records, std::vector<int> rows);
    // The rows shown now, into the records last given.
    const std::vector<int> &rows() const { return m_rows; }
    // Shows rows of the same records (grown at their end) when they begin with the rows shown
    // now: the rows after those are inserted, and the cards and measures of the others kept.
    // False, changing nothing, when they do not begin so.
    bool growRows(const std::vector<int> &rows);
    // The records shown (copied the first time they are asked for after a change).
    const qb::JsonList &records() const;
    const Json &record(int row) const;
    // Built on first use and kept until the records change.
    const OfficeCard &card(int row) const;
    // The card of a row as card() gives it, without keeping it when it is not kept already:
    // measuring thousands of rows keeps only the cards painted.
    OfficeCard cardOnce(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    std::shared_ptr<const qb::JsonList> m_source;
    std::vector<int> m_rows; // into m_source
    std::function<OfficeCard(const Json &)> m_build;
    mutable std::vector<std::optional<OfficeCard>> m_cards;
    mutable std::optional<qb::JsonList> m_shown;
};

} // namespace qb
