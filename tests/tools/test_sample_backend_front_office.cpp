// The sample backend's front-office registers over HTTP: page objects with records dated
// today (in local time and in UTC), earlier and later; creating, changing the status and the
// visitors' check-out as the office executive; and the refusals.
#include "core/json.h"
#include "support/sample_backend_client.h"

#include <QDate>
#include <QtTest>

using qb::Json;
using qb::ss;
namespace json = qb::json;
using qb::test::BackendReply;
using qb::test::SampleBackendClient;

class SampleBackendFrontOfficeTest : public QObject
{
    Q_OBJECT

    SampleBackendClient m_backend;
    QString m_office, m_parent;

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_backend.start({}, &error), qPrintable(error));
        m_office = m_backend.signIn(QStringLiteral("frontdesk@greenfield.example"), QStringLiteral("Desk@123"));
        m_parent = m_backend.signIn(QStringLiteral("rajesh.sharma@greenfield.example"), QStringLiteral("Parent@123"));
        QVERIFY(!m_office.isEmpty() && !m_parent.isEmpty());
    }

    // Each register answers a page object and holds records of today (local and UTC text),
    // of earlier days and of later ones.
    void seededPages_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("key");
        QTest::newRow("visitors") << "/office/visitors" << "check_in";
        QTest::newRow("appointments") << "/office/appointments" << "appointment_date";
        QTest::newRow("enquiries") << "/office/enquiries" << "follow_up_date";
    }
    void seededPages()
    {
        QFETCH(QString, path);
        QFETCH(QString, key);
        const BackendReply r = m_backend.call("GET", path, nullptr, m_office);
        QVERIFY2(r.succeeded(), qPrintable(r.message()));
        const Json page = r.data();
        QVERIFY(page.is_object());
        QCOMPARE(json::text(json::find(page, "current_page")), QStringLiteral("1"));
        QCOMPARE(json::text(json::find(page, "last_page")), QStringLiteral("1"));
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        int local = 0, utc = 0, earlier = 0, later = 0;
        for (const Json &row : page["data"]) {
            const QString text = json::text(json::find(row, ss(key)));
            if (text.isEmpty())
                continue;
            const QString day = text.left(10);
            utc += text.endsWith(QLatin1Char('Z'));
            local += day == today && !text.endsWith(QLatin1Char('Z'));
            earlier += day < today;
            later += day > today;
        }
        QVERIFY(local >= 1);
        QVERIFY(utc >= 1);
        QVERIFY(earlier >= 1);
        if (path != QLatin1String("/office/visitors"))
            QVERIFY(later >= 1);
    }

    void morePagesWhenAsked()
    {
        const BackendReply r = m_backend.call("GET", QStringLiteral("/office/visitors?per_page=3&page=2"), nullptr, m_office);
        QVERIFY(r.succeeded());
        QCOMPARE(json::text(json::find(r.data(), "current_page")), QStringLiteral("2"));
        QVERIFY(json::find(r.data(), "last_page")->get<int>() >= 3);
        QCOMPARE(r.data()["data"].size(), size_t(3));
    }

    // A visitor is logged, checked out once (the sent stamp is kept), and refused a second time.
    void visitorCheckOut()
    {
        const BackendReply created = m_backend.call(
            "POST", QStringLiteral("/office/visitors"),
            Json{{"name", "Test Visitor"}, {"mobile", ""}, {"purpose", "Delivery"}, {"person_to_meet", ""}, {"department", ""},
                 {"check_in", "2026-12-17T09:00:00.000"}},
            m_office);
        QCOMPARE(created.status, 201);
        const QString id = created.text("id");
        const QString path = QStringLiteral("/office/visitors/") + id + QStringLiteral("/checkout");
        const BackendReply out = m_backend.call("PUT", path, Json{{"check_out", "2026-12-17T09:30:00.000"}}, m_office);
        QVERIFY2(out.succeeded(), qPrintable(out.message()));
        QCOMPARE(out.text("check_out"), QStringLiteral("2026-12-17T09:30:00.000"));
        const BackendReply again = m_backend.call("PUT", path, Json{{"check_out", "2026-12-17T09:40:00.000"}}, m_office);
        QCOMPARE(again.status, 422);
        QCOMPARE(again.message(), QStringLiteral("Visitor has already checked out."));
    }

    // Creating and changing the status; a new record starts with the register's first status.
    void createAndStatus_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("next");
        QTest::newRow("appointment") << "/office/appointments"
                                     << R"({"name":"A","purpose":"P","appointment_date":"2026-12-18T10:00:00.000"})" << "pending"
                                     << "approved";
        QTest::newRow("enquiry") << "/office/enquiries" << R"({"parent_name":"B","mobile":"98","follow_up_date":null})" << "new"
                                 << "contacted";
    }
    void createAndStatus()
    {
        QFETCH(QString, path);
        QFETCH(QString, body);
        QFETCH(QString, first);
        QFETCH(QString, next);
        const BackendReply created = m_backend.call("POST", path, *qb::parseJson(body.toUtf8()), m_office);
        QCOMPARE(created.status, 201);
        QCOMPARE(created.text("status"), first);
        const BackendReply changed =
            m_backend.call("PUT", path + QLatin1Char('/') + created.text("id"), Json{{"status", ss(next)}}, m_office);
        QVERIFY2(changed.succeeded(), qPrintable(changed.message()));
        QCOMPARE(changed.text("status"), next);
    }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("asParent");
        QTest::addColumn<int>("status");
        QTest::newRow("visitor without a name") << QByteArray("POST") << "/office/visitors" << R"({"name":"  ","purpose":"x"})" << false << 422;
        QTest::newRow("enquiry without a mobile") << QByteArray("POST") << "/office/enquiries" << R"({"parent_name":"x"})" << false << 422;
        QTest::newRow("unknown appointment status") << QByteArray("PUT") << "/office/appointments/4" << R"({"status":"maybe"})" << false << 422;
        QTest::newRow("a parent cannot log visitors") << QByteArray("POST") << "/office/visitors" << R"({"name":"x","purpose":"y"})" << true << 403;
        QTest::newRow("unknown visitor") << QByteArray("PUT") << "/office/visitors/9999/checkout" << R"({})" << false << 404;
        QTest::newRow("no deleting") << QByteArray("DELETE") << "/office/enquiries/1" << "null" << false << 405;
    }
    void refusals()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QString, body);
        QFETCH(bool, asParent);
        QFETCH(int, status);
        const BackendReply r = m_backend.call(method, path, *qb::parseJson(body.toUtf8()), asParent ? m_parent : m_office);
        QCOMPARE(r.status, status);
        QVERIFY(!r.succeeded());
    }
};

QTEST_GUILESS_MAIN(SampleBackendFrontOfficeTest)
#include "test_sample_backend_front_office.moc"
