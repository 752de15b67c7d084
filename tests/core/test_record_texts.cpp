/*
 * Table-driven checks of the small readers and formatters that turn backend JSON, dates and
 * numbers into ids and display text. Each slot ending in _data fills a table, and Qt Test then
 * runs the slot of the same name once per row, so a new case is usually just a new row. JSON rows
 * are kept as raw text and parsed inside the test, which lets a row tell 7 from 7.0 and null from
 * an absent key. The slots share no state and can run in any order, but the date rows depend on
 * the local zone of the test process.
 */
#include "core/class_records.h"
#include "core/day_text.h"
#include "core/iso_time.h"
#include "core/json.h"
#include "core/number_text.h"
#include "support/environment.h"

#include <cmath>

using namespace qb;

// Qt Test stores column values by metatype, so this type has to be declared before addColumn or
// QFETCH uses it. The macro must stand at global scope, hence the full type here rather than the
// alias below.
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

using Id = std::optional<qint64>;

// Builds an expected moment from text without a zone. The text must parse: an invalid result would
// be taken by isoDates as "this input is refused".
QDateTime utc(const char *iso)
{
    QDateTime t = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs);
    // Relabels the parsed local time as UTC without moving the clock: 18:30 stays 18:30.
    // Converting with toUTC() would shift it by the local offset, to 13:00 under +05:30.
    t.setTimeSpec(Qt::UTC);
    return t;
}

} // namespace

class RecordTextsTest : public QObject
{
    Q_OBJECT
private slots:
    // The class rows of the posting sheets: the id from id, class_id or classId, and the label
    // from the wider name and section keys, "Class #<id>" when both are empty.
    void classAnyIdAndLabel_data()
    {
        // Column names and types must match the QFETCH calls exactly, which is why ids are written
        // as Id(5) and not as a bare 5. Plain string literals are stored as QString.
        QTest::addColumn<QString>("row");
        QTest::addColumn<Id>("id");
        QTest::addColumn<QString>("label");
        QTest::newRow("id, name and section") << R"({"id":5,"name":"Class 5","section":"A"})" << Id(5) << "Class 5 - A";
        QTest::newRow("class_id as text") << R"({"class_id":"7","class_name":" Class 7 "})" << Id(7) << "Class 7";
        QTest::newRow("classId, title, sec") << R"({"classId":8,"title":"Nursery","sec":"B"})" << Id(8) << "Nursery - B";
        QTest::newRow("null id falls to class_id") << R"({"id":null,"class_id":9,"class_section":"C"})" << Id(9) << "Section C";
        // Only a null or absent id lets the next key be tried. An id that is present but unusable
        // ends the search, so class_id 9 is ignored here.
        QTest::newRow("id not whole") << R"({"id":"x","class_id":9,"name":"Nine"})" << Id() << "Nine";
        QTest::newRow("nothing but id") << R"({"id":12})" << Id(12) << "Class #12";
        // With neither a name, a section nor an id there is no number to show, so the label is
        // empty rather than "Class #".
        QTest::newRow("nothing at all") << R"({})" << Id() << "";
        QTest::newRow("null name falls to class_name") << R"({"id":3,"name":null,"class_name":"Three"})" << Id(3) << "Three";
        QTest::newRow("name and section, no padding") << R"({"id":5,"name":"8","section":"A"})" << Id(5) << "8 - A";
        // An empty name counts as present: class_name is not read, and the label is made from the
        // section alone.
        QTest::newRow("empty name is not replaced") << R"({"id":6,"name":"","class_name":"Nine","section":"B"})" << Id(6) << "Section B";
        QTest::newRow("id alone") << R"({"id":7})" << Id(7) << "Class #7";
        QTest::newRow("null name passes on") << R"({"id":8,"name":null,"class_name":"Class 3","sec":"C"})" << Id(8) << "Class 3 - C";
        QTest::newRow("title, no section") << R"({"class_id":"9","title":" Nursery "})" << Id(9) << "Nursery";
        QTest::newRow("empty section is not replaced") << R"({"id":4,"name":"4","section":"","class_section":"D"})" << Id(4) << "4";
        QTest::newRow("null id passes to class_id") << R"({"id":null,"class_id":11,"name":"11"})" << Id(11) << "11";
        QTest::newRow("classId last") << R"({"classId":"12","name":"12"})" << Id(12) << "12";
        QTest::newRow("id not whole, class_id unread") << R"({"id":"7a","class_id":3,"name":"X"})" << Id() << "X";
        // A number written with a decimal point is refused even when its value is whole.
        QTest::newRow("decimal id") << R"({"id":5.0,"name":"X"})" << Id() << "X";
        QTest::newRow("no id") << R"({"name":"X"})" << Id() << "X";
        QTest::newRow("id and a count") << R"({"id":7,"student_count":30})" << Id(7) << "Class #7";
        QTest::newRow("class_id as text, a count") << R"({"class_id":"8","students_count":"12"})" << Id(8) << "Class #8";
        QTest::newRow("classId, a count") << R"({"classId":9,"total_students":4.9})" << Id(9) << "Class #9";
        QTest::newRow("no id, text count") << R"({"name":"X","student_count":"many"})" << Id() << "X";
        QTest::newRow("id not whole, a count") << R"({"id":"7a","studentCount":3})" << Id() << "";
    }
    void classAnyIdAndLabel()
    {
        QFETCH(QString, row);
        QFETCH(Id, id);
        QFETCH(QString, label);
        // The parse result is dereferenced without a check, so every row must hold well-formed
        // JSON.
        const Json record = *parseJson(row.toUtf8());
        QCOMPARE(classRecord::anyId(record), id);
        QCOMPARE(classRecord::labelOrNumber(record, classRecord::anyId(record)), label);
    }

    // The class id of the class lists: id, else class_id.
    void classId_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<Id>("id");
        QTest::newRow("name and section") << R"({"id":5,"name":"Class 5","section":"A"})" << Id(5);
        QTest::newRow("id as text") << R"({"id":"5","name":"Class 5","section":"  "})" << Id(5);
        QTest::newRow("null id falls to class_id") << R"({"id":null,"class_id":"9","class_name":"Nine"})" << Id(9);
        // Text goes by the same rule as numbers: "7.0" is not a whole id.
        QTest::newRow("decimal text") << R"({"id":"7.0","section":"B"})" << Id();
        QTest::newRow("no id at all") << R"({"name":"Loose"})" << Id();
        QTest::newRow("whole id") << R"({"id":1,"name":"1st","section":" C "})" << Id(1);
        QTest::newRow("classId is not read") << R"({"classId":4})" << Id();
    }
    void classId()
    {
        QFETCH(QString, row);
        // QTEST fetches the named column and compares it with the expression, whose type must be
        // the column's type.
        QTEST(classRecord::id(*parseJson(row.toUtf8())), "id");
    }

    // The id is taken as written: digits are not reformatted and text is not trimmed. Null, a
    // missing key and a root that is not an object all give empty text.
    void idText_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("id");
        QTest::newRow("whole number") << R"({"id":7})" << "7";
        QTest::newRow("number keeps .0") << R"({"id":7.0})" << "7.0";
        QTest::newRow("text as it is") << R"({"id":" a1 "})" << " a1 ";
        QTest::newRow("null") << R"({"id":null})" << "";
        QTest::newRow("absent") << R"({"uuid":"x"})" << "";
        QTest::newRow("not an object") << R"([7])" << "";
    }
    void idText()
    {
        QFETCH(QString, record);
        QTEST(json::idText(*parseJson(record.toUtf8())), "id");
    }

    // A count shown as received, "0" when the record has none.
    void countOfOneKey_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("text as received") << R"({"student_count":"12"})" << "student_count" << "12";
        QTest::newRow("missing") << R"({})" << "homework_count" << "0";
        QTest::newRow("null") << R"({"admin_count":null})" << "admin_count" << "0";
        QTest::newRow("number keeps .0") << R"({"total":12.0})" << "total" << "12.0";
        // Empty text is a received value, so the "0" fallback does not replace it.
        QTest::newRow("empty text kept") << R"({"present":""})" << "present" << "";
    }
    void countOfOneKey()
    {
        QFETCH(QString, record);
        QFETCH(QString, key);
        const std::string name = key.toStdString();
        QTEST(json::textOf(*parseJson(record.toUtf8()), {name}, QStringLiteral("0")), "text");
    }

    // The key a day is sent by, and the day in words: English months whatever the locale (the
    // homework day texts run them under other locales). An invalid day has no words.
    void dayTexts_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("words");
        QTest::newRow("padded month and day") << QDate(2025, 3, 4) << "2025-03-04" << "4 Mar 2025";
        QTest::newRow("padded day") << QDate(2026, 1, 5) << "2026-01-05" << "5 Jan 2026";
        QTest::newRow("two-digit month and day") << QDate(2024, 12, 31) << "2024-12-31" << "31 Dec 2024";
        QTest::newRow("two-digit month and day 2026") << QDate(2026, 12, 25) << "2026-12-25" << "25 Dec 2026";
        // The year is not padded to four digits, unlike Qt's own ISO format, which would give
        // 0999-01-02.
        QTest::newRow("short year kept unpadded") << QDate(999, 1, 2) << "999-01-02" << "2 Jan 999";
        QTest::newRow("March") << QDate(2025, 3, 5) << "2025-03-05" << "5 Mar 2025";
        QTest::newRow("invalid") << QDate() << "" << "";
        QTest::newRow("impossible day") << QDate(2025, 2, 30) << "" << "";
    }
    void dayTexts()
    {
        QFETCH(QDate, date);
        QFETCH(QString, key);
        // The key is checked for valid days only, so the key column of the invalid rows is never
        // compared. The words are checked for every row.
        if (date.isValid())
            QCOMPARE(qb::isoDayText(date), key);
        QTEST(qb::dayInWords(date), "words");
    }

    // The ISO dates the backend writes, read without a zone as local time (Asia/Kolkata, +05:30
    // in the tests); the day as written stays with the moment, whatever its zone makes of it.
    void isoDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected"); // invalid: not a date
        QTest::addColumn<QDate>("written");
        // Midnight at +05:30 is 18:30 UTC on the day before, while the written day stays 1 May.
        QTest::newRow("date alone is local midnight") << "2024-05-01" << utc("2024-04-30T18:30:00.000") << QDate(2024, 5, 1);
        QTest::newRow("T and minutes") << "2024-05-01T10:20" << utc("2024-05-01T04:50:00.000") << QDate(2024, 5, 1);
        QTest::newRow("space and seconds") << "2024-05-01 10:20:30" << utc("2024-05-01T04:50:30.000") << QDate(2024, 5, 1);
        // Digits beyond milliseconds are dropped: .123456 is read as .123.
        QTest::newRow("fraction") << "2024-05-01T10:20:30.123456" << utc("2024-05-01T04:50:30.123") << QDate(2024, 5, 1);
        QTest::newRow("Z") << "2024-05-01T10:20:30Z" << utc("2024-05-01T10:20:30.000") << QDate(2024, 5, 1);
        QTest::newRow("Z after a fraction") << "2025-01-01T10:00:00.000000Z" << utc("2025-01-01T10:00:00.000") << QDate(2025, 1, 1);
        QTest::newRow("offset with colon") << "2024-05-01T10:20:00+05:30" << utc("2024-05-01T04:50:00.000") << QDate(2024, 5, 1);
        // A negative offset is added to reach UTC: 10:20 plus 7 hours is 17:20.
        QTest::newRow("offset without colon") << "2024-05-01T10:20:00-0700" << utc("2024-05-01T17:20:00.000") << QDate(2024, 5, 1);
        QTest::newRow("offset keeps its written day") << "2024-05-01T02:00:00+05:30" << utc("2024-04-30T20:30:00.000") << QDate(2024, 5, 1);
        QTest::newRow("offset of hours") << "2024-05-01T10:20:00+02" << utc("2024-05-01T08:20:00.000") << QDate(2024, 5, 1);
        QTest::newRow("no such day") << "2024-02-30" << QDateTime() << QDate();
        QTest::newRow("no such month") << "2024-13-01" << QDateTime() << QDate();
        QTest::newRow("no such hour") << "2024-05-01T25:00" << QDateTime() << QDate();
        QTest::newRow("day first") << "01/05/2024" << QDateTime() << QDate();
        QTest::newRow("words") << "yesterday" << QDateTime() << QDate();
        QTest::newRow("empty") << "" << QDateTime() << QDate();
        QTest::newRow("zone without a time") << "2024-05-01Z" << QDateTime() << QDate();
    }
    void isoDates()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        QFETCH(QDate, written);
        const std::optional<QDateTime> parsed = qb::parseIsoDateTime(text);
        // An invalid expected moment means the text must be refused, so acceptance is compared
        // first and the value only when there is one.
        QCOMPARE(parsed.has_value(), expected.isValid());
        if (parsed)
            QCOMPARE(parsed->toMSecsSinceEpoch(), expected.toMSecsSinceEpoch());
        // Both readers must accept and refuse the same texts; this one is also checked for the day
        // as written.
        const std::optional<IsoMoment> read = qb::readIsoMoment(text);
        QCOMPARE(read.has_value(), expected.isValid());
        if (read)
            QCOMPARE(read->date, written);
    }

    // The value is already a percentage: it is not multiplied by 100, nor capped at 100.
    void percentOneDecimal_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0.0%";
        QTest::newRow("whole") << 40.0 << "40.0%";
        QTest::newRow("just under rounds up") << 39.99 << "40.0%";
        // 62.25 is exact in binary, so this is a true tie; rounding half to even would give 62.2%.
        QTest::newRow("half away from zero") << 62.25 << "62.3%";
        QTest::newRow("above a hundred") << 120.0 << "120.0%";
        // Not-a-number is shown as zero instead of reaching the text as "nan".
        QTest::newRow("not a number") << std::nan("") << "0.0%";
    }
    void percentOneDecimal()
    {
        QFETCH(double, value);
        QTEST(qb::percentOneDecimal(value), "text");
    }
};

// The class is declared in a source file, so its generated moc code has to be included after it,
// as done below.
QB_TEST_MAIN(RecordTextsTest)
#include "test_record_texts.moc"
