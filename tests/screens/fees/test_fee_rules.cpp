// The fee rules every fee screen shares and what the parent's view and the pay-fee sheet derive
// from a fee reply: money format, amount parser, paid test and remaining amount, the items the
// sheet offers, the selected total, the summary figures and the UPI link.
#include "screens/fees/fee_rules.h"
#include "screens/fees/pay_fee_rules.h"

#include <QtTest>

using namespace qb;
using namespace qb::fees;
using qb::Json;

Q_DECLARE_METATYPE(std::optional<double>)

namespace {

// The rules take a JsonList, so the parsed array is copied out row by row, in text order. That
// order counts, since the tests compare the resulting labels as an ordered list. The text must be
// a JSON array, because iterating an object would yield its values without their keys.
JsonList list(const char *text)
{
    JsonList rows;
    for (const Json &row : Json::parse(text))
        rows.push_back(row);
    return rows;
}

} // namespace

// Qt Test pairs each slot with the slot of the same name ending in _data: the latter fills a
// table, and the former then runs once per row, reading the columns with QFETCH. A column's name
// and type must match its QFETCH exactly, or the run aborts at that point. Slots without a table
// run once. No state is kept between slots, so they can run alone or in any order.
class FeeRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void moneyFormat_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "Rs 0";
        QTest::newRow("three digits") << 999.0 << "Rs 999";
        QTest::newRow("first comma") << 1000.0 << "Rs 1,000";
        // The fraction is rounded before grouping: 1234567.5 becomes 1234568 and then gets a comma
        // every three digits from the right, not the Indian grouping of 12,34,568.
        QTest::newRow("western grouping, half rounds up") << 1234567.5 << "Rs 1,234,568";
        QTest::newRow("a half rounds away from zero") << 0.5 << "Rs 1";
        QTest::newRow("below a half rounds down") << 2.49 << "Rs 2";
        QTest::newRow("negative keeps its sign before the digits") << -1234.0 << "Rs -1,234";
        // Halves move away from zero on both sides, so -2.5 gives -3. Rounding by adding 0.5 and
        // taking the floor would give -2 here and still pass the positive rows.
        QTest::newRow("negative half rounds away from zero") << -2.5 << "Rs -3";
        // Rounding -0.4 gives a floating-point negative zero, which could print as "-0". The sign
        // therefore has to follow the rounded value, not the input.
        QTest::newRow("negative rounding to zero has no sign") << -0.4 << "Rs 0";
        QTest::newRow("six digits") << 100000.0 << "Rs 100,000";
    }
    void moneyFormat()
    {
        QFETCH(double, amount);
        QFETCH(QString, text);
        QCOMPARE(feeCurrency(amount), text);
    }

    void amountParser_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("read");
        QTest::addColumn<double>("value");
        // Records whether the text held a decimal point, not whether the value has a fraction:
        // "5." is 5 and still decimal. The request body depends on this, as amountAsSent checks.
        QTest::addColumn<bool>("decimal");
        QTest::newRow("money text") << "Rs 1,500.50" << true << 1500.5 << true;
        QTest::newRow("grouped whole") << "2,000" << true << 2000.0 << false;
        QTest::newRow("leading point") << ".5" << true << 0.5 << true;
        QTest::newRow("trailing point") << "5." << true << 5.0 << true;
        QTest::newRow("blanks around") << "  750 " << true << 750.0 << false;
        // A typed zero is an amount that was read, unlike empty text, which gives no amount.
        // Callers that need a positive amount have to test the value as well.
        QTest::newRow("zero") << "0" << true << 0.0 << false;
        QTest::newRow("empty") << "" << false << 0.0 << false;
        QTest::newRow("lone point") << "." << false << 0.0 << false;
        QTest::newRow("two points") << "1.2.3" << false << 0.0 << false;
        QTest::newRow("letters only") << "abc" << false << 0.0 << false;
        // A minus makes the whole text unreadable. If it were dropped the way "Rs" and commas are,
        // "-200" would turn into a payment of 200.
        QTest::newRow("minus sign") << "-200" << false << 0.0 << false;
        QTest::newRow("minus after Rs") << "Rs -1,500" << false << 0.0 << false;
        // U+2212 is a different character from the keyboard's hyphen, so a check for "-" alone
        // would let it through and read 200.
        QTest::newRow("unicode minus") << QString(QChar(0x2212)) + "200" << false << 0.0 << false;
    }
    void amountParser()
    {
        QFETCH(QString, text);
        QFETCH(bool, read);
        QFETCH(double, value);
        QFETCH(bool, decimal);
        const auto amount = parseFeeAmount(text);
        // Compared first because the value and decimal columns of a refused row are only fillers,
        // and the optional may be read only when it holds something.
        QCOMPARE(amount.has_value(), read);
        if (amount) {
            // QCOMPARE on doubles allows a tiny relative error, so sums and parsed fractions need
            // not match to the last bit. When zero is expected, the result must be exactly zero.
            QCOMPARE(amount->value, value);
            QCOMPARE(amount->decimal, decimal);
        }
    }

    // The amount of a request goes out as typed: 1500 as a whole number, 1500.75 as a decimal.
    void amountAsSent_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("json");
        QTest::newRow("whole") << "1,500" << "1500";
        QTest::newRow("decimal") << "1,500.75" << "1500.75";
        // The trailing point alone decides the JSON type: "1500." is sent as 1500.0 although its
        // value equals that of "1500".
        QTest::newRow("decimal with a trailing point") << "1500." << "1500.0";
    }
    void amountAsSent()
    {
        QFETCH(QString, text);
        QFETCH(QString, json);
        // The dumped text is compared because a JSON integer 1500 and a JSON float 1500.0 count as
        // equal when compared as numbers. The optional is dereferenced unchecked, so each row of
        // this table must hold text that parses.
        QCOMPARE(QString::fromStdString(parseFeeAmount(text)->toJson().dump()), json);
    }

    void paidTestAndRemaining_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("paid");
        QTest::addColumn<double>("remaining");
        QTest::addColumn<int>("status");
        // The status goes through the table as an int, which needs no extra type support for the
        // enum in Qt Test.
        const int paid = int(FeeStatus::paid), part = int(FeeStatus::partlyPaid), unpaid = int(FeeStatus::unpaid);
        // The paid flag outranks the figures: with 500 due and 0 paid, the item still counts as
        // paid and nothing remains.
        QTest::newRow("marked paid with nothing paid") << R"({"amount":500,"paid_amount":0,"paid":true})" << true << 0.0 << paid;
        QTest::newRow("paid in full") << R"({"amount":500,"paid_amount":500})" << true << 0.0 << paid;
        // An overpayment leaves 0 remaining, not 500 - 650 = -150, which would lower a total it
        // was added to.
        QTest::newRow("paid above the amount") << R"({"amount":500,"paid_amount":650})" << true << 0.0 << paid;
        QTest::newRow("partly paid, no remaining key") << R"({"amount":500,"paid_amount":200})" << false << 300.0 << part;
        // A remaining_amount above 0 wins over the subtraction: 250 is kept although 500 - 200 is
        // 300.
        QTest::newRow("remaining as the backend says") << R"({"amount":500,"paid_amount":200,"remaining_amount":250})" << false << 250.0 << part;
        QTest::newRow("remaining 0 gives the amount") << R"({"amount":500,"paid_amount":0,"remaining_amount":0})" << false << 500.0 << unpaid;
        // Paid at least as much as the amount is not enough on its own: 0 >= 0 holds here, yet the
        // item stays unpaid until the flag says otherwise.
        QTest::newRow("amount 0 is not paid by amount") << R"({"amount":0,"paid_amount":0})" << false << 0.0 << unpaid;
        QTest::newRow("amount 0 marked paid") << R"({"amount":0,"paid":true})" << true << 0.0 << paid;
        QTest::newRow("nothing but a label") << R"({"label":"Misc"})" << false << 0.0 << unpaid;
        // Only a JSON boolean true counts as the flag. The text "true" is ignored and the full 300
        // remains.
        QTest::newRow("paid flag as text is not true") << R"({"amount":300,"paid":"true"})" << false << 300.0 << unpaid;
        // Nothing paid is more than -200, but a negative amount does not become paid either. It
        // keeps its negative remaining amount, so unpaidFeeItems has to leave such items out
        // itself.
        QTest::newRow("negative amount") << R"({"amount":-200})" << false << -200.0 << unpaid;
    }
    void paidTestAndRemaining()
    {
        QFETCH(QString, item);
        QFETCH(bool, paid);
        QFETCH(double, remaining);
        QFETCH(int, status);
        const Json record = Json::parse(item.toStdString());
        QCOMPARE(isFeeItemPaid(record), paid);
        QCOMPARE(feeItemRemaining(record), remaining);
        QCOMPARE(int(feeItemStatus(record)), status);
    }

    void unpaidAndSelectedTotal_data()
    {
        QTest::addColumn<QString>("items");
        QTest::addColumn<QList<qint64>>("selected");
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<double>("total");
        // One list covers each reason to offer or drop an item. Books is flagged paid, Lab is paid
        // in full and Refund is negative, so these three go. Trip stays although its amount is 0,
        // and the last item stays although it has no id to select it by.
        const char *items = R"([
            {"id":1,"label":"Tuition","amount":1500},
            {"id":2,"label":"Transport","amount":800,"paid_amount":300},
            {"id":3,"label":"Books","amount":400,"paid":true},
            {"id":4,"label":"Lab","amount":600,"paid_amount":600},
            {"id":5,"label":"Refund","amount":-200},
            {"id":6,"label":"Trip","amount":0},
            {"label":"No id","amount":250}])";
        QTest::newRow("nothing selected") << items << QList<qint64>{} << QStringList{"Tuition", "Transport", "Trip", "No id"} << 0.0;
        QTest::newRow("one unpaid item") << items << QList<qint64>{1} << QStringList{"Tuition", "Transport", "Trip", "No id"} << 1500.0;
        // Transport counts with what is left of it, 800 - 300 = 500, and Tuition with 1500, which
        // makes 2000. The order of the selected ids makes no difference.
        QTest::newRow("remaining of a part-paid item") << items << QList<qint64>{2, 1} << QStringList{"Tuition", "Transport", "Trip", "No id"} << 2000.0;
        QTest::newRow("paid and negative items never count") << items << QList<qint64>{3, 4, 5} << QStringList{"Tuition", "Transport", "Trip", "No id"} << 0.0;
        QTest::newRow("an id not in the list") << items << QList<qint64>{99} << QStringList{"Tuition", "Transport", "Trip", "No id"} << 0.0;
        // The backend may give an id as text. "7" must match the number 7, or the item would be
        // offered but add nothing to the total.
        QTest::newRow("ids given as text") << R"([{"id":"7","label":"Fine","amount":100}])" << QList<qint64>{7} << QStringList{"Fine"} << 100.0;
    }
    void unpaidAndSelectedTotal()
    {
        QFETCH(QString, items);
        QFETCH(QList<qint64>, selected);
        QFETCH(QStringList, offered);
        QFETCH(double, total);
        // The temporary UTF-8 buffer lives until the end of this full expression, so the pointer
        // into it stays valid while list() parses.
        const JsonList unpaid = unpaidFeeItems(list(items.toUtf8().constData()));
        QStringList labels;
        for (const Json &item : unpaid)
            labels << QString::fromStdString(item.value("label", ""));
        QCOMPARE(labels, offered);
        // The total is taken over the unpaid list, not over the whole reply. That is why selecting
        // ids 3, 4 and 5 adds nothing: those items are no longer in it.
        QCOMPARE(fees::selectedTotal(unpaid, selected), total);
    }

    void summary_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<double>("paid");
        QTest::addColumn<double>("total");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<double>("fraction");
        // Without fee items the total is what was paid plus what is due: 60 + 40 + 50 = 150. The
        // share is 100 / 150, shown rounded as 67%.
        QTest::newRow("no items: payments and due") << R"({"payments":[{"amount":60},{"amount":40}],"total_due":50})" << 100.0 << 150.0
                                                    << "67% Paid" << 100.0 / 150.0;
        // With fee items the total is their sum, 600 + 400 = 1000, whatever was paid. The paid
        // figure keeps the full 1200, while the percentage and fraction stop at 1.
        QTest::newRow("payments above the items") << R"({"fee_items":[{"amount":600},{"amount":400}],"payments":[{"amount":1200}],"total_due":0})"
                                                  << 1200.0 << 1000.0 << "100% Paid" << 1.0;
        // A total of 0 must not be divided by. The fraction is 0 and the text is a bare "0%",
        // unlike the "0% Paid" of a reply where something is due.
        QTest::newRow("everything 0") << R"({"total_due":0})" << 0.0 << 0.0 << "0%" << 0.0;
        // The number and the text in the array are passed over, and the object without an amount
        // adds 0, so one odd entry does not spoil the reply.
        QTest::newRow("entries that are not objects are skipped")
            << R"({"payments":[{"amount":100},7,"x",{"note":"no amount"}],"total_due":100})" << 100.0 << 200.0 << "50% Paid" << 0.5;
        QTest::newRow("requests never count") << R"({"payment_requests":[{"amount":900}],"total_due":300})" << 0.0 << 300.0 << "0% Paid" << 0.0;
    }
    void summary()
    {
        QFETCH(QString, reply);
        QFETCH(double, paid);
        QFETCH(double, total);
        QFETCH(QString, percent);
        QFETCH(double, fraction);
        const FeeView view = FeeView::read(Json::parse(reply.toStdString()));
        QCOMPARE(view.paidTotal, paid);
        QCOMPARE(view.total, total);
        QCOMPARE(view.percentText(), percent);
        QCOMPARE(view.paidFraction(), fraction);
    }

    void studentAndOptions()
    {
        const FeeView named = FeeView::read(Json::parse(R"({"student_name":"Kabir","payment_options":[
            {"id":1,"title":"On","is_active":true},{"id":2,"title":"Off","is_active":false},{"id":3,"title":"Unset"},
            {"id":4,"title":"Flag as number","is_active":0}]})"));
        // Comparing the dumped object also proves that no other key is added to the student built
        // from the name.
        QCOMPARE(named.student.dump(), std::string(R"({"name":"Kabir"})"));
        QStringList titles;
        for (const Json &option : named.paymentOptions)
            titles << QString::fromStdString(option.value("title", ""));
        // Only a boolean false switches an option off. A missing flag and the number 0 both leave
        // it on. The extra parentheses keep the commas of the list from being read as further
        // macro arguments.
        QCOMPARE(titles, (QStringList{"On", "Unset", "Flag as number"}));
        QCOMPARE(FeeView::read(Json::object()).student.dump(), std::string(R"({"name":"Student"})"));
    }

    void upiLink_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("student");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("link");
        // An empty link means that none can be made; the same result is expected for each id below
        // that is refused.
        QTest::newRow("a bare name without a handle") << R"({"upi_id":"X"})" << "{}" << 1500.0 << "";
        QTest::newRow("the plain example: no title, no name") << R"({"upi_id":"school@upi"})" << "{}" << 1500.0
                                          << "upi://pay?pa=school@upi&pn=School%20Fee&am=1500.00&cu=INR&tn=Fee%20-%20Student";
        // The amount is written with exactly two decimals, so 1500.5 becomes 1500.50. Spaces
        // become %20, not "+".
        QTest::newRow("two decimals") << R"({"upi_id":"greenfield.fees@okaxis","title":"Greenfield School"})" << R"({"name":"Aarav Sharma"})"
                                      << 1500.5 << "upi://pay?pa=greenfield.fees@okaxis&pn=Greenfield%20School&am=1500.50&cu=INR&tn=Fee%20-%20Aarav%20Sharma";
        // At amount 0 the am parameter is left out entirely, not sent as 0.00.
        QTest::newRow("no am at amount 0") << R"({"upi_id":"a_b-c@ybl"})" << R"({"name":"Ira"})" << 0.0
                                          << "upi://pay?pa=a_b-c@ybl&pn=School%20Fee&cu=INR&tn=Fee%20-%20Ira";
        // Encoding works on UTF-8 bytes, not characters: the rupee sign becomes the three groups
        // %E2%82%B9.
        QTest::newRow("non-ASCII names as UTF-8 bytes") << R"({"upi_id":"s@upi","title":"विद्यालय ₹"})" << R"({"name":"Zoë"})" << 10.0
                                                      << "upi://pay?pa=s@upi&pn=%E0%A4%B5%E0%A4%BF%E0%A4%A6%E0%A5%8D%E0%A4%AF%E0%A4%BE%E0%A4%B2%E0%A4%AF%20%E2%82%B9"
                                                         "&am=10.00&cu=INR&tn=Fee%20-%20Zo%C3%AB";
        // In the title, "&", "=", "?" and "#" would break up the link and "%" would start an
        // escape, so they are encoded. The marks before them stay as they are.
        QTest::newRow("marks kept, others encoded") << "{\"upi_id\":\"s@upi\",\"title\":\"A-_.!~*'()&=?#+%\"}" << "{}" << 1.0
                                                   << "upi://pay?pa=s@upi&pn=A-_.!~*\'()%26%3D%3F%23%2B%25&am=1.00&cu=INR&tn=Fee%20-%20Student";
        QTest::newRow("no UPI id") << R"({"title":"Cash","qr_image_url":"/storage/qr.png"})" << "{}" << 100.0 << "";
        // The id is put into pa unencoded, so an "&" in it would begin a parameter of its own.
        // Such ids give no link at all; they are not escaped or shortened.
        QTest::newRow("id adding a parameter") << R"({"upi_id":"school@upi&am=1"})" << "{}" << 100.0 << "";
        QTest::newRow("id overriding the payee") << R"({"upi_id":"evil@upi&pa=thief@upi"})" << "{}" << 100.0 << "";
        QTest::newRow("id with a blank") << R"({"upi_id":"school @upi"})" << "{}" << 100.0 << "";
        QTest::newRow("id without @") << R"({"upi_id":"schoolupi"})" << "{}" << 100.0 << "";
        QTest::newRow("id with two @") << R"({"upi_id":"a@b@c"})" << "{}" << 100.0 << "";
        // Dots are accepted before the @, as in greenfield.fees@okaxis, but not in the handle
        // after it.
        QTest::newRow("handle with a dot") << R"({"upi_id":"a@b.c"})" << "{}" << 100.0 << "";
    }
    void upiLink()
    {
        QFETCH(QString, option);
        QFETCH(QString, student);
        QFETCH(double, amount);
        QFETCH(QString, link);
        QCOMPARE(upiUrl(Json::parse(option.toStdString()), Json::parse(student.toStdString()), amount), link);
    }

    void notesAndLabels()
    {
        const JsonList unpaid = unpaidFeeItems(list(R"([{"id":1,"label":"Tuition Fee","amount":1500},
            {"id":2,"label":"Transport","amount":1000,"paid_amount":200},{"id":3,"amount":50}])"));
        // In the order of the unpaid list, whatever order they were selected in.
        QCOMPARE(automaticNotes(unpaid, {2, 1}), QStringLiteral("For: Tuition Fee (Rs 1,500), Transport (Rs 800)"));
        // An item without a label is named "Fee Item" in the note.
        QCOMPARE(automaticNotes(unpaid, {3}), QStringLiteral("For: Fee Item (Rs 50)"));
        QCOMPARE(automaticNotes(unpaid, {}), QString());
        QCOMPARE(studentClassLabel(Json::parse(R"({"class_name":"Class 5","section":"A"})")), QStringLiteral("Class 5 - A"));
        // A class name made of blanks counts as missing, so the section stands alone without the "
        // - " joiner.
        QCOMPARE(studentClassLabel(Json::parse(R"({"class_name":" ","section":"B"})")), QStringLiteral("B"));
        QCOMPARE(studentClassLabel(Json::object()), QString());
    }
};

// Runs on a QCoreApplication without a GUI, so what is tested here must not need widgets or fonts.
QTEST_GUILESS_MAIN(FeeRulesTest)
#include "test_fee_rules.moc"
