// The fee dues of the office's page of one student, with the clock fixed on 2025-01-10: the
// title and due date a new due proposes, a cleared title, money text as the amount, the ways to
// open the dialog, the refusals, an edit that starts from the record (a whole-valued real sent
// back as it came, "Edit Event Fee", a due date that is no date), the delete question, the
// three successful outcomes with their toasts and the three failures.
#include "screens/fees/student_fee_fixture.h"
#include "widgets/server_state.h"

#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using qb::Json;

namespace {

// Tests pick items by id, and oneDeleteAtATime also takes id 10 by its position 3, so the order
// matters. Item 7 has a whole-valued real, 8 is an event fee, 9 lacks a label and has an unusable
// date, and 10 has no date.
Json duesRecord()
{
    // The total matches the items: 1500 + 600 + 250 + 900 = 3250. Keep it in step when an amount
    // changes.
    return Json::parse(R"({"fee_items":[
        {"id":7,"label":"Tuition","amount":1500.0,"paid_amount":0,"due_date":"2025-03-04"},
        {"id":8,"label":"Annual Day","amount":600,"due_date":"2025-02-20","fee_type":"event"},
        {"id":9,"amount":250,"due_date":"soon","fee_type":"regular"},
        {"id":10,"label":"Term 1","amount":900}],
        "total_due":3250})");
}

// Serves as the successful reply to both the POST of a new due and the PUT of an edit.
const Json kSaved = Json{{"success", true}, {"data", Json{{"id", 11}}}};

} // namespace

// Most tests open the page, act on it and compare the recorded request, the toast and the number
// of record loads. Opening accounts for load 1; a successful add, edit or delete brings a second
// one, while a failure leaves the count at 1.
class FeeDuesTest : public QObject
{
    Q_OBJECT

    StudentFeeFixture f;

    // Moves the clock only once the page is open, and leaves it alone if opening failed. Dates
    // proposed later count from 2025-01-10, which keeps the expected values constant. Callers have
    // to check the result for null.
    AdminStudentFeeDetail *openPage(const Json &record = duesRecord(), const Json &student = studentRow())
    {
        AdminStudentFeeDetail *page = f.openPage(record, student);
        if (page)
            f.fake.clock->current = QDateTime(QDate(2025, 1, 10), QTime(9, 0));
        return page;
    }

    // Gives null both when the item's menu does not open and when the menu has no action of that
    // name, so callers verify the result before triggering it.
    QAction *menuAction(qint64 id, const QString &name)
    {
        QMenu *menu = f.openMenuOf(id);
        return menu ? menu->findChild<QAction *>(name) : nullptr;
    }

    // Takes the user's way through the item's menu, then waits for the dialog. A null result means
    // that either step failed.
    FeeDueDialog *openEdit(qint64 id)
    {
        QAction *edit = menuAction(id, QStringLiteral("feeActionEdit"));
        if (!edit)
            return nullptr;
        edit->trigger();
        return f.waitForDueDialog();
    }

    // Matches the method as well as the path, because an item's path serves PUT for an edit and
    // DELETE for a removal. Each comparison that holds adds 1.
    int sent(const QByteArray &method, const QString &path) const
    {
        int n = 0;
        for (const RecordedRequest &r : f.backend->requests())
            n += r.method == method && r.path == path;
        return n;
    }

private slots:
    // Ten minutes, so a toast cannot expire before it is compared, nor vanish unnoticed in a test
    // that expects none.
    void init() { AppFeedback::setToastDuration(600000); }
    void cleanup() { f.tearDownAll(); }

    void addProposesATitleAndADate()
    {
        AdminStudentFeeDetail *page = openPage();
        QVERIFY(page);
        FeeDueDialog *dialog = f.openDueDialogBy(page->findChild<QPushButton *>(QStringLiteral("feeAddDue")));
        QVERIFY(dialog);
        QCOMPARE(labelOf(dialog, "feeDueTitle"), QStringLiteral("Add Fee Due"));
        QCOMPARE(labelOf(dialog, "feeDueNameFieldCaption"), QStringLiteral("Fee title"));
        QCOMPARE(labelOf(dialog, "feeDueAmountFieldCaption"), QStringLiteral("Amount"));
        QCOMPARE(labelOf(dialog, "feeDueDateRowCaption"), QStringLiteral("Due date"));
        QCOMPARE(f.inDueDialog<QLineEdit>("feeDueNameField")->text(), QStringLiteral("Monthly Fee"));
        // The title and date are proposed, but the amount is left for the user to type.
        QCOMPARE(f.inDueDialog<QLineEdit>("feeDueAmountField")->text(), QString());
        // 30 days after the fixed date: 21 days reach 31 January and 9 more give 9 February.
        QCOMPARE(f.inDueDialog<QPushButton>("feeDueDateRow")->text(), QStringLiteral("2025-02-09"));
        QCOMPARE(f.inDueDialog<QPushButton>("feeDueSave")->text(), QStringLiteral("Save"));
        QCOMPARE(f.inDueDialog<QPushButton>("feeDueCancel")->text(), QStringLiteral("Cancel"));
        click(f.inDueDialog<QPushButton>("feeDueCancel"));
        QTRY_VERIFY(!f.dueDialog());
        // Cancel must send nothing, so the backend is given time to settle before the count of 0
        // is trusted.
        QVERIFY(f.backend->settle());
        QCOMPARE(sent("POST", QStringLiteral("/api/fees/items")), 0);
    }

    // The header's "Due", "Add Another Due" and the empty panel's button open the same dialog.
    void addOpensFromEachPlace_data()
    {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<bool>("noItems");
        QTest::newRow("the header's Due") << "feeAddDue" << false;
        QTest::newRow("Add Another Due") << "feeAddAnotherDue" << false;
        QTest::newRow("the empty panel") << "feeNoItems" << true;
    }
    void addOpensFromEachPlace()
    {
        QFETCH(QString, opener);
        QFETCH(bool, noItems);
        // A record without "fee_items" makes the page show its empty panel, the third place that
        // can open the dialog.
        AdminStudentFeeDetail *page = openPage(noItems ? Json::parse(R"({"total_due":0})") : duesRecord());
        QVERIFY(page);
        QWidget *button = page->findChild<QWidget *>(opener);
        // The empty panel is a ServerState and not a button, so the click has to go to the button
        // inside it. For the other two openers the cast gives null and the widget found is used as
        // it is.
        if (auto *panel = qobject_cast<ServerState *>(button))
            button = panel->actionButton();
        QVERIFY(f.openDueDialogBy(button));
        QCOMPARE(labelOf(f.dueDialog(), "feeDueTitle"), QStringLiteral("Add Fee Due"));
    }

    void addSends_data()
    {
        QTest::addColumn<QString>("studentId");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("picked");
        QTest::addColumn<QString>("body");
        // A cleared title is sent as "Fee Due", not as the "Monthly Fee" the dialog proposed. The
        // untouched date goes out as proposed.
        QTest::newRow("a cleared title, money text") << "1001" << "" << "Rs 1,500" << ""
                                                     << R"({"student_id":1001,"label":"Fee Due","amount":1500,"due_date":"2025-02-09"})";
        // The raw string keeps its inner quotes, so the id is parsed as JSON text. The body must
        // still carry the number 1001, and the title without its outer spaces.
        QTest::newRow("a picked date, a decimal, the id as text")
            << R"("1001")" << "  Lab Fee " << "750.50" << "2025-03-01"
            << R"({"student_id":1001,"label":"Lab Fee","amount":750.5,"due_date":"2025-03-01"})";
    }
    void addSends()
    {
        QFETCH(QString, studentId);
        QFETCH(QString, name);
        QFETCH(QString, amount);
        QFETCH(QString, picked);
        QFETCH(QString, body);
        AdminStudentFeeDetail *page = openPage(duesRecord(), studentRow(Json::parse(studentId.toStdString())));
        QVERIFY(page);
        f.backend->on("POST", QStringLiteral("/api/fees/items"), CannedReply::json(kSaved, 201));
        FeeDueDialog *dialog = f.openDueDialogBy(page->findChild<QPushButton *>(QStringLiteral("feeAddDue")));
        QVERIFY(dialog);
        // The handle is copied while the dialog is open. After a successful save the dialog may be
        // gone, so whether it closed is asked of the handle and not of the dialog pointer.
        const ModalHandle handle = dialog->handle();
        typeInto(f.inDueDialog<QLineEdit>("feeDueNameField"), name);
        typeInto(f.inDueDialog<QLineEdit>("feeDueAmountField"), amount);
        if (!picked.isEmpty()) {
            Dialogs::preload(Dialogs::Answer::text(picked));
            click(f.inDueDialog<QPushButton>("feeDueDateRow"));
            // Save is clicked only after the row shows the picked date; otherwise the request
            // could still carry the proposed one.
            QTRY_COMPARE(f.inDueDialog<QPushButton>("feeDueDateRow")->text(), picked);
        }
        click(f.inDueDialog<QPushButton>("feeDueSave"));
        QTRY_COMPARE_WITH_TIMEOUT(sent("POST", QStringLiteral("/api/fees/items")), 1, 20000);
        // Compared as raw text, so key order and number form count too: 1500 must not turn into
        // 1500.0.
        QCOMPARE(QString::fromUtf8(f.lastTo(QStringLiteral("/api/fees/items"))->body), body);
        QTRY_VERIFY_WITH_TIMEOUT(!handle.isOpen(), 20000);
        // The second load is the page fetching the record again after the save.
        QTRY_COMPARE_WITH_TIMEOUT(f.loads(), 2, 20000);
        QCOMPARE(toastText(), QString()); // a new due says nothing
    }

    void addRefusals_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::newRow("empty") << "";
        QTest::newRow("two points") << "1.2.3";
        QTest::newRow("zero") << "0";
        QTest::newRow("negative") << "-200";
        QTest::newRow("letters") << "abc";
    }
    void addRefusals()
    {
        QFETCH(QString, amount);
        AdminStudentFeeDetail *page = openPage();
        QVERIFY(page);
        QVERIFY(f.openDueDialogBy(page->findChild<QPushButton *>(QStringLiteral("feeAddDue"))));
        // The proposed title stays in place, so the amount is the only thing that can cause the
        // refusal.
        typeInto(f.inDueDialog<QLineEdit>("feeDueAmountField"), amount);
        click(f.inDueDialog<QPushButton>("feeDueSave"));
        QTRY_COMPARE(toastText(), QStringLiteral("Enter a valid amount"));
        QVERIFY(toastIsError());
        QVERIFY(f.dueDialog());
        QVERIFY(f.backend->settle());
        QCOMPARE(sent("POST", QStringLiteral("/api/fees/items")), 0);
    }

    // While it saves, the dialog stays (no Esc, no Cancel, no date, no second save) and its text
    // fields still take typing; a failure keeps it open with its toast.
    void addFailureKeepsTheDialog()
    {
        AdminStudentFeeDetail *page = openPage();
        QVERIFY(page);
        CannedReply refused = CannedReply::json(Json{{"success", false}, {"message", "The label has already been taken."}}, 422);
        // Holding the refusal back lets the test inspect the dialog while it saves, before the
        // failure arrives.
        refused.held = true;
        f.backend->on("POST", QStringLiteral("/api/fees/items"), refused);
        FeeDueDialog *dialog = f.openDueDialogBy(page->findChild<QPushButton *>(QStringLiteral("feeAddDue")));
        QVERIFY(dialog);
        typeInto(f.inDueDialog<QLineEdit>("feeDueAmountField"), QStringLiteral("900"));
        click(f.inDueDialog<QPushButton>("feeDueSave"));
        QTRY_COMPARE_WITH_TIMEOUT(sent("POST", QStringLiteral("/api/fees/items")), 1, 20000);
        QVERIFY(dialog->isSaving());
        QVERIFY(!f.inDueDialog<QPushButton>("feeDueSave")->isEnabled());
        QVERIFY(!f.inDueDialog<QPushButton>("feeDueCancel")->isEnabled());
        QVERIFY(!f.inDueDialog<QPushButton>("feeDueDateRow")->isEnabled());
        QVERIFY(f.inDueDialog<QLineEdit>("feeDueNameField")->isEnabled());
        QVERIFY(f.inDueDialog<QWidget>("dialogActionRing")->isVisible());
        QVERIFY(!dialog->handle().isDismissible());
        // Esc is sent to the name field, which stays enabled during the save, so the key does
        // reach the dialog's widgets.
        QTest::keyClick(f.inDueDialog<QLineEdit>("feeDueNameField"), Qt::Key_Escape);
        QVERIFY(f.dueDialog());
        QCOMPARE(f.backend->releaseHeld(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(toastText(), QStringLiteral("Unable to add due: The label has already been taken."), 20000);
        QVERIFY(toastIsError());
        QVERIFY(f.dueDialog());
        QVERIFY(!dialog->isSaving());
        QVERIFY(f.inDueDialog<QPushButton>("feeDueSave")->isEnabled());
        // The typed amount is still there after the failure and the record was not loaded again,
        // so the user can retry from the same state.
        QCOMPARE(f.inDueDialog<QLineEdit>("feeDueAmountField")->text(), QStringLiteral("900"));
        QCOMPARE(f.loads(), 1);
    }

    void studentIdMissing()
    {
        // The student row has a name but no id. The page opens all the same, and the missing id
        // matters only once a due is to be added.
        AdminStudentFeeDetail *page = openPage(duesRecord(), Json{{"name", "Aarav Sharma"}});
        QVERIFY(page);
        // The refusal comes before a dialog is shown, so the toast is the only sign the user gets.
        page->addFeeDue();
        QTRY_COMPARE(toastText(), QStringLiteral("Student id missing. Please refresh and try again."));
        QVERIFY(toastIsError());
        QVERIFY(!f.dueDialog());
    }

    void editStartsFromTheItem_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("date");
        // The amount keeps its decimal: 1500.0 in the record is shown as "1500.0", not "1500".
        QTest::newRow("a whole-valued real") << qint64(7) << "Edit Fee Due" << "Tuition" << "1500.0" << "2025-03-04";
        QTest::newRow("an event fee") << qint64(8) << "Edit Event Fee" << "Annual Day" << "600" << "2025-02-20";
        // A missing label is shown as "Fee". A due date that cannot be read falls back to the
        // current day, 2025-01-10, not to the 30 days ahead that a new due gets; a missing date
        // does the same in the next row.
        QTest::newRow("no label, a due date that is no date") << qint64(9) << "Edit Fee Due" << "Fee" << "250" << "2025-01-10";
        QTest::newRow("no due date") << qint64(10) << "Edit Fee Due" << "Term 1" << "900" << "2025-01-10";
    }
    void editStartsFromTheItem()
    {
        QFETCH(qint64, id);
        QFETCH(QString, title);
        QFETCH(QString, name);
        QFETCH(QString, amount);
        QFETCH(QString, date);
        QVERIFY(openPage());
        FeeDueDialog *dialog = openEdit(id);
        QVERIFY(dialog);
        QCOMPARE(labelOf(dialog, "feeDueTitle"), title);
        QCOMPARE(labelOf(dialog, "feeDueNameFieldCaption"), QStringLiteral("Fee name"));
        QCOMPARE(f.inDueDialog<QLineEdit>("feeDueNameField")->text(), name);
        QCOMPARE(f.inDueDialog<QLineEdit>("feeDueAmountField")->text(), amount);
        QCOMPARE(f.inDueDialog<QPushButton>("feeDueDateRow")->text(), date);
        QCOMPARE(f.inDueDialog<QPushButton>("feeDueSave")->text(), QStringLiteral("Save changes"));
    }

    void editSends_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("body");
        // Empty columns here mean that the field is not touched, not that it is cleared. The body
        // must then repeat the item's own values, with 1500.0 still a real.
        QTest::newRow("left as it was") << "" << "" << R"({"label":"Tuition","amount":1500.0,"due_date":"2025-03-04"})";
        // The raw string needs the delimiter J because the label ends in a bracket followed by a
        // quote, which would close a plain raw string early. The typed "Rs 1,750" becomes the
        // integer 1750.
        QTest::newRow("renamed, money text") << " Tuition (Q3) " << "Rs 1,750" << R"J({"label":"Tuition (Q3)","amount":1750,"due_date":"2025-03-04"})J";
    }
    void editSends()
    {
        QFETCH(QString, name);
        QFETCH(QString, amount);
        QFETCH(QString, body);
        QVERIFY(openPage());
        f.backend->on("PUT", QStringLiteral("/api/fees/items/7"), CannedReply::json(kSaved));
        FeeDueDialog *dialog = openEdit(7);
        QVERIFY(dialog);
        // Taken before saving for the same reason as in addSends: the dialog pointer may not
        // outlive a successful save.
        const ModalHandle handle = dialog->handle();
        if (!name.isEmpty())
            typeInto(f.inDueDialog<QLineEdit>("feeDueNameField"), name);
        if (!amount.isEmpty())
            typeInto(f.inDueDialog<QLineEdit>("feeDueAmountField"), amount);
        click(f.inDueDialog<QPushButton>("feeDueSave"));
        QTRY_COMPARE_WITH_TIMEOUT(sent("PUT", QStringLiteral("/api/fees/items/7")), 1, 20000);
        QCOMPARE(QString::fromUtf8(f.lastTo(QStringLiteral("/api/fees/items/7"))->body), body);
        QTRY_VERIFY_WITH_TIMEOUT(!handle.isOpen(), 20000);
        // An edit confirms itself with a toast, whereas adding a due stays silent.
        QTRY_COMPARE_WITH_TIMEOUT(toastText(), QStringLiteral("Fee updated"), 20000);
        QVERIFY(!toastIsError());
        QTRY_COMPARE_WITH_TIMEOUT(f.loads(), 2, 20000);
    }

    void editRefusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("amount");
        // A blank name is refused here, while adding a due replaces a cleared title with "Fee
        // Due". The toast therefore names both fields, whichever one is wrong.
        QTest::newRow("a blank name") << "   " << "1500";
        QTest::newRow("an amount that is no number") << "Tuition" << "abc";
        QTest::newRow("an amount of 0") << "Tuition" << "0";
        QTest::newRow("an empty amount") << "Tuition" << "";
    }
    void editRefusals()
    {
        QFETCH(QString, name);
        QFETCH(QString, amount);
        QVERIFY(openPage());
        QVERIFY(openEdit(7));
        typeInto(f.inDueDialog<QLineEdit>("feeDueNameField"), name);
        typeInto(f.inDueDialog<QLineEdit>("feeDueAmountField"), amount);
        click(f.inDueDialog<QPushButton>("feeDueSave"));
        QTRY_COMPARE(toastText(), QStringLiteral("Enter a valid fee name and amount"));
        QVERIFY(toastIsError());
        QVERIFY(f.dueDialog());
        QVERIFY(f.backend->settle());
        QCOMPARE(sent("PUT", QStringLiteral("/api/fees/items/7")), 0);
    }

    void editFailureKeepsTheDialog()
    {
        QVERIFY(openPage());
        // The reply carries no message, so the toast ends in the general text "Unable to update
        // data".
        f.backend->on("PUT", QStringLiteral("/api/fees/items/7"), CannedReply::json(Json{{"success", false}}, 500));
        QVERIFY(openEdit(7));
        // Nothing is typed: the values loaded from item 7 pass the checks, so the request goes out
        // and meets the 500.
        click(f.inDueDialog<QPushButton>("feeDueSave"));
        QTRY_COMPARE_WITH_TIMEOUT(toastText(), QStringLiteral("Unable to update fee: Unable to update data"), 20000);
        QVERIFY(toastIsError());
        QVERIFY(f.dueDialog());
        QVERIFY(f.inDueDialog<QPushButton>("feeDueSave")->isEnabled());
        QCOMPARE(f.loads(), 1);
    }

    // "deletes" is the number of requests expected and "loads" the number of record loads. Only
    // the confirmed and accepted delete reaches 2 loads; the refused one sends its request but
    // leaves the page as it was. "error" is compared only when a toast is expected.
    void deleteAsksFirst_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("deletes");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("error");
        QTest::addColumn<int>("loads");
        QTest::newRow("answered no") << false << 200 << 0 << "" << false << 1;
        QTest::newRow("answered yes") << true << 200 << 1 << "Fee item deleted" << false << 2;
        QTest::newRow("refused") << true << 409 << 1 << "Unable to delete fee: Fee item has payments." << true << 1;
    }
    void deleteAsksFirst()
    {
        QFETCH(bool, yes);
        QFETCH(int, status);
        QFETCH(int, deletes);
        QFETCH(QString, toast);
        QFETCH(bool, error);
        QFETCH(int, loads);
        QVERIFY(openPage());
        // Registered for the "no" answer as well, so the final count of 0 rests on the answer
        // given and not on a missing route.
        f.backend->on("DELETE", QStringLiteral("/api/fees/items/10"),
                      CannedReply::json(status == 200 ? Json{{"success", true}, {"message", "Fee item deleted successfully"}}
                                                      : Json{{"success", false}, {"message", "Fee item has payments."}},
                                        status));
        Dialogs::preload(yes ? Dialogs::Answer::yes() : Dialogs::Answer::no());
        QAction *remove = menuAction(10, QStringLiteral("feeActionDelete"));
        QVERIFY(remove);
        remove->trigger();
        // Once the queued answer is used up, the question has been asked and can be read from
        // asked().
        QTRY_COMPARE(Dialogs::pendingAnswers(), 0);
        const Dialogs::Asked asked = Dialogs::asked().last();
        QCOMPARE(asked.question, Dialogs::Question::confirm);
        QCOMPARE(asked.title, QStringLiteral("Delete fee item?"));
        QCOMPARE(asked.text, QStringLiteral("Delete \"Term 1\" from this student?"));
        // With 0 expected this wait would be met at once and prove nothing, so it is skipped; the
        // count is compared after the loads instead.
        if (deletes)
            QTRY_COMPARE_WITH_TIMEOUT(sent("DELETE", QStringLiteral("/api/fees/items/10")), deletes, 20000);
        if (!toast.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(toastText(), toast, 20000);
            QCOMPARE(toastIsError(), error);
        }
        QTRY_COMPARE_WITH_TIMEOUT(f.loads(), loads, 20000);
        // Repeats the count at the end, which also catches a request sent after the first check.
        QCOMPARE(sent("DELETE", QStringLiteral("/api/fees/items/10")), deletes);
        if (toast.isEmpty())
            QCOMPARE(toastText(), QString());
    }

    // A second delete of the item while its request runs sends nothing more.
    void oneDeleteAtATime()
    {
        QVERIFY(openPage());
        CannedReply held = CannedReply::json(Json{{"success", true}}, 200);
        held.held = true;
        f.backend->on("DELETE", QStringLiteral("/api/fees/items/10"), held);
        Dialogs::preload(Dialogs::Answer::yes());
        // Two answers are queued on purpose. The first delete uses one; the other would let a
        // second delete through if the page did ask again.
        Dialogs::preload(Dialogs::Answer::yes());
        // Called on the page directly, so the second attempt does not depend on the menu still
        // being usable during the request. Position 3 is item 10, "Term 1".
        f.page->deleteFeeItem(f.page->record().feeItems.at(3));
        // The first request has to be under way before the second call, since that is the state in
        // which it must be ignored.
        QTRY_COMPARE_WITH_TIMEOUT(sent("DELETE", QStringLiteral("/api/fees/items/10")), 1, 20000);
        f.page->deleteFeeItem(f.page->record().feeItems.at(3));
        QCOMPARE(Dialogs::pendingAnswers(), 1); // not even asked again
        QCOMPARE(f.backend->releaseHeld(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(toastText(), QStringLiteral("Fee item deleted"), 20000);
        // Counted after the reply and its toast, so a second request put off until the first had
        // finished would show up here.
        QCOMPARE(sent("DELETE", QStringLiteral("/api/fees/items/10")), 1);
    }
};

// As the test class is declared in this .cpp file, its generated .moc has to be included below it.
QTEST_MAIN(FeeDuesTest)
#include "test_fee_dues.moc"
