// The save routine of forms built by hand: while its work runs, the named widgets and the
// children of a named container are locked, the busy button shows its ring and the sheet cannot
// be dismissed; a second run is ignored without starting its work; afterwards each widget is
// as the form left it and a failure (answered or thrown) shows in the footer or as the error
// toast; a form destroyed before its work ends is never touched again. The routine of a list's
// rows does the same per row id: one action per row at a time, rows side by side.
#include "core/async.h"
#include "core/navigator.h"
#include "core/pending_result.h"
#include "services/api_errors.h"
#include "support/environment.h"
#include "support/fake_platform.h"
#include "support/navigation.h"
#include "widgets/app_feedback.h"
#include "widgets/elided_label.h"
#include "widgets/form_fields.h"
#include "widgets/save_routine.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <memory>
#include <optional>

using namespace qb;
using namespace qb::test;

namespace {

// Waits for the reply of the test; a valid value is the failure's text.
QCoro::Task<> throwing(std::shared_ptr<PendingResult> reply)
{
    const QVariant value = co_await PendingResult::wait(reply);
    if (value.isValid())
        throw SchoolApiException(value.toString());
}

QCoro::Task<std::optional<QString>> answering(std::shared_ptr<PendingResult> reply)
{
    const QVariant value = co_await PendingResult::wait(reply);
    co_return value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt;
}

QCoro::Task<> record(QCoro::Task<bool> run, std::shared_ptr<std::optional<bool>> outcome)
{
    *outcome = co_await std::move(run);
}

// Starts a run of routine whose work waits for reply (a valid value fails it by throwing); its
// outcome once it ends.
std::shared_ptr<std::optional<bool>> startRun(SaveRoutine *routine, std::shared_ptr<PendingResult> reply)
{
    auto outcome = std::make_shared<std::optional<bool>>();
    launch(record(routine->run([reply] { return throwing(reply); }), outcome));
    return outcome;
}

// Starts the action of row id on rows, its work waiting for reply; counts the work's starts in
// calls. Its outcome once it ends.
std::shared_ptr<std::optional<bool>> startRow(RowRoutine *rows, const QString &id, std::shared_ptr<PendingResult> reply,
                                              int *calls, RowRoutine::FailureText text = {})
{
    auto outcome = std::make_shared<std::optional<bool>>();
    launch(record(rows->run(id, [calls, reply] { ++*calls; return throwing(reply); }, std::move(text)), outcome));
    return outcome;
}

QString toastText()
{
    QWidget *toast = AppFeedback::currentToast();
    return toast ? toast->findChild<ElidedLabel *>(QStringLiteral("feedbackToastMessage"))->text() : QString();
}

} // namespace

class SaveRoutineTest : public QObject
{
    Q_OBJECT

    FakePlatform fake;
    QPointer<Navigator> navigator;

private slots:
    void init()
    {
        fake = installFakePlatform();
        navigator = new Navigator;
        navigator->addRoute(QStringLiteral("/home"), [](const RouteSettings &) { return new QLabel(QStringLiteral("home")); });
        QVERIFY(showNavigator(navigator, QStringLiteral("/home")));
    }
    void cleanup()
    {
        destroyNavigator(navigator);
    }

    void run_data()
    {
        QTest::addColumn<bool>("inFooter");  // else as the error toast
        QTest::addColumn<QVariant>("answer"); // the failure's text, or none for success
        QTest::addColumn<bool>("thrown");     // the work fails by throwing, else by answering its text
        QTest::addColumn<bool>("formGone");   // the sheet is closed (the form destroyed) before the work ends
        const QVariant taken(QStringLiteral("Name already taken"));
        QTest::newRow("success") << false << QVariant() << true << false;
        QTest::newRow("thrown failure as toast") << false << taken << true << false;
        QTest::newRow("thrown failure in footer") << true << taken << true << false;
        QTest::newRow("answered failure in footer") << true << taken << false << false;
        QTest::newRow("answered failure as toast") << false << taken << false << false;
        QTest::newRow("form gone, then failure") << false << taken << true << true;
        QTest::newRow("form gone, then success") << true << QVariant() << false << true;
    }
    void run()
    {
        QFETCH(bool, inFooter);
        QFETCH(QVariant, answer);
        QFETCH(bool, thrown);
        QFETCH(bool, formGone);

        QPointer<QFrame> form = new QFrame;
        auto *layout = new QVBoxLayout(form);
        auto *name = new QLineEdit(form);
        auto *note = new QLineEdit(form);
        note->setEnabled(false); // switched off by the form itself
        auto *group = new QWidget(form);
        auto *inGroup = new QLineEdit(group);
        (new QVBoxLayout(group))->addWidget(inGroup);
        auto *footer = new FormFooter(QStringLiteral("Save"), FormFooter::ErrorStyle::box, 12, form);
        layout->addWidget(name);
        layout->addWidget(note);
        layout->addWidget(group);
        layout->addWidget(footer);

        auto *routine = new SaveRoutine(form);
        routine->lock({name, note});
        routine->lockChildrenOf(group);
        routine->setFooter(footer);
        routine->showFailureIn(inFooter ? SaveRoutine::Failure::footer : SaveRoutine::Failure::toast);
        footer->setError(QStringLiteral("an earlier failure"));

        const ModalHandle sheet = navigator->overlay()->openSheet(form);
        QTRY_VERIFY(form->isVisible());

        int calls = 0;
        auto reply = std::make_shared<PendingResult>();
        auto outcome = std::make_shared<std::optional<bool>>();
        if (thrown)
            launch(record(routine->run([&calls, reply] { ++calls; return throwing(reply); }), outcome));
        else
            launch(record(routine->run([&calls, reply] { ++calls; return answering(reply); }), outcome));

        QCOMPARE(calls, 1);
        QVERIFY(routine->isRunning());
        QVERIFY(!name->isEnabled());
        QVERIFY(!note->isEnabled());
        QVERIFY(!inGroup->isEnabled());
        QVERIFY(footer->button()->isBusy());
        if (inFooter)
            QCOMPARE(footer->error(), QString());

        // The sheet stays: Esc is ignored while the work runs.
        QVERIFY(!sheet.isDismissible());
        QTest::keyClick(name, Qt::Key_Escape);
        QCoreApplication::processEvents();
        QVERIFY(sheet.isOpen());

        // A second run does nothing, and does not even start its work.
        auto second = std::make_shared<std::optional<bool>>();
        int secondCalls = 0;
        launch(record(routine->run([&secondCalls, reply] { ++secondCalls; return throwing(reply); }), second));
        QVERIFY(*second == std::optional<bool>(false));
        QCOMPARE(secondCalls, 0);
        QCOMPARE(calls, 1);

        if (formGone) {
            sheet.close();
            QTRY_VERIFY(form.isNull());
            reply->complete(answer);
            QTRY_VERIFY(outcome->has_value());
            QCOMPARE(**outcome, false);
            // Nothing is shown for a form that is gone.
            QCOMPARE(toastText(), QString());
            return;
        }

        reply->complete(answer);
        QTRY_VERIFY(outcome->has_value());
        QCOMPARE(**outcome, !answer.isValid());
        QVERIFY(!routine->isRunning());
        QVERIFY(name->isEnabled());
        QVERIFY(!note->isEnabled());
        QVERIFY(inGroup->isEnabled());
        QVERIFY(!footer->button()->isBusy());
        QVERIFY(sheet.isDismissible());
        const QString failure = answer.toString();
        QCOMPARE(footer->error(), inFooter ? failure : QStringLiteral("an earlier failure"));
        QCOMPARE(toastText(), inFooter ? QString() : failure);
        sheet.close();
    }

    // After a failed run the keyboard is back in the form: in the field the form names for the
    // failure's text, else the first field wearing its error mark, else where it was when the
    // run began: the field the user was in, also when a click on the save button took the focus
    // from it. While the form is locked Qt hands the focus on to the next enabled widget (with
    // its text selected, by Tab's rule), a field of another form of the same sheet or one of
    // this form left unlocked: what the user types then must not land there, and nothing of the
    // field it goes back to is selected for the next letter to replace.
    void focusBackAfterFailure_data()
    {
        QTest::addColumn<QString>("named");  // the field the form names for the text
        QTest::addColumn<QString>("marked"); // a field wearing its error mark
        QTest::addColumn<QString>("focused");
        QTest::addColumn<bool>("whole");   // the form locked as a whole, else field by field
        QTest::addColumn<bool>("clicked"); // the save button took the focus before the run
        QTest::addColumn<bool>("inForm");  // the next field is this form's own, left unlocked
        QTest::newRow("where it was") << "" << "" << "phone" << false << false << false;
        QTest::newRow("where it was, the form locked whole") << "" << "" << "phone" << true << false << false;
        QTest::newRow("where it was, the save button clicked") << "" << "" << "phone" << false << true << false;
        QTest::newRow("where it was, the lock moved to the form's own field")
            << "" << "" << "phone" << false << false << true;
        QTest::newRow("the field the text is about") << "name" << "" << "name" << false << false << false;
        QTest::newRow("the field wearing its mark") << "" << "name" << "name" << true << false << false;
        QTest::newRow("the named field before a marked one") << "phone" << "name" << "phone" << false << false << false;
    }
    void focusBackAfterFailure()
    {
        QFETCH(QString, named);
        QFETCH(QString, marked);
        QFETCH(QString, focused);
        QFETCH(bool, whole);
        QFETCH(bool, clicked);
        QFETCH(bool, inForm);
        auto *sheet = new QFrame;
        auto *column = new QVBoxLayout(sheet);
        auto *form = new QWidget(sheet);
        auto *fields = new QVBoxLayout(form);
        auto *name = new QLineEdit(QStringLiteral("Main"), form);
        name->setObjectName(QStringLiteral("name"));
        auto *phone = new QLineEdit(QStringLiteral("98"), form);
        phone->setObjectName(QStringLiteral("phone"));
        fields->addWidget(name);
        fields->addWidget(phone);
        // The next field: the next form's first, or this form's own (a note it does not lock).
        auto *other = new QLineEdit(QStringLiteral("Main Hostel"), inForm ? form : sheet);
        auto *save = new QPushButton(QStringLiteral("Save"), form);
        save->setFocusPolicy(Qt::StrongFocus);
        if (inForm)
            fields->addWidget(other);
        fields->addWidget(save);
        column->addWidget(form);
        if (!inForm)
            column->addWidget(other);
        QWidget::setTabOrder(phone, other);
        auto *routine = new SaveRoutine(form);
        routine->setButton(save);
        if (whole)
            routine->lockChildrenOf(form);
        else
            routine->lock({name, phone});
        if (!named.isEmpty())
            routine->setFieldAtFault([form, named](const QString &text) {
                return text == QLatin1String("taken") ? form->findChild<QWidget *>(named) : nullptr;
            });
        const ModalHandle handle = navigator->overlay()->openSheet(sheet);
        QTRY_VERIFY(sheet->isVisible());
        phone->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), phone);
        if (clicked) {
            save->setFocus(Qt::MouseFocusReason);
            QTRY_COMPARE(QApplication::focusWidget(), save);
        }

        auto reply = std::make_shared<PendingResult>();
        const auto outcome = startRun(routine, reply);
        if (!clicked)
            QTRY_COMPARE(QApplication::focusWidget(), other);
        if (!marked.isEmpty())
            form->findChild<QWidget *>(marked)->setProperty("error", true);
        reply->complete(QStringLiteral("taken"));
        QTRY_VERIFY(outcome->has_value());
        QCOMPARE(**outcome, false);

        auto *back = form->findChild<QLineEdit *>(focused);
        QCOMPARE(QApplication::focusWidget(), back);
        QVERIFY(!back->hasSelectedText());
        const QString before = back->text();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("typed"));
        QCOMPARE(back->text(), before + QStringLiteral("typed"));
        QCOMPARE(other->text(), QStringLiteral("Main Hostel"));
        handle.close();
    }

    // A widget named while a run is in flight (a form built again meanwhile) is locked at once
    // and given back as it was when the run ends; one the form had switched off stays off.
    void lockedWhileRunning_data()
    {
        QTest::addColumn<bool>("offBefore");
        QTest::newRow("enabled") << false;
        QTest::newRow("switched off by the form") << true;
    }
    void lockedWhileRunning()
    {
        QFETCH(bool, offBefore);
        auto *form = new QFrame;
        auto *layout = new QVBoxLayout(form);
        auto *routine = new SaveRoutine(form);
        const ModalHandle sheet = navigator->overlay()->openSheet(form);
        QTRY_VERIFY(form->isVisible());
        auto reply = std::make_shared<PendingResult>();
        const auto outcome = startRun(routine, reply);
        QVERIFY(routine->isRunning());

        auto *late = new QLineEdit(form);
        layout->addWidget(late);
        late->setEnabled(!offBefore);
        routine->lock(late);
        QVERIFY(!late->isEnabled());
        QTest::keyClicks(late, QStringLiteral("typed"));
        QCOMPARE(late->text(), QString());

        reply->complete(QVariant());
        QTRY_VERIFY(outcome->has_value());
        QCOMPARE(late->isEnabled(), !offBefore);
        sheet.close();
    }

    // The value of a work that answers one comes back when it succeeded.
    void runForGivesTheValue()
    {
        auto *form = new QFrame;
        auto *routine = new SaveRoutine(form);
        const ModalHandle sheet = navigator->overlay()->openDialog(form);
        auto value = std::make_shared<std::optional<int>>();
        auto reply = std::make_shared<PendingResult>();
        launch([](SaveRoutine *r, std::shared_ptr<PendingResult> p, std::shared_ptr<std::optional<int>> out) -> QCoro::Task<> {
            const auto work = [p] {
                return [](std::shared_ptr<PendingResult> q) -> QCoro::Task<int> {
                    const QVariant value = co_await PendingResult::wait(q);
                    co_return value.toInt();
                }(p);
            };
            *out = co_await r->runFor(work);
        }(routine, reply, value));
        QVERIFY(!sheet.isDismissible());
        reply->complete(42);
        QTRY_VERIFY(*value == std::optional<int>(42));
        QVERIFY(sheet.isDismissible());
        sheet.close();
    }

    // A dialog its caller opened undismissible stays so after a run: Esc does not close it.
    void dismissibleAsOpened_data()
    {
        QTest::addColumn<bool>("dismissible");
        QTest::newRow("opened dismissible") << true;
        QTest::newRow("opened undismissible") << false;
    }
    void dismissibleAsOpened()
    {
        QFETCH(bool, dismissible);
        auto *form = new QFrame;
        auto *field = new QLineEdit(form);
        (new QVBoxLayout(form))->addWidget(field);
        auto *routine = new SaveRoutine(form);
        const ModalHandle dialog = navigator->overlay()->openDialog(form, ModalOptions{.dismissible = dismissible});
        QTRY_VERIFY(form->isVisible());
        auto reply = std::make_shared<PendingResult>();
        const auto outcome = startRun(routine, reply);
        reply->complete(QVariant());
        QTRY_VERIFY(outcome->has_value());
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Escape);
        QTRY_COMPARE(dialog.isOpen(), !dismissible);
        dialog.close();
    }

    // A run let go of (its owner stopped what it was for) ends as false and touches nothing;
    // the next run starts at once and is not unlocked by the end of the one let go.
    void abandonedRun()
    {
        QObject owner;
        auto *routine = new SaveRoutine(&owner);
        auto first = std::make_shared<PendingResult>();
        auto second = std::make_shared<PendingResult>();
        auto secondOutcome = std::make_shared<std::optional<bool>>();
        const auto firstOutcome = startRun(routine, first);
        QVERIFY(routine->isRunning());
        routine->abandon();
        QVERIFY(!routine->isRunning());
        int calls = 0;
        launch(record(routine->run([&calls, second] { ++calls; return throwing(second); }), secondOutcome));
        QCOMPARE(calls, 1);
        first->complete(QStringLiteral("Too late"));
        QTRY_VERIFY(firstOutcome->has_value());
        QCOMPARE(**firstOutcome, false);
        QVERIFY(routine->isRunning());
        QCOMPARE(toastText(), QString());
        second->complete(QVariant());
        QTRY_VERIFY(secondOutcome->has_value());
        QCOMPARE(**secondOutcome, true);
        QVERIFY(!routine->isRunning());
    }

    // A dialog that is left dismissible closes on Esc while its run goes on; the run's end
    // then touches nothing, a failure included.
    void leftDismissible()
    {
        QPointer<QFrame> form = new QFrame;
        auto *field = new QLineEdit(form);
        (new QVBoxLayout(form))->addWidget(field);
        auto *routine = new SaveRoutine(form.data());
        routine->leaveDismissible();
        const ModalHandle dialog = navigator->overlay()->openDialog(form);
        QTRY_VERIFY(form->isVisible());
        auto reply = std::make_shared<PendingResult>();
        const auto outcome = startRun(routine, reply);
        QVERIFY(routine->isRunning());
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Escape);
        QTRY_VERIFY(form.isNull());
        reply->complete(QStringLiteral("Resend limit reached"));
        QTRY_VERIFY(outcome->has_value());
        QCOMPARE(**outcome, false);
        QCOMPARE(toastText(), QString());
    }

    // The rows' routine: a row is busy from the start of its action to its end, whatever the
    // end; a second press on it starts nothing while another row's action runs beside it; the
    // failure shows by the routine's text or the run's own (an empty text shows nothing).
    void rows_data()
    {
        QTest::addColumn<QVariant>("answer");   // the failure's text, or none for success
        QTest::addColumn<bool>("ownText");      // the run gives its own failure text
        QTest::addColumn<bool>("silent");       // the failure text is empty
        QTest::addColumn<bool>("ownerGone");    // the owner is destroyed before the work ends
        QTest::addColumn<QString>("toast");
        const QVariant refused(QStringLiteral("Already returned"));
        QTest::newRow("success") << QVariant() << false << false << false << "";
        QTest::newRow("failure") << refused << false << false << false << "Return failed: Already returned";
        QTest::newRow("failure, the run's text") << refused << true << false << false << "Not reviewed: Already returned";
        QTest::newRow("failure said nothing of") << refused << false << true << false << "";
        QTest::newRow("owner gone, then failure") << refused << false << false << true << "";
    }
    void rows()
    {
        QFETCH(QVariant, answer);
        QFETCH(bool, ownText);
        QFETCH(bool, silent);
        QFETCH(bool, ownerGone);
        QFETCH(QString, toast);
        auto owner = std::make_unique<QObject>();
        QPointer<RowRoutine> rows = new RowRoutine(owner.get());
        rows->setFailureText([silent](std::exception_ptr error) {
            return silent ? QString() : QStringLiteral("Return failed: ") + failureMessage(error);
        });
        QSignalSpy changes(rows.data(), &RowRoutine::busyChanged);
        RowRoutine::FailureText text;
        if (ownText)
            text = [](std::exception_ptr error) { return QStringLiteral("Not reviewed: ") + failureMessage(error); };

        int calls = 0;
        auto reply = std::make_shared<PendingResult>();
        const auto outcome = startRow(rows, QStringLiteral("7"), reply, &calls, text);
        QCOMPARE(calls, 1);
        QVERIFY(rows->isBusy(QStringLiteral("7")));
        QVERIFY(rows->isBusy(qint64(7)));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.last(), QVariantList({QStringLiteral("7"), true}));

        // The same row again: nothing starts. Another row: it runs beside it.
        int again = 0;
        const auto second = startRow(rows, QStringLiteral("7"), reply, &again);
        QVERIFY(*second == std::optional<bool>(false));
        QCOMPARE(again, 0);
        int other = 0;
        auto otherReply = std::make_shared<PendingResult>();
        const auto beside = startRow(rows, QStringLiteral("8"), otherReply, &other);
        QCOMPARE(other, 1);
        QVERIFY(rows->isBusy(QStringLiteral("8")));

        if (ownerGone) {
            owner.reset();
            QVERIFY(rows.isNull());
        }
        reply->complete(answer);
        QTRY_VERIFY(outcome->has_value());
        QCOMPARE(**outcome, !answer.isValid() && !ownerGone);
        QCOMPARE(toastText(), toast);
        if (ownerGone) {
            otherReply->complete(QVariant());
            QTRY_VERIFY(beside->has_value());
            QCOMPARE(**beside, false);
            return;
        }
        QVERIFY(!rows->isBusy(QStringLiteral("7")));
        QCOMPARE(changes.last(), QVariantList({QStringLiteral("7"), false}));
        QVERIFY(rows->isBusy(QStringLiteral("8")));
        otherReply->complete(QVariant());
        QTRY_VERIFY(beside->has_value());
        QVERIFY(!rows->isAnyBusy());
    }

    // A row let go of (taken from the list) is idle at once and may run again; the end of the
    // run let go of neither shows its failure nor frees the new one.
    void abandonedRow()
    {
        QObject owner;
        auto *rows = new RowRoutine(&owner);
        int calls = 0;
        auto first = std::make_shared<PendingResult>();
        auto second = std::make_shared<PendingResult>();
        const auto firstOutcome = startRow(rows, QStringLiteral("3"), first, &calls);
        rows->abandon(QStringLiteral("3"));
        QVERIFY(!rows->isBusy(QStringLiteral("3")));
        const auto secondOutcome = startRow(rows, QStringLiteral("3"), second, &calls);
        QCOMPARE(calls, 2);
        first->complete(QStringLiteral("Too late"));
        QTRY_VERIFY(firstOutcome->has_value());
        QCOMPARE(**firstOutcome, false);
        QVERIFY(rows->isBusy(QStringLiteral("3")));
        QCOMPARE(toastText(), QString());
        second->complete(QVariant());
        QTRY_VERIFY(secondOutcome->has_value());
        QCOMPARE(**secondOutcome, true);
        QVERIFY(!rows->isBusy(QStringLiteral("3")));
    }
};

QB_TEST_MAIN(SaveRoutineTest)
#include "test_save_routine.moc"
