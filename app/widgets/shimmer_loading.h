#pragma once
// The loading placeholders of list screens: card-shaped grey shapes over which a bright band
// sweeps from left to right (ShimmerLoading), and the shapes themselves (ShimmerBox,
// ShimmerCard, ShimmerList).

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

class QGraphicsEffect;

namespace qb {

class ShimmerEffect;

// Animates child while it is shown: every frame paints the child, then a horizontal band
// (0xFFE8EDF5 → white → 0xFFE8EDF5) over the child's own painted pixels only.
class ShimmerLoading : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kCycleMs = 1400;

    explicit ShimmerLoading(QWidget *child, QWidget *parent = nullptr);
    ~ShimmerLoading() override;

    QWidget *child() const { return m_child; }
    bool isAnimating() const { return m_animation != nullptr; }
    // The band's position t (-2 … 2): it spans t - 1 … t + 1, where -1 is the child's left
    // edge and 1 its right edge.
    qreal bandPosition() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QPointer<QWidget> m_child;
    ShimmerEffect *m_effect = nullptr;
    QVariantAnimation *m_animation = nullptr;
};

// A grey placeholder box. A width below 0 takes all the width it is given.
class ShimmerBox : public QWidget
{
    Q_OBJECT
public:
    ShimmerBox(int width, int height, int radius, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_width;
    int m_height;
    int m_radius;
};

// One placeholder card: a square, a full-width bar and two shorter bars whose widths are
// 40 % and 25 % of the window's width.
class ShimmerCard : public ShimmerLoading
{
    Q_OBJECT
public:
    explicit ShimmerCard(QWidget *parent = nullptr);

    QWidget *mediumBar() const { return m_medium; }
    QWidget *shortBar() const { return m_short; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void fitToWindow();

    QWidget *m_medium;
    QWidget *m_short;
    QPointer<QWidget> m_window;
};

// itemCount placeholder cards in a column that does not scroll.
class ShimmerList : public QWidget
{
    Q_OBJECT
public:
    explicit ShimmerList(int itemCount, QWidget *parent = nullptr);
};

} // namespace qb
