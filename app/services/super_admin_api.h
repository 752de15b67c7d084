#pragma once
// The client of the super admin's console: the platform's schools with their totals, the
// schools' registration requests, and the actions on both. It does not go through
// SchoolApiService; every request follows the console's own convention:
// - the address is the backend URL of the path, ids as single percent-encoded segments;
// - "Accept: application/json", the client key and the bearer token, read from the token
//   source when each request is built (none sent for an empty token);
// - "Content-Type: application/json" only on the actions (approve, reject, enable, disable);
//   a multipart body carries only its own content type;
// - no deadline, no retry and no token refresh: a 401 fails like any other status.
//
// Every failure throws SchoolApiException with the text to show as it stands: the backend's
// message or the operation's own text for a refusal, "Error: " and the description for an
// exchange that brought no readable reply.

#include "services/http_client.h"
#include "core/json.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

#include <functional>
#include <memory>
#include <optional>


namespace qb {


struct RawReply;

class SuperAdminApi
{
public:
    using TokenSource = std::function<std::optional<QString>()>;

    // On client, which it shares (the session holder's).
    SuperAdminApi(TokenSource token, std::shared_ptr<HttpClient> client);
    ~SuperAdminApi();

    // GET /super-admin/dashboard: the schools, in the order of the reply. Only status 200
    // succeeds; another fails with "Failed to load dashboard: <status>".
    QCoro::Task<JsonList> dashboard();
    // GET /super-admin/school-requests: the registration requests. Only status 200 succeeds;
    // another fails with "Failed to load requests: <status>".
    QCoro::Task<JsonList> schoolRequests();

    // POST /super-admin/schools/<id>/enable (enable) or /disable. Fails with the reply's
    // message, else "Operation failed".
    QCoro::Task<> setSchoolEnabled(Json id, bool enable);
    // POST /super-admin/schools, multipart: name, and the logo (when logoPath is not empty)
    // after the upload compressor; the compressed copy is removed afterwards. Any 2xx status
    // succeeds; another fails with the reply's message, else "Failed to create school: <status>".
    QCoro::Task<> createSchool(QString name, QString logoPath);
    // POST /super-admin/school-requests/<id>/approve. Fails with the reply's message, else
    // "Approval failed".
    QCoro::Task<> approveRequest(Json id);
    // POST /super-admin/school-requests/<id>/reject with {"reason": reason trimmed}. Fails with
    // "Rejection failed".
    QCoro::Task<> rejectRequest(Json id, QString reason);

    // ---- A school's detail sheet ----------------------------------------------------------------
    // GET /super-admin/schools/<id>: the details record, or null. Only status 200 succeeds;
    // another fails with "Failed to load school details: <status>"; a value that is neither an
    // object nor null fails as "Error: …".
    QCoro::Task<Json> schoolDetails(Json id);
    // POST /super-admin/schools/<id>, multipart: `_method` "PUT", `name`, and the logo (when
    // logoPath is not empty) after the upload compressor, the copy removed afterwards. Any 2xx
    // succeeds; another fails with "Error: Exception: " and the reply body, else
    // "Unable to save branding".
    QCoro::Task<> saveBranding(Json id, QString name, QString logoPath);
    // POST /super-admin/schools/<id>/clear-data, no body and no content type. Any 2xx succeeds;
    // another fails like the branding, with "Unable to clear school data".
    QCoro::Task<> clearSchoolData(Json id);

    struct NewAdmin
    {
        QString name;
        QString email;
        QString password;
        QString phone;
    };
    // POST /super-admin/schools/<id>/admins with {name, email, password, phone} as given. Any
    // 2xx succeeds; another fails with the reply's message, else
    // "Failed to create administrator: <status>".
    QCoro::Task<> createAdmin(Json id, NewAdmin admin);
    // POST /super-admin/schools/<id>/parent-students/import, multipart: `class_name` and the
    // file part `csv` with the file at csvPath, unread, under its own name. Any 2xx succeeds;
    // another fails with "Import failed: " and the reply body exactly.
    QCoro::Task<> importParentsStudents(Json id, QString className, QString csvPath);

    // ---- Reading replies (public for tests) ----------------------------------------------------
    // The school list of a dashboard reply: the "schools" of "data" when "success" is true,
    // else of the whole body, else the body's own "schools", else none. Throws
    // SchoolApiException ("Error: …") for a reply of another shape.
    static JsonList schoolsOf(const Json &body);
    // The request list of a requests reply: "data" when "success" is true, else the body;
    // a value that is no list gives its "requests", else its "data". What is then no list
    // gives an empty list. A reply that is no object throws SchoolApiException ("Error: …").
    static JsonList requestsOf(const Json &body);
    // The text of a refusal: the body's "message" when it is not blank, else fallback.
    static QString refusalText(const Json &body, const QString &fallback);
    // The details record of a details reply: "data" when "success" is true, else the body;
    // an object or null. Throws SchoolApiException ("Error: …") for a value of another kind.
    static Json detailsOf(const Json &body);

private:
    enum class Body { none, json };
    QCoro::Task<RawReply> send(QByteArray method, QString path, Body contentType, std::optional<QByteArray> body);
    QCoro::Task<Json> load(QString path, QString failurePrefix);
    // An action: success on any 2xx status. A refusal fails with the reply's message when
    // readMessage (a body that is not JSON then fails as "Error: …"), else with fallback.
    QCoro::Task<> act(QString path, std::optional<QByteArray> body, QString fallback, bool readMessage);
    // A multipart POST of the text fields and, when filePath is not empty, the file part.
    QCoro::Task<RawReply> sendForm(QString path, std::vector<std::pair<QString, QString>> fields, QString fileField,
                                   QString filePath);
    // A multipart POST whose file is an image: compressed for upload first, the copy removed after.
    QCoro::Task<RawReply> sendImageForm(QString path, std::vector<std::pair<QString, QString>> fields, QString imagePath);

    TokenSource m_token;
    std::shared_ptr<HttpClient> m_client;
};

} // namespace qb
