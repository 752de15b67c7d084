// The backend client's shared rules, against the loopback backend: reply decoding, the
// success test, the error text, list and map unwrapping, the time limit, transport failures,
// multipart forms, uploads with progress and file exports.

#include "services/api_config.h"
#include "services/school_api_service.h"
#include "support/api_outcome.h"
#include "support/environment.h"
#include "support/loopback_backend.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

using namespace qb;
using namespace qb::test;

namespace {

Json J(const char *text)
{
    return *parseJson(QByteArray(text));
}

QString dump(const Json &value)
{
    return QString::fromStdString(dumpJson(value));
}

QString dump(const JsonList &rows)
{
    Json list = Json::array();
    for (const Json &row : rows)
        list.push_back(row);
    return dump(list);
}

// An address on this machine where nothing listens.
QString deadApiBase()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1/api").arg(port);
}

} // namespace

class SchoolApiCoreTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<LoopbackBackend> backend;

private slots:
    void init()
    {
        backend = std::make_unique<LoopbackBackend>();
        backend->useAsApi();
        SchoolApiService::setTimeouts({});
    }
    void cleanup()
    {
        SchoolApiService::setTimeouts({});
        ApiConfig::setOverride({}, {});
        backend.reset();
    }

    // One reply, read by a list operation and by a map operation.
    void envelope_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("listOutcome"); // failure text, or "=" and the rows
        QTest::addColumn<QString>("mapOutcome");

        const QByteArray js = "application/json";
        const QString load = QStringLiteral("Unable to load data");
        const QString notJson = QStringLiteral("Unable to complete the request. Please try again.");
        QTest::newRow("success false with message") << 200 << js << QByteArray(R"({"success":false,"message":"Term is closed"})")
                                                    << "Term is closed" << "Term is closed";
        QTest::newRow("success false without text") << 200 << js << QByteArray(R"({"success":false})") << load << load;
        QTest::newRow("success as text false is not a refusal") << 200 << js << QByteArray(R"({"success":"false","data":[{"id":1}]})")
                                                                << R"(=[{"id":1}])" << "={}";
        QTest::newRow("HTML on 500") << 500 << QByteArray("text/html") << QByteArray("<html><body>Server Error</body></html>")
                                     << notJson << notJson;
        QTest::newRow("HTML on 200") << 200 << QByteArray("text/html") << QByteArray("<html></html>") << notJson << notJson;
        QTest::newRow("empty 404") << 404 << QByteArray() << QByteArray() << load << load;
        QTest::newRow("413 with a message") << 413 << js << QByteArray(R"({"message":"Too big for us"})")
                                            << "File size must be 10 MB or less" << "File size must be 10 MB or less";
        QTest::newRow("message and last_error") << 500 << js
                                                << QByteArray(R"({"message":"Save failed","diagnostics":{"last_error":"SQLSTATE 23000"}})")
                                                << "Save failed (SQLSTATE 23000)" << "Save failed (SQLSTATE 23000)";
        QTest::newRow("blank message, last_error alone") << 500 << js
                                                         << QByteArray(R"({"message":"  ","diagnostics":{"last_error":"disk full"}})")
                                                         << "disk full" << "disk full";
        QTest::newRow("blank last_error is ignored") << 500 << js
                                                     << QByteArray(R"({"message":"Save failed","diagnostics":{"last_error":" "}})")
                                                     << "Save failed" << "Save failed";
        QTest::newRow("message kept untrimmed") << 422 << js << QByteArray(R"({"message":" Name taken "})") << " Name taken " << " Name taken ";
        QTest::newRow("null message leads to error") << 401 << js << QByteArray(R"({"message":null,"error":"Unauthenticated"})")
                                                     << "Unauthenticated" << "Unauthenticated";
        QTest::newRow("blank message with error uses errors") << 422 << js
                                                              << QByteArray(R"({"message":"","error":"ignored","errors":{"name":["Name is required"]}})")
                                                              << "Name is required" << "Name is required";
        QTest::newRow("blank message with error, no errors") << 422 << js << QByteArray(R"({"message":"","error":"ignored"})")
                                                             << load << load;
        QTest::newRow("errors: first value a list") << 422 << js
                                                    << QByteArray(R"({"errors":{"email":["Email is taken","Email is long"],"name":["x"]}})")
                                                    << "Email is taken" << "Email is taken";
        QTest::newRow("errors: nulls skipped, text taken") << 422 << js << QByteArray(R"({"errors":{"a":null,"b":"Bad date"}})")
                                                           << "Bad date" << "Bad date";
        QTest::newRow("errors: only nulls") << 422 << js << QByteArray(R"({"errors":{"a":null}})") << load << load;
        QTest::newRow("body is a list on 500") << 500 << js << QByteArray(R"(["x"])") << load << load;
        QTest::newRow("page object in data") << 200 << js
                                             << QByteArray(R"({"success":true,"data":{"data":[{"id":1},{"id":2}],"current_page":1,"last_page":3,"total":41}})")
                                             << R"(=[{"id":1},{"id":2}])" << R"(={"data":[{"id":1},{"id":2}],"current_page":1,"last_page":3,"total":41})";
        QTest::newRow("data null") << 200 << js << QByteArray(R"({"success":true,"data":null})") << "=[]"
                                   << R"(={"success":true,"data":null})";
        QTest::newRow("data without success") << 200 << js << QByteArray(R"({"data":[{"id":5},7,"x",{"id":6}]})")
                                              << R"(=[{"id":5},{"id":6}])" << "={}";
        QTest::newRow("map reply without data") << 200 << js << QByteArray(R"({"success":true,"id":9,"name":"Asha"})")
                                                << "=[]" << R"(={"success":true,"id":9,"name":"Asha"})";
        QTest::newRow("data object") << 200 << js << QByteArray(R"({"success":true,"data":{"id":9,"fee":12.0}})")
                                     << "=[]" << R"(={"id":9,"fee":12.0})";
        QTest::newRow("bare list") << 200 << js << QByteArray(R"([{"id":1}])") << "=[]" << "={}";
        QTest::newRow("empty 200") << 200 << js << QByteArray() << "=[]" << "={}";
        QTest::newRow("latin-1 charset") << 200 << QByteArray("application/json; charset=ISO-8859-1")
                                         << QByteArray("{\"success\":true,\"data\":{\"name\":\"Ren\xe9\"}}") << "=[]"
                                         << QString::fromUtf8(R"(={"name":"René"})");
    }
    void envelope()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, listOutcome);
        QFETCH(QString, mapOutcome);
        CannedReply reply = CannedReply::text(body, status, contentType);
        backend->on("GET", QStringLiteral("/api/records"), reply);

        SchoolApiService api;
        std::optional<JsonList> rows;
        const ApiOutcome list = outcomeOf(api.getFeatureList(QStringLiteral("tok"), QStringLiteral("/records")), &rows);
        if (listOutcome.startsWith(QLatin1Char('='))) {
            QVERIFY2(list.ok(), qPrintable(list.text));
            QCOMPARE(dump(*rows), listOutcome.mid(1));
        } else {
            QCOMPARE(list.kind, QStringLiteral("school"));
            QCOMPARE(list.text, listOutcome);
        }

        std::optional<Json> map;
        const ApiOutcome detail = outcomeOf(api.getFeatureDetail(QStringLiteral("tok"), QStringLiteral("/records")), &map);
        if (mapOutcome.startsWith(QLatin1Char('='))) {
            QVERIFY2(detail.ok(), qPrintable(detail.text));
            QCOMPARE(dump(*map), mapOutcome.mid(1));
        } else {
            QCOMPARE(detail.kind, QStringLiteral("school"));
            QCOMPARE(detail.text, mapOutcome);
        }
    }

    void multipartFieldsConvertValues()
    {
        const auto fields = SchoolApiService::multipartFields(
            J(R"({"name":"Asha","active":true,"hostel":false,"note":null,"class_id":7,"fee":12.5,"whole":12.0})"));
        QStringList flat;
        for (const auto &[k, v] : fields)
            flat << k + QLatin1Char('=') + v;
        QCOMPARE(flat, QStringList({"name=Asha", "active=1", "hostel=0", "class_id=7", "fee=12.5", "whole=12.0"}));
    }

    // The time limit of the common routines is a total deadline and belongs only to them.
    void deadlineAgainstSilentServer()
    {
        SchoolApiService::Timeouts t;
        t.requestMs = 300;
        SchoolApiService::setTimeouts(t);
        CannedReply silent;
        silent.never = true;
        backend->on("GET", QStringLiteral("/api/records"), silent);

        SchoolApiService api;
        QElapsedTimer clock;
        clock.start();
        const ApiOutcome outcome = outcomeOf(api.getFeatureList(QStringLiteral("tok"), QStringLiteral("/records")));
        QCOMPARE(outcome.kind, QStringLiteral("timeout"));
        QVERIFY(!outcome.text.isEmpty());
        QVERIFY2(clock.elapsed() < 5000, "the deadline did not fire");
        QCOMPARE(backend->count(), 1);
    }

    void directCallsWaitPastTheDeadline()
    {
        SchoolApiService::Timeouts t;
        t.requestMs = 200;
        SchoolApiService::setTimeouts(t);
        CannedReply slow = CannedReply::json(J(R"({"success":true,"data":{"id":1}})"));
        slow.delayMs = 700;
        backend->on("PUT", QStringLiteral("/api/records/1"), slow);
        backend->on("POST", QStringLiteral("/api/records"), slow);

        SchoolApiService api;
        std::optional<Json> updated;
        QVERIFY(outcomeOf(api.updateFeatureItem(QStringLiteral("tok"), QStringLiteral("/records/1"), J("{}")), &updated).ok());
        QCOMPARE(dump(*updated), QStringLiteral(R"({"id":1})"));
        QCOMPARE(outcomeOf(api.createFeatureItem(QStringLiteral("tok"), QStringLiteral("/records"), J("{}"))).kind,
                 QStringLiteral("timeout"));
    }

    void unreachableBackendIsATransportFailure()
    {
        ApiConfig::setOverride(deadApiBase(), QStringLiteral("k"));
        SchoolApiService api;
        const ApiOutcome outcome = outcomeOf(api.getFeatureList(QStringLiteral("tok"), QStringLiteral("/records")));
        QCOMPARE(outcome.kind, QStringLiteral("transport"));
        QVERIFY(!outcome.text.isEmpty());
    }

    // A call still in flight when its owner goes away ends normally.
    void ownerMayGoAwayDuringACall()
    {
        CannedReply slow = CannedReply::json(J(R"({"success":true,"data":[{"id":1}]})"));
        slow.delayMs = 200;
        backend->on("GET", QStringLiteral("/api/records"), slow);
        auto api = std::make_unique<SchoolApiService>();
        auto task = api->getFeatureList(QStringLiteral("tok"), QStringLiteral("/records"));
        api.reset();
        std::optional<JsonList> rows;
        QVERIFY(outcomeOf(std::move(task), &rows).ok());
        QCOMPARE(rows->size(), size_t(1));
    }

    void unauthenticatedGet_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("object") << 200 << QByteArray(R"({"success":true,"data":[{"id":1,"name":"India"}]})") << "ok"
                                << R"({"success":true,"data":[{"id":1,"name":"India"}]})";
        QTest::newRow("success false passes through") << 200 << QByteArray(R"({"success":false})") << "ok" << R"({"success":false})";
        QTest::newRow("422 with message") << 422 << QByteArray(R"({"message":"No such country"})") << "school" << "Failed to get data";
        QTest::newRow("413") << 413 << QByteArray("{}") << "school" << "Failed to get data";
        QTest::newRow("list is malformed") << 200 << QByteArray("[1,2]") << "format" << "";
        QTest::newRow("not JSON is malformed") << 200 << QByteArray("<html>") << "format" << "";
    }
    void unauthenticatedGet()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        backend->on("GET", QStringLiteral("/api/locations/countries"), CannedReply::text(body, status, "application/json"));
        SchoolApiService api;
        std::optional<Json> value;
        const ApiOutcome outcome = outcomeOf(api.get(QStringLiteral("/locations/countries")), &value);
        QCOMPARE(outcome.kind, kind);
        if (kind == QLatin1String("ok"))
            QCOMPARE(dump(*value), expected);
        else if (!expected.isEmpty())
            QCOMPARE(outcome.text, expected);
    }
};

QB_TEST_MAIN(SchoolApiCoreTest)
#include "test_school_api_core.moc"
