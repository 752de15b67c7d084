// The sample backend's front-office registers over HTTP: page objects with records dated
// today (in local time and in UTC), earlier and later; creating, changing the status and the
// visitors' check-out as the office executive; who reads the registers; and the refusals.
#include "core/json.h"
#include "support/sample_backend_client.h"

#include <QDate>
#include <QtTest>

using qb::Json;
using qb::ss;
namespace json = qb::json;
using qb::test::BackendReply;
using qb::test::SampleBackendClient;

// One backend serves the whole run, so records created or changed by one test stay for the next.
// Tests that count therefore compare a state before with one after, or use lower bounds, and do
// not expect fixed totals.
class SampleBackendFrontOfficeTest : public QObject
{
    Q_OBJECT

    SampleBackendClient m_backend;
    // Tokens of the two accounts most tests need: the front desk, which may work with the
    // registers, and a parent, who is refused.
    QString m_office, m_parent;
    QMap<QString, QString> m_tokens; // the demo accounts by their word

private slots:
    // Signs in two accounts by their login and then a set of demo accounts by their word for the
    // table of roles. QtTest skips the other slots if this fails.
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_backend.start({}, &error), qPrintable(error));
        m_office = m_backend.signIn(QStringLiteral("frontdesk@greenfield.example"), QStringLiteral("Desk@123"));
        m_parent = m_backend.signIn(QStringLiteral("rajesh.sharma@greenfield.example"), QStringLiteral("Parent@123"));
        QVERIFY(!m_office.isEmpty() && !m_parent.isEmpty());
        QString refused;
        QVERIFY2(m_backend.signInDemo({"parent", "teacher", "librarian", "admin", "receptionist", "front office"}, m_tokens, &refused),
                 qPrintable(refused));
    }

    // The registers name visitors, families and pupils with their phones: the office roles read
    // them (each list, each record, the missing documents and the day's figures); a parent and
    // the staff of other desks are refused with the usual failure.
    void registersAreTheOfficesToRead_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("who");
        QTest::addColumn<bool>("reads");
        // Seven registers give a list and a first record each, 14 paths; with the missing
        // documents and the dashboard that makes 16. Six roles on each path give 96 rows.
        QStringList paths;
        for (const char *reg : {"visitors", "appointments", "enquiries", "complaints", "couriers", "documents", "student-requests"})
            paths << QStringLiteral("/office/%1").arg(QLatin1String(reg)) << QStringLiteral("/office/%1/1").arg(QLatin1String(reg));
        paths << QStringLiteral("/office/documents/missing") << QStringLiteral("/office/dashboard");
        for (const QString &path : std::as_const(paths))
            for (const char *who : {"parent", "teacher", "librarian", "admin", "receptionist", "front office"}) {
                // The view compares the characters; comparing the bare pointers would not tell
                // whether the words are equal.
                const bool office = QByteArrayView(who) == "admin" || QByteArrayView(who) == "receptionist"
                                    || QByteArrayView(who) == "front office";
                // Path and role together make the row name unique, so a failure tells at once who
                // was let in or refused where.
                QTest::newRow(qPrintable(path + QStringLiteral(", ") + QLatin1String(who))) << path << QString::fromLatin1(who) << office;
            }
    }
    void registersAreTheOfficesToRead()
    {
        QFETCH(QString, path);
        QFETCH(QString, who);
        QFETCH(bool, reads);
        const BackendReply r = m_backend.call("GET", path, nullptr, m_tokens.value(who));
        if (reads) {
            QVERIFY2(r.succeeded(), qPrintable(r.message()));
            // The lists are objects as well, because a register answers a page with its rows
            // inside and not a bare array.
            QVERIFY(r.data().is_object());
            return;
        }
        QCOMPARE(r.status, 403);
        // Compares the whole body, so a refusal that also carried something from a register would
        // fail here.
        QCOMPARE(r.body, (Json{{"success", false}, {"message", "This action is unauthorized."}}));
    }

    // Each register answers a page object and holds records of today (local and UTC text),
    // of earlier days and of later ones.
    void seededPages_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("key");
        // The second value is the field whose date places a record before, on or after today. It
        // differs from register to register.
        QTest::newRow("visitors") << "/office/visitors" << "check_in";
        QTest::newRow("appointments") << "/office/appointments" << "appointment_date";
        QTest::newRow("enquiries") << "/office/enquiries" << "follow_up_date";
    }
    // Sorts the rows of a register by their date and checks that the seed covers the cases the
    // office screens have to tell apart.
    void seededPages()
    {
        QFETCH(QString, path);
        QFETCH(QString, key);
        const BackendReply r = m_backend.call("GET", path, nullptr, m_office);
        QVERIFY2(r.succeeded(), qPrintable(r.message()));
        const Json page = r.data();
        QVERIFY(page.is_object());
        // With no page size asked for, the seeded records fit on one page, so the counting below
        // sees the complete register.
        QCOMPARE(json::text(json::find(page, "current_page")), QStringLiteral("1"));
        QCOMPARE(json::text(json::find(page, "last_page")), QStringLiteral("1"));
        // The local day in the form yyyy-MM-dd, the same form as the start of the stamps.
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        int local = 0, utc = 0, earlier = 0, later = 0;
        for (const Json &row : page["data"]) {
            const QString text = json::text(json::find(row, ss(key)));
            // A record may have no date, for instance an enquiry without a follow-up. Its empty
            // text would sort before today and be counted as earlier.
            if (text.isEmpty())
                continue;
            // The first ten characters are the date: "2026-12-17T09:00:00.000" gives "2026-12-17".
            // In this form the order of the text is the order of the days, so plain comparison is
            // enough.
            const QString day = text.left(10);
            // A true condition adds 1. A trailing Z marks a UTC stamp, which is counted whatever
            // its day, because around midnight the UTC day can differ from the local one.
            utc += text.endsWith(QLatin1Char('Z'));
            // Needs today's date and no Z, so a UTC stamp cannot stand in for the local record.
            local += day == today && !text.endsWith(QLatin1Char('Z'));
            earlier += day < today;
            later += day > today;
        }
        QVERIFY(local >= 1);
        QVERIFY(utc >= 1);
        QVERIFY(earlier >= 1);
        // Visitors are left out because their field is the time of arrival, while appointments and
        // follow-ups can be planned ahead.
        if (path != QLatin1String("/office/visitors"))
            QVERIFY(later >= 1);
    }

    // A full second page of three and at least three pages mean that the register holds seven
    // visitors or more: two full pages and one more record.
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
        // Only the name and the purpose are filled. The other texts are sent empty, which the
        // server has to accept.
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
        // The stamp must come back exactly as sent, so the server may not put its own clock time
        // in its place.
        QCOMPARE(out.text("check_out"), QStringLiteral("2026-12-17T09:30:00.000"));
        // The second attempt carries another time, ten minutes later, and is still refused, so the
        // first check-out stands.
        const BackendReply again = m_backend.call("PUT", path, Json{{"check_out", "2026-12-17T09:40:00.000"}}, m_office);
        QCOMPARE(again.status, 422);
        QCOMPARE(again.message(), QStringLiteral("Visitor has already checked out."));
    }

    // Creating and changing the status; a new record starts with the register's first status.
    void createAndStatus_data()
    {
        // Each row gives a small body the register accepts, the status a new record must start
        // with, and a status it may then be changed to. None of the bodies names a status, so the
        // first one is the server's choice.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("next");
        QTest::newRow("appointment") << "/office/appointments"
                                     << R"({"name":"A","purpose":"P","appointment_date":"2026-12-18T10:00:00.000"})" << "pending"
                                     << "approved";
        // The mobile is required but its length is not checked, and a null follow-up date is
        // accepted.
        QTest::newRow("enquiry") << "/office/enquiries" << R"({"parent_name":"B","mobile":"98","follow_up_date":null})" << "new"
                                 << "contacted";
        QTest::newRow("complaint") << "/office/complaints" << R"({"title":"T","category":"fee","priority":"high"})" << "new"
                                   << "in_progress";
        QTest::newRow("courier") << "/office/couriers" << R"({"company":"C","recipient":"R","direction":"outgoing"})" << "pending"
                                 << "delivered";
        // A new document starts as "missing", unlike the other registers, which start with "new"
        // or "pending".
        QTest::newRow("document") << "/office/documents" << R"({"student_name":"S","document_type":"TC"})" << "missing"
                                  << "verified";
        QTest::newRow("student request") << "/office/student-requests" << R"({"student_name":"S","type":"tc"})" << "pending"
                                         << "processing";
    }
    void createAndStatus()
    {
        QFETCH(QString, path);
        QFETCH(QString, body);
        QFETCH(QString, first);
        QFETCH(QString, next);
        // The parsed result is dereferenced without a check, so a body in the table has to be
        // valid JSON.
        const BackendReply created = m_backend.call("POST", path, *qb::parseJson(body.toUtf8()), m_office);
        QCOMPARE(created.status, 201);
        QCOMPARE(created.text("status"), first);
        // Sends nothing but the status, so an update must accept a part of the record.
        const BackendReply changed =
            m_backend.call("PUT", path + QLatin1Char('/') + created.text("id"), Json{{"status", ss(next)}}, m_office);
        QVERIFY2(changed.succeeded(), qPrintable(changed.message()));
        QCOMPARE(changed.text("status"), next);
    }

    // The flag chooses between the parent's token and the front desk's. Rows without a body to
    // send hold "null", which parses to a JSON null.
    void refusals_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("asParent");
        QTest::addColumn<int>("status");
        // A name of blanks counts as no name, while the purpose is good, so the name alone causes
        // the refusal.
        QTest::newRow("visitor without a name") << QByteArray("POST") << "/office/visitors" << R"({"name":"  ","purpose":"x"})" << false << 422;
        QTest::newRow("enquiry without a mobile") << QByteArray("POST") << "/office/enquiries" << R"({"parent_name":"x"})" << false << 422;
        QTest::newRow("unknown appointment status") << QByteArray("PUT") << "/office/appointments/4" << R"({"status":"maybe"})" << false << 422;
        // The body is complete, so the 403 comes from the role and not from the input.
        QTest::newRow("a parent cannot log visitors") << QByteArray("POST") << "/office/visitors" << R"({"name":"x","purpose":"y"})" << true << 403;
        QTest::newRow("unknown visitor") << QByteArray("PUT") << "/office/visitors/9999/checkout" << R"({})" << false << 404;
        // The record exists but the register offers no deletion, hence 405 and not 404.
        QTest::newRow("no deleting") << QByteArray("DELETE") << "/office/enquiries/1" << "null" << false << 405;
        QTest::newRow("complaint without a title") << QByteArray("POST") << "/office/complaints" << R"({"title":" "})" << false << 422;
        QTest::newRow("unknown priority") << QByteArray("POST") << "/office/complaints" << R"({"title":"x","priority":"urgent"})" << false << 422;
        QTest::newRow("courier without a recipient") << QByteArray("POST") << "/office/couriers" << R"({"company":"x"})" << false << 422;
        QTest::newRow("unknown direction") << QByteArray("POST") << "/office/couriers" << R"({"company":"x","recipient":"y","direction":"sideways"})" << false << 422;
        // The flag has to be a JSON boolean; the number 1 is not taken for true.
        QTest::newRow("verified as a number") << QByteArray("PUT") << "/office/documents/2" << R"({"verified":1})" << false << 422;
        QTest::newRow("unknown request status") << QByteArray("PUT") << "/office/student-requests/1" << R"({"status":"lost"})" << false << 422;
        QTest::newRow("a parent cannot read the missing documents") << QByteArray("GET") << "/office/documents/missing" << "null" << true << 403;
        QTest::newRow("a parent cannot read the dashboard") << QByteArray("GET") << "/office/dashboard" << "null" << true << 403;
    }

    // The missing list holds the documents not verified yet (neither the flag true nor the
    // status "verified"); verifying one takes it off the list.
    void missingDocuments()
    {
        // The ids listed; "!" marks one listed although verified.
        const auto missingIds = [this] {
            QStringList ids;
            // The large page size keeps the list on one page. With a smaller one, removing a
            // document could pull another up from the next page, and the sizes compared below
            // would not change.
            const BackendReply r = m_backend.call("GET", QStringLiteral("/office/documents/missing?per_page=100"), nullptr, m_office);
            const Json page = r.data();
            for (const Json &row : page["data"]) {
                const Json *flag = json::find(row, "verified");
                // The type is tested before the value is read, because reading a number as a
                // boolean would throw. A flag of 1 therefore does not count, and the status
                // decides.
                const bool verified = (flag && flag->is_boolean() && flag->get<bool>())
                    || json::text(json::find(row, "status")).toLower() == QLatin1String("verified");
                // A listed document that is verified would appear as "!3" in place of "3", so a
                // single search for the mark covers the whole list.
                ids << (verified ? QStringLiteral("!") : QString()) + json::text(json::find(row, "id"));
            }
            return ids;
        };
        // Taken as the starting point because earlier tests may have added documents; the sizes
        // are compared with each other and not with a fixed number.
        const QStringList before = missingIds();
        QVERIFY(before.contains(QStringLiteral("3")));
        QVERIFY(before.contains(QStringLiteral("6"))); // "verified": 1 is not verified
        QVERIFY(!before.contains(QStringLiteral("1")));
        QVERIFY(!before.contains(QStringLiteral("5")));
        QVERIFY(!before.join(QLatin1Char(',')).contains(QLatin1Char('!')));
        // Sets both marks of a verified document, the status and the flag.
        const BackendReply verified =
            m_backend.call("PUT", QStringLiteral("/office/documents/3"), Json{{"status", "verified"}, {"verified", true}}, m_office);
        QVERIFY2(verified.succeeded(), qPrintable(verified.message()));
        const QStringList after = missingIds();
        QVERIFY(!after.contains(QStringLiteral("3")));
        // Exactly one entry fewer, so verifying one document must not take others off the list.
        QCOMPARE(after.size(), before.size() - 1);
    }

    // The dashboard counts the lists as the app does; with the failing setting it answers 500.
    void dashboard()
    {
        const BackendReply r = m_backend.call("GET", QStringLiteral("/office/dashboard"), nullptr, m_office);
        QVERIFY2(r.succeeded(), qPrintable(r.message()));
        const Json summary = r.data();
        QStringList keys;
        // Collects the names in the order the reply gives them, and the comparison below is of
        // ordered lists. A reordered, missing or additional figure fails the test.
        for (const auto &[key, value] : summary.items()) {
            keys << QString::fromStdString(key);
            QVERIFY(value.is_number_integer());
        }
        QCOMPARE(keys, (QStringList{"new_enquiries", "followup_today", "visitors_today", "appointments_today", "pending_requests",
                                    "open_complaints", "missing_docs", "pending_couriers"}));
        // Counts the rows of a list as a client would see them, asking for up to 100 so that one
        // page holds them.
        const auto total = [this](const QString &path) {
            return m_backend.call("GET", path + QStringLiteral("?per_page=100"), nullptr, m_office).data()["data"].size();
        };
        // The figure is compared with the list it stands for, so the test still holds after other
        // tests have added or verified documents.
        QCOMPARE(summary["missing_docs"].get<qint64>(), qint64(total(QStringLiteral("/office/documents/missing"))));
        QVERIFY(summary["open_complaints"].get<qint64>() >= 3);
        QVERIFY(summary["followup_today"].get<qint64>() >= 1);

        // Has to be set before the second backend starts, as the setting is meant for that one;
        // the shared backend is already running without it.
        qputenv("QUILLBURY_SAMPLE_OFFICE_DASHBOARD", "fail");
        SampleBackendClient failing;
        QString error;
        const bool started = failing.start({}, &error);
        // Removed before the result of the start is checked. A failing check leaves the function
        // at once, and the variable would otherwise stay set for a backend started later.
        qunsetenv("QUILLBURY_SAMPLE_OFFICE_DASHBOARD");
        QVERIFY2(started, qPrintable(error));
        // The second backend needs a sign-in of its own; the tokens held by the class were issued
        // by the shared one.
        const QString token = failing.signIn(QStringLiteral("frontdesk@greenfield.example"), QStringLiteral("Desk@123"));
        const BackendReply down = failing.call("GET", QStringLiteral("/office/dashboard"), nullptr, token);
        QCOMPARE(down.status, 500);
        QVERIFY(!down.succeeded());
        // The setting breaks the dashboard alone: a register on the same backend still answers.
        QVERIFY(failing.call("GET", QStringLiteral("/office/complaints"), nullptr, token).succeeded());
    }
    // QtTest finds the data function by its name, so it may stand further up, apart from this one.
    void refusals()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QString, body);
        QFETCH(bool, asParent);
        QFETCH(int, status);
        // The method, the path and the body come from the row as they are, and one call covers
        // both accounts.
        const BackendReply r = m_backend.call(method, path, *qb::parseJson(body.toUtf8()), asParent ? m_parent : m_office);
        QCOMPARE(r.status, status);
        QVERIFY(!r.succeeded());
    }
};

// No window system is needed, as the tests talk to the backend over HTTP. The moc output has to
// follow the class, which is defined in this source file.
QTEST_GUILESS_MAIN(SampleBackendFrontOfficeTest)
#include "test_sample_backend_front_office.moc"
