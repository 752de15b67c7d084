// The rules the hostel screens share: the integer reader against json::nullableInt, the
// grouping of rooms into hostels, the card and row subtitles, the detail's figures and which
// rooms a room list keeps after reading them again.

#include "screens/hostel/hostel_records.h"
#include "support/environment.h"

#include <QTest>

using namespace qb;

namespace {

// Checks the functions that turn room records into what the hostel screens show, using small JSON
// texts and no signed-in user or backend. Apart from the last two, the tests come in pairs: a
// _data slot fills a table, and Qt Test runs the slot of the same name once for each row, which
// fetches its columns by name. Room lists enter through roomsOf and are compared as ids or as the
// shown text, so one comparison covers both which rooms are kept and their order. The rows share
// no state.
Json parsed(const char *text)
{
    return Json::parse(text);
}

// Takes a JSON array of room objects and keeps its order, which the grouping and reload tests rely
// on. Parsing "[]" gives an empty list.
RoomList roomsOf(const char *text)
{
    RoomList rooms;
    for (const Json &room : Json::parse(text))
        rooms.push_back(room);
    return rooms;
}

// Reduces rooms to their ids in list order, so a failed comparison prints something short like "3
// 2 1" instead of whole records.
QStringList ids(const RoomList &rooms)
{
    QStringList list;
    for (const Json &room : rooms)
        list << json::idText(room);
    return list;
}

} // namespace

class HostelRecordsTest : public QObject
{
    Q_OBJECT

private slots:
    void intValue_data()
    {
        // The value is JSON source, not a plain string: 12 is a number, while "12" in quotes is a
        // JSON text. An empty cell is kept for the record without the key, which is why the empty
        // JSON text is written as two quote marks.
        QTest::addColumn<QString>("value"); // the JSON of {"v": ...}, "" for no key
        QTest::addColumn<qint64>("expected");
        QTest::addColumn<bool>("nullable"); // json::nullableInt gives a value
        // The expected number is wrapped in qint64 because Qt Test requires the streamed type to
        // match the column's type exactly; a plain 12 would be an int.
        QTest::newRow("whole number") << "12" << qint64(12) << true;
        QTest::newRow("number 12.7 cut toward zero") << "12.7" << qint64(12) << true;
        QTest::newRow("negative number -3.9") << "-3.9" << qint64(-3) << true;
        // A fraction is cut only when it is a JSON number. The same digits as text do not read as
        // a whole number, so the result is 0 here and 12 two rows up.
        QTest::newRow("text 12.7") << "\"12.7\"" << qint64(0) << false;
        QTest::newRow("text 12 with blanks") << "\" 12 \"" << qint64(12) << true;
        QTest::newRow("text with a sign") << "\"-4\"" << qint64(-4) << true;
        QTest::newRow("letters") << "\"abc\"" << qint64(0) << false;
        QTest::newRow("empty text") << "\"\"" << qint64(0) << false;
        QTest::newRow("null") << "null" << qint64(0) << false;
        QTest::newRow("missing") << "" << qint64(0) << false;
    }
    void intValue()
    {
        QFETCH(QString, value);
        QFETCH(qint64, expected);
        QFETCH(bool, nullable);
        const Json record = value.isEmpty() ? Json::object() : Json::parse("{\"v\":" + value.toStdString() + "}");
        // For the "missing" row the record is {}, so both readers are also tried with what find
        // gives for an absent key.
        const Json *v = json::find(record, "v");
        QCOMPARE(hostelIntValue(v), expected);
        // The two readers must agree wherever nullableInt has a value; where it has none,
        // hostelIntValue falls back to 0. The value is dereferenced only in the first case, since
        // an empty optional has nothing to read.
        QCOMPARE(json::nullableInt(v).has_value(), nullable);
        if (nullable)
            QCOMPARE(*json::nullableInt(v), expected);
    }

    void grouping_data()
    {
        QTest::addColumn<QString>("rooms");
        QTest::addColumn<QStringList>("expected"); // "<hostel>: <ids in order>"
        QTest::newRow("names trimmed, letter case counts")
            << R"([{"id":1,"hostel_name":"Boys Hostel","room_number":"1"},{"id":2,"hostel_name":" Boys Hostel ","room_number":"2"},
                  {"id":3,"hostel_name":"boys hostel","room_number":"1"}])"
            << QStringList{"Boys Hostel: 1 2", "boys hostel: 3"};
        // All three rooms land in one group named "Hostel". Inside it they are sorted by room
        // number, 1, 2, 3, which gives the ids 2 3 1.
        QTest::newRow("missing, null and blank names are Hostel")
            << R"([{"id":1,"room_number":"3"},{"id":2,"hostel_name":"  ","room_number":"1"},{"id":3,"hostel_name":null,"room_number":"2"}])"
            << QStringList{"Hostel: 2 3 1"};
        // Text order puts "10" before "2", and a room without a number counts as empty text and
        // comes first: "", "1", "10", "2" are the ids 4 3 2 1.
        QTest::newRow("room numbers in text order")
            << R"([{"id":1,"hostel_name":"A","room_number":"2"},{"id":2,"hostel_name":"A","room_number":"10"},
                  {"id":3,"hostel_name":"A","room_number":"1"},{"id":4,"hostel_name":"A"}])"
            << QStringList{"A: 4 3 2 1"};
        // Zeta stays ahead of Alpha because its first room was read first, although its second
        // room comes after Alpha's. Only the rooms inside a hostel are sorted.
        QTest::newRow("hostels in order of first appearance")
            << R"([{"id":1,"hostel_name":"Zeta","room_number":"1"},{"id":2,"hostel_name":"Alpha","room_number":"1"},
                  {"id":3,"hostel_name":"Zeta","room_number":"0"}])"
            << QStringList{"Zeta: 3 1", "Alpha: 2"};
        QTest::newRow("a number as hostel name") << R"([{"id":1,"hostel_name":7,"room_number":1}])" << QStringList{"7: 1"};
        QTest::newRow("no rooms") << "[]" << QStringList{};
    }
    void grouping()
    {
        QFETCH(QString, rooms);
        QFETCH(QStringList, expected);
        QStringList shown;
        // Each group becomes one line such as "Zeta: 3 1", so the list compares the order of the
        // hostels, their names and the order of their rooms together.
        for (const HostelGroup &group : groupByHostel(roomsOf(qPrintable(rooms))))
            shown << group.name + QStringLiteral(": ") + ids(group.rooms).join(QLatin1Char(' '));
        QCOMPARE(shown, expected);
    }

    void cardSubtitle_data()
    {
        QTest::addColumn<QString>("rooms");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one empty room") << R"([{"capacity":"1","occupied_count":0}])" << "1 rooms | Occupancy 0/1";
        QTest::newRow("two rooms without a limit") << R"([{"capacity":0,"occupied_count":1},{"capacity":"0","occupied_count":2}])"
                                                   << "2 rooms | Occupancy 3/0";
        // Occupied is 3 + 1 + 0 + 0 = 4 and capacity is 2 - 1 + 0 + 0 = 1. A negative capacity is
        // added as it stands, and unreadable or missing values count as 0.
        QTest::newRow("limits and none added unchanged")
            << R"([{"capacity":"2","occupied_count":3},{"capacity":-1,"occupied_count":"1"},{"capacity":"abc"},{}])"
            << "4 rooms | Occupancy 4/1";
    }
    void cardSubtitle()
    {
        QFETCH(QString, rooms);
        QFETCH(QString, expected);
        QCOMPARE(hostelCardSubtitle(roomsOf(qPrintable(rooms))), expected);
    }

    void roomRow_data()
    {
        QTest::addColumn<QString>("room");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<bool>("over");
        // Three students for two beds is over capacity, which adds its own part right after the
        // figures. The other parts follow in a fixed order: floor, warden, status.
        QTest::newRow("every part")
            << R"({"room_number":"101","capacity":"2","occupied_count":3,"floor":"Ground","warden_name":"Geeta","status":"active"})"
            << "Room 101" << "Capacity 3/2 - Over capacity - Floor Ground - Warden Geeta - active" << true;
        QTest::newRow("full is not over") << R"({"room_number":"7","capacity":4,"occupied_count":4})" << "Room 7" << "Capacity 4/4"
                                          << false;
        // A capacity of 0 means that no limit is set, so two students in such a room do not make
        // it over capacity.
        QTest::newRow("no limit is never over") << R"({"room_number":"G-01","capacity":0,"occupied_count":2})" << "Room G-01"
                                                << "Capacity 2/0" << false;
        // Parts holding only blanks are dropped together with their separator. The title has no
        // such rule: without a room number it keeps the trailing blank of "Room ".
        QTest::newRow("blank parts left out") << R"({"capacity":"1","floor":"  ","warden_name":"","status":" "})" << "Room "
                                              << "Capacity 0/1" << false;
        QTest::newRow("numbers as text") << R"({"room_number":12,"floor":1,"capacity":"x"})" << "Room 12" << "Capacity 0/0 - Floor 1"
                                         << false;
    }
    void roomRow()
    {
        QFETCH(QString, room);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(bool, over);
        const Json record = Json::parse(room.toStdString());
        QCOMPARE(roomTitle(record), title);
        QCOMPARE(roomListSubtitle(record), subtitle);
        QCOMPARE(roomOverCapacity(record), over);
    }

    void figures_data()
    {
        QTest::addColumn<QString>("room");
        // The number of student records loaded for the room. When it is above 0 it decides the
        // assigned figure; at 0 the room's occupied_count is used.
        QTest::addColumn<int>("records");
        QTest::addColumn<qint64>("assigned");
        QTest::addColumn<qint64>("capacity");
        QTest::addColumn<bool>("over");
        QTest::addColumn<double>("fill");
        QTest::addColumn<QString>("third");
        QTest::newRow("no limit") << R"({"capacity":0})" << 2 << qint64(2) << qint64(0) << false << 0.0 << "Vacant 0";
        QTest::newRow("full") << R"({"capacity":"4"})" << 4 << qint64(4) << qint64(4) << false << 1.0 << "Vacant 0";
        // With 6 students for 4 beds the third figure changes its caption from Vacant to Extra and
        // shows 6 - 4 = 2, while the fill stops at 1.0.
        QTest::newRow("over: extra") << R"({"capacity":4})" << 6 << qint64(6) << qint64(4) << true << 1.0 << "Extra 2";
        QTest::newRow("occupied_count without records") << R"({"capacity":4,"occupied_count":3})" << 0 << qint64(3) << qint64(4)
                                                        << false << 0.75 << "Vacant 1";
        QTest::newRow("records win over occupied_count") << R"({"capacity":4,"occupied_count":3})" << 1 << qint64(1) << qint64(4)
                                                         << false << 0.25 << "Vacant 3";
        // 20000 - 1 leaves 19999 vacant beds, shown as 9999. The fill still uses the real
        // capacity: 1 / 20000 = 0.00005.
        QTest::newRow("vacant clamped at 9999") << R"({"capacity":20000})" << 1 << qint64(1) << qint64(20000) << false << 0.00005
                                                << "Vacant 9999";
        QTest::newRow("vacant 9999 exactly") << R"({"capacity":10000})" << 1 << qint64(1) << qint64(10000) << false << 0.0001
                                             << "Vacant 9999";
        // A negative capacity is reported unchanged but treated like no limit: not over, a fill of
        // 0 and no vacant beds, instead of -2 - 1 = -3.
        QTest::newRow("negative limit") << R"({"capacity":-2,"occupied_count":1})" << 0 << qint64(1) << qint64(-2) << false << 0.0
                                        << "Vacant 0";
    }
    void figures()
    {
        QFETCH(QString, room);
        QFETCH(int, records);
        QFETCH(qint64, assigned);
        QFETCH(qint64, capacity);
        QFETCH(bool, over);
        QFETCH(double, fill);
        QFETCH(QString, third);
        const RoomFigures f = roomFigures(Json::parse(room.toStdString()), records);
        QCOMPARE(f.assigned, assigned);
        QCOMPARE(f.capacity, capacity);
        QCOMPARE(f.over, over);
        // Compared with an absolute tolerance, which is far smaller than the gap between the
        // smallest fills in the table, 0.00005 and 0.0001.
        QVERIFY2(qAbs(f.fill - fill) < 1e-9, qPrintable(QString::number(f.fill)));
        QCOMPARE(f.thirdCaption + QLatin1Char(' ') + QString::number(f.third), third);
    }

    void afterReload_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("returned");
        QTest::addColumn<QStringList>("expected");
        // The list on screen before the reload. The slot passes "Boys" as its hostel name, so each
        // row differs only in what is returned.
        const char *shown = R"([{"id":1,"hostel_name":"Boys"},{"id":2,"hostel_name":"Boys"}])";
        QTest::newRow("by name, in the backend's order")
            << shown << R"([{"id":3,"hostel_name":" Boys "},{"id":2,"hostel_name":"Boys"},{"id":9,"hostel_name":"Girls"},{"id":1,"hostel_name":"Boys"}])"
            << QStringList{"3", "2", "1"};
        // No returned room is called "Boys" any more, so rooms are kept by the ids 1 and 2 that
        // were shown. Room 9 was not among them and is dropped; the order is that of the returned
        // list.
        QTest::newRow("renamed elsewhere: by the ids shown")
            << shown << R"([{"id":2,"hostel_name":"Annex"},{"id":9,"hostel_name":"Girls"},{"id":1,"hostel_name":"Annex"}])"
            << QStringList{"2", "1"};
        // Room 1 was shown, but one returned room still bears the name, so the ids are not
        // consulted and only room 5 stays.
        QTest::newRow("the name wins over the ids")
            << shown << R"([{"id":1,"hostel_name":"Annex"},{"id":5,"hostel_name":"Boys"}])" << QStringList{"5"};
        QTest::newRow("nothing left") << shown << R"([{"id":9,"hostel_name":"Girls"}])" << QStringList{};
    }
    void afterReload()
    {
        QFETCH(QString, shown);
        QFETCH(QString, returned);
        QFETCH(QStringList, expected);
        QCOMPARE(ids(roomsAfterReload(QStringLiteral("Boys"), roomsOf(qPrintable(shown)), roomsOf(qPrintable(returned)))), expected);
    }

    void missingHostelNameMatchesAnEmptyName()
    {
        const RoomList returned = roomsOf(R"([{"id":1},{"id":2,"hostel_name":"X"}])");
        // Nothing was shown before, so room 1 can be kept only through its name: a missing
        // hostel_name equals the empty one.
        QCOMPARE(ids(roomsAfterReload(QString(), {}, returned)), QStringList{"1"});
    }

    void mergedRecordOverwritesEveryKey()
    {
        const Json merged = mergedRecord(parsed(R"({"id":1,"room_number":"101","floor":"1"})"),
                                         parsed(R"({"floor":"2","notes":"new"})"));
        // Comparing the dumped text checks the key order too: floor changes in place, notes is
        // added at the end, and keys absent from the second record stay.
        QCOMPARE(qs(dumpJson(merged)), QStringLiteral(R"({"id":1,"room_number":"101","floor":"2","notes":"new"})"));
    }
};

// The test class is declared in a .cpp file, so the moc output for its Q_OBJECT is included below,
// after the full class definition.
QB_TEST_MAIN(HostelRecordsTest)
#include "test_hostel_records.moc"
