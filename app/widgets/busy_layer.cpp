/*
 * Blocks input to a parent widget by laying a translucent child with a progress ring over it.
 * setBusy() shows or hides the layer and moves the keyboard focus, while an event filter on the
 * parent keeps the visible layer sized and on top. Mouse, wheel and key events reaching the layer
 * are accepted there, so they do not travel up to the parent.
 */
#include "widgets/busy_layer.h"

#include "widgets/progress_ring.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>

namespace qb {

namespace {

constexpr int kRingDiameter = 40;
constexpr qreal kRingStroke = 4;
constexpr int kScrimAlpha = 66; // 26% of 255

} // namespace

BusyLayer::BusyLayer(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("busyLayer"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_NoMousePropagation);
    m_ring = new ProgressRing(kRingDiameter, kRingStroke, Qt::white, this);
    m_ring->setObjectName(QStringLiteral("busyLayerRing"));
    // The parent must not be null: its events are watched here, and cover() reads its size.
    parent->installEventFilter(this);
    hide();
}

void BusyLayer::setBusy(bool busy)
{
    // A repeated setBusy(true) stops here; otherwise the layer, now focused, would record itself
    // as the previous focus.
    if (busy == isVisible())
        return;
    if (busy) {
        QWidget *focused = window() ? window()->focusWidget() : nullptr;
        m_previousFocus = focused && parentWidget()->isAncestorOf(focused) ? focused : nullptr;
        cover();
        show();
        raise();
        setFocus(Qt::OtherFocusReason);
        return;
    }
    const QPointer<QWidget> previous = m_previousFocus;
    m_previousFocus = nullptr;
    hide();
    if (previous && previous->isVisible())
        previous->setFocus(Qt::OtherFocusReason);
}

void BusyLayer::cover()
{
    setGeometry(parentWidget()->rect());
    // In a 400 by 300 parent the ring's corner goes to (180, 130).
    m_ring->move((width() - kRingDiameter) / 2, (height() - kRingDiameter) / 2);
}

bool BusyLayer::eventFilter(QObject *watched, QEvent *event)
{
    // Resizes while hidden are skipped, since setBusy() calls cover() before showing.
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        cover();
    // A child added to the parent later would otherwise stack above the layer.
    if (watched == parentWidget() && event->type() == QEvent::ChildAdded && isVisible())
        raise();
    return QWidget::eventFilter(watched, event);
}

bool BusyLayer::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        event->accept();
        return true;
    default:
        return QWidget::event(event);
    }
}

void BusyLayer::keyPressEvent(QKeyEvent *event)
{
    event->accept();
}

bool BusyLayer::focusNextPrevChild(bool)
{
    return true; // Tab stays on the layer
}

void BusyLayer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, kScrimAlpha));
}

} // namespace qb
