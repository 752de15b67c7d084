#pragma once
// How a list of records looks: RecordCardDelegate paints each row as a card (title,
// subtitle, chips, trailing text, badge) from the roles of RecordListModel, with no widget per
// row; RecordListView is the list view set up for it (rows of one height, scrolling by pixel,
// the page's background between cards); LoadMoreButton is the "Load more (<n>)" button of a
// RecordPager. Colours come from the theme's palette, sizes from its type scale.

#include <QFont>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>

namespace qb {

class RecordPager;

class RecordCardDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit RecordCardDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The card's rectangle inside a row's rectangle (rows keep a gap between cards).
    static QRect cardRect(const QRect &row);

    // The trailing text of a card whose inner width (inside its padding) is innerWidth: the
    // width of its column (the text's own width, at most a third of innerWidth) and the text
    // drawn there, whole whenever it fits, else cut with an ellipsis.
    struct TrailingText
    {
        int width = 0;
        QString text;
    };
    static TrailingText trailingText(const QString &text, const QFont &font, int innerWidth);
};

class RecordListView : public QListView
{
    Q_OBJECT
public:
    explicit RecordListView(QWidget *parent = nullptr);
    RecordCardDelegate *cardDelegate() const { return m_delegate; }

private:
    RecordCardDelegate *m_delegate;
};

// "Load more (<n>)", n being the rows of the pager not shown yet; hidden while none remain.
// Named "loadMoreButton".
class LoadMoreButton : public QPushButton
{
    Q_OBJECT
public:
    explicit LoadMoreButton(RecordPager *pager, QWidget *parent = nullptr);

private:
    void showRemaining(int remaining);

    QPointer<RecordPager> m_pager;
};

} // namespace qb
