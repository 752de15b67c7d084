#pragma once
// A list reloaded after the user added a record shows its top, where the new record stands,
// however far down it was scrolled before; any other reload keeps the place the user was at (a
// model reset keeps a list view's scroll position, and a scroll area's cards built anew keep
// theirs).
//
// A list that is one part of a page that scrolls (laid out whole in the page's column, under
// the page's figures or tools) shows its top by bringing its first row into view: the page
// scrolls only as far as that takes, so a page that already shows the row stays where it is.

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>

namespace qb {

namespace listTop {

// Once, the first time any of reloads (signals of sender) comes: area scrolls to its top.
template <typename Sender, typename... Signals>
void scrollToTopAtNext(Sender *sender, QAbstractScrollArea *area, Signals... reloads)
{
    if (!sender || !area)
        return;
    auto connections = std::make_shared<QList<QMetaObject::Connection>>();
    const auto toTop = [area = QPointer<QAbstractScrollArea>(area), connections] {
        for (const QMetaObject::Connection &c : std::as_const(*connections))
            QObject::disconnect(c);
        // As the user would: a list that keeps its place across a layout lets go of it.
        if (area)
            area->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
    };
    (*connections << ... << QObject::connect(sender, reloads, area, toTop));
}

} // namespace listTop

// The next time model resets or gains rows (the reload that follows an add), area scrolls to its
// top; once. area shows model's rows: a list view of it, or a scroll area of cards made from it.
inline void showTopAtNextReload(QAbstractItemModel *model, QAbstractScrollArea *area)
{
    listTop::scrollToTopAtNext(model, area, &QAbstractItemModel::modelReset, &QAbstractItemModel::rowsInserted);
}

// The same for a scroll area whose cards a screen builds anew at each load, the cards being the
// area's whole content: the next time sender emits signal (the load's end, such as a loading
// page's loadFinished), area scrolls to its top; once.
template <typename Sender, typename Signal>
void showTopAtNextReload(Sender *sender, Signal signal, QAbstractScrollArea *area)
{
    listTop::scrollToTopAtNext(sender, area, signal);
}

// The same for a list view of its own model.
inline void showTopAtNextReload(QAbstractItemView *view)
{
    if (view)
        showTopAtNextReload(view->model(), view);
}

namespace listTop {

// Scrolls page as little as it takes for row (in the coordinates of page's widget) to stand
// whole in view, its top first when it is taller than the view.
inline void bringIntoView(QScrollArea *page, QRect row)
{
    QScrollBar *bar = page->verticalScrollBar();
    const int shown = page->viewport()->height();
    if (row.top() < bar->value())
        bar->setValue(row.top());
    else if (row.bottom() >= bar->value() + shown)
        bar->setValue(std::min(row.top(), row.bottom() + 1 - shown));
}

// Once, the first time any of reloads comes from sender: when the page has laid out what
// the reload brought, firstRow() (the rectangle of the list's first row in the page's widget)
// is brought into view. An empty rectangle (no rows) brings the page's top.
template <typename Sender, typename... Signals>
void bringIntoViewAtNext(Sender *sender, QScrollArea *page, std::function<QRect()> firstRow, Signals... reloads)
{
    if (!sender || !page)
        return;
    auto connections = std::make_shared<QList<QMetaObject::Connection>>();
    const auto reloaded = [page = QPointer<QScrollArea>(page), connections, firstRow] {
        for (const QMetaObject::Connection &c : std::as_const(*connections))
            QObject::disconnect(c);
        // After the layouts the reload asked for, so the rows stand where the user will see them.
        QTimer::singleShot(0, page, [page, firstRow] {
            if (!page || !page->widget())
                return;
            if (QLayout *layout = page->widget()->layout())
                layout->activate();
            bringIntoView(page, firstRow());
        });
    };
    (*connections << ... << QObject::connect(sender, reloads, page, reloaded));
}

} // namespace listTop

// The same for a list view laid out whole in page, among the page's other parts: the next
// time the list's model resets or gains rows, page brings the list's first row into view.
inline void showTopAtNextReload(QAbstractItemView *list, QScrollArea *page)
{
    if (!list || !list->model() || !page)
        return;
    const auto firstRow = [view = QPointer<QAbstractItemView>(list), page = QPointer<QScrollArea>(page)]() -> QRect {
        if (!view || !view->model() || !page || !page->widget() || !view->isVisible())
            return {};
        const QRect row = view->visualRect(view->model()->index(0, 0));
        if (!row.isValid())
            return {};
        return QRect(view->viewport()->mapTo(page->widget(), row.topLeft()), row.size());
    };
    listTop::bringIntoViewAtNext(list->model(), page, firstRow, &QAbstractItemModel::modelReset,
                                 &QAbstractItemModel::rowsInserted);
}

// The same for cards a page builds anew at each load (widgets in the page's column): the next
// time sender emits signal (the load's end), page brings firstCard() into view, the first card
// as the load left it (nullptr when there is none).
template <typename Sender, typename Signal>
void showTopAtNextReload(Sender *sender, Signal signal, QScrollArea *page, std::function<QWidget *()> firstCard)
{
    const auto firstRow = [page = QPointer<QScrollArea>(page), firstCard]() -> QRect {
        QWidget *card = firstCard ? firstCard() : nullptr;
        if (!page || !page->widget() || !card || !page->widget()->isAncestorOf(card))
            return {};
        return QRect(card->mapTo(page->widget(), QPoint()), card->size());
    };
    listTop::bringIntoViewAtNext(sender, page, firstRow, signal);
}

} // namespace qb
