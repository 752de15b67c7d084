#pragma once
// The van grid of the staff view: one model/view grid in the page's scrolling column. The model
// takes each reload in place (rows changed, added or removed, never a reset), so the 5-second
// reload neither flickers nor loses the hovered card; the view does not scroll itself and is as
// high as its rows. A delegate paints each card and its footer: the tappable upper part with the
// call button, then "Assign" and, for those who manage vans, edit and delete.

#include "core/json.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

#include <vector>

namespace qb {

class VanListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit VanListModel(QObject *parent = nullptr);

    // The new list, applied row by row: changed rows report dataChanged, the rest are inserted
    // or removed at the end.
    void setVans(std::vector<Json> vans);
    const std::vector<Json> &vans() const { return m_vans; }
    const Json &van(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    std::vector<Json> m_vans;
};

class VanCardDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    enum class Part { none, card, call, assign, edit, remove };

    explicit VanCardDelegate(QObject *parent = nullptr);
    void setManage(bool manage) { m_manage = manage; }
    bool manage() const { return m_manage; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The card inside a grid cell (half the gap on each side), and its parts.
    static QRect cardRect(const QRect &cell);
    static QRect partRect(Part part, const QRect &cell, bool manage);
    // Which part of the card of van in cell is at pos.
    static Part partAt(const QPoint &pos, const QRect &cell, const Json &van, bool manage);

private:
    bool m_manage = false;
};

class VanGridView : public QListView
{
    Q_OBJECT
public:
    explicit VanGridView(QWidget *parent = nullptr);

    void setVanModel(VanListModel *model);
    VanCardDelegate *cardDelegate() const { return m_delegate; }
    // Managers get the taller cards and the edit and delete buttons.
    void setManage(bool manage);
    int columns() const { return m_columns; }
    // The cell of a row, in viewport coordinates.
    QRect cellRect(int row) const;
    // Clicks a part of a row's card as the user would (tests and keyboard).
    void activatePart(int row, VanCardDelegate::Part part);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    QRect visualRect(const QModelIndex &index) const override;
    QModelIndex indexAt(const QPoint &point) const override;

signals:
    void openRequested(const Json &van);
    void callRequested(const QString &phone);
    void assignRequested(const Json &van);
    void editRequested(const Json &van);
    void deleteRequested(const Json &van);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void relayout();
    int rowHeight() const;

    VanListModel *m_vans = nullptr;
    VanCardDelegate *m_delegate;
    int m_columns = 2;
    int m_laidWidth = -1;
};

} // namespace qb
