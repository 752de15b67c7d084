// The allocations' rules as tables: grouping by hostel and room, the labels of the assign
// sheet's choices, a room's load and its warning, the selection across classes with Select
// All and Unselect All, the requests it makes (one per class), and the drill-down's texts.
#include "screens/hostel/hostel_allocation_rules.h"

#include <QTest>

using namespace qb;
using namespace qb::hostel;

namespace {

// Turns a JSON array written as text into the list type the rules take, element by element, so the
// tables can hold backend records as literals. "[]" gives an empty list.
AllocationList listOf(const char *text)
{
    AllocationList list;
    for (const Json &item : Json::parse(text))
        list.push_back(item);
    return list;
}

// "hostel: room=name,name; room=name | hostel: ..."
QString shapeOf(const AllocationGroups &groups)
{
    // Flattens the groups from the inside out: names joined by commas, rooms by "; ", hostels by "
    // | ". One string comparison then checks the order of hostels, rooms and records together, and
    // a mismatch prints the whole structure. No groups give an empty string.
    QStringList hostels;
    for (const HostelAllocations &hostel : groups) {
        QStringList rooms;
        for (const RoomAllocations &room : hostel.rooms) {
            QStringList names;
            for (const Json &record : room.records)
                names << json::text(json::find(record, "student_name"));
            rooms << room.roomNumber + u'=' + names.join(u',');
        }
        hostels << hostel.hostelName + QStringLiteral(": ") + rooms.join(QStringLiteral("; "));
    }
    return hostels.join(QStringLiteral(" | "));
}

// Keeps the order of entries(), so a comparison checks the order in which students were chosen as
// well as who is chosen.
QStringList idsOf(const StudentSelection &selection)
{
    QStringList ids;
    for (const StudentSelection::Entry &entry : selection.entries())
        ids << entry.id;
    return ids;
}

} // namespace

// QTest calls a slot's _data partner first, then runs the slot once per row, where QFETCH reads
// the columns by name and type. The slots share no fields, so each can be run alone.
class HostelAllocationRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void grouping_data()
    {
        QTest::addColumn<QString>("records");
        QTest::addColumn<QString>("shape");
        // Girls precedes Boys and room 2 precedes room 1 because each appears first in the
        // records. The fourth record joins the group already opened for Girls, room 2, hence
        // "2=a,d".
        QTest::newRow("first occurrence order")
            << R"([{"hostel_name":"Girls","room_number":"2","student_name":"a"},{"hostel_name":"Boys","room_number":"10","student_name":"b"},)"
               R"({"hostel_name":"Girls","room_number":"1","student_name":"c"},{"hostel_name":"Girls","room_number":"2","student_name":"d"}])"
            << "Girls: 2=a,d; 1=c | Boys: 10=b";
        // Missing, blank and null hostel names all fall back to "Hostel", so three records share
        // one group. A missing and a blank room number both become "Room", while the JSON number 7
        // reads as the text "7".
        QTest::newRow("missing and blank keys")
            << R"([{"student_name":"a"},{"hostel_name":"  ","room_number":" ","student_name":"b"},{"hostel_name":null,"room_number":7,"student_name":"c"}])"
            << "Hostel: Room=a,b; 7=c";
        QTest::newRow("blanks around, case kept")
            << R"([{"hostel_name":" Boys ","room_number":"101 ","student_name":"a"},{"hostel_name":"boys","room_number":"101","student_name":"b"}])"
            << "Boys: 101=a | boys: 101=b";
        QTest::newRow("nothing") << "[]" << "";
    }
    void grouping()
    {
        QFETCH(QString, records);
        QFETCH(QString, shape);
        // The byte array from toUtf8() is a temporary that lives until the end of this full
        // expression, long enough for listOf to parse it. Keeping the constData() pointer in a
        // variable beforehand would leave it dangling.
        QCOMPARE(shapeOf(groupAllocationsByHostel(listOf(records.toUtf8().constData()))), shape);
    }

    void tilesAndDrillDown()
    {
        const AllocationGroups groups = groupAllocationsByHostel(listOf(
            R"([{"hostel_name":"Boys","room_number":"2"},{"hostel_name":"Boys","room_number":"10"},{"hostel_name":"Boys","room_number":"2"},)"
            R"({"hostel_name":"Boys","room_number":"10"},{"hostel_name":"Boys","room_number":"2"}])"));
        QCOMPARE(hostelAllocationSubtitle(groups.front()), QStringLiteral("2 rooms | 5 students assigned"));
        // Grouping leaves room 2 first, as it came first in the records. Text order compares
        // characters, not numbers, so "10" goes before "2"; the back room then has three of the
        // five records.
        const std::vector<RoomAllocations> rooms = roomsInTextOrder(groups.front().rooms);
        QCOMPARE(rooms.front().roomNumber, QStringLiteral("10"));
        QCOMPARE(rooms.back().roomNumber, QStringLiteral("2"));
        QCOMPARE(roomAllocationSubtitle(rooms.back()), QStringLiteral("3 students assigned"));
        QCOMPARE(roomStudentsHeader(QStringLiteral("Boys"), QStringLiteral("2"), 0), QStringLiteral("Boys - Room 2 - 0 students"));
    }

    void labels_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("student");
        QTest::addColumn<QString>("room");
        QTest::addColumn<QString>("choiceSubtitle");
        QTest::addColumn<QString>("rowSubtitle");
        QTest::newRow("everything")
            << R"({"name":" Asha ","hostel_name":"Boys","room_number":"101","capacity":"4","occupied_count":2,"roll_no":"7",)"
               R"("admission_number":"GPS/7","class_name":"Class 5 - A","allocated_on":"2026-01-05","status":"active"})"
            << "Asha" << "Boys - Room 101 (2/4)" << "7 - GPS/7" << "Class 5 - A - 2026-01-05 - active";
        // Covers the second name of each key. A capacity without an occupied count still gives the
        // brackets, with nothing before the slash: "(/0)".
        QTest::newRow("other keys") << R"({"student_name":"Ravi","room_number":"G-1","capacity":0,"roll_number":"3","admission_no":"A9"})"
                                    << "Ravi" << "Room G-1 (/0)" << "3 - A9" << "";
        QTest::newRow("nothing") << R"({})" << "Student" << "Room" << "" << "";
        // A blank name counts as missing. Without a capacity the occupied count is not shown, so
        // the label is the hostel alone.
        QTest::newRow("blank name, no capacity") << R"({"name":"  ","hostel_name":"Girls","occupied_count":1,"status":" "})"
                                                 << "Student" << "Girls" << "" << "";
        // With neither hostel nor room number the label stays the plain "Room" and the capacity of
        // 3 is dropped. A blank roll number leaves no stray separator before "X".
        QTest::newRow("capacity without hostel or number") << R"({"capacity":"3","roll_no":" ","admission_number":"X"})"
                                                           << "Student" << "Room" << "X" << "";
    }
    void labels()
    {
        QFETCH(QString, record);
        QFETCH(QString, student);
        QFETCH(QString, room);
        QFETCH(QString, choiceSubtitle);
        QFETCH(QString, rowSubtitle);
        const Json value = Json::parse(record.toStdString());
        QCOMPARE(hostelStudentLabel(value), student);
        QCOMPARE(hostelRoomLabel(value), room);
        QCOMPARE(studentChoiceSubtitle(value), choiceSubtitle);
        QCOMPARE(allocationRowSubtitle(value), rowSubtitle);
    }

    void capacity_data()
    {
        QTest::addColumn<QString>("room");
        // The rows wrap their numbers in qint64 because QTest checks the type of each streamed
        // value against its column; a plain int would not match.
        QTest::addColumn<qint64>("adding");
        QTest::addColumn<bool>("over");
        QTest::addColumn<QString>("text");
        // A capacity of 0 means no limit: 5 + 3 = 8 is not over. The next row shows that text
        // which is no number is read as 0 and so behaves the same.
        QTest::newRow("no limit") << R"({"capacity":"0","occupied_count":5})" << qint64(3) << false << "Room load: 5 + 3 = 8 / 0";
        QTest::newRow("unreadable capacity") << R"({"capacity":"four","occupied_count":5})" << qint64(3) << false << "Room load: 5 + 3 = 8 / 0";
        // The limit is inclusive: 2 + 2 = 4 fills a room for 4 without being over, and one more
        // student tips it in the next row.
        QTest::newRow("exactly full") << R"({"capacity":"4","occupied_count":2})" << qint64(2) << false << "Room load: 2 + 2 = 4 / 4";
        QTest::newRow("over") << R"({"capacity":4,"occupied_count":"2"})" << qint64(3) << true << "Room load: 2 + 3 = 5 / 4";
        QTest::newRow("already over, adding none") << R"({"capacity":2,"occupied_count":3})" << qint64(0) << true << "Room load: 3 + 0 = 3 / 2";
    }
    void capacity()
    {
        QFETCH(QString, room);
        QFETCH(qint64, adding);
        QFETCH(bool, over);
        QFETCH(QString, text);
        const RoomLoad load = roomLoad(Json::parse(room.toStdString()), adding);
        QCOMPARE(load.over, over);
        QCOMPARE(load.text(), text);
    }

    void capacityWarning()
    {
        QCOMPARE(capacityWarningText(roomLoad(Json{{"capacity", "4"}, {"occupied_count", 2}}, 3)),
                 QStringLiteral("This room capacity is 4. It already has 2 students, and you are adding 3 more. Do you still want to add them?"));
    }

    // Select All and Unselect All across two classes; students without an id left out.
    void selectionAcrossClasses()
    {
        const AllocationList classA = listOf(R"([{"id":1,"name":"a"},{"id":"2","name":"b"},{"name":"no id"}])");
        const AllocationList classB = listOf(R"([{"id":3,"name":"c"},{"id":4,"name":"d"}])");
        const AllocationList nobody = listOf(R"([{"name":"no id"}])");
        StudentSelection selection;
        QVERIFY(!StudentSelection::canSelect(nobody));
        // A list with nobody selectable, or an empty one, must not count as fully chosen, although
        // "all of none" would be true in plain logic.
        QVERIFY(!selection.allChosen(nobody));
        QVERIFY(!selection.allChosen(AllocationList{}));
        selection.toggle(classB.at(1), 20, true);
        selection.selectAll(classA, 10);
        // The extra parentheses keep the preprocessor from splitting the braced list at its commas
        // into more macro arguments.
        QCOMPARE(idsOf(selection), (QStringList{"4", "1", "2"}));
        QVERIFY(selection.allChosen(classA));
        QVERIFY(!selection.allChosen(classB));
        // Student 4 was ticked before, so Select All adds just 3 and leaves 4 at the front instead
        // of entering it twice.
        selection.selectAll(classB, 20);
        QCOMPARE(idsOf(selection), (QStringList{"4", "1", "2", "3"}));
        selection.unselectAll(classA);
        QCOMPARE(idsOf(selection), (QStringList{"4", "3"}));
        selection.toggle(classB.at(0), 20, false);
        QCOMPARE(idsOf(selection), QStringList{"4"});
        // Ticking a student without an id changes nothing: the size stays 1.
        selection.toggle(classA.at(2), 10, true);
        QCOMPARE(selection.size(), 1);
    }

    // The requests of a selection: one per class, in the class list's order, the ids in the
    // order chosen; the body's keys in order, notes trimmed.
    void batches()
    {
        const AllocationList classes = listOf(R"([{"id":10,"name":"Class 5","section":"A"},{"id":20,"class_name":"Class 6"}])");
        StudentSelection selection;
        // The ticks alternate between classes on purpose: 7 and 5 belong to class 20, 2 to class
        // 10, and 9 to class 30, which the class list does not have.
        selection.toggle(Json{{"id", 7}}, 20, true);
        selection.toggle(Json{{"id", 2}}, 10, true);
        selection.toggle(Json{{"id", 5}}, 20, true);
        selection.toggle(Json{{"id", 9}}, 30, true);
        const std::vector<ClassBatch> sent = batchesByClass(selection, classes);
        // Class 10 leads although class 20 was ticked first, and class 20 keeps its ticking order
        // 7, 5. The unknown class 30 is still sent, last and under the fallback name "Class".
        QCOMPARE(sent.size(), size_t(3));
        QCOMPARE(sent[0].className, QStringLiteral("Class 5 - A"));
        QCOMPARE(sent[0].studentIds, QStringList{"2"});
        QCOMPARE(sent[1].className, QStringLiteral("Class 6"));
        QCOMPARE(sent[1].studentIds, (QStringList{"7", "5"}));
        QCOMPARE(sent[2].className, QStringLiteral("Class"));
        // Comparing the dumped text also pins the key order and the value types: room and class
        // ids are numbers, student ids are strings.
        QCOMPARE(qs(allocationBody(4, sent[1], QStringLiteral("2026-01-05"), QStringLiteral("  Term 2 ")).dump()),
                 QStringLiteral(R"({"room_id":4,"class_id":20,"class_name":"Class 6","student_ids":["7","5"],)"
                                R"("allocated_on":"2026-01-05","notes":"Term 2","status":"active"})"));
        selection.removeClass(20);
        QCOMPARE(idsOf(selection), (QStringList{"2", "9"}));
    }
};

// This main creates no application object, so tests added here cannot use widgets. The moc include
// below is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_APPLESS_MAIN(HostelAllocationRulesTest)
#include "test_hostel_allocation_rules.moc"
