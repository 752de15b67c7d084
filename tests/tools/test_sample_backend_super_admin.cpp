// The sample backend's console over HTTP: only the super admin passes (403 for anyone else),
// the dashboard's counts and absolute logo addresses, enabling and disabling a school as the
// sign-in of its accounts sees it, adding a school with its logo, the seeded and the newly
// registered requests, approval creating a school whose administrator signs in with the
// request's password, and rejection keeping the reason.
#include "core/json.h"
#include "support/sample_backend_client.h"

#include <QtTest>

using qb::Json;
namespace json = qb::json;
using qb::test::BackendReply;
using qb::test::FormField;
using qb::test::SampleBackendClient;

namespace {

// Kept as a named constant because addSchool uploads these bytes as a logo and later compares the
// served file with them.
const QByteArray kPng = QByteArray::fromBase64(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");

} // namespace

// One backend serves the whole class, and Qt Test runs the slots in the order they are declared,
// so each test starts from what the earlier ones left behind. dashboard has to run before
// brandingAndClearing renames Riverside Convent School, and requests reads the list before
// registerThenApprove and reject change it. Check these dependencies before moving a slot or
// adding one that changes a school or a request.
class SampleBackendSuperAdminTest : public QObject
{
    Q_OBJECT

    SampleBackendClient m_backend;
    // Sign-in tokens, set once in initTestCase and passed as the last argument of a request. A
    // call that leaves the argument out is made without signing in.
    QString m_super, m_admin;

    // Reads the dashboard again on every call, so a test sees the state after its latest change.
    // An unknown name gives a null Json, which is why callers check is_object() first. The
    // comparison is exact, including case and spaces.
    Json schoolNamed(const QString &name)
    {
        const BackendReply r = m_backend.call("GET", QStringLiteral("/super-admin/dashboard"), nullptr, m_super);
        // A named local keeps the parsed data alive for the whole loop, whatever data() returns.
        const Json data = r.data();
        for (const Json &school : data["schools"])
            if (json::text(json::find(school, "name")) == name)
                return school;
        return nullptr;
    }

    // The counterpart of schoolNamed for registration requests: it fetches the list anew, returns
    // the first entry with this email, and returns null when there is none.
    Json requestFrom(const QString &email)
    {
        const BackendReply r = m_backend.call("GET", QStringLiteral("/super-admin/school-requests"), nullptr, m_super);
        const Json data = r.data();
        for (const Json &request : data)
            if (json::text(json::find(request, "email")) == email)
                return request;
        return nullptr;
    }

private slots:
    // A failed check here makes Qt Test skip all the test slots, so they can rely on a running
    // backend and two usable tokens. A refused sign-in shows up as an empty token, as
    // registerThenApprove also expects.
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_backend.start({}, &error), qPrintable(error));
        m_super = m_backend.signIn(QStringLiteral("superadmin@quillbury.example"), QStringLiteral("Super@123"));
        m_admin = m_backend.signIn(QStringLiteral("admin@greenfield.example"), QStringLiteral("Admin@123"));
        QVERIFY(!m_super.isEmpty() && !m_admin.isEmpty());
    }

    // Most rows name a school or request by id, so a refusal can't be mistaken for a missing
    // record. The rows must also change nothing: if "enable" took effect on school 2, dashboard
    // would no longer find Riverside disabled.
    void onlyTheSuperAdmin_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::newRow("dashboard") << QByteArray("GET") << "/super-admin/dashboard";
        QTest::newRow("enable") << QByteArray("POST") << "/super-admin/schools/2/enable";
        QTest::newRow("disable") << QByteArray("POST") << "/super-admin/schools/1/disable";
        QTest::newRow("create") << QByteArray("POST") << "/super-admin/schools";
        QTest::newRow("requests") << QByteArray("GET") << "/super-admin/school-requests";
        QTest::newRow("approve") << QByteArray("POST") << "/super-admin/school-requests/1/approve";
        QTest::newRow("reject") << QByteArray("POST") << "/super-admin/school-requests/1/reject";
    }
    void onlyTheSuperAdmin()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        // The body is an empty object, so "create" has no name. The expected 403 shows that the
        // role is judged before the content, since the super admin gets 422 for a blank name in
        // addSchool.
        QCOMPARE(m_backend.call(method, path, Json::object(), m_admin).status, 403);
        // Without a token the answer is 401, not 403: the caller is unknown rather than known and
        // not permitted.
        QCOMPARE(m_backend.call(method, path, Json::object()).status, 401);
    }

    void dashboard()
    {
        const Json greenfield = schoolNamed(QStringLiteral("Greenfield Public School"));
        QVERIFY(greenfield.is_object());
        // A missing or non-numeric count becomes 0 through value_or and fails the check. Only
        // lower bounds are tested, so more seeded records don't break it.
        QVERIFY(json::wholeNumber(json::find(greenfield, "admin_count")).value_or(0) >= 1);
        QVERIFY(json::wholeNumber(json::find(greenfield, "student_count")).value_or(0) >= 1);
        QVERIFY(json::wholeNumber(json::find(greenfield, "class_count")).value_or(0) >= 1);
        const QString logo = json::text(json::find(greenfield, "logo_url"));
        QCOMPARE(logo, m_backend.origin() + QStringLiteral("/storage/schools/greenfield-logo.png"));
        // fetch takes a path, so the origin is cut off the front, leaving
        // "/storage/schools/greenfield-logo.png". The 200 shows that the address leads to a real
        // file.
        QCOMPARE(m_backend.fetch(logo.mid(m_backend.origin().size())).status, 200);
        const Json riverside = schoolNamed(QStringLiteral("Riverside Convent School"));
        QCOMPARE(json::text(json::find(riverside, "status")), QStringLiteral("disabled"));
        QVERIFY(json::isNone(json::find(riverside, "logo_url")));
    }

    // Takes school 2 from disabled to active and back, signing in after each change. Its
    // administrator can still sign in while the school is disabled; only the school's flag in the
    // reply differs.
    void enableAndDisable()
    {
        // Uses call instead of signIn because the school object in the login reply is needed, not
        // the token. The auto return type makes a copy, so the result outlives the local reply.
        const auto riversideUser = [this] {
            const BackendReply login = m_backend.call("POST", QStringLiteral("/auth/login"),
                                                      Json{{"email", "admin@riverside.example"}, {"password", "Riverside@123"}});
            return login.data()["user"]["school"];
        };
        QVERIFY(json::isTrue(json::find(riversideUser(), "is_disabled")));
        BackendReply r = m_backend.call("POST", QStringLiteral("/super-admin/schools/2/enable"), nullptr, m_super);
        QVERIFY2(r.succeeded(), qPrintable(r.message()));
        QVERIFY(!json::isTrue(json::find(riversideUser(), "is_disabled")));
        QCOMPARE(json::text(json::find(riversideUser(), "status")), QStringLiteral("active"));
        // Enabling a school that is already active is refused with 422, not quietly accepted.
        QCOMPARE(m_backend.call("POST", QStringLiteral("/super-admin/schools/2/enable"), nullptr, m_super).status, 422);
        // Puts the school back into its seeded state for the tests that follow.
        r = m_backend.call("POST", QStringLiteral("/super-admin/schools/2/disable"), nullptr, m_super);
        QVERIFY(r.succeeded());
        QVERIFY(json::isTrue(json::find(riversideUser(), "is_disabled")));
        QCOMPARE(m_backend.call("POST", QStringLiteral("/super-admin/schools/99/enable"), nullptr, m_super).status, 404);
    }

    void addSchool()
    {
        // The name is sent with spaces around it. The exact lookup of "Oakridge School" below
        // succeeds only if the backend trims it before storing.
        BackendReply r = m_backend.sendForm(QStringLiteral("/super-admin/schools"),
                                            {{"name", "  Oakridge School  "}, {"logo", kPng, "oak.png"}}, m_super);
        QCOMPARE(r.status, 201);
        const Json school = schoolNamed(QStringLiteral("Oakridge School"));
        QVERIFY(school.is_object());
        const QString logo = json::text(json::find(school, "logo_url"));
        // The stored file's name is left open; only the origin and the /storage/ prefix are fixed.
        QVERIFY2(logo.startsWith(m_backend.origin() + QStringLiteral("/storage/")), qPrintable(logo));
        QCOMPARE(m_backend.fetch(logo.mid(m_backend.origin().size())).bytes, kPng);
        // Three spaces trim down to an empty name, which is refused like a missing one.
        r = m_backend.sendForm(QStringLiteral("/super-admin/schools"), {{"name", "   "}}, m_super);
        QCOMPARE(r.status, 422);
    }

    void schoolDetails()
    {
        const BackendReply r = m_backend.call("GET", QStringLiteral("/super-admin/schools/1"), nullptr, m_super);
        QVERIFY(r.succeeded());
        const Json details = r.data();
        QCOMPARE(json::text(json::find(details, "name")), QStringLiteral("Greenfield Public School"));
        // Must come before the [0] access in the next check; QVERIFY leaves the test when the list
        // is empty.
        QVERIFY(!details["admins"].empty());
        QCOMPARE(details["owner_admin_id"], details["admins"][0]["id"]);
        // The size check guards the indexes 0 and 1 below, which cover a van with a last route and
        // one without. QCOMPARE wants matching types, hence size_t(2).
        QCOMPARE(details["vans"].size(), size_t(2));
        QVERIFY(!json::text(json::find(details["vans"][0], "last_route_url")).isEmpty());
        QVERIFY(json::isNone(json::find(details["vans"][1], "last_route_url")));
        QCOMPARE(m_backend.call("GET", QStringLiteral("/super-admin/schools/1"), nullptr, m_admin).status, 403);
        QCOMPARE(m_backend.call("GET", QStringLiteral("/super-admin/schools/99"), nullptr, m_super).status, 404);
    }

    // Posts the same body twice: the first creates an account that can sign in, the second is
    // refused because the email is taken. The empty phone doesn't prevent creation. The new
    // administrator stays in school 1 for the later tests.
    void addAdministrator()
    {
        const Json body{{"name", "Meera Iyer"}, {"email", "meera.iyer@greenfield.example"}, {"password", "Meera@123"}, {"phone", ""}};
        BackendReply r = m_backend.call("POST", QStringLiteral("/super-admin/schools/1/admins"), body, m_super);
        QCOMPARE(r.status, 201);
        QVERIFY(!m_backend.signIn(QStringLiteral("meera.iyer@greenfield.example"), QStringLiteral("Meera@123")).isEmpty());
        r = m_backend.call("POST", QStringLiteral("/super-admin/schools/1/admins"), body, m_super);
        QCOMPARE(r.status, 422);
        QCOMPARE(json::text(json::find(r.body, "message")), QStringLiteral("An account with this email already exists."));
    }

    void importParentsStudents_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QString>("token");
        QTest::addColumn<int>("status");
        // QB_SOURCE_DIR must point to the source tree when the test runs, or the example file
        // can't be opened and the rows are never added.
        QFile example(qEnvironmentVariable("QB_SOURCE_DIR") + QStringLiteral("/tools/sample_backend/examples/parents_students.csv"));
        QVERIFY(example.open(QIODevice::ReadOnly));
        const QByteArray file = example.readAll();
        // The class name is written in lower case on purpose: it must still match Class 5 - A.
        QTest::newRow("example into Class 5 - A") << "class 5 - a" << file << "super" << 200;
        QTest::newRow("unknown class") << "Class 12 - Z" << file << "super" << 422;
        // The bytes FF and FE never occur in valid UTF-8, so this file is refused for its encoding
        // although its header names both columns.
        QTest::newRow("not UTF-8") << "Class 5 - A" << QByteArray("parent_name,student_name\n\xFF\xFE,x\n") << "super" << 422;
        QTest::newRow("no name columns") << "Class 5 - A" << QByteArray("a,b\n1,2\n") << "super" << 422;
        // The class and file are ones the super admin may import, which leaves the role as the
        // reason for the 403.
        QTest::newRow("school admin refused") << "Class 5 - A" << file << "admin" << 403;
    }
    void importParentsStudents()
    {
        QFETCH(QString, className);
        QFETCH(QByteArray, csv);
        QFETCH(QString, token);
        QFETCH(int, status);
        const BackendReply r = m_backend.sendForm(QStringLiteral("/super-admin/schools/1/parent-students/import"),
                                                  {{"class_name", className.toUtf8()}, {"csv", csv, "parents.csv"}},
                                                  token == QLatin1String("super") ? m_super : m_admin);
        QCOMPARE(r.status, status);
        // A refusal must carry a message for the user. Only the accepted row goes on to look for
        // imported students.
        if (status != 200) {
            QVERIFY(!json::text(json::find(r.body, "message")).isEmpty());
            return;
        }
        // Read back with the school administrator's token, so the import is checked as the school
        // itself sees it.
        const Json students = m_backend.call("GET", QStringLiteral("/meta/students?class_id=5"), nullptr, m_admin).data();
        QStringList names;
        for (const Json &student : students)
            names << json::text(json::find(student, "name"));
        QVERIFY2(names.contains(QStringLiteral("Aarav Kulkarni")) && names.contains(QStringLiteral("Ethan D'Souza")),
                 qPrintable(names.join(QStringLiteral(", "))));
    }

    void brandingAndClearing()
    {
        // The _method field marks the form as an update of school 2. From here on the school is
        // found only under its new name.
        BackendReply r = m_backend.sendForm(QStringLiteral("/super-admin/schools/2"),
                                            {{"_method", "PUT"}, {"name", "Riverside Senior School"}}, m_super);
        QVERIFY(r.succeeded());
        QVERIFY(schoolNamed(QStringLiteral("Riverside Senior School")).is_object());
        r = m_backend.call("POST", QStringLiteral("/super-admin/schools/2/clear-data"), nullptr, m_super);
        QVERIFY(r.succeeded());
        const Json school = schoolNamed(QStringLiteral("Riverside Senior School"));
        // Clearing removes students and classes but keeps the administrators, as the last check
        // requires.
        QCOMPARE(school["student_count"], Json(0));
        QCOMPARE(school["class_count"], Json(0));
        QVERIFY(school["admin_count"].get<int>() > 0);
    }

    // The password check searches the raw reply text, so it catches any key or value containing
    // that word, at any depth.
    void requests()
    {
        const BackendReply r = m_backend.call("GET", QStringLiteral("/super-admin/school-requests"), nullptr, m_super);
        QVERIFY(r.succeeded());
        QStringList statuses;
        const Json data = r.data();
        for (const Json &request : data)
            statuses << json::text(json::find(request, "status"));
        QVERIFY(statuses.contains(QStringLiteral("pending")));
        QVERIFY(statuses.contains(QStringLiteral("approved")));
        QVERIFY(statuses.contains(QStringLiteral("rejected")));
        // No request carries its password.
        QVERIFY(!r.bytes.contains("password"));
    }

    void registerThenApprove()
    {
        // Sent without a token: a school registers before it has any account.
        const BackendReply sent = m_backend.sendForm(QStringLiteral("/school-requests"),
                                                     {{"school_name", "Maple Leaf School"},
                                                      {"city", "Pune"},
                                                      {"admin_name", "Nisha Patil"},
                                                      {"email", "nisha@maple.example"},
                                                      {"phone", "9844455566"},
                                                      {"password", "Maple@1234"},
                                                      {"password_confirmation", "Maple@1234"}});
        QCOMPARE(sent.status, 201);
        const Json request = requestFrom(QStringLiteral("nisha@maple.example"));
        QCOMPARE(json::text(json::find(request, "status")), QStringLiteral("pending"));
        QVERIFY(!json::text(json::find(request, "submitted_at")).isEmpty());
        const QString id = json::text(json::find(request, "id"));
        // Until approval the request's email and password must not open an account, so the token
        // is empty here and filled after the approve call.
        QVERIFY(m_backend.signIn(QStringLiteral("nisha@maple.example"), QStringLiteral("Maple@1234")).isEmpty());

        BackendReply r = m_backend.call("POST", QStringLiteral("/super-admin/school-requests/%1/approve").arg(id), nullptr, m_super);
        QVERIFY2(r.succeeded(), qPrintable(r.message()));
        QCOMPARE(json::text(json::find(requestFrom(QStringLiteral("nisha@maple.example")), "status")), QStringLiteral("approved"));
        QVERIFY(schoolNamed(QStringLiteral("Maple Leaf School")).is_object());
        QCOMPARE(json::wholeNumber(json::find(schoolNamed(QStringLiteral("Maple Leaf School")), "admin_count")), 1);
        const QString token = m_backend.signIn(QStringLiteral("nisha@maple.example"), QStringLiteral("Maple@1234"));
        QVERIFY(!token.isEmpty());
        // A request is decided once.
        QCOMPARE(m_backend.call("POST", QStringLiteral("/super-admin/school-requests/%1/approve").arg(id), nullptr, m_super).status, 422);
    }

    void reject()
    {
        // This request comes with the seeded data; no earlier test creates it. Its id is read from
        // the list instead of being written into the test.
        const Json pending = requestFrom(QStringLiteral("anita.rathore@sunrise.example"));
        const QString id = json::text(json::find(pending, "id"));
        const BackendReply r = m_backend.call("POST", QStringLiteral("/super-admin/school-requests/%1/reject").arg(id),
                                              Json{{"reason", "  Duplicate request  "}}, m_super);
        QVERIFY(r.succeeded());
        const Json rejected = requestFrom(QStringLiteral("anita.rathore@sunrise.example"));
        QCOMPARE(json::text(json::find(rejected, "status")), QStringLiteral("rejected"));
        // The reason was sent with two spaces on each side and must be stored trimmed.
        QCOMPARE(json::text(json::find(rejected, "rejection_reason")), QStringLiteral("Duplicate request"));
        QCOMPARE(m_backend.call("POST", QStringLiteral("/super-admin/school-requests/999/reject"), Json::object(), m_super).status, 404);
    }
};

// Runs with a QCoreApplication, so no display is needed. The .moc include that follows is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(SampleBackendSuperAdminTest)
#include "test_sample_backend_super_admin.moc"
