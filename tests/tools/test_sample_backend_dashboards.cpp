// The sample backend's dashboard figures over HTTP, as each demo account's home page reads
// them: who may read which figures, the storage near its limit, the paged student list with its
// total and the parent's birthday card.
#include "core/json.h"
#include "support/environment.h"
#include "support/sample_backend_client.h"

using qb::Json;
namespace json = qb::json;
using qb::test::BackendReply;
using qb::test::SampleBackendClient;

// Signs five accounts in to one backend and reads their dashboards with GET requests, so the tests
// don't depend on each other's order. One test checks statuses by role and path; the others read
// the bodies and hold them to the demo school's known figures. The tokens filled in by
// initTestCase connect the two, since each request looks its token up by role.
class TestSampleBackendDashboards : public QObject
{
    Q_OBJECT

    SampleBackendClient backend;
    // Keyed by role; the "role" columns below must use the spellings set in initTestCase.
    QHash<QString, QString> tokens;

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(backend.start({}, &error), qPrintable(error));
        // Each login is the address and the password joined by a colon. It is split at every colon
        // and the first two parts are used, so neither may contain one.
        const QList<std::pair<QString, QString>> accounts = {
            {QStringLiteral("parent"), QStringLiteral("rajesh.sharma@greenfield.example:Parent@123")},
            {QStringLiteral("teacher"), QStringLiteral("priya.verma@greenfield.example:Teacher@123")},
            {QStringLiteral("admin"), QStringLiteral("admin@greenfield.example:Admin@123")},
            {QStringLiteral("receptionist"), QStringLiteral("reception@greenfield.example:Reception@123")},
            {QStringLiteral("accountant"), QStringLiteral("accounts@greenfield.example:Accounts@123")},
        };
        for (const auto &[role, login] : accounts) {
            const QStringList parts = login.split(QLatin1Char(':'));
            tokens.insert(role, backend.signIn(parts.at(0), parts.at(1)));
            // Checked for each account, so that the failure names the role that could not sign in.
            QVERIFY2(!tokens.value(role).isEmpty(), qPrintable(role));
        }
    }

    // Most rows come in pairs, one role that may read a path and one that may not, so a path
    // opened to everybody fails as surely as one closed to its owner.
    void whoReadsWhat_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::newRow("parent stats") << "parent" << "/parent/dashboard-stats" << 200;
        QTest::newRow("teacher reads no parent stats") << "teacher" << "/parent/dashboard-stats" << 403;
        QTest::newRow("teacher stats") << "teacher" << "/teacher/dashboard-stats" << 200;
        QTest::newRow("admin stats") << "admin" << "/admin/dashboard-stats" << 200;
        QTest::newRow("reception reads no admin stats") << "receptionist" << "/admin/dashboard-stats" << 403;
        QTest::newRow("analysis") << "admin" << "/admin/storage-analysis" << 200;
        QTest::newRow("parent reads no analysis") << "parent" << "/admin/storage-analysis" << 403;
        QTest::newRow("teachers list") << "admin" << "/admin/users?role=teacher" << 200;
        QTest::newRow("fee students for the reception") << "receptionist" << "/fees/students" << 200;
        QTest::newRow("no fee students for a parent") << "parent" << "/fees/students" << 403;
    }
    void whoReadsWhat()
    {
        QFETCH(QString, role);
        QFETCH(QString, path);
        // QTEST compares with the row's "status" column by name, which is why that column is not
        // fetched above.
        QTEST(backend.call("GET", path, nullptr, tokens.value(role)).status, "status");
    }

    void theFiguresOfTheDemoSchool()
    {
        const Json admin = backend.call("GET", QStringLiteral("/admin/dashboard-stats"), nullptr, tokens.value("admin")).data();
        const Json storage = admin["storage"];
        // Near the limit, so the warning colour shows.
        QVERIFY(storage["storage_usage_percent"].get<double>() >= 80);
        // Near the limit but not at it: 85 passes, 100 fails.
        QVERIFY(storage["storage_usage_percent"].get<double>() < 100);
        const Json teachers = backend.call("GET", QStringLiteral("/admin/users?role=teacher"), nullptr, tokens.value("admin")).data();
        QVERIFY(teachers.size() > 2);
        const Json teacher = backend.call("GET", QStringLiteral("/teacher/dashboard-stats"), nullptr, tokens.value("teacher")).data();
        // Compared as JSON values, so the count must be a number; the text "2" would fail.
        QCOMPARE(teacher["class_count"], Json(2));
        const Json parent = backend.call("GET", QStringLiteral("/parent/dashboard-stats"), nullptr, tokens.value("parent")).data();
        QCOMPARE(parent["children"].size(), std::size_t(2));
    }

    void theStudentListIsPagedWithItsTotal()
    {
        const BackendReply first = backend.call("GET", QStringLiteral("/fees/students?page=1"), nullptr, tokens.value("receptionist"));
        QVERIFY(first.succeeded());
        // The page is an object with its own "data" for the rows beside "total", so the students
        // are two levels down in the body.
        const Json page = first.body["data"];
        QCOMPARE(page["data"].size(), std::size_t(10));
        // The total counts the whole list, not the page. With 10 to a page, 48 pages hold 480 of
        // the 486 students and page 49 the remaining 6, as checked below.
        QCOMPARE(page["total"], Json(486));
        const Json last = backend.call("GET", QStringLiteral("/fees/students?page=49"), nullptr, tokens.value("receptionist")).body["data"];
        QCOMPARE(last["data"].size(), std::size_t(6));
    }

    void birthdayCard_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("card");
        QTest::newRow("parent") << "parent" << true;
        QTest::newRow("teacher") << "teacher" << false;
        QTest::newRow("accountant") << "accountant" << false;
    }
    void birthdayCard()
    {
        QFETCH(QString, role);
        QFETCH(bool, card);
        // Kept as a local because data points into it until the end of the test.
        const Json today = backend.call("GET", QStringLiteral("/birthdays/today-card"), nullptr, tokens.value(role)).body;
        const Json *data = json::find(today, "data");
        // The pointer is tested first, so a reply without "data" counts as no card. When a card is
        // expected, the test gets past this line only with an object, so reading from data below
        // is valid.
        QCOMPARE(data && data->is_object(), card);
        if (card)
            QCOMPARE(json::text(json::find(*data, "student_name")), QStringLiteral("Ananya Sharma"));
    }
};

QB_TEST_MAIN(TestSampleBackendDashboards)
#include "test_sample_backend_dashboards.moc"
