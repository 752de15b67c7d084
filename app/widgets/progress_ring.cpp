#include "widgets/progress_ring.h"

#include <QPainter>

#include <cmath>

namespace qb {

namespace {
constexpr int kCycleMs = 1333 * 2;
} // namespace

ProgressRing::ProgressRing(int diameter, qreal strokeWidth, const QColor &color, QWidget *parent)
    : QWidget(parent), m_diameter(diameter), m_stroke(strokeWidth), m_color(color)
{
    setObjectName(QStringLiteral("progressRing"));
    setFixedSize(diameter, diameter);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    m_animation.setDuration(kCycleMs);
    m_animation.setLoopCount(-1);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void ProgressRing::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void ProgressRing::paintEvent(QPaintEvent *)
{
    const qreal phase = m_animation.currentValue().toReal(); // 0 … 1 over one cycle
    // The head runs ahead in the first half, the tail catches up in the second; the whole arc
    // turns a little more than once per cycle.
    const auto ease = [](qreal x) { return 0.5 - 0.5 * std::cos(M_PI * std::clamp(x, 0.0, 1.0)); };
    // The arc never shrinks below a quarter-turn's tenth, so it always reads as a ring.
    constexpr qreal kMinimumSweep = 28;
    const qreal head = ease(phase * 2) * 250;
    const qreal tail = ease(phase * 2 - 1) * 250;
    const qreal rotation = phase * 360 * 1.5;
    const qreal sweep = kMinimumSweep + head - tail;

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(m_color.isValid() ? m_color : palette().color(QPalette::Highlight), m_stroke);
    pen.setCapStyle(Qt::SquareCap);
    painter.setPen(pen);
    const qreal inset = m_stroke / 2;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    const qreal start = 90 - rotation - tail;
    painter.drawArc(box, int(start * 16), int(-sweep * 16));
}

void ProgressRing::showEvent(QShowEvent *event)
{
    m_animation.start();
    QWidget::showEvent(event);
}

void ProgressRing::hideEvent(QHideEvent *event)
{
    m_animation.stop();
    QWidget::hideEvent(event);
}

} // namespace qb
