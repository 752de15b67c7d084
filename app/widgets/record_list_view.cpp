/*
 * Draws each row of a record list as one rounded card, straight from the model's roles. sizeHint
 * and paint walk the same layout from top to bottom: a title line, an optional line for subtitle
 * and badge, an optional line of chips. Both take the optional lines from CardPartsRole, so a
 * height changed in one has to change in the other. They share one set of fonts and metrics. The
 * view switches on the hover and row settings the painting relies on, and the button below the
 * list follows its pager by signals.
 */
#include "widgets/record_list_view.h"

#include "core/app_theme.h"
#include "widgets/record_list_model.h"
#include "widgets/list_rows.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace qb {

namespace {

constexpr int kGap = 8;          // between cards
constexpr int kPadH = 16;        // inside a card, left and right
constexpr int kPadV = 12;        // inside a card, top and bottom
constexpr int kLineGap = 4;      // between title and subtitle
constexpr int kChipGap = 8;      // above the chips, and between them
constexpr int kChipPadH = 10;
constexpr int kChipPadV = 3;
constexpr int kBadgePadH = 7;
constexpr int kSideGap = 12;     // between the texts and the trailing column

struct Fonts
{
    QFont title, subtitle, chip, trailing, badge;
    // Declared after the fonts because members are initialised in order of declaration, and each
    // metrics object is built from its font.
    QFontMetrics titleM, subtitleM, chipM, badgeM;

    Fonts()
        : title(Type::rowTitle.font()), subtitle(Type::small.font()), chip(Type::caption.font()),
          trailing(Type::smallStrong.font()), badge(Type::badge.font()), titleM(title), subtitleM(subtitle), chipM(chip),
          badgeM(badge)
    {
    }
};

// The fonts follow the application font, which is set once at start.
const Fonts &fonts()
{
    // Built at the first call and kept until exit, so that call has to come after the application
    // font is set.
    static Fonts f;
    return f;
}

int chipHeight()
{
    return fonts().chipM.height() + 2 * kChipPadV;
}

} // namespace

RecordCardDelegate::RecordCardDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

RecordCardDelegate::TrailingText RecordCardDelegate::trailingText(const QString &text, const QFont &font, int innerWidth)
{
    if (text.isEmpty())
        return {};
    // The exact advance, rounded up: the whole-pixel advance of QFontMetrics may round a text
    // down below its own width, and the text would then be cut although it fits.
    const QFontMetricsF metrics(font);
    // With an innerWidth of 300 the room is 100: a text 80.2 wide gets a column of 81 and stays
    // whole, one 140 wide gets 100 and is cut. The lower bound of 0 covers a row narrower than its
    // padding.
    const int room = std::max(0, innerWidth / 3);
    const int width = std::min(int(std::ceil(metrics.horizontalAdvance(text))), room);
    return {width, metrics.elidedText(text, Qt::ElideRight, width)};
}

QRect RecordCardDelegate::cardRect(const QRect &row)
{
    // Half the gap goes above the card and half below, so two neighbours stand kGap apart: a row
    // 80 high holds a card 72 high.
    return row.adjusted(0, kGap / 2, 0, -kGap / 2);
}

QSize RecordCardDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    // The height depends on the flags and the fonts alone, since texts are cut to one line and
    // never wrapped. With a title 20 high, a subtitle 16 and a badge 12, it is 12 + 20 + 4 + 16 +
    // 12 + 8 = 72.
    const int parts = index.data(RecordListModel::CardPartsRole).toInt();
    const Fonts &f = fonts();
    int height = kPadV + f.titleM.height();
    if (parts & (RecordListModel::HasSubtitle | RecordListModel::HasBadge))
        height += kLineGap + std::max(f.subtitleM.height(), f.badgeM.height() + 4);
    if (parts & RecordListModel::HasChips)
        height += kChipGap + chipHeight();
    height += kPadV + kGap;
    return spanningRow(height);
}

void RecordCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const Fonts &f = fonts();
    const QRect card = cardRect(option.rect);
    const bool hovered = option.state & QStyle::State_MouseOver;
    const bool selected = option.state & QStyle::State_Selected;

    // The view paints its rows with one painter, so pen, brush, font and render hint must not leak
    // into the next row.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QColor border = Palette::outline.pick();
    if (selected || hovered)
        border = Palette::brand.pick();
    painter->setPen(QPen(border, 1));
    QColor ground = Palette::card.pick();
    if (selected) {
        QColor tint = Palette::brand.pick();
        tint.setAlphaF(0.08);
        // The tint is nearly transparent. Without the opaque card ground beneath it, the page's
        // background would show through a selected card.
        painter->setBrush(ground);
        painter->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), Corner::field, Corner::field);
        ground = tint;
    }
    painter->setBrush(ground);
    // The half-pixel inset puts the centre of the one-pixel outline on pixel centres, which keeps
    // the straight edges sharp and inside the card.
    painter->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), Corner::field, Corner::field);

    const QRect inner = card.adjusted(kPadH, kPadV, -kPadH, -kPadV);
    const QString trailing = index.data(RecordListModel::TrailingRole).toString();
    const QString badge = index.data(RecordListModel::BadgeRole).toString();

    // The trailing column: the trailing text at the top, the badge under it.
    const TrailingText shown = trailingText(trailing, f.trailing, inner.width());
    int side = shown.width;
    const int badgeWidth = badge.isEmpty() ? 0 : f.badgeM.horizontalAdvance(badge) + 2 * kBadgePadH;
    side = std::max(side, badgeWidth);
    // Title and subtitle both end before the side column. An inner width of 300 with a trailing
    // text of 80 and a badge of 54 leaves 300 - 80 - 12 = 208; with neither, the texts get all
    // 300.
    const int textWidth = inner.width() - (side > 0 ? side + kSideGap : 0);

    int y = inner.top();
    painter->setFont(f.title);
    painter->setPen(Palette::primaryText.pick());
    const QString title = index.data(RecordListModel::TitleRole).toString();
    painter->drawText(QRect(inner.left(), y, textWidth, f.titleM.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      f.titleM.elidedText(title, Qt::ElideRight, textWidth));
    if (!trailing.isEmpty()) {
        painter->setFont(f.trailing);
        painter->setPen(Palette::secondaryText.pick());
        // QRect::right() is the last pixel inside, hence the + 1 here and for the badge: with
        // right() at 315 and a side of 80, the column runs from 236 to 315.
        painter->drawText(QRect(inner.right() - side + 1, y, side, f.titleM.height()), Qt::AlignRight | Qt::AlignVCenter,
                          shown.text);
    }
    y += f.titleM.height();

    const int parts = index.data(RecordListModel::CardPartsRole).toInt();
    // The flags reserve the line and the texts are tested separately, so an empty subtitle leaves
    // its place blank and the chips stay where sizeHint counted them.
    if (parts & (RecordListModel::HasSubtitle | RecordListModel::HasBadge)) {
        y += kLineGap;
        const int lineHeight = std::max(f.subtitleM.height(), f.badgeM.height() + 4);
        const QString subtitle = index.data(RecordListModel::SubtitleRole).toString();
        if (!subtitle.isEmpty()) {
            painter->setFont(f.subtitle);
            painter->setPen(Palette::secondaryText.pick());
            painter->drawText(QRect(inner.left(), y, textWidth, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                              f.subtitleM.elidedText(subtitle, Qt::ElideRight, textWidth));
        }
        if (!badge.isEmpty()) {
            const QRect pill(inner.right() - badgeWidth + 1, y + (lineHeight - f.badgeM.height() - 4) / 2, badgeWidth,
                             f.badgeM.height() + 4);
            painter->setPen(Qt::NoPen);
            painter->setBrush(Palette::accent.pick());
            painter->drawRoundedRect(pill, pill.height() / 2.0, pill.height() / 2.0);
            painter->setFont(f.badge);
            painter->setPen(Palette::onFill.pick());
            painter->drawText(pill, Qt::AlignCenter, badge);
        }
        y += lineHeight;
    }

    if (parts & RecordListModel::HasChips) {
        y += kChipGap;
        const QStringList chips = index.data(RecordListModel::ChipsRole).toStringList();
        int x = inner.left();
        painter->setFont(f.chip);
        for (const QString &chip : chips) {
            const int room = inner.right() + 1 - x;
            // Stops once not even an ellipsis fits between the paddings; the remaining chips are
            // left out. A chip cut to fill the room pushes x past the edge, so the next pass ends
            // here.
            if (room < 2 * kChipPadH + f.chipM.horizontalAdvance(QStringLiteral("…")))
                break;
            const QString text = f.chipM.elidedText(chip, Qt::ElideRight, room - 2 * kChipPadH);
            const QRect pill(x, y, f.chipM.horizontalAdvance(text) + 2 * kChipPadH, chipHeight());
            painter->setPen(QPen(Palette::outline.pick(), 1));
            painter->setBrush(Palette::fieldFill.pick());
            painter->drawRoundedRect(QRectF(pill).adjusted(0.5, 0.5, -0.5, -0.5), Corner::chip, Corner::chip);
            painter->setPen(Palette::primaryText.pick());
            painter->drawText(pill, Qt::AlignCenter, text);
            x = pill.right() + 1 + kChipGap;
        }
    }

    // The ring needs both flags, so a row focused by a mouse click goes without it. It is drawn
    // last to lie over the outline.
    if (option.state & QStyle::State_HasFocus && option.state & QStyle::State_KeyboardFocusChange) {
        painter->setPen(QPen(Palette::brand.pick(), 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(card).adjusted(1, 1, -1, -1), Corner::field, Corner::field);
    }
    painter->restore();
}

// ---- RecordListView ----------------------------------------------------------------------------

RecordListView::RecordListView(QWidget *parent) : QListView(parent), m_delegate(new RecordCardDelegate(this))
{
    setObjectName(QStringLiteral("recordList"));
    setProperty("cards", true);
    // The view does not take ownership of a delegate; this one is freed as the view's child.
    setItemDelegate(m_delegate);
    // The view measures one row and uses that size for the others, so the rows have to share one
    // set of card parts.
    setUniformItemSizes(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFrameShape(QFrame::NoFrame);
    // Without tracking, mouse moves arrive only while a button is held, and the hovered outline in
    // paint would not follow the pointer.
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
}

// ---- LoadMoreButton ----------------------------------------------------------------------------

LoadMoreButton::LoadMoreButton(RecordPager *pager, QWidget *parent) : QPushButton(parent), m_pager(pager)
{
    setObjectName(QStringLiteral("loadMoreButton"));
    setProperty("variant", QStringLiteral("outlined"));
    setCursor(Qt::PointingHandCursor);
    connect(this, &QPushButton::clicked, pager, &RecordPager::loadMore);
    connect(pager, &RecordPager::remainingChanged, this, &LoadMoreButton::showRemaining);
    // The signal reports later changes only, so the count at construction is shown by hand.
    showRemaining(pager->remaining());
}

void LoadMoreButton::showRemaining(int remaining)
{
    setText(QStringLiteral("Load more (%1)").arg(remaining));
    setVisible(remaining > 0);
}

} // namespace qb
