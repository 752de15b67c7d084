// The sample backend's analytics figures over HTTP, as the analytics tabs read them: a year of
// fee and payroll months ending with this one, a row for every class, three payment modes, the
// salaries of more than eight roles with the hostel staff among them, more than ten defaulters
// and top students; and who may read which figures.
#include "core/json.h"
#include "support/environment.h"
#include "support/sample_backend_client.h"

#include <QDate>
#include <QLocale>

using qb::Json;
namespace json = qb::json;
using qb::test::BackendReply;
using qb::test::SampleBackendClient;

class TestSampleBackendAnalytics : public QObject
{
    Q_OBJECT

    SampleBackendClient backend;
    QMap<QString, QString> tokens;

    Json figures(const char *path, const char *who = "admin")
    {
        const BackendReply reply = backend.call("GET", QString::fromLatin1(path), nullptr, tokens.value(QString::fromLatin1(who)));
        return reply.status == 200 ? reply.data() : Json();
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(backend.start({}, &error), qPrintable(error));
        QString refused;
        QVERIFY2(backend.signInDemo({"admin", "teacher", "parent", "accountant", "front office"}, tokens, &refused), qPrintable(refused));
    }

    void whoMayRead_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        for (const char *path : {"/analytics/overview", "/analytics/fees", "/analytics/payroll"}) {
            for (const char *who : {"admin", "accountant", "front office"})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(who, path))) << who << path << 200;
            for (const char *who : {"teacher", "parent"})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(who, path))) << who << path << 403;
        }
        for (const char *path : {"/analytics/attendance", "/analytics/academic"})
            for (const char *who : {"admin", "teacher", "parent"})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(who, path))) << who << path << 200;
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
        const QString thisMonth = QLocale::c().monthName(today.month()) + QLatin1Char(' ') + QString::number(today.year());
        for (const char *path : {"/analytics/fees", "/analytics/attendance", "/analytics/payroll"}) {
            const Json trend = figures(path)["monthly_trend"];
            QCOMPARE(int(trend.size()), 12);
            QCOMPARE(json::text(json::find(trend.back(), "month")), thisMonth);
        }
        const Json fees = figures("/analytics/fees");
        QCOMPARE(int(fees["class_wise"].size()), 10);
        QCOMPARE(int(fees["payment_modes"].size()), 3);
        QVERIFY(fees["defaulters"].size() > 10);
        QCOMPARE(json::number(json::find(fees, "collected_this_month")), json::number(json::find(fees["monthly_trend"].back(), "total")));

        const Json payroll = figures("/analytics/payroll");
        QStringList roles;
        for (const Json &row : payroll["role_wise"])
            roles << json::text(json::find(row, "role"));
        QVERIFY2(roles.size() > 8, qPrintable(roles.join(u',')));
        QVERIFY(roles.contains(QStringLiteral("hostel_staff")));
        QCOMPARE(json::number(json::find(payroll, "this_month")), json::number(json::find(payroll["monthly_trend"].back(), "total")));

        const Json academic = figures("/analytics/academic");
        QVERIFY(academic["top_students"].size() > 10);
        QCOMPARE(int(academic["class_averages"].size()), 10);
        QVERIFY(!academic["subject_performance"].empty());

        const Json attendance = figures("/analytics/attendance");
        const Json &today_ = attendance["today"];
        QCOMPARE(today_["present"].get<int>() + today_["absent"].get<int>(), today_["total"].get<int>());
        QCOMPARE(today_["total"], figures("/analytics/overview")["total_students"]);
    }
};

QB_TEST_MAIN(TestSampleBackendAnalytics)
#include "test_sample_backend_analytics.moc"
