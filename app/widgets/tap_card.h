#pragma once
// A card of the theme that acts as one button: a click anywhere on it, Enter or Space while it
// has the focus emits activated(). Tiles of tools and quick actions build on it.

#include <QFrame>

namespace qb {

class TapCard : public QFrame
{
    Q_OBJECT
public:
    explicit TapCard(QWidget *parent = nullptr);

signals:
    void activated();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace qb
