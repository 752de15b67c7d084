// The sample backend's module machinery, run in-process through SampleApi::handle: a module of
// this test mounts a resource with a filter, a visibility rule and an approve action, and a
// literal route beside its item route. Covers routing precedence, school scoping, the action
// hook, form fields and files, taken routes, and malformed input answered as a 4xx failure.
#include "api.h"
#include "collection.h"
#include "module.h"
#include "store.h"
#include "tokens.h"

#include "support/environment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace qb::sample;
using qb::Json;
namespace json = qb::json;

namespace {

// Read while startApi loads the modules, so a test sets it, calls startApi and clears it again.
// Left on, it would make the start in the next init() fail, and with it the test that follows.
bool g_takeProfileRoute = false; // makes the module below ask for a built-in route

} // namespace

// The body runs inside SampleApi::loadModules, once for each backend that startApi builds, and not
// at program start. That is why takenRouteStopsTheStart can change what it registers between two
// starts.
QB_SAMPLE_MODULE(test_widgets)
{
    // The name has to match the seed file test-widgets.json that initTestCase writes. It also
    // shows up in the address of uploaded files, which formsAndFiles expects under
    // /storage/uploads/test-widgets/.
    Collection &widgets = m.collection(QStringLiteral("test-widgets"));
    m.mount(Resource(QStringLiteral("/test-widgets"), widgets)
                .named(QStringLiteral("Widget"))
                .filteredBy({QStringLiteral("colour")})
                .visibleWhen([](Call &call, const Json &record) {
                    // A record without an owner_id gives an empty optional, which equals no user
                    // id, so a parent does not see it. For parent 101 this leaves record 1 of the
                    // school's 1, 2 and 8: record 2 belongs to 999 and record 8 names no owner.
                    return call.role() != QLatin1String("parent")
                        || json::wholeNumber(json::find(record, "owner_id")) == call.userId();
                })
                .action("POST", QStringLiteral("approve"),
                        [](Call &, Json &record, const Json &sent) {
                            // The code is compared before the record is touched, and refuseField
                            // has to leave the hook. If it came back, the lines below would
                            // approve the widget although the "wrong code" row expects it to stay
                            // pending.
                            if (json::text(json::find(sent, "code")) != json::text(json::find(record, "code")))
                                refuseField("code", QStringLiteral("The approval code is incorrect."));
                            // The hook gets the record by reference, so this assignment is the
                            // change that is kept; approve() reads it back with a separate GET.
                            // The text returned below becomes the message of the reply.
                            record["status"] = "approved";
                            return QStringLiteral("Widget approved");
                        },
                        {"admin"}));
    // The path has the same shape as the item route, with "summary" where an id would stand, so it
    // works only while literal routes are tried first. The count depends on the caller's school
    // alone: records 1, 2 and 8 give 3 for school 1, and record 7 is left to school 2.
    m.route("GET", QStringLiteral("/test-widgets/summary"), [&widgets](Call &call) {
        return ok(Json{{"count", widgets.records(call.schoolId()).size()}});
    });
    // GET /profile is served by the built-in routes, so asking for it here has to make loadModules
    // return false with a message that names this module and the route.
    if (g_takeProfileRoute)
        m.route("GET", QStringLiteral("/profile"), [](Call &) { return ok(Json()); });
}

namespace {

// Each record sets up a case. The first two name no school and land in school 1, the third belongs
// to school 2, and the last has no id and so gets 8, one above the highest, with "@today-1" turned
// into yesterday's date. Changing an id or adding a record shifts the numbers expected in
// reads_data, seedDateAndStamps and formsAndFiles.
const QByteArray kWidgets = R"([
  {"id": 1, "colour": "red", "owner_id": 101, "code": "482913", "status": "pending"},
  {"id": 2, "colour": "blue", "owner_id": 999, "status": "pending"},
  {"id": 7, "school_id": 2, "colour": "red"},
  {"colour": "green", "made_on": "@today-1"}
])";

// A row without a whole-number id is listed as -1 rather than dropped, so it shows up in the
// compared text. Anything that is not an array gives an empty list.
QList<qint64> idsOf(const Json &rows)
{
    QList<qint64> ids;
    if (rows.is_array())
        for (const Json &row : rows)
            ids.append(json::wholeNumber(json::find(row, "id")).value_or(-1));
    return ids;
}

// The dump has no blanks or line breaks, so expected values must be written the same way, as in
// {"count":3}.
QString dumped(const Json &value)
{
    return QString::fromStdString(value.dump());
}

} // namespace

// The data folder and the tokens are made once in initTestCase, while the store and the api are
// rebuilt from that folder before every test. Tests may therefore change records freely, but must
// not rely on what an earlier one created.
class SampleBackendCoreTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_data;
    // The api is built on a reference to this store. Members are destroyed in reverse order of
    // declaration, so keeping the store above the api lets it outlive its user.
    std::unique_ptr<DemoStore> m_store;
    std::unique_ptr<SampleApi> m_api;
    // Access tokens by the account names of initTestCase, which are also the values of the "who"
    // columns. A name that is not in the map would send an empty bearer token.
    QMap<QString, QString> m_tokens;

    // Returns false at the first step that fails, with the reason in *error. A failing loadModules
    // leaves the new api in m_api, but without a usable set of modules, so a test must not send
    // requests after a false.
    bool startApi(QString *error)
    {
        m_store = std::make_unique<DemoStore>();
        if (!m_store->load(m_data.path(), error))
            return false;
        ApiOptions options;
        options.accessTtl = 24 * 3600; // the tokens of initTestCase serve the whole run
        m_api = std::make_unique<SampleApi>(*m_store, TokenSigner(QByteArray(32, 'k')), options);
        return m_api->loadModules(m_data.path(), error);
    }

    // Builds the request that a server would have parsed and hands it straight to the api, with no
    // socket in between. An empty "who" leaves the authorization header out altogether, which is
    // what the "no token" row needs for its 401.
    ApiReply request(const QByteArray &method, const QString &path, const QByteArray &body = {}, const QString &who = {},
                     const QByteArray &contentType = "application/json")
    {
        ApiRequest r;
        r.method = method;
        // The api takes path and query apart, so they are split at the first question mark. In
        // "/api/test-widgets?colour=red" it is found at 17, which leaves "/api/test-widgets" as
        // the path and "colour=red" as the query.
        const qsizetype q = path.indexOf(QLatin1Char('?'));
        r.path = q < 0 ? path : path.left(q);
        if (q >= 0)
            r.query = QUrlQuery(path.mid(q + 1));
        r.headers.insert("content-type", contentType);
        if (!who.isEmpty())
            r.headers.insert("authorization", "Bearer " + m_tokens.value(who).toUtf8());
        r.body = body;
        return m_api->handle(r);
    }

    static QString message(const ApiReply &r) { return json::text(json::find(r.body, "message")); }
    // Gives a copy, so the value outlives the reply it came from. A reply without "data" gives
    // JSON null, which idsOf and dumped both accept.
    static Json data(const ApiReply &r)
    {
        const Json *d = json::find(r.body, "data");
        return d ? *d : Json();
    }

private slots:
    void initTestCase()
    {
        // Without QB_SOURCE_DIR this becomes a path from the root of the file system, and the
        // check below stops the run before anything is copied.
        const QDir seeds(qEnvironmentVariable("QB_SOURCE_DIR") + QStringLiteral("/tools/sample_backend/data"));
        QVERIFY(seeds.exists());
        // The backend's own seeds are needed too: the accounts signed in below come from them.
        // Working on a copy lets the widget seed be added without touching the source tree.
        for (const QString &name : seeds.entryList({QStringLiteral("*.json")}, QDir::Files))
            QVERIFY(QFile::copy(seeds.filePath(name), m_data.filePath(name)));
        QFile widgets(m_data.filePath(QStringLiteral("test-widgets.json")));
        QVERIFY(widgets.open(QIODevice::WriteOnly));
        widgets.write(kWidgets);
        // Closing writes the buffered bytes out; startApi reads the file by name straight
        // afterwards and must find all of it.
        widgets.close();

        QString error;
        QVERIFY2(startApi(&error), qPrintable(error));
        const QList<std::pair<QString, Json>> accounts = {
            {QStringLiteral("parent"), Json{{"email", "rajesh.sharma@greenfield.example"}, {"password", "Parent@123"}}},
            {QStringLiteral("teacher"), Json{{"email", "priya.verma@greenfield.example"}, {"password", "Teacher@123"}}},
            {QStringLiteral("admin"), Json{{"email", "admin@greenfield.example"}, {"password", "Admin@123"}}},
            {QStringLiteral("other school"), Json{{"email", "admin@riverside.example"}, {"password", "Riverside@123"}}},
        };
        // The tokens are fetched through the real sign-in route, so a wrong account or password
        // fails here, before any test that depends on it.
        for (const auto &[who, body] : accounts) {
            const ApiReply r = request("POST", QStringLiteral("/api/auth/login"), qb::dumpJsonBytes(body));
            QCOMPARE(r.status, 200);
            m_tokens[who] = json::text(json::find(data(r), "access_token"));
        }
    }

    // A fresh backend for each test; the tokens signed in once stay valid (same secret).
    void init()
    {
        // Qt calls init() before each data row as well as each test function. The widget approved
        // by the "right code" row is therefore pending again for the rows after it.
        QString error;
        QVERIFY2(startApi(&error), qPrintable(error));
    }

    // Which records a caller sees: school, visibility rule, filter, order, and a literal route
    // taking precedence over the item route beside it.
    void reads_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("expected"); // ids of a list, the JSON of other data, or the message
        // The record without an id gets 8 because 7 is the highest id in the collection, although
        // record 7 belongs to the other school: numbering runs across schools, listing does not.
        QTest::newRow("school's records, newest first, seed without id numbered after the highest")
            << "admin" << "/api/test-widgets" << 200 << "8,2,1";
        QTest::newRow("one trailing slash") << "admin" << "/api/test-widgets/" << 200 << "8,2,1";
        QTest::newRow("filter") << "admin" << "/api/test-widgets?colour=red" << 200 << "1";
        // The filter compares letter case, and a filter that matches nothing is still a 200 with
        // an empty list.
        QTest::newRow("filter matching nothing") << "admin" << "/api/test-widgets?colour=RED" << 200 << "";
        QTest::newRow("parent sees only their own") << "parent" << "/api/test-widgets" << 200 << "1";
        // A record hidden by the visibility rule or by its school gets the same 404 and message as
        // an id that does not exist, so the reply does not tell the cases apart.
        QTest::newRow("parent asks for another's") << "parent" << "/api/test-widgets/2" << 404 << "Widget not found.";
        QTest::newRow("other school's record") << "admin" << "/api/test-widgets/7" << 404 << "Widget not found.";
        QTest::newRow("the other school") << "other school" << "/api/test-widgets" << 200 << "7";
        QTest::newRow("literal route before the item route") << "admin" << "/api/test-widgets/summary" << 200 << R"({"count":3})";
        QTest::newRow("id zero") << "admin" << "/api/test-widgets/0" << 404 << "Widget not found.";
        // The largest signed 64-bit number is 9223372036854775807, so this id cannot be converted.
        // It has to end as an unknown record, not as a server error or a wrapped number.
        QTest::newRow("id past 64 bits") << "admin" << "/api/test-widgets/99999999999999999999" << 404 << "Widget not found.";
        QTest::newRow("page below 1") << "admin" << "/api/test-widgets?page=0" << 422 << "The page must be a whole number from 1 to 1000000.";
        QTest::newRow("page size not a number") << "admin" << "/api/test-widgets?per_page=ten" << 422
                                                << "The per page must be a whole number from 1 to 100.";
        QTest::newRow("no token") << "" << "/api/test-widgets" << 401 << "Unauthenticated.";
    }

    void reads()
    {
        QFETCH(QString, who);
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QString, expected);
        const ApiReply r = request("GET", path, {}, who);
        QCOMPARE(r.status, status);
        if (status != 200) {
            QCOMPARE(dumped(*json::find(r.body, "success")), QStringLiteral("false"));
            QCOMPARE(message(r), expected);
            return;
        }
        const Json d = data(r);
        // Lists are compared by their ids in order, other data by its JSON text. An empty list
        // joins to "", which is what the "filter matching nothing" row expects.
        if (d.is_array()) {
            QStringList ids;
            for (qint64 id : idsOf(d))
                ids.append(QString::number(id));
            QCOMPARE(ids.join(QLatin1Char(',')), expected);
        } else {
            QCOMPARE(dumped(d), expected);
        }
    }

    void seedDateAndStamps()
    {
        // Record 8 is the seed that gave only a colour and a date, so the id, the school and the
        // creation stamp found here were filled in while loading.
        const ApiReply r = request("GET", QStringLiteral("/api/test-widgets/8"), {}, QStringLiteral("admin"));
        QCOMPARE(r.status, 200);
        QCOMPARE(json::text(json::find(data(r), "made_on")), QDate::currentDate().addDays(-1).toString(Qt::ISODate));
        QCOMPARE(json::wholeNumber(json::find(data(r), "school_id")), std::optional<qint64>(1));
        QVERIFY(!json::text(json::find(data(r), "created_at")).isEmpty());
    }

    void approve_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // The status of widget 1 after the request, also in the row that posts to widget 99: there
        // it shows that nothing else was approved instead.
        QTest::addColumn<QString>("statusAfter");
        QTest::newRow("right code") << "admin" << "/api/test-widgets/1/approve" << QByteArray(R"({"code":"482913"})") << 200
                                    << "Widget approved" << "approved";
        QTest::newRow("wrong code") << "admin" << "/api/test-widgets/1/approve" << QByteArray(R"({"code":"000000"})") << 422
                                    << "The approval code is incorrect." << "pending";
        // An empty body counts as no fields sent, so it passes the JSON check and is refused by
        // the hook's comparison. The "body not JSON" row below never gets that far and ends in a
        // 400.
        QTest::newRow("no code") << "admin" << "/api/test-widgets/1/approve" << QByteArray() << 422
                                 << "The approval code is incorrect." << "pending";
        // The code is the right one here, which leaves the teacher's role as the reason for the
        // refusal.
        QTest::newRow("role without the right") << "teacher" << "/api/test-widgets/1/approve" << QByteArray(R"({"code":"482913"})")
                                                << 403 << "This action is unauthorized." << "pending";
        QTest::newRow("unknown record") << "admin" << "/api/test-widgets/99/approve" << QByteArray(R"({"code":"482913"})") << 404
                                        << "Widget not found." << "pending";
        QTest::newRow("body not JSON") << "admin" << "/api/test-widgets/1/approve" << QByteArray("code=482913") << 400
                                       << "The request body is not valid JSON." << "pending";
    }

    void approve()
    {
        QFETCH(QString, who);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(QString, statusAfter);
        const ApiReply r = request("POST", path, body, who);
        QCOMPARE(r.status, status);
        // The class name is needed because the fetched column "message" hides the static function
        // of the same name.
        QCOMPARE(SampleBackendCoreTest::message(r), message);
        const ApiReply after = request("GET", QStringLiteral("/api/test-widgets/1"), {}, QStringLiteral("admin"));
        QCOMPARE(json::text(json::find(data(after), "status")), statusAfter);
        // The action's reply must carry the record as it was stored, so a client can use it
        // without asking again.
        if (status == 200)
            QCOMPARE(dumped(data(r)), dumped(data(after)));
    }

    // A form: "x[]" fields collect into a list, a file becomes the URL it is served at, and
    // "_method" turns a POST on an item into an update.
    void formsAndFiles()
    {
        const QByteArray boundary = "b0undary";
        // Each part is a name, a value and a file name; an empty file name makes it a plain field.
        // File parts declare no content type, so the application/pdf expected below cannot have
        // come from the form.
        const auto form = [&](const QList<std::tuple<QByteArray, QByteArray, QByteArray>> &parts) {
            QByteArray body;
            for (const auto &[name, value, file] : parts) {
                body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + '"';
                if (!file.isEmpty())
                    body += "; filename=\"" + file + '"';
                body += "\r\n\r\n" + value + "\r\n";
            }
            return body + "--" + boundary + "--\r\n";
        };
        const QByteArray type = "multipart/form-data; boundary=" + boundary;
        const QByteArray pdf = "%PDF-1.4\n%%EOF\n";

        const ApiReply created = request("POST", QStringLiteral("/api/test-widgets"),
            form({{"colour", "teal", {}}, {"tags[]", "a", {}}, {"tags[]", "b", {}}, {"sheet", pdf, "spec sheet.pdf"}}),
            QStringLiteral("admin"), type);
        QCOMPARE(created.status, 201);
        const Json record = data(created);
        // The seeds end at 8, so the first record created in a fresh backend is 9. The update
        // requests further down rely on this number.
        QCOMPARE(json::wholeNumber(json::find(record, "id")), std::optional<qint64>(9));
        QCOMPARE(dumped(record["tags"]), QStringLiteral(R"(["a","b"])"));
        const QString url = json::text(json::find(record, "sheet"));
        QVERIFY2(url.startsWith(QStringLiteral("/storage/uploads/test-widgets/")) && url.endsWith(QStringLiteral("/spec_sheet.pdf")),
                 qPrintable(url));
        // Sent without a token: an uploaded file is served to a caller who is not signed in, byte
        // for byte as it came.
        const ApiReply file = request("GET", url);
        QCOMPARE(file.status, 200);
        QCOMPARE(file.raw, pdf);
        QCOMPARE(file.contentType, QByteArray("application/pdf"));

        const ApiReply updated = request("POST", QStringLiteral("/api/test-widgets/9"), form({{"_method", "PATCH", {}}, {"colour", "navy", {}}}),
                                         QStringLiteral("admin"), type);
        QCOMPARE(updated.status, 200);
        QCOMPARE(json::text(json::find(data(updated), "colour")), QStringLiteral("navy"));
        // The form named only the colour, so the list from the creation must still be there: the
        // update merges fields into the record and does not replace it. "_method" itself must not
        // be stored as a field.
        QCOMPARE(dumped(data(updated)["tags"]), QStringLiteral(R"(["a","b"])"));
        QVERIFY(!json::find(data(updated), "_method"));

        // The override does not extend to DELETE: a form that asks for it is refused as an
        // unsupported method.
        const ApiReply refused = request("POST", QStringLiteral("/api/test-widgets/9"), form({{"_method", "DELETE", {}}}),
                                         QStringLiteral("admin"), type);
        QCOMPARE(refused.status, 405);
        const ApiReply badText = request("POST", QStringLiteral("/api/test-widgets"), form({{"colour", "\xff\xfe", {}}}),
                                         QStringLiteral("admin"), type);
        QCOMPARE(badText.status, 422);
        QCOMPARE(message(badText), QStringLiteral("The colour field must be UTF-8 text."));
    }

    // A module asking for a route that is already taken stops the start with a message.
    void takenRouteStopsTheStart()
    {
        g_takeProfileRoute = true;
        QString error;
        const bool started = startApi(&error);
        // Cleared before the checks, because a failing QVERIFY returns from the function at once
        // and would leave the flag on for the next start.
        g_takeProfileRoute = false;
        QVERIFY(!started);
        QCOMPARE(error, QStringLiteral("module test_widgets: the route GET /profile is already taken by the built-in routes"));
    }

    // Whatever arrives, the answer is a failure envelope with a 4xx status.
    void malformedInput_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        // This local hides the namespace alias json inside the function, so the json:: helpers are
        // not used here.
        const QByteArray json = "application/json";
        QTest::newRow("bytes that are not UTF-8") << QByteArray("POST") << "/api/test-widgets" << QByteArray("\xff\xfe{") << json;
        // A lone string is valid JSON, but an update needs an object with fields.
        QTest::newRow("JSON text") << QByteArray("PUT") << "/api/test-widgets/1" << QByteArray("\"x\"") << json;
        // The body ends after the value, without the closing boundary line.
        QTest::newRow("form cut short") << QByteArray("POST") << "/api/test-widgets" << QByteArray("--b\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nx")
                                        << QByteArray("multipart/form-data; boundary=b");
        QTest::newRow("form with an empty file") << QByteArray("POST") << "/api/test-widgets"
                                                 << QByteArray("--b\r\nContent-Disposition: form-data; name=\"f\"; filename=\"a.png\"\r\n\r\n\r\n--b--\r\n")
                                                 << QByteArray("multipart/form-data; boundary=b");
        QTest::newRow("action on the list") << QByteArray("POST") << "/api/test-widgets/approve" << QByteArray("{}") << json;
        QTest::newRow("unknown method") << QByteArray("OTHER") << "/api/test-widgets" << QByteArray() << json;
        // The second slash leaves an empty segment where the id belongs. A single trailing slash
        // is accepted, as a row of reads_data shows.
        QTest::newRow("empty segment as id") << QByteArray("DELETE") << "/api/test-widgets//" << QByteArray() << json;
    }

    void malformedInput()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        const ApiReply r = request(method, path, body, QStringLiteral("admin"), contentType);
        // The rows fail for different reasons and with different statuses, so the range is
        // checked, and the status and body are printed when it is missed.
        QVERIFY2(r.status >= 400 && r.status < 500, qPrintable(QString::number(r.status) + QLatin1Char(' ') + dumped(r.body)));
        QCOMPARE(dumped(*json::find(r.body, "success")), QStringLiteral("false"));
        QVERIFY(!message(r).isEmpty());
    }
};

// The test class is defined in this .cpp file, so the code moc generates for it is included below,
// after the class is complete.
QB_TEST_MAIN(SampleBackendCoreTest)
#include "test_sample_backend_core.moc"
