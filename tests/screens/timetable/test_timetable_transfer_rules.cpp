// The rules of the timetable's files as tables: times, the row record, the period-row rule,
// class and teacher matching, the entry body's fallbacks to its period, and the cells of the
// export and the sample.
#include "core/json.h"
#include "screens/timetable/timetable_transfer_rules.h"
#include "support/environment.h"

#include <QtTest>

using namespace qb;
using namespace qb::timetable;

namespace {

// Aborts the whole run on malformed JSON, so a typo in a table can't pass as a null value and make
// a case succeed for the wrong reason.
Json parsed(const char *text)
{
    const auto value = parseJson(QByteArray(text));
    if (!value)
        qFatal("bad JSON in a test table: %s", text);
    return *value;
}

// Unpacks a JSON array into the vector that the matchers and planImport() take; "[]" gives an
// empty one.
std::vector<Json> list(const char *text)
{
    std::vector<Json> out;
    for (const Json &item : parsed(text))
        out.push_back(item);
    return out;
}

// "key=value;key=value" as a row record ("key=" an empty cell).
ImportRecord recordOf(const QString &text)
{
    ImportRecord record;
    for (const QString &pair : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype at = pair.indexOf(QLatin1Char('='));
        // Keys and values go in untrimmed, and "class_id=" stores an empty value, which is not the
        // same as leaving the key out: several rules below turn on that difference.
        record.insert(pair.left(at), pair.mid(at + 1));
    }
    return record;
}

// Sorts the pairs so that comparisons don't depend on the record's iteration order; headers
// "subject", "notes" therefore read back as "notes=;subject=".
QString recordText(const ImportRecord &record)
{
    QStringList pairs;
    for (auto it = record.cbegin(); it != record.cend(); ++it)
        pairs << it.key() + QLatin1Char('=') + it.value();
    pairs.sort();
    return pairs.join(QLatin1Char(';'));
}

// The classes differ in shape on purpose: the id is a number or a string, under "id" or
// "class_id", the name under "name" or "class_name", with or without a section. With a section the
// label is "Class 5 - A". The last one's id is not a number.
const char *kClasses = R"([{"id":5,"name":"Class 5","section":"A"},{"class_id":"7","class_name":"Nursery"},
                           {"id":9,"name":"Class 9"},{"id":"x","name":"Odd"}])";
// "Ann" occurs in both Joanne and Annabel, which makes it ambiguous. Annabel's name has two
// spaces, to test the collapsing of spaces. The blank name is there because an empty string is
// contained in any text and would otherwise spoil each single containment.
const char *kTeachers = R"([{"id":1,"name":"Joanne Fields"},{"id":2,"name":"Annabel  Roy"},{"id":3,"name":"Priya Verma"},
                            {"id":4,"name":"  "},{"id":5,"name":"Ravi Kumar - Maths"}])";

} // namespace

// Calls the rules directly, with no screen or backend. Qt Test runs each slot once for every row
// of the slot with the same name plus "_data". The tables climb from single cells and rows,
// through matching and request bodies, to whole import plans, and end with the text written out.
class TimetableTransferRulesTest : public QObject
{
    Q_OBJECT

private slots:
    // Hour and minute are padded to two digits and a third part is dropped, so "9:5" becomes
    // "09:05" and "09:00:00" becomes "09:00". Text without a colon is only trimmed, never
    // rejected.
    void times_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("short parts") << "9:5" << "09:05";
        QTest::newRow("seconds dropped") << "09:00:00" << "09:00";
        QTest::newRow("no colon stays") << "0900" << "0900";
        // The hour is padded but the marker stays: nothing is converted to 24-hour time.
        QTest::newRow("am kept") << "9:00 AM" << "09:00 AM";
        QTest::newRow("trimmed") << "  8:30 " << "08:30";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("blank") << "   " << "";
        QTest::newRow("a word") << "noon" << "noon";
    }
    void times()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(normalizeImportTime(text), expected);
    }

    // Covers how headers and cells of unequal length are paired by position, and which cell wins
    // when headers clash.
    void rowRecords_data()
    {
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QString>("expected");
        QTest::newRow("all reached") << QStringList{"type", "weekday"} << QStringList{" period ", "Monday"}
                                     << "type=period;weekday=Monday";
        // The missing cells get no key at all, unlike the empty cells of the next row. Matching
        // and entry bodies treat an absent column and an empty one differently.
        QTest::newRow("a short row has no key past its end") << QStringList{"type", "weekday", "notes"}
                                                             << QStringList{"entry"} << "type=entry";
        QTest::newRow("empty cells kept") << QStringList{"subject", "notes"} << QStringList{"", ""} << "notes=;subject=";
        QTest::newRow("a repeated header keeps the last cell") << QStringList{"subject", "subject"}
                                                               << QStringList{"Maths", "Art"} << "subject=Art";
        // The column is dropped but still takes up its position, so "notes" gets "y" and not "x".
        QTest::newRow("an empty header is no column") << QStringList{"", "notes"} << QStringList{"x", "y"} << "notes=y";
        QTest::newRow("cells past the headers") << QStringList{"notes"} << QStringList{"a", "b"} << "notes=a";
    }
    void rowRecords()
    {
        QFETCH(QStringList, headers);
        QFETCH(QStringList, cells);
        QFETCH(QString, expected);
        QCOMPARE(recordText(importRecord(headers, cells)), expected);
    }

    // Type "period", in any case, settles it whatever else the row holds. Otherwise the row needs
    // a period name and must have no subject, weekday or class.
    void periodRows_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<bool>("period");
        QTest::newRow("type period") << "type=PERIOD;subject=Maths;weekday=Monday" << true;
        // The word "entry" doesn't protect a row: with nothing but a name there is no lesson in it
        // to import.
        QTest::newRow("type entry with only a name is a period all the same") << "type=entry;period_name=P1" << true;
        QTest::newRow("no type, only a name") << "period_name=P1;start_time=9:00" << true;
        QTest::newRow("no type, name column") << "name=P1" << true;
        // An empty type decides nothing, so the subject is what makes this an entry.
        QTest::newRow("empty type, a subject") << "type=;period_name=P1;subject=Maths" << false;
        QTest::newRow("a weekday") << "period_name=P1;weekday=Monday" << false;
        QTest::newRow("a class id") << "period_name=P1;class_id=5" << false;
        QTest::newRow("a class name") << "period_name=P1;class_name=Class 5 - A" << false;
        // The class_id column is read first because it is present. Being empty it counts as no
        // class, and class_name is not consulted, which leaves a bare period name.
        QTest::newRow("an empty class id hides the class name") << "period_name=P1;class_id=;class_name=Class 5" << true;
        // Times alone don't make a period, as entries could not refer to it by name.
        QTest::newRow("no name") << "start_time=9:00" << false;
    }
    void periodRows()
    {
        QFETCH(QString, record);
        QFETCH(bool, period);
        QCOMPARE(isPeriodRow(recordOf(record)), period);
    }

    // The id is tried first and the label second, so a wrong id is no dead end while the name
    // still fits.
    void classes_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("expected"); // the class's name, "none"
        // Id and label point to different classes here, which shows that the id wins.
        QTest::newRow("by id") << "class_id=9;class_name=Class 5 - A" << "Class 9";
        // The cell is trimmed, and 7 matches although the record holds its id as the string "7"
        // under "class_id".
        QTest::newRow("by class_id key") << "class_id= 7 " << "Nursery";
        QTest::newRow("by label in any case") << "class_name=class 5 - a" << "Class 5";
        QTest::newRow("an unknown id falls back to the label") << "class_id=44;class_name=NURSERY" << "Nursery";
        // The cell "x" must not pick the class "Odd", whose own id is "x": only numeric ids are
        // compared.
        QTest::newRow("an id that is no number") << "class_id=x;class_name=Class 9" << "Class 9";
        QTest::newRow("nothing matches") << "class_id=44;class_name=Class 12" << "none";
        QTest::newRow("neither given") << "subject=Maths" << "none";
    }
    void classes()
    {
        QFETCH(QString, record);
        QFETCH(QString, expected);
        const std::vector<Json> all = list(kClasses);
        // The ImportLists is a temporary that is gone by the next line, so the returned pointer
        // has to lead into `all`, which must therefore stay a named local.
        const Json *found = matchImportClass(ImportLists(all, {}), recordOf(record));
        QCOMPARE(found ? json::textOf(*found, {"name", "class_name"}) : QStringLiteral("none"), expected);
    }

    // An exact match, ignoring case and spacing, is tried first. Failing that, a containment
    // counts only when it points to one teacher.
    void teachers_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<int>("expected"); // the teacher's id, 0 for none
        QTest::newRow("exact, any case and spacing") << "teacher_name=  priya   VERMA " << 3;
        // The cell has one space and the record two, so this is equal only once runs of spaces are
        // collapsed.
        QTest::newRow("exact before containment") << "teacher_name=Annabel Roy" << 2;
        QTest::newRow("a single containment") << "teacher_name=Joanne" << 1;
        // Containment works both ways: here the teacher's name lies inside the cell, while in the
        // row above the cell lies inside the name.
        QTest::newRow("a name inside the text") << "teacher_name=Mrs Priya Verma (Maths)" << 3;
        // Two teachers contain "Ann", so none is chosen rather than the first, which could put the
        // lesson under the wrong person.
        QTest::newRow("an ambiguous containment") << "teacher_name=Ann" << 0;
        QTest::newRow("no match") << "teacher_name=Zoe Adams" << 0;
        QTest::newRow("the teacher column without teacher_name") << "teacher=Ravi Kumar - Maths" << 5;
        // The presence of the teacher_name column decides, not its content, so "teacher" is
        // ignored even though it would match.
        QTest::newRow("teacher_name wins over teacher, even empty") << "teacher_name=;teacher=Priya Verma" << 0;
        QTest::newRow("no teacher") << "subject=Maths" << 0;
    }
    void teachers()
    {
        QFETCH(QString, record);
        QFETCH(int, expected);
        const std::vector<Json> all = list(kTeachers);
        const Json *found = matchImportTeacher(ImportLists({}, all), recordOf(record));
        // A null result becomes 0, and a match whose id is no whole number becomes -1, so the two
        // can't be confused in a failure.
        QCOMPARE(found ? int(json::wholeNumber(json::find(*found, "id")).value_or(-1)) : 0, expected);
    }

    // The bodies are compared as bytes, so key order and value types count: null, "" and "7" are
    // different results. An empty period, class or teacher column means that no such record was
    // found.
    void entryBodies_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QByteArray>("period");
        QTest::addColumn<QByteArray>("classRow");
        QTest::addColumn<QByteArray>("teacher");
        QTest::addColumn<QByteArray>("expected");
        // Its times and its teacher name are deliberately not in the form the body needs, to show
        // that inherited values are tidied as well.
        const QByteArray period = R"({"name":"P1","subject":"Art","subject_id":4,"start_time":"9:00","end_time":"09:40:00",)"
                                  R"("teacher_id":8,"teacher_name":"Lakshmi Rao - Art","room_number":"12"})";
        // The row gives only day and period. "9:00" becomes "09:00", "09:40:00" becomes "09:40",
        // and the subject after the teacher's name is cut off. With no class found or given,
        // class_id is null and not "".
        QTest::newRow("everything from the period")
            << "weekday=Monday;period_name=P1" << period << QByteArray() << QByteArray()
            << QByteArray(R"({"class_id":null,"class_name":"","subject":"Art","subject_id":4,"teacher_id":8,)"
                          R"("teacher_name":"Lakshmi Rao","room_number":"12","weekday":"Monday","start_time":"09:00",)"
                          R"("end_time":"09:40","notes":""})");
        // Times in the row beat the period's, with "10:0" padded to "10:00". The matched teacher's
        // id and cleaned name replace the typed "Priya", and the empty class_name is filled with
        // the class's label.
        QTest::newRow("the row's own values and the matched records")
            << "weekday=Tue;subject=Maths;class_name=;start_time=10:0;end_time=10:40;room=7;notes=n;teacher_name=Priya"
            << period << QByteArray(R"({"id":5,"name":"Class 5","section":"A"})")
            << QByteArray(R"({"id":3,"name":" Priya Verma - Maths "})")
            << QByteArray(R"({"class_id":5,"class_name":"Class 5 - A","subject":"Maths","subject_id":4,"teacher_id":3,)"
                          R"("teacher_name":"Priya Verma","room_number":"7","weekday":"Tue","start_time":"10:00",)"
                          R"("end_time":"10:40","notes":"n"})");
        // When the cell's id is the matched class's id, the cell's own text is sent: "7" stays a
        // string, and the typed name "Class 9" is kept over the record's "Other".
        QTest::newRow("the class id sent as the cell's text")
            << "weekday=Mon;subject=Maths;class_id=7;class_name=Class 9" << QByteArray() << QByteArray(R"({"id":7,"name":"Other"})")
            << QByteArray()
            << QByteArray(R"({"class_id":"7","class_name":"Class 9","subject":"Maths","subject_id":"","teacher_id":"",)"
                          R"("teacher_name":"","room_number":"","weekday":"Mon","start_time":"","end_time":"","notes":""})");
        // An id the school lacks would put the entry on no grid: the class found by its name wins.
        QTest::newRow("an unknown class id gives way to the class of the name")
            << "weekday=Mon;subject=Maths;class_id=44;class_name=Class 9" << QByteArray() << QByteArray(R"({"id":9,"name":"Class 9"})")
            << QByteArray()
            << QByteArray(R"({"class_id":9,"class_name":"Class 9","subject":"Maths","subject_id":"","teacher_id":"",)"
                          R"("teacher_name":"","room_number":"","weekday":"Mon","start_time":"","end_time":"","notes":""})");
        // Id 8 belongs to the period's teacher, so sending it with the name Zoe Adams would join
        // two people in one entry. The room column is present but empty, and that clears the room
        // instead of inheriting "12".
        QTest::newRow("an unknown teacher keeps its text, without the period's id")
            << "weekday=Mon;teacher_name=Zoe Adams;room_number=" << period << QByteArray() << QByteArray()
            << QByteArray(R"({"class_id":null,"class_name":"","subject":"Art","subject_id":4,"teacher_id":"",)"
                          R"("teacher_name":"Zoe Adams","room_number":"","weekday":"Mon","start_time":"09:00",)"
                          R"("end_time":"09:40","notes":""})");
    }
    void entryBodies()
    {
        QFETCH(QString, record);
        QFETCH(QByteArray, period);
        QFETCH(QByteArray, classRow);
        QFETCH(QByteArray, teacher);
        QFETCH(QByteArray, expected);
        const Json p = period.isEmpty() ? Json() : parsed(period.constData());
        const Json c = classRow.isEmpty() ? Json() : parsed(classRow.constData());
        const Json t = teacher.isEmpty() ? Json() : parsed(teacher.constData());
        // Absence is passed as a null pointer, not as the address of a null Json.
        const Json body = importEntryBody(recordOf(record), period.isEmpty() ? nullptr : &p, classRow.isEmpty() ? nullptr : &c,
                                          teacher.isEmpty() ? nullptr : &t);
        QCOMPARE(dumpJsonBytes(body), expected);
    }

    // Shows the shorter column names a period row may use: "name" for the period's name and "room"
    // for the room. "teacher" is not read here, so teacher_name stays empty. The sort order is
    // sent as text, "2", just as the cell had it.
    void periodBody()
    {
        const ImportRecord record = recordOf("type=period;name=P1;start_time=9:0;end_time=9:40;sort_order=2;room=B;teacher=X");
        QCOMPARE(dumpJsonBytes(importPeriodBody(record)),
                 QByteArray(R"({"name":"P1","start_time":"09:00","end_time":"09:40","sort_order":"2","subject":"",)"
                            R"("teacher_name":"","room_number":"B"})"));
    }

    // What an import leaves out: rows of no class of the school (with the reason), and rows the
    // backend or an earlier row already has (a period of the same name and times, an entry of
    // the same class, day, times and subject).
    void rowsLeftOut_data()
    {
        QTest::addColumn<QByteArray>("periods");
        QTest::addColumn<QByteArray>("entries");
        QTest::addColumn<QStringList>("lines"); // after the header
        QTest::addColumn<QString>("summary");
        // The number of requests planned; rows skipped or already present add none.
        QTest::addColumn<int>("posts");
        const QByteArray none = "[]";
        // One time has seconds and the other has not, so a file's "8:00" equals it only after both
        // sides are normalized. The entry below mixes them the other way round.
        const QByteArray period1 = R"([{"id":1,"name":"Period 1","start_time":"08:00:00","end_time":"08:40","class_id":5}])";
        const QByteArray maths = R"([{"id":3,"class_id":5,"weekday":"Monday","start_time":"08:00","end_time":"08:40:00","subject":"Maths"}])";
        QTest::newRow("a class the school lacks")
            << none << none << QStringList{"entry,P,Class 10 - A,Maths,Monday,9:00,9:40"}
            << "Imported 0 entries, 0 periods, skipped 1 (class not found: Class 10 - A)" << 0;
        // The count is per row but the names are listed once: two rows for Class 10 - A, one for
        // Class 11 and one without a class make 4. The last has no name to list, so it is counted
        // separately.
        QTest::newRow("two rows of one missing class, one of another, one without a class")
            << none << none
            << QStringList{"entry,P,Class 10 - A,Maths,Monday,9:00,9:40", "entry,P,Class 10 - A,Art,Monday,9:40,10:20",
                           "entry,P,Class 11,Art,Monday,9:40,10:20", "entry,P,,Art,Monday,9:40,10:20"}
            << "Imported 0 entries, 0 periods, skipped 4 (class not found: Class 10 - A, Class 11; 1 without a class)" << 0;
        // "period 1" equals "Period 1" whatever the case, and 8:00 equals 08:00:00. A duplicate is
        // reported apart from the skipped rows, which stay at 0.
        QTest::newRow("a period of the same name and times")
            << period1 << none << QStringList{"period,period 1,,,,8:00,8:40"} << "Imported 0 entries, 0 periods, skipped 0, 1 already present"
            << 0;
        QTest::newRow("a period of the same name at other times")
            << period1 << none << QStringList{"period,Period 1,,,,9:00,9:40"} << "Imported 0 entries, 1 periods, skipped 0" << 1;
        QTest::newRow("an entry already on the backend")
            << none << maths << QStringList{"entry,,class 5 - a,Maths,Monday,8:00,8:40"}
            << "Imported 0 entries, 0 periods, skipped 0, 1 already present" << 0;
        // The subject is part of what identifies an entry, so Art in the slot already holding
        // Maths is still posted.
        QTest::newRow("the same cell with another subject")
            << none << maths << QStringList{"entry,,Class 5 - A,Art,Monday,8:00,8:40"} << "Imported 1 entries, 0 periods, skipped 0" << 1;
        QTest::newRow("another day")
            << none << maths << QStringList{"entry,,Class 5 - A,Maths,Tuesday,8:00,8:40"} << "Imported 1 entries, 0 periods, skipped 0" << 1;
        // The first two rows are posted, the entry taking 08:00 and 08:40 from P1. The third
        // equals the first once its times are normalized, and the fourth spells out the times the
        // second inherited. That gives 2 posts and 2 already present, so duplicates must be judged
        // on finished values, not raw cells.
        QTest::newRow("a row twice in the file")
            << none << none
            << QStringList{"period,P1,,,,8:00,8:40", "entry,P1,Class 5 - A,Maths,Monday,,", "period,P1,,,,08:00,08:40",
                           "entry,P1,Class 5 - A,Maths,Monday,08:00,08:40"}
            << "Imported 1 entries, 1 periods, skipped 0, 2 already present" << 2;
    }
    void rowsLeftOut()
    {
        QFETCH(QByteArray, periods);
        QFETCH(QByteArray, entries);
        QFETCH(QStringList, lines);
        QFETCH(QString, summary);
        QFETCH(int, posts);
        spreadsheet::SheetRows rows{{"type", "period_name", "class_name", "subject", "weekday", "start_time", "end_time"}};
        // The split keeps empty parts, so a line such as "period,P1,,,,8:00,8:40" still has its
        // times under the right headers.
        for (const QString &line : lines)
            rows.append(line.split(QLatin1Char(',')));
        const ImportPlan plan = planImport(rows, list(kClasses), list(kTeachers), list(periods.constData()), list(entries.constData()));
        QCOMPARE(importSummary(plan), summary);
        QCOMPARE(int(plan.posts.size()), posts);
        // An entry with a null class would show on no class's grid, so none may be planned.
        for (const ImportPost &post : plan.posts) {
            if (!post.period)
                QVERIFY(!json::find(post.body, "class_id")->is_null());
        }
    }

    // Walks one file through the whole plan. Headers match in any case and with spaces or hyphens,
    // so "Start-Time" is start_time. Lab and the first "lab " entry are planned. Three rows are
    // skipped: "No times", the entry for Gone, whose period has no times to lend, and the entry
    // without a weekday. The two blank rows are not counted at all.
    void plans()
    {
        const spreadsheet::SheetRows rows{
            {"Type", "Period Name", "Subject", "Weekday", "Start-Time", "End Time", "Teacher", "Class Name"},
            {"period", "Lab", "Science", "", "11:00", "11:40", "Priya Verma", ""},
            {"", "", "", "", "", "", "", ""},
            {"period", "No times", "", "", "", "", "", ""},
            {"entry", "lab ", "", "Friday", "", "", "", "Class 5 - A"},
            {"entry", "Gone", "Maths", "Friday", "", "", "", "Class 5 - A"},
            {"entry", "Lab", "", "", "", "", "", "Class 5 - A"},
            {""},
        };
        const ImportPlan plan = planImport(rows, list(kClasses), list(kTeachers), list(R"([{"name":"Gone","start_time":"","end_time":""}])"));
        QCOMPARE(plan.periods, 1);
        QCOMPARE(plan.entries, 1);
        QCOMPARE(plan.skipped, 3);
        QCOMPARE(importSummary(plan), QStringLiteral("Imported 1 entries, 1 periods, skipped 3"));
        QCOMPARE(int(plan.posts.size()), 2);
        // The period is planned ahead of the entry that names it.
        QVERIFY(plan.posts[0].period);
        // The entry found the period of the file's earlier row by its name.
        QCOMPARE(json::text(plan.posts[1].body["subject"]), QStringLiteral("Science"));
        QCOMPARE(json::text(plan.posts[1].body["start_time"]), QStringLiteral("11:00"));
    }

    // Each data cell is quoted and a quote inside it doubled, so the comma in "P, 1" doesn't start
    // a new column and 1"A is written as "1""A". A null becomes an empty cell and a number its
    // plain text.
    void csvCells_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<bool>("period");
        QTest::addColumn<QString>("expected");
        // The record's class "C" is left out, as a period row leaves the class column empty; the
        // teacher loses the subject and the stray spaces.
        QTest::newRow("period") << QByteArray(R"({"name":"P, 1","sort_order":2,"subject":null,"teacher_name":" Ravi - Maths ",)"
                                              "\"room_number\":\"1\\\"A\",\"start_time\":\"08:00\",\"end_time\":\"08:40\",\"class_name\":\"C\"}")
                                << true << R"("period","P, 1","2","","","Ravi","1""A","","08:00","08:40","")";
        // The record's "name" is not taken for the period's name, so that cell stays empty.
        QTest::newRow("entry") << QByteArray(R"({"name":"x","sort_order":"3","class_name":"Class 5 - A","subject":"Maths",)"
                                             R"("teacher_name":"Priya Verma - Maths","weekday":"Monday","start_time":"09:00",)"
                                             "\"end_time\":\"09:40\",\"notes\":\"say \\\"hi\\\"\"}")
                               << false << R"("entry","","3","Class 5 - A","Maths","Priya Verma","","Monday","09:00","09:40","say ""hi""")";
    }
    void csvCells()
    {
        QFETCH(QByteArray, record);
        QFETCH(bool, period);
        QFETCH(QString, expected);
        const Json row = parsed(record.constData());
        // The record goes into just one of the two lists, periods first, and the result must be
        // the unquoted header plus a single line, each ending in a newline.
        QCOMPARE(exportText(period ? std::vector<Json>{row} : std::vector<Json>{}, period ? std::vector<Json>{} : std::vector<Json>{row}),
                 transferColumns().join(QLatin1Char(',')) + QLatin1Char('\n') + expected + QLatin1Char('\n'));
    }

    // An export of nothing still has its header line, and the file name carries the given number
    // unchanged. The sample is unquoted and has no final newline. Its entry leaves the times to
    // Period 1, and the trailing commas keep both rows at the header's eleven columns.
    void emptyExportAndSample()
    {
        QCOMPARE(exportText({}, {}), QStringLiteral("type,period_name,sort_order,class_name,subject,teacher_name,room_number,"
                                                    "weekday,start_time,end_time,notes\n"));
        QCOMPARE(exportFileName(1766138400123), QStringLiteral("timetable_export_1766138400123.csv"));
        QCOMPARE(sampleText(), QStringLiteral("type,period_name,sort_order,class_name,subject,teacher_name,room_number,weekday,"
                                              "start_time,end_time,notes\n"
                                              "period,Period 1,1,,Mathematics,Priya Verma,101,,09:00,09:40,\n"
                                              "entry,Period 1,,Class 10 - A,Mathematics,Priya Verma,101,Monday,,,"));
    }
};

QB_TEST_MAIN(TimetableTransferRulesTest)
#include "test_timetable_transfer_rules.moc"
