// What every request to the backend shares, whichever client sends it: no cookies kept between
// calls, a reply cut off by the network is no reply, a stalled server meets the deadline, a
// reply body beyond 64 MB is refused without being kept, a request that changes data goes out
// once however its connection ends, and a change moved out of the redirect rule's reach says
// what became of it.

#include "services/api_config.h"
#include "services/auth_api_service.h"
#include "services/multipart_form.h"
#include "services/request_funnel.h"
#include "services/school_api_service.h"
#include "support/api_outcome.h"
#include "support/environment.h"
#include "support/fake_platform.h"
#include "support/dropping_http_server.h"
#include "support/loopback_backend.h"
#include "support/raw_http_server.h"

#include <QFile>
#include <QTemporaryDir>

#include <optional>

using namespace qb;
using namespace qb::test;

namespace {

constexpr qint64 kLimit = 64 * 1024 * 1024;
const QString kUnreadableSession = QStringLiteral("Unable to read the response. Please try again.");
const QString kUnreadableBackend = QStringLiteral("Unable to complete the request. Please try again.");

// How a call ended: "ok", "<kind>: <text>" for the backend client's failures (see ApiOutcome),
// "refused: <text>" or "no connection" for the session calls.
template <typename T>
QString ended(QCoro::Task<T> task, int timeoutMs = 15000)
{
    try {
        if constexpr (std::is_void_v<T>)
            awaitTask(std::move(task), timeoutMs);
        else
            (void)awaitTask(std::move(task), timeoutMs);
        return QStringLiteral("ok");
    } catch (const AuthApiException &e) {
        return QStringLiteral("refused: ") + e.message();
    } catch (const AuthTransportError &) {
        return QStringLiteral("no connection");
    } catch (...) {
        const ApiOutcome outcome = classify(std::current_exception());
        return outcome.kind + QStringLiteral(": ") + outcome.text;
    }
}

// One request through the funnel on client, to its end.
RawReply sent(const std::shared_ptr<HttpClient> &client, OutgoingRequest out)
{
    return awaitTask(RequestFunnel::send(client, std::move(out)), 15000);
}

OutgoingRequest requestTo(const QString &url, const QByteArray &method)
{
    OutgoingRequest out;
    out.method = method;
    out.url = QUrl(url);
    out.headers.append({QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json")});
    return out;
}

// A change's body on out: a form with a small receipt file written in dir, or a JSON amount
// (none for a DELETE unless deleteHasBody). The bytes the server must find of it; none when the
// receipt could not be written.
std::optional<QByteArray> putChangeBody(OutgoingRequest &out, const QByteArray &method, bool form, const QTemporaryDir &dir,
                                        bool deleteHasBody)
{
    if (form) {
        const QString path = dir.filePath(QStringLiteral("receipt.pdf"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("%PDF-1.4 receipt") <= 0)
            return std::nullopt;
        file.close();
        const QString field = QStringLiteral("file");
        out.form = buildForm({{QStringLiteral("amount"), QStringLiteral("1500")}}, &field, &path);
        return QByteArray("%PDF-1.4 receipt");
    }
    if (method == "DELETE" && !deleteHasBody)
        return QByteArray();
    const QByteArray body = R"({"amount":1500})";
    out.body = body;
    out.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
    return body;
}

} // namespace

class RequestFunnelTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<SchoolApiService> api;
    std::unique_ptr<AuthApiService> auth;

    // One call of the named kind on the test's clients.
    QString call(const QString &kind, int timeoutMs = 15000)
    {
        if (kind == QLatin1String("operation"))
            return ended(api->getClasses(QStringLiteral("tok")), timeoutMs);
        if (kind == QLatin1String("token-less get"))
            return ended(api->get(QStringLiteral("/locations/countries")), timeoutMs);
        if (kind == QLatin1String("sign-in"))
            return ended(auth->login(QStringLiteral("a@b.in"), QStringLiteral("pw")), timeoutMs);
        if (kind == QLatin1String("refresh"))
            return ended(auth->refresh(QStringLiteral("r1")), timeoutMs);
        if (kind == QLatin1String("profile"))
            return ended(auth->getProfile(QStringLiteral("tok")), timeoutMs);
        if (kind == QLatin1String("app-lock status"))
            return ended(auth->getAppLockStatus(QStringLiteral("tok"), QStringLiteral("dev")), timeoutMs);
        if (kind == QLatin1String("unlock"))
            return ended(auth->unlockAppWithPin(QStringLiteral("tok"), QStringLiteral("dev"), QStringLiteral("1234")), timeoutMs);
        return QStringLiteral("unknown call");
    }

private slots:
    void initTestCase() { installFakePlatform(); }
    void init()
    {
        SchoolApiService::setTimeouts({});
        api = std::make_unique<SchoolApiService>(RequestFunnel::makeClient());
        auth = std::make_unique<AuthApiService>(RequestFunnel::makeClient());
    }
    void cleanup()
    {
        api.reset();
        auth.reset();
        SchoolApiService::setTimeouts({});
        ApiConfig::setOverride({}, {});
    }

    // A cookie one reply sets never goes out with the next request of the same client.
    void noCookieTravelsToTheNextCall_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("backend operation") << "operation";
        QTest::newRow("token-less get") << "token-less get";
        QTest::newRow("session call") << "profile";
    }
    void noCookieTravelsToTheNextCall()
    {
        QFETCH(QString, kind);
        LoopbackBackend backend;
        backend.useAsApi();
        backend.otherwise([](const RecordedRequest &) {
            // A profile to the session call, a page of no classes to the backend operation.
            CannedReply reply = CannedReply::json(*parseJson(std::string_view(R"({"success":true,"data":{"user":{"id":1},"data":[]}})")));
            reply.headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("laravel_session=user-one; Path=/; HttpOnly")));
            return reply;
        });
        QCOMPARE(call(kind), QStringLiteral("ok"));
        QCOMPARE(call(kind), QStringLiteral("ok"));
        QCOMPARE(backend.count(), 2);
        QVERIFY2(!backend.requests().at(1).headers.contains("cookie"), backend.requests().at(1).header("cookie").constData());
    }

    // The connection drops after a prefix that is valid JSON on its own.
    void replyCutOffIsNoReply_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("prefix");
        QTest::addColumn<QString>("expected");
        QTest::newRow("backend operation") << "operation" << QByteArray(R"({"success":true,"data":[]})") << "transport";
        QTest::newRow("token-less get") << "token-less get" << QByteArray(R"({"success":true,"data":[]})") << "transport";
        QTest::newRow("sign-in") << "sign-in" << QByteArray(R"({"access_token":"a","user":{"id":1}})") << "no connection";
    }
    void replyCutOffIsNoReply()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, prefix);
        QFETCH(QString, expected);
        RawHttpServer server;
        server.reply(200, prefix, prefix.size() + 100);
        ApiConfig::setOverride(server.apiBase(), QStringLiteral("key"));
        const QString outcome = call(kind);
        QVERIFY2(outcome.startsWith(expected), qPrintable(outcome));
        QCOMPARE(server.requests, 1);
    }

    // A server that takes the request and never answers meets the total deadline, and the
    // caller sees no connection.
    void stalledServerMeetsTheDeadline_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("sign-in") << "sign-in" << "no connection";
        QTest::newRow("refresh") << "refresh" << "no connection";
        QTest::newRow("profile") << "profile" << "no connection";
        QTest::newRow("app-lock status") << "app-lock status" << "no connection";
        QTest::newRow("unlock") << "unlock" << "no connection";
        QTest::newRow("token-less get") << "token-less get" << "transport: ";
    }
    void stalledServerMeetsTheDeadline()
    {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        SchoolApiService::Timeouts t;
        t.requestMs = 300;
        SchoolApiService::setTimeouts(t);
        LoopbackBackend backend;
        backend.useAsApi();
        CannedReply silent;
        silent.never = true;
        backend.otherwise([silent](const RecordedRequest &) { return silent; });
        const QString outcome = call(kind);
        QVERIFY2(outcome.startsWith(expected), qPrintable(outcome));
        QCOMPARE(backend.count(), 1);
    }

    // The server takes a request that changes data, then the line drops before any answer (a
    // backend restarting, a proxy timing out). The request arrived once, on a fresh connection
    // or on one an earlier request used, and the caller gets the drop; Qt's client would send it
    // again on a new connection, and a backend that stored it would store it twice.
    void changingRequestGoesOutOnce_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<bool>("form");
        QTest::addColumn<bool>("reused");
        for (const bool reused : {false, true}) {
            const char *connection = reused ? "after a read on the same connection" : "fresh connection";
            for (const char *method : {"POST", "PUT", "PATCH", "DELETE"})
                QTest::addRow("%s, %s", method, connection) << QByteArray(method) << false << reused;
            QTest::addRow("multipart POST, %s", connection) << QByteArray("POST") << true << reused;
        }
    }
    void changingRequestGoesOutOnce()
    {
        QFETCH(QByteArray, method);
        QFETCH(bool, form);
        QFETCH(bool, reused);
        DroppingHttpServer server;
        server.dropAfter("/api/records");
        const auto client = RequestFunnel::makeClient();
        if (reused) {
            QCOMPARE(sent(client, requestTo(server.apiBase() + QStringLiteral("/classes"), "GET")).status, 200);
            QCOMPARE(server.arrivals().size(), 1);
        }

        OutgoingRequest out = requestTo(server.apiBase() + QStringLiteral("/records"), method);
        QTemporaryDir dir;
        const std::optional<QByteArray> body = putChangeBody(out, method, form, dir, false);
        QVERIFY(body);
        const QByteArray expectedBody = *body;
        const RawReply reply = sent(client, std::move(out));

        QVERIFY(!reply.arrived());
        QCOMPARE(reply.errorText, QStringLiteral("Connection closed. The server may have stored it: check before trying again"));
        QCOMPARE(server.count(method, "/api/records"), 1);
        const DroppingHttpServer::Arrival &arrival = server.arrivals().constLast();
        QVERIFY2(arrival.body.contains(expectedBody), arrival.body.constData());
        if (form)
            QVERIFY2(arrival.head.contains("\r\nContent-Type: multipart/form-data; boundary="), arrival.head.constData());
        // The one request came on the connection the read had opened.
        QCOMPARE(arrival.connection, 1);

        // The client goes on: its next request is the next to arrive, and nothing came between.
        QCOMPARE(sent(client, requestTo(server.apiBase() + QStringLiteral("/classes"), "GET")).status, 200);
        QCOMPARE(server.arrivals().constLast().path, QByteArray("/api/classes"));
        QCOMPARE(server.count(method, "/api/records"), 1);
    }

    // A redirect of a change, on either redirect rule. A 301, 302, 307 or 308 says the change was
    // not carried out where it was sent: it goes to the new address once, with its own method
    // and body (a form's file too). A 303 says it was, and shows the result elsewhere: that is
    // read with a GET. Qt's own follower would turn every 301 and 302 into a GET and take the
    // GET's answer for the change's.
    void changeAnsweredWithARedirect_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("form");
        QTest::addColumn<bool>("anywhere");
        for (const bool anywhere : {false, true}) {
            const char *rule = anywhere ? "hop by hop" : "same origin";
            for (const int status : {301, 302, 303, 307, 308}) {
                for (const char *method : {"POST", "PUT", "PATCH", "DELETE"})
                    QTest::addRow("%s %d, %s", method, status, rule) << QByteArray(method) << status << false << anywhere;
                QTest::addRow("multipart POST %d, %s", status, rule) << QByteArray("POST") << status << true << anywhere;
            }
        }
    }
    void changeAnsweredWithARedirect()
    {
        QFETCH(QByteArray, method);
        QFETCH(int, status);
        QFETCH(bool, form);
        QFETCH(bool, anywhere);
        LoopbackBackend backend;
        CannedReply moved = CannedReply::empty(status);
        moved.headers.append({QByteArrayLiteral("Location"), QByteArrayLiteral("/api/fees/2/")});
        backend.on(method, QStringLiteral("/api/fees/2"), moved);
        // Each method answers with its own name, so a change never passes for another request.
        for (const char *answering : {"GET", "POST", "PUT", "PATCH", "DELETE"})
            backend.on(answering, QStringLiteral("/api/fees/2/"), CannedReply::json(Json{{"answered", answering}}, 201));

        OutgoingRequest out = requestTo(backend.apiBase() + QStringLiteral("/fees/2"), method);
        out.redirects = anywhere ? Redirects::hopByHop : Redirects::sameOrigin;
        QTemporaryDir dir;
        const std::optional<QByteArray> body = putChangeBody(out, method, form, dir, true);
        QVERIFY(body);
        const QByteArray expectedBody = *body;
        const RawReply reply = sent(RequestFunnel::makeClient(), std::move(out));

        const QByteArray expectedMethod = status == 303 ? QByteArray("GET") : method;
        QCOMPARE(reply.status, 201);
        const std::optional<Json> answer = parseJson(std::string_view(reply.body.constData(), size_t(reply.body.size())));
        QVERIFY(answer);
        QCOMPARE(QString::fromStdString(answer->value("answered", "")), QString::fromLatin1(expectedMethod));
        QVERIFY(backend.settle());
        QCOMPARE(backend.count(), 2);
        const RecordedRequest &again = backend.requests().at(1);
        QCOMPARE(again.method, expectedMethod);
        QCOMPARE(again.path, QStringLiteral("/api/fees/2/"));
        if (status == 303) {
            QVERIFY2(again.body.isEmpty(), again.body.constData());
        } else {
            QVERIFY2(again.body.contains(expectedBody), again.body.constData());
            QCOMPARE(again.body, backend.requests().at(0).body);
        }
    }

    // A change the backend's rule does not follow to its new address: another origin, https on
    // the same host and port, or a sixth hop. A 303 says the change was carried out: it
    // succeeds, the other origin's page unread, so the user has no reason to send it again. Any
    // other redirect says it was not: the caller is told the address moved and nothing was
    // stored, and nothing goes to the other origin.
    void changeMovedOutOfReach_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("target"); // "elsewhere", "https" or "chain" (hop after hop)
        for (const char *target : {"elsewhere", "https", "chain"}) {
            for (const int status : {301, 302, 303, 307, 308}) {
                for (const char *method : {"POST", "PUT", "PATCH", "DELETE"})
                    QTest::addRow("%s %d to %s", method, status, target) << QByteArray(method) << status << QString::fromLatin1(target);
            }
        }
    }
    void changeMovedOutOfReach()
    {
        QFETCH(QByteArray, method);
        QFETCH(int, status);
        QFETCH(QString, target);
        LoopbackBackend backend;
        backend.useAsApi();
        LoopbackBackend elsewhere;
        elsewhere.otherwise([](const RecordedRequest &) { return CannedReply::json(Json{{"success", true}, {"data", Json::object()}}); });
        const QString farAway = target == QLatin1String("https")
            ? QStringLiteral("https://127.0.0.1:%1/api/fees/2").arg(backend.port())
            : elsewhere.apiBase() + QStringLiteral("/fees/2");
        // Every address of the backend answers with the redirect: to the target, or (the chain)
        // to the next hop on the backend itself.
        backend.otherwise([status, target, farAway](const RecordedRequest &request) {
            CannedReply moved = CannedReply::text("<html>Moved</html>", status);
            QString next = farAway;
            if (target == QLatin1String("chain")) {
                const int hop = request.path.startsWith(QLatin1String("/api/hop/")) ? request.path.mid(9).toInt() : 0;
                next = QStringLiteral("/api/hop/%1").arg(hop + 1);
            }
            moved.headers.append({"Location", next.toUtf8()});
            return moved;
        });
        OutgoingRequest out = requestTo(backend.apiBase() + QStringLiteral("/fees/2"), method);
        out.token = QStringLiteral("tok");
        out.deadline = Deadline::total;
        if (method != "DELETE")
            out.body = R"({"amount":1500})";
        const RawReply reply = sent(RequestFunnel::makeClient(), std::move(out));
        // Read as the backend client reads every reply.
        QString outcome = QStringLiteral("ok");
        try {
            const Json body = SchoolApiService::parseReply(reply.status, reply.contentType, reply.body);
            SchoolApiService::ensureSuccess(reply.status, body, QStringLiteral("Unable to save data"));
        } catch (const SchoolApiException &e) {
            outcome = e.message;
        }

        const bool chain = target == QLatin1String("chain");
        QVERIFY(backend.settle());
        QVERIFY(elsewhere.settle());
        QCOMPARE(elsewhere.count(), 0);
        int changes = 0;
        int reads = 0;
        for (const RecordedRequest &request : backend.requests()) {
            changes += request.method == method;
            reads += request.method == "GET";
        }
        if (status == 303) {
            QCOMPARE(outcome, QStringLiteral("ok"));
            // The change once; on the chain, its result read hop by hop until the rule stops.
            QCOMPARE(changes, 1);
            QCOMPARE(reads, chain ? 5 : 0);
        } else {
            QCOMPARE(outcome, QStringLiteral("The server moved this address, so nothing was stored"));
            // The change goes to each address the rule follows, and no further.
            QCOMPARE(changes, chain ? 6 : 1);
            QCOMPARE(reads, 0);
        }
    }

    // What the backend client's caller gets when the line drops after a save: the failure, with
    // the drop's text, and one request.
    void droppedSaveFailsWithItsText_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("expected");
        const QString dropped = QStringLiteral("transport: Network error: Connection closed. The server may have stored "
                                               "it: check before trying again");
        QTest::newRow("create") << "create" << QByteArray("POST") << dropped;
        QTest::newRow("update") << "update" << QByteArray("PUT") << dropped;
        QTest::newRow("delete") << "delete" << QByteArray("DELETE") << dropped;
        QTest::newRow("multipart form") << "form" << QByteArray("POST") << dropped;
    }
    void droppedSaveFailsWithItsText()
    {
        QFETCH(QString, action);
        QFETCH(QByteArray, method);
        QFETCH(QString, expected);
        LoopbackBackend backend;
        backend.useAsApi();
        CannedReply dropped;
        dropped.dropLine = true;
        backend.otherwise([dropped](const RecordedRequest &) { return dropped; });
        const QString token = QStringLiteral("tok");
        const QString path = QStringLiteral("/fee-payments");
        QString outcome;
        if (action == QLatin1String("create"))
            outcome = ended(api->createFeatureItem(token, path, Json{{"amount", 1500}}));
        else if (action == QLatin1String("update"))
            outcome = ended(api->updateFeatureItem(token, path + QStringLiteral("/4"), Json{{"amount", 1500}}));
        else if (action == QLatin1String("delete"))
            outcome = ended(api->deleteFeatureItem(token, path + QStringLiteral("/4")));
        else
            outcome = ended(api->createFeePaymentOption(token, {}, QStringLiteral("School UPI"), QStringLiteral("school@upi")));
        QCOMPARE(outcome, expected);
        QVERIFY(backend.settle());
        QCOMPARE(backend.count(), 1);
        QCOMPARE(backend.last().method, method);
    }

    // Bodies past 64 MB: announced in the head, or sent without end.
    void oversizedReplyIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("announced");
        QTest::addColumn<QString>("expected");
        QTest::newRow("backend operation, announced") << "operation" << true << "school: " + kUnreadableBackend;
        QTest::newRow("backend operation, without end") << "operation" << false << "school: " + kUnreadableBackend;
        QTest::newRow("sign-in, announced") << "sign-in" << true << "refused: " + kUnreadableSession;
        QTest::newRow("sign-in, without end") << "sign-in" << false << "refused: " + kUnreadableSession;
    }
    void oversizedReplyIsRefused()
    {
        QFETCH(QString, kind);
        QFETCH(bool, announced);
        QFETCH(QString, expected);
        RawHttpServer server;
        if (announced) {
            // The head promises one byte too many; nothing of the body ever comes.
            server.reply(200, QByteArray(), kLimit + 1);
            server.closeAfter = false;
        } else {
            // No length at all: the body ends when the server closes, which it would do only
            // after four times the limit.
            server.head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n";
            server.body = "{\"success\":true,\"data\":\"";
            server.streamBytes = 4 * kLimit;
        }
        ApiConfig::setOverride(server.apiBase(), QStringLiteral("key"));
        QCOMPARE(call(kind, 60000), expected);
        if (!announced) {
            // The client stopped taking the body soon after the limit.
            QTRY_VERIFY_WITH_TIMEOUT(server.clientLeft, 10000);
            QVERIFY2(server.streamed < 2 * kLimit, qPrintable(QString::number(server.streamed)));
        }
    }
};

QB_TEST_MAIN(RequestFunnelTest)
#include "test_request_funnel.moc"
