// The demo school's figures over HTTP, read through the endpoints the screens call: the super
// admin's school list, the admin dashboard, the analytics tabs, the report centre's reports and
// the hostel workspace agree with each other and with the lists they sum up, and they still do
// (moved by what was done) after adding a student, a payment, an attendance mark and hostel
// allocations, one of them beyond the room's beds (which the app warns about and allows).
#include "core/json.h"
#include "support/environment.h"
#include "support/sample_backend_client.h"

#include <QDate>

#include <functional>

using qb::Json;
namespace json = qb::json;
using qb::test::BackendReply;
using qb::test::SampleBackendClient;

namespace {

double numberOf(const Json &record, std::string_view key)
{
    return json::number(json::find(record, key)).value_or(0);
}

qint64 countOf(const Json &record, std::string_view key)
{
    return json::wholeNumber(json::find(record, key)).value_or(-1);
}

// Everything the screens show of the school's figures, and the lists they count.
struct Reading
{
    Json roster;       // /fees/students: every student with what they paid and owe
    qint64 superAdmin = -1; // the super admin's count for the demo school
    Json dashboard, overview, fees, attendance, strength, defaulters, classes, hostel, rooms, allocations;
};

} // namespace

class TestSampleBackendDemoFigures : public QObject
{
    Q_OBJECT

    SampleBackendClient backend;
    QMap<QString, QString> tokens;
    QString superAdmin;

    Json data(const QString &path, const QString &who = QStringLiteral("admin"))
    {
        const BackendReply r = backend.call("GET", path, nullptr, who == u"super admin" ? superAdmin : tokens.value(who));
        if (r.status != 200)
            qWarning("GET %s answered %d: %s", qPrintable(path), r.status, qPrintable(r.message()));
        return r.status == 200 ? r.data() : Json();
    }

    Reading read()
    {
        Reading r;
        r.roster = data(QStringLiteral("/fees/students"))["data"];
        const Json schools = data(QStringLiteral("/super-admin/dashboard"), QStringLiteral("super admin"))["schools"];
        for (const Json &school : schools)
            if (countOf(school, "id") == 1)
                r.superAdmin = countOf(school, "student_count");
        r.dashboard = data(QStringLiteral("/admin/dashboard-stats"));
        r.overview = data(QStringLiteral("/analytics/overview"));
        r.fees = data(QStringLiteral("/analytics/fees"));
        r.attendance = data(QStringLiteral("/analytics/attendance"));
        r.strength = data(QStringLiteral("/reports/student-strength?month=all"));
        r.defaulters = data(QStringLiteral("/reports/fee-defaulters"));
        r.classes = data(QStringLiteral("/admin/classes"));
        r.hostel = data(QStringLiteral("/hostel/dashboard"));
        r.rooms = data(QStringLiteral("/hostel/rooms"));
        r.allocations = data(QStringLiteral("/hostel/allocations"));
        return r;
    }

    // The figures agree with each other and with the lists.
    static void agree(const Reading &r)
    {
        QVERIFY(r.roster.is_array() && !r.roster.empty());
        const qint64 students = qint64(r.roster.size());

        // One number of students everywhere.
        QCOMPARE(r.superAdmin, students);
        QCOMPARE(countOf(r.dashboard, "student_count"), students);
        QCOMPARE(countOf(r.overview, "total_students"), students);
        QCOMPARE(countOf(r.attendance["today"], "total"), students);

        // The strength report counts each class as the class list does, and the students of no
        // class yet in a row of their own: its total is every student.
        QMap<qint64, qint64> inClass;
        for (const Json &klass : r.classes)
            inClass.insert(countOf(klass, "id"), countOf(klass, "student_count"));
        qint64 classless = 0;
        for (const Json &student : r.roster)
            classless += json::text(json::find(student, "class_name")).isEmpty();
        qint64 rows = 0;
        for (const Json &row : r.strength["classes"]) {
            const bool unplaced = json::isNone(json::find(row, "class_id"));
            QCOMPARE(countOf(row, "total"), unplaced ? classless : inClass.value(countOf(row, "class_id"), -2));
            QCOMPARE(countOf(row, "male") + countOf(row, "female") + countOf(row, "other"), countOf(row, "total"));
            rows += countOf(row, "total");
        }
        QCOMPARE(qint64(r.strength["classes"].size()), qint64(r.classes.size()) + (classless > 0 ? 1 : 0));
        QCOMPARE(rows, students);
        QCOMPARE(countOf(r.strength, "total"), students);

        // Fees: the pending dues are what the students owe, the collection what they paid; the
        // defaulters report sums the overdue part of the dues.
        double owed = 0, paid = 0;
        for (const Json &student : r.roster) {
            owed += numberOf(student, "due");
            paid += numberOf(student, "paid");
        }
        QCOMPARE(numberOf(r.overview, "fee_pending"), owed);
        QCOMPARE(numberOf(r.fees, "total_pending"), owed);
        QCOMPARE(numberOf(r.overview, "fee_collected"), paid);
        double trend = 0;
        for (const Json &month : r.fees["monthly_trend"])
            trend += numberOf(month, "total");
        QCOMPARE(trend, paid);
        QCOMPARE(numberOf(r.fees, "collected_this_month"), numberOf(r.fees["monthly_trend"].back(), "total"));
        double modes = 0;
        for (const auto &[mode, total] : r.fees["payment_modes"].items())
            modes += total.get<double>();
        QCOMPARE(modes, paid);
        double overdue = 0;
        for (const Json &row : r.defaulters)
            overdue += numberOf(row, "pending_amount");
        QCOMPARE(numberOf(r.fees, "total_overdue"), overdue);
        QVERIFY(overdue <= owed);

        // Today's marks are of the school's students.
        const Json &today = r.attendance["today"];
        QVERIFY(countOf(today, "present") + countOf(today, "absent") + countOf(today, "late") <= students);

        // Hostel: the workspace's beds are the rooms', occupied by the active allocations.
        qint64 beds = 0, occupied = 0, active = 0;
        for (const Json &room : r.rooms) {
            const qint64 capacity = json::wholeNumber(json::find(room, "capacity")).value_or(0);
            const qint64 living = countOf(room, "occupied_count");
            beds += std::max(capacity, living);
            occupied += living;
        }
        for (const Json &allocation : r.allocations)
            active += json::text(json::find(allocation, "status")) == u"active";
        QCOMPARE(countOf(r.hostel, "beds"), beds);
        QCOMPARE(countOf(r.hostel, "occupied_beds"), occupied);
        QCOMPARE(countOf(r.hostel, "active_allocations"), active);
        QCOMPARE(countOf(r.hostel, "occupied_beds"), active);
        QCOMPARE(countOf(r.hostel, "available_beds"), beds - occupied);
    }

    // A student of the roster who owes something, with an open fee item.
    std::pair<qint64, qint64> debtor()
    {
        const Json students = data(QStringLiteral("/fees/students"))["data"];
        for (const Json &student : students) {
            if (numberOf(student, "due") < 500)
                continue;
            const qint64 id = countOf(student, "id");
            const Json items = data(QStringLiteral("/fees/students/%1").arg(id))["fee_items"];
            for (const Json &item : items)
                if (!json::isTrue(json::find(item, "paid")) && numberOf(item, "amount") - numberOf(item, "paid_amount") >= 500)
                    return {id, countOf(item, "id")};
        }
        return {0, 0};
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(backend.start({}, &error), qPrintable(error));
        QString refused;
        QVERIFY2(backend.signInDemo({"admin", "accountant", "warden"}, tokens, &refused), qPrintable(refused));
        superAdmin = backend.signIn(QStringLiteral("superadmin@quillbury.example"), QStringLiteral("Super@123"));
        QVERIFY(!superAdmin.isEmpty());
    }

    void seededFiguresAgree()
    {
        const Reading seeded = read();
        agree(seeded);
        // No seeded room holds more students than its capacity.
        for (const Json &room : seeded.rooms)
            QVERIFY2(countOf(room, "occupied_count") <= json::wholeNumber(json::find(room, "capacity")).value_or(0),
                     qPrintable(json::text(json::find(room, "room_number"))));
    }

    // Each change moves the figures that count it, and they still agree.
    void figuresFollowTheRecords_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("students");
        QTest::addColumn<double>("paid");
        QTest::addColumn<int>("present");
        QTest::addColumn<int>("occupied");
        QTest::addColumn<int>("beds");
        QTest::newRow("a student") << "student" << 1 << 0.0 << 0 << 0 << 0;
        QTest::newRow("a payment") << "payment" << 0 << 500.0 << 0 << 0 << 0;
        QTest::newRow("an attendance mark") << "attendance" << 0 << 0.0 << 1 << 0 << 0;
        QTest::newRow("a hostel allocation") << "allocation" << 0 << 0.0 << 0 << 1 << 0;
        QTest::newRow("beyond the room's beds") << "crowding" << 0 << 0.0 << 0 << 3 << 1;
    }
    void figuresFollowTheRecords()
    {
        QFETCH(QString, change);
        QFETCH(int, students);
        QFETCH(double, paid);
        QFETCH(int, present);
        QFETCH(int, occupied);
        QFETCH(int, beds);
        const Reading before = read();
        agree(before);
        if (QTest::currentTestFailed())
            return;

        if (change == u"student") {
            const BackendReply r = backend.call("POST", QStringLiteral("/admin/parents"),
                                                Json{{"student_name", "Tara Iyer"}, {"parent_name", "Kavya Iyer"}, {"phone", "9700011122"},
                                                     {"parent_email", "kavya.iyer@example.com"}, {"class_id", 3}, {"gender", "female"},
                                                     {"roll_number", "50"}},
                                                tokens.value(QStringLiteral("admin")));
            QCOMPARE(r.status, 201);
        } else if (change == u"payment") {
            const auto [student, item] = debtor();
            QVERIFY(student > 0);
            const BackendReply r = backend.call("POST", QStringLiteral("/fees/payments"),
                                                Json{{"student_id", student}, {"title", "Tuition"}, {"amount", 500}, {"payment_mode", "CASH"},
                                                     {"paid_at", qb::ss(QDate::currentDate().toString(Qt::ISODate))},
                                                     {"fee_item_ids", Json::array({item})}},
                                                tokens.value(QStringLiteral("accountant")));
            QCOMPARE(r.status, 201);
        } else if (change == u"attendance") {
            // A student of Class 5 - B, whose teacher has not taken today's roll call yet.
            qint64 student = 0;
            const Json roster = data(QStringLiteral("/fees/students"))["data"];
            for (const Json &row : roster)
                if (!student && countOf(row, "class_id") == 6)
                    student = countOf(row, "id");
            QVERIFY(student > 0);
            const BackendReply r = backend.call("POST", QStringLiteral("/attendance/mark"),
                                                Json{{"attendance_date", qb::ss(QDate::currentDate().toString(Qt::ISODate))},
                                                     {"records", Json::array({Json{{"student_id", student}, {"status", "P"}}})}},
                                                tokens.value(QStringLiteral("admin")));
            QCOMPARE(r.status, 200);
        } else {
            // Room 201 has four beds: one student lives there, and the first row adds another.
            const Json ids = change == u"allocation" ? Json::array({1016}) : Json::array({1009, 1011, 1017});
            const BackendReply r = backend.call("POST", QStringLiteral("/hostel/allocations"),
                                                Json{{"room_id", 4}, {"class_id", 5}, {"class_name", "Class 5 - A"}, {"student_ids", ids}},
                                                tokens.value(QStringLiteral("warden")));
            QCOMPARE(r.status, 201);
        }

        const Reading after = read();
        agree(after);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(qint64(after.roster.size()) - qint64(before.roster.size()), qint64(students));
        QCOMPARE(countOf(after.strength, "total") - countOf(before.strength, "total"), qint64(students));
        QCOMPARE(numberOf(after.overview, "fee_collected") - numberOf(before.overview, "fee_collected"), paid);
        QCOMPARE(numberOf(before.overview, "fee_pending") - numberOf(after.overview, "fee_pending"), paid);
        QCOMPARE(countOf(after.attendance["today"], "present") - countOf(before.attendance["today"], "present"), qint64(present));
        QCOMPARE(countOf(after.hostel, "occupied_beds") - countOf(before.hostel, "occupied_beds"), qint64(occupied));
        QCOMPARE(countOf(after.hostel, "beds") - countOf(before.hostel, "beds"), qint64(beds));
    }
};

QB_TEST_MAIN(TestSampleBackendDemoFigures)
#include "test_sample_backend_demo_figures.moc"
