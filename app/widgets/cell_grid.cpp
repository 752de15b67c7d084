/*
 * Lays cards out in equal cells and asks the layout above for the height they need. The two width
 * rules are read at the width plus the room of visible scroll bars, while the cells share the real
 * width. Height and placement must read the rules at the same width, or the rows would not fit the
 * height asked for.
 */
#include "widgets/cell_grid.h"

#include "widgets/double_click_guard.h"

#include <QAbstractScrollArea>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace qb {

int scrollBarRoom(const QWidget *widget)
{
    int room = 0;
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const auto *area = qobject_cast<const QAbstractScrollArea *>(w);
        // A bar counts only for the area itself, its viewport or what lies inside that viewport; a
        // widget beside the viewport loses no width to it.
        if (area && (area == widget || area->viewport() == widget || area->viewport()->isAncestorOf(widget))) {
            const QScrollBar *bar = area->verticalScrollBar();
            if (bar && bar->isVisibleTo(area))
                room += bar->sizeHint().width();
        }
        if (w->isWindow())
            break;
    }
    return room;
}

QList<QRect> gridCells(int count, int width, int columns, int rowHeight, int gap)
{
    QList<QRect> cells;
    if (count <= 0 || columns <= 0)
        return cells;
    const double cellWidth = std::max(0.0, (width - gap * (columns - 1)) / double(columns));
    for (int i = 0; i < count; ++i) {
        const int row = i / columns;
        const int column = i % columns;
        // Both edges are rounded from the exact position, so rounding errors don't add up: width
        // 101, 3 columns and gap 8 give cells 28, 29 and 28 wide, the last ending at 101.
        const int left = int(std::lround(column * (cellWidth + gap)));
        const int right = int(std::lround(column * (cellWidth + gap) + cellWidth));
        cells << QRect(left, row * (rowHeight + gap), std::max(0, right - left), rowHeight);
    }
    return cells;
}

int gridHeight(int count, int columns, int rowHeight, int gap)
{
    if (count <= 0 || columns <= 0)
        return 0;
    // Rounds up: 7 cards in 3 columns take 3 rows with 2 gaps.
    const int rows = (count + columns - 1) / columns;
    return rows * rowHeight + (rows - 1) * gap;
}

CellGrid::CellGrid(WidthRule columns, WidthRule rowHeight, int gap, int hintWidth, QWidget *parent)
    : QWidget(parent), m_columns(std::move(columns)), m_rowHeight(std::move(rowHeight)), m_gap(gap), m_hintWidth(hintWidth)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    actsOnClick(this); // its cards open what they show
}

int CellGrid::heightForWidth(int width) const
{
    const int read = width + scrollBarRoom(this);
    return gridHeight(int(m_cards.size()), m_columns(read), m_rowHeight(read), m_gap);
}

QSize CellGrid::sizeHint() const
{
    const int w = width() > 0 ? width() : m_hintWidth;
    return {w, heightForWidth(w)};
}

void CellGrid::setCards(QList<QWidget *> cards)
{
    // The old cards are deleted first, so the new list must hold none of them.
    qDeleteAll(m_cards);
    m_cards = std::move(cards);
    for (QWidget *card : std::as_const(m_cards))
        card->show();
    updateGeometry();
    // Needed even after updateGeometry: when the grid's size stays the same, no resize event comes
    // to place the new cards.
    relayout();
}

void CellGrid::appendCard(QWidget *card)
{
    card->setParent(this);
    card->show();
    m_cards.append(card);
    updateGeometry();
    relayout();
}

void CellGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
    // The hints are those of the current width: a new width makes the layouts above ask again.
    if (event->oldSize().width() != width() || height() != heightForWidth(width()))
        updateGeometry();
}

void CellGrid::relayout()
{
    const int read = width() + scrollBarRoom(this);
    const QList<QRect> cells = gridCells(int(m_cards.size()), width(), m_columns(read), m_rowHeight(read), m_gap);
    for (int i = 0; i < m_cards.size(); ++i)
        m_cards[i]->setGeometry(cells.at(i));
}

} // namespace qb
