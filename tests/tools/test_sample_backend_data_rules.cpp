// The rules that keep the demo school's data sound, over HTTP: every way of making an account
// refuses an e-mail or a phone another account has (an account signs in by either), a class has
// a subject of one name once, a parent reads only their own children's records, and the records
// the backend creates carry the creation fields its seeded records carry.
#include "core/json.h"
#include "support/environment.h"
#include "support/sample_backend_client.h"

#include <QSet>

using qb::Json;
namespace json = qb::json;
using qb::test::BackendReply;
using qb::test::SampleBackendClient;

namespace {

const QString kEmailInUse = QStringLiteral("An account with this email already exists.");
const QString kPhoneInUse = QStringLiteral("An account with this phone number already exists.");

// The student ids a reply names: every "student_id", and the id of every student record.
void studentIds(const Json &value, QSet<qint64> &ids)
{
    if (value.is_object()) {
        if (const auto id = json::wholeNumber(json::find(value, "student_id")))
            ids.insert(*id);
        if (json::find(value, "admission_number") && json::find(value, "parent_user_id"))
            ids.insert(json::wholeNumber(json::find(value, "id")).value_or(0));
        for (const auto &[key, child] : value.items())
            studentIds(child, ids);
    } else if (value.is_array()) {
        for (const Json &child : value)
            studentIds(child, ids);
    }
}

} // namespace

class TestSampleBackendDataRules : public QObject
{
    Q_OBJECT

    SampleBackendClient backend;
    QMap<QString, QString> tokens;

    QString token(const QString &who) const { return tokens.value(who); }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(backend.start({}, &error), qPrintable(error));
        QString refused;
        QVERIFY2(backend.signInDemo({"admin", "teacher", "parent", "front office", "warden"}, tokens, &refused), qPrintable(refused));
        tokens[QStringLiteral("super admin")] = backend.signIn(QStringLiteral("superadmin@quillbury.example"), QStringLiteral("Super@123"));
        QVERIFY(!tokens.value(QStringLiteral("super admin")).isEmpty());
    }

    // The forms: a used e-mail or phone (of any role, any school, in any letter case) is refused
    // with the field's message; an account keeps its own.
    void usedContactRefused_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");

        const QByteArray teacher = R"({"role": "teacher", "name": "Second Priya", "password": "Teacher@123", )";
        QTest::newRow("staff form, e-mail and phone of a teacher")
            << "admin" << QByteArray("POST") << "/admin/users"
            << teacher + R"("email": "priya.verma@greenfield.example", "phone": "9812345670"})" << 422 << kEmailInUse;
        QTest::newRow("staff form, phone of a teacher") << "admin" << QByteArray("POST") << "/admin/users"
                                                        << teacher + R"("email": "second.priya@greenfield.example", "phone": "9812345670"})"
                                                        << 422 << kPhoneInUse;
        QTest::newRow("staff form, e-mail in capitals") << "admin" << QByteArray("POST") << "/admin/users"
                                                        << teacher + R"("email": "PRIYA.VERMA@greenfield.example", "phone": "9700000201"})"
                                                        << 422 << kEmailInUse;
        QTest::newRow("staff form, e-mail of the super admin") << "admin" << QByteArray("POST") << "/admin/users"
                                                               << teacher + R"("email": "superadmin@quillbury.example", "phone": "9700000202"})"
                                                               << 422 << kEmailInUse;
        QTest::newRow("staff form, phone of a parent") << "admin" << QByteArray("POST") << "/admin/users"
                                                       << teacher + R"("email": "third.priya@greenfield.example", "phone": "9876543210"})"
                                                       << 422 << kPhoneInUse;
        QTest::newRow("staff form, a free e-mail and phone") << "admin" << QByteArray("POST") << "/admin/users"
                                                             << teacher + R"("email": "fourth.priya@greenfield.example", "phone": "9700000203"})"
                                                             << 201 << "User created successfully";
        QTest::newRow("staff edit, another teacher's phone") << "admin" << QByteArray("PUT") << "/admin/users/404"
                                                             << QByteArray(R"({"name": "Anjali Deshpande", "phone": "9812345670"})") << 422
                                                             << kPhoneInUse;
        QTest::newRow("staff edit, keeping one's own") << "admin" << QByteArray("PUT") << "/admin/users/102"
                                                       << QByteArray(R"({"name": "Priya Verma", "email": "priya.verma@greenfield.example", "phone": "9812345670"})")
                                                       << 200 << "User updated successfully";
        const QByteArray admission = R"({"student_name": "Kiran Das", "parent_name": "Mitra Das", "class_id": 3, )";
        QTest::newRow("admission, phone of a parent") << "admin" << QByteArray("POST") << "/admin/parents"
                                                      << admission + R"("phone": "9876543210"})" << 422 << kPhoneInUse;
        QTest::newRow("admission by a teacher, e-mail of the admin")
            << "teacher" << QByteArray("POST") << "/admin/parents"
            << admission + R"("phone": "9700000204", "parent_email": "admin@greenfield.example"})" << 422 << kEmailInUse;
        QTest::newRow("student edit, the parent's phone to another's")
            << "admin" << QByteArray("PUT") << "/admin/students/1001" << QByteArray(R"({"parent_phone": "9812345670"})") << 422 << kPhoneInUse;
        QTest::newRow("student edit, the parent's own phone") << "admin" << QByteArray("PUT") << "/admin/students/1001"
                                                              << QByteArray(R"({"parent_phone": "9876543210"})") << 200
                                                              << "Student updated successfully";
        QTest::newRow("another school's administrator, e-mail of this one")
            << "super admin" << QByteArray("POST") << "/super-admin/schools/2/admins"
            << QByteArray(R"({"name": "Sunil Two", "email": "admin@greenfield.example", "password": "Admin@123"})") << 422 << kEmailInUse;
        QTest::newRow("another school's administrator, phone of a teacher")
            << "super admin" << QByteArray("POST") << "/super-admin/schools/2/admins"
            << QByteArray(R"({"name": "Riverside Two", "email": "two@riverside.example", "password": "Admin@123", "phone": "9812345670"})")
            << 422 << kPhoneInUse;
    }
    void usedContactRefused()
    {
        QFETCH(QString, who);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, message);
        const BackendReply r = backend.send(method, path, body, "application/json", token(who));
        QCOMPARE(r.status, status);
        QCOMPARE(r.message(), message);
    }

    // The imports: a row whose account would share an e-mail or phone is skipped with the reason
    // (the super admin's file is refused whole), and so is a row repeating an earlier row's.
    void usedContactInImports_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("rows");
        QTest::addColumn<QString>("error");
        QTest::newRow("staff, an e-mail in use")
            << "/admin/users/import" << QByteArray(R"([{"role": "teacher", "name": "A", "phone": "9700000301", "email": "priya.verma@greenfield.example"}])")
            << "Row 1: an account with this email already exists.";
        QTest::newRow("staff, an earlier row's e-mail")
            << "/admin/users/import"
            << QByteArray(R"([{"role": "teacher", "name": "B", "phone": "9700000302", "email": "same@greenfield.example"},
                             {"role": "teacher", "name": "C", "phone": "9700000303", "email": "SAME@greenfield.example"}])")
            << "Row 2: an account with this email already exists.";
        QTest::newRow("students, a parent's e-mail in use")
            << "/admin/students/import"
            << QByteArray(R"([{"name": "D", "class_id": 3, "parent_phone": "9700000304", "parent_email": "admin@greenfield.example"}])")
            << "Row 1: an account with this email already exists.";
        QTest::newRow("students, a parent's phone of a teacher")
            << "/admin/students/import" << QByteArray(R"([{"name": "E", "class_id": 3, "parent_phone": "9812345670"}])")
            << "Row 1: an account with this phone number already exists.";
    }
    void usedContactInImports()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, rows);
        QFETCH(QString, error);
        const BackendReply r = backend.send("POST", path, "{\"rows\": " + rows + "}", "application/json", token(QStringLiteral("admin")));
        QVERIFY2(r.succeeded(), qPrintable(r.message()));
        QVERIFY(r.data()["errors"].is_array());
        QCOMPARE(json::text(&r.data()["errors"].back()), error);
    }

    void usedContactInTheSuperAdminsImport_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QString>("message");
        QTest::newRow("a parent's phone in use") << QByteArray("parent_name,parent_phone,student_name\nNew Parent,9876543210,New Child\n")
                                                 << "Row 2: " + kPhoneInUse;
        QTest::newRow("an e-mail twice in the file")
            << QByteArray("parent_name,parent_email,student_name\nOne,twin@example.com,Child One\nTwo,Twin@example.com,Child Two\n")
            << "Row 3: " + kEmailInUse;
    }
    void usedContactInTheSuperAdminsImport()
    {
        QFETCH(QByteArray, csv);
        QFETCH(QString, message);
        const int before = int(backend.call("GET", QStringLiteral("/fees/students"), nullptr, token(QStringLiteral("admin"))).data()["data"].size());
        const BackendReply r = backend.sendForm(QStringLiteral("/super-admin/schools/1/parent-students/import"),
                                                {{"class_name", "Class 5 - A"}, {"csv", csv, "parents.csv"}}, token(QStringLiteral("super admin")));
        QCOMPARE(r.status, 422);
        QCOMPARE(r.message(), message);
        // Nothing of the file is kept.
        QCOMPARE(int(backend.call("GET", QStringLiteral("/fees/students"), nullptr, token(QStringLiteral("admin"))).data()["data"].size()), before);
    }

    void duplicateSubjectRefused_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("a new subject") << QByteArray("POST") << "/subjects" << QByteArray(R"({"name": "Robotics", "class_ids": [1]})") << 201;
        QTest::newRow("the same again") << QByteArray("POST") << "/subjects" << QByteArray(R"({"name": "Robotics", "class_ids": [1]})") << 422;
        QTest::newRow("in another letter case") << QByteArray("POST") << "/subjects" << QByteArray(R"({"name": " robotics ", "class_id": 1})") << 422;
        QTest::newRow("with another class too") << QByteArray("POST") << "/subjects" << QByteArray(R"({"name": "Robotics", "class_ids": [2, 1]})") << 422;
        QTest::newRow("in another class") << QByteArray("POST") << "/subjects" << QByteArray(R"({"name": "Robotics", "class_ids": [2]})") << 201;
        QTest::newRow("a seeded one") << QByteArray("POST") << "/subjects" << QByteArray(R"({"name": "Mathematics", "class_ids": [1]})") << 422;
        QTest::newRow("renamed to a taken name") << QByteArray("PUT") << "/subjects/2" << QByteArray(R"({"name": "Mathematics"})") << 422;
        QTest::newRow("saved with its own name") << QByteArray("PUT") << "/subjects/1" << QByteArray(R"({"name": "Mathematics"})") << 200;
    }
    void duplicateSubjectRefused()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        const BackendReply r = backend.send(method, path, body, "application/json", token(QStringLiteral("admin")));
        QCOMPARE(r.status, status);
        if (status == 422)
            QVERIFY(r.fieldError("name").contains(QStringLiteral("is already a subject of Class 1 - A")));
    }

    // Whatever a parent reads names their own children only (or is refused).
    void parentReadsOwnChildren_data()
    {
        QTest::addColumn<QString>("path");
        for (const char *path : {"/hostel/attendance?room_id=1", "/hostel/attendance?room_id=5", "/admin/classes/5/detail",
                                 "/admin/classes/2/detail", "/hostel/allocations", "/hostel/leave-requests", "/hostel/visitors",
                                 "/hostel/complaints", "/hostel/gate-events", "/hostel/incidents", "/hostel/mess-feedback",
                                 "/leave-requests", "/gatepasses", "/library/loans", "/library/reservations", "/attendance/monthly",
                                 "/attendance/monthly?student_id=1003", "/class-test-results", "/class-test-results?student_id=1003",
                                 "/exam-results/parent", "/exam-results/parent?student_id=1003", "/fees", "/fees?student_id=1003",
                                 "/students/1003/profile", "/analytics/attendance", "/analytics/academic", "/birthdays/today-card",
                                 "/parent/dashboard-stats", "/meta/students?class_id=5", "/fees/students/1003", "/reports/fee-defaulters"})
            QTest::newRow(path) << QString::fromLatin1(path);
    }
    void parentReadsOwnChildren()
    {
        QFETCH(QString, path);
        const BackendReply r = backend.call("GET", path, nullptr, token(QStringLiteral("parent")));
        QVERIFY2(r.status == 200 || r.status == 403 || r.status == 404, qPrintable(QString::number(r.status)));
        QSet<qint64> ids;
        studentIds(r.data(), ids);
        ids -= QSet<qint64>{1001, 1002};
        QStringList others;
        for (qint64 id : std::as_const(ids))
            others << QString::number(id);
        QVERIFY2(ids.isEmpty(), qPrintable(QStringLiteral("other students: ") + others.join(u',')));
    }

    // A record made through the backend carries the creation fields its seeded records carry.
    void createdRecordsCarrySeededFields_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("key");
        QTest::newRow("an announcement's date") << "admin" << "/announcements" << QByteArray(R"({"title": "Sports day", "body": "On Friday."})")
                                                << "published_at";
        QTest::newRow("a courier's arrival") << "front office" << "/office/couriers"
                                             << QByteArray(R"({"company": "BlueDart", "recipient": "Office"})") << "received_at";
        QTest::newRow("a hostel visit") << "warden" << "/hostel/visitors" << QByteArray(R"({"visitor_name": "Mr. Rao", "student_id": "1001"})")
                                        << "event_at";
        QTest::newRow("a hostel incident") << "warden" << "/hostel/incidents" << QByteArray(R"({"title": "Broken window", "student_id": "1001"})")
                                           << "occurred_at";
        QTest::newRow("an online test's author")
            << "teacher" << "/online-tests"
            << QByteArray(R"({"all_classes": false, "class_ids": [5], "class_id": 5, "title": "Halves", "duration_minutes": 10,)"
                          R"("questions": [{"question": "1/2 + 1/2?", "option_a": "1", "option_b": "2", "option_c": "", "option_d": "",)"
                          R"("correct_option": "A"}]})")
            << "created_by";
    }
    void createdRecordsCarrySeededFields()
    {
        QFETCH(QString, who);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, key);
        // The seeded records carry the key.
        const BackendReply list = backend.call("GET", path, nullptr, token(who));
        QVERIFY2(list.status == 200, qPrintable(list.message()));
        Json rows = list.data();
        if (rows.is_object())
            rows = rows["data"];
        QVERIFY(!rows.empty());
        for (const Json &row : rows)
            QVERIFY(!json::text(json::find(row, key.toStdString())).isEmpty());

        const BackendReply created = backend.send("POST", path, body, "application/json", token(who));
        QVERIFY2(created.status == 201, qPrintable(created.message()));
        QVERIFY(!created.text(key.toStdString()).isEmpty());
        QVERIFY(!created.text("created_at").isEmpty());
    }
};

QB_TEST_MAIN(TestSampleBackendDataRules)
#include "test_sample_backend_data_rules.moc"
