// The sample backend's analytics figures over HTTP, as the analytics tabs read them: a year of
// fee months ending with this one, the latest salary months, a fee row for every class, the
// payment modes and the roles summing up their totals, twelve defaulters, the attendance and
// results of the classes that have them; and who may read which figures. (That they agree with
// the rest of the school: test_sample_backend_demo_figures.)
#include "core/json.h"
#include "support/environment.h"
#include "support/sample_backend_client.h"

#include <QDate>
#include <QLocale>

using qb::Json;
namespace json = qb::json;
using qb::test::BackendReply;
using qb::test::SampleBackendClient;

// Starts one sample backend for the whole class, signs five demo accounts in once and then sends
// only GET requests, so no test changes what another reads. The access test looks at the status
// alone, for one role and path in each row. The figures test reads the replies as admin and checks
// that their parts agree with each other and with the overview. Both depend on initTestCase, which
// Qt Test runs first.
class TestSampleBackendAnalytics : public QObject
{
    Q_OBJECT

    SampleBackendClient backend;
    // Keyed by the role names handed to signInDemo; the "who" column and figures() look a token up
    // by the same spelling.
    QMap<QString, QString> tokens;

    // A status other than 200 gives a null value, so a refusal shows up in the caller's checks on
    // the figures and not here.
    Json figures(const char *path, const char *who = "admin")
    {
        const BackendReply reply = backend.call("GET", QString::fromLatin1(path), nullptr, tokens.value(QString::fromLatin1(who)));
        return reply.status == 200 ? reply.data() : Json();
    }

private slots:
    void initTestCase()
    {
        QString error;
        // A failure in initTestCase makes Qt Test skip the other tests, so they don't run against
        // a backend that never started.
        QVERIFY2(backend.start({}, &error), qPrintable(error));
        QString refused;
        QVERIFY2(backend.signInDemo({"admin", "teacher", "parent", "accountant", "front office"}, tokens, &refused), qPrintable(refused));
    }

    void whoMayRead_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        // Three paths by five roles give fifteen rows here; the two paths below add six and the
        // request without a token one, 22 in all.
        for (const char *path : {"/analytics/overview", "/analytics/fees", "/analytics/payroll"}) {
            for (const char *who : {"admin", "accountant", "front office"})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(who, path))) << who << path << 200;
            for (const char *who : {"teacher", "parent"})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(who, path))) << who << path << 403;
        }
        // They name students: the staff read them, not the parents.
        for (const char *path : {"/analytics/attendance", "/analytics/academic"}) {
            for (const char *who : {"admin", "teacher"})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(who, path))) << who << path << 200;
            QTest::newRow(qPrintable(QStringLiteral("parent %1").arg(path))) << "parent" << path << 403;
        }
        // 401 is for a caller who is not signed in; 403 above is for one who is, but may not read
        // the figures.
        QTest::newRow("no token") << "" << "/analytics/attendance" << 401;
    }
    void whoMayRead()
    {
        QFETCH(QString, who);
        QFETCH(QString, path);
        QFETCH(int, status);
        QCOMPARE(backend.call("GET", path, nullptr, tokens.value(who)).status, status);
    }

    void aYearOfFigures()
    {
        const QDate today = QDate::currentDate();
        // The C locale keeps the month name English whatever the machine's language, as in "March
        // 2025".
        const QString thisMonth = QLocale::c().monthName(today.month()) + QLatin1Char(' ') + QString::number(today.year());
        const auto sum = [](const Json &rows, const char *key) {
            double total = 0;
            // A row whose value can't be read as a number adds 0 to the sum and does not fail by
            // itself.
            for (const Json &row : rows)
                total += json::number(json::find(row, key)).value_or(0);
            return total;
        };

        const Json fees = figures("/analytics/fees");
        // The size is checked before back() is used: QCOMPARE leaves the test when it fails, so an
        // empty list never gets that far.
        QCOMPARE(int(fees["monthly_trend"].size()), 12);
        QCOMPARE(json::text(json::find(fees["monthly_trend"].back(), "month")), thisMonth);
        QCOMPARE(json::number(json::find(fees, "collected_this_month")), json::number(json::find(fees["monthly_trend"].back(), "total")));
        QCOMPARE(int(fees["class_wise"].size()), 10);
        // At most, not equal: the months may hold money that no class row shows.
        QVERIFY(sum(fees["class_wise"], "total") <= sum(fees["monthly_trend"], "total"));
        QVERIFY(fees["payment_modes"].contains("UPI") && fees["payment_modes"].contains("CASH"));
        QCOMPARE(int(fees["defaulters"].size()), 12);
        // Largest due first, with ties allowed: 500, 500, 300 passes and 300, 500 fails.
        for (std::size_t i = 1; i < fees["defaulters"].size(); ++i)
            QVERIFY(fees["defaulters"][i - 1]["due"].get<double>() >= fees["defaulters"][i]["due"].get<double>());

        const Json payroll = figures("/analytics/payroll");
        QVERIFY(!payroll["monthly_trend"].empty() && payroll["monthly_trend"].size() <= 12);
        QCOMPARE(json::number(json::find(payroll, "this_month")), json::number(json::find(payroll["monthly_trend"].back(), "total")));
        QCOMPARE(json::number(json::find(payroll, "last_month")),
                 json::number(json::find(payroll["monthly_trend"][payroll["monthly_trend"].size() - 2], "total")));
        QVERIFY(payroll["role_wise"].size() > 1);
        // A missing this_month becomes -1, so it can't match a sum that came to 0 because the
        // totals were missing too.
        QCOMPARE(sum(payroll["role_wise"], "total"), json::number(json::find(payroll, "this_month")).value_or(-1));
        QCOMPARE(json::number(json::find(figures("/analytics/overview"), "payroll_expense")), json::number(json::find(payroll, "this_month")));

        const Json academic = figures("/analytics/academic");
        QVERIFY(!academic["top_students"].empty() && academic["top_students"].size() <= 12);
        QVERIFY(!academic["class_averages"].empty());
        QVERIFY(!academic["subject_performance"].empty());
        // QCOMPARE compares doubles with a small relative tolerance, so 66.67 + 33.33 passes
        // despite binary rounding, while rates rounded to 66.7 and 33.4 would fail.
        QCOMPARE(academic["pass_rate"].get<double>() + academic["fail_rate"].get<double>(), 100.0);

        const Json attendance = figures("/analytics/attendance");
        const Json &today_ = attendance["today"];
        // At most, since a student may be in none of the three: 40 present, 3 absent and 1 late
        // out of 49 passes.
        QVERIFY(today_["present"].get<int>() + today_["absent"].get<int>() + today_["late"].get<int>() <= today_["total"].get<int>());
        QCOMPARE(today_["total"], figures("/analytics/overview")["total_students"]);
        QCOMPARE(json::text(json::find(attendance["monthly_trend"].back(), "month")), thisMonth);
        QVERIFY(!attendance["class_wise"].empty());
    }
};

// The class has Q_OBJECT and is declared in a .cpp file, so the moc output has to be included
// after it.
QB_TEST_MAIN(TestSampleBackendAnalytics)
#include "test_sample_backend_analytics.moc"
