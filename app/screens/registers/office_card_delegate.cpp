/*
 * Lays out, measures and paints the cards of a register's list, and turns left clicks on them into
 * signals. layout() gives the badge, corner, button and menu rectangles: paint() draws into them
 * and editorEvent() tests clicks against them, so what is drawn and what reacts stay together.
 * sizeHint() does not call it; it adds up the same heights from a small shape made by shapeOf(),
 * so a change to a height in layout() has to be repeated there. The model keeps the cards that are
 * painted or clicked, but not those built only to be measured.
 */
#include "screens/registers/office_card_delegate.h"

#include "core/app_theme.h"
#include "core/icons.h"
#include "screens/registers/office_card_model.h"
#include "widgets/elided_label.h"
#include "widgets/list_rows.h"
#include "widgets/save_routine.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>

namespace qb {

namespace {

// layout() puts half of this above the panel and half below, so two neighbouring cards end up 10
// pixels apart.
constexpr int kGap = 10;      // between cards
constexpr int kPad = 14;      // inside a card
constexpr int kTile = 40;     // the icon tile
// The height of a row with one line of text. paint() also compares against it to tell a one-line
// row from a wrapped one.
constexpr int kRowHeight = 22;
constexpr int kButtonHeight = 34;
constexpr int kTagHeight = 22;
constexpr int kMenuWidth = 180;
constexpr char32_t kBellIcon = 0xE91F;

// The text cut into at most maxLines lines of width as the kit cuts painted text (elidedLines),
// broken between words, the last line ending in an ellipsis when the text goes on.
QStringList wrappedLines(const QString &text, const QFont &font, int width, int maxLines)
{
    QStringList lines = elidedLines(text, font, width, maxLines);
    // Callers use the count minus one as the number of extra lines, so an empty list would make
    // the row shorter than kRowHeight.
    if (lines.isEmpty())
        lines << QString(); // an empty row still takes its line
    return lines;
}

QFont monoFont()
{
    // Starts from the small text style, so a monospaced second line keeps that style's size. The
    // families are tried in order, and the style hint guides the choice when none of them is
    // installed.
    QFont font = Type::small.font();
    font.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono"), QStringLiteral("monospace")});
    font.setStyleHint(QFont::Monospace);
    return font;
}

} // namespace

// The model is kept as a plain pointer and used without a check, so it must not be null and must
// live as long as the delegate is in use.
OfficeCardDelegate::OfficeCardDelegate(OfficeCardModel *model, QObject *parent) : QStyledItemDelegate(parent), m_model(model) {}

// Adds up the height from top to bottom first, since the panel's rectangle needs the total, and
// then places the parts from the panel's edges. For example, a card with no tag, two one-line rows
// and a line of buttons gives 14 + 40 + 44 + 8 + 4 + 34 + 14 = 158 for the panel and 168 with the
// gap.
OfficeCardDelegate::Layout OfficeCardDelegate::layout(const OfficeCard &card, const QRect &row) const
{
    Layout out;
    int height = kPad;
    if (!card.tag.isEmpty())
        height += kTagHeight + 8;
    height += kTile;
    {
        const QFont rowFont = Type::small.font();
        // The 4 is the panel's side margins, 2 on each side, and the 22 is the icon column in
        // front of a row's text. The floor of 20 keeps a very narrow row from asking for a zero or
        // negative width.
        const int textWidth = std::max(20, row.width() - 4 - 2 * kPad - 22);
        const int lineSpacing = QFontMetrics(rowFont).lineSpacing();
        for (const OfficeCard::Row &r : card.rows) {
            // A wrapped row grows by whole line spacings over the one-line height: with a spacing
            // of 16, three lines take 22 + 2 * 16 = 54.
            const int lines = card.rowLines > 1 ? int(wrappedLines(r.text, rowFont, textWidth, card.rowLines).size()) : 1;
            out.rowHeights.append(kRowHeight + (lines - 1) * lineSpacing);
            height += out.rowHeights.last();
        }
        height += card.rows.isEmpty() ? 0 : 8;
    }
    const bool hasControls = !card.buttons.isEmpty() || !card.menuLabel.isEmpty();
    // Taken before the controls' own height is added, so it is their top edge. Buttons and the
    // menu control share it and the same left edge, so a card should fill one or the other.
    const int controlsTop = row.top() + kGap / 2 + height + (hasControls ? 4 : 0);
    if (hasControls)
        height += 4 + kButtonHeight;
    height += kPad;
    out.height = height + kGap;
    out.card = QRect(row.left() + 2, row.top() + kGap / 2, row.width() - 4, height);
    const int left = out.card.left() + kPad;
    const int width = out.card.width() - 2 * kPad;
    if (!card.buttons.isEmpty()) {
        const int n = int(card.buttons.size());
        // Equal widths with 8 pixels between: in a row 360 wide the inner width is 360 - 4 - 28 =
        // 328, so two buttons get (328 - 8) / 2 = 160 each.
        const int each = (width - (n - 1) * 8) / n;
        for (int i = 0; i < n; ++i)
            out.buttons.append(QRect(left + i * (each + 8), controlsTop, each, kButtonHeight));
    }
    if (!card.menuLabel.isEmpty())
        out.menu = QRect(left, controlsTop, std::min(kMenuWidth, width), kButtonHeight);
    // The tile's top edge plus 2, below the tag when there is one. The badges and the corner part
    // are placed from it.
    const int top = out.card.top() + kPad + (card.tag.isEmpty() ? 0 : kTagHeight + 8) + 2;
    if (!card.badge.isEmpty()) {
        const int w = QFontMetrics(Type::chip.font()).horizontalAdvance(card.badge) + 20;
        out.badge = QRect(out.card.right() - kPad - w, top, w, 22);
    }
    if (!card.badge2.isEmpty()) {
        // The second badge starts 26 below the first one's top, which leaves 4 pixels between
        // them. It keeps that place when the first badge is absent.
        const int w = QFontMetrics(Type::chip.font()).horizontalAdvance(card.badge2) + 20;
        out.badge2 = QRect(out.card.right() - kPad - w, top + 26, w, 22);
    }
    // The button wins when a card has both a button and an icon. The - 2 takes back the 2 in top,
    // so either one is centred on the tile's height.
    if (card.cornerButton) {
        const int w = QFontMetrics(Type::bodyStrong.font()).horizontalAdvance(card.cornerButton->label) + 28;
        out.corner = QRect(out.card.right() - kPad - w, top + (kTile - 32) / 2 - 2, w, 32);
    } else if (!card.cornerIcon.isEmpty()) {
        out.corner = QRect(out.card.right() - kPad - 24, top + (kTile - 24) / 2 - 2, 24, 24);
    }
    return out;
}

QSize OfficeCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Cards take the viewport's width: the list never scrolls sideways.
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    const int width = std::max(view ? view->viewport()->width() : option.rect.width(), 200);
    // Nothing shapeOf() computes depends on the width; only the wrap counts below do.
    const Shape &shape = m_shapes.at(index, width, [&] { return shapeOf(m_model->cardOnce(index.row())); });
    // As layout() wraps a row: on one line whenever it fits.
    int height = shape.oneLineHeight;
    const QFont rowFont = Type::small.font();
    const int textWidth = std::max(20, width - 4 - 2 * kPad - 22);
    for (const Shape::Wrap &wrap : shape.wraps) {
        // A row that fits is already counted in oneLineHeight.
        if (wrap.advance <= textWidth)
            continue;
        // The count is kept for one text width, so asking again at that width does not wrap the
        // text again. The initial -1 never matches, since textWidth is at least 20. Both members
        // are mutable, which lets them change through the const shape.
        if (wrap.width != textWidth) {
            wrap.lines = int(wrappedLines(wrap.text, rowFont, textWidth, shape.maxLines).size());
            wrap.width = textWidth;
        }
        height += (wrap.lines - 1) * QFontMetrics(rowFont).lineSpacing();
    }
    return spanningRow(height);
}

// Must come to the same total as layout() when no row wraps, or the list would reserve a different
// height from the one laid out. The card traced at layout() gives 14 + 40 + 44 + 8 + 38 + 24 = 168
// here too.
OfficeCardDelegate::Shape OfficeCardDelegate::shapeOf(const OfficeCard &card) const
{
    // The heights layout() adds up, every row on one line.
    Shape shape;
    int height = kPad + (card.tag.isEmpty() ? 0 : kTagHeight + 8) + kTile;
    height += int(card.rows.size()) * kRowHeight + (card.rows.isEmpty() ? 0 : 8);
    if (!card.buttons.isEmpty() || !card.menuLabel.isEmpty())
        height += 4 + kButtonHeight;
    shape.oneLineHeight = height + kPad + kGap;
    shape.maxLines = card.rowLines;
    // With a limit of one line the text has no effect on the height, so none is stored.
    if (card.rowLines > 1) {
        const QFontMetrics metrics(Type::small.font());
        for (const OfficeCard::Row &row : card.rows)
            shape.wraps.append({row.text, metrics.horizontalAdvance(row.text)});
    }
    return shape;
}

void OfficeCardDelegate::setBusyRows(const RowRoutine *rows)
{
    // Held in a QPointer, so the dimming ends by itself when the routine is destroyed. Null dims
    // nothing, and setting it does not ask for a repaint.
    m_busy = rows;
}

void OfficeCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const OfficeCard &card = m_model->card(index.row());
    const Layout l = layout(card, option.rect);
    const bool dark = processDarkFlag();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The opacity stays set until restore(), so it dims the whole card. The match is by the
    // record's id and not by row number, so it follows the record when the list is filtered.
    if (m_busy && m_busy->isBusy(office::read(m_model->record(index.row()), {"id"})))
        painter->setOpacity(RowRoutine::kBusyOpacity);

    // The panel, its light shadow and, where the card asks, a coloured outline.
    QColor shadow = Palette::shadow.pick(dark);
    shadow.setAlphaF(0.06);
    painter->setPen(Qt::NoPen);
    painter->setBrush(shadow);
    painter->drawRoundedRect(QRectF(l.card).translated(0, 2), Corner::card, Corner::card);
    painter->setBrush(Palette::card.pick(dark));
    painter->setPen(card.outline.isValid() ? QPen(card.outline, 1.5) : QPen(Palette::outline.pick(dark), 1));
    // The half-pixel inset centres the outline on pixel middles; with antialiasing a one-pixel
    // line would otherwise be spread over two pixels.
    painter->drawRoundedRect(QRectF(l.card).adjusted(0.5, 0.5, -0.5, -0.5), Corner::card, Corner::card);

    const int left = l.card.left() + kPad;
    const int right = l.card.right() - kPad;
    int y = l.card.top() + kPad;

    if (!card.tag.isEmpty()) {
        const QFont font = Type::chip.font();
        const QFontMetrics fm(font);
        // 36 is 28 before the text (8 of margin, the 14-pixel bell, 6 of gap) and 8 after it, the
        // same amounts the text's rectangle takes off below.
        const QRect tag(left, y, fm.horizontalAdvance(card.tag) + 36, kTagHeight);
        painter->setPen(Qt::NoPen);
        const office::StatusColors tagColors = office::followUpTagColors();
        painter->setBrush(tagColors.background);
        painter->drawRoundedRect(tag, Corner::chip, Corner::chip);
        painter->drawPixmap(tag.left() + 8, tag.top() + 4, icons::pixmap(kBellIcon, office::followUpAmber(), 14));
        painter->setPen(tagColors.text);
        painter->setFont(font);
        painter->drawText(tag.adjusted(28, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, card.tag);
        y += kTagHeight + 8;
    }

    // Top row: the tile, the title and its second line, the badge.
    const QRect tile(left, y, kTile, kTile);
    painter->setPen(Qt::NoPen);
    painter->setBrush(card.tileColors ? card.tileColors->background : Palette::iconSquare.pick(dark));
    painter->drawRoundedRect(tile, Corner::field, Corner::field);
    if (!card.icon.isEmpty())
        painter->drawPixmap(tile.left() + 10, tile.top() + 10,
                            icons::pixmapByName(card.icon, card.tileColors ? card.tileColors->text : Palette::brand.pick(dark), 20));

    // The right limit of the title, pulled left by the parts drawn in the corner. In a row 360
    // wide starting at 0, right is 343; a badge 60 wide starts at 283, so the limit becomes 275,
    // and with the text starting at 67 the title gets 208.
    int badgeLeft = right;
    if (!card.badge.isEmpty()) {
        const QFont font = Type::chip.font();
        const QRect badge = l.badge;
        painter->setBrush(card.badgeColors.background);
        painter->drawRoundedRect(badge, Corner::chip, Corner::chip);
        painter->setPen(card.badgeColors.text);
        painter->setFont(font);
        painter->drawText(badge, Qt::AlignCenter, card.badge);
        badgeLeft = badge.left() - 8;
    }
    if (!card.badge2.isEmpty()) {
        // The first badge leaves its text colour as the pen, which would draw an outline around
        // this one.
        painter->setPen(Qt::NoPen);
        painter->setBrush(card.badge2Colors.background);
        painter->drawRoundedRect(l.badge2, Corner::chip, Corner::chip);
        painter->setPen(card.badge2Colors.text);
        painter->setFont(Type::chip.font());
        painter->drawText(l.badge2, Qt::AlignCenter, card.badge2);
        badgeLeft = std::min(badgeLeft, l.badge2.left() - 8);
    }
    if (card.cornerButton) {
        const OfficeAction &action = *card.cornerButton;
        const QColor color = action.color.isValid() ? action.color : Palette::brand.pick(dark);
        painter->setPen(color);
        painter->setFont(Type::bodyStrong.font());
        painter->drawText(l.corner, Qt::AlignCenter, action.label);
        badgeLeft = std::min(badgeLeft, l.corner.left() - 8);
    } else if (!card.cornerIcon.isEmpty()) {
        painter->drawPixmap(l.corner.topLeft(), icons::pixmapByName(card.cornerIcon, card.cornerIconColor.isValid()
                                                                                      ? card.cornerIconColor
                                                                                      : Palette::brand.pick(dark), 24));
        badgeLeft = std::min(badgeLeft, l.corner.left() - 8);
    }
    const int textLeft = tile.right() + 12;
    // Stays at 0 when the corner parts reach past the start of the text.
    const int textWidth = std::max(0, badgeLeft - textLeft);
    {
        const QFont font = Type::rowTitle.font();
        const QFontMetrics fm(font);
        painter->setFont(font);
        painter->setPen(Palette::primaryText.pick(dark));
        // Without a second line the title is centred on the tile; with one it starts at the tile's
        // top.
        const int top = card.subtitle.isEmpty() ? y + (kTile - fm.height()) / 2 : y;
        painter->drawText(QRect(textLeft, top, textWidth, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          fm.elidedText(card.title, Qt::ElideRight, textWidth));
        if (!card.subtitle.isEmpty()) {
            const QFont small = card.monoSubtitle ? monoFont() : Type::small.font();
            const QFontMetrics sm(small);
            painter->setFont(small);
            painter->setPen(Palette::secondaryText.pick(dark));
            painter->drawText(QRect(textLeft, y + fm.height() + 2, textWidth, sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                              sm.elidedText(card.subtitle, Qt::ElideRight, textWidth));
        }
    }
    y += kTile + 8;

    // The rows: a small icon and one line.
    const QFont rowFont = Type::small.font();
    const QFontMetrics rm(rowFont);
    painter->setFont(rowFont);
    for (int i = 0; i < card.rows.size(); ++i) {
        const OfficeCard::Row &row = card.rows.at(i);
        const int rowHeight = i < l.rowHeights.size() ? l.rowHeights.at(i) : kRowHeight;
        if (!row.icon.isEmpty())
            painter->drawPixmap(left, y + (kRowHeight - 14) / 2, icons::pixmapByName(row.icon, Palette::secondaryText.pick(dark), 14));
        painter->setPen(Palette::primaryText.pick(dark));
        const int w = right - left - 22;
        if (rowHeight == kRowHeight) {
            painter->drawText(QRect(left + 22, y, w, kRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                              rm.elidedText(row.text, Qt::ElideRight, w));
        } else {
            const QStringList lines = wrappedLines(row.text, rowFont, w, card.rowLines);
            // The first line is centred in the height of a one-line row, so it lines up with the
            // row's icon.
            int lineTop = y + (kRowHeight - rm.height()) / 2;
            for (const QString &line : lines) {
                painter->drawText(QRect(left + 22, lineTop, w, rm.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
                lineTop += rm.lineSpacing();
            }
        }
        y += rowHeight;
    }

    // The action buttons or the status menu's control.
    const QFont buttonFont = Type::bodyStrong.font();
    painter->setFont(buttonFont);
    // layout() makes one rectangle per button in the same order, so i indexes both lists. An
    // action without a valid colour takes the brand colour.
    for (int i = 0; i < l.buttons.size(); ++i) {
        const OfficeAction &action = card.buttons.at(i);
        const QColor color = action.color.isValid() ? action.color : Palette::brand.pick(dark);
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(color, 1.2));
        painter->drawRoundedRect(QRectF(l.buttons.at(i)).adjusted(0.5, 0.5, -0.5, -0.5), Corner::button, Corner::button);
        painter->drawText(l.buttons.at(i), Qt::AlignCenter, action.label);
    }
    if (!card.menuLabel.isEmpty()) {
        const QColor color = Palette::brand.pick(dark);
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(Palette::outline.pick(dark), 1.2));
        painter->drawRoundedRect(QRectF(l.menu).adjusted(0.5, 0.5, -0.5, -0.5), Corner::button, Corner::button);
        painter->drawPixmap(l.menu.left() + 10, l.menu.center().y() - 7, icons::pixmapByName(QStringLiteral("edit-2"), color, 14));
        painter->drawPixmap(l.menu.right() - 24, l.menu.center().y() - 7, icons::pixmapByName(QStringLiteral("chevron-down"), color, 14));
        painter->setPen(color);
        // The 28 on each side keeps the label clear of both icons and still centred.
        painter->drawText(l.menu.adjusted(28, 0, -28, 0), Qt::AlignCenter, card.menuLabel);
    }
    painter->restore();
}

// Acts on the release of the left button and computes the layout again from the row's rectangle,
// so no hit areas have to be stored. Returning true marks the event as handled; other events and
// clicks elsewhere go on to the base class.
bool OfficeCardDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                     const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            const OfficeCard &card = m_model->card(index.row());
            const Layout l = layout(card, option.rect);
            const QPoint at = mouse->position().toPoint();
            for (int i = 0; i < l.buttons.size(); ++i) {
                if (l.buttons.at(i).contains(at)) {
                    // Returns right after the signal: a connected slot may change the model, and
                    // card refers into the model's cache.
                    emit buttonClicked(index.row(), i);
                    return true;
                }
            }
            if (!card.menuLabel.isEmpty() && l.menu.contains(at)) {
                // The menu opens under its button, never over it.
                const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
                const QPoint under = view ? view->viewport()->mapToGlobal(l.menu.bottomLeft() + QPoint(0, 4))
                                          : mouse->globalPosition().toPoint();
                emit menuClicked(index.row(), under);
                return true;
            }
            // A corner icon fills l.corner too, so the test of card.cornerButton keeps the icon
            // from acting as a button. The value sent is the class constant -2, which cannot clash
            // with the button indexes counted from 0.
            if (card.cornerButton && l.corner.contains(at)) {
                emit buttonClicked(index.row(), cornerButton);
                return true;
            }
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

} // namespace qb
