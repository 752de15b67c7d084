// The sample backend's hostel over HTTP: the rooms with their occupants, the workspace's figures
// from the seeds and after a change, and the rights of the nine registers: who adds and
// changes, a parent's records (their own children only, the register's own status, no review
// notes), and deletes by the hostel managers alone; assigning students to a room and removing
// them.
#include "core/json.h"
#include "support/sample_backend_client.h"

#include <QtTest>

using qb::Json;
namespace json = qb::json;
using qb::test::BackendReply;
using qb::test::SampleBackendClient;

// Checks the hostel by role: each request names a demo account, and call() looks up its token. The
// slots share one backend, and their order matters, because the first ones compare the seeds
// exactly while rights() and aParentsRecords() leave records behind. Slots that touch rooms,
// allocations or the counted complaints undo their changes before they end. Results are confirmed
// by reading again, through the room list, the allocations or the dashboard, and not just by the
// reply to the change.
class SampleBackendHostelTest : public QObject
{
    Q_OBJECT

    SampleBackendClient m_backend;
    // Token by demo account name, such as "mess manager"; signInDemo fills it in initTestCase.
    QMap<QString, QString> m_tokens;

    // A name that is not in the map yields an empty token, so a misspelled account shows up as a
    // refused request and not as a crash.
    BackendReply call(const char *method, const QString &path, const Json &body, const QString &who)
    {
        return m_backend.call(method, path, body, m_tokens.value(who));
    }
    // Fetched anew on each call, so a figure read after a change includes that change.
    Json dashboard() { return call("GET", QStringLiteral("/hostel/dashboard"), nullptr, QStringLiteral("warden")).data(); }

    // A record each register takes from staff.
    static Json recordFor(const QString &slug)
    {
        // The student ids are seeded ones: 1006 is Ishaan Gupta, who lives in room 101.
        if (slug == u"leave-requests")
            return Json{{"student_id", "1006"}, {"from_date", "2026-01-02"}, {"to_date", "2026-01-03"}, {"reason", "Home"}};
        if (slug == u"gate-events")
            return Json{{"student_id", "1004"}, {"event_type", "X"}};
        if (slug == u"visitors")
            return Json{{"visitor_name", "Asha"}};
        if (slug == u"mess-menu")
            return Json{{"service_date", "2026-01-02"}, {"meal_type", "L"}, {"menu_items", "Dal, rice"}};
        if (slug == u"mess-feedback")
            return Json{{"student_id", "1006"}, {"rating", "4"}};
        if (slug == u"inspections")
            return Json{{"room_id", "2"}, {"inspection_date", "2026-01-02"}, {"status", "P"}};
        // Complaints, maintenance and incidents share this shape. A slug unknown to the branches
        // above gets it as well, so a new register with other required fields needs its own
        // branch.
        return Json{{"student_id", "1006"}, {"title", "Check"}};
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_backend.start({}, &error), qPrintable(error));
        QString refused;
        // The names listed here are the keys that the tests pass as "who"; an account used in a
        // new row must be added to this list first.
        QVERIFY2(m_backend.signInDemo({"warden", "mess manager", "hostel staff", "security", "parent", "teacher", "admin",
                                       "receptionist", "accountant"},
                                      m_tokens, &refused),
                 qPrintable(refused));
    }

    // Greenfield keeps a hostel: the signed-in user says so.
    void theSchoolHasAHostel()
    {
        // The warden already has a token, but this test needs the user object from the login
        // reply, so it signs in once more.
        const BackendReply me = m_backend.call("POST", QStringLiteral("/auth/login"),
                                               Json{{"email", "warden@greenfield.example"}, {"password", "Warden@123"}});
        QVERIFY(me.succeeded());
        // The key is looked up first so that [] is reached only when it exists. Comparing with
        // Json(true) demands a real boolean; 1 or "true" would fail.
        QCOMPARE(json::find(me.data()["user"], "hostel_enabled") != nullptr && me.data()["user"]["hostel_enabled"] == Json(true), true);
        QCOMPARE(json::text(json::find(me.data()["user"], "role")), QStringLiteral("hostel_warden"));
    }

    // The rooms: Boys Hostel with a full room and an empty one, Girls Hostel with a full one;
    // each with the students living in it, none over its capacity.
    void roomsWithTheirOccupants()
    {
        const BackendReply rooms = call("GET", QStringLiteral("/hostel/rooms"), nullptr, QStringLiteral("teacher"));
        QVERIFY(rooms.succeeded());
        // Each room becomes one line, such as "Boys Hostel 102 2/3" for two occupants and three
        // beds, so one comparison covers names, numbers, occupancy and order.
        QStringList shown;
        for (const Json &room : rooms.data())
            shown << QStringLiteral("%1 %2 %3/%4").arg(json::text(json::find(room, "hostel_name")), json::text(json::find(room, "room_number")),
                                                       json::text(json::find(room, "occupied_count")), json::text(json::find(room, "capacity")));
        // The occupants add up to 3+2+0+1+2+0 = 8 and the beds to 3+3+2+4+2+2 = 16, the same
        // totals theFigures() expects from the dashboard.
        QCOMPARE(shown, (QStringList{"Boys Hostel 101 3/3", "Boys Hostel 102 2/3", "Boys Hostel 103 0/2", "Boys Hostel 201 1/4",
                                     "Girls Hostel G-01 2/2", "Girls Hostel G-02 0/2"}));
        // Reading the rooms does not give a teacher the right to add one.
        QCOMPARE(call("POST", QStringLiteral("/hostel/rooms"), Json{{"room_number", "104"}}, QStringLiteral("teacher")).status, 403);
    }

    // The figures as the seeds give them; a new complaint counts among the open issues.
    // Who lives where: every allocation for the accounts whose workspace shows the room setup, a
    // parent's own children's alone, nothing for the others; nobody writes them here.
    void allocationsByRole_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("students");
        // Eight names, one for each occupied bed. The lists are compared in order, so the order of
        // the reply is part of the check.
        const QStringList everyone{"Aarav Sharma", "Ishaan Gupta", "Kabir Singh", "Reyansh Joshi", "Vihaan Kapoor",
                                   "Arjun Menon", "Diya Patel", "Meera Nair"};
        QTest::newRow("warden") << "warden" << 200 << everyone;
        QTest::newRow("teacher") << "teacher" << 200 << everyone;
        // The parent gets a successful but shorter list, whereas the accounts below are refused
        // outright with 403.
        QTest::newRow("parent") << "parent" << 200 << QStringList{"Aarav Sharma"};
        QTest::newRow("mess manager") << "mess manager" << 403 << QStringList{};
        QTest::newRow("accountant") << "accountant" << 403 << QStringList{};
    }
    void allocationsByRole()
    {
        QFETCH(QString, who);
        QFETCH(int, status);
        QFETCH(QStringList, students);
        const BackendReply list = call("GET", QStringLiteral("/hostel/allocations"), nullptr, who);
        QCOMPARE(list.status, status);
        // A refusal carries no list to compare, so the row ends after its message.
        if (status != 200) {
            QCOMPARE(list.message(), QStringLiteral("This action is unauthorized."));
            return;
        }
        QStringList names;
        for (const Json &allocation : list.data())
            names << json::text(json::find(allocation, "student_name"));
        QCOMPARE(names, students);
    }

    // A room number is taken once in a hostel: a second one is refused with a message naming it,
    // the same number in another hostel is not, and a room keeps its own number on an update.
    void roomNumbersAreUniqueInAHostel()
    {
        // The spaces around the hostel name must not get past the check: the name is trimmed
        // before it is compared, and the message shows it trimmed.
        const BackendReply taken = call("POST", QStringLiteral("/hostel/rooms"),
                                        Json{{"hostel_name", " Boys Hostel "}, {"room_number", "102"}, {"capacity", "2"}},
                                        QStringLiteral("warden"));
        QCOMPARE(taken.status, 422);
        QCOMPARE(taken.message(), QStringLiteral("Room 102 already exists in Boys Hostel."));
        const BackendReply elsewhere = call("POST", QStringLiteral("/hostel/rooms"),
                                            Json{{"hostel_name", "Annex"}, {"room_number", "102"}, {"capacity", "2"}},
                                            QStringLiteral("warden"));
        QVERIFY(elsewhere.succeeded());
        const QString id = json::text(json::find(elsewhere.data(), "id"));
        // The room's own row must be left out of the duplicate check, or no room could be saved
        // again under its number. Only the capacity differs here.
        const BackendReply same = call("PUT", QStringLiteral("/hostel/rooms/") + id,
                                       Json{{"hostel_name", "Annex"}, {"room_number", "102"}, {"capacity", "3"}}, QStringLiteral("warden"));
        QVERIFY2(same.succeeded(), qPrintable(same.message()));
        // An update can cause a clash just as a new room can: number 101 is already taken in Boys
        // Hostel.
        const BackendReply moved = call("PUT", QStringLiteral("/hostel/rooms/") + id,
                                        Json{{"hostel_name", "Boys Hostel"}, {"room_number", "101"}}, QStringLiteral("warden"));
        QCOMPARE(moved.status, 422);
        // The extra room has to go again. With its three beds the dashboard would count 19 beds
        // and not 16 in theFigures().
        QVERIFY(call("DELETE", QStringLiteral("/hostel/rooms/") + id, nullptr, QStringLiteral("warden")).succeeded());
    }

    // A room is deleted only while nobody lives in it: the refusal says why, and the room and
    // its students stay.
    void anOccupiedRoomStays()
    {
        // Room id 1 is Boys Hostel 101 with its three students. The warden may delete rooms, so
        // the refusal is about the occupants.
        const BackendReply refused = call("DELETE", QStringLiteral("/hostel/rooms/1"), nullptr, QStringLiteral("warden"));
        QCOMPARE(refused.status, 422);
        QCOMPARE(refused.message(), QStringLiteral("Room 101 still has 3 students. Move them to another room before deleting it."));
        // Room 201 has a single occupant, so the message must use the singular. The admin is held
        // to the same rule as the warden.
        QCOMPARE(call("DELETE", QStringLiteral("/hostel/rooms/4"), nullptr, QStringLiteral("admin")).message(),
                 QStringLiteral("Room 201 still has 1 student. Move them to another room before deleting it."));
        QStringList numbers;
        for (const Json &room : call("GET", QStringLiteral("/hostel/rooms"), nullptr, QStringLiteral("warden")).data())
            numbers << json::text(json::find(room, "room_number"));
        QVERIFY(numbers.contains(QStringLiteral("101")) && numbers.contains(QStringLiteral("201")));
        // All eight allocations are still there, so the refused deletes did not move anybody out.
        // The size_t gives both sides of QCOMPARE one type.
        QCOMPARE(call("GET", QStringLiteral("/hostel/allocations"), nullptr, QStringLiteral("warden")).data().size(), size_t(8));
    }

    // Has to run before rights(), which adds records to the same registers and does not delete all
    // of them; exact figures would not hold afterwards.
    void theFigures()
    {
        const Json figures = dashboard();
        // The whole text is compared, so a missing, additional or reordered figure fails as well
        // as a wrong number. The beds must balance: 16 less 8 occupied leaves 8 available.
        QCOMPARE(qb::qs(figures.dump()),
                 QStringLiteral(R"({"active_allocations":8,"beds":16,"occupied_beds":8,"available_beds":8,"pending_leaves":2,)"
                                R"("open_complaints":2,"open_maintenance":2,"gate_events_today":3,"today_absent":1})"));
        // The complaint is sent with the open status "O", so the count of open complaints must go
        // from 2 to 3.
        const BackendReply added = call("POST", QStringLiteral("/hostel/complaints"),
                                        Json{{"student_id", "1006"}, {"title", "Noisy fan"}, {"status", "O"}}, QStringLiteral("warden"));
        QVERIFY2(added.succeeded(), qPrintable(added.message()));
        QCOMPARE(json::text(json::find(dashboard(), "open_complaints")), QStringLiteral("3"));
        // The request gave just the student's id; the backend adds the name and the room the
        // student lives in.
        QCOMPARE(added.text("student_name"), QStringLiteral("Ishaan Gupta"));
        QCOMPARE(added.text("room_number"), QStringLiteral("101"));
        QVERIFY(call("DELETE", QStringLiteral("/hostel/complaints/") + added.text("id"), nullptr, QStringLiteral("warden")).succeeded());
        // The figure falls back to 2, which shows that it follows deletes as well as additions.
        QCOMPARE(json::text(json::find(dashboard(), "open_complaints")), QStringLiteral("2"));
    }

    // Who adds and changes on each register (the tool's roles), who deletes (the managers), and
    // who reads the registers naming students (those and the accounts whose hostel workspace
    // shows the register; the others are refused).
    void rights_data()
    {
        // Writing, deleting and reading are separate columns because no one of them implies the
        // others in every row: security writes gate events without deleting them, and the
        // receptionist deletes complaints without adding any.
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QString>("who");
        QTest::addColumn<bool>("writes");
        QTest::addColumn<bool>("deletes");
        QTest::addColumn<bool>("reads");
        QTest::newRow("leave: warden") << "leave-requests" << "warden" << true << true << true;
        QTest::newRow("leave: teacher reads only") << "leave-requests" << "teacher" << false << false << true;
        QTest::newRow("leave: security") << "leave-requests" << "security" << false << false << false;
        QTest::newRow("gate: security") << "gate-events" << "security" << true << false << true;
        QTest::newRow("gate: mess manager") << "gate-events" << "mess manager" << false << false << false;
        QTest::newRow("visitors: security") << "visitors" << "security" << true << false << true;
        QTest::newRow("visitors: teacher") << "visitors" << "teacher" << false << false << false;
        QTest::newRow("complaints: admin") << "complaints" << "admin" << true << true << true;
        QTest::newRow("complaints: receptionist deletes only") << "complaints" << "receptionist" << false << true << true;
        // Hostel staff are refused here but write in the maintenance register below: rights hang
        // on the register as well as on the role.
        QTest::newRow("complaints: hostel staff") << "complaints" << "hostel staff" << false << false << false;
        QTest::newRow("maintenance: hostel staff") << "maintenance" << "hostel staff" << true << false << true;
        QTest::newRow("maintenance: accountant") << "maintenance" << "accountant" << false << false << false;
        QTest::newRow("mess menu: mess manager") << "mess-menu" << "mess manager" << true << false << true;
        // The mess menu can be read by an account that may not change it.
        QTest::newRow("mess menu: hostel staff") << "mess-menu" << "hostel staff" << false << false << true;
        QTest::newRow("mess feedback: warden") << "mess-feedback" << "warden" << true << true << true;
        QTest::newRow("mess feedback: mess manager reads") << "mess-feedback" << "mess manager" << false << false << true;
        QTest::newRow("mess feedback: teacher") << "mess-feedback" << "teacher" << false << false << false;
        QTest::newRow("inspections: warden") << "inspections" << "warden" << true << true << true;
        QTest::newRow("inspections: security") << "inspections" << "security" << false << false << true;
        QTest::newRow("incidents: admin") << "incidents" << "admin" << true << true << true;
        QTest::newRow("incidents: teacher") << "incidents" << "teacher" << false << false << false;
    }
    // Tries adding, changing, deleting and reading in turn as one account on one register. Records
    // added under that account stay, and so does the warden's when the account may not delete it.
    void rights()
    {
        QFETCH(QString, slug);
        QFETCH(QString, who);
        QFETCH(bool, writes);
        QFETCH(bool, deletes);
        QFETCH(bool, reads);
        const QString path = QStringLiteral("/hostel/") + slug;
        const BackendReply created = call("POST", path, recordFor(slug), who);
        QCOMPARE(created.succeeded(), writes);
        if (!writes)
            QCOMPARE(created.status, 403);
        // A record of the warden's to change and delete.
        const BackendReply mine = call("POST", path, recordFor(slug), QStringLiteral("warden"));
        // The warden may add to each of these registers. Using the warden's record lets a row test
        // changes and deletes even for an account that could not create one.
        QVERIFY2(mine.succeeded(), qPrintable(mine.message()));
        const QString id = mine.text("id");
        // The update sends a note alone, so the register's required fields need not be repeated in
        // a change.
        QCOMPARE(call("PUT", path + QLatin1Char('/') + id, Json{{"note", "changed"}}, who).succeeded(), writes);
        const BackendReply removed = call("DELETE", path + QLatin1Char('/') + id, nullptr, who);
        QCOMPARE(removed.succeeded(), deletes);
        if (!deletes)
            QCOMPARE(removed.message(), QStringLiteral("This action is unauthorized."));
        // Both the list and a single record are read, because a right checked on one path says
        // nothing about the other. Record 1 must exist in each register for the accounts that may
        // read it.
        for (const QString &read : {path, path + QStringLiteral("/1")}) {
            const BackendReply r = call("GET", read, nullptr, who);
            QCOMPARE(r.succeeded(), reads);
            if (!reads) {
                QCOMPARE(r.status, 403);
                QCOMPARE(r.message(), QStringLiteral("This action is unauthorized."));
            }
        }
    }

    // A parent's leave request stays "P" whatever it sends, without a review note, and only for
    // their own children; they list only their children's records and cannot change the status.
    void aParentsRecords()
    {
        const QString path = QStringLiteral("/hostel/leave-requests");
        // Sends an approval the parent has no right to give. The request is not refused; the
        // status and the note are dropped and the rest is kept.
        const BackendReply asked = call("POST", path,
                                        Json{{"student_id", "1001"}, {"from_date", "2026-01-05"}, {"to_date", "2026-01-06"},
                                             {"reason", "Wedding"}, {"status", "A"}, {"review_note", "Approved by me"}},
                                        QStringLiteral("parent"));
        QVERIFY2(asked.succeeded(), qPrintable(asked.message()));
        QCOMPARE(asked.text("status"), QStringLiteral("P"));
        // The key must be absent, not merely empty.
        QVERIFY(!json::find(asked.data(), "review_note"));
        const QString id = asked.text("id");
        // An update is treated the same way: the new reason is stored, while the status "A" is
        // ignored and "P" stays.
        const BackendReply changed = call("PUT", path + QLatin1Char('/') + id,
                                          Json{{"status", "A"}, {"reason", "Wedding in Ajmer"}}, QStringLiteral("parent"));
        QVERIFY(changed.succeeded());
        QCOMPARE(changed.text("status"), QStringLiteral("P"));
        QCOMPARE(changed.text("reason"), QStringLiteral("Wedding in Ajmer"));

        const BackendReply other = call("POST", path,
                                        Json{{"student_id", "1006"}, {"from_date", "2026-01-05"}, {"to_date", "2026-01-06"},
                                             {"reason", "x"}},
                                        QStringLiteral("parent"));
        // The parent may use this register, so another family's child is reported as a bad value
        // on student_id, with 422, and not as a missing right with 403.
        QCOMPARE(other.status, 422);
        QCOMPARE(other.fieldError("student_id"), QStringLiteral("Choose one of your own children."));

        QStringList students;
        for (const Json &record : call("GET", path, nullptr, QStringLiteral("parent")).data())
            students << json::text(json::find(record, "student_id"));
        // One child can have several requests, the one just made among them. With duplicates
        // removed, a single id must remain, that of the parent's own child.
        students.removeDuplicates();
        QCOMPARE(students, QStringList{"1001"});
        // The complaint of another child stays out of reach.
        QCOMPARE(call("GET", QStringLiteral("/hostel/complaints/2"), nullptr, QStringLiteral("parent")).status, 404);

        // A complaint keeps its open status and loses the resolution note.
        const BackendReply complaint = call("POST", QStringLiteral("/hostel/complaints"),
                                            Json{{"student_id", "1001"}, {"title", "Cold water"}, {"status", "R"},
                                                 {"resolution_note", "Done"}},
                                            QStringLiteral("parent"));
        QVERIFY(complaint.succeeded());
        // The parent sent "R", yet the complaint starts open, by the same rule as the leave
        // request above.
        QCOMPARE(complaint.text("status"), QStringLiteral("O"));
        QVERIFY(!json::find(complaint.data(), "resolution_note"));
        // Writing a complaint does not include deleting it, not even one's own.
        QCOMPARE(call("DELETE", QStringLiteral("/hostel/complaints/") + complaint.text("id"), nullptr, QStringLiteral("parent")).status,
                 403);
        // The mess menu is every family's to read.
        QVERIFY(call("GET", QStringLiteral("/hostel/mess-menu"), nullptr, QStringLiteral("parent")).data().size() >= 8);
    }

    void requiredFields()
    {
        // A title of two spaces counts as missing. The warden may add complaints, so the refusal
        // comes from the field.
        const BackendReply refused = call("POST", QStringLiteral("/hostel/complaints"), Json{{"student_id", "1006"}, {"title", "  "}},
                                          QStringLiteral("warden"));
        QCOMPARE(refused.status, 422);
        QVERIFY(!refused.fieldError("title").isEmpty());
    }

    // Assigning students to a room: one record per student with the room's names, the room's
    // occupants following; a student who already lives in a room refuses the whole request;
    // only the hostel managers assign and remove; a parent lists only their child's.
    void assignAndRemove()
    {
        // Looks the room up by id in a fresh list and returns its occupied_count as text. An empty
        // string means there is no such room, which is different from "0".
        const auto occupied = [this](const QString &roomId) {
            for (const Json &room : call("GET", QStringLiteral("/hostel/rooms"), nullptr, QStringLiteral("warden")).data())
                if (json::text(json::find(room, "id")) == roomId)
                    return json::text(json::find(room, "occupied_count"));
            return QString();
        };
        // Room 3 is Boys Hostel 103, empty in the seeds with two beds, so these two students fill
        // it exactly.
        const Json body{{"room_id", 3},          {"class_id", 5},
                        {"class_name", "Class 5 - A"}, {"student_ids", Json::array({"1009", "1011"})},
                        {"allocated_on", "2026-01-05"}, {"notes", "Term 2"},
                        {"status", "active"}};
        // The same body succeeds for the warden further down, so the role is what stops the
        // teacher.
        QCOMPARE(call("POST", QStringLiteral("/hostel/allocations"), body, QStringLiteral("teacher")).status, 403);
        Json taken = body;
        // The list pairs a student without a room with 1001, who lives in room 101, to see whether
        // the first is assigned although the second is refused.
        taken["student_ids"] = Json::array({"1009", "1001"});
        const BackendReply refused = call("POST", QStringLiteral("/hostel/allocations"), taken, QStringLiteral("warden"));
        QCOMPARE(refused.status, 422);
        QCOMPARE(refused.message(), QStringLiteral("Aarav Sharma already has a hostel room (Boys Hostel, Room 101)."));
        // Still "0": student 1009 was not assigned either, so a request takes effect as a whole or
        // not at all.
        QCOMPARE(occupied(QStringLiteral("3")), QStringLiteral("0"));
        Json noRoom = body;
        noRoom["room_id"] = 99;
        // An unknown room in the body is a bad value and answers 422; 404 is the answer for an
        // unknown id in the path, as at the end of this test.
        QCOMPARE(call("POST", QStringLiteral("/hostel/allocations"), noRoom, QStringLiteral("warden")).status, 422);

        const BackendReply made = call("POST", QStringLiteral("/hostel/allocations"), body, QStringLiteral("warden"));
        QVERIFY2(made.succeeded(), qPrintable(made.message()));
        const Json records = made.data();
        QCOMPARE(records.size(), size_t(2));
        QCOMPARE(json::text(json::find(records[0], "student_name")), QStringLiteral("Anika Banerjee"));
        // The request gave just the room's id; its hostel name and number come back in the record.
        QCOMPARE(json::text(json::find(records[1], "hostel_name")) + u' ' + json::text(json::find(records[1], "room_number")),
                 QStringLiteral("Boys Hostel 103"));
        QCOMPARE(json::text(json::find(records[1], "class_name")), QStringLiteral("Class 5 - A"));
        // The occupancy goes from 0 to 2 without a separate update of the room.
        QCOMPARE(occupied(QStringLiteral("3")), QStringLiteral("2"));
        // A second time: both already live there.
        QCOMPARE(call("POST", QStringLiteral("/hostel/allocations"), body, QStringLiteral("receptionist")).status, 422);

        const QString first = json::text(json::find(records[0], "id"));
        // The parent's attempt comes while the record still exists, so the 403 is about the role
        // and not about a missing allocation.
        QCOMPARE(call("DELETE", QStringLiteral("/hostel/allocations/") + first, nullptr, QStringLiteral("parent")).status, 403);
        QVERIFY(call("DELETE", QStringLiteral("/hostel/allocations/") + first, nullptr, QStringLiteral("warden")).succeeded());
        // Removing one of the two students frees one bed, so the count goes from 2 to 1.
        QCOMPARE(occupied(QStringLiteral("3")), QStringLiteral("1"));
        QVERIFY(call("DELETE", QStringLiteral("/hostel/allocations/") + json::text(json::find(records[1], "id")), nullptr,
                     QStringLiteral("admin"))
                    .succeeded());
        // With the second student removed by the admin, the room is as empty as in the seeds.
        QCOMPARE(occupied(QStringLiteral("3")), QStringLiteral("0"));
        // The warden could delete this record before; now it is gone, so the same request answers
        // 404.
        QCOMPARE(call("DELETE", QStringLiteral("/hostel/allocations/") + first, nullptr, QStringLiteral("warden")).status, 404);
        QStringList mine;
        for (const Json &allocation : call("GET", QStringLiteral("/hostel/allocations"), nullptr, QStringLiteral("parent")).data())
            mine << json::text(json::find(allocation, "student_name"));
        // The parent's list holds their own child alone, and that allocation came through the
        // refused request and the deletes unchanged.
        QCOMPARE(mine, QStringList{QStringLiteral("Aarav Sharma")});
    }
};

// Unlike QTEST_GUILESS_MAIN, this creates a GUI application object when the test is built with
// Qt's GUI or widgets module.
QTEST_MAIN(SampleBackendHostelTest)
#include "test_sample_backend_hostel.moc"
