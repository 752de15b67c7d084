#pragma once
// Talking to the sample backend program from a test as the app does: JSON calls with the
// client key and a bearer token, multipart forms, and plain file downloads. A feature module's
// test starts its own backend (SampleBackendClient::start) and signs in with the demo accounts.

#include "core/json.h"
#include "support/sample_backend_process.h"

#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringList>
#include <QTest>

#include <memory>
#include <utility>

namespace qb::test {

// One answer of the backend: status, the parsed JSON body (null when not JSON), the raw bytes
// and the content type.
struct BackendReply
{
    int status = 0;
    Json body;
    QByteArray bytes;
    QByteArray contentType;

    bool succeeded() const { return status >= 200 && status < 300 && json::isTrue(json::find(body, "success")); }
    QString message() const { return json::text(json::find(body, "message")); }
    Json data() const
    {
        const Json *d = json::find(body, "data");
        return d ? *d : Json();
    }
    // The text of data's key, "" when there is none.
    QString text(std::string_view key) const
    {
        const Json *d = json::find(body, "data");
        return d ? json::text(json::find(*d, key)) : QString();
    }
    // The first error of a field in a 422 failure, "" when there is none.
    QString fieldError(std::string_view field) const
    {
        const Json *errors = json::find(body, "errors");
        const Json *list = errors ? json::find(*errors, field) : nullptr;
        return list && list->is_array() && !list->empty() ? json::text((*list)[0]) : QString();
    }
};

// One multipart part: a text field, or a file when fileName is not null.
struct FormField
{
    QByteArray name;
    QByteArray value;
    QByteArray fileName = {};
};

class SampleBackendClient
{
public:
    static inline const QString kClientKey = QStringLiteral("sample-client-key-0123456789ab");

    SampleBackendClient() { m_nam.setProxy(QNetworkProxy::NoProxy); }

    // Starts a backend of its own with the client key (and extra arguments such as --data).
    bool start(const QStringList &args = {}, QString *error = nullptr)
    {
        return m_process.start(QStringList{QStringLiteral("--client-key"), kClientKey} + args, error);
    }
    void stop() { m_process.stop(); }

    // The API base ("http://127.0.0.1:<port>/api") and the origin the stored files are under.
    QString base() const { return m_process.base(); }
    QString origin() const { return base().chopped(4); }

    // Signs in by e-mail and gives the access token ("" when refused).
    QString signIn(const QString &email, const QString &password)
    {
        const BackendReply r = call("POST", QStringLiteral("/auth/login"),
                                    Json{{"email", ss(email)}, {"password", ss(password)}});
        const Json data = r.data();
        return json::text(json::find(data, "access_token"));
    }

    // Signs in each demo account named in who (a word of demoAccounts()) and keeps its token
    // under that word; false, with the word in refused, at the first that gets no token.
    bool signInDemo(const QStringList &who, QMap<QString, QString> &tokens, QString *refused = nullptr)
    {
        for (const QString &word : who) {
            const auto account = demoAccounts().constFind(word);
            const QString token =
                account == demoAccounts().cend() ? QString() : signIn(account->first, account->second);
            if (token.isEmpty()) {
                if (refused)
                    *refused = word;
                return false;
            }
            tokens[word] = token;
        }
        return true;
    }

    // The demo accounts of the README that feature tests sign in with: e-mail and password by
    // a word for each.
    static const QMap<QString, std::pair<QString, QString>> &demoAccounts()
    {
        static const QMap<QString, std::pair<QString, QString>> accounts = {
            {QStringLiteral("parent"), {QStringLiteral("rajesh.sharma@greenfield.example"), QStringLiteral("Parent@123")}},
            {QStringLiteral("teacher"), {QStringLiteral("priya.verma@greenfield.example"), QStringLiteral("Teacher@123")}},
            {QStringLiteral("admin"), {QStringLiteral("admin@greenfield.example"), QStringLiteral("Admin@123")}},
            {QStringLiteral("receptionist"), {QStringLiteral("reception@greenfield.example"), QStringLiteral("Reception@123")}},
            {QStringLiteral("accountant"), {QStringLiteral("accounts@greenfield.example"), QStringLiteral("Accounts@123")}},
            {QStringLiteral("librarian"), {QStringLiteral("library@greenfield.example"), QStringLiteral("Library@123")}},
            {QStringLiteral("front office"), {QStringLiteral("frontdesk@greenfield.example"), QStringLiteral("Desk@123")}},
            {QStringLiteral("warden"), {QStringLiteral("warden@greenfield.example"), QStringLiteral("Warden@123")}},
            {QStringLiteral("mess manager"), {QStringLiteral("mess@greenfield.example"), QStringLiteral("Mess@123")}},
            {QStringLiteral("hostel staff"), {QStringLiteral("hostel.staff@greenfield.example"), QStringLiteral("Hostel@123")}},
            {QStringLiteral("security"), {QStringLiteral("security@greenfield.example"), QStringLiteral("Security@123")}},
        };
        return accounts;
    }

    // A request below /api with an optional JSON body and token.
    BackendReply call(const QByteArray &method, const QString &path, const Json &body = nullptr, const QString &token = {})
    {
        return send(method, path, body.is_null() ? QByteArray() : dumpJsonBytes(body), "application/json", token);
    }

    // A request below /api with a body exactly as given.
    BackendReply send(const QByteArray &method, const QString &path, const QByteArray &body, const QByteArray &contentType,
                      const QString &token = {})
    {
        QNetworkRequest request(QUrl(base() + path));
        request.setRawHeader("Accept", "application/json");
        request.setRawHeader("X-Quillby-Client-Key", kClientKey.toUtf8());
        if (!body.isNull())
            request.setRawHeader("Content-Type", contentType);
        if (!token.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        return finish(m_nam.sendCustomRequest(request, method, body));
    }

    // A multipart/form-data POST below /api.
    BackendReply sendForm(const QString &path, const QList<FormField> &fields, const QString &token = {})
    {
        const QByteArray boundary = "qbTestBoundary7d2f";
        QByteArray body;
        for (const FormField &f : fields) {
            body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + f.name + '"';
            if (!f.fileName.isNull())
                body += "; filename=\"" + f.fileName + "\"\r\nContent-Type: application/octet-stream";
            body += "\r\n\r\n" + f.value + "\r\n";
        }
        body += "--" + boundary + "--\r\n";
        return send("POST", path, body, "multipart/form-data; boundary=" + boundary, token);
    }

    // A plain GET of a path on the backend's origin ("/storage/..."), without the client key.
    BackendReply fetch(const QString &path, const QByteArray &method = "GET")
    {
        QNetworkRequest request(QUrl(origin() + path));
        return finish(m_nam.sendCustomRequest(request, method));
    }

private:
    BackendReply finish(QNetworkReply *raw)
    {
        std::unique_ptr<QNetworkReply> reply(raw);
        if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 30000))
            return {};
        BackendReply r;
        r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        r.bytes = reply->readAll();
        r.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        r.body = parseJson(r.bytes).value_or(Json());
        return r;
    }

    SampleBackendProcess m_process;
    QNetworkAccessManager m_nam;
};

} // namespace qb::test
