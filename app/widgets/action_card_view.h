#pragma once
// Cards of records with a menu of actions: a round avatar (a photo, else a letter or a Feather
// icon on a tint of its colour), the title in bold with an optional small badge beside it,
// lines of text under it, an optional wrapping row of coloured pills under the lines, an
// optional coloured badge at the right and the "more" button that opens the card's menu. Painted
// by ActionCardDelegate from the records of a RecordListModel, with no widget per row;
// ActionCardView is the list view set up for it (a CardListView: rows as high as their lines and
// pills, measured once and laid out in batches when there are thousands, scrolling by pixel, the
// page's background between cards).

#include "core/json.h"
#include "widgets/card_list_view.h"

#include <QCache>
#include <QColor>
#include <QListView>
#include <QPixmap>
#include <QSet>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QUrl>
#include <QVarLengthArray>

#include <functional>

namespace qb {

class RowRoutine;

// A coloured pill of the row under a card's lines: its text in the colour, on a light tint of it.
struct CardPill
{
    QString text;
    QColor color;
};

// What one card shows.
struct ActionCard
{
    QUrl avatarImage;     // a photo (http or https); the letter or icon shows while it loads or when it fails
    QString avatarText;   // a letter; when empty, avatarIcon is drawn
    QString avatarIcon;   // a Feather icon name
    QColor avatarColor;   // the avatar's colour (the theme's brand colour when invalid)
    QString title;
    QString titleBadge;   // beside the title; none when empty
    QStringList lines;
    QString badge;        // at the right; none when empty
    QColor badgeColor;
    QList<CardPill> pills; // under the lines, wrapping onto further rows when they do not fit
    // An edit button and a red delete button at the right in place of the menu button, with
    // their tooltips.
    bool inlineActions = false;
    QString editTip;
    QString deleteTip;
    // One icon button (a Feather name) at the right in place of the menu button, with actionTip
    // as its tooltip; a click on it emits actionRequested. Not together with inlineActions.
    QString actionIcon;
    QString actionTip;
    // False: the action button is drawn greyed out and a click on it does nothing (the card
    // shows the action but cannot take it, e.g. a record without an id).
    bool actionEnabled = true;
    // A forward arrow at the right edge: the card opens something, so it has no menu button
    // (an action button then stands before the arrow).
    bool chevron = false;
    // The avatar as a rounded square rather than a circle.
    bool squareAvatar = false;
    // A narrow bar in the avatar's colour along the card's left edge.
    bool accentBar = false;
    // The card's border (the theme's outline when invalid), e.g. red for a warning.
    QColor borderColor;
    // False: nothing at the right edge of a card that has no other button there (a plain
    // entry, no menu to open).
    bool menuButton = true;
};

class ActionCardDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using Reader = std::function<ActionCard(const Json &record)>;

    explicit ActionCardDelegate(Reader reader, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    ActionCard cardAt(const QModelIndex &index) const;
    // Cards whose record rows calls busy (keyOf gives a record's key in rows) are painted faded
    // while their action runs, and repainted as it starts and ends.
    void paintBusyRows(const RowRoutine *rows, std::function<QString(const Json &record)> keyOf);
    // The card inside a row, and the menu button inside a row.
    static QRect cardRect(const QRect &row);
    static QRect menuRect(const QRect &row);
    // The edit button of a card with inline actions (its delete button takes menuRect).
    static QRect editRect(const QRect &row);
    // The action button of card in a row (empty when the card has none): menuRect, or editRect
    // when a forward arrow takes menuRect.
    static QRect actionRect(const ActionCard &card, const QRect &row);
    // Where the pills of card go in a row of the given width (row coordinates, top left at 0,0).
    static QList<QRect> pillRects(const ActionCard &card, int rowWidth);
    // What the delegate measured of its view's rows.
    RowMeasures *measures() { return &m_shapes; }

    // What a card's height follows at any width: its title and lines, where its buttons start
    // and the widths of its pills.
    struct Shape
    {
        int texts = 0;
        bool editFirst = false;
        QVarLengthArray<int, 8> pills;
    };

signals:
    // The menu button of a row was clicked (at: the button's bottom left on the screen), or the
    // card was right-clicked (at: the pointer).
    void menuRequested(int row, QPoint at);
    // A card was clicked anywhere but on its menu button.
    void cardClicked(int row);
    // The edit or the delete button of a card with inline actions was clicked.
    void editRequested(int row);
    void deleteRequested(int row);
    // The action button of a card (ActionCard::actionIcon) was clicked while enabled.
    void actionRequested(int row);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    // The action button's tooltip.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

private:
    QPixmap roundPhoto(const QUrl &url, int size, qreal dpr) const;

    Reader m_reader;
    const RowRoutine *m_busyRows = nullptr;
    std::function<QString(const Json &record)> m_busyKey;
    // Photos asked of the image cache, the ones that failed (not asked again) and the round
    // pixmaps made of the loaded ones.
    mutable QSet<QUrl> m_wanted;
    QSet<QUrl> m_failed;
    mutable QCache<QUrl, QPixmap> m_rounds{256};
    mutable RowShapes<Shape> m_shapes{true};
};

// The menu a card's "more" button opens: "Edit" and a red "Delete", named name, name + "Edit"
// and name + "Delete", shown at at (popped up, never run modally). Without onEdit the menu
// holds "Delete" alone. With endAtPoint the menu's right edge stands at at (a menu under a
// button at the end of a row).
void popupEditDeleteMenu(QWidget *parent, const QString &name, QPoint at, std::function<void()> onEdit,
                         std::function<void()> onDelete, bool endAtPoint = false);

class ActionCardView : public CardListView
{
    Q_OBJECT
public:
    ActionCardView(ActionCardDelegate::Reader reader, QWidget *parent = nullptr);

    ActionCardDelegate *cardDelegate() const { return m_delegate; }
    // The cards of the records whose action rows runs are painted busy (see the delegate's).
    void paintBusyRows(RowRoutine *rows, std::function<QString(const Json &record)> keyOf);
    // The menu button of a row, in viewport coordinates (empty for a row out of range).
    QRect menuButtonRect(int row) const;
    // The inline edit button of a row (its delete button is menuButtonRect).
    QRect editButtonRect(int row) const;
    // The action button of a row (ActionCard::actionIcon), empty when its card has none.
    QRect actionButtonRect(int row) const;

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    ActionCardDelegate *m_delegate;
};

} // namespace qb
