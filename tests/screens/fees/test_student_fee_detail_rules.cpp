// What the office's page of one student derives from the fee record: the status and the
// outstanding figure of a card, the desk's remaining amount beside the parent's rule, the
// total and title a selection proposes, the desk's amount reading beside the dues' money
// reading, the dates of a due and the body of a desk payment.
#include "screens/fees/fee_rules.h"
#include "screens/fees/student_fee_detail_rules.h"

#include <QtTest>

using namespace qb;
using namespace qb::fees;
using qb::Json;

namespace {

// Turns a JSON array written in a test into the JsonList the rules take, keeping the order of its
// entries, on which titles and results depend. Malformed text throws from parse().
JsonList list(const char *text)
{
    JsonList rows;
    for (const Json &row : Json::parse(text))
        rows.push_back(row);
    return rows;
}

// Gives the tests a readable word to compare, so a failure prints "PARTIAL" instead of a number.
QString statusWord(FeeStatus status)
{
    switch (status) {
    case FeeStatus::paid:
        return QStringLiteral("COMPLETED");
    case FeeStatus::partlyPaid:
        return QStringLiteral("PARTIAL");
    // Leaves the switch for the shared return below. Without a default branch the compiler can
    // warn when FeeStatus gains a value that is not handled here.
    case FeeStatus::unpaid:
        break;
    }
    return QStringLiteral("DUE");
}

// Keys come in the order the body holds them, so comparing the list checks their order as well as
// their presence.
QStringList keysOf(const Json &body)
{
    QStringList keys;
    for (const auto &[key, value] : body.items())
        keys << QString::fromStdString(key);
    return keys;
}

} // namespace

// Works on plain functions with literal records, without backend or widgets. A slot ending in
// _data fills a table and Qt Test runs the slot of the same name once per row, so a new case is
// normally a new row. The type in addColumn must be the one named in QFETCH, or the fetch fails at
// run time.
class StudentFeeDetailRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void cardStatus_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("status");
        QTest::addColumn<double>("outstanding");
        // The outstanding figure does not follow the status: a completed item keeps its full
        // amount, here 500, since no part payment is subtracted.
        QTest::newRow("marked paid, nothing paid") << R"({"amount":500,"paid":true})" << "COMPLETED" << 500.0;
        QTest::newRow("paid part reaches the amount") << R"({"amount":500,"paid_amount":500})" << "COMPLETED" << 500.0;
        // An overpaid item counts as completed and also shows its amount, not 500 - 700 = -200.
        QTest::newRow("paid part above the amount") << R"({"amount":500,"paid_amount":700})" << "COMPLETED" << 500.0;
        // The figure is amount less paid part, 500 - 200 = 300; the record's own remaining_amount
        // of 100 must not be used.
        QTest::newRow("partly paid ignores remaining_amount") << R"({"amount":500,"paid_amount":200,"remaining_amount":100})"
                                                               << "PARTIAL" << 300.0;
        QTest::newRow("amount 0, nothing paid") << R"({"amount":0})" << "DUE" << 0.0;
        // Reaching the amount completes an item only when the amount is above 0. Here 50 paid
        // against 0 stays PARTIAL, and the outstanding figure is 0 instead of -50.
        QTest::newRow("amount 0, 50 paid") << R"({"amount":0,"paid_amount":50})" << "PARTIAL" << 0.0;
        QTest::newRow("nothing at all") << R"({})" << "DUE" << 0.0;
        // A negative amount passes through unchanged; it is not raised to 0.
        QTest::newRow("negative amount") << R"({"amount":-100})" << "DUE" << -100.0;
    }
    // QCOMPARE compares doubles with a small relative tolerance, but an expected 0 is met by
    // nothing except 0.
    void cardStatus()
    {
        QFETCH(QString, item);
        QFETCH(QString, status);
        QFETCH(double, outstanding);
        const Json record = Json::parse(item.toStdString());
        QCOMPARE(statusWord(feeItemStatus(record)), status);
        QCOMPARE(partialOutstanding(record), outstanding);
    }

    // The desk's rule differs from the parent's only for a partly paid item that carries a
    // remaining amount above 0.
    void remainingAmounts_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<double>("desk");
        QTest::addColumn<double>("parent");
        // The desk computes 5000 - 2000 = 3000, while the parent's rule takes the backend's 1000.
        QTest::newRow("partly paid with the backend's remaining") << R"({"amount":5000,"paid_amount":2000,"remaining_amount":1000})"
                                                                  << 3000.0 << 1000.0;
        QTest::newRow("partly paid without it") << R"({"amount":500,"paid_amount":200})" << 300.0 << 300.0;
        // A remaining amount of 0 on an unpaid item counts as not given, so both rules fall back
        // to the amount of 500.
        QTest::newRow("nothing paid, remaining 0") << R"({"amount":500,"paid_amount":0,"remaining_amount":0})" << 500.0 << 500.0;
        // With nothing paid the desk trusts a remaining amount above 0 too, and both rules give
        // 300.
        QTest::newRow("nothing paid, remaining 300") << R"({"amount":500,"remaining_amount":300})" << 300.0 << 300.0;
        QTest::newRow("nothing paid, no remaining") << R"({"amount":500})" << 500.0 << 500.0;
        // The paid flag is decisive: the 200 still noted as remaining is ignored.
        QTest::newRow("marked paid") << R"({"amount":500,"paid":true,"remaining_amount":200})" << 0.0 << 0.0;
        QTest::newRow("paid part reaches the amount") << R"({"amount":500,"paid_amount":500})" << 0.0 << 0.0;
        QTest::newRow("amount 0 with something paid") << R"({"amount":0,"paid_amount":50})" << 0.0 << 0.0;
        // The remaining amount is not capped at the item's amount.
        QTest::newRow("remaining above the amount") << R"({"amount":500,"remaining_amount":800})" << 800.0 << 800.0;
    }
    void remainingAmounts()
    {
        QFETCH(QString, item);
        QFETCH(double, desk);
        QFETCH(double, parent);
        const Json record = Json::parse(item.toStdString());
        QCOMPARE(deskItemRemaining(record), desk);
        QCOMPARE(feeItemRemaining(record), parent);
    }

    // What keeps an item in the list is failing the paid test, not owing money. Items 1 (flagged)
    // and 5 (300 of 300 paid) drop out, while amounts of 0 and -50 stay.
    void payableItemsFailThePaidTest()
    {
        const JsonList items = list(R"([{"id":1,"amount":500,"paid":true},{"id":2,"amount":500,"paid_amount":200},
            {"id":3,"amount":0},{"id":4,"amount":-50},{"id":5,"amount":300,"paid_amount":300},{"amount":100}])");
        QStringList ids;
        // The last item has no id and yields an empty text, which is why the expected list ends in
        // one: an item without an id is still payable.
        for (const Json &item : payableItems(items))
            ids << json::text(json::find(item, "id"));
        QCOMPARE(ids, (QStringList{"2", "3", "4", ""}));
    }

    void selection_data()
    {
        QTest::addColumn<QString>("items");
        QTest::addColumn<QList<qint64>>("selected");
        QTest::addColumn<double>("total");
        QTest::addColumn<QString>("amountText");
        QTest::addColumn<QString>("title");
        // Tuition carries a remaining_amount of 1000 so that the total shows which rule is used.
        // By the desk's rule it counts 4500 - 2000 = 2500, and all three come to 2500 + 1800 + 600
        // = 4900; the parent's rule would give 3400.
        const char *three = R"([{"id":1,"label":"Tuition","amount":4500,"paid_amount":2000,"remaining_amount":1000},
            {"id":2,"label":"Transport","amount":1800},{"id":3,"label":"Costume","amount":600}])";
        // A total of 0 proposes an empty field instead of "0", and the title stays without a
        // colon.
        QTest::newRow("nothing selected") << three << QList<qint64>{} << 0.0 << "" << "Fee Payment";
        QTest::newRow("one item") << three << QList<qint64>{2} << 1800.0 << "1800" << "Fee Payment: Transport";
        // The ids are given as 3, 2, 1, yet the title starts with Tuition: the record's order
        // counts, not the order of ticking. The third item adds to the total but is not named.
        QTest::newRow("three items, the first two named in record order")
            << three << QList<qint64>{3, 2, 1} << 4900.0 << "4900" << "Fee Payment: Tuition, Transport";
        QTest::newRow("an id no payable item has") << three << QList<qint64>{9} << 0.0 << "" << "Fee Payment";
        QTest::newRow("a selected item without a label") << R"([{"id":1,"amount":250.5}])" << QList<qint64>{1} << 250.5 << "251"
                                                         << "Fee Payment: Fee";
        // 2000.25 + 500.25 = 2500.5 must become 2501; rounding halves to the even number would
        // give 2500. The proposed text is whole even though the total keeps its fraction.
        QTest::newRow("a half rounds away from zero") << R"([{"id":1,"amount":2000.25},{"id":2,"amount":500.25}])" << QList<qint64>{1, 2}
                                                      << 2500.5 << "2501" << "Fee Payment: Fee, Fee";
    }
    void selection()
    {
        QFETCH(QString, items);
        QFETCH(QList<qint64>, selected);
        QFETCH(double, total);
        QFETCH(QString, amountText);
        QFETCH(QString, title);
        // The same path as a real selection: filter the payable items first, then derive total,
        // text and title from them. The temporary byte array lives until the end of the statement,
        // so its pointer stays valid inside list().
        const JsonList payable = payableItems(list(items.toUtf8().constData()));
        QCOMPARE(paymentTotal(payable, selected), total);
        QCOMPARE(paymentAmountText(paymentTotal(payable, selected)), amountText);
        QCOMPARE(paymentTitle(payable, selected), title);
    }

    // The desk reads a plain decimal; the dues read money text.
    void amountReadings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("deskRead");
        // In rows where a reading fails, the value and decimal columns are fillers and are not
        // compared.
        QTest::addColumn<double>("deskValue");
        QTest::addColumn<bool>("deskDecimal");
        QTest::addColumn<bool>("dueRead");
        QTest::addColumn<double>("dueValue");
        QTest::newRow("whole") << "1500" << true << 1500.0 << false << true << 1500.0;
        // The decimal flag records that the text had a point; the bodies further down use it to
        // decide between 1500 and 1500.0.
        QTest::newRow("decimal") << "1500.50" << true << 1500.5 << true << true << 1500.5;
        QTest::newRow("grouped") << "1,500" << false << 0.0 << false << true << 1500.0;
        QTest::newRow("money text") << "Rs 1500" << false << 0.0 << false << true << 1500.0;
        QTest::newRow("blanks around") << " 750 " << true << 750.0 << false << true << 750.0;
        QTest::newRow("leading point") << ".5" << true << 0.5 << true << true << 0.5;
        // The desk's reading returns -5 as a number, so the sign is not rejected at this stage;
        // the dues' reading refuses it.
        QTest::newRow("negative") << "-5" << true << -5.0 << false << false << 0.0;
        QTest::newRow("letters") << "abc" << false << 0.0 << false << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0 << false << false << 0.0;
        QTest::newRow("two points") << "1.2.3" << false << 0.0 << false << false << 0.0;
        // The desk refuses exponents. The dues' reading passes over the letter and joins the
        // digits, so "1e3" becomes 13, not 1000.
        QTest::newRow("exponent") << "1e3" << false << 0.0 << false << true << 13.0;
        QTest::newRow("not a number") << "NaN" << false << 0.0 << false << false << 0.0;
        QTest::newRow("infinity") << "Infinity" << false << 0.0 << false << false << 0.0;
    }
    void amountReadings()
    {
        QFETCH(QString, text);
        QFETCH(bool, deskRead);
        QFETCH(double, deskValue);
        QFETCH(bool, deskDecimal);
        QFETCH(bool, dueRead);
        QFETCH(double, dueValue);
        const auto desk = parsePaymentAmount(text);
        QCOMPARE(desk.has_value(), deskRead);
        // Presence has been compared above, so a value is looked into only where one was expected.
        if (desk) {
            QCOMPARE(desk->value, deskValue);
            QCOMPARE(desk->decimal, deskDecimal);
        }
        const auto due = parseFeeAmount(text);
        QCOMPARE(due.has_value(), dueRead);
        if (due)
            QCOMPARE(due->value, dueValue);
    }

    void dates_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("editStarts");
        // The proposal is 30 days ahead: 21 days lead from January 10 to the 31st, and 9 more to
        // February 9. It does not depend on the stored date.
        const QDateTime jan10(QDate(2025, 1, 10), QTime(9, 0));
        QTest::newRow("a day") << jan10 << "2025-03-04" << "2025-02-09" << "2025-03-04";
        QTest::newRow("a timestamp") << jan10 << "2025-03-04T10:30:00" << "2025-02-09" << "2025-03-04";
        QTest::newRow("a timestamp with a blank") << jan10 << "2025-03-04 10:30:00" << "2025-02-09" << "2025-03-04";
        // Text that is not a full date makes the edit start from today, here 2025-01-10, instead
        // of an invalid date.
        QTest::newRow("not a date") << jan10 << "next week" << "2025-02-09" << "2025-01-10";
        QTest::newRow("no date") << jan10 << "" << "2025-02-09" << "2025-01-10";
        QTest::newRow("half a day") << jan10 << "2025-03" << "2025-02-09" << "2025-01-10";
        // February 30 does not exist, so the edit starts today. Half an hour before midnight, 30
        // days from December 31 must still give January 30 of the next year.
        QTest::newRow("late at night, across a year") << QDateTime(QDate(2025, 12, 31), QTime(23, 30)) << "2025-02-30" << "2026-01-30"
                                                      << "2025-12-31";
    }
    void dates()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, stored);
        QFETCH(QString, proposed);
        QFETCH(QString, editStarts);
        QCOMPARE(dateKey(proposedDueDate(now)), proposed);
        Json item = Json::object();
        // The row with an empty text leaves the key out altogether, so it tests a missing
        // due_date, not an empty one.
        if (!stored.isEmpty())
            item["due_date"] = stored.toStdString();
        QCOMPARE(dateKey(dueDateOf(item, now.date())), editStarts);
    }

    void dateKeyPads()
    {
        QCOMPARE(dateKey(QDate(2025, 1, 5)), QStringLiteral("2025-01-05"));
        // The year is padded to four digits as well, which keeps the keys at one length.
        QCOMPARE(dateKey(QDate(999, 3, 4)), QStringLiteral("0999-03-04"));
        // A date outside the picker's range is moved to the nearer limit: 2019 to the first day
        // allowed, and 2150, below, to the last.
        QCOMPARE(pickerStart(QDate(2019, 6, 1), QDate(2020, 1, 1), QDate(2100, 1, 1)), QDate(2020, 1, 1));
        QCOMPARE(pickerStart(QDate(2150, 6, 1), QDate(2020, 1, 1), QDate(2100, 1, 1)), QDate(2100, 1, 1));
    }

    void paymentBody_data()
    {
        // Holds JSON text, not a bare id: 1001 is parsed to a number and "1001" in quotes to a
        // string, and the body must pass on whichever type it was given.
        QTest::addColumn<QString>("studentId");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QList<qint64>>("ids");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("body");
        // Title, reference and note lose their outer blanks, and the ids keep the order given, 3
        // before 1.
        QTest::newRow("everything") << "1001" << " Fee Payment: Tuition " << " CHQ-1 " << QList<qint64>{3, 1} << " by father "
                                    << R"({"student_id":1001,"title":"Fee Payment: Tuition","amount":1500,"payment_mode":"BANK","reference_no":"CHQ-1","fee_item_ids":[3,1],"paid_at":"2025-01-10","note":"by father"})";
        // A blank reference, an empty id list and an empty note drop their keys, while a blank
        // title is replaced by "Fee Payment", so the title key is present either way.
        QTest::newRow("empty keys left out, a blank title") << R"("1001")" << "  " << "  " << QList<qint64>{} << ""
                                                            << R"({"student_id":"1001","title":"Fee Payment","amount":1500,"payment_mode":"BANK","paid_at":"2025-01-10"})";
    }
    void paymentBody()
    {
        QFETCH(QString, studentId);
        QFETCH(QString, title);
        QFETCH(QString, reference);
        QFETCH(QList<qint64>, ids);
        QFETCH(QString, note);
        QFETCH(QString, body);
        DeskPayment payment;
        payment.studentId = Json::parse(studentId.toStdString());
        payment.title = title;
        payment.amount = FeeAmount{1500, false};
        payment.mode = QStringLiteral("BANK");
        payment.reference = reference;
        payment.feeItemIds = ids;
        payment.paidAt = QDate(2025, 1, 10);
        payment.note = note;
        // Compared as text because key order and number format matter here: as JSON values, 1500
        // and 1500.0 would count as equal.
        QCOMPARE(QString::fromStdString(payment.body().dump()), body);
    }

    void dueBodies()
    {
        // A label of blanks becomes "Fee Due", and a whole amount is written without a fraction.
        QCOMPARE(QString::fromStdString(newDueBody(1001, QStringLiteral("  "), FeeAmount{1500, false}, QDate(2025, 2, 9)).dump()),
                 QStringLiteral(R"({"student_id":1001,"label":"Fee Due","amount":1500,"due_date":"2025-02-09"})"));
        // Read from "1500.0", the amount keeps its decimal flag and is written as 1500.0. An edit
        // sends no student_id.
        QCOMPARE(QString::fromStdString(editedDueBody(QStringLiteral(" Term 1 "), *parseFeeAmount(QStringLiteral("1500.0")), QDate(2025, 2, 9)).dump()),
                 QStringLiteral(R"({"label":"Term 1","amount":1500.0,"due_date":"2025-02-09"})"));
        QCOMPARE(keysOf(newDueBody(1, QStringLiteral("x"), FeeAmount{1, false}, QDate(2025, 1, 1))),
                 (QStringList{"student_id", "label", "amount", "due_date"}));
    }

    void deleteQuestions_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("question");
        QTest::newRow("a label") << R"({"label":"Term 1"})" << R"(Delete "Term 1" from this student?)";
        QTest::newRow("no label") << R"({"id":3})" << R"(Delete "Fee item" from this student?)";
        // A null label has to act like a missing one and not appear in the question as text.
        QTest::newRow("a null label") << R"({"label":null})" << R"(Delete "Fee item" from this student?)";
    }
    void deleteQuestions()
    {
        QFETCH(QString, item);
        QFETCH(QString, question);
        QCOMPARE(deleteQuestion(Json::parse(item.toStdString())), question);
    }
};

// No application object is created; nothing here needs widgets or an event loop.
QTEST_APPLESS_MAIN(StudentFeeDetailRulesTest)
#include "test_student_fee_detail_rules.moc"
