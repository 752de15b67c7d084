#pragma once
// A card of the theme that acts as one button: a click anywhere on it, Enter or Space while it
// has the focus emits activated(). Tiles of tools and quick actions build on it. Holding the
// left button (the platform's press-and-hold time), a right-click or the menu key emits
// longPressed() instead; a hold that fired ends without activated().

#include <QFrame>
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

} // namespace qb
