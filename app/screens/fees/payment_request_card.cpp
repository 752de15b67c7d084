/*
 * Measures and paints one payment request as a card without any widget, and turns mouse releases
 * on it into part clicks. RequestCardLayout::of derives every rectangle and text from the record
 * and a width. sizeHint takes the row height from it, paint draws into its rectangles and
 * editorEvent tests the pointer against them. The three agree only while they use the same width
 * and the same shared fonts. A part that is not shown keeps its default empty rectangle, which
 * paint skips and a click cannot hit.
 */
#include "screens/fees/payment_request_card.h"

#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/icons.h"
#include "screens/fees/fee_rules.h"
#include "widgets/record_list_model.h"
#include "widgets/list_rows.h"
#include "widgets/save_routine.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace qb {

namespace {

constexpr int kGap = 12;      // between cards
constexpr int kPad = 16;      // inside a card
constexpr int kAvatar = 44;
constexpr int kSpace = 12;
// Also the space between the two buttons, so a change here alters their width too.
constexpr int kSection = 10;  // above each optional line
// The side of the square that takes the click; the icon painted in its middle is smaller, 16
// pixels.
constexpr int kCopy = 26;
constexpr int kButtonHeight = 40;
// The badge is measured in the layout and filled in paint from these paddings, the icon size and a
// literal 4 between icon and text, so the two places have to change together.
constexpr int kBadgePadH = 8;
constexpr int kBadgePadV = 4;
constexpr int kBadgeIcon = 12;
constexpr int kBoxPad = 9;

// The status colours: text, and its ground in the light theme (the dark theme tints the text).
constexpr PaletteColor kApprovedText{0xFF059669, 0xFF34D399};
// Used for the status text and also for the reason box and the outline of the reject button.
constexpr PaletteColor kRejectedText{0xFFDC2626, 0xFFF87171};
constexpr PaletteColor kPendingText{0xFFD97706, 0xFFFBBF24};
constexpr QRgb kApprovedGround = 0xFFD1FAE5;
constexpr QRgb kRejectedGround = 0xFFFEE2E2;
constexpr QRgb kPendingGround = 0xFFFEF3C7;
// The fill of the approve button, the same green in both themes, unlike the approved text.
constexpr PaletteColor kApproveButton{0xFF059669, 0xFF059669};

// The fonts that the layout measures with and paint draws with. Using another font in only one of
// the two places would make text overflow its rectangle or leave blank space.
struct Fonts
{
    QFont avatar = Type::title.font();
    QFont name = Type::rowTitle.font();
    QFont subtitle = Type::small.font();
    QFont badge = Type::badge.font();
    QFont caption = Type::footnote.font();
    QFont amount = Type::titleMedium.font();
    QFont utr = Type::bodyStrong.font();
    QFont line = Type::footnote.font();
    QFont note = [] {
        QFont f = Type::small.font();
        f.setItalic(true);
        return f;
    }();
    QFont reason = Type::small.font();
    QFont button = Type::buttonStrong.font();
};

// Built on the first call and kept from then on, so no font is created during static
// initialisation, before the application object exists. A later change of the type styles does not
// reach these copies.
const Fonts &fonts()
{
    static const Fonts f;
    return f;
}

int heightOf(const QFont &font)
{
    return QFontMetrics(font).height();
}

// The height of text wrapped at width.
int wrappedHeight(const QFont &font, const QString &text, int width)
{
    // The very tall bounds keep the height from limiting the result, and a width of at least 1
    // keeps the rectangle valid on a tiny row. The wrap flag has to match the one paint passes to
    // drawText, or the measured line count would differ from the drawn one.
    return QFontMetrics(font).boundingRect(QRect(0, 0, std::max(1, width), 100000), Qt::TextWordWrap, text).height();
}

// A status word that is not known takes the pending colour, as it takes the pending badge text and
// icon. The compiler can point out a new status here because the switch has no default.
PaletteColor textColourOf(fees::RequestStatus status)
{
    switch (status) {
    case fees::RequestStatus::approved:
        return kApprovedText;
    case fees::RequestStatus::rejected:
        return kRejectedText;
    case fees::RequestStatus::pending:
    case fees::RequestStatus::other:
        break;
    }
    return kPendingText;
}

// In the dark theme the ground is the status text colour at 18% opacity, so it follows that
// colour; in the light theme it is a fixed opaque colour of its own.
QColor groundOf(fees::RequestStatus status, bool dark)
{
    const QColor text = textColourOf(status).pick(dark);
    if (dark)
        return withOpacity(text, 0.18);
    switch (status) {
    case fees::RequestStatus::approved:
        return QColor::fromRgba(kApprovedGround);
    case fees::RequestStatus::rejected:
        return QColor::fromRgba(kRejectedGround);
    case fees::RequestStatus::pending:
    case fees::RequestStatus::other:
        break;
    }
    return QColor::fromRgba(kPendingGround);
}

QString badgeIconOf(fees::RequestStatus status)
{
    switch (status) {
    case fees::RequestStatus::approved:
        return QStringLiteral("check-circle");
    case fees::RequestStatus::rejected:
        return QStringLiteral("x-circle");
    case fees::RequestStatus::pending:
    case fees::RequestStatus::other:
        break;
    }
    return QStringLiteral("clock");
}

// The width that sizeHint measures at. The viewport is preferred because a view may ask for a size
// before the option carries the row's real rectangle. Paint and clicks use the width of
// option.rect, so the height fits only while a row is as wide as the viewport.
int viewWidthOf(const QStyleOptionViewItem &option)
{
    if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget))
        return view->viewport()->width();
    return option.rect.width();
}

} // namespace

// Works from top to bottom with y as the first free pixel row below what has been placed, so an
// optional part that is left out takes no space. QRect's right() and bottom() name the last pixel
// inside, which is why 1 is added wherever the next part starts from them.
RequestCardLayout RequestCardLayout::of(const Json &request, int rowWidth)
{
    const Fonts &f = fonts();
    RequestCardLayout l;
    l.status = fees::requestStatus(request);
    l.border = fees::requestHasBorder(l.status);
    // Only left, top and width count here; the height is not known until the end. A row 400 wide
    // gives left 16, top 6 + 16 = 22 and width 368, so right becomes 384.
    const QRect inner(kPad, kGap / 2 + kPad, std::max(1, rowWidth - 2 * kPad), 0);
    const int left = inner.left();
    const int width = inner.width();
    const int right = left + width; // one past the last pixel

    // The head: avatar, name and subtitle, badge.
    l.avatarLetter = fees::requestAvatarLetter(request);
    l.avatar = QRect(left, inner.top(), kAvatar, kAvatar);
    l.badgeText = fees::requestBadgeText(l.status);
    const QFontMetrics badgeMetrics(f.badge);
    const int badgeWidth = kBadgeIcon + 4 + badgeMetrics.horizontalAdvance(l.badgeText) + 2 * kBadgePadH;
    const int badgeHeight = badgeMetrics.height() + 2 * kBadgePadV;
    // The badge is placed before the name because its width depends on its text, and the name gets
    // what remains between avatar and badge.
    l.badge = QRect(right - badgeWidth, inner.top() + (kAvatar - badgeHeight) / 2, badgeWidth, badgeHeight);
    const int textLeft = l.avatar.right() + 1 + kSpace;
    const int textWidth = std::max(1, l.badge.left() - kSpace - textLeft);
    l.nameText = fees::requestStudentName(request);
    l.subtitleText = fees::requestSubtitle(request);
    const int nameHeight = heightOf(f.name);
    // The 2 is the space between name and subtitle. Without a subtitle both vanish from the sum
    // and the name alone is centred against the avatar.
    const int subtitleHeight = l.subtitleText.isEmpty() ? 0 : 2 + heightOf(f.subtitle);
    const int headTop = inner.top() + (kAvatar - nameHeight - subtitleHeight) / 2;
    l.name = QRect(textLeft, headTop, textWidth, nameHeight);
    if (!l.subtitleText.isEmpty())
        l.subtitle = QRect(textLeft, headTop + nameHeight + 2, textWidth, heightOf(f.subtitle));

    // The head is as tall as the avatar whatever the text heights are. With the top at 22 the
    // divider lands at 22 + 44 + 12 = 78 and the next part starts at 91.
    int y = inner.top() + kAvatar + kSpace;
    l.dividerY = y;
    y += 1 + kSpace;

    // Amount and UTR side by side.
    const int half = (width - kSpace) / 2;
    const int captionHeight = heightOf(f.caption);
    l.amountCaption = QRect(left, y, half, captionHeight);
    l.amountText = fees::feeCurrency(fees::requestAmount(request));
    l.amount = QRect(left, y + captionHeight + 4, half, heightOf(f.amount));
    l.utrCaption = QRect(right - half, y, half, captionHeight);
    l.utrText = json::text(json::find(request, "transaction_id"));
    l.copy = QRect(right - kCopy, y + captionHeight + 2, kCopy, kCopy);
    // The number stops 4 pixels before the copy button. With an inner width of 368, half is 178
    // and the number gets 178 - 26 - 4 = 148 pixels.
    l.utr = QRect(right - half, y + captionHeight + 4, half - kCopy - 4, heightOf(f.utr));
    // The tallest of the three decides, so a large font cannot run into the lines below and the
    // copy button fits even with small ones.
    y += captionHeight + 4 + std::max({l.amount.height(), kCopy, l.utr.height()});

    // The optional lines.
    l.submitterText = fees::requestSubmitterLine(request);
    if (!l.submitterText.isEmpty()) {
        y += kSection;
        l.submitter = QRect(left, y, width, wrappedHeight(f.line, l.submitterText, width));
        y = l.submitter.bottom() + 1;
    }
    const QString notes = json::text(json::find(request, "notes"));
    if (!notes.isEmpty()) {
        l.noteText = QStringLiteral("Note: ") + notes;
        y += kSection;
        l.note = QRect(left, y, width, wrappedHeight(f.note, l.noteText, width));
        y = l.note.bottom() + 1;
    }
    const QString reason = json::text(json::find(request, "rejection_reason"));
    // A reason on a request that is not rejected is not shown; the approver below is tied to the
    // approved status in the same way.
    if (l.status == fees::RequestStatus::rejected && !reason.isEmpty()) {
        l.reasonText = QStringLiteral("Rejection Reason: ") + reason;
        y += kSection;
        // The text wraps inside the box padding, so it is measured 18 pixels narrower and the 18
        // are added back to the height. Paint insets the box by the same padding.
        l.reason = QRect(left, y, width, wrappedHeight(f.reason, l.reasonText, width - 2 * kBoxPad) + 2 * kBoxPad);
        y = l.reason.bottom() + 1;
    }
    if (l.status == fees::RequestStatus::approved) {
        const QString approver = json::text(json::find(request, "approved_by_name"));
        if (!approver.isEmpty()) {
            l.approvedByText = QStringLiteral("Approved by: ") + approver;
            y += kSection;
            l.approvedBy = QRect(left, y, width, wrappedHeight(f.line, l.approvedByText, width));
            y = l.approvedBy.bottom() + 1;
        }
    }
    // The two conditions exclude each other, so one pair of rectangles serves both statuses. Any
    // other status leaves both empty and the card ends after its last line.
    if (fees::requestCanBeReviewed(l.status) || fees::requestHasReceipt(l.status)) {
        const bool pending = fees::requestCanBeReviewed(l.status);
        l.firstLabel = pending ? QStringLiteral("Reject") : QStringLiteral("Download Receipt");
        l.secondLabel = pending ? QStringLiteral("Approve & Deduct") : QStringLiteral("Print / View");
        y += kSpace + 2;
        // An inner width of 368 gives two buttons of 179 with 10 between them.
        const int buttonWidth = (width - kSection) / 2;
        l.firstButton = QRect(left, y, buttonWidth, kButtonHeight);
        l.secondButton = QRect(right - buttonWidth, y, buttonWidth, kButtonHeight);
        y += kButtonHeight;
    }
    const int cardBottom = y + kPad;
    l.card = QRect(0, kGap / 2, std::max(1, rowWidth), cardBottom - kGap / 2);
    // Each row carries half the gap above its card and half below, so neighbouring cards stand a
    // full gap apart. A card bottom at 205 gives a card 199 high in a row of 211.
    l.height = cardBottom + kGap / 2;
    return l;
}

RequestCardDelegate::RequestCardDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

QSize RequestCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int width = viewWidthOf(option);
    // The layout is passed as a function because m_heights keeps a height per width; a full layout
    // measures several wrapped texts and is costly over a long list.
    return spanningRow(m_heights.at(index, width, [&] { return RequestCardLayout::of(RecordListModel::recordAt(index), width).height; }));
}

// Keeps a guarded pointer without taking ownership, so it turns null when the routine is
// destroyed. No repaint is requested here.
void RequestCardDelegate::setBusyRows(const RowRoutine *rows)
{
    m_busy = rows;
}

void RequestCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const Fonts &f = fonts();
    const Json &request = RecordListModel::recordAt(index);
    const RequestCardLayout l = RequestCardLayout::of(request, option.rect.width());
    const bool dark = ThemeProvider::isDark();
    const QColor statusText = textColourOf(l.status).pick(dark);
    const qreal dpr = painter->device()->devicePixelRatioF();
    const std::optional<qint64> id = fees::requestId(request);
    // A request without a whole-number id cannot be matched to a running action and is painted as
    // idle.
    const bool busy = id && m_busy && m_busy->isBusy(*id);

    painter->save();
    // The layout assumes a row at (0, 0), so the painter is moved to the row first; editorEvent
    // subtracts the same offset from the pointer.
    painter->translate(option.rect.topLeft());
    painter->setRenderHint(QPainter::Antialiasing);

    // The card and its border.
    const QRectF frame = QRectF(l.card).adjusted(0.75, 0.75, -0.75, -0.75);
    painter->setPen(l.border ? QPen(statusText, 1.5) : QPen(Palette::outline.pick(), 1));
    painter->setBrush(Palette::card.pick());
    painter->drawRoundedRect(frame, Corner::card, Corner::card);

    // The head.
    painter->setPen(Qt::NoPen);
    painter->setBrush(withOpacity(Palette::brand.pick(), 0.15));
    painter->drawEllipse(l.avatar);
    painter->setFont(f.avatar);
    painter->setPen(Palette::brand.pick());
    painter->drawText(l.avatar, Qt::AlignCenter, l.avatarLetter);
    painter->setFont(f.name);
    painter->setPen(Palette::primaryText.pick());
    painter->drawText(l.name, Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(f.name).elidedText(l.nameText, Qt::ElideRight, l.name.width()));
    if (!l.subtitle.isEmpty()) {
        painter->setFont(f.subtitle);
        painter->setPen(Palette::secondaryText.pick());
        painter->drawText(l.subtitle, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(f.subtitle).elidedText(l.subtitleText, Qt::ElideRight, l.subtitle.width()));
    }
    painter->setPen(Qt::NoPen);
    painter->setBrush(groundOf(l.status, dark));
    painter->drawRoundedRect(l.badge, Corner::chip, Corner::chip);
    // The 1 makes up for center() rounding down on even heights: in a badge 22 high the centre is
    // 10 and the icon covers rows 5 to 16, with 5 free on each side.
    const QRect badgeIcon(l.badge.left() + kBadgePadH, l.badge.center().y() - kBadgeIcon / 2 + 1, kBadgeIcon, kBadgeIcon);
    painter->drawPixmap(badgeIcon, icons::pixmapByName(badgeIconOf(l.status), statusText, kBadgeIcon, dpr));
    painter->setFont(f.badge);
    painter->setPen(statusText);
    painter->drawText(l.badge.adjusted(kBadgePadH + kBadgeIcon + 4, 0, -kBadgePadH, 0), Qt::AlignLeft | Qt::AlignVCenter, l.badgeText);

    painter->setPen(QPen(Palette::outline.pick(), 1));
    // Half a pixel down centres the 1-wide line on one pixel row, otherwise antialiasing would
    // spread it over two.
    painter->drawLine(QPointF(l.card.left() + kPad, l.dividerY + 0.5), QPointF(l.card.right() - kPad, l.dividerY + 0.5));

    // Amount and UTR.
    painter->setFont(f.caption);
    painter->setPen(Palette::secondaryText.pick());
    painter->drawText(l.amountCaption, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Requested Amount"));
    painter->drawText(l.utrCaption, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Transaction ID / UTR"));
    painter->setFont(f.amount);
    painter->setPen(Palette::primaryText.pick());
    painter->drawText(l.amount, Qt::AlignLeft | Qt::AlignVCenter, l.amountText);
    painter->setFont(f.utr);
    // Elided on the left, so the last characters of a long number stay readable.
    painter->drawText(l.utr, Qt::AlignRight | Qt::AlignVCenter, QFontMetrics(f.utr).elidedText(l.utrText, Qt::ElideLeft, l.utr.width()));
    painter->drawPixmap(QRect(l.copy.center().x() - 8, l.copy.center().y() - 8, 16, 16),
                        icons::pixmapByName(QStringLiteral("copy"), Palette::brand.pick(), 16, dpr));

    // The optional lines.
    if (!l.submitter.isEmpty()) {
        painter->setFont(f.line);
        painter->setPen(Palette::secondaryText.pick());
        painter->drawText(l.submitter, Qt::TextWordWrap, l.submitterText);
    }
    if (!l.note.isEmpty()) {
        painter->setFont(f.note);
        painter->setPen(Palette::primaryText.pick());
        painter->drawText(l.note, Qt::TextWordWrap, l.noteText);
    }
    if (!l.reason.isEmpty()) {
        const QColor red = kRejectedText.pick(dark);
        painter->setPen(QPen(withOpacity(red, 0.35), 1));
        painter->setBrush(groundOf(fees::RequestStatus::rejected, dark));
        painter->drawRoundedRect(QRectF(l.reason).adjusted(0.5, 0.5, -0.5, -0.5), Corner::field, Corner::field);
        painter->setFont(f.reason);
        painter->setPen(red);
        painter->drawText(l.reason.adjusted(kBoxPad, kBoxPad, -kBoxPad, -kBoxPad), Qt::TextWordWrap, l.reasonText);
    }
    if (!l.approvedBy.isEmpty()) {
        painter->setFont(f.line);
        painter->setPen(Palette::secondaryText.pick());
        painter->drawText(l.approvedBy, Qt::TextWordWrap, l.approvedByText);
    }

    // The buttons: outlined first, filled second.
    if (!l.firstButton.isEmpty()) {
        const bool pending = fees::requestCanBeReviewed(l.status);
        const QColor outlineColour = pending ? kRejectedText.pick(dark) : Palette::brand.pick();
        const QColor fillColour = pending ? kApproveButton.pick(dark) : Palette::brand.pick();
        // Dimming is only visual: editorEvent still reports clicks on a busy row. It covers both
        // buttons and is taken back before the painter is restored.
        painter->setOpacity(busy ? RowRoutine::kBusyOpacity : 1.0);
        painter->setPen(QPen(outlineColour, 1.5));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(l.firstButton).adjusted(0.75, 0.75, -0.75, -0.75), Corner::button, Corner::button);
        painter->setPen(Qt::NoPen);
        painter->setBrush(fillColour);
        painter->drawRoundedRect(l.secondButton, Corner::button, Corner::button);
        // Centres icon and text as one group. A text 60 wide makes 16 + 6 + 60 = 82, so the icon
        // starts 41 pixels left of the button's centre.
        const auto label = [&](const QRect &button, const QString &text, const QString &icon, const QColor &colour) {
            const QFontMetrics metrics(f.button);
            const int iconSize = 16;
            const int total = iconSize + 6 + metrics.horizontalAdvance(text);
            const int x = button.center().x() - total / 2;
            painter->drawPixmap(QRect(x, button.center().y() - iconSize / 2 + 1, iconSize, iconSize),
                                icons::pixmapByName(icon, colour, iconSize, dpr));
            painter->setFont(f.button);
            painter->setPen(colour);
            painter->drawText(QRect(x + iconSize + 6, button.top(), button.right() - x, button.height()), Qt::AlignLeft | Qt::AlignVCenter,
                              metrics.elidedText(text, Qt::ElideRight, button.width() - iconSize - 12));
        };
        label(l.firstButton, l.firstLabel, pending ? QStringLiteral("x") : QStringLiteral("download"), outlineColour);
        label(l.secondButton, l.secondLabel, pending ? QStringLiteral("check") : QStringLiteral("printer"), Palette::onFill.pick());
        painter->setOpacity(1.0);
    }
    painter->restore();
}

// Acts on the release of the left button and reports the part by row, leaving the action to
// whoever is connected. Returning true marks the event as handled; all other events go to the base
// class.
bool RequestCardDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                      const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            // The layout is computed again from the record rather than remembered from painting,
            // so the hit areas match the current data and width.
            const RequestCardLayout l = RequestCardLayout::of(RecordListModel::recordAt(index), option.rect.width());
            const QPoint at = mouse->position().toPoint() - option.rect.topLeft();
            if (l.copy.contains(at)) {
                emit partClicked(index.row(), Part::copy);
                return true;
            }
            if (l.firstButton.contains(at)) {
                emit partClicked(index.row(), Part::firstButton);
                return true;
            }
            if (l.secondButton.contains(at)) {
                emit partClicked(index.row(), Part::secondButton);
                return true;
            }
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

} // namespace qb
