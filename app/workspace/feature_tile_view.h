#pragma once
// The list of the module workspace: a model of the shown tiles (and the "Load more" row), the
// delegate that paints them, and the view that turns clicks, presses held down and right clicks
// into the tiles' actions. No widget per row: tiles are painted as they scroll into view.

#include "workspace/feature_tiles.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <QTimer>

namespace qb {

class FeatureTileModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole + 1, KindRole, StatusRole };

    explicit FeatureTileModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Replaces the rows. Rows that keep their place are updated in place and new rows at the
    // end are inserted, so the view keeps its scroll position when a page is added.
    void setTiles(QList<FeatureTile> tiles);
    const QList<FeatureTile> &tiles() const { return m_tiles; }
    const FeatureTile &tileAt(int row) const { return m_tiles.at(row); }

private:
    static QString keyOf(const FeatureTile &tile);
    QList<FeatureTile> m_tiles;
};

class FeatureTileView;

class FeatureTileDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit FeatureTileDelegate(FeatureTileView *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    FeatureTileView *m_view;
};

class FeatureTileView : public QListView
{
    Q_OBJECT
public:
    // How long a press is held before it counts as a long press.
    static constexpr int kLongPressMs = 500;

    explicit FeatureTileView(QWidget *parent = nullptr);

    FeatureTileModel *tileModel() const { return m_model; }
    // The layout of a row at the view's width, and where a part of it is in the viewport (an
    // empty rectangle when the row does not have that part).
    TileLayout layoutOf(int row) const;
    QRect partRect(int row, TilePart part) const;
    int rowWidth() const;

    int hoveredRow() const { return m_hoverRow; }
    TilePart hoveredPart() const { return m_hoverPart; }

signals:
    // A click on a part of a row (TilePart::card for the rest of a tile).
    void partClicked(int row, qb::TilePart part);
    // A press held down on a tile, or a right click on it.
    void longPressed(int row);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    std::pair<int, TilePart> hitAt(const QPoint &point) const;
    void setHover(int row, TilePart part);

    FeatureTileModel *m_model;
    QTimer m_longPress;
    int m_pressRow = -1;
    TilePart m_pressPart = TilePart::none;
    QPoint m_pressPoint;
    bool m_longPressFired = false;
    int m_hoverRow = -1;
    TilePart m_hoverPart = TilePart::none;
};

} // namespace qb
