#pragma once
// What the tests of the office's fee screens share: a signed-in office user on a navigator
// whose "/fees" is the fee screen, the toast on screen, and reading and clicking the painted
// cards of the class and student lists.

#include "screens/fees/fees_screen.h"
#include "screens/fees/office_fee_view.h"
#include "screens/screen_fixture.h"
#include "widgets/action_card_view.h"
#include "widgets/app_feedback.h"
#include "widgets/elided_label.h"
#include "widgets/loading_page.h"

#include <QAbstractItemModel>
#include <QTest>

namespace qb::test {

inline QString toastText()
{
    QWidget *toast = AppFeedback::currentToast();
    auto *message = toast ? toast->findChild<ElidedLabel *>(QStringLiteral("feedbackToastMessage")) : nullptr;
    return message ? message->text() : QString();
}

inline bool toastIsError()
{
    QWidget *toast = AppFeedback::currentToast();
    return toast && toast->property("isError").toBool();
}

// The cards of a list as "title | line".
inline QStringList cardTexts(ActionCardView *view)
{
    QStringList out;
    if (!view || !view->model())
        return out;
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        const ActionCard card = view->cardDelegate()->cardAt(view->model()->index(row, 0));
        out << card.title + QStringLiteral(" | ") + card.lines.join(QStringLiteral(" / "));
    }
    return out;
}

// A click on a card (away from its buttons), or on its action button.
inline void clickCard(ActionCardView *view, int row)
{
    QVERIFY2(view && view->isVisible(), "the list is not shown");
    const QModelIndex index = view->model()->index(row, 0);
    view->scrollTo(index);
    const QRect rect = view->visualRect(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + rect.width() / 3, rect.center().y()));
}

inline void clickCardAction(ActionCardView *view, int row)
{
    QVERIFY2(view && view->isVisible(), "the list is not shown");
    view->scrollTo(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->actionButtonRect(row).center());
}

struct FeeOfficeFixture : ScreenFixture
{
    QPointer<FeesScreen> screen;

    // Signs in as role and opens "/fees"; the routes of the backend are the caller's.
    FeesScreen *openFees(const char *role = "admin", QSize size = QSize(1000, 800))
    {
        auth = signedIn(nullptr, false, backendUser(role));
        AuthProvider *session = auth.get();
        if (!open(QStringLiteral("/fees"), [session] { return new FeesScreen(*session); }, size))
            return nullptr;
        screen = qobject_cast<FeesScreen *>(navigator->currentPage());
        return screen;
    }

    OfficeFeesView *view() const { return screen ? screen->officeView() : nullptr; }
    ActionCardView *classList() const { return find<ActionCardView>(QStringLiteral("feeClassList")); }
    ActionCardView *studentList() const { return find<ActionCardView>(QStringLiteral("feeStudentList")); }

    // Waits until the class fees show their newest load.
    bool classFeesShown(int timeoutMs = 20000) const
    {
        return QTest::qWaitFor(
            [this] {
                OfficeFeesView *v = view();
                return v && !v->page()->isLoading()
                       && (v->page()->state() == LoadingPage::State::content || v->page()->state() == LoadingPage::State::failed);
            },
            timeoutMs);
    }
};

} // namespace qb::test
