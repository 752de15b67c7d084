// The parent's "Payment History" tab against a loopback backend, driven as a parent would: the
// cards of each status, copying a reference, sharing a receipt (written into the downloads
// folder, with the school's logo fetched without the session's headers), "Pay Again", the
// empty panel with and without its pay button, and a screen closed while a receipt is written.
#include "core/async.h"
#include "screens/fees/fees_screen.h"
#include "screens/fees/pay_fee_sheet.h"
#include "screens/screen_fixture.h"
#include "support/temporary_home.h"
#include "support/environment.h"
#include "support/home_sandbox.h"
#include "support/images.h"
#include "support/pdf_tools.h"
#include "widgets/app_feedback.h"
#include "widgets/elided_label.h"
#include "widgets/loading_page.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using qb::Json;

namespace {

// The name and the logo path end up on the shared receipt. The student's id is text here and a
// number in the replies; openHistory serves the address that ends in 1001.
Json parentUser()
{
    Json user = backendUser("parent");
    user["school_name"] = "Greenfield Public School";
    user["school_logo_url"] = "/storage/schools/greenfield-logo.png";
    user["students"] = Json::array({Json{{"id", "1001"}, {"name", "Anaya Sharma"}}});
    return user;
}

// An approved request matched by payment id, one matched by UTR, a pending and a rejected
// request, and a payment made at the office.
Json historyReply()
{
    // Ids of payments and requests are separate: request 1 belongs to payment 3, not payment 1.
    // Request 3 finds payment 1 because 309812345671 lies inside its reference. The rejected
    // request's number ends in 433 and payment 3's in 432, so that one stays unmatched. Payment 2
    // is left over, which makes five entries.
    return Json::parse(R"({"student":{"id":1001,"name":"Anaya Sharma","admission_number":"GPS-2019-044"},
        "fee_items":[{"id":2,"label":"Tuition Fee Q2","amount":4500,"paid_amount":2000,"remaining_amount":2500}],
        "payments":[{"id":1,"amount":4500,"title":"Tuition Fee Q1","paid_at":"2025-01-05","reference_no":"UPI-309812345671",
                     "receipt_no":"GPS-RC-0141","payment_mode":"UPI","student_name":"Anaya Sharma"},
                    {"id":2,"amount":300,"title":"Library Fee","paid_at":"2025-01-20","reference_no":"GPS-RC-0188"},
                    {"id":3,"amount":2000,"title":"Tuition Fee Q2","paid_at":"2025-03-01","reference_no":"UPI-412398765432",
                     "receipt_no":"GPS-RC-0232","payment_mode":"UPI"}],
        "payment_requests":[
            {"id":1,"status":"approved","payment_id":3,"transaction_id":"412398765432","amount":2000,
             "notes":"For: Tuition Fee Q2, Rs 4,500","created_at":"2025-02-28T19:42:00"},
            {"id":3,"status":"Approved","transaction_id":"309812345671","amount":4500,"created_at":"2025-01-04T10:00:00"},
            {"id":4,"status":"pending","transaction_id":"512300998877","amount":1800,"notes":"Transport, paid by mother",
             "created_at":"2025-03-10T08:00:00"},
            {"id":2,"status":"rejected","transaction_id":"412398765433","amount":1800,"notes":"Paid by Father via PhonePe",
             "rejection_reason":"UTR not found in the bank statement","created_at":"2025-03-08T08:15:00"}],
        "total_due":2500,
        "payment_options":[{"id":1,"title":"Greenfield School","upi_id":"greenfield.fees@okaxis"}]})");
}

// The amount due and the payment option vary separately, while fee_items stays empty. The pay
// button of the empty panel must therefore depend on total_due and not on a list of unpaid items.
Json emptyReply(bool withOption, double due)
{
    Json reply = Json::parse(R"({"student":{"id":1001,"name":"Anaya Sharma"},"fee_items":[],"payments":[],"payment_requests":[]})");
    reply["total_due"] = due;
    reply["payment_options"] = withOption ? Json::parse(R"([{"id":1,"title":"School","upi_id":"school@okaxis"}])") : Json::array();
    return reply;
}

// With no toast on screen this gives an empty text, so QTRY_COMPARE can poll it until the toast
// appears.
QString toastText()
{
    QWidget *toast = AppFeedback::currentToast();
    auto *message = toast ? toast->findChild<ElidedLabel *>(QStringLiteral("feedbackToastMessage")) : nullptr;
    return message ? message->text() : QString();
}

// Both label classes are tried, so a card may change from one to the other without breaking the
// tests. A missing label reads as empty text, which is how the expected "" stands for a line that
// is not shown. A missing card gets a text of its own so that it cannot pass for that.
QString textOf(QWidget *root, const QString &name)
{
    if (!root)
        return QStringLiteral("<no card>");
    if (auto *label = root->findChild<QLabel *>(name))
        return label->text();
    if (auto *elided = root->findChild<ElidedLabel *>(name))
        return elided->text();
    return {};
}

} // namespace

// The sandboxed home lasts for the whole run, while the fixture is built by openHistory and taken
// down in cleanup after each test. A test therefore begins with one call of openHistory, then
// finds cards by position and clicks their buttons. What follows is asynchronous and is mostly
// awaited with the QTRY macros.
class PaymentHistoryViewTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<HomeSandbox> m_home;
    ScreenFixture f;

    // The path lies inside the sandbox, so it can only be asked for between initTestCase and
    // cleanupTestCase.
    QString downloads() const { return QDir(m_home->home()).filePath(QStringLiteral("Downloads/Quillbury")); }

    // The order matters: the fixture first, then the backend's answer and the signed-in user, and
    // only then the screen, which loads its data once open. Any step that fails gives nullptr,
    // which the caller's QVERIFY reports.
    FeesScreen *openHistory(const Json &reply)
    {
        f.setUp();
        // The reply is captured by value because the backend calls this handler after
        // openHistory's argument may be gone, for example when "Retry" loads again.
        const auto answer = [reply](const RecordedRequest &) { return CannedReply::json(Json{{"success", true}, {"data", reply}}); };
        f.backend->on("GET", QStringLiteral("/api/fees/students/1001"), answer);
        f.auth = f.signedIn(nullptr, false, parentUser());
        // The page factory captures a plain pointer; f.auth keeps the ownership and has to outlive
        // the screen.
        AuthProvider *auth = f.auth.get();
        if (!f.open(QStringLiteral("/fees"), [auth] { return new FeesScreen(*auth); }, QSize(900, 1000)))
            return nullptr;
        auto *screen = qobject_cast<FeesScreen *>(f.navigator->currentPage());
        // The tab is clicked only after the page shows its content, so the cards are built from
        // the loaded reply. The wait ends after ten seconds.
        if (!screen || !QTest::qWaitFor([screen] { return screen->page()->state() == LoadingPage::State::content; }, 10000))
            return nullptr;
        auto *tabs = f.find<QTabBar>(QStringLiteral("feeTabs"));
        // The history is the second tab, so its index is 1; the check below fails if the tabs
        // change places.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        if (screen->currentTab() != FeesScreen::Tab::paymentHistory)
            return nullptr;
        return screen;
    }

    // The tests pick cards by position. With historyReply, 0 is the request matched by id, 1 the
    // one matched by UTR, 2 the pending one, 3 the rejected one and 4 the office payment.
    QList<QWidget *> cards() const
    {
        auto *history = f.find<QWidget>(QStringLiteral("paymentHistory"));
        return history ? history->findChildren<QWidget *>(QStringLiteral("historyCard")) : QList<QWidget *>{};
    }

    // The popup is looked up anew on each call, so a waiting macro can see it appear.
    ModalHandle popup() const { return modalNamed(f.navigator, QStringLiteral("fileSavedContent")); }

private slots:
    void initTestCase()
    {
        m_home = std::make_unique<HomeSandbox>();
        QVERIFY(m_home->isValid());
    }
    void cleanupTestCase() { m_home.reset(); }
    void init()
    {
        // Ten minutes, so that a toast cannot time out before a slow run has read it.
        AppFeedback::setToastDuration(600000);
        // closedScreenGetsTheFileOnly counts the files in this folder and expects exactly one, so
        // receipts of earlier tests must go.
        QDir(downloads()).removeRecursively();
    }
    void cleanup() { f.tearDown(); }

    // One card per entry, requests first: each with its status, amount, title, date, reference,
    // mode, note and reason, and the button its status allows.
    void historyCards()
    {
        QVERIFY(openHistory(historyReply()));
        QVERIFY(f.find<QWidget>(QStringLiteral("paymentHistory"))->isVisible());
        QCOMPARE(textOf(f.find<QWidget>(QStringLiteral("paymentHistory")), QStringLiteral("historyHeading")),
                 QStringLiteral("Payment History"));
        QVERIFY(f.find<QPushButton>(QStringLiteral("historyPayFee")));
        const QList<QWidget *> shown = cards();
        // Four requests and the one payment that no request claimed. The check also keeps
        // expected.at(i) within range in the loop.
        QCOMPARE(shown.size(), 5);
        struct Expected
        {
            QString status, amount, title, date, reference, mode, note, reason;
            bool share, payAgain;
        };
        // Completed entries label their number "Ref / UTR", the others "UTR / Txn ID". The first
        // card has no note because its notes start with "For: Tuition Fee Q2", its own title.
        // Completed cards can be shared, the rejected one can be paid again, and the pending one
        // offers neither.
        const QList<Expected> expected = {
            {"COMPLETED / APPROVED", "Rs 2,000", "Tuition Fee Q2", "2025-03-01", "Ref / UTR: UPI-412398765432", "Mode: UPI", "", "",
             true, false},
            {"COMPLETED / APPROVED", "Rs 4,500", "Tuition Fee Q1", "2025-01-05", "Ref / UTR: UPI-309812345671", "Mode: UPI", "", "",
             true, false},
            {"PENDING VERIFICATION", "Rs 1,800", "Transport, paid by mother", "2025-03-10T08:00:00", "UTR / Txn ID: 512300998877",
             "Mode: UPI Online", "Note: Transport, paid by mother", "", false, false},
            {"REJECTED", "Rs 1,800", "Paid by Father via PhonePe", "2025-03-08T08:15:00", "UTR / Txn ID: 412398765433", "Mode: UPI Online",
             "Note: Paid by Father via PhonePe", "Reason: UTR not found in the bank statement", false, true},
            {"COMPLETED / APPROVED", "Rs 300", "Library Fee", "2025-01-20", "Ref / UTR: GPS-RC-0188", "Mode: Office / Cash", "", "", true,
             false},
        };
        for (int i = 0; i < shown.size(); ++i) {
            QWidget *card = shown.at(i);
            const Expected &e = expected.at(i);
            QCOMPARE(textOf(card, QStringLiteral("historyStatus")), e.status);
            QCOMPARE(textOf(card, QStringLiteral("historyAmount")), e.amount);
            QCOMPARE(textOf(card, QStringLiteral("historyTitle")), e.title);
            QCOMPARE(textOf(card, QStringLiteral("historyDate")), e.date);
            QCOMPARE(textOf(card, QStringLiteral("historyReference")), e.reference);
            QCOMPARE(textOf(card, QStringLiteral("historyMode")), e.mode);
            QCOMPARE(textOf(card, QStringLiteral("historyNote")), e.note);
            QCOMPARE(textOf(card, QStringLiteral("historyReason")), e.reason);
            // Existence is compared, not visibility: a button the status does not allow must not
            // be created at all, even hidden.
            QCOMPARE(card->findChild<QPushButton *>(QStringLiteral("historyShareReceipt")) != nullptr, e.share);
            QCOMPARE(card->findChild<QPushButton *>(QStringLiteral("historyPayAgain")) != nullptr, e.payAgain);
        }
    }

    void copyPutsTheReferenceOnTheClipboard()
    {
        QVERIFY(openHistory(historyReply()));
        // Cleared first, so that text left by an earlier copy cannot satisfy the comparison.
        QGuiApplication::clipboard()->clear();
        click(cards().value(2)->findChild<QToolButton *>(QStringLiteral("historyCopy")));
        // The bare number is copied, without the "UTR / Txn ID: " that stands before it on the
        // card.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("512300998877"));
        QTRY_COMPARE(toastText(), QStringLiteral("Copied to clipboard!"));
        QVERIFY(!AppFeedback::currentToast()->property("isError").toBool());
    }

    // "Share Receipt": the school's logo is fetched from the file origin without the session's
    // headers, the receipt lands in the downloads folder, the popup names it and opens it.
    void shareReceiptWritesThePdf()
    {
        QVERIFY(openHistory(historyReply()));
        // The path is the user's school_logo_url. The answer must be in place before the click,
        // since sharing is what fetches the logo, and it has to be a real image for the receipt to
        // draw it.
        f.backend->on("GET", QStringLiteral("/storage/schools/greenfield-logo.png"),
                      CannedReply::text(pngBytes(QSize(64, 64), QColor(0x1B, 0x5E, 0x20)), 200, "image/png"));
        click(cards().value(1)->findChild<QPushButton *>(QStringLiteral("historyShareReceipt")));
        // The popup comes only after the logo has been fetched and the PDF written, hence the
        // longer limit of 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(popup().isValid(), 20000);
        QCOMPARE(popup().content()->findChild<QLabel *>(QStringLiteral("fileSavedTitle"))->text(), QStringLiteral("Fee Receipt Saved"));
        // The digits in the file name differ from run to run, so the path is built from the name
        // the popup shows.
        const QString name = popup().content()->findChild<ElidedLabel *>(QStringLiteral("fileSavedName"))->text();
        QVERIFY2(QRegularExpression(QStringLiteral("^Fee_Receipt_\\d{13}\\.pdf$")).match(name).hasMatch(), qPrintable(name));
        // Native separators, because the same text is compared further down with the path handed
        // to the file opener.
        const QString path = QDir::toNativeSeparators(QDir(downloads()).filePath(name));
        QVERIFY(fileBytes(path).startsWith("%PDF"));

        QCOMPARE(f.requestsTo(QStringLiteral("/storage/schools/greenfield-logo.png")), 1);
        // The backend records every request, the signed-in ones for the fee data included, so only
        // those for the logo are examined.
        for (const RecordedRequest &r : f.backend->requests()) {
            if (r.path == QLatin1String("/storage/schools/greenfield-logo.png")) {
                QVERIFY(!r.headers.contains("authorization"));
                QVERIFY(!r.headers.contains("x-quillby-client-key"));
            }
        }
        // The text comes from payment 1, which card 1 matched by UTR, and the school's name from
        // the signed-in user. The receipt prints the amount as the plain 4500, unlike the card's
        // "Rs 4,500".
        const QString text = pdfText(path);
        for (const QString &expected :
             {QStringLiteral("Greenfield Public School"), QStringLiteral("Fee Receipt"), QStringLiteral("Receipt No GPS-RC-0141"),
              QStringLiteral("Reference No UPI-309812345671"), QStringLiteral("Student Name Anaya Sharma"),
              QStringLiteral("Amount 4500"), QStringLiteral("Paid At 2025-01-05")})
            QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" in ") + text));
        QVERIFY2(!text.contains(QStringLiteral("Logo")), "the logo is drawn, not the placeholder");

        click(popup().content()->findChild<QPushButton *>(QStringLiteral("fileSavedOpen")));
        // The fixture's opener only records paths, so no PDF viewer starts during the test.
        QTRY_COMPARE(f.fake.fileOpener->opened, QStringList{path});
    }

    // A screen closed while its receipt is being written gets no popup; the file is written.
    void closedScreenGetsTheFileOnly()
    {
        QVERIFY(openHistory(historyReply()));
        CannedReply logo = CannedReply::text(pngBytes(QSize(20, 20), Qt::blue), 200, "image/png");
        // A held answer stops the receipt at the logo, which leaves time to close the screen
        // halfway through.
        logo.held = true;
        f.backend->on("GET", QStringLiteral("/storage/schools/greenfield-logo.png"), logo);
        click(cards().value(0)->findChild<QPushButton *>(QStringLiteral("historyShareReceipt")));
        // Waiting for the request proves that sharing has begun; leaving earlier might close the
        // screen before there was anything to interrupt.
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/storage/schools/greenfield-logo.png")), 1);
        // The parent leaves for the home page: the fee screen is closed.
        launch(f.navigator->replace(QStringLiteral("/home")), QStringLiteral("leave fees"));
        QTRY_VERIFY(f.find<QWidget>(QStringLiteral("standIn/home")));
        // Widgets given to deleteLater go only when this event is delivered. Sending it here makes
        // sure the screen is really destroyed before the logo is released.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!f.find<QWidget>(QStringLiteral("paymentHistory")));
        // From here the receipt is finished without its screen, so a continuation that still
        // relied on the screen would show up now.
        f.backend->releaseHeld();
        QTRY_COMPARE_WITH_TIMEOUT(QDir(downloads()).entryList(QDir::Files).size(), 1, 20000);
        // A file can be listed before its last bytes are written, so the end marker of the PDF is
        // awaited as well.
        QTRY_VERIFY(fileBytes(QDir(downloads()).filePath(QDir(downloads()).entryList(QDir::Files).first())).endsWith("%%EOF\n"));
        // Checked only after the file is complete; any earlier, a missing popup would prove
        // nothing.
        QVERIFY(!popup().isValid());
        QVERIFY(f.navigator->overlay()->modals().isEmpty());
    }

    void payAgainOpensThePaySheet()
    {
        QVERIFY(openHistory(historyReply()));
        click(cards().value(3)->findChild<QPushButton *>(QStringLiteral("historyPayAgain")));
        QTRY_VERIFY(modalNamed(f.navigator, QStringLiteral("payFeeSheet")).isValid());
        auto *sheet = qobject_cast<PayFeeBottomSheet *>(modalNamed(f.navigator, QStringLiteral("payFeeSheet")).content());
        // Item 2 is the only fee item in the reply, with 4500 - 2000 = 2500 still open. The
        // rejected request's 1800 does not affect the selection.
        QVERIFY(sheet);
        // Nothing preselected: the sheet starts with every unpaid item, as it always does.
        QCOMPARE(sheet->selectedIds(), QList<qint64>{2});
        // Its ✕ closes it.
        click(sheet->findChild<QToolButton *>(QStringLiteral("payFeeClose")));
        QTRY_VERIFY(!modalNamed(f.navigator, QStringLiteral("payFeeSheet")).isValid());
    }

    void payFeeInTheHeadingOpensThePaySheet()
    {
        QVERIFY(openHistory(historyReply()));
        click(f.find<QPushButton>(QStringLiteral("historyPayFee")));
        QTRY_VERIFY(modalNamed(f.navigator, QStringLiteral("payFeeSheet")).isValid());
    }

    // No payments and no requests: the empty panel, whose "Retry" reloads, and the pay button
    // only when there is an option and something is due.
    void emptyPanel_data()
    {
        QTest::addColumn<bool>("withOption");
        QTest::addColumn<double>("due");
        QTest::addColumn<bool>("payButton");
        // The reply has no fee items in any row, so only the option and the amount due decide:
        // each is taken away once, and either one missing removes the button.
        QTest::newRow("option and due") << true << 2500.0 << true;
        QTest::newRow("nothing due") << true << 0.0 << false;
        QTest::newRow("no option") << false << 2500.0 << false;
    }
    void emptyPanel()
    {
        QFETCH(bool, withOption);
        QFETCH(double, due);
        QFETCH(bool, payButton);
        QVERIFY(openHistory(emptyReply(withOption, due)));
        auto *history = f.find<QWidget>(QStringLiteral("paymentHistory"));
        auto *panel = history->findChild<QWidget *>(QStringLiteral("historyEmpty"));
        QVERIFY(panel && panel->isVisible());
        QVERIFY(panel->findChildren<QLabel *>().size() >= 2);
        QStringList texts;
        for (QLabel *label : panel->findChildren<QLabel *>())
            texts << label->text();
        QVERIFY(texts.contains(QStringLiteral("No payment history yet")));
        QVERIFY(texts.contains(QStringLiteral("Your submitted payment requests and official receipts will appear here.")));
        QVERIFY(cards().isEmpty());
        // The heading holds a pay button of its own, so it must be absent here for the panel's
        // conditions to decide alone.
        QVERIFY(!history->findChild<QWidget *>(QStringLiteral("historyHeading")));
        auto *pay = history->findChild<QPushButton *>(QStringLiteral("feePayButton"));
        QCOMPARE(pay != nullptr, payButton);
        // The row with a pay button ends after opening the sheet; "Retry" is tried in the two rows
        // without one.
        if (pay) {
            QCOMPARE(pay->text(), QStringLiteral("Pay Rs 2,500 Now"));
            click(pay);
            QTRY_VERIFY(modalNamed(f.navigator, QStringLiteral("payFeeSheet")).isValid());
            return;
        }
        // Opening the screen has already loaded the data, so the count is taken before the click
        // and one more request is expected.
        const int loads = f.requestsTo(QStringLiteral("/api/fees/students/1001"));
        // The button is found by type, as the panel's first push button, so another one placed
        // before "Retry" would be clicked instead.
        click(panel->findChild<QPushButton *>());
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/fees/students/1001")), loads + 1);
    }
};

QB_TEST_MAIN(PaymentHistoryViewTest)
#include "test_payment_history_view.moc"
