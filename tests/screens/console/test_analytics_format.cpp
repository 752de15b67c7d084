// The analytics screen's value rules: numbers of a reply, rupee amounts and their short axis
// form, role labels, reply lists, a progress row's fill and value text, the status colours of
// attendance and scores, and the cut axis labels.
#include "screens/console/analytics_format.h"
#include "screens/console/analytics_views.h"

#include <QtTest>

using namespace qb;
using namespace qb::analytics;

namespace {

// The text has to be well-formed JSON, because the parse result is dereferenced without a check; a
// typo in a data row would break the run instead of failing one comparison.
Json parsed(const char *text)
{
    return *parseJson(std::string_view(text));
}

} // namespace

// Qt Test runs each private slot as a test and pairs it with the slot of the same name plus _data:
// that one fills a table, and the test body then runs once per row, reading its columns with
// QFETCH. The column names and types in the two must agree. paletteWraps has no table and runs
// once.
class TestAnalyticsFormat : public QObject
{
    Q_OBJECT

private slots:
    void toNumber_data()
    {
        // The text is pasted unquoted into a JSON object, so a row that means a JSON string
        // carries its own escaped quotes: "42" is the number, "\"1500.75\"" a string.
        QTest::addColumn<QString>("value"); // JSON text
        QTest::addColumn<double>("number");
        QTest::newRow("none") << "null" << 0.0;
        QTest::newRow("integer") << "42" << 42.0;
        QTest::newRow("real") << "12.5" << 12.5;
        QTest::newRow("numeric text") << "\"1500.75\"" << 1500.75;
        QTest::newRow("padded text") << "\" 80 \"" << 80.0;
        QTest::newRow("text that is not a number") << "\"twelve\"" << 0.0;
        QTest::newRow("text that is not finite") << "\"nan\"" << 0.0;
        QTest::newRow("flag") << "true" << 0.0;
        QTest::newRow("object") << "{\"a\":1}" << 0.0;
    }
    void toNumber()
    {
        QFETCH(QString, value);
        QFETCH(double, number);
        const Json holder = parsed(qPrintable(QStringLiteral("{\"v\":%1}").arg(value)));
        // QCOMPARE allows doubles a small relative error, which shrinks to nothing at zero: the
        // rows that expect 0.0 need exactly zero.
        QCOMPARE(toNum(holder, "v"), number);
        // A missing key must count the same as a null value.
        QCOMPARE(toNum(holder, "absent"), 0.0);
    }

    void currency_data()
    {
        QTest::addColumn<QString>("value"); // JSON text
        QTest::addColumn<QString>("shown");
        // Indian grouping: the last three digits form one group and those before them go in pairs,
        // so 1234567 becomes 12,34,567.
        QTest::newRow("lakhs, rounded down") << "1234567.4" << "₹12,34,567";
        // Rounding comes before grouping: 999.5 becomes 1000, which then needs its comma.
        QTest::newRow("a half rounds up") << "999.5" << "₹1,000";
        // Adding a half and flooring would give -2 here, as would rounding halves to even. The
        // minus sign stands after the rupee sign.
        QTest::newRow("a negative half rounds away from zero") << "-2.5" << "₹-3";
        QTest::newRow("negative") << "-1500" << "₹-1,500";
        QTest::newRow("none") << "null" << "₹0";
        QTest::newRow("numeric text") << "\"1500.75\"" << "₹1,501";
        QTest::newRow("crores") << "12345678" << "₹1,23,45,678";
        QTest::newRow("three digits stay one group") << "999" << "₹999";
        QTest::newRow("four digits") << "1000" << "₹1,000";
        QTest::newRow("text that is not a number") << "\"n/a\"" << "₹0";
        // The amount has 21 digits, while a signed 64-bit integer ends near 9.2e18, so a cast to
        // one on the way would spoil it.
        QTest::newRow("beyond 64-bit integers") << "1e20" << "₹10,00,00,00,00,00,00,00,00,000";
    }
    void currency()
    {
        QFETCH(QString, value);
        QFETCH(QString, shown);
        const Json holder = parsed(qPrintable(QStringLiteral("{\"v\":%1}").arg(value)));
        QCOMPARE(formatCurrency(json::find(holder, "v")), shown);
    }

    void shortForm_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("crore") << 25'000'000.0 << "₹2.5Cr";
        QTest::newRow("exactly a crore") << 10'000'000.0 << "₹1.0Cr";
        // The unit is chosen from the unrounded value: 9,999,999 is below a crore, so it is
        // divided by 100,000 and 99.99999 is printed as 100.0L, not 1.0Cr.
        QTest::newRow("just under a crore") << 9'999'999.0 << "₹100.0L";
        QTest::newRow("exactly a lakh") << 100'000.0 << "₹1.0L";
        QTest::newRow("just under a lakh") << 99'999.0 << "₹100.0K";
        QTest::newRow("sixty thousand") << 60'000.0 << "₹60.0K";
        QTest::newRow("exactly a thousand") << 1'000.0 << "₹1.0K";
        // Below a thousand the fraction is dropped, not rounded, unlike in formatCurrency, where
        // 999.5 gives ₹1,000.
        QTest::newRow("under a thousand, cut") << 999.9 << "₹999";
        QTest::newRow("zero") << 0.0 << "₹0";
    }
    void shortForm()
    {
        QFETCH(double, value);
        QFETCH(QString, shown);
        QCOMPARE(shortCurrency(value), shown);
    }

    void roles_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("shown");
        QTest::newRow("teacher") << "teacher" << "Teacher";
        QTest::newRow("office executive") << "office_executive" << "Office Executive";
        // This label cannot be derived from the word: capitalising its parts would give only
        // "Hostel Staff".
        QTest::newRow("hostel staff") << "hostel_staff" << "Hostel Staff / Maintenance";
        QTest::newRow("security guard") << "security_guard" << "Security Guard";
        QTest::newRow("empty") << "" << "Staff";
        QTest::newRow("unknown word") << "lab_assistant" << "Lab Assistant";
        QTest::newRow("another unknown word") << "library_staff" << "Library Staff";
        QTest::newRow("upper case is not matched") << "TEACHER" << "TEACHER";
        // Splitting at the underscores gives "", "x", "", "y"; the empty parts are still joined
        // with spaces, hence the leading space and the double one.
        QTest::newRow("empty parts stay empty") << "_x__y" << " X  Y";
        QTest::newRow("the rest of a part is kept") << "vice_PRINCIPAL" << "Vice PRINCIPAL";
    }
    void roles()
    {
        QFETCH(QString, role);
        QFETCH(QString, shown);
        QCOMPARE(formatRole(role), shown);
    }

    void listsAndLargest_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("rows");
        QTest::addColumn<double>("largest");
        // With no entries the largest is 1.0 rather than 0, so it can still serve as the divisor
        // of a bar's fill.
        QTest::newRow("no list") << "null" << 0 << 1.0;
        QTest::newRow("an object is no list") << "{\"total\":5}" << 0 << 1.0;
        QTest::newRow("empty list") << "[]" << 0 << 1.0;
        QTest::newRow("totals as numbers and texts") << "[{\"total\":400},{\"total\":\"1200.5\"},{\"total\":90}]" << 3 << 1200.5;
        QTest::newRow("entries that are not objects are skipped") << "[{\"total\":7},3,\"x\",null,[1]]" << 1 << 7.0;
        // The 1.0 is not a lower limit: a list with entries returns its real maximum, even a
        // negative one.
        QTest::newRow("all below zero") << "[{\"total\":-5},{\"total\":-2}]" << 2 << -2.0;
    }
    void listsAndLargest()
    {
        QFETCH(QString, value);
        QFETCH(int, rows);
        QFETCH(double, largest);
        const Json holder = parsed(qPrintable(QStringLiteral("{\"v\":%1}").arg(value)));
        const JsonList list = toListMap(json::find(holder, "v"));
        QCOMPARE(int(list.size()), rows);
        QCOMPARE(maxOfKey(list), largest);
    }

    void progressRow_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("max");
        QTest::addColumn<QString>("suffix"); // "-" for none
        QTest::addColumn<double>("fraction");
        QTest::addColumn<QString>("text");
        // The fill is value / max, and a max of 0 must give 0 instead of a division by zero. The
        // text still shows the real value.
        QTest::newRow("max 0: an empty bar") << 50.0 << 0.0 << "%" << 0.0 << "50.0%";
        QTest::newRow("max below 0") << 50.0 << -10.0 << "-" << 0.0 << "₹50";
        // Only the fill is limited to 0..1; 150 of 100 fills the bar but reads 150.0%.
        QTest::newRow("above max: a full bar") << 150.0 << 100.0 << "%" << 1.0 << "150.0%";
        QTest::newRow("below zero: an empty bar") << -20.0 << 100.0 << "%" << 0.0 << "-20.0%";
        // The fill uses the unrounded value, 82.46 / 100 = 0.8246, while the text rounds to one
        // decimal.
        QTest::newRow("part, with a suffix") << 82.46 << 100.0 << "%" << 0.8246 << "82.5%";
        QTest::newRow("part, as currency") << 30000.0 << 120000.0 << "-" << 0.25 << "₹30,000";
    }
    void progressRow()
    {
        QFETCH(double, value);
        QFETCH(double, max);
        QFETCH(QString, suffix);
        QFETCH(double, fraction);
        QFETCH(QString, text);
        // The column holds plain strings, so "-" stands in for a missing suffix; without one the
        // row prints its value as currency.
        const std::optional<QString> given = suffix == QLatin1String("-") ? std::nullopt : std::optional<QString>(suffix);
        ProgressRow row(QStringLiteral("Class 5 - A"), value, max, QColor(Qt::green), given);
        // An absolute tolerance also works for the rows that expect 0, where a relative one would
        // allow no error.
        QVERIFY(qAbs(row.fraction() - fraction) < 1e-9);
        QCOMPARE(row.valueText(), text);
    }

    // The limits are exclusive: attendance is green above 80 and amber above 60, a score green
    // above 70 and amber above 50. A value exactly on a limit takes the lower colour.
    void statusColours_data()
    {
        QTest::addColumn<bool>("attendance"); // else a score
        QTest::addColumn<double>("value");
        QTest::addColumn<QRgb>("colour");
        QTest::newRow("attendance 80.1: green") << true << 80.1 << kGreen;
        QTest::newRow("attendance 80: amber") << true << 80.0 << kAmber;
        QTest::newRow("attendance 60.1: amber") << true << 60.1 << kAmber;
        QTest::newRow("attendance 60: red") << true << 60.0 << kRed;
        QTest::newRow("attendance 0: red") << true << 0.0 << kRed;
        QTest::newRow("score 70.1: green") << false << 70.1 << kGreen;
        QTest::newRow("score 70: amber") << false << 70.0 << kAmber;
        QTest::newRow("score 50.1: amber") << false << 50.1 << kAmber;
        QTest::newRow("score 50: red") << false << 50.0 << kRed;
    }
    void statusColours()
    {
        QFETCH(bool, attendance);
        QFETCH(double, value);
        QFETCH(QRgb, colour);
        QCOMPARE((attendance ? attendanceColor(value) : scoreColor(value)).rgba(), colour);
    }

    void axisCuts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("chars");
        QTest::addColumn<QString>("label");
        QTest::newRow("a month name") << "January 2025" << 3 << "Jan";
        QTest::newRow("a short month stays") << "Mar" << 3 << "Mar";
        QTest::newRow("a class name") << "Science Stream" << 6 << "Scienc";
        // The cut counts characters only: the space left at the end is kept and no ellipsis is
        // added.
        QTest::newRow("a class name of seven") << "Grade 5" << 6 << "Grade ";
        QTest::newRow("a class name of six stays") << "Grade5" << 6 << "Grade5";
        QTest::newRow("empty") << "" << 3 << "";
    }
    void axisCuts()
    {
        QFETCH(QString, text);
        QFETCH(int, chars);
        QFETCH(QString, label);
        QCOMPARE(cutLabel(text, chars), label);
    }

    // The palette has eight colours and repeats: index 8 gives colour 0 again and 9 gives colour
    // 1. The first and last are pinned by value.
    void paletteWraps()
    {
        QCOMPARE(paletteColor(0).rgba(), 0xFF6366F1u);
        QCOMPARE(paletteColor(7).rgba(), 0xFF14B8A6u);
        QCOMPARE(paletteColor(8), paletteColor(0));
        QCOMPARE(paletteColor(9), paletteColor(1));
    }
};

// ProgressRow is a widget and needs a QApplication, which this macro creates when Qt Widgets is in
// use.
QTEST_MAIN(TestAnalyticsFormat)
#include "test_analytics_format.moc"
