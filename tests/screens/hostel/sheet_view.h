#pragma once
// Where a sheet's parts stand in its window: the rows the user sees inside a scroll area's
// viewport, and whether a widget lies wholly in the window.

#include <QAbstractScrollArea>
#include <QRect>
#include <QWidget>

namespace qb::test {

// The rectangle of part (local rect inside owner) in window coordinates.
inline QRect inWindow(const QWidget *owner, const QRect &part)
{
    return QRect(owner->mapTo(owner->window(), part.topLeft()), part.size());
}

inline QRect inWindow(const QWidget *widget)
{
    return inWindow(widget, widget->rect());
}

// True when part is wholly inside what the scroll area's viewport shows.
inline bool shownIn(const QAbstractScrollArea *scroll, const QRect &partInWindow)
{
    return inWindow(scroll->viewport()).contains(partInWindow);
}

inline bool insideWindow(const QWidget *widget)
{
    return widget->isVisible() && widget->window()->rect().contains(inWindow(widget));
}

} // namespace qb::test
