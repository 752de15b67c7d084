// The hostel attendance sheet as tables: seeding from the backend's rows, what one row shows
// and allows, the records a save sends, a refresh over unsaved choices and the room chooser.

#include "screens/hostel/hostel_attendance_rules.h"
#include "support/environment.h"

#include <QTest>

using namespace qb;
using namespace qb::hostelAttendance;

namespace {

// Turns short JSON texts into Rows and checks what the attendance Sheet makes of them, with no
// window or backend involved. Sheet::seed takes the rows together with whether the day shown is
// today; after that the tests open edits with startEdit(), set statuses with choose(), and read
// the outcome through entry() and records(). Seeding comes first, since the later calls work on
// what it stored. Each table slot is filled by the _data function of the same name, so a new case
// is usually one more row there.
Rows rows(const char *text)
{
    const Json list = Json::parse(text);
    return Rows(list.begin(), list.end());
}

} // namespace

class HostelAttendanceRulesTest : public QObject
{
    Q_OBJECT

private slots:
    // The table fixes two rules. An unmarked row gets the default "P" only when the day is today,
    // and stays blank for a past day. A real status counts as a mark even if the backend says
    // otherwise: "a" with is_marked false comes out as "A" and marked, while "none" in either case
    // of letters means unmarked.
    void seeding_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("today");
        QTest::addColumn<QString>("status"); // what the entry shows
        QTest::addColumn<bool>("marked");

        QTest::newRow("none, is_marked missing, today") << R"({"student_id":1,"status":"none"})" << true << "P" << false;
        QTest::newRow("none, is_marked missing, past") << R"({"student_id":1,"status":"NONE"})" << false << "" << false;
        // A row marked without a status keeps its blank: the default "P" must not be put over it,
        // or the sheet would show a mark that the backend did not send.
        QTest::newRow("is_marked true without a status") << R"({"student_id":1,"is_marked":true})" << true << "" << true;
        QTest::newRow("lower-case status") << R"({"student_id":1,"status":"a","is_marked":false})" << true << "A" << true;
        QTest::newRow("past marked") << R"({"student_id":1,"status":"L","is_marked":true})" << false << "L" << true;
        // The id may arrive under either key and as a number or as text. The test looks up the
        // entry "1" for all these rows, so each form has to lead to the same key.
        QTest::newRow("id instead of student_id") << R"({"id":"1","status":"P","is_marked":true})" << true << "P" << true;
    }
    void seeding()
    {
        QFETCH(QString, row);
        QFETCH(bool, today);
        QFETCH(QString, status);
        QFETCH(bool, marked);
        Sheet sheet;
        sheet.seed({Json::parse(row.toStdString())}, today);
        const Entry e = sheet.entry(QStringLiteral("1"), today);
        QCOMPARE(e.status, status);
        QCOMPARE(e.marked, marked);
    }

    // The first row has a status and a mark but no id, so there is nothing to send it under and it
    // gives no record. The second is unmarked today, takes the default "P" and is the one record
    // left.
    void rowWithoutIdIsLeftOut()
    {
        Sheet sheet;
        const Rows sheetRows = rows(R"([{"student_name":"No id","status":"A","is_marked":true},{"student_id":2}])");
        sheet.seed(sheetRows, true);
        QCOMPARE(studentName(sheetRows[0]), QStringLiteral("No id"));
        QCOMPARE(studentName(Json::object()), QStringLiteral("Student"));
        QCOMPARE(sheet.records(sheetRows).size(), size_t(1));
        // The comparison is on the dumped text, so the order of the keys counts as well as their
        // values: student_id comes before status.
        QCOMPARE(sheet.records(sheetRows)[0].dump(), std::string(R"({"student_id":2,"status":"P"})"));
    }

    // mayChange is the right to alter an existing mark, enabled is whether a choice is accepted at
    // this moment. They part in both directions: an unmarked row today is enabled without
    // mayChange, and a marked row with the right stays locked until its edit is started.
    void entry_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("today");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<bool>("mayChange");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<bool>("enabled");

        QTest::newRow("unmarked today") << R"({"student_id":1})" << true << false << false << false << true;
        QTest::newRow("unmarked past") << R"({"student_id":1})" << false << false << false << false << false;
        QTest::newRow("can_edit true") << R"({"student_id":1,"status":"P","is_marked":true,"can_edit":true})" << true << false << true << false << false;
        // A missing can_edit counts as permission, whereas the two rows after this one show that
        // false and the text "true" both refuse. Only a real boolean true or no value at all
        // leaves the mark open.
        QTest::newRow("can_edit missing") << R"({"student_id":1,"status":"P","is_marked":true})" << true << false << true << false << false;
        QTest::newRow("can_edit false") << R"({"student_id":1,"status":"P","is_marked":true,"can_edit":false})" << true << true << false << false << false;
        QTest::newRow("can_edit text") << R"({"student_id":1,"status":"P","is_marked":true,"can_edit":"true"})" << true << true << false << false << false;
        QTest::newRow("editing today") << R"({"student_id":1,"status":"P","is_marked":true})" << true << true << true << true << true;
        QTest::newRow("marked past") << R"({"student_id":1,"status":"P","is_marked":true})" << false << false << true << false << false;
    }
    void entry()
    {
        QFETCH(QString, row);
        QFETCH(bool, today);
        QFETCH(bool, edit);
        QFETCH(bool, mayChange);
        QFETCH(bool, editing);
        QFETCH(bool, enabled);
        Sheet sheet;
        sheet.seed({Json::parse(row.toStdString())}, today);
        // The rows with can_edit false or given as text also ask for an edit, so they prove that
        // startEdit() leaves a row closed when the right is lacking.
        if (edit)
            sheet.startEdit(QStringLiteral("1"));
        const Entry e = sheet.entry(QStringLiteral("1"), today);
        QCOMPARE(e.mayChange, mayChange);
        QCOMPARE(e.editing, editing);
        QCOMPARE(e.enabled, enabled);
        // choose() reports whether it took the status, and that answer has to agree with enabled.
        // Otherwise the screen could offer a button that does nothing, or take a choice from a
        // locked row.
        QCOMPARE(sheet.choose(QStringLiteral("1"), QStringLiteral("L"), today), enabled);
    }

    // The sheet covers four kinds of student: unmarked with a numeric id, unmarked with a text id,
    // marked and open for change, marked and closed. A row belongs in the save if it is unmarked
    // or being edited.
    void records_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("action"); // "edit", "edit+cancel" or ""
        QTest::addColumn<QString>("sent");

        const char *sheetRows = R"([{"student_id":15},{"student_id":"S-7"},{"student_id":"16","status":"P","is_marked":true},
                                    {"student_id":17,"status":"L","is_marked":true,"can_edit":false}])";
        QTest::newRow("numbers and text, marked skipped") << sheetRows << ""
                                                          << R"([{"student_id":15,"status":"A"},{"student_id":"S-7","status":"A"}])";
        // Student 16 arrives with the id as text and is expected back as the number 16, while
        // "S-7" is no number and stays text.
        QTest::newRow("edited row sent") << sheetRows << "edit"
                                         << R"([{"student_id":15,"status":"A"},{"student_id":"S-7","status":"A"},{"student_id":16,"status":"A"}])";
        QTest::newRow("cancelled edit not sent") << sheetRows << "edit+cancel"
                                                 << R"([{"student_id":15,"status":"A"},{"student_id":"S-7","status":"A"}])";
    }
    void records()
    {
        QFETCH(QString, rows);
        QFETCH(QString, action);
        QFETCH(QString, sent);
        // The fetched column is also called rows and hides the helper, so the global qualifier is
        // needed to reach the function.
        const Rows sheetRows = ::rows(rows.toUtf8().constData());
        Sheet sheet;
        sheet.seed(sheetRows, true);
        if (action.startsWith(QLatin1String("edit")))
            sheet.startEdit(QStringLiteral("16"));
        // "A" is offered to all four students and the answers are ignored on purpose. Student 17,
        // and 16 without an edit, must refuse it, which the records and the last check then show.
        for (const char *id : {"15", "S-7", "16", "17"})
            sheet.choose(QString::fromLatin1(id), QStringLiteral("A"), true);
        if (action == QLatin1String("edit+cancel")) {
            sheet.cancelEdit(QStringLiteral("16"));
            QCOMPARE(sheet.entry(QStringLiteral("16"), true).status, QStringLiteral("P")); // the saved status is back
        }
        // The expected text is parsed and dumped again, so that spacing in the table does not
        // matter and only the content and its order are compared.
        QCOMPARE(QString::fromStdString(Json(sheet.records(sheetRows)).dump()), QString::fromStdString(Json::parse(sent.toStdString()).dump()));
        QCOMPARE(sheet.entry(QStringLiteral("17"), true).status, QStringLiteral("L"));
    }

    // A refresh: marked rows and their rights come from the new reply; unsaved choices stay for
    // rows still unmarked or being edited, and a row marked meanwhile by someone else shows
    // their mark and is not sent.
    void refreshOverChoices()
    {
        Sheet sheet;
        sheet.seed(rows(R"([{"student_id":1},{"student_id":2},{"student_id":3,"status":"P","is_marked":true}])"), true);
        sheet.choose(QStringLiteral("1"), QStringLiteral("A"), true);
        sheet.choose(QStringLiteral("2"), QStringLiteral("L"), true);
        sheet.startEdit(QStringLiteral("3"));
        sheet.choose(QStringLiteral("3"), QStringLiteral("A"), true);
        const Rows after = rows(R"([{"student_id":1},{"student_id":2,"status":"P","is_marked":true,"can_edit":false},
                                   {"student_id":3,"status":"P","is_marked":true}])");
        // Seeding the same sheet a second time is what a refresh does, so this call has to merge
        // and not simply overwrite. Student 1 keeps the "A", student 2 loses the unsaved "L" to
        // the new mark "P", and student 3 keeps both the open edit and its "A".
        sheet.seed(after, true);
        QCOMPARE(sheet.entry(QStringLiteral("1"), true).status, QStringLiteral("A"));
        QCOMPARE(sheet.entry(QStringLiteral("2"), true).status, QStringLiteral("P"));
        QVERIFY(sheet.entry(QStringLiteral("2"), true).marked);
        QVERIFY(sheet.entry(QStringLiteral("3"), true).editing);
        QCOMPARE(QString::fromStdString(Json(sheet.records(after)).dump()),
                 QStringLiteral(R"([{"student_id":1,"status":"A"},{"student_id":3,"status":"A"}])"));
        // The edit window closed meanwhile: the open edit ends with the backend's status.
        sheet.seed(rows(R"([{"student_id":3,"status":"P","is_marked":true,"can_edit":false}])"), true);
        QVERIFY(!sheet.entry(QStringLiteral("3"), true).editing);
        QCOMPARE(sheet.entry(QStringLiteral("3"), true).status, QStringLiteral("P"));
    }

    // A label joins hostel, floor and room number with " - ", skipping parts that are missing or
    // empty; the name stands in for a missing number. With no part left it is "Room". A numeric
    // floor 0 is a real value, so it gives "0 - G1".
    void roomLabels_data()
    {
        QTest::addColumn<QString>("room");
        QTest::addColumn<QString>("label");
        QTest::addColumn<qint64>("id"); // -1: none

        QTest::newRow("all parts") << R"({"id":3,"hostel_name":"Boys Hostel","floor":"1","room_number":"101"})" << "Boys Hostel - 1 - 101" << qint64(3);
        QTest::newRow("id as text") << R"({"id":"7","hostel_name":"Girls Hostel","room_number":"G2"})" << "Girls Hostel - G2" << qint64(7);
        QTest::newRow("name instead of number") << R"({"id":4,"floor":"2","name":"Annex"})" << "2 - Annex" << qint64(4);
        QTest::newRow("empty parts") << R"({"id":"R-1","hostel_name":"","floor":""})" << "Room" << qint64(-1);
        QTest::newRow("floor as number") << R"({"id":5,"floor":0,"room_number":"G1"})" << "0 - G1" << qint64(5);
    }
    void roomLabels()
    {
        QFETCH(QString, room);
        QFETCH(QString, label);
        QFETCH(qint64, id);
        const Json r = Json::parse(room.toStdString());
        QCOMPARE(roomLabel(r), label);
        // roomId() returns an optional: the text "7" reads as 7, but "R-1" gives no id. The -1
        // stands for that empty result in the table.
        QCOMPARE(roomId(r).value_or(-1), id);
    }
};

QB_TEST_MAIN(HostelAttendanceRulesTest)
#include "test_hostel_attendance_rules.moc"
