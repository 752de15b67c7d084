// The sample backend's class levels and class sections over HTTP, as the class management
// screens use them: the section list with its teacher and student counts, levels with their
// section counts, the default groups, sections given to several levels, edits with a teacher's
// name, deleting one section or several (their students unassigned), and the refusals.
#include "core/json.h"
#include "support/environment.h"
#include "support/sample_backend_client.h"

using qb::Json;
namespace json = qb::json;
using qb::test::BackendReply;
using qb::test::SampleBackendClient;

// One backend, started in initTestCase, serves the whole run, and Qt Test calls the slots in the
// order they are declared. What one test changes is what the next one finds: the level counts in
// the first test hold only until levelsAndSections gives Class 6 a section, and
// defaultGroupsSkipWhatExists meets the 11th made there. The helpers ask the server afresh on each
// call, so a check made through them reads what was stored, not what an edit answered.
class TestSampleBackendAdminClasses : public QObject
{
    Q_OBJECT

    SampleBackendClient backend;
    // Tokens from signIn, handed to each call to say who is asking. initTestCase stops on an empty
    // one.
    QString admin;
    QString parent;

    // Searches the admin's full section list and gives a JSON null when no row has the id; the
    // deletion test relies on that null to see that a section is gone.
    Json sectionById(qint64 id)
    {
        for (const Json &row : backend.call("GET", QStringLiteral("/admin/classes"), nullptr, admin).data()) {
            if (json::wholeNumber(json::find(row, "id")) == id)
                return row;
        }
        return nullptr;
    }
    // Compares the name exactly, case included, so a level is found only under the spelling the
    // server stored. A missing level gives a JSON null.
    Json levelNamed(const QString &name)
    {
        for (const Json &row : backend.call("GET", QStringLiteral("/admin/class-levels"), nullptr, admin).data()) {
            if (json::text(json::find(row, "name")) == name)
                return row;
        }
        return nullptr;
    }
    // Counts the rows of the class_id filter, a second source to hold a section's student_count
    // against.
    int studentsOf(qint64 classId)
    {
        return int(backend.call("GET", QStringLiteral("/meta/students?class_id=%1").arg(classId), nullptr, admin).data().size());
    }

private slots:
    // When a check fails here, Qt Test runs none of the test functions, so they can take a running
    // server and two valid tokens for granted.
    void initTestCase()
    {
        QString error;
        QVERIFY2(backend.start({}, &error), qPrintable(error));
        admin = backend.signIn(QStringLiteral("admin@greenfield.example"), QStringLiteral("Admin@123"));
        parent = backend.signIn(QStringLiteral("rajesh.sharma@greenfield.example"), QStringLiteral("Parent@123"));
        QVERIFY(!admin.isEmpty() && !parent.isEmpty());
    }

    void sectionsCarryTeacherStudentsAndLevel()
    {
        const BackendReply all = backend.call("GET", QStringLiteral("/admin/classes"), nullptr, admin);
        QVERIFY(all.succeeded());
        // A lower bound, so that sample data with more sections still passes.
        QVERIFY(all.data().size() >= 10);
        const Json five = sectionById(5);
        QCOMPARE(json::text(json::find(five, "teacher_name")), QStringLiteral("Priya Verma"));
        // The count has to be above 0 first; otherwise the next comparison could pass with 0 on
        // both sides.
        QVERIFY(json::wholeNumber(json::find(five, "student_count")).value_or(0) > 0);
        QCOMPARE(json::wholeNumber(json::find(five, "student_count")), std::optional<qint64>(studentsOf(5)));
        QCOMPARE(json::text(json::find(five, "class_level_name")), QStringLiteral("Class 5"));
        // Another school's id gives no rows; the school's own id gives them all.
        QVERIFY(backend.call("GET", QStringLiteral("/admin/classes?school_id=999"), nullptr, admin).data().empty());
        // The school's id is read from a row, so the test does not depend on its value.
        const QString own = json::text(json::find(five, "school_id"));
        QCOMPARE(backend.call("GET", QStringLiteral("/admin/classes?school_id=") + own, nullptr, admin).data().size(), all.data().size());
        // Levels count their sections; a level without one counts 0.
        QCOMPARE(json::wholeNumber(json::find(levelNamed(QStringLiteral("Class 5")), "section_count")), std::optional<qint64>(2));
        // True only before levelsAndSections runs, which adds a section to Class 6.
        QCOMPARE(json::wholeNumber(json::find(levelNamed(QStringLiteral("Class 6")), "section_count")), std::optional<qint64>(0));
    }

    void levelsAndSections()
    {
        // The blanks around the name must be gone in the answer: " 11th " is stored as "11th".
        const BackendReply made = backend.call("POST", QStringLiteral("/admin/class-levels"), Json{{"name", " 11th "}}, admin);
        QCOMPARE(made.status, 201);
        QCOMPARE(made.text("name"), QStringLiteral("11th"));
        const qint64 eleventh = json::wholeNumber(json::find(made.data(), "id")).value_or(0);
        // Names are compared without regard to case, so "11TH" counts as the 11th just made and is
        // refused.
        QCOMPARE(backend.call("POST", QStringLiteral("/admin/class-levels"), Json{{"name", "11TH"}}, admin).status, 422);
        const qint64 sixth = json::wholeNumber(json::find(levelNamed(QStringLiteral("Class 6")), "id")).value_or(0);

        // One request makes a section in each listed level: two ids give two created entries and
        // none skipped.
        const BackendReply first = backend.call("POST", QStringLiteral("/admin/sections"),
                                                Json{{"section_name", " A "}, {"class_level_ids", {eleventh, sixth}}}, admin);
        QVERIFY(first.succeeded());
        QCOMPARE(first.data()["created"].size(), size_t(2));
        QCOMPARE(first.data()["skipped"].size(), size_t(0));
        // A section that exists is no error here, unlike a repeated level name: "a" matches the
        // stored "A" and is reported under skipped, and the level still counts one section.
        const BackendReply again = backend.call("POST", QStringLiteral("/admin/sections"),
                                                Json{{"section_name", "a"}, {"class_level_ids", {eleventh}}}, admin);
        QCOMPARE(again.data()["created"].size(), size_t(0));
        QCOMPARE(again.data()["skipped"].size(), size_t(1));
        QCOMPARE(json::wholeNumber(json::find(levelNamed(QStringLiteral("11th")), "section_count")), std::optional<qint64>(1));
        // The first created entry belongs to the first id sent, so created[0] is the section of
        // the 11th and created[1] would be that of Class 6.
        const qint64 made11A = json::wholeNumber(json::find(first.data()["created"][0], "id")).value_or(0);
        const Json section = sectionById(made11A);
        // A section carries its level's name as its own name and keeps the letter apart, in
        // "section".
        QCOMPARE(json::text(json::find(section, "name")), QStringLiteral("11th"));
        QCOMPARE(json::text(json::find(section, "section")), QStringLiteral("A"));
        QCOMPARE(json::wholeNumber(json::find(section, "class_level_id")), std::optional<qint64>(eleventh));

        // A level with a section is kept; without one it goes.
        QCOMPARE(backend.call("DELETE", QStringLiteral("/admin/class-levels/%1").arg(eleventh), nullptr, admin).status, 422);
        // Class 7 has no section in the sample data, which is what lets it be deleted. Giving it
        // one there would turn this success into a 422.
        const qint64 seventh = json::wholeNumber(json::find(levelNamed(QStringLiteral("Class 7")), "id")).value_or(0);
        QVERIFY(backend.call("DELETE", QStringLiteral("/admin/class-levels/%1").arg(seventh), nullptr, admin).succeeded());
        QVERIFY(levelNamed(QStringLiteral("Class 7")).is_null());
    }

    void defaultGroupsSkipWhatExists()
    {
        const BackendReply first = backend.call("POST", QStringLiteral("/admin/classes/defaults"), Json{{"groups", {"senior_secondary"}}}, admin);
        QVERIFY(first.succeeded());
        // 11th exists from the test before (or is made now when run alone).
        const qint64 created = json::wholeNumber(json::find(first.data(), "created_count")).value_or(-1);
        // A missing count becomes -1, so two missing counts add up to -2 and cannot pass for 2.
        // After levelsAndSections the sum is 1 created + 1 skipped; run alone it is 2 + 0.
        const qint64 skipped = json::wholeNumber(json::find(first.data(), "skipped_count")).value_or(-1);
        QCOMPARE(created + skipped, qint64(2));
        const BackendReply second = backend.call("POST", QStringLiteral("/admin/classes/defaults"), Json{{"groups", {"primary", "senior_secondary"}}}, admin);
        // The call above left both senior secondary levels in place, so they are the 2 skipped,
        // and the 5 created all come from "primary". "Class 3" in the sample data does not stand
        // in the way of "3rd", as the names differ.
        QCOMPARE(second.data()["created_count"], Json(5));
        QCOMPARE(second.data()["skipped_count"], Json(2));
        QVERIFY(!levelNamed(QStringLiteral("3rd")).is_null());
    }

    void editNamesTheTeacher()
    {
        // The teacher is sent by name only; the server looks the name up and answers with the
        // matching user id, 406.
        const BackendReply edited = backend.call("PUT", QStringLiteral("/admin/classes/3"),
                                                 Json{{"name", "Class 3"}, {"class_name", "Class 3"}, {"section", "A"},
                                                      {"teacher_name", "Neha Kapoor"}, {"room_no", "103"}, {"capacity", 42}},
                                                 admin);
        QVERIFY(edited.succeeded());
        QCOMPARE(edited.text("teacher_name"), QStringLiteral("Neha Kapoor"));
        // Compared as a JSON number: a capacity returned as the text "42" would not be equal.
        QCOMPARE(edited.data()["capacity"], Json(42));
        QCOMPARE(edited.data()["teacher_user_id"], Json(406));
        QCOMPARE(json::text(json::find(sectionById(3), "teacher_name")), QStringLiteral("Neha Kapoor"));
        // An empty name takes the teacher away.
        QVERIFY(backend.call("PUT", QStringLiteral("/admin/classes/3"), Json{{"name", "Class 3"}, {"teacher_name", ""}}, admin).succeeded());
        // Read from the list again, as the edit's own answer would not show that the change was
        // stored.
        QVERIFY(json::isNone(json::find(sectionById(3), "teacher_name")));
    }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        // JSON text, parsed in refusals(); "null" stands for a call without a body.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("asParent");
        QTest::addColumn<int>("status");
        // Section 1 exists, so the 403 comes from the parent's token and not from a missing row.
        // The last test deletes this section and counts it, so no row here may remove it.
        QTest::newRow("a parent cannot delete") << QByteArray("DELETE") << "/admin/classes/1" << QByteArray("null") << true << 403;
        QTest::newRow("a parent cannot add a level") << QByteArray("POST") << "/admin/class-levels" << QByteArray(R"({"name":"x"})") << true << 403;
        QTest::newRow("blank level name") << QByteArray("POST") << "/admin/class-levels" << QByteArray(R"({"name":"  "})") << false << 422;
        QTest::newRow("edit without a name") << QByteArray("PUT") << "/admin/classes/1" << QByteArray(R"({"name":""})") << false << 422;
        QTest::newRow("edit with an unknown teacher") << QByteArray("PUT") << "/admin/classes/1" << QByteArray(R"({"name":"Class 1","teacher_name":"Nobody"})") << false << 422;
        // The body is valid, so only the unknown id can be the reason: 404 for the section, where
        // a bad field gives 422.
        QTest::newRow("edit of a missing section") << QByteArray("PUT") << "/admin/classes/9999" << QByteArray(R"({"name":"x"})") << false << 404;
        QTest::newRow("bulk delete without ids") << QByteArray("DELETE") << "/admin/classes" << QByteArray(R"({"class_ids":[]})") << false << 422;
        QTest::newRow("bulk delete with a text id") << QByteArray("DELETE") << "/admin/classes" << QByteArray(R"({"class_ids":["x"]})") << false << 422;
        QTest::newRow("unknown default group") << QByteArray("POST") << "/admin/classes/defaults" << QByteArray(R"({"groups":["college"]})") << false << 422;
        QTest::newRow("sections without a name") << QByteArray("POST") << "/admin/sections" << QByteArray(R"({"section_name":" ","class_level_ids":[1]})") << false << 422;
        QTest::newRow("sections of an unknown level") << QByteArray("POST") << "/admin/sections" << QByteArray(R"({"section_name":"B","class_level_ids":[9999]})") << false << 422;
        QTest::newRow("sections of no level") << QByteArray("POST") << "/admin/sections" << QByteArray(R"({"section_name":"B"})") << false << 422;
    }
    void refusals()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(bool, asParent);
        // Counted anew for each row, since earlier tests add sections. The same number after the
        // call shows that the refusal neither added nor removed one.
        const int before = int(backend.call("GET", QStringLiteral("/admin/classes"), nullptr, admin).data().size());
        const BackendReply r = backend.call(method, path, Json::parse(body.constData()), asParent ? parent : admin);
        // QTEST compares with the "status" column directly, which is why that column has no
        // QFETCH.
        QTEST(r.status, "status");
        QVERIFY(!r.succeeded());
        QCOMPARE(int(backend.call("GET", QStringLiteral("/admin/classes"), nullptr, admin).data().size()), before);
    }

    // Runs last: it removes sections.
    void zDeletingUnassignsStudents()
    {
        // Without students at the start, the 0 after the deletion would prove nothing.
        QVERIFY(studentsOf(5) > 0);
        QVERIFY(backend.call("DELETE", QStringLiteral("/admin/classes/5"), nullptr, admin).succeeded());
        QVERIFY(sectionById(5).is_null());
        QCOMPARE(studentsOf(5), 0);
        QCOMPARE(backend.call("DELETE", QStringLiteral("/admin/classes/5"), nullptr, admin).status, 404);

        // Section 5 is already gone, so of the ids 6, 1 and 5 only two are deleted. An unknown id
        // is passed over and does not refuse the whole call, whereas a text id does, as a refusals
        // row shows.
        const BackendReply many = backend.call("DELETE", QStringLiteral("/admin/classes"), Json{{"class_ids", {6, 1, 5}}}, admin);
        QVERIFY(many.succeeded());
        QCOMPARE(many.data()["deleted_count"], Json(2));
        QVERIFY(sectionById(6).is_null() && sectionById(1).is_null());
        QCOMPARE(studentsOf(6), 0);
        // The students are kept, only without a class.
        bool found = false;
        // Asked without class_id, because a filter by class would leave out students who no longer
        // have one.
        for (const Json &row : backend.call("GET", QStringLiteral("/meta/students"), nullptr, admin).data())
            found = found || json::text(json::find(row, "name")) == QLatin1String("Anika Banerjee");
        QVERIFY(found);
    }
};

// Runs the tests with a QCoreApplication and no GUI. The .moc include after it is needed because
// the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestSampleBackendAdminClasses)
#include "test_sample_backend_admin_classes.moc"
