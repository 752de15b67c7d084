// The sample backend's three reports over HTTP, as the report centre asks for them: the query
// rules (class and month, refused values), the figures counted from the records (each class's
// students, their attendance marks, the overdue fee rows of several classes and of a student of
// no class yet, and the students of no class in the strength) and who may read them.
#include "core/json.h"
#include "support/environment.h"
#include "support/sample_backend_client.h"

#include <QDate>
#include <QLocale>

using qb::Json;
namespace json = qb::json;
using qb::test::BackendReply;
using qb::test::SampleBackendClient;

class TestSampleBackendReports : public QObject
{
    Q_OBJECT

    SampleBackendClient backend;
    QString admin;
    QString parent;
    QMap<QString, QString> tokens; // the other demo accounts, by their word

    BackendReply get(const QString &pathAndQuery, const QString &token)
    {
        return backend.call("GET", pathAndQuery, nullptr, token);
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(backend.start({}, &error), qPrintable(error));
        admin = backend.signIn(QStringLiteral("admin@greenfield.example"), QStringLiteral("Admin@123"));
        parent = backend.signIn(QStringLiteral("rajesh.sharma@greenfield.example"), QStringLiteral("Parent@123"));
        QVERIFY(!admin.isEmpty() && !parent.isEmpty());
        QString refused;
        QVERIFY2(backend.signInDemo({"admin", "parent", "teacher", "accountant", "librarian"}, tokens, &refused), qPrintable(refused));
    }

    // The strength counts every student of the school: each class's, and those of no class yet
    // in a row of their own, so the total is the school's number of students and the rows add up
    // to it, as the report's table and its total show them.
    void strength()
    {
        const BackendReply all = get(QStringLiteral("/reports/student-strength?month=all"), admin);
        QVERIFY(all.succeeded());
        const Json classes = all.data()["classes"];
        QCOMPARE(int(classes.size()), 11);
        qint64 sum = 0;
        for (const Json &row : classes) {
            const qint64 total = json::wholeNumber(json::find(row, "total")).value_or(-1);
            QCOMPARE(total, *json::wholeNumber(json::find(row, "male")) + *json::wholeNumber(json::find(row, "female"))
                                + *json::wholeNumber(json::find(row, "other")));
            sum += total;
        }
        const qint64 students = json::wholeNumber(json::find(get(QStringLiteral("/admin/dashboard-stats"), admin).data(), "student_count"))
                                    .value_or(-1);
        QCOMPARE(students, 486);
        QCOMPARE(json::wholeNumber(json::find(all.data(), "total")).value_or(-1), students);
        QCOMPARE(sum, students);
        QCOMPARE(json::text(json::find(classes[0], "class_name")), QStringLiteral("Class 1 - A"));
        // The seeded student of no class yet.
        const Json &unplaced = classes[10];
        QVERIFY(json::find(unplaced, "class_id") && json::find(unplaced, "class_id")->is_null());
        QCOMPARE(json::text(json::find(unplaced, "class_name")), QStringLiteral("No class yet"));
        QCOMPARE(json::text(json::find(unplaced, "total")), QStringLiteral("1"));

        // One class: its row alone, and its total.
        const BackendReply one = get(QStringLiteral("/reports/student-strength?class_id=5&month=3"), admin);
        QCOMPARE(int(one.data()["classes"].size()), 1);
        QCOMPARE(json::text(json::find(one.data()["classes"][0], "class_name")), QStringLiteral("Class 5 - A"));
        QCOMPARE(json::text(json::find(one.data(), "total")), json::text(json::find(one.data()["classes"][0], "total")));
        // Without any query: the whole school.
        QCOMPARE(int(get(QStringLiteral("/reports/student-strength"), admin).data()["classes"].size()), 11);
    }

    // Every student of the class, with the marks of the month asked for (a year holds them all).
    void attendance()
    {
        const int month = QDate::currentDate().month();
        const BackendReply now = get(QStringLiteral("/reports/attendance?class_id=5&month=%1").arg(month), admin);
        QVERIFY(now.succeeded());
        QCOMPARE(now.text("class_name"), QStringLiteral("Class 5 - A"));
        QVERIFY(now.text("month").startsWith(QLocale::c().standaloneMonthName(month)));
        const Json students = now.data()["students"];
        const Json klass = get(QStringLiteral("/reports/student-strength?class_id=5"), admin).data()["classes"][0];
        QCOMPARE(qint64(students.size()), *json::wholeNumber(json::find(klass, "total")));
        qint64 marked = 0;
        for (const Json &row : students) {
            const qint64 present = *json::wholeNumber(json::find(row, "present_count"));
            const qint64 days = present + *json::wholeNumber(json::find(row, "absent_count")) + *json::wholeNumber(json::find(row, "late_count"));
            QCOMPARE(json::find(row, "percentage")->get<double>(), days ? std::round(1000.0 * double(present) / double(days)) / 10.0 : 0.0);
            marked += days;
        }
        QVERIFY(marked > 0);

        const BackendReply year = get(QStringLiteral("/reports/attendance?class_id=5&month=all"), admin);
        QVERIFY(year.text("month").startsWith(QStringLiteral("Full year ")));
        QCOMPARE(year.data()["students"].size(), students.size());
        for (std::size_t i = 0; i < students.size(); ++i)
            QVERIFY(*json::wholeNumber(json::find(year.data()["students"][i], "present_count"))
                    >= *json::wholeNumber(json::find(students[i], "present_count")));
    }

    void refused_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("field");
        QTest::newRow("attendance without a class") << "/reports/attendance?month=3" << 422 << "class_id";
        QTest::newRow("attendance for all classes") << "/reports/attendance?class_id=all&month=3" << 422 << "class_id";
        QTest::newRow("attendance without a month") << "/reports/attendance?class_id=1" << 422 << "month";
        QTest::newRow("a month 13") << "/reports/student-strength?month=13" << 422 << "month";
        QTest::newRow("a class of no school") << "/reports/fee-defaulters?class_id=999" << 422 << "class_id";
        QTest::newRow("a class that is no number") << "/reports/student-strength?class_id=5%20or%201" << 422 << "class_id";
    }
    void refused()
    {
        QFETCH(QString, query);
        QFETCH(int, status);
        QFETCH(QString, field);
        const BackendReply reply = get(query, admin);
        QCOMPARE(reply.status, status);
        QVERIFY(!reply.fieldError(field.toStdString()).isEmpty());
    }

    // One class's fee rows come with the rows whose class is not recorded; a month keeps the
    // rows due by then.
    void feeDefaulters()
    {
        const Json all = get(QStringLiteral("/reports/fee-defaulters"), admin).data();
        QVERIFY(all.is_array());
        QSet<QString> classes;
        int loose = 0;
        for (const Json &row : all) {
            const Json *id = json::find(row, "class_id");
            if (json::isNone(id))
                ++loose;
            else
                classes.insert(json::text(id));
        }
        QVERIFY(classes.size() >= 4);
        QVERIFY(loose >= 1);

        const Json one = get(QStringLiteral("/reports/fee-defaulters?class_id=5"), admin).data();
        int ofClass = 0;
        for (const Json &row : one) {
            const Json *id = json::find(row, "class_id");
            QVERIFY(json::isNone(id) || json::text(id) == QLatin1String("5"));
            ofClass += !json::isNone(id);
        }
        QVERIFY(ofClass >= 1);
        QCOMPARE(int(one.size()), ofClass + loose);
        // Three months back, fewer fees had fallen due.
        const int earlier = QDate::currentDate().addMonths(-3).month();
        QVERIFY(get(QStringLiteral("/reports/fee-defaulters?month=%1").arg(earlier), admin).data().size() < all.size());
    }

    // The strength is for the staff; the reports naming students (their marks, their dues and
    // their parents' phones) for the report centre's accounts only.
    void readers_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("who");
        QTest::addColumn<int>("status");
        const QString strength = QStringLiteral("/reports/student-strength");
        const QString defaulters = QStringLiteral("/reports/fee-defaulters");
        const QString attendance = QStringLiteral("/reports/attendance?class_id=1&month=3");
        QTest::newRow("strength: parent") << strength << "parent" << 403;
        QTest::newRow("strength: teacher") << strength << "teacher" << 200;
        QTest::newRow("strength: admin") << strength << "admin" << 200;
        QTest::newRow("defaulters: parent") << defaulters << "parent" << 403;
        QTest::newRow("defaulters: teacher") << defaulters << "teacher" << 403;
        QTest::newRow("defaulters: accountant") << defaulters << "accountant" << 403;
        QTest::newRow("defaulters: admin") << defaulters << "admin" << 200;
        QTest::newRow("attendance: parent") << attendance << "parent" << 403;
        QTest::newRow("attendance: librarian") << attendance << "librarian" << 403;
        QTest::newRow("attendance: admin") << attendance << "admin" << 200;
    }
    void readers()
    {
        QFETCH(QString, path);
        QFETCH(QString, who);
        QFETCH(int, status);
        const BackendReply r = get(path, tokens.value(who));
        QCOMPARE(r.status, status);
        QCOMPARE(r.succeeded(), status == 200);
        QCOMPARE(get(path, QString()).status, 401);
    }
};

QB_TEST_MAIN(TestSampleBackendReports)
#include "test_sample_backend_reports.moc"
