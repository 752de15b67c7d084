/*
 * Paints the track over the whole widget and the filled part on top of it, both with ends rounded
 * by half the height, each time setFraction() has stored a clamped fraction.
 */
#include "widgets/fill_bar.h"

#include <QPainter>

#include <algorithm>

namespace qb {

FillBar::FillBar(double fraction, QColor color, QColor track, int height, QWidget *parent)
    : QWidget(parent), m_color(std::move(color)), m_track(std::move(track))
{
    setFixedHeight(height);
    setFraction(fraction);
}

void FillBar::setFraction(double fraction)
{
    m_fraction = std::clamp(fraction, 0.0, 1.0);
    update();
}

void FillBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const qreal r = height() / 2.0;
    painter.setBrush(m_track);
    painter.drawRoundedRect(QRectF(rect()), r, r);
    // At 0 the track stands alone; 0.25 of a 200 px bar fills 50 px.
    if (m_fraction > 0) {
        painter.setBrush(m_color);
        painter.drawRoundedRect(QRectF(0, 0, width() * m_fraction, height()), r, r);
    }
}

} // namespace qb
