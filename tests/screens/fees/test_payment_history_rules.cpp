// The merge of payment requests and payments into history entries: status words, matching by
// payment id and by UTR, several requests on one payment, the receipt made up for an approved
// request without a payment, the defaults and the note-line rule.
#include "screens/fees/payment_history_rules.h"
#include "support/environment.h"

#include <QtTest>

using namespace qb;
using namespace qb::fees;

// QTest hands data between the _data slots and QFETCH through QVariant, so the Json "student"
// column of madeUpReceipt needs this declaration. The macro has to stand at global scope, outside
// any namespace, and before the first addColumn<Json>.
Q_DECLARE_METATYPE(qb::Json)

namespace {

// Text that does not parse, or whose top level is not an array, becomes an empty list instead of a
// failure. A typing slip in a row's JSON therefore shows up as missing entries in the comparison,
// not as a parse error.
JsonList listOf(const char *text)
{
    const std::optional<Json> parsed = parseJson(std::string_view(text));
    return parsed && parsed->is_array() ? JsonList(parsed->begin(), parsed->end()) : JsonList{};
}

// Pending leaves the switch and shares the final return, so each path returns a word without a
// default label. A compiler that checks switches over enums can then still point out a status
// added later.
QString statusWord(HistoryStatus status)
{
    switch (status) {
    case HistoryStatus::completed:
        return QStringLiteral("completed");
    case HistoryStatus::rejected:
        return QStringLiteral("rejected");
    case HistoryStatus::pending:
        break;
    }
    return QStringLiteral("pending");
}

// An entry as one readable line: status, amount, title, date, reference, transaction id, mode,
// notes, rejection reason, and "note" when the card shows the note line.
QString line(const HistoryEntry &e)
{
    // Ten fields give nine bars, and empty fields keep their place. "pending|300|Fee
    // Payment||||UPI Online|||" thus has no date, reference or transaction id before the mode, and
    // no notes, reason or note flag after it.
    return QStringList{statusWord(e.status), QString::number(e.amount), e.title, e.date, e.reference, e.transactionId,
                       e.paymentMode, e.notes, e.rejectionReason, e.showsNote() ? QStringLiteral("note") : QString()}
        .join(QLatin1Char('|'));
}

// The merge rows pass this student too, but line() leaves the receipt out, so its name and
// admission number are only compared in madeUpReceipt.
const Json kStudent = Json{{"id", 1001}, {"name", "Anaya Sharma"}, {"admission_number", "GPS-2019-044"}};

} // namespace

// Each case goes through buildPaymentHistory with small JSON lists and compares plain text, so the
// slots share no state beyond kStudent and can run in any order.
class TestPaymentHistoryRules : public QObject
{
    Q_OBJECT

private slots:
    void merge_data()
    {
        QTest::addColumn<QString>("payments");
        QTest::addColumn<QString>("requests");
        QTest::addColumn<QStringList>("entries");

        // "on hold", a missing status and a null one all end as pending. The amounts 100 to 500
        // differ, so every line can be traced to its request and the order is checked as well.
        QTest::newRow("status words in any case")
            << "[]"
            << R"([{"id": 1, "status": "APPROVED", "amount": 100}, {"id": 2, "status": "Rejected", "amount": 200,
                   "rejection_reason": "UTR not found"}, {"id": 3, "status": "on hold", "amount": 300},
                  {"id": 4, "amount": 400}, {"id": 5, "status": null, "amount": 500}])"
            << QStringList{"completed|100|Fee Payment||||UPI Online|||", "rejected|200|Fee Payment||||UPI Online||UTR not found|",
                           "pending|300|Fee Payment||||UPI Online|||", "pending|400|Fee Payment||||UPI Online|||",
                           "pending|500|Fee Payment||||UPI Online|||"};

        // Payment 7 overrules the request: 4500 instead of 4000, the 5th instead of the 4th, Cash
        // instead of UPI. Only T1 comes from the request. Payment 8, claimed by no request,
        // follows as an entry of its own.
        QTest::newRow("matched by payment id: the payment's data, listed once")
            << R"([{"id": 7, "amount": 4500, "title": "Tuition", "paid_at": "2025-01-05", "reference_no": "GPS-RC-0141",
                    "payment_mode": "Cash"}, {"id": 8, "amount": 300, "title": "Library"}])"
            << R"([{"id": 1, "status": "approved", "payment_id": 7, "transaction_id": "T1", "amount": 4000,
                    "created_at": "2025-01-04", "payment_mode": "UPI"}])"
            << QStringList{"completed|4500|Tuition|2025-01-05|GPS-RC-0141|T1|Cash|||",
                           "completed|300|Library||||Office / Cash|||"};

        // "7" has to match the number 7. Were the types compared strictly, the request would stay
        // without its payment and the payment would be listed a second time with the office mode.
        QTest::newRow("payment id given as text")
            << R"([{"id": 7, "amount": 4500, "title": "Tuition"}])"
            << R"([{"id": 1, "status": "approved", "payment_id": "7"}])"
            << QStringList{"completed|4500|Tuition||||UPI Online|||"};

        // The request's UTR123 is looked for inside the payment's reference, and the 4 that
        // follows it does no harm. The date is the payment's 7th, not the approval's 6th.
        QTest::newRow("matched by UTR substring")
            << R"([{"id": 3, "amount": 2000, "title": "Term II", "reference_no": "UPI-UTR1234", "paid_at": "2025-01-07"}])"
            << R"([{"id": 1, "status": "approved", "transaction_id": "UTR123", "amount": 2000, "approved_at": "2025-01-06"}])"
            << QStringList{"completed|2000|Term II|2025-01-07|UPI-UTR1234|UTR123|UPI Online|||"};

        // Without a match both sides stay, the request first. The payment's own entry repeats its
        // reference as the transaction id.
        QTest::newRow("UTR match is case-sensitive")
            << R"([{"id": 3, "amount": 2000, "reference_no": "upi-utr1234"}])"
            << R"([{"id": 1, "status": "pending", "transaction_id": "UTR123", "amount": 2000}])"
            << QStringList{"pending|2000|Fee Payment||UTR123|UTR123|UPI Online|||",
                           "completed|2000|Fee Payment||upi-utr1234|upi-utr1234|Office / Cash|||"};

        // No payment has id 99, yet the request is not given up: UTR123 still finds payment 3,
        // which supplies the amount the request lacks.
        QTest::newRow("unknown payment id falls back to the UTR")
            << R"([{"id": 3, "amount": 2000, "title": "Term II", "reference_no": "UPI-UTR1234"}])"
            << R"([{"id": 1, "status": "approved", "payment_id": 99, "transaction_id": "UTR123"}])"
            << QStringList{"completed|2000|Term II||UPI-UTR1234|UTR123|UPI Online|||"};

        // A claimed payment stays open to later requests: the first finds it by id, the second by
        // R-7, and it is still not listed a third time. The first line's empty transaction id
        // shows that the payment's reference does not fill that field for a matched request.
        QTest::newRow("two requests on one payment")
            << R"([{"id": 7, "amount": 4500, "title": "Tuition", "paid_at": "2025-01-05", "reference_no": "R-7"}])"
            << R"([{"id": 1, "status": "approved", "payment_id": 7}, {"id": 2, "status": "rejected", "transaction_id": "R-7"}])"
            << QStringList{"completed|4500|Tuition|2025-01-05|R-7||UPI Online|||",
                           "rejected|4500|Tuition|2025-01-05|R-7|R-7|UPI Online|||"};

        // Each field falls back separately: amount, mode and reference come from the request, and
        // the null approved_at is passed over for created_at. With no title on the payment, the
        // default title is used.
        QTest::newRow("matched request without payment fields takes the request's")
            << R"([{"id": 7}])"
            << R"([{"id": 1, "status": "approved", "payment_id": 7, "transaction_id": "T9", "amount": 650, "approved_at": null,
                    "created_at": "2025-01-03T10:00", "payment_mode": "UPI"}])"
            << QStringList{"completed|650|Fee Payment|2025-01-03T10:00|T9|T9|UPI|||"};

        // The request does match through UTR55, as its amount of 100 shows, but the payment is
        // listed again because "P-7" is not a whole number.
        QTest::newRow("a payment whose id is not a whole number is always kept")
            << R"([{"id": "P-7", "amount": 100, "reference_no": "UTR55"}])"
            << R"([{"id": 1, "status": "approved", "transaction_id": "UTR55"}])"
            << QStringList{"completed|100|Fee Payment||UTR55|UTR55|UPI Online|||",
                           "completed|100|Fee Payment||UTR55|UTR55|Office / Cash|||"};

        // The amount given as text is read as 1800, and approved_at goes before created_at even on
        // a pending request. The note line shows although the notes already serve as the title.
        QTest::newRow("unmatched request: notes as title and note line")
            << "[]"
            << R"([{"id": 4, "status": "pending", "transaction_id": "T4", "amount": "1800", "notes": "Paid by Father",
                    "approved_at": "2025-01-08", "created_at": "2025-01-02"}])"
            << QStringList{"pending|1800|Paid by Father|2025-01-08|T4|T4|UPI Online|Paid by Father||note"};

        // Both parts of the rule count: "For: Tuition (Rs 4,500)" starts with "For: " and this
        // entry's title, while "For: Transport" names another title and keeps its line. The raw
        // string needs the x delimiter because the notes contain )" themselves.
        QTest::newRow("notes beginning with For: and the title give no note line")
            << R"([{"id": 7, "amount": 4500, "title": "Tuition"}])"
            << R"x([{"id": 1, "status": "approved", "payment_id": 7, "notes": "For: Tuition (Rs 4,500)"},
                  {"id": 2, "status": "approved", "payment_id": 7, "notes": "For: Transport"}])x"
            << QStringList{"completed|4500|Tuition||||UPI Online|For: Tuition (Rs 4,500)||",
                           "completed|4500|Tuition||||UPI Online|For: Transport||note"};

        // A null amount counts as 0, and a payment without an id is still listed. Its missing mode
        // becomes "Office / Cash", where a request's becomes "UPI Online".
        QTest::newRow("payments alone, with their defaults")
            << R"([{"id": 1, "amount": 4500.0, "paid_at": "2025-01-05", "reference_no": "GPS-RC-0141", "payment_mode": "UPI"},
                  {"amount": null}])"
            << "[]"
            << QStringList{"completed|4500|Fee Payment|2025-01-05|GPS-RC-0141|GPS-RC-0141|UPI|||",
                           "completed|0|Fee Payment||||Office / Cash|||"};

        QTest::newRow("nothing at all") << "[]" << "[]" << QStringList{};
    }
    void merge()
    {
        QFETCH(QString, payments);
        QFETCH(QString, requests);
        QFETCH(QStringList, entries);
        // The temporary byte arrays live until the end of this full expression, so the pointers
        // stay valid while listOf parses them.
        const std::vector<HistoryEntry> built =
            buildPaymentHistory(listOf(payments.toUtf8().constData()), listOf(requests.toUtf8().constData()), kStudent);
        QStringList lines;
        for (const HistoryEntry &entry : built)
            lines << line(entry);
        QCOMPARE(lines, entries);
    }

    // A matched entry's receipt is the payment itself, every key included.
    void matchedReceiptIsThePayment()
    {
        const JsonList payments = listOf(R"([{"id": 7, "amount": 4500, "receipt_no": "GPS-RC-0141", "class_name": "5 A"}])");
        const JsonList requests = listOf(R"([{"id": 1, "status": "approved", "payment_id": 7}])");
        const std::vector<HistoryEntry> built = buildPaymentHistory(payments, requests, kStudent);
        QCOMPARE(built.size(), size_t(1));
        // Comparing the dumped text covers keys the history itself never reads here, such as
        // class_name.
        QCOMPARE(dumpJson(built.front().receipt), dumpJson(payments.front()));
    }

    // An approved request without a payment gets a receipt made up from the request and the
    // student handed in; the office's history passes its own student.
    void madeUpReceipt_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<Json>("student");
        QTest::addColumn<QString>("receipt");
        // The receipt is compared as text, so key order and number form count: 2000.0 must not
        // turn into 2000. The notes do not become the receipt's title, and the receipt number is
        // "REC-" and the request's id.
        QTest::newRow("approved, with the student")
            << R"({"id": 12, "status": "approved", "transaction_id": "UTR9", "amount": 2000.0, "approved_at": "2025-01-06",
                   "created_at": "2025-01-05", "payment_mode": "UPI", "notes": "Term II"})"
            << kStudent
            << R"({"id":12,"title":"Fee Payment","amount":2000.0,"paid_at":"2025-01-06","reference_no":"UTR9","receipt_no":"REC-12","payment_mode":"UPI","student_name":"Anaya Sharma","admission_number":"GPS-2019-044"})";
        // A null name gives "Student" and a missing admission number an empty text. The id "A7"
        // shows that the receipt number also works with an id that is text.
        QTest::newRow("defaults")
            << R"({"id": "A7", "status": "approved", "created_at": "2025-01-05"})" << Json{{"name", nullptr}}
            << R"({"id":"A7","title":"Fee Payment","amount":0,"paid_at":"2025-01-05","reference_no":"","receipt_no":"REC-A7","payment_mode":"UPI Online","student_name":"Student","admission_number":""})";
        // The admission number 7781 goes through as a number, without quotes.
        QTest::newRow("the office's student")
            << R"({"id": 3, "status": "approved", "amount": 500, "approved_at": "2025-01-06"})"
            << Json{{"name", "Kabir Khan"}, {"admission_number", 7781}}
            << R"({"id":3,"title":"Fee Payment","amount":500,"paid_at":"2025-01-06","reference_no":"","receipt_no":"REC-3","payment_mode":"UPI Online","student_name":"Kabir Khan","admission_number":7781})";
    }
    void madeUpReceipt()
    {
        QFETCH(QString, request);
        QFETCH(Json, student);
        QFETCH(QString, receipt);
        // The optional is dereferenced unchecked, so each row's request must be valid JSON.
        const JsonList requests{*parseJson(std::string_view(request.toStdString()))};
        // An empty payment list leaves the request unmatched, which is what leads to the made-up
        // receipt.
        const std::vector<HistoryEntry> built = buildPaymentHistory({}, requests, student);
        QCOMPARE(built.size(), size_t(1));
        QCOMPARE(QString::fromStdString(dumpJson(built.front().receipt)), receipt);
    }

    void statusLabels()
    {
        // historyCards in the view test expects the same words on the cards, so a change of
        // wording has to be made in both places.
        QCOMPARE(historyStatusLabel(HistoryStatus::completed), QStringLiteral("COMPLETED / APPROVED"));
        QCOMPARE(historyStatusLabel(HistoryStatus::pending), QStringLiteral("PENDING VERIFICATION"));
        QCOMPARE(historyStatusLabel(HistoryStatus::rejected), QStringLiteral("REJECTED"));
    }
};

QB_TEST_MAIN(TestPaymentHistoryRules)
#include "test_payment_history_rules.moc"
