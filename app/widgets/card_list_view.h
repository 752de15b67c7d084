#pragma once
// A list of cards whose heights differ (pills or lines that wrap by the width), for lists of
// thousands of records. Qt's list view asks its delegate the size of every row before it paints
// the first one; a card whose height takes laying out its texts makes that a long stand-still of
// the window at a few thousand rows. So:
//
// - The delegate keeps what it measured of each row (RowShapes), forgotten with the rows as the
//   model changes (a reset or a new order forgets them all, inserted and removed rows move the
//   others with them, changed rows are measured again). A shape that holds at every width (the
//   widths of a card's pills, say) makes a new width a matter of sums.
// - CardListView lays out at once what takes a moment (rows measured already, or few rows); the
//   rest goes in batches of a few milliseconds while the event loop runs, the first batch
//   reaching the rows on screen, so the first cards show as soon as the rows are there and the
//   scroll bar grows as the batches come. The place the list was scrolled to is kept across a
//   new layout (a reload, a search), as Qt's own layout keeps it.
// - It lays the rows out again when its width changes, so the cards below one that grew move
//   down with it.
// - While the batches run, the vertical scroll bar stays shown (unless the screen chose a bar of
//   its own), so the rows keep one width: a bar shown by one batch and hidden again by the new
//   layout its room called for would start the batches over from the top, time after time,
//   whenever a first batch does not fill the viewport (cards that take long to measure on a busy
//   machine).
//
// Rows are as wide as the viewport (widgets/list_rows.h) and scroll by pixel; nothing scrolls
// sideways.

#include <QElapsedTimer>
#include <QListView>
#include <QPointer>

#include <functional>
#include <limits>
#include <utility>
#include <vector>

namespace qb {

// What a delegate knows of the rows it has measured, kept in step with the rows of one model.
class RowMeasures : public QObject
{
public:
    explicit RowMeasures(bool holdsAtEveryWidth, QObject *parent = nullptr);

    // The rows followed (the view's model; none: nothing is kept).
    void setModel(QAbstractItemModel *model);
    // The rows not measured for width yet.
    int unmeasuredRows(int width) const;
    // How many rows not measured yet take about ms to measure, by what measuring cost lately;
    // at least one.
    int rowsWithin(double ms) const;
    // Forgets every row, as when the texts or the look change without the model saying so.
    void forgetAll();

protected:
    static constexpr int kUnmeasured = std::numeric_limits<int>::min();
    static constexpr int kEveryWidth = std::numeric_limits<int>::max();

    // Where what is known of a row of the model followed is kept; -1 for any other index.
    int slotFor(const QModelIndex &index) const;
    bool holds(int slot, int width) const;
    void markMeasured(int slot, int width, qint64 nanoseconds);
    void noteCost(qint64 nanoseconds);

    virtual void resizeSlots(int count) = 0;
    virtual void insertSlots(int first, int count) = 0;
    virtual void eraseSlots(int first, int count) = 0;

private:
    void reset();
    void inserted(const QModelIndex &parent, int first, int last);
    void removed(const QModelIndex &parent, int first, int last);
    void changed(const QModelIndex &topLeft, const QModelIndex &bottomRight);

    bool m_everyWidth;
    QPointer<QAbstractItemModel> m_model;
    QList<QMetaObject::Connection> m_connections;
    std::vector<int> m_widths; // per row: the width measured at, kEveryWidth, or kUnmeasured
    // What one row took lately, in nanoseconds; until measured, as much as a card whose texts
    // are all new.
    double m_costNs = 40'000;
};

// The shapes of the rows, measured on first use.
//
// The width a row is measured at is the width CardListView counts rows by: its viewport's width
// (viewport()->width()), and nothing else. The view lays out in batches until every row is
// measured at that width, so a delegate that keys its shapes by another width (option.rect.width(),
// a width less a margin) never has its rows counted as measured, and the list stays "laying out"
// for as long as it is shown. A delegate whose shapes hold at every width (holdsAtEveryWidth) is
// counted at any width; any other takes the view (the overload below) rather than a width.
template <typename Shape>
class RowShapes : public RowMeasures
{
public:
    using RowMeasures::RowMeasures;

    // The shape of a row at the width of view's viewport, the width the view counts rows by.
    template <typename Measure>
    const Shape &at(const QModelIndex &index, const QAbstractItemView *view, Measure &&measure)
    {
        return at(index, view ? view->viewport()->width() : 0, std::forward<Measure>(measure));
    }

    // The shape of a row at width (unless shapes hold at every width), measured by measure() when
    // not known. A row of another model than the one followed is measured every time. width must
    // be the view's viewport width (see above).
    template <typename Measure>
    const Shape &at(const QModelIndex &index, int width, Measure &&measure)
    {
        const int slot = slotFor(index);
        if (slot >= 0 && holds(slot, width))
            return m_shapes[size_t(slot)];
        QElapsedTimer clock;
        clock.start();
        Shape shape = measure();
        if (slot < 0) {
            noteCost(clock.nsecsElapsed());
            m_loose = std::move(shape);
            return m_loose;
        }
        m_shapes[size_t(slot)] = std::move(shape);
        markMeasured(slot, width, clock.nsecsElapsed());
        return m_shapes[size_t(slot)];
    }

protected:
    void resizeSlots(int count) override
    {
        m_shapes.assign(size_t(count), Shape{});
    }
    void insertSlots(int first, int count) override
    {
        m_shapes.insert(m_shapes.begin() + first, size_t(count), Shape{});
    }
    void eraseSlots(int first, int count) override
    {
        m_shapes.erase(m_shapes.begin() + first, m_shapes.begin() + first + count);
    }

private:
    std::vector<Shape> m_shapes;
    Shape m_loose; // the last row measured outside the rows followed
};

class CardListView : public QListView
{
    Q_OBJECT
public:
    explicit CardListView(QWidget *parent = nullptr);

    // What the delegate measured; without it every row counts as measured, and the rows are
    // laid out at once, as by a plain list view.
    void setRowMeasures(RowMeasures *measures);
    void setModel(QAbstractItemModel *model) override;
    void doItemsLayout() override;
    // A row asked for by the code (a search's hit, a new record, a row to act on) whose batch has
    // not come yet is laid out at once with the rows before it, so it has a place to scroll to
    // (Qt's batched layout knows none for it until then); the rows after it follow in batches.
    // Scrolling to a row, by the code or by the keyboard (Home, End, the arrows, the page keys),
    // ends the place kept across a new layout, as the user's wheel and scroll bar do.
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    // The row at point. While the batches run, Qt's batched layout finds no row anywhere (it
    // looks rows up by the place of its last row, known once every row is laid out): the rows
    // laid out so far are looked up here, so a card on screen takes a click at once.
    QModelIndex indexAt(const QPoint &point) const override;
    // True while rows wait for their batch.
    bool isLayingOut() const { return m_batching; }
    // Room around the rows (under the last card for a floating button, say).
    using QListView::setViewportMargins;
    using QListView::viewportMargins;

    // A batch of rows measured takes about this long; the first batch may take twice as long
    // to reach the place the list is scrolled to.
    static constexpr double kBatchMs = 12;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    // The first row the batches have not laid out yet (the row count when all are).
    int firstRowNotLaidOut() const;
    // The first of the rows before end whose place holds (end when none does), for a test that
    // fails for the rows before that one and holds for those after it: a binary search.
    int firstRowWhere(int end, const std::function<bool(const QRect &)> &holds) const;
    // Goes back to the kept scroll position once the rows down to it are laid out.
    void keepPlace();
    // Back to laying out at once when the batches have reached the last row.
    void finishBatches();
    // Back to laying out at once (every row laid out, or about to be).
    void endBatches();
    // The scroll bar shown from the first batch to the last; let go with the batches. A list
    // that turns out to need no bar is laid out once more, at once, at the width it leaves.
    void holdScrollBar();
    void releaseScrollBar(int rows);

    QPointer<RowMeasures> m_measures;
    int m_laidOutWidth = -1;
    bool m_batching = false;
    // The height of a row in the last layout laid out whole, on average.
    double m_rowHeightSeen = 0;
    // The scroll position to go back to once the batches have laid out the rows down to it.
    int m_keptPosition = -1;
    // The timer of Qt's batched layout, learnt from its first batch (0 until then), and whether a
    // layout ran inside the timer event being handled (such an event is not the batch timer's).
    int m_batchTimer = 0;
    bool m_layoutRan = false;
    // The scroll bar shown for the batches, and the rows that fitted the viewport when it was
    // let go (-1: none), laid out at once when the bar's room comes to them.
    bool m_barHeld = false;
    int m_rowsThatFit = -1;
};

} // namespace qb
