#pragma once
// What the tests of the office's page of one student share: an accountant signed in against a
// loopback backend that answers the student's fee record (which a test may change between
// loads), the page pushed over a first page as the office fee view pushes it, and the ways a
// test reads the toast, the open dialogs and the requests that went out.
#include "core/async.h"
#include "core/dialogs.h"
#include "screens/fees/fee_due_dialog.h"
#include "screens/fees/office_payment_entry.h"
#include "screens/fees/student_fee_detail.h"
#include "screens/screen_fixture.h"
#include "widgets/app_feedback.h"
#include "widgets/elided_label.h"
#include "widgets/loading_page.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace qb::test {

inline Json studentRow(const Json &id = Json(1001))
{
    Json row = Json::object();
    row["id"] = id;
    row["name"] = "Aarav Sharma";
    row["class_name"] = "Class 5";
    row["section"] = "A";
    row["admission_number"] = "GPS/2019/0142";
    return row;
}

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

inline QString labelOf(QWidget *root, const QString &name)
{
    auto *label = root ? root->findChild<QLabel *>(name) : nullptr;
    return label ? label->text() : QStringLiteral("<none>");
}

struct StudentFeeFixture : ScreenFixture
{
    std::shared_ptr<Json> record = std::make_shared<Json>(Json::object());
    QPointer<AdminStudentFeeDetail> page;

    // Signs an accountant in, answers GET "/fees/students/1001" with the record and pushes the
    // page for student; waits until its first load has ended.
    AdminStudentFeeDetail *openPage(const Json &reply, const Json &student = studentRow(), QSize size = QSize(1000, 900))
    {
        setUp();
        *record = reply;
        auto current = record;
        backend->on("GET", QStringLiteral("/api/fees/students/1001"),
                    [current](const RecordedRequest &) { return CannedReply::json(Json{{"success", true}, {"data", *current}}); });
        auth = signedIn(nullptr, false, backendUser("accountant"));
        if (!open(QStringLiteral("/fees"), [] { return standIn(QStringLiteral("/fees")); }, size))
            return nullptr;
        page = new AdminStudentFeeDetail(*auth, student);
        launch(navigator->pushWidget(page, QStringLiteral("/fees/student")), QStringLiteral("student fee detail"));
        if (!QTest::qWaitFor([this] { return page && !page->page()->isLoading() && page->page()->state() != LoadingPage::State::idle; },
                             20000))
            return nullptr;
        return page;
    }

    // The answer of the next loads.
    void answer(const Json &reply) { *record = reply; }

    int loads() const { return requestsTo(QStringLiteral("/api/fees/students/1001")); }

    // The content of the open modal whose content has that object name, as T.
    template <typename T>
    T *modal(const QString &name) const
    {
        return qobject_cast<T *>(modalNamed(navigator, name).content());
    }
    OfficePaymentEntry *entry() const { return modal<OfficePaymentEntry>(QStringLiteral("paymentEntry")); }
    FeeDueDialog *dueDialog() const { return modal<FeeDueDialog>(QStringLiteral("feeDueDialog")); }

    // The widget named name inside the open payment entry or the open due dialog, as T.
    template <typename T = QWidget>
    T *inEntry(const QString &name) const
    {
        OfficePaymentEntry *e = entry();
        return e ? e->findChild<T *>(name) : nullptr;
    }
    template <typename T = QWidget>
    T *inDueDialog(const QString &name) const
    {
        FeeDueDialog *d = dueDialog();
        return d ? d->findChild<T *>(name) : nullptr;
    }

    // Waits for the payment entry or the due dialog to open (after a click on opener).
    OfficePaymentEntry *waitForEntry() const
    {
        return QTest::qWaitFor([this] { return entry() != nullptr; }, 10000) ? entry() : nullptr;
    }
    FeeDueDialog *waitForDueDialog() const
    {
        return QTest::qWaitFor([this] { return dueDialog() != nullptr; }, 10000) ? dueDialog() : nullptr;
    }
    OfficePaymentEntry *openEntryBy(QWidget *opener) const
    {
        click(opener);
        return waitForEntry();
    }
    FeeDueDialog *openDueDialogBy(QWidget *opener) const
    {
        click(opener);
        return waitForDueDialog();
    }

    // The fee card of the item with that id.
    QWidget *card(qint64 id) const
    {
        for (QWidget *c : page->findChildren<QWidget *>(QStringLiteral("feeItemCard")))
            if (c->property("itemId").toLongLong() == id)
                return c;
        return nullptr;
    }

    // Opens the action menu of the card of the item with that id.
    QMenu *openMenuOf(qint64 id) const
    {
        click(card(id)->findChild<QToolButton *>(QStringLiteral("feeItemMenu")));
        QMenu *menu = nullptr;
        if (!QTest::qWaitFor([&] { return (menu = page->findChild<QMenu *>(QStringLiteral("feeActionsMenu"))) != nullptr; }, 5000))
            return nullptr;
        return menu;
    }

    void showTab(int index) const
    {
        auto *tabs = page->findChild<QTabBar *>(QStringLiteral("feeTabs"));
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
    }

    void tearDownAll()
    {
        tearDown();
        Dialogs::reset();
    }
};

} // namespace qb::test
