/*
 * Turns console operations into HTTP exchanges and their replies into JSON records or an
 * exception. Reads go through load(), which decodes the body before a static reader picks the
 * records out of it; actions without a file go through send(), several by way of act(), and
 * multipart ones through sendForm(). The checks keep one order: a missing or oversized reply, then
 * the status, then the body. The calls share just the token source and the HTTP client.
 */
#include "services/super_admin_api.h"

#include "services/api_errors.h"
#include "services/image_upload_compressor.h"
#include "services/multipart_form.h"
#include "services/request_funnel.h"
#include "services/school_api_paths.h"


namespace qb {

namespace {

const QString kNotJson = QStringLiteral("Error: the reply is not JSON");
const QString kTooLarge = QStringLiteral("Error: the reply is too large");

[[noreturn]] void fail(const QString &text)
{
    throw SchoolApiException(text);
}

// The exchange brought no HTTP reply, or one too large to keep.
void failIfNoReply(const RawReply &raw)
{
    if (!raw.arrived())
        fail(QStringLiteral("Error: ") + raw.errorText);
    // A reply of this kind has arrived, so it passes the test above; it must stop here, before a
    // caller trusts its status or body.
    if (raw.tooLarge)
        fail(kTooLarge);
}

// The path of one record: prefix, the id's text form as one segment, then the action.
QString recordPath(const QString &prefix, const Json &id, const QString &action)
{
    // With the id 7 and the action "enable" this gives "/super-admin/schools/7/enable". Encoding
    // the id as one segment keeps a slash inside it from changing the path.
    return prefix + api::seg(json::text(id)) + QLatin1Char('/') + action;
}

JsonList listOf(const Json &value)
{
    // Does not check the kind of value itself: both callers have made sure that it is an array.
    JsonList out;
    for (const Json &item : value)
        out.push_back(item);
    return out;
}

} // namespace

SuperAdminApi::SuperAdminApi(TokenSource token, std::shared_ptr<HttpClient> client)
    : m_token(std::move(token)), m_client(std::move(client))
{
}

SuperAdminApi::~SuperAdminApi() = default;

QCoro::Task<RawReply> SuperAdminApi::send(QByteArray method, QString path, Body contentType, std::optional<QByteArray> body)
{
    OutgoingRequest out;
    out.method = std::move(method);
    out.url = RequestFunnel::backendUrl(path);
    out.headers.append({QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json")});
    if (contentType == Body::json)
        out.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
    // Calling an empty std::function throws, so a missing token source is tested first and the
    // request goes out without a token. Asking the source anew for each request picks up a token
    // that has changed since the last one.
    out.token = m_token ? m_token() : std::nullopt;
    out.body = std::move(body);
    out.deadline = Deadline::none;
    co_return co_await RequestFunnel::send(m_client, std::move(out));
}

QCoro::Task<Json> SuperAdminApi::load(QString path, QString failurePrefix)
{
    RawReply raw = co_await send("GET", std::move(path), Body::none, std::nullopt);
    failIfNoReply(raw);
    // Stricter than the isSuccess() of the actions, because the callers need a body: a 204 on the
    // dashboard ends as "Failed to load dashboard: 204" and never reaches the decoder.
    if (raw.status != 200)
        fail(failurePrefix + QString::number(raw.status));
    const std::optional<Json> decoded = co_await RequestFunnel::parseBodyAsync(std::move(raw.body));
    if (!decoded)
        fail(kNotJson);
    co_return *decoded;
}

QCoro::Task<JsonList> SuperAdminApi::dashboard()
{
    const Json body = co_await load(QStringLiteral("/super-admin/dashboard"), QStringLiteral("Failed to load dashboard: "));
    co_return schoolsOf(body);
}

QCoro::Task<JsonList> SuperAdminApi::schoolRequests()
{
    const Json body = co_await load(QStringLiteral("/super-admin/school-requests"), QStringLiteral("Failed to load requests: "));
    co_return requestsOf(body);
}

QCoro::Task<> SuperAdminApi::act(QString path, std::optional<QByteArray> body, QString fallback, bool readMessage)
{
    // Body::json is fixed here, so enabling, disabling and approving announce a JSON content type
    // although they pass no body.
    RawReply raw = co_await send("POST", std::move(path), Body::json, std::move(body));
    failIfNoReply(raw);
    if (raw.isSuccess())
        co_return;
    if (!readMessage)
        fail(fallback);
    // Starting from an empty object lets a refusal without a body end in the fallback text;
    // without it, the empty body would be reported as not being JSON.
    std::optional<Json> decoded = Json::object();
    if (!raw.body.isEmpty())
        decoded = co_await RequestFunnel::parseBodyAsync(std::move(raw.body));
    if (!decoded)
        fail(kNotJson);
    fail(refusalText(*decoded, fallback));
}

QCoro::Task<> SuperAdminApi::setSchoolEnabled(Json id, bool enable)
{
    const QString path = recordPath(QStringLiteral("/super-admin/schools/"), id,
                                    enable ? QStringLiteral("enable") : QStringLiteral("disable"));
    co_await act(path, std::nullopt, QStringLiteral("Operation failed"), true);
}

QCoro::Task<> SuperAdminApi::approveRequest(Json id)
{
    const QString path = recordPath(QStringLiteral("/super-admin/school-requests/"), id, QStringLiteral("approve"));
    co_await act(path, std::nullopt, QStringLiteral("Approval failed"), true);
}

QCoro::Task<> SuperAdminApi::rejectRequest(Json id, QString reason)
{
    const QString path = recordPath(QStringLiteral("/super-admin/school-requests/"), id, QStringLiteral("reject"));
    // The key is present even when the reason trims to nothing; the backend then gets an empty
    // string.
    const Json body = Json{{"reason", ss(reason.trimmed())}};
    co_await act(path, dumpJsonBytes(body), QStringLiteral("Rejection failed"), false);
}

QCoro::Task<RawReply> SuperAdminApi::sendForm(QString path, std::vector<std::pair<QString, QString>> fields,
                                              QString fileField, QString filePath)
{
    auto client = m_client; // the call keeps the client alive, not the client object
    OutgoingRequest out;
    out.method = "POST";
    out.url = RequestFunnel::backendUrl(path);
    // No Content-Type is added, unlike in send(): a multipart type has to name the boundary of its
    // own form.
    out.headers.append({QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json")});
    out.token = m_token ? m_token() : std::nullopt;
    out.deadline = Deadline::none;
    // An empty path passes null for both the field and the file, leaving a form of text fields
    // alone. The pointers refer to this coroutine's own parameters, which live in its frame until
    // it ends.
    out.form = buildForm(fields, filePath.isEmpty() ? nullptr : &fileField, filePath.isEmpty() ? nullptr : &filePath);
    RawReply raw = co_await RequestFunnel::send(std::move(client), std::move(out));
    failIfNoReply(raw);
    co_return raw;
}

QCoro::Task<RawReply> SuperAdminApi::sendImageForm(QString path, std::vector<std::pair<QString, QString>> fields,
                                                   QString imagePath)
{
    QString logo;
    if (!imagePath.isEmpty())
        logo = co_await ImageUploadCompressor::compressForUpload(imagePath);
    // The guard gets a path only when the compressor made a new file. If it handed back imagePath
    // itself, removing that would delete the user's original. The guard has to be a named local
    // declared before the send, so that the copy exists until the exchange ends, whether by reply
    // or by exception.
    const RemoveWhenDone cleanup{!logo.isEmpty() && logo != imagePath ? logo : QString()};
    co_return co_await sendForm(std::move(path), std::move(fields), QStringLiteral("logo"), logo);
}

QCoro::Task<> SuperAdminApi::createSchool(QString name, QString logoPath)
{
    std::vector<std::pair<QString, QString>> fields{{QStringLiteral("name"), name}};
    RawReply raw = co_await sendImageForm(QStringLiteral("/super-admin/schools"), std::move(fields), logoPath);
    if (raw.isSuccess())
        co_return;
    const QString fallback = QStringLiteral("Failed to create school: ") + QString::number(raw.status);
    // More lenient than act(): a refusal that is not JSON, such as an HTML page with status 502,
    // gives "Failed to create school: 502" and not the "not JSON" error.
    const std::optional<Json> decoded = co_await RequestFunnel::parseBodyAsync(std::move(raw.body));
    fail(decoded ? refusalText(*decoded, fallback) : fallback);
}

namespace {

QString schoolPath(const Json &id, const QString &action = {})
{
    const QString path = QStringLiteral("/super-admin/schools/") + api::seg(json::text(id));
    // Without an action the path ends at the id, with no trailing slash; recordPath() would append
    // one.
    return action.isEmpty() ? path : path + QLatin1Char('/') + action;
}

// A refused branding or clearing: the reply body as it stands, else the fixed text.
[[noreturn]] void failWithBody(const RawReply &raw, const QString &fallback)
{
    const QString body = QString::fromUtf8(raw.body);
    fail(QStringLiteral("Error: Exception: ") + (body.isEmpty() ? fallback : body));
}

} // namespace

QCoro::Task<Json> SuperAdminApi::schoolDetails(Json id)
{
    const Json body = co_await load(schoolPath(id), QStringLiteral("Failed to load school details: "));
    co_return detailsOf(body);
}

QCoro::Task<> SuperAdminApi::saveBranding(Json id, QString name, QString logoPath)
{
    // sendForm() can only POST, so the intended method travels as a form field.
    std::vector<std::pair<QString, QString>> fields{{QStringLiteral("_method"), QStringLiteral("PUT")},
                                                    {QStringLiteral("name"), name}};
    const RawReply raw = co_await sendImageForm(schoolPath(id), std::move(fields), logoPath);
    if (!raw.isSuccess())
        failWithBody(raw, QStringLiteral("Unable to save branding"));
}

QCoro::Task<> SuperAdminApi::clearSchoolData(Json id)
{
    // Calls send() directly because act() would add the JSON content type and word a refusal
    // differently.
    const RawReply raw = co_await send("POST", schoolPath(id, QStringLiteral("clear-data")), Body::none, std::nullopt);
    failIfNoReply(raw);
    if (!raw.isSuccess())
        failWithBody(raw, QStringLiteral("Unable to clear school data"));
}

QCoro::Task<> SuperAdminApi::createAdmin(Json id, NewAdmin admin)
{
    // The four values go out untrimmed and unchecked, empty ones included, unlike the trimmed
    // reason of a rejection.
    const Json body = Json{{"name", ss(admin.name)}, {"email", ss(admin.email)}, {"password", ss(admin.password)},
                           {"phone", ss(admin.phone)}};
    RawReply raw = co_await send("POST", schoolPath(id, QStringLiteral("admins")), Body::json, dumpJsonBytes(body));
    failIfNoReply(raw);
    if (raw.isSuccess())
        co_return;
    const QString fallback = QStringLiteral("Failed to create administrator: ") + QString::number(raw.status);
    const std::optional<Json> decoded = co_await RequestFunnel::parseBodyAsync(std::move(raw.body));
    fail(decoded ? refusalText(*decoded, fallback) : fallback);
}

QCoro::Task<> SuperAdminApi::importParentsStudents(Json id, QString className, QString csvPath)
{
    std::vector<std::pair<QString, QString>> fields{{QStringLiteral("class_name"), className}};
    // Uses sendForm() and not sendImageForm(), so the user's file is neither compressed nor
    // removed afterwards.
    const RawReply raw = co_await sendForm(schoolPath(id, QStringLiteral("parent-students/import")), std::move(fields),
                                           QStringLiteral("csv"), csvPath);
    if (!raw.isSuccess())
        fail(QStringLiteral("Import failed: ") + QString::fromUtf8(raw.body));
}

JsonList SuperAdminApi::schoolsOf(const Json &body)
{
    if (!body.is_object())
        fail(QStringLiteral("Error: the dashboard reply is not an object"));
    // These pointers look into body and own nothing; the records are copied out by listOf() before
    // the function returns.
    const Json *value = &body;
    if (json::isTrue(json::find(body, "success"))) {
        value = json::find(body, "data");
        if (!value || !value->is_object())
            fail(QStringLiteral("Error: the dashboard reply holds no object under \"data\""));
    }
    const Json *schools = json::find(*value, "schools");
    // Covers a wrapped reply whose list stands beside "data": {"success": true, "data": {},
    // "schools": [a, b]} gives a and b. For an unwrapped reply this repeats the first lookup.
    if (json::isNone(schools))
        schools = json::find(body, "schools");
    if (json::isNone(schools))
        return {};
    // A missing list means no schools, but a present one of the wrong kind is an error, so a
    // malformed reply is not shown as an empty platform.
    if (!schools->is_array())
        fail(QStringLiteral("Error: the dashboard's \"schools\" is not a list"));
    return listOf(*schools);
}

Json SuperAdminApi::detailsOf(const Json &body)
{
    const Json *value = &body;
    if (body.is_object() && json::isTrue(json::find(body, "success")))
        value = json::find(body, "data");
    // The pointer is null when "success" is true but "data" is missing; that and a JSON null both
    // give a null record.
    if (!value || value->is_null())
        return Json();
    if (!value->is_object())
        fail(QStringLiteral("Error: the school details reply is not an object"));
    return *value;
}

JsonList SuperAdminApi::requestsOf(const Json &body)
{
    if (!body.is_object())
        fail(QStringLiteral("Error: the requests reply is not an object"));
    const Json *value = &body;
    if (json::isTrue(json::find(body, "success")))
        value = json::find(body, "data");
    // Unwraps one further level. For {"success": true, "data": {"data": [a, b]}} value is first
    // the outer "data" object; it has no "requests", so its inner "data" is taken, giving a and b.
    if (value && !value->is_array()) {
        const Json *inner = json::find(*value, "requests");
        value = json::isNone(inner) ? json::find(*value, "data") : inner;
    }
    // Unlike schoolsOf(), a value of the wrong kind counts as no requests and does not throw.
    if (!value || !value->is_array())
        return {};
    return listOf(*value);
}

QString SuperAdminApi::refusalText(const Json &body, const QString &fallback)
{
    const Json *message = json::find(body, "message");
    const QString text = json::isNone(message) ? QString() : json::text(message);
    // Trimming serves the blank test alone: a message of spaces gives the fallback, while " Denied
    // " is returned with its spaces.
    return text.trimmed().isEmpty() ? fallback : text;
}

} // namespace qb
