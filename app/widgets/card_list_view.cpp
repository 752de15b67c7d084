#include "widgets/card_list_view.h"

#include <QKeyEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimerEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace qb {

namespace {

// Batches are sized as if a row took at least this long: rows measured in a moment lately say
// little of rows whose texts nobody has measured yet.
constexpr double kLeastRowNs = 20'000;

} // namespace

// ---- RowMeasures -------------------------------------------------------------------------------

RowMeasures::RowMeasures(bool holdsAtEveryWidth, QObject *parent) : QObject(parent), m_everyWidth(holdsAtEveryWidth) {}

void RowMeasures::setModel(QAbstractItemModel *model)
{
    if (model == m_model)
        return;
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_model = model;
    if (model) {
        m_connections << connect(model, &QAbstractItemModel::modelReset, this, &RowMeasures::reset)
                      << connect(model, &QAbstractItemModel::layoutChanged, this, &RowMeasures::reset)
                      << connect(model, &QAbstractItemModel::rowsMoved, this, &RowMeasures::reset)
                      << connect(model, &QAbstractItemModel::rowsInserted, this, &RowMeasures::inserted)
                      << connect(model, &QAbstractItemModel::rowsRemoved, this, &RowMeasures::removed)
                      << connect(model, &QAbstractItemModel::dataChanged, this, &RowMeasures::changed)
                      << connect(model, &QObject::destroyed, this, [this] { setModel(nullptr); });
    }
    reset();
}

void RowMeasures::reset()
{
    const int rows = m_model ? m_model->rowCount() : 0;
    m_widths.assign(size_t(rows), kUnmeasured);
    resizeSlots(rows);
}

void RowMeasures::forgetAll()
{
    std::fill(m_widths.begin(), m_widths.end(), kUnmeasured);
}

void RowMeasures::inserted(const QModelIndex &parent, int first, int last)
{
    if (parent.isValid() || first < 0 || first > int(m_widths.size()) || last < first) {
        if (!parent.isValid())
            reset();
        return;
    }
    const int count = last - first + 1;
    m_widths.insert(m_widths.begin() + first, size_t(count), kUnmeasured);
    insertSlots(first, count);
}

void RowMeasures::removed(const QModelIndex &parent, int first, int last)
{
    if (parent.isValid())
        return;
    if (first < 0 || last >= int(m_widths.size()) || last < first) {
        reset();
        return;
    }
    m_widths.erase(m_widths.begin() + first, m_widths.begin() + last + 1);
    eraseSlots(first, last - first + 1);
}

void RowMeasures::changed(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    if (topLeft.parent().isValid())
        return;
    const int last = std::min(bottomRight.row(), int(m_widths.size()) - 1);
    for (int row = std::max(0, topLeft.row()); row <= last; ++row)
        m_widths[size_t(row)] = kUnmeasured;
}

int RowMeasures::slotFor(const QModelIndex &index) const
{
    if (!m_model || index.model() != m_model || index.parent().isValid())
        return -1;
    return index.row() >= 0 && index.row() < int(m_widths.size()) ? index.row() : -1;
}

bool RowMeasures::holds(int slot, int width) const
{
    const int at = m_widths[size_t(slot)];
    return at == kEveryWidth || (at != kUnmeasured && at == width);
}

void RowMeasures::markMeasured(int slot, int width, qint64 nanoseconds)
{
    m_widths[size_t(slot)] = m_everyWidth ? kEveryWidth : width;
    noteCost(nanoseconds);
}

void RowMeasures::noteCost(qint64 nanoseconds)
{
    // Quick to follow rows that got dearer, slow to trust rows that got cheaper.
    const double ns = double(nanoseconds);
    m_costNs += (ns - m_costNs) / (ns > m_costNs ? 4.0 : 64.0);
}

int RowMeasures::unmeasuredRows(int width) const
{
    int rows = 0;
    for (const int at : m_widths)
        rows += !(at == kEveryWidth || (at != kUnmeasured && at == width));
    return rows;
}

int RowMeasures::rowsWithin(double ms) const
{
    return std::max(1, int(ms * 1e6 / std::max(m_costNs, kLeastRowNs)));
}

// ---- CardListView ------------------------------------------------------------------------------

CardListView::CardListView(QWidget *parent) : QListView(parent)
{
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A user who scrolls while the batches come decides where the list stands.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] { m_keptPosition = -1; });
}

void CardListView::setRowMeasures(RowMeasures *measures)
{
    m_measures = measures;
    if (measures)
        measures->setModel(model());
}

void CardListView::setModel(QAbstractItemModel *model)
{
    // The measures learn of a reset before the view lays its rows out again.
    if (m_measures)
        m_measures->setModel(model);
    QListView::setModel(model);
}

void CardListView::doItemsLayout()
{
    m_layoutRan = true;
    const int rows = model() ? model()->rowCount(rootIndex()) : 0;
    const bool measuresRows = m_measures && !uniformItemSizes();
    const int perBatch = m_measures ? m_measures->rowsWithin(kBatchMs) : rows;
    // The rows that stood whole in the viewport when the scroll bar was let go take its room now:
    // a screenful, laid out at once (in batches they would hold the bar again, and let it go
    // again when they end).
    const bool screenful = m_rowsThatFit >= 0 && rows <= m_rowsThatFit;
    m_rowsThatFit = -1;
    if (!screenful && measuresRows && m_measures->unmeasuredRows(viewport()->width()) > perBatch)
        holdScrollBar();
    const int width = viewport()->width();
    m_laidOutWidth = width;
    const int unmeasured = measuresRows ? m_measures->unmeasuredRows(width) : 0;
    if (screenful || unmeasured <= perBatch) {
        m_keptPosition = -1;
        m_batching = false;
        setLayoutMode(SinglePass);
        QListView::doItemsLayout();
        endBatches();
        return;
    }
    // The first batch reaches the rows on screen, and those down to the place scrolled to as far
    // as twice a batch's time allows; the rest follow while the event loop runs.
    const int position = verticalScrollBar()->value();
    const double rowHeight = m_rowHeightSeen > 0 ? m_rowHeightSeen : 48.0;
    const int reach = int(std::ceil((position + 2.0 * viewport()->height()) / rowHeight));
    if (!m_batching)
        m_batchTimer = 0; // a new run of batches: Qt starts its timer again
    m_batching = true;
    setLayoutMode(Batched);
    setBatchSize(std::clamp(reach, perBatch, std::max(perBatch, m_measures->rowsWithin(2 * kBatchMs))));
    QListView::doItemsLayout();
    setBatchSize(perBatch);
    m_keptPosition = position;
    keepPlace();
    finishBatches();
}

void CardListView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    // A layout waiting to run runs first; then the list goes where it is asked to, and the place
    // kept across a new layout is given up.
    executeDelayedItemsLayout();
    m_keptPosition = -1;
    if (m_batching && index.isValid() && !visualRect(index).isValid()) {
        const int first = firstRowNotLaidOut();
        if (m_batchTimer != 0 && m_measures && index.parent() == rootIndex() && index.row() >= first) {
            // The batches go on now from the first row they have not laid out down to this row:
            // a batch of Qt's batched layout, as its timer would run it. When the batches were
            // about to start again from the top (a new layout under way), a second batch reaches
            // the row from there.
            QTimerEvent step(m_batchTimer);
            for (const int size : {index.row() - first + 1, index.row() + 1}) {
                if (!m_batching || visualRect(index).isValid())
                    break;
                setBatchSize(size);
                QListView::timerEvent(&step);
                setBatchSize(m_measures->rowsWithin(kBatchMs));
                updateGeometries();
                finishBatches();
            }
        }
        if (m_batching && !visualRect(index).isValid()) {
            // Batches not under way yet (or a row the batches cannot reach): every row at once.
            m_batching = false;
            setLayoutMode(SinglePass);
            QListView::doItemsLayout();
            endBatches();
        }
    }
    QListView::scrollTo(index, hint);
}

QModelIndex CardListView::indexAt(const QPoint &point) const
{
    if (!m_batching || !model())
        return QListView::indexAt(point);
    // The rows laid out stand one under another from the first: the first whose bottom is at or
    // below the point is the one it may fall on.
    const int row = firstRowWhere(firstRowNotLaidOut(), [&](const QRect &place) { return place.bottom() >= point.y(); });
    const QModelIndex found = model()->index(row, modelColumn(), rootIndex());
    return found.isValid() && visualRect(found).contains(point) ? found : QModelIndex();
}

int CardListView::firstRowNotLaidOut() const
{
    // The batches lay the rows out from the first one down: the rows laid out are those before
    // the first without a place.
    const int rows = model() ? model()->rowCount(rootIndex()) : 0;
    return firstRowWhere(rows, [](const QRect &place) { return !place.isValid(); });
}

int CardListView::firstRowWhere(int end, const std::function<bool(const QRect &)> &holds) const
{
    int low = 0, high = end;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (holds(visualRect(model()->index(middle, modelColumn(), rootIndex()))))
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

void CardListView::keyPressEvent(QKeyEvent *event)
{
    // A key that moves through the list is the user deciding where it stands.
    switch (event->key()) {
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Up:
    case Qt::Key_Down:
        m_keptPosition = -1;
        break;
    default:
        break;
    }
    QListView::keyPressEvent(event);
}

void CardListView::wheelEvent(QWheelEvent *event)
{
    // So is the wheel (or a touchpad's scroll).
    m_keptPosition = -1;
    QListView::wheelEvent(event);
}

void CardListView::keepPlace()
{
    if (m_keptPosition < 0)
        return;
    QScrollBar *bar = verticalScrollBar();
    if (bar->maximum() >= m_keptPosition) {
        bar->setValue(m_keptPosition);
        m_keptPosition = -1;
    }
}

void CardListView::timerEvent(QTimerEvent *event)
{
    if (!m_batching || !m_measures) {
        QListView::timerEvent(event);
        return;
    }
    setBatchSize(m_measures->rowsWithin(kBatchMs));
    const int before = contentsSize().height();
    m_layoutRan = false;
    QListView::timerEvent(event);
    // The event that laid more rows out without a new layout is the batch timer's.
    if (!m_layoutRan && contentsSize().height() > before)
        m_batchTimer = event->timerId();
    // The scroll bar reaches the rows laid out so far.
    updateGeometries();
    keepPlace();
    finishBatches();
}

void CardListView::finishBatches()
{
    if (!m_measures || m_measures->unmeasuredRows(viewport()->width()) > 0)
        return;
    // Every row is laid out.
    endBatches();
}

void CardListView::endBatches()
{
    m_keptPosition = -1;
    m_batching = false;
    setLayoutMode(SinglePass);
    const int rows = model() ? model()->rowCount(rootIndex()) : 0;
    if (rows > 0)
        m_rowHeightSeen = double(contentsSize().height()) / rows;
    releaseScrollBar(rows);
}

void CardListView::holdScrollBar()
{
    // Only a bar that comes and goes by itself is held; a screen that chose otherwise keeps its
    // choice.
    if (m_barHeld || verticalScrollBarPolicy() != Qt::ScrollBarAsNeeded)
        return;
    m_barHeld = true;
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void CardListView::releaseScrollBar(int rows)
{
    if (!m_barHeld)
        return;
    m_barHeld = false;
    if (verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOn)
        return; // the screen has chosen since
    // Rows that need no bar: it goes, and the rows are laid out again at the width it leaves.
    if (verticalScrollBar()->maximum() <= 0)
        m_rowsThatFit = rows;
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void CardListView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    // Qt lays a list out again when its height changes; the cards' heights follow the width.
    if (model() && m_laidOutWidth >= 0 && viewport()->width() != m_laidOutWidth)
        scheduleDelayedItemsLayout();
}

} // namespace qb
