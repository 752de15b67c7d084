// The attendance rules as tables: the teacher's day (seeding, cards, edit and cancel, save rows)
// and the calendar (status colours, grid, month bar, counts, the name of a day's sheet).

#include "screens/academics/attendance_rules.h"

#include "core/day_text.h"

#include "support/environment.h"

#include <QTest>

using namespace qb;
using namespace qb::attendance;

namespace {

// Each element is copied out of the parsed array, so the rows outlive the temporary document. The
// text "[]" gives an empty list, which the tables use for a day or month without records.
Records list(const char *text)
{
    Records rows;
    for (const Json &row : Json::parse(text))
        rows.push_back(row);
    return rows;
}

// The ids come in four shapes on purpose: a number, digits as text, text that is no number, and
// none at all. The fourth student must never reach a save row, so the tables below expect at most
// three rows from this list.
const Records kStudents = list(R"([{"id": 1, "name": "Aarav"}, {"id": "2", "name": "Diya"}, {"id": "S-3", "name": "Kabir"},
                                  {"name": "No id"}])");

// Prints the students in a fixed order, so the result does not depend on how the statuses are
// stored. A student without an entry shows as "-", which keeps "no status" apart from an entry
// holding empty text, which would print as "1=".
QString statusesText(const TeacherDay &day)
{
    QStringList parts;
    for (const QString &id : {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("S-3")})
        parts << id + QLatin1Char('=') + day.statuses.value(id, QStringLiteral("-"));
    return parts.join(QLatin1Char(' '));
}

} // namespace

Q_DECLARE_METATYPE(qb::Json)

class TestAttendanceRules : public QObject
{
    Q_OBJECT

private slots:
    void seeding_data()
    {
        QTest::addColumn<QString>("records");
        QTest::addColumn<bool>("isToday");
        QTest::addColumn<QString>("before"); // choices already on the screen, "id=code,..."
        QTest::addColumn<QString>("statuses");
        QTest::addColumn<QString>("recorded");

        QTest::newRow("today without records: everyone present")
            << "[]" << true << "" << "1=P 2=P S-3=P" << "";
        QTest::newRow("past day without records: no status")
            << "[]" << false << "" << "1=- 2=- S-3=-" << "";
        // The seeded day is 2025-03-04 in every row. This record is dated one day earlier, so
        // student 1 still gets the present mark that today gives to students without a record.
        QTest::newRow("records of other days ignored")
            << R"([{"student_id": 1, "status": "A", "attendance_date": "2025-03-03"}])" << true << "" << "1=P 2=P S-3=P" << "";
        // Here the date text must equal the day exactly. The month grid further down is more
        // lenient: there a date with a time part does count for its day.
        QTest::newRow("a date with a time part does not match")
            << R"([{"student_id": 1, "status": "A", "attendance_date": "2025-03-04T00:00:00"}])" << false << "" << "1=- 2=- S-3=-" << "";
        // Run as a past day, so that a skipped record shows: student 1 stays at "-" after the code
        // X. On today's date the default P would fill in, and the status would look the same as
        // for a student without records.
        QTest::newRow("codes outside P/A/H/L skipped, lower case read upper")
            << R"([{"student_id": 1, "status": "X", "attendance_date": "2025-03-04"},
                  {"student_id": "2", "status": "l", "attendance_date": "2025-03-04"},
                  {"student_id": "S-3", "status": "h", "attendance_date": "2025-03-04"}])"
            << false << "" << "1=- 2=L S-3=H" << "2,S-3";
        QTest::newRow("an empty student id skipped")
            << R"([{"student_id": "", "status": "A", "attendance_date": "2025-03-04"}])" << true << "" << "1=P 2=P S-3=P" << "";
        // The number 1 and the text "1" must end up under the same key, otherwise the second
        // record could not replace the first and two keys would be recorded.
        QTest::newRow("a later record for the same student wins")
            << R"([{"student_id": 1, "status": "A", "attendance_date": "2025-03-04"},
                  {"student_id": "1", "status": "H", "attendance_date": "2025-03-04"}])"
            << true << "" << "1=H 2=P S-3=P" << "1";
        // Student 1 keeps the H chosen before seeding, even though the day is today and the
        // default is P. Student 2's H gives way to the recorded A, and S-3, with neither choice
        // nor record, gets P.
        QTest::newRow("a record replaces a choice, other choices kept")
            << R"([{"student_id": 2, "status": "A", "attendance_date": "2025-03-04"}])"
            << true << "1=H,2=H" << "1=H 2=A S-3=P" << "2";
    }
    void seeding()
    {
        QFETCH(QString, records);
        QFETCH(bool, isToday);
        QFETCH(QString, before);
        QFETCH(QString, statuses);
        QFETCH(QString, recorded);

        TeacherDay day;
        // Skipping empty parts matters for the rows with an empty "before": splitting "" would
        // otherwise yield one empty part and insert a status under an empty id. For "1=H" the two
        // sections are "1" and "H".
        for (const QString &pair : before.split(QLatin1Char(','), Qt::SkipEmptyParts))
            day.statuses.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
        day.seed(list(records.toUtf8().constData()), kStudents, QStringLiteral("2025-03-04"), isToday);
        QCOMPARE(statusesText(day), statuses);
        // Sorted so that the comparison does not depend on the order in which the keys are handed
        // out.
        QStringList keys = day.records.keys();
        keys.sort();
        QCOMPARE(keys.join(QLatin1Char(',')), recorded);
    }

    // The rows together give the rule for a card. Without a record it is enabled only today. With
    // one it is enabled only when can_edit is the JSON value true, editing was started and the day
    // is today. "Editable" leaves out the last two conditions, so it can be true while the card is
    // disabled.
    void cards_data()
    {
        QTest::addColumn<QString>("canEdit"); // the record's can_edit as JSON, "" for no record
        QTest::addColumn<bool>("isToday");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<bool>("recorded");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<bool>("enabled");

        QTest::newRow("unrecorded today") << "" << true << false << false << false << true;
        QTest::newRow("unrecorded past day") << "" << false << false << false << false << false;
        QTest::newRow("editable, not opened") << "true" << true << false << true << true << false;
        QTest::newRow("editable, opened") << "true" << true << true << true << true << true;
        // Starting an edit is not enough by itself: the card stays disabled when the record does
        // not allow editing.
        QTest::newRow("edit time over") << "false" << true << true << true << false << false;
        QTest::newRow("can_edit as text is not true") << R"("true")" << true << true << true << false << false;
        QTest::newRow("can_edit missing") << "null" << true << true << true << false << false;
        QTest::newRow("editable on a past day") << "true" << false << true << true << true << false;
    }
    void cards()
    {
        QFETCH(QString, canEdit);
        QFETCH(bool, isToday);
        QFETCH(bool, edit);
        QFETCH(bool, recorded);
        QFETCH(bool, editable);
        QFETCH(bool, enabled);

        TeacherDay day;
        // For the unrecorded rows the day is not seeded at all, so the card is judged on a day
        // holding neither records nor statuses.
        if (!canEdit.isEmpty()) {
            Json record = {{"student_id", 1}, {"status", "A"}, {"attendance_date", "2025-03-04"}};
            // "null" stands for a record without the can_edit key. The key is left out, not stored
            // as a JSON null.
            if (canEdit != QLatin1String("null"))
                record["can_edit"] = Json::parse(canEdit.toStdString());
            day.seed({record}, kStudents, QStringLiteral("2025-03-04"), isToday);
        }
        if (edit)
            day.startEdit(QStringLiteral("1"));
        const TeacherDay::Card card = day.card(QStringLiteral("1"), isToday);
        QCOMPARE(card.recorded, recorded);
        QCOMPARE(card.editable, editable);
        QCOMPARE(card.enabled, enabled);
        // Choosing must be accepted exactly when the card says it is enabled. It comes last
        // because an accepted choice changes the day, while the card above was taken before it.
        QCOMPARE(day.choose(QStringLiteral("1"), QStringLiteral("H"), isToday), enabled);
    }

    // Follows one record through edit, choice and cancel. It is recorded as lower-case "a" and
    // must come back as "A", so the restored status is the normalised code and not the raw text of
    // the record.
    void cancelRestoresRecordedStatus()
    {
        TeacherDay day;
        day.seed(list(R"([{"student_id": 1, "status": "a", "attendance_date": "2025-03-04", "can_edit": true}])"),
                 kStudents, QStringLiteral("2025-03-04"), true);
        day.startEdit(QStringLiteral("1"));
        QVERIFY(day.choose(QStringLiteral("1"), QStringLiteral("P"), true));
        // An opened record is among the rows to save, with the new choice. Comparing the dumped
        // text also fixes the order of the keys and that the id is written as a number.
        QCOMPARE(day.saveRows(kStudents).front().dump(), R"({"student_id":1,"status":"P"})");
        day.cancelEdit(QStringLiteral("1"));
        QCOMPARE(day.card(QStringLiteral("1"), true).shown, QStringLiteral("A"));
        QVERIFY(!day.card(QStringLiteral("1"), true).enabled);
        QCOMPARE(day.saveRows(kStudents).size(), std::size_t(2)); // 2 and S-3 only
    }

    void saveRows_data()
    {
        QTest::addColumn<QString>("records");
        QTest::addColumn<QString>("editing");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<bool>("sendable");

        QTest::newRow("ids as numbers when whole, else text")
            << "[]" << ""
            << R"([{"student_id":1,"status":"P"},{"student_id":2,"status":"P"},{"student_id":"S-3","status":"P"}])" << true;
        QTest::newRow("recorded and not edited left out")
            << R"([{"student_id": 1, "status": "A", "attendance_date": "2025-03-04", "can_edit": true}])" << ""
            << R"([{"student_id":2,"status":"P"},{"student_id":"S-3","status":"P"}])" << true;
        // This row runs on a list holding only student 12, see the test below. The id, given as
        // text, goes back as the number 12.
        QTest::newRow("a lower-case l being edited goes back as L")
            << R"([{"student_id": "12", "status": "l", "attendance_date": "2025-03-04", "can_edit": true}])" << "12"
            << R"([{"student_id":12,"status":"L"}])" << true;
        // The student without an id is still in the list here, yet there is nothing to send: that
        // student must not count as unrecorded.
        QTest::newRow("every student recorded, none edited")
            << R"([{"student_id": 1, "status": "A", "attendance_date": "2025-03-04"},
                  {"student_id": 2, "status": "P", "attendance_date": "2025-03-04"},
                  {"student_id": "S-3", "status": "H", "attendance_date": "2025-03-04"}])" << ""
            << "[]" << false;
    }
    void saveRows()
    {
        QFETCH(QString, records);
        QFETCH(QString, editing);
        QFETCH(QString, rows);
        QFETCH(bool, sendable);

        // The text "12" with its quotes in the records picks a list of that one student. With the
        // usual list, the unrecorded students 1, 2 and S-3 would add rows of their own with P.
        const bool twelve = records.contains(QLatin1String("\"12\""));
        const Records students = twelve ? list(R"([{"id": "12"}])") : kStudents;
        TeacherDay day;
        day.seed(list(records.toUtf8().constData()), students, QStringLiteral("2025-03-04"), true);
        if (!editing.isEmpty())
            day.startEdit(editing);
        // Starts as an explicit array, because a default Json is null and would dump as "null"
        // instead of "[]" when there are no rows.
        Json sent = Json::array();
        for (const Json &row : day.saveRows(students))
            sent.push_back(row);
        QCOMPARE(QString::fromStdString(sent.dump()), rows);
        QCOMPARE(day.hasSendable(students), sendable);
    }

    // Seeding today without records marks everyone P, then student 2 is changed to A and all rows
    // are saved. The saved rows carry only an id and a status, but must afterwards count as
    // editable records: nothing is left to send, and the card is disabled until an edit is
    // started.
    void savedRowsBecomeEditableRecords()
    {
        TeacherDay day;
        day.seed({}, kStudents, QStringLiteral("2025-03-04"), true);
        day.choose(QStringLiteral("2"), QStringLiteral("A"), true);
        const Records rows = day.saveRows(kStudents);
        day.applySaved(rows, QStringLiteral("2025-03-04"));
        QVERIFY(!day.hasSendable(kStudents));
        const TeacherDay::Card card = day.card(QStringLiteral("2"), true);
        QVERIFY(card.recorded && card.editable && !card.enabled);
        QCOMPARE(card.shown, QStringLiteral("A"));
    }

    void meta_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("light");
        QTest::addColumn<QString>("strong");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("code");
        QTest::newRow("P") << "P" << false << "#d1fae5" << "#059669" << "Present" << "P";
        QTest::newRow("lower-case a") << "a" << false << "#fee2e2" << "#dc2626" << "Absent" << "A";
        QTest::newRow("H") << "H" << true << "#fef3c7" << "#d97706" << "Half Day" << "H";
        // A status other than P, A or H takes the neutral colours, which differ between light and
        // dark. Its label is its own text in upper case, so "Leave" gives "LEAVE", with the short
        // code L.
        QTest::newRow("L light") << "L" << false << "#f1f5f9" << "#64748b" << "L" << "L";
        QTest::newRow("Leave dark") << "Leave" << true << "#2d3748" << "#94a3b8" << "LEAVE" << "L";
        QTest::newRow("empty") << "" << false << "#f1f5f9" << "#64748b" << "Unknown" << "?";
    }
    void meta()
    {
        QFETCH(QString, status);
        QFETCH(bool, dark);
        QFETCH(QString, light);
        QFETCH(QString, strong);
        QFETCH(QString, label);
        QFETCH(QString, code);
        const StatusMeta m = statusMeta(status, dark);
        QCOMPARE(m.light.name(), light);
        QCOMPARE(m.strong.name(), strong);
        QCOMPARE(m.label, label);
        QCOMPARE(m.shortCode, code);
    }

    // Weeks start on Sunday, and the offset is the number of blank cells before day 1. The rows
    // are offset plus days, divided by 7 and rounded up: March 2025 has 6 + 31 = 37 cells and
    // needs 6 rows, February 2026 has 0 + 28 and needs 4. Some rows pass a day in mid-month, which
    // must not shift the grid.
    void grid_data()
    {
        QTest::addColumn<QDate>("month");
        QTest::addColumn<QString>("records");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("marked"); // day numbers with a record, comma separated

        QTest::newRow("first day a Sunday: no blanks") << QDate(2025, 6, 10) << "[]" << 0 << 30 << 5 << "";
        QTest::newRow("31 days from a Saturday: six rows") << QDate(2025, 3, 1) << "[]" << 6 << 31 << 6 << "";
        QTest::newRow("leap February") << QDate(2024, 2, 15) << "[]" << 4 << 29 << 5 << "";
        QTest::newRow("February from a Sunday: four rows") << QDate(2026, 2, 1) << "[]" << 0 << 28 << 4 << "";
        // Of the four records only two are marked: "2025-3-5" matches no day because its key would
        // have to be "2025-03-05", and the record without a date belongs nowhere.
        QTest::newRow("a time part lands on its day, one-digit dates on none")
            << QDate(2025, 3, 1)
            << R"([{"attendance_date": "2025-03-04T00:00:00", "status": "P"}, {"attendance_date": "2025-3-5", "status": "A"},
                  {"status": "H"}, {"attendance_date": "2025-03-07", "status": "A"}])"
            << 6 << 31 << 6 << "4,7";
    }
    void grid()
    {
        QFETCH(QDate, month);
        QFETCH(QString, records);
        QFETCH(int, offset);
        QFETCH(int, days);
        QFETCH(int, rows);
        QFETCH(QString, marked);
        const MonthGrid g = buildMonthGrid(month, list(records.toUtf8().constData()));
        QCOMPARE(g.offset, offset);
        QCOMPARE(g.days, days);
        QCOMPARE(g.rows, rows);
        QCOMPARE(g.dayAt(0, offset), 1);
        // Blank cells answer 0, checked on the last one before day 1. With an offset of 0 there is
        // no such cell.
        if (offset > 0)
            QCOMPARE(g.dayAt(0, offset - 1), 0);
        QStringList found;
        // Looks the records up as a calendar would, from cell to day number to ISO date key. Blank
        // cells are passed over first, since day 0 makes no valid date. Going row by row gives the
        // days in ascending order.
        for (int r = 0; r < g.rows; ++r)
            for (int c = 0; c < 7; ++c)
                if (const int d = g.dayAt(r, c); d && g.byDay.contains(isoDayText(QDate(month.year(), month.month(), d))))
                    found << QString::number(d);
        QCOMPARE(found.join(QLatin1Char(',')), marked);
        // The last cell is either blank or the last day of the month, so the grid has neither a
        // cut-off day nor a number past the end. In February 2026 it holds 28, in March 2025 it is
        // blank.
        QCOMPARE(g.dayAt(g.rows - 1, 6) == 0 || g.dayAt(g.rows - 1, 6) == days, true);
    }

    // Two records share a date, and the one further down the list must be kept, as with seeding.
    void laterRecordOfADayIsDrawn()
    {
        const MonthGrid g = buildMonthGrid(QDate(2025, 3, 1), list(R"([{"attendance_date": "2025-03-04", "status": "P"},
                                                                         {"attendance_date": "2025-03-04", "status": "A"}])"));
        QCOMPARE(json::text(json::find(g.byDay.value(QStringLiteral("2025-03-04")), "status")), QStringLiteral("A"));
    }

    // The target is always the first of the month, whatever day was shown. canNext is asked for
    // the month shown before the move, not for the target: in the last row 27 months back from
    // March 2025 is allowed, yet it is false because March is the current month.
    void monthBar_data()
    {
        QTest::addColumn<QDate>("shown");
        QTest::addColumn<int>("delta");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("target"); // invalid: nothing happens
        QTest::addColumn<bool>("canNext");
        QTest::newRow("back across a year") << QDate(2025, 1, 1) << -1 << QDate(2025, 3, 14) << QDate(2024, 12, 1) << true;
        QTest::newRow("forward across a year") << QDate(2024, 12, 1) << 1 << QDate(2025, 3, 14) << QDate(2025, 1, 1) << true;
        QTest::newRow("next from the current month refused") << QDate(2025, 3, 14) << 1 << QDate(2025, 3, 14) << QDate() << false;
        // Today is the 31st and the target is the 1st, so months are compared here and not a day
        // carried over from either date.
        QTest::newRow("next into the current month") << QDate(2025, 2, 1) << 1 << QDate(2025, 3, 31) << QDate(2025, 3, 1) << true;
        QTest::newRow("December to the January of today") << QDate(2025, 12, 1) << 1 << QDate(2026, 1, 1) << QDate(2026, 1, 1) << true;
        QTest::newRow("far back without limit") << QDate(2025, 3, 1) << -27 << QDate(2025, 3, 14) << QDate(2022, 12, 1) << false;
    }
    void monthBar()
    {
        QFETCH(QDate, shown);
        QFETCH(int, delta);
        QFETCH(QDate, today);
        QFETCH(QDate, target);
        QFETCH(bool, canNext);
        // A refused move comes back as an empty optional, turned into an invalid date to match the
        // table.
        QCOMPARE(shiftMonth(shown, delta, today).value_or(QDate()), target);
        QCOMPARE(canGoToNextMonth(shown, today), canNext);
    }

    // Numbers outside 1 to 12 take the nearest month instead of failing or giving an empty name.
    void monthNames_data()
    {
        QTest::addColumn<int>("month");
        QTest::addColumn<QString>("name");
        QTest::newRow("1") << 1 << "January";
        QTest::newRow("12") << 12 << "December";
        QTest::newRow("0 clamps") << 0 << "January";
        QTest::newRow("13 clamps") << 13 << "December";
    }
    void monthNames()
    {
        QFETCH(int, month);
        QFETCH(QString, name);
        QCOMPARE(monthName(month), name);
    }

    // Present is 3: "P", "p" and the last record, whose date "2025-3-4" the grid would place on no
    // day but which is counted all the same. L and the empty status fall into none of the three
    // counts.
    void counts()
    {
        const Counts c = countStatuses(list(R"([{"status": "P"}, {"status": "p"}, {"status": "A"}, {"status": "H"},
                                               {"status": "L"}, {"status": ""}, {"attendance_date": "2025-3-4", "status": "P"}])"));
        QCOMPARE(c.present, 3);
        QCOMPARE(c.absent, 1);
        QCOMPARE(c.half, 1);
    }

    // The name is sought from the innermost map outwards. The first row also holds a competing
    // name "x" on the record, which must lose, and blanks around the name, which must be trimmed.
    void studentName_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("name");
        QTest::newRow("student.data.name") << R"({"student": {"data": {"name": " Aarav "}}, "name": "x"})" << "Aarav";
        QTest::newRow("student.name") << R"({"student": {"name": "Diya"}})" << "Diya";
        QTest::newRow("student.student_name") << R"({"student": {"student_name": "Kabir"}})" << "Kabir";
        // The student is plain text here and not a map, so the search has to move on to the
        // record's own fields without failing.
        QTest::newRow("record student_name") << R"({"student": "7", "student_name": "Meera"})" << "Meera";
        QTest::newRow("record name") << R"({"name": "Ishaan"})" << "Ishaan";
        QTest::newRow("data not a map: the student map") << R"({"student": {"data": 5, "name": "Rohan"}})" << "Rohan";
        QTest::newRow("none") << R"({"status": "P"})" << "";
    }
    void studentName()
    {
        QFETCH(QString, record);
        QFETCH(QString, name);
        QCOMPARE(studentNameFromRecord(Json::parse(record.toStdString())), name);
    }

    // The dash appears only between two parts that are both present. A section made of blanks
    // counts as absent, which leaves "Class 5" without a trailing separator.
    void subtitle_data()
    {
        QTest::addColumn<QString>("student");
        QTest::addColumn<QString>("text");
        QTest::newRow("both") << R"({"class_name": "Class 5", "section": "A"})" << "Class 5 - A";
        QTest::newRow("blank section") << R"({"class_name": "Class 5", "section": "  "})" << "Class 5";
        QTest::newRow("none") << R"({})" << "";
    }
    void subtitle()
    {
        QFETCH(QString, student);
        QFETCH(QString, text);
        QCOMPARE(studentSubtitle(Json::parse(student.toStdString())), text);
    }
};

// The moc output included after this is needed because the class with Q_OBJECT is defined in this
// source file and not in a header.
QB_TEST_MAIN(TestAttendanceRules)
#include "test_attendance_rules.moc"
