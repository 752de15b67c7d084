#pragma once
// The rows of a pick list (students to assign, items to choose): a tick box at the left in the
// theme's colours and the item's text beside it. A click anywhere on a row that can be ticked
// ticks or unticks it, as a click on its box does; a row that cannot be ticked is drawn muted.
//
//     list->setItemDelegate(new PickListDelegate(list));
//
// The items are checkable items of the model (Qt::ItemIsUserCheckable, Qt::CheckStateRole).

#include <QStyledItemDelegate>

namespace qb {

class PickListDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit PickListDelegate(QObject *parent = nullptr);

    // The tick box inside a row.
    static QRect boxRect(const QRect &row);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
};

} // namespace qb
