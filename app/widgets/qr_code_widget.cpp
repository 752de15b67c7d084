/*
 * Turns a text into a grid of modules, using an encoder function loaded from a separate module,
 * and paints that grid. Encoding happens when the text is set, not when it is painted, so
 * paintEvent works from the stored result: the code on a white card, or a box with the failure
 * text when there is none.
 */
#include "widgets/qr_code_widget.h"

#include "core/app_theme.h"
#include "widgets/qr_module.h"
#include "widgets/card_shadow.h"

#include <QPainter>
#include <QPainterPath>

namespace qb {

std::optional<QrPainter> QrPainter::encode(const QString &text)
{
    // The encoder (libqrencode) is in a module of its own, loaded at the first code.
    const auto encodeBytes = moduleFunction<qb_encode_qr>();
    QrPainter painter;
    // An encoder that could not be loaded gives the same empty result as a text it refuses.
    if (!encodeBytes || !encodeBytes(text.toUtf8(), painter.m_size, painter.m_version, painter.m_dark))
        return std::nullopt;
    return painter;
}

void QrPainter::paint(QPainter &painter, const QRectF &area) const
{
    // An empty grid would make the division below divide by zero.
    if (m_size <= 0)
        return;
    const qreal side = area.width() / m_size;
    QPainterPath dark;
    for (int row = 0; row < m_size; ++row) {
        for (int column = 0; column < m_size; ++column) {
            if (isDark(column, row))
                dark.addRect(QRectF(area.left() + column * side, area.top() + row * side, side, side));
        }
    }
    // Where rounding makes neighbouring squares overlap slightly, the default odd-even rule would
    // leave the overlap unpainted.
    dark.setFillRule(Qt::WindingFill);
    painter.fillPath(dark, Qt::black);
}

QrCodeWidget::QrCodeWidget(const QString &data, int size, QWidget *parent) : QWidget(parent), m_side(size)
{
    setObjectName(QStringLiteral("qrCode"));
    setFixedSize(size, size);
    setGraphicsEffect(new CardShadowEffect(18, QPointF(0, 4), withOpacity(Palette::shadow.pick(false), 0.12), kRadius, this));
    setData(data);
}

void QrCodeWidget::setData(const QString &data)
{
    m_data = data;
    m_code = QrPainter::encode(data);
    // Clearing the tip on success removes one left by an earlier failure.
    setToolTip(m_code ? QString() : failureText());
    update();
}

void QrCodeWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, m_side, m_side);
    if (!m_code) {
        painter.fillRect(box, Palette::placeholder.pick(false));
        painter.setPen(Palette::secondaryText.pick(false));
        painter.setFont(Type::small.font());
        painter.drawText(box.adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, failureText());
        return;
    }
    QPainterPath card;
    card.addRoundedRect(box, kRadius, kRadius);
    painter.fillPath(card, Qt::white);
    // Module edges fall between pixels; antialiasing would grey the seams between dark modules.
    painter.setRenderHint(QPainter::Antialiasing, false);
    // A widget of 200 leaves 180 for the code, so a grid of 25 modules gets squares 7.2 across.
    m_code->paint(painter, box.adjusted(kMargin, kMargin, -kMargin, -kMargin));
}

} // namespace qb
