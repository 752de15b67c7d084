// Runs the sample backend program and talks to it over HTTP as the app does: sign-in by e-mail
// and by phone, tokens and refresh, profile, sign-out, password change, app lock, unread
// counts, location lists, school registration, and the failure envelope for bad input.
#include "core/json.h"
#include "support/environment.h"
#include "support/images.h"
#include "support/sample_backend_process.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHttpMultiPart>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <memory>

#include <poll.h>
#include <sys/socket.h>

using qb::Json;
namespace json = qb::json;

// Compares JSON values by their text, which a failure then shows.
#define QCOMPARE_JSON(actual, expected) \
    QCOMPARE(QString::fromStdString(Json(actual).dump()), QString::fromStdString(Json(expected).dump()))

namespace {

using Backend = qb::test::SampleBackendProcess;

// startOwn passes this key to the program and send adds it to requests, so both sides agree.
// clientKeyIsRequired spells out a near miss that differs in the last character, so changing the
// key here means changing that row too.
const QString kClientKey = QStringLiteral("sample-client-key-0123456789ab");


// What the request helpers return. When no answer comes in time it stays at status 0 with a null
// body, so a test then fails on its status comparison. A body that is not JSON also becomes null.
struct Reply
{
    int status = 0;
    Json body;

    QString message() const { return json::text(json::find(body, "message")); }
    // Returns a copy, and JSON null when the reply has no "data". A reference into the result is
    // only good while the copy lives, so tests that look at several members keep it in a local
    // first.
    Json data() const
    {
        const Json *d = json::find(body, "data");
        return d ? *d : Json();
    }
    // The text form of the value at path inside "data", "" when there is none.
    QString text(std::initializer_list<std::string_view> path) const
    {
        // Starts at "data" and goes one key deeper in each round, stopping with "" as soon as a
        // key is missing. For {"user", "school", "status"} an account without a school gives "",
        // which the super admin row of demoAccountsSignIn expects. Booleans come out as "true" or
        // "false".
        const Json *v = json::find(body, "data");
        for (auto key : path)
            if (!v || !(v = json::find(*v, key)))
                return {};
        return json::text(v);
    }
};

// The middle part of a token, decoded.
Json tokenPayload(const QString &token)
{
    // A token is three parts joined by dots, and the payload is the second. The signature is not
    // checked, so this is good for looking at claims, not for judging a token. Anything without
    // exactly three parts, or with a payload that is not JSON, gives null.
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return {};
    const auto bytes = QByteArray::fromBase64(parts[1].toLatin1(), QByteArray::Base64UrlEncoding);
    return qb::parseJson(bytes).value_or(Json());
}

// A multipart/form-data body written out by hand, so malformed ones can be made too.
QByteArray formBody(const QList<QPair<QByteArray, QByteArray>> &fields, const QByteArray &boundary,
                    const QByteArray &logo = {}, const QByteArray &logoName = "logo.png")
{
    // Each part opens with "--" and the boundary, and the body ends with the boundary between two
    // pairs of dashes. A null logo writes no logo part, while an empty logo that is not null would
    // write an empty file. The logo is declared as application/octet-stream whatever its bytes
    // are.
    QByteArray body;
    for (const auto &[name, value] : fields)
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
    if (!logo.isNull())
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"logo\"; filename=\"" + logoName
            + "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + logo + "\r\n";
    return body + "--" + boundary + "--\r\n";
}


// The fields of a registration that is accepted: schoolRegistrationIsRecorded expects 201 for
// them. The refusal rows change one field at a time, so the error can be traced to that field. The
// e-mail is a parameter because an address can be registered only once.
QList<QPair<QByteArray, QByteArray>> validRegistration(const QByteArray &email)
{
    return {{"school_name", "Sunrise Public School"}, {"city", "Amritsar"}, {"admin_name", "Harpreet Kaur"},
            {"email", email}, {"phone", "9815012345"}, {"password", "Sunrise@2024"},
            {"password_confirmation", "Sunrise@2024"}};
}

} // namespace

// Requests go over HTTP to a separate program. Most tests share m_shared, which runs from
// initTestCase to cleanupTestCase; those that change a password, a PIN, unread counts or the clock
// start a Backend of their own, so the seeded state stays as the other tests expect it.
class SampleBackendTest : public QObject
{
    Q_OBJECT

    Backend m_shared; // for requests that change nothing another test reads
    QNetworkAccessManager m_nam;

    // The base of the other request helpers apart from sendRaw and the registration form. Waits
    // for the answer in finish, so a test reads from top to bottom without signals.
    Reply send(const QString &base, const QByteArray &method, const QString &path, const QByteArray &body = {},
               const QList<QPair<QByteArray, QByteArray>> &headers = {}, bool withKey = true)
    {
        QNetworkRequest request(QUrl(base + path));
        request.setRawHeader("Accept", "application/json");
        // A null body sends no Content-Type, while an empty object goes out as "{}" and does. The
        // distinction decides whether the server sees a missing body or a body with missing
        // fields.
        if (!body.isNull())
            request.setRawHeader("Content-Type", "application/json");
        if (withKey)
            request.setRawHeader("X-Quillby-Client-Key", kClientKey.toUtf8());
        // The caller's headers are set last because setRawHeader replaces an earlier value of the
        // same name. This is how sendForm turns the JSON content type into multipart.
        for (const auto &[name, value] : headers)
            request.setRawHeader(name, value);
        return finish(m_nam.sendCustomRequest(request, method, body));
    }

    // Writes one request straight to the socket (Qt's client is slow with big bodies under the
    // sanitizers) and reads the status line and the JSON body of the answer.
    Reply sendRaw(const QString &base, const QByteArray &method, const QString &path, const QByteArray &body)
    {
        // Only the port and the path of the URL are used: the connection goes to the local host,
        // and a query in the path would not be sent.
        const QUrl url(base + path);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(url.port()));
        if (!socket.waitForConnected(10000))
            return {};
        // The head and the body are queued as one write. "Connection: close" asks for a connection
        // that ends after this answer, so the loop below has an end even if the length were not
        // announced.
        socket.write(method + ' ' + url.path(QUrl::FullyEncoded).toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                     + "X-Quillby-Client-Key: " + kClientKey.toUtf8() + "\r\nContent-Type: application/json\r\n"
                     + "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        QByteArray answer;
        // The second condition picks up bytes that arrived together with the end of the
        // connection, when waitForReadyRead already reports false. Otherwise the loop ends once
        // the announced body is complete, or after 30 seconds of silence.
        while (socket.waitForReadyRead(30000) || socket.bytesAvailable() > 0) {
            answer += socket.readAll();
            const qsizetype split = answer.indexOf("\r\n\r\n");
            static const QRegularExpression length(QStringLiteral("(?i)content-length:\\s*(\\d+)"));
            const auto m = length.match(QString::fromLatin1(answer.left(split)));
            // The split must be found first, or a length read from half a head could end the loop
            // early. The 4 is the length of the blank line between head and body, which is not
            // part of the announced length.
            if (split > 0 && m.hasMatch() && answer.size() - split - 4 >= m.captured(1).toLongLong())
                break;
        }
        Reply r;
        // In a status line such as "HTTP/1.1 413 ..." the version and the blank take nine
        // characters, so the three digits start at index 9. With no answer this gives 0.
        r.status = answer.mid(9, 3).toInt();
        r.body = qb::parseJson(answer.mid(answer.indexOf("\r\n\r\n") + 4)).value_or(Json());
        return r;
    }

    // Takes ownership of the reply and deletes it on return, on a timeout too. qWaitFor keeps the
    // event loop running, which the network manager needs to make progress. A request that gets no
    // answer within 30 seconds comes back as an empty Reply.
    Reply finish(QNetworkReply *raw)
    {
        std::unique_ptr<QNetworkReply> reply(raw);
        if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 30000))
            return {};
        Reply r;
        r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        r.body = qb::parseJson(reply->readAll()).value_or(Json());
        return r;
    }

    // Leaving the body out, or passing null, sends a request without a body; an empty object is
    // sent as "{}". An empty token leaves the Authorization header out, which the tests of 401
    // answers use.
    Reply call(const QString &base, const QByteArray &method, const QString &path, const Json &body = nullptr,
               const QString &token = {})
    {
        QList<QPair<QByteArray, QByteArray>> headers;
        if (!token.isEmpty())
            headers.append({"Authorization", "Bearer " + token.toUtf8()});
        return send(base, method, path, body.is_null() ? QByteArray() : qb::dumpJsonBytes(body), headers);
    }

    // Exactly ten digits select the phone route and the "phone" field, anything else goes to the
    // e-mail route. A nine-digit number would be sent as an e-mail, so refusedSignIns writes its
    // requests out itself instead of using this helper.
    Reply signIn(const QString &base, const QString &identifier, const QString &password)
    {
        static const QRegularExpression phone(QStringLiteral("^\\d{10}$"));
        const bool byPhone = phone.match(identifier).hasMatch();
        const Json body = {{byPhone ? "phone" : "email", qb::ss(identifier)}, {"password", qb::ss(password)}};
        return call(base, "POST", byPhone ? QStringLiteral("/auth/phone-password-login") : QStringLiteral("/auth/login"), body);
    }

    // Signs in and gives the access token; fails the test when that does not work.
    QString accessToken(const QString &base, const QString &identifier, const QString &password)
    {
        // A refused sign-in is logged with its status and message, and the token comes back as "".
        // The requests made with it then go out without an Authorization header, so the warning is
        // the place to look when they all answer 401.
        const Reply r = signIn(base, identifier, password);
        if (r.status != 200)
            qWarning() << "sign-in failed:" << r.status << r.message();
        return r.text({"access_token"});
    }

    // Posts to the registration route without a token, since a school that registers has no
    // account yet. The content type is passed in as it stands, so a test can leave the boundary
    // out or name a wrong one.
    Reply sendForm(const QString &base, const QByteArray &contentType, const QByteArray &body)
    {
        return send(base, "POST", QStringLiteral("/school-requests"), body, {{"Content-Type", contentType}});
    }

    // QVERIFY2 returns only from this function, not from the test that called it. A caller must
    // look at QTest::currentTestFailed() before it uses the backend. The key is passed on every
    // start, because send adds the same key to its requests.
    static void startOwn(Backend &backend, const QStringList &args = {})
    {
        QString error;
        QVERIFY2(backend.start(QStringList{QStringLiteral("--client-key"), kClientKey} + args, &error), qPrintable(error));
    }

    // Checks the three things a failure has in common: the status, "success" set to false, and the
    // message. The find before the comparison makes a reply without "success" fail with its body
    // shown instead of following a null pointer. As in startOwn, a failed check leaves only this
    // function.
    static void checkFailure(const Reply &r, int status, const QString &message)
    {
        QCOMPARE(r.status, status);
        QVERIFY2(json::find(r.body, "success") && *json::find(r.body, "success") == Json(false), r.body.dump().c_str());
        QCOMPARE(r.message(), message);
    }

private slots:
    void initTestCase()
    {
        // When a check in initTestCase fails, Qt Test runs none of the test functions, so a
        // missing program path is reported once and not by each test.
        QVERIFY2(!qEnvironmentVariable("QB_SAMPLE_BACKEND").isEmpty(), "QB_SAMPLE_BACKEND is not set");
        // Keeps a proxy configured on the machine from getting between the test and the program on
        // the local host.
        m_nam.setProxy(QNetworkProxy::NoProxy);
        startOwn(m_shared);
    }

    // Every demo sign-in of the README works and leads where its row says.
    void demoAccountsSignIn_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("mustChange");
        QTest::addColumn<bool>("pinSet");
        QTest::addColumn<bool>("pinSetupRequired");
        QTest::addColumn<QString>("schoolStatus");
        QTest::newRow("parent by phone") << "9876543210" << "Parent@123" << "parent" << false << false << false << "active";
        QTest::newRow("parent by e-mail") << "rajesh.sharma@greenfield.example" << "Parent@123" << "parent" << false << false << false << "active";
        QTest::newRow("teacher") << "priya.verma@greenfield.example" << "Teacher@123" << "teacher" << false << false << false << "active";
        QTest::newRow("admin") << "admin@greenfield.example" << "Admin@123" << "admin" << false << false << false << "active";
        // Letter case is ignored in the e-mail but not in the password: refusedSignIns has a row
        // where the password differs from this one in the case of its first letter and is turned
        // away.
        QTest::newRow("admin, any letter case") << "Admin@GreenField.example" << "Admin@123" << "admin" << false << false << false << "active";
        QTest::newRow("receptionist") << "9834567012" << "Reception@123" << "receptionist" << false << false << false << "active";
        QTest::newRow("accountant") << "accounts@greenfield.example" << "Accounts@123" << "accountant" << false << false << false << "active";
        QTest::newRow("librarian") << "library@greenfield.example" << "Library@123" << "librarian" << false << false << false << "active";
        QTest::newRow("hostel warden") << "warden@greenfield.example" << "Warden@123" << "hostel_warden" << false << false << false << "active";
        QTest::newRow("mess manager") << "9810101234" << "Mess@123" << "mess_manager" << false << false << false << "active";
        QTest::newRow("hostel staff") << "hostel.staff@greenfield.example" << "Hostel@123" << "hostel_staff" << false << false << false << "active";
        QTest::newRow("security guard") << "security@greenfield.example" << "Security@123" << "security_guard" << false << false << false << "active";
        // This account belongs to no school, so the lookup of the school's status ends in "".
        QTest::newRow("super admin") << "superadmin@quillbury.example" << "Super@123" << "super_admin" << false << false << false << "";
        QTest::newRow("driver") << "9878123456" << "Driver@123" << "driver" << false << false << false << "active";
        QTest::newRow("password must change") << "rohit.kulkarni@greenfield.example" << "Welcome@123" << "teacher" << true << false << false << "active";
        QTest::newRow("app PIN set") << "office@greenfield.example" << "Office@123" << "office_executive" << false << true << false << "active";
        QTest::newRow("app PIN to set up") << "farhan.qureshi@greenfield.example" << "Staff@123" << "library_staff" << false << false << true << "active";
        // An account of a disabled school still signs in with 200. The status in the reply is what
        // tells the app about it.
        QTest::newRow("school disabled") << "admin@riverside.example" << "Riverside@123" << "admin" << false << false << false << "disabled";
    }

    void demoAccountsSignIn()
    {
        QFETCH(QString, identifier);
        QFETCH(QString, password);
        QFETCH(QString, role);
        QFETCH(bool, mustChange);
        QFETCH(bool, pinSet);
        QFETCH(bool, pinSetupRequired);
        QFETCH(QString, schoolStatus);

        const Reply r = signIn(m_shared.base(), identifier, password);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.text({"user", "role"}), role);
        // text() gives booleans as words, so the expected flag is turned into the same words. A
        // missing flag would give "" and fail both ways.
        QCOMPARE(r.text({"user", "must_change_password"}), mustChange ? QStringLiteral("true") : QStringLiteral("false"));
        QCOMPARE(r.text({"user", "school", "status"}), schoolStatus);

        // No row has set anything up for this device id, so biometric_enabled is expected to be
        // false even for the account that has a PIN.
        const Reply lock = call(m_shared.base(), "GET", QStringLiteral("/auth/app-lock/status?device_id=test-device-1"), nullptr,
                                r.text({"access_token"}));
        QCOMPARE(lock.status, 200);
        // The inner parentheses are needed: the preprocessor splits macro arguments at commas, and
        // braces do not protect them.
        QCOMPARE_JSON(lock.data(), (Json{{"configured", pinSet}, {"setup_required", pinSetupRequired}, {"biometric_enabled", false}}));
    }

    void sessionReplyCarriesWhatTheAppReads()
    {
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        const Reply r = signIn(m_shared.base(), QStringLiteral("9876543210"), QStringLiteral("Parent@123"));
        QCOMPARE(r.status, 200);
        QCOMPARE_JSON(r.body["success"], Json(true));

        const Json access = tokenPayload(r.text({"access_token"}));
        const auto exp = json::wholeNumber(json::find(access, "exp"));
        QVERIFY2(exp.has_value(), access.dump().c_str());
        // The access token lives for 120 seconds by default. Its issue time lies somewhere between
        // the two clock readings, so the expiry must lie between both readings plus 120. If
        // "before" is 1000 and the clock now says 1001, then 1120 and 1121 both pass.
        QVERIFY(*exp >= before + 120 && *exp <= QDateTime::currentSecsSinceEpoch() + 120);
        QCOMPARE(json::text(json::find(access, "typ")), QStringLiteral("access"));
        QVERIFY(!r.text({"refresh_token"}).isEmpty());
        // The two tokens must differ, as they are not interchangeable: profileNeedsAValidToken
        // shows a refresh token refused where an access token belongs, and refreshRefusesBadTokens
        // shows the reverse.
        QVERIFY(r.text({"refresh_token"}) != r.text({"access_token"}));

        const Json user = r.data()["user"];
        QCOMPARE_JSON(user["id"], Json(101));
        QCOMPARE_JSON(user["name"], Json("Rajesh Sharma"));
        QCOMPARE_JSON(user["phone"], Json("9876543210"));
        QCOMPARE_JSON(user["school_id"], Json(1));
        QCOMPARE_JSON(user["school_name"], Json("Greenfield Public School"));
        QCOMPARE_JSON(user["school"]["country_id"], Json(1));
        // A reference into the local "user", which therefore has to stay in scope for the checks
        // below.
        const Json &students = user["students"];
        QCOMPARE(students.size(), size_t(2));
        QCOMPARE_JSON(students[0]["id"], Json(1001));
        QCOMPARE_JSON(students[0]["class_name"], Json("Class 5"));
        QCOMPARE_JSON(students[0]["section"], Json("A"));
        QCOMPARE_JSON(students[1]["name"], Json("Ananya Sharma"));
        // The seed file links students to their parent with this field. It is internal to the
        // backend and must not reach the app.
        QVERIFY(!students[0].contains("parent_user_id"));
        const QDate born(2015, 8, 14), today = QDate::currentDate();
        // The age changes with the day the test runs, so it is computed here instead of written
        // down. One year is taken off while this year's birthday is still ahead: on 13 August 2025
        // that is 2025 - 2015 - 1 = 9, and from the 14th on it is 10.
        const int age = today.year() - born.year() - (today < QDate(today.year(), born.month(), born.day()) ? 1 : 0);
        QCOMPARE_JSON(students[0]["age"], Json(age));

        const Reply staff = signIn(m_shared.base(), QStringLiteral("admin@greenfield.example"), QStringLiteral("Admin@123"));
        // An account without children gets an empty list, not null or a missing member, so the app
        // can loop over it without a check.
        QCOMPARE_JSON(staff.data()["user"]["students"], Json::array());
        QCOMPARE_JSON(staff.data()["user"]["can_access_fees"], Json(true));
    }

    void refusedSignIns_data()
    {
        // The status tells how far a request got: 400 when the body could not be used at all, 422
        // when a field is missing or of the wrong form, 401 when the fields were fine but the
        // account and password did not match.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        const QString email = QStringLiteral("/auth/login"), phone = QStringLiteral("/auth/phone-password-login");
        QTest::newRow("wrong password") << email << QByteArray(R"({"email":"admin@greenfield.example","password":"admin@123"})")
                                        << 401 << "Invalid email or password.";
        // An unknown address gets the same status and text as a wrong password, so the answer does
        // not tell whether the account exists. The phone rows below keep to the same rule with
        // their own text.
        QTest::newRow("unknown e-mail") << email << QByteArray(R"({"email":"nobody@greenfield.example","password":"Admin@123"})")
                                        << 401 << "Invalid email or password.";
        QTest::newRow("wrong password by phone") << phone << QByteArray(R"({"phone":"9876543210","password":"Parent@1234"})")
                                                 << 401 << "Invalid phone number or password.";
        QTest::newRow("unknown phone") << phone << QByteArray(R"({"phone":"9000000000","password":"Parent@123"})")
                                       << 401 << "Invalid phone number or password.";
        QTest::newRow("nine-digit phone") << phone << QByteArray(R"({"phone":"987654321","password":"Parent@123"})")
                                          << 422 << "The phone must be a 10-digit number.";
        // Both fields are empty, and the message names the first of them.
        QTest::newRow("empty fields") << email << QByteArray(R"({"email":"","password":""})")
                                      << 422 << "The email field is required.";
        QTest::newRow("no password") << email << QByteArray(R"({"email":"admin@greenfield.example"})")
                                     << 422 << "The password field is required.";
        QTest::newRow("e-mail not text") << email << QByteArray(R"({"email":42,"password":"Admin@123"})")
                                         << 422 << "The email field must be text.";
        QTest::newRow("body not JSON") << email << QByteArray(R"({"email":"admin@greenfield.example",)")
                                       << 400 << "The request body is not valid JSON.";
        QTest::newRow("body a list") << phone << QByteArray(R"(["9876543210","Parent@123"])")
                                     << 400 << "The request body must be a JSON object.";
        // The body object and the lists around the e-mail: 512 levels, then 513.
        const auto nestedEmail = [](int lists) {
            // The status shows on which side of the depth limit a body falls. With 511 lists and
            // the object around them the text is parsed and only the type of the field is refused,
            // with 422; one list more and the parser gives up, with 400.
            return R"({"email":)" + QByteArray(lists, '[') + R"("admin@greenfield.example")" + QByteArray(lists, ']')
                + R"(,"password":"Admin@123"})";
        };
        QTest::newRow("e-mail nested 512 deep") << email << nestedEmail(511) << 422 << "The email field must be text.";
        QTest::newRow("e-mail nested 513 deep") << email << nestedEmail(512) << 400 << "The request body is not valid JSON.";
        QTest::newRow("e-mail nested 70,000 deep") << email << nestedEmail(70000) << 400 << "The request body is not valid JSON.";
    }

    void refusedSignIns()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, message);
        const Reply r = send(m_shared.base(), "POST", path, body);
        checkFailure(r, status, message);
        // Field errors come with an "errors" object beside the message; the 400 and 401 answers
        // are not checked for one.
        if (status == 422)
            QVERIFY2(json::find(r.body, "errors") && r.body["errors"].is_object(), r.body.dump().c_str());
    }

    void profileNeedsAValidToken_data()
    {
        // The column holds a label, not a token: tokens are signed at run time, so the test builds
        // the header from the label once it has signed in.
        QTest::addColumn<QString>("token"); // how the Authorization header is made
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("valid") << "valid" << 200 << "";
        QTest::newRow("scheme in lower case") << "lower-case scheme" << 200 << "";
        QTest::newRow("no header") << "none" << 401 << "Unauthenticated.";
        QTest::newRow("not a token") << "garbage" << 401 << "Invalid token. Please sign in again.";
        QTest::newRow("refresh token") << "refresh" << 401 << "Invalid token. Please sign in again.";
        QTest::newRow("signature changed") << "tampered" << 401 << "Invalid token. Please sign in again.";
        QTest::newRow("unsigned") << "unsigned" << 401 << "Invalid token. Please sign in again.";
    }

    void profileNeedsAValidToken()
    {
        QFETCH(QString, token);
        QFETCH(int, status);
        QFETCH(QString, message);
        const Reply session = signIn(m_shared.base(), QStringLiteral("priya.verma@greenfield.example"), QStringLiteral("Teacher@123"));
        const QByteArray access = session.text({"access_token"}).toUtf8();
        // The "tampered" case swaps the last two characters for "AA", or for "BB" when they
        // already are "AA", so the result differs from the real signature in every run. With the
        // label "none" the list stays empty and no header is sent.
        QList<QPair<QByteArray, QByteArray>> headers;
        if (token == QLatin1String("valid"))
            headers = {{"Authorization", "Bearer " + access}};
        else if (token == QLatin1String("lower-case scheme"))
            headers = {{"Authorization", "bearer " + access}};
        else if (token == QLatin1String("garbage"))
            headers = {{"Authorization", "Bearer not-a-token"}};
        else if (token == QLatin1String("refresh"))
            headers = {{"Authorization", "Bearer " + session.text({"refresh_token"}).toUtf8()}};
        else if (token == QLatin1String("tampered"))
            headers = {{"Authorization", "Bearer " + access.chopped(2) + (access.endsWith("AA") ? "BB" : "AA")}};
        else if (token == QLatin1String("unsigned")) {
            // An unsigned token made as the JWT format allows: a header that names no algorithm,
            // the payload of a genuine token and an empty signature. The claims are those of a
            // token that was just accepted elsewhere, so the missing signature is what the backend
            // has to notice.
            const QByteArray header = QByteArray(R"({"alg":"none","typ":"JWT"})").toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
            headers = {{"Authorization", "Bearer " + header + '.' + access.split('.')[1] + '.'}};
        }

        const Reply r = send(m_shared.base(), "GET", QStringLiteral("/profile"), QByteArray(), headers);
        if (status == 200) {
            QCOMPARE(r.status, 200);
            QCOMPARE_JSON(r.data()["user"]["id"], Json(102));
        } else {
            checkFailure(r, status, message);
        }
    }

    // A short-lived access token expires, and the refresh path gives a new pair once per
    // refresh token; a refresh token used twice ends the session. The backend's clock is moved
    // past the token's life instead of waiting for it.
    void expiredAccessTokenIsRefreshed()
    {
        Backend backend;
        constexpr int ttl = 60;
        // The start time is fixed so that moments after it can be written out exactly, and
        // --clock-control opens the /sample/clock route. The token life is passed in as well,
        // because the two clock steps below are computed from it.
        startOwn(backend, {QStringLiteral("--token-ttl"), QString::number(ttl), QStringLiteral("--clock-control"),
                           QStringLiteral("--now"), QStringLiteral("2025-03-14T09:30:00")});
        const Reply session = signIn(backend.base(), QStringLiteral("admin@greenfield.example"), QStringLiteral("Admin@123"));
        QCOMPARE(session.status, 200);
        QCOMPARE_JSON(session.data()["expires_in"], Json(ttl));

        // One second short of its life the token still works; at its end it has expired.
        const Reply early = call(backend.base(), "POST", QStringLiteral("/sample/clock"), Json{{"advance_seconds", ttl - 1}});
        QCOMPARE(early.status, 200);
        QCOMPARE(early.text({"now"}), QStringLiteral("2025-03-14T09:30:59"));
        QCOMPARE(call(backend.base(), "GET", QStringLiteral("/profile"), nullptr, session.text({"access_token"})).status, 200);
        // Together with the 59 seconds above this makes 60, so the clock reads 09:31:00. The token
        // is refused in the very second its life ends, not one second later.
        QCOMPARE(call(backend.base(), "POST", QStringLiteral("/sample/clock"), Json{{"advance_seconds", 1}}).status, 200);

        checkFailure(call(backend.base(), "GET", QStringLiteral("/profile"), nullptr, session.text({"access_token"})), 401,
                     QStringLiteral("Token has expired."));

        // Kept so that the same refresh token can be sent twice: the first use renews the session,
        // the second is the reuse that ends it.
        const Json oldRefresh = {{"refresh_token", qb::ss(session.text({"refresh_token"}))}};
        const Reply renewed = call(backend.base(), "POST", QStringLiteral("/auth/refresh"), oldRefresh);
        QCOMPARE(renewed.status, 200);
        QCOMPARE_JSON(renewed.data()["user"]["id"], Json(103));
        QVERIFY(renewed.text({"refresh_token"}) != session.text({"refresh_token"}));
        // Has to be checked before the old refresh token is sent again, since that ends the
        // session the new access token belongs to.
        QCOMPARE(call(backend.base(), "GET", QStringLiteral("/profile"), nullptr, renewed.text({"access_token"})).status, 200);

        checkFailure(call(backend.base(), "POST", QStringLiteral("/auth/refresh"), oldRefresh), 401,
                     QStringLiteral("Your session has expired. Please sign in again."));
        // This token has not been used yet. Its refusal therefore shows that the reuse above ended
        // the whole session and did not just reject the old token.
        const Json newRefresh = {{"refresh_token", qb::ss(renewed.text({"refresh_token"}))}};
        checkFailure(call(backend.base(), "POST", QStringLiteral("/auth/refresh"), newRefresh), 401,
                     QStringLiteral("Your session has expired. Please sign in again."));
    }

    // The clock is set only by a backend started to allow it; bad settings are refused and
    // leave the clock as it was.
    void clockIsSetOnlyWhenAllowed_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("moment") << QByteArray(R"({"now": "2025-06-01T08:00:00"})") << 200 << "";
        QTest::newRow("advance") << QByteArray(R"({"advance_seconds": 3600})") << 200 << "";
        QTest::newRow("not a moment") << QByteArray(R"({"now": "tomorrow"})") << 422
                                      << "The now field must be a date and time such as 2025-03-14T09:30:00.";
        QTest::newRow("not a number") << QByteArray(R"({"advance_seconds": "soon"})") << 422
                                      << "The advance seconds field must be a whole number.";
        QTest::newRow("nothing") << QByteArray("{}") << 422 << "Give now, advance_seconds or reset.";
    }
    void clockIsSetOnlyWhenAllowed()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, message);
        // The shared backend was started without --clock-control, so the route must look as if it
        // did not exist, for valid and invalid bodies alike.
        checkFailure(send(m_shared.base(), "POST", QStringLiteral("/sample/clock"), body, {{"Content-Type", "application/json"}}),
                     404, QStringLiteral("The requested resource was not found."));

        Backend backend;
        startOwn(backend, {QStringLiteral("--clock-control"), QStringLiteral("--now"), QStringLiteral("2025-03-14T09:30:00")});
        if (QTest::currentTestFailed())
            return;
        const Reply r = send(backend.base(), "POST", QStringLiteral("/sample/clock"), body, {{"Content-Type", "application/json"}});
        if (status != 200) {
            checkFailure(r, status, message);
            // Reads the clock back after a refusal: it must still show the start time, so a bad
            // request has not moved it partly.
            QCOMPARE(call(backend.base(), "GET", QStringLiteral("/sample/clock")).text({"now"}), QStringLiteral("2025-03-14T09:30:00"));
            return;
        }
        QCOMPARE(r.status, 200);
        // Comparing with a QByteArray compares the text of the row name; two plain C strings would
        // be compared by address. An advance of 3600 seconds takes 09:30:00 to 10:30:00.
        const QString expected = QTest::currentDataTag() == QByteArrayLiteral("moment") ? QStringLiteral("2025-06-01T08:00:00")
                                                                                       : QStringLiteral("2025-03-14T10:30:00");
        QCOMPARE(r.text({"now"}), expected);
        // New records are stamped by the clock too.
        const QString admin = signIn(backend.base(), QStringLiteral("admin@greenfield.example"), QStringLiteral("Admin@123"))
                                  .text({"access_token"});
        const Reply made = call(backend.base(), "POST", QStringLiteral("/announcements"), Json{{"title", "Sports day"}, {"body", "On Friday."}},
                                admin);
        QCOMPARE(made.status, 201);
        QCOMPARE(made.text({"created_at"}), expected);
    }

    void refreshRefusesBadTokens_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // This row reaches the field check and gets a 422. The two below send a text, which is
        // then refused as a session that cannot be continued, with 401.
        QTest::newRow("missing") << "missing" << 422 << "The refresh token field is required.";
        QTest::newRow("not a token") << "garbage" << 401 << "Your session has expired. Please sign in again.";
        QTest::newRow("access token") << "access" << 401 << "Your session has expired. Please sign in again.";
    }

    void refreshRefusesBadTokens()
    {
        QFETCH(QString, token);
        QFETCH(int, status);
        QFETCH(QString, message);
        // Starts as an empty object and not as null, so the "missing" row sends "{}": a valid body
        // that lacks the field.
        Json body = Json::object();
        if (token == QLatin1String("garbage"))
            body["refresh_token"] = "abc.def.ghi";
        else if (token == QLatin1String("access"))
            body["refresh_token"] = qb::ss(accessToken(m_shared.base(), QStringLiteral("admin@greenfield.example"), QStringLiteral("Admin@123")));
        checkFailure(call(m_shared.base(), "POST", QStringLiteral("/auth/refresh"), body), status, message);
    }

    void logoutEndsTheSession()
    {
        const QString base = m_shared.base();
        // A second session of the same account, opened only to show at the end that signing out
        // ends one session and leaves the other alone.
        const Reply other = signIn(base, QStringLiteral("library@greenfield.example"), QStringLiteral("Library@123"));
        const Reply session = signIn(base, QStringLiteral("library@greenfield.example"), QStringLiteral("Library@123"));
        checkFailure(call(base, "POST", QStringLiteral("/auth/logout"), Json{{"refresh_token", nullptr}}), 401,
                     QStringLiteral("Unauthenticated."));

        // The request carries both tokens of the session. Afterwards both are tried and both must
        // be refused, so neither can carry the session on.
        const Reply out = call(base, "POST", QStringLiteral("/auth/logout"),
                               Json{{"refresh_token", qb::ss(session.text({"refresh_token"}))}}, session.text({"access_token"}));
        QCOMPARE(out.status, 200);
        QCOMPARE_JSON(out.body["success"], Json(true));

        // The access token has not reached its expiry here, so it is refused because the backend
        // keeps track of ended sessions. The text differs from the one for an expired token.
        checkFailure(call(base, "GET", QStringLiteral("/profile"), nullptr, session.text({"access_token"})), 401,
                     QStringLiteral("Your session has ended. Please sign in again."));
        checkFailure(call(base, "POST", QStringLiteral("/auth/refresh"), Json{{"refresh_token", qb::ss(session.text({"refresh_token"}))}}),
                     401, QStringLiteral("Your session has expired. Please sign in again."));
        // Another session of the same person goes on.
        QCOMPARE(call(base, "GET", QStringLiteral("/profile"), nullptr, other.text({"access_token"})).status, 200);
    }

    void passwordChangeRefusals_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << QByteArray("{}") << "The password field is required.";
        QTest::newRow("seven characters") << QByteArray(R"({"password":"Abc@123","password_confirmation":"Abc@123"})")
                                          << "The password must be at least 8 characters.";
        // The two entries differ only in the case of the first letter, which is enough for a
        // mismatch.
        QTest::newRow("confirmation differs") << QByteArray(R"({"password":"Greenfield@1","password_confirmation":"greenfield@1"})")
                                              << "The password confirmation does not match.";
        // The account still has its first password, so the row repeats the one used to sign in.
        QTest::newRow("same as now") << QByteArray(R"({"password":"Welcome@123","password_confirmation":"Welcome@123"})")
                                     << "The new password must be different from your current password.";
    }

    void passwordChangeRefusals()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        // Every row signs in again with the seeded password. That works on the shared backend
        // because a refused change leaves the password as it was.
        const QByteArray token = accessToken(m_shared.base(), QStringLiteral("rohit.kulkarni@greenfield.example"), QStringLiteral("Welcome@123")).toUtf8();
        checkFailure(send(m_shared.base(), "POST", QStringLiteral("/auth/change-password"), body, {{"Authorization", "Bearer " + token}}),
                     422, message);
    }

    void passwordChangeTakesEffect()
    {
        // A backend of its own, since other tests sign in to the shared one with this account's
        // seeded password.
        Backend backend;
        startOwn(backend);
        if (QTest::currentTestFailed())
            return;
        const QString email = QStringLiteral("rohit.kulkarni@greenfield.example");
        const QString token = accessToken(backend.base(), email, QStringLiteral("Welcome@123"));
        const Json body = {{"password", "Kulkarni@2024"}, {"password_confirmation", "Kulkarni@2024"}};
        const Reply changed = call(backend.base(), "POST", QStringLiteral("/auth/change-password"), body, token);
        QCOMPARE(changed.status, 200);
        // Changing the password also clears the duty to change it, both in this reply and in the
        // next sign-in below, so the app does not ask again.
        QCOMPARE_JSON(changed.data()["user"]["must_change_password"], Json(false));

        checkFailure(signIn(backend.base(), email, QStringLiteral("Welcome@123")), 401, QStringLiteral("Invalid email or password."));
        const Reply again = signIn(backend.base(), email, QStringLiteral("Kulkarni@2024"));
        QCOMPARE(again.status, 200);
        QCOMPARE_JSON(again.data()["user"]["must_change_password"], Json(false));
    }

    void appLockRefusals_data()
    {
        // The account used here has no PIN yet and none of the rows gives it one, so the rows can
        // share a backend and run in any order.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        const QString setup = QStringLiteral("/auth/app-lock/setup"), unlock = QStringLiteral("/auth/app-lock/unlock-pin"),
                      reset = QStringLiteral("/auth/app-lock/reset-pin");
        QTest::newRow("setup: PIN with a letter") << setup << QByteArray(R"({"device_id":"d1","pin":"12a4","pin_confirmation":"12a4","biometric_enabled":false})")
                                                  << 422 << "The PIN must be 4 to 6 digits.";
        QTest::newRow("setup: three digits") << setup << QByteArray(R"({"device_id":"d1","pin":"123","pin_confirmation":"123","biometric_enabled":false})")
                                             << 422 << "The PIN must be 4 to 6 digits.";
        QTest::newRow("setup: seven digits") << setup << QByteArray(R"({"device_id":"d1","pin":"1234567","pin_confirmation":"1234567"})")
                                             << 422 << "The PIN must be 4 to 6 digits.";
        QTest::newRow("setup: confirmation differs") << setup << QByteArray(R"({"device_id":"d1","pin":"1234","pin_confirmation":"4321"})")
                                                     << 422 << "The PIN confirmation does not match.";
        QTest::newRow("setup: biometric as text") << setup << QByteArray(R"({"device_id":"d1","pin":"1234","pin_confirmation":"1234","biometric_enabled":"yes"})")
                                                  << 422 << "The biometric enabled field must be true or false.";
        QTest::newRow("setup: no device") << setup << QByteArray(R"({"pin":"1234","pin_confirmation":"1234"})")
                                          << 422 << "The device id field is required.";
        // Device ids with a blank are refused, so the id is checked for its form and not just for
        // being there.
        QTest::newRow("setup: device with a blank") << setup << QByteArray(R"({"device_id":"my device","pin":"1234","pin_confirmation":"1234"})")
                                                    << 422 << "The device id is invalid.";
        QTest::newRow("unlock: no PIN given") << unlock << QByteArray(R"({"device_id":"d1"})") << 422 << "The PIN field is required.";
        // Nothing is wrong with the fields here. The request does not fit the state of the
        // account, hence 409 and not 422.
        QTest::newRow("unlock: no PIN set yet") << unlock << QByteArray(R"({"device_id":"d1","pin":"1234"})")
                                                << 409 << "No App PIN is set for this account.";
        QTest::newRow("reset: no password") << reset << QByteArray(R"({"device_id":"d1","pin":"1234","pin_confirmation":"1234"})")
                                            << 422 << "The account password field is required.";
        // The password is one digit off. A wrong password in this form is a field error with 422;
        // a 401 would read as a lost session.
        QTest::newRow("reset: wrong password") << reset << QByteArray(R"({"device_id":"d1","account_password":"Staff@124","pin":"1234","pin_confirmation":"1234"})")
                                               << 422 << "The account password is incorrect.";
        QTest::newRow("status: no device") << QStringLiteral("/auth/app-lock/status") << QByteArray() << 422 << "The device id field is required.";
    }

    void appLockRefusals()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, message);
        const QByteArray token = accessToken(m_shared.base(), QStringLiteral("farhan.qureshi@greenfield.example"), QStringLiteral("Staff@123")).toUtf8();
        // A null body marks a row as a GET, which is how the status row asks. It sends no
        // device_id in the query either, and that is the field it is refused for.
        const QByteArray method = body.isNull() ? "GET" : "POST";
        checkFailure(send(m_shared.base(), method, path, body, {{"Authorization", "Bearer " + token}}), status, message);
    }

    void appLockSetupUnlockAndReset()
    {
        Backend backend;
        startOwn(backend);
        if (QTest::currentTestFailed())
            return;
        const QString base = backend.base();
        const QString token = accessToken(base, QStringLiteral("farhan.qureshi@greenfield.example"), QStringLiteral("Staff@123"));
        const QString status = QStringLiteral("/auth/app-lock/status?device_id=");

        const Json setup = {{"device_id", "desk-1"}, {"pin", "4711"}, {"pin_confirmation", "4711"}, {"biometric_enabled", true}};
        QCOMPARE(call(base, "POST", QStringLiteral("/auth/app-lock/setup"), setup, token).status, 200);
        // Setting up the PIN clears setup_required and stores the biometric choice for this
        // device.
        QCOMPARE_JSON(call(base, "GET", status + "desk-1", nullptr, token).data(),
                 (Json{{"configured", true}, {"setup_required", false}, {"biometric_enabled", true}}));
        // The PIN belongs to the account, the biometric choice to the device. desk-2 was never set
        // up, so it reports a PIN but no biometrics.
        QCOMPARE_JSON(call(base, "GET", status + "desk-2", nullptr, token).data(),
                 (Json{{"configured", true}, {"setup_required", false}, {"biometric_enabled", false}}));
        // Setup works only while there is no PIN. Replacing one takes the reset route, which asks
        // for the account password.
        checkFailure(call(base, "POST", QStringLiteral("/auth/app-lock/setup"), setup, token), 409,
                     QStringLiteral("An App PIN is already set. Reset it with your account password."));

        const QString unlock = QStringLiteral("/auth/app-lock/unlock-pin");
        checkFailure(call(base, "POST", unlock, Json{{"device_id", "desk-1"}, {"pin", "4712"}}, token), 422, QStringLiteral("Incorrect App PIN."));
        QCOMPARE(call(base, "POST", unlock, Json{{"device_id", "desk-1"}, {"pin", "4711"}}, token).status, 200);

        const Json reset = {{"device_id", "desk-1"}, {"account_password", "Staff@123"}, {"pin", "135790"}, {"pin_confirmation", "135790"}};
        QCOMPARE(call(base, "POST", QStringLiteral("/auth/app-lock/reset-pin"), reset, token).status, 200);
        // After the reset the old PIN must fail and the new one must open the lock. The new PIN
        // has six digits, the longest length allowed.
        checkFailure(call(base, "POST", unlock, Json{{"device_id", "desk-1"}, {"pin", "4711"}}, token), 422, QStringLiteral("Incorrect App PIN."));
        QCOMPARE(call(base, "POST", unlock, Json{{"device_id", "desk-1"}, {"pin", "135790"}}, token).status, 200);
    }

    void wrongPinsAreLimited()
    {
        Backend backend;
        startOwn(backend);
        if (QTest::currentTestFailed())
            return;
        const QString base = backend.base();
        // The account comes with a PIN from the seeds. The first unlock below checks it, so the
        // failures after it are known to come from the wrong PIN.
        const QString token = accessToken(base, QStringLiteral("9890345678"), QStringLiteral("Office@123"));
        const QString unlock = QStringLiteral("/auth/app-lock/unlock-pin");
        const Json right = {{"device_id", "desk-1"}, {"pin", "2580"}};
        const Json wrong = {{"device_id", "desk-1"}, {"pin", "0000"}};
        QCOMPARE(call(base, "POST", unlock, right, token).status, 200); // the seeded PIN
        // Four wrong tries are answered as ordinary mistakes; the fifth in a row gets the 429.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(call(base, "POST", unlock, wrong, token).status, 422);
        const Reply fifth = call(base, "POST", unlock, wrong, token);
        QCOMPARE(fifth.status, 429);
        QVERIFY2(fifth.message().startsWith(QStringLiteral("Too many incorrect PIN attempts.")), qPrintable(fifth.message()));
        QCOMPARE(call(base, "POST", unlock, right, token).status, 429); // even the right PIN waits

        // Resetting with the account password lifts the limit at once: the new PIN works without
        // any wait.
        const Json reset = {{"device_id", "desk-1"}, {"account_password", "Office@123"}, {"pin", "2468"}, {"pin_confirmation", "2468"}};
        QCOMPARE(call(base, "POST", QStringLiteral("/auth/app-lock/reset-pin"), reset, token).status, 200);
        QCOMPARE(call(base, "POST", unlock, Json{{"device_id", "desk-1"}, {"pin", "2468"}}, token).status, 200);
    }

    void unreadCountsAndMarkViewed()
    {
        Backend backend;
        startOwn(backend);
        if (QTest::currentTestFailed())
            return;
        const QString base = backend.base();
        const QString token = accessToken(base, QStringLiteral("9876543210"), QStringLiteral("Parent@123"));
        const QString summary = QStringLiteral("/notifications/unread-summary");
        // The summary is compared as a whole, so modules with nothing unread must be listed with 0
        // and not be left out.
        const Json expected = {{"homework", 2}, {"announcements", 1}, {"circulars", 1}, {"gallery", 3},
                               {"gatepass", 0}, {"leave", 0}, {"resources", 0}, {"tests", 0}};
        QCOMPARE_JSON(call(base, "GET", summary, nullptr, token).data(), expected);

        QCOMPARE(call(base, "POST", QStringLiteral("/notifications/mark-viewed"), Json{{"module", "homework"}}, token).status, 200);
        // Marking one module as viewed sets its count to 0 and leaves the others alone; the
        // gallery keeps its 3.
        QCOMPARE_JSON(call(base, "GET", summary, nullptr, token).data()["homework"], Json(0));
        QCOMPARE_JSON(call(base, "GET", summary, nullptr, token).data()["gallery"], Json(3));
        checkFailure(call(base, "POST", QStringLiteral("/notifications/mark-viewed"), Json::object(), token), 422,
                     QStringLiteral("The module field is required."));
        checkFailure(call(base, "GET", summary), 401, QStringLiteral("Unauthenticated."));
    }

    // Every demo account that signs in finds unread items on several modules, so each shows dots.
    void everyDemoAccountHasUnreadItems_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("password");
        QTest::newRow("parent") << "9876543210" << "Parent@123";
        QTest::newRow("teacher") << "priya.verma@greenfield.example" << "Teacher@123";
        QTest::newRow("admin") << "admin@greenfield.example" << "Admin@123";
        QTest::newRow("receptionist") << "9834567012" << "Reception@123";
        QTest::newRow("accountant") << "accounts@greenfield.example" << "Accounts@123";
        QTest::newRow("librarian") << "library@greenfield.example" << "Library@123";
        QTest::newRow("super admin") << "superadmin@quillbury.example" << "Super@123";
        QTest::newRow("driver") << "9878123456" << "Driver@123";
        QTest::newRow("password must change") << "rohit.kulkarni@greenfield.example" << "Welcome@123";
        QTest::newRow("office executive") << "office@greenfield.example" << "Office@123";
        QTest::newRow("library staff") << "farhan.qureshi@greenfield.example" << "Staff@123";
    }

    void everyDemoAccountHasUnreadItems()
    {
        QFETCH(QString, identifier);
        QFETCH(QString, password);
        // Asking for the summary changes nothing, so the shared backend will do. An empty token
        // means that the sign-in failed, and it is caught right here.
        const QString token = accessToken(m_shared.base(), identifier, password);
        QVERIFY(!token.isEmpty());
        const Reply r = call(m_shared.base(), "GET", QStringLiteral("/notifications/unread-summary"), nullptr, token);
        QCOMPARE(r.status, 200);
        int modules = 0;
        // Kept in a local because items() refers to the object it is called on. On the temporary
        // that data() returns, the loop could run over a destroyed value.
        const Json counts = r.data();
        for (const auto &[word, count] : counts.items())
            modules += count.get<qint64>() > 0;
        // Each module with a count above 0 adds one, whatever the count is. The sum is therefore a
        // number of modules, and ten unread items in a single one would not be enough.
        QVERIFY2(modules >= 2, qPrintable(QString::number(modules)));
    }

    void locationLists_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("expected"); // a name in the list, or the failure message
        QTest::newRow("countries") << "/locations/countries" << 200 << "India";
        QTest::newRow("states of India") << "/locations/states/1" << 200 << "Rajasthan";
        QTest::newRow("cities of Rajasthan") << "/locations/cities/1" << 200 << "Jaipur";
        QTest::newRow("cities of Kerala") << "/locations/cities/10" << 200 << "Kochi";
        // A whole number that matches nothing is a 404. Text or a negative number is no valid id
        // at all and gets a 422, as the last two rows show.
        QTest::newRow("unknown country") << "/locations/states/99" << 404 << "Country not found.";
        QTest::newRow("unknown state") << "/locations/cities/999" << 404 << "State not found.";
        QTest::newRow("country id not a number") << "/locations/states/india" << 422 << "The country id must be a whole number.";
        QTest::newRow("negative state id") << "/locations/cities/-1" << 422 << "The state id must be a whole number.";
    }

    void locationLists()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QString, expected);
        const Reply r = send(m_shared.base(), "GET", path); // no token, as the location picker asks
        if (status != 200) {
            checkFailure(r, status, expected);
            return;
        }
        QCOMPARE(r.status, 200);
        QCOMPARE_JSON(r.body["success"], Json(true));
        // The check for an empty list comes first, because the loop below would pass over one
        // without testing a single row.
        QVERIFY(r.data().is_array() && !r.data().empty());
        QStringList names;
        for (const Json &row : r.data()) {
            QVERIFY2(row["id"].is_number_integer() && row["name"].is_string(), row.dump().c_str());
            names << json::text(row["name"]);
        }
        QVERIFY2(names.contains(expected), qPrintable(names.join(QLatin1Char(','))));
    }

    // The form as the app's HTTP client writes it, with and without a logo.
    void schoolRegistrationIsRecorded()
    {
        // Builds the form with Qt's own multipart classes instead of formBody, so the parser is
        // tried on the output of a real client. The request is made by hand too: send would mark
        // it as JSON, while post takes the content type and its boundary from the form.
        const auto post = [this](const QByteArray &email, bool withLogo) {
            auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
            for (const auto &[name, value] : validRegistration(email)) {
                QHttpPart part;
                part.setHeader(QNetworkRequest::ContentDispositionHeader, "form-data; name=\"" + name + "\"");
                part.setBody(value);
                form->append(part);
            }
            if (withLogo) {
                QHttpPart logo;
                logo.setHeader(QNetworkRequest::ContentDispositionHeader, "form-data; name=\"logo\"; filename=\"sunrise.png\"");
                logo.setHeader(QNetworkRequest::ContentTypeHeader, "image/png");
                logo.setBody(qb::test::pngBytes(QSize(16, 16), Qt::darkGreen));
                form->append(logo);
            }
            QNetworkRequest request(QUrl(m_shared.base() + QStringLiteral("/school-requests")));
            request.setRawHeader("Accept", "application/json");
            request.setRawHeader("X-Quillby-Client-Key", kClientKey.toUtf8());
            QNetworkReply *reply = m_nam.post(request, form);
            // The form must live until it has been sent, so it becomes a child of the reply.
            // finish deletes the reply, and the form goes with it.
            form->setParent(reply);
            return finish(reply);
        };

        const Reply withLogo = post("principal@sunrise.example", true);
        QCOMPARE(withLogo.status, 201);
        QCOMPARE_JSON(withLogo.data()["status"], Json("pending"));
        QCOMPARE_JSON(withLogo.data()["school_name"], Json("Sunrise Public School"));
        QCOMPARE_JSON(withLogo.data()["logo"]["mime"], Json("image/png"));
        QCOMPARE_JSON(withLogo.data()["logo"]["file_name"], Json("sunrise.png"));
        // The form contains the password, but the record sent back must not.
        QVERIFY(!withLogo.data().contains("password"));

        const Reply withoutLogo = post("office@sunrise.example", false);
        QCOMPARE(withoutLogo.status, 201);
        QCOMPARE_JSON(withoutLogo.data()["logo"], Json());

        // Relies on the first request of this test, which registered the address. Having no logo
        // this time makes no difference, since the address alone decides.
        checkFailure(post("principal@sunrise.example", false), 422, QStringLiteral("The email has already been taken."));
    }

    void schoolRegistrationRefusals_data()
    {
        // With "" no field name matches, so the form goes out complete and only the logo is at
        // fault.
        QTest::addColumn<QString>("field"); // the field to change, "" for none
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QByteArray>("logo");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // A null array, which makes formBody leave the logo part out.
        const QByteArray noLogo;
        // The value is null, not just empty, so the field is missing from the form. The blank city
        // below is sent, and counts as missing all the same.
        QTest::newRow("no school name") << "school_name" << QByteArray() << noLogo << 422 << "The school name field is required.";
        QTest::newRow("blank city") << "city" << QByteArray("   ") << noLogo << 422 << "The city field is required.";
        QTest::newRow("e-mail without a dot") << "email" << QByteArray("admin@school") << noLogo << 422 << "The email must be a valid email address.";
        // Addresses of existing accounts are taken as well, and the comparison ignores letter
        // case.
        QTest::newRow("e-mail of a demo account") << "email" << QByteArray("Admin@Greenfield.example") << noLogo << 422 << "The email has already been taken.";
        QTest::newRow("nine-digit phone") << "phone" << QByteArray("981501234") << noLogo << 422 << "The phone must be a 10-digit number.";
        // The confirmation still holds the longer password, so the two do not match either. The
        // length is what must be reported.
        QTest::newRow("seven-character password") << "password" << QByteArray("Sun@202") << noLogo << 422 << "The password must be at least 8 characters.";
        // Passwords are not trimmed: a single blank at the end makes the confirmation differ.
        QTest::newRow("confirmation with a trailing blank") << "password_confirmation" << QByteArray("Sunrise@2024 ") << noLogo << 422
                                                            << "The password confirmation does not match.";
        QTest::newRow("school name not UTF-8") << "school_name" << QByteArray("Sunrise \xff School") << noLogo << 422
                                               << "The school name field must be UTF-8 text.";
        QTest::newRow("logo not an image") << "" << QByteArray() << QByteArray("#!/bin/sh\necho hello\n") << 422
                                           << "The logo must be a JPG, PNG or WebP image.";
    }

    void schoolRegistrationRefusals()
    {
        QFETCH(QString, field);
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, logo);
        QFETCH(int, status);
        QFETCH(QString, message);
        QList<QPair<QByteArray, QByteArray>> fields;
        // Copies the valid fields in order and exchanges the one under test; a null value drops
        // it. Since every row is refused, the address is not used up and can serve all of them.
        for (const auto &f : validRegistration("refused@sunrise.example")) {
            if (f.first != field.toUtf8())
                fields.append(f);
            else if (!value.isNull())
                fields.append({f.first, value});
        }
        const Reply r = sendForm(m_shared.base(), "multipart/form-data; boundary=XyZ", formBody(fields, "XyZ", logo));
        checkFailure(r, status, message);
        QVERIFY(json::find(r.body, "errors") && json::find(r.body, "errors")->is_object());
    }

    void malformedForms_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // A valid form, so the rows that use it fail because of the content type or the cut and
        // not because of a field.
        const QByteArray whole = formBody(validRegistration("form@sunrise.example"), "XyZ");
        QTest::newRow("JSON instead of a form") << QByteArray("application/json") << QByteArray(R"({"school_name":"Sunrise"})")
                                                << 415 << "The request must be sent as multipart/form-data.";
        QTest::newRow("no boundary") << QByteArray("multipart/form-data") << whole << 400 << "The multipart boundary is missing or invalid.";
        QTest::newRow("cut short") << QByteArray("multipart/form-data; boundary=XyZ") << whole.left(whole.size() / 2)
                                   << 400 << "The multipart body is malformed.";
        // The boundary is in quotes, which is an allowed spelling, but it does not occur in the
        // body, so no part can be found.
        QTest::newRow("other boundary") << QByteArray("multipart/form-data; boundary=\"Other\"") << whole
                                        << 400 << "The multipart body is malformed.";
        QTest::newRow("part without a name") << QByteArray("multipart/form-data; boundary=XyZ")
                                             << QByteArray("--XyZ\r\nContent-Disposition: form-data\r\n\r\nx\r\n--XyZ--\r\n")
                                             << 400 << "A multipart part has no field name.";
        // Forty well-formed parts. The closing line is added in the row itself, so the form is
        // refused for the number of its parts and not for a missing end.
        QByteArray many;
        for (int i = 0; i < 40; ++i)
            many += "--XyZ\r\nContent-Disposition: form-data; name=\"f" + QByteArray::number(i) + "\"\r\n\r\nx\r\n";
        QTest::newRow("too many parts") << QByteArray("multipart/form-data; boundary=XyZ") << many + "--XyZ--\r\n"
                                        << 413 << "The form has too many parts.";
    }

    void malformedForms()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, message);
        checkFailure(sendForm(m_shared.base(), contentType, body), status, message);
    }

    void badRequests_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown route") << QByteArray("GET") << "/students" << QByteArray() << 404 << "The requested resource was not found.";
        QTest::newRow("outside /api") << QByteArray("GET") << "/../profile" << QByteArray() << 404 << "The requested resource was not found.";
        QTest::newRow("wrong method") << QByteArray("GET") << "/auth/login" << QByteArray() << 405 << "The GET method is not supported for this route.";
        // The limit is 16 MB, and 17 MB is past it. The content does not matter, because the size
        // is refused before the body is parsed; parsing these bytes would give a 400.
        QTest::newRow("body too large") << QByteArray("POST") << "/auth/login" << QByteArray(17 * 1024 * 1024, 'x') << 413 << "The request is too large.";
    }

    void badRequests()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, message);
        // Bodies over 1 MB go through sendRaw, the others through Qt's client. Both add the client
        // key, so the key is not what gets a row refused.
        const bool big = body.size() > 1024 * 1024;
        checkFailure(big ? sendRaw(m_shared.base(), method, path, body) : send(m_shared.base(), method, path, body), status, message);
    }

    // A body announced over the cap (Content-Length) is refused as soon as the head is in, before
    // a byte of it is sent, and the connection is closed without reading on; a chunked body as
    // soon as its chunks pass the cap, before the client has sent it all. The requests before it
    // on a kept-alive connection, chunked or not, and bodies within the cap, are answered as ever,
    // and a request after a chunked one is checked as the first one is.
    void announcedBodyOverTheCapIsRefusedUnread_data()
    {
        QTest::addColumn<QByteArrayList>("writes"); // each written once the one before is out
        // Then chunks of that many bytes in all, while the connection is open; the last write
        // (the chunked head) is sent only once the requests before it are answered.
        QTest::addColumn<qint64>("streamed");
        QTest::addColumn<QList<int>>("statuses");   // the answers, in order
        const QByteArray key = "X-Quillby-Client-Key: " + kClientKey.toUtf8() + "\r\n";
        // A complete request with the body "{}". It has no e-mail, so its answer is a 422, easy to
        // tell from the 413 of the request after it.
        const QByteArray small = "POST /api/auth/login HTTP/1.1\r\nHost: 127.0.0.1\r\n" + key
                                 + "Content-Type: application/json\r\nContent-Length: 2\r\n\r\n{}";
        // Only a head: it announces a body of the given length that never follows. A server that
        // waited for the body would not answer, and the test would run into its timeout.
        const auto head = [&key](qint64 length) {
            return "POST /api/uploads HTTP/1.1\r\nHost: 127.0.0.1\r\n" + key + "Content-Type: multipart/form-data; boundary=b\r\n"
                   + "Content-Length: " + QByteArray::number(length) + "\r\n\r\n";
        };
        // The limit of the backend in bytes, 16777216. The row below announces 16777217, the
        // smallest length that must be refused.
        const qint64 cap = 16 * 1024 * 1024;
        QTest::newRow("120 MB, the head alone") << QByteArrayList{head(120LL * 1024 * 1024)} << qint64(0) << QList<int>{413};
        QTest::newRow("one byte over the cap") << QByteArrayList{head(cap + 1)} << qint64(0) << QList<int>{413};
        const QByteArray split = head(120LL * 1024 * 1024);
        // The cut falls inside the header name, after "Content-Len". The server has to join both
        // reads before it looks for the length.
        QTest::newRow("the head in two writes") << QByteArrayList{split.left(split.indexOf("Length") + 3), split.mid(split.indexOf("Length") + 3)}
                                                << qint64(0) << QList<int>{413};
        QTest::newRow("after an answered request") << QByteArrayList{small, head(120LL * 1024 * 1024)} << qint64(0) << QList<int>{422, 413};
        // Both requests arrive in one write, so the server already holds the second head while it
        // answers the first. It must check that head too, and keep the answers in order.
        QTest::newRow("together with the request before it") << QByteArrayList{small + head(120LL * 1024 * 1024)} << qint64(0) << QList<int>{422, 413};
        QTest::newRow("bodies within the cap") << QByteArrayList{small, small} << qint64(0) << QList<int>{422, 422};

        // Chunked: a small request of two chunks, and the head of a chunked upload.
        const QByteArray smallChunked = "POST /api/auth/login HTTP/1.1\r\nHost: 127.0.0.1\r\n" + key
                                        + "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"
                                          "1;piece=one\r\n{\r\n1\r\n}\r\n0\r\n\r\n";
        const QByteArray chunkedHead = "POST /api/uploads HTTP/1.1\r\nHost: 127.0.0.1\r\n" + key
                                       + "Content-Type: multipart/form-data; boundary=b\r\nTransfer-Encoding: chunked\r\n\r\n";
        // Four times the limit, 64 MB. The system's socket buffers take in some data that the
        // server has not read, so the body must be well above the limit for the sending to stop
        // before its end.
        const qint64 past = 4 * cap;
        QTest::newRow("chunked past the cap") << QByteArrayList{chunkedHead} << past << QList<int>{413};
        QTest::newRow("chunked past the cap after a chunked request") << QByteArrayList{smallChunked, chunkedHead} << past
                                                                      << QList<int>{422, 413};
        // After a chunked request the server must find the exact end of its body, or it would take
        // the next head for leftover data and miss the announced length.
        QTest::newRow("a sized body after a chunked request") << QByteArrayList{smallChunked, head(300LL * 1024 * 1024)} << qint64(0)
                                                              << QList<int>{422, 413};
        QTest::newRow("a sized body after a chunked request, together")
            << QByteArrayList{smallChunked + head(300LL * 1024 * 1024)} << qint64(0) << QList<int>{422, 413};
        QTest::newRow("chunked bodies within the cap") << QByteArrayList{smallChunked, small, smallChunked} << qint64(0)
                                                       << QList<int>{422, 422, 422};
    }
    void announcedBodyOverTheCapIsRefusedUnread()
    {
        QFETCH(QByteArrayList, writes);
        QFETCH(qint64, streamed);
        QFETCH(QList<int>, statuses);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(QUrl(m_shared.base()).port()));
        QVERIFY(socket.waitForConnected(10000));
        // With a streamed body the last write is held back. It is the chunked head, and it goes
        // out below once the earlier requests have been answered.
        for (qsizetype i = 0; i < writes.size() - (streamed > 0 ? 1 : 0); ++i) {
            socket.write(writes[i]);
            QVERIFY(socket.waitForBytesWritten(10000));
        }
        // The answers that have come in full: each status line and its JSON body.
        QByteArray received;
        // Goes through everything received from the start on each call and stops at the first
        // answer that is not complete. It can therefore be called after any read, however the
        // bytes were divided.
        const auto answers = [&received] {
            QList<Reply> replies;
            qsizetype at = 0;
            static const QRegularExpression length(QStringLiteral("(?i)content-length:\\s*(\\d+)"));
            while (true) {
                const qsizetype end = received.indexOf("\r\n\r\n", at);
                const auto m = length.match(QString::fromLatin1(received.mid(at, end - at)));
                // The end of the head is tested first, since a length found in half a head does
                // not count. Then the bytes after the blank line must cover the announced length.
                if (end < 0 || !m.hasMatch() || received.size() - end - 4 < m.captured(1).toLongLong())
                    return replies;
                Reply r;
                r.status = received.mid(at + 9, 3).toInt();
                r.body = qb::parseJson(received.mid(end + 4, m.captured(1).toLongLong())).value_or(Json());
                replies << r;
                // Past the blank line and the body, which is where the next status line begins.
                at = end + 4 + m.captured(1).toLongLong();
            }
        };
        // The chunks, a piece at a time, straight to the socket until the server stops taking
        // them: a refusal closes the connection with the body unread, which resets it, and the
        // answer waits in the system's buffer, read once the sending has stopped.
        if (streamed > 0) {
            // The comma expression reads what has arrived and then counts the answers. All but the
            // last are awaited here; when the upload is the only request that number is 0, and the
            // wait ends at once.
            QTRY_VERIFY_WITH_TIMEOUT((received += socket.readAll(), answers().size() >= statuses.size() - 1), 30000);
            socket.write(writes.last());
            // The chunks below bypass QTcpSocket and go to its descriptor. The head must have left
            // Qt's own buffer by then, or chunks could overtake it.
            QVERIFY(socket.waitForBytesWritten(10000));
            const int fd = int(socket.socketDescriptor());
            constexpr qint64 kPiece = 256 * 1024;
            // A chunk is its size in hexadecimal, a line break, the bytes and another line break.
            // 256 * 1024 is 262144, so the size line reads "40000" and the whole piece has 262153
            // bytes.
            const QByteArray piece = QByteArray::number(kPiece, 16) + "\r\n" + QByteArray(kPiece, 'x') + "\r\n";
            qint64 sent = 0;
            // Counts the bytes of the chunks without their framing, 256 pieces for the 64 MB. The
            // piece during which the connection breaks is counted as well.
            for (bool open = true; open && sent < streamed; sent += kPiece) {
                for (qsizetype at = 0; open && at < piece.size();) {
                    pollfd out{fd, POLLOUT, 0};
                    // Waits up to 10 seconds for room in the send buffer. A timeout, an error or a
                    // hang-up all count as the server no longer taking data, and end both loops.
                    open = ::poll(&out, 1, 10000) == 1 && !(out.revents & (POLLERR | POLLHUP));
                    // A send may take only part of the piece, so the position moves on by what was
                    // taken. MSG_NOSIGNAL makes a closed connection an error return; without it
                    // the signal for a broken pipe would end the test program.
                    const ssize_t n = open ? ::send(fd, piece.constData() + at, size_t(piece.size() - at), MSG_NOSIGNAL) : -1;
                    open = n > 0;
                    at += open ? n : 0;
                }
            }
            if (sent >= streamed)
                ::send(fd, "0\r\n\r\n", 5, MSG_NOSIGNAL); // the whole body: a server that reads it all answers only now
            // A chunked body is refused before it has all been sent.
            QVERIFY2(sent < streamed, qPrintable(QStringLiteral("sent %1 of %2 bytes").arg(sent).arg(streamed)));
            char buffer[4096];
            // The rest is read from the descriptor as well and added to the same buffer, so
            // answers() sees one continuous stream. Reading ends when the expected answers are in,
            // the connection ends or fails, or nothing comes for 30 seconds.
            for (pollfd in{fd, POLLIN, 0}; answers().size() < statuses.size() && ::poll(&in, 1, 30000) == 1;) {
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                received.append(buffer, n);
            }
            // QTcpSocket knows nothing of the bytes moved behind its back, so the connection is
            // dropped here. That also puts it into the unconnected state that is waited for below.
            socket.abort();
        } else {
            QTRY_VERIFY_WITH_TIMEOUT((received += socket.readAll(), answers().size() >= statuses.size()), 30000);
        }
        const QList<Reply> replies = answers();
        QCOMPARE(replies.size(), statuses.size());
        for (qsizetype i = 0; i < replies.size(); ++i)
            QCOMPARE(replies[i].status, statuses[i]);
        // Rows whose last answer is not a refusal stop here: their connection is kept open, so
        // waiting for it to close would time out.
        if (statuses.last() != 413)
            return;
        // Compared as a whole: the refusal has these two members and no "errors" object, since no
        // field was looked at.
        QCOMPARE_JSON(replies.last().body, (Json{{"success", false}, {"message", "The request is too large."}}));
        // Nothing more is read: the server closes the connection.
        QTRY_VERIFY_WITH_TIMEOUT(socket.state() == QAbstractSocket::UnconnectedState, 30000);
        // The server also announces the close in its head, so a client knows not to send another
        // request on this connection.
        QVERIFY(received.contains("Connection: close"));
    }

    void clientKeyIsRequired_data()
    {
        QTest::addColumn<QByteArray>("key"); // null: no header
        QTest::addColumn<int>("status");
        QTest::newRow("right key") << kClientKey.toUtf8() << 200;
        QTest::newRow("no key") << QByteArray() << 401;
        // As long as the right key and different only in its last character. Together with the
        // longer key below it shows that the whole key is compared.
        QTest::newRow("wrong key") << QByteArray("sample-client-key-0123456789ac") << 401;
        QTest::newRow("key with one more character") << (kClientKey + QLatin1Char('x')).toUtf8() << 401;
    }

    void clientKeyIsRequired()
    {
        QFETCH(QByteArray, key);
        QFETCH(int, status);
        QList<QPair<QByteArray, QByteArray>> headers;
        // A null key adds no header at all. The false passed to send below matters as much: with
        // true, send would add the right key by itself and the row "no key" would pass the check.
        if (!key.isNull())
            headers.append({"X-Quillby-Client-Key", key});
        // This list needs no token, so the client key alone decides between 200 and 401.
        const Reply r = send(m_shared.base(), "GET", QStringLiteral("/locations/countries"), QByteArray(), headers, false);
        if (status == 200)
            QCOMPARE(r.status, 200);
        else
            checkFailure(r, status, QStringLiteral("Invalid client key."));
    }

    // With a secret file, a session outlives a restart of the backend; without one it does not.
    void sessionsAfterARestart_data()
    {
        QTest::addColumn<bool>("secretFile");
        QTest::addColumn<int>("status");
        QTest::newRow("secret file") << true << 200;
        QTest::newRow("new secret each run") << false << 401;
    }

    void sessionsAfterARestart()
    {
        QFETCH(bool, secretFile);
        QFETCH(int, status);
        QTemporaryDir dir;
        // The folder "state" does not exist in the fresh directory, so the program has to create
        // it before it can write the file.
        const QString secretPath = dir.filePath(QStringLiteral("state/secret"));
        const QStringList args = secretFile ? QStringList{QStringLiteral("--secret-file"), secretPath} : QStringList{};

        // Declared outside the block, because its tokens are needed after the first backend is
        // gone.
        Reply session;
        {
            Backend first;
            startOwn(first, args);
            if (QTest::currentTestFailed())
                return;
            session = signIn(first.base(), QStringLiteral("admin@greenfield.example"), QStringLiteral("Admin@123"));
            QCOMPARE(session.status, 200);
        }
        // The secret signs the tokens, so neither the group nor others may have any right to the
        // file. The mask leaves the owner's rights out of the comparison.
        if (secretFile)
            QCOMPARE(QFile::permissions(secretPath) & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                                        | QFile::WriteOther | QFile::ExeOther),
                     QFile::Permissions());

        Backend second;
        startOwn(second, args);
        if (QTest::currentTestFailed())
            return;
        // Both tokens are tried, since they are checked in different places: with the same secret
        // the session goes on in both ways, with a new one both are refused.
        QCOMPARE(call(second.base(), "GET", QStringLiteral("/profile"), nullptr, session.text({"access_token"})).status, status);
        QCOMPARE(call(second.base(), "POST", QStringLiteral("/auth/refresh"),
                      Json{{"refresh_token", qb::ss(session.text({"refresh_token"}))}}).status, status);
    }

    // Bad options and broken seed files stop the program with a message, before it listens.
    void startRefusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("seedFile"); // a seed file to break in a copy of the data folder
        QTest::addColumn<QString>("replace");
        QTest::addColumn<QString>("with");
        // Bad options end the program with 2, data that cannot be used with 1.
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("error");
        QTest::newRow("port not a number") << QStringList{"--port", "http"} << "" << "" << "" << 2 << "--port must be a number";
        QTest::newRow("token lifetime zero") << QStringList{"--token-ttl", "0"} << "" << "" << "" << 2 << "--token-ttl must be";
        QTest::newRow("unknown option") << QStringList{"--verbose"} << "" << "" << "" << 2 << "Unknown option";
        QTest::newRow("no data folder") << QStringList{"--data", "/nonexistent/quillbury"} << "" << "" << "" << 1 << "cannot be read";
        QTest::newRow("unknown role") << QStringList{} << "users.json" << "\"role\": \"librarian\"" << "\"role\": \"head_librarian\"" << 1
                                      << "unknown role \"head_librarian\"";
        // The replacement closes the string after the clear password and opens a new member "x",
        // which takes in the rest of the old hash. The file stays valid JSON, so the program gets
        // as far as checking the password.
        QTest::newRow("password in clear") << QStringList{} << "users.json" << "\"password_hash\": \"pbkdf2-sha256$20000$" << "\"password_hash\": \"Admin@123\", \"x\": \""
                                           << 1 << "is not a password hash";
        // User 102 exists but is a teacher, so it is the role that must be noticed and not an
        // unknown id.
        QTest::newRow("student of no parent") << QStringList{} << "students.json" << "\"parent_user_id\": 101" << "\"parent_user_id\": 102" << 1
                                              << "\"parent_user_id\" must name a parent account";
        QTest::newRow("city of no state") << QStringList{} << "locations.json" << "\"state_id\": 14" << "\"state_id\": 99" << 1
                                          << "unknown \"state_id\" 99";
        // Takes away the first opening brace, which leaves the remaining braces unbalanced.
        QTest::newRow("not JSON") << QStringList{} << "schools.json" << "{" << "" << 1 << "schools.json: not valid JSON";
    }

    void startRefusals()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, seedFile);
        QFETCH(QString, replace);
        QFETCH(QString, with);
        QFETCH(int, exitCode);
        QFETCH(QString, error);

        QTemporaryDir data;
        // Rows without a seed file skip the copy, and the program runs on its own data folder or
        // on the one named in the row.
        if (!seedFile.isEmpty()) {
            const QDir seeds(qEnvironmentVariable("QB_SOURCE_DIR") + QStringLiteral("/tools/sample_backend/data"));
            for (const QString &name : seeds.entryList({QStringLiteral("*.json")}, QDir::Files)) {
                QFile in(seeds.filePath(name));
                QVERIFY(in.open(QIODevice::ReadOnly));
                QString text = QString::fromUtf8(in.readAll());
                if (name == seedFile) {
                    // Stops the test when the seeds no longer contain the text. Otherwise they
                    // would be copied unbroken and the row would test nothing.
                    QVERIFY2(text.contains(replace), qPrintable(replace));
                    // Replaces the first occurrence only, so a single record is broken even when
                    // the text appears in many.
                    text.replace(text.indexOf(replace), replace.size(), with);
                }
                // The file is closed at the end of each round, so everything is on disk before the
                // program starts.
                QFile out(data.filePath(name));
                QVERIFY(out.open(QIODevice::WriteOnly));
                out.write(text.toUtf8());
            }
            args << QStringLiteral("--data") << data.path();
        }

        QProcess p;
        qb::test::endsWithThisProgram(p);
        // Port 0 lets the system pick a free port, so a running backend does not get in the way.
        // The row's arguments come after it, which lets "--port http" take its place.
        p.start(qEnvironmentVariable("QB_SAMPLE_BACKEND"), QStringList{QStringLiteral("--port"), QStringLiteral("0")} + args);
        // The program has to end by itself. One that accepted the bad input would keep serving and
        // fail here after 30 seconds.
        QVERIFY(p.waitForFinished(30000));
        // A crash would also end the program, so a normal exit is checked before the exit code is
        // given any meaning.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), exitCode);
        const QString stderrText = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(stderrText.contains(error), qPrintable(stderrText));
        // The message about listening goes to standard output. Its absence shows that the refusal
        // came before the port was opened.
        QVERIFY(!p.readAllStandardOutput().contains("listening"));
    }

    void cleanupTestCase() { m_shared.stop(); }
};

QB_TEST_MAIN(SampleBackendTest)
#include "test_sample_backend.moc"
