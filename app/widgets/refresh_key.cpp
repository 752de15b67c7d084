/*
 * Gives a screen its own F5 action, which fires while the screen or a widget inside it has the
 * focus.
 */
#include "widgets/refresh_key.h"

#include <QAction>
#include <QWidget>

namespace qb {

void addRefreshKey(QWidget *screen, std::function<void()> refresh)
{
    auto *f5 = new QAction(screen);
    f5->setShortcut(QKeySequence(Qt::Key_F5));
    f5->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(f5, &QAction::triggered, screen, std::move(refresh));
    screen->addAction(f5);
}

} // namespace qb
