// The rules of the results screens as tables: class-test rows brought into the exam-result
// shape, percentages, averages and grades, the date of a record, grouping by class and by
// student, class rows, the number texts, and the shown date with its paging.
#include "core/day_text.h"
#include "core/number_text.h"
#include "screens/academics/results_records.h"

#include <QtTest>

#include <algorithm>
#include <ctime>

using namespace qb;
using namespace qb::results;
using qb::Json;

// Registers the JSON types so that they can be table columns and be read back with QFETCH. The
// macro specialises a Qt template, so it stands at global scope, outside any namespace, and before
// the first use as a column type.
Q_DECLARE_METATYPE(qb::Json)
Q_DECLARE_METATYPE(qb::JsonList)

namespace {

// Takes a plain C string, since these tables hold parsed values and not text. Malformed JSON
// throws while the data slot builds its rows.
Json parse(const char *text)
{
    return Json::parse(text);
}

// Copies each element into the list in document order. That order counts later: the grouping,
// paging and sorting tests rely on records standing as written.
JsonList parseList(const char *text)
{
    JsonList list;
    for (const Json &entry : Json::parse(text))
        list.push_back(entry);
    return list;
}

// Picks out the group keys in the order of the groups, so comparing the result checks both which
// groups exist and which came first.
QList<qint64> keysOf(const Groups &groups)
{
    QList<qint64> keys;
    for (const auto &g : groups)
        keys << g.first;
    return keys;
}

} // namespace

// Follows a record through the rules of the results screens: a class-test row is normalised, its
// percentage worked out, graded and coloured, its date read, and the record then grouped, sorted
// or paged by day. Most tests are tables, a _data slot filling the rows and the slot of the same
// name running once for each. The rest check a single chain or a state that changes step by step,
// as the date selection does.
class ResultsRecordsTest : public QObject
{
    Q_OBJECT

private slots:
    void numberTexts_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals"); // -1: the plain form
        QTest::addColumn<QString>("text");
        // 62.25 is held exactly in binary, so this is a true tie. Rounding half to even would give
        // 62.2; the expected text rounds away from zero.
        QTest::newRow("exact half up") << 62.25 << 1 << "62.3";
        QTest::newRow("exact half, no decimals") << 44.5 << 0 << "45";
        // Ties below zero also move away from zero, to -3 and not to -2.
        QTest::newRow("exact half below zero") << -2.5 << 0 << "-3";
        QTest::newRow("84.25") << 84.25 << 1 << "84.3";
        // The value must be rounded once, from what is stored. Rounding it first to 0.15 and then
        // to one decimal would wrongly give 0.2.
        QTest::newRow("just under a half stays down") << 0.1499999999999999 << 1 << "0.1";
        // The nearest double to 76.45 lies slightly above it, so this is no tie and rounds up.
        QTest::newRow("76.45 as stored rounds up") << 76.45 << 1 << "76.5";
        // Rounding 99.96 to one decimal carries through both nines and adds a digit in front.
        QTest::newRow("carry into the whole part") << 99.96 << 1 << "100.0";
        QTest::newRow("whole number") << 90.0 << 1 << "90.0";
        // A value that rounds to zero loses its sign, so no "-0.0" is shown.
        QTest::newRow("tiny negative is zero") << -0.01 << 1 << "0.0";
        // Not-a-number is shown as zero, so the text stays a number.
        QTest::newRow("not a number") << std::nan("") << 1 << "0.0";
        QTest::newRow("plain whole") << 45.0 << -1 << "45.0";
        QTest::newRow("plain half") << 45.5 << -1 << "45.5";
        QTest::newRow("plain shortest") << 0.1 << -1 << "0.1";
        // The plain form writes out all digits instead of switching to an exponent, and keeps one
        // decimal even for whole numbers.
        QTest::newRow("plain large") << 1e21 << -1 << "1000000000000000000000.0";
        QTest::newRow("plain zero") << 0.0 << -1 << "0.0";
        QTest::newRow("plain negative") << -3.25 << -1 << "-3.25";
    }
    void numberTexts()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        // The sign of the decimals column picks the function: -1 goes to plainDecimal, 0 or more
        // to fixedDecimals.
        QCOMPARE(decimals < 0 ? plainDecimal(value) : fixedDecimals(value, decimals), text);
    }

    void numValue_data()
    {
        QTest::addColumn<Json>("value");
        QTest::addColumn<double>("number");
        QTest::newRow("integer") << Json(18) << 18.0;
        QTest::newRow("decimal") << Json(18.5) << 18.5;
        QTest::newRow("text with blanks") << Json(" 18.5 ") << 18.5;
        QTest::newRow("text not a number") << Json("abc") << 0.0;
        QTest::newRow("null") << Json(nullptr) << 0.0;
        // A boolean is not counted as 1; it ends at 0 like any text that is no number.
        QTest::newRow("true reads as text") << Json(true) << 0.0;
        // Many number parsers accept "inf". It has to give 0 here, since an infinite mark would
        // spoil every sum and average it enters.
        QTest::newRow("infinity text") << Json("inf") << 0.0;
    }
    void numValue()
    {
        QFETCH(Json, value);
        QFETCH(double, number);
        // Called with its namespace because this slot has the same name and would be found first.
        // The function takes a pointer, here to the local copy made by QFETCH.
        QCOMPARE(results::numValue(&value), number);
    }

    void normalizeClassTest_data()
    {
        QTest::addColumn<Json>("row");
        QTest::addColumn<Json>("expected"); // the keys to check in the normalised record
        // The flat marks of a class test become a results list with a single entry, the shape
        // examPercentage reads, and the texts "18" and "20" become numbers.
        QTest::newRow("marks as texts") << parse(R"({"marks_obtained":"18","max_marks":"20","subject":"Maths","test_date":"2025-03-05"})")
                                        << parse(R"({"published_at":"2025-03-05","results":[{"subject":"Maths","marks":18.0,"total_marks":20.0}]})");
        // "absent" and the missing maximum both become 0, so the record is kept. With a total of 0
        // it has no percentage later on.
        QTest::newRow("unreadable marks, no maximum")
            << parse(R"({"marks_obtained":"absent","subject":"Maths"})")
            << parse(R"({"published_at":null,"results":[{"subject":"Maths","marks":0.0,"total_marks":0.0}]})");
        // A class test's own published_at is not used: test_date takes its place, then created_at,
        // and with neither the key is set to null, as the next rows show.
        QTest::newRow("test_date replaces published_at")
            << parse(R"({"published_at":"2024-01-01","test_date":"2025-03-05","created_at":"2025-03-01"})")
            << parse(R"({"published_at":"2025-03-05"})");
        QTest::newRow("created_at when no test_date") << parse(R"({"published_at":"2024-01-01","test_date":null,"created_at":"2025-03-01"})")
                                                      << parse(R"({"published_at":"2025-03-01"})");
        QTest::newRow("neither date: null") << parse(R"({"published_at":"2024-01-01"})") << parse(R"({"published_at":null})");
        QTest::newRow("no subject: Class Test") << parse(R"({"marks_obtained":7,"max_marks":10})")
                                                << parse(R"({"results":[{"subject":"Class Test","marks":7.0,"total_marks":10.0}]})");
        QTest::newRow("name for student_name") << parse(R"({"name":"Aarav","class_names":"5 - A"})")
                                               << parse(R"({"student_name":"Aarav","class_name":"5 - A"})");
        // The exam-result keys win when both spellings are present; name and class_names only fill
        // a gap.
        QTest::newRow("student_name wins") << parse(R"({"name":"X","student_name":"Aarav","class_name":"6","class_names":"7"})")
                                           << parse(R"({"student_name":"Aarav","class_name":"6"})");
        // Ids pass through untouched: "12" stays a text here, and the grouping later treats it
        // like the number 12.
        QTest::newRow("other keys kept") << parse(R"({"id":4,"student_id":"12","class_id":3})")
                                         << parse(R"({"id":4,"student_id":"12","class_id":3})");
    }
    void normalizeClassTest()
    {
        QFETCH(Json, row);
        QFETCH(Json, expected);
        // A copy taken before the call, to show that normalising works on a record of its own and
        // leaves the caller's row alone.
        const Json before = row;
        const Json record = normalizeClassTestResult(row);
        QCOMPARE(row, before); // the backend row stays as it came
        // Walks the expected keys only, so a row need not list the whole record. The contains
        // check must come first, as reading a missing key of a const JSON object is undefined.
        // JSON numbers compare by value, so an integer and an equal decimal pass alike.
        for (const auto &[key, value] : expected.items())
            QVERIFY2(record.contains(key) && record[key] == value,
                     qPrintable(QString::fromStdString(key + ": " + record.value(key, Json()).dump())));
    }

    void normalizedPercentage()
    {
        // Runs the chain from the raw row to the grade: the texts become 18 and 20, 18 × 100 ÷ 20
        // gives 90, and 90 is the lowest percentage expected to earn an A+.
        const Json record = normalizeClassTestResult(parse(R"({"marks_obtained":"18","max_marks":"20"})"));
        QCOMPARE(examPercentage(record), std::optional<double>(90.0));
        QCOMPARE(gradeFor(*examPercentage(record)), QStringLiteral("A+"));
    }

    void percentages_data()
    {
        QTest::addColumn<Json>("record");
        QTest::addColumn<bool>("has");
        QTest::addColumn<double>("percent");
        // Marks and totals are summed before dividing: 92 of 100 gives 92.
        QTest::newRow("two subjects") << parse(R"({"results":[{"marks":45,"total_marks":50},{"marks":47,"total_marks":50}]})") << true << 92.0;
        QTest::newRow("no results") << parse(R"({"title":"Mid-term"})") << false << 0.0;
        QTest::newRow("results not a list") << parse(R"({"results":"45/50"})") << false << 0.0;
        // Without a total there is nothing to divide by, so the answer is no percentage at all.
        // That differs from 0 percent, which would pull an average down.
        QTest::newRow("zero totals") << parse(R"({"results":[{"marks":0,"total_marks":0}]})") << false << 0.0;
        QTest::newRow("entries that are not maps skipped") << parse(R"({"results":[3,{"marks":9,"total_marks":10}]})") << true << 90.0;
        // Missing or null values count as 0 on either side: (0 + 10) × 100 ÷ (40 + 0) gives 25.
        QTest::newRow("missing marks count 0") << parse(R"({"results":[{"total_marks":40},{"marks":10,"total_marks":null}]})") << true << 25.0;
        // (M × 100) ÷ T: 0.7 × 100 ÷ 1 is 70 exactly, while 0.7 ÷ 1 × 100 is 70.00000000000001.
        QTest::newRow("multiplied first") << parse(R"({"results":[{"marks":0.7,"total_marks":1}]})") << true << 70.0;
    }
    void percentages()
    {
        QFETCH(Json, record);
        QFETCH(bool, has);
        QFETCH(double, percent);
        const auto p = examPercentage(record);
        QCOMPARE(p.has_value(), has);
        // The percent column is only a filler in rows without a percentage, and reading an empty
        // optional would be undefined.
        if (has)
            QCOMPARE(*p, percent);
    }

    void averages_data()
    {
        QTest::addColumn<JsonList>("records");
        QTest::addColumn<double>("average");
        // No records means an average of 0, not a division by zero.
        QTest::newRow("no rows") << JsonList{} << 0.0;
        QTest::newRow("only records without a percentage")
            << parseList(R"([{"title":"a"},{"results":[{"marks":5,"total_marks":0}]}])") << 0.0;
        // Only the records with a percentage are counted: (80 + 60) ÷ 2 is 70. Counting the
        // zero-total record as well would give about 46.7.
        QTest::newRow("zero totals skipped")
            << parseList(R"([{"results":[{"marks":8,"total_marks":10}]},{"results":[{"marks":0,"total_marks":0}]},{"results":[{"marks":6,"total_marks":10}]}])")
            << 70.0;
    }
    void averages()
    {
        QFETCH(JsonList, records);
        QFETCH(double, average);
        QCOMPARE(averageScore(records), average);
    }

    void grades_data()
    {
        QTest::addColumn<double>("percent");
        QTest::addColumn<QString>("grade");
        QTest::newRow("90") << 90.0 << "A+";
        // Grades are taken from the unrounded percentage. Shown with one decimal, 89.96 reads
        // 90.0, yet it stays below the A+ limit, so the shown number must not be fed back into the
        // grade.
        QTest::newRow("89.96 shows 90.0 but is an A") << 89.96 << "A";
        QTest::newRow("80") << 80.0 << "A";
        QTest::newRow("70") << 70.0 << "B+";
        QTest::newRow("60") << 60.0 << "B";
        QTest::newRow("59.99") << 59.99 << "C";
        // Not-a-number compares false with every limit; the expected grade is the same C that
        // 59.99 gets.
        QTest::newRow("not a number") << std::nan("") << "C";
    }
    void grades()
    {
        QFETCH(double, percent);
        QFETCH(QString, grade);
        QCOMPARE(gradeFor(percent), grade);
    }

    void bands_data()
    {
        QTest::addColumn<double>("percent");
        QTest::addColumn<QColor>("colour");
        // 80 and 60 are the lowest values of their bands and belong to the better one. The colour
        // limits are separate from the grade limits: 55 and 49.9 differ in colour, while both lie
        // in the range graded C.
        QTest::newRow("80 green") << 80.0 << QColor(0x05, 0x96, 0x69);
        QTest::newRow("60 blue") << 60.0 << QColor(0x25, 0x63, 0xEB);
        QTest::newRow("55 amber") << 55.0 << QColor(0xD9, 0x77, 0x06);
        QTest::newRow("49.9 red") << 49.9 << QColor(0xDC, 0x26, 0x26);
    }
    void bands()
    {
        QFETCH(double, percent);
        QFETCH(QColor, colour);
        QCOMPARE(bandColour(percent), colour);
    }

    void resultDates_data()
    {
        QTest::addColumn<Json>("record");
        QTest::addColumn<QDateTime>("when");
        // The fallback when no date can be read. It is in UTC, and the test compares the time
        // specification as well.
        const QDateTime epoch = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
        QTest::newRow("published_at first") << parse(R"({"published_at":"2025-03-05","exam_date":"2025-01-01"})")
                                            << QDateTime(QDate(2025, 3, 5), QTime(0, 0), Qt::LocalTime);
        // The date keys are tried in turn, and an empty, null or unreadable value passes on to the
        // next: published_at, exam_date, created_at, then updated_at.
        QTest::newRow("empty published_at: exam_date") << parse(R"({"published_at":"","exam_date":"2025-03-05"})")
                                                       << QDateTime(QDate(2025, 3, 5), QTime(0, 0), Qt::LocalTime);
        QTest::newRow("null and junk: created_at") << parse(R"({"published_at":null,"exam_date":"soon","created_at":"2025-03-06T10:15:00"})")
                                                   << QDateTime(QDate(2025, 3, 6), QTime(10, 15), Qt::LocalTime);
        QTest::newRow("updated_at last") << parse(R"({"updated_at":"2025-03-07 08:00"})")
                                         << QDateTime(QDate(2025, 3, 7), QTime(8, 0), Qt::LocalTime);
        QTest::newRow("Z is UTC") << parse(R"({"published_at":"2025-03-05T18:30:00Z"})")
                                  << QDateTime(QDate(2025, 3, 5), QTime(18, 30), Qt::UTC);
        // An offset is resolved into UTC, which can change the day: 23:30 at two hours behind UTC
        // is 01:30 on 6 March.
        QTest::newRow("offset as UTC") << parse(R"({"published_at":"2025-03-05T23:30:00-02:00"})")
                                       << QDateTime(QDate(2025, 3, 6), QTime(1, 30), Qt::UTC);
        // 05:30 at five and a half hours ahead is midnight UTC of the same day; the colon in the
        // offset is optional.
        QTest::newRow("offset without colon") << parse(R"({"published_at":"2025-03-05T05:30:00+0530"})")
                                              << QDateTime(QDate(2025, 3, 5), QTime(0, 0), Qt::UTC);
        // Six digits of fraction are cut to the milliseconds QDateTime can hold.
        QTest::newRow("fractions") << parse(R"({"published_at":"2025-03-05T18:30:00.123456Z"})")
                                   << QDateTime(QDate(2025, 3, 5), QTime(18, 30, 0, 123), Qt::UTC);
        QTest::newRow("space separator") << parse(R"({"published_at":"2025-03-05 09:30:15"})")
                                         << QDateTime(QDate(2025, 3, 5), QTime(9, 30, 15), Qt::LocalTime);
        // 30 February is refused and not rolled over into March, so the next key is used.
        QTest::newRow("impossible day skipped") << parse(R"({"published_at":"2025-02-30","exam_date":"2025-03-01"})")
                                                << QDateTime(QDate(2025, 3, 1), QTime(0, 0), Qt::LocalTime);
        // A bare number is not taken for a timestamp, so created_at gives no date either.
        QTest::newRow("nothing parses: epoch") << parse(R"({"published_at":"tomorrow","created_at":12})") << epoch;
        QTest::newRow("no keys: epoch") << parse(R"({})") << epoch;
    }
    void resultDates()
    {
        QFETCH(Json, record);
        QFETCH(QDateTime, when);
        const QDateTime got = resultDate(record);
        QCOMPARE(got, when);
        // Two QDateTime values are equal when they mean the same instant, whatever their time
        // specification. This separate check tells local times from UTC ones.
        QCOMPARE(got.timeSpec(), when.timeSpec());
    }

    // The forms a date is read in, and the near misses that are none.
    void dateForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("when"); // invalid: not a date
        // A default-constructed QDateTime is invalid and marks the rows where parseDate must
        // return nothing.
        const QDateTime none;
        QTest::newRow("blanks around") << " \t2025-03-05 " << QDateTime(QDate(2025, 3, 5), QTime(0, 0), Qt::LocalTime);
        QTest::newRow("lower-case t and z") << "2025-03-05t18:30z" << QDateTime(QDate(2025, 3, 5), QTime(18, 30), Qt::UTC);
        // A comma is accepted as the decimal sign, and the digits are read as a fraction: ",5" is
        // 500 milliseconds, not 5.
        QTest::newRow("one digit of fraction") << "2025-03-05T18:30:00,5" << QDateTime(QDate(2025, 3, 5), QTime(18, 30, 0, 500), Qt::LocalTime);
        // An offset may be hours alone: 05:00 at five hours ahead gives midnight UTC.
        QTest::newRow("hours-only offset") << "2025-03-05T05:00+05" << QDateTime(QDate(2025, 3, 5), QTime(0, 0), Qt::UTC);
        QTest::newRow("empty") << "" << none;
        QTest::newRow("a zone without a time") << "2025-03-05Z" << none;
        QTest::newRow("a colon without seconds") << "2025-03-05T10:00:" << none;
        QTest::newRow("a point without digits") << "2025-03-05T10:00:00." << none;
        QTest::newRow("fraction without seconds") << "2025-03-05T10:00.5" << none;
        QTest::newRow("half an offset") << "2025-03-05T10:00+05:" << none;
        QTest::newRow("three offset digits") << "2025-03-05T10:00+053" << none;
        QTest::newRow("offset past 23 hours") << "2025-03-05T10:00+24:00" << none;
        // 24:00 is refused and not read as midnight of the following day.
        QTest::newRow("hour 24") << "2025-03-05T24:00" << none;
        QTest::newRow("short year") << "225-03-05" << none;
        QTest::newRow("one-digit month") << "2025-3-05" << none;
        QTest::newRow("slashes") << "2025/03/05" << none;
        // The whole text has to match. A readable start followed by anything else is no date.
        QTest::newRow("trailing text") << "2025-03-05T10:00 IST" << none;
    }
    void dateForms()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, when);
        const std::optional<QDateTime> got = parseDate(text);
        // Ties the optional to the marker: a value must come back exactly when the row holds a
        // valid date.
        QCOMPARE(got.has_value(), when.isValid());
        if (got) {
            QCOMPARE(*got, when);
            QCOMPARE(got->timeSpec(), when.timeSpec());
        }
    }

    void utcInstantGivesItsUtcDay()
    {
        // 18:30 UTC on 5 March is 6 March in the test's own zone; the record's day stays 5 March.
        const QDateTime t = resultDate(parse(R"({"published_at":"2025-03-05T18:30:00Z"})"));
        // The day is read from the UTC value as it stands, with no conversion to local time, so
        // each viewer sees the same date for a record.
        QCOMPARE(day(t), QDate(2025, 3, 5));
        QCOMPARE(dayInWords(day(t)), QStringLiteral("5 Mar 2025"));
    }

    void grouping_data()
    {
        QTest::addColumn<JsonList>("records");
        QTest::addColumn<QList<qint64>>("keys");
        QTest::addColumn<QList<int>>("sizes");
        // The number 12 and the text "12" are one key, so two records share the first group.
        QTest::newRow("number and text together")
            << parseList(R"([{"student_id":12},{"student_id":"12"},{"student_id":7}])") << QList<qint64>{12, 7} << QList<int>{2, 1};
        // Both the text "12.0" and the decimal 12.0 are refused as ids, as are empty and missing
        // ones. Such records belong to no group, leaving only student 3.
        QTest::newRow("12.0, empty and missing left out")
            << parseList(R"([{"student_id":"12.0"},{"student_id":""},{},{"student_id":12.0},{"student_id":3}])") << QList<qint64>{3}
            << QList<int>{1};
        // Groups are not sorted by key: 5 comes before 2 because it appears first.
        QTest::newRow("order of first appearance")
            << parseList(R"([{"student_id":5},{"student_id":2},{"student_id":5}])") << QList<qint64>{5, 2} << QList<int>{2, 1};
    }
    void grouping()
    {
        QFETCH(JsonList, records);
        QFETCH(QList<qint64>, keys);
        QFETCH(QList<int>, sizes);
        const Groups byStudent = groupExamsByStudent(records);
        QCOMPARE(keysOf(byStudent), keys);
        QList<int> got;
        for (const auto &g : byStudent)
            got << int(g.second.size());
        QCOMPARE(got, sizes);
        // The same rule by class.
        JsonList asClasses;
        // Loops over copies, so the added class_id does not touch the originals the groups point
        // at. A record without a student_id gets no class_id either, which keeps the same records
        // left out in both groupings.
        for (Json r : records) {
            if (r.contains("student_id"))
                r["class_id"] = r["student_id"];
            asClasses.push_back(r);
        }
        QCOMPARE(keysOf(groupExamsByClass(asClasses)), keys);
        // Groups point at the records themselves, in the list's order, and regrouping a group's
        // pointers keeps pointing there.
        for (const auto &g : byStudent) {
            // The groups hold pointers into the records list and not copies. The list must
            // therefore outlive them and must not be resized while they are in use.
            for (const Json *record : g.second)
                QVERIFY(record >= records.data() && record < records.data() + records.size());
            // The records lie next to each other in memory, so ascending addresses mean list order
            // within the group.
            QVERIFY(std::is_sorted(g.second.begin(), g.second.end()));
            // Groups the pointers of one group once more. All of them share a key, so exactly one
            // group with the very same pointers must come back.
            const Groups again = groupExamsByStudent(g.second);
            QCOMPARE(again.size(), std::size_t(1));
            QCOMPARE(again.front().second, g.second);
        }
    }

    void groupLabels()
    {
        QCOMPARE(examClassLabel(JsonList{}), QStringLiteral("Class"));
        QCOMPARE(examStudentName(JsonList{}), QStringLiteral("Student"));
        // Only the first record is asked for the label. Its null class_name gives the fallback
        // "Class", although the second record has a name.
        QCOMPARE(examClassLabel(parseList(R"([{"class_name":null},{"class_name":"5 - A"}])")), QStringLiteral("Class"));
        QCOMPARE(examStudentName(parseList(R"([{"student_name":"Aarav"},{"student_name":"B"}])")), QStringLiteral("Aarav"));
    }

    void classRows_data()
    {
        QTest::addColumn<Json>("row");
        QTest::addColumn<QString>("label");
        QTest::newRow("name and section") << parse(R"({"id":5,"name":"Class 5","section":"A"})") << "Class 5 - A";
        QTest::newRow("blank section") << parse(R"({"id":"5","name":"Class 5","section":"  "})") << "Class 5";
        // A null id does not matter for the label; class_name stands in where name is missing.
        QTest::newRow("class_id and class_name") << parse(R"({"id":null,"class_id":"9","class_name":"Nine"})") << "Nine";
        QTest::newRow("no name") << parse(R"({"id":"7.0","section":"B"})") << "Class - B";
        QTest::newRow("no id at all") << parse(R"({"name":"Loose"})") << "Loose";
        // A section is tested for being blank but otherwise used untrimmed, hence the two blanks
        // after the dash.
        QTest::newRow("section as given") << parse(R"({"id":1,"name":"1st","section":" C "})") << "1st -  C ";
    }
    void classRows()
    {
        QFETCH(Json, row);
        // QTEST compares with the value of the named column directly, so the label needs no
        // QFETCH.
        QTEST(classLabel(row), "label");
    }

    // The selection over posted dates: where it starts, where each arrow takes it.
    void paging_data()
    {
        QTest::addColumn<QDate>("selected");
        QTest::addColumn<QList<int>>("steps");
        QTest::addColumn<QDate>("shownFirst");
        QTest::addColumn<QDate>("shownAfter");
        // The first three are days with results. The fourth has none and stands for a selection
        // that must first be moved to a posted date.
        const QDate m1(2025, 3, 1), m10(2025, 3, 10), m20(2025, 3, 20), today(2025, 3, 25);
        QTest::newRow("opens on the latest") << today << QList<int>{} << m20 << m20;
        QTest::newRow("previous from the latest") << today << QList<int>{-1} << m20 << m10;
        QTest::newRow("next held at the last") << today << QList<int>{1} << m20 << m20;
        // Four steps back from the latest of three dates: the first two reach 1 March and the
        // others stay there, with no wrap to the end.
        QTest::newRow("previous held at the first") << today << QList<int>{-1, -1, -1, -1} << m20 << m1;
        QTest::newRow("a posted date stays") << m10 << QList<int>{} << m10 << m10;
        QTest::newRow("next from a posted date") << m10 << QList<int>{1} << m10 << m20;
        QTest::newRow("there and back") << m10 << QList<int>{-1, 1} << m10 << m10;
    }
    void paging()
    {
        QFETCH(QDate, selected);
        QFETCH(QList<int>, steps);
        QFETCH(QDate, shownFirst);
        QFETCH(QDate, shownAfter);
        // Deliberately unsorted, with 10 March given twice under different keys and one record
        // without any date.
        const JsonList records = parseList(
            R"([{"published_at":"2025-03-20T10:00:00"},{"published_at":"2025-03-01"},{"exam_date":"2025-03-10"},{"published_at":"2025-03-10T09:00:00"},{"title":"undated"}])");
        DateSelection s;
        s.selectedDate = selected;
        // This call comes before any shift because it also fills availableDates from the records,
        // the list the arrows move along.
        QCOMPARE(s.effectiveSelectedDate(records), shownFirst);
        // Posted dates come out ascending and without duplicates. The undated record adds nothing;
        // in particular the epoch that resultDate falls back to is not offered as a day.
        QCOMPARE(s.availableDates, (std::vector<QDate>{QDate(2025, 3, 1), QDate(2025, 3, 10), QDate(2025, 3, 20)}));
        for (int step : steps) {
            // Set to a value other than 0 so that the reset is visible. Each shift puts it back to
            // 0, even when the date is held at an end.
            s.selectedExamIndex = 1;
            s.shiftSelectedDate(step);
            QCOMPARE(s.selectedExamIndex, 0);
            // After a shift the selection is itself a posted date, so asking for the effective
            // date leaves it unchanged.
            QCOMPARE(s.effectiveSelectedDate(records), s.selectedDate);
        }
        QCOMPARE(s.effectiveSelectedDate(records), shownAfter);
    }

    // Without posted dates the arrows move by calendar days, also where the clocks go back.
    void noPostedDatesAcrossClockChange()
    {
        const QByteArray previous = qgetenv("TZ");
        // Clocks in London go back on 25 October 2026, which makes that day 25 hours long. Adding
        // 24 hours to its midnight would land at 23:00 on the same day, so a step counted in hours
        // would show the 25th twice.
        qputenv("TZ", "Europe/London");
        tzset();
        DateSelection s;
        s.selectedDate = QDate(2026, 10, 24);
        // With no posted dates there is nothing to move to, so the selected day is kept as it is.
        QCOMPARE(s.effectiveSelectedDate(parseList(R"([{"title":"undated"}])")), QDate(2026, 10, 24));
        QVERIFY(s.availableDates.empty());
        QList<QDate> seen;
        // Three steps forward cross the long day and must give the 25th, 26th and 27th. The step
        // back that follows returns to the 26th.
        for (int i = 0; i < 3; ++i) {
            s.shiftSelectedDate(1);
            seen << s.selectedDate;
        }
        s.selectedExamIndex = 2;
        s.shiftSelectedDate(-1);
        seen << s.selectedDate;
        QCOMPARE(s.selectedExamIndex, 0);
        qputenv("TZ", previous);
        tzset();
        QCOMPARE(seen, (QList<QDate>{QDate(2026, 10, 25), QDate(2026, 10, 26), QDate(2026, 10, 27), QDate(2026, 10, 26)}));
    }

    void countTexts()
    {
        QCOMPARE(countText(0), QStringLiteral("0 results"));
        // Only 1 takes the singular; 0 is worded as a plural.
        QCOMPARE(countText(1), QStringLiteral("1 result"));
        QCOMPARE(countText(2), QStringLiteral("2 results"));
    }

    void sortNewestFirstKeepsTies()
    {
        // Records 1 and 3 share a date and must keep their given order, which calls for a stable
        // sort. Record 4 has no date, counts as the epoch and so comes last.
        const JsonList sorted = sortedNewestFirst(
            parseList(R"([{"id":1,"published_at":"2025-03-01"},{"id":2,"published_at":"2025-03-05T10:00:00"},{"id":3,"published_at":"2025-03-01"},{"id":4}])"));
        QList<int> ids;
        for (const Json &r : sorted)
            ids << r["id"].get<int>();
        QCOMPARE(ids, (QList<int>{2, 1, 3, 4}));
    }
};

// Defines the main function of this test. Each of the two test sources brings its own, so they
// have to be built as separate programs.
QTEST_GUILESS_MAIN(ResultsRecordsTest)
#include "test_results_records.moc"
