// The rules that keep the demo school's data sound, over HTTP: every way of making an account
// refuses an e-mail or a phone another account has (an account signs in by either), a class has
// a subject of one name once, a parent reads only their own children's records, the registers of
// staff and families are read only by the accounts whose screens read them, and the records the
// backend creates carry the fields and the stamp forms its seeded records carry.
#include "core/json.h"
#include "support/environment.h"
#include "support/sample_backend_client.h"

#include <QRegularExpression>
#include <QSet>

using qb::Json;
namespace json = qb::json;
using qb::test::BackendReply;
using qb::test::SampleBackendClient;

namespace {

// Compared whole with the reply's message; the super admin's import puts "Row N: " before it. The
// other imports word the reason with a small "an", so their rows spell it out.
const QString kEmailInUse = QStringLiteral("An account with this email already exists.");
const QString kPhoneInUse = QStringLiteral("An account with this phone number already exists.");

// The student ids a reply names: every "student_id", and the id of every student record.
void studentIds(const Json &value, QSet<qint64> &ids)
{
    // Walks the whole reply, however deeply its records nest. An object can add an id of its own
    // and still have its children searched; the set drops repeats, and a plain value ends the
    // walk.
    if (value.is_object()) {
        // An object without a whole-number "student_id" adds nothing, so other kinds of record
        // pass through unharmed.
        if (const auto id = json::wholeNumber(json::find(value, "student_id")))
            ids.insert(*id);
        // A student record holds its id under plain "id", as other records do, so it is recognised
        // by two keys found together. If that id is no whole number, 0 is added; 0 is not among
        // the parent's children, so the check on them fails instead of passing over the record.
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

// One backend is started for the whole class, and what a test creates stays there for the tests
// and data rows after it. Qt Test runs the slots in the order they are declared and the rows in
// the order they are added, so moving one can change what a later one finds: the subject rows, for
// example, count on the subject made by their first row.
class TestSampleBackendDataRules : public QObject
{
    Q_OBJECT

    SampleBackendClient backend;
    // Keyed by the role names used in the "who" columns; filled once by initTestCase and only read
    // afterwards.
    QMap<QString, QString> tokens;

    // A name that was not signed in gives an empty token and no error here, so a "who" in a data
    // row must match a key of the map exactly, spaces included.
    QString token(const QString &who) const { return tokens.value(who); }

private slots:
    // Runs once before the tests; if a check fails here, Qt Test runs none of them, so no test has
    // to deal with a backend that did not start or an account without a token.
    void initTestCase()
    {
        QString error;
        QVERIFY2(backend.start({}, &error), qPrintable(error));
        QString refused;
        QVERIFY2(backend.signInDemo({"admin", "teacher", "parent", "front office", "warden", "receptionist", "accountant", "librarian",
                                     "security", "mess manager"},
                                    tokens, &refused),
                 qPrintable(refused));
        // The super admin signs in by e-mail and password, apart from the demo roles. This call
        // has no error text to show, so the empty token is what tells of a failure.
        tokens[QStringLiteral("super admin")] = backend.signIn(QStringLiteral("superadmin@quillbury.example"), QStringLiteral("Super@123"));
        QVERIFY(!tokens.value(QStringLiteral("super admin")).isEmpty());
    }

    // The forms: a used e-mail or phone (of any role, any school, in any letter case) is refused
    // with the field's message; an account keeps its own.
    void usedContactRefused_data()
    {
        // Each row is one request and the exact status and message it must get. The bodies that
        // should be refused are otherwise complete, so the contact is what decides.
        QTest::addColumn<QString>("who");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");

        // Left open after the last comma: each row adds its e-mail and phone and the closing
        // brace. A row that forgets the brace sends broken JSON.
        const QByteArray teacher = R"({"role": "teacher", "name": "Second Priya", "password": "Teacher@123", )";
        // Both contacts are taken here, and the e-mail's message is expected: the reply's message
        // speaks of the e-mail first.
        QTest::newRow("staff form, e-mail and phone of a teacher")
            << "admin" << QByteArray("POST") << "/admin/users"
            << teacher + R"("email": "priya.verma@greenfield.example", "phone": "9812345670"})" << 422 << kEmailInUse;
        // The e-mail is free, so only the phone can cause the refusal, and the message must change
        // with it.
        QTest::newRow("staff form, phone of a teacher") << "admin" << QByteArray("POST") << "/admin/users"
                                                        << teacher + R"("email": "second.priya@greenfield.example", "phone": "9812345670"})"
                                                        << 422 << kPhoneInUse;
        // The phone is free and the e-mail differs from the teacher's only in letter case, so a
        // plain text comparison would let it through with 201.
        QTest::newRow("staff form, e-mail in capitals") << "admin" << QByteArray("POST") << "/admin/users"
                                                        << teacher + R"("email": "PRIYA.VERMA@greenfield.example", "phone": "9700000201"})"
                                                        << 422 << kEmailInUse;
        QTest::newRow("staff form, e-mail of the super admin") << "admin" << QByteArray("POST") << "/admin/users"
                                                               << teacher + R"("email": "superadmin@quillbury.example", "phone": "9700000202"})"
                                                               << 422 << kEmailInUse;
        // This is the number of student 1001's parent (the student edit below sends it as the
        // parent's own), so a new teacher is checked against parents' accounts and not just
        // against staff.
        QTest::newRow("staff form, phone of a parent") << "admin" << QByteArray("POST") << "/admin/users"
                                                       << teacher + R"("email": "third.priya@greenfield.example", "phone": "9876543210"})"
                                                       << 422 << kPhoneInUse;
        // The counterpart of the refusals: the same opening fields with a free e-mail and phone
        // give 201, which shows that nothing else in the body was the reason for the 422s.
        QTest::newRow("staff form, a free e-mail and phone") << "admin" << QByteArray("POST") << "/admin/users"
                                                             << teacher + R"("email": "fourth.priya@greenfield.example", "phone": "9700000203"})"
                                                             << 201 << "User created successfully";
        // 404 is the id of the account being edited, not a status; the answer expected is 422.
        QTest::newRow("staff edit, another teacher's phone") << "admin" << QByteArray("PUT") << "/admin/users/404"
                                                             << QByteArray(R"({"name": "Anjali Deshpande", "phone": "9812345670"})") << 422
                                                             << kPhoneInUse;
        // Sends account 102 its own e-mail and phone again, as a form saved without changes does.
        // A check that did not leave out the edited account would find it and refuse the save.
        QTest::newRow("staff edit, keeping one's own") << "admin" << QByteArray("PUT") << "/admin/users/102"
                                                       << QByteArray(R"({"name": "Priya Verma", "email": "priya.verma@greenfield.example", "phone": "9812345670"})")
                                                       << 200 << "User updated successfully";
        // Left open like the teacher's body above; the rows add the phone, and the parent's e-mail
        // where it matters.
        const QByteArray admission = R"({"student_name": "Kiran Das", "parent_name": "Mitra Das", "class_id": 3, )";
        QTest::newRow("admission, phone of a parent") << "admin" << QByteArray("POST") << "/admin/parents"
                                                      << admission + R"("phone": "9876543210"})" << 422 << kPhoneInUse;
        // The e-mail arrives as "parent_email" here, yet the message is the same as for a staff
        // account's "email". The phone is free, so the e-mail alone is refused.
        QTest::newRow("admission by a teacher, e-mail of the admin")
            << "teacher" << QByteArray("POST") << "/admin/parents"
            << admission + R"("phone": "9700000204", "parent_email": "admin@greenfield.example"})" << 422 << kEmailInUse;
        // The student's form also changes the parent's account, so the number is checked against
        // the other accounts although the path names a student.
        QTest::newRow("student edit, the parent's phone to another's")
            << "admin" << QByteArray("PUT") << "/admin/students/1001" << QByteArray(R"({"parent_phone": "9812345670"})") << 422 << kPhoneInUse;
        // The account to leave out of the check is the parent's, not one with the id 1001 in the
        // path; otherwise the unchanged number would be refused.
        QTest::newRow("student edit, the parent's own phone") << "admin" << QByteArray("PUT") << "/admin/students/1001"
                                                              << QByteArray(R"({"parent_phone": "9876543210"})") << 200
                                                              << "Student updated successfully";
        // The new account is for school 2 and the e-mail is used in the demo school, so a search
        // within one school would miss it.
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
        // The reply is not checked for success first, since most rows expect a refusal; status and
        // message are compared as they come.
        const BackendReply r = backend.send(method, path, body, "application/json", token(who));
        QCOMPARE(r.status, status);
        QCOMPARE(r.message(), message);
    }

    // The imports: a row whose account would share an e-mail or phone is skipped with the reason
    // (the super admin's file is refused whole), and so is a row repeating an earlier row's.
    void usedContactInImports_data()
    {
        // The rows are the JSON array itself; the test wraps it in the object that the endpoint
        // takes.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("rows");
        QTest::addColumn<QString>("error");
        QTest::newRow("staff, an e-mail in use")
            << "/admin/users/import" << QByteArray(R"([{"role": "teacher", "name": "A", "phone": "9700000301", "email": "priya.verma@greenfield.example"}])")
            << "Row 1: an account with this email already exists.";
        // The two e-mails differ only in letter case and neither is in use before the import. Row
        // 1 has to count as taken by the time row 2 is checked, so the error names row 2.
        QTest::newRow("staff, an earlier row's e-mail")
            << "/admin/users/import"
            << QByteArray(R"([{"role": "teacher", "name": "B", "phone": "9700000302", "email": "same@greenfield.example"},
                             {"role": "teacher", "name": "C", "phone": "9700000303", "email": "SAME@greenfield.example"}])")
            << "Row 2: an account with this email already exists.";
        QTest::newRow("students, a parent's e-mail in use")
            << "/admin/students/import"
            << QByteArray(R"([{"name": "D", "class_id": 3, "parent_phone": "9700000304", "parent_email": "admin@greenfield.example"}])")
            << "Row 1: an account with this email already exists.";
        // No e-mail is given, so the phone alone must be enough to skip the row, even though it
        // belongs to a teacher and not to a parent.
        QTest::newRow("students, a parent's phone of a teacher")
            << "/admin/students/import" << QByteArray(R"([{"name": "E", "class_id": 3, "parent_phone": "9812345670"}])")
            << "Row 1: an account with this phone number already exists.";
    }
    void usedContactInImports()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, rows);
        QFETCH(QString, error);
        // The rows are joined in as raw text, so they must already be valid JSON.
        const BackendReply r = backend.send("POST", path, "{\"rows\": " + rows + "}", "application/json", token(QStringLiteral("admin")));
        // Skipping a row does not fail the import: the request succeeds, and the reason is found
        // in the "errors" list of its data.
        QVERIFY2(r.succeeded(), qPrintable(r.message()));
        QVERIFY(r.data()["errors"].is_array());
        // Reads the last entry, which in the two-row case is the one for row 2.
        QCOMPARE(json::text(&r.data()["errors"].back()), error);
    }

    // Unlike the JSON imports, the row numbers here count the file's heading line: the first
    // family is row 2 and the second is row 3.
    void usedContactInTheSuperAdminsImport_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QString>("message");
        QTest::newRow("a parent's phone in use") << QByteArray("parent_name,parent_phone,student_name\nNew Parent,9876543210,New Child\n")
                                                 << "Row 2: " + kPhoneInUse;
        // The first family would be accepted alone, and the repeat shows only at the second. This
        // is the case that proves the file is refused whole: if rows were saved as they are read,
        // Child One would remain.
        QTest::newRow("an e-mail twice in the file")
            << QByteArray("parent_name,parent_email,student_name\nOne,twin@example.com,Child One\nTwo,Twin@example.com,Child Two\n")
            << "Row 3: " + kEmailInUse;
    }
    void usedContactInTheSuperAdminsImport()
    {
        QFETCH(QByteArray, csv);
        QFETCH(QString, message);
        // Counted through the administrator's list of students, before the import, so that the
        // same count afterwards shows whether a student was added. Earlier tests may have added
        // students, so a fixed number would not do.
        const int before = int(backend.call("GET", QStringLiteral("/fees/students"), nullptr, token(QStringLiteral("admin"))).data()["data"].size());
        const BackendReply r = backend.sendForm(QStringLiteral("/super-admin/schools/1/parent-students/import"),
                                                {{"class_name", "Class 5 - A"}, {"csv", csv, "parents.csv"}}, token(QStringLiteral("super admin")));
        QCOMPARE(r.status, 422);
        QCOMPARE(r.message(), message);
        // Nothing of the file is kept.
        QCOMPARE(int(backend.call("GET", QStringLiteral("/fees/students"), nullptr, token(QStringLiteral("admin"))).data()["data"].size()), before);
    }

    // The rows build on each other: the first creates Robotics in class 1, and the refusals after
    // it need that record. Run alone, "the same again" would create the subject and get 201.
    void duplicateSubjectRefused_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::newRow("a new subject") << QByteArray("POST") << "/subjects" << QByteArray(R"({"name": "Robotics", "class_ids": [1]})") << 201;
        QTest::newRow("the same again") << QByteArray("POST") << "/subjects" << QByteArray(R"({"name": "Robotics", "class_ids": [1]})") << 422;
        // Spaces around the name and its letter case must not count. The class is sent as a single
        // "class_id" here, so that form of the request is checked too.
        QTest::newRow("in another letter case") << QByteArray("POST") << "/subjects" << QByteArray(R"({"name": " robotics ", "class_id": 1})") << 422;
        // Class 2 is free and class 1 is not, and the whole request is refused. Nothing may be
        // kept for class 2, or the next row would get 422 in place of its 201.
        QTest::newRow("with another class too") << QByteArray("POST") << "/subjects" << QByteArray(R"({"name": "Robotics", "class_ids": [2, 1]})") << 422;
        QTest::newRow("in another class") << QByteArray("POST") << "/subjects" << QByteArray(R"({"name": "Robotics", "class_ids": [2]})") << 201;
        QTest::newRow("a seeded one") << QByteArray("POST") << "/subjects" << QByteArray(R"({"name": "Mathematics", "class_ids": [1]})") << 422;
        // The body names no class, so the name has to be checked against the class that subject 2
        // already belongs to.
        QTest::newRow("renamed to a taken name") << QByteArray("PUT") << "/subjects/2" << QByteArray(R"({"name": "Mathematics"})") << 422;
        // Subject 1 must be left out of its own check, or saving it unchanged would be refused.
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
        // A 422 could come from another rule, so the error must be on the name and tell which
        // class has the subject. The refused rows all collide in class 1, including the one that
        // lists class 2 first.
        if (status == 422)
            QVERIFY(r.fieldError("name").contains(QStringLiteral("is already a subject of Class 1 - A")));
    }

    // Whatever a parent reads names their own children only (or is refused).
    void parentReadsOwnChildren_data()
    {
        QTest::addColumn<QString>("path");
        // Student 1003 is not this parent's child, so the paths with that id ask directly for
        // another family's records; the others ask for a whole list or a class and leave it to the
        // backend to narrow the reply. The path also serves as the row's name.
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
        // A narrowed list and a refusal are both right answers. Other statuses must fail here: a
        // 401 or a 500 would name no students and would otherwise pass the check below.
        QVERIFY2(r.status == 200 || r.status == 403 || r.status == 404, qPrintable(QString::number(r.status)));
        QSet<qint64> ids;
        studentIds(r.data(), ids);
        // 1001 and 1002 are this parent's children. A reply that names 1001 and 1003 leaves 1003
        // in the set, and the test fails with that id.
        ids -= QSet<qint64>{1001, 1002};
        QStringList others;
        for (qint64 id : std::as_const(ids))
            others << QString::number(id);
        QVERIFY2(ids.isEmpty(), qPrintable(QStringLiteral("other students: ") + others.join(u',')));
    }

    // A register of staff or families' records is read by the accounts whose screens read it (and
    // a parent only for their own children); every other account is refused with the usual
    // failure.
    void registersReadByTheirScreensRoles_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("who");
        QTest::addColumn<bool>("reads");
        // Each register lists accounts that must get it and accounts that must not. An account in
        // neither list is not tested for that path, so a new role has to be added here to be
        // covered.
        const struct
        {
            const char *path;
            QList<const char *> readers, refused;
        } registers[] = {
            {"/alumni", {"admin", "front office", "receptionist"}, {"parent", "teacher", "librarian"}},
            {"/alumni/1", {"front office"}, {"parent", "accountant"}},
            {"/alumni/years", {"admin"}, {"parent", "security"}},
            {"/leave-requests/staff", {"teacher", "admin", "receptionist"}, {"parent", "front office", "accountant", "librarian"}},
            {"/leave-requests", {"parent", "teacher", "admin", "front office"}, {"accountant", "librarian", "mess manager", "warden"}},
            {"/gatepasses", {"parent", "security", "front office", "receptionist"}, {"accountant", "librarian", "warden", "mess manager"}},
            {"/gatepasses/1", {"parent", "security"}, {"accountant"}},
            {"/student-insights", {"teacher", "admin"}, {"parent", "front office", "librarian"}},
            {"/students/1003/profile", {"teacher", "admin", "front office", "receptionist", "warden"},
             {"accountant", "librarian", "security", "mess manager"}},
            {"/fees/students", {"admin", "receptionist", "accountant"}, {"parent", "teacher", "front office", "librarian"}},
        };
        // Makes one data row for each pair of path and account, named by both so that a failure
        // shows which: "/alumni" gives six, from "/alumni, admin" to "/alumni, librarian".
        for (const auto &r : registers) {
            for (const char *who : r.readers)
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(r.path), QLatin1String(who))))
                    << QString::fromLatin1(r.path) << QString::fromLatin1(who) << true;
            for (const char *who : r.refused)
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(r.path), QLatin1String(who))))
                    << QString::fromLatin1(r.path) << QString::fromLatin1(who) << false;
        }
    }
    void registersReadByTheirScreensRoles()
    {
        QFETCH(QString, path);
        QFETCH(QString, who);
        QFETCH(bool, reads);
        const BackendReply r = backend.call("GET", path, nullptr, token(who));
        // For readers only success is checked. Whether a parent's reply is limited to their own
        // children is the matter of parentReadsOwnChildren.
        if (reads) {
            QVERIFY2(r.succeeded(), qPrintable(r.message()));
            return;
        }
        QCOMPARE(r.status, 403);
        // The whole body is compared, so a refusal that also carried some of the records would
        // fail.
        QCOMPARE(r.body, (Json{{"success", false}, {"message", "This action is unauthorized."}}));
    }

    // A record made through the backend with what the app's form sends carries every field its
    // seeded records all carry, and its stamp in the form of theirs (a day, a local time with "T"
    // or with a space), so its card shows as theirs do.
    void createdRecordsCarrySeededFields_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("form"); // of the key's value, in the seeds (when they hold a date) and the new record
        // The three patterns are anchored at both ends, so a day with a time after it does not
        // pass as a day, and the two time forms differ only in the character between date and
        // time.
        const QString day = QStringLiteral(R"(^\d{4}-\d\d-\d\d$)");
        const QString tTime = QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d$)");
        const QString spaceTime = QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$)");
        QTest::newRow("an announcement's date")
            << "admin" << "/announcements"
            << QByteArray(R"({"title": "Sports day", "body": "On Friday.", "category": "Event", "image_url": null})") << "published_at" << day;
        // The ids go out as the form sends them, the class as text and the student as a number;
        // the backend has to take both.
        QTest::newRow("a gate pass's stamp")
            << "parent" << "/gatepasses"
            << QByteArray(R"({"class_id": "5", "student_id": 1001, "relation": "father", "relation_other": "", "pickup_person": "Rajesh Sharma",)"
                          R"("pickup_person_phone": "9876543210", "reason": "Doctor"})")
            << "created_at" << spaceTime;
        // Sends the same pass again to check another field. The body does not name the head
        // teacher, so the backend must find the name from the class.
        QTest::newRow("a gate pass's head teacher")
            << "parent" << "/gatepasses"
            << QByteArray(R"({"class_id": "5", "student_id": 1001, "relation": "father", "relation_other": "", "pickup_person": "Rajesh Sharma",)"
                          R"("pickup_person_phone": "9876543210", "reason": "Doctor"})")
            << "head_teacher" << "^Priya Verma$"; // Class 5 - A's teacher
        // The body gives only the student's id, so the name in the new record has to be looked up
        // by the backend.
        QTest::newRow("a gate pass the office writes")
            << "front office" << "/gatepasses"
            << QByteArray(R"({"class_id": "5", "student_id": 1003, "relation": "mother", "relation_other": "", "pickup_person": "Kavya Patel",)"
                          R"("pickup_person_phone": "9845037111", "reason": "Fever"})")
            << "student_name" << "^Diya Patel$";
        QTest::newRow("a courier's arrival") << "front office" << "/office/couriers"
                                             << QByteArray(R"({"company": "BlueDart", "recipient": "Office", "status": "pending"})")
                                             << "received_at" << tTime;
        QTest::newRow("a hostel visit")
            << "warden" << "/hostel/visitors"
            << QByteArray(R"({"student_id": "1001", "visitor_name": "Mr. Rao", "phone": "", "relationship": "Uncle", "id_reference": "",)"
                          R"("status": "P", "note": ""})")
            << "event_at" << tTime;
        // "occurred_at" is sent empty, and the record must still come back with a day: an empty
        // text may not be kept as the stamp.
        QTest::newRow("a hostel incident")
            << "warden" << "/hostel/incidents"
            << QByteArray(R"({"student_id": "1001", "severity": "M", "title": "Broken window", "details": "", "status": "O", "occurred_at": ""})")
            << "occurred_at" << day;
        QTest::newRow("a circular") << "admin" << "/circulars"
                                    << QByteArray(R"({"title": "Exam timetable", "description": "", "file_url": null, "file_urls": []})")
                                    << "published_at" << spaceTime;
        QTest::newRow("a student's leave")
            << "parent" << "/leave-requests"
            << QByteArray(R"({"student_id": 1001, "from_date": "2030-01-02", "to_date": "2030-01-03", "reason": "Wedding"})") << "created_at"
            << spaceTime;
        QTest::newRow("a teacher's leave") << "teacher" << "/leave-requests/staff"
                                           << QByteArray(R"({"from_date": "2030-01-02", "to_date": "2030-01-03", "reason": "Exam duty"})")
                                           << "created_at" << spaceTime;
        QTest::newRow("a message") << "parent" << "/feedback" << QByteArray(R"({"subject": "Bus", "message": "Late again."})") << "created_at"
                                   << spaceTime;
        QTest::newRow("an admission enquiry")
            << "front office" << "/admissions"
            << QByteArray(R"({"student_name": "Ira Sen", "guardian_name": "Mitali Sen", "phone": "9876500012", "email": "", "class_id": 1,)"
                          R"("class_name": "Class 1 - A", "source": "Walk-in", "follow_up_at": "", "notes": ""})")
            << "created_at" << spaceTime;
        // The form names a class and no student, yet the new record must have a "student" that is
        // not empty.
        QTest::newRow("a meeting's students")
            << "teacher" << "/ptm"
            << QByteArray(R"({"class_id": "5", "subject": "Term review", "meeting_date": "2030-01-05", "meeting_time": "10:00 AM",)"
                          R"("mode": "In-Person", "notes": ""})")
            << "student" << ".+";
        // The body says nothing of its author, so the backend has to add the id, which must read
        // as digits only.
        QTest::newRow("an online test's author")
            << "teacher" << "/online-tests"
            << QByteArray(R"({"all_classes": false, "class_ids": [5], "class_id": 5, "class_names": "Class 5 - A", "title": "Halves",)"
                          R"("duration_minutes": 10, "questions": [{"question": "1/2 + 1/2?", "option_a": "1", "option_b": "2",)"
                          R"("option_c": "", "option_d": "", "correct_option": "A"}]})")
            << "created_by" << "^\\d+$";
    }
    void createdRecordsCarrySeededFields()
    {
        QFETCH(QString, who);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, key);
        QFETCH(QString, form);
        // A mistake in a pattern is reported here; an invalid expression matches nothing and would
        // look like a wrong stamp in the records.
        const QRegularExpression shape(form);
        QVERIFY(shape.isValid());
        // Some lists answer with a bare array and others with an object that holds the rows under
        // "data"; both become the array.
        const auto rowsOf = [](Json rows) { return rows.is_object() ? rows["data"] : rows; };
        // The seeded records that carry the key (a notice not published yet carries none) hold a
        // date in its form; the fields they all carry.
        const BackendReply list = backend.call("GET", path + QStringLiteral("?per_page=100"), nullptr, token(who));
        QVERIFY2(list.status == 200, qPrintable(list.message()));
        // Read before the new record is made, so that it cannot be compared with itself. Where
        // rows share a path, as the gate passes do, the list may also hold what an earlier row
        // created.
        const Json seeds = rowsOf(list.data());
        QVERIFY(!seeds.empty());
        // Starts with the fields of the first record and loses each one that some later record
        // lacks, so what remains is in all of them. With {id, note} and {id, phone}, only id is
        // left.
        QSet<QString> always;
        for (const auto &[field, value] : seeds[0].items())
            always.insert(QString::fromStdString(field));
        qsizetype carrying = 0;
        for (const Json &row : seeds) {
            const QString text = json::text(json::find(row, key.toStdString()));
            carrying += !text.isEmpty();
            // Only texts that begin with a date are held to the pattern, so names and ids are
            // passed over. For the day form, "2030-01-02" passes and "2030-01-02 10:00:00" fails.
            if (QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\d)")).match(text).hasMatch())
                QVERIFY2(shape.match(text).hasMatch(), qPrintable(text));
            // Loops over a copy, because removing from the set being iterated would invalidate the
            // loop's iterators.
            for (const QString &field : QSet<QString>(always))
                if (!row.contains(field.toStdString()))
                    always.remove(field);
        }
        // Without this a misspelt key would go unnoticed here: no seeded record would have it, and
        // the loop above would have nothing to check.
        QVERIFY(carrying > 0);

        const BackendReply created = backend.send("POST", path, body, "application/json", token(who));
        QVERIFY2(created.status == 201, qPrintable(created.message()));
        const Json record = created.data();
        // Here the pattern applies whatever the text is, so an absent or empty value fails as
        // well.
        QVERIFY2(shape.match(created.text(key.toStdString())).hasMatch(), qPrintable(created.text(key.toStdString())));
        QStringList missing;
        // Asks only whether the field is there, not what it holds: a null is accepted. All the
        // absent fields are gathered first, so one failure names them together.
        for (const QString &field : std::as_const(always))
            if (!record.contains(field.toStdString()))
                missing << field;
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("missing: ") + missing.join(u',')));
    }
};

// The class with Q_OBJECT is defined in this .cpp, so the moc output has to be included after it;
// without that include its meta-object code would not be linked in.
QB_TEST_MAIN(TestSampleBackendDataRules)
#include "test_sample_backend_data_rules.moc"
