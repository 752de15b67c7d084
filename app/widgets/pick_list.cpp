/*
 * Paints checkable rows and turns clicks on them into check state changes. The tick is kept in the
 * model alone: editorEvent writes it with setData, and paint reads it back. Both ask tickable
 * whether a row accepts ticks, so a row drawn muted also ignores clicks.
 */
#include "widgets/pick_list.h"

#include "core/app_theme.h"
#include "core/icons.h"
#include "widgets/list_rows.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace qb {

namespace {
constexpr int kBox = 18;
constexpr int kPad = 8;
constexpr int kTextGap = 12;

bool tickable(const QModelIndex &index)
{
    return (index.flags() & Qt::ItemIsEnabled) && (index.flags() & Qt::ItemIsUserCheckable);
}
} // namespace

PickListDelegate::PickListDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

QRect PickListDelegate::boxRect(const QRect &row)
{
    // The + 1 offsets the rounding down of QRect::center: in a row 40 high starting at 0 the
    // centre is 19 and the box starts at 11, leaving 11 pixels above and below.
    return {row.left() + kPad, row.center().y() - kBox / 2 + 1, kBox, kBox};
}

QSize PickListDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // A font height of 20 gives 20 + 16 + 4 = 40.
    return spanningRow(std::max(kBox, QFontMetrics(Type::body.font()).height()) + 2 * kPad + 4);
}

void PickListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool enabled = tickable(index);
    const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    const qreal opacity = enabled ? 1.0 : 0.5;
    const QRect box = boxRect(option.rect);
    const QColor brand = withOpacity(Palette::brand.pick(), opacity);
    painter->setPen(QPen(on ? brand : withOpacity(Palette::secondaryText.pick(), opacity), 1.5));
    painter->setBrush(on ? QBrush(brand) : QBrush(Qt::transparent));
    // The inset is half the 1.5 pen width, which keeps the stroke inside the box.
    painter->drawRoundedRect(QRectF(box).adjusted(0.75, 0.75, -0.75, -0.75), 4, 4);
    // The mark is 4 smaller than the box, so an offset of 2 centres it.
    if (on)
        painter->drawPixmap(box.left() + 2, box.top() + 2,
                            icons::pixmapByName(QStringLiteral("check"), Palette::onFill.pick(), kBox - 4,
                                                painter->device()->devicePixelRatioF()));
    const QFont font = Type::body.font();
    const QFontMetrics metrics(font);
    // QRect::right() is the last pixel inside, hence the + 1. In a row spanning 0 to 299 the box
    // ends at 25, and the text starts at 38 and is 254 wide, leaving kPad free at the right.
    const QRect text(box.right() + 1 + kTextGap, option.rect.top(), std::max(0, option.rect.right() - box.right() - kTextGap - kPad),
                     option.rect.height());
    painter->setFont(font);
    painter->setPen(enabled ? Palette::primaryText.pick() : Palette::secondaryText.pick());
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                      metrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, text.width()));
    painter->setPen(QPen(Palette::outline.pick(), 1));
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
}

bool PickListDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    const bool mouse = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease
                       || event->type() == QEvent::MouseButtonDblClick;
    // Other events, such as the space key, keep the base class's own toggling.
    if (!mouse)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto *click = static_cast<QMouseEvent *>(event);
    if (click->button() != Qt::LeftButton || !tickable(index))
        return false;
    // The change waits for the release, and a release outside the row changes nothing.
    if (event->type() == QEvent::MouseButtonRelease && option.rect.contains(click->position().toPoint())) {
        // A partially checked item counts as off, so a click checks it.
        const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
    return true;
}

} // namespace qb
