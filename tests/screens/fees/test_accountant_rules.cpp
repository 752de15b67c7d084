// The rules of the accountant's screens: the status codes (exact, case-sensitive), the kinds,
// the card's first-present readers, the money and count forms of the dashboard, the reports'
// three cards, the expense detail lines, the add sheet's checks and the body of every kind
// with the clock fixed.
#include "screens/fees/accountant_rules.h"

#include <QtTest>

using namespace qb;
using namespace qb::accountant;

// Test columns are carried in QVariant, which needs these types declared. The macro belongs
// outside any namespace and before the first addColumn() that uses the type.
Q_DECLARE_METATYPE(qb::Json)
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

// The text must be valid JSON, as the parse result is dereferenced directly; the callers pass
// fixed literals.
Json parsed(const char *text)
{
    return *parseJson(std::string_view(text));
}

// Green marks what went through (approved, processed, matched), red what was turned down
// (rejected, ignored), and amber what is still open as well as text that is no code.
const QColor kGreen(0x05, 0x96, 0x69);
const QColor kRed(0xDC, 0x26, 0x26);
const QColor kAmber(0xD9, 0x77, 0x06);

// "code text" pairs of a status menu.
QStringList menuOf(const ToolKind &kind)
{
    // Code and text are joined, as in "A Approve", so one list comparison checks the codes, the
    // wording and the order of the menu.
    QStringList out;
    for (const StatusItem &item : kind.menu)
        out << item.code + QLatin1Char(' ') + item.text;
    return out;
}

// A QHash has no fixed order, so the "field=message" texts are sorted. The expected lists must
// therefore be alphabetical too: "amount=Required" comes before "title=Required".
QStringList sortedErrors(const QHash<QString, QString> &errors)
{
    QStringList out;
    for (auto it = errors.cbegin(); it != errors.cend(); ++it)
        out << it.key() + QLatin1Char('=') + it.value();
    out.sort();
    return out;
}

} // namespace

// Each test comes as a pair: the _data slot declares columns and rows, and QtTest calls the slot
// of the same name once per row. QTEST compares a value with the named column of the current row,
// so column names must match between the two.
class TestAccountantRules : public QObject
{
    Q_OBJECT

private slots:
    void statusCodes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QColor>("color");
        QTest::newRow("A") << "A" << "Approved" << kGreen;
        QTest::newRow("R") << "R" << "Rejected" << kRed;
        QTest::newRow("P") << "P" << "Pending" << kAmber;
        QTest::newRow("X") << "X" << "Processed" << kGreen;
        QTest::newRow("M") << "M" << "Matched" << kGreen;
        QTest::newRow("I") << "I" << "Ignored" << kRed;
        QTest::newRow("U") << "U" << "Unmatched" << kAmber;
        // From here on the text is not exactly a code, so it comes back unchanged as its own
        // label, in amber.
        QTest::newRow("lower-case a is no code") << "a" << "a" << kAmber;
        QTest::newRow("a lower-case word") << "approved" << "approved" << kAmber;
        // The label alone would look right here; only the amber colour shows that the text was not
        // taken for the code A.
        QTest::newRow("a label is no code") << "Approved" << "Approved" << kAmber;
        QTest::newRow("two letters") << "AR" << "AR" << kAmber;
        QTest::newRow("a blank around a code") << " A" << " A" << kAmber;
    }
    void statusCodes()
    {
        QFETCH(QString, code);
        QFETCH(QString, label);
        QFETCH(QColor, color);
        QCOMPARE(statusLabel(code), label);
        QCOMPARE(statusColor(code), color);
    }

    void kinds_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("canAdd");
        QTest::addColumn<QStringList>("menu");
        // The codes after which a record's status can no longer be changed; offersStatusMenu() is
        // checked against them further down.
        QTest::addColumn<QStringList>("finals");
        QTest::addColumn<QString>("pdfTitle");
        // The empty text is the title in lower case between "No " and " records yet": Refunds
        // gives "No refunds records yet".
        QTest::addColumn<QString>("empty");
        QTest::addColumn<QString>("route");
        QTest::newRow("expenses") << "expenses" << "Expense Management" << true << QStringList{"A Approve", "R Reject", "P Pending"}
                                  << QStringList{"A", "R"} << "Expense Bill" << "No expense management records yet"
                                  << "/accountant-expenses";
        // A is in the menu but not among the finals, because an approved refund still has to be
        // processed.
        QTest::newRow("refunds") << "refunds" << "Refunds" << true << QStringList{"A Approve", "X Processed", "R Reject"}
                                 << QStringList{"X", "R"} << "Refund Receipt" << "No refunds records yet" << "/accountant-refunds";
        // With no final codes, a closing can be changed again after approval or rejection. Its
        // route ends in cash-closing without the s, so a route cannot be derived from the kind by
        // rule.
        QTest::newRow("cash-closings") << "cash-closings" << "Daily Cash Closing" << true
                                       << QStringList{"A Approve", "R Reject", "P Pending"} << QStringList{}
                                       << "Cash Closing Report" << "No daily cash closing records yet" << "/accountant-cash-closing";
        QTest::newRow("payment-matches") << "payment-matches" << "Payment Matching" << true
                                         << QStringList{"M Mark matched", "I Ignore", "U Unmatched"} << QStringList{"M", "I"}
                                         << "Payment Match Record" << "No payment matching records yet"
                                         << "/accountant-payment-matches";
        // Reports can be neither added nor given a status; a title, a PDF title and a route are
        // all they have.
        QTest::newRow("reports") << "reports" << "Account Reports" << false << QStringList{} << QStringList{} << "Account Report"
                                 << "No account reports records yet" << "/accountant-reports";
        // The dashboard's cards: no screen of their own, so no empty text.
        QTest::newRow("transactions") << "transactions" << "" << false << QStringList{} << QStringList{} << "Fee Receipt" << ""
                                      << "";
    }
    void kinds()
    {
        QFETCH(QString, kind);
        // The kind must come back in the description as well, so a lookup that fell through to
        // another kind would be noticed.
        const ToolKind k = toolKind(kind);
        QCOMPARE(k.kind, kind);
        QTEST(k.title, "title");
        QTEST(k.canAdd, "canAdd");
        QTEST(menuOf(k), "menu");
        QTEST(k.finalCodes, "finals");
        QTEST(k.recordPdfTitle, "pdfTitle");
        QFETCH(QString, empty);
        // Without a title there is no sentence to build, so the empty text is compared only for
        // kinds that have a screen.
        if (!k.title.isEmpty())
            QCOMPARE(k.emptyText(), empty);
        QTEST(toolRoute(kind), "route");
    }

    // Whether a card offers its status menu: never on a final code, never without a status.
    void statusMenu_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("offered");
        QTest::newRow("pending expense") << "expenses" << "P" << true;
        QTest::newRow("approved expense is final") << "expenses" << "A" << false;
        QTest::newRow("rejected expense is final") << "expenses" << "R" << false;
        // The final codes are compared exactly: "approved" is not "A", so the menu stays on offer.
        QTest::newRow("lower-case word is never final") << "expenses" << "approved" << true;
        QTest::newRow("empty status") << "expenses" << "" << false;
        QTest::newRow("approved refund goes on") << "refunds" << "A" << true;
        QTest::newRow("processed refund is final") << "refunds" << "X" << false;
        QTest::newRow("rejected refund is final") << "refunds" << "R" << false;
        QTest::newRow("approved closing goes on") << "cash-closings" << "A" << true;
        QTest::newRow("rejected closing goes on") << "cash-closings" << "R" << true;
        // Closings have no final codes, so this row shows that an empty status alone is enough to
        // withhold the menu.
        QTest::newRow("empty closing") << "cash-closings" << "" << false;
        QTest::newRow("unmatched payment") << "payment-matches" << "U" << true;
        QTest::newRow("matched payment is final") << "payment-matches" << "M" << false;
        QTest::newRow("ignored payment is final") << "payment-matches" << "I" << false;
        // Reports and transactions have an empty menu, so even a pending record offers nothing.
        QTest::newRow("report card") << "reports" << "P" << false;
        QTest::newRow("transaction") << "transactions" << "P" << false;
    }
    void statusMenu()
    {
        QFETCH(QString, kind);
        QFETCH(QString, status);
        Json record = Json{{"id", 1}};
        // The status key is always set, so the rows with an empty status test an empty text and
        // not an absent key.
        record["status"] = ss(status);
        QTEST(offersStatusMenu(toolKind(kind), record), "offered");
    }

    // The card's readers: the first present key (not null) wins, even when it is empty.
    void cardReaders_data()
    {
        QTest::addColumn<Json>("record");
        // The rows together fix the order of the title keys: student_name, title,
        // provider_reference, reference_no, and then the word Record.
        QTest::addColumn<QString>("title");
        // The order for the subtitle is note, reason, class_name, payment_mode, status; with none
        // of them it is empty.
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("amount");
        // The amount is rounded to whole rupees, so 1500.5 is shown as 1501.
        QTest::newRow("student first") << parsed(R"({"title":"Bill","student_name":"Aarav","amount":1500.5})") << "Aarav" << ""
                                       << "Rs 1501";
        QTest::newRow("null student skipped") << parsed(R"({"student_name":null,"title":"Bill","note":"n","reason":"r"})") << "Bill"
                                              << "n" << "Rs 0";
        QTest::newRow("provider reference") << parsed(R"({"provider_reference":"UPI-1","reference_no":"R-1","status":"U"})")
                                            << "UPI-1" << "U" << "Rs 0";
        QTest::newRow("reference number") << parsed(R"({"reference_no":"GPS-RC-1","payment_mode":"UPI","status":"A"})")
                                          << "GPS-RC-1" << "UPI" << "Rs 0";
        QTest::newRow("nothing to title") << parsed(R"({"id":3})") << "Record" << "" << "Rs 0";
        QTest::newRow("empty title still wins") << parsed(R"({"title":"","provider_reference":"P"})") << "" << "" << "Rs 0";
        // A number is turned into text for the title, so 12 is shown and not passed over.
        QTest::newRow("number title") << parsed(R"({"title":12,"reason":"r","class_name":"c"})") << "12" << "r" << "Rs 0";
        QTest::newRow("class before mode") << parsed(R"({"class_name":"Class 5","payment_mode":"UPI"})") << "Record" << "Class 5"
                                           << "Rs 0";
        QTest::newRow("empty note still wins") << parsed(R"({"note":"","reason":"r"})") << "Record" << "" << "Rs 0";
        QTest::newRow("amount as text") << parsed(R"({"amount":"1500.75"})") << "Record" << "" << "Rs 1501";
        // A text must read as a number in full. "1,500" does not, and gives 0 rather than 1 or
        // 1500.
        QTest::newRow("thousands separator reads 0") << parsed(R"({"amount":"1,500"})") << "Record" << "" << "Rs 0";
        QTest::newRow("net amount") << parsed(R"({"net_amount":2500})") << "Record" << "" << "Rs 2500";
        QTest::newRow("null amount skipped") << parsed(R"({"amount":null,"net_amount":20})") << "Record" << "" << "Rs 20";
        // Only null or absence moves on to net_amount. An amount that is present but unreadable
        // still wins and counts as 0, not as the 5 next to it.
        QTest::newRow("unreadable amount is not skipped") << parsed(R"({"amount":"abc","net_amount":5})") << "Record" << ""
                                                          << "Rs 0";
        QTest::newRow("half rounds up") << parsed(R"({"amount":2.5})") << "Record" << "" << "Rs 3";
        // Halves go away from zero on both sides: 2.5 becomes 3 and -2.5 becomes -3.
        QTest::newRow("negative half rounds away") << parsed(R"({"amount":-2.5})") << "Record" << "" << "Rs -3";
        // Rounding -0.4 gives a negative zero in floating point, which must not be shown as "-0".
        QTest::newRow("no minus zero") << parsed(R"({"amount":-0.4})") << "Record" << "" << "Rs 0";
        QTest::newRow("no separators") << parsed(R"({"amount":1234567})") << "Record" << "" << "Rs 1234567";
    }
    void cardReaders()
    {
        QFETCH(Json, record);
        QTEST(cardTitle(record), "title");
        QTEST(cardSubtitle(record), "subtitle");
        // Reads and formats in one go, so the column covers the choice of key, the reading of text
        // and the rounding together.
        QTEST(money(cardAmount(record)), "amount");
    }

    void recordIds_data()
    {
        QTest::addColumn<Json>("record");
        QTest::addColumn<QString>("id");
        QTest::newRow("number") << parsed(R"({"id":7})") << "7";
        QTest::newRow("text") << parsed(R"({"id":"exp-7"})") << "exp-7";
        QTest::newRow("none") << parsed(R"({"title":"x"})") << "";
        QTest::newRow("null") << parsed(R"({"id":null})") << "";
        QTest::newRow("empty") << parsed(R"({"id":""})") << "";
    }
    void recordIds()
    {
        QFETCH(Json, record);
        // A missing id and an empty one both become an empty string here, so the last three rows
        // expect the same result.
        QTEST(recordId(record).value_or(QString()), "id");
    }

    // The dashboard's figures: a number as it is, anything else read from its text.
    void dashboardFigures_data()
    {
        // Every row is read in both forms, so the money and count columns hold the same rounded
        // number, with and without "Rs".
        QTest::addColumn<Json>("reply");
        QTest::addColumn<QString>("money");
        QTest::addColumn<QString>("count");
        QTest::newRow("number") << parsed(R"({"k":12500})") << "Rs 12500" << "12500";
        QTest::newRow("decimal") << parsed(R"({"k":1500.49})") << "Rs 1500" << "1500";
        QTest::newRow("text holding a number") << parsed(R"({"k":"1500.75"})") << "Rs 1501" << "1501";
        // Blanks around the number are ignored, unlike the comma in the next row, which makes the
        // whole text unreadable.
        QTest::newRow("text with blanks") << parsed(R"({"k":" 42 "})") << "Rs 42" << "42";
        QTest::newRow("thousands separator") << parsed(R"({"k":"1,500"})") << "Rs 0" << "0";
        QTest::newRow("missing key") << parsed(R"({})") << "Rs 0" << "0";
        QTest::newRow("null") << parsed(R"({"k":null})") << "Rs 0" << "0";
        // A flag is not a figure: true must give 0 and not 1.
        QTest::newRow("flag") << parsed(R"({"k":true})") << "Rs 0" << "0";
        QTest::newRow("half of a count") << parsed(R"({"k":2.5})") << "Rs 3" << "3";
        QTest::newRow("negative half") << parsed(R"({"k":-2.5})") << "Rs -3" << "-3";
        // The text "inf" can be read as a floating-point infinity, so finiteness has to be checked
        // apart from readability.
        QTest::newRow("not a finite number") << parsed(R"({"k":"inf"})") << "Rs 0" << "0";
    }
    void dashboardFigures()
    {
        QFETCH(Json, reply);
        // The third value chooses the form: true for money with "Rs", false for a bare count.
        const Metric money{QStringLiteral("Today"), "k", true, {}, {}};
        const Metric count{QStringLiteral("Unmatched"), "k", false, {}, {}};
        QTEST(metricValue(money, reply, false), "money");
        QTEST(metricValue(count, reply, false), "count");
        // The separate count reader has to agree with the count tile, so it is held against the
        // same column.
        QTEST(dashboardCount(reply, "k"), "count");
        // With the last argument true the result is "..." even though the reply already holds a
        // figure.
        QCOMPARE(metricValue(money, reply, true), QStringLiteral("..."));
        QCOMPARE(metricValue(count, reply, true), QStringLiteral("..."));
    }

    void recentList_data()
    {
        QTest::addColumn<Json>("reply");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("absent") << parsed(R"({})") << QStringList{};
        QTest::newRow("null") << parsed(R"({"recent_transactions":null})") << QStringList{};
        // The value inside looks like a record, but only a list is accepted, so nothing is shown.
        QTest::newRow("a map") << parsed(R"({"recent_transactions":{"a":{"title":"x"}}})") << QStringList{};
        // Of the six entries only the first and the last are maps. They are kept in their order,
        // and the others cause no error.
        QTest::newRow("entries that are not maps are skipped")
            << parsed(R"({"recent_transactions":[{"student_name":"Aarav"},7,"x",null,[1],{"title":"Library Fee"}]})")
            << QStringList{"Aarav", "Library Fee"};
    }
    void recentList()
    {
        QFETCH(Json, reply);
        QStringList titles;
        for (const Json &row : recentTransactions(reply))
            titles << cardTitle(row);
        QTEST(titles, "titles");
    }

    void reportCards_data()
    {
        QTest::addColumn<Json>("reply");
        QTest::addColumn<QString>("cards");
        // The note writes the figures as they were sent: 5000 stays whole and 7000.5 keeps its
        // fraction, unlike the rounded amounts on the cards.
        QTest::newRow("figures") << parsed(R"({"collection":15000,"cash":5000,"upi":7000.5,"bank":2500,"expenses":3200,"refunds":600})")
                                 << R"([{"title":"Collection","amount":15000,"note":"Cash 5000 | UPI 7000.5 | Bank 2500"},)"
                                    R"({"title":"Expenses","amount":3200,"note":"Selected month expense total"},)"
                                    R"({"title":"Refunds","amount":600,"note":"Processed refunds"}])";
        // Missing figures still give three cards. The amounts are null, not 0, and the note keeps
        // its words with nothing after them, which explains the double blanks and the one at the
        // end.
        QTest::newRow("nothing sent") << parsed(R"({})")
                                      << R"([{"title":"Collection","amount":null,"note":"Cash  | UPI  | Bank "},)"
                                         R"({"title":"Expenses","amount":null,"note":"Selected month expense total"},)"
                                         R"({"title":"Refunds","amount":null,"note":"Processed refunds"}])";
    }
    void reportCards()
    {
        QFETCH(Json, reply);
        QFETCH(QString, cards);
        // Comparing the dumped text also checks the key order and the difference between null,
        // whole and real numbers.
        QCOMPARE(QString::fromStdString(dumpJson(Json(reportRecords(reply)))), cards);
    }

    // The expense dialog shows the amount exactly as the record holds it.
    void expenseDetail_data()
    {
        QTest::addColumn<Json>("record");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("lines");
        // The status goes through statusLabel(), so the code A reads Approved, while the payment
        // mode is shown as the bare code BANK.
        QTest::newRow("every line")
            << parsed(R"({"title":"Electricity bill","amount":1500.5,"expense_date":"2025-01-05","payment_mode":"BANK","status":"A","note":"Block B"})")
            << "Electricity bill"
            << QStringList{"Amount=Rs 1500.5", "Date=2025-01-05", "Mode=BANK", "Status=Approved", "Note=Block B"};
        // An empty note loses its line, whereas Date and Mode keep theirs without a value. The
        // lower-case status is no code and stays as it is.
        QTest::newRow("a whole real keeps its .0")
            << parsed(R"({"title":"Gas","amount":1500.0,"status":"approved","note":""})") << "Gas"
            << QStringList{"Amount=Rs 1500.0", "Date=", "Mode=", "Status=approved"};
        // The dialog repeats "1,500" as sent, although the card reader takes the same text for 0.
        QTest::newRow("amount as text with a separator") << parsed(R"({"amount":"1,500"})") << "Expense Detail"
                                                         << QStringList{"Amount=Rs 1,500", "Date=", "Mode=", "Status="};
        // A null title falls back to the dialog's own heading, and a null amount is shown as 0.
        QTest::newRow("no amount") << parsed(R"({"title":null,"amount":null})") << "Expense Detail"
                                   << QStringList{"Amount=Rs 0", "Date=", "Mode=", "Status="};
    }
    void expenseDetail()
    {
        QFETCH(Json, record);
        QTEST(expenseDetailTitle(record), "title");
        QStringList lines;
        // Each line is joined as label=value, so a missing, extra or misplaced line fails the
        // comparison.
        for (const DetailLine &line : expenseDetailLines(record))
            lines << line.label + QLatin1Char('=') + line.value;
        QTEST(lines, "lines");
    }

    // What each kind's sheet shows.
    void entryForms_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QString>("titleLabel");
        QTest::addColumn<QString>("amountLabel");
        QTest::newRow("expenses") << "expenses" << "Add expenses" << "title" << "Expense Title *" << "Amount *";
        // A refund uses the title field for its reason, hence the label; entryBody() later sends
        // that text as "reason".
        QTest::newRow("refunds") << "refunds" << "Add refunds" << "title student" << "Reason" << "Amount *";
        // A closing shows none of the optional fields. Its title label is merely the default one,
        // returned although the field is not shown.
        QTest::newRow("cash-closings") << "cash-closings" << "Add cash closings" << "" << "Expense Title *" << "Cash Amount *";
        QTest::newRow("payment-matches") << "payment-matches" << "Add payment matches" << "reference" << "Expense Title *"
                                         << "Received Amount *";
    }
    void entryForms()
    {
        QFETCH(QString, kind);
        const EntryFields shown = entryFields(kind);
        QStringList fields;
        // The words are added in this fixed order, so the rows must name the fields as title,
        // student, reference.
        if (shown.title)
            fields << QStringLiteral("title");
        if (shown.student)
            fields << QStringLiteral("student");
        if (shown.providerReference)
            fields << QStringLiteral("reference");
        // The heading is "Add " and the kind with its dash turned into a blank: payment-matches
        // gives "Add payment matches".
        QTEST(entryHeading(kind), "heading");
        QTEST(fields.join(u' '), "fields");
        QTEST(titleLabel(kind), "titleLabel");
        QTEST(amountLabel(kind), "amountLabel");
    }

    void entryChecks_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<std::optional<qint64>>("student");
        QTest::addColumn<QStringList>("errors");
        // A typed empty value, because each streamed item must have exactly the column's type;
        // std::nullopt is a different one.
        const std::optional<qint64> none;
        // Fields holding only blanks count as empty, so they report Required and not an invalid
        // amount.
        QTest::newRow("expense blanks") << "expenses" << "   " << " " << "" << none
                                        << QStringList{"amount=Required", "title=Required"};
        QTest::newRow("expense amount abc") << "expenses" << "Bill" << "abc" << "" << none
                                            << QStringList{"amount=Enter a valid amount"};
        QTest::newRow("expense amount with separator") << "expenses" << "Bill" << "1,500" << "" << none
                                                       << QStringList{"amount=Enter a valid amount"};
        // The text "nan" may be read as a floating-point value, yet it is no amount and is refused
        // like a word.
        QTest::newRow("expense amount nan") << "expenses" << "Bill" << "nan" << "" << none
                                            << QStringList{"amount=Enter a valid amount"};
        // An amount must be above zero, whatever the kind: 0, 0.00 and -5 are refused here, while
        // 0.01 further down passes.
        QTest::newRow("expense of 0") << "expenses" << "Bill" << "0" << "" << none << QStringList{"amount=Enter a valid amount"};
        QTest::newRow("expense of 0.00") << "expenses" << "Bill" << "0.00" << "" << none << QStringList{"amount=Enter a valid amount"};
        QTest::newRow("expense of -5") << "expenses" << "Bill" << "-5" << "" << none << QStringList{"amount=Enter a valid amount"};
        QTest::newRow("refund of -0.01") << "refunds" << "Paid twice" << "-0.01" << "" << std::optional<qint64>(17)
                                         << QStringList{"amount=Enter a valid amount"};
        QTest::newRow("cash closing of 0") << "cash-closings" << "" << "0" << "" << none << QStringList{"amount=Enter a valid amount"};
        QTest::newRow("payment match of -499") << "payment-matches" << "" << "-499" << "UTR1" << none
                                               << QStringList{"amount=Enter a valid amount"};
        QTest::newRow("smallest positive amount") << "expenses" << "Bill" << "0.01" << "" << none << QStringList{};
        QTest::newRow("expense fine") << "expenses" << "Bill" << " 12.50 " << "" << none << QStringList{};
        // Exponent notation is accepted, 1e3 being 1000.
        QTest::newRow("expense with exponent") << "expenses" << "Bill" << "1e3" << "" << none << QStringList{};
        // The amount is fine, so only the other two messages remain. The missing reason is
        // reported under the key title, the field it is typed into.
        QTest::newRow("refund without reason or student") << "refunds" << "" << "250" << "" << none
                                                          << QStringList{"student_id=Select student", "title=Required"};
        QTest::newRow("refund fine") << "refunds" << "Paid twice" << "250" << "" << std::optional<qint64>(17) << QStringList{};
        QTest::newRow("payment match without reference") << "payment-matches" << "" << "499" << "  " << none
                                                         << QStringList{"provider_reference=Required"};
        // Neither title, reference nor student is asked for in a closing; the amount is its single
        // required field.
        QTest::newRow("closing has no title") << "cash-closings" << "" << "" << "" << none << QStringList{"amount=Required"};
    }
    void entryChecks()
    {
        QFETCH(QString, kind);
        QFETCH(QString, title);
        Entry entry;
        entry.title = title;
        QFETCH(QString, amount);
        QFETCH(QString, reference);
        QFETCH(std::optional<qint64>, student);
        entry.amount = amount;
        entry.providerReference = reference;
        entry.studentId = student;
        QTEST(sortedErrors(entryErrors(kind, entry)), "errors");
    }

    // The body of each kind, in key order, with the clock at 2025-01-05 14:03:22.123.
    void entryBodies_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("body");
        // The amount goes out as a real number, so 1500 becomes 1500.0, and the blanks around the
        // title and note are cut off.
        QTest::newRow("expense") << "expenses" << "1500" << "UPI"
                                 << R"({"title":"Stationery","amount":1500.0,"expense_date":"2025-01-05","payment_mode":"UPI","note":"For the office"})";
        QTest::newRow("expense 12.50") << "expenses" << "12.50" << "CASH"
                                       << R"({"title":"Stationery","amount":12.5,"expense_date":"2025-01-05","payment_mode":"CASH","note":"For the office"})";
        // The title is sent as the reason. Date, payment mode and note are left out although the
        // entry has a mode and a note.
        QTest::newRow("refund: three keys only") << "refunds" << "250" << "BANK"
                                                 << R"({"student_id":17,"amount":250.0,"reason":"Stationery"})";
        // The payment mode decides which of the three amounts receives the money. The others are
        // sent as a whole 0, so 1500.0 and 0 differ in form as well as in value.
        QTest::newRow("closing CASH") << "cash-closings" << "1500" << "CASH"
                                      << R"({"closing_date":"2025-01-05","cash_amount":1500.0,"upi_amount":0,"bank_amount":0,"expense_amount":0,"note":"For the office"})";
        QTest::newRow("closing UPI") << "cash-closings" << "1500" << "UPI"
                                     << R"({"closing_date":"2025-01-05","cash_amount":0,"upi_amount":1500.0,"bank_amount":0,"expense_amount":0,"note":"For the office"})";
        QTest::newRow("closing BANK") << "cash-closings" << "1500.25" << "BANK"
                                      << R"({"closing_date":"2025-01-05","cash_amount":0,"upi_amount":0,"bank_amount":1500.25,"expense_amount":0,"note":"For the office"})";
        // ONLINE has no amount of its own in a closing, so the money is put under cash.
        QTest::newRow("closing ONLINE") << "cash-closings" << "1500" << "ONLINE"
                                        << R"({"closing_date":"2025-01-05","cash_amount":1500.0,"upi_amount":0,"bank_amount":0,"expense_amount":0,"note":"For the office"})";
        // Here the payment mode is sent as the provider, the time keeps its milliseconds, and the
        // match starts as unmatched.
        QTest::newRow("payment match") << "payment-matches" << "499" << "ONLINE"
                                       << R"({"provider_reference":"pay_N1","amount":499.0,"provider":"ONLINE","paid_at":"2025-01-05T14:03:22.123","status":"U"})";
    }
    void entryBodies()
    {
        QFETCH(QString, kind);
        QFETCH(QString, amount);
        QFETCH(QString, mode);
        QFETCH(QString, body);
        // One fully filled entry serves every kind, so the expected bodies also show which fields
        // are dropped: student 17, for instance, appears in the refund alone.
        Entry entry;
        entry.title = QStringLiteral("  Stationery ");
        entry.amount = amount;
        entry.providerReference = QStringLiteral(" pay_N1 ");
        entry.note = QStringLiteral(" For the office ");
        entry.paymentMode = mode;
        entry.studentId = 17;
        // The time is passed to entryBody() and not read from the clock, so the dates in the
        // expected bodies never change.
        const QDateTime now(QDate(2025, 1, 5), QTime(14, 3, 22, 123));
        QCOMPARE(QString::fromStdString(dumpJson(entryBody(kind, entry, now))), body);
    }

    // A student is offered when its id's text reads as a whole number.
    void studentChoices_data()
    {
        QTest::addColumn<Json>("student");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("text");
        // Name, class and due are separated by two blanks, and the due amount keeps its fraction.
        QTest::newRow("everything") << parsed(R"({"id":17,"name":"Aarav Sharma","class_name":"Class 5","due":1500.5})") << true
                                    << qint64(17) << "Aarav Sharma  Class 5  Due: Rs 1500.5";
        // An id given as text is accepted. A missing name becomes Student, and a missing class
        // leaves its place empty, so its two separators meet as four blanks.
        QTest::newRow("id as text") << parsed(R"({"id":"17"})") << true << qint64(17) << "Student    Due: Rs 0";
        QTest::newRow("null name and due") << parsed(R"({"id":3,"name":null,"due":null})") << true << qint64(3)
                                           << "Student    Due: Rs 0";
        QTest::newRow("id as a word") << parsed(R"({"id":"seventeen","name":"x"})") << false << qint64(0) << "";
        // The text of 17.0 is "17.0", which is not a whole number, so the student is not offered
        // even though the value equals 17.
        QTest::newRow("id as a real") << parsed(R"({"id":17.0,"name":"x"})") << false << qint64(0) << "";
        QTest::newRow("no id") << parsed(R"({"name":"x"})") << false << qint64(0) << "";
    }
    void studentChoices()
    {
        QFETCH(Json, student);
        QFETCH(bool, offered);
        const std::optional<StudentChoice> choice = studentChoice(student);
        QCOMPARE(choice.has_value(), offered);
        // Id and text are compared only for an offered student, so the 0 and the empty text in the
        // refused rows are mere fillers.
        if (choice) {
            QTEST(choice->id, "id");
            QTEST(choice->text, "text");
        }
    }
};

// These tests use no widgets and no event loop, so they run without an application object.
QTEST_APPLESS_MAIN(TestAccountantRules)
#include "test_accountant_rules.moc"
