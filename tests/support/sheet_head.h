#pragma once
// A sheet's head (its heading and ✕) stays where it is while the user scrolls the sheet's content
// with the wheel down to its end.

#include "support/in_view.h"
#include "support/wheel.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QString>
#include <QWidget>

namespace qb::test {

// Turns the wheel over scroll's viewport, a notch at a time, until its content is at its end.
// Empty when the content did scroll and every widget of head stayed in view at its place all
// along; else what went wrong, for the failure message.
inline QString headStaysWhileScrolling(QScrollArea *scroll, const QList<QWidget *> &head)
{
    if (!scroll)
        return QStringLiteral("no scroll area");
    QScrollBar *bar = scroll->verticalScrollBar();
    if (bar->maximum() == 0)
        return QStringLiteral("the content fits: nothing scrolls");
    const auto where = [](QWidget *w) { return w->mapTo(w->window(), QPoint(0, 0)); };
    QList<QPoint> places;
    for (QWidget *w : head) {
        if (!w)
            return QStringLiteral("a part of the head is missing");
        if (const QString hidden = notInView(w); !hidden.isEmpty())
            return w->objectName() + QStringLiteral(" before scrolling: ") + hidden;
        places << where(w);
    }
    for (int turn = 0; turn < 100 && bar->value() < bar->maximum(); ++turn) {
        const int before = bar->value();
        if (!turnWheel(scroll->viewport(), -1) || bar->value() == before)
            return QStringLiteral("the wheel does not scroll the content");
        for (int i = 0; i < head.size(); ++i) {
            if (const QString hidden = notInView(head[i]); !hidden.isEmpty())
                return head[i]->objectName() + QStringLiteral(" while scrolling: ") + hidden;
            if (where(head[i]) != places[i])
                return head[i]->objectName() + QStringLiteral(" moved while the content scrolled");
        }
    }
    if (bar->value() < bar->maximum())
        return QStringLiteral("the content never reached its end");
    return {};
}

} // namespace qb::test
