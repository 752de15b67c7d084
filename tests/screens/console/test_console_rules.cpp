// The console's rules as tables: the counts of a school, when a school counts as disabled, the
// waiting requests of the badge, the reply shapes of the dashboard and the requests, the
// request card's section, status label and colour, the "—" rows, and the questions' texts.
#include "screens/console/console_rules.h"
#include "services/api_errors.h"
#include "services/super_admin_api.h"

#include <QtTest>

using namespace qb;
using namespace qb::console;
using qb::Json;

namespace {

Json parsed(const char *text)
{
    return Json::parse(text);
}

QStringList namesOf(const JsonList &list, const char *key)
{
    QStringList out;
    for (const Json &item : list)
        out << json::text(json::find(item, key));
    return out;
}

} // namespace

class TestConsoleRules : public QObject
{
    Q_OBJECT

private slots:
    void intValue_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("integer") << R"({"v": 12})" << qint64(12);
        QTest::newRow("text with spaces") << R"({"v": " 12 "})" << qint64(12);
        QTest::newRow("letters") << R"({"v": "abc"})" << qint64(0);
        QTest::newRow("fraction cut") << R"({"v": 3.7})" << qint64(3);
        QTest::newRow("negative fraction cut toward zero") << R"({"v": -3.7})" << qint64(-3);
        QTest::newRow("fraction as text") << R"({"v": "3.7"})" << qint64(0);
        QTest::newRow("missing") << R"({})" << qint64(0);
        QTest::newRow("null") << R"({"v": null})" << qint64(0);
        QTest::newRow("true") << R"({"v": true})" << qint64(0);
    }
    void intValue()
    {
        QFETCH(QString, value);
        QFETCH(qint64, expected);
        const Json record = Json::parse(value.toStdString());
        QCOMPARE(console::intValue(json::find(record, "v")), expected);
    }

    void totals()
    {
        const JsonList schools = {parsed(R"({"admin_count": " 12 ", "student_count": 3.7, "class_count": 9})"),
                                  parsed(R"({"admin_count": "abc", "student_count": "40"})"), parsed(R"({})")};
        const Totals totals = totalsOf(schools);
        QCOMPARE(totals.schools, qint64(3));
        QCOMPARE(totals.admins, qint64(12));
        QCOMPARE(totals.students, qint64(43));
        QCOMPARE(totalsColumns(599), 1);
        QCOMPARE(totalsColumns(600), 3);
    }

    void disabledRule_data()
    {
        QTest::addColumn<QString>("school");
        QTest::addColumn<bool>("disabled");
        QTest::newRow("is_disabled true") << R"({"is_disabled": true})" << true;
        QTest::newRow("disabled true, status active") << R"({"disabled": true, "status": "active"})" << true;
        QTest::newRow("status disabled") << R"({"status": "disabled"})" << true;
        QTest::newRow("status Disabled (capital)") << R"({"status": "Disabled"})" << false;
        QTest::newRow("is_disabled 1 (not true)") << R"({"is_disabled": 1})" << false;
        QTest::newRow("is_disabled text true") << R"({"is_disabled": "true"})" << false;
        QTest::newRow("nothing") << R"({"status": "active", "is_disabled": false})" << false;
    }
    void disabledRule()
    {
        QFETCH(QString, school);
        QFETCH(bool, disabled);
        QCOMPARE(isSchoolDisabled(Json::parse(school.toStdString())), disabled);
    }

    void pendingBadge_data()
    {
        QTest::addColumn<QString>("requests");
        QTest::addColumn<int>("count");
        QTest::newRow("none") << "[]" << 0;
        QTest::newRow("exactly pending") << R"([{"status":"pending"},{"status":"pending"},{"status":"approved"}])" << 2;
        QTest::newRow("capital P, spaces, missing") << R"([{"status":"Pending"},{"status":" pending"},{}])" << 0;
    }
    void pendingBadge()
    {
        QFETCH(QString, requests);
        QFETCH(int, count);
        const Json list = Json::parse(requests.toStdString());
        QCOMPARE(pendingCount(JsonList(list.begin(), list.end())), count);
    }

    void dashboardShape_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("names"); // "error" when the reply is refused
        QTest::newRow("success with data") << R"({"success":true,"data":{"schools":[{"name":"A"},{"name":"B"}]}})"
                                           << QStringList{"A", "B"};
        QTest::newRow("without success, top level") << R"({"schools":[{"name":"C"}]})" << QStringList{"C"};
        QTest::newRow("data lacks schools: top level") << R"({"success":true,"data":{"total":1},"schools":[{"name":"D"}]})"
                                                       << QStringList{"D"};
        QTest::newRow("neither: empty") << R"({"success":true,"data":{"total":0}})" << QStringList{};
        QTest::newRow("success false reads the body") << R"({"success":false,"data":{"schools":[{"name":"X"}]},"schools":[{"name":"E"}]})"
                                                      << QStringList{"E"};
        QTest::newRow("schools not a list") << R"({"schools":{"name":"F"}})" << QStringList{"error"};
        QTest::newRow("array at the top level") << R"([{"name":"G"}])" << QStringList{"error"};
        QTest::newRow("success without data") << R"({"success":true})" << QStringList{"error"};
    }
    void dashboardShape()
    {
        QFETCH(QString, body);
        QFETCH(QStringList, names);
        try {
            QCOMPARE(namesOf(SuperAdminApi::schoolsOf(Json::parse(body.toStdString())), "name"), names);
        } catch (const SchoolApiException &e) {
            QCOMPARE(QStringList{"error"}, names);
            QVERIFY2(e.message.startsWith(QStringLiteral("Error: ")), qPrintable(e.message));
        }
    }

    void requestsShape_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("success with a list") << R"({"success":true,"data":[{"school_name":"A"}]})" << QStringList{"A"};
        QTest::newRow("data object with requests") << R"({"success":true,"data":{"requests":[{"school_name":"B"}]}})"
                                                   << QStringList{"B"};
        QTest::newRow("top-level requests") << R"({"requests":[{"school_name":"C"}]})" << QStringList{"C"};
        QTest::newRow("top-level data list") << R"({"data":[{"school_name":"D"}]})" << QStringList{"D"};
        QTest::newRow("data object, other key: empty") << R"({"success":true,"data":{"items":[{"school_name":"E"}]}})"
                                                       << QStringList{};
        QTest::newRow("requests not a list: empty") << R"({"requests":{"school_name":"F"}})" << QStringList{};
        QTest::newRow("array at the top level: refused") << R"([{"school_name":"G"}])" << QStringList{"error"};
    }
    void requestsShape()
    {
        QFETCH(QString, body);
        QFETCH(QStringList, names);
        try {
            QCOMPARE(namesOf(SuperAdminApi::requestsOf(Json::parse(body.toStdString())), "school_name"), names);
        } catch (const SchoolApiException &e) {
            QCOMPARE(QStringList{"error"}, names);
            QVERIFY2(e.message.startsWith(QStringLiteral("Error: ")), qPrintable(e.message));
        }
    }

    void requestCard_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<bool>("pendingSection");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QRgb>("colour");
        QTest::newRow("pending") << R"({"status":"pending"})" << true << "Pending" << Palette::warning.light;
        QTest::newRow("approved") << R"({"status":"approved"})" << false << "Approved" << Palette::success.light;
        QTest::newRow("rejected") << R"({"status":"rejected"})" << false << "Rejected" << Palette::error.light;
        QTest::newRow("no status: previous, labelled Pending") << R"({})" << false << "Pending" << Palette::warning.light;
        QTest::newRow("capital Pending: previous") << R"({"status":"Pending"})" << false << "Pending" << Palette::warning.light;
        QTest::newRow("other word") << R"({"status":"on hold"})" << false << "Pending" << Palette::warning.light;
    }
    void requestCard()
    {
        QFETCH(QString, request);
        QFETCH(bool, pendingSection);
        QFETCH(QString, label);
        QFETCH(QRgb, colour);
        const Json record = Json::parse(request.toStdString());
        QCOMPARE(isPending(record), pendingSection);
        const StatusLabel status = statusLabel(record);
        QCOMPARE(status.text, label);
        QCOMPARE(status.color.light, colour);
    }

    void infoRows_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("text");
        QTest::newRow("missing") << R"({})" << "—";
        QTest::newRow("null") << R"({"v":null})" << "—";
        QTest::newRow("empty text stays empty") << R"({"v":""})" << "";
        QTest::newRow("number") << R"({"v":9876543210})" << "9876543210";
        QTest::newRow("text") << R"({"v":"Anita"})" << "Anita";
    }
    void infoRows()
    {
        QFETCH(QString, record);
        QFETCH(QString, text);
        const Json value = Json::parse(record.toStdString());
        QCOMPARE(infoText(json::find(value, "v")), text);
    }

    void questions_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<bool>("toggle");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("ok");
        QTest::newRow("disable") << R"({"name":"Greenfield"})" << true << "Disable School?"
                                 << "Disabling \"Greenfield\" will immediately log out all active users and prevent future logins."
                                 << "Disable";
        QTest::newRow("enable") << R"({"name":"Riverside","is_disabled":true})" << true << "Enable School?"
                                << "Re-enabling \"Riverside\" will allow all users to log in again." << "Enable";
        QTest::newRow("reject") << R"({"school_name":"Sunrise"})" << false << "Reject Request"
                                << "Reject registration request from \"Sunrise\"?" << "Reject";
        QTest::newRow("reject without a name") << R"({})" << false << "Reject Request"
                                               << "Reject registration request from \"School\"?" << "Reject";
    }
    void questions()
    {
        QFETCH(QString, record);
        QFETCH(bool, toggle);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(QString, ok);
        const Json value = Json::parse(record.toStdString());
        const Question question = toggle ? toggleQuestion(value) : rejectQuestion(value);
        QCOMPARE(question.title, title);
        QCOMPARE(question.text, text);
        QCOMPARE(question.okLabel, ok);
    }

    void cardTexts()
    {
        QCOMPARE(schoolName(parsed(R"({})")), QStringLiteral("Unnamed School"));
        QCOMPARE(schoolCounts(parsed(R"({"admin_count":"2","student_count":120.0,"class_count":8})")),
                 QStringLiteral("Admins: 2 • Students: 120.0 • Classes: 8"));
        QCOMPARE(schoolCounts(parsed(R"({})")), QStringLiteral("Admins: 0 • Students: 0 • Classes: 0"));
    }
};

QTEST_APPLESS_MAIN(TestConsoleRules)
#include "test_console_rules.moc"
