// The sample backend's attendance module over HTTP, as the demo teacher and parent use it: the
// teacher's class and students, the month's records with the edit window, marking today, and
// the refusals (another day, a closed mark, a student of another class, another parent's child),
// and the five hours a mark stays open, on the backend's own clock.
#include "core/json.h"
#include "support/environment.h"
#include "support/sample_backend_client.h"

#include <QDate>

using qb::Json;
namespace json = qb::json;
using qb::test::BackendReply;
using qb::test::SampleBackendClient;

namespace {

// Comes without a leading "?" or "&", so that callers can put it first or behind a student_id. The
// month is not padded: 14 March 2025 gives "year=2025&month=3".
QString monthQuery(QDate day)
{
    return QStringLiteral("year=%1&month=%2").arg(day.year()).arg(day.month());
}

// The record of a student on a day (today by default) in a list of records, or null.
Json todayOf(const Json &rows, qint64 studentId, QDate day = QDate::currentDate())
{
    // ISO form, as in 2025-03-14, because the records' dates are compared as text.
    const QString today = day.toString(Qt::ISODate);
    Json found;
    for (const Json &row : rows)
        if (json::wholeNumber(json::find(row, "student_id")) == studentId && json::text(json::find(row, "attendance_date")) == today)
            found = row;
    // Still null when no record matched, which the tests use as "no mark that day". The loop runs
    // to the end, so the last of several matches would be returned.
    return found;
}

} // namespace

// The slots share one backend and run in the order they are declared, which matters because
// markingToday writes to it. The month test expects student 1005 to have no mark today, so it must
// come before the row that saves one. Student 1001 stands for an open mark, 1004 for a closed one
// and 1005 for none, and both tests build on that. The five-hour test moves the clock and
// therefore starts a backend of its own, leaving the shared one on its date.
class TestSampleBackendAttendance : public QObject
{
    Q_OBJECT

    SampleBackendClient backend;
    QString teacher;
    QString parent;

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(backend.start({}, &error), qPrintable(error));
        teacher = backend.signIn(QStringLiteral("priya.verma@greenfield.example"), QStringLiteral("Teacher@123"));
        parent = backend.signIn(QStringLiteral("rajesh.sharma@greenfield.example"), QStringLiteral("Parent@123"));
        // Checked here so that a failed sign-in stops the whole class, instead of showing up later
        // as refusals in each test.
        QVERIFY(!teacher.isEmpty() && !parent.isEmpty());
    }

    void teacherSeesTheClassAndItsStudents()
    {
        const BackendReply classes = backend.call("GET", QStringLiteral("/meta/classes"), nullptr, teacher);
        QVERIFY(classes.succeeded());
        QCOMPARE(json::text(json::find(classes.data().at(0), "id")), QStringLiteral("5"));
        const BackendReply students = backend.call("GET", QStringLiteral("/attendance/class?class_id=5"), nullptr, teacher);
        QVERIFY(students.succeeded());
        QCOMPARE(students.data().size(), std::size_t(49)); // the ten seeded and the rest of the roster
        // A class the teacher may not see is refused outright rather than answered with an empty
        // list; the parent below is refused whatever the class.
        QCOMPARE(backend.call("GET", QStringLiteral("/attendance/class?class_id=2"), nullptr, teacher).status, 403);
        QCOMPARE(backend.call("GET", QStringLiteral("/attendance/class"), nullptr, parent).status, 403);
    }

    void monthHoldsOpenAndClosedMarks()
    {
        const BackendReply month = backend.call("GET", QStringLiteral("/attendance/monthly?") + monthQuery(QDate::currentDate()), nullptr, teacher);
        QVERIFY(month.succeeded());
        QVERIFY(json::isTrue(json::find(todayOf(month.data(), 1001), "can_edit")));
        const Json closed = todayOf(month.data(), 1004);
        // Compared with "false" rather than tested as not true, so a missing mark does not pass
        // for a closed one.
        QCOMPARE(json::text(json::find(closed, "can_edit")), QStringLiteral("false"));
        // True only until markingToday saves a mark for 1005.
        QVERIFY(todayOf(month.data(), 1005).is_null());
        // The request named no class, so this shows that the backend itself keeps the teacher's
        // month to class 5.
        for (const Json &row : month.data())
            QCOMPARE(json::text(json::find(row, "class_id")), QStringLiteral("5"));
    }

    // For a parent the data is an object with the marks under "records", while the teacher's month
    // is the list of marks itself.
    void parentMonthComesAsAReport()
    {
        // Last month is complete on whatever day the test runs, so it can be expected to hold more
        // than 15 records. addMonths keeps to the end of a shorter month: 31 March 2025 gives 28
        // February, not a day in March.
        const QDate last = QDate::currentDate().addMonths(-1);
        const BackendReply month = backend.call("GET", QStringLiteral("/attendance/monthly?student_id=1001&") + monthQuery(last), nullptr, parent);
        QVERIFY(month.succeeded());
        // Kept in a local of its own because records points into it.
        const Json data = month.data();
        const Json *records = json::find(data, "records");
        QVERIFY(records && records->size() > 15);
        QCOMPARE(json::text(json::find(records->at(0), "student_name")), QStringLiteral("Aarav Sharma"));
        QCOMPARE(json::text(json::find(records->at(0), "can_edit")), QStringLiteral("false"));
        for (const Json &row : *records)
            QVERIFY(QDate::fromString(json::text(json::find(row, "attendance_date")), Qt::ISODate).dayOfWeek() != Qt::Sunday);
        // Another parent's child is a matter of rights and gives 403; month 13 below is a value
        // out of range and gives 422.
        QCOMPARE(backend.call("GET", QStringLiteral("/attendance/monthly?student_id=1005"), nullptr, parent).status, 403);
        QCOMPARE(backend.call("GET", QStringLiteral("/attendance/monthly?month=13"), nullptr, parent).status, 422);
    }

    // The refused rows come first and the saving row last: after each refusal markingToday expects
    // 1005 to have no mark, which no longer holds once the last row has run.
    void markingToday_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("status");
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        const QString yesterday = QDate::currentDate().addDays(-1).toString(Qt::ISODate);
        QTest::newRow("another day refused")
            << QStringLiteral(R"({"attendance_date": "%1", "records": [{"student_id": 1005, "status": "P"}]})").arg(yesterday) << 422;
        QTest::newRow("a closed mark refused")
            << QStringLiteral(R"({"attendance_date": "%1", "records": [{"student_id": 1004, "status": "P"}]})").arg(today) << 422;
        // The class is not named here, so the student is judged as bad input, 422. In the next row
        // the request names a class that is not the teacher's, and that is 403.
        QTest::newRow("a student of another class refused")
            << QStringLiteral(R"({"attendance_date": "%1", "records": [{"student_id": 1012, "status": "P"}]})").arg(today) << 422;
        QTest::newRow("another class refused")
            << QStringLiteral(R"({"attendance_date": "%1", "class_id": 2, "records": [{"student_id": 1005, "status": "P"}]})").arg(today) << 403;
        QTest::newRow("an unknown status refused")
            << QStringLiteral(R"({"attendance_date": "%1", "records": [{"student_id": 1005, "status": "X"}]})").arg(today) << 422;
        // One arg() fills both dates, since it replaces each occurrence of %1. The row also shows
        // that a student id may be sent as text and a status in lower case: "h" is read back as
        // "H" in the test.
        QTest::newRow("new and open marks saved")
            << QStringLiteral(R"({"attendance_date": "%1", "date": "%1", "class_id": 5,
                                  "records": [{"student_id": 1005, "status": "A"}, {"student_id": "1001", "status": "h"}]})").arg(today) << 200;
    }
    void markingToday()
    {
        QFETCH(QString, body);
        QFETCH(int, status);
        const BackendReply r = backend.call("POST", QStringLiteral("/attendance/mark"), Json::parse(body.toStdString()), teacher);
        QCOMPARE(r.status, status);
        // Read again after refusals too, since the status alone doesn't show whether something was
        // saved.
        const BackendReply month = backend.call("GET", QStringLiteral("/attendance/monthly?") + monthQuery(QDate::currentDate()), nullptr, teacher);
        const Json saved = todayOf(month.data(), 1005);
        if (status == 200) {
            QCOMPARE(r.message(), QStringLiteral("Attendance saved successfully"));
            QCOMPARE(json::text(json::find(saved, "status")), QStringLiteral("A"));
            QVERIFY(json::isTrue(json::find(saved, "can_edit")));
            QCOMPARE(json::text(json::find(todayOf(month.data(), 1001), "status")), QStringLiteral("H"));
        } else {
            // Holds in each refused row, whether or not its body names 1005. The row for 1004 asks
            // for "P", so the "H" still found below shows that the closed mark was kept.
            QVERIFY(saved.is_null());
            QCOMPARE(json::text(json::find(todayOf(month.data(), 1004), "status")), QStringLiteral("H"));
        }
    }

    // A mark stays open for five hours after it is made and closes then: the backend's clock is
    // moved to either side of that moment.
    void markClosesAfterFiveHours_data()
    {
        QTest::addColumn<int>("later");
        QTest::addColumn<bool>("open");
        // Five hours are 18000 seconds. A mark made at 09:00:00 is open after 17999, at 13:59:59,
        // and closed after 18000, at 14:00:00: the limit itself is already too late.
        QTest::newRow("a second before") << 5 * 3600 - 1 << true;
        QTest::newRow("at five hours") << 5 * 3600 << false;
    }
    void markClosesAfterFiveHours()
    {
        QFETCH(int, later);
        QFETCH(bool, open);
        // A fresh backend for each row, so the mark is new both times and the moved clock does not
        // reach the other tests.
        SampleBackendClient own;
        QString error;
        // The session outlives the hours the clock moves on.
        QVERIFY2(own.start({QStringLiteral("--clock-control"), QStringLiteral("--now"), QStringLiteral("2025-03-14T09:00:00"),
                            QStringLiteral("--token-ttl"), QStringLiteral("86400")},
                           &error),
                 qPrintable(error));
        const QString token = own.signIn(QStringLiteral("priya.verma@greenfield.example"), QStringLiteral("Teacher@123"));
        // Passed on to monthQuery and todayOf, because this backend's date is not the machine's,
        // which todayOf would take by default.
        const QDate day(2025, 3, 14);
        // Pairs that begin with a string become an object; Json::array makes "records" a list even
        // though it holds one student.
        const Json mark = {{"attendance_date", "2025-03-14"}, {"records", Json::array({Json{{"student_id", 1005}, {"status", "P"}}})}};
        QCOMPARE(own.call("POST", QStringLiteral("/attendance/mark"), mark, token).status, 200);

        // The step is relative to the backend's clock, so it has to come after the mark is made.
        QCOMPARE(own.call("POST", QStringLiteral("/sample/clock"), Json{{"advance_seconds", later}}).status, 200);
        const BackendReply month = own.call("GET", QStringLiteral("/attendance/monthly?") + monthQuery(day), nullptr, token);
        QCOMPARE(json::isTrue(json::find(todayOf(month.data(), 1005, day), "can_edit")), open);
        const Json change = {{"attendance_date", "2025-03-14"}, {"records", Json::array({Json{{"student_id", 1005}, {"status", "A"}}})}};
        // The flag in the month and the answer to a change must agree: a mark shown as open can be
        // changed, one shown as closed gives 422.
        QCOMPARE(own.call("POST", QStringLiteral("/attendance/mark"), change, token).status, open ? 200 : 422);
        own.stop();
    }

    void cleanupTestCase() { backend.stop(); }
};

QB_TEST_MAIN(TestSampleBackendAttendance)
#include "test_sample_backend_attendance.moc"
