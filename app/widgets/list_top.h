#pragma once
// A list reloaded after the user added a record shows its top, where the new record stands,
// however far down it was scrolled before; any other reload keeps the place the user was at (a
// model reset keeps a list view's scroll position).

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QPointer>

#include <memory>

namespace qb {

// The next time view's model resets or gains rows (the reload that follows an add), view
// scrolls to its top; once.
inline void showTopAtNextReload(QAbstractItemView *view)
{
    QAbstractItemModel *model = view ? view->model() : nullptr;
    if (!model)
        return;
    auto connections = std::make_shared<QList<QMetaObject::Connection>>();
    const auto toTop = [view = QPointer<QAbstractItemView>(view), connections] {
        for (const QMetaObject::Connection &c : std::as_const(*connections))
            QObject::disconnect(c);
        if (view)
            view->scrollToTop();
    };
    *connections << QObject::connect(model, &QAbstractItemModel::modelReset, view, toTop)
                 << QObject::connect(model, &QAbstractItemModel::rowsInserted, view, toTop);
}

} // namespace qb
