#pragma once
// The circular progress indicator: an arc that grows, shrinks and turns while it is shown.

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

namespace qb {

class ProgressRing : public QWidget
{
    Q_OBJECT
public:
    // An invalid colour paints in the palette's highlight (the seed colour).
    explicit ProgressRing(int diameter = 36, qreal strokeWidth = 4, const QColor &color = {}, QWidget *parent = nullptr);

    void setColor(const QColor &color);
    QColor color() const { return m_color; }
    bool isSpinning() const { return m_animation.state() == QAbstractAnimation::Running; }

    QSize sizeHint() const override { return {m_diameter, m_diameter}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_diameter;
    qreal m_stroke;
    QColor m_color;
    QVariantAnimation m_animation;
};

} // namespace qb
