// The timetable's rules as tables: time texts and minutes, the order of period columns, the
// cell an entry fills, class labels and matching, the class shown first, and the rows of a
// class's grid; and the grid model as Qt's model tester sees it.
#include "core/json.h"
#include "screens/timetable/timetable_grid.h"
#include "screens/timetable/timetable_rules.h"
#include "support/environment.h"

#include <QAbstractItemModelTester>
#include <QtTest>

using namespace qb;
using namespace qb::timetable;

namespace {

// Malformed text in a table ends the whole run with a message, so a typing error cannot pass for a
// rule that returned nothing.
Json parsed(const QString &text)
{
    const auto value = parseJson(text.toUtf8());
    if (!value)
        qFatal("bad JSON in a test table: %s", qPrintable(text));
    return *value;
}

// Copies the items of a JSON array into the vector that the rules take, keeping their order. "[]"
// gives an empty vector.
std::vector<Json> list(const QString &text)
{
    std::vector<Json> out;
    for (const Json &item : parsed(text))
        out.push_back(item);
    return out;
}

// Turns an optional id into text so that a missing id can stand in a table as "none" and shows up
// readably when a comparison fails.
QString shown(std::optional<qint64> id)
{
    return id ? QString::number(*id) : QStringLiteral("none");
}

// Two classes share a name and differ by section, one uses the keys class_id and class_name with
// its id as text, one has no id at all, and the last has an id but no section. The lookups below
// rely on this order and these gaps.
const char *kClasses = R"([{"id":5,"name":"Class 5","section":"A"},{"id":6,"name":"Class 5","section":"B"},
                           {"class_id":"7","class_name":"Nursery"},{"name":"No id"},{"id":8,"name":"Class 6"}])";

} // namespace

class TimetableRulesTest : public QObject
{
    Q_OBJECT
private slots:
    void timeConversions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("minutes"); // -1: none
        // Hour and minute may have a single digit: 8 * 60 + 5 = 485.
        QTest::newRow("short parts") << "8:5" << 485;
        QTest::newRow("blanks around") << "  09:15 " << 555;
        QTest::newRow("seconds ignored") << "08:30:00" << 510;
        QTest::newRow("midnight") << "00:00" << 0;
        QTest::newRow("last minute") << "23:59" << 1439;
        // The day ends at 23:59, which is minute 1439, so 24:00 is refused and not read as the
        // next midnight.
        QTest::newRow("hour 24") << "24:00" << -1;
        QTest::newRow("minute 60") << "12:60" << -1;
        QTest::newRow("no colon") << "0830" << -1;
        QTest::newRow("letters") << "ab:cd" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("negative hour") << "-1:30" << -1;
    }
    void timeConversions()
    {
        QFETCH(QString, text);
        QFETCH(int, minutes);
        const auto parsedMinutes = parseTimeToMinutes(text);
        // A missing result is mapped to -1, a value that no accepted time can have, since those
        // run from 0 to 1439.
        QCOMPARE(parsedMinutes.value_or(-1), minutes);
    }

    void minutesToTime_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("text");
        QTest::newRow("padded") << 485 << "08:05";
        QTest::newRow("afternoon") << 795 << "13:15";
        // 1440 / 60 is hour 24, which is lowered to 23 while the minute part stays 0. The result
        // is therefore a valid clock text but no longer the same moment.
        QTest::newRow("hour clamped") << 1440 << "23:00";
        QTest::newRow("zero") << 0 << "00:00";
        // The hour is held at 0 and the minute wraps into 0 to 59, so -5 becomes 55.
        QTest::newRow("negative stays in range") << -5 << "00:55";
    }
    void minutesToTime()
    {
        QFETCH(int, minutes);
        QFETCH(QString, text);
        // The qualified name is needed: inside this class the plain name means the test slot,
        // which hides the function. The same holds for the other qualified calls below.
        QCOMPARE(qb::timetable::minutesToTime(minutes), text);
    }

    void columnProposals_data()
    {
        QTest::addColumn<QString>("columns");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("sortOrder");
        // With nothing to go by, the proposal is a 40-minute period from 08:00, the first by name
        // and order.
        QTest::newRow("no columns") << "[]" << "Period 1" << "08:00" << "08:40" << 1;
        // The new period starts where the last one ends and copies its length: 45 minutes from
        // 08:45 make 09:30. The number in the name is the count of columns plus one.
        QTest::newRow("after a 45-minute period")
            << R"([{"start_time":"07:15","end_time":"08:00"},{"start_time":"08:00","end_time":"08:45"}])" << "Period 3" << "08:45"
            << "09:30" << 3;
        // The last period's length is copied up to 240 minutes, so 13:00 plus 4 hours gives 17:00
        // and not 18:00.
        QTest::newRow("300 minutes clamp to 240") << R"([{"start_time":"08:00","end_time":"13:00"}])" << "Period 2" << "13:00"
                                                  << "17:00" << 2;
        // The length would be -60 minutes and is raised to 1, so the proposal goes from 09:00 to
        // 09:01.
        QTest::newRow("end before start is 1 minute") << R"([{"start_time":"10:00","end_time":"09:00"}])" << "Period 2"
                                                      << "09:00" << "09:01" << 2;
        // 23:50 plus 40 minutes is minute 1470, which is 24:30. Lowering the hour to 23 leaves
        // 23:30, an end before the start.
        QTest::newRow("a late last period clamps the hour") << R"([{"start_time":"23:10","end_time":"23:50"}])" << "Period 2"
                                                            << "23:50" << "23:30" << 2;
        // Without an end there is neither a start to continue from nor a length to copy, so both
        // defaults apply, while the name and order still count the existing column.
        QTest::newRow("no readable end starts at 08:00") << R"([{"start_time":"08:00"}])" << "Period 2" << "08:00" << "08:40" << 2;
        QTest::newRow("seconds are read") << R"([{"start_time":"08:00:00","end_time":"08:30:00"}])" << "Period 2" << "08:30"
                                          << "09:00" << 2;
    }
    void columnProposals()
    {
        QFETCH(QString, columns);
        QFETCH(QString, name);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(int, sortOrder);
        const ColumnProposal proposal = proposeColumn(list(columns));
        QCOMPARE(proposal.name, name);
        QCOMPARE(proposal.start, start);
        QCOMPARE(proposal.end, end);
        QCOMPARE(proposal.sortOrder, sortOrder);
        // A late proposal is refused as it stands.
        QCOMPARE(validTimes(proposal.start, proposal.end).has_value(), start < end);
    }

    void generatorSlots_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("spans");
        QTest::newRow("8 periods of 45") << "08:00" << "14:00" << 8
                                         << QStringList{"08:00-08:45", "08:45-09:30", "09:30-10:15", "10:15-11:00", "11:00-11:45",
                                                        "11:45-12:30", "12:30-13:15", "13:15-14:00"};
        // 360 minutes by 7 are 51 with 3 left over. The first six periods get 51 each, and the
        // last runs from 13:06 to 14:00, which is 54, so the day ends exactly at the given time.
        QTest::newRow("7 periods, the remainder to the last")
            << "08:00" << "14:00" << 7
            << QStringList{"08:00-08:51", "08:51-09:42", "09:42-10:33", "10:33-11:24", "11:24-12:15", "12:15-13:06", "13:06-14:00"};
        // 270 minutes by 4 are 67 with 2 left over, so the last period is 69 minutes long, from
        // 11:51 to 13:00.
        QTest::newRow("remainder of 2") << "08:30" << "13:00" << 4
                                        << QStringList{"08:30-09:37", "09:37-10:44", "10:44-11:51", "11:51-13:00"};
        QTest::newRow("one period") << "09:00" << "09:30" << 1 << QStringList{"09:00-09:30"};
    }
    void generatorSlots()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(int, count);
        QFETCH(QStringList, spans);
        QStringList made;
        // The times are dereferenced without a check, so a row of this table must hold times that
        // can be parsed.
        for (const auto &[from, to] : periodSlots(*parseTimeToMinutes(start), *parseTimeToMinutes(end), count))
            made << qb::timetable::minutesToTime(from) + QLatin1Char('-') + qb::timetable::minutesToTime(to);
        QCOMPARE(made, spans);
    }

    void createTableChecks_data()
    {
        QTest::addColumn<bool>("hasClass");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("toast"); // "" when the table is made
        // This input has three things wrong with it, and the answer names only the class. The next
        // row has a class and still two errors, and there the times are reported before the number
        // of periods.
        QTest::newRow("no class comes first") << false << "14:00" << "08:00" << "0" << "Select class";
        QTest::newRow("start after end") << true << "14:00" << "08:00" << "0" << "Enter valid start/end time";
        QTest::newRow("equal times") << true << "08:00" << "08:00" << "8" << "Enter valid start/end time";
        QTest::newRow("no time") << true << "8" << "14:00" << "8" << "Enter valid start/end time";
        QTest::newRow("zero periods") << true << "08:00" << "14:00" << "0" << "Enter total periods from 1 to 20";
        QTest::newRow("21 periods") << true << "08:00" << "14:00" << "21" << "Enter total periods from 1 to 20";
        QTest::newRow("a word") << true << "08:00" << "14:00" << "eight" << "Enter total periods from 1 to 20";
        // Five minutes cannot hold ten periods of at least a minute. Both the times and the count
        // are acceptable alone, so this is checked after them, and it reuses the message about
        // times.
        QTest::newRow("a day shorter than the periods") << true << "08:00" << "08:05" << "10" << "Enter valid start/end time";
        QTest::newRow("a minute each") << true << "08:00" << "08:10" << "10" << "";
        // Start, end and total are all trimmed, and "8:0" is read as 08:00. Twenty periods is the
        // upper limit and is still allowed.
        QTest::newRow("blanks around") << true << " 8:0 " << "14:00 " << " 20 " << "";
    }
    void createTableChecks()
    {
        QFETCH(bool, hasClass);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, total);
        QFETCH(QString, toast);
        // No problem is mapped to empty text, which is what the last column holds for input that
        // is accepted.
        QCOMPARE(createTableProblem(hasClass, start, end, total).value_or(QString()), toast);
    }

    void nameFieldCounts_data()
    {
        QTest::addColumn<QString>("total");
        QTest::addColumn<int>("fields");
        QTest::newRow("2") << "2" << 2;
        // The number of name fields follows what is being typed, so it is brought into 1 to 20
        // instead of being refused. createTableProblem() is stricter and turns the same 25 or 0
        // down with a message.
        QTest::newRow("25 clamps to 20") << "25" << 20;
        QTest::newRow("a word gives one") << "ab" << 1;
        QTest::newRow("empty gives one") << "" << 1;
        QTest::newRow("0 gives one") << "0" << 1;
        QTest::newRow("3 with blanks") << " 3 " << 3;
    }
    void nameFieldCounts()
    {
        QFETCH(QString, total);
        QFETCH(int, fields);
        QCOMPARE(nameFieldCount(total), fields);
    }

    void cellBodies_data()
    {
        QTest::addColumn<QString>("entry");  // "" for none
        QTest::addColumn<QString>("period");
        QTest::addColumn<QString>("body");
        const QString plain = R"({"name":"P1","start_time":"08:00:00","end_time":"08:40:00"})";
        // The subject's name comes from the subject list by id and replaces the stored "Old". The
        // teacher's id was stored as text and goes out as a number, and the name from the list is
        // trimmed.
        QTest::newRow("a chosen subject and teacher")
            << R"({"id":4,"subject_id":1,"teacher_id":"102","subject":"Old"})" << plain
            << R"({"class_id":5,"class_name":"Class 5 - A","subject_id":1,"subject":"Maths","teacher_id":102,)"
               R"("teacher_name":"Priya Verma","weekday":"Monday","start_time":"08:00","end_time":"08:40"})";
        // With no subject id the entry's own text is used as the label, trimmed, and the id is
        // sent as null.
        QTest::newRow("an activity keeps its teacher, subject null")
            << R"({"id":4,"subject_id":null,"subject":" Lunch Break ","teacher_id":102})" << plain
            << R"({"class_id":5,"class_name":"Class 5 - A","subject_id":null,"subject":"Lunch Break","teacher_id":102,)"
               R"("teacher_name":"Priya Verma","weekday":"Monday","start_time":"08:00","end_time":"08:40"})";
        // Ids 7 and 99 are in neither list, so the names come from the period record. "Asha - Art"
        // is reduced to the teacher's name before it is sent.
        QTest::newRow("an empty cell takes the period's subject and teacher")
            << "" << R"({"start_time":"08:00","end_time":"08:40","subject_id":7,"subject":"Art","teacher_id":99,"teacher_name":"Asha - Art"})"
            << R"({"class_id":5,"class_name":"Class 5 - A","subject_id":7,"subject":"Art","teacher_id":99,)"
               R"("teacher_name":"Asha","weekday":"Monday","start_time":"08:00","end_time":"08:40"})";
        // Missing ids are sent as null and missing names as empty text, so the body has the same
        // keys in all cases.
        QTest::newRow("nothing chosen, nothing on the period")
            << "" << plain
            << R"({"class_id":5,"class_name":"Class 5 - A","subject_id":null,"subject":"","teacher_id":null,)"
               R"("teacher_name":"","weekday":"Monday","start_time":"08:00","end_time":"08:40"})";
    }
    void cellBodies()
    {
        QFETCH(QString, entry);
        QFETCH(QString, period);
        QFETCH(QString, body);
        const std::vector<Json> subjects = list(R"([{"id":1,"name":"Maths"}])");
        const std::vector<Json> teachers = list(R"([{"id":102,"name":" Priya Verma "}])");
        const std::optional<Json> stored = entry.isEmpty() ? std::nullopt : std::optional<Json>(parsed(entry));
        const Json p = parsed(period);
        // The same path as editing a cell: the first choice is worked out from the entry and the
        // period, then turned into a request body. A null pointer stands for a cell without an
        // entry.
        const CellChoice choice = initialCellChoice(stored ? &*stored : nullptr, p);
        const Json made = cellBody(5, QStringLiteral("Class 5 - A"), choice, recordById(subjects, choice.subjectId),
                                   recordById(teachers, choice.teacherId), QStringLiteral("Monday"), p);
        // The comparison is made on the written text, so the order of the keys counts too, and so
        // does a number in place of text.
        QCOMPARE(qs(dumpJson(made)), body);
    }

    void initialChoices_data()
    {
        QTest::addColumn<QString>("entry"); // "" for none
        QTest::addColumn<QString>("period");
        QTest::addColumn<QString>("choice"); // subject id|teacher id|custom label
        const QString plain = R"({"start_time":"08:00","end_time":"08:40"})";
        const QString carrying = R"({"start_time":"08:00","end_time":"08:40","subject_id":"7","teacher_id":99})";
        QTest::newRow("an empty cell") << "" << plain << "none|none|";
        QTest::newRow("an empty cell of a period with a subject and teacher") << "" << carrying << "7|99|";
        // An entry's id goes before that of the period, and ids stored as text are read as
        // numbers. As a subject was found, its text "Maths" does not become a custom label.
        QTest::newRow("the entry's ids before the period's") << R"({"subject_id":1,"teacher_id":"102","subject":"Maths"})" << carrying
                                                             << "1|102|";
        // Null counts as not set, so the period's subject 7 is taken. Once there is a subject the
        // custom label stays empty, although the entry carries a text.
        QTest::newRow("null ids fall back to the period's, no label") << R"({"subject_id":null,"teacher_id":null,"subject":"Lunch Break"})"
                                                                      << carrying << "7|99|";
        QTest::newRow("an activity: label trimmed") << R"({"subject_id":null,"subject":" Lunch Break ","teacher_id":5})" << plain
                                                    << "none|5|Lunch Break";
        QTest::newRow("a blank subject is no label") << R"({"subject":"   "})" << plain << "none|none|";
        // An unreadable id is treated like a missing one. The period has none to offer either, so
        // the subject text is kept as the custom label.
        QTest::newRow("an id that is no number") << R"({"subject_id":"abc","subject":"Art"})" << plain << "none|none|Art";
    }
    void initialChoices()
    {
        QFETCH(QString, entry);
        QFETCH(QString, period);
        QFETCH(QString, choice);
        const std::optional<Json> stored = entry.isEmpty() ? std::nullopt : std::optional<Json>(parsed(entry));
        const CellChoice made = initialCellChoice(stored ? &*stored : nullptr, parsed(period));
        QCOMPARE(QStringList({shown(made.subjectId), shown(made.teacherId), made.customLabel}).join(QLatin1Char('|')), choice);
    }

    void copyTargets_data()
    {
        QTest::addColumn<QStringList>("custom");
        QTest::addColumn<QStringList>("hidden");
        QTest::addColumn<QString>("entries");
        QTest::addColumn<QString>("day");
        QTest::addColumn<bool>("fullWeek");
        QTest::addColumn<QStringList>("targets");
        const QStringList week{"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
        QTest::newRow("next day") << QStringList{} << QStringList{} << "[]" << "Monday" << false << QStringList{"Tuesday"};
        QTest::newRow("next day skips a hidden day") << QStringList{} << QStringList{"Tuesday"} << "[]" << "Monday" << false
                                                     << QStringList{"Wednesday"};
        // The days are walked in row order, not by the calendar: custom days follow the standard
        // week, so Activity Day comes after Saturday.
        QTest::newRow("the last standard day goes on to a custom day")
            << QStringList{"Activity Day"} << QStringList{} << "[]" << "Saturday" << false << QStringList{"Activity Day"};
        QTest::newRow("the last day has none") << QStringList{} << QStringList{} << "[]" << "Saturday" << false << QStringList{};
        // A hidden day is not among the rows and so has no next row, even though Saturday would
        // follow Friday.
        QTest::newRow("a day that is not a row has none") << QStringList{} << QStringList{"Friday"} << "[]" << "Friday" << false
                                                          << QStringList{};
        // The hidden Wednesday is missing, the custom day follows Saturday, and Sunday comes last
        // because it is known only from an entry.
        QTest::newRow("full week: every row, the own day included, hidden left out")
            << QStringList{"Activity Day"} << QStringList{"Wednesday"} << R"([{"class_id":5,"weekday":"Sunday"}])" << "Monday" << true
            << QStringList{"Monday", "Tuesday", "Thursday", "Friday", "Saturday", "Activity Day", "Sunday"};
        QTest::newRow("full week with every day hidden") << QStringList{} << week << "[]" << "Monday" << true << QStringList{};
    }
    void copyTargets()
    {
        QFETCH(QStringList, custom);
        QFETCH(QStringList, hidden);
        QFETCH(QString, entries);
        QFETCH(QString, day);
        QFETCH(bool, fullWeek);
        QFETCH(QStringList, targets);
        // The rows are built with timetableDays(), the same rule that decides what the grid shows,
        // so a copy cannot reach a day that is not a row.
        QCOMPARE(timetable::copyTargets(timetableDays(custom, hidden, list(entries), 5), day, fullWeek), targets);
    }

    void merges_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("existing"); // "" for none
        QTest::addColumn<QString>("entries");  // after the merge
        QTest::newRow("replaced in place by id") << R"({"id":1,"subject":"Science"})" << ""
                                                 << R"([{"id":1,"subject":"Science"},{"id":"2","subject":"Art"}])";
        // The stored id is the text "2" and the new one the number 2. They are the same entry, and
        // the new record replaces the old one whole, including its form of the id.
        QTest::newRow("ids compared as text") << R"({"id":2,"subject":"Music"})" << ""
                                              << R"([{"id":1,"subject":"Maths"},{"id":2,"subject":"Music"}])";
        // The existing entry serves only to find the place. Its id is not copied over, so the
        // record is stored without one.
        QTest::newRow("a record without id takes the existing entry's") << R"({"subject":"Hindi"})" << R"({"id":"2"})"
                                                                         << R"([{"id":1,"subject":"Maths"},{"subject":"Hindi"}])";
        // The record's own id goes before that of the existing entry: 9 is not in the list, so the
        // record is appended and entry 1 stays as it was.
        QTest::newRow("a new id is appended") << R"({"id":9,"subject":"PT"})" << R"({"id":1})"
                                              << R"([{"id":1,"subject":"Maths"},{"id":"2","subject":"Art"},{"id":9,"subject":"PT"}])";
        QTest::newRow("no id at all is appended") << R"({"subject":"PT"})" << ""
                                                  << R"([{"id":1,"subject":"Maths"},{"id":"2","subject":"Art"},{"subject":"PT"}])";
    }
    void merges()
    {
        QFETCH(QString, record);
        QFETCH(QString, existing);
        QFETCH(QString, entries);
        // One id is a number and the other is text, so the rows cover both kinds. mergeEntry()
        // changes this vector in place.
        std::vector<Json> stored = list(R"([{"id":1,"subject":"Maths"},{"id":"2","subject":"Art"}])");
        const std::optional<Json> before = existing.isEmpty() ? std::nullopt : std::optional<Json>(parsed(existing));
        mergeEntry(stored, parsed(record), before ? &*before : nullptr);
        Json out = Json::array();
        for (const Json &e : stored)
            out.push_back(e);
        // The expected text is parsed and written again so that spacing in the table cannot
        // matter, while the order of entries and keys still does.
        QCOMPARE(qs(dumpJson(out)), qs(dumpJson(parsed(entries))));
    }

    void labelsById_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("label");
        QTest::newRow("name") << "1" << "Priya";
        QTest::newRow("e-mail without a name") << "2" << "rohit@school.example";
        QTest::newRow("id as text") << "3" << "Asha";
        QTest::newRow("no such record") << "9" << "Teacher";
        QTest::newRow("no id") << "" << "Teacher";
    }
    void labelsById()
    {
        QFETCH(QString, id);
        QFETCH(QString, label);
        const std::vector<Json> teachers = list(R"([{"id":1,"name":"Priya"},{"id":2,"email":"rohit@school.example"},{"id":"3","name":"Asha"}])");
        const std::optional<qint64> wanted = id.isEmpty() ? std::nullopt : std::optional<qint64>(id.toLongLong());
        QCOMPARE(labelById(teachers, wanted, QStringLiteral("Teacher")), label);
        // teacherLabel() does not fall back to the e-mail address, unlike labelById() in the
        // second row. It depends on no column and is simply checked again with each row.
        QCOMPARE(teacherLabel(parsed(R"({"email":"x@y"})")), QStringLiteral("Teacher"));
    }

    void periodOrder_data()
    {
        QTest::addColumn<QString>("periods");
        QTest::addColumn<QStringList>("order");
        // "2" as text is ordered as the number 2, and the record without an order counts as 0 and
        // comes first.
        QTest::newRow("text order, missing is 0")
            << R"([{"name":"B","sort_order":"2"},{"name":"A","sort_order":1},{"name":"Z"}])" << QStringList{"Z", "A", "B"};
        QTest::newRow("unreadable counts as 0")
            << R"([{"name":"B","sort_order":1},{"name":"A","sort_order":"first"}])" << QStringList{"A", "B"};
        // Equal orders are settled by comparing the start times as text: "08:30" goes before
        // "9:00" because "0" sorts before "9".
        QTest::newRow("equal orders by start text")
            << R"([{"name":"Nine","sort_order":3,"start_time":"9:00"},{"name":"Half","sort_order":3,"start_time":"08:30"}])"
            << QStringList{"Half", "Nine"};
        QTest::newRow("missing start is empty text")
            << R"([{"name":"Late","sort_order":1,"start_time":"10:00"},{"name":"None","sort_order":1}])"
            << QStringList{"None", "Late"};
    }
    void periodOrder()
    {
        QFETCH(QString, periods);
        QFETCH(QStringList, order);
        std::vector<Json> rows = list(periods);
        // Sorts the vector in place. Only the names are compared, so the names in a row of this
        // table must differ.
        sortPeriods(rows);
        QStringList names;
        for (const Json &row : rows)
            names << json::text(json::find(row, "name"));
        QCOMPARE(names, order);
    }

    void timeKeys_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("key");
        QTest::newRow("seconds cut") << R"("08:00:00")" << "08:00";
        QTest::newRow("short stays") << R"("9:00")" << "9:00";
        // The key is simply the first five characters, without any reading of the time. "9:00:00"
        // therefore keeps its second colon and does not equal the key of "9:00".
        QTest::newRow("five characters of a short hour") << R"("9:00:00")" << "9:00:";
        QTest::newRow("none") << "null" << "";
    }
    void timeKeys()
    {
        QFETCH(QString, value);
        QFETCH(QString, key);
        const Json v = parsed(value);
        // The rule takes a pointer to the value, as a lookup in a record would yield it. The value
        // here is JSON null, which gives an empty key.
        QCOMPARE(timeKey(&v), key);
    }

    // Which entry fills the cell of a day and a period, by the scan and by the index.
    void entryOfACell_data()
    {
        QTest::addColumn<QString>("entries");
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("period");
        QTest::addColumn<QString>("subject"); // "" for no entry
        const QString period = R"({"class_id":5,"start_time":"08:00","end_time":"08:40"})";
        QTest::newRow("long times match")
            << R"([{"class_id":5,"weekday":"Monday","start_time":"08:00:00","end_time":"08:40:00","subject":"Maths"}])"
            << "Monday" << period << "Maths";
        // Weekdays have to agree letter for letter when a cell is filled, although the list of
        // rows treats "monday" and "Monday" as one day.
        QTest::newRow("weekday letter case counts")
            << R"([{"class_id":5,"weekday":"monday","start_time":"08:00","end_time":"08:40","subject":"Maths"}])"
            << "Monday" << period << "";
        QTest::newRow("first in list wins")
            << R"([{"class_id":5,"weekday":"Monday","start_time":"08:00","end_time":"08:40","subject":"First"},
                  {"class_id":5,"weekday":"Monday","start_time":"08:00","end_time":"08:40","subject":"Second"}])"
            << "Monday" << period << "First";
        QTest::newRow("class as text and real")
            << R"([{"class_id":"5","weekday":"Monday","start_time":"08:00","end_time":"08:40","subject":"Text"}])"
            << "Monday" << period << "Text";
        QTest::newRow("other class")
            << R"([{"class_id":6,"weekday":"Monday","start_time":"08:00","end_time":"08:40","subject":"Maths"}])"
            << "Monday" << period << "";
        // Class, day, start and end must all match. An entry that starts with the period but ends
        // five minutes later does not fill the cell.
        QTest::newRow("end differs")
            << R"([{"class_id":5,"weekday":"Monday","start_time":"08:00","end_time":"08:45","subject":"Maths"}])"
            << "Monday" << period << "";
        QTest::newRow("custom day")
            << R"([{"class_id":5,"weekday":"Activity Day","start_time":"08:00","end_time":"08:40","subject":"Art"}])"
            << "Activity Day" << period << "Art";
    }
    void entryOfACell()
    {
        QFETCH(QString, entries);
        QFETCH(QString, day);
        QFETCH(QString, period);
        QFETCH(QString, subject);
        const std::vector<Json> rows = list(entries);
        const Json p = parsed(period);
        const Json *scanned = entryFor(rows, 5, day, p);
        QCOMPARE(scanned ? json::text(json::find(*scanned, "subject")) : QString(), subject);
        // The index refers to the records in rows and does not own them, so rows must outlive it
        // and stay unchanged while it is used.
        const EntryIndex index(rows, 5);
        // Compares addresses, not contents: both ways must reach the very same record, which
        // matters when two entries compete for a cell, and both must give null when there is none.
        QCOMPARE(index.find(day, p), scanned);
    }

    void columnsOfAClass()
    {
        std::vector<Json> periods = list(R"([{"name":"P2","class_id":5,"sort_order":2},{"name":"Loose","sort_order":1},
                                             {"name":"P1","class_id":"5","sort_order":1},{"name":"Other","class_id":6}])");
        // visiblePeriods() picks out the periods of a class and keeps the order it is given, so
        // sorting has to come first. That is how P1 gets ahead of P2 here.
        sortPeriods(periods);
        QStringList names;
        for (const Json &p : visiblePeriods(periods, 5))
            names << json::text(json::find(p, "name"));
        QCOMPARE(names, (QStringList{"P1", "P2"}));
        // A period without a class is a column of no class, and nothing shows without a class.
        QVERIFY(visiblePeriods(periods, 9).empty());
        QVERIFY(visiblePeriods(periods, std::nullopt).empty());
    }

    void labels_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("teacher");
        // The text is cut at " - ", a dash with blanks around it, and trimmed. That is why the
        // plain hyphen in "Anne-Marie" does not split the name.
        QTest::newRow("name and subject") << R"(" Priya Verma - Mathematics ")" << "Priya Verma";
        QTest::newRow("name only") << R"("Rohit")" << "Rohit";
        QTest::newRow("none") << "null" << "";
        QTest::newRow("dash without blanks stays") << R"("Anne-Marie")" << "Anne-Marie";
    }
    void labels()
    {
        QFETCH(QString, value);
        QFETCH(QString, teacher);
        const Json v = parsed(value);
        QCOMPARE(teacherNameOnly(&v), teacher);
    }

    void classById_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("label");
        QTest::newRow("with section") << "6" << "Class 5 - B";
        QTest::newRow("by class_id") << "7" << "Nursery";
        // An unknown id and a missing id both lead to the prompt text, so the caller always has
        // something to show.
        QTest::newRow("no such class") << "99" << "Select Class";
        QTest::newRow("none") << "none" << "Select Class";
    }
    void classById()
    {
        QFETCH(QString, id);
        QFETCH(QString, label);
        const std::optional<qint64> wanted = id == QLatin1String("none") ? std::nullopt : std::optional<qint64>(id.toLongLong());
        QCOMPARE(classLabelById(list(QString::fromUtf8(kClasses)), wanted), label);
    }

    void classByLabel_data()
    {
        QTest::addColumn<QString>("classes");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("id");
        const QString classes = QString::fromUtf8(kClasses);
        QTest::newRow("name and section") << classes << "Class 5" << "B" << "6";
        // Runs of blanks are reduced to one, the ends trimmed and letter case ignored before
        // comparing, so this input equals "class 5" with section "b".
        QTest::newRow("spacing and case") << classes << "  class   5 " << " b" << "6";
        QTest::newRow("name alone") << classes << "Nursery" << "" << "7";
        // Label and section may arrive joined in the name field. With the section empty, the name
        // is compared with the full labels too.
        QTest::newRow("a full label given as the name") << classes << "Class 5 - A" << "" << "5";
        // The full label wins over a class listed earlier that only shares the name.
        QTest::newRow("full label before name match")
            << R"([{"id":1,"name":"Class 5"},{"id":2,"name":"Class 5","section":"B"}])" << "Class 5" << "B" << "2";
        // "Class 5 - A" is no one's full label, so the name alone decides and the first class
        // called "Class 5" is taken, whatever its section.
        QTest::newRow("name match when no full label")
            << R"([{"id":1,"name":"Class 5","section":"C"},{"id":2,"name":"Class 5","section":"B"}])" << "Class 5" << "A" << "1";
        QTest::newRow("nothing given") << classes << " " << "" << "none";
        QTest::newRow("no match") << classes << "Class 9" << "A" << "none";
        // The name matches, but without an id there is nothing to return, so the class is passed
        // over.
        QTest::newRow("classes without id are skipped") << R"([{"name":"Class 5"}])" << "Class 5" << "" << "none";
    }
    void classByLabel()
    {
        QFETCH(QString, classes);
        QFETCH(QString, name);
        QFETCH(QString, section);
        QFETCH(QString, id);
        QCOMPARE(shown(qb::timetable::classByLabel(list(classes), name, section)), id);
    }

    void firstClass_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("student"); // "classId|className|section" or ""
        QTest::addColumn<QString>("classes");
        QTest::addColumn<QString>("id");
        const QString classes = QString::fromUtf8(kClasses);
        // The child's class id is used as it is, without looking for it in the class list, so 42
        // is returned although no such class is listed.
        QTest::newRow("parent with class id, not listed") << "parent" << "1" << "P" << "42||" << classes << "42";
        QTest::newRow("parent with class id as blank text") << "parent" << "1" << "P" << " 6 ||" << classes << "6";
        QTest::newRow("parent by full label") << "parent" << "1" << "P" << "|Class 5|B" << classes << "6";
        QTest::newRow("parent by name") << "parent" << "1" << "P" << "|Nursery|" << classes << "7";
        // A parent without a match gets the general fallback. Class 5 is first in the list but has
        // no periods, so class 6 is the first that qualifies.
        QTest::newRow("parent without a match: first with periods") << "parent" << "1" << "P" << "|Class 9|" << classes << "6";
        // The id decides, whatever the name. The first entry of teacher 102 has a null class and
        // is skipped, and the next one, with the id as text, gives class 8.
        QTest::newRow("teacher by id") << "teacher" << "102" << "Someone Else" << "" << classes << "8";
        // With no user id the name is compared, ignoring case and extra blanks, which finds "Priya
        // Verma" in class 5.
        QTest::newRow("teacher by name key") << "teacher" << "" << "  priya   VERMA " << "" << classes << "5";
        // The entry says "Asha Rao - Hindi", and the whole text is compared, not just the part
        // before the dash. Nothing matches, so the first class with periods is chosen.
        QTest::newRow("teacher name with subject does not match") << "teacher" << "" << "Asha Rao" << "" << classes << "6";
        // Teacher 300 is in no entry but is set on a period of class 7, so periods are searched as
        // well.
        QTest::newRow("teacher from periods") << "teacher" << "300" << "Nobody" << "" << classes << "7";
        QTest::newRow("admin: first class with periods") << "admin" << "1" << "A" << "" << classes << "6";
        QTest::newRow("no periods: first class")
            << "admin" << "1" << "A" << "" << R"([{"id":3,"name":"Class 1"},{"id":4,"name":"Class 2"}])" << "3";
        QTest::newRow("first class without id") << "admin" << "1" << "A" << "" << R"([{"name":"Class 1"}])" << "none";
        // An empty class list gives no class at all, even to a parent whose child has a class id.
        QTest::newRow("empty class list") << "parent" << "1" << "P" << "42||" << "[]" << "none";
    }
    void firstClass()
    {
        QFETCH(QString, role);
        QFETCH(QString, userId);
        QFETCH(QString, userName);
        QFETCH(QString, student);
        QFETCH(QString, classes);
        QFETCH(QString, id);
        AppUser user;
        user.role = role == QLatin1String("parent") ? UserRole::parent : role == QLatin1String("teacher") ? UserRole::teacher : UserRole::admin;
        user.id = userId;
        user.name = userName;
        if (!student.isEmpty()) {
            // The three parts are read by position, so a student text must contain both bars:
            // "42||" gives the id and two empty parts.
            const QStringList parts = student.split(QLatin1Char('|'));
            Student child;
            child.id = QStringLiteral("s1");
            child.classId = parts.at(0);
            child.className = parts.at(1);
            child.section = parts.at(2);
            user.students << child;
        }
        // Class 6 is the first listed class with a period and so the fallback in most rows. Class
        // 7 has one too, and that one names teacher 300.
        const std::vector<Json> periods = list(R"([{"class_id":6,"name":"P1"},{"class_id":7,"teacher_id":300}])");
        const std::vector<Json> entries = list(R"([{"class_id":null,"teacher_id":102},{"class_id":8,"teacher_id":"102"},
                                                  {"class_id":5,"teacher_name":"Priya Verma"},
                                                  {"class_id":7,"teacher_name":"Asha Rao - Hindi"}])");
        QCOMPARE(shown(initialClassId(list(classes), periods, entries, &user)), id);
    }

    void rowsOfAClass_data()
    {
        QTest::addColumn<QStringList>("custom");
        QTest::addColumn<QStringList>("hidden");
        QTest::addColumn<QString>("entries");
        QTest::addColumn<QStringList>("days");
        const QStringList week{"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
        QTest::newRow("a new class") << QStringList{} << QStringList{} << "[]" << week;
        QTest::newRow("hidden standard days, any case")
            << QStringList{} << QStringList{"saturday", "Tuesday"} << "[]"
            << QStringList{"Monday", "Wednesday", "Thursday", "Friday"};
        // Blank names are dropped and " Sunday " is trimmed. The later "sunday" is the same day in
        // another case, so the first spelling stays.
        QTest::newRow("custom days trimmed, in order")
            << QStringList{" Sunday ", "Activity Day", "", "sunday"} << QStringList{} << "[]"
            << week + QStringList{"Sunday", "Activity Day"};
        QTest::newRow("a custom day named like a standard day keeps its place")
            << QStringList{"friday", "Exam Day"} << QStringList{} << "[]" << week + QStringList{"Exam Day"};
        // Sunday is added once, since the second one differs just by a blank. The holiday belongs
        // to class 6, "monday" is already a standard day, and the entry without a weekday adds
        // nothing.
        QTest::newRow("days only entries name, after the custom ones")
            << QStringList{"Activity Day"} << QStringList{}
            << R"([{"class_id":5,"weekday":"Sunday"},{"class_id":6,"weekday":"Holiday"},{"class_id":5,"weekday":" Sunday"},
                  {"class_id":5,"weekday":"monday"},{"class_id":5}])"
            << week + QStringList{"Activity Day", "Sunday"};
        // Hiding is stronger than entries: otherwise a day that still has entries would come back
        // as soon as the rows were built again.
        QTest::newRow("a hidden day stays hidden whatever entries say")
            << QStringList{} << QStringList{"Saturday"} << R"([{"class_id":5,"weekday":"Saturday"}])" << week.mid(0, 5);
        QTest::newRow("every day hidden") << QStringList{} << week << "[]" << QStringList{};
    }
    void rowsOfAClass()
    {
        QFETCH(QStringList, custom);
        QFETCH(QStringList, hidden);
        QFETCH(QString, entries);
        QFETCH(QStringList, days);
        QCOMPARE(timetableDays(custom, hidden, list(entries), 5), days);
    }

    void filledCount()
    {
        // The first two count: one has a subject, the other a teacher alone. The third holds
        // nothing but blanks and the fourth is of another class. No periods or hidden days are
        // passed in, so an entry at 23:00 counts like any other.
        const std::vector<Json> entries = list(R"([{"class_id":5,"weekday":"Saturday","subject":"Maths"},
            {"class_id":5,"weekday":"Monday","start_time":"23:00","teacher_name":"Priya"},
            {"class_id":5,"subject":"  ","teacher_name":" "},{"class_id":6,"subject":"Maths"}])");
        QCOMPARE(qb::timetable::filledCount(entries, 5), 2);
        QCOMPARE(qb::timetable::filledCount(entries, std::nullopt), 0);
    }

    void gridModel()
    {
        TimetableGridModel model;
        // Attached while the model is still empty, so it watches each setGrid() call below. In
        // QtTest mode a broken model rule, such as a wrong reset signal, fails this test.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const std::vector<Json> periods = list(R"([{"name":"Period 1","start_time":"08:00:00","end_time":"08:40:00"},
                                                   {"start_time":"08:40","end_time":"09:20"}])");
        // The second entry has a teacher and no subject and belongs to the second period. That
        // leaves one cell of each day empty.
        const std::vector<Json> entries = list(R"([{"class_id":5,"weekday":"Monday","start_time":"08:00","end_time":"08:40",
                                                     "subject":" Maths ","teacher_name":"Priya Verma - Maths"},
                                                    {"class_id":5,"weekday":"Tuesday","start_time":"08:40","end_time":"09:20",
                                                     "teacher_name":"Rohit"}])");
        model.setGrid({QStringLiteral("Monday"), QStringLiteral("Tuesday")}, periods, entries, 5);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.columnCount(), 2);
        QCOMPARE(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Period 1"));
        // Both times are cut to HH:MM before they are joined, although the record carries seconds.
        QCOMPARE(model.headerData(0, Qt::Horizontal, TimetableGridModel::TimesRole).toString(), QStringLiteral("08:00-08:40"));
        QCOMPARE(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Period"));
        QCOMPARE(model.headerData(1, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("Tuesday"));
        QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("Maths"));
        QCOMPARE(model.index(0, 0).data(TimetableGridModel::TeacherRole).toString(), QStringLiteral("Priya Verma"));
        // A cell with a teacher but no subject shows "Period" as its text, so a filled cell is not
        // left blank.
        QCOMPARE(model.index(1, 1).data().toString(), QStringLiteral("Period"));
        QVERIFY(!model.index(0, 1).data(TimetableGridModel::FilledRole).toBool());
        // Calling setGrid() again replaces the whole content. Without days there are no rows, even
        // though periods and entries are given.
        model.setGrid({}, periods, entries, 5);
        QCOMPARE(model.rowCount(), 0);
        // The reverse case: a day but no periods and no class, as when nothing is selected. The
        // model must accept a missing class id while entries are still passed.
        model.setGrid({QStringLiteral("Monday")}, {}, entries, std::nullopt);
        QCOMPARE(model.columnCount(), 0);
    }
};

QB_TEST_MAIN(TimetableRulesTest)
#include "test_timetable_rules.moc"
