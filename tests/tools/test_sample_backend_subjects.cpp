// The sample backend's subjects over HTTP, as the subjects screen, the staff form's subject
// dialog and the homework sheet use them: the list (whole and by class), and adding, changing
// and deleting subjects with the class sections they are taught in.
#include "core/json.h"
#include "support/environment.h"
#include "support/sample_backend_client.h"

using qb::Json;
namespace json = qb::json;
using qb::test::BackendReply;
using qb::test::SampleBackendClient;

// One backend serves all the slots, in declared order. The seeded list is checked before anything
// is added, and each slot that creates a subject deletes it at its end, so later slots start from
// the seeded subjects again.
class TestSampleBackendSubjects : public QObject
{
    Q_OBJECT

    SampleBackendClient backend;
    // This and the next member hold sign-in tokens, not account names; they are filled once in
    // initTestCase.
    QString admin;
    QString parent;

    // The query is appended as it stands, so it must bring its own question mark; an empty string
    // asks for the whole list. The admin token is always used, which keeps access rules out of
    // these checks.
    QStringList namesIn(const QString &query)
    {
        QStringList names;
        for (const Json &row : backend.call("GET", QStringLiteral("/subjects") + query, nullptr, admin).data())
            names << json::text(json::find(row, "name"));
        return names;
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(backend.start({}, &error), qPrintable(error));
        admin = backend.signIn(QStringLiteral("admin@greenfield.example"), QStringLiteral("Admin@123"));
        parent = backend.signIn(QStringLiteral("rajesh.sharma@greenfield.example"), QStringLiteral("Parent@123"));
        QVERIFY(!admin.isEmpty() && !parent.isEmpty());
    }

    void seededList()
    {
        // Read with the parent's token, so this also shows that a parent may see the list although
        // the refusals below bar a parent from changing it.
        const BackendReply all = backend.call("GET", QStringLiteral("/subjects"), nullptr, parent);
        QVERIFY(all.succeeded());
        // A lower bound lets the seed grow without breaking the test, and it guarantees the row
        // that is indexed next.
        QVERIFY(all.data().size() >= 10);
        const Json first = all.data()[0];
        QCOMPARE(json::text(json::find(first, "class_name")), QStringLiteral("Class 1 - A"));
        QVERIFY(json::find(first, "class_ids")->is_array());
    }

    // A subject taught in two sections is listed under each, and its edits replace its classes.
    void aSubjectInTwoSections()
    {
        // The spaces around the name are deliberate: the reply must hold it trimmed. The empty
        // description must be accepted too.
        const BackendReply made = backend.call("POST", QStringLiteral("/subjects"),
                                               Json{{"name", " Computer Science "}, {"code", "CS"}, {"description", ""},
                                                    {"class_ids", Json::array({5, 6})}},
                                               admin);
        QCOMPARE(made.status, 201);
        QCOMPARE(made.text("name"), QStringLiteral("Computer Science"));
        // Class ids are not class numbers: 5 and 6 are the two sections of Class 5, and their
        // names are joined with a comma in the order of the ids sent.
        QCOMPARE(made.text("class_name"), QStringLiteral("Class 5 - A, Class 5 - B"));
        const QString id = made.text("id");
        QVERIFY(namesIn(QStringLiteral("?class_id=5")).contains(QStringLiteral("Computer Science")));
        QVERIFY(namesIn(QStringLiteral("?class_id=6")).contains(QStringLiteral("Computer Science")));
        // Without this check a backend that ignored the filter would pass the two lines above. It
        // also shows that class 4 gains the subject through the update below, not before.
        QVERIFY(!namesIn(QStringLiteral("?class_id=4")).contains(QStringLiteral("Computer Science")));

        // The classes go from 5 and 6 to 4 alone. A backend that merged the lists would still show
        // the subject under class 5 and fail the last check of this group.
        const BackendReply changed = backend.call("PUT", QStringLiteral("/subjects/") + id,
                                                  Json{{"name", "Computer Science"}, {"class_ids", Json::array({4})}}, admin);
        QVERIFY(changed.succeeded());
        QVERIFY(namesIn(QStringLiteral("?class_id=4")).contains(QStringLiteral("Computer Science")));
        QVERIFY(!namesIn(QStringLiteral("?class_id=5")).contains(QStringLiteral("Computer Science")));

        QVERIFY(backend.call("DELETE", QStringLiteral("/subjects/") + id, nullptr, admin).succeeded());
        QVERIFY(!namesIn(QString()).contains(QStringLiteral("Computer Science")));
    }

    // The timetable's "Add New Subject" sends the name alone: a subject of no class yet, in the
    // whole list and under no class.
    void aNameAloneMakesASubject()
    {
        // Leaving class_ids out is accepted, whereas sending it as an empty list is refused with
        // 422 in the table below, so the backend must tell the two apart.
        const BackendReply made = backend.call("POST", QStringLiteral("/subjects"), Json{{"name", "Robotics"}}, admin);
        QCOMPARE(made.status, 201);
        QCOMPARE(made.text("name"), QStringLiteral("Robotics"));
        QCOMPARE(made.text("class_name"), QString());
        QVERIFY(namesIn(QString()).contains(QStringLiteral("Robotics")));
        QVERIFY(!namesIn(QStringLiteral("?class_id=5")).contains(QStringLiteral("Robotics")));
        QVERIFY(backend.call("DELETE", QStringLiteral("/subjects/") + made.text("id"), nullptr, admin).succeeded());
    }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("asParent");
        QTest::addColumn<int>("status");
        // A name of one space is refused like a missing one, which fits the trimming seen when a
        // subject is added.
        QTest::newRow("no name") << QByteArray("POST") << "/subjects" << QByteArray(R"({"name":" ","class_ids":[1]})") << false << 422;
        QTest::newRow("no class") << QByteArray("POST") << "/subjects" << QByteArray(R"({"name":"Art","class_ids":[]})") << false << 422;
        QTest::newRow("an unknown class") << QByteArray("POST") << "/subjects" << QByteArray(R"({"name":"Art","class_ids":[999]})") << false << 422;
        QTest::newRow("class ids that are no list") << QByteArray("POST") << "/subjects" << QByteArray(R"({"name":"Art","class_ids":"1"})") << false << 422;
        // The body is one with a name and a listed class, so the 403 must come from the parent's
        // role and not from the fields.
        QTest::newRow("a parent adds nothing") << QByteArray("POST") << "/subjects" << QByteArray(R"({"name":"Art","class_ids":[1]})") << true << 403;
        QTest::newRow("a parent deletes nothing") << QByteArray("DELETE") << "/subjects/1" << QByteArray("null") << true << 403;
        QTest::newRow("an unknown subject") << QByteArray("DELETE") << "/subjects/99999" << QByteArray("null") << false << 404;
        // A filter that cannot be read as a number must be refused, not ignored, or the caller
        // would take the whole list for one class.
        QTest::newRow("a class filter that is no number") << QByteArray("GET") << "/subjects?class_id=x" << QByteArray("null") << false << 422;
    }

    void refusals()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(bool, asParent);
        // The parsed body is dereferenced without a check, so each row must hold valid JSON;
        // requests without a body therefore carry the text null. QTEST compares the reply with the
        // row's own status column.
        QTEST(backend.call(method, path, *qb::parseJson(body), asParent ? parent : admin).status, "status");
    }
};

QB_TEST_MAIN(TestSampleBackendSubjects)
#include "test_sample_backend_subjects.moc"
