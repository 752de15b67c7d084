/*
 * Shows tiles in a list without a widget for each row. FeatureTileModel holds the tiles, the
 * delegate sizes and paints them through TilePainter, and the view runs the same layout again to
 * find which part of a tile lies under the mouse. A left press records its row and part and starts
 * a timer; the release then becomes a click, or the timer turns the press into a long press. Hover
 * is kept in the view and read by the delegate while painting.
 */
#include "workspace/feature_tile_view.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

namespace qb {

// ---- Model ------------------------------------------------------------------------------------

FeatureTileModel::FeatureTileModel(QObject *parent) : QAbstractListModel(parent) {}

// The list is flat, so a valid parent, which would be a tile, has no rows below it.
int FeatureTileModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_tiles.size());
}

QVariant FeatureTileModel::data(const QModelIndex &index, int role) const
{
    // An index that is out of range or belongs to another model gets an empty value instead of
    // reaching m_tiles.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const FeatureTile &tile = m_tiles.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return tile.kind == FeatureTile::Kind::loadMore ? tile.loadMoreText() : tile.title;
    case IdRole: return tile.id;
    case KindRole: return int(tile.kind);
    // A tile without a status gives an invalid QVariant, which a caller can tell from an empty
    // status text.
    case StatusRole: return tile.status ? QVariant(*tile.status) : QVariant();
    default: break;
    }
    return {};
}

// Decides whether a row still shows the same tile. A changed title counts as another tile, while a
// new subtitle, status or selection keeps the key and is updated in place.
QString FeatureTileModel::keyOf(const FeatureTile &tile)
{
    return QString::number(int(tile.kind)) + QLatin1Char(':') + tile.id + QLatin1Char(':') + tile.title;
}

// Compares the rows both lists have. One differing key resets the model; otherwise the tail is
// cut, the shared rows are overwritten and new ones are appended. Going from 3 rows to 5 with the
// first three keys equal updates rows 0 to 2 and inserts 3 and 4.
void FeatureTileModel::setTiles(QList<FeatureTile> tiles)
{
    const int oldCount = int(m_tiles.size());
    const int newCount = int(tiles.size());
    const int common = std::min(oldCount, newCount);
    bool samePlaces = true;
    for (int i = 0; i < common && samePlaces; ++i)
        samePlaces = keyOf(m_tiles.at(i)) == keyOf(tiles.at(i));
    if (!samePlaces) {
        beginResetModel();
        m_tiles = std::move(tiles);
        endResetModel();
        return;
    }
    if (newCount < oldCount) {
        // Row ranges include their last row: shrinking from 5 to 3 removes 3 to 4. The begin call
        // has to come before m_tiles changes and the end call after it, or the view's picture of
        // the rows goes wrong.
        beginRemoveRows({}, newCount, oldCount - 1);
        m_tiles.resize(newCount);
        endRemoveRows();
    }
    for (int i = 0; i < common; ++i)
        m_tiles[i] = tiles.at(i);
    // With no shared rows, common - 1 would be -1 and give an invalid index.
    if (common > 0)
        emit dataChanged(index(0), index(common - 1));
    if (newCount > oldCount) {
        beginInsertRows({}, oldCount, newCount - 1);
        for (int i = oldCount; i < newCount; ++i)
            m_tiles.append(tiles.at(i));
        endInsertRows();
    }
}

// ---- Delegate ---------------------------------------------------------------------------------

FeatureTileDelegate::FeatureTileDelegate(FeatureTileView *view) : QStyledItemDelegate(view), m_view(view) {}

void FeatureTileDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const FeatureTile &tile = m_view->tileModel()->tileAt(index.row());
    const TilePart hovered = m_view->hoveredRow() == index.row() ? m_view->hoveredPart() : TilePart::none;
    TilePainter::paint(painter, option.rect, tile, hovered);
}

// Uses the same layout function as painting, so the height reserved for a row is the height its
// tile fills at that width.
QSize FeatureTileDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const int width = m_view->rowWidth();
    return {width, TilePainter::layout(m_view->tileModel()->tileAt(index.row()), width).height};
}

// ---- View -------------------------------------------------------------------------------------

FeatureTileView::FeatureTileView(QWidget *parent) : QListView(parent), m_model(new FeatureTileModel(this))
{
    setObjectName(QStringLiteral("featureList"));
    setModel(m_model);
    setItemDelegate(new FeatureTileDelegate(this));
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(false);
    setFrameShape(QFrame::NoFrame);
    // Without tracking, move events arrive only while a button is down and hover would not follow
    // the mouse.
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView#featureList { background: transparent; border: none; }"));
    verticalScrollBar()->setSingleStep(24);

    m_longPress.setSingleShot(true);
    m_longPress.setInterval(kLongPressMs);
    // Runs when a press has lasted kLongPressMs. The flag tells the release that follows that the
    // press has been used, so it does not also click.
    connect(&m_longPress, &QTimer::timeout, this, [this] {
        if (m_pressRow < 0 || m_pressPart == TilePart::loadMore)
            return;
        m_longPressFired = true;
        emit longPressed(m_pressRow);
    });
    // After a reset the hovered row number may stand for another tile, so hover is cleared until
    // the mouse moves again.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { setHover(-1, TilePart::none); });
}

int FeatureTileView::rowWidth() const
{
    return std::max(1, viewport()->width());
}

TileLayout FeatureTileView::layoutOf(int row) const
{
    if (row < 0 || row >= m_model->rowCount())
        return {};
    return TilePainter::layout(m_model->tileAt(row), rowWidth());
}

// A layout counts from the row's own top left corner, so the part is moved by where the row now
// stands in the viewport.
QRect FeatureTileView::partRect(int row, TilePart part) const
{
    const QRect rowRect = visualRect(m_model->index(row));
    const QRect local = layoutOf(row).partRect(part);
    if (rowRect.isNull() || local.isNull())
        return {};
    return local.translated(rowRect.topLeft());
}

// Gives row -1 together with TilePart::none, also for a point inside a row but in the margin
// around its card, so callers can test either one.
std::pair<int, TilePart> FeatureTileView::hitAt(const QPoint &point) const
{
    const QModelIndex index = indexAt(point);
    if (!index.isValid())
        return {-1, TilePart::none};
    const QRect rowRect = visualRect(index);
    const TilePart part = layoutOf(index.row()).hit(point - rowRect.topLeft());
    return {part == TilePart::none ? -1 : index.row(), part};
}

// Returns early when nothing changed, as this runs on each mouse move and would otherwise repaint
// the viewport each time.
void FeatureTileView::setHover(int row, TilePart part)
{
    if (row == m_hoverRow && part == m_hoverPart)
        return;
    m_hoverRow = row;
    m_hoverPart = part;
    const bool clickable = part != TilePart::none;
    viewport()->setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    viewport()->update();
}

// A right click on a tile reports longPressed at once. A left press reports nothing yet: it stores
// where it began for the move and release handlers, and starts the timer when it hit a part of a
// row.
void FeatureTileView::mousePressEvent(QMouseEvent *event)
{
    const auto [row, part] = hitAt(event->position().toPoint());
    if (event->button() == Qt::RightButton) {
        if (row >= 0 && part != TilePart::loadMore)
            emit longPressed(row);
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressRow = row;
    m_pressPart = part;
    m_pressPoint = event->position().toPoint();
    m_longPressFired = false;
    if (row >= 0)
        m_longPress.start();
    event->accept();
}

void FeatureTileView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    // Moving past the drag distance stops the timer for good, which rules out the click as well as
    // the long press, since the release needs the timer still running.
    if (m_longPress.isActive() && (point - m_pressPoint).manhattanLength() > QApplication::startDragDistance())
        m_longPress.stop();
    const auto [row, part] = hitAt(point);
    setHover(row, part);
    event->accept();
}

// The press state is copied and reset before partClicked is emitted, so a slot that replaces the
// tiles or opens a dialog finds no press left over.
void FeatureTileView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    const bool wasHeld = m_longPressFired;
    const bool pending = m_longPress.isActive();
    m_longPress.stop();
    const int pressRow = m_pressRow;
    const TilePart pressPart = m_pressPart;
    m_pressRow = -1;
    m_pressPart = TilePart::none;
    m_longPressFired = false;
    event->accept();
    // A stopped timer means the press was held too long, moved too far or began outside the tiles.
    if (wasHeld || !pending || pressRow < 0)
        return;
    // The release must land on the part where the press began: pressing the menu and letting go
    // over the card does nothing.
    const auto [row, part] = hitAt(event->position().toPoint());
    if (row == pressRow && part == pressPart)
        emit partClicked(row, part);
}

void FeatureTileView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double click that reaches the view counts as a press. From the mouse none does: the kit's
    // double-click rule (widgets/double_click_guard.h) drops the second click, so it acts once.
    mousePressEvent(event);
}

void FeatureTileView::leaveEvent(QEvent *event)
{
    setHover(-1, TilePart::none);
    QListView::leaveEvent(event);
}

bool FeatureTileView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const auto [row, part] = hitAt(help->pos());
        if (part == TilePart::menu)
            QToolTip::showText(help->globalPos(), QStringLiteral("Actions"), viewport());
        else
            QToolTip::hideText();
        // Tooltip events end here, so QListView does not look for a tip of its own.
        return true;
    }
    return QListView::viewportEvent(event);
}

void FeatureTileView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    // Heights depend on the width: lay the rows out again.
    scheduleDelayedItemsLayout();
}

} // namespace qb
