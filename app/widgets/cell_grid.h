#pragma once
// A grid of cards in rows of equal cells, its columns and row height read from its width, and
// the two rules it lays its cells out by.

#include <QList>
#include <QRect>
#include <QWidget>

#include <functional>

namespace qb {

// The room the vertical scroll bars around widget take while they show: its own, when it is a
// scroll area, and those of the scrolling pages it sits in. A layout reads its breakpoints at
// its width plus this room, so its columns follow the window's size the same whether its content
// happens to overflow (and a bar shows) or not; its cells then share the width there is.
int scrollBarRoom(const QWidget *widget);

// The cells of a grid of count cells, columns wide, every row rowHeight high, gap apart both
// ways, filled row by row across width; and the height all its rows take (0 for no cells).
QList<QRect> gridCells(int count, int width, int columns, int rowHeight, int gap);
int gridHeight(int count, int columns, int rowHeight, int gap);

// Cards, children of the grid, in rows of one height, gap apart both ways, filled row by row:
// the columns and the row height follow the grid's width (read with scrollBarRoom, so a page's
// scroll bar never changes them), and so does the height it asks of its layout (height for
// width), so it never scrolls by itself but with the page under it.
class CellGrid : public QWidget
{
public:
    using WidthRule = std::function<int(double width)>;

    // hintWidth is the width of the size hint before the grid has a width of its own.
    CellGrid(WidthRule columns, WidthRule rowHeight, int gap, int hintWidth, QWidget *parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, heightForWidth(width())}; }

protected:
    // cards, children of the grid, in place of the ones before (which are deleted).
    void setCards(QList<QWidget *> cards);
    // One more card, after the others.
    void appendCard(QWidget *card);
    int columnsAt(int width) const { return m_columns(width + scrollBarRoom(this)); }
    template <typename Card>
    QList<Card *> cardsAs() const
    {
        QList<Card *> out;
        for (QWidget *card : m_cards)
            out << static_cast<Card *>(card);
        return out;
    }

    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();

    WidthRule m_columns;
    WidthRule m_rowHeight;
    int m_gap;
    int m_hintWidth;
    QList<QWidget *> m_cards;
};

} // namespace qb
