#pragma once
// Widget tests that need the main navigator: show one as the process-wide navigator, and
// take it down again with everything it deleted later.

#include "core/navigator.h"
#include "core/overlay.h"

#include <QPointer>
#include <QSize>
#include <QTest>

namespace qb::test {

// Makes navigator the process-wide one, sizes and shows it and, when firstRoute is given,
// pushes it. False when the window never appears.
bool showNavigator(Navigator *navigator, const QString &firstRoute = {}, QSize size = QSize(1000, 700));

// A new process-wide navigator showing one blank page ("/page"), for tests of sheets and
// dialogs; null when the window never appears.
Navigator *showBlankNavigator(QSize size = QSize(900, 700));

// Waits until a widget of type T under root is shown and gives it; null when none appears.
template <typename T>
T *waitForShown(QObject *root)
{
    T *found = nullptr;
    if (!QTest::qWaitFor([&] {
            found = root->findChild<T *>();
            return found && found->isVisible();
        }))
        return nullptr;
    return found;
}

// Deletes the navigator (when it still exists) and runs the deletions it left for later.
void destroyNavigator(const QPointer<Navigator> &navigator);

// The open dialog or sheet whose content has this object name; an invalid handle when none.
ModalHandle modalNamed(Navigator *navigator, const QString &contentName);

// The text of the floating snack bar shown now; empty without one.
QString snackBarText();

// The message of the toast shown now; empty without one.
QString currentToastText();

// Drags a sheet's handle by dy pixels (down is positive) and releases it. The handle moves with
// the sheet, so the pointer's screen positions are fixed before the drag starts.
void dragSheetHandle(QWidget *handle, int dy);

} // namespace qb::test
