/*
 * Paints the cards, rows, legends and ring of the analytics tabs straight onto widgets with
 * QPainter, with a child widget only inside the chart card. Texts and figures are fixed at
 * construction and read back on each paint. Cards share one path: CardGround's paint event draws
 * the rounded ground and then hands the same painter to the subclass's paintContent. Size hints
 * and painting measure text through the same font helpers, so a size, weight or gap changed in one
 * must be changed in the other, or text is cut off or leaves a gap.
 */
#include "screens/console/analytics_views.h"

#include "core/app_theme.h"
#include "core/icons.h"
#include "screens/console/analytics_format.h"
#include "widgets/card_shadow.h"
#include "widgets/form_fields.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace qb {

namespace {

constexpr int kStatPadding = 16;
constexpr int kTile = 44;
constexpr int kTileIcon = 22;
constexpr int kFadeMs = 800;

QFont fontOf(int size, int weight)
{
    return TextStyle{size, weight}.font();
}

// The height of one text line in this size and weight. Size hints add these up and the paint code
// places its lines by them, so both must pass the same pair.
int lineHeight(int size, int weight)
{
    return QFontMetrics(fontOf(size, weight)).height();
}

// A short text that must show whole (a figure), drawn at its full width.
void drawWhole(QPainter &painter, const QRect &rect, const QString &text, const QFont &font, const QColor &color,
               Qt::Alignment align)
{
    // TextDontClip lets a figure run past its rectangle rather than lose its edge, so callers
    // measure the text first and reserve that width.
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(rect, int(align | Qt::TextSingleLine | Qt::TextDontClip), text);
}

void drawElided(QPainter &painter, const QRect &rect, const QString &text, const QFont &font, const QColor &color,
                Qt::Alignment align)
{
    painter.setFont(font);
    painter.setPen(color);
    // Elides with the metrics of the very font that is drawn. Any other font would place the
    // ellipsis too early or let the text be clipped.
    const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, rect.width());
    painter.drawText(rect, int(align | Qt::TextSingleLine), shown);
}

QColor textColor()
{
    return Palette::primaryText.pick();
}

} // namespace

QColor captionColor()
{
    // Dark mode takes the theme's secondary text; light mode uses a fixed grey instead of the
    // theme's light value.
    return processDarkFlag() ? Palette::secondaryText.pick(true) : QColor::fromRgba(0xFF757575);
}

// The bars' tracks, the ring's track and the small cards' border: the same light grey in both modes.
QColor trackColor()
{
    return QColor::fromRgba(0xFFEEEEEE);
}

// Texts on the page, whose ground stays light in both modes (docs/decisions.md).
static QColor pageTextColor()
{
    return Palette::primaryText.pick(false);
}

// ---- CardGround ---------------------------------------------------------------------------

CardGround::CardGround(int radius, bool shadow, bool border, QWidget *parent)
    : QWidget(parent), m_radius(radius), m_border(border)
{
    // The widget owns its graphics effect, so nothing here deletes it. The effect gets the same
    // radius as the ground, so that the shadow follows the card's corners.
    if (shadow)
        setGraphicsEffect(new CardShadowEffect(8, QPointF(0, 2), withOpacity(Palette::shadow.pick(), 0.04), radius, this));
}

void CardGround::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF ground = QRectF(rect());
    if (m_border) {
        // A pen 1 wide is centred on its path, so the path moves in by half. On a card 100 wide it
        // runs from 0.5 to 99.5 and the stroke covers 0 to 100; without this the outer half would
        // be cut off at the widget's edge.
        ground.adjust(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(trackColor(), 1));
    } else {
        painter.setPen(Qt::NoPen);
    }
    painter.setBrush(Palette::card.pick());
    painter.drawRoundedRect(ground, m_radius, m_radius);
    // The painter arrives in paintContent with the ground's pen and brush still set, so each
    // override sets its own before drawing.
    paintContent(painter);
}

// ---- AnalyticsStatCard -----------------------------------------------------------------------------

AnalyticsStatCard::AnalyticsStatCard(char32_t icon, const QString &label, const QString &value, const QColor &color, QWidget *parent)
    : CardGround(Corner::card, true, false, parent), m_icon(icon), m_label(label), m_value(value), m_color(color)
{
    setObjectName(QStringLiteral("statCard"));
    m_fade.setStartValue(0.0);
    m_fade.setEndValue(1.0);
    m_fade.setDuration(kFadeMs);
    m_fade.setEasingCurve(QEasingCurve::OutCubic);
    // Each step of the fade asks for a repaint, and paintContent reads the current opacity from
    // the animation itself.
    connect(&m_fade, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

QSize AnalyticsStatCard::sizeHint() const
{
    return {240, kTile + 2 * kStatPadding};
}

QSize AnalyticsStatCard::minimumSizeHint() const
{
    // Leaves 40 beyond the tile and the padding: 116 wide in all, of which the 12 gap takes its
    // share and the text keeps 28.
    return {kTile + 2 * kStatPadding + 40, kTile + 2 * kStatPadding};
}

void AnalyticsStatCard::showEvent(QShowEvent *event)
{
    CardGround::showEvent(event);
    // The flag makes the fade run once in the card's life; going to another tab and back shows the
    // value at once.
    if (!m_shown) {
        m_shown = true;
        m_fade.start();
    }
}

void AnalyticsStatCard::paintContent(QPainter &painter)
{
    const QRect inner = rect().adjusted(kStatPadding, kStatPadding, -kStatPadding, -kStatPadding);
    // QRect's centre rounds down for even heights, hence the + 1. In a card 76 high, inner spans
    // 16 to 59 and its centre is 37, so the tile starts at 37 - 22 + 1 = 16 and fills the inner
    // height exactly.
    const QRect tile(inner.left(), inner.center().y() - kTile / 2 + 1, kTile, kTile);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(m_color, 0.12));
    painter.drawRoundedRect(tile, Corner::field, Corner::field);
    const QPixmap glyph = icons::pixmap(m_icon, m_color, kTileIcon, devicePixelRatioF());
    // The same rounding applies to the glyph: from a centre of 37 it starts at 37 - 10 = 27, which
    // leaves 11 above and 11 below it in the tile.
    painter.drawPixmap(tile.center() - QPoint(kTileIcon / 2 - 1, kTileIcon / 2 - 1), glyph);

    const int left = tile.right() + 1 + 12;
    const int width = inner.right() + 1 - left;
    const int labelHeight = lineHeight(11, 500);
    const int valueHeight = lineHeight(18, 900);
    // Centres label, gap of 4 and value as one block, so the pair stays level with the tile when
    // the card is given more height.
    const int top = inner.center().y() + 1 - (labelHeight + 4 + valueHeight) / 2;
    drawElided(painter, QRect(left, top, width, labelHeight), m_label, fontOf(11, 500), captionColor(),
               Qt::AlignLeft | Qt::AlignVCenter);
    painter.save();
    // Once shown, a stopped animation means the fade is over and the value is painted in full.
    // While it runs, or before the first show, the animation's own value counts. The save and
    // restore around it keep this opacity from anything drawn later.
    painter.setOpacity(m_fade.state() == QAbstractAnimation::Stopped && m_shown ? 1.0 : valueOpacity());
    drawElided(painter, QRect(left, top + labelHeight + 4, width, valueHeight), m_value, fontOf(18, 900), textColor(),
               Qt::AlignLeft | Qt::AlignVCenter);
    painter.restore();
}

// ---- MiniCard -----------------------------------------------------------------------------

MiniCard::MiniCard(const QString &label, const QString &value, const QColor &color, QWidget *parent)
    : CardGround(Corner::field, false, true, parent), m_label(label), m_value(value), m_color(color)
{
    setObjectName(QStringLiteral("miniCard"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize MiniCard::sizeHint() const
{
    // Mirrors paintContent: 14 of padding, the label's line, a gap of 6, the value's line and 14
    // again. The vertical policy is Fixed, so this is the height the layout gives the card.
    return {120, 14 + lineHeight(10, 500) + 6 + lineHeight(16, 800) + 14};
}

QSize MiniCard::minimumSizeHint() const
{
    // Narrow enough for several cards side by side; after 12 of padding on each side 16 is left,
    // and longer texts are elided.
    return {40, sizeHint().height()};
}

void MiniCard::paintContent(QPainter &painter)
{
    const QRect inner = rect().adjusted(12, 14, -12, -14);
    const int labelHeight = lineHeight(10, 500);
    drawElided(painter, QRect(inner.left(), inner.top(), inner.width(), labelHeight), m_label, fontOf(10, 500),
               captionColor(), Qt::AlignHCenter | Qt::AlignVCenter);
    drawElided(painter, QRect(inner.left(), inner.top() + labelHeight + 6, inner.width(), lineHeight(16, 800)), m_value,
               fontOf(16, 800), m_color, Qt::AlignHCenter | Qt::AlignVCenter);
}

// ---- ChartCard ----------------------------------------------------------------------------

ChartCard::ChartCard(int height, QWidget *child, QWidget *parent)
    : CardGround(Corner::card, true, false, parent), m_child(child)
{
    setObjectName(QStringLiteral("chartCard"));
    setFixedHeight(height);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    // Adding the child to the card's layout makes the card its parent, so it is deleted with the
    // card. It gets the fixed height less 32: a card of 240 leaves 208.
    layout->addWidget(child);
}

QLabel *makeSectionTitle(const QString &title, QWidget *parent)
{
    auto *label = new QLabel(title, parent);
    label->setObjectName(QStringLiteral("sectionTitle"));
    setTextStyle(label, TextStyle{15, 800});
    // A constant colour, so the title does not change with dark mode.
    setTextColor(label, QColor::fromRgba(0xFF1E293B));
    return label;
}

// ---- ProgressRow --------------------------------------------------------------------------

ProgressRow::ProgressRow(const QString &label, double value, double max, const QColor &color,
                         std::optional<QString> suffix, QWidget *parent)
    : QWidget(parent), m_label(label), m_valueText(analytics::progressText(value, suffix)), m_fraction(analytics::progressFraction(value, max)),
      m_color(color)
{
    setObjectName(QStringLiteral("progressRow"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize ProgressRow::sizeHint() const
{
    // Text line, gap of 4, bar of 6, then 10 of empty space that separates stacked rows without
    // any layout spacing.
    return {200, lineHeight(12, 700) + 4 + 6 + 10};
}

QSize ProgressRow::minimumSizeHint() const
{
    return {60, sizeHint().height()};
}

void ProgressRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int textHeight = lineHeight(12, 700);
    const QFont valueFont = fontOf(12, 700);
    const int valueWidth = QFontMetrics(valueFont).horizontalAdvance(m_valueText) + 2;
    const QRect valueRect(width() - valueWidth, 0, valueWidth, textHeight);
    // The value is measured first and the label gets what remains, less a gap of 8. In a row 200
    // wide with a value of 50 the label has 142. The max keeps a very narrow row from giving a
    // negative width.
    drawElided(painter, QRect(0, 0, std::max(0, width() - valueWidth - 8), textHeight), m_label, fontOf(12, 600),
               pageTextColor(), Qt::AlignLeft | Qt::AlignVCenter);
    drawWhole(painter, valueRect, m_valueText, valueFont, m_color, Qt::AlignRight | Qt::AlignVCenter);

    const QRectF track(0, textHeight + 4, width(), 6);
    painter.setPen(Qt::NoPen);
    painter.setBrush(trackColor());
    painter.drawRoundedRect(track, 4, 4);
    // The fill is a second rounded bar from the same left edge: at a fraction of 0.25 a track 200
    // wide is filled for 50. At zero nothing is drawn over the track.
    if (m_fraction > 0) {
        painter.setBrush(m_color);
        painter.drawRoundedRect(QRectF(track.left(), track.top(), track.width() * m_fraction, track.height()), 4, 4);
    }
}

// ---- LegendEntry --------------------------------------------------------------------------

LegendEntry::LegendEntry(const QColor &color, const QString &label, Look look, QWidget *parent)
    : QWidget(parent), m_color(color), m_label(label), m_look(look)
{
    setObjectName(QStringLiteral("legendEntry"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize LegendEntry::sizeHint() const
{
    const QFontMetrics metrics(fontOf(m_look.textSize, 400));
    // Must match paintEvent: the square, a gap of 6 and the text, with 2 spare so that rounding
    // does not elide a label that fits.
    return {m_look.square + 6 + metrics.horizontalAdvance(m_label) + 2,
            m_look.above + std::max(m_look.square, metrics.height()) + m_look.below};
}

void LegendEntry::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics metrics(fontOf(m_look.textSize, 400));
    const int line = std::max(m_look.square, metrics.height());
    const int top = m_look.above;
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    // The square is centred on the text line, whichever is taller. Dividing by 2.0 keeps the half
    // pixel: a 12 square beside a line of 15 starts 1.5 down.
    painter.drawRoundedRect(QRectF(0, top + (line - m_look.square) / 2.0, m_look.square, m_look.square), 3, 3);
    const int left = m_look.square + 6;
    drawElided(painter, QRect(left, top, width() - left, line), m_label, fontOf(m_look.textSize, 400), textColor(),
               Qt::AlignLeft | Qt::AlignVCenter);
}

// ---- RingGauge ----------------------------------------------------------------------------

RingGauge::RingGauge(double fraction, const QString &centreText, const QColor &color, QWidget *parent)
    : QWidget(parent), m_fraction(std::clamp(fraction, 0.0, 1.0)), m_text(centreText), m_color(color)
{
    setObjectName(QStringLiteral("ringGauge"));
    setFixedSize(140, 140);
}

void RingGauge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    constexpr qreal stroke = 12;
    // The stroke straddles its path, so the path moves in by 6 to a diameter of 108 and the
    // stroke's outer edge lands on 120. The shift by 10 centres that in the 140 square.
    const QRectF ring = QRectF(0, 0, 120, 120).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2)
                            .translated(10, 10);
    QPen pen(trackColor(), stroke, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    painter.drawArc(ring, 0, 360 * 16);
    // Qt measures arcs in sixteenths of a degree, counter-clockwise from three o'clock, hence the
    // start at 90 * 16 and the negative span: 0.25 gives -1440, which ends at three o'clock. The
    // round caps reach 6 past each end, so an empty ring skips the arc altogether.
    if (m_fraction > 0) {
        pen.setColor(m_color);
        painter.setPen(pen);
        // From the top, clockwise.
        painter.drawArc(ring, 90 * 16, -int(std::lround(m_fraction * 360 * 16)));
    }
    painter.setFont(fontOf(22, 900));
    painter.setPen(textColor());
    painter.drawText(rect(), Qt::AlignCenter, m_text);
}

// ---- PersonRow ----------------------------------------------------------------------------

namespace {
constexpr int kAvatar = 40;
constexpr int kRowPadding = 12;
} // namespace

PersonRow::PersonRow(Avatar avatar, const QString &title, const QString &subtitle, const QString &trailing,
                     const QColor &trailingColor, int trailingSize, QWidget *parent)
    : CardGround(Corner::field, false, true, parent), m_avatar(std::move(avatar)), m_title(title), m_subtitle(subtitle),
      m_trailing(trailing), m_trailingColor(trailingColor), m_trailingSize(trailingSize)
{
    setObjectName(QStringLiteral("personRow"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize PersonRow::sizeHint() const
{
    // Counts the subtitle's line even when there is none, so rows with and without one keep the
    // same height in a list.
    return {300, std::max(kAvatar, lineHeight(13, 600) + 2 + lineHeight(12, 400)) + 2 * kRowPadding};
}

QSize PersonRow::minimumSizeHint() const
{
    return {120, sizeHint().height()};
}

void PersonRow::paintContent(QPainter &painter)
{
    const QRect inner = rect().adjusted(kRowPadding + 4, kRowPadding, -(kRowPadding + 4), -kRowPadding);
    const QRect circle(inner.left(), inner.center().y() - kAvatar / 2 + 1, kAvatar, kAvatar);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_avatar.ground);
    painter.drawEllipse(circle);
    // An icon of 0 means none, and the avatar's text is drawn in its place.
    if (m_avatar.icon) {
        constexpr int size = 18;
        painter.drawPixmap(circle.center() - QPoint(size / 2 - 1, size / 2 - 1),
                           icons::pixmap(m_avatar.icon, m_avatar.ink, size, devicePixelRatioF()));
    } else {
        painter.setFont(fontOf(14, 800));
        painter.setPen(m_avatar.ink);
        painter.drawText(circle, Qt::AlignCenter, m_avatar.text);
    }

    const QFont trailingFont = fontOf(m_trailingSize, 700);
    // The trailing figure must show whole, so it takes its measured width before title and
    // subtitle share what is left.
    const int trailingWidth = QFontMetrics(trailingFont).horizontalAdvance(m_trailing) + 2;
    drawWhole(painter, QRect(inner.right() + 1 - trailingWidth, inner.top(), trailingWidth, inner.height()), m_trailing,
               trailingFont, m_trailingColor, Qt::AlignRight | Qt::AlignVCenter);

    const int left = circle.right() + 1 + 14;
    // In a row 300 wide the text starts at 16 + 40 + 14 = 70 and the inner edge is at 284; a
    // figure of 50 and the gap of 12 leave 152 for the title. A long figure can use up everything,
    // hence the lower limit of 0.
    const int width = std::max(0, inner.right() + 1 - trailingWidth - 12 - left);
    const int titleHeight = lineHeight(13, 600);
    const int subtitleHeight = lineHeight(12, 400);
    // Without a subtitle the title alone is centred, instead of sitting high above an empty line.
    const int lines = m_subtitle.isEmpty() ? titleHeight : titleHeight + 2 + subtitleHeight;
    const int top = inner.center().y() + 1 - lines / 2;
    drawElided(painter, QRect(left, top, width, titleHeight), m_title, fontOf(13, 600), textColor(),
               Qt::AlignLeft | Qt::AlignVCenter);
    if (!m_subtitle.isEmpty())
        drawElided(painter, QRect(left, top + titleHeight + 2, width, subtitleHeight), m_subtitle, fontOf(12, 400),
                   captionColor(), Qt::AlignLeft | Qt::AlignVCenter);
}

} // namespace qb
