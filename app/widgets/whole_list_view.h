#pragma once
// A list view as high as all its rows, for a list inside a scroll area of its own (a sheet's
// fitting scroll): the outer area scrolls, the list never does, so the wheel over the list
// moves the page around it.

#include <QListView>

namespace qb {

class WholeListView : public QListView
{
public:
    explicit WholeListView(QWidget *parent = nullptr) : QListView(parent)
    {
        setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }

protected:
    // QListView leaves the spacing around each item out of its height.
    QSize viewportSizeHint() const override
    {
        const QSize hint = QListView::viewportSizeHint();
        const int rows = model() ? model()->rowCount(rootIndex()) : 0;
        if (rows == 0 || isWrapping() || viewMode() != ListMode)
            return hint;
        int height = 0;
        for (int row = 0; row < rows; ++row) {
            if (!isRowHidden(row))
                height += (uniformItemSizes() ? sizeHintForRow(0) : sizeHintForRow(row)) + 2 * spacing();
        }
        return {hint.width(), height};
    }
};

} // namespace qb
