// The sample backend's results import over HTTP: the class's students with their roll numbers,
// an exam import stored as one result per student and a class-test import as one row per row,
// both then listed where the results screens read them, and the refusals, after which nothing
// is stored.
#include "core/json.h"
#include "support/sample_backend_client.h"

#include <QDate>
#include <QtTest>

using qb::Json;
namespace json = qb::json;
using qb::test::BackendReply;
using qb::test::SampleBackendClient;

namespace {

// Sends imports of exam results and class-test rows to one sample backend and reads them back
// through the lists. examRow and testRow build single rows, with the ids passed as Json so that a
// test can send them as numbers or as text. The imports stay stored for the whole run, so the
// tests find their own records by title with titled, or compare a count taken before the request
// with one taken after it. The refusals go out as raw bytes, so a body need not even be JSON.
Json examRow(Json student, const char *subject, double marks, double total = 100)
{
    return Json{{"student_id", std::move(student)}, {"subject", subject}, {"marks", marks}, {"total_marks", total}, {"grade", ""}};
}

// Unlike an exam row, a class-test row names its class, and its marks go under marks_obtained and
// max_marks. The total is 20 unless given.
Json testRow(Json student, Json classId, const char *subject, double marks, double total = 20)
{
    return Json{{"student_id", std::move(student)}, {"class_id", std::move(classId)}, {"subject", subject},
                {"marks_obtained", marks},          {"max_marks", total},            {"grade", "A"}};
}

// The records of a list whose title is title.
std::vector<Json> titled(const Json &rows, const QString &title)
{
    // The matching rows are copied, so they stay valid after the reply they came from is gone.
    std::vector<Json> out;
    for (const Json &row : rows)
        if (json::text(json::find(row, "title")) == title)
            out.push_back(row);
    return out;
}

} // namespace

class SampleBackendResultsImportTest : public QObject
{
    Q_OBJECT

    SampleBackendClient m_backend;
    QString m_teacher, m_parent;

    // Gives the length of a list as the teacher sees it, or -1 when the answer is no list, so that
    // a failed read is not taken for an empty list, which gives 0.
    int count(const QString &path)
    {
        const BackendReply r = m_backend.call("GET", path, nullptr, m_teacher);
        return r.data().is_array() ? int(r.data().size()) : -1;
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_backend.start({}, &error), qPrintable(error));
        m_teacher = m_backend.signIn(QStringLiteral("priya.verma@greenfield.example"), QStringLiteral("Teacher@123"));
        m_parent = m_backend.signIn(QStringLiteral("rajesh.sharma@greenfield.example"), QStringLiteral("Parent@123"));
        QVERIFY(!m_teacher.isEmpty() && !m_parent.isEmpty());
    }

    void studentsOfAClassHaveRollNumbers()
    {
        const BackendReply r = m_backend.call("GET", QStringLiteral("/meta/students?class_id=5"), nullptr, m_teacher);
        QVERIFY2(r.succeeded(), qPrintable(r.message()));
        // Without a least size, the loop below would pass on an empty list.
        QVERIFY(r.data().size() >= 5);
        for (const Json &row : r.data()) {
            // Comparing optionals makes a missing class_id fail the check, where dereferencing an
            // empty one would be undefined.
            QCOMPARE(json::wholeNumber(json::find(row, "class_id")), std::optional<qint64>(5));
            QVERIFY(!json::text(json::find(row, "roll_no")).isEmpty());
            QVERIFY(!json::text(json::find(row, "name")).isEmpty());
        }
    }

    void examImportIsListed()
    {
        // Taken before the import because the list already holds seeded results.
        const int before = count(QStringLiteral("/exam-results/teacher"));
        // Student 1001 comes twice, with two subjects, and student 1003 has the id as text, which
        // an exam import accepts.
        const Json body{{"title", "Imported Unit Test"},
                        {"term", "Term 2"},
                        {"published_at", "2025-03-05"},
                        {"rows", Json::array({examRow(1001, "English", 85), examRow(1001, "Math", 92.5), examRow("1003", "English", 64)})}};
        const BackendReply r = m_backend.call("POST", QStringLiteral("/exam-results/import"), body, m_teacher);
        QVERIFY2(r.succeeded(), qPrintable(r.message()));
        // Three rows for two students add two results, since the rows of one student are joined
        // into one.
        QCOMPARE(count(QStringLiteral("/exam-results/teacher")), before + 2);

        // The body named no class, so finding the results under class_id=5 shows that the class
        // was taken from the student.
        const BackendReply list = m_backend.call("GET", QStringLiteral("/exam-results/teacher?class_id=5"), nullptr, m_teacher);
        const std::vector<Json> mine = titled(list.data(), QStringLiteral("Imported Unit Test"));
        QCOMPARE(mine.size(), std::size_t(2));
        // Points into mine, which must stay unchanged while the pointer is in use.
        const Json *aarav = nullptr;
        for (const Json &record : mine)
            if (json::wholeNumber(json::find(record, "student_id")) == 1001)
                aarav = &record;
        QVERIFY(aarav);
        QCOMPARE(json::text(json::find(*aarav, "student_name")), QStringLiteral("Aarav Sharma"));
        QCOMPARE(json::text(json::find(*aarav, "class_name")), QStringLiteral("Class 5 - A"));
        QCOMPARE(json::text(json::find(*aarav, "published_at")), QStringLiteral("2025-03-05"));
        QCOMPARE(json::text(json::find(*aarav, "term")), QStringLiteral("Term 2"));
        // Comparing the dumped text also fixes the order of the keys and of the subjects. examRow
        // holds marks as doubles, so 85 is written as 85.0.
        QCOMPARE(qb::qs(qb::dumpJson((*aarav)["results"])),
                 QStringLiteral(R"([{"subject":"English","marks":85.0,"total_marks":100.0,"grade":""},)"
                                R"({"subject":"Math","marks":92.5,"total_marks":100.0,"grade":""}])"));
        // The parent of Aarav sees it too.
        const BackendReply parent = m_backend.call("GET", QStringLiteral("/exam-results/parent"), nullptr, m_parent);
        // Two subjects still make one result here, and the result of student 1003 must not show,
        // as that is not this parent's child.
        QCOMPARE(titled(parent.data(), QStringLiteral("Imported Unit Test")).size(), std::size_t(1));
    }

    void classTestImportIsListed()
    {
        const Json body{{"title", "Weekly Quiz"},
                        {"test_date", "2025-03-06"},
                        {"rows", Json::array({testRow(1001, 5, "Science", 18), testRow(1003, 5, "Science", 15.5)})}};
        // No rows are joined here: each row sent becomes a row of its own, so two are expected
        // back.
        const BackendReply r = m_backend.call("POST", QStringLiteral("/class-test-results/import"), body, m_teacher);
        QVERIFY2(r.succeeded(), qPrintable(r.message()));
        const BackendReply list = m_backend.call("GET", QStringLiteral("/class-test-results?class_id=5"), nullptr, m_teacher);
        const std::vector<Json> mine = titled(list.data(), QStringLiteral("Weekly Quiz"));
        QCOMPARE(mine.size(), std::size_t(2));
        for (const Json &row : mine) {
            QCOMPARE(json::text(json::find(row, "test_date")), QStringLiteral("2025-03-06"));
            QCOMPARE(json::text(json::find(row, "subject")), QStringLiteral("Science"));
            QCOMPARE(json::number(json::find(row, "max_marks")), std::optional<double>(20));
            // The import sent only student ids, so the name has to come from the student's record.
            QVERIFY(!json::text(json::find(row, "student_name")).isEmpty());
        }
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("asParent");
        // Kept as bytes and not as Json, so that a row can hold a body that does not parse.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        // Wraps rows in an otherwise valid exam import, so a refusal comes from the rows or the
        // title and not from the rest of the body.
        const auto exam = [](const Json &rows, const char *title = "Refused") {
            return QByteArray::fromStdString(qb::dumpJson(Json{{"title", title}, {"term", ""}, {"published_at", "2025-03-05"}, {"rows", rows}}));
        };
        const auto test = [](const Json &rows) {
            return QByteArray::fromStdString(qb::dumpJson(Json{{"title", "Refused"}, {"test_date", "2025-03-05"}, {"rows", rows}}));
        };
        const QString examPath = QStringLiteral("/exam-results/import");
        const QString testPath = QStringLiteral("/class-test-results/import");
        // The body is valid, so the 403 can only be about the account.
        QTest::newRow("a parent") << examPath << true << exam(Json::array({examRow(1001, "Math", 50)})) << 403;
        QTest::newRow("no title") << examPath << false << exam(Json::array({examRow(1001, "Math", 50)}), "  ") << 422;
        QTest::newRow("no rows") << examPath << false << exam(Json::array()) << 422;
        // The first row is good and the second is not. With the counts compared in refusals, this
        // shows that an import is stored whole or not at all.
        QTest::newRow("unknown student") << examPath << false << exam(Json::array({examRow(1001, "Math", 50), examRow(99999, "Math", 50)}))
                                         << 422;
        // One mark above the default total of 100.
        QTest::newRow("marks above the total") << examPath << false << exam(Json::array({examRow(1001, "Math", 101)})) << 422;
        // Written out by hand because examRow takes marks as a double and could not send them as
        // text.
        QTest::newRow("marks as text") << examPath << false << exam(Json::array({Json{{"student_id", 1001}, {"subject", "Math"},
                                                                                      {"marks", "50"}, {"total_marks", 100}}}))
                                       << 422;
        QTest::newRow("no subject") << examPath << false << exam(Json::array({examRow(1001, " ", 50)})) << 422;
        QTest::newRow("bad date") << examPath << false
                                  << QByteArray(R"({"title":"Refused","published_at":"5 Mar","rows":[{"student_id":1001,"subject":"Math","marks":5.0,"total_marks":10.0}]})")
                                  << 422;
        // A body that cannot be parsed gives 400; the 422 rows are readable JSON with values that
        // are refused.
        QTest::newRow("not JSON") << examPath << false << QByteArray("title=Refused") << 400;
        // Student 1001 is in class 5, so a row placing the same student in class 2 contradicts the
        // record.
        QTest::newRow("student of another class") << testPath << false << test(Json::array({testRow(1001, 2, "Math", 5)})) << 422;
        // The class id must be a JSON number here, although an exam import takes a student id as
        // text.
        QTest::newRow("class id as text") << testPath << false << test(Json::array({testRow(1001, "5", "Math", 5)})) << 422;
        // Marks of 0 do not exceed a total of 0, so this refusal is about the total itself.
        QTest::newRow("total of 0") << testPath << false << test(Json::array({testRow(1001, 5, "Math", 0, 0)})) << 422;
    }
    void refusals()
    {
        QFETCH(QString, path);
        QFETCH(bool, asParent);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        // Both lists are counted whichever path the row uses, so an import that landed in the
        // other list would be noticed too.
        const int exams = count(QStringLiteral("/exam-results/teacher"));
        const int tests = count(QStringLiteral("/class-test-results"));
        const BackendReply r = m_backend.send("POST", path, body, "application/json", asParent ? m_parent : m_teacher);
        QCOMPARE(r.status, status);
        // The key has to be present as well as not true, so a reply without it fails.
        QVERIFY(json::find(r.body, "success") && !json::isTrue(json::find(r.body, "success")));
        QVERIFY(!r.message().isEmpty());
        QCOMPARE(count(QStringLiteral("/exam-results/teacher")), exams);
        QCOMPARE(count(QStringLiteral("/class-test-results")), tests);
    }
};

QTEST_MAIN(SampleBackendResultsImportTest)
#include "test_sample_backend_results_import.moc"
