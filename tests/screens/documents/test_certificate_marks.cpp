// The result kind's arithmetic: reading mark texts, sums, percentages, grade bands at their
// bounds, the order of the result-word rules, the percentile (clamping, halves, the fixed
// suffix, the "-" cases, non-finite inputs) and the number formats.
#include "screens/documents/certificate_marks.h"
#include "support/environment.h"

#include <limits>

using namespace qb::documents;

// QFETCH and addColumn carry cell values through Qt's meta-type system, so the list type is
// declared to it here, at global scope and ahead of the first use. The Rows alias below names the
// same type and is covered by this declaration.
Q_DECLARE_METATYPE(QList<qb::documents::MarkRow>)

namespace {

using Rows = QList<MarkRow>;

// Takes the maximum before the obtained marks and puts the subject last so that it can be
// defaulted, while MarkRow is filled subject first. All three are strings, so a swapped pair would
// still compile and only show up as wrong percentages.
MarkRow row(const QString &max, const QString &obtained, const QString &subject = QStringLiteral("English"))
{
    return {subject, max, obtained};
}

} // namespace

// Qt Test finds the private slots by name and runs each test once per row of the slot with the
// same name plus _data. Column names and types in a _data slot must therefore match the QFETCH
// lines of its partner, or the test aborts at run time.
class TestCertificateMarks : public QObject
{
    Q_OBJECT

private slots:
    void reading_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("blank") << "" << 0.0;
        QTest::newRow("spaces only") << "   " << 0.0;
        QTest::newRow("trimmed") << "  92 " << 92.0;
        QTest::newRow("decimal") << "92.5" << 92.5;
        QTest::newRow("leading point") << ".5" << 0.5;
        QTest::newRow("trailing point") << "5." << 5.0;
        QTest::newRow("letters") << "abc" << 0.0;
        // The text has to parse as a whole: a valid start such as 12 is not kept, and the reading
        // falls back to 0.
        QTest::newRow("number then letters") << "12abc" << 0.0;
        QTest::newRow("exponent") << "1e2" << 100.0;
        QTest::newRow("signed exponent") << "2.5E-1" << 0.25;
        QTest::newRow("minus sign") << "-5" << -5.0;
        QTest::newRow("plus sign") << "+7" << 7.0;
        QTest::newRow("comma is not a point") << "9,5" << 0.0;
        QTest::newRow("infinity") << "Infinity" << std::numeric_limits<double>::infinity();
        QTest::newRow("negative infinity") << "-Infinity" << -std::numeric_limits<double>::infinity();
    }
    void reading()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(readMark(text), value);
    }

    // Unlike other letters, NaN does not fall back to 0 but comes through as a NaN, which is why
    // the percentile rows further down have to cover it.
    void notANumberReads()
    {
        QVERIFY(std::isnan(readMark(QStringLiteral("NaN"))));
    }

    void rowPercentages_data()
    {
        QTest::addColumn<QString>("max");
        QTest::addColumn<QString>("obtained");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<QString>("grade");
        QTest::newRow("full marks") << "100" << "100" << "100.0%" << "A+";
        QTest::newRow("above the maximum is limited") << "100" << "120" << "100.0%" << "A+";
        QTest::newRow("negative marks are limited") << "100" << "-10" << "0.0%" << "F";
        QTest::newRow("blank marks") << "100" << "" << "0.0%" << "F";
        QTest::newRow("max 0") << "0" << "40" << "0.0%" << "F";
        // An unreadable maximum reads as 0, so this ends up in the same case as the row above: 0%
        // instead of a division by zero.
        QTest::newRow("max letters") << "abc" << "40" << "0.0%" << "F";
        // The grade comes from the unrounded 32.99, which is below 33, while the text is rounded
        // to one decimal.
        QTest::newRow("32.99 shows 33.0 but grades F") << "100" << "32.99" << "33.0%" << "F";
        QTest::newRow("33 is E") << "100" << "33" << "33.0%" << "E";
        QTest::newRow("fractions of a 50") << "50" << "46" << "92.0%" << "A+";
    }
    void rowPercentages()
    {
        QFETCH(QString, max);
        QFETCH(QString, obtained);
        QFETCH(QString, percent);
        QFETCH(QString, grade);
        const MarkRow r = row(max, obtained);
        QCOMPARE(rowPercentText(rowPercentage(r)), percent);
        QCOMPARE(gradeFor(rowPercentage(r)), grade);
    }

    void gradeBands_data()
    {
        QTest::addColumn<double>("percentage");
        QTest::addColumn<QString>("grade");
        const std::pair<double, const char *> bounds[] = {{90, "A+"}, {80, "A"}, {70, "B+"}, {60, "B"},
                                                           {50, "C"},  {40, "D"}, {33, "E"}};
        // Runs parallel to bounds: entry i is the grade of the band directly beneath bounds[i], so
        // 90 gives A+ and the value just under it gives A. A new band needs an entry in both
        // arrays at the same position.
        const char *below[] = {"A", "B+", "B", "C", "D", "E", "F"};
        int i = 0;
        for (const auto &[bound, grade] : bounds) {
            QTest::addRow("%g", bound) << bound << grade;
            // nextafter towards 0 yields the largest double below the bound, so any rounding
            // before the grade is chosen would make this row fail.
            QTest::addRow("just under %g", bound) << std::nextafter(bound, 0.0) << below[i++];
        }
        QTest::newRow("above 100") << 120.0 << "A+";
        QTest::newRow("negative") << -5.0 << "F";
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "F";
    }
    void gradeBands()
    {
        QFETCH(double, percentage);
        QFETCH(QString, grade);
        QCOMPARE(gradeFor(percentage), grade);
    }

    void overall_data()
    {
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<QString>("totals");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<QString>("grade");
        QTest::addColumn<QString>("result");
        // No row has a maximum filled in, which gives Pending, yet the 5 obtained still enters the
        // sum. With a total maximum of 0 the percentage is 0 and not a division by zero.
        QTest::newRow("only blank maxima")
            << Rows{row("", ""), row(" ", "5")} << "5.0 / 0.0" << "0.00%" << "F" << "Pending";
        // Maxima that are filled in are enough to leave Pending, even when no marks have been
        // entered.
        QTest::newRow("default subjects, no marks")
            << defaultMarkRows() << "0.0 / 500.0" << "0.00%" << "F" << "Needs Improvement";
        // 226 of 300 is 75.33%, a B+, but the last subject stands at 32%, under the pass bound of
        // 33, and that alone settles the result word.
        QTest::newRow("one weak subject decides")
            << Rows{row("100", "95"), row("100", "99"), row("100", "32")} << "226.0 / 300.0" << "75.33%" << "B+"
            << "Needs Improvement";
        // Differs from the single-row percentage, where the same 120 of 100 is cut to 100.0%.
        QTest::newRow("above the maximum is not limited overall")
            << Rows{row("100", "120")} << "120.0 / 100.0" << "120.00%" << "A+" << "Pass";
        // The first row has no percentage to judge, so it is passed over and the other row's 40%
        // decides.
        QTest::newRow("a max of 0 never needs improvement")
            << Rows{row("0", "0"), row("100", "40")} << "40.0 / 100.0" << "40.00%" << "D" << "Pass";
        QTest::newRow("blank subject counts in the sums")
            << Rows{row("100", "90"), row("50", "50", QString())} << "140.0 / 150.0" << "93.33%" << "A+" << "Pass";
        QTest::newRow("exactly 33") << Rows{row("100", "33")} << "33.0 / 100.0" << "33.00%" << "E" << "Pass";
        // The sum of 0.1 and 0.2 as doubles is 0.30000000000000004, and the totals print it
        // without rounding; whole sums still get a ".0".
        QTest::newRow("fractions keep their tails")
            << Rows{row("1", "0.1"), row("1", "0.2")} << "0.30000000000000004 / 2.0" << "15.00%" << "F"
            << "Needs Improvement";
        QTest::newRow("half marks") << Rows{row("500", "452.5")} << "452.5 / 500.0" << "90.50%" << "A+" << "Pass";
        QTest::newRow("negative overall") << Rows{row("100", "-50")} << "-50.0 / 100.0" << "-50.00%" << "F"
                                          << "Needs Improvement";
    }
    void overall()
    {
        QFETCH(Rows, rows);
        QFETCH(QString, totals);
        QFETCH(QString, percent);
        QFETCH(QString, grade);
        QFETCH(QString, result);
        QCOMPARE(totalsText(rows), totals);
        QCOMPARE(overallPercentText(overallPercentage(rows)), percent);
        QCOMPARE(gradeFor(overallPercentage(rows)), grade);
        QCOMPARE(resultStatus(rows), result);
    }

    // The expected values follow overall percentage / class average * 50, so a student exactly at
    // the average lands on 50. For 75% against 60 that is 62.5, shown as 63.
    void percentile_data()
    {
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<QString>("average");
        QTest::addColumn<QString>("percentile");
        QTest::newRow("62.5 rounds up") << Rows{row("100", "75")} << "60" << "63th";
        QTest::newRow("at the average") << Rows{row("100", "60")} << "60" << "50th";
        QTest::newRow("limited to 99") << Rows{row("100", "90")} << "10" << "99th";
        QTest::newRow("raised to 1") << Rows{row("100", "1")} << "90" << "1th";
        QTest::newRow("the suffix is fixed") << Rows{row("100", "44")} << "100" << "22th";
        QTest::newRow("average trimmed") << Rows{row("100", "75")} << " 60 " << "63th";
        QTest::newRow("average letters") << Rows{row("100", "75")} << "abc" << "-";
        QTest::newRow("average blank") << Rows{row("100", "75")} << "" << "-";
        QTest::newRow("average 0") << Rows{row("100", "75")} << "0" << "-";
        QTest::newRow("average negative") << Rows{row("100", "75")} << "-5" << "-";
        QTest::newRow("overall 0") << Rows{row("100", "")} << "60" << "-";
        // Dividing by an infinite average would give 0, which the lower limit would turn into a
        // plausible 1th, so the dash has to come from a separate check.
        QTest::newRow("average infinite") << Rows{row("100", "75")} << "Infinity" << "-";
        QTest::newRow("average not a number") << Rows{row("100", "75")} << "NaN" << "-";
        // Here the overall percentage is infinite and the upper limit would otherwise report 99th.
        QTest::newRow("marks infinite") << Rows{row("100", "Infinity")} << "60" << "-";
        QTest::newRow("maximum infinite") << Rows{row("Infinity", "75")} << "60" << "-";
        QTest::newRow("marks not a number") << Rows{row("100", "NaN")} << "60" << "-";
    }
    void percentile()
    {
        QFETCH(Rows, rows);
        QFETCH(QString, average);
        QFETCH(QString, percentile);
        QCOMPARE(studentPercentile(rows, average), percentile);
    }

    // Whole values lose their decimals here, so 100 prints as "100", whereas the totals text
    // prints "100.0".
    void numberFormat_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 100.0 << "100";
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("one decimal") << 92.5 << "92.5";
        QTest::newRow("rounded to one decimal") << 92.46 << "92.5";
        QTest::newRow("negative whole") << -5.0 << "-5";
        // The digits are the exact value of the double nearest to 1e30. A whole-number path that
        // went through a 64-bit integer would overflow on it.
        QTest::newRow("beyond any integer type") << 1e30 << "1000000000000000019884624838656";
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "-";
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "-";
    }
    void numberFormat()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(formatMarkNumber(value), text);
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so the generated moc
// code has to be included below, after the full class definition.
QB_TEST_MAIN(TestCertificateMarks)
#include "test_certificate_marks.moc"
