// The class event fee against a loopback backend, driven as the office would: which groups open
// the dialog, its starting values, the amount as typed and as sent, the refusals, the selection
// order in "student_ids" after an untick and a tick, the due date picker, the reply's count in
// the toast, a failure that leaves the dialog as it was, and a dialog that cannot be dismissed
// while its request runs.
#include "core/async.h"
#include "core/dialogs.h"
#include "screens/fees/class_event_fee_dialog.h"
#include "screens/fees/fee_office_fixture.h"
#include "services/school_api_service.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using qb::Json;

namespace {

// Class 5 - A with two whole ids, one that is not, and one without roll and admission number.
Json classGroup(const Json &classId = Json(12))
{
    // Tests address these students by row (0 to 3) and expect their ids in this order, so moving
    // or removing one breaks the clicks and the expected lists. "103" is text yet still counts as
    // a whole id, while "s-7" does not.
    Json group = Json::parse(R"({"class_name":"Class 5","section":"A","class_label":"Class 5 - A","students":[
        {"id":101,"name":"Asha Verma","roll_no":"1","admission_number":"GPS/1"},
        {"id":"s-7","name":"Kabir Das","roll_no":"2"},
        {"id":"103","name":"Ravi Nair"},
        {"id":104,"admission_number":"GPS/4"}]})");
    // Set after parsing so that a test can swap in null, a fraction or text while the rest of the
    // group stays valid. The default 12 is the id in the request path the tests register and
    // count.
    group["class_id"] = classId;
    return group;
}

} // namespace

class ClassEventFeeDialogTest : public QObject
{
    Q_OBJECT

    FeeOfficeFixture f;
    // A QPointer, because ownerClosedMeanwhile deletes the widget itself; the pointer then reads
    // null and the delete in cleanup() does nothing.
    QPointer<QWidget> m_owner;
    // Counts runs of the callback handed to open(): 1 after a successful submit, 0 after a failure
    // or once the owner is gone.
    int m_applied = 0;

    // Looks the dialog up again on each call instead of keeping a pointer, so a null result serves
    // the tests as the sign that it is closed.
    ClassEventFeeDialog *dialog() const
    {
        return qobject_cast<ClassEventFeeDialog *>(modalNamed(f.navigator, QStringLiteral("eventFeeDialog")).content());
    }

    // A signed-in office user on a page of its own; the dialog opens over it.
    void start()
    {
        f.setUp();
        f.auth = f.signedIn(nullptr, false, backendUser("accountant"));
        QVERIFY(f.open(QStringLiteral("/page"), [] { return new QWidget; }));
        m_owner = new QWidget; // stands for the fee view
        m_applied = 0;
    }

    // Returns null after five seconds without a dialog instead of failing by itself, so the caller
    // has to check the pointer before using it.
    ClassEventFeeDialog *openFor(const Json &group)
    {
        launch(ClassEventFeeDialog::open(*f.auth, std::make_shared<SchoolApiService>(RequestFunnel::makeClient()), group, m_owner, [this] { ++m_applied; }),
               QStringLiteral("event fee"));
        if (!QTest::qWaitFor([this] { return dialog() != nullptr; }, 5000))
            return nullptr;
        return dialog();
    }

    // Needs an open dialog, since dialog() is dereferenced unchecked. The result is null when the
    // dialog was built without a student list.
    QListWidget *list() const { return dialog()->findChild<QListWidget *>(QStringLiteral("eventFeeStudents")); }

    // A click on a student's row, as the user ticks or unticks it.
    void clickRow(int row)
    {
        // The row must be in view first: visualItemRect() gives viewport coordinates, and a click
        // outside the visible part would miss the item.
        list()->scrollToItem(list()->item(row));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, list()->visualItemRect(list()->item(row)).center());
    }

    // A dialog whose "Apply to Class" request has reached the server and waits for its answer.
    ClassEventFeeDialog *submitHeld()
    {
        // A QVERIFY that fails inside start() returns only from start(), so the caller has to ask
        // currentTestFailed() before it goes on. The test functions repeat this check for the same
        // reason.
        start();
        if (QTest::currentTestFailed())
            return nullptr;
        CannedReply held = CannedReply::json(Json{{"success", true}, {"data", Json{{"created_count", 3}}}});
        // The answer stays back until releaseHeld(), which gives the test a stable moment in the
        // middle of a save.
        held.held = true;
        onEventDue(held);
        ClassEventFeeDialog *d = openFor(classGroup());
        if (!d)
            return nullptr;
        typeInto(d->findChild<QLineEdit *>(QStringLiteral("eventFeeAmount")), QStringLiteral("300"));
        click(d->findChild<QPushButton *>(QStringLiteral("eventFeeApply")));
        // Waiting for the recorded request, not just for the click, means the caller starts with
        // the save truly under way. A timeout gives null, which the caller verifies.
        if (!QTest::qWaitFor([this] { return f.requestsTo(QStringLiteral("/api/fees/classes/12/event-due")) == 1; }, 20000))
            return nullptr;
        return d;
    }

    // The path carries class id 12, so this reply only serves a group built with the default id.
    // It has to be registered before the dialog submits.
    void onEventDue(CannedReply reply)
    {
        f.backend->on("POST", QStringLiteral("/api/fees/classes/12/event-due"), std::move(reply));
    }

    void submit()
    {
        // The spy must exist before the click. A refusal emits submitFinished during the click, so
        // the count is looked at first; calling only wait() would then wait for a second signal
        // and time out.
        QSignalSpy done(dialog(), &ClassEventFeeDialog::submitFinished);
        click(dialog()->findChild<QPushButton *>(QStringLiteral("eventFeeApply")));
        QVERIFY(done.count() > 0 || done.wait(20000)); // a refusal ends at once
    }

private slots:
    void init()
    {
        // Ten minutes in milliseconds, so that a toast is still there when a slow test comes to
        // read it.
        AppFeedback::setToastDuration(600000);
        Dialogs::reset();
    }
    void cleanup()
    {
        f.tearDown();
        // The owner has no parent widget, so the test has to delete it.
        delete m_owner.data();
    }

    void classIdDecidesWhetherItOpens_data()
    {
        // The id travels as JSON source and is parsed in the test, so one text column can carry a
        // number, a quoted string, null and a fraction.
        QTest::addColumn<QString>("classId"); // JSON
        QTest::addColumn<bool>("opens");
        QTest::newRow("12") << "12" << true;
        QTest::newRow("\"12\"") << "\"12\"" << true;
        QTest::newRow("missing") << "null" << false;
        QTest::newRow("not a whole number") << "12.5" << false;
        QTest::newRow("text") << "\"class-12\"" << false;
    }
    void classIdDecidesWhetherItOpens()
    {
        QFETCH(QString, classId);
        QFETCH(bool, opens);
        start();
        if (QTest::currentTestFailed())
            return;
        // Launched directly because openFor() would spend its five seconds waiting for a dialog
        // that the refused rows never show.
        launch(ClassEventFeeDialog::open(*f.auth, std::make_shared<SchoolApiService>(RequestFunnel::makeClient()), classGroup(Json::parse(classId.toStdString())),
                                         m_owner, {}),
               QStringLiteral("event fee"));
        if (opens) {
            QTRY_VERIFY(dialog());
            QVERIFY(!AppFeedback::currentToast());
        } else {
            // The toast is awaited first; checking for a missing dialog straight away would pass
            // before the decision had been made.
            QTRY_COMPARE(toastText(), QStringLiteral("Class id missing. Refresh and try again."));
            QVERIFY(toastIsError());
            QVERIFY(!dialog());
        }
    }

    void startingValues()
    {
        start();
        if (QTest::currentTestFailed())
            return;
        // 1,296,000 seconds are 15 days of 86,400 seconds. The proposed due date is therefore the
        // date 15 days after opening.
        const QDate due = QDateTime::currentDateTime().addSecs(1'296'000).date();
        ClassEventFeeDialog *d = openFor(classGroup());
        QVERIFY(d);
        QCOMPARE(d->findChild<QLabel *>(QStringLiteral("eventFeeTitle"))->text(), QStringLiteral("Event Fee - Class 5 - A"));
        QCOMPARE(d->findChild<QLineEdit *>(QStringLiteral("eventFeeName"))->text(), QStringLiteral("Event Fee"));
        QVERIFY(d->findChild<QLineEdit *>(QStringLiteral("eventFeeAmount"))->text().isEmpty());
        QCOMPARE(d->findChild<QPushButton *>(QStringLiteral("eventFeeDueDate"))->text(), due.toString(QStringLiteral("yyyy-MM-dd")));
        // Whole ids start selected, in group order, and the text "103" arrives as the number 103.
        // Kabir's "s-7" is left out.
        QCOMPARE(d->selectedIds(), (QList<qint64>{101, 103, 104}));
        QListWidget *rows = list();
        QCOMPARE(rows->count(), 4);
        // Folds a row's text, its detail line (stored under UserRole + 1), its tick and its
        // enabled state into one string, so a mismatch shows the row in full. Ravi has neither
        // number, which leaves an empty detail and two spaces before [x]; the student without a
        // name appears as "Student".
        QStringList shown;
        for (int i = 0; i < rows->count(); ++i)
            shown << rows->item(i)->text() + QStringLiteral(" | ") + rows->item(i)->data(Qt::UserRole + 1).toString()
                         + (rows->item(i)->checkState() == Qt::Checked ? QStringLiteral(" [x]") : QStringLiteral(" [ ]"))
                         + ((rows->item(i)->flags() & Qt::ItemIsEnabled) ? QString() : QStringLiteral(" disabled"));
        QCOMPARE(shown, (QStringList{"Asha Verma | Roll 1 - Adm GPS/1 [x]", "Kabir Das | Roll 2 [ ] disabled", "Ravi Nair |  [x]",
                                     "Student | Adm GPS/4 [x]"}));
    }

    void aGroupWithoutStudentsHasNoList()
    {
        start();
        if (QTest::currentTestFailed())
            return;
        Json group = classGroup();
        // An object where an array is expected counts as no students: the dialog still opens, but
        // without the list and the select button.
        group["students"] = Json::object();
        ClassEventFeeDialog *d = openFor(group);
        QVERIFY(d);
        QVERIFY(!list());
        QVERIFY(!d->findChild<QWidget *>(QStringLiteral("eventFeeSelectAll")));
    }

    // Each row spoils one thing and keeps the others valid, so the refusal can be traced to that
    // one. "Rs" fails for want of digits, although "Rs 1,500" is accepted as 1500 in whatIsSent.
    void refusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("unselect");
        QTest::newRow("blank name") << "   " << "500" << false;
        QTest::newRow("amount 0") << "Trip" << "0" << false;
        QTest::newRow("blank amount") << "Trip" << "" << false;
        QTest::newRow("no digits") << "Trip" << "Rs" << false;
        QTest::newRow("two points") << "Trip" << "1.2.3" << false;
        QTest::newRow("a negative amount") << "Trip" << "-200" << false;
        QTest::newRow("Unselect All") << "Trip" << "500" << true;
    }
    void refusals()
    {
        QFETCH(QString, name);
        QFETCH(QString, amount);
        QFETCH(bool, unselect);
        start();
        if (QTest::currentTestFailed())
            return;
        ClassEventFeeDialog *d = openFor(classGroup());
        QVERIFY(d);
        typeInto(d->findChild<QLineEdit *>(QStringLiteral("eventFeeName")), name);
        typeInto(d->findChild<QLineEdit *>(QStringLiteral("eventFeeAmount")), amount);
        if (unselect)
            click(d->findChild<QPushButton *>(QStringLiteral("eventFeeUnselectAll")));
        submit();
        QCOMPARE(toastText(), QStringLiteral("Enter details and select students"));
        QVERIFY(toastIsError());
        // The backend is left to settle before the count, because a 0 read right after the click
        // would say nothing about a request still on its way.
        QVERIFY(f.backend->settle());
        QCOMPARE(f.requestsTo(QStringLiteral("/api/fees/classes/12/event-due")), 0);
        QVERIFY(dialog());
        QCOMPARE(d->findChild<QLineEdit *>(QStringLiteral("eventFeeAmount"))->text(), amount);
    }

    // The expected bodies fix the number form as well as the value: "Rs 1,500" becomes the integer
    // 1500 and "1500.5" stays a real.
    void whatIsSent_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("body");
        QTest::newRow("money text is sent whole") << "Rs 1,500"
                                                  << R"({"event_name":"Annual Trip","amount":1500,"due_date":"2031-05-06","student_ids":[104,101]})";
        QTest::newRow("a decimal stays decimal") << "1500.5"
                                                 << R"({"event_name":"Annual Trip","amount":1500.5,"due_date":"2031-05-06","student_ids":[104,101]})";
    }
    // Unticking Ravi and Asha, then ticking Asha again, puts her last; the picked date is sent.
    void whatIsSent()
    {
        QFETCH(QString, amount);
        QFETCH(QString, body);
        start();
        if (QTest::currentTestFailed())
            return;
        onEventDue(CannedReply::json(Json{{"success", true}, {"data", Json{{"created_count", 2}}}}, 201));
        ClassEventFeeDialog *d = openFor(classGroup());
        QVERIFY(d);
        // The outer spaces are there to be trimmed; the expected body has "Annual Trip".
        typeInto(d->findChild<QLineEdit *>(QStringLiteral("eventFeeName")), QStringLiteral("  Annual Trip "));
        typeInto(d->findChild<QLineEdit *>(QStringLiteral("eventFeeAmount")), amount);
        // The selection goes from 101, 103, 104 to 101, 104 (row 2 off), to 104 (row 0 off), to
        // 104, 101 (row 0 on again). An id that is ticked goes to the end, and that order is what
        // the request carries.
        clickRow(2);
        clickRow(0);
        clickRow(0);
        clickRow(1); // not a whole id: stays out
        QCOMPARE(d->selectedIds(), (QList<qint64>{104, 101}));
        QCOMPARE(list()->item(1)->checkState(), Qt::Unchecked);
        // The answer has to be queued before the click, as the picker question takes it instead of
        // waiting for a user.
        Dialogs::preload(Dialogs::Answer::text(QStringLiteral("2031-05-06")));
        click(d->findChild<QPushButton *>(QStringLiteral("eventFeeDueDate")));
        QTRY_COMPARE(d->dueDate(), QDate(2031, 5, 6));
        QCOMPARE(Dialogs::asked().last().question, Dialogs::Question::pickDate);
        submit();
        QTRY_VERIFY(!dialog());
        const RecordedRequest &r = f.backend->last();
        QCOMPARE(r.path, QStringLiteral("/api/fees/classes/12/event-due"));
        // Parsing and dumping the expected text puts it in the JSON library's own compact form, so
        // the comparison with the raw body does not hang on how the test data is spaced.
        QCOMPARE(r.body, QByteArray::fromStdString(Json::parse(body.toStdString()).dump()));
        QCOMPARE(m_applied, 1);
        QCOMPARE(toastText(), QStringLiteral("Event fee applied to 2 students"));
        QVERIFY(!toastIsError());
    }

    void selectAllLeavesOutIdsThatAreNotWhole()
    {
        start();
        if (QTest::currentTestFailed())
            return;
        ClassEventFeeDialog *d = openFor(classGroup());
        QVERIFY(d);
        click(d->findChild<QPushButton *>(QStringLiteral("eventFeeUnselectAll")));
        QVERIFY(d->selectedIds().isEmpty());
        // Ticking 104 first is what makes the next check tell: adding the others to the existing
        // selection would give 104, 101, 103.
        clickRow(3);
        QCOMPARE(d->selectedIds(), QList<qint64>{104});
        click(d->findChild<QPushButton *>(QStringLiteral("eventFeeSelectAll")));
        QCOMPARE(d->selectedIds(), (QList<qint64>{101, 103, 104})); // emptied first, then the group's order
    }

    void cancelledPickerKeepsTheDate()
    {
        start();
        if (QTest::currentTestFailed())
            return;
        ClassEventFeeDialog *d = openFor(classGroup());
        QVERIFY(d);
        const QDate before = d->dueDate();
        Dialogs::preload(Dialogs::Answer::cancel());
        click(d->findChild<QPushButton *>(QStringLiteral("eventFeeDueDate")));
        // The unchanged date means something only once the picker has used up the cancel answer,
        // so that is awaited first.
        QTRY_COMPARE(Dialogs::pendingAnswers(), 0);
        QCOMPARE(d->dueDate(), before);
        // The picker offers 2020-01-01 to 2100-01-01 from the current due date.
        launch(d->pickDueDate(), QStringLiteral("picker"));
        QTRY_VERIFY(f.find<QCalendarWidget>(QStringLiteral("dialogCalendar")));
        auto *calendar = f.find<QCalendarWidget>(QStringLiteral("dialogCalendar"));
        QCOMPARE(calendar->minimumDate(), QDate(2020, 1, 1));
        QCOMPARE(calendar->maximumDate(), QDate(2100, 1, 1));
        QCOMPARE(calendar->selectedDate(), before);
    }

    void replyWithoutCountSaysZero()
    {
        start();
        if (QTest::currentTestFailed())
            return;
        // The reply succeeds but lacks "created_count". Three students are selected, so a toast
        // with 0 shows that the number comes from the reply and not from the selection.
        onEventDue(CannedReply::json(Json{{"success", true}, {"data", Json{{"event_name", "Trip"}}}}));
        ClassEventFeeDialog *d = openFor(classGroup());
        QVERIFY(d);
        typeInto(d->findChild<QLineEdit *>(QStringLiteral("eventFeeAmount")), QStringLiteral("300"));
        submit();
        QTRY_COMPARE(toastText(), QStringLiteral("Event fee applied to 0 students"));
    }

    void failureLeavesTheDialogAsItWas()
    {
        start();
        if (QTest::currentTestFailed())
            return;
        // The server's message has to reach the user word for word, after the dialog's own "Unable
        // to apply event fee: ".
        onEventDue(CannedReply::json(Json{{"success", false}, {"message", "The selected students must belong to Class 5 - A."}}, 422));
        ClassEventFeeDialog *d = openFor(classGroup());
        QVERIFY(d);
        typeInto(d->findChild<QLineEdit *>(QStringLiteral("eventFeeAmount")), QStringLiteral("300"));
        submit();
        QCOMPARE(toastText(), QStringLiteral("Unable to apply event fee: The selected students must belong to Class 5 - A."));
        QVERIFY(toastIsError());
        QVERIFY(dialog());
        // Saving has ended and Apply is enabled again, so the user can correct the input and send
        // once more.
        QVERIFY(!d->isSaving());
        QCOMPARE(d->findChild<QLineEdit *>(QStringLiteral("eventFeeAmount"))->text(), QStringLiteral("300"));
        QVERIFY(d->findChild<QPushButton *>(QStringLiteral("eventFeeApply"))->isEnabled());
        QCOMPARE(m_applied, 0);
    }

    // While the request runs, nothing in the dialog reacts and Esc does not close it.
    void cannotBeDismissedWhileSaving()
    {
        ClassEventFeeDialog *d = submitHeld();
        QVERIFY(d);
        QVERIFY(d->isSaving());
        QVERIFY(!d->handle().isDismissible());
        QTest::keyClick(d, Qt::Key_Escape);
        QVERIFY(dialog());
        QVERIFY(!d->findChild<QPushButton *>(QStringLiteral("eventFeeCancel"))->isEnabled());
        QVERIFY(!list()->isEnabled());
        // Called directly, since a click would be stopped by disabled widgets. The three ids that
        // remain show that the method itself refuses to act during a save.
        d->unselectAll();
        QCOMPARE(d->selectedIds().size(), 3);
        // This second click must send nothing; the request count of 1 at the end of the test
        // proves it.
        click(d->findChild<QPushButton *>(QStringLiteral("eventFeeApply")));
        QCOMPARE(f.backend->releaseHeld(), 1);
        QTRY_VERIFY(!dialog());
        QCOMPARE(f.requestsTo(QStringLiteral("/api/fees/classes/12/event-due")), 1);
        QCOMPARE(m_applied, 1);
    }

    // The fee view gone meanwhile: the dues are created, nothing reloads and no toast shows.
    void ownerClosedMeanwhile()
    {
        ClassEventFeeDialog *d = submitHeld();
        QVERIFY(d);
        // The owner goes between the request and its reply. The callback captures the test object
        // and not the owner, so it could still run; m_applied staying 0 shows that the dialog
        // checks the owner before calling it.
        delete m_owner.data();
        QCOMPARE(f.backend->releaseHeld(), 1);
        QTRY_VERIFY(!dialog());
        QCOMPARE(m_applied, 0);
        QVERIFY(!AppFeedback::currentToast());
    }
};

// The class with Q_OBJECT lives in this .cpp file, so the generated .moc has to be included after
// it or the program will not link.
QTEST_MAIN(ClassEventFeeDialogTest)
#include "test_class_event_fee_dialog.moc"
