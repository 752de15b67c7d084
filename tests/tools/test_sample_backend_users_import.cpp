// The sample backend's spreadsheet imports over HTTP: staff and students created from rows, rows
// skipped with their reasons (no name, a phone already taken, an unknown role), the class
// matched by id, and who may import.
#include "core/json.h"
#include "support/environment.h"
#include "support/sample_backend_client.h"

using qb::Json;
namespace json = qb::json;
using qb::test::BackendReply;
using qb::test::SampleBackendClient;

// Posts lists of rows to the two import endpoints as the admin, compares the counts and reasons in
// the reply, and then reads the user and student lists to see what was really stored. One backend
// serves the whole class, so accounts imported by one test are still there in the next; the staff
// and student tests use different phone numbers to keep out of each other's way. A bad row is
// skipped with a message while the rest of the request goes through, whereas a wrong role or a
// malformed list fails the request as a whole.
class TestSampleBackendUsersImport : public QObject
{
    Q_OBJECT

    SampleBackendClient backend;
    QString admin;
    QString parent;

    // Asks the backend for the accounts of one role and looks for an exact name. It reads with the
    // admin token, so it works only after initTestCase has signed in.
    bool hasAccount(const QString &role, const QString &name)
    {
        const Json rows = backend.call("GET", QStringLiteral("/admin/users?role=") + role, nullptr, admin).data();
        for (const Json &row : rows) {
            if (json::text(json::find(row, "name")) == name)
                return true;
        }
        return false;
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(backend.start({}, &error), qPrintable(error));
        admin = backend.signIn(QStringLiteral("admin@greenfield.example"), QStringLiteral("Admin@123"));
        parent = backend.signIn(QStringLiteral("rajesh.sharma@greenfield.example"), QStringLiteral("Parent@123"));
        // Stops here if either sign-in gave no token, since a later refusal could then come from
        // the missing token and not from the rule under test.
        QVERIFY(!admin.isEmpty() && !parent.isEmpty());
    }

    void staffRows()
    {
        // Only row 1 is good. Row 2 has no name, row 3 repeats the phone of row 1, row 4 has an
        // unknown role and row 5 uses the phone of an account that existed before the import. Row
        // 3 shows that rows are also checked against those imported earlier in the same request.
        const Json rows = Json::array({
            Json{{"role", "teacher"}, {"name", "Imported Teacher"}, {"phone", "9700000001"}, {"email", "it@example.com"}},
            Json{{"role", "driver"}, {"name", ""}, {"phone", "9700000002"}},
            Json{{"role", "librarian"}, {"name", "Second Phone"}, {"phone", "9700000001"}},
            Json{{"role", "astronaut"}, {"name", "Nobody"}, {"phone", "9700000003"}},
            Json{{"role", "accountant"}, {"name", "Taken Phone"}, {"phone", "9812345670"}},
        });
        const BackendReply reply = backend.call("POST", QStringLiteral("/admin/users/import"), Json{{"rows", rows}}, admin);
        // Four skipped rows do not make the request fail; the reply succeeds and reports them.
        QVERIFY2(reply.succeeded(), qPrintable(reply.message()));
        const Json data = reply.data();
        QCOMPARE(json::text(json::find(data, "imported")), QStringLiteral("1"));
        QCOMPARE(json::text(json::find(data, "skipped")), QStringLiteral("4"));
        // The errors list holds only the skipped rows, while the numbers in the messages count the
        // sent rows from 1. So errors[0] speaks of row 2 and errors[3] of row 5.
        QCOMPARE(json::text(&data["errors"][0]), QStringLiteral("Row 2: the name is missing."));
        QCOMPARE(json::text(&data["errors"][1]), QStringLiteral("Row 3: an account with this phone number already exists."));
        // Only the start of the message is fixed, which leaves its wording after the role open.
        QVERIFY(json::text(&data["errors"][2]).startsWith(QStringLiteral("Row 4: the role")));
        QCOMPARE(json::text(&data["errors"][3]), QStringLiteral("Row 5: an account with this phone number already exists."));
        QVERIFY(hasAccount(QStringLiteral("teacher"), QStringLiteral("Imported Teacher")));
        // A skipped row must leave nothing behind, so the name is looked for under the role it
        // asked for.
        QVERIFY(!hasAccount(QStringLiteral("librarian"), QStringLiteral("Second Phone")));
    }

    void studentRows()
    {
        // Row 1 has a class id next to a class name that fits nothing, so the id has to decide.
        // Row 2 has a null id and is still imported. Row 3 brings the parent phone of row 1, whose
        // parent account exists by then, and is skipped. Row 4 has no name. That makes two
        // imported and two skipped.
        const Json rows = Json::array({
            Json{{"name", "Imported Pupil"}, {"class_id", 1}, {"class_name", "ignored"}, {"parent_phone", "9700000101"},
                 {"father_name", "Imported Father"}, {"roll_number", "41"}, {"Cust-Blood Group", "O+"}},
            Json{{"name", "Unplaced Pupil"}, {"class_id", nullptr}, {"class_name", "Grade 1"}},
            Json{{"name", "Sibling"}, {"parent_phone", "9700000101"}},
            Json{{"parent_phone", "9700000102"}},
        });
        const BackendReply reply = backend.call("POST", QStringLiteral("/admin/students/import"), Json{{"rows", rows}}, admin);
        QVERIFY2(reply.succeeded(), qPrintable(reply.message()));
        const Json data = reply.data();
        QCOMPARE(json::text(json::find(data, "imported")), QStringLiteral("2"));
        QCOMPARE(json::text(json::find(data, "skipped")), QStringLiteral("2"));
        QCOMPARE(json::text(&data["errors"][0]), QStringLiteral("Row 3: an account with this phone number already exists."));
        QCOMPARE(json::text(&data["errors"][1]), QStringLiteral("Row 4: the name is missing."));
        const Json students = backend.call("GET", QStringLiteral("/meta/students"), nullptr, admin).data();
        bool placed = false;
        bool unplaced = false;
        for (const Json &row : students) {
            const QString name = json::text(json::find(row, "name"));
            if (name == u"Imported Pupil") {
                // The roll number is sent as roll_number and read back as roll_no. A pupil stored
                // without the class or the number leaves the flag false.
                placed = json::wholeNumber(json::find(row, "class_id")) == 1 &&
                         json::text(json::find(row, "roll_no")) == u"41";
            }
            // Once found, the flag stays true for the remaining rows. Only the presence of this
            // pupil is checked, not the class.
            unplaced = unplaced || name == u"Unplaced Pupil";
        }
        QVERIFY(placed);
        QVERIFY(unplaced);
        // The parent account comes from the father's name and phone in the pupil's row; no staff
        // import was needed for it.
        QVERIFY(hasAccount(QStringLiteral("parent"), QStringLiteral("Imported Father")));
    }

    void refused_data()
    {
        QTest::addColumn<QString>("path");
        // Chooses between the two tokens signed in at the start.
        QTest::addColumn<bool>("asParent");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        // The body is well formed, so the role alone has to cause the 403.
        QTest::newRow("a parent may not import") << "/admin/users/import" << true << QByteArray(R"({"rows":[]})") << 403;
        QTest::newRow("rows must be a list") << "/admin/students/import" << false << QByteArray(R"({"rows":"x"})") << 422;
    }
    void refused()
    {
        QFETCH(QString, path);
        QFETCH(bool, asParent);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        // The parse result is dereferenced without a check, so each body in the table must be
        // valid JSON, even where its content is wrong.
        const BackendReply reply = backend.call("POST", path, *qb::parseJson(body), asParent ? parent : admin);
        QCOMPARE(reply.status, status);
    }
};

QB_TEST_MAIN(TestSampleBackendUsersImport)
#include "test_sample_backend_users_import.moc"
