// The sample backend's hostel attendance over HTTP: a room's roll of today and of yesterday from
// the seeds (marked, unmarked, still open for a change or not), saves by the hostel managers for
// today only, a closed mark refused, and the others' saves refused with their text.
#include "core/json.h"
#include "support/sample_backend_client.h"

#include <QDate>
#include <QtTest>

using qb::Json;
namespace json = qb::json;
using qb::test::BackendReply;
using qb::test::SampleBackendClient;

// Each test sends HTTP requests to one running backend and compares status codes, message texts
// and rolls flattened to one string per student. Qt Test runs the slots in the order they are
// declared, and they share that backend, so the tests that expect the seeded marks must stay above
// theWardenSaves, which changes two of them for good. Rolls are read back through roll and changes
// are sent through save, both of which pick the account by its name in m_tokens.
class SampleBackendHostelAttendanceTest : public QObject
{
    Q_OBJECT

    SampleBackendClient m_backend;
    // Account name to session token, filled by initTestCase. A name that was not signed in there
    // yields an empty string from value(), so the request goes out without a usable token.
    QMap<QString, QString> m_tokens;

    static QString day(int offset = 0) { return QDate::currentDate().addDays(offset).toString(Qt::ISODate); }

    // "name status marked can_edit" for each row of room 1 on a day, as who reads it.
    QStringList roll(const QString &date, const QString &who)
    {
        const BackendReply reply =
            m_backend.call("GET", QStringLiteral("/hostel/attendance?room_id=1&date=") + date, nullptr, m_tokens.value(who));
        // No status is checked here. The four-argument arg() fills its markers in one pass, so a
        // "%" inside a student's name cannot be taken for a later marker.
        QStringList rows;
        for (const Json &row : reply.data())
            rows << QStringLiteral("%1 %2 %3 %4")
                        .arg(json::text(json::find(row, "student_name")), json::text(json::find(row, "status")),
                             json::text(json::find(row, "is_marked")), json::text(json::find(row, "can_edit")));
        return rows;
    }

    // The room is fixed at 1, so a student of another room can be used to provoke a refusal. The
    // reply is returned unchecked because callers expect both successes and refusals.
    BackendReply save(const QString &who, const Json &records, const QString &date = day())
    {
        return m_backend.call("POST", QStringLiteral("/hostel/attendance"),
                              Json{{"attendance_date", qb::ss(date)}, {"date", qb::ss(date)}, {"room_id", 1}, {"records", records}},
                              m_tokens.value(who));
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_backend.start({}, &error), qPrintable(error));
        QString refused;
        // Every account name used by the tests below has to be listed here. A failure in this slot
        // makes Qt Test skip the tests.
        QVERIFY2(m_backend.signInDemo({"warden", "teacher", "admin", "parent", "security", "mess manager"}, m_tokens, &refused),
                 qPrintable(refused));
    }

    void theSeededRolls()
    {
        // The three rows cover a mark still open, a closed mark and no mark. An unmarked student
        // shows can_edit false, yet theWardenSaves can still mark him, so the flag speaks of
        // changing an existing mark.
        QCOMPARE(roll(day(), QStringLiteral("warden")),
                 (QStringList{"Aarav Sharma P true true", "Ishaan Gupta A true false", "Kabir Singh none false false"}));
        // Yesterday's marks are closed even to the warden, who may edit today's.
        QCOMPARE(roll(day(-1), QStringLiteral("warden")),
                 (QStringList{"Aarav Sharma P true false", "Ishaan Gupta P true false", "Kabir Singh L true false"}));
        // Others read the roll but may change nothing.
        QCOMPARE(roll(day(), QStringLiteral("teacher")).first(), QStringLiteral("Aarav Sharma P true false"));
        // An unknown room is answered 404, while a request that names no room is a 422.
        QCOMPARE(m_backend.call("GET", QStringLiteral("/hostel/attendance?room_id=99"), nullptr, m_tokens.value("warden")).status, 404);
        QCOMPARE(m_backend.call("GET", QStringLiteral("/hostel/attendance?date=") + day(), nullptr, m_tokens.value("warden")).status, 422);
    }

    // The roll is read by the accounts whose hostel workspace shows it; the gate's and the mess's
    // accounts are refused.
    void whoReadsTheRoll_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<int>("status");
        QTest::newRow("warden") << "warden" << 200;
        QTest::newRow("teacher") << "teacher" << 200;
        QTest::newRow("parent") << "parent" << 200;
        QTest::newRow("security") << "security" << 403;
        QTest::newRow("mess manager") << "mess manager" << 403;
    }
    void whoReadsTheRoll()
    {
        QFETCH(QString, who);
        QFETCH(int, status);
        const BackendReply r = m_backend.call("GET", QStringLiteral("/hostel/attendance?room_id=1&date=") + day(), nullptr,
                                              m_tokens.value(who));
        QCOMPARE(r.status, status);
        if (status == 403)
            QCOMPARE(r.message(), QStringLiteral("This action is unauthorized."));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("records");
        QTest::addColumn<int>("dayOffset");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("a teacher") << "teacher" << R"([{"student_id":1004,"status":"P"}])" << 0 << 403
                                   << "Only the hostel managers can take hostel attendance.";
        QTest::newRow("yesterday") << "warden" << R"([{"student_id":1004,"status":"P"}])" << -1 << 422
                                   << "Attendance can be marked only for today.";
        // Student 1004 alone would be acceptable, but 1006 has a closed mark. One bad row refuses
        // the whole list, which the roll check at the end of refusals confirms, as 1004 is Kabir
        // Singh.
        QTest::newRow("a closed mark") << "warden" << R"([{"student_id":1004,"status":"P"},{"student_id":1006,"status":"P"}])" << 0
                                       << 422 << "The time to change Ishaan Gupta's attendance is over.";
        QTest::newRow("not in the room") << "admin" << R"([{"student_id":1010,"status":"P"}])" << 0 << 422
                                         << "A student of the list does not live in this room.";
        QTest::newRow("no such status") << "warden" << R"([{"student_id":1004,"status":"H"}])" << 0 << 422
                                        << "The status must be P, A or L.";
        QTest::newRow("nothing to save") << "warden" << "[]" << 0 << 422 << "Select attendance status for at least one student.";
    }
    void refusals()
    {
        QFETCH(QString, who);
        QFETCH(QString, records);
        QFETCH(int, dayOffset);
        QFETCH(int, status);
        QFETCH(QString, message);
        // The parse result is dereferenced unchecked, so the records text of each row must be
        // valid JSON.
        const BackendReply reply = save(who, *qb::parseJson(records.toUtf8()), day(dayOffset));
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.message(), message);
        // Nothing was stored, not even the rows that were fine.
        QCOMPARE(roll(day(), QStringLiteral("warden")).last(), QStringLiteral("Kabir Singh none false false"));
    }

    // The warden marks the unmarked student absent and changes the open mark; the figures follow.
    void theWardenSaves()
    {
        // One id is sent as text and the other as a number, and one status in lower case: "a"
        // comes back as "A" in the roll.
        const BackendReply saved = save(QStringLiteral("warden"), Json::parse(R"([{"student_id":"1004","status":"a"},{"student_id":1001,"status":"L"}])"));
        QVERIFY2(saved.succeeded(), qPrintable(saved.message()));
        QCOMPARE(saved.message(), QStringLiteral("Hostel attendance saved"));
        // Ishaan Gupta was not in the list and keeps his mark, so a save touches just the students
        // it names. Kabir Singh's new mark is open to change.
        QCOMPARE(roll(day(), QStringLiteral("warden")),
                 (QStringList{"Aarav Sharma L true true", "Ishaan Gupta A true false", "Kabir Singh A true true"}));
        const BackendReply figures = m_backend.call("GET", QStringLiteral("/hostel/dashboard"), nullptr, m_tokens.value("warden"));
        // The two are Ishaan Gupta, absent from the seeds, and Kabir Singh, just marked. Aarav
        // Sharma's L does not count as absent.
        QCOMPARE(figures.text("today_absent"), QStringLiteral("2"));
    }
};

QTEST_MAIN(SampleBackendHostelAttendanceTest)
#include "test_sample_backend_hostel_attendance.moc"
