// The sample backend's users and students over HTTP, as the users and students screen and its
// student form use them: staff by role and their deletion, admissions with a new or an
// existing parent (JSON and form), edits, deletions, the school's extra fields and categories,
// and a student's document.
#include "core/json.h"
#include "support/environment.h"
#include "support/sample_backend_client.h"

#include <QtTest>

using qb::Json;
namespace json = qb::json;
using qb::test::BackendReply;
using qb::test::FormField;
using qb::test::SampleBackendClient;

// All tests share the one backend started in initTestCase and run in declaration order, so
// accounts and students made by one test stay for the next unless it deletes them. Data-driven
// tests describe a request and the expected outcome in their _data slot, and the slot of the same
// name sends it. The admission tests read the student back through studentById, so they check what
// was stored and not only what was answered.
class TestSampleBackendAdminUsers : public QObject
{
    Q_OBJECT

    SampleBackendClient backend;
    // One token for each kind of user whose rights are compared; the teacher signs in inside the
    // one test that needs it.
    QString admin;
    QString receptionist;
    QString parent;

    // Keeps only the names, in the order of the rows, so a test can ask whether a person is listed
    // without knowing the id.
    QStringList namesOf(const Json &rows)
    {
        QStringList names;
        for (const Json &row : rows)
            names << json::text(json::find(row, "name"));
        return names;
    }

    // Lets the server filter by class, whereas studentById searches the unfiltered list.
    Json studentsOfClass(int classId)
    {
        return backend.call("GET", QStringLiteral("/meta/students?class_id=%1").arg(classId), nullptr, admin).data();
    }

    // Gives a JSON null when no student has the id, which is how the deletion at the end of the
    // form admission is checked.
    Json studentById(qint64 id)
    {
        const Json all = backend.call("GET", QStringLiteral("/meta/students"), nullptr, admin).data();
        for (const Json &row : all) {
            if (json::wholeNumber(json::find(row, "id")) == id)
                return row;
        }
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(backend.start({}, &error), qPrintable(error));
        admin = backend.signIn(QStringLiteral("admin@greenfield.example"), QStringLiteral("Admin@123"));
        receptionist = backend.signIn(QStringLiteral("reception@greenfield.example"), QStringLiteral("Reception@123"));
        parent = backend.signIn(QStringLiteral("rajesh.sharma@greenfield.example"), QStringLiteral("Parent@123"));
        // Stops the run when a sign-in failed; with an empty token, later checks would fail for
        // reasons that have nothing to do with what they test.
        QVERIFY(!admin.isEmpty() && !receptionist.isEmpty() && !parent.isEmpty());
    }

    void staffByRole_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("expected"); // a name the list holds
        QTest::newRow("teacher") << "teacher" << "Priya Verma";
        QTest::newRow("driver") << "driver" << "Ramesh Yadav";
        QTest::newRow("hostel warden") << "hostel_warden" << "Geeta Thakur";
        // Parents are users too and come from the same request as the staff.
        QTest::newRow("parent") << "parent" << "Rajesh Sharma";
        QTest::newRow("admin") << "admin" << "Sunil Mehta";
    }

    void staffByRole()
    {
        QFETCH(QString, role);
        QFETCH(QString, expected);
        const BackendReply reply = backend.call("GET", QStringLiteral("/admin/users?role=") + role, nullptr, admin);
        QVERIFY(reply.succeeded());
        // Checked before the loop, as an empty list would pass the loop without a single
        // comparison.
        QVERIFY(namesOf(reply.data()).contains(expected));
        // The expected name shows that the list holds the right people; this loop shows that it
        // holds no one of another role.
        for (const Json &row : reply.data())
            QCOMPARE(json::text(json::find(row, "role")), role);
    }

    void whoMayDoWhat_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        // A word that whoMayDoWhat turns into a token.
        QTest::addColumn<QString>("who");
        QTest::addColumn<int>("status");
        QTest::newRow("a parent lists no staff") << QByteArray("GET") << "/admin/users?role=teacher" << "parent" << 403;
        QTest::newRow("a parent deletes no student") << QByteArray("DELETE") << "/admin/students/1001" << "parent" << 403;
        // User 103 is the administrator signed in here. The same request gives 403 to a
        // receptionist, who may not touch such an account, and 422 to its owner in the next row,
        // who has the right but may not use it on himself.
        QTest::newRow("a receptionist deletes no administrator") << QByteArray("DELETE") << "/admin/users/103" << "receptionist" << 403;
        QTest::newRow("nobody deletes their own account") << QByteArray("DELETE") << "/admin/users/103" << "admin" << 422;
        QTest::newRow("an unknown user") << QByteArray("DELETE") << "/admin/users/999999" << "admin" << 404;
        QTest::newRow("an unknown student") << QByteArray("DELETE") << "/admin/students/999999" << "admin" << 404;
        // An id that is no number is answered like one that does not exist, with 404 and not 422.
        QTest::newRow("a bad id") << QByteArray("DELETE") << "/admin/students/abc" << "admin" << 404;
    }

    void whoMayDoWhat()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QString, who);
        // Any word other than "parent" and "receptionist" means the administrator, so a misspelt
        // one would run with full rights.
        const QString token = who == QLatin1String("parent") ? parent : who == QLatin1String("receptionist") ? receptionist : admin;
        QTEST(backend.call(method, path, nullptr, token).status, "status");
    }

    void deletingStaff()
    {
        // A receptionist may delete staff who are not administrators; compare the 403 for user 103
        // above.
        QVERIFY(backend.call("DELETE", QStringLiteral("/admin/users/502"), nullptr, receptionist).succeeded());
        const Json guards = backend.call("GET", QStringLiteral("/admin/users?role=security_guard"), nullptr, admin).data();
        // Holds because user 502 is the only security guard at this point. A second guard in the
        // sample data would need a different check.
        QVERIFY(guards.empty());
    }

    // Staff accounts are created and changed as JSON and as forms; the office roles never touch
    // an administrator account.
    void staffSaves_data()
    {
        // "receptionist" picks that token; any other word picks the administrator's.
        QTest::addColumn<QString>("who");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body"); // JSON, or "form:" and key=value pairs split by "&"
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("expect"); // key=value of the answer, or the refusal's field or message
        // Empty texts and nulls stand for fields left blank, and they must not be refused. The
        // name has blanks around it, and the row below expects "Kavya Iyer" without them.
        const QByteArray teacher =
            R"({"name":" Kavya Iyer ","email":"","phone":"9811122233","role":"teacher","gender":null,"address":"",)"
            R"("country_id":null,"state_id":null,"city_id":null,"password":"Secret@1","date_of_birth":"1991-02-03",)"
            R"("subject":"Maths, Science","qualification":"M.Sc","can_access_fees":true,"can_access_payroll":false,"class_id":7})";
        QTest::newRow("a teacher as JSON") << "admin" << QByteArray("POST") << "/admin/users" << teacher << 201 << "name=Kavya Iyer";
        // The form counterpart of the row above, sent by a receptionist. The vehicle number is
        // required for this role, as a later row shows.
        QTest::newRow("a driver as a form") << "receptionist" << QByteArray("POST") << "/admin/users"
                                            << QByteArray("form:name=Mohan Das&phone=9811122244&role=driver&password=Drive@1&vehicle_number=MH12 AB 1234&can_access_fees=0")
                                            << 201 << "vehicle_number=MH12 AB 1234";
        // sendForm takes no method, so an edit sent as a form names it in the _method field. The
        // role stays teacher, which refusedAdmissions needs: it offers user 102 as a parent and
        // expects a refusal.
        QTest::newRow("an edit as a form with _method") << "admin" << QByteArray("POST") << "/admin/users/102"
                                                        << QByteArray("form:_method=PUT&name=Priya Verma&phone=9812345670&role=teacher&can_access_payroll=1")
                                                        << 200 << "can_access_payroll=true";
        // Sends two fields only; an edit does not have to repeat the name, phone or role.
        QTest::newRow("an edit as JSON") << "admin" << QByteArray("PUT") << "/admin/users/102"
                                         << QByteArray(R"({"qualification":"B.Ed","can_access_fees":false})") << 200 << "qualification=B.Ed";
        // Posting to an existing user's path without _method is neither a creation nor an edit,
        // hence 405. The empty last column leaves the status as the only check.
        QTest::newRow("a form POST without _method") << "admin" << QByteArray("POST") << "/admin/users/102"
                                                     << QByteArray("form:name=X") << 405 << "";
        QTest::newRow("a new account needs a password") << "admin" << QByteArray("POST") << "/admin/users"
                                                        << QByteArray(R"({"name":"A","phone":"9811122255","role":"librarian"})") << 422 << "password";
        QTest::newRow("a driver needs a vehicle") << "admin" << QByteArray("POST") << "/admin/users"
                                                  << QByteArray(R"({"name":"A","phone":"9811122255","role":"driver","password":"x"})") << 422 << "vehicle_number";
        // The number has nine digits and the other fields are filled in, so the error must be on
        // the phone.
        QTest::newRow("nine digits") << "admin" << QByteArray("POST") << "/admin/users"
                                     << QByteArray(R"({"name":"A","phone":"981112225","role":"accountant","password":"x"})") << 422 << "phone";
        QTest::newRow("a receptionist creates no administrator") << "receptionist" << QByteArray("POST") << "/admin/users"
                                                                 << QByteArray(R"({"name":"A","phone":"9811122255","role":"admin","password":"x"})")
                                                                 << 403 << "You are not allowed to manage administrator accounts.";
        // The role being asked for counts as well as the present one: user 109 is no administrator
        // yet, but the edit would make him one.
        QTest::newRow("nor makes a teacher one") << "receptionist" << QByteArray("PUT") << "/admin/users/109"
                                                 << QByteArray(R"({"role":"admin"})") << 403 << "You are not allowed to manage administrator accounts.";
        // The body holds no role at all, so here the refusal rests on the account's present role.
        QTest::newRow("nor changes one") << "receptionist" << QByteArray("PUT") << "/admin/users/103"
                                         << QByteArray(R"({"phone":"9811122266"})") << 403 << "You are not allowed to manage administrator accounts.";
        QTest::newRow("an administrator may") << "admin" << QByteArray("POST") << "/admin/users"
                                              << QByteArray(R"({"name":"Second Admin","phone":"9811122277","role":"admin","password":"x"})")
                                              << 201 << "role=admin";
    }

    void staffSaves()
    {
        QFETCH(QString, who);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, expect);
        const QString token = who == QLatin1String("receptionist") ? receptionist : admin;
        BackendReply reply;
        // The prefix decides how the row is sent. A form row does not use its method column,
        // because sendForm is given only the path, the fields and the token.
        if (body.startsWith("form:")) {
            QList<FormField> fields;
            // mid(5) drops "form:". Each pair is cut at its first "=", so "name=X" gives "name"
            // and "X". Nothing is decoded: blanks are written as they are, and a value cannot
            // contain "&".
            for (const QByteArray &pair : body.mid(5).split('&'))
                fields << FormField{pair.left(pair.indexOf('=')), pair.mid(pair.indexOf('=') + 1)};
            reply = backend.sendForm(path, fields, token);
        } else {
            // The result is dereferenced unchecked, so a row's body must be valid JSON.
            reply = backend.call(method, path, *qb::parseJson(body), token);
        }
        QCOMPARE(reply.status, status);
        if (expect.isEmpty())
            return;
        // What the last column means depends on the status: for 422 it is a field that must have
        // an error, whatever the wording; for other refusals it is the complete message; for a
        // success it is key=value.
        if (status == 422) {
            QVERIFY2(!reply.fieldError(expect.toStdString()).isEmpty(), qPrintable(expect));
        } else if (status >= 400) {
            QCOMPARE(reply.message(), expect);
        } else {
            // Kept in a variable because value points into it below.
            const Json data = reply.data();
            const Json *value = json::find(data, expect.section(QLatin1Char('='), 0, 0).toStdString());
            QVERIFY(value);
            // A boolean is spelled out to be compared as text: "can_access_payroll=true" is cut
            // into the key and "true", and the answer's JSON true, which the form sent as 1,
            // becomes "true" as well. The part after the first "=" is taken whole.
            QCOMPARE(value->is_boolean() ? QString(value->get<bool>() ? "true" : "false") : json::text(value), expect.section(QLatin1Char('='), 1));
        }
    }

    void aTeachersClassNamesThem()
    {
        // The class_id of a new teacher must also reach the class, so the check reads the class
        // list and not the account.
        const BackendReply made = backend.call("POST", QStringLiteral("/admin/users"),
                                               Json{{"name", "Dev Anand"}, {"phone", "9811100001"}, {"role", "teacher"},
                                                    {"password", "x"}, {"class_id", 8}},
                                               admin);
        QCOMPARE(made.status, 201);
        const Json classes = backend.call("GET", QStringLiteral("/admin/classes"), nullptr, admin).data();
        bool found = false;
        // Both conditions must hold in the same row; the name on another class would not do.
        for (const Json &row : classes)
            found = found || (json::wholeNumber(json::find(row, "id")) == 8 && json::text(json::find(row, "teacher_name")) == QLatin1String("Dev Anand"));
        QVERIFY(found);
    }

    void admissionWithANewParent()
    {
        // One request creates the student and the parent. The empty mother_name and parent_email
        // must be accepted, and custom_attributes is sent as a text that contains JSON, not as an
        // object.
        const Json body{{"class_id", 7},        {"student_name", "Tara Joshi"}, {"roll_number", "3"},
                        {"date_of_birth", "2021-02-02"}, {"guardian_type", "guardian"}, {"parent_name", "Mohan Joshi"},
                        {"father_name", "Mohan Joshi"}, {"mother_name", ""},          {"parent_email", ""},
                        {"phone", "9000000001"},       {"custom_attributes", R"({"blood_group":"O-","extra":"kept"})"}};
        const BackendReply reply = backend.call("POST", QStringLiteral("/admin/parents"), body, admin);
        QCOMPARE(reply.status, 201);
        const qint64 id = *json::wholeNumber(json::find(reply.data(), "student_id"));
        const Json stored = studentById(id);
        QCOMPARE(json::text(json::find(stored, "name")), QStringLiteral("Tara Joshi"));
        // The class is sent by id and comes back by name: 7 is Nursery.
        QCOMPARE(json::text(json::find(stored, "class_name")), QStringLiteral("Nursery"));
        // Sent as roll_number on this path, but listed as roll_no.
        QCOMPARE(json::text(json::find(stored, "roll_no")), QStringLiteral("3"));
        // The text sent comes back as a JSON object with both keys.
        QCOMPARE(stored["custom_attributes"], Json::parse(R"({"blood_group":"O-","extra":"kept"})"));
        // The parent must also exist as a user of their own, not only as a name on the student.
        QVERIFY(namesOf(backend.call("GET", QStringLiteral("/admin/users?role=parent"), nullptr, admin).data()).contains("Mohan Joshi"));
    }

    void refusedAdmissions_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("body");
        // The field that must appear in the answer's errors; the status is 422 for every row.
        QTest::addColumn<QString>("field");
        QTest::newRow("no class") << "/admin/parents" << R"({"student_name":"A","parent_name":"B","phone":"9000000002"})" << "class_id";
        QTest::newRow("a class of no school row") << "/admin/parents" << R"({"class_id":999,"student_name":"A","parent_name":"B","phone":"9000000002"})" << "class_id";
        QTest::newRow("a short phone") << "/admin/parents" << R"({"class_id":1,"student_name":"A","parent_name":"B","phone":"90000"})" << "phone";
        // "[1]" is valid JSON, so it is refused for being an array and not for failing to parse.
        QTest::newRow("extra fields that are no object") << "/admin/parents" << R"({"class_id":1,"student_name":"A","parent_name":"B","phone":"9000000002","custom_attributes":"[1]"})" << "custom_attributes";
        // User 102 exists but is a teacher, so having an account is not enough to be named as
        // parent. This path calls the student's name "name", where /admin/parents calls it
        // "student_name".
        QTest::newRow("a parent that is a teacher") << "/admin/students" << R"({"class_id":1,"name":"A","parent_id":102})" << "parent_id";
        QTest::newRow("no name") << "/admin/students" << R"({"class_id":1,"parent_id":101})" << "name";
    }

    void refusedAdmissions()
    {
        QFETCH(QString, path);
        QFETCH(QString, body);
        QFETCH(QString, field);
        const BackendReply reply = backend.call("POST", path, Json::parse(body.toStdString()), admin);
        QCOMPARE(reply.status, 422);
        // Only the presence of the field is checked, not its text. On failure the raw answer is
        // printed, which shows the errors that came instead.
        QVERIFY2(json::find(reply.body["errors"], field.toStdString()), reply.bytes.constData());
    }

    void admissionWithAnExistingParentAsAForm()
    {
        // Form values are all text, ids included. A third value is the file name and makes the
        // field an upload, with the second value as its content.
        const QList<FormField> form = {{"class_id", "9"}, {"name", "Kian Sharma"}, {"roll_no", "2"}, {"parent_id", "101"},
                                       {"profile_photo", "PNGDATA", "kian.png"}};
        const BackendReply reply = backend.sendForm(QStringLiteral("/admin/students"), form, admin);
        QCOMPARE(reply.status, 201);
        const qint64 id = *json::wholeNumber(json::find(reply.data(), "student_id"));
        const Json stored = studentById(id);
        QCOMPARE(json::text(json::find(stored, "class_name")), QStringLiteral("UKG"));
        // Only part of the address is compared, so the server may store the picture under a path
        // of its own.
        QVERIFY(json::text(json::find(stored, "profile_photo_url")).contains(QStringLiteral("kian.png")));
        QCOMPARE(json::text(json::find(stored, "parent_user_id")), QStringLiteral("101"));

        // An edit as a form with _method, then as JSON; then the document and the deletion.
        const QList<FormField> edit = {{"_method", "PUT"}, {"name", "Kian R. Sharma"}, {"class_id", "10"}};
        QVERIFY(backend.sendForm(QStringLiteral("/admin/students/%1").arg(id), edit, admin).succeeded());
        // Class 10 is a section B, so the new letter proves that the form edit moved the student.
        QCOMPARE(json::text(json::find(studentById(id), "section")), QStringLiteral("B"));
        QVERIFY(backend.call("PUT", QStringLiteral("/admin/students/%1").arg(id), Json{{"gender", "male"}}, admin).succeeded());
        // The JSON edit sent nothing but the gender; the name set by the form edit before it must
        // survive.
        QCOMPARE(json::text(json::find(studentById(id), "name")), QStringLiteral("Kian R. Sharma"));
        // The same rule as for users: a form posted to an existing student without _method gets
        // 405.
        QCOMPARE(backend.sendForm(QStringLiteral("/admin/students/%1").arg(id), {{"name", "No method"}}, admin).status, 405);

        // Documents have a path outside /admin, which teachers may use as well.
        const BackendReply document = backend.sendForm(QStringLiteral("/students/%1/documents").arg(id),
                                                       {{"title", "Birth certificate"}, {"file", "JPEGDATA", "birth.jpg"}}, admin);
        QCOMPARE(document.status, 201);
        QVERIFY(document.text("file_url").contains(QStringLiteral("birth.jpg")));
        // The title alone is not enough; without a file the request is refused.
        QCOMPARE(backend.sendForm(QStringLiteral("/students/%1/documents").arg(id), {{"title", "No file"}}, admin).status, 422);
        // A teacher may add one too (the profile sheet offers it); a parent may not.
        const QString teacher = backend.signIn(QStringLiteral("priya.verma@greenfield.example"), QStringLiteral("Teacher@123"));
        const QList<FormField> marks = {{"title", "Marks card"}, {"file", "PDFDATA", "marks.pdf"}};
        QCOMPARE(backend.sendForm(QStringLiteral("/students/%1/documents").arg(id), marks, teacher).status, 201);
        // The same fields that the teacher has just sent with success, so the parent's role is the
        // only difference.
        QCOMPARE(backend.sendForm(QStringLiteral("/students/%1/documents").arg(id), marks, parent).status, 403);

        // By now the student has two documents, and the deletion must succeed all the same. It
        // also leaves the class as it was before this test.
        QVERIFY(backend.call("DELETE", QStringLiteral("/admin/students/%1").arg(id), nullptr, admin).succeeded());
        QVERIFY(studentById(id).is_null());
    }

    void schoolLists()
    {
        const Json fields = backend.call("GET", QStringLiteral("/school/custom-fields"), nullptr, admin).data();
        QCOMPARE(fields.size(), std::size_t(2));
        // Relies on the order of the answer: the required field has to come first.
        QCOMPARE(fields[0]["is_required"], Json(true));
        const Json categories = backend.call("GET", QStringLiteral("/school/social-categories"), nullptr, admin).data();
        QVERIFY(categories.size() >= 3);
        // Pre-primary and numbered classes with sections, each with pupils.
        QVERIFY(!studentsOfClass(7).empty());
        QVERIFY(!studentsOfClass(5).empty());
    }
};

// The .moc include after it provides the meta-object code that a Q_OBJECT class in a .cpp file
// needs.
QB_TEST_MAIN(TestSampleBackendAdminUsers)
#include "test_sample_backend_admin_users.moc"
