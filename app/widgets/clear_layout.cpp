/*
 * Takes items from the front until none is left, recursing into nested layouts.
 */
#include "widgets/clear_layout.h"

#include <QLayout>
#include <QWidget>

namespace qb {

void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        } else if (QLayout *inner = item->layout()) {
            clearLayout(inner);
        }
        // takeAt hands over ownership; a nested layout is its own item, so this frees it too.
        delete item;
    }
}

} // namespace qb
