// The sample backend's student profiles over HTTP: the full profile of the demo parent's child
// (student with parent and custom attributes, the three kinds of documents, attendance with
// months, the three report lists), who may read it, adding and deleting a document, and publishing
// one drawn by the app (its render payload).
#include "core/json.h"
#include "support/sample_backend_client.h"

#include <QtTest>

using qb::Json;
namespace json = qb::json;
using qb::test::BackendReply;
using qb::test::FormField;
using qb::test::SampleBackendClient;

namespace {

// Row order and repeats are kept, so comparing the result with a fixed list checks the order and
// the number of rows as well as the titles.
QStringList titlesOf(const Json &rows)
{
    QStringList titles;
    for (const Json &row : rows)
        titles << json::text(json::find(row, "title"));
    return titles;
}

} // namespace

// The slots share one running backend and run in the order they are declared, so what one slot
// writes is still there for the next. The two slots that write documents use student 1009, which
// leaves the exact title list checked for student 1001 undisturbed.
class SampleBackendStudentProfilesTest : public QObject
{
    Q_OBJECT

    SampleBackendClient m_backend;
    // Keyed by the short account names that the "who" column of the access table also uses, so a
    // new name there needs a matching entry in initTestCase.
    QHash<QString, QString> m_tokens;

private slots:
    void initTestCase()
    {
        QString error;
        // A failure here makes Qt Test skip the other slots, so a backend that does not start is
        // reported once with its own error.
        QVERIFY2(m_backend.start({}, &error), qPrintable(error));
        const QList<std::pair<QString, std::pair<QString, QString>>> accounts = {
            {"parent", {"rajesh.sharma@greenfield.example", "Parent@123"}},
            {"admin", {"admin@greenfield.example", "Admin@123"}},
            {"teacher", {"priya.verma@greenfield.example", "Teacher@123"}},
        };
        for (const auto &[who, login] : accounts) {
            m_tokens[who] = m_backend.signIn(login.first, login.second);
            // An empty token counts as a refused sign-in. Stopping here names the account, where
            // going on would show up later as puzzling 401 replies.
            QVERIFY2(!m_tokens[who].isEmpty(), qPrintable(who));
        }
    }

    void theChildsProfileIsComplete()
    {
        // Reading with the parent's token also proves that a parent receives the full profile, not
        // a shortened one.
        const BackendReply r = m_backend.call("GET", QStringLiteral("/students/1001/profile"), nullptr, m_tokens["parent"]);
        QVERIFY2(r.succeeded(), qPrintable(r.message()));
        const Json data = r.data();
        const Json &student = data["student"];
        QCOMPARE(json::text(json::find(student, "name")), QStringLiteral("Aarav Sharma"));
        QCOMPARE(json::text(json::find(student["parent"], "email")), QStringLiteral("rajesh.sharma@greenfield.example"));
        QVERIFY(student["custom_attributes"].is_object() && !student["custom_attributes"].empty());

        const Json &documents = data["documents"];
        // The comparison is exact, so the seven titles must come in this order and "Sports Day
        // Certificate" must appear twice. A change to this student's seeded documents has to be
        // repeated here.
        QCOMPARE(titlesOf(documents), (QStringList{"Report Card 2024-25", "Science Project", "Student ID Card",
                                                   "Achievement Certificate - Aarav Sharma", "ID Card - Aarav Sharma",
                                                   "Sports Day Certificate", "Sports Day Certificate"}));
        for (const Json &document : documents) {
            const QString url = json::text(json::find(document, "file_url"));
            if (url.isEmpty()) { // a published card or certificate: its design only
                QVERIFY(document["render_payload"].is_object() && !document["render_payload"].empty());
                continue;
            }
            // A listed url must lead to a real file: it is fetched just as the profile gives it,
            // and both a 200 and a non-empty body are required, so an empty file with a good
            // status still fails.
            const BackendReply file = m_backend.fetch(url);
            QCOMPARE(file.status, 200);
            QVERIFY(!file.bytes.isEmpty());
        }

        const Json &attendance = data["attendance"];
        QVERIFY(json::number(json::find(attendance["summary"], "percentage")).has_value());
        QVERIFY(json::wholeNumber(json::find(attendance["summary"], "total")).value_or(0) > 0);
        QVERIFY(!attendance["monthly"].empty());
        // The months must add up to the summary: with months of 20 and 22 days, the summary total
        // has to be 42. A month without a total adds 0, while a missing summary total becomes -1,
        // which no sum of day counts can equal.
        qint64 monthTotals = 0;
        for (const Json &month : attendance["monthly"])
            monthTotals += json::wholeNumber(json::find(month, "total")).value_or(0);
        QCOMPARE(monthTotals, json::wholeNumber(json::find(attendance["summary"], "total")).value_or(-1));

        QVERIFY(!data["exam_results"].empty());
        // Indexing the first row relies on the check above, since a failed QVERIFY leaves the slot
        // at once.
        QVERIFY(json::number(json::find(data["exam_results"][0], "percentage")).has_value());
        QVERIFY(!data["class_test_results"].empty());
        QVERIFY(!data["online_tests"].empty());
    }

    void whoMayReadAProfile_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::newRow("parent: own child") << "parent" << "/students/1002/profile" << 200;
        // Another family's child is answered with 404, like an id that does not exist, rather than
        // 403. The next row reads the same student as a teacher and gets 200, so the 404 here
        // comes from who is asking.
        QTest::newRow("parent: another child") << "parent" << "/students/1009/profile" << 404;
        QTest::newRow("teacher: any student") << "teacher" << "/students/1009/profile" << 200;
        QTest::newRow("admin: no such student") << "admin" << "/students/99999/profile" << 404;
        QTest::newRow("no token") << "" << "/students/1001/profile" << 401;
    }

    void whoMayReadAProfile()
    {
        QFETCH(QString, who);
        QFETCH(QString, path);
        QFETCH(int, status);
        // The "no token" row looks up an empty name, for which value() returns an empty string
        // without adding an entry to the map; the call then goes out with an empty token and must
        // get 401.
        const BackendReply r = m_backend.call("GET", path, nullptr, m_tokens.value(who));
        QCOMPARE(r.status, status);
    }

    // The refused deletes have to come before the accepted one. Once the document is gone, a 404
    // would no longer tell a wrong student from a missing document.
    void aDocumentIsAddedAndDeleted()
    {
        const BackendReply added = m_backend.sendForm(QStringLiteral("/students/1009/documents"),
                                                      {FormField{"title", "Birth Certificate"},
                                                       FormField{"file", "%PDF-1.4 sample", "birth.pdf"}},
                                                      m_tokens["admin"]);
        QVERIFY2(added.succeeded(), qPrintable(added.message()));
        const QString id = added.text("id");
        // Each call reads the profile again, so the checks see what the backend holds at that
        // moment.
        const auto titles = [this] {
            return titlesOf(m_backend.call("GET", QStringLiteral("/students/1009/profile"), nullptr, m_tokens["admin"]).data()["documents"]);
        };
        QVERIFY(titles().contains(QStringLiteral("Birth Certificate")));

        QCOMPARE(m_backend.call("DELETE", QStringLiteral("/students/1009/documents/") + id, nullptr, m_tokens["parent"]).status, 403);
        // The document exists but belongs to 1009, so naming 1001 in the path must not reach it.
        // The accepted delete that follows shows that neither refusal removed it.
        QCOMPARE(m_backend.call("DELETE", QStringLiteral("/students/1001/documents/") + id, nullptr, m_tokens["admin"]).status, 404);
        const BackendReply removed = m_backend.call("DELETE", QStringLiteral("/students/1009/documents/") + id, nullptr, m_tokens["teacher"]);
        QVERIFY2(removed.succeeded(), qPrintable(removed.message()));
        QVERIFY(!titles().contains(QStringLiteral("Birth Certificate")));
    }

    void aRenderedDocumentIsPublished()
    {
        const Json payload = Json::parse(R"({"version": 1, "type": "Transfer Certificate", "fields": {"student_name": "Anika Banerjee"}})");
        const Json body{{"title", "Transfer Certificate - Anika Banerjee"}, {"document_type", "certificate"}, {"render_payload", payload}};
        const BackendReply published = m_backend.call("POST", QStringLiteral("/students/1009/documents"), body, m_tokens["teacher"]);
        QCOMPARE(published.status, 201);
        // Copied by value because the reply is a temporary; found points into this copy and would
        // dangle if it were a reference into the reply.
        const Json documents = m_backend.call("GET", QStringLiteral("/students/1009/profile"), nullptr, m_tokens["admin"]).data()["documents"];
        const Json *found = nullptr;
        for (const Json &document : documents)
            if (json::text(json::find(document, "title")) == u"Transfer Certificate - Anika Banerjee")
                found = &document;
        QVERIFY(found);
        // The payload must come back equal as a whole, nested fields and value types included: a
        // version returned as the text "1" would not match the number 1.
        QCOMPARE((*found)["render_payload"], payload);
        QCOMPARE(json::text(json::find(*found, "document_type")), QStringLiteral("certificate"));
        QVERIFY(!json::text(json::find(*found, "created_at")).isEmpty());
        // Neither a file nor a payload: the file is asked for.
        const BackendReply bare = m_backend.call("POST", QStringLiteral("/students/1009/documents"), Json{{"title", "Nothing"}}, m_tokens["admin"]);
        QCOMPARE(bare.status, 422);
        // The wording may stand in the reply's main message or elsewhere in its raw body, such as
        // among errors listed by field; either place passes.
        QVERIFY2(bare.message().contains(QStringLiteral("The file field is required.")) ||
                     QString::fromUtf8(bare.bytes).contains(QStringLiteral("The file field is required.")),
                 qPrintable(bare.message()));
    }
};

QTEST_MAIN(SampleBackendStudentProfilesTest)
#include "test_sample_backend_student_profiles.moc"
