#pragma once
// Clicks on the buttons a card list paints on its cards (the ⋮ menu, the pencil, the action),
// as the user clicks them: the card scrolled into view, once it stands still, through the
// window. A card list lays its rows out after the event loop has turned (a model reset, the
// later batches of a long list), and rows that bring the scroll bar narrow the viewport, so the
// cards are laid out again at the new width: a place read before then is not where the button
// is painted a moment later.

#include "window_clicks.h"

#include "widgets/action_card_view.h"

#include <QDebug>
#include <QPointer>
#include <QTest>

namespace qb::test {

// The rect of a button of a card, in the list's viewport.
using CardButtonRect = QRect (ActionCardView::*)(int row) const;

// Waits until the button of row (by default its ⋮ menu) is whole in the viewport and at the same
// place on two looks an event-loop turn apart, then clicks its middle through the window. False
// (with a warning saying where it stood) when it never stood still in view.
[[nodiscard]] inline bool clickOnCard(ActionCardView *list, int row, CardButtonRect rectOf = &ActionCardView::menuButtonRect)
{
    if (!list || !list->model() || row < 0) {
        qWarning() << "clickOnCard: no row" << row << "to click";
        return false;
    }
    const QPointer<ActionCardView> view(list);
    QRect seen;
    QRect now;
    const bool still = QTest::qWaitFor([&] {
        if (!view || row >= view->model()->rowCount())
            return false;
        view->scrollTo(view->model()->index(row, 0));
        now = (view.data()->*rectOf)(row);
        const bool stood = now.isValid() && now == seen && view->viewport()->rect().contains(now);
        seen = now;
        return stood;
    }, 10000);
    if (!still) {
        qWarning() << "clickOnCard: row" << row << "never stood still in view; last at" << now << "in a viewport of"
                   << (view ? view->viewport()->size() : QSize());
        return false;
    }
    return clickInWindow(view->viewport(), now.center()).window != nullptr;
}

} // namespace qb::test
