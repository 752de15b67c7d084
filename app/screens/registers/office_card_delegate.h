#pragma once
// How a register's card is painted (the panel, its tag, the icon tile, the title and its second
// line, the badges or the corner action, the rows, the action buttons or the status menu's
// control) and which of its parts a click hits.

#include "screens/registers/office_register.h"
#include "widgets/card_list_view.h"

#include <QList>
#include <QPointer>
#include <QRect>
#include <QStyledItemDelegate>

namespace qb {

class OfficeCardModel;
class RowRoutine;

// Paints the cards and finds what a click hits.
class OfficeCardDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit OfficeCardDelegate(OfficeCardModel *model, QObject *parent = nullptr);
    // The records whose action runs (by id): their cards are dimmed.
    void setBusyRows(const RowRoutine *rows);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Where a card's parts are, inside a row's rectangle.
    // The button index of a card's corner button (and -1 that of its status menu control).
    static constexpr int cornerButton = -2;

    struct Layout
    {
        QRect card;
        QRect badge;
        QRect badge2;
        QRect corner;
        QList<int> rowHeights;
        QList<QRect> buttons;
        QRect menu;
        int height = 0;
    };
    Layout layout(const OfficeCard &card, const QRect &row) const;
    // What the delegate measured of its view's rows.
    RowMeasures *measures() { return &m_shapes; }

    // What a card's height follows at any width: its height with every row on one line, and the
    // rows that may wrap (their text and its width on one line; the lines at the width last
    // asked are kept).
    struct Shape
    {
        int oneLineHeight = 0;
        int maxLines = 1;
        struct Wrap
        {
            QString text;
            int advance = 0;
            mutable int width = -1;
            mutable int lines = 1;
        };
        QList<Wrap> wraps;
    };

signals:
    void buttonClicked(int row, int button);
    void menuClicked(int row, QPoint globalPos);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    Shape shapeOf(const OfficeCard &card) const;

    OfficeCardModel *m_model;
    QPointer<const RowRoutine> m_busy;
    mutable RowShapes<Shape> m_shapes{true};
};

} // namespace qb
