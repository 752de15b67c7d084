/*
 * Draws records as cards in a list view, works out their row heights and turns mouse input into
 * signals. The reader builds a card from its record whenever one is needed for measuring, painting
 * or a click. Measuring and painting pass no positions to each other: both derive them from the
 * same rectangle helpers, font metrics and pill layout, so a change to one side must be made on
 * the other too. Hit tests use those rectangles as well. Photos are requested while painting, and
 * the image cache's later report causes the repaint that shows them.
 */
#include "widgets/action_card_view.h"
#include "widgets/save_routine.h"

#include "core/app_theme.h"
#include "core/icons.h"
#include "widgets/action_menu.h"
#include "widgets/network_image.h"
#include "widgets/record_list_model.h"
#include "widgets/list_rows.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QHash>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace qb {

namespace {

// Half of this gap is cut from the top and half from the bottom of every row, so two neighbouring
// cards end up 10 pixels apart.
constexpr int kGap = 10;       // between cards
constexpr int kPad = 14;       // inside a card
constexpr int kAvatar = 44;
constexpr int kAvatarGap = 14; // between the avatar and the texts
constexpr int kLineGap = 3;
constexpr int kMenu = 32;      // the menu button's square
constexpr int kSideGap = 10;
constexpr int kBadgePadH = 8;
constexpr int kBadgePadV = 3;
constexpr int kPillGap = 6;    // between pills, and above their first row
constexpr int kAccentBar = 4;  // the bar along a card's left edge

// Built once and shared, because font metrics are needed for every card measured and painted.
struct Fonts
{
    // The fonts must stay declared before the metrics: members are initialised in declaration
    // order, and each metrics object is built from its font.
    QFont title, line, badge, avatar;
    QFontMetrics titleM, lineM, badgeM;

    Fonts()
        : title(Type::rowTitle.font()), line(Type::small.font()), badge(Type::badge.font()),
          avatar(Type::title.font()), titleM(title), lineM(line), badgeM(badge)
    {
    }
};

const Fonts &fonts()
{
    // Created at the first call rather than at program start, since fonts need the GUI application
    // to exist.
    static Fonts f;
    return f;
}

// Lets a card leave a colour unset: a default QColor is invalid and gives the theme's brand
// colour.
QColor orBrand(const QColor &color)
{
    return color.isValid() ? color : Palette::brand.pick();
}

// A badge: square-ish corners by default, fully round ends for the pills under the lines. The
// text is cut with an ellipsis when the pill was made narrower than it.
void drawPill(QPainter *painter, const QRect &pill, const QColor &color, const QString &text, bool round = false)
{
    // Half the height as the radius makes the ends full semicircles, whatever the badge font's
    // height.
    const qreal radius = round ? pill.height() / 2.0 : Corner::chip;
    painter->setPen(Qt::NoPen);
    painter->setBrush(withOpacity(color, 0.15));
    painter->drawRoundedRect(pill, radius, radius);
    // The painter's font, pen and brush stay changed after this, so a caller has to set its own
    // again before it draws more text.
    painter->setFont(fonts().badge);
    painter->setPen(color);
    const QFontMetrics &metrics = fonts().badgeM;
    const QRect inside = pill.adjusted(kBadgePadH, 0, -kBadgePadH, 0);
    // A pill as wide as pillWidth says leaves exactly the text's advance inside: a 60 pixel text
    // gives a 76 pixel pill and 60 inside, so it fits. Narrowed to 50 pixels, the same pill has 34
    // inside and the text is elided to that.
    const bool fits = metrics.horizontalAdvance(text) <= inside.width();
    painter->drawText(fits ? pill : inside, Qt::AlignCenter, fits ? text : metrics.elidedText(text, Qt::ElideRight, inside.width()));
}

// A pill's width. Laying a text out is most of what measuring a card costs, and the same texts
// come back on many cards and in every new layout of a list (a class, a role, a parent's name),
// so each text's width is kept; the list of kept widths starts again once it holds a great many.
int pillWidth(const QString &text)
{
    // Keyed by the text alone, which is enough because all pills and badges share one font and one
    // padding.
    static QHash<QString, int> widths;
    if (const auto kept = widths.constFind(text); kept != widths.cend())
        return *kept;
    // At 65536 texts the whole table is dropped, which bounds its memory without tracking which
    // entries are old; the widths are simply measured again.
    if (widths.size() >= 1 << 16)
        widths.clear();
    const int width = fonts().badgeM.horizontalAdvance(text) + 2 * kBadgePadH;
    widths.insert(text, width);
    return width;
}

// The same for every pill, so the rows of pills can be stepped through without looking at their
// texts.
int pillHeight()
{
    return fonts().badgeM.height() + 2 * kBadgePadV;
}

// The leftmost of the buttons at a card's right edge, where the texts and the badge end.
QRect firstButtonRect(const ActionCard &card, const QRect &row)
{
    // The edit position is taken when two buttons stand side by side: edit and delete, or an
    // action before the arrow. This condition must match editFirst in shapeOf, or the pills would
    // wrap at another edge than the lines end at.
    if (card.inlineActions || (card.chevron && !card.actionIcon.isEmpty()))
        return ActionCardDelegate::editRect(row);
    return ActionCardDelegate::menuRect(row);
}

// The title row grows when a badge beside the title is taller than the title's font. Both shapeOf
// and paint use this, which keeps the lines below at the measured place.
int titleHeightOf(const ActionCard &card)
{
    return std::max(fonts().titleM.height(), card.titleBadge.isEmpty() ? 0 : pillHeight());
}

ActionCardDelegate::Shape shapeOf(const ActionCard &card)
{
    // Nothing here depends on the row's width, so a shape stays valid when the view is resized and
    // only the pills need laying out again.
    ActionCardDelegate::Shape shape;
    // With a title 20 high and two lines of 16, this gives 20 + 2 * (3 + 16) = 58. The text
    // drawing in paint advances by the same steps.
    shape.texts = titleHeightOf(card) + int(card.lines.size()) * (kLineGap + fonts().lineM.height());
    shape.editFirst = card.inlineActions || (card.chevron && !card.actionIcon.isEmpty());
    // One width per pill in the card's order, so index i of the shape is also index i of
    // card.pills.
    for (const CardPill &pill : card.pills)
        shape.pills.append(pillWidth(pill.text));
    return shape;
}

// Lays the pills of a card of shape out in a row of rowWidth (row coordinates): each goes where
// it fits, the next row of pills starting under it when it does not; place(i, rect) gets each.
// Returns the bottom edge under the last pill (exclusive), or -1 without pills.
template <typename Place>
int layPills(const ActionCardDelegate::Shape &shape, int rowWidth, Place &&place)
{
    if (shape.pills.isEmpty())
        return -1;
    // The height is a placeholder: only the left, top and right edges are read below, and none of
    // them depends on it.
    const QRect row(0, 0, rowWidth, 1000);
    const QRect inner = ActionCardDelegate::cardRect(row).adjusted(kPad, kPad, -kPad, -kPad);
    // The pills start where the texts do, at 14 + 44 + 14 = 72 in row coordinates.
    const int left = inner.left() + kAvatar + kAvatarGap;
    const QRect firstButton = shape.editFirst ? ActionCardDelegate::editRect(row) : ActionCardDelegate::menuRect(row);
    const int right = firstButton.left() - kSideGap;
    // At least 1, so that a very narrow row still gives each pill a positive width.
    const int available = std::max(1, right - left);
    // In row coordinates inner.top() is 5 + 14 = 19, the offset sizeHint takes off again.
    int y = inner.top() + shape.texts + kPillGap;
    int x = left;
    for (qsizetype i = 0; i < shape.pills.size(); ++i) {
        const int width = std::min(shape.pills[i], available);
        // In a row 400 wide with just the menu button, left is 72 and right is 351. Three pills of
        // 100 go to x = 72 and 178, and the third, which would end at 384, wraps to 72. The test
        // for x > left keeps the first pill of a row in place, so no row of pills is left empty.
        if (x > left && x + width > right) {
            x = left;
            y += pillHeight() + kPillGap;
        }
        place(i, QRect(x, y, width, pillHeight()));
        x += width + kPillGap;
    }
    return y + pillHeight();
}

// The width of the view a row is laid out in (the pills wrap by it).
int rowWidthOf(const QStyleOptionViewItem &option)
{
    // The rectangle of an option passed for a size hint need not be the row's final one, so the
    // viewport's width is preferred.
    if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget))
        return view->viewport()->width();
    return option.rect.width();
}

} // namespace

// The delegate's parent should be the view it serves: repaints and the menu's screen position are
// found through it.
ActionCardDelegate::ActionCardDelegate(Reader reader, QObject *parent)
    : QStyledItemDelegate(parent), m_reader(std::move(reader))
{
    NetworkImageCache &cache = NetworkImageCache::instance();
    const auto repaint = [this] {
        // The whole viewport is updated, because a URL does not tell which rows show it and
        // several may share one photo.
        if (auto *view = qobject_cast<QAbstractItemView *>(this->parent()))
            view->viewport()->update();
    };
    // The image cache is shared, so it also reports pictures this view did not ask for; m_wanted
    // filters those out and spares the repaint.
    connect(&cache, &NetworkImageCache::loaded, this, [this, repaint](const QUrl &url) {
        if (m_wanted.contains(url))
            repaint();
    });
    connect(&cache, &NetworkImageCache::failed, this, [this, repaint](const QUrl &url) {
        if (!m_wanted.contains(url))
            return;
        // Once listed here, the URL is skipped by paint, and the card keeps its letter or icon.
        m_failed.insert(url);
        repaint();
    });
}

// Measures the card directly instead of going through m_shapes, so it works for a card that is in
// no model.
QList<QRect> ActionCardDelegate::pillRects(const ActionCard &card, int rowWidth)
{
    QList<QRect> rects;
    layPills(shapeOf(card), rowWidth, [&rects](qsizetype, const QRect &rect) { rects << rect; });
    return rects;
}

// Gives the photo cut to a circle, or a null pixmap while the cache has no usable image, which
// paint takes as the cue to request it.
QPixmap ActionCardDelegate::roundPhoto(const QUrl &url, int size, qreal dpr) const
{
    const int pixels = qRound(size * dpr);
    // The width is compared in device pixels: a 44 pixel avatar is 44 wide at a ratio of 1 and 88
    // at 2. A view moved to a screen with another ratio therefore gets a new pixmap, which
    // replaces the old one under the same URL.
    if (const QPixmap *kept = m_rounds.object(url); kept && kept->width() == pixels)
        return *kept;
    const std::optional<QImage> image = NetworkImageCache::instance().cached(url);
    if (!image || image->isNull())
        return {};
    // Expanding makes the shorter side fit and the longer one stick out. A 200 x 100 photo for 88
    // pixels becomes 176 x 88 and is drawn at x = -44, so its middle shows.
    const QImage cover = image->scaled(pixels, pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QPixmap round(pixels, pixels);
    round.fill(Qt::transparent);
    QPainter painter(&round);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, pixels, pixels));
    painter.setClipPath(circle);
    painter.drawImage(QPoint((pixels - cover.width()) / 2, (pixels - cover.height()) / 2), cover);
    painter.end();
    // Set only after the drawing, which is done in device pixels; set earlier, the ratio would
    // scale the painter's coordinates.
    round.setDevicePixelRatio(dpr);
    // The cache owns this copy and may delete it on a later insert, so callers get a pixmap by
    // value and never the cached pointer.
    m_rounds.insert(url, new QPixmap(round));
    return round;
}

// Without a reader this gives a default card: no texts, but with the menu button.
ActionCard ActionCardDelegate::cardAt(const QModelIndex &index) const
{
    return m_reader ? m_reader(RecordListModel::recordAt(index)) : ActionCard{};
}

QRect ActionCardDelegate::cardRect(const QRect &row)
{
    return row.adjusted(0, kGap / 2, 0, -kGap / 2);
}

// In a row 400 wide the button covers x = 361 to 392, leaving half the padding to the card's edge.
// Its top is 4 pixels above the content's, which brings the icon closer to the height of the
// title.
QRect ActionCardDelegate::menuRect(const QRect &row)
{
    const QRect card = cardRect(row);
    return QRect(card.right() - kPad / 2 - kMenu + 1, card.top() + kPad - 4, kMenu, kMenu);
}

// One button and 4 pixels to the left of menuRect, so the two never overlap.
QRect ActionCardDelegate::editRect(const QRect &row)
{
    return menuRect(row).translated(-kMenu - 4, 0);
}

QRect ActionCardDelegate::actionRect(const ActionCard &card, const QRect &row)
{
    // An empty rectangle contains no point, so hit tests can use the result without asking first
    // whether there is an action button.
    if (card.actionIcon.isEmpty() || card.inlineActions)
        return {};
    return card.chevron ? editRect(row) : menuRect(row);
}

QSize ActionCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int width = rowWidthOf(option);
    // The card is read and measured only when m_shapes calls the function; the pills are laid out
    // here for the current width.
    const Shape &shape = m_shapes.at(index, width, [&] { return shapeOf(cardAt(index)); });
    int texts = shape.texts;
    if (const int bottom = layPills(shape, width, [](qsizetype, const QRect &) {}); bottom >= 0)
        texts = bottom - (kGap / 2 + kPad);
    // The avatar sets the least height: a card with short texts is 14 + 44 + 14 + 10 = 82 high,
    // the last 10 being the gap that cardRect removes.
    const int height = kPad + std::max(texts, kAvatar) + kPad + kGap;
    return spanningRow(height);
}

void ActionCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const Fonts &f = fonts();
    const ActionCard card = cardAt(index);
    const QRect frame = cardRect(option.rect);
    const bool hovered = option.state & QStyle::State_MouseOver;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Both the rows and the key function must be set before a card can fade. The opacity holds for
    // everything drawn until the restore at the end.
    if (m_busyRows && m_busyKey && m_busyRows->isBusy(m_busyKey(RecordListModel::recordAt(index))))
        painter->setOpacity(RowRoutine::kBusyOpacity);
    const QColor border = card.borderColor.isValid() ? card.borderColor : Palette::outline.pick();
    // Hovering recolours only a card without a border colour of its own, so a warning border stays
    // visible under the pointer.
    painter->setPen(QPen(hovered && !card.borderColor.isValid() ? Palette::brand.pick() : border,
                         card.borderColor.isValid() ? 1.5 : 1));
    painter->setBrush(Palette::card.pick());
    // The inset of half a pixel puts a 1 pixel pen on whole pixels instead of blurring it across
    // two.
    const QRectF outline = QRectF(frame).adjusted(0.5, 0.5, -0.5, -0.5);
    painter->drawRoundedRect(outline, Corner::card, Corner::card);
    if (card.accentBar) {
        QPainterPath shape;
        shape.addRoundedRect(outline, Corner::card, Corner::card);
        // The clip gives the bar the card's rounded corners. It needs its own save and restore, or
        // everything drawn later would be clipped as well.
        painter->save();
        painter->setClipPath(shape);
        painter->fillRect(QRectF(outline.left(), outline.top(), kAccentBar, outline.height()), orBrand(card.avatarColor));
        painter->restore();
    }

    const QRect inner = frame.adjusted(kPad, kPad, -kPad, -kPad);

    // The avatar.
    const QColor tint = orBrand(card.avatarColor);
    const QRect avatar(inner.left(), inner.top(), kAvatar, kAvatar);
    QPixmap photo;
    // A failed photo is neither looked up nor requested again; the letter or icon below takes its
    // place.
    if (card.avatarImage.isValid() && !m_failed.contains(card.avatarImage)) {
        const qreal dpr = painter->device()->devicePixelRatioF();
        photo = roundPhoto(card.avatarImage, kAvatar, dpr);
        if (photo.isNull() && !m_wanted.contains(card.avatarImage)) {
            // Asked once; the cache reports back and the view repaints.
            m_wanted.insert(card.avatarImage);
            // The URL is already in m_wanted at this point, so a report is recognised however
            // early it comes.
            NetworkImageCache::instance().load(card.avatarImage);
        }
    }
    painter->setPen(Qt::NoPen);
    painter->setBrush(withOpacity(tint, 0.15));
    if (card.squareAvatar)
        painter->drawRoundedRect(avatar, Corner::field, Corner::field);
    else
        painter->drawEllipse(avatar);
    if (!photo.isNull()) {
        painter->drawPixmap(avatar.topLeft(), photo);
    } else if (!card.avatarText.isEmpty()) {
        painter->setFont(f.avatar);
        painter->setPen(tint);
        painter->drawText(avatar, Qt::AlignCenter, card.avatarText);
    } else if (!card.avatarIcon.isEmpty()) {
        const int size = 22;
        const QPixmap icon = icons::pixmapByName(card.avatarIcon, tint, size, painter->device()->devicePixelRatioF());
        // The centre of an even-sized QRect is rounded down, and the + 1 makes up for it: the icon
        // starts 11 pixels into the 44 pixel avatar, with 11 left on the other side.
        painter->drawPixmap(QRect(avatar.center().x() - size / 2 + 1, avatar.center().y() - size / 2 + 1, size, size), icon);
    }

    // The right side: the badge, then the menu button.
    const QRect menu = firstButtonRect(card, option.rect);
    int right = menu.left() - kSideGap / 2;
    if (!card.badge.isEmpty()) {
        const int width = pillWidth(card.badge);
        // Centred on the title font's height rather than the whole title row, and placed leftwards
        // from the button.
        const QRect pill(right - width, inner.top() + (f.titleM.height() - pillHeight()) / 2, width, pillHeight());
        drawPill(painter, pill, orBrand(card.badgeColor), card.badge);
        right = pill.left() - kSideGap;
    }
    const qreal dpr = painter->device()->devicePixelRatioF();
    const auto drawButton = [painter, dpr](const QRect &at, const QString &icon, const QColor &color) {
        // Leaves 6 pixels on each side of the 20 pixel icon in a 32 pixel button.
        painter->drawPixmap(QRect(at.center().x() - 9, at.center().y() - 9, 20, 20), icons::pixmapByName(icon, color, 20, dpr));
    };
    // The order decides which buttons win: inline actions first, then the arrow and the action,
    // and the menu button only when the card has none of these.
    if (card.inlineActions) {
        drawButton(menu, QStringLiteral("edit-2"), Palette::brand.pick());
        drawButton(menuRect(option.rect), QStringLiteral("trash-2"), Palette::error.pick());
    } else if (card.chevron || !card.actionIcon.isEmpty()) {
        if (!card.actionIcon.isEmpty())
            drawButton(actionRect(card, option.rect), card.actionIcon,
                       card.actionEnabled ? Palette::brand.pick() : withOpacity(Palette::secondaryText.pick(), 0.45));
        if (card.chevron)
            drawButton(menuRect(option.rect), QStringLiteral("chevron-right"), Palette::secondaryText.pick());
    } else if (card.menuButton) {
        drawButton(menu, QStringLiteral("more-vertical"), Palette::secondaryText.pick());
    }

    // The texts.
    const int left = avatar.right() + 1 + kAvatarGap;
    // The title stops before the badge, while the lines further down run on to the button, since
    // the badge stands beside the title only.
    const int width = std::max(0, right - left);
    int y = inner.top();
    const int titleHeight = titleHeightOf(card);
    int titleWidth = width;
    if (!card.titleBadge.isEmpty())
        titleWidth = std::max(0, width - pillWidth(card.titleBadge) - kSideGap);
    const QString title = f.titleM.elidedText(card.title, Qt::ElideRight, titleWidth);
    painter->setFont(f.title);
    painter->setPen(Palette::primaryText.pick());
    painter->drawText(QRect(left, y, titleWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter, title);
    if (!card.titleBadge.isEmpty()) {
        // Follows the title as drawn, after eliding, so the badge stays close to a short title
        // instead of standing at the far end.
        const int x = left + f.titleM.horizontalAdvance(title) + kSideGap;
        drawPill(painter, QRect(x, y + (titleHeight - pillHeight()) / 2, pillWidth(card.titleBadge), pillHeight()),
                 Palette::brand.pick(), card.titleBadge);
    }
    y += titleHeight;
    painter->setFont(f.line);
    painter->setPen(Palette::secondaryText.pick());
    const int lineWidth = std::max(0, menu.left() - kSideGap - left);
    for (const QString &line : card.lines) {
        y += kLineGap;
        painter->drawText(QRect(left, y, lineWidth, f.lineM.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          f.lineM.elidedText(line, Qt::ElideRight, lineWidth));
        y += f.lineM.height();
    }
    // Wrapped by the row's width here and by the viewport's in sizeHint; the pills stay inside the
    // card as long as the two are equal.
    const QList<QRect> pills = pillRects(card, option.rect.width());
    for (qsizetype i = 0; i < pills.size(); ++i)
        drawPill(painter, pills[i].translated(option.rect.topLeft()), orBrand(card.pills[i].color), card.pills[i].text, true);

    // The ring shows only when focus is being moved by keyboard, so a mouse click does not leave
    // one behind.
    if (option.state & QStyle::State_HasFocus && option.state & QStyle::State_KeyboardFocusChange) {
        painter->setPen(QPen(Palette::brand.pick(), 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(frame).adjusted(1, 1, -1, -1), Corner::card, Corner::card);
    }
    painter->restore();
}

bool ActionCardDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                     const QModelIndex &index)
{
    // Acts on the release of the left button and tests the areas from the most specific to the
    // whole card, returning at the first hit. Checking the card first would swallow every button's
    // click.
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QRect menu = menuRect(option.rect);
        if (mouse->button() == Qt::LeftButton && m_reader && cardAt(index).inlineActions) {
            if (editRect(option.rect).contains(mouse->position().toPoint())) {
                emit editRequested(index.row());
                return true;
            }
            if (menu.contains(mouse->position().toPoint())) {
                emit deleteRequested(index.row());
                return true;
            }
        }
        if (mouse->button() == Qt::LeftButton && m_reader) {
            const ActionCard card = cardAt(index);
            // For a card with inline actions or no action icon this rectangle is empty, and the
            // click goes on to the next test.
            if (actionRect(card, option.rect).contains(mouse->position().toPoint())) {
                // A disabled button takes the click without acting, so it does not open the card.
                if (card.actionEnabled)
                    emit actionRequested(index.row());
                return true;
            }
            // The arrow is not a button of its own: a click on it opens the card, like one
            // anywhere else on it. Returning here also keeps such a card from reaching the menu
            // test below.
            if (card.chevron && cardRect(option.rect).contains(mouse->position().toPoint())) {
                emit cardClicked(index.row());
                return true;
            }
        }
        if (mouse->button() == Qt::LeftButton && menu.contains(mouse->position().toPoint())
            && (!m_reader || cardAt(index).menuButton)) {
            QPoint at = menu.bottomLeft();
            // The rectangle is in viewport coordinates, and a popup needs screen coordinates.
            if (auto *view = qobject_cast<QAbstractItemView *>(parent()))
                at = view->viewport()->mapToGlobal(at);
            emit menuRequested(index.row(), at);
            return true;
        }
        // Tested against the card and not the row, so a click in the gap between two cards opens
        // neither.
        if (mouse->button() == Qt::LeftButton && cardRect(option.rect).contains(mouse->position().toPoint())) {
            emit cardClicked(index.row());
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool ActionCardDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    if (event && event->type() == QEvent::ToolTip && index.isValid()) {
        const ActionCard card = cardAt(index);
        QString tip;
        if (card.inlineActions) {
            if (editRect(option.rect).contains(event->pos()))
                tip = card.editTip;
            else if (menuRect(option.rect).contains(event->pos()))
                tip = card.deleteTip;
        } else if (actionRect(card, option.rect).contains(event->pos())) {
            tip = card.actionTip;
        }
        // Without a text of its own the event goes to the base class, which shows the model's
        // tooltip if there is one.
        if (!tip.isEmpty()) {
            QToolTip::showText(event->globalPos(), tip, view);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

// ---- ActionCardView ----------------------------------------------------------------------------

void ActionCardDelegate::paintBusyRows(const RowRoutine *rows, std::function<QString(const Json &record)> keyOf)
{
    // Not owned: rows has to stay alive while the view can paint, or be replaced by a call with
    // null, which ends the fading.
    m_busyRows = rows;
    m_busyKey = std::move(keyOf);
}

// Besides passing the rows on, this arranges the repaints. Setting them on the delegate directly
// would fade cards only when something else happens to repaint them.
void ActionCardView::paintBusyRows(RowRoutine *rows, std::function<QString(const Json &record)> keyOf)
{
    m_delegate->paintBusyRows(rows, std::move(keyOf));
    if (rows)
        rows->repaintOnChange(this);
}

ActionCardView::ActionCardView(ActionCardDelegate::Reader reader, QWidget *parent)
    : CardListView(parent), m_delegate(new ActionCardDelegate(std::move(reader), this))
{
    setProperty("cards", true);
    setItemDelegate(m_delegate);
    setRowMeasures(m_delegate->measures());
    setSelectionMode(QAbstractItemView::NoSelection);
    setFrameShape(QFrame::NoFrame);
    // Mouse tracking and the hover attribute let the view follow a pointer with no button pressed,
    // which the hover border depends on.
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
}

void ActionCardView::contextMenuEvent(QContextMenuEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    // A right-click anywhere in the row counts, and the card's menuButton flag decides whether it
    // asks for the menu.
    if (!index.isValid() || !m_delegate->cardAt(index).menuButton) {
        CardListView::contextMenuEvent(event);
        return;
    }
    // The signal is the delegate's own, so one connection serves both the button and the
    // right-click.
    emit m_delegate->menuRequested(index.row(), event->globalPos());
    event->accept();
}

// Tells where the button would be, whether or not the card draws one; the same place holds the
// delete button of inline actions.
QRect ActionCardView::menuButtonRect(int row) const
{
    if (!model() || row < 0 || row >= model()->rowCount())
        return {};
    return ActionCardDelegate::menuRect(visualRect(model()->index(row, 0)));
}

QRect ActionCardView::actionButtonRect(int row) const
{
    if (!model() || row < 0 || row >= model()->rowCount())
        return {};
    const QModelIndex index = model()->index(row, 0);
    return ActionCardDelegate::actionRect(m_delegate->cardAt(index), visualRect(index));
}

QRect ActionCardView::editButtonRect(int row) const
{
    if (!model() || row < 0 || row >= model()->rowCount())
        return {};
    return ActionCardDelegate::editRect(visualRect(model()->index(row, 0)));
}

// Returns as soon as the menu is shown; the callbacks run later, when an action is chosen. Unlike
// onEdit, onDelete is not tested, so it must hold a function.
void popupEditDeleteMenu(QWidget *parent, const QString &name, QPoint at, std::function<void()> onEdit,
                         std::function<void()> onDelete, bool endAtPoint)
{
    auto *menu = new ActionMenu(parent);
    menu->setObjectName(name);
    // Each call makes a new menu, which would otherwise stay with the parent after closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (onEdit) {
        QAction *edit = menu->addIconAction(QStringLiteral("edit-2"), QStringLiteral("Edit"));
        edit->setObjectName(name + QStringLiteral("Edit"));
        // The parent is also the connection's context, so a callback is not run once the parent is
        // gone.
        QObject::connect(edit, &QAction::triggered, parent, std::move(onEdit));
    }
    QAction *remove = menu->addDestructiveAction(QStringLiteral("trash-2"), QStringLiteral("Delete"));
    remove->setObjectName(name + QStringLiteral("Delete"));
    QObject::connect(remove, &QAction::triggered, parent, std::move(onDelete));
    // The width is known only after the actions have been added, so this must come last: for a
    // point at x = 500 and a menu 120 wide, the menu starts at 380.
    if (endAtPoint)
        at.rx() -= menu->sizeHint().width();
    menu->popup(at);
}

} // namespace qb
