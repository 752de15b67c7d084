/*
 * Draws a tile, places its parts for the current size and turns clicks and keys into one callback.
 * The constructor creates the icon square and the title before it sets the badge count, because
 * that can already run relayout(), which uses both. The width alone selects the measurements, and
 * relayout() applies them at construction, on a resize and after a new badge text. Background and
 * focus ring are painted by the card, beneath its child widgets.
 */
#include "widgets/module_card.h"

#include "core/app_theme.h"
#include "widgets/elided_label.h"
#include "widgets/icon_tile.h"
#include "widgets/card_shadow.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace qb {

namespace {
// Reserved in full even for a one-line title, so the icon's place depends on the tile's size and
// not on its text.
constexpr int kTitleBoxHeight = 30;
constexpr int kBadgeHeight = 18;
constexpr int kBadgePadding = 4;
constexpr int kBadgeOverhang = 5;
constexpr qreal kTitleLineHeight = 1.15;
} // namespace

ModuleCard::Metrics ModuleCard::metricsFor(int width)
{
    Metrics m;
    m.narrow = width < 118;
    m.veryNarrow = width < 104;
    if (m.narrow)
        m.horizontalPadding = 6;
    // The two limits stack: at 110 px only the side padding shrinks and the title gets 110 - 12 =
    // 98 px; at 100 px the rest shrinks too and the title gets 88.
    if (m.veryNarrow) {
        m.verticalPadding = 8;
        m.iconBox = 34;
        m.iconSize = 18;
        m.gap = 8;
        m.titleSize = 10;
    }
    m.titleWidth = std::max(0, width - 2 * m.horizontalPadding);
    return m;
}

QString ModuleCard::badgeText(qint64 count)
{
    if (count <= 0)
        return {};
    return count >= 100 ? QStringLiteral("99+") : QString::number(count);
}

ModuleCard::ModuleCard(char32_t icon, const QString &title, qint64 badgeCount, const QColor &backgroundColor,
                       const QColor &foregroundColor, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("moduleCard"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(title);

    // Light: the square in the background colour, the icon in the foreground colour; dark
    // swaps the two.
    const PaletteColor square{backgroundColor.rgba(), foregroundColor.rgba()};
    const PaletteColor glyph{foregroundColor.rgba(), backgroundColor.rgba()};
    m_square = new IconTile(icon, 40, 12, 20, square, glyph, this);
    m_square->setObjectName(QStringLiteral("moduleCardIcon"));

    m_title = new ElidedLabel(title, this);
    m_title->setObjectName(QStringLiteral("moduleCardTitle"));
    m_title->setMaxLines(2);
    m_title->setLineHeight(kTitleLineHeight);
    m_title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    setBadgeCount(badgeCount);

    setGraphicsEffect(new CardShadowEffect(8, QPointF(0, 2), withOpacity(Palette::shadow.pick(), 0.06), 14, this));
    relayout();
}

void ModuleCard::setBadgeCount(qint64 badgeCount)
{
    const QString count = badgeText(badgeCount);
    // No other part's place depends on the badge, so removing it needs no new layout.
    if (count.isEmpty()) {
        delete m_badge;
        m_badge = nullptr;
        return;
    }
    if (!m_badge) {
        m_badge = new QLabel(this);
        m_badge->setObjectName(QStringLiteral("moduleCardBadge"));
        m_badge->setAlignment(Qt::AlignCenter);
        // A pill: the corners are half its height.
        m_badge->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: %3px; %4 %5 }")
                                   .arg(cssColor(Palette::accent.pick()), cssColor(Palette::onFill.pick()))
                                   .arg(kBadgeHeight / 2)
                                   .arg(cssPadding(QMargins(kBadgePadding, 0, kBadgePadding, 0)), cssFont(Type::badgeSmall)));
        m_badge->setFixedHeight(kBadgeHeight);
        m_badge->show();
    }
    // The text is set first because relayout() takes the badge's width from its size hint.
    m_badge->setText(count);
    relayout();
}

void ModuleCard::relayout()
{
    const Metrics m = metrics();
    m_square->setGeometryFor(m.iconBox, 12, m.iconSize);

    // Each pass starts from the full size, so a title shrunk on a narrow tile grows back when the
    // tile widens. The shrinking ends at 6 px, even if the title is still too tall.
    QFont font = TextStyle{m.titleSize, 700, {}}.font();
    m_title->setFont(font);
    // Still too tall for its box: the title is scaled down to fit, never up.
    while (font.pixelSize() > 6 && m_title->heightForWidth(m.titleWidth) > kTitleBoxHeight) {
        font.setPixelSize(font.pixelSize() - 1);
        m_title->setFont(font);
    }

    const int contentHeight = m.iconBox + m.gap + kTitleBoxHeight;
    // Centres the content between the paddings: a 120 px high tile with 40 + 10 + 30 = 80 px of
    // content has 20 to spare, so the square starts at 10 + 10 = 20. On a shorter tile the clamp
    // keeps the top padding and the bottom gives way.
    const int top = m.verticalPadding + std::max(0, (height() - 2 * m.verticalPadding - contentHeight) / 2);
    const QRect squareRect((width() - m.iconBox) / 2, top, m.iconBox, m.iconBox);
    m_square->move(squareRect.topLeft());
    m_title->setGeometry(m.horizontalPadding, squareRect.bottom() + 1 + m.gap, m.titleWidth, kTitleBoxHeight);

    if (m_badge) {
        // At least as wide as high, so a single digit sits in a circle. Longer text widens the
        // badge to the left, since its right edge stays 5 px beyond the square.
        const int badgeWidth = std::max(kBadgeHeight, m_badge->sizeHint().width());
        m_badge->setFixedWidth(badgeWidth);
        m_badge->move(squareRect.right() + 1 + kBadgeOverhang - badgeWidth, squareRect.top() - kBadgeOverhang);
        m_badge->raise();
    }
}

void ModuleCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::card.pick());
    painter.drawRoundedRect(QRectF(rect()), 14, 14);
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Palette::brand.pick(), 2));
        // The 2 px pen is centred on its path, so an inset of 1 keeps the whole ring inside the
        // widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 13, 13);
    }
}

void ModuleCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void ModuleCard::mouseReleaseEvent(QMouseEvent *event)
{
    // Letting go outside the tile cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap) {
        event->accept();
        m_onTap();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void ModuleCard::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) && m_onTap) {
        event->accept();
        m_onTap();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace qb
