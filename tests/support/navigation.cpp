#include "support/navigation.h"

#include <QCoreApplication>
#include <QTest>

namespace qb::test {

bool showNavigator(Navigator *navigator, const QString &firstRoute, QSize size)
{
    Navigator::setInstance(navigator);
    navigator->resize(size);
    navigator->show();
    if (!QTest::qWaitForWindowExposed(navigator))
        return false;
    if (!firstRoute.isEmpty())
        navigator->push(firstRoute);
    return true;
}

void destroyNavigator(const QPointer<Navigator> &navigator)
{
    delete navigator.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace qb::test
