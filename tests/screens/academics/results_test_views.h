#pragma once
// What the tests of the results screens share: finding what the screen shows (its tiles, its
// result cards, the toast), opening a card's menu and choosing from it, and the correction
// sheet on the overlay.

#include "screens/academics/results_marks_entry.h"
#include "screens/academics/results_tiles.h"
#include "screens/screen_fixture.h"
#include "widgets/app_feedback.h"
#include "widgets/elided_label.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QToolButton>

namespace qb::test {

inline QString toastText()
{
    QWidget *toast = AppFeedback::currentToast();
    auto *message = toast ? toast->findChild<ElidedLabel *>(QStringLiteral("feedbackToastMessage")) : nullptr;
    return message ? message->text() : QString();
}

struct ResultsView
{
    const ScreenFixture &f;

    QWidget *view() const { return f.find<QWidget>(QStringLiteral("resultsView")); }

    // The widgets of that type the view shows now.
    template <typename T>
    QList<T *> shown() const
    {
        QList<T *> out;
        if (QWidget *v = view())
            for (T *w : v->findChildren<T *>())
                if (w->isVisibleTo(v))
                    out << w;
        return out;
    }

    // The class or student tile shown with that title; null when there is none.
    ResultNavTile *tile(const QString &title) const
    {
        for (ResultNavTile *t : shown<ResultNavTile>())
            if (t->title() == title)
                return t;
        return nullptr;
    }

    // Waits for the class or student tile with that title and clicks it.
    bool tap(const QString &title) const
    {
        ResultNavTile *found = nullptr;
        if (!QTest::qWaitFor([&] { return (found = tile(title)) != nullptr; }, 15000))
            return false;
        QTest::mouseClick(found, Qt::LeftButton, {}, QPoint(10, 10));
        return true;
    }

    ExamResultSummaryCard *card(const QString &title) const
    {
        for (ExamResultSummaryCard *c : shown<ExamResultSummaryCard>())
            if (c->title() == title)
                return c;
        return nullptr;
    }

    // Waits for the card titled title, clicks its menu button and gives the menu that opens.
    QMenu *openMenu(const QString &title) const
    {
        ExamResultSummaryCard *c = nullptr;
        if (!QTest::qWaitFor([&] { return (c = card(title)) != nullptr; }, 15000) || !c->menuButton()->isVisible())
            return nullptr;
        QTest::mouseClick(c->menuButton(), Qt::LeftButton);
        QMenu *menu = nullptr;
        const bool opened = QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) != nullptr; }, 5000);
        return opened ? menu : nullptr;
    }

    // Closes the menu and runs its action of that name; false when it has none.
    static bool choose(QMenu *menu, const char *name)
    {
        QAction *action = menu ? menu->findChild<QAction *>(QString::fromLatin1(name)) : nullptr;
        if (menu)
            menu->close();
        if (!action)
            return false;
        action->trigger();
        return true;
    }

    ResultMarksEntry *entry() const
    {
        return qobject_cast<ResultMarksEntry *>(modalNamed(f.navigator, QStringLiteral("resultMarksEntry")).content());
    }
};

} // namespace qb::test
