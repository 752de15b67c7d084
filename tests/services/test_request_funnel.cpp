// What every request to the backend shares, whichever client sends it: no cookies kept between
// calls, a reply cut off by the network is no reply, a stalled server meets the deadline, and a
// reply body beyond 64 MB is refused without being kept.

#include "services/api_config.h"
#include "services/auth_api_service.h"
#include "services/school_api_service.h"
#include "support/api_outcome.h"
#include "support/environment.h"
#include "support/fake_platform.h"
#include "support/loopback_backend.h"
#include "support/raw_http_server.h"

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
