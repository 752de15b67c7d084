// The "Payment History" tab of the office's page of one student against a loopback backend:
// requests matched to payments by payment id, approved requests without a payment, a rejection
// in another letter case, a request without a status, a payment without a mode, the empty
// panel, and the receipts: "Download Receipt" writes the PDF and announces it, "Print / View"
// writes it and opens it.
#include "screens/fees/student_fee_fixture.h"
#include "support/home_sandbox.h"
#include "support/pdf_tools.h"
#include "widgets/server_state.h"

#include <QDir>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using qb::Json;

namespace {

// Covers the ways of pairing: request 1 points to payment 7, payment 8 has no request, and
// requests 2 to 4 name no payment. The raw string needs its J delimiter because titles and notes
// contain a closing bracket followed by a quote, which would end a plain one.
Json historyRecord()
{
    return Json::parse(R"J({"fee_items":[],"total_due":0,
        "payments":[
            {"id":7,"title":"Tuition Fee (Jul - Sep)","amount":2000,"paid_at":"2025-01-05","reference_no":"UPI-412398765432",
             "payment_mode":"UPI","receipt_no":"GPS-RC-0232","student_name":"Aarav Sharma"},
            {"id":8,"title":"Library Fee","amount":300,"paid_at":"2025-01-02","reference_no":"GPS-RC-0188","receipt_no":"GPS-RC-0188"}],
        "payment_requests":[
            {"id":1,"status":"approved","payment_id":7,"transaction_id":"412398765432","amount":2000,
             "notes":"For: Tuition Fee (Jul - Sep) (Rs 4,500)","created_at":"2025-01-04T19:42:00"},
            {"id":2,"status":"approved","transaction_id":"T-NOPAY","amount":1200,"approved_at":"2025-01-06T11:05:00"},
            {"id":3,"status":"Rejected","transaction_id":"T-REJ","amount":500,"notes":"Paid by father",
             "rejection_reason":"UTR not found","created_at":"2025-01-03T08:15:00"},
            {"id":4,"transaction_id":"T-PEND","amount":600,"created_at":"2025-01-07T10:00:00"}]})J");
}

// A field may be a QLabel or an ElidedLabel, so both are tried. A missing label gives an empty
// text, which lets an expected "" stand for a field that is not shown.
QString textIn(QWidget *root, const QString &name)
{
    if (auto *label = root->findChild<QLabel *>(name))
        return label->text();
    if (auto *elided = root->findChild<ElidedLabel *>(name))
        return elided->text();
    return QString();
}

} // namespace

// Tests open the page with a record through openHistory() and read the cards of its second tab.
// The home is shared by all of them, so init() empties the download folder first; the receipt
// tests then find just the files they caused.
class StudentPaymentHistoryTest : public QObject
{
    Q_OBJECT

    StudentFeeFixture f;
    std::unique_ptr<HomeSandbox> m_home;

    // Valid only between initTestCase and cleanupTestCase, while m_home exists.
    QString downloads() const { return QDir(m_home->home()).filePath(QStringLiteral("Downloads/Quillbury")); }

    // Before the tab's list exists the result is empty, so a size check fails instead of a null
    // pointer being followed. Cards come in the order findChildren meets them, which the tests use
    // as display order.
    QList<QWidget *> cards() const
    {
        auto *history = f.page->findChild<QWidget *>(QStringLiteral("studentPaymentHistory"));
        return history ? history->findChildren<QWidget *>(QStringLiteral("historyCard")) : QList<QWidget *>{};
    }

    // Also checks that the page itself reports the history tab, so a tab that failed to switch is
    // caught here and not as missing cards later.
    bool openHistory(const Json &record)
    {
        if (!f.openPage(record))
            return false;
        f.showTab(1);
        return f.page->currentTab() == AdminStudentFeeDetail::Tab::paymentHistory;
    }

private slots:
    void initTestCase()
    {
        m_home = std::make_unique<HomeSandbox>();
        QVERIFY(m_home->isValid());
    }
    void cleanupTestCase() { m_home.reset(); }
    void init()
    {
        AppFeedback::setToastDuration(600000);
        // Receipts of an earlier test would break the count of exactly one file below.
        QDir(downloads()).removeRecursively();
    }
    void cleanup() { f.tearDownAll(); }

    // Cards follow the order of the requests, then come payments that no request names. Dates do
    // not sort them: the request of January 7 stands fourth, and the payment of January 2 is last
    // as the one left over.
    void mergedCards()
    {
        QVERIFY(openHistory(historyRecord()));
        QVERIFY(!f.page->findChild<QWidget *>(QStringLiteral("historyHeading")));
        QVERIFY(!f.page->findChild<QWidget *>(QStringLiteral("historyPayFee")));
        const QList<QWidget *> shown = cards();
        struct Expected
        {
            QString status, amount, title, date, reference, mode, note, reason;
            bool receipts;
        };
        // A matched pair makes one card with the payment's data: its title, its date 2025-01-05
        // instead of the request's January 4, and its own reference. Without a payment the title
        // falls back to the request's notes, then to "Fee Payment". "Rejected" is recognised in
        // any case, a missing status counts as pending, and a payment without a mode reads "Office
        // / Cash".
        const QList<Expected> expected = {
            {"COMPLETED / APPROVED", "Rs 2,000", "Tuition Fee (Jul - Sep)", "2025-01-05", "Ref / UTR: UPI-412398765432", "Mode: UPI", "", "",
             true},
            {"COMPLETED / APPROVED", "Rs 1,200", "Fee Payment", "2025-01-06T11:05:00", "Ref / UTR: T-NOPAY", "Mode: UPI Online", "", "", true},
            {"REJECTED", "Rs 500", "Paid by father", "2025-01-03T08:15:00", "UTR / Txn ID: T-REJ", "Mode: UPI Online", "Note: Paid by father",
             "Reason: UTR not found", false},
            {"PENDING VERIFICATION", "Rs 600", "Fee Payment", "2025-01-07T10:00:00", "UTR / Txn ID: T-PEND", "Mode: UPI Online", "", "", false},
            {"COMPLETED / APPROVED", "Rs 300", "Library Fee", "2025-01-02", "Ref / UTR: GPS-RC-0188", "Mode: Office / Cash", "", "", true},
        };
        // Has to come before the loop, which indexes expected by the number of cards shown.
        QCOMPARE(shown.size(), expected.size());
        for (int i = 0; i < shown.size(); ++i) {
            QWidget *card = shown.at(i);
            const Expected &e = expected.at(i);
            QCOMPARE(textIn(card, QStringLiteral("historyStatus")), e.status);
            QCOMPARE(textIn(card, QStringLiteral("historyAmount")), e.amount);
            QCOMPARE(textIn(card, QStringLiteral("historyTitle")), e.title);
            QCOMPARE(textIn(card, QStringLiteral("historyDate")), e.date);
            QCOMPARE(textIn(card, QStringLiteral("historyReference")), e.reference);
            QCOMPARE(textIn(card, QStringLiteral("historyMode")), e.mode);
            QCOMPARE(textIn(card, QStringLiteral("historyNote")), e.note);
            QCOMPARE(textIn(card, QStringLiteral("historyReason")), e.reason);
            // Both receipt buttons belong to approved or completed cards; a rejected or pending
            // request must offer neither.
            QCOMPARE(card->findChild<QPushButton *>(QStringLiteral("historyDownloadReceipt")) != nullptr, e.receipts);
            QCOMPARE(card->findChild<QPushButton *>(QStringLiteral("historyPrintView")) != nullptr, e.receipts);
            QVERIFY(!card->findChild<QPushButton *>(QStringLiteral("historyShareReceipt")));
            QVERIFY(!card->findChild<QPushButton *>(QStringLiteral("historyPayAgain")));
        }
    }

    // The record has no payments or payment_requests keys at all, so missing lists must be treated
    // as empty ones.
    void emptyPanelOpensThePaymentEntry()
    {
        QVERIFY(openHistory(Json::parse(R"({"fee_items":[{"id":2,"label":"Transport Fee","amount":1800}],"total_due":1800})")));
        auto *panel = f.page->findChild<ServerState *>(QStringLiteral("studentHistoryEmpty"));
        QVERIFY(panel);
        QStringList texts;
        for (QLabel *label : panel->findChildren<QLabel *>())
            texts << label->text();
        QVERIFY(texts.contains(QStringLiteral("No payment history")));
        QVERIFY(texts.contains(QStringLiteral("Record payments for this student from the button below.")));
        QCOMPARE(panel->actionButton()->text(), QStringLiteral("Retry"));
        // Though labelled "Retry", the button opens the payment entry, with the one payable item,
        // id 2, already selected.
        click(panel->actionButton());
        QTRY_VERIFY(f.entry());
        QCOMPARE(f.entry()->selectedIds(), QList<qint64>{2});
    }

    // An approved request without a payment: the receipt is made up with the page's student.
    void downloadReceiptWritesAndAnnounces()
    {
        QVERIFY(openHistory(historyRecord()));
        // The second card is request 2, which has no payment and therefore no receipt number of
        // its own.
        click(cards().at(1)->findChild<QPushButton *>(QStringLiteral("historyDownloadReceipt")));
        QTRY_VERIFY_WITH_TIMEOUT(modalNamed(f.navigator, QStringLiteral("fileSavedContent")).isValid(), 20000);
        QWidget *popup = modalNamed(f.navigator, QStringLiteral("fileSavedContent")).content();
        QCOMPARE(labelOf(popup, "fileSavedTitle"), QStringLiteral("Fee Receipt Saved"));
        const QStringList files = QDir(downloads()).entryList({QStringLiteral("Fee_Receipt_*.pdf")}, QDir::Files);
        QCOMPARE(files.size(), 1);
        QCOMPARE(popup->findChild<ElidedLabel *>(QStringLiteral("fileSavedName"))->text(), files.first());
        const QString text = pdfText(QDir(downloads()).filePath(files.first()));
        // REC-2 is formed from the request's id. Name and admission number appear nowhere in that
        // request, so they must come from the page's student.
        for (const QString &expected : {QStringLiteral("Fee Receipt"), QStringLiteral("Receipt No REC-2"), QStringLiteral("Reference No T-NOPAY"),
                                        QStringLiteral("Student Name Aarav Sharma"), QStringLiteral("Admission Number GPS/2019/0142"),
                                        QStringLiteral("Amount 1200")})
            QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" in ") + text));
        // Downloading announces the file but must not open it; the next test checks the reverse.
        QVERIFY(f.fake.fileOpener->opened.isEmpty());
    }

    void printViewWritesAndOpens()
    {
        QVERIFY(openHistory(historyRecord()));
        // The first card has a payment behind it, so the receipt must carry that payment's number,
        // GPS-RC-0232, and not one made up from the request's id.
        click(cards().at(0)->findChild<QPushButton *>(QStringLiteral("historyPrintView")));
        // The file is written before it is opened, both after the click returns, so the recorded
        // call is polled for.
        QTRY_COMPARE_WITH_TIMEOUT(f.fake.fileOpener->opened.size(), 1, 20000);
        const QString opened = f.fake.fileOpener->opened.first();
        QVERIFY(QFileInfo(opened).fileName().startsWith(QStringLiteral("Fee_Receipt_")));
        // Both sides are made absolute by QFileInfo, so a difference in how the path is written
        // does not count.
        QCOMPARE(QFileInfo(opened).absolutePath(), QFileInfo(downloads()).absoluteFilePath());
        const QString text = pdfText(opened);
        QVERIFY2(text.contains(QStringLiteral("Receipt No GPS-RC-0232")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Title Tuition Fee (Jul - Sep)")), qPrintable(text));
        QVERIFY(!modalNamed(f.navigator, QStringLiteral("fileSavedContent")).isValid());
    }
};

QTEST_MAIN(StudentPaymentHistoryTest)
#include "test_student_payment_history.moc"
