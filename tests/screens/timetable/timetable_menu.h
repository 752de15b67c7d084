#pragma once
// Test helpers of the timetable screens: choosing an item of the grid's menu as a user does
// (the menu button, then the item), and the text of the toast shown.

#include "screens/timetable/class_timetable_grid_screen.h"
#include "widgets/action_menu.h"
#include "widgets/app_feedback.h"
#include "widgets/elided_label.h"

#include <QAction>
#include <QToolButton>
#include <QtTest>

namespace qb::test {

// Clicks the grid's menu button and triggers item; false when the menu or the item is missing.
inline bool chooseTimetableMenuItem(ClassTimetableGridScreen *screen, const QString &item)
{
    auto *button = screen ? screen->findChild<QToolButton *>(QStringLiteral("timetableMenuButton")) : nullptr;
    if (!button)
        return false;
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    ActionMenu *menu = nullptr;
    const auto shownMenu = [&] {
        for (ActionMenu *candidate : screen->findChildren<ActionMenu *>(QStringLiteral("timetableOptionsMenu"))) {
            if (candidate->isVisible())
                menu = candidate;
        }
        return menu != nullptr;
    };
    if (!QTest::qWaitFor(shownMenu))
        return false;
    for (QAction *action : menu->actions()) {
        if (action->text() == item) {
            menu->close();
            action->trigger();
            return true;
        }
    }
    return false;
}

// How the toast on screen tells its message: "success", "refusal" or "failure".
inline QString toastKind()
{
    QWidget *toast = AppFeedback::currentToast();
    return toast ? toast->property("kind").toString() : QString();
}

inline QString toastText()
{
    QWidget *toast = AppFeedback::currentToast();
    auto *message = toast ? toast->findChild<ElidedLabel *>(QStringLiteral("feedbackToastMessage")) : nullptr;
    return message ? message->text() : QString();
}

} // namespace qb::test
