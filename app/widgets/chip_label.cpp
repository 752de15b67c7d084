/*
 * Paints a short text in a tinted pill whose size hint comes from the text, the font set in the
 * constructor and the chip insets.
 */
#include "widgets/chip_label.h"

#include <QPainter>

namespace qb {

ChipLabel::ChipLabel(const QString &text, PaletteColor color, QWidget *parent) : QWidget(parent), m_text(text), m_color(color)
{
    setFont(Type::chip.font());
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QSize ChipLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(m_text) + Inset::chip.left() + Inset::chip.right() + 4,
            metrics.height() + Inset::chip.top() + Inset::chip.bottom() + 4};
}

void ChipLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor tone = m_color.pick();
    // Half a pixel in on each side keeps the one-pixel outline within the widget: at height 20 the
    // box is 19 high and its ends have radius 9.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(withOpacity(tone, 0.3), 1));
    painter.setBrush(withOpacity(tone, 0.1));
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.setPen(tone);
    // Text wider than the room inside the insets ends in an ellipsis.
    painter.drawText(rect().marginsRemoved(Inset::chip), Qt::AlignCenter,
                     QFontMetrics(font()).elidedText(m_text, Qt::ElideRight, rect().marginsRemoved(Inset::chip).width()));
}

} // namespace qb
