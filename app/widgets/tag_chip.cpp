/*
 * Paints a one-line chip and works out the size it needs. sizeHint() and paintEvent() each add up
 * the same padding, dot, icon and gaps and measure with the same pixelFont(), so a layout change
 * in one must be made in the other or the text gets elided. The setters store the new value, then
 * ask for both a new layout and a repaint.
 */
#include "widgets/tag_chip.h"

#include "core/app_theme.h"
#include "core/icons.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace qb {

namespace {
constexpr qreal kDot = 6;
constexpr qreal kGap = 4;
} // namespace

QFont pixelFont(qreal size, int weight, qreal letterSpacing)
{
    // The style takes whole pixels, at least 1, so a size of 0.3 does not round down to 0.
    QFont font = TextStyle{std::max(1, int(std::lround(size))), weight, {}, letterSpacing}.font();
    // A fractional size is set again in points at 96 dots per inch: 10.5 pixels become 7.875
    // points.
    if (size != std::round(size))
        font.setPointSizeF(size * 72.0 / 96.0);
    return font;
}

TagChip::TagChip(const QString &text, const TagChipLook &look, QWidget *parent) : QWidget(parent), m_text(text), m_look(look)
{
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
}

void TagChip::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void TagChip::setLook(const TagChipLook &look)
{
    m_look = look;
    updateGeometry();
    update();
}

QSize TagChip::sizeHint() const
{
    const QFontMetricsF metrics(pixelFont(m_look.textSize, m_look.weight, m_look.letterSpacing));
    qreal width = m_look.padding.left() + m_look.padding.right() + metrics.horizontalAdvance(m_text);
    if (m_look.dot.isValid())
        width += kDot + kGap;
    if (!m_look.icon.isEmpty())
        width += m_look.iconSize + kGap;
    const qreal height = std::max<qreal>(metrics.height(), m_look.icon.isEmpty() ? 0 : m_look.iconSize) + m_look.padding.top()
        + m_look.padding.bottom();
    // Rounded up, since a width cut to whole pixels could leave the text too little room.
    return {int(std::ceil(width)), int(std::ceil(height))};
}

void TagChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen straddles the outline, so half its width is taken off each side to keep the border
    // inside the widget.
    const qreal inset = m_look.border.isValid() ? m_look.borderWidth / 2 : 0;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    const qreal radius = m_look.radius < 0 ? box.height() / 2 : m_look.radius;
    painter.setPen(m_look.border.isValid() ? QPen(m_look.border, m_look.borderWidth) : Qt::NoPen);
    painter.setBrush(m_look.fill);
    painter.drawRoundedRect(box, radius, radius);

    const QRectF inner = QRectF(rect()).marginsRemoved(m_look.padding);
    qreal x = inner.left();
    if (m_look.dot.isValid()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_look.dot);
        painter.drawEllipse(QRectF(x, inner.center().y() - kDot / 2, kDot, kDot));
        x += kDot + kGap;
    }
    const QColor iconColor = m_look.iconColor.isValid() ? m_look.iconColor : m_look.text;
    const auto paintIcon = [&](qreal at) {
        const QRectF iconBox(at, inner.center().y() - m_look.iconSize / 2.0, m_look.iconSize, m_look.iconSize);
        painter.drawPixmap(iconBox.topLeft(), icons::pixmapByName(m_look.icon, iconColor, m_look.iconSize, devicePixelRatioF()));
    };
    if (!m_look.icon.isEmpty() && !m_look.iconAfterText) {
        paintIcon(x);
        x += m_look.iconSize + kGap;
    }
    const QFont font = pixelFont(m_look.textSize, m_look.weight, m_look.letterSpacing);
    painter.setFont(font);
    painter.setPen(m_look.text);
    // An icon after the text keeps its room at the right: with the inner edge at 100 and a 12
    // pixel icon, the text ends at 84 and the icon spans 88 to 100.
    const qreal right = inner.right() - (!m_look.icon.isEmpty() && m_look.iconAfterText ? m_look.iconSize + kGap : 0);
    const QRectF textBox(x, inner.top(), std::max<qreal>(0, right - x), inner.height());
    // Half a pixel of slack keeps text that just fits from being elided over a fraction.
    const QString shown = QFontMetricsF(font).elidedText(m_text, Qt::ElideRight, textBox.width() + 0.5);
    painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, shown);
    if (!m_look.icon.isEmpty() && m_look.iconAfterText)
        paintIcon(right + kGap);
}

} // namespace qb
