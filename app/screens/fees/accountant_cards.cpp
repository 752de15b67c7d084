/*
 * Draws accounting records as cards in a list view, turns mouse events on the drawn parts into
 * signals, and provides an error card, a status menu and an expense detail dialog to go with them.
 * The card's buttons are painted, not widgets: layout() computes the rectangles from the record
 * and the row, and painting, hit testing and tooltips all use it, so a part reacts exactly where
 * it is drawn. Widths that do not depend on the record are measured once in the delegate's
 * constructor. The delegate also holds the hovered row and part, which mouse moves set and the
 * list clears when the mouse leaves. The list computes its fitted height from a fixed row height,
 * so a card may not grow with its content.
 */
#include "screens/fees/accountant_cards.h"

#include "core/app_theme.h"
#include "core/async.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "screens/fees/finance_pdf.h"
#include "widgets/elided_label.h"
#include "widgets/form_fields.h"
#include "widgets/icon_tile.h"
#include "widgets/record_list_model.h"
#include "widgets/list_rows.h"

#include <QAbstractItemView>
#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolTip>
#include <QVBoxLayout>

namespace qb {

namespace {

// layout() takes half of this off the top and half off the bottom of each row, so two neighbouring
// cards lie 10 pixels apart.
constexpr int kGap = 10;        // between cards
constexpr int kPad = 16;        // inside a card, left and right
constexpr int kIcon = 42;
constexpr int kIconGlyph = 20;
constexpr int kButtonHeight = 34;
constexpr int kButtonPad = 12;  // inside a button, left and right
constexpr int kButtonGlyph = 16;
constexpr int kTagHeight = 24;
constexpr int kTagPad = 10;
constexpr int kSpace = 8;       // between the parts of the right-hand side
constexpr int kTextGap = 12;    // around the texts
constexpr int kLeastTitle = 160; // narrower titles turn the buttons into icons
constexpr int kDetailLabel = 110;
constexpr int kDetailWidth = 460;

// The same two strings are measured, painted and shown as tooltips, so the measured widths fit
// what is drawn.
const QString kDownloadText = QStringLiteral("Download PDF");
const QString kPrintText = QStringLiteral("Print / Open PDF");

struct Fonts
{
    QFont title = Type::rowTitle.font();
    QFont subtitle = Type::small.font();
    QFont amount = Type::titleMedium.font();
    QFont tag = Type::chip.font();
    QFont button = Type::smallStrong.font();
};

// The fonts are made on the first call, not at program start, and then kept for the life of the
// process. A later change to the Type fonts would not reach the cards.
const Fonts &fonts()
{
    static const Fonts f;
    return f;
}

int textWidth(const QFont &font, const QString &text)
{
    return QFontMetrics(font).horizontalAdvance(text);
}

// A compact button is a square of kButtonHeight. Otherwise a text 90 pixels wide gives 2 * 12 + 16
// + 6 + 90 = 136, where 6 is the space between glyph and text. paint() places the text by the same
// sum, so the two must change together.
int buttonWidth(const QString &text, bool compact)
{
    return compact ? kButtonHeight : kButtonPad * 2 + kButtonGlyph + 6 + textWidth(fonts().button, text);
}

} // namespace

// ---- the card ----------------------------------------------------------------------------------

struct AccountRecordCard::Layout
{
    // Rectangles start out null. The menu, tag and subtitle stay null when the card does not show
    // them, and users of the layout test for that with isEmpty().
    QRect card, icon, title, subtitle, amount, tag, download, print, menu;
    bool compact = false;
    QString amountText;
    QString tagText;
};

AccountRecordCard::AccountRecordCard(accountant::ToolKind kind, QObject *parent) : QStyledItemDelegate(parent), m_kind(std::move(kind))
{
    // The texts every card measures the same, measured once for the list.
    for (const bool compact : {false, true}) {
        // The index is the compact flag: false holds the width with text, true the width of the
        // icon alone.
        m_measures.download[compact] = buttonWidth(kDownloadText, compact);
        m_measures.print[compact] = buttonWidth(kPrintText, compact);
    }
    // These codes set the width of the tag column for kinds with a menu. A label that is wider
    // than all of them widens the column on its own card only, and so moves that card's amount out
    // of line.
    for (const char *known : {"A", "R", "P", "X", "M", "I", "U"})
        m_measures.widestTag = std::max(m_measures.widestTag, textWidth(fonts().tag, accountant::statusLabel(QString::fromLatin1(known))) + 2 * kTagPad);
    // This sample only helps to decide whether the button texts fit. The amount's real width is
    // measured for each card.
    m_measures.amountRoom = textWidth(fonts().amount, QStringLiteral("Rs 0000000"));
}

// Both must agree: the list has status actions turned on, and the record itself offers a menu.
// layout() reserves the column by the kind alone, so a record without a menu leaves the place
// empty.
bool AccountRecordCard::hasStatusMenu(const Json &record) const
{
    return m_statusActions && accountant::offersStatusMenu(m_kind, record);
}

// Places the parts from right to left: menu, print, download, tag and amount. The title and
// subtitle get whatever is left beside the icon. The variable right is the first pixel past the
// free space, so a part of width w starts at right - w.
AccountRecordCard::Layout AccountRecordCard::layout(const Json &record, const QRect &row) const
{
    Layout l;
    // A row 80 pixels high gives a card 70 pixels high.
    l.card = row.adjusted(0, kGap / 2, 0, -kGap / 2);
    const int middle = l.card.center().y();
    const auto centred = [middle](int left, int width, int height) { return QRect(left, middle - height / 2, width, height); };

    l.amountText = accountant::money(accountant::cardAmount(record));
    const QString code = accountant::statusCode(record);
    // A record without a status code has no tag, though its column may still be reserved.
    l.tagText = code.isEmpty() ? QString() : accountant::statusLabel(code);

    // The right-hand side keeps its columns from card to card: the menu's place is kept where
    // the kind has a menu, and the tag's place is as wide as the widest label of a code.
    const bool menuColumn = m_statusActions && !m_kind.menu.isEmpty();
    int tagColumn = l.tagText.isEmpty() ? 0 : textWidth(fonts().tag, l.tagText) + 2 * kTagPad;
    // A kind without a menu reserves just the tag's own width, and nothing when there is no tag.
    if (!m_kind.menu.isEmpty())
        tagColumn = std::max(tagColumn, m_measures.widestTag);
    // Whether the buttons show their texts depends on the card's width only, so every card of
    // a list looks the same.
    int wide = m_measures.download[false] + kSpace + m_measures.print[false];
    if (menuColumn)
        wide += kSpace + kButtonHeight;
    if (tagColumn > 0)
        wide += kTextGap + tagColumn;
    wide += kTextGap + m_measures.amountRoom;
    // For a card 900 wide, inner is 900 - 32 - 42 - 12 = 814. If the right-hand side needs 700,
    // only 114 are left for the title, less than 160, and the buttons turn into icons; if it needs
    // 600, 214 are left and the texts stay.
    const int inner = l.card.width() - 2 * kPad - kIcon - kTextGap;
    l.compact = inner - wide < kLeastTitle;

    // QRect::right() is the last pixel inside the rectangle, hence the + 1. A card from 0 with
    // width 900 has right() 899, which makes the free space end at 884.
    int right = l.card.right() - kPad + 1;
    if (menuColumn) {
        if (hasStatusMenu(record))
            l.menu = centred(right - kButtonHeight, kButtonHeight, kButtonHeight);
        right -= kButtonHeight + kSpace;
    }
    const int printWidth = m_measures.print[l.compact];
    l.print = centred(right - printWidth, printWidth, kButtonHeight);
    right = l.print.left() - kSpace;
    const int downloadWidth = m_measures.download[l.compact];
    l.download = centred(right - downloadWidth, downloadWidth, kButtonHeight);
    right = l.download.left() - kTextGap;
    if (tagColumn > 0) {
        // The tag starts at the left edge of its column and keeps its own width, so a short label
        // leaves room on its right.
        if (!l.tagText.isEmpty())
            l.tag = centred(right - tagColumn, textWidth(fonts().tag, l.tagText) + 2 * kTagPad, kTagHeight);
        right -= tagColumn + kTextGap;
    }
    // A long amount takes its room from the title, not from the buttons or the tag.
    const int amountWidth = textWidth(fonts().amount, l.amountText);
    l.amount = centred(right - amountWidth, amountWidth, QFontMetrics(fonts().amount).height());
    right = l.amount.left() - kTextGap;

    l.icon = centred(l.card.left() + kPad, kIcon, kIcon);
    const int textLeft = l.icon.right() + 1 + kTextGap;
    // On a narrow card the right-hand side can reach past the start of the text. The width is then
    // 0 instead of negative.
    const int width = std::max(0, right - textLeft);
    const QFontMetrics titleMetrics(fonts().title);
    const QFontMetrics subtitleMetrics(fonts().subtitle);
    if (accountant::cardSubtitle(record).isEmpty()) {
        l.title = centred(textLeft, width, titleMetrics.height());
    } else {
        // The 3 is the space between the two lines. bottom() is the last pixel of the title, so +
        // 4 below leaves the same 3 free: a title from 10 with height 20 ends at 29, and the
        // subtitle starts at 33.
        const int both = titleMetrics.height() + 3 + subtitleMetrics.height();
        l.title = QRect(textLeft, middle - both / 2, width, titleMetrics.height());
        l.subtitle = QRect(textLeft, l.title.bottom() + 4, width, subtitleMetrics.height());
    }
    return l;
}

// Gives a null rectangle for Part::none, and for the menu when the record does not offer one.
QRect AccountRecordCard::partRect(const Json &record, const QRect &row, Part part) const
{
    const Layout l = layout(record, row);
    switch (part) {
    case Part::card: return l.card;
    case Part::download: return l.download;
    case Part::print: return l.print;
    case Part::menu: return l.menu;
    case Part::none: break;
    }
    return {};
}

// The buttons lie inside the card, so they are tested before it; otherwise every hit would be
// reported as the card. The gap between two cards gives Part::none.
AccountRecordCard::Part AccountRecordCard::partAt(const Json &record, const QRect &row, const QPoint &point) const
{
    const Layout l = layout(record, row);
    if (l.download.contains(point))
        return Part::download;
    if (l.print.contains(point))
        return Part::print;
    if (!l.menu.isEmpty() && l.menu.contains(point))
        return Part::menu;
    if (l.card.contains(point))
        return Part::card;
    return Part::none;
}

// Only resets the state. The caller has to repaint the viewport to make the highlight disappear.
void AccountRecordCard::clearHover()
{
    m_hoverRow = -1;
    m_hoverPart = Part::none;
}

// The height is the same for every index. The list's uniform item sizes and its height calculation
// both depend on that.
QSize AccountRecordCard::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return spanningRow(kRowHeight);
}

void AccountRecordCard::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const Json &record = RecordListModel::recordAt(index);
    const Layout l = layout(record, option.rect);
    const bool dark = processDarkFlag();
    const bool hoveredRow = m_hoverRow == index.row();
    const Fonts &f = fonts();

    // The view paints many rows with one painter, so the pen, brush, font and render hint are put
    // back at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    // The card, with a light shadow under it.
    painter->setPen(Qt::NoPen);
    // The shadow is the card's shape moved down by 2 pixels. It is drawn first, so the card covers
    // all of it but the lower edge.
    painter->setBrush(withOpacity(Palette::shadow.pick(dark), 0.05));
    painter->drawRoundedRect(QRectF(l.card).translated(0, 2), Corner::card, Corner::card);
    // editorEvent() uses the same test, so the border lights up only on cards where a click asks
    // for the details.
    const bool tappable = m_kind.kind == QLatin1String("expenses");
    const QColor border = tappable && hoveredRow && m_hoverPart == Part::card ? Palette::brand.pick(dark) : Palette::outline.pick(dark);
    painter->setPen(QPen(border, 1));
    painter->setBrush(Palette::card.pick(dark));
    // A pen 1 pixel wide is centred on its path. Moving the path in by half a pixel keeps the line
    // inside the card and on whole pixels.
    painter->drawRoundedRect(QRectF(l.card).adjusted(0.5, 0.5, -0.5, -0.5), Corner::card, Corner::card);

    // The icon on its tinted square.
    painter->setPen(Qt::NoPen);
    painter->setBrush(Palette::iconSquare.pick(dark));
    painter->drawRoundedRect(l.icon, Corner::field, Corner::field);
    painter->drawPixmap(l.icon.left() + (kIcon - kIconGlyph) / 2, l.icon.top() + (kIcon - kIconGlyph) / 2,
                        icons::pixmapByName(m_kind.icon, Palette::brand.pick(dark), kIconGlyph));

    // Title and subtitle, one line each.
    painter->setFont(f.title);
    painter->setPen(Palette::primaryText.pick(dark));
    painter->drawText(l.title, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(f.title).elidedText(accountant::cardTitle(record), Qt::ElideRight, l.title.width()));
    if (!l.subtitle.isEmpty()) {
        painter->setFont(f.subtitle);
        painter->setPen(Palette::secondaryText.pick(dark));
        painter->drawText(l.subtitle, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(f.subtitle).elidedText(accountant::cardSubtitle(record), Qt::ElideRight, l.subtitle.width()));
    }

    // The amount and the status tag.
    painter->setFont(f.amount);
    painter->setPen(Palette::primaryText.pick(dark));
    painter->drawText(l.amount, Qt::AlignRight | Qt::AlignVCenter, l.amountText);
    if (!l.tag.isEmpty()) {
        const QColor color = accountant::statusColor(accountant::statusCode(record));
        painter->setPen(Qt::NoPen);
        painter->setBrush(withOpacity(color, 0.12));
        // A radius of half the height rounds the ends fully.
        painter->drawRoundedRect(l.tag, kTagHeight / 2.0, kTagHeight / 2.0);
        painter->setFont(f.tag);
        painter->setPen(color);
        painter->drawText(l.tag, Qt::AlignCenter, l.tagText);
    }

    // The buttons.
    const auto button = [&](const QRect &rect, Part part, const QString &glyph, const QString &text) {
        const bool hovered = hoveredRow && m_hoverPart == part;
        const QColor ink = Palette::brand.pick(dark);
        painter->setPen(QPen(hovered ? ink : Palette::outline.pick(dark), 1));
        painter->setBrush(hovered ? withOpacity(ink, 0.08) : QColor(Qt::transparent));
        painter->drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), Corner::button, Corner::button);
        const int glyphTop = rect.top() + (rect.height() - kButtonGlyph) / 2;
        if (text.isEmpty()) {
            painter->drawPixmap(rect.left() + (rect.width() - kButtonGlyph) / 2, glyphTop, icons::pixmapByName(glyph, ink, kButtonGlyph));
            return;
        }
        painter->drawPixmap(rect.left() + kButtonPad, glyphTop, icons::pixmapByName(glyph, ink, kButtonGlyph));
        painter->setFont(f.button);
        painter->setPen(ink);
        // The text starts 12 + 16 + 6 = 34 pixels from the left edge. The right inset is 10
        // instead of 12, which gives the text 2 pixels more than its measured width.
        painter->drawText(rect.adjusted(kButtonPad + kButtonGlyph + 6, 0, -kButtonPad + 2, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
    };
    button(l.download, Part::download, QStringLiteral("download"), l.compact ? QString() : kDownloadText);
    button(l.print, Part::print, QStringLiteral("printer"), l.compact ? QString() : kPrintText);
    if (!l.menu.isEmpty())
        button(l.menu, Part::menu, QStringLiteral("more-vertical"), QString());

    // The ring is drawn only when the focus was moved with the keyboard, not after a mouse click.
    if (option.state & QStyle::State_HasFocus && option.state & QStyle::State_KeyboardFocusChange) {
        painter->setPen(QPen(Palette::brand.pick(dark), 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(l.card).adjusted(1, 1, -1, -1), Corner::card, Corner::card);
    }
    painter->restore();
}

// Follows the hover and turns a left release on a part into a signal. Returning true marks the
// event as handled, and false leaves it to the view.
bool AccountRecordCard::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                    const QModelIndex &index)
{
    // The cast to QMouseEvent below is valid only because every other event type has left here.
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove
        && type != QEvent::MouseButtonDblClick)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto *mouse = static_cast<QMouseEvent *>(event);
    const Json &record = RecordListModel::recordAt(index);
    const Part part = partAt(record, option.rect, mouse->position().toPoint());
    const bool tappable = m_kind.kind == QLatin1String("expenses");
    const bool active = part == Part::download || part == Part::print || part == Part::menu || (part == Part::card && tappable);

    if (type == QEvent::MouseMove) {
        // Moves within the same part cause no repaint. When the part changes, the whole viewport
        // is updated, because the old row has to lose its highlight as well as the new one gaining
        // it.
        if (m_hoverRow != index.row() || m_hoverPart != part) {
            m_hoverRow = index.row();
            m_hoverPart = part;
            if (auto *view = qobject_cast<QAbstractItemView *>(parent()))
                view->viewport()->update();
        }
        return false;
    }
    if (mouse->button() != Qt::LeftButton)
        return false;
    // A press or double click on an active part is taken without a signal; the action follows on
    // the release.
    if (type != QEvent::MouseButtonRelease)
        return active;
    switch (part) {
    // The flag tells the two buttons apart: false for download, true for print.
    case Part::download: emit pdfRequested(index.row(), false); return true;
    case Part::print: emit pdfRequested(index.row(), true); return true;
    case Part::menu: {
        const QRect menu = partRect(record, option.rect, Part::menu);
        // The rectangle is in viewport coordinates, but a menu is placed in global ones, so the
        // corner is mapped through the view.
        QPoint at = menu.bottomLeft();
        if (auto *view = qobject_cast<QAbstractItemView *>(parent()))
            at = view->viewport()->mapToGlobal(at);
        emit statusMenuRequested(index.row(), at);
        return true;
    }
    case Part::card:
        if (tappable)
            emit detailRequested(index.row());
        // On the other kinds a click on the card does nothing and is left to the view.
        return tappable;
    case Part::none: break;
    }
    return false;
}

// Names the button under the mouse, which matters most when the buttons show only icons. Anywhere
// else the base class decides.
bool AccountRecordCard::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                  const QModelIndex &index)
{
    if (event->type() == QEvent::ToolTip) {
        const Json &record = RecordListModel::recordAt(index);
        const Layout l = layout(record, option.rect);
        QString tip;
        const QPoint at = event->pos();
        if (l.download.contains(at))
            tip = kDownloadText;
        else if (l.print.contains(at))
            tip = kPrintText;
        else if (!l.menu.isEmpty() && l.menu.contains(at))
            tip = QStringLiteral("Change status");
        if (!tip.isEmpty()) {
            QToolTip::showText(event->globalPos(), tip, view);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

// ---- the list ----------------------------------------------------------------------------------

AccountRecordList::AccountRecordList(const accountant::ToolKind &kind, RecordListModel *model, QWidget *parent)
    : QListView(parent), m_model(model), m_card(new AccountRecordCard(kind, this))
{
    setObjectName(QStringLiteral("accountRecordList"));
    setProperty("cards", true);
    // setItemDelegate() does not take ownership. The delegate is a child of this list, and it
    // finds the view to repaint through that same parent.
    setItemDelegate(m_card);
    setModel(model);
    // The view may measure one row and use that size for all, which holds because sizeHint()
    // ignores the index.
    setUniformItemSizes(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFrameShape(QFrame::NoFrame);
    // Without tracking, moves arrive only while a button is held, and the hover highlight would
    // not follow the mouse.
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    // These four signals cover the changes in row count that need a new height. fit() does nothing
    // while fitting is off.
    connect(model, &QAbstractItemModel::modelReset, this, &AccountRecordList::fit);
    connect(model, &QAbstractItemModel::layoutChanged, this, &AccountRecordList::fit);
    connect(model, &QAbstractItemModel::rowsInserted, this, &AccountRecordList::fit);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &AccountRecordList::fit);
}

// With fitting on, the list is as tall as all its rows and has no scroll bar of its own, so
// whatever surrounds it has to scroll.
void AccountRecordList::setFitToContents(bool fit)
{
    m_fit = fit;
    setVerticalScrollBarPolicy(fit ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Expanding, fit ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    // The parameter hides the method of the same name, hence this->.
    this->fit();
}

void AccountRecordList::fit()
{
    if (!m_fit)
        return;
    // sizeHint() uses the same formula, so a change here has to be made there too. With no frame,
    // frameWidth() adds nothing.
    setFixedHeight(m_model->rowCount() * AccountRecordCard::kRowHeight + 2 * frameWidth());
    updateGeometry();
}

// The room is a margin outside the viewport, so it stays free at the bottom while the rows scroll.
void AccountRecordList::setBottomRoom(int pixels)
{
    setViewportMargins(0, 0, 0, pixels);
}

QSize AccountRecordList::sizeHint() const
{
    if (!m_fit)
        return QListView::sizeHint();
    return {QListView::sizeHint().width(), m_model->rowCount() * AccountRecordCard::kRowHeight + 2 * frameWidth()};
}

QSize AccountRecordList::minimumSizeHint() const
{
    // When fitted, the minimum equals the full height, so a layout cannot squeeze rows out of
    // sight.
    return m_fit ? sizeHint() : QListView::minimumSizeHint();
}

// Gives the centre of a part in viewport coordinates, or a null point when the row does not exist
// or the card lacks that part.
QPoint AccountRecordList::partPoint(int row, AccountRecordCard::Part part) const
{
    const QModelIndex index = m_model->index(row, 0);
    if (!index.isValid())
        return {};
    const QRect rect = m_card->partRect(m_model->record(row), visualRect(index), part);
    return rect.isEmpty() ? QPoint() : rect.center();
}

// No move event arrives once the mouse is outside, so without this the last hovered part would
// stay highlighted.
void AccountRecordList::leaveEvent(QEvent *event)
{
    QListView::leaveEvent(event);
    m_card->clearHover();
    viewport()->update();
}

// ---- the error card ----------------------------------------------------------------------------

ErrorCard::ErrorCard(const QString &message, std::function<void()> retry, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("errorCard"));
    setProperty("card", true);
    // The card may shrink but not grow past its size hint in height, so a tall page does not
    // stretch it.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(18, 16, 18, 16);
    row->setSpacing(14);
    auto *icon = new IconTile(QStringLiteral("alert-circle"), 40, Corner::field, 20, PaletteColor{0x1FEF4444, 0x33EF4444},
                              Palette::error, this);
    icon->setObjectName(QStringLiteral("errorCardIcon"));
    row->addWidget(icon, 0, Qt::AlignVCenter);
    m_message = new ElidedLabel(message, this);
    m_message->setObjectName(QStringLiteral("errorCardMessage"));
    // A longer message is cut off after three lines, which keeps the card's height bounded.
    m_message->setMaxLines(3);
    m_message->setFont(Type::bodyMedium.font());
    row->addWidget(m_message, 1, Qt::AlignVCenter);
    auto *retryButton = new QPushButton(QStringLiteral("Retry"), this);
    retryButton->setObjectName(QStringLiteral("errorCardRetry"));
    retryButton->setProperty("variant", QStringLiteral("outlined"));
    retryButton->setCursor(Qt::PointingHandCursor);
    connect(retryButton, &QPushButton::clicked, this, [retry = std::move(retry)] {
        // Calling an empty std::function throws, so a card without a retry action ignores the
        // click.
        if (retry)
            retry();
    });
    row->addWidget(retryButton, 0, Qt::AlignVCenter);
}

void ErrorCard::setMessage(const QString &message)
{
    m_message->setText(message);
}

QString ErrorCard::message() const
{
    return m_message->text();
}

// ---- the status menu ---------------------------------------------------------------------------

QMenu *popupStatusMenu(QWidget *parent, const accountant::ToolKind &kind, QPoint globalPosition, std::function<void(const QString &code)> choose)
{
    // Shows the menu without waiting: popup() returns at once and the choice arrives later through
    // choose. The menu deletes itself when it closes, so the returned pointer must not be used
    // after that.
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("statusMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const accountant::StatusItem &item : kind.menu) {
        QAction *action = menu->addAction(item.text);
        action->setObjectName(QStringLiteral("statusItem_") + item.code);
        // item refers into kind.menu, which may be gone when the user picks an entry, so the
        // handler keeps its own copy of the code.
        const QString code = item.code;
        QObject::connect(action, &QAction::triggered, menu, [choose, code] { choose(code); });
    }
    menu->popup(globalPosition);
    return menu;
}

// ---- the expense detail dialog ---------------------------------------------------------------

ExpenseDetailDialog::ExpenseDetailDialog(Json record, const AuthProvider *auth, QWidget *parent)
    : QFrame(parent), m_record(std::move(record)), m_auth(auth)
{
    setObjectName(QStringLiteral("expenseDetailDialog"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(14);

    auto *title = new QLabel(accountant::expenseDetailTitle(m_record), this);
    title->setObjectName(QStringLiteral("detailTitle"));
    title->setWordWrap(true);
    setTextStyle(title, Type::dialogTitle);
    column->addWidget(title);

    // Created without a parent; scroll->setWidget() below takes ownership.
    auto *lines = new QWidget;
    lines->setObjectName(QStringLiteral("detailLines"));
    auto *linesColumn = new QVBoxLayout(lines);
    linesColumn->setContentsMargins(0, 0, 0, 0);
    linesColumn->setSpacing(10);
    for (const accountant::DetailLine &line : accountant::expenseDetailLines(m_record)) {
        auto *row = new QHBoxLayout;
        row->setSpacing(0);
        auto *label = new QLabel(line.label, lines);
        label->setObjectName(QStringLiteral("detailLabel"));
        label->setProperty("secondary", true);
        // Each line has its own layout, so only this fixed width makes the values start at the
        // same place.
        label->setFixedWidth(kDetailLabel);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setTextStyle(label, Type::bodyMedium);
        auto *value = new QLabel(line.value, lines);
        value->setObjectName(QStringLiteral("detailValue_") + line.label);
        value->setWordWrap(true);
        // Lets the user select a value and copy it.
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        setTextStyle(value, Type::bodyEmphasis);
        row->addWidget(label, 0, Qt::AlignTop);
        row->addWidget(value, 1);
        linesColumn->addLayout(row);
    }
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("detailScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(lines);
    scroll->setFixedWidth(kDetailWidth);
    // The hint is read after all lines were added. Lines needing 200 pixels get 200, while lines
    // needing 900 get a minimum of 360 and scroll beyond the height given.
    scroll->setMinimumHeight(std::min(lines->sizeHint().height(), 360));
    // Both fills are turned off so that the dialog's own background shows through. This must
    // follow setWidget(), which turns the fill on for the widget it receives.
    scroll->viewport()->setAutoFillBackground(false);
    lines->setAutoFillBackground(false);
    column->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    // Buttons appear from left to right in the order of the calls, pushed to the right edge by the
    // stretch before them.
    const auto addButton = [this, buttons](const QString &text, const QString &name, const QString &variant) {
        auto *button = new QPushButton(text, this);
        button->setObjectName(name);
        button->setProperty("variant", variant);
        button->setCursor(Qt::PointingHandCursor);
        buttons->addWidget(button);
        return button;
    };
    connect(addButton(QStringLiteral("Download"), QStringLiteral("detailDownload"), QStringLiteral("text")), &QPushButton::clicked,
            this, [this] { writeBill(false); });
    connect(addButton(QStringLiteral("Print/Open"), QStringLiteral("detailPrint"), QStringLiteral("text")), &QPushButton::clicked,
            this, [this] { writeBill(true); });
    // The handle is looked up at the click, because the dialog is not yet on the overlay while its
    // constructor runs.
    connect(addButton(QStringLiteral("Close"), QStringLiteral("detailClose"), QStringLiteral("outlined")), &QPushButton::clicked,
            this, [this] { Overlay::handleOf(this).close(); });
    column->addLayout(buttons);
}

QPointer<ExpenseDetailDialog> ExpenseDetailDialog::open(Json record, const AuthProvider *auth)
{
    Navigator *navigator = Navigator::instance();
    // Checked before the dialog is created, so no dialog is left without an owner when there is no
    // overlay to show it.
    if (!navigator || !navigator->overlay())
        return nullptr;
    auto *dialog = new ExpenseDetailDialog(std::move(record), auth);
    // The 48 is the column's left and right margin of 24 each: 460 + 48 = 508 lets the scroll area
    // keep its fixed width.
    navigator->overlay()->openDialog(dialog, ModalOptions{.objectName = QStringLiteral("expenseDetailScrim"), .maxWidth = kDetailWidth + 48});
    return dialog;
}

// Both bill buttons end here and differ only in the flag. The title is that of the expenses kind,
// whatever list opened the dialog, and the click handler does not wait for the file.
void ExpenseDetailDialog::writeBill(bool openAfterSave)
{
    launch(FinancePdf::saveRecord(this, m_auth, m_record, accountant::toolKind(QStringLiteral("expenses")).recordPdfTitle, openAfterSave),
           QStringLiteral("expense bill"));
}

} // namespace qb
