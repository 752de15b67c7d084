#pragma once
// Where a list stands for the user: scrolled down by the wheel as the user scrolls it, back at
// its top with its first row whole in view, or still where the user left it. Each check hands
// back what is wrong (empty when all is well) for the caller's QVERIFY2, so a failure names the
// list and the place it stands at.

#include "wheel.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QRect>
#include <QScrollBar>
#include <QString>
#include <QTest>
#include <QWidget>

namespace qb::test {

// Where a scroll area's vertical bar stood after the wheel was turned over it.
struct ListPlace {
    int value = -1;   // the bar's value
    QString failure;  // why the area was not scrolled down; empty when it was
    explicit operator bool() const { return failure.isEmpty(); }
};

namespace list_place_detail {

inline QString nameOf(const QWidget *widget)
{
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className()) : widget->objectName();
}

// Waits until area is shown and has somewhere to scroll to.
inline QString scrollable(const QAbstractScrollArea *area)
{
    if (!area)
        return QStringLiteral("no scroll area");
    if (!QTest::qWaitFor([area] { return area->isVisible() && area->verticalScrollBar()->maximum() > 0; }))
        return QStringLiteral("%1 is %2 with nowhere to scroll to (its bar's maximum is %3)")
            .arg(nameOf(area), area->isVisible() ? QStringLiteral("shown") : QStringLiteral("not shown"))
            .arg(area->verticalScrollBar()->maximum());
    return {};
}

// Turns the wheel a notch towards the user over area's viewport, once something there takes it:
// a list just reloaded can still have its page's cover or a closing sheet over it for a moment,
// and a turn nobody takes is turned again, not counted. False when nobody took one in time.
inline bool wheelTaken(QAbstractScrollArea *area)
{
    return QTest::qWaitFor([area] { return turnWheel(area->viewport(), -1); });
}

} // namespace list_place_detail

// Empty when the whole of rect, in owner's coordinates, is in view: owner shown, and the rect
// inside the viewport of every scroll area around it (an item view's own one included) and
// inside its window. Else what hides it.
[[nodiscard]] inline QString rectNotInView(const QWidget *owner, const QRect &rect)
{
    if (!owner || !owner->isVisible())
        return QStringLiteral("not shown");
    if (!rect.isValid())
        return QStringLiteral("no rectangle to show");
    for (const QWidget *w = owner; w; w = w->parentWidget()) {
        const auto *area = qobject_cast<const QAbstractScrollArea *>(w->parentWidget());
        if (!area || area->viewport() != w)
            continue;
        const QRect shown(owner->mapTo(w, rect.topLeft()), rect.size());
        if (!w->rect().contains(shown))
            return QStringLiteral("at %1,%2 %3x%4 outside the viewport %5x%6 of %7")
                .arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height())
                .arg(w->width()).arg(w->height()).arg(list_place_detail::nameOf(area));
    }
    const QWidget *window = owner->window();
    if (!window->rect().contains(QRect(owner->mapTo(window, rect.topLeft()), rect.size())))
        return QStringLiteral("outside its window");
    return {};
}

// Empty when the row of view is whole in view (see rectNotInView).
[[nodiscard]] inline QString rowNotInView(const QAbstractItemView *view, int row = 0)
{
    if (!view || !view->model() || row >= view->model()->rowCount())
        return QStringLiteral("no row %1").arg(row);
    return rectNotInView(view->viewport(), view->visualRect(view->model()->index(row, 0)));
}

// Once area is shown with somewhere to scroll to, turns the wheel notches times towards the user
// over its viewport; where the area then stands, or why it did not move down.
[[nodiscard]] inline ListPlace scrollDown(QAbstractScrollArea *area, int notches = 3)
{
    if (QString why = list_place_detail::scrollable(area); !why.isEmpty())
        return {-1, why};
    for (int turn = 0; turn < notches; ++turn)
        if (!list_place_detail::wheelTaken(area))
            return {area->verticalScrollBar()->value(), QStringLiteral("nobody took the wheel over %1").arg(list_place_detail::nameOf(area))};
    const int value = area->verticalScrollBar()->value();
    if (value <= 0)
        return {value, QStringLiteral("%1 did not move down under the wheel").arg(list_place_detail::nameOf(area))};
    return {value, {}};
}

// The same, turning the wheel until area stands at its end or mostNotches turns were made.
[[nodiscard]] inline ListPlace scrollTowardsEnd(QAbstractScrollArea *area, int mostNotches = 60)
{
    if (QString why = list_place_detail::scrollable(area); !why.isEmpty())
        return {-1, why};
    QScrollBar *bar = area->verticalScrollBar();
    for (int turn = 0; turn < mostNotches && bar->value() < bar->maximum(); ++turn)
        if (!list_place_detail::wheelTaken(area))
            return {bar->value(), QStringLiteral("nobody took the wheel over %1").arg(list_place_detail::nameOf(area))};
    if (bar->value() <= 0)
        return {bar->value(), QStringLiteral("%1 did not move down under the wheel").arg(list_place_detail::nameOf(area))};
    return {bar->value(), {}};
}

// Empty when area stands where it stood at place.
[[nodiscard]] inline QString placeNotKept(const QAbstractScrollArea *area, const ListPlace &place)
{
    const int value = area->verticalScrollBar()->value();
    if (value == place.value)
        return {};
    return QStringLiteral("%1 stands at %2, not at %3 where it was").arg(list_place_detail::nameOf(area)).arg(value).arg(place.value);
}

// Empty when area stands at its top with first (in area's viewport, or one of the widgets it
// scrolls) whole in view.
[[nodiscard]] inline QString notAtTop(const QAbstractScrollArea *area, const QWidget *owner, const QRect &first)
{
    const int value = area->verticalScrollBar()->value();
    if (value != 0)
        return QStringLiteral("%1 stands at %2, not at its top").arg(list_place_detail::nameOf(area)).arg(value);
    if (QString hidden = rectNotInView(owner, first); !hidden.isEmpty())
        return QStringLiteral("the first row of %1 is not whole in view: %2").arg(list_place_detail::nameOf(area), hidden);
    return {};
}
[[nodiscard]] inline QString notAtTop(const QAbstractScrollArea *area, const QWidget *first)
{
    return notAtTop(area, first, first ? first->rect() : QRect());
}
[[nodiscard]] inline QString notAtTop(const QAbstractItemView *list)
{
    if (!list->model() || list->model()->rowCount() == 0)
        return QStringLiteral("%1 has no rows").arg(list_place_detail::nameOf(list));
    return notAtTop(list, list->viewport(), list->visualRect(list->model()->index(0, 0)));
}

} // namespace qb::test
