#include "widgets/floating_button.h"

#include "core/app_theme.h"
#include "core/icons.h"

#include <QEvent>
#include <QPainter>

namespace qb {

namespace {
constexpr int kEdge = 56;
constexpr int kMargin = 20;
constexpr int kIcon = 24;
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

bool FloatingButton::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded)) {
        place();
        raise();
    }
    return QToolButton::eventFilter(watched, event);
}

void FloatingButton::place()
{
    if (const QWidget *over = parentWidget())
        move(over->width() - kEdge - kMargin, over->height() - kEdge - kMargin);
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
    painter.drawPixmap(QRect((width() - kIcon) / 2, (height() - 2 - kIcon) / 2, kIcon, kIcon), icon);
}

} // namespace qb
