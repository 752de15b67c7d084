// The sample backend's corrections of single results over HTTP: an exam result corrected with a
// file uploaded for "exam-results" and a subject of its class, its class name following the
// class; the checks of a correction; deleting an exam result and a class-test row; who may.
#include "core/json.h"
#include "support/sample_backend_client.h"

#include <QtTest>

using qb::Json;
namespace json = qb::json;
using qb::test::BackendReply;
using qb::test::FormField;
using qb::test::SampleBackendClient;

// Corrects and deletes single results in one shared backend, then reads the lists again to see
// what was stored. The changes last for the whole run, so each test keeps to its own seeded
// records: 34 is corrected, 35 must survive the refusals, and exam result 33 and class-test row 2
// are deleted. correction supplies a valid body that the refusals spoil one key at a time, and
// examResult reads the stored record back. A new test that changes data should take a record the
// others do not use.
class SampleBackendResultsEditTest : public QObject
{
    Q_OBJECT

    SampleBackendClient m_backend;
    QString m_teacher, m_parent, m_admin;

    // The seeded exam result of that id as the staff list shows it; null when it is gone.
    // The stored result as the office reads it (a teacher reads only her own classes').
    Json examResult(qint64 id)
    {
        // The list is fetched anew on each call, so the result shows the state at that moment. The
        // admin's token keeps record 34 in view after its correction has moved it to class 2,
        // outside the teacher's own list.
        const BackendReply r = m_backend.call("GET", QStringLiteral("/exam-results/teacher"), nullptr, m_admin);
        for (const Json &row : r.data())
            if (json::wholeNumber(json::find(row, "id")) == id)
                return row;
        return nullptr;
    }

    // A complete correction that the backend accepts as it stands. Each call builds a new object,
    // so a key changed by one refusal row does not carry over to the next.
    static Json correction()
    {
        return Json{{"class_id", 2},      {"title", "Half-Yearly Report Card (revised)"},
                    {"subject", "Science"}, {"subject_id", 7},
                    {"published_at", "2025-03-05"}, {"file_url", "/storage/results/aarav-half-yearly.pdf"},
                    {"file_name", "aarav-half-yearly.pdf"}, {"file_type", nullptr}};
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_backend.start({}, &error), qPrintable(error));
        m_teacher = m_backend.signIn(QStringLiteral("priya.verma@greenfield.example"), QStringLiteral("Teacher@123"));
        m_parent = m_backend.signIn(QStringLiteral("rajesh.sharma@greenfield.example"), QStringLiteral("Parent@123"));
        m_admin = m_backend.signIn(QStringLiteral("admin@greenfield.example"), QStringLiteral("Admin@123"));
        QVERIFY(!m_teacher.isEmpty() && !m_parent.isEmpty() && !m_admin.isEmpty());
    }

    void correctsWithAnUploadedFile()
    {
        // The subject is taken from the class's own list, so its id and name belong together and
        // to class 5 whatever the seed numbers them.
        const BackendReply subjects = m_backend.call("GET", QStringLiteral("/subjects?class_id=5"), nullptr, m_teacher);
        QVERIFY(subjects.succeeded());
        // This must come before the index below, as an empty array has no element 0.
        QVERIFY(!subjects.data().empty());
        const Json subject = subjects.data()[0];

        // The module field decides where the file is kept, which the check for /exam-results/ in
        // the returned url confirms.
        const BackendReply upload = m_backend.sendForm(
            QStringLiteral("/uploads"), {{"module", "exam-results"}, {"file", "%PDF-1.4 marks", "marks.pdf"}}, m_teacher);
        QVERIFY2(upload.succeeded(), qPrintable(upload.message()));
        const QString url = upload.text("url");
        QVERIFY(url.contains(QStringLiteral("/exam-results/")));
        QCOMPARE(upload.text("name"), QStringLiteral("marks.pdf"));

        Json body{{"class_id", 5}, {"title", "Half-Yearly Report Card (corrected)"}, {"subject", json::text(json::find(subject, "name")).toStdString()},
                  {"subject_id", subject["id"]}, {"published_at", "2025-03-05"}, {"file_url", url.toStdString()},
                  {"file_name", "marks.pdf"}, {"file_type", upload.text("mime").toStdString()}};
        const BackendReply r = m_backend.call("POST", QStringLiteral("/exam-results/34/update"), body, m_teacher);
        QVERIFY2(r.succeeded(), qPrintable(r.message()));
        // The record is read back from the list, so the checks rest on what was stored and not on
        // the reply to the update.
        const Json stored = examResult(34);
        QCOMPARE(stored["title"], Json("Half-Yearly Report Card (corrected)"));
        QCOMPARE(stored["file_url"], Json(url.toStdString()));
        QCOMPARE(stored["subject_id"], subject["id"]);
        QCOMPARE(stored["published_at"], Json("2025-03-05"));
        QCOMPARE(stored["student_id"], Json(1001)); // what is not corrected stays
        QVERIFY(m_backend.fetch(url).bytes.startsWith("%PDF"));

        // Another class: the class name follows it.
        QVERIFY(m_backend.call("POST", QStringLiteral("/exam-results/34/update"), correction(), m_teacher).succeeded());
        // The body carries class_id 2 but no class name, so the backend has to look the name up.
        QCOMPARE(examResult(34)["class_name"], Json("Class 2 - B"));
        // Json() is null. The null file_type sent must replace the type stored by the first
        // correction, not leave it in place.
        QCOMPARE(examResult(34)["file_type"], Json());
    }

    void refusedCorrections_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("key");   // the key changed in the correction
        QTest::addColumn<QString>("value"); // as JSON text
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("field"); // the field named in a 422
        // An empty key leaves the correction valid, so in this row and the next the refusal can
        // come only from the account or the result id.
        QTest::newRow("a parent") << "parent" << "/exam-results/35/update" << "" << "" << 403 << "";
        QTest::newRow("no such result") << "teacher" << "/exam-results/999/update" << "" << "" << 404 << "";
        QTest::newRow("a class of no school") << "teacher" << "/exam-results/35/update" << "class_id" << "99" << 422 << "class_id";
        QTest::newRow("a subject that is not one") << "teacher" << "/exam-results/35/update" << "subject_id" << "999" << 422 << "subject_id";
        QTest::newRow("a blank title") << "teacher" << "/exam-results/35/update" << "title" << R"("  ")" << 422 << "title";
        QTest::newRow("no date") << "teacher" << "/exam-results/35/update" << "published_at" << R"("soon")" << 422 << "published_at";
        QTest::newRow("no file") << "teacher" << "/exam-results/35/update" << "file_url" << R"("")" << 422 << "file_url";
        // Without inner quotes the value parses as the number 12, whereas the title above parses
        // as a text of two spaces.
        QTest::newRow("a file name that is a number") << "teacher" << "/exam-results/35/update" << "file_name" << "12" << 422 << "file_name";
    }
    void refusedCorrections()
    {
        QFETCH(QString, who);
        QFETCH(QString, path);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(int, status);
        QFETCH(QString, field);
        Json body = correction();
        // Parsing the value keeps its JSON type: 99 becomes a number and "soon" a text. Text that
        // is not valid JSON would throw here.
        if (!key.isEmpty())
            body[key.toStdString()] = Json::parse(value.toStdString());
        const Json before = examResult(35);
        const BackendReply r = m_backend.call("POST", path, body, who == QLatin1String("parent") ? m_parent : m_teacher);
        QCOMPARE(r.status, status);
        QVERIFY(!r.succeeded());
        // Only the 422 rows name a field; the 403 and 404 rows leave it empty and skip this check.
        if (!field.isEmpty())
            QVERIFY2(!r.fieldError(field.toStdString()).isEmpty(), qPrintable(field));
        // The whole record is compared, so a refused correction may not store even the keys that
        // were valid.
        QCOMPARE(examResult(35), before);
    }

    void deletes_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("list");
        QTest::newRow("an exam result") << QByteArray("POST") << "/exam-results/33/delete" << "/exam-results/teacher";
        QTest::newRow("a class-test row") << QByteArray("DELETE") << "/class-test-results/2" << "/class-test-results";
    }
    void deletes()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QString, list);
        // The leading slash makes section 0 empty, so section 2 is the id: 33 in
        // /exam-results/33/delete and 2 in /class-test-results/2.
        const qint64 id = path.section(QLatin1Char('/'), 2, 2).toLongLong();
        // Asks the backend for the list on each call, so the same lambda serves before and after
        // the deletion.
        const auto listed = [&] {
            for (const Json &row : m_backend.call("GET", list, nullptr, m_teacher).data())
                if (json::wholeNumber(json::find(row, "id")) == id)
                    return true;
            return false;
        };
        QVERIFY(listed());
        // The POST sends an empty object, while the DELETE passes null, as the reads do.
        const Json empty = method == "POST" ? Json::object() : Json(nullptr);
        // The parent has to try while the row still exists; after the deletion this could no
        // longer show that a refusal leaves the row listed.
        QCOMPARE(m_backend.call(method, path, empty, m_parent).status, 403);
        QVERIFY(listed());
        const BackendReply r = m_backend.call(method, path, empty, m_teacher);
        QVERIFY2(r.succeeded(), qPrintable(r.message()));
        QVERIFY(!listed());
        // Deleting again must give 404, not a second success. The seeded row stays gone for the
        // rest of the run.
        QCOMPARE(m_backend.call(method, path, empty, m_teacher).status, 404);
    }
};

QTEST_GUILESS_MAIN(SampleBackendResultsEditTest)
#include "test_sample_backend_results_edit.moc"
