/*
 * Turns a tile and a width into rectangles and wrapped text, and paints the tile from that result.
 * TilePainter::layout picks a layout function by the tile's kind; each works from top to bottom
 * with a running y and sets the total height last. TilePainter::paint runs the same layout again
 * and hands it to the matching paint function, while TileLayout::hit maps a point back to a part.
 * A rectangle left null means the tile lacks that part, and painting and hit testing both rely on
 * it. Coordinates start at the row's top left corner.
 */
#include "workspace/feature_tiles.h"

#include "core/icons.h"
#include "workspace/feature_parts.h"
#include "widgets/elided_label.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace qb {

// Looks for a word anywhere in the text, ignoring case, so "Approved by office" gets the approved
// colours. A text with none of the words, such as "Open" or a publication stamp, falls through to
// the pending colours.
StatusChipColors statusChipColors(const QString &text, bool dark)
{
    using namespace workspaceColors;
    const QString lower = text.toLower();
    if (lower.contains(QLatin1String("approved")) || lower.contains(QLatin1String("paid")))
        return {approvedText.pick(dark), approvedBackground.pick(dark)};
    if (lower.contains(QLatin1String("rejected")))
        return {rejectedText.pick(dark), rejectedBackground.pick(dark)};
    return {pendingText.pick(dark), pendingBackground.pick(dark)};
}

namespace {

// The value's text, or fallback when the key is absent or null.
} // namespace

// Collects the chips in the order they are shown. Parent and head teacher have a fallback text and
// are added for every item, so the chip list is never empty; the others are skipped when blank.
GatepassSummary GatepassSummary::of(const Json &item, bool showCode)
{
    GatepassSummary s;
    s.studentName = json::textOf(item, {"student_name"}, QStringLiteral("Student"));
    auto add = [&s](const char *icon, const QString &text) { s.chips << MiniInfo{QString::fromLatin1(icon), text}; };
    add("user", json::textOf(item, {"parent_name"}, QStringLiteral("Parent")));
    if (const QString pickup = json::textOf(item, {"pickup_person"}).trimmed(); !pickup.isEmpty())
        add("user-check", pickup);
    if (const QString phone = json::textOf(item, {"pickup_person_phone"}).trimmed(); !phone.isEmpty())
        add("phone", phone);
    if (const QString relation = json::textOf(item, {"relation"}).trimmed(); !relation.isEmpty())
        add("users", relation);
    // joinParts drops blank parts, so class "5" without a section gives "5" and not "5 - ".
    if (const QString cls = joinParts({json::textOf(item, {"class_name"}), json::textOf(item, {"section"})}, QStringLiteral(" - "));
        !cls.isEmpty())
        add("layers", cls);
    add("award", json::textOf(item, {"head_teacher"}, QStringLiteral("Head Teacher")));
    const QString created = json::textOf(item, {"created_at"});
    // Keeps what stands before the first space: a "day time" stamp shows just its day, and a stamp
    // without a space is shown whole.
    if (const QString date = created.section(QLatin1Char(' '), 0, 0); !date.isEmpty())
        add("calendar", date);
    // When showCode is false the code stays empty, and layoutItem then leaves out both the code
    // line and its hint.
    if (showCode)
        s.approvalCode = json::textOf(item, {"verification_code"}).trimmed();
    return s;
}

namespace {

// Geometry of the tiles, in logical pixels.
constexpr int kRowGapY = 6;        // above and below each card
constexpr int kRowMarginX = 16;
// With the margins on both sides, a card stops growing once the view is wider than 920 + 2 * 16 =
// 952 pixels.
constexpr int kCardMaxWidth = 920;
constexpr int kCardPadding = 14;
constexpr int kCardRadius = 14;
constexpr int kIconEdge = 44;
constexpr int kIconRadius = 12;
constexpr int kIconGlyph = 22;
constexpr int kGap = 12;
// Side of the square at the card's right edge that holds the check box, the menu button or the
// chevron.
constexpr int kTrailingEdge = 32;
constexpr int kButtonHeight = 38;
constexpr int kChipHeight = 24;
constexpr int kStripe = 4;
constexpr int kSummaryPadding = 12;
constexpr int kPanelRadius = 10;
constexpr int kLoadMoreHeight = 40;

// Built once and kept. Taking the light theme is enough for both modes because the functions below
// use just its fonts; colours are picked during painting.
const TypeScale &types()
{
    static const TypeScale scale = AppTheme::buildLight(Palette::brand.pick(false)).text;
    return scale;
}

// A weight of 0 keeps the weight of the style.
QFont fontOf(const TextStyle &style, int weight = 0)
{
    QFont f = style.font();
    if (weight > 0)
        f.setWeight(QFont::Weight(weight));
    return f;
}

QFont titleFont() { return fontOf(types().titleSmall, 600); }
QFont bodyFont() { return fontOf(types().bodyMedium); }
QFont smallFont() { return fontOf(types().bodySmall); }
QFont chipFont()
{
    // Measured and elided by QFontMetrics, which does not count letter spacing as drawing does.
    QFont f = fontOf(types().labelSmall, 600);
    // With the spacing at zero, the measured width used for chip sizes and eliding agrees with the
    // width drawn.
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    return f;
}
QFont labelFont() { return fontOf(types().labelMedium, 700); }
QFont buttonFont() { return fontOf(types().labelLarge, 600); }

int lineHeightOf(const QFont &font)
{
    return QFontMetrics(font).lineSpacing();
}

// A block of wrapped text at (x, y) in width; empty when text is empty.
TileLayout::Text textBlock(const QString &text, const QFont &font, int x, int y, int width, int maxLines)
{
    TileLayout::Text block;
    block.font = font;
    block.lineHeight = lineHeightOf(font);
    // The width is kept at 1 or more for wrapping, since a very narrow view can make the text
    // column zero or negative.
    block.lines = elidedLines(text, font, std::max(1, width), maxLines);
    // The height follows from the lines that resulted, so a block without lines has height 0 and
    // moves nothing below it.
    block.rect = QRect(x, y, width, int(block.lines.size()) * block.lineHeight);
    return block;
}

// Adds 8 pixels on each side of the text and 3 above and below; the status code elides to the
// column width less 16 to make room for this.
QRect chipRect(const QString &text, const QFont &font, int x, int y)
{
    const int w = QFontMetrics(font).horizontalAdvance(text) + 16;
    return QRect(x, y, w, QFontMetrics(font).height() + 6);
}

// A width of 1000 gives a 920 wide card at x = 40, and 360 gives 328 at x = 16. Below 152 the card
// stays 120 wide and takes up the margins. Its height is 0 here because the caller knows it only
// after placing the contents.
QRect centredCard(int width)
{
    const int available = std::max(120, width - 2 * kRowMarginX);
    const int cardWidth = std::min(available, kCardMaxWidth);
    return QRect((width - cardWidth) / 2, kRowGapY, cardWidth, 0);
}

// Places the optional gate pass panel, then icon, texts and trailing square side by side, then the
// review buttons. At width 360 the content starts at x = 30 and is 300 wide, which leaves 86 to
// 290 for the texts, 204 pixels.
void layoutItem(const FeatureTile &tile, int width, TileLayout &l)
{
    l.card = centredCard(width);
    const int left = l.card.left() + kCardPadding;
    const int inner = l.card.width() - 2 * kCardPadding;
    int y = l.card.top() + kCardPadding;

    if (tile.gatepass) {
        const GatepassSummary &g = *tile.gatepass;
        const int px = left + kSummaryPadding;
        const int pw = inner - 2 * kSummaryPadding;
        int py = y + kSummaryPadding;
        l.student = textBlock(g.studentName, titleFont(), px, py, pw, 2);
        // QRect::bottom() is the last row inside the rectangle, so bottom() + 1 is the first free
        // one; the same + 1 recurs throughout these layouts.
        py = l.student.rect.bottom() + 1 + 8;
        const QFont chip = chipFont();
        int cx = px;
        for (const MiniInfo &info : g.chips) {
            // Text plus a 12 pixel icon, a 4 pixel gap and 8 of padding on each side, at most the
            // panel's width. paintItem places icon and text by the same numbers, so both have to
            // change together.
            const int w = std::min(pw, QFontMetrics(chip).horizontalAdvance(info.text) + 12 + 4 + 16);
            // Starts a new line when the chip would pass the panel's right edge. In a panel from
            // 42 to 318, chips 92 wide start at 42 and 140; a third at 238 would end at 330, so it
            // wraps. The cx > px test keeps a full-width chip from leaving an empty line before
            // it.
            if (cx > px && cx + w > px + pw) {
                cx = px;
                py += kChipHeight + 6;
            }
            l.miniChips << TileLayout::Chip{QRect(cx, py, w, kChipHeight), info.icon, info.text};
            cx += w + 6;
        }
        // Steps over the last line of chips, which the loop leaves open.
        py += kChipHeight;
        if (!g.approvalCode.isEmpty()) {
            py += 10;
            l.code = textBlock(QStringLiteral("Approval code: ") + g.approvalCode, fontOf(types().titleSmall, 700), px,
                               py, pw, 1);
            py = l.code.rect.bottom() + 1 + 2;
            l.codeHint = textBlock(QStringLiteral("Show this six-digit code at the school reception."), smallFont(), px,
                                   py, pw, 2);
            py = l.codeHint.rect.bottom() + 1;
        }
        // The panel surrounds its contents, so its height is known only now; the icon row then
        // starts below it.
        l.summary = QRect(left, y, inner, py + kSummaryPadding - y);
        y = l.summary.bottom() + 1 + kGap;
    }

    l.icon = QRect(left, y, kIconEdge, kIconEdge);
    const int textLeft = l.icon.right() + 1 + kGap;
    const int trailingLeft = left + inner - kTrailingEdge;
    const int textWidth = trailingLeft - 8 - textLeft;
    l.title = textBlock(tile.title, titleFont(), textLeft, y, textWidth, 2);
    int ty = l.title.rect.bottom() + 1;
    if (!tile.subtitle.isEmpty()) {
        l.subtitle = textBlock(tile.subtitle, smallFont(), textLeft, ty + 4, textWidth, 3);
        ty = l.subtitle.rect.bottom() + 1;
    }
    if (tile.status) {
        l.statusText = *tile.status;
        l.statusFont = chipFont();
        const QFontMetrics metrics(l.statusFont);
        // Shortened to the column less the 16 pixels of padding chipRect adds, so the chip ends
        // within the text column.
        const QString shown = metrics.elidedText(l.statusText, Qt::ElideRight, std::max(20, textWidth - 16));
        l.statusText = shown;
        l.statusChip = chipRect(shown, l.statusFont, textLeft, ty + 8);
        ty = l.statusChip.bottom() + 1;
    }
    const QRect trailing(trailingLeft, y + (kIconEdge - kTrailingEdge) / 2, kTrailingEdge, kTrailingEdge);
    // One of the three takes the trailing square. Select mode wins over the menu, so a tile cannot
    // open its menu while tiles are being picked.
    if (tile.selectMode)
        l.checkBox = trailing;
    else if (tile.hasMenu())
        l.menu = trailing;
    else
        l.chevron = trailing;
    // The texts can end above the icon's lower edge, so what follows starts below the taller of
    // the two.
    y = std::max(ty, l.icon.bottom() + 1);

    if (tile.mayReview) {
        y += kGap;
        // The right button is placed from the right edge, so an odd pixel lost in the halving goes
        // into the gap. With an inner width of 300 each button is 145 wide and the gap is 10.
        const int half = (inner - 10) / 2;
        l.reject = QRect(left, y, half, kButtonHeight);
        l.approve = QRect(left + inner - half, y, half, kButtonHeight);
        y += kButtonHeight;
    }
    // The card is closed around whatever was placed, and the row height adds the gap below to the
    // one already above the card.
    l.card.setHeight(y + kCardPadding - l.card.top());
    l.height = l.card.bottom() + 1 + kRowGapY;
}

// Like layoutItem, but with a stripe at the left and the message below the heading at full width.
// It sets no check box, chevron or review buttons, so hit cannot return those parts for a feedback
// tile.
void layoutFeedback(const FeatureTile &tile, int width, TileLayout &l)
{
    l.card = centredCard(width);
    l.stripe = QRect(l.card.left(), l.card.top(), kStripe, 0);
    const int left = l.card.left() + kStripe + kCardPadding;
    const int inner = l.card.right() + 1 - kCardPadding - left;
    int y = l.card.top() + kCardPadding;

    l.icon = QRect(left, y, 40, 40);
    const int textLeft = l.icon.right() + 1 + kGap;
    const int trailingLeft = left + inner - kTrailingEdge;
    // Without a menu the heading may run to the right edge: at width 360 that is 244 pixels
    // instead of 204.
    const int textWidth = (tile.hasMenu() ? trailingLeft - 8 : left + inner) - textLeft;
    l.label = textBlock(QStringLiteral("Feedback"), chipFont(), textLeft, y, textWidth, 1);
    l.title = textBlock(tile.title, titleFont(), textLeft, l.label.rect.bottom() + 1 + 2, textWidth, 2);
    if (tile.hasMenu())
        l.menu = QRect(trailingLeft, y + 4, kTrailingEdge, kTrailingEdge);
    y = std::max(l.icon.bottom(), l.title.rect.bottom()) + 1;

    const QString body = tile.subtitle.trimmed();
    if (!body.isEmpty()) {
        l.subtitle = textBlock(body, bodyFont(), left, y + 10, inner, 5);
        y = l.subtitle.rect.bottom() + 1;
    }
    if (tile.status && !tile.status->trimmed().isEmpty()) {
        l.statusFont = chipFont();
        l.statusText = QFontMetrics(l.statusFont).elidedText(tile.status->trimmed(), Qt::ElideRight, inner - 16);
        l.statusChip = chipRect(l.statusText, l.statusFont, left, y + 10);
        y = l.statusChip.bottom() + 1;
    }
    if (!tile.reply.isEmpty()) {
        // Leaves 10 pixels of padding, a 16 pixel icon and a gap of 8 before the reply's text;
        // paintFeedback draws the arrow in that space.
        const int rx = left + 10 + 16 + 8;
        const int rw = inner - (rx - left) - 10;
        const int ry = y + 10;
        l.replyLabel = textBlock(QStringLiteral("Reply"), labelFont(), rx, ry + 10, rw, 1);
        // The high line limit lets a reply show in full, where the message above is cut at five
        // lines.
        l.replyText = textBlock(tile.reply, smallFont(), rx, l.replyLabel.rect.bottom() + 1 + 2, rw, 1000);
        l.replyBox = QRect(left, ry, inner, l.replyText.rect.bottom() + 1 + 10 - ry);
        y = l.replyBox.bottom() + 1;
    }
    l.card.setHeight(y + kCardPadding - l.card.top());
    // The stripe runs the card's full height, so it has to wait until that is set.
    l.stripe.setHeight(l.card.height());
    l.height = l.card.bottom() + 1 + kRowGapY;
}

// Sets no card, so a point beside the button hits nothing. The row comes to 10 + 40 + 16 = 66
// pixels.
void layoutLoadMore(const FeatureTile &tile, int width, TileLayout &l)
{
    const QFont font = buttonFont();
    const int w = QFontMetrics(font).horizontalAdvance(tile.loadMoreText()) + 48;
    l.loadMore = QRect((width - w) / 2, 10, w, kLoadMoreHeight);
    l.height = l.loadMore.bottom() + 1 + 16;
}

// ---- Painting ----

void drawText(QPainter *p, const TileLayout::Text &block, const QColor &color, Qt::Alignment align = Qt::AlignLeft)
{
    if (block.lines.isEmpty())
        return;
    p->setFont(block.font);
    p->setPen(color);
    int y = block.rect.top();
    for (const QString &line : block.lines) {
        // Each line is drawn in its own rectangle without wrapping again, so the breaks found by
        // the layout are the ones shown.
        p->drawText(QRect(block.rect.left(), y, block.rect.width(), block.lineHeight),
                    int(align | Qt::AlignVCenter), line);
        y += block.lineHeight;
    }
}

void drawIcon(QPainter *p, const QRect &rect, const QString &name, const QColor &color, int size)
{
    const QPixmap pm = icons::pixmapByName(name, color, size);
    // The + 1 makes up for QRect::center() rounding down on even sizes: in a 32 pixel square
    // starting at 0 the centre is 15, and a 20 pixel icon starts at 15 - 10 + 1 = 6, leaving 6 on
    // both sides.
    p->drawPixmap(QRect(rect.center().x() - size / 2 + 1, rect.center().y() - size / 2 + 1, size, size), pm);
}

// Leaves the painter without a pen and with the background as brush, so code that draws afterwards
// has to set its own.
void drawIconSquare(QPainter *p, const QRect &rect, char32_t icon, const QColor &background, const QColor &color)
{
    p->setPen(Qt::NoPen);
    p->setBrush(background);
    p->drawRoundedRect(rect, kIconRadius, kIconRadius);
    const QPixmap pm = icons::pixmap(icon, color, kIconGlyph);
    p->drawPixmap(QRect(rect.center().x() - kIconGlyph / 2 + 1, rect.center().y() - kIconGlyph / 2 + 1, kIconGlyph,
                        kIconGlyph),
                  pm);
}

void drawStatusChip(QPainter *p, const TileLayout &l, bool dark)
{
    if (l.statusChip.isNull())
        return;
    const StatusChipColors colors = statusChipColors(l.statusText, dark);
    p->setPen(Qt::NoPen);
    p->setBrush(colors.background);
    p->drawRoundedRect(l.statusChip, 8, 8);
    p->setFont(l.statusFont);
    p->setPen(colors.text);
    p->drawText(l.statusChip, Qt::AlignCenter, l.statusText);
}

// Draws the one trailing part the layout has set. Just the menu shows hover with a disc, as the
// other two have no hover look of their own.
void drawTrailing(QPainter *p, const FeatureTile &tile, const TileLayout &l, TilePart hovered, bool dark)
{
    const QColor secondary = Palette::secondaryText.pick(dark);
    if (!l.checkBox.isNull()) {
        const QRect box(l.checkBox.center().x() - 9, l.checkBox.center().y() - 9, 20, 20);
        const QColor brand = Palette::brand.pick(dark);
        const bool enabled = tile.checkable();
        if (tile.selected) {
            p->setPen(Qt::NoPen);
            p->setBrush(brand);
            p->drawRoundedRect(box, 5, 5);
            drawIcon(p, box, QStringLiteral("check"), Qt::white, 14);
        } else {
            // An empty box gets a fainter border when the tile cannot be checked; a selected one
            // is drawn filled without asking.
            QColor border = enabled ? secondary : Palette::outline.pick(dark);
            p->setPen(QPen(border, 2));
            p->setBrush(Qt::NoBrush);
            p->drawRoundedRect(box.adjusted(1, 1, -1, -1), 4, 4);
        }
        return;
    }
    if (!l.menu.isNull()) {
        if (hovered == TilePart::menu) {
            p->setPen(Qt::NoPen);
            p->setBrush(Palette::fieldFill.pick(dark));
            p->drawEllipse(l.menu);
        }
        drawIcon(p, l.menu, QStringLiteral("more-vertical"), secondary, 20);
        return;
    }
    if (!l.chevron.isNull())
        drawIcon(p, l.chevron, QStringLiteral("chevron-right"), secondary, 20);
}

void drawCard(QPainter *p, const QRect &card, bool hovered, bool selected, bool dark)
{
    p->setBrush(Palette::card.pick(dark));
    QColor border = selected ? Palette::brand.pick(dark) : Palette::outline.pick(dark);
    // Selection keeps its own border colour under the mouse, so hovering never hides that a tile
    // is picked.
    if (hovered && !selected)
        border = Palette::secondaryText.pick(dark);
    p->setPen(QPen(border, selected ? 1.5 : 1));
    // A one pixel line is drawn centred on its path. Moving the path in by half a pixel puts the
    // line on whole pixels, sharp under antialiasing and within the card.
    p->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
}

// Draws from back to front: card, panel, then what lies on them. Absent texts need no test here
// because drawText returns on a block without lines.
void paintItem(QPainter *p, const FeatureTile &tile, const TileLayout &l, TilePart hovered, bool dark)
{
    drawCard(p, l.card, hovered != TilePart::none, tile.selected, dark);
    const QColor primary = Palette::primaryText.pick(dark);
    const QColor secondary = Palette::secondaryText.pick(dark);

    if (tile.gatepass) {
        p->setPen(Qt::NoPen);
        p->setBrush(Palette::fieldFill.pick(dark));
        p->drawRoundedRect(l.summary, kPanelRadius, kPanelRadius);
        drawText(p, l.student, primary);
        const QFont chip = chipFont();
        for (const TileLayout::Chip &c : l.miniChips) {
            p->setPen(QPen(Palette::outline.pick(dark), 1));
            p->setBrush(Palette::card.pick(dark));
            p->drawRoundedRect(QRectF(c.rect).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
            const QRect iconRect(c.rect.left() + 8, c.rect.top(), 12, c.rect.height());
            drawIcon(p, iconRect, c.icon, secondary, 12);
            p->setFont(chip);
            p->setPen(primary);
            const QRect textRect = c.rect.adjusted(8 + 12 + 4, 0, -8, 0);
            // Cut only a chip that had to be narrowed to the panel.
            const QFontMetrics metrics(chip);
            const bool fits = metrics.horizontalAdvance(c.text) <= textRect.width();
            // Four more pixels and no clipping keep the last letter whole should the text be drawn
            // slightly wider than measured; they come out of the 8 pixels of padding at the right.
            p->drawText(textRect.adjusted(0, 0, 4, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextDontClip,
                        fits ? c.text : metrics.elidedText(c.text, Qt::ElideRight, textRect.width()));
        }
        drawText(p, l.code, Palette::brand.pick(dark));
        drawText(p, l.codeHint, secondary);
    }

    drawIconSquare(p, l.icon, tile.icon, Palette::iconSquare.pick(dark), Palette::brand.pick(dark));
    drawText(p, l.title, primary);
    drawText(p, l.subtitle, secondary);
    drawStatusChip(p, l, dark);
    drawTrailing(p, tile, l, hovered, dark);

    // The layout sets both buttons or neither, so testing one is enough.
    if (!l.reject.isNull()) {
        const QFont font = buttonFont();
        p->setFont(font);
        const QColor red = workspaceColors::rejectedText.pick(dark);
        // Busy changes the look alone: TileLayout::hit does not know of it and still reports the
        // buttons, so whoever handles the click has to check it.
        const qreal dim = tile.busy ? 0.5 : 1.0;
        p->setOpacity(dim);
        QColor rejectFill = hovered == TilePart::reject ? workspaceColors::rejectedBackground.pick(dark) : Qt::transparent;
        p->setBrush(rejectFill);
        p->setPen(QPen(red, 1.2));
        p->drawRoundedRect(QRectF(l.reject).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        p->drawText(l.reject, Qt::AlignCenter, QStringLiteral("Reject"));
        QColor green = workspaceColors::approvedText.pick(dark);
        if (hovered == TilePart::approve)
            green = green.darker(110);
        p->setPen(Qt::NoPen);
        p->setBrush(green);
        p->drawRoundedRect(l.approve, 10, 10);
        p->setPen(Qt::white);
        p->drawText(l.approve, Qt::AlignCenter, QStringLiteral("Approve"));
        p->setOpacity(1.0);
    }
}

void paintFeedback(QPainter *p, const FeatureTile &tile, const TileLayout &l, TilePart hovered, bool dark)
{
    const QColor blue = Palette::brand.pick(dark);
    // Passes false for selected, as feedback tiles have no check box and so never show a selection
    // border.
    drawCard(p, l.card, hovered != TilePart::none, false, dark);
    // The stripe along the left edge, inside the card's rounded outline.
    p->save();
    QPainterPath clip;
    clip.addRoundedRect(QRectF(l.card), kCardRadius, kCardRadius);
    p->setClipPath(clip);
    p->fillRect(l.stripe, blue);
    // Ends the clip, which would otherwise also apply to the rest of the tile.
    p->restore();

    QColor tint = blue;
    tint.setAlphaF(dark ? 0.25 : 0.12);
    drawIconSquare(p, l.icon, tile.icon, tint, blue);
    drawText(p, l.label, blue);
    drawText(p, l.title, Palette::primaryText.pick(dark));
    if (!l.menu.isNull()) {
        if (hovered == TilePart::menu) {
            p->setPen(Qt::NoPen);
            p->setBrush(Palette::fieldFill.pick(dark));
            p->drawEllipse(l.menu);
        }
        drawIcon(p, l.menu, QStringLiteral("more-vertical"), Palette::secondaryText.pick(dark), 20);
    }
    drawText(p, l.subtitle, Palette::primaryText.pick(dark));
    drawStatusChip(p, l, dark);
    if (!l.replyBox.isNull()) {
        const QColor green = workspaceColors::approvedText.pick(dark);
        p->setPen(Qt::NoPen);
        p->setBrush(workspaceColors::approvedBackground.pick(dark));
        p->drawRoundedRect(l.replyBox, kPanelRadius, kPanelRadius);
        // The icon's rectangle has the height of the "Reply" line, which centres the arrow on that
        // line and not on the whole box.
        drawIcon(p, QRect(l.replyBox.left() + 10, l.replyLabel.rect.top(), 16, l.replyLabel.rect.height()),
                 QStringLiteral("corner-down-right"), green, 16);
        drawText(p, l.replyLabel, green);
        drawText(p, l.replyText, Palette::primaryText.pick(dark));
    }
}

void paintLoadMore(QPainter *p, const FeatureTile &tile, const TileLayout &l, TilePart hovered, bool dark)
{
    const QColor brand = Palette::brand.pick(dark);
    QColor fill = Qt::transparent;
    if (hovered == TilePart::loadMore) {
        fill = brand;
        fill.setAlphaF(0.08);
    }
    p->setBrush(fill);
    p->setPen(QPen(brand, 1.2));
    p->drawRoundedRect(QRectF(l.loadMore).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    p->setFont(buttonFont());
    p->setPen(brand);
    p->drawText(l.loadMore, Qt::AlignCenter, tile.loadMoreText());
}

} // namespace

// The point counts from the row's top left corner, like the layout. The small parts lie inside the
// card, so they are tested first; otherwise the card would take their clicks.
TilePart TileLayout::hit(const QPoint &point) const
{
    for (TilePart part : {TilePart::loadMore, TilePart::checkBox, TilePart::menu, TilePart::reject, TilePart::approve}) {
        const QRect r = partRect(part);
        if (!r.isNull() && r.contains(point))
            return part;
    }
    if (!card.isNull() && card.contains(point))
        return TilePart::card;
    return TilePart::none;
}

// Null for a part this tile does not have and for TilePart::none; hit and the view's partRect
// depend on that.
QRect TileLayout::partRect(TilePart part) const
{
    switch (part) {
    case TilePart::card: return card;
    case TilePart::menu: return menu;
    case TilePart::checkBox: return checkBox;
    case TilePart::reject: return reject;
    case TilePart::approve: return approve;
    case TilePart::loadMore: return loadMore;
    case TilePart::none: break;
    }
    return {};
}

// The result depends on the tile, the width and the fonts and nothing is cached, so sizing,
// painting and hit testing agree as long as they pass the same width.
TileLayout TilePainter::layout(const FeatureTile &tile, int width)
{
    TileLayout l;
    switch (tile.kind) {
    case FeatureTile::Kind::item: layoutItem(tile, width, l); break;
    case FeatureTile::Kind::feedback: layoutFeedback(tile, width, l); break;
    case FeatureTile::Kind::loadMore: layoutLoadMore(tile, width, l); break;
    }
    return l;
}

// The width of rect should be the one used for the row's size hint, or text could wrap into more
// lines than the row has room for.
void TilePainter::paint(QPainter *painter, const QRect &rect, const FeatureTile &tile, TilePart hovered)
{
    // Read once and passed down, so that one tile is never painted in a mix of light and dark
    // colours.
    const bool dark = processDarkFlag();
    const TileLayout l = layout(tile, rect.width());
    painter->save();
    // Moves the origin to the row, since the layout counts from 0, 0; the restore at the end
    // undoes this for the next row.
    painter->translate(rect.topLeft());
    painter->setRenderHint(QPainter::Antialiasing);
    switch (tile.kind) {
    case FeatureTile::Kind::item: paintItem(painter, tile, l, hovered, dark); break;
    case FeatureTile::Kind::feedback: paintFeedback(painter, tile, l, hovered, dark); break;
    case FeatureTile::Kind::loadMore: paintLoadMore(painter, tile, l, hovered, dark); break;
    }
    painter->restore();
}

} // namespace qb
