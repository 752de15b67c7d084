#pragma once
// A layer that covers its parent while a long action runs: black at 26% opacity with a turning
// progress ring in the middle. While shown it takes every click, wheel and key aimed at what
// it covers (it holds the keyboard focus, and Tab cannot leave it), so nothing under it can
// start a second action. Hidden, it takes nothing.

#include <QWidget>

namespace qb {

class ProgressRing;

class BusyLayer : public QWidget
{
    Q_OBJECT
public:
    explicit BusyLayer(QWidget *parent);

    // Shows the layer over the whole parent and takes the focus; hiding gives the focus back
    // to the widget that had it.
    void setBusy(bool busy);
    bool isBusy() const { return isVisible(); }
    ProgressRing *ring() const { return m_ring; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void cover();

    ProgressRing *m_ring;
    QWidget *m_previousFocus = nullptr;
};

} // namespace qb
