// The sample backend's homework module over HTTP: the seeded weeks of homework with their
// files, a parent seeing only their children's classes, posting, editing and deleting as the
// teacher, the class lookups and subjects per class, and refusals.
#include "core/json.h"
#include "support/sample_backend_client.h"

#include <QDate>
#include <QtTest>

using qb::Json;
namespace json = qb::json;
using qb::test::BackendReply;
using qb::test::SampleBackendClient;

// Checks homework as two accounts see it: the teacher, who writes it, and a parent, who reads what
// belongs to their children's classes. One backend serves all slots, started and signed in to by
// initTestCase. The seeds are checked with minimum counts and not exact ones, so further seeded
// rows do not break the tests. The homework posted here is deleted again by its own slot. The
// subject made in the last slot stays until the run ends.
class SampleBackendHomeworkTest : public QObject
{
    Q_OBJECT

    SampleBackendClient m_backend;
    QString m_teacher, m_parent;

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_backend.start({}, &error), qPrintable(error));
        m_teacher = m_backend.signIn(QStringLiteral("priya.verma@greenfield.example"), QStringLiteral("Teacher@123"));
        m_parent = m_backend.signIn(QStringLiteral("rajesh.sharma@greenfield.example"), QStringLiteral("Parent@123"));
        // Without this check an empty token would make the later requests fail for a reason that
        // has nothing to do with homework.
        QVERIFY(!m_teacher.isEmpty() && !m_parent.isEmpty());
    }

    // Walks all rows once, adding up what it finds and fetching each file, then compares the sums
    // with the least the seeds must offer.
    void seededHomeworkIsCurrentAndServesItsFiles()
    {
        const BackendReply r = m_backend.call("GET", QStringLiteral("/homework"), nullptr, m_teacher);
        QVERIFY(r.succeeded());
        const Json rows = r.data();
        QVERIFY(rows.size() >= 10);
        // The seeds have to be dated relative to the day of the run; fixed dates would leave
        // nothing due today. ISO text, such as 2026-03-09, compares directly with due_date.
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        int dueToday = 0, several = 0, pictures = 0, pdfs = 0;
        for (const Json &row : rows) {
            // The comparison adds 1 when it is true and 0 otherwise.
            dueToday += json::text(json::find(row, "due_date")) == today;
            const Json *urls = json::find(row, "file_urls");
            // A row may lack file_urls, in which case the pointer is null and must not be
            // followed.
            several += urls && urls->size() > 1;
            if (urls)
                for (const Json &url : *urls) {
                    const QString u = json::text(url);
                    pictures += u.endsWith(QStringLiteral(".png")) || u.endsWith(QStringLiteral(".jpg"));
                    pdfs += u.endsWith(QStringLiteral(".pdf"));
                    // Files of other types are counted nowhere but are still fetched, so a dead
                    // link fails whatever its extension.
                    const BackendReply file = m_backend.fetch(u);
                    QVERIFY2(file.status == 200 && !file.bytes.isEmpty(), qPrintable(u));
                }
        }
        QVERIFY(dueToday >= 2);
        QVERIFY(several >= 1);
        QVERIFY(pictures >= 1 && pdfs >= 1);
    }

    void parentSeesTheirChildrensClasses()
    {
        const BackendReply r = m_backend.call("GET", QStringLiteral("/homework"), nullptr, m_parent);
        QVERIFY(r.succeeded());
        // An empty list would pass the loop below without checking anything.
        QVERIFY(!r.data().empty());
        for (const Json &row : r.data()) {
            const auto classId = json::wholeNumber(json::find(row, "class_id"));
            // A row without a usable class_id gives an empty optional, which equals neither
            // number, so it fails too.
            QVERIFY(classId == 5 || classId == 2);
        }
        // The body is complete and names a class this parent can see, which leaves the role as the
        // reason for the 403.
        const BackendReply refused = m_backend.call("POST", QStringLiteral("/homework"),
                                                    Json{{"title", "x"}, {"description", "y"}, {"class_id", 5}, {"due_date", "2026-01-01"}},
                                                    m_parent);
        QCOMPARE(refused.status, 403);
    }

    void teacherPostsEditsAndDeletes()
    {
        // Class 5 is one of the parent's classes, so the new homework must appear in their list.
        // The spaces around the title test the trimming.
        Json body = Json::parse(R"({"subject":"Science","all_subjects":false,"subject_ids":[21],"subject_id":21,
            "title":" Leaf collection ","description":"Bring five leaves.","class_id":5,"class_name":"Class 5 - A",
            "due_date":"2026-12-20","has_attachment":false,"file_urls":[]})");
        const BackendReply created = m_backend.call("POST", QStringLiteral("/homework"), body, m_teacher);
        QCOMPARE(created.status, 201);
        QCOMPARE(created.text("title"), QStringLiteral("Leaf collection"));
        // The body names no teacher; the backend fills the name in.
        QCOMPARE(created.text("teacher"), QStringLiteral("Priya Verma"));
        const QString id = created.text("id");

        const BackendReply seen = m_backend.call("GET", QStringLiteral("/homework"), nullptr, m_parent);
        bool found = false;
        for (const Json &row : seen.data())
            found |= json::text(json::find(row, "id")) == id;
        QVERIFY(found);

        body["title"] = "Leaf album";
        // The update sends the whole body again with a new title, and the teacher's name must
        // survive it.
        const BackendReply updated = m_backend.call("PUT", QStringLiteral("/homework/") + id, body, m_teacher);
        QVERIFY(updated.succeeded());
        QCOMPARE(updated.text("title"), QStringLiteral("Leaf album"));
        QCOMPARE(updated.text("teacher"), QStringLiteral("Priya Verma"));

        QVERIFY(m_backend.call("DELETE", QStringLiteral("/homework/") + id, nullptr, m_teacher).succeeded());
        // The second delete finds nothing, which proves that the first one removed the row.
        QCOMPARE(m_backend.call("DELETE", QStringLiteral("/homework/") + id, nullptr, m_teacher).status, 404);
    }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("field");
        // Each row has a single fault and is otherwise complete, so the error can be pinned to one
        // field.
        QTest::newRow("no title") << QByteArray(R"({"description":"d","class_id":5,"due_date":"2026-12-20"})") << "title";
        QTest::newRow("no class") << QByteArray(R"({"title":"t","description":"d","due_date":"2026-12-20"})") << "class_id";
        QTest::newRow("six files") << QByteArray(R"({"title":"t","description":"d","class_id":5,"due_date":"2026-12-20","file_urls":["a","b","c","d","e","f"]})") << "file_urls";
    }
    void refusals()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, field);
        const BackendReply r = m_backend.call("POST", QStringLiteral("/homework"), Json::parse(body.constData()), m_teacher);
        QCOMPARE(r.status, 422);
        QVERIFY(!r.fieldError(qPrintable(field)).isEmpty());
    }

    void classesAndSubjects()
    {
        // Both paths must answer a teacher with at least two classes.
        for (const char *path : {"/admin/classes", "/meta/classes"}) {
            const BackendReply r = m_backend.call("GET", QString::fromLatin1(path), nullptr, m_teacher);
            QVERIFY(r.succeeded());
            QVERIFY(r.data().size() >= 2);
        }
        const BackendReply five = m_backend.call("GET", QStringLiteral("/subjects?class_id=5"), nullptr, m_teacher);
        QVERIFY(five.succeeded());
        QVERIFY(!five.data().empty());
        // The expected value is wrapped in an optional so that both sides have the same type; a
        // missing class_id then counts as a mismatch.
        for (const Json &row : five.data())
            QCOMPARE(json::wholeNumber(json::find(row, "class_id")), std::optional<qint64>(5));

        const BackendReply made = m_backend.call("POST", QStringLiteral("/subjects"), Json{{"name", " Computer "}, {"class_id", 5}}, m_teacher);
        QCOMPARE(made.status, 201);
        QCOMPARE(made.text("name"), QStringLiteral("Computer"));
        const BackendReply again = m_backend.call("GET", QStringLiteral("/subjects?class_id=5"), nullptr, m_teacher);
        // Compared with the earlier reply and not with a fixed total, so the number of seeded
        // subjects is free to change.
        QCOMPARE(again.data().size(), five.data().size() + 1);
        QCOMPARE(m_backend.call("POST", QStringLiteral("/subjects"), Json{{"name", "  "}}, m_teacher).status, 422);
    }
};

// No GUI is needed, so the test runs on QCoreApplication.
QTEST_GUILESS_MAIN(SampleBackendHomeworkTest)
#include "test_sample_backend_homework.moc"
