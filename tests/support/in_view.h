#pragma once
// Whether the user can see a widget now: shown, and its whole rectangle inside the visible
// viewport of every scroll area around it and inside its window.

#include <QRect>
#include <QScrollArea>
#include <QString>
#include <QWidget>

namespace qb::test {

// Empty when the whole of widget is in view; else what hides it, for the failure message.
inline QString notInView(const QWidget *widget)
{
    if (!widget || !widget->isVisible())
        return QStringLiteral("not shown");
    for (const QWidget *w = widget->parentWidget(); w; w = w->parentWidget()) {
        const auto *area = qobject_cast<const QScrollArea *>(w);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(widget))
            continue;
        const QRect shown(widget->mapTo(area->viewport(), QPoint(0, 0)), widget->size());
        if (!area->viewport()->rect().contains(shown))
            return QStringLiteral("at %1,%2 %3x%4 outside the viewport %5x%6 of %7")
                .arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height())
                .arg(area->viewport()->width()).arg(area->viewport()->height()).arg(area->objectName());
    }
    const QWidget *window = widget->window();
    const QRect inWindow(widget->mapTo(window, QPoint(0, 0)), widget->size());
    if (!window->rect().contains(inWindow))
        return QStringLiteral("outside its window");
    return {};
}

} // namespace qb::test
