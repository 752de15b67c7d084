// The sample backend's academic sessions, promotions and class detail over HTTP, as the class
// screens use them: the seeded active session, a school-wide promotion prepared and carried out
// on activation, the promotion of chosen students, the class detail with its months, the
// duplicate of a section, and the refusals.
#include "core/json.h"
#include "support/environment.h"
#include "support/sample_backend_client.h"

using qb::Json;
namespace json = qb::json;
using qb::test::BackendReply;
using qb::test::SampleBackendClient;

namespace {

// Lets request bodies be written below as raw JSON strings, in the form they travel over HTTP.
Json J(const char *text)
{
    return Json::parse(text);
}

} // namespace

// Qt Test runs the slots in the order they are declared, and all of them talk to one backend, so
// what one slot stores is still there for the next. The check for a single seeded session
// therefore has to come before the slots that add sessions, and the last slot takes its students
// from class 6 after the school-wide promotion has refilled it. Keep this in mind when moving or
// adding a slot.
class TestSampleBackendAcademicSessions : public QObject
{
    Q_OBJECT

    SampleBackendClient backend;
    // Tokens from signIn, passed as the last argument of a call to choose who is asking. An empty
    // token is treated as a failed sign-in.
    QString admin;
    QString teacher;

    // Asks for the list again on each call, so the status in the returned row is the current one.
    // The first match wins, and a null Json means that no session has the name, which the deletion
    // check relies on.
    Json sessionNamed(const QString &name)
    {
        for (const Json &row : backend.call("GET", QStringLiteral("/admin/academic-sessions"), nullptr, admin).data()) {
            if (json::text(json::find(row, "name")) == name)
                return row;
        }
        return nullptr;
    }
    // Counts the rows of a fresh listing, so a count taken before an activation can be compared
    // with one taken after it.
    int studentsOf(qint64 classId)
    {
        return int(backend.call("GET", QStringLiteral("/meta/students?class_id=%1").arg(classId), nullptr, admin).data().size());
    }
    // Every class section mapped to the next one, the last graduating.
    Json fullMappings()
    {
        // Keys are class ids as text and values are the next id as a number: listed ids 1, 2, 3
        // give {"1":2,"2":3,"3":"graduate"}. The classes are read live because earlier slots add
        // sections, and a fixed map would leave those without a choice and so blocked.
        Json mappings = Json::object();
        const Json sections = backend.call("GET", QStringLiteral("/admin/classes"), nullptr, admin).data();
        // The test on i + 1 also keeps sections[i + 1] inside the list for the last section. With
        // no sections the result stays an empty object.
        for (size_t i = 0; i < sections.size(); ++i) {
            const std::string id = json::text(json::find(sections[i], "id")).toStdString();
            if (i + 1 < sections.size())
                mappings[id] = json::wholeNumber(json::find(sections[i + 1], "id")).value_or(0);
            else
                mappings[id] = "graduate";
        }
        return mappings;
    }

private slots:
    // Qt Test calls this once before the other slots, and a failure here stops them from running.
    // Only the administrator's sign-in is required; a missing teacher account skips the one slot
    // that needs it.
    void initTestCase()
    {
        QString error;
        QVERIFY2(backend.start({}, &error), qPrintable(error));
        admin = backend.signIn(QStringLiteral("admin@greenfield.example"), QStringLiteral("Admin@123"));
        teacher = backend.signIn(QStringLiteral("priya.verma@greenfield.example"), QStringLiteral("Teacher@123"));
        QVERIFY(!admin.isEmpty());
    }

    void theDemoSchoolHasTheCurrentYearActive()
    {
        const Json rows = backend.call("GET", QStringLiteral("/admin/academic-sessions"), nullptr, admin).data();
        // The count holds only while no slot before this one has added a session.
        QCOMPARE(rows.size(), size_t(1));
        const QDate today = QDate::currentDate();
        // The school year turns on 1 April. In February 2026 the month is below 4, so the year is
        // 2025 and the session runs from 2025-04-01 to 2026-03-31; from 1 April 2026 it starts in
        // 2026.
        const int year = today.month() < 4 ? today.year() - 1 : today.year();
        QCOMPARE(json::text(json::find(rows[0], "status")), QStringLiteral("active"));
        QCOMPARE(json::text(json::find(rows[0], "starts_on")), QStringLiteral("%1-04-01").arg(year));
        QCOMPARE(json::text(json::find(rows[0], "ends_on")), QStringLiteral("%1-03-31").arg(year + 1));
        QVERIFY(!json::find(rows[0], "current_year"));
    }

    void refusals_data()
    {
        // The method is a QByteArray column, so the rows wrap it explicitly: Qt Test stores a bare
        // string literal as a QString, which suits the other two text columns but would not match
        // this one.
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("status");
        // A name of blanks only has to be refused like a missing one.
        QTest::newRow("session without name") << QByteArray("POST") << "/admin/academic-sessions" << R"({"name":"  "})" << 422;
        // The end is one day before the start, the closest pair that is out of order.
        QTest::newRow("end before start") << QByteArray("POST") << "/admin/academic-sessions" << R"({"name":"X","starts_on":"2027-04-01","ends_on":"2027-03-31"})" << 422;
        QTest::newRow("date not a date") << QByteArray("POST") << "/admin/academic-sessions" << R"({"name":"X","starts_on":"01/04/2027"})" << 422;
        QTest::newRow("no such session") << QByteArray("POST") << "/admin/academic-sessions/999/activate" << "{}" << 404;
        // Here the unknown class is the one to be promoted; in the next row it is the target.
        QTest::newRow("mapping of no class") << QByteArray("POST") << "/admin/promotions/preview" << R"({"to_session_name":"N","mappings":{"999":"graduate"}})" << 422;
        QTest::newRow("mapping to no class") << QByteArray("POST") << "/admin/promotions/preview" << R"({"to_session_name":"N","mappings":{"5":999}})" << 422;
        // Only class 5 has a choice, so the other sections are blocked and the run must be
        // refused. The promotion slot below sends the same mapping to the preview, which reports
        // the blocked count instead.
        QTest::newRow("run while blocked") << QByteArray("POST") << "/admin/promotions/run" << R"({"to_session_name":"N","mappings":{"5":6}})" << 422;
        QTest::newRow("selected to itself") << QByteArray("POST") << "/admin/classes/5/promote-selected" << R"({"to_class_id":"5","to_session_name":"N","student_ids":["1001"]})" << 422;
        QTest::newRow("selected of another class") << QByteArray("POST") << "/admin/classes/5/promote-selected" << R"({"to_class_id":"6","to_session_name":"N","student_ids":["999999"]})" << 422;
        QTest::newRow("selected without students") << QByteArray("POST") << "/admin/classes/5/promote-selected" << R"({"to_class_id":"6","to_session_name":"N","student_ids":[]})" << 422;
        // The lower-case letter counts as the taken section too, so a change of case does not make
        // a new one.
        QTest::newRow("duplicate to a taken section") << QByteArray("POST") << "/admin/classes/5/duplicate" << R"({"section":"b"})" << 422;
        QTest::newRow("detail of no class") << QByteArray("GET") << "/admin/classes/999/detail" << "" << 404;
    }
    void refusals()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QString, body);
        // Empty text is not valid JSON, so a row without a body sends a null Json instead of going
        // through the parser.
        const Json sent = body.isEmpty() ? Json() : Json::parse(body.toStdString());
        const BackendReply reply = backend.call(method, path, sent, admin);
        // QTEST compares with the status column of the current row directly, which is why that
        // column is not fetched above.
        QTEST(reply.status, "status");
        QVERIFY(!reply.succeeded());
    }

    void onlyManagersChange()
    {
        if (teacher.isEmpty())
            QSKIP("no teacher account");
        // The same token is refused for a change and accepted for reading, so the 403 comes from
        // the role and not from a bad sign-in.
        QCOMPARE(backend.call("POST", QStringLiteral("/admin/academic-sessions"), J(R"({"name":"T"})"), teacher).status, 403);
        QVERIFY(backend.call("GET", QStringLiteral("/admin/classes/5/detail"), nullptr, teacher).succeeded());
    }

    void classDetailReadsTheClass()
    {
        const BackendReply reply = backend.call("GET", QStringLiteral("/admin/classes/5/detail"), nullptr, admin);
        QVERIFY(reply.succeeded());
        const Json data = reply.data();
        QCOMPARE(json::text(json::find(data["class"], "section")), QStringLiteral("A"));
        // Compared with the student listing rather than a fixed number, so the two answers must
        // agree whatever the seed holds.
        QCOMPARE(json::wholeNumber(json::find(data["summary"], "student_count")), std::optional<qint64>(studentsOf(5)));
        QVERIFY(json::wholeNumber(json::find(data["summary"], "homework_count")).value_or(0) > 0);
        const Json &attendance = data["attendance"];
        QVERIFY(json::wholeNumber(json::find(attendance, "total")).value_or(0) > 0);
        QVERIFY(!attendance["monthly"].empty());
        QCOMPARE(json::text(json::find(data["teacher"], "name")), QStringLiteral("Priya Verma"));
        // The preview is capped at five students, however large the class is.
        QVERIFY(!data["students_preview"].empty() && data["students_preview"].size() <= 5);
        // A class without a teacher or attendance: a new section (today's roll call of the
        // seeded classes without a demo teacher is taken).
        const BackendReply added = backend.call("POST", QStringLiteral("/admin/classes/3/duplicate"), Json{{"section", "N"}}, admin);
        QCOMPARE(added.status, 201);
        const Json empty = backend.call("GET", QStringLiteral("/admin/classes/%1/detail").arg(added.text("id")), nullptr, admin).data();
        // A duplicated section starts without the teacher and the months of its source. The
        // section stays in the backend, so the later promotion has to map it as well.
        QVERIFY(empty["teacher"].empty());
        QVERIFY(empty["attendance"]["monthly"].empty());
    }

    void duplicateCopiesTheSection()
    {
        // The blanks around the letter must be trimmed, while the class name comes from the
        // source, class 3, and the id is new.
        const BackendReply reply = backend.call("POST", QStringLiteral("/admin/classes/3/duplicate"), J(R"({"section":" C "})"), admin);
        QCOMPARE(reply.status, 201);
        QCOMPARE(reply.text("section"), QStringLiteral("C"));
        QCOMPARE(reply.text("name"), QStringLiteral("Class 3"));
        QVERIFY(reply.text("id") != QStringLiteral("3"));
    }

    void sessionsAreAddedEditedAndDeleted()
    {
        BackendReply made = backend.call("POST", QStringLiteral("/admin/academic-sessions"), J(R"({"name":"Draft Year"})"), admin);
        QCOMPARE(made.status, 201);
        QCOMPARE(made.text("status"), QStringLiteral("draft"));
        const QString id = made.text("id");
        // The draft was made from a name alone; its dates arrive only with this edit.
        const BackendReply edited = backend.call("PUT", QStringLiteral("/admin/academic-sessions/") + id,
                                                 J(R"({"name":"Draft Year 2","starts_on":"2030-04-01","ends_on":"2031-03-31"})"), admin);
        QVERIFY(edited.succeeded());
        QCOMPARE(edited.text("ends_on"), QStringLiteral("2031-03-31"));
        QVERIFY(backend.call("DELETE", QStringLiteral("/admin/academic-sessions/") + id, nullptr, admin).succeeded());
        QVERIFY(sessionNamed(QStringLiteral("Draft Year 2")).is_null());
        // The active one stays.
        const Json rows = backend.call("GET", QStringLiteral("/admin/academic-sessions"), nullptr, admin).data();
        // The draft is gone and the earlier slots leave no other session behind, so the first row
        // is the seeded active one.
        const QString active = json::text(json::find(rows[0], "id"));
        QCOMPARE(backend.call("DELETE", QStringLiteral("/admin/academic-sessions/") + active, nullptr, admin).status, 422);
    }

    void promotionMovesStudentsOnlyOnActivation()
    {
        // A section without a choice counts as blocked.
        Json partial = J(R"({"to_session_name":"2099-00","starts_on":"2099-04-01","ends_on":"2100-03-31","mappings":{"5":6}})");
        const Json preview = backend.call("POST", QStringLiteral("/admin/promotions/preview"), partial, admin).data();
        // Only class 5 is mapped, so its students are the only ones to be promoted.
        QCOMPARE(json::wholeNumber(json::find(preview["summary"], "promote_count")), std::optional<qint64>(studentsOf(5)));
        QVERIFY(json::wholeNumber(json::find(preview["summary"], "blocked_count")).value_or(0) > 0);

        const int inFive = studentsOf(5);
        // Taken from the preview and compared after activation with the number of updated
        // students, so it has to cover the whole school and not just the mapped class.
        const qint64 total = json::wholeNumber(json::find(preview["summary"], "total_students")).value_or(0);
        Json body = J(R"({"to_session_name":"2099-00","starts_on":"2099-04-01","ends_on":"2100-03-31"})");
        body["mappings"] = fullMappings();
        const BackendReply run = backend.call("POST", QStringLiteral("/admin/promotions/run"), body, admin);
        QVERIFY2(run.succeeded(), qPrintable(run.message()));
        // Comparing optionals makes a missing count fail; value_or(0) would let it pass as zero.
        QCOMPARE(json::wholeNumber(json::find(run.data()["summary"], "blocked_count")), std::optional<qint64>(0));
        // Prepared only: nobody has moved yet.
        QCOMPARE(studentsOf(5), inFive);
        // The run stores its session under the name sent in the body, and activation needs that
        // session's id.
        const Json session = sessionNamed(QStringLiteral("2099-00"));
        QCOMPARE(json::text(json::find(session, "status")), QStringLiteral("draft"));

        const BackendReply activated = backend.call(
            "POST", QStringLiteral("/admin/academic-sessions/%1/activate").arg(json::text(json::find(session, "id"))), Json::object(), admin);
        QVERIFY(activated.succeeded());
        QCOMPARE(json::wholeNumber(json::find(activated.data(), "updated_students")), std::optional<qint64>(total));
        // Class 6 must hold exactly the former number of class 5: its own students have left, and
        // the newcomers were not carried on a second time by the mapping of class 6. This needs
        // the class listing to put 6 right after 5.
        QCOMPARE(studentsOf(6), inFive);
        // Only one session is active.
        int active = 0;
        // Each matching row adds one, so the session that was active before must have lost that
        // status.
        for (const Json &row : backend.call("GET", QStringLiteral("/admin/academic-sessions"), nullptr, admin).data())
            active += json::text(json::find(row, "status")) == QLatin1String("active");
        QCOMPARE(active, 1);
    }

    void chosenStudentsMoveOnActivation()
    {
        const Json students = backend.call("GET", QStringLiteral("/meta/students?class_id=6"), nullptr, admin).data();
        // Relies on the promotion slot having left students in class 6. With at least two, moving
        // one does not empty the class.
        QVERIFY(students.size() >= 2);
        Json body = J(R"({"to_class_id":"7","to_session_name":"2100-01"})");
        body["student_ids"] = Json::array({json::text(json::find(students[0], "id")).toStdString()});
        const BackendReply reply = backend.call("POST", QStringLiteral("/admin/classes/6/promote-selected"), body, admin);
        QVERIFY2(reply.succeeded(), qPrintable(reply.message()));
        QCOMPARE(reply.text("promoted_count"), QStringLiteral("1"));
        // Counted after the request but before activation. Had the request itself moved the
        // student, the count would already be lower and the final comparison with before - 1 would
        // fail.
        const int before = studentsOf(6);
        const Json session = sessionNamed(QStringLiteral("2100-01"));
        const BackendReply activated = backend.call(
            "POST", QStringLiteral("/admin/academic-sessions/%1/activate").arg(json::text(json::find(session, "id"))), Json::object(), admin);
        // Activation touches the one chosen student and nobody else, unlike the school-wide run.
        QCOMPARE(activated.text("updated_students"), QStringLiteral("1"));
        QCOMPARE(studentsOf(6), before - 1);
    }
};

// Provides a main with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestSampleBackendAcademicSessions)
#include "test_sample_backend_academic_sessions.moc"
