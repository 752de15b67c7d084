// The backend client's shared rules, against the loopback backend: reply decoding, the
// success test, the error text, list and map unwrapping, the time limit, transport failures,
// multipart forms, uploads with progress and file exports.

#include "core/private_temp.h"
#include "services/api_config.h"
#include "services/school_api_service.h"
#include "support/api_outcome.h"
#include "support/environment.h"
#include "support/loopback_backend.h"
#include "support/multipart_reader.h"
#include "support/paced_http_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

using namespace qb;
using namespace qb::test;

namespace {

// Runs SchoolApiService calls against local servers and compares the kind of outcome, its text and
// the decoded JSON with expected values. A test usually registers a reply under a method and path,
// makes a service, and hands the task it returns to outcomeOf, which gives an ApiOutcome and can
// fill an optional result. Where a table holds both kinds of outcome in one column, a leading "="
// marks a success and the JSON follows it. The API address and time limits are set through static
// calls and outlive a service object, so init and cleanup reset them. Literals given to J must
// parse, because the result is dereferenced directly.
Json J(const char *text)
{
    return *parseJson(QByteArray(text));
}

// Expected values are compared as text, so key order and number form count: a fee of 12.0 must
// come back as 12.0, not 12, and "id" must stay ahead of "fee" when the reply had them so.
QString dump(const Json &value)
{
    return QString::fromStdString(dumpJson(value));
}

// Starting from an explicit array makes an empty list print as "[]", the form the "=[]" rows
// expect.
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
    // Port 0 lets the system choose a free port. It has to be read before close(), since a closed
    // server no longer reports one; after that a connection to it finds no listener.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1/api").arg(port);
}

// Lists nested depth deep around inner.
QByteArray nestedLists(int depth, const QByteArray &inner = "1")
{
    // A depth of 2 gives [[1]]. The brackets are built as plain text, so even a depth of 60,000
    // needs no recursion here.
    return QByteArray(depth, '[') + inner + QByteArray(depth, ']');
}

// A list reply of rows records, about 40 bytes each.
QByteArray manyRows(int rows)
{
    // The comma goes before every row but the first, which keeps the text valid JSON. Keys are
    // written without spaces, so the same bytes can serve as the expected dump.
    QByteArray list;
    for (int i = 0; i < rows; ++i)
        list += (i ? "," : "") + QByteArray(R"({"id":)") + QByteArray::number(i) + R"(,"name":"Student )" + QByteArray::number(i) + R"("})";
    return "[" + list + "]";
}

// Only the size of the file matters: resize() extends the empty file with zero bytes, so a ".pdf"
// made here is not a real PDF. The QFile closes when the function returns, before the path is
// used, and the file lives as long as the caller's QTemporaryDir.
QString writeFile(const QTemporaryDir &dir, const QString &name, qint64 size)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.resize(size);
    return path;
}

} // namespace

// Qt Test runs the private slots by name: a slot ending in _data fills the table for the slot of
// the same name, which then runs once per row. The backend member is made anew for each of those
// runs, so request counts and registered replies never carry over from one row to the next.
class SchoolApiCoreTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<LoopbackBackend> backend;

private slots:
    // Runs before each test and each table row. Passing an empty Timeouts restores the default
    // limits, and a test that needs shorter ones sets them after this.
    void init()
    {
        backend = std::make_unique<LoopbackBackend>();
        backend->useAsApi();
        SchoolApiService::setTimeouts({});
    }
    // Qt Test calls this after a failed check too, so shortened limits or an address put in by
    // setOverride cannot reach the next row. The override is dropped before the backend goes away.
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
        const QString notList = QStringLiteral("The server's reply is not a list.");
        QTest::newRow("success false with message") << 200 << js << QByteArray(R"({"success":false,"message":"Term is closed"})")
                                                    << "Term is closed" << "Term is closed";
        // With no message, error or errors to show, the text falls back to a general one, for the
        // list and the map operation alike.
        QTest::newRow("success false without text") << 200 << js << QByteArray(R"({"success":false})") << load << load;
        // Only the JSON boolean false refuses a reply. The text "false" lets it through, so the
        // list operation returns its row; the map operation gets {} because "data" is a list and
        // not an object.
        QTest::newRow("success as text false is not a refusal") << 200 << js << QByteArray(R"({"success":"false","data":[{"id":1}]})")
                                                                << R"(=[{"id":1}])" << "={}";
        // A body that is not JSON gives the same text whatever the status, as this row and the
        // next show with 500 and 200. The page's own HTML never reaches the user.
        QTest::newRow("HTML on 500") << 500 << QByteArray("text/html") << QByteArray("<html><body>Server Error</body></html>")
                                     << notJson << notJson;
        QTest::newRow("HTML on 200") << 200 << QByteArray("text/html") << QByteArray("<html></html>") << notJson << notJson;
        // An empty body is not treated as bad JSON: with an error status it counts as a refusal
        // without text, and with status 200 (see "empty 200" below) as an empty result.
        QTest::newRow("empty 404") << 404 << QByteArray() << QByteArray() << load << load;
        // Status 413 has a fixed text that wins over the server's message.
        QTest::newRow("413 with a message") << 413 << js << QByteArray(R"({"message":"Too big for us"})")
                                            << "File size must be 10 MB or less" << "File size must be 10 MB or less";
        // diagnostics.last_error is added in brackets after the message. In the next row the
        // message is blank, and last_error then stands alone without brackets.
        QTest::newRow("message and last_error") << 500 << js
                                                << QByteArray(R"({"message":"Save failed","diagnostics":{"last_error":"SQLSTATE 23000"}})")
                                                << "Save failed (SQLSTATE 23000)" << "Save failed (SQLSTATE 23000)";
        QTest::newRow("blank message, last_error alone") << 500 << js
                                                         << QByteArray(R"({"message":"  ","diagnostics":{"last_error":"disk full"}})")
                                                         << "disk full" << "disk full";
        QTest::newRow("blank last_error is ignored") << 500 << js
                                                     << QByteArray(R"({"message":"Save failed","diagnostics":{"last_error":" "}})")
                                                     << "Save failed" << "Save failed";
        // Blankness is judged on the trimmed text, but a message that passes is shown exactly as
        // it came, spaces included.
        QTest::newRow("message kept untrimmed") << 422 << js << QByteArray(R"({"message":" Name taken "})") << " Name taken " << " Name taken ";
        // A null message counts as absent, so "error" is tried next. This differs from an empty
        // message, covered by the following rows.
        QTest::newRow("null message leads to error") << 401 << js << QByteArray(R"({"message":null,"error":"Unauthenticated"})")
                                                     << "Unauthenticated" << "Unauthenticated";
        // A message that is present but blank rules out "error", yet "errors" is still searched.
        // Without "errors", as in the next row, only the general text is left.
        QTest::newRow("blank message with error uses errors") << 422 << js
                                                              << QByteArray(R"({"message":"","error":"ignored","errors":{"name":["Name is required"]}})")
                                                              << "Name is required" << "Name is required";
        QTest::newRow("blank message with error, no errors") << 422 << js << QByteArray(R"({"message":"","error":"ignored"})")
                                                             << load << load;
        // The first entry in the reply's own order wins, and of its list only the first text:
        // "email" comes before "name", so "Email is taken" is shown and "Email is long" is not.
        QTest::newRow("errors: first value a list") << 422 << js
                                                    << QByteArray(R"({"errors":{"email":["Email is taken","Email is long"],"name":["x"]}})")
                                                    << "Email is taken" << "Email is taken";
        // A null entry is passed over and the search goes on to "b", whose value may be plain text
        // instead of a list.
        QTest::newRow("errors: nulls skipped, text taken") << 422 << js << QByteArray(R"({"errors":{"a":null,"b":"Bad date"}})")
                                                           << "Bad date" << "Bad date";
        QTest::newRow("errors: only nulls") << 422 << js << QByteArray(R"({"errors":{"a":null}})") << load << load;
        // A list whose first item is null or empty gives no usable text, so the general one
        // appears and never a blank error.
        QTest::newRow("errors: a list holding null") << 422 << js << QByteArray(R"({"errors":{"a":[null]}})") << load << load;
        QTest::newRow("errors: a list holding an empty text") << 422 << js << QByteArray(R"({"errors":{"x":[""]}})") << load << load;
        // An error status with a list for a body has no keys to search, so it ends in the general
        // text and not in the one for broken JSON.
        QTest::newRow("body is a list on 500") << 500 << js << QByteArray(R"(["x"])") << load << load;
        // Paged replies hold the rows one level deeper, in data.data. The list operation goes down
        // to them and drops the paging fields, while the map operation stops at the page object
        // and keeps current_page, last_page and total.
        QTest::newRow("page object in data") << 200 << js
                                             << QByteArray(R"({"success":true,"data":{"data":[{"id":1},{"id":2}],"current_page":1,"last_page":3,"total":41}})")
                                             << R"(=[{"id":1},{"id":2}])" << R"(={"data":[{"id":1},{"id":2}],"current_page":1,"last_page":3,"total":41})";
        // A null "data" means no rows for a list. For a map it counts as no "data" at all, so the
        // whole reply is returned, envelope included.
        QTest::newRow("data null") << 200 << js << QByteArray(R"({"success":true,"data":null})") << "=[]"
                                   << R"(={"success":true,"data":null})";
        // A missing "success" is no refusal. Entries that are not objects are left out: of the
        // four here, 7 and "x" go and the records 5 and 6 stay in order.
        QTest::newRow("data without success") << 200 << js << QByteArray(R"({"data":[{"id":5},7,"x",{"id":6}]})")
                                              << R"(=[{"id":5},{"id":6}])" << "={}";
        // Some replies put the record beside "success" instead of inside "data". The map operation
        // then returns the whole reply, and the list operation finds nothing to list and returns
        // no rows.
        QTest::newRow("map reply without data") << 200 << js << QByteArray(R"({"success":true,"id":9,"name":"Asha"})")
                                                << "=[]" << R"(={"success":true,"id":9,"name":"Asha"})";
        // An object that is not a page cannot be read as rows, and the list operation reports this
        // as a failure. Returning an empty list would make a malformed reply look like a school
        // with no records.
        QTest::newRow("data object") << 200 << js << QByteArray(R"({"success":true,"data":{"id":9,"fee":12.0}})")
                                     << notList << R"(={"id":9,"fee":12.0})";
        QTest::newRow("data empty object") << 200 << js << QByteArray(R"({"success":true,"data":{}})") << notList << "={}";
        // For a map, "data" that is neither an object nor null gives {}, not an error and not the
        // whole reply. The same holds for the number 0 in the next row.
        QTest::newRow("data text") << 200 << js << QByteArray(R"({"success":true,"data":"maintenance"})") << notList << "={}";
        QTest::newRow("data number") << 200 << js << QByteArray(R"({"success":true,"data":0})") << notList << "={}";
        QTest::newRow("data text without success") << 200 << js << QByteArray(R"({"data":"maintenance"})") << notList << "={}";
        // The inner "data" has to be a list before the object counts as a page. Here it is a
        // record, so the list operation fails while the map operation returns the outer "data" as
        // it stands.
        QTest::newRow("page of an object") << 200 << js << QByteArray(R"({"success":true,"data":{"data":{"id":1},"total":1}})")
                                           << notList << R"(={"data":{"id":1},"total":1})";
        QTest::newRow("page in data without success") << 200 << js << QByteArray(R"({"data":{"data":[{"id":3}],"total":1}})")
                                                      << R"(=[{"id":3}])" << R"(={"data":[{"id":3}],"total":1})";
        // A null list inside a page means no rows, the same as a null "data" at the top.
        QTest::newRow("page of null rows") << 200 << js << QByteArray(R"({"success":true,"data":{"data":null,"total":0}})")
                                           << "=[]" << R"(={"data":null,"total":0})";
        // A list with no envelope around it is not unwrapped: even the list operation returns no
        // rows, though the body holds one.
        QTest::newRow("bare list") << 200 << js << QByteArray(R"([{"id":1}])") << "=[]" << "={}";
        QTest::newRow("empty 200") << 200 << js << QByteArray() << "=[]" << "={}";
        // The byte E9 is "é" in ISO-8859-1 but not valid UTF-8 in this place, so the name comes
        // out right only if the charset in the content type is followed.
        QTest::newRow("latin-1 charset") << 200 << QByteArray("application/json; charset=ISO-8859-1")
                                         << QByteArray("{\"success\":true,\"data\":{\"name\":\"Ren\xe9\"}}") << notList
                                         << QString::fromUtf8(R"(={"name":"René"})");
        // Bodies over 64 KB are decoded on a worker thread, with the same rules.
        const QByteArray rows = manyRows(3000);
        // The 3000 rows come to nearly 100,000 bytes, well past 64 KB. The expected text is the
        // very bytes that were sent.
        QTest::newRow("list over 64 KB") << 200 << js << QByteArray(R"({"success":true,"data":)" + rows + "}")
                                         << "=" + QString::fromLatin1(rows) << "={}";
        // 70 * 1024 is 71,680 bytes, so this reply also passes the 64 KB mark (65,536) and shows
        // that the charset is followed there too.
        const QByteArray padding(70 * 1024, 'x');
        QTest::newRow("latin-1 reply over 64 KB") << 200 << QByteArray("application/json; charset=ISO-8859-1")
                                                  << QByteArray("{\"success\":true,\"data\":{\"name\":\"Ren\xe9\",\"pad\":\"" + padding + "\"}}")
                                                  << notList << QString::fromUtf8(R"(={"name":"René","pad":")") + QString::fromLatin1(padding) + "\"}";
        // The envelope, "data" and the lists: 512 levels, then 513.
        QTest::newRow("nested 512 deep") << 200 << js << QByteArray(R"({"success":true,"data":{"x":)" + nestedLists(510) + "}}")
                                         << notList << QString::fromLatin1(R"(={"x":)" + nestedLists(510) + "}");
        // One level past the limit is refused with the text for unreadable JSON, so the limit
        // counts every level of the reply, not only those inside "data".
        QTest::newRow("nested 513 deep") << 200 << js << QByteArray(R"({"success":true,"data":{"x":)" + nestedLists(511) + "}}")
                                         << notJson << notJson;
        // A depth like this could exhaust the stack of a parser that recurses without a limit; the
        // reply has to end as an ordinary failure instead.
        QTest::newRow("nested 60,000 deep") << 200 << js << QByteArray(R"({"success":true,"data":{"x":)" + nestedLists(60000) + "}}")
                                            << notJson << notJson;
    }
    void envelope()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, listOutcome);
        QFETCH(QString, mapOutcome);
        // One registered reply answers both calls below, so the two operations are judged on the
        // same bytes. The service is asked for /records and the backend sees /api/records, because
        // the API base ends in /api.
        CannedReply reply = CannedReply::text(body, status, contentType);
        backend->on("GET", QStringLiteral("/api/records"), reply);

        SchoolApiService api(RequestFunnel::makeClient());
        std::optional<JsonList> rows;
        const ApiOutcome list = outcomeOf(api.getFeatureList(QStringLiteral("tok"), QStringLiteral("/records")), &rows);
        if (listOutcome.startsWith(QLatin1Char('='))) {
            QVERIFY2(list.ok(), qPrintable(list.text));
            QCOMPARE(dump(*rows), listOutcome.mid(1));
        } else {
            // A reply of the wrong shape is a failure of its own kind, not the backend's refusal.
            const bool wrongShape = listOutcome == QLatin1String("The server's reply is not a list.");
            // The literal in wrongShape must stay equal to notList in envelope_data. If only one
            // of them changed, the rows for a wrong shape would be checked against the kind
            // "school" and fail.
            QCOMPARE(list.kind, wrongShape ? QStringLiteral("format") : QStringLiteral("school"));
            QCOMPARE(list.text, listOutcome);
        }

        std::optional<Json> map;
        const ApiOutcome detail = outcomeOf(api.getFeatureDetail(QStringLiteral("tok"), QStringLiteral("/records")), &map);
        if (mapOutcome.startsWith(QLatin1Char('='))) {
            QVERIFY2(detail.ok(), qPrintable(detail.text));
            QCOMPARE(dump(*map), mapOutcome.mid(1));
        } else {
            // No row expects the kind "format" here, since the map operation answers a wrong shape
            // with {} instead of failing.
            QCOMPARE(detail.kind, QStringLiteral("school"));
            QCOMPARE(detail.text, mapOutcome);
        }
    }

    void multipartFieldsConvertValues()
    {
        // Form fields carry text only: true and false become 1 and 0, a null field is left out
        // altogether, and numbers keep their JSON form, so 12.0 stays "12.0". The order of the
        // fields is kept.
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

        SchoolApiService api(RequestFunnel::makeClient());
        QElapsedTimer clock;
        clock.start();
        const ApiOutcome outcome = outcomeOf(api.getFeatureList(QStringLiteral("tok"), QStringLiteral("/records")));
        QCOMPARE(outcome.kind, QStringLiteral("timeout"));
        QVERIFY(!outcome.text.isEmpty());
        // The bound is far above the 300 ms limit so that a slow machine does not fail the test,
        // yet a call that ignored the limit would still be caught.
        QVERIFY2(clock.elapsed() < 5000, "the deadline did not fire");
        // One request in all: the call is not repeated after it times out.
        QCOMPARE(backend->count(), 1);
    }

    void directCallsWaitPastTheDeadline()
    {
        SchoolApiService::Timeouts t;
        t.requestMs = 200;
        SchoolApiService::setTimeouts(t);
        // The reply takes 700 ms against a limit of 200 ms, so a call under the common deadline
        // cannot succeed with it.
        CannedReply slow = CannedReply::json(J(R"({"success":true,"data":{"id":1}})"));
        slow.delayMs = 700;
        backend->on("PUT", QStringLiteral("/api/records/1"), slow);
        backend->on("POST", QStringLiteral("/api/records"), slow);

        SchoolApiService api(RequestFunnel::makeClient());
        std::optional<Json> updated;
        // The PUT gets its answer 500 ms after the limit has passed. The POST below receives the
        // same slow reply and times out, which proves that the short limit was in force.
        QVERIFY(outcomeOf(api.updateFeatureItem(QStringLiteral("tok"), QStringLiteral("/records/1"), J("{}")), &updated).ok());
        QCOMPARE(dump(*updated), QStringLiteral(R"({"id":1})"));
        QCOMPARE(outcomeOf(api.createFeatureItem(QStringLiteral("tok"), QStringLiteral("/records"), J("{}"))).kind,
                 QStringLiteral("timeout"));
    }

    void unreachableBackendIsATransportFailure()
    {
        // Replaces the loopback address that init put in place; cleanup removes the override
        // again.
        ApiConfig::setOverride(deadApiBase(), QStringLiteral("k"));
        SchoolApiService api(RequestFunnel::makeClient());
        const ApiOutcome outcome = outcomeOf(api.getFeatureList(QStringLiteral("tok"), QStringLiteral("/records")));
        // A refused connection has a kind of its own, apart from "timeout" and from the backend's
        // "school" refusals. The wording is left open, and only an empty text would fail.
        QCOMPARE(outcome.kind, QStringLiteral("transport"));
        QVERIFY(!outcome.text.isEmpty());
    }

    // A call still in flight when its owner goes away ends normally.
    void ownerMayGoAwayDuringACall()
    {
        CannedReply slow = CannedReply::json(J(R"({"success":true,"data":[{"id":1}]})"));
        slow.delayMs = 200;
        backend->on("GET", QStringLiteral("/api/records"), slow);
        auto api = std::make_unique<SchoolApiService>(RequestFunnel::makeClient());
        auto task = api->getFeatureList(QStringLiteral("tok"), QStringLiteral("/records"));
        // The service is destroyed before outcomeOf waits for the reply, which is held back by 200
        // ms. The task must therefore keep for itself whatever it needs until the end and not
        // reach back into the service.
        api.reset();
        std::optional<JsonList> rows;
        QVERIFY(outcomeOf(std::move(task), &rows).ok());
        QCOMPARE(rows->size(), size_t(1));
    }

    // This call takes no token and applies fewer rules than the feature operations: the envelope
    // is returned whole, and "success": false is handed to the caller as a normal result.
    void unauthenticatedGet_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("object") << 200 << QByteArray(R"({"success":true,"data":[{"id":1,"name":"India"}]})") << "ok"
                                << R"({"success":true,"data":[{"id":1,"name":"India"}]})";
        QTest::newRow("success false passes through") << 200 << QByteArray(R"({"success":false})") << "ok" << R"({"success":false})";
        // The server's own message is not shown here, and 413 in the next row has no special text
        // either: each error status gives the same fixed sentence.
        QTest::newRow("422 with message") << 422 << QByteArray(R"({"message":"No such country"})") << "school" << "Failed to get data";
        QTest::newRow("413") << 413 << QByteArray("{}") << "school" << "Failed to get data";
        // The caller is promised an object, so a list is as malformed as text that is not JSON. An
        // empty expected value means the wording is not compared.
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
        SchoolApiService api(RequestFunnel::makeClient());
        std::optional<Json> value;
        const ApiOutcome outcome = outcomeOf(api.get(QStringLiteral("/locations/countries")), &value);
        // The kind is checked for every row first, so the value below is read only when the call
        // succeeded.
        QCOMPARE(outcome.kind, kind);
        if (kind == QLatin1String("ok"))
            QCOMPARE(dump(*value), expected);
        else if (!expected.isEmpty())
            QCOMPARE(outcome.text, expected);
    }
    // ---- Uploads with progress ----------------------------------------------------------

    void uploadSizeBoundary()
    {
        QTemporaryDir dir;
        backend->on("POST", QStringLiteral("/api/uploads"), CannedReply::json(J(R"({"success":true,"data":{"url":"/f"}})")));
        SchoolApiService api(RequestFunnel::makeClient());

        // The limit itself is still allowed, and one byte more is refused. Testing both sides
        // catches a comparison that is off by one.
        const QString exact = writeFile(dir, QStringLiteral("exact.pdf"), SchoolApiService::kMaxUploadBytes);
        std::optional<Json> stored;
        QVERIFY(outcomeOf(api.uploadFile(QStringLiteral("tok"), exact, QStringLiteral("homework")), &stored, 60000).ok());
        QCOMPARE(backend->count(), 1);
        QCOMPARE(filePartOf(backend->last()).first.size(), SchoolApiService::kMaxUploadBytes);
        QCOMPARE(dump(*stored), QStringLiteral(R"({"url":"/f"})"));

        // Forgets the first upload, so that the count at the end speaks only for the file that is
        // too large.
        backend->clearRequests();
        const QString over = writeFile(dir, QStringLiteral("over.pdf"), SchoolApiService::kMaxUploadBytes + 1);
        const ApiOutcome refused = outcomeOf(api.uploadFile(QStringLiteral("tok"), over, QStringLiteral("homework")));
        QCOMPARE(refused.kind, QStringLiteral("school"));
        QCOMPARE(refused.text, QStringLiteral("File size must be 10 MB or less"));
        // The refusal must come before anything is sent. Counting only after settle() keeps the
        // zero from being read while a request could still be on its way.
        QVERIFY(backend->settle());
        QCOMPARE(backend->count(), 0);
    }

    void uploadReplies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected"); // failure text, or "=" and the result

        // Uploads read replies by rules of their own. A record is accepted with or without an
        // envelope, and the failure texts differ from those of the list and map operations.
        const QByteArray js = "application/json";
        const QString connection = QStringLiteral("Upload failed. Please check your connection.");
        QTest::newRow("data object") << 200 << js << QByteArray(R"({"success":true,"data":{"url":"/s/a.pdf","mime":"application/pdf"}})")
                                     << R"(={"url":"/s/a.pdf","mime":"application/pdf"})";
        QTest::newRow("record without envelope") << 201 << js << QByteArray(R"({"path":"/s/a.pdf"})") << R"(={"path":"/s/a.pdf"})";
        QTest::newRow("data null gives the whole result") << 200 << js << QByteArray(R"({"success":true,"data":null,"path":"p"})")
                                                          << R"(={"success":true,"data":null,"path":"p"})";
        // A list or an empty body on a success status still means the file was stored, so the
        // result is an empty map and not a failure.
        QTest::newRow("list gives an empty map") << 200 << js << QByteArray("[1,2]") << "={}";
        QTest::newRow("empty body gives an empty map") << 200 << js << QByteArray() << "={}";
        QTest::newRow("success false without message") << 200 << js << QByteArray(R"({"success":false})") << "Upload failed";
        QTest::newRow("success false with message") << 200 << js << QByteArray(R"({"success":false,"message":"Quota exceeded"})")
                                                    << "Quota exceeded";
        // A blank message is treated as missing, so the user sees "Upload failed" and not an empty
        // line.
        QTest::newRow("success false with blank message") << 200 << js << QByteArray(R"({"success":false,"message":" "})")
                                                          << "Upload failed";
        QTest::newRow("422 with message") << 422 << js << QByteArray(R"({"message":"Only PDF files"})") << "Only PDF files";
        // Unlike in the list and map operations, the server's message is kept for 413.
        QTest::newRow("413 with message") << 413 << js << QByteArray(R"({"message":"Too large"})") << "Too large";
        // An error status with JSON but no usable message gives the connection text, whereas
        // "success": false on status 200 gives the bare "Upload failed".
        QTest::newRow("500 without message") << 500 << js << QByteArray("{}") << connection;
        QTest::newRow("500 with empty message") << 500 << js << QByteArray(R"({"message":""})") << connection;
        // When the body is not JSON, an error status is named in the text; on status 200, as in
        // the next row, the text says that the reply is not JSON.
        QTest::newRow("502 HTML") << 502 << QByteArray("text/html") << QByteArray("<html>Bad gateway</html>")
                                  << "Upload failed: the server answered with status 502";
        QTest::newRow("text that is not JSON") << 200 << QByteArray("text/plain") << QByteArray("stored")
                                               << "Upload failed: the server's reply is not JSON";
    }
    void uploadReplies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString path = writeFile(dir, QStringLiteral("notes.pdf"), 2000);
        backend->on("POST", QStringLiteral("/api/uploads"), CannedReply::text(body, status, contentType));
        SchoolApiService api(RequestFunnel::makeClient());
        std::optional<Json> result;
        const ApiOutcome outcome = outcomeOf(api.uploadFile(QStringLiteral("tok"), path, QStringLiteral("homework")), &result);
        if (expected.startsWith(QLatin1Char('='))) {
            QVERIFY2(outcome.ok(), qPrintable(outcome.text));
            QCOMPARE(dump(*result), expected.mid(1));
        } else {
            QCOMPARE(outcome.kind, QStringLiteral("school"));
            QCOMPARE(outcome.text, expected);
        }
    }

    void uploadTransportFailures()
    {
        QTemporaryDir dir;
        const QString path = writeFile(dir, QStringLiteral("notes.pdf"), 2000);
        SchoolApiService api(RequestFunnel::makeClient());

        // The whole body arrives, then the server stalls: the answer has a deadline of its own
        // (shortened here), and the user is told the file may have been stored all the same.
        // The client cannot tell a body the server has taken from one still in the buffers, so
        // the sending deadline holds too: it is shortened as well, to end first.
        SchoolApiService::Timeouts t;
        t.uploadSendMs = 100;
        t.uploadReceiveMs = 300;
        SchoolApiService::setTimeouts(t);
        CannedReply silent;
        silent.never = true;
        backend->on("POST", QStringLiteral("/api/uploads"), silent);
        QElapsedTimer clock;
        clock.start();
        const ApiOutcome late = outcomeOf(api.uploadFile(QStringLiteral("tok"), path, QStringLiteral("homework")));
        // A timed-out upload has the kind "school", not "timeout" as for the list operation, so
        // code that looks only at the kind cannot tell it from a refusal; the text carries the
        // difference.
        QCOMPARE(late.kind, QStringLiteral("school"));
        QCOMPARE(late.text, QStringLiteral("Upload failed: the server did not answer in time. The server may have stored it: "
                                           "check before trying again"));
        QVERIFY2(clock.elapsed() < 10'000, "the answer's deadline did not fire");
        QCOMPARE(backend->count(), 1);
        // writeFile fills the file with zeros, so a run of 2000 zero bytes in the body shows that
        // the file arrived whole before the server fell silent.
        QVERIFY(backend->last().body.contains(QByteArray(2000, '\0')));

        ApiConfig::setOverride(deadApiBase(), QStringLiteral("k"));
        const ApiOutcome unreachable = outcomeOf(api.uploadFile(QStringLiteral("tok"), path, QStringLiteral("homework")));
        QCOMPARE(unreachable.kind, QStringLiteral("school"));
        // Only the fixed start is compared, since the rest of the sentence is the part that tells
        // what went wrong with the connection.
        QVERIFY2(unreachable.text.startsWith(QLatin1String("Upload failed: ")), qPrintable(unreachable.text));
    }

    void uploadReportsProgress()
    {
        QTemporaryDir dir;
        const QString path = writeFile(dir, QStringLiteral("scan.pdf"), 3'000'000);
        backend->on("POST", QStringLiteral("/api/uploads"), CannedReply::json(J(R"({"success":true,"data":{}})")));
        SchoolApiService api(RequestFunnel::makeClient());
        std::vector<std::pair<qint64, qint64>> calls;
        // The callback writes into a local vector by reference. That works because outcomeOf
        // returns only once the upload has ended, while the vector still exists.
        const UploadProgress progress = [&calls](qint64 sent, qint64 total) { calls.emplace_back(sent, total); };
        QVERIFY(outcomeOf(api.uploadFile(QStringLiteral("tok"), path, QStringLiteral("homework"), progress)).ok());
        QVERIFY(!calls.empty());
        const qint64 total = calls.back().second;
        // The total counts the whole multipart body, with its boundaries, part headers and other
        // fields, so it is larger than the 3,000,000 bytes of the file. A percentage must be taken
        // against this total, not the file size.
        QVERIFY(total > 3'000'000);
        QCOMPARE(calls.back().first, total);
        // Progress may repeat a value but never goes back.
        for (size_t i = 1; i < calls.size(); ++i)
            QVERIFY(calls[i].first >= calls[i - 1].first);
    }

    // A line slower than the answer's deadline: the upload goes on as long as the line moves,
    // and its progress follows the bytes sent, against the whole body. When the client has
    // handed over its last byte, part of the body still waits in the buffers, and the line then
    // stops for longer than the answer's deadline: the sending deadline still holds, so the
    // upload waits for the line instead of ending as unanswered.
    void uploadOnASlowLine_data()
    {
        // The stop of 1500 ms is five times the answer's deadline of 300 ms set in the test, so an
        // upload that started that clock at the last byte handed over would fail.
        QTest::addColumn<int>("stopMs"); // how long the line stops after the last byte is handed over
        QTest::newRow("line moving") << 0;
        QTest::newRow("line stopping") << 1500;
    }
    void uploadOnASlowLine()
    {
        QFETCH(int, stopMs);
        QTemporaryDir dir;
        const qint64 fileSize = 1'000'000;
        const QString path = writeFile(dir, QStringLiteral("scan.pdf"), fileSize);
        // 8 KB every 10 ms: over a second for the file, several times the answer's deadline below.
        PacedHttpServer server(8 * 1024, 10);
        ApiConfig::setOverride(server.apiBase(), QStringLiteral("k"));
        SchoolApiService::Timeouts t;
        // Only the answer's deadline is shortened. The sending deadline keeps its default, and it
        // is what carries the upload through the slow line and the stop.
        t.uploadReceiveMs = 300;
        SchoolApiService::setTimeouts(t);
        // Besides the two numbers given to the callback, each report keeps how much of the body
        // the server had read at that moment, so that the client's claim can be checked against
        // what really arrived.
        struct Report
        {
            qint64 sent, total, taken;
        };
        std::vector<Report> reports;
        const UploadProgress progress = [&](qint64 sent, qint64 total) {
            reports.push_back({sent, total, server.bodyRead()});
            // Holding the line from inside the callback places the stop exactly when the client
            // has handed over its last byte, which no timer could hit reliably.
            if (sent == total && stopMs > 0)
                server.holdFor(stopMs);
        };
        QElapsedTimer clock;
        clock.start();
        std::optional<Json> result;
        SchoolApiService api(RequestFunnel::makeClient());
        const ApiOutcome outcome = outcomeOf(api.uploadFile(QStringLiteral("tok"), path, QStringLiteral("homework"), progress),
                                             &result, 60000);
        QVERIFY2(outcome.ok(), qPrintable(outcome.text));
        // Guards the test itself: had the transfer finished within 300 ms, the checks would pass
        // without showing anything about a slow line.
        QVERIFY2(clock.elapsed() > t.uploadReceiveMs, "the line was not slow");
        QCOMPARE(server.answered(), 1);
        QCOMPARE(QString::fromStdString(result->value("url", "")), QStringLiteral("/storage/uploads/scan.pdf"));

        // Each report counts against the whole body, from a small start; none claims the body
        // out before the server has taken any of it.
        QVERIFY(reports.size() > 2);
        // After a successful upload the server has read the entire body, so this is the true total
        // for every report, a little more than the file because of the form around it.
        const qint64 body = server.bodyRead();
        QVERIFY(body > fileSize);
        for (size_t i = 0; i < reports.size(); ++i) {
            QCOMPARE(reports[i].total, body);
            if (i > 0)
                QVERIFY(reports[i].sent >= reports[i - 1].sent);
            // Half the body is just over 500,000 bytes. A client that counted bytes as sent when
            // it merely queued them could report that much while the server had read nothing.
            if (reports[i].sent >= body / 2)
                QVERIFY2(reports[i].taken > 0, qPrintable(QString::number(reports[i].sent)));
        }
        // A quarter is about 250,000 bytes. A first report above that would make the progress bar
        // jump at the start.
        QVERIFY2(reports.front().sent < body / 4, qPrintable(QString::number(reports.front().sent)));
        QCOMPARE(reports.back().sent, body);
        // When the last byte was handed over, the server had not read it all: the rest was in
        // the buffers.
        QVERIFY2(reports.back().taken < body, qPrintable(QString::number(reports.back().taken)));
    }

    // The line stops for good once the client has handed over the whole body: the upload ends
    // when the later of its two deadlines does, with that deadline's text.
    void uploadStoppedInTheBuffers_data()
    {
        QTest::addColumn<int>("sendMs");
        QTest::addColumn<int>("receiveMs");
        QTest::addColumn<QString>("expected");
        const QString stored = QStringLiteral(". The server may have stored it: check before trying again");
        // The answer's 300 ms run out long before the 4000 ms for sending, yet must not end the
        // upload. In the next row the sending limit of 1000 ms passes first, and the answer's 3000
        // ms decide the outcome and the text.
        QTest::newRow("sending deadline later") << 4000 << 300 << "Upload failed: sending the file timed out" + stored;
        QTest::newRow("answer deadline later") << 1000 << 3000 << "Upload failed: the server did not answer in time" + stored;
    }
    void uploadStoppedInTheBuffers()
    {
        QFETCH(int, sendMs);
        QFETCH(int, receiveMs);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const qint64 fileSize = 100'000;
        const QString path = writeFile(dir, QStringLiteral("scan.pdf"), fileSize);
        // At 16 KB every 10 ms the 100,000 bytes need about seven steps, under 100 ms, so neither
        // deadline can pass before the line is stopped.
        PacedHttpServer server(16 * 1024, 10);
        ApiConfig::setOverride(server.apiBase(), QStringLiteral("k"));
        SchoolApiService::Timeouts t;
        t.uploadSendMs = sendMs;
        t.uploadReceiveMs = receiveMs;
        SchoolApiService::setTimeouts(t);
        qint64 takenAtLastByte = -1;
        const UploadProgress progress = [&](qint64 sent, qint64 total) {
            // The last value may be reported more than once. Only the first time counts, since it
            // shows what the server had read when the client let go of its last byte.
            if (sent == total && takenAtLastByte < 0) {
                takenAtLastByte = server.bodyRead();
                server.holdFor(-1);
            }
        };
        SchoolApiService api(RequestFunnel::makeClient());
        // A null pointer of the result type stands where the result would go, because none is
        // expected and the argument after it still has to be given.
        const ApiOutcome outcome = outcomeOf(api.uploadFile(QStringLiteral("tok"), path, QStringLiteral("homework"), progress),
                                             static_cast<std::optional<Json> *>(nullptr), 60000);
        QCOMPARE(outcome.kind, QStringLiteral("school"));
        QCOMPARE(outcome.text, expected);
        // The server never received the whole body and so sent no answer: the failure comes from
        // the client's own deadline.
        QCOMPARE(server.answered(), 0);
        // A value of -1 would mean the last byte was never reported. Staying below the file size,
        // which is less than the body, shows that part of the file itself was still in the buffers
        // when the line stopped.
        QVERIFY2(takenAtLastByte >= 0 && takenAtLastByte < fileSize, qPrintable(QString::number(takenAtLastByte)));
    }

    // A large photo goes out shrunk, under its own name, and the copy is removed afterwards.
    void uploadShrinksLargePhotos()
    {
        QTemporaryDir dir;
        // The picture has a fine, changing pattern in all three colours, which JPEG compresses
        // badly. That keeps the original file large, so the size comparison further down has a
        // clear result.
        QImage photo(3000, 2000, QImage::Format_RGB32);
        for (int y = 0; y < photo.height(); ++y) {
            // Format_RGB32 stores each pixel in 32 bits, the size of a QRgb, so a scan line can be
            // written as an array of them.
            auto *line = reinterpret_cast<QRgb *>(photo.scanLine(y));
            for (int x = 0; x < photo.width(); ++x)
                line[x] = qRgb((x * 7 + y * 3) % 256, (x ^ y) % 256, (x * y) % 256);
        }
        const QString path = dir.filePath(QStringLiteral("Sports day.jpg"));
        QVERIFY(photo.save(path, "JPEG", 95));
        backend->on("POST", QStringLiteral("/api/gallery/upload"), CannedReply::json(J(R"({"success":true,"data":{"id":1}})")));
        SchoolApiService api(RequestFunnel::makeClient());
        std::optional<Json> item;
        QVERIFY(outcomeOf(api.uploadGalleryItem(QStringLiteral("tok"), QStringLiteral("4"), path), &item, 60000).ok());
        const auto [bytes, name] = filePartOf(backend->last());
        // The space in "Sports day" becomes an underscore, and the rest of the name is checked
        // only by its start and its ending, leaving the part between free to vary.
        QVERIFY2(name.startsWith("Sports_day_compressed_") && name.endsWith(".jpg"), name.constData());
        const QImage sent = QImage::fromData(bytes);
        // The longer side comes down to 1600 and the other follows in proportion: 2000 * 1600 /
        // 3000 is 1066.67, rounded to 1067.
        QCOMPARE(sent.size(), QSize(1600, 1067));
        QVERIFY(bytes.size() < QFileInfo(path).size());
        // The check is repeated for a while because the copy may be removed shortly after the
        // upload has reported its end. It needs the private folder to hold no files at all, so
        // another leftover there would fail it too.
        QTRY_VERIFY(QDir(QDir::fromNativeSeparators(qb::privateTempFolder())).entryList(QDir::Files).isEmpty());
    }

    // ---- Multipart forms, imports and exports ---------------------------------------------

    void photoFormWithMissingFile()
    {
        SchoolApiService api(RequestFunnel::makeClient());
        // A photo that cannot be read stops the form before any request is made. Creating the user
        // without the picture would hide the problem, so the kind is "file" and the backend sees
        // nothing.
        const ApiOutcome outcome = outcomeOf(api.createAdminUser(QStringLiteral("tok"), J(R"({"name":"A"})"),
                                                                 QStringLiteral("/nonexistent/photo.jpg")));
        QCOMPARE(outcome.kind, QStringLiteral("file"));
        QCOMPARE(backend->count(), 0);
    }

    void importFailures()
    {
        QTemporaryDir dir;
        const QString path = writeFile(dir, QStringLiteral("payroll.csv"), 100);
        // The reply has no message, so the text must come from "errors", where the key "row 2" is
        // dropped and only its first entry is shown.
        backend->on("POST", QStringLiteral("/api/payroll/structures/import"),
                    CannedReply::json(J(R"({"success":false,"errors":{"row 2":["Unknown staff"]}})"), 422));
        SchoolApiService api(RequestFunnel::makeClient());
        const ApiOutcome refused = outcomeOf(api.importPayrollStructures(QStringLiteral("tok"), path));
        QCOMPARE(refused.kind, QStringLiteral("school"));
        QCOMPARE(refused.text, QStringLiteral("Unknown staff"));

        ApiConfig::setOverride(deadApiBase(), QStringLiteral("k"));
        const ApiOutcome unreachable = outcomeOf(api.importPayrollStructures(QStringLiteral("tok"), path));
        // Imports turn a failed connection into a "school" outcome with a ready sentence, where
        // the list operation reports "transport".
        QCOMPARE(unreachable.kind, QStringLiteral("school"));
        QCOMPARE(unreachable.text, QStringLiteral("Upload failed. Please check your connection."));
        // The second import operation is checked as well, so that the two keep the same wording.
        const ApiOutcome categories = outcomeOf(api.importAssetCategories(QStringLiteral("tok"), path));
        QCOMPARE(categories.text, QStringLiteral("Upload failed. Please check your connection."));
    }

    void exportStatus_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("failure");
        QTest::newRow("200 writes the file") << 200 << "";
        // Exports accept status 200 alone. Other success codes such as 201 and 204 fail too,
        // because they do not promise a complete file.
        QTest::newRow("204 fails") << 204 << "Export failed: 204";
        QTest::newRow("201 fails") << 201 << "Export failed: 201";
        QTest::newRow("404 fails") << 404 << "Export failed: 404";
    }
    void exportStatus()
    {
        QFETCH(int, status);
        QFETCH(QString, failure);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("structures.xlsx"));
        {
            // The target already holds an earlier export. The inner block closes the file, so its
            // content is on disk before the export starts.
            QFile old(target);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("older export");
        }
        static const char raw[] = "PK\x03\x04 sheet bytes";
        // The length is given explicitly and leaves out the closing zero of the literal, so the
        // comparison covers just the bytes meant for the file.
        const QByteArray sheet(raw, sizeof(raw) - 1);
        // A 204 reply has no body under HTTP, so it is registered empty. The other failing rows do
        // carry the sheet's bytes, which makes sure the status decides and not the presence of
        // data.
        backend->on("GET", QStringLiteral("/api/payroll/structures/export"),
                    CannedReply::text(status == 204 ? QByteArray() : sheet, status,
                                      "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"));
        SchoolApiService api(RequestFunnel::makeClient());
        const ApiOutcome outcome = outcomeOf(api.exportPayrollStructures(QStringLiteral("tok"), target));
        QFile written(target);
        QVERIFY(written.open(QIODevice::ReadOnly));
        if (failure.isEmpty()) {
            QVERIFY2(outcome.ok(), qPrintable(outcome.text));
            QCOMPARE(written.readAll(), sheet);
        } else {
            QCOMPARE(outcome.kind, QStringLiteral("export"));
            QCOMPARE(outcome.text, failure);
            // A failed export must leave the earlier file untouched, so the reply may not be
            // written over the target before its status is known.
            QCOMPARE(written.readAll(), QByteArray("older export"));
        }
    }
};

// The .moc file below has to be included because a class with Q_OBJECT is defined in this .cpp;
// without it the generated meta-object code is missing and the program does not link.
QB_TEST_MAIN(SchoolApiCoreTest)
#include "test_school_api_core.moc"
