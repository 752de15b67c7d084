#include "widgets/tap_card.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleHints>

#include <utility>

namespace qb {

TapCard::TapCard(QWidget *parent) : QFrame(parent)
{
    setProperty("card", true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    m_hold.setSingleShot(true);
    m_hold.setInterval(QGuiApplication::styleHints()->mousePressAndHoldInterval());
    connect(&m_hold, &QTimer::timeout, this, [this] {
        m_held = true;
        emit longPressed();
    });
}

void TapCard::mousePressEvent(QMouseEvent *event)
{
    QFrame::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        m_held = false;
        m_hold.start();
    } else if (event->button() == Qt::RightButton) {
        m_hold.stop();
        emit longPressed();
    }
}

void TapCard::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    m_hold.stop();
    const bool held = std::exchange(m_held, false);
    if (!held && rect().contains(event->position().toPoint()))
        emit activated();
}

void TapCard::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        emit activated();
        return;
    }
    if (event->key() == Qt::Key_Menu) {
        emit longPressed();
        return;
    }
    QFrame::keyPressEvent(event);
}

} // namespace qb
