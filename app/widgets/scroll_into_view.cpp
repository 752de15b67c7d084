#include "widgets/scroll_into_view.h"

#include <QLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace qb {

namespace {

// Moves bar so that the span from start, length long, shows with margin around it where the page
// has room; where it has not, its start wins.
void showSpan(QScrollBar *bar, int start, int length, int page, int margin)
{
    int value = bar->value();
    if (start + length + margin > value + page)
        value = start + length + margin - page;
    if (start - margin < value)
        value = start - margin;
    bar->setValue(value);
}

} // namespace

void scrollIntoView(QWidget *widget, int margin)
{
    const QPointer<QWidget> target = widget;
    if (!target)
        return;
    QTimer::singleShot(0, target, [target, margin] {
        if (!target || !target->isVisible())
            return;
        for (QWidget *w = target; w; w = w->parentWidget()) {
            if (QLayout *layout = w->layout())
                layout->activate();
        }
        for (QWidget *w = target->parentWidget(); w; w = w->parentWidget()) {
            auto *area = qobject_cast<QScrollArea *>(w);
            // The whole widget: ensureWidgetVisible() keeps only the text cursor of a focused
            // field in view.
            if (area && area->widget() && area->widget()->isAncestorOf(target)) {
                const QRect rect(target->mapTo(area->widget(), QPoint(0, 0)), target->size());
                showSpan(area->verticalScrollBar(), rect.top(), rect.height(), area->viewport()->height(), margin);
                showSpan(area->horizontalScrollBar(), rect.left(), rect.width(), area->viewport()->width(), margin);
            }
        }
    });
}

} // namespace qb
