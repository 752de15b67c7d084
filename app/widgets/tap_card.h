#pragma once
// A card of the theme that acts as one button: a click anywhere on it, Enter or Space while it
// has the focus emits activated(). Tiles of tools and quick actions build on it. Holding the
// left button (the platform's press-and-hold time), a right-click or the menu key emits
// longPressed() instead; a hold that fired ends without activated().

#include <QFrame>
#include <QPointF>
#include <QTimer>

namespace qb {

class TapCard : public QFrame
{
    Q_OBJECT
public:
    explicit TapCard(QWidget *parent = nullptr);

signals:
    void activated();
    void longPressed();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QTimer m_hold;
    bool m_held = false;
};

// A tap card painted as a rounded box of the card colour over a soft shadow (no style-sheet
// frame), for cards that float over a map or a picture. With the focus it shows a ring.
class FloatingTapCard : public TapCard
{
    Q_OBJECT
public:
    FloatingTapCard(qreal radius, qreal shadowBlur, QPointF shadowOffset, qreal shadowOpacity, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_radius;
};

} // namespace qb
