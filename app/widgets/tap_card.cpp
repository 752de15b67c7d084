/*
 * Turns presses, holds and keys into two signals. A left press starts m_hold; if it runs out
 * first, m_held is set and the release that follows stays silent, otherwise a release inside the
 * card activates it.
 */
#include "widgets/tap_card.h"

#include "core/app_theme.h"
#include "widgets/card_shadow.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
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
        // Stops a left hold still running, which would emit longPressed() a second time.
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
    // Read and cleared in one step, so a hold silences just its own release.
    const bool held = std::exchange(m_held, false);
    if (!held && rect().contains(event->position().toPoint()))
        emit activated();
}

void TapCard::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        emit activated();
        // Returning without the base call leaves the event accepted, so the key does not travel on
        // to the parent.
        return;
    }
    if (event->key() == Qt::Key_Menu) {
        emit longPressed();
        return;
    }
    QFrame::keyPressEvent(event);
}

FloatingTapCard::FloatingTapCard(qreal radius, qreal shadowBlur, QPointF shadowOffset, qreal shadowOpacity, QWidget *parent)
    : TapCard(parent), m_radius(radius)
{
    // Undoes the value the TapCard constructor has just set.
    setProperty("card", false);
    setAttribute(Qt::WA_TranslucentBackground);
    // The shadow colour is picked once here, while paintEvent() picks its colours at each paint.
    setGraphicsEffect(new CardShadowEffect(shadowBlur, shadowOffset, withOpacity(Palette::shadow.pick(), shadowOpacity), int(radius), this));
}

void FloatingTapCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(hasFocus() ? QPen(Palette::brand.pick(), 1.5) : Qt::NoPen);
    painter.setBrush(Palette::card.pick());
    // The inset is half the 1.5 ring width and applies without focus too, so the box keeps its
    // size when the ring appears.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), m_radius, m_radius);
}

} // namespace qb
