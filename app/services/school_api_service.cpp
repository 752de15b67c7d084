/*
 * Sends the client's calls to the backend and turns each reply into a JSON object, a list of rows,
 * a saved file or an exception. A call builds an OutgoingRequest, hands it with the shared
 * HttpClient to RequestFunnel::send and reads the RawReply that comes back. Most JSON calls meet
 * in send() or getRows(), whose readers check in a fixed order: no reply, status 413, unreadable
 * body, then the reply's "success" flag. The timed and direct wrappers differ in verb, deadline
 * and fallback text. Uploads, exports and the anonymous calls read their replies by rules of their
 * own.
 */
#include "services/school_api_service.h"

#include "core/json_async.h"
#include "core/worker.h"
#include "services/image_upload_compressor.h"
#include "services/multipart_form.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSaveFile>

namespace qb {

namespace {

// Used both for a file that upload() measures itself and for a 413 status in the shared readers,
// whatever the request was.
const QString kFileTooLarge = QStringLiteral("File size must be 10 MB or less");
const QString kNotJson = QStringLiteral("Unable to complete the request. Please try again.");
const QString kUploadFailed = QStringLiteral("Upload failed");
const QString kUploadConnection = QStringLiteral("Upload failed. Please check your connection.");
const QString kRequestFailed = QStringLiteral("Request failed. Please try again.");

// json adds the JSON Content-Type and the token; multipart and upload carry the token without that
// header; anonymous carries neither.
enum class HeaderSet { json, multipart, upload, anonymous };

// A request to the backend: its address, the JSON headers, and the token unless anonymous.
OutgoingRequest backendRequest(QByteArray method, const QString &path, HeaderSet set, const QString &token)
{
    OutgoingRequest out;
    out.method = std::move(method);
    out.url = RequestFunnel::backendUrl(path);
    out.headers.append({QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json")});
    // Set for JSON requests only: a multipart Content-Type has to name the boundary of its form,
    // which is not known here.
    if (set == HeaderSet::json)
        out.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
    if (set != HeaderSet::anonymous)
        out.token = token;
    return out;
}

// Throws the failure of an exchange that brought no HTTP reply.
void throwIfNoReply(const RawReply &raw)
{
    // The timeout is tested first so that it surfaces as ApiTimeoutError and is not folded into
    // the general network error below.
    if (!raw.timeoutText.isEmpty())
        throw ApiTimeoutError(raw.timeoutText);
    if (!raw.arrived())
        throw ApiTransportError(QStringLiteral("Network error: %1").arg(raw.errorText));
}

// The decoded body of a reply by the envelope rules; a failure throws with its text.
QCoro::Task<Json> readReply(RawReply raw, QString fallback)
{
    throwIfNoReply(raw);
    // Comes before decoding, because a 413 may carry a body that is not JSON and would then be
    // reported as kNotJson.
    if (raw.status == 413)
        throw SchoolApiException(kFileTooLarge);
    std::optional<Json> decoded;
    // A reply marked too large is not decoded at all; decoded stays empty and the call ends in
    // kNotJson, even when the status was a success.
    if (!raw.tooLarge)
        decoded = co_await RequestFunnel::decodeBodyAsync(std::move(raw.contentType), std::move(raw.body));
    if (!decoded)
        throw SchoolApiException(kNotJson);
    SchoolApiService::ensureSuccess(raw.status, *decoded, fallback);
    co_return std::move(*decoded);
}

// The rows of a list reply, read where its bytes are decoded: the body decoded, checked by the
// envelope rules, its rows taken out of it and each shaped by shape (when given), all on a worker
// thread for a large body. The window's thread only hands the bytes over and takes the rows back,
// so a list of thousands of records costs it no copy and no free of the decoded body.
QCoro::Task<JsonList> readListReply(RawReply raw, QString fallback, SchoolApiService::RowShape shape)
{
    throwIfNoReply(raw);
    if (raw.status == 413)
        throw SchoolApiException(kFileTooLarge);
    if (raw.tooLarge)
        throw SchoolApiException(kNotJson);
    // Measured before the lambda below moves the body away; afterwards raw.body can no longer be
    // relied on for its size. A body of exactly kInlineDecodeBytes is still read inline.
    const bool large = raw.body.size() > kInlineDecodeBytes;
    // The lambda owns the body, content type and fallback, so nothing it reads belongs to the
    // suspended caller. For a large body shape runs on the worker thread too, and so must not
    // touch window objects or unguarded shared state.
    auto read = [status = raw.status, contentType = std::move(raw.contentType), body = std::move(raw.body),
                 fallback = std::move(fallback), shape]() -> JsonList {
        std::optional<Json> decoded = RequestFunnel::decodeBody(contentType, body);
        if (!decoded)
            throw SchoolApiException(kNotJson);
        SchoolApiService::ensureSuccess(status, *decoded, fallback);
        // The rvalue overload moves the rows out instead of copying them; decoded is then freed
        // when the lambda ends, on the thread that ran it.
        JsonList rows = SchoolApiService::extractList(std::move(*decoded));
        if (shape) {
            for (Json &row : rows)
                shape(row);
        }
        return rows;
    };
    if (!large)
        co_return read();
    QCoro::Task<JsonList> reading = runOnWorker(std::move(read));
    co_return co_await std::move(reading);
}

QString uploadMessage(const Json &object)
{
    const Json *message = json::find(object, "message");
    if (json::isNone(message))
        return {};
    return json::text(message);
}

} // namespace

// ---- Construction and limits --------------------------------------------------------------

SchoolApiService::SchoolApiService(std::shared_ptr<HttpClient> client) : m_client(std::move(client)) {}

SchoolApiService::~SchoolApiService() = default;

SchoolApiService::Timeouts SchoolApiService::timeouts()
{
    return RequestFunnel::timeouts();
}

void SchoolApiService::setTimeouts(const Timeouts &value)
{
    // The limits are held by RequestFunnel and not by this object, so a change made through one
    // service is seen by the others as well.
    RequestFunnel::setTimeouts(value);
}

// ---- Reply rules ----------------------------------------------------------------------------

Json SchoolApiService::parseReply(int status, const QByteArray &contentType, const QByteArray &body)
{
    if (status == 413)
        throw SchoolApiException(kFileTooLarge);
    std::optional<Json> parsed = RequestFunnel::decodeBody(contentType, body);
    if (!parsed)
        throw SchoolApiException(kNotJson);
    return std::move(*parsed);
}

void SchoolApiService::ensureSuccess(int status, const Json &body, const QString &fallback)
{
    const bool statusOk = status >= 200 && status <= 299;
    const Json *success = json::find(body, "success");
    // Only a real boolean false counts as a refusal. Status 200 with "success": false throws; 200
    // without the key, or with the text "false", passes; status 404 throws even with "success":
    // true.
    const bool refused = success && success->is_boolean() && !success->get<bool>();
    if (statusOk && !refused)
        return;
    throw SchoolApiException(extractError(body, fallback));
}

QString SchoolApiService::extractError(const Json &body, const QString &fallback)
{
    return RequestFunnel::backendErrorText(body, fallback);
}

namespace {

// Where the rows of a list reply are: the list itself, or nullptr when the reply holds none.
// A reply that holds something else where its rows belong (an object, a text, a number) is
// no list: it fails, so the screen shows a failed load rather than an empty school.
template <typename J>
J *listCandidate(J &body)
{
    // J is Json or const Json, so both extractList overloads follow the same search, and the
    // moving one gets a pointer it may change.
    if (!body.is_object())
        return nullptr;
    const auto dataOf = [](J &object) -> J * {
        auto it = object.find("data");
        return it == object.end() || it->is_null() ? nullptr : &*it;
    };
    J *candidate = &body;
    // With "success": true the search starts at "data", otherwise at the body itself. A missing
    // "data" gives nullptr here and is dealt with in the else branch below.
    if (json::isTrue(json::find(body, "success"))) {
        auto it = body.find("data");
        candidate = it == body.end() ? nullptr : &*it;
    }
    if (!candidate || !candidate->is_array()) {
        // Steps one level down. {"success": true, "data": {"data": [..], "last_page": 3}} starts
        // at the page object and ends at its rows; {"data": [..]} starts at the body and ends at
        // the same kind of array.
        if (candidate && candidate->is_object()) {
            if (J *inner = dataOf(*candidate))
                candidate = inner;
        } else {
            J *data = dataOf(body);
            candidate = data ? data : &body;
        }
    }
    if (candidate->is_array())
        return candidate;
    // No rows at all: the reply has no "data" (or a null one), or its page says null rows.
    if (candidate == &body)
        return nullptr;
    if (candidate->is_object()) {
        auto rows = candidate->find("data");
        if (rows != candidate->end() && rows->is_null())
            return nullptr;
        // A page held in "data" of a reply without "success": its rows.
        if (rows != candidate->end() && rows->is_array())
            return &*rows;
    }
    // Reached when something is there but is no list: {"success": true, "data": {"id": 5}} or a
    // "data" holding a text ends here, while {"success": true} alone has already returned nullptr.
    throw ApiFormatError(QStringLiteral("The server's reply is not a list."));
}

} // namespace

JsonList SchoolApiService::extractList(const Json &body)
{
    JsonList rows;
    if (const Json *list = listCandidate(body)) {
        rows.reserve(list->size());
        for (const Json &entry : *list) {
            // Entries that are not objects are skipped without an error: [{"id": 1}, 7, null]
            // gives one row. Callers can therefore read keys from each row without checking its
            // type.
            if (entry.is_object())
                rows.push_back(entry);
        }
    }
    return rows;
}

std::optional<qint64> SchoolApiService::extractTotal(const Json &body)
{
    return extractPageNumber(body, "total");
}

std::optional<qint64> SchoolApiService::extractPageNumber(const Json &body, std::string_view key)
{
    const auto totalOf = [key](const Json *object) -> std::optional<qint64> {
        if (!object || !object->is_object())
            return std::nullopt;
        const Json *total = json::find(*object, key);
        // Only whole numbers from 0 up count: "12" as text, 12.5 and -1 are passed over, and the
        // search goes on with the next place.
        if (!total || !total->is_number_integer() || total->get<qint64>() < 0)
            return std::nullopt;
        return total->get<qint64>();
    };
    const Json *data = body.is_object() ? json::find(body, "data") : nullptr;
    // The first place with a valid number wins, in this order: the body, its "meta", its "data",
    // then the "meta" inside "data". So {"total": 40, "data": {"total": 7}} gives 40.
    for (const Json *candidate : {&body, body.is_object() ? json::find(body, "meta") : nullptr, data,
                                  data && data->is_object() ? json::find(*data, "meta") : nullptr}) {
        if (const std::optional<qint64> total = totalOf(candidate))
            return total;
    }
    return std::nullopt;
}

JsonList SchoolApiService::extractList(Json &&body)
{
    JsonList rows;
    if (Json *list = listCandidate(body)) {
        rows.reserve(list->size());
        for (Json &entry : *list) {
            if (entry.is_object())
                rows.push_back(std::move(entry));
        }
    }
    return rows;
}

Json SchoolApiService::extractMap(const Json &value)
{
    if (!value.is_object())
        return Json::object();
    // Unwraps only when "success" is true and "data" is an object. Other objects come back whole,
    // envelope keys included, and anything that is not an object becomes {}.
    const Json *data = json::find(value, "data");
    if (json::isTrue(json::find(value, "success")) && data && data->is_object())
        return *data;
    return value;
}

const Json &SchoolApiService::dataOrBody(const Json &body)
{
    // Returns a reference into body, so body must outlive its use; a temporary passed here would
    // leave the caller with a dangling reference. A null "data" counts as absent.
    const Json *data = json::find(body, "data");
    return data && !data->is_null() ? *data : body;
}

std::vector<std::pair<QString, QString>> SchoolApiService::multipartFields(const Json &map)
{
    std::vector<std::pair<QString, QString>> fields;
    if (!map.is_object())
        return fields;
    for (const auto &[key, value] : map.items()) {
        if (value.is_null())
            continue;
        // Form fields are plain text, so booleans go out as "1" and "0". Null values are left out
        // above instead of being sent as an empty field.
        QString text = value.is_boolean() ? QString(value.get<bool>() ? QStringLiteral("1") : QStringLiteral("0"))
                                          : json::text(value);
        fields.emplace_back(QString::fromStdString(key), std::move(text));
    }
    return fields;
}

// ---- Requests -------------------------------------------------------------------------------

namespace {

// A JSON request of the backend operations: the headers, the body when given, and the total
// deadline when limited.
OutgoingRequest jsonRequest(QByteArray verb, const QString &path, const QString &token, const std::optional<Json> &body,
                            bool limited, std::vector<std::pair<QByteArray, QByteArray>> extra)
{
    OutgoingRequest out = backendRequest(std::move(verb), path, HeaderSet::json, token);
    for (auto &header : extra)
        out.headers.append({std::move(header.first), std::move(header.second)});
    if (body)
        out.body = dumpJsonBytes(*body);
    // With limited false the request carries no deadline at all; the timed wrappers pass true,
    // direct() and directList() pass false.
    out.deadline = limited ? Deadline::total : Deadline::none;
    return out;
}

} // namespace

QCoro::Task<Json> SchoolApiService::send(QByteArray verb, QString path, QString token, std::optional<Json> body,
                                         QString fallback, bool limited, ExtraHeaders extra)
{
    // The JSON body is turned into bytes here, before the first suspension, and m_client is read
    // only in the next statement. Keep member access out of the code after the co_await, where the
    // service may be gone.
    OutgoingRequest out = jsonRequest(std::move(verb), path, token, body, limited, std::move(extra));
    // The call keeps the client alive, not the service.
    RawReply raw = co_await RequestFunnel::send(m_client, std::move(out));
    co_return co_await readReply(std::move(raw), std::move(fallback));
}

QCoro::Task<JsonList> SchoolApiService::getRows(QString path, QString token, QString fallback, bool limited, RowShape shape)
{
    OutgoingRequest out = jsonRequest("GET", path, token, std::nullopt, limited, {});
    RawReply raw = co_await RequestFunnel::send(m_client, std::move(out));
    co_return co_await readListReply(std::move(raw), std::move(fallback), shape);
}

QCoro::Task<Json> SchoolApiService::get(QString path)
{
    // The one call without a token; its reply is not read by the envelope rules. A server
    // that does not answer in time counts as no connection.
    OutgoingRequest out = backendRequest("GET", path, HeaderSet::anonymous, {});
    out.deadline = Deadline::total;
    const RawReply raw = co_await RequestFunnel::send(m_client, std::move(out));
    if (!raw.timeoutText.isEmpty())
        throw ApiTransportError(QStringLiteral("Network error: the server did not answer in time"));
    if (!raw.arrived())
        throw ApiTransportError(QStringLiteral("Network error: %1").arg(raw.errorText));
    if (raw.status < 200 || raw.status > 299)
        throw SchoolApiException(QStringLiteral("Failed to get data"));
    // Here decoding follows the status check, so the body of a failed reply is never read and its
    // message does not reach the caller.
    std::optional<Json> decoded;
    if (!raw.tooLarge)
        decoded = co_await RequestFunnel::decodeBodyAsync(raw.contentType, raw.body);
    if (!decoded || !decoded->is_object())
        throw ApiFormatError(QStringLiteral("Unexpected reply from the server: not a JSON object"));
    co_return std::move(*decoded);
}

QCoro::Task<Json> SchoolApiService::timedGet(QString path, QString token)
{
    return send("GET", std::move(path), std::move(token), std::nullopt, QStringLiteral("Unable to load data"), true, {});
}

QCoro::Task<Json> SchoolApiService::timedPost(QString path, QString token, Json body)
{
    return send("POST", std::move(path), std::move(token), std::move(body), QStringLiteral("Unable to save data"), true, {});
}

QCoro::Task<Json> SchoolApiService::timedPut(QString path, QString token, Json body)
{
    return send("PUT", std::move(path), std::move(token), std::move(body), QStringLiteral("Unable to update data"), true, {});
}

QCoro::Task<Json> SchoolApiService::timedDelete(QString path, QString token)
{
    return send("DELETE", std::move(path), std::move(token), std::nullopt, QStringLiteral("Unable to delete data"), true, {});
}

QCoro::Task<Json> SchoolApiService::direct(QByteArray verb, QString path, QString token, std::optional<Json> body,
                                           QString fallback, ExtraHeaders extra)
{
    return send(std::move(verb), std::move(path), std::move(token), std::move(body), std::move(fallback), false,
                std::move(extra));
}

QCoro::Task<JsonList> SchoolApiService::timedList(QString path, QString token)
{
    // A null shape leaves the rows as the server sent them; directList() is the way to have them
    // reshaped while they are being decoded.
    return getRows(std::move(path), std::move(token), QStringLiteral("Unable to load data"), true, nullptr);
}

QCoro::Task<Json> SchoolApiService::timedMap(QString path, QString token)
{
    const Json body = co_await timedGet(std::move(path), std::move(token));
    // The two steps together strip up to two envelopes: dataOrBody takes "data" if there is one,
    // and extractMap unwraps a further success envelope inside it. A "data" holding a list gives
    // {}, not an error; strictReport is the variant that throws.
    co_return extractMap(dataOrBody(body));
}

QCoro::Task<Json> SchoolApiService::postForMap(QString path, QString token, Json body)
{
    const Json reply = co_await timedPost(std::move(path), std::move(token), std::move(body));
    co_return extractMap(dataOrBody(reply));
}

QCoro::Task<JsonList> SchoolApiService::directList(QString path, QString token, QString fallback, RowShape shape)
{
    return getRows(std::move(path), std::move(token), std::move(fallback), false, shape);
}

QCoro::Task<Json> SchoolApiService::directMap(QByteArray verb, QString path, QString token, std::optional<Json> body,
                                              QString fallback)
{
    const Json reply = co_await direct(std::move(verb), std::move(path), std::move(token), std::move(body), std::move(fallback));
    co_return extractMap(dataOrBody(reply));
}

QCoro::Task<Json> SchoolApiService::multipart(QString path, QString token, Fields fields, std::optional<FilePart> file,
                                              QString fallback)
{
    OutgoingRequest out = backendRequest("POST", path, HeaderSet::multipart, token);
    // File name and path are passed as pointers into the optional, null when there is no file;
    // both live in this coroutine's frame.
    out.form = buildForm(fields, file ? &file->field : nullptr, file ? &file->path : nullptr);
    RawReply raw = co_await RequestFunnel::send(m_client, std::move(out));
    co_return co_await readReply(std::move(raw), std::move(fallback));
}

QCoro::Task<> SchoolApiService::sendImport(QString path, QString token, FilePart file, QString fallback)
{
    OutgoingRequest out = backendRequest("POST", path, HeaderSet::multipart, token);
    out.form = buildForm({}, &file.field, &file.path);
    RawReply raw = co_await RequestFunnel::send(m_client, std::move(out));
    // A missing reply is caught before readReply, which would otherwise raise its own timeout or
    // network error in place of the upload text. The decoded reply is then dropped; only its
    // failures matter.
    if (!raw.arrived())
        throw SchoolApiException(kUploadConnection);
    co_await readReply(std::move(raw), std::move(fallback));
}

QCoro::Task<Json> SchoolApiService::upload(QString path, QString token, Fields fields, FilePart file,
                                           UploadProgress progress)
{
    const QString original = file.path;
    file.path = co_await ImageUploadCompressor::compressForUpload(file.path);
    // Holds a path only when compression produced another file, so the caller's original is never
    // handed over for removal. It lives until the coroutine ends, which keeps the compressed copy
    // in place while it is being sent.
    const RemoveWhenDone cleanup{file.path != original ? file.path : QString()};

    // Measures the file after compression, so a large photo that shrinks below the limit is still
    // accepted. A file of exactly kMaxUploadBytes passes.
    if (QFileInfo(file.path).size() > kMaxUploadBytes)
        throw SchoolApiException(kFileTooLarge);

    OutgoingRequest out = backendRequest("POST", path, HeaderSet::upload, token);
    // Turns whatever standard exception the form building raises into SchoolApiException, so that
    // callers get an upload message in this case too.
    try {
        out.form = buildForm(fields, &file.field, &file.path);
    } catch (const std::exception &e) {
        throw SchoolApiException(QStringLiteral("Upload failed: ") + QString::fromUtf8(e.what()));
    }
    out.deadline = Deadline::uploadPhases;
    out.progress = std::move(progress);
    const RawReply raw = co_await RequestFunnel::send(m_client, std::move(out));

    // The reply body as JSON: nullopt when it is not JSON (or too large to read), null when
    // it is empty.
    std::optional<Json> decoded;
    // Decoded before the status is judged, because a failed upload may explain itself in its JSON
    // body.
    if (raw.arrived() && !raw.tooLarge)
        decoded = co_await RequestFunnel::decodeBodyAsync(raw.contentType, raw.body);

    if (!raw.isSuccess()) {
        // A failure of the send: the reply's message when it carries one, else the
        // client's own description of what went wrong.
        QString text;
        // Status 502 with an HTML page gives "Upload failed: the server answered with status 502".
        // A JSON object without a message leaves text empty and ends as kUploadConnection.
        if (decoded && decoded->is_object())
            text = uploadMessage(*decoded);
        else if (!raw.timeoutText.isEmpty())
            text = QStringLiteral("Upload failed: ") + raw.timeoutText;
        else if (!raw.arrived())
            text = QStringLiteral("Upload failed: ") + raw.errorText;
        else
            text = QStringLiteral("Upload failed: the server answered with status %1").arg(raw.status);
        throw SchoolApiException(text.trimmed().isEmpty() ? kUploadConnection : text);
    }

    if (!decoded)
        throw SchoolApiException(QStringLiteral("Upload failed: the server's reply is not JSON"));
    // A successful upload need not return an object: an empty body or a list becomes {}, which
    // passes the refusal check and is returned as an empty map.
    Json result = decoded->is_object() ? std::move(*decoded) : Json::object();
    const Json *success = json::find(result, "success");
    if (success && success->is_boolean() && !success->get<bool>()) {
        const QString message = uploadMessage(result);
        throw SchoolApiException(message.trimmed().isEmpty() ? kUploadFailed : message);
    }
    const Json *data = json::find(result, "data");
    co_return extractMap(json::isNone(data) ? result : *data);
}

QCoro::Task<> SchoolApiService::exportFile(QString path, QString token, QString savePath)
{
    // The file is written beside its target as it arrives and takes its place only when the
    // whole reply is good: a failed export leaves an earlier file as it was.
    auto file = std::make_shared<QSaveFile>(savePath);
    auto writeFailed = std::make_shared<bool>(false);
    OutgoingRequest out = backendRequest("GET", path, HeaderSet::json, token);
    // The file is opened by the first chunk. After a failed open or a short write the flag makes
    // later chunks fall through, and the failure is raised once the exchange is over, since the
    // sink only records it. The shared pointers keep file and flag alive for as long as the sink
    // exists.
    out.sink = [file, writeFailed](const QByteArray &chunk) {
        if (*writeFailed)
            return;
        if (!file->isOpen() && !file->open(QIODevice::WriteOnly))
            *writeFailed = true;
        else if (file->write(chunk) != chunk.size())
            *writeFailed = true;
    };
    const RawReply raw = co_await RequestFunnel::send(m_client, std::move(out));
    throwIfNoReply(raw);
    // Only 200 counts here, not the whole 2xx range. Leaving without commit() makes QSaveFile
    // discard what it has written.
    if (raw.status != 200)
        throw ApiExportError(QStringLiteral("Export failed: %1").arg(raw.status));
    // An export with no content never calls the sink, so the file is opened here; commit() then
    // leaves an empty file as the result.
    if (!*writeFailed && !file->isOpen() && !file->open(QIODevice::WriteOnly))
        *writeFailed = true;
    if (*writeFailed || !file->commit())
        throw ApiFileError(QStringLiteral("Cannot write %1: %2").arg(QFileInfo(savePath).fileName(), file->errorString()));
}

QCoro::Task<> SchoolApiService::submitSchoolRequest(Json form, QString logoPath)
{
    auto client = m_client; // the call keeps the client alive, not the service
    QString logo;
    if (!logoPath.isEmpty())
        logo = co_await ImageUploadCompressor::compressForUpload(logoPath);
    // Empty when there is no logo or when compression returned the original path, so the user's
    // own picture is not removed.
    const RemoveWhenDone cleanup{!logo.isEmpty() && logo != logoPath ? logo : QString()};

    const QString logoField = QStringLiteral("logo");
    OutgoingRequest out = backendRequest("POST", QStringLiteral("/school-requests"), HeaderSet::anonymous, {});
    out.form = buildForm(multipartFields(form), logo.isEmpty() ? nullptr : &logoField, logo.isEmpty() ? nullptr : &logo);
    const RawReply raw = co_await RequestFunnel::send(std::move(client), std::move(out));
    throwIfNoReply(raw);
    if (raw.tooLarge)
        throw ApiFormatError(QStringLiteral("Unexpected reply from the server: the reply is too large"));
    // A success is not read further.
    if (raw.isSuccess())
        co_return;
    // Starts as an empty object so that a failure with a blank body ends in kRequestFailed and is
    // not mistaken for a reply that is not JSON.
    std::optional<Json> decoded = Json::object();
    if (!raw.body.trimmed().isEmpty())
        decoded = co_await RequestFunnel::parseBodyAsync(raw.body);
    if (!decoded)
        throw ApiFormatError(QStringLiteral("Unexpected reply from the server: the failure is not JSON"));
    throw SchoolApiException(RequestFunnel::sessionErrorText(*decoded, kRequestFailed));
}

QCoro::Task<JsonList> SchoolApiService::pagedList(QString path, QString token, QString fallback)
{
    JsonList out;
    Json body = co_await direct("GET", path, token, std::nullopt, fallback);
    const Json *data = json::find(body, "data");
    const Json *rows = data ? json::find(*data, "data") : nullptr;
    // A reply without a page object is read as a plain list, and no further request is made.
    if (!rows || !rows->is_array())
        co_return extractList(std::move(body));
    // Every page, in the size the first one came in: a school past one page keeps its records.
    const qint64 last = json::wholeNumber(json::find(*data, "last_page")).value_or(1);
    const std::optional<qint64> perPage = json::wholeNumber(json::find(*data, "per_page"));
    // Continues a query that path already has: "/x?month=5" becomes
    // "/x?month=5&page=2&per_page=50", while "/x" becomes "/x?page=2&per_page=50".
    const QChar joiner = path.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
    for (qint64 page = 1;; ++page) {
        for (const Json &row : *rows) {
            if (row.is_object())
                out.push_back(row);
        }
        // With last_page 3, pages 2 and 3 are fetched after the first; without a last_page, last
        // is 1 and the loop ends here. An empty page also stops it, so a last_page set too high
        // does not cause needless requests.
        if (page >= last || rows->empty())
            break;
        QString next = path + joiner + QStringLiteral("page=") + QString::number(page + 1);
        if (perPage)
            next += QStringLiteral("&per_page=") + QString::number(*perPage);
        // Assigning body destroys the old page, so data and rows dangle until the two lines below
        // find them again. Each page is sent through this object, which must therefore live until
        // the last one has arrived.
        body = co_await direct("GET", std::move(next), token, std::nullopt, fallback);
        data = json::find(body, "data");
        rows = data ? json::find(*data, "data") : nullptr;
        if (!rows || !rows->is_array())
            break;
    }
    co_return out;
}

QCoro::Task<Json> SchoolApiService::strictReport(QString path, QString token)
{
    const Json body = co_await timedGet(std::move(path), std::move(token));
    // Refers into body, which stays alive in this coroutine; co_return then makes the copy that
    // the caller receives.
    const Json &value = dataOrBody(body);
    if (!value.is_object())
        throw ApiFormatError(QStringLiteral("Unexpected reply from the server: the report is not an object"));
    co_return value;
}

} // namespace qb
