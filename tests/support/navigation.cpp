/*
 * Puts a navigator on screen for widget tests, takes it down again, and reads or drives what is
 * shown over it. showBlankNavigator() builds on showNavigator() and hands the new navigator to the
 * caller, who can end it with destroyNavigator(). The lookups give an empty result when nothing
 * fits, so a test needs no null checks.
 */
#include "support/navigation.h"

#include "widgets/app_feedback.h"
#include "widgets/elided_label.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QLabel>
#include <QTest>

namespace qb::test {

bool showNavigator(Navigator *navigator, const QString &firstRoute, QSize size)
{
    Navigator::setInstance(navigator);
    navigator->resize(size);
    navigator->show();
    // On failure the navigator is already the process-wide one and still belongs to the caller; no
    // route has been pushed.
    if (!QTest::qWaitForWindowExposed(navigator))
        return false;
    if (!firstRoute.isEmpty())
        navigator->push(firstRoute);
    return true;
}

Navigator *showBlankNavigator(QSize size)
{
    auto *navigator = new Navigator;
    navigator->addRoute(QStringLiteral("/page"), [](const RouteSettings &) { return new QWidget; });
    if (!showNavigator(navigator, QStringLiteral("/page"), size)) {
        delete navigator;
        return nullptr;
    }
    return navigator;
}

void destroyNavigator(const QPointer<Navigator> &navigator)
{
    delete navigator.data();
    // A null receiver means deferred deletions of all objects in this thread run now, not just the
    // navigator's.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

ModalHandle modalNamed(Navigator *navigator, const QString &contentName)
{
    if (!navigator)
        return {};
    const QList<ModalHandle> modals = navigator->overlay()->modals();
    for (const ModalHandle &h : modals) {
        if (h.content() && h.content()->objectName() == contentName)
            return h;
    }
    return {};
}

QString snackBarText()
{
    QWidget *bar = FloatingSnackBar::current();
    auto *label = bar ? bar->findChild<QLabel *>(QStringLiteral("floatingSnackBarText")) : nullptr;
    // Empty also when the bar has no label of that name, so an empty text alone does not prove
    // that no bar is shown.
    return label ? label->text() : QString();
}

QString currentToastText()
{
    QWidget *toast = AppFeedback::currentToast();
    auto *message = toast ? toast->findChild<ElidedLabel *>(QStringLiteral("feedbackToastMessage")) : nullptr;
    return message ? message->text() : QString();
}

void dragSheetHandle(QWidget *handle, int dy)
{
    const QPoint from = handle->rect().center();
    const QPointF globalFrom = handle->mapToGlobal(QPointF(from));
    const QPointF globalTo = globalFrom + QPointF(0, dy);
    QTest::mousePress(handle, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(from) + QPointF(0, dy), globalTo, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    // The local position is worked out again because the handle may have followed the move. With
    // its centre at screen y 300 and dy 120, the release is at 420; if the handle moved the full
    // 120, that is its centre again.
    QMouseEvent release(QEvent::MouseButtonRelease, handle->mapFromGlobal(globalTo), globalTo, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(handle, &release);
}

} // namespace qb::test
