/*
 * Runs AuthApiService over HTTP against a loopback backend and checks both directions: the method,
 * path, body and headers that go out, and how each kind of answer turns into a DTO or an
 * exception. One backend and one service last for the whole run, while init points the API
 * configuration back at that backend and empties its routes and its request log before every test.
 * Most tests come as a table of canned statuses and bodies plus a function that installs the row
 * as a route, runs a call to its end with awaitTask and compares the result. Failures are told
 * apart by type: AuthApiException carries a text and a status, AuthTransportError means that no
 * usable HTTP exchange took place.
 */
#include "services/api_config.h"
#include "services/auth_api_service.h"
#include "services/request_funnel.h"
#include "support/await.h"
#include "support/environment.h"
#include "support/fake_platform.h"
#include "support/loopback_backend.h"

using namespace qb;
using qb::test::CannedReply;

namespace {

// Given to the API configuration and expected back in the x-quillby-client-key header, so both
// sides have to use this one constant.
const QString kClientKey = QStringLiteral("test-client-key-0123456789abcd");

// The outcome of a call as text: "ok", the AuthApiException text, or "transport".
template <typename T>
QString outcome(QCoro::Task<T> task)
{
    // A successful task's value is dropped, so the helper suits calls with and without a result.
    // Exceptions of other types are not turned into text; they leave the function and reach the
    // test.
    try {
        test::awaitTask(std::move(task));
        return QStringLiteral("ok");
    } catch (const AuthApiException &e) {
        return e.message();
    } catch (const AuthTransportError &) {
        return QStringLiteral("transport");
    }
}

// Lists nested depth deep around inner.
QByteArray nestedLists(int depth, const QByteArray &inner = "1")
{
    // For example, nestedLists(2) gives [[1]]. The depth counts the lists alone, so a caller has
    // to add the objects it wraps around them.
    return QByteArray(depth, '[') + inner + QByteArray(depth, ']');
}

// Builds a canned answer whose content type follows from the first byte of the body. A page
// starting with '<' keeps the default type of CannedReply::text, and everything else, an empty
// body included, is labelled application/json.
CannedReply reply(int status, const QByteArray &body)
{
    if (body.startsWith('<'))
        return CannedReply::text(body, status);
    return CannedReply::text(body, status, "application/json");
}

} // namespace

// Qt Test runs the private slots as tests, and a slot named with the ending _data fills the rows
// for the slot of the same name. Helpers therefore belong above that section, or they would be
// taken for tests themselves.
class AuthApiServiceTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::LoopbackBackend> backend;
    // Declared after backend, so it is destroyed first, while the server it talks to still exists.
    std::unique_ptr<AuthApiService> api;

    // An empty bearer means that the authorization header must be absent or empty, as for login
    // and refresh. A failing QCOMPARE marks the test as failed but returns from this helper only,
    // so the calling test goes on to its next line.
    void verifyJsonHeaders(const test::RecordedRequest &request, const QByteArray &bearer)
    {
        QCOMPARE(request.header("accept"), QByteArray("application/json"));
        QCOMPARE(request.header("content-type"), QByteArray("application/json"));
        QCOMPARE(request.header("x-quillby-client-key"), kClientKey.toUtf8());
        QCOMPARE(request.header("authorization"), bearer.isEmpty() ? QByteArray() : "Bearer " + bearer);
    }

private slots:
    void initTestCase()
    {
        test::installFakePlatform();
        backend = std::make_unique<test::LoopbackBackend>();
        // The same service and client serve all the tests. A change that a test makes to the
        // shared configuration is therefore undone in init, not by building new objects.
        api = std::make_unique<AuthApiService>(RequestFunnel::makeClient());
    }

    void init()
    {
        // Some tests override the base URL, with a trailing slash, a dead port or a file address,
        // and leave it that way. Setting it again here is what keeps them independent of the order
        // they run in. The request log is emptied as well, because tests compare count() with
        // exact numbers such as 1 and 0.
        backend->useAsApi(kClientKey);
        backend->clearRoutes();
        backend->clearRequests();
    }

    // An identifier goes out as a phone only when, after trimming, it is exactly ten ASCII digits.
    // " 9876543210 " becomes the phone 9876543210, while nine or eleven digits, or a blank in the
    // middle, make it an e-mail. The password keeps its outer blanks in every row, since trimming
    // it would change what the user typed.
    void loginChoosesPhoneOrEmail_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("ten digits with blanks around") << " 9876543210 " << "/api/auth/phone-password-login"
                                                       << QByteArray(R"({"phone":"9876543210","password":" p@ss "})");
        QTest::newRow("blank among the digits") << "98765 43210" << "/api/auth/login"
                                                << QByteArray(R"({"email":"98765 43210","password":" p@ss "})");
        QTest::newRow("eleven digits") << "98765432101" << "/api/auth/login"
                                       << QByteArray(R"({"email":"98765432101","password":" p@ss "})");
        QTest::newRow("nine digits") << "987654321" << "/api/auth/login"
                                     << QByteArray(R"({"email":"987654321","password":" p@ss "})");
        QTest::newRow("other script digits") << QString::fromUtf8("९८७६५४३२१०") << "/api/auth/login"
                                             << QByteArray(R"({"email":"९८७६५४३२१०","password":" p@ss "})");
        QTest::newRow("e-mail trimmed") << "\tasha@vale.in \n" << "/api/auth/login"
                                        << QByteArray(R"({"email":"asha@vale.in","password":" p@ss "})");
    }
    void loginChoosesPhoneOrEmail()
    {
        QFETCH(QString, identifier);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        // The catch-all route answers whatever path is asked. A login sent to the wrong address
        // thus still succeeds and shows up below as a clear difference in path, not as an
        // unrelated failure.
        backend->otherwise([](const test::RecordedRequest &) {
            return CannedReply::json(*parseJson(std::string_view(R"({"access_token":"a","user":{"id":1}})")));
        });
        const AuthSessionDto session = test::awaitTask(api->login(identifier, QStringLiteral(" p@ss ")));
        QCOMPARE(session.accessToken, QStringLiteral("a"));
        QCOMPARE(backend->count(), 1);
        QCOMPARE(backend->last().method, QByteArray("POST"));
        QCOMPARE(backend->last().path, path);
        // Compared byte for byte, so the order of the keys and the absence of blanks between them
        // are part of the expectation.
        QCOMPARE(backend->last().body, body);
        verifyJsonHeaders(backend->last(), {});
    }

    // The rows pin the search order for a session. With success true the data object is the
    // payload, otherwise the whole reply is. Tokens must be non-empty text, and a user must be
    // found as well, or the login fails even though the status is 200.
    void sessionReply_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected"); // "access|refresh|user id" or the failure text
        QTest::newRow("success with data object") << QByteArray(R"({"success":true,"data":{"token":"t1","user":{"id":5}}})")
                                                  << "t1|<none>|5";
        QTest::newRow("success without user")
            << QByteArray(R"({"success":true,"data":{"token":"t1"}})") << "Login failed: user payload missing in response";
        // An empty token counts as no token, so the reply is refused although it holds a user with
        // an id.
        QTest::newRow("only an empty access token") << QByteArray(R"({"access_token":"","user":{"id":1}})")
                                                    << "Login failed: invalid response";
        QTest::newRow("no token at all") << QByteArray(R"({"user":{"id":1}})") << "Login failed: invalid response";
        // No bytes at all is treated as a reply without a token, not as an unreadable one; compare
        // the text expected for HTML in errorText_data.
        QTest::newRow("empty body") << QByteArray() << "Login failed: invalid response";
        // The access_token 5 is a number and is passed over, so the search goes on into data and
        // finds t2 there, with r2 beside it. The user still comes from the outer object.
        QTest::newRow("tokens inside data when success is not true")
            << QByteArray(R"({"access_token":5,"data":{"token":"t2","refresh_token":"r2"},"user":{"id":1}})") << "t2|r2|1";
        QTest::newRow("access_token wins over token")
            << QByteArray(R"({"access_token":"a","token":"b","refresh_token":"r","user":{"uuid":"u1"}})") << "a|r|<none>";
        // A refresh token is optional, so a value of the wrong type is dropped and the login still
        // succeeds. A wrong access token with no substitute would fail it.
        QTest::newRow("refresh token that is not text")
            << QByteArray(R"({"token":"t","refresh_token":7,"user":{"id":1}})") << "t|<none>|1";
        QTest::newRow("profile holding the user") << QByteArray(R"({"token":"t","profile":{"user":{"id":9}}})")
                                                  << "t|<none>|9";
        // An object with neither id nor uuid is not accepted as a user, so the name alone does not
        // stop the search and the profile with id 4 is taken.
        QTest::newRow("user without id passed over")
            << QByteArray(R"({"token":"t","user":{"name":"n"},"profile":{"id":4}})") << "t|<none>|4";
        // The last place looked at is the payload itself, which counts as the user here because it
        // carries an id next to the token.
        QTest::newRow("payload itself") << QByteArray(R"({"token":"t","id":3})") << "t|<none>|3";
        QTest::newRow("user inside data") << QByteArray(R"({"token":"t","data":{"profile":{"id":8}}})") << "t|<none>|8";
        // The bio alone is 70 * 1024 = 71,680 bytes, beyond 65,536, so a reader that stops at the
        // first 64 KB would see cut-off JSON and fail.
        QTest::newRow("reply over 64 KB") << QByteArray(R"({"access_token":"big","user":{"id":6,"bio":")" + QByteArray(70 * 1024, 'b') + R"("}})")
                                          << "big|<none>|6";
        // The reply object, the user and the lists: 512 levels, then 513.
        const QString unreadable = QStringLiteral("Unable to read the response. Please try again.");
        QTest::newRow("nested 512 deep") << QByteArray(R"({"token":"t","user":{"id":7,"x":)" + nestedLists(510) + "}}")
                                         << "t|<none>|7";
        QTest::newRow("nested 513 deep") << QByteArray(R"({"token":"t","user":{"id":7,"x":)" + nestedLists(511) + "}}")
                                         << unreadable;
        // A parser that recursed once per level without a limit could run out of stack at this
        // depth. The expected result is the same ordinary failure as one level over the limit.
        QTest::newRow("nested 60,000 deep") << QByteArray(R"({"token":"t","user":{"id":7,"x":)" + nestedLists(60000) + "}}")
                                            << unreadable;
    }
    void sessionReply()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        backend->on("POST", QStringLiteral("/api/auth/login"), reply(200, body));
        // Success and failure rows share one expected column. A session is joined as "a|r|id" and
        // an exception gives its message, so a row that ends the wrong way fails on the comparison
        // in the branch it reached.
        try {
            const AuthSessionDto s = test::awaitTask(api->login(QStringLiteral("a@b.in"), QStringLiteral("pw")));
            // The id is looked up before it is turned into text, since a user accepted by its uuid
            // has none. A number such as 5 is printed as "5".
            QCOMPARE(QStringList({s.accessToken, s.refreshToken.value_or(QStringLiteral("<none>")),
                                  json::find(s.user, "id") ? json::text(json::find(s.user, "id")) : QStringLiteral("<none>")})
                         .join(QLatin1Char('|')),
                     expected);
        } catch (const AuthApiException &e) {
            QCOMPARE(e.message(), expected);
        }
    }

    // The text of a refusal is looked for in message, then error, then the first non-null entry of
    // errors; when none gives usable text, the call's own fallback "Login failed" is shown. The
    // rows after the first few fix where that search stops, which matters more than the order
    // itself.
    void errorText_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("message") << 401 << QByteArray(R"({"message":"Invalid credentials","error":"e"})") << "Invalid credentials";
        QTest::newRow("null message takes error") << 422 << QByteArray(R"({"message":null,"error":"Bad phone"})") << "Bad phone";
        QTest::newRow("message kept as it stands") << 422 << QByteArray(R"({"message":"  Spaced  "})") << "  Spaced  ";
        // An empty message is skipped like a null one. The errors entry is a list, and only its
        // first element is used, so "second" is not shown.
        QTest::newRow("empty message then errors list")
            << 422 << QByteArray(R"({"message":"","errors":{"email":["The email field is required.","second"]}})")
            << "The email field is required.";
        // A single blank is not empty, so it ends the search and keeps error from being read.
        // Being blank it is no use as a text either, and the fallback appears.
        QTest::newRow("blank message does not reach error") << 422 << QByteArray(R"({"message":" ","error":"hidden"})")
                                                            << "Login failed";
        // The null under a is skipped, b is taken, and c is not reached.
        QTest::newRow("first non-null errors entry") << 422 << QByteArray(R"({"errors":{"a":null,"b":"Plain text","c":"x"}})")
                                                     << "Plain text";
        // A number inside errors is turned into text, whereas the number in message further down
        // leads to the fallback.
        QTest::newRow("errors entry that is a number") << 422 << QByteArray(R"({"errors":{"pin":12}})") << "12";
        QTest::newRow("errors that is a list") << 422 << QByteArray(R"({"errors":["x"]})") << "Login failed";
        // The entry a is a list and not null, so it is the one chosen. Its first element is null,
        // which gives the fallback; the search does not go on to b.
        QTest::newRow("errors entry of a null") << 422 << QByteArray(R"({"errors":{"a":[null],"b":["later"]}})") << "Login failed";
        QTest::newRow("errors entry of an empty text") << 422 << QByteArray(R"({"errors":{"x":[""]}})") << "Login failed";
        QTest::newRow("message that is not text") << 403 << QByteArray(R"({"message":5})") << "Login failed";
        QTest::newRow("body is a list") << 500 << QByteArray("[]") << "Login failed";
        QTest::newRow("empty body") << 500 << QByteArray() << "Login failed";
        QTest::newRow("HTML failure page") << 500 << QByteArray("<html><body>Internal Server Error</body></html>")
                                           << "Unable to read the response. Please try again.";
        // A success status does not help a body that cannot be parsed. The exception still reports
        // 200, as the status check in errorText requires.
        QTest::newRow("HTML with a success status") << 200 << QByteArray("<html>ok</html>")
                                                    << "Unable to read the response. Please try again.";
    }
    void errorText()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        backend->on("POST", QStringLiteral("/api/auth/login"), reply(status, body));
        try {
            test::awaitTask(api->login(QStringLiteral("a@b.in"), QStringLiteral("pw")));
            // All comparisons sit in the catch block, so without this line a login that went
            // through would pass the test unnoticed.
            QFAIL("login succeeded");
        } catch (const AuthApiException &e) {
            QCOMPARE(e.message(), expected);
            QCOMPARE(e.status(), status);
        }
    }

    // Three answers are installed in turn on the same path, each taking the place of the one
    // before: a full session, a refusal without text, and a success that lacks a token.
    void refresh()
    {
        backend->on("POST", QStringLiteral("/api/auth/refresh"),
                    CannedReply::json(*parseJson(std::string_view(R"({"access_token":"new","refresh_token":"r2","user":{"id":2}})"))));
        const AuthSessionDto s = test::awaitTask(api->refresh(QStringLiteral("r+1/==")));
        QCOMPARE(s.accessToken, QStringLiteral("new"));
        QCOMPARE(s.refreshToken.value_or(QString()), QStringLiteral("r2"));
        // The characters +, / and = must arrive unchanged. A slash escaped as \/ would be equal
        // JSON but would fail this byte comparison.
        QCOMPARE(backend->last().body, QByteArray(R"({"refresh_token":"r+1/=="})"));
        verifyJsonHeaders(backend->last(), {});

        // An empty object holds no text, so the fallback is shown, yet it is readable JSON with
        // status 401 and therefore still counts as a refusal.
        backend->on("POST", QStringLiteral("/api/auth/refresh"), CannedReply::json(Json::object(), 401));
        try {
            test::awaitTask(api->refresh(QStringLiteral("old")));
            QFAIL("refresh succeeded");
        } catch (const AuthApiException &e) {
            QCOMPARE(e.message(), QStringLiteral("Session refresh failed"));
            QVERIFY(e.isRefusal());
        }
        // The status is 200 and a user is there, but without an access token the session cannot be
        // renewed. The text differs from the refused case above by its ending.
        backend->on("POST", QStringLiteral("/api/auth/refresh"), reply(200, R"({"user":{"id":2}})"));
        QCOMPARE(outcome(api->refresh(QStringLiteral("old"))), QStringLiteral("Session refresh failed: invalid response"));
    }

    // Only the backend's own readable refusal may end a session: anything a proxy, a rate
    // limit or a time-out answers keeps it.
    void refreshRefusal_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("refusal");
        QTest::newRow("HTML 404") << 404 << QByteArray("<html><body>Not Found</body></html>") << false;
        QTest::newRow("HTML 408") << 408 << QByteArray("<html><body>Request Timeout</body></html>") << false;
        QTest::newRow("HTML 429") << 429 << QByteArray("<html><body>Too Many Requests</body></html>") << false;
        QTest::newRow("HTML 502") << 502 << QByteArray("<html><body>Bad Gateway</body></html>") << false;
        // The same status with a JSON body is a refusal in the last row. What differs is only
        // whether the body can be read, so the status alone must not decide.
        QTest::newRow("proxy maintenance page 403") << 403 << QByteArray("<html>Down for maintenance</html>") << false;
        // Readable JSON from the backend, but a rate limit says nothing about the refresh token,
        // so the session has to survive it.
        QTest::newRow("JSON 429") << 429 << QByteArray(R"({"message":"Too Many Attempts."})") << false;
        QTest::newRow("JSON 401") << 401 << QByteArray(R"({"success":false,"message":"Invalid refresh token"})") << true;
        QTest::newRow("JSON 422") << 422 << QByteArray(R"({"message":"The refresh token field is required.","errors":{}})") << true;
        QTest::newRow("JSON 400") << 400 << QByteArray(R"({"message":"Bad request"})") << true;
        QTest::newRow("JSON 403") << 403 << QByteArray(R"({"message":"Account deactivated"})") << true;
    }
    void refreshRefusal()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, refusal);
        backend->on("POST", QStringLiteral("/api/auth/refresh"), reply(status, body));
        try {
            test::awaitTask(api->refresh(QStringLiteral("r1")));
            QFAIL("refresh succeeded");
        } catch (const AuthApiException &e) {
            QCOMPARE(e.isRefusal(), refusal);
            QCOMPARE(e.status(), status);
        }
    }

    void profile_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected"); // user id or failure text
        QTest::newRow("user in data") << 200 << QByteArray(R"({"success":true,"data":{"user":{"id":"u7","role":"teacher"}}})") << "u7";
        // The data object has a name but neither id nor uuid, so it does not pass as a user and
        // the call fails despite its 200.
        QTest::newRow("no user") << 200 << QByteArray(R"({"success":true,"data":{"name":"x"}})")
                                 << "Profile response did not include user data";
        QTest::newRow("empty body") << 200 << QByteArray() << "Profile response did not include user data";
        QTest::newRow("refused without text") << 401 << QByteArray("{}") << "Unable to load profile";
        QTest::newRow("refused with text") << 403 << QByteArray(R"({"message":"Account deactivated"})") << "Account deactivated";
    }
    void profile()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        backend->on("GET", QStringLiteral("/api/profile"), reply(status, body));
        try {
            const Json user = test::awaitTask(api->getProfile(QStringLiteral("tok.en")));
            QCOMPARE(json::text(json::find(user, "id")), expected);
        } catch (const AuthApiException &e) {
            QCOMPARE(e.message(), expected);
        }
        // Placed after the try block, so the request is checked for refused calls too. The GET has
        // no body but still carries the JSON content type.
        QCOMPARE(backend->last().method, QByteArray("GET"));
        QVERIFY(backend->last().body.isEmpty());
        verifyJsonHeaders(backend->last(), "tok.en");
    }

    void baseUrlWithTrailingSlash()
    {
        ApiConfig::setOverride(backend->apiBase() + QStringLiteral("/"), kClientKey);
        // The base ends in a slash and the path begins with one; exactly one of them may remain
        // between "api" and "profile".
        QCOMPARE(ApiConfig::buildUri(QStringLiteral("/profile")).toString(), backend->apiBase() + QStringLiteral("/profile"));
        backend->on("GET", QStringLiteral("/api/profile"), reply(200, R"({"user":{"id":1}})"));
        QCOMPARE(outcome(api->getProfile(QStringLiteral("t"))), QStringLiteral("ok"));
        // The raw path is compared as it came over the wire, so a doubled slash would be seen
        // here.
        QCOMPARE(backend->last().rawPath, QByteArray("/api/profile"));
    }

    void logout_data()
    {
        QTest::addColumn<QString>("refreshToken"); // "<none>" for none
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("replyBody");
        QTest::addColumn<QByteArray>("sentBody");
        QTest::addColumn<QString>("expected");
        // A missing refresh token is sent as an explicit null; the key is not left out.
        QTest::newRow("without refresh token") << "<none>" << 200 << QByteArray("{}") << QByteArray(R"({"refresh_token":null})") << "ok";
        QTest::newRow("success body is not read") << "r1" << 204 << QByteArray("<html>bye</html>")
                                                  << QByteArray(R"({"refresh_token":"r1"})") << "ok";
        QTest::newRow("refused") << "r1" << 401 << QByteArray(R"({"message":"Token expired"})")
                                 << QByteArray(R"({"refresh_token":"r1"})") << "Token expired";
        QTest::newRow("failed without text") << "r1" << 500 << QByteArray() << QByteArray(R"({"refresh_token":"r1"})")
                                             << "Logout failed";
        QTest::newRow("failed with a page") << "r1" << 502 << QByteArray("<html>Bad gateway</html>")
                                            << QByteArray(R"({"refresh_token":"r1"})")
                                            << "Unable to read the response. Please try again.";
    }
    void logout()
    {
        QFETCH(QString, refreshToken);
        QFETCH(int, status);
        QFETCH(QByteArray, replyBody);
        QFETCH(QByteArray, sentBody);
        QFETCH(QString, expected);
        // HTTP allows no body with a 204, so for that status an empty reply goes out and the row's
        // replyBody stays unused.
        backend->on("POST", QStringLiteral("/api/auth/logout"),
                    status == 204 ? CannedReply::empty(204) : reply(status, replyBody));
        // The marker keeps "no token" apart from an empty token, which would be a value of its own
        // and would be sent as "".
        const std::optional<QString> token = refreshToken == QLatin1String("<none>") ? std::nullopt : std::optional(refreshToken);
        QCOMPARE(outcome(api->logout(QStringLiteral("acc"), token)), expected);
        QCOMPARE(backend->last().body, sentBody);
        verifyJsonHeaders(backend->last(), "acc");
    }

    void changePassword()
    {
        backend->on("POST", QStringLiteral("/api/auth/change-password"),
                    reply(200, R"({"success":true,"data":{"user":{"id":4,"must_change_password":false}}})"));
        // The caller passes the new password once; the service fills in the confirmation field
        // with the same text.
        const Json user = test::awaitTask(api->changePassword(QStringLiteral("acc"), QStringLiteral("N3w pass")));
        QCOMPARE(json::text(json::find(user, "id")), QStringLiteral("4"));
        QCOMPARE(backend->last().body, QByteArray(R"({"password":"N3w pass","password_confirmation":"N3w pass"})"));
        verifyJsonHeaders(backend->last(), "acc");

        // By now the password has been changed, so the text says so instead of reporting a plain
        // failure, which could lead the user to try the change again.
        backend->on("POST", QStringLiteral("/api/auth/change-password"), reply(200, R"({"success":true})"));
        QCOMPARE(outcome(api->changePassword(QStringLiteral("acc"), QStringLiteral("x"))),
                 QStringLiteral("Password changed, but user payload was missing"));
        backend->on("POST", QStringLiteral("/api/auth/change-password"), reply(422, R"({"message":null})"));
        QCOMPARE(outcome(api->changePassword(QStringLiteral("acc"), QStringLiteral("x"))), QStringLiteral("Unable to change password"));
    }

    void appLockStatus_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected"); // "configured setup biometric" as 0/1, or the failure text
        QTest::newRow("data object") << 200
                                     << QByteArray(R"({"success":true,"data":{"configured":true,"setup_required":false,"biometric_enabled":true}})")
                                     << "1 0 1";
        // The text "true", the number 1 and the text "yes" all read as false. Each flag is set by
        // a JSON true and by nothing looser.
        QTest::newRow("only JSON true counts") << 200 << QByteArray(R"({"configured":"true","setup_required":1,"biometric_enabled":"yes"})")
                                               << "0 0 0";
        // Without success true the outer object is read, so the configured flag inside data is
        // ignored and only setup_required is set. Login tokens, by contrast, are looked for in
        // data as well.
        QTest::newRow("body itself when success is not true")
            << 200 << QByteArray(R"({"success":false,"setup_required":true,"data":{"configured":true}})") << "0 1 0";
        QTest::newRow("data that is a list") << 200 << QByteArray(R"({"success":true,"data":[1]})")
                                             << "App lock status response was invalid";
        QTest::newRow("empty body") << 200 << QByteArray() << "App lock status response was invalid";
        QTest::newRow("refused") << 401 << QByteArray("{}") << "Unable to read app lock status";
        QTest::newRow("refused with text") << 403 << QByteArray(R"({"error":"Forbidden"})") << "Forbidden";
    }
    void appLockStatus()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        backend->on("GET", QStringLiteral("/api/auth/app-lock/status"), reply(status, body));
        // Chosen for characters that would break a query if left bare: & would end the value, +
        // may be read as a blank, and é takes two bytes in UTF-8, hence %C3%A9 below.
        const QString device = QStringLiteral("Ab+c/d&e=f é");
        try {
            const AppLockStatusDto s = test::awaitTask(api->getAppLockStatus(QStringLiteral("acc"), device));
            QCOMPARE(QStringLiteral("%1 %2 %3").arg(int(s.configured)).arg(int(s.setupRequired)).arg(int(s.biometricEnabled)), expected);
        } catch (const AuthApiException &e) {
            QCOMPARE(e.message(), expected);
        }
        // The id reaches the backend as one encoded query value.
        QCOMPARE(backend->last().rawQuery, QByteArray("device_id=Ab%2Bc%2Fd%26e%3Df%20%C3%A9"));
        // Decoding fully must give back the original id, which shows that nothing was encoded
        // twice.
        QCOMPARE(backend->last().query.queryItemValue(QStringLiteral("device_id"), QUrl::FullyDecoded), device);
        verifyJsonHeaders(backend->last(), "acc");
    }

    // The operation column holds a word that appLockWrites turns into a call. The fallback column
    // is the text expected when the backend refuses without giving one, and it differs by
    // operation.
    void appLockWrites_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("fallback");
        QTest::newRow("setup") << "setup" << "/api/auth/app-lock/setup"
                               << QByteArray(R"({"device_id":"dev","pin":"1234","pin_confirmation":"1234","biometric_enabled":false})")
                               << "Unable to set up app lock";
        QTest::newRow("setup with biometric") << "setup-bio" << "/api/auth/app-lock/setup"
                                              << QByteArray(R"({"device_id":"dev","pin":"1234","pin_confirmation":"1234","biometric_enabled":true})")
                                              << "Unable to set up app lock";
        QTest::newRow("unlock") << "unlock" << "/api/auth/app-lock/unlock-pin" << QByteArray(R"({"device_id":"dev","pin":"1234"})")
                                << "Unable to unlock app";
        // The account password and the new PIN travel under separate keys. The PIN is repeated as
        // a confirmation here and in setup, but not in unlock.
        QTest::newRow("reset") << "reset" << "/api/auth/app-lock/reset-pin"
                               << QByteArray(R"({"device_id":"dev","account_password":"pw","pin":"1234","pin_confirmation":"1234"})")
                               << "Unable to reset app PIN";
    }
    void appLockWrites()
    {
        QFETCH(QString, operation);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, fallback);
        // Each use starts a new call, so the four answers below each meet a fresh request. Both
        // setup rows share the prefix "setup" and differ in the biometric flag alone; a word that
        // matches neither test falls through to the reset.
        const auto call = [&] {
            const QString token = QStringLiteral("acc");
            const QString device = QStringLiteral("dev");
            const QString pin = QStringLiteral("1234");
            if (operation.startsWith(QLatin1String("setup")))
                return outcome(api->setupAppLock(token, operation == QLatin1String("setup-bio"), device, pin));
            if (operation == QLatin1String("unlock"))
                return outcome(api->unlockAppWithPin(token, device, pin));
            return outcome(api->resetAppPin(token, QStringLiteral("pw"), device, pin));
        };
        // These calls need nothing from the answer, so an empty 200 is a success. A page with
        // status 200, tried last, is not: the body may be empty, but what is there must be
        // readable.
        backend->on("POST", path, CannedReply::empty(200));
        QCOMPARE(call(), QStringLiteral("ok"));
        QCOMPARE(backend->last().body, body);
        verifyJsonHeaders(backend->last(), "acc");

        backend->on("POST", path, reply(422, "{}"));
        QCOMPARE(call(), fallback);
        // A text from the backend takes precedence over the operation's fallback.
        backend->on("POST", path, reply(423, R"({"message":"Incorrect PIN"})"));
        QCOMPARE(call(), QStringLiteral("Incorrect PIN"));
        backend->on("POST", path, reply(200, "<html>maintenance</html>"));
        QCOMPARE(call(), QStringLiteral("Unable to read the response. Please try again."));
    }

    void tokenNeverFollowsARedirectToAnotherOrigin()
    {
        test::LoopbackBackend elsewhere;
        // The second server would answer with a valid profile, so a client that followed the
        // redirect would end in "ok" and not in some other error that hides the leak.
        elsewhere.otherwise([](const test::RecordedRequest &) { return reply(200, R"({"user":{"id":1}})"); });
        CannedReply moved = CannedReply::empty(302);
        moved.headers.append({"Location", (elsewhere.origin() + QStringLiteral("/api/profile")).toUtf8()});
        backend->on("GET", QStringLiteral("/api/profile"), moved);
        QCOMPARE(outcome(api->getProfile(QStringLiteral("secret"))), QStringLiteral("The server moved this address"));
        // The text alone would not prove that the token stayed at home; that no request arrived
        // does.
        QCOMPARE(elsewhere.count(), 0);
    }

    void unreachableBackendIsNotABackendRefusal()
    {
        // Nothing listens on port 1.
        ApiConfig::setOverride(QStringLiteral("http://127.0.0.1:1/api"), kClientKey);
        // No status was ever received, so the failure must come as AuthTransportError. Were it an
        // AuthApiException, outcome would return its message and the comparison would fail.
        QCOMPARE(outcome(api->login(QStringLiteral("a@b.in"), QStringLiteral("pw"))), QStringLiteral("transport"));
        QCOMPARE(outcome(api->getProfile(QStringLiteral("t"))), QStringLiteral("transport"));
    }

    void onlyHttpAddressesAreAsked()
    {
        QTemporaryDir dir;
        // A well-formed address with a scheme other than HTTP. It has to end as a transport
        // failure, without a request falling back to the loopback backend.
        ApiConfig::setOverride(QUrl::fromLocalFile(dir.path()).toString() + QStringLiteral("/api"), kClientKey);
        QCOMPARE(outcome(api->getProfile(QStringLiteral("t"))), QStringLiteral("transport"));
        QCOMPARE(backend->count(), 0);
    }
};

// The generated .moc is included below because a class with Q_OBJECT is defined in a source file,
// where its meta-object code has to be compiled in the same unit.
QB_TEST_MAIN(AuthApiServiceTest)
#include "test_auth_api_service.moc"
