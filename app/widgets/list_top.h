#pragma once
// A list reloaded after the user added a record shows its top, where the new record stands,
// however far down it was scrolled before; any other reload keeps the place the user was at (a
// model reset keeps a list view's scroll position, and a scroll area's cards built anew keep
// theirs).

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QPointer>
#include <QScrollBar>

#include <memory>

namespace qb {

// The next time model resets or gains rows (the reload that follows an add), area scrolls to its
// top; once. area shows model's rows: a list view of it, or a scroll area of cards made from it.
inline void showTopAtNextReload(QAbstractItemModel *model, QAbstractScrollArea *area)
{
    if (!model || !area)
        return;
    auto connections = std::make_shared<QList<QMetaObject::Connection>>();
    const auto toTop = [area = QPointer<QAbstractScrollArea>(area), connections] {
        for (const QMetaObject::Connection &c : std::as_const(*connections))
            QObject::disconnect(c);
        // As the user would: a list that keeps its place across a layout lets go of it.
        if (area)
            area->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
    };
    *connections << QObject::connect(model, &QAbstractItemModel::modelReset, area, toTop)
                 << QObject::connect(model, &QAbstractItemModel::rowsInserted, area, toTop);
}

// The same for a list view of its own model.
inline void showTopAtNextReload(QAbstractItemView *view)
{
    if (view)
        showTopAtNextReload(view->model(), view);
}

} // namespace qb
