// The sample backend's student operations as a teacher's student screen uses them: admissions
// with the parent's account named after the father or the mother (JSON and form with a photo),
// edits that change the parent's contact (JSON, and a form with _method PUT), removal, the
// student list with and without a class, and the roles that are refused.
#include "core/json.h"
#include "support/environment.h"
#include "support/sample_backend_client.h"

using qb::Json;
namespace json = qb::json;
using qb::test::BackendReply;
using qb::test::FormField;
using qb::test::SampleBackendClient;

// The slots share one running backend and run in declaration order. Student 1001 is relied on by
// both refusedEdits and otherRolesAreRefused, so no test may remove it; the tests that change
// students admit their own.
class TestSampleBackendTeacherStudents : public QObject
{
    Q_OBJECT

    SampleBackendClient backend;
    // Tokens by role word, the same words the data rows use in their "who" column. operator[] on a
    // QMap adds an empty value for an unknown key, so a misspelt role sends an empty token instead
    // of stopping the test.
    QMap<QString, QString> tokens;

    // Searches the full student list as the given role sees it, so null means "not in that role's
    // list". The role must be one allowed to read the list; studentList shows which are.
    Json studentById(qint64 id, const QString &who = QStringLiteral("teacher"))
    {
        // The reply is a temporary, so its data is copied into a local before the loop takes
        // references to the rows.
        const Json all = backend.call("GET", QStringLiteral("/meta/students"), nullptr, tokens[who]).data();
        for (const Json &row : all) {
            if (json::wholeNumber(json::find(row, "id")) == id)
                return row;
        }
        return nullptr;
    }

    // Returns the new student's id, or 0 when the admission is refused or the reply has no id.
    // Tests that need the refusal itself call the backend directly, because the reply is dropped
    // here.
    qint64 admit(const Json &body)
    {
        const BackendReply reply = backend.call("POST", QStringLiteral("/admin/parents"), body, tokens["teacher"]);
        if (reply.status != 201)
            return 0;
        return json::wholeNumber(json::find(reply.data(), "student_id")).value_or(0);
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(backend.start({}, &error), qPrintable(error));
        tokens["teacher"] = backend.signIn(QStringLiteral("priya.verma@greenfield.example"), QStringLiteral("Teacher@123"));
        tokens["admin"] = backend.signIn(QStringLiteral("admin@greenfield.example"), QStringLiteral("Admin@123"));
        tokens["parent"] = backend.signIn(QStringLiteral("rajesh.sharma@greenfield.example"), QStringLiteral("Parent@123"));
        tokens["driver"] = backend.signIn(QStringLiteral("driver@greenfield.example"), QStringLiteral("Driver@123"));
        tokens["accountant"] = backend.signIn(QStringLiteral("accounts@greenfield.example"), QStringLiteral("Accounts@123"));
        for (const char *word : {"librarian", "warden", "security", "mess manager", "hostel staff"}) {
            // The reference keeps the looked-up pair alive for the loop body. A word without a
            // demo account would give empty credentials, and the check below would then stop on
            // the empty token.
            const auto &[email, password] = SampleBackendClient::demoAccounts().value(QString::fromLatin1(word));
            tokens[QString::fromLatin1(word)] = backend.signIn(email, password);
        }
        // std::as_const makes the loop use const iterators, so the map isn't detached. One empty
        // token fails initTestCase and none of the tests run.
        for (const QString &token : std::as_const(tokens))
            QVERIFY(!token.isEmpty());
    }

    void admissionNamesTheParent_data()
    {
        QTest::addColumn<QString>("father");
        QTest::addColumn<QString>("mother");
        QTest::addColumn<QString>("parent");
        // Each admission makes a parent account: an e-mail and a phone of its own.
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("email");
        QTest::newRow("the father") << "Suresh Iyer" << "Lata Iyer" << "Suresh Iyer" << "9012345678" << "iyer@example.com";
        // The father's name is two spaces, not an empty string: a blank name has to count as
        // missing for the mother's name to be taken.
        QTest::newRow("the mother when no father") << "  " << "Lata Iyer" << "Lata Iyer" << "9012345679" << "lata.iyer@example.com";
    }
    // Admits, reads back and removes one student per row. Both rows use the same admission and
    // roll number, so the removal at the end also keeps the first student out of the second row's
    // way.
    void admissionNamesTheParent()
    {
        QFETCH(QString, father);
        QFETCH(QString, mother);
        QFETCH(QString, parent);
        QFETCH(QString, phone);
        QFETCH(QString, email);
        const Json body{{"class_id", 6},           {"admission_number", "A-77"}, {"aadhaar_number", ""},
                        {"date_of_birth", "2014-08-19"}, {"father_name", qb::ss(father)}, {"mother_name", qb::ss(mother)},
                        {"parent_email", qb::ss(email)}, {"password", "Parent@123"}, {"student_name", "Kavya Iyer"},
                        {"roll_number", "31"},          {"phone", qb::ss(phone)}};
        // Stops here if the admission was refused, since 0 is not a student's id.
        const qint64 id = admit(body);
        QVERIFY(id > 0);
        const Json row = studentById(id);
        QCOMPARE(json::text(json::find(row, "roll_no")), QStringLiteral("31"));
        QCOMPARE(json::text(json::find(row["parent"], "name")), parent);
        QCOMPARE(json::text(json::find(row["parent"], "phone")), phone);
        QCOMPARE(json::text(json::find(row["parent"], "email")), email);
        QVERIFY(backend.call("DELETE", QStringLiteral("/admin/students/%1").arg(id), nullptr, tokens["teacher"]).succeeded());
        // The delete reply alone isn't enough; the student must also be gone from the list.
        QVERIFY(studentById(id).is_null());
    }

    void admissionWithoutAnyParentName()
    {
        const Json body{{"class_id", 7}, {"student_name", "A"}, {"father_name", ""}, {"mother_name", ""}, {"phone", "9012345678"}};
        const BackendReply reply = backend.call("POST", QStringLiteral("/admin/parents"), body, tokens["teacher"]);
        QCOMPARE(reply.status, 422);
        // The error is filed under parent_name, a field the request doesn't have, because either
        // parent's name would have been enough.
        QVERIFY(json::find(reply.body["errors"], "parent_name"));
    }

    // Follows one student through an admission and two edits, each step building on the one
    // before. The phone goes from 9090909090 to 9191919191 in the JSON edit and must still be
    // 9191919191 after the form edit.
    void formAdmissionAndEdits()
    {
        // Form values are all text, so class_id is "6" where the JSON bodies send the number 6.
        // The field with three parts is a file, given as name, content and file name; the
        // admission is accepted with plain text as its content.
        const QList<FormField> form = {{"class_id", "6"},        {"father_name", "Vikram Rao"}, {"student_name", "Meher Rao"},
                                       {"roll_number", "5"},     {"phone", "9090909090"},      {"date_of_birth", "2015-01-02"},
                                       {"profile_photo", "PNGDATA", "meher.png"}};
        const BackendReply added = backend.sendForm(QStringLiteral("/admin/parents"), form, tokens["teacher"]);
        QCOMPARE(added.status, 201);
        const qint64 id = *json::wholeNumber(json::find(added.data(), "student_id"));
        // Only the uploaded file name is looked for, so the rest of the photo's address may vary.
        QVERIFY(json::text(json::find(studentById(id), "profile_photo_url")).contains(QStringLiteral("meher.png")));

        // A JSON edit: the roll number and the parent's contact; no password keeps the old one.
        const Json edit{{"class_id", 6},       {"name", "Meher Rao"},           {"roll_no", "6"},
                        {"parent_email", "vikram@example.com"}, {"parent_phone", "9191919191"}};
        QVERIFY(backend.call("PUT", QStringLiteral("/admin/students/%1").arg(id), edit, tokens["teacher"]).succeeded());
        // Read again after each edit, because the check is on what was stored and not on the
        // edit's own reply.
        Json row = studentById(id);
        QCOMPARE(json::text(json::find(row, "roll_no")), QStringLiteral("6"));
        QCOMPARE(json::text(json::find(row["parent"], "phone")), QStringLiteral("9191919191"));
        QCOMPARE(json::text(json::find(row["parent"], "email")), QStringLiteral("vikram@example.com"));

        // A form edit with _method first and a new photo; a blank parent phone keeps the stored one.
        const QList<FormField> formEdit = {{"_method", "PUT"}, {"class_id", "6"}, {"name", "Meher V. Rao"}, {"parent_phone", ""},
                                           {"password", "secret7"}, {"profile_photo", "PNGDATA", "meher2.png"}};
        // The password "secret7" has seven characters and is accepted, while refusedEdits expects
        // the five of "abcde" to be refused.
        QVERIFY(backend.sendForm(QStringLiteral("/admin/students/%1").arg(id), formEdit, tokens["teacher"]).succeeded());
        row = studentById(id);
        QCOMPARE(json::text(json::find(row, "name")), QStringLiteral("Meher V. Rao"));
        QVERIFY(json::text(json::find(row, "profile_photo_url")).contains(QStringLiteral("meher2.png")));
        QCOMPARE(json::text(json::find(row["parent"], "phone")), QStringLiteral("9191919191"));
    }

    // Each body holds a single field with a bad value, which ties the expected error to that
    // field. Bodies are kept as JSON text and parsed in the test.
    void refusedEdits_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("field");
        QTest::newRow("a short parent phone") << R"({"parent_phone":"98765"})" << "parent_phone";
        QTest::newRow("a five-letter password") << R"({"password":"abcde"})" << "password";
        QTest::newRow("no such class") << R"({"class_id":999})" << "class_id";
    }
    void refusedEdits()
    {
        QFETCH(QString, body);
        QFETCH(QString, field);
        const BackendReply reply = backend.call("PUT", QStringLiteral("/admin/students/1001"), Json::parse(body.toStdString()), tokens["teacher"]);
        QCOMPARE(reply.status, 422);
        // Requires the named field among the errors without ruling out others. The raw reply is
        // printed on failure to show what was reported instead.
        QVERIFY2(json::find(reply.body["errors"], field.toStdString()), reply.bytes.constData());
    }

    void otherRolesAreRefused_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        // Three roles times three operations give nine rows, with names such as "driver edits".
        for (const char *who : {"parent", "driver", "accountant"}) {
            QTest::addRow("%s adds", who) << QString::fromLatin1(who) << QByteArray("POST") << "/admin/parents";
            QTest::addRow("%s edits", who) << QString::fromLatin1(who) << QByteArray("PUT") << "/admin/students/1001";
            QTest::addRow("%s removes", who) << QString::fromLatin1(who) << QByteArray("DELETE") << "/admin/students/1001";
        }
    }
    void otherRolesAreRefused()
    {
        QFETCH(QString, who);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        // Holds a student name, a father's name, a phone and a class, so an admission isn't
        // refused for lack of them. DELETE is sent without it.
        const Json body{{"student_name", "X"}, {"father_name", "Y"}, {"phone", "9000000000"}, {"class_id", 7}};
        QCOMPARE(backend.call(method, path, method == "DELETE" ? Json(nullptr) : body, tokens[who]).status, 403);
        // Read as the administrator because these three roles may not list students. After a
        // refused removal student 1001 must still be there.
        QVERIFY(!studentById(1001, QStringLiteral("admin")).is_null());
    }

    void studentList_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("withParent");
        QTest::newRow("teacher, all") << "teacher" << "" << 200 << true;
        QTest::newRow("teacher, one of her classes") << "teacher" << "?class_id=5" << 200 << true;
        // The accounts whose screens pick students read them; only those who manage students see
        // the parents' contacts.
        QTest::newRow("librarian: no parent contact") << "librarian" << "?class_id=5" << 200 << false;
        QTest::newRow("hostel warden: no parent contact") << "warden" << "" << 200 << false;
        QTest::newRow("security guard: no parent contact") << "security" << "" << 200 << false;
        // Those whose screens hold no student picker are refused, as a parent is.
        QTest::newRow("parent refused") << "parent" << "" << 403 << false;
        QTest::newRow("driver refused") << "driver" << "" << 403 << false;
        QTest::newRow("accountant refused") << "accountant" << "" << 403 << false;
        QTest::newRow("mess manager refused") << "mess manager" << "" << 403 << false;
        QTest::newRow("hostel maintenance staff refused") << "hostel staff" << "" << 403 << false;
    }
    // Accepted rows are checked for two things: the class filter is respected, and the parent's
    // contact appears only for the roles meant to see it.
    void studentList()
    {
        QFETCH(QString, who);
        QFETCH(QString, query);
        QFETCH(int, status);
        QFETCH(bool, withParent);
        const BackendReply reply = backend.call("GET", QStringLiteral("/meta/students") + query, nullptr, tokens[who]);
        QCOMPARE(reply.status, status);
        if (status != 200)
            return;
        const Json rows = reply.data();
        // Without this an empty list would pass for the librarian, the warden and the guard: the
        // loop would find no parent, which is just what they expect.
        QVERIFY(!rows.empty());
        bool anyParent = false;
        for (const Json &row : rows) {
            if (!query.isEmpty())
                QCOMPARE(QStringLiteral("?class_id=") + json::text(json::find(row, "class_id")), query);
            // One row with a parent is enough when contacts are expected. When they are not, a
            // single such row makes the comparison below fail.
            anyParent = anyParent || json::find(row, "parent");
        }
        QCOMPARE(anyParent, withParent);
    }
};

QB_TEST_MAIN(TestSampleBackendTeacherStudents)
#include "test_sample_backend_teacher_students.moc"
