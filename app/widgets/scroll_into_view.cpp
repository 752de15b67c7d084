#include "widgets/scroll_into_view.h"

#include <QLayout>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>

namespace qb {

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
            if (area && area->widget() && area->widget()->isAncestorOf(target))
                area->ensureWidgetVisible(target, margin, margin);
        }
    });
}

} // namespace qb
