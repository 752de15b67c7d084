// The "Pay Requests" tab against a loopback backend, driven as the office would: the chips and
// the search as the list's query, the card of each status word, approving (the rounded amount
// without commas in the question and the toast, the fee view and the tab reloaded), rejecting
// (the reason trimmed, or left out when cleared; only the tab reloaded), failures that keep the
// buttons, presses ignored while a review runs, the receipts written as PDFs, copying a UTR, and
// the tab opening afresh after a switch of tabs.
#include "core/dialogs.h"
#include "screens/fees/fee_office_fixture.h"
#include "screens/fees/payment_requests_tab.h"
#include "support/pdf_tools.h"
#include "widgets/record_list_model.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using qb::Json;

namespace {

using Part = RequestCardDelegate::Part;

// Tests address these records by row as well as by id: row 0 is request 41, row 1 is 42, row 2 is
// 43, row 3 is 44 and row 5 is "x-46". Inserting or reordering records therefore breaks the
// literal row numbers below. The set holds one record for each case a card must tell apart:
// pending, approved in capitals, rejected, an unknown word, no status, and an id that is not a
// whole number.
const char *const kRequests = R"([
    {"id":41,"status":"pending","amount":12345.6,"transaction_id":"412398765432","student_name":"Asha Verma","class_name":"Class 5",
     "section":"A","roll_no":"12","submitted_by":"Rajesh Verma","submitted_by_phone":"9876543210","created_at":"2025-03-10T08:00:00",
     "notes":"Paid by father via PhonePe"},
    {"id":42,"status":"APPROVED","amount":2000,"transaction_id":"309812345671","student_name":"Ravi Nair","payment_id":7,
     "approved_at":"2025-03-02T11:05:00","payment_mode":"UPI","admission_number":"GPS/2019/0142","approved_by_name":"Kavita Joshi"},
    {"id":43,"status":"rejected","amount":1800,"transaction_id":"412398765433","student_name":"Kabir Das",
     "rejection_reason":"UTR not found in the bank statement"},
    {"id":44,"status":"cancelled","amount":600,"transaction_id":"512300998877"},
    {"id":45,"amount":900,"transaction_id":"612300998877","student_name":"Meera"},
    {"id":"x-46","status":"pending","amount":100,"transaction_id":"7"}])";

} // namespace

// Each test builds its own office view through openTab, acts by mouse and keyboard, and then
// judges the result by the requests the backend recorded, the toast, the dialogs and the card
// layouts. Because the fixture is new for every test, request counts can be absolute: opening the
// tab makes request 1 to the payment-requests route, and a reload makes request 2. Reviews end in
// the reviewFinished signal, which the tests use to know when the toast can be read.
class PaymentRequestsTabTest : public QObject
{
    Q_OBJECT

    FeeOfficeFixture f;
    // This folder lives as long as the test object, so files written by one test are still there
    // in the next. The receipt test expects exactly one matching PDF after its download, so an
    // earlier test that saved a receipt would break that count.
    QTemporaryDir m_home;
    QByteArray m_oldHome;

    // Looked up again on each call, because switching tabs removes the old object. Null means the
    // view or the tab does not exist at that moment, and the tab switch test relies on that.
    PaymentRequestsTab *tab() const { return f.view() ? f.view()->paymentRequests() : nullptr; }

    // The office view on its "Pay Requests" tab, the list loaded from requests.
    PaymentRequestsTab *openTab(const char *requests = kRequests)
    {
        // The fixture starts here and not in init(), so a test has to call openTab before it adds
        // its own replies to f.backend.
        f.setUp();
        // Both lists need a canned reply before the view opens, since opening the view and
        // clicking the tab send these requests.
        f.backend->on("GET", QStringLiteral("/api/fees/students"), CannedReply::json(envelope(Json::array())));
        f.backend->on("GET", QStringLiteral("/api/fees/payment-requests"), CannedReply::json(envelope(Json::parse(requests))));
        // A null return is how this helper reports trouble: QVERIFY returns without a value, so it
        // cannot be used in a function that returns a pointer. Callers wrap the call in QVERIFY
        // instead.
        if (!f.openFees("receptionist") || !f.classFeesShown())
            return nullptr;
        auto *tabs = f.find<QTabBar>(QStringLiteral("feeOfficeTabs"));
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        // Not loading is not enough by itself, because a tab whose first load has not begun is not
        // loading either. Waiting for the state to leave idle makes sure the reply has been
        // handled before a test looks at the cards.
        if (!QTest::qWaitFor([this] { return tab() && !tab()->page()->isLoading() && tab()->page()->state() != LoadingPage::State::idle; },
                             20000))
            return nullptr;
        return tab();
    }

    // Gives -1 when no record has the id, which clickPart reports as a failure. Record "x-46"
    // cannot be found this way, so its test names the row directly.
    int rowOf(qint64 id) const
    {
        for (int row = 0; row < tab()->requests()->rowCount(); ++row)
            if (json::wholeNumber(json::find(tab()->requests()->record(row), "id")) == id)
                return row;
        return -1;
    }

    void clickPart(int row, Part part)
    {
        // A failed check leaves only this helper, not the test that called it. The test is marked
        // as failed but its next lines still run.
        QVERIFY(row >= 0);
        // Scrolling comes before partRect, because the rectangle is in viewport coordinates and
        // moves with the scroll position.
        tab()->list()->scrollTo(tab()->requests()->index(row, 0));
        const QRect rect = tab()->partRect(row, part);
        QVERIFY2(rect.isValid(), "the card has no such part");
        // The buttons are painted by the list's delegate and are not widgets, so the click goes to
        // the viewport at the middle of the part's rectangle.
        QTest::mouseClick(tab()->list()->viewport(), Qt::LeftButton, {}, rect.center());
    }

    // Null while no such dialog is open, so the same helper serves to wait for a dialog and to
    // check that none appeared.
    QWidget *dialogNamed(const QString &name) const { return modalNamed(f.navigator, name).content(); }

    // Follows the HOME that initTestCase sets, which is why the receipts are looked for inside the
    // temporary folder.
    QString downloads() const { return QDir(m_home.path()).filePath(QStringLiteral("Downloads/Quillbury")); }

private slots:
    void initTestCase()
    {
        // HOME is changed once, before the first test, so that saved receipts do not land in the
        // real home folder of whoever runs the tests. The old value is kept for cleanupTestCase.
        QVERIFY(m_home.isValid());
        m_oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(m_home.path()));
    }
    void cleanupTestCase() { qputenv("HOME", m_oldHome); }
    void init()
    {
        // The toast has to outlast the waits of up to 20 seconds before a test reads its text.
        // This setting is not part of the fixture, so it is made again before each test and data
        // row.
        AppFeedback::setToastDuration(600000);
        Dialogs::reset();
    }
    // Runs after each data row too, also when the row failed, so the next openTab starts from a
    // fixture that was torn down.
    void cleanup() { f.tearDown(); }

    // The expected query is the raw text sent, before decoding, so both the encoding and the order
    // of status before search are fixed here. "  UTR 41 " is trimmed and becomes UTR%2041.
    void chipsAndSearchBecomeTheQuery_data()
    {
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("query");
        QTest::newRow("All sends no status") << "all" << "" << QByteArray("");
        QTest::newRow("Pending with a search, trimmed") << "pending" << "  UTR 41 " << QByteArray("status=pending&search=UTR%2041");
        QTest::newRow("Approved") << "approved" << "" << QByteArray("status=approved");
        // Three blanks trim to nothing, and then the search parameter is left out instead of being
        // sent empty.
        QTest::newRow("Rejected, a blank search") << "rejected" << "   " << QByteArray("status=rejected");
        // Unencoded, the & would end the search value and the + could be read as a space. Encoded,
        // A&B+1 travels as A%26B%2B1.
        QTest::newRow("reserved characters") << "all" << "A&B+1" << QByteArray("search=A%26B%2B1");
    }
    void chipsAndSearchBecomeTheQuery()
    {
        QFETCH(QString, chip);
        QFETCH(QString, typed);
        QFETCH(QByteArray, query);
        QVERIFY(openTab());
        QCOMPARE(f.requestsTo(QStringLiteral("/api/fees/payment-requests")), 1);
        // Opening the tab asks for the plain list: no status and no search.
        QCOMPARE(f.lastTo(QStringLiteral("/api/fees/payment-requests"))->rawQuery, QByteArray());
        // The text goes in before the chip is clicked, because the request made by the click has
        // to carry both.
        typeInto(f.field(QStringLiteral("requestSearch")), typed);
        click(f.find<QPushButton>(QStringLiteral("requestFilter_") + chip)); // the chosen chip too reloads
        // The request arrives some time after the click. Waiting for the count first keeps lastTo
        // from returning the request made on opening.
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/fees/payment-requests")), 2);
        QCOMPARE(f.lastTo(QStringLiteral("/api/fees/payment-requests"))->rawQuery, query);
        QCOMPARE(tab()->filter(), chip);
        QVERIFY(f.find<QPushButton>(QStringLiteral("requestFilter_") + chip)->isChecked());
        // Enter repeats the same query, so the query alone could not show that anything was sent;
        // the count going from 2 to 3 does.
        pressEnter(f.field(QStringLiteral("requestSearch")));
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/fees/payment-requests")), 3);
        QCOMPARE(f.lastTo(QStringLiteral("/api/fees/payment-requests"))->rawQuery, query);
    }

    // The buttons column joins both labels with " / ", so a bare " / " means a card without
    // buttons. Requests 44 and 45 show the same PENDING badge, but only 45, which has no status at
    // all, gets the border and the buttons; the unknown word in 44 gets neither.
    void cardOfEachStatus_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<bool>("border");
        QTest::addColumn<QString>("buttons");
        QTest::newRow("pending") << qint64(41) << "PENDING" << true << "Reject / Approve & Deduct";
        QTest::newRow("approved in capitals") << qint64(42) << "APPROVED" << false << "Download Receipt / Print / View";
        QTest::newRow("rejected") << qint64(43) << "REJECTED" << false << " / ";
        QTest::newRow("another word") << qint64(44) << "PENDING" << false << " / ";
        QTest::newRow("no status") << qint64(45) << "PENDING" << true << "Reject / Approve & Deduct";
    }
    void cardOfEachStatus()
    {
        QFETCH(qint64, id);
        QFETCH(QString, badge);
        QFETCH(bool, border);
        QFETCH(QString, buttons);
        QVERIFY(openTab());
        const RequestCardLayout card = tab()->cardAt(rowOf(id));
        QCOMPARE(card.badgeText, badge);
        QCOMPARE(card.border, border);
        QCOMPARE(card.firstLabel + QStringLiteral(" / ") + card.secondLabel, buttons);
        // The button's rectangle must be empty exactly when its label is, or a card without
        // buttons would still react to clicks.
        QCOMPARE(card.firstButton.isEmpty(), buttons == QLatin1String(" / "));
    }

    void cardLines()
    {
        QVERIFY(openTab());
        QCOMPARE(tab()->requests()->rowCount(), 6); // in the reply's order, neither sorted nor filtered
        const RequestCardLayout pending = tab()->cardAt(0);
        QCOMPARE(pending.nameText, QStringLiteral("Asha Verma"));
        QCOMPARE(pending.subtitleText, QStringLiteral("Class 5 - A • Roll #12"));
        // 12345.6 is rounded to 12346 and then grouped, giving Rs 12,346. The approval question
        // and toast write the same amount as Rs 12346, so the two forms must not be unified by
        // accident.
        QCOMPARE(pending.amountText, QStringLiteral("Rs 12,346")); // the card writes the fee money format
        QCOMPARE(pending.utrText, QStringLiteral("412398765432"));
        // The creation time appears exactly as the reply wrote it.
        QCOMPARE(pending.submitterText, QStringLiteral("Parent: Rajesh Verma • 9876543210 • 2025-03-10T08:00:00"));
        QCOMPARE(pending.noteText, QStringLiteral("Note: Paid by father via PhonePe"));
        // The rectangle is tested here, not the text: a line with nothing to say takes no room on
        // the card.
        QVERIFY(pending.reason.isEmpty());
        const RequestCardLayout approved = tab()->cardAt(1);
        QCOMPARE(approved.approvedByText, QStringLiteral("Approved by: Kavita Joshi"));
        QVERIFY(approved.submitter.isEmpty()); // no submitter, phone or date: no line
        const RequestCardLayout rejected = tab()->cardAt(2);
        QCOMPARE(rejected.reasonText, QStringLiteral("Rejection Reason: UTR not found in the bank statement"));
        // Request 44 has no student name, so the card falls back to "Student" and takes the avatar
        // letter from the same fallback.
        QCOMPARE(tab()->cardAt(3).nameText, QStringLiteral("Student"));
        QCOMPARE(tab()->cardAt(3).avatarLetter, QStringLiteral("S"));
    }

    // Follows one approval from the click to the two reloads. Both lists matter afterwards: the
    // request has changed its status, and the recorded payment changes what the student owes in
    // the fee view.
    void approveAsksThenReloadsBoth()
    {
        QVERIFY(openTab());
        f.backend->on("POST", QStringLiteral("/api/fees/payment-requests/41/approve"),
                      CannedReply::json(envelope(Json{{"id", 41}, {"status", "approved"}})));
        // Counted just before the approval, so the check for one more request holds however many
        // the opening needed.
        const int students = f.requestsTo(QStringLiteral("/api/fees/students"));
        clickPart(0, Part::secondButton);
        QTRY_VERIFY(dialogNamed(QStringLiteral("approveRequestDialog")));
        QWidget *question = dialogNamed(QStringLiteral("approveRequestDialog"));
        QCOMPARE(question->findChild<QLabel *>(QStringLiteral("reviewTitle"))->text(), QStringLiteral("Approve Fee Payment?"));
        // The amount is 12345.6 in the record; the question shows it rounded and without a comma.
        QCOMPARE(question->findChild<QLabel *>(QStringLiteral("reviewText"))->text(),
                 QStringLiteral("Student: Asha Verma\nAmount: Rs 12346\nUTR: 412398765432\n\n"
                                "This will record the payment and subtract it from the student's due fee."));
        QCOMPARE(question->findChild<QPushButton *>(QStringLiteral("reviewOk"))->text(), QStringLiteral("Approve Payment"));
        // The spy has to exist before the click, or a signal sent early would be missed and the
        // wait would time out.
        QSignalSpy done(tab(), &PaymentRequestsTab::reviewFinished);
        click(question->findChild<QPushButton *>(QStringLiteral("reviewOk")));
        QVERIFY(done.wait(20000));
        const RecordedRequest *approve = f.lastTo(QStringLiteral("/api/fees/payment-requests/41/approve"));
        QVERIFY(approve);
        QCOMPARE(approve->method, QByteArray("POST"));
        // The request is named by the path alone, so the body is an empty JSON object and not an
        // empty string.
        QCOMPARE(approve->body, QByteArray("{}"));
        QCOMPARE(toastText(), QStringLiteral("Payment of Rs 12346 approved for Asha Verma!"));
        QVERIFY(!toastIsError());
        // These two checks retry because the reloads may reach the backend after reviewFinished.
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/fees/students")), students + 1);
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/fees/payment-requests")), 2);
    }

    // Cancelling also ends in reviewFinished, which gives the test a moment to wait for even
    // though no request is sent.
    void cancelledApprovalSendsNothing()
    {
        QVERIFY(openTab());
        clickPart(0, Part::secondButton);
        QTRY_VERIFY(dialogNamed(QStringLiteral("approveRequestDialog")));
        QSignalSpy done(tab(), &PaymentRequestsTab::reviewFinished);
        click(dialogNamed(QStringLiteral("approveRequestDialog"))->findChild<QPushButton *>(QStringLiteral("reviewCancel")));
        QVERIFY(done.wait(20000));
        // A count of zero proves something only once nothing is still under way, so the backend is
        // settled before counting.
        QVERIFY(f.backend->settle());
        QCOMPARE(f.requestsTo(QStringLiteral("/api/fees/payment-requests/41/approve")), 0);
        // The card takes presses again.
        clickPart(0, Part::secondButton);
        QTRY_VERIFY(dialogNamed(QStringLiteral("approveRequestDialog")));
    }

    void failedApprovalKeepsTheButtons()
    {
        QVERIFY(openTab());
        // The message of the 422 reply is expected word for word in the toast, after "Failed to
        // approve: ".
        f.backend->on("POST", QStringLiteral("/api/fees/payment-requests/41/approve"),
                      CannedReply::json(Json{{"success", false}, {"message", "This payment request has already been approved."}}, 422));
        const int students = f.requestsTo(QStringLiteral("/api/fees/students"));
        clickPart(0, Part::secondButton);
        QTRY_VERIFY(dialogNamed(QStringLiteral("approveRequestDialog")));
        QSignalSpy done(tab(), &PaymentRequestsTab::reviewFinished);
        click(dialogNamed(QStringLiteral("approveRequestDialog"))->findChild<QPushButton *>(QStringLiteral("reviewOk")));
        QVERIFY(done.wait(20000));
        QCOMPARE(toastText(), QStringLiteral("Failed to approve: This payment request has already been approved."));
        QVERIFY(toastIsError());
        // Both counts stay where they were: a refused approval reloads neither the tab nor the fee
        // view.
        QCOMPARE(f.requestsTo(QStringLiteral("/api/fees/payment-requests")), 1);
        QCOMPARE(f.requestsTo(QStringLiteral("/api/fees/students")), students);
        QCOMPARE(tab()->cardAt(0).secondLabel, QStringLiteral("Approve & Deduct"));
        // The label alone would not show that the review was released; opening the question again
        // does.
        clickPart(0, Part::secondButton);
        QTRY_VERIFY(dialogNamed(QStringLiteral("approveRequestDialog")));
    }

    // While a review runs its card's buttons are painted faded and ignore presses; refused,
    // they are painted as before.
    void pressesAreIgnoredWhileAReviewRuns()
    {
        QVERIFY(openTab());
        CannedReply held = CannedReply::json(Json{{"success", false}, {"message", "This payment request has already been approved."}}, 422);
        // A held reply is not answered until releaseHeld, which keeps the review running for as
        // long as the test needs.
        held.held = true;
        f.backend->on("POST", QStringLiteral("/api/fees/payment-requests/41/approve"), held);
        // The faded state exists only as paint, so the test compares pixels of the second button's
        // area.
        const auto buttons = [this] {
            return tab()->list()->viewport()->grab(tab()->partRect(0, Part::secondButton)).toImage();
        };
        // Taken before the first click, as this image is the reference for both the faded and the
        // restored buttons.
        const QImage idle = buttons();
        clickPart(0, Part::secondButton);
        QTRY_VERIFY(dialogNamed(QStringLiteral("approveRequestDialog")));
        click(dialogNamed(QStringLiteral("approveRequestDialog"))->findChild<QPushButton *>(QStringLiteral("reviewOk")));
        // Once the request is at the backend, the review is certain to be running, and the presses
        // below fall inside it.
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/fees/payment-requests/41/approve")), 1);
        QTRY_VERIFY(buttons() != idle);
        // Created after the first review began, so it counts the two ignored presses at first and
        // the end of the held review only later.
        QSignalSpy done(tab(), &PaymentRequestsTab::reviewFinished);
        clickPart(0, Part::secondButton);
        clickPart(0, Part::firstButton);
        QCOMPARE(done.count(), 2); // both ended at once: the request runs
        QVERIFY(!dialogNamed(QStringLiteral("approveRequestDialog")));
        QVERIFY(!dialogNamed(QStringLiteral("rejectRequestDialog")));
        // The result of 1 also shows that the ignored presses put no second approval in the queue.
        QCOMPARE(f.backend->releaseHeld(), 1);
        QVERIFY(done.wait(20000));
        QCOMPARE(toastText(), QStringLiteral("Failed to approve: This payment request has already been approved."));
        QTRY_COMPARE(buttons(), idle);
        QCOMPARE(f.requestsTo(QStringLiteral("/api/fees/payment-requests/41/approve")), 1);
    }

    // The bodies are compared byte by byte. A reason is trimmed first, so "  Wrong amount \n" is
    // sent as "Wrong amount"; when nothing is left after trimming, the reason key is dropped and
    // the body is {}.
    void reject_data()
    {
        QTest::addColumn<QString>("reason"); // "<default>": as the dialog starts
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("the reason it starts with")
            << "<default>" << QByteArray(R"({"reason":"Transaction ID / UTR not found in school bank records."})");
        QTest::newRow("a reason with blanks around it") << "  Wrong amount \n" << QByteArray(R"({"reason":"Wrong amount"})");
        QTest::newRow("a cleared reason is left out") << "" << QByteArray("{}");
        QTest::newRow("only blanks are left out") << "  \n " << QByteArray("{}");
    }
    void reject()
    {
        QFETCH(QString, reason);
        QFETCH(QByteArray, body);
        QVERIFY(openTab());
        f.backend->on("POST", QStringLiteral("/api/fees/payment-requests/45/reject"),
                      CannedReply::json(envelope(Json{{"id", 45}, {"status", "rejected"}})));
        const int students = f.requestsTo(QStringLiteral("/api/fees/students"));
        // Request 45 has no status, so this also shows that a request counted as pending can
        // really be rejected.
        clickPart(rowOf(45), Part::firstButton);
        QTRY_VERIFY(dialogNamed(QStringLiteral("rejectRequestDialog")));
        QWidget *question = dialogNamed(QStringLiteral("rejectRequestDialog"));
        QCOMPARE(question->findChild<QLabel *>(QStringLiteral("reviewTitle"))->text(), QStringLiteral("Reject Payment Request"));
        QCOMPARE(question->findChild<QLabel *>(QStringLiteral("reviewText"))->text(), QStringLiteral("Student: Meera"));
        auto *field = question->findChild<QPlainTextEdit *>(QStringLiteral("rejectReason"));
        QCOMPARE(field->toPlainText(), QStringLiteral("Transaction ID / UTR not found in school bank records."));
        // The marker leaves the field untouched. An empty string could not serve for that, because
        // it is the case of a cleared reason.
        if (reason != QLatin1String("<default>"))
            field->setPlainText(reason);
        QCOMPARE(question->findChild<QPushButton *>(QStringLiteral("reviewOk"))->text(), QStringLiteral("Reject Request"));
        QSignalSpy done(tab(), &PaymentRequestsTab::reviewFinished);
        click(question->findChild<QPushButton *>(QStringLiteral("reviewOk")));
        QVERIFY(done.wait(20000));
        QCOMPARE(f.lastTo(QStringLiteral("/api/fees/payment-requests/45/reject"))->body, body);
        QCOMPARE(toastText(), QStringLiteral("Payment request rejected."));
        // The tab's own reload is awaited first, so the students count below is read after the
        // follow-up requests have started.
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/fees/payment-requests")), 2);
        QCOMPARE(f.requestsTo(QStringLiteral("/api/fees/students")), students); // the fee view is not reloaded
    }

    // The same rule as for a refused approval: the server's message is shown as an error and the
    // list is not loaded again.
    void failedRejection()
    {
        QVERIFY(openTab());
        f.backend->on("POST", QStringLiteral("/api/fees/payment-requests/41/reject"),
                      CannedReply::json(Json{{"success", false}, {"message", "Payment request not found."}}, 404));
        clickPart(0, Part::firstButton);
        QTRY_VERIFY(dialogNamed(QStringLiteral("rejectRequestDialog")));
        QSignalSpy done(tab(), &PaymentRequestsTab::reviewFinished);
        click(dialogNamed(QStringLiteral("rejectRequestDialog"))->findChild<QPushButton *>(QStringLiteral("reviewOk")));
        QVERIFY(done.wait(20000));
        QCOMPARE(toastText(), QStringLiteral("Failed to reject: Payment request not found."));
        QVERIFY(toastIsError());
        QCOMPARE(f.requestsTo(QStringLiteral("/api/fees/payment-requests")), 1);
    }

    // Request "x-46" is pending, so its card has both buttons, but without a whole-number id no
    // review is started. Each press still emits reviewFinished, and at once, so the count is
    // checked without waiting.
    void anIdThatIsNotWholeDoesNothing()
    {
        QVERIFY(openTab());
        QSignalSpy done(tab(), &PaymentRequestsTab::reviewFinished);
        clickPart(5, Part::secondButton);
        clickPart(5, Part::firstButton);
        QCOMPARE(done.count(), 2);
        QVERIFY(!dialogNamed(QStringLiteral("approveRequestDialog")));
        QVERIFY(!dialogNamed(QStringLiteral("rejectRequestDialog")));
    }

    void receiptsAreWrittenAsPdf()
    {
        QVERIFY(openTab());
        // firstButton and secondButton name positions, not actions. On an approved card they
        // download and open the receipt, where a pending card has Reject and Approve.
        clickPart(1, Part::firstButton); // Download Receipt
        QTRY_VERIFY_WITH_TIMEOUT(modalNamed(f.navigator, QStringLiteral("fileSavedContent")).isValid(), 20000);
        QWidget *popup = modalNamed(f.navigator, QStringLiteral("fileSavedContent")).content();
        QCOMPARE(popup->findChild<QLabel *>(QStringLiteral("fileSavedTitle"))->text(), QStringLiteral("Fee Receipt Saved"));
        // The part of the file name after the prefix is left open, so the file is found by its
        // pattern.
        const QStringList files = QDir(downloads()).entryList({QStringLiteral("Fee_Receipt_*.pdf")}, QDir::Files);
        QCOMPARE(files.size(), 1);
        const QString text = pdfText(QDir(downloads()).filePath(files.first()));
        // The receipt number comes from the request's id, 42, and not from its payment_id, 7. In
        // the extracted text a label and its value are separated by one space.
        for (const QString &row : {QStringLiteral("Receipt No REC-42"), QStringLiteral("Reference No 309812345671"),
                                   QStringLiteral("Student Name Ravi Nair"), QStringLiteral("Admission Number GPS/2019/0142"),
                                   QStringLiteral("Title Fee Payment"), QStringLiteral("Amount 2000"), QStringLiteral("Payment Mode UPI"),
                                   QStringLiteral("Paid At 2025-03-02T11:05:00")})
            QVERIFY2(text.contains(row), qPrintable(row + QStringLiteral(" in ") + text));
        // Closed here so that the last check of this test can show that Print / View opens no
        // popup of its own.
        modalNamed(f.navigator, QStringLiteral("fileSavedContent")).close();

        clickPart(1, Part::secondButton); // Print / View opens the file at once
        // The fixture's file opener only records what it is asked to open, so no PDF viewer starts
        // during the tests.
        QTRY_COMPARE_WITH_TIMEOUT(f.fake.fileOpener->opened.size(), 1, 20000);
        QVERIFY(f.fake.fileOpener->opened.first().contains(QStringLiteral("Fee_Receipt_")));
        QVERIFY(!modalNamed(f.navigator, QStringLiteral("fileSavedContent")).isValid());
    }

    void copyingTheUtr()
    {
        QVERIFY(openTab());
        // Row 2 is the rejected request, which has no buttons, yet its UTR can still be copied.
        clickPart(2, Part::copy);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("412398765433"));
        QCOMPARE(toastText(), QStringLiteral("UTR copied!"));
    }

    void failedLoadKeepsSearchAndChipsUsable()
    {
        QVERIFY(openTab());
        // A second reply for the same route takes the place of the one openTab set, so the next
        // load fails.
        f.backend->on("GET", QStringLiteral("/api/fees/payment-requests"), CannedReply::json(Json{{"message", "boom"}}, 500));
        click(f.find<QPushButton>(QStringLiteral("requestFilter_pending")));
        QTRY_COMPARE(tab()->page()->state(), LoadingPage::State::failed);
        QWidget *panel = f.find<QWidget>(QStringLiteral("requestsFailure"));
        QVERIFY(panel && panel->isVisible());
        // The failure panel must not cover or disable the search and the chips, since they are a
        // way to load again.
        QVERIFY(f.field(QStringLiteral("requestSearch"))->isEnabled() && f.field(QStringLiteral("requestSearch"))->isVisible());
        f.backend->on("GET", QStringLiteral("/api/fees/payment-requests"), CannedReply::json(envelope(Json::array())));
        click(f.find<QPushButton>(QStringLiteral("requestFilter_approved")));
        // A successful reply without records ends in the empty state, which has its own panel and
        // is distinct from failed.
        QTRY_COMPARE(tab()->page()->state(), LoadingPage::State::empty);
        QVERIFY(f.find<QWidget>(QStringLiteral("requestsEmpty"))->isVisible());
    }

    void tabOpensAfreshAfterASwitch()
    {
        QVERIFY(openTab());
        // Search and chip are both moved away from their starting values first, otherwise the
        // checks at the end would pass even if the tab kept them.
        typeInto(f.field(QStringLiteral("requestSearch")), QStringLiteral("Asha"));
        click(f.find<QPushButton>(QStringLiteral("requestFilter_pending")));
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/fees/payment-requests")), 2);
        auto *tabs = f.find<QTabBar>(QStringLiteral("feeOfficeTabs"));
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
        // The old tab has to be gone before the way back, or the next wait would be satisfied by
        // it.
        QTRY_VERIFY(!tab());
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        QTRY_VERIFY(tab());
        // The three requests are the first opening, the Pending chip and the second opening, which
        // loads again with an empty query.
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/fees/payment-requests")), 3);
        QCOMPARE(tab()->filter(), QStringLiteral("all"));
        QVERIFY(f.field(QStringLiteral("requestSearch"))->text().isEmpty());
        QCOMPARE(f.lastTo(QStringLiteral("/api/fees/payment-requests"))->rawQuery, QByteArray());
    }
};

// QTEST_MAIN creates a full application object, which the widgets and the clipboard need. The
// include after it must stay, because a class with Q_OBJECT declared in a .cpp file needs its
// generated code included there.
QTEST_MAIN(PaymentRequestsTabTest)
#include "test_payment_requests_tab.moc"
