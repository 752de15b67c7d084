// The console's client against a loopback backend: for every operation the method and path,
// the headers of the console's convention (bearer token read when the request is built, the
// client key, "Content-Type" only on the actions), the bodies (the multipart name and logo,
// the trimmed reason), each operation's success rule and its failure texts, and a refused
// connection.
#include "core/private_temp.h"
#include "services/api_config.h"
#include "services/request_funnel.h"
#include "services/super_admin_api.h"
#include "support/api_outcome.h"
#include "support/environment.h"
#include "support/fake_platform.h"
#include "support/loopback_backend.h"
#include "support/multipart_reader.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using qb::Json;

namespace {

// The same key is handed to the backend's API setup in init and to the override in
// refusedConnection, and the header checks compare against it, so a change here carries through
// all of them.
const QString kKey = QStringLiteral("test-client-key-0123456789abcd");

// The data tables store an operation as one of these values and run turns it into a call. A new
// value needs a case in run and rows in the tables. The numeric value also serves as the row name
// in refusedConnection_data, so inserting one in the middle renames the rows after it.
enum class Op { dashboard, requests, enable, disable, create, approve, reject, details, branding, clear, admin, import };

// The parent-student file: CRLF lines, a BOM and a byte that is no UTF-8, all sent as they are.
const QByteArray kCsv = QByteArray("\xEF\xBB\xBFparent_name,student_name\r\nRavi Rao,\"Asha, R.\"\r\n\xFF\n");

// Writes the file on the first call and hands out the same path afterwards. The space in the file
// name is deliberate input: the import row of wire_data expects it unchanged in the multipart file
// name.
QString csvPath()
{
    // Static, because a plain local QTemporaryDir would delete its folder on return and leave the
    // caller with a path to nothing.
    static QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("parents list.csv"));
    QFile file(path);
    if (!file.exists() && file.open(QIODevice::WriteOnly))
        file.write(kCsv);
    return path;
}

// The task carries no value and the results of the calls are dropped, so a failed operation can
// reach outcomeOf only as an exception passing through the co_await. The client is taken by
// reference and has to outlive the task.
QCoro::Task<> run(SuperAdminApi &api, Op op)
{
    // There is no default: a value without a case would finish as a success without sending
    // anything. In wire the request count of 1 would catch that.
    switch (op) {
    case Op::dashboard: co_await api.dashboard(); break;
    case Op::requests: co_await api.schoolRequests(); break;
    case Op::enable: co_await api.setSchoolEnabled(Json(7), true); break;
    case Op::disable: co_await api.setSchoolEnabled(Json(7), false); break;
    // The empty second argument means no logo, so the form is expected to hold the name part
    // alone; createWithLogo covers the other case.
    case Op::create: co_await api.createSchool(QStringLiteral("Oakridge School"), QString()); break;
    // A string id with a slash in it, where the other calls use numbers. Put into the path as it
    // is, it would read as two segments.
    case Op::approve: co_await api.approveRequest(Json("r/9")); break;
    // The blanks around the reason must be gone from the body that wire compares, while the blanks
    // in the administrator's fields below must arrive untouched.
    case Op::reject: co_await api.rejectRequest(Json(9), QStringLiteral("  incomplete  ")); break;
    case Op::details: co_await api.schoolDetails(Json(7)); break;
    case Op::branding: co_await api.saveBranding(Json(7), QStringLiteral("Oakridge High"), QString()); break;
    case Op::clear: co_await api.clearSchoolData(Json(7)); break;
    case Op::admin:
        co_await api.createAdmin(Json(7), {QStringLiteral(" Meera "), QStringLiteral("meera@x.example "), QStringLiteral(" pw "),
                                           QStringLiteral("9876543210")});
        break;
    case Op::import: co_await api.importParentsStudents(Json(7), QStringLiteral("Class 5 - A"), csvPath()); break;
    }
}

} // namespace

// Lets QTest::addColumn and QFETCH carry an Op inside a QVariant. The macro has to stand at global
// scope and ahead of the test class that uses the type.
Q_DECLARE_METATYPE(Op)

class SuperAdminApiTest : public QObject
{
    Q_OBJECT

    FakePlatform m_fakes;
    // Built anew for each data row, so request counts and canned replies do not carry over from
    // one row to the next.
    std::unique_ptr<LoopbackBackend> m_backend;
    // Shared with the client through the lambda made in init. An empty optional stands for "not
    // signed in", and then no Authorization header may be sent.
    std::optional<QString> m_token;
    std::unique_ptr<SuperAdminApi> m_api;

private slots:
    // QtTest runs this before every test function and again before each data row, so a test may
    // change the token or the API override without restoring it.
    void init()
    {
        m_fakes = installFakePlatform();
        m_backend = std::make_unique<LoopbackBackend>();
        m_backend->useAsApi(kKey);
        m_token = QStringLiteral("tok-1");
        // The lambda captures this and not the token's value, so a test can assign m_token after
        // this point and the client sees the new one.
        m_api = std::make_unique<SuperAdminApi>([this] { return m_token; }, RequestFunnel::makeClient());
    }
    // Runs after each row, also when a check in it has failed. The client goes first so that it
    // does not outlive the server it talks to.
    void cleanup()
    {
        m_api.reset();
        m_backend.reset();
    }

    // The body column holds either the raw body or, for multipart, the text formOf makes of it:
    // parts joined by "|", a field as name=value and a file as name@filename. File contents are
    // not in it and are checked separately in wire.
    void wire_data()
    {
        QTest::addColumn<Op>("op");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("contentType"); // "" none, "multipart" a multipart body
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("dashboard") << Op::dashboard << "/api/super-admin/dashboard" << QByteArray() << QByteArray();
        QTest::newRow("requests") << Op::requests << "/api/super-admin/school-requests" << QByteArray() << QByteArray();
        QTest::newRow("enable") << Op::enable << "/api/super-admin/schools/7/enable" << QByteArray("application/json") << QByteArray();
        QTest::newRow("disable") << Op::disable << "/api/super-admin/schools/7/disable" << QByteArray("application/json") << QByteArray();
        QTest::newRow("create") << Op::create << "/api/super-admin/schools" << QByteArray("multipart") << QByteArray("name=Oakridge School");
        // The path column holds the decoded path, in which the slash of the id looks like a
        // separator. Only the raw path, checked in wire, shows that it was sent as %2F.
        QTest::newRow("approve, id one segment") << Op::approve << "/api/super-admin/school-requests/r/9/approve"
                                                 << QByteArray("application/json") << QByteArray();
        QTest::newRow("reject, reason trimmed") << Op::reject << "/api/super-admin/school-requests/9/reject"
                                                << QByteArray("application/json") << QByteArray(R"({"reason":"incomplete"})");
        QTest::newRow("details") << Op::details << "/api/super-admin/schools/7" << QByteArray() << QByteArray();
        // The request itself stays a POST; the update is expressed by the form field _method, and
        // wire expects POST for this row too.
        QTest::newRow("branding without logo") << Op::branding << "/api/super-admin/schools/7" << QByteArray("multipart")
                                               << QByteArray("_method=PUT|name=Oakridge High");
        QTest::newRow("clear, no body, no content type") << Op::clear << "/api/super-admin/schools/7/clear-data" << QByteArray()
                                                         << QByteArray();
        // The body is compared byte for byte, so the order of the keys is part of the expectation
        // as well as the blanks.
        QTest::newRow("admin, untrimmed") << Op::admin << "/api/super-admin/schools/7/admins" << QByteArray("application/json")
                                          << QByteArray(R"({"name":" Meera ","email":"meera@x.example ","password":" pw ","phone":"9876543210"})");
        QTest::newRow("import") << Op::import << "/api/super-admin/schools/7/parent-students/import" << QByteArray("multipart")
                                << QByteArray("class_name=Class 5 - A|csv@parents list.csv");
    }
    void wire()
    {
        QFETCH(Op, op);
        QFETCH(QString, path);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        // One reply to any request, whatever its path, so a wrong path or method shows up in the
        // comparisons below and not as a failed call. Its shape has to satisfy every operation:
        // status 200, and an object under "data" for the school details.
        m_backend->otherwise([](const RecordedRequest &) { return CannedReply::json(Json{{"success", true}, {"data", Json::object()}}); });
        // The token is read when the request is built, not when the client was made.
        m_token = QStringLiteral("tok-2");
        QVERIFY(outcomeOf(run(*m_api, op)).ok());
        // Exactly one request: a retry or an extra lookup would fail here, and last() below is
        // then certain to be the operation's own.
        QCOMPARE(m_backend->count(), 1);
        const RecordedRequest &r = m_backend->last();
        // Just the three reading operations use GET.
        QCOMPARE(r.method, QByteArray(op == Op::dashboard || op == Op::requests || op == Op::details ? "GET" : "POST"));
        QCOMPARE(r.path, path);
        if (op == Op::approve)
            QCOMPARE(r.rawPath, QByteArray("/api/super-admin/school-requests/r%2F9/approve"));
        QCOMPARE(r.header("accept"), QByteArray("application/json"));
        // init set tok-1 before it made the client, so a token remembered from then would show up
        // here.
        QCOMPARE(r.header("authorization"), QByteArray("Bearer tok-2"));
        QCOMPARE(r.header("x-quillby-client-key"), kKey.toUtf8());
        // The boundary in a multipart content type varies, so only the start of the header is
        // compared. For the other rows the header must match in full, and an empty expectation
        // stands for no header.
        if (contentType == "multipart") {
            QVERIFY(r.header("content-type").startsWith("multipart/form-data"));
            QCOMPARE(formOf(r), body);
            if (op == Op::import)
                QCOMPARE(filePartOf(r).first, kCsv);
        } else {
            QCOMPARE(r.header("content-type"), contentType);
            QCOMPARE(r.body, body);
        }
    }

    void noTokenNoAuthorization()
    {
        m_backend->on("GET", QStringLiteral("/api/super-admin/dashboard"), CannedReply::json(Json{{"schools", Json::array()}}));
        m_token.reset();
        QVERIFY(outcomeOf(m_api->dashboard()).ok());
        // Checks that the header is absent, since one sent with an empty value would be wrong too.
        QVERIFY(!m_backend->last().headers.contains("authorization"));
        QCOMPARE(m_backend->last().header("x-quillby-client-key"), kKey.toUtf8());
    }

    void createWithLogo()
    {
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath(QStringLiteral("crest.png"));
        // Blocks of two by two pixels: large as a PNG, smaller as the compressor's JPEG.
        QImage picture(2400, 1600, QImage::Format_RGB32);
        // A fixed seed gives the same picture on each run, so its compressed size does not vary
        // between runs.
        QRandomGenerator random(42);
        // Each step fills a two by two block, which relies on even dimensions: the last block
        // starts at x = 2398, y = 1598 and ends at 2399, 1599, still inside the image.
        for (int y = 0; y < picture.height(); y += 2)
            for (int x = 0; x < picture.width(); x += 2) {
                const QRgb colour = qRgb(random.bounded(256), random.bounded(256), random.bounded(256));
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        picture.setPixel(x + dx, y + dy, colour);
            }
        QVERIFY(picture.save(path, "PNG"));
        m_backend->on("POST", QStringLiteral("/api/super-admin/schools"), CannedReply::json(Json{{"success", true}}, 201));
        QVERIFY(outcomeOf(m_api->createSchool(QStringLiteral("Oakridge"), path)).ok());
        const QByteArray form = formOf(m_backend->last());
        // The middle of the file name varies, so only both ends are checked. The .jpg ending shows
        // that the compressed copy was sent and not the picked PNG.
        QVERIFY2(form.startsWith("name=Oakridge|logo@crest_compressed_") && form.endsWith(".jpg"), form.constData());
        // The compressed copy is gone once the request has ended; the picked file stays.
        QVERIFY(QDir(privateTempFolder()).entryList(QDir::Files).isEmpty());
        QVERIFY(QFile::exists(path));
    }

    // Each row gives a canned status and body and the exact text the operation must fail with. The
    // rules differ by operation: dashboard and details reject a 201, while enable accepts a 204,
    // approve a 202 and create a 201.
    void outcomes_data()
    {
        QTest::addColumn<Op>("op");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("failure"); // "ok" for success
        QTest::newRow("dashboard 200") << Op::dashboard << 200 << QByteArray(R"({"schools":[]})") << "ok";
        QTest::newRow("dashboard 201 fails") << Op::dashboard << 201 << QByteArray(R"({"schools":[]})") << "Failed to load dashboard: 201";
        QTest::newRow("dashboard 401") << Op::dashboard << 401 << QByteArray(R"({"message":"Unauthenticated."})")
                                       << "Failed to load dashboard: 401";
        QTest::newRow("dashboard not JSON") << Op::dashboard << 200 << QByteArray("<html>") << "Error: the reply is not JSON";
        QTest::newRow("requests 500") << Op::requests << 500 << QByteArray("{}") << "Failed to load requests: 500";
        QTest::newRow("enable 204") << Op::enable << 204 << QByteArray() << "ok";
        QTest::newRow("enable refused with message") << Op::enable << 422 << QByteArray(R"({"message":"Already enabled"})")
                                                     << "Already enabled";
        QTest::newRow("disable refused, empty body") << Op::disable << 500 << QByteArray() << "Operation failed";
        // A body that is present but unreadable is reported as such, unlike the empty one above,
        // which gives the fixed text. Create and admin differ: their unreadable "oops" falls back
        // to the text with the status.
        QTest::newRow("disable refused, not JSON") << Op::disable << 502 << QByteArray("<html>") << "Error: the reply is not JSON";
        QTest::newRow("approve 202") << Op::approve << 202 << QByteArray("{}") << "ok";
        QTest::newRow("approve refused, empty body") << Op::approve << 422 << QByteArray() << "Approval failed";
        QTest::newRow("approve refused, message unchanged") << Op::approve << 409 << QByteArray(R"({"message":"  Email taken "})")
                                                            << "  Email taken ";
        QTest::newRow("reject refused: message not read") << Op::reject << 422 << QByteArray(R"({"message":"Nope"})")
                                                          << "Rejection failed";
        QTest::newRow("create 200") << Op::create << 200 << QByteArray("{}") << "ok";
        QTest::newRow("create 201 is a created record") << Op::create << 201 << QByteArray("{}") << "ok";
        QTest::newRow("create refused with message") << Op::create << 422 << QByteArray(R"({"message":"The name has already been taken."})")
                                                     << "The name has already been taken.";
        QTest::newRow("create refused without message") << Op::create << 500 << QByteArray("oops") << "Failed to create school: 500";
        QTest::newRow("details 201 fails") << Op::details << 201 << QByteArray("{}") << "Failed to load school details: 201";
        QTest::newRow("details 404") << Op::details << 404 << QByteArray("{}") << "Failed to load school details: 404";
        // The object under "data" is what gets judged, so a list there fails although the status
        // is 200; a null in its place, in the next row, is accepted.
        QTest::newRow("details a list") << Op::details << 200 << QByteArray(R"({"success":true,"data":[1]})")
                                        << "Error: the school details reply is not an object";
        QTest::newRow("details data null") << Op::details << 200 << QByteArray(R"({"success":true,"data":null})") << "ok";
        QTest::newRow("branding 204") << Op::branding << 204 << QByteArray() << "ok";
        // Branding and clear quote the body as it came, without picking out its message, and use a
        // fixed sentence only when it is empty.
        QTest::newRow("branding refused, body") << Op::branding << 422 << QByteArray(R"({"message":"Bad"})")
                                                << R"(Error: Exception: {"message":"Bad"})";
        QTest::newRow("branding refused, empty") << Op::branding << 500 << QByteArray() << "Error: Exception: Unable to save branding";
        QTest::newRow("clear 200") << Op::clear << 200 << QByteArray("{}") << "ok";
        QTest::newRow("clear refused, body") << Op::clear << 403 << QByteArray("Forbidden") << "Error: Exception: Forbidden";
        QTest::newRow("clear refused, empty") << Op::clear << 500 << QByteArray() << "Error: Exception: Unable to clear school data";
        QTest::newRow("admin 201 is created") << Op::admin << 201 << QByteArray("{}") << "ok";
        QTest::newRow("admin refused with message") << Op::admin << 422 << QByteArray(R"({"message":"Email taken"})") << "Email taken";
        QTest::newRow("admin refused without message") << Op::admin << 500 << QByteArray("oops")
                                                       << "Failed to create administrator: 500";
        QTest::newRow("import 202") << Op::import << 202 << QByteArray() << "ok";
        // The blank before the closing brace and the one after it must both survive, which shows
        // that the body is neither parsed nor trimmed.
        QTest::newRow("import refused, body exactly") << Op::import << 422 << QByteArray(R"({"message":"No class"} )")
                                                      << R"(Import failed: {"message":"No class"} )";
    }
    void outcomes()
    {
        QFETCH(Op, op);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, failure);
        // Even "<html>" is served as application/json, so the "not JSON" failures have to come
        // from parsing the body and not from its content type.
        m_backend->otherwise([status, body](const RecordedRequest &) {
            return body.isEmpty() ? CannedReply::empty(status) : CannedReply::text(body, status, "application/json");
        });
        const ApiOutcome outcome = outcomeOf(run(*m_api, op));
        // Folding success into "ok" lets one comparison cover both directions: an unexpected
        // success prints as "ok" against the failure text that was due.
        QCOMPARE(outcome.ok() ? QStringLiteral("ok") : outcome.text, failure);
        if (!outcome.ok())
            QCOMPARE(outcome.kind, QStringLiteral("school"));
    }

    void refusedConnection_data()
    {
        QTest::addColumn<Op>("op");
        // Disable is not listed; it goes through the same setSchoolEnabled call as enable. The
        // rows are named by number, so 3 does not occur.
        for (Op op : {Op::dashboard, Op::requests, Op::enable, Op::create, Op::approve, Op::reject, Op::details, Op::branding,
                      Op::clear, Op::admin, Op::import})
            QTest::newRow(QByteArray::number(int(op)).constData()) << op;
    }
    void refusedConnection()
    {
        QFETCH(Op, op);
        // A port nobody listens on any more.
        QTcpServer probe;
        // Without a port argument the system picks a free one, so the test does not depend on a
        // fixed number.
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        // Read before close, since a server that is not listening reports port 0.
        const quint16 port = probe.serverPort();
        probe.close();
        // Replaces the address that init configured. The client already exists at this point, so
        // the test also relies on it looking up the address when it sends.
        ApiConfig::setOverride(QStringLiteral("http://127.0.0.1:%1/api").arg(port), kKey);
        const ApiOutcome outcome = outcomeOf(run(*m_api, op));
        QCOMPARE(outcome.kind, QStringLiteral("school"));
        // "Error: " is 7 characters long, so a larger size proves that some reason follows the
        // prefix.
        QVERIFY2(outcome.text.startsWith(QStringLiteral("Error: ")) && outcome.text.size() > 7, qPrintable(outcome.text));
        // Tells a refusal from other connection failures such as a timeout; the case of the word
        // is left open.
        QVERIFY2(outcome.text.contains(QStringLiteral("refused"), Qt::CaseInsensitive), qPrintable(outcome.text));
    }
};

// The .moc include after this is needed because a class with Q_OBJECT is defined in a .cpp file;
// without it the meta-object code would be missing at link time.
QB_TEST_MAIN(SuperAdminApiTest)
#include "test_super_admin_api.moc"
