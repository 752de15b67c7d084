/*
 * Keeps a round button in the bottom right corner of its parent and widens the bottom margin of a
 * list under it, so that the list's last row can scroll clear. One event filter watches both the
 * parent and the list: place() follows the parent's size, and keepRoom() works out the margin from
 * where the two stand and whether the button is hidden. m_room holds the margin set last, so an
 * unchanged one is not set again.
 */
#include "widgets/floating_button.h"

#include "core/app_theme.h"
#include "core/icons.h"
#include "widgets/card_list_view.h"

#include <QEvent>
#include <QMargins>
#include <QPainter>

#include <algorithm>

namespace qb {

namespace {
constexpr int kEdge = 56;
constexpr int kMargin = 20;
constexpr int kIcon = 24;
constexpr int kGap = 8; // between the last row and the button
} // namespace

FloatingButton::FloatingButton(const QString &featherIcon, const QString &toolTip, QWidget *over)
    : QToolButton(over), m_icon(featherIcon)
{
    setToolTip(toolTip);
    setAccessibleName(toolTip);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(kEdge, kEdge);
    over->installEventFilter(this);
    place();
    raise();
}

void FloatingButton::keepClearOf(CardListView *list)
{
    if (m_list)
        m_list->removeEventFilter(this);
    m_list = list;
    if (list)
        list->installEventFilter(this);
    keepRoom();
}

void FloatingButton::setVisible(bool visible)
{
    QToolButton::setVisible(visible);
    keepRoom();
}

bool FloatingButton::eventFilter(QObject *watched, QEvent *event)
{
    // A child added later is stacked above the button, so it is raised again.
    if (watched == parent() && (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded)) {
        place();
        raise();
    }
    if ((watched == parent() || watched == m_list) && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        keepRoom();
    return QToolButton::eventFilter(watched, event);
}

void FloatingButton::place()
{
    if (const QWidget *over = parentWidget())
        move(over->width() - kEdge - kMargin, over->height() - kEdge - kMargin);
    keepRoom();
}

// The list's rows end above the button: the room under them reaches from the list's bottom up
// past the button's top (whatever other margins the list has stay).
void FloatingButton::keepRoom()
{
    QWidget *over = parentWidget();
    // mapTo() below needs a parent that really is an ancestor of the list.
    if (!m_list || !over || !over->isAncestorOf(m_list))
        return;
    int room = 0;
    // isHidden() and not isVisible(): before the window is shown the button is not visible yet,
    // but the room is already needed.
    if (!isHidden()) {
        const int listBottom = m_list->mapTo(over, QPoint(0, m_list->height())).y();
        const int buttonTop = over->height() - kEdge - kMargin;
        // In a parent 600 high the button starts at 524: a list reaching 600 gets 600 - 524 + 8 =
        // 84, the most there can be, and one ending at 500 gets 0.
        room = std::clamp(listBottom - buttonTop + kGap, 0, kEdge + kMargin + kGap);
    }
    if (room == m_room)
        return;
    m_room = room;
    QMargins margins = m_list->viewportMargins();
    margins.setBottom(room);
    m_list->setViewportMargins(margins);
}

void FloatingButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(Palette::shadow.pick(), 0.18));
    painter.drawEllipse(QRectF(rect()).adjusted(2, 4, -2, 0));
    QColor ground = Palette::brand.pick();
    if (isDown())
        ground = ground.darker(115);
    else if (underMouse())
        ground = ground.lighter(108);
    painter.setBrush(ground);
    painter.drawEllipse(QRectF(rect()).adjusted(2, 1, -2, -3));
    if (hasFocus()) {
        painter.setPen(QPen(Palette::onFill.pick(), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(rect()).adjusted(5, 4, -5, -6));
    }
    const QPixmap icon = icons::pixmapByName(m_icon, Palette::onFill.pick(), kIcon, devicePixelRatioF());
    // The circle runs from 1 to 3 px above the bottom, so its middle lies 1 px above the widget's;
    // the 2 follows that.
    painter.drawPixmap(QRect((width() - kIcon) / 2, (height() - 2 - kIcon) / 2, kIcon, kIcon), icon);
}

} // namespace qb
