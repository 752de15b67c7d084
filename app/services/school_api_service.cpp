#include "services/school_api_service.h"
#include "core/web_url.h"

#include "core/json_async.h"
#include "services/image_upload_compressor.h"
#include "services/api_config.h"

#include <qcoro/qcoronetworkreply.h>

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QMimeDatabase>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTimer>

namespace qb {

namespace {

const QString kFileTooLarge = QStringLiteral("File size must be 10 MB or less");
const QString kNotJson = QStringLiteral("Unable to complete the request. Please try again.");
const QString kUploadFailed = QStringLiteral("Upload failed");
const QString kUploadConnection = QStringLiteral("Upload failed. Please check your connection.");

SchoolApiService::Timeouts &timeoutSlot()
{
    static SchoolApiService::Timeouts value;
    return value;
}

struct LaterDeleter
{
    void operator()(QObject *object) const
    {
        if (object)
            object->deleteLater();
    }
};

// A client whose last owner may let go of it inside one of its replies' signals, so it
// is deleted from the event loop rather than on the spot.
std::shared_ptr<QNetworkAccessManager> makeClient()
{
    std::shared_ptr<QNetworkAccessManager> client(new QNetworkAccessManager, LaterDeleter{});
    // Redirects are followed only within the backend's own origin, so the token and the
    // client key never travel to another host.
    client->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    return client;
}

enum class HeaderSet { json, multipart, upload, anonymous };

QNetworkRequest makeRequest(const QString &path, HeaderSet set, const QString &token)
{
    QNetworkRequest request(ApiConfig::buildUri(path));
    request.setRawHeader("Accept", "application/json");
    if (set == HeaderSet::json)
        request.setRawHeader("Content-Type", "application/json");
    if (set != HeaderSet::anonymous)
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setRawHeader("X-Quillby-Client-Key", ApiConfig::clientKey().toUtf8());
    return request;
}

// What came back from one exchange, whatever it was.
struct RawReply
{
    int status = 0; // 0 when no HTTP reply arrived
    QByteArray body;
    QByteArray contentType;
    QString errorText;   // the transport's description when status is 0
    QString timeoutText; // set when one of our timers ended the exchange
};

struct Limits
{
    int totalMs = 0; // 0: no deadline
    bool phased = false;
    int connectMs = 0;
    int sendMs = 0;
    int receiveMs = 0;
};

const char *const kTimeoutProperty = "qbTimeout";

void abortWithTimeout(QNetworkReply *reply, const QString &text)
{
    if (reply->isFinished())
        return;
    reply->setProperty(kTimeoutProperty, text);
    reply->abort();
}

QTimer *startTimer(QNetworkReply *reply, int ms, const QString &text)
{
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, reply, [reply, text] { abortWithTimeout(reply, text); });
    if (ms >= 0)
        timer->start(ms);
    return timer;
}

// The three phases of an upload, each with a timer of its own: connecting (until the
// first body bytes leave), sending (until the whole request is out) and receiving (until
// the reply is complete).
void watchPhases(QNetworkReply *reply, const Limits &limits)
{
    QTimer *connecting = startTimer(reply, limits.connectMs, QStringLiteral("the connection to the server timed out"));
    QTimer *sending = startTimer(reply, -1, QStringLiteral("sending the file timed out"));
    QTimer *receiving = startTimer(reply, -1, QStringLiteral("the server did not answer in time"));
    auto phase = std::make_shared<int>(0);
    const int sendMs = limits.sendMs;
    const int receiveMs = limits.receiveMs;
    auto connected = [=] {
        if (*phase == 0) {
            *phase = 1;
            connecting->stop();
            sending->start(sendMs);
        }
    };
    auto sent = [=] {
        connected();
        if (*phase == 1) {
            *phase = 2;
            sending->stop();
            receiving->start(receiveMs);
        }
    };
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [=](qint64 done, qint64 total) {
        if (done > 0)
            connected();
        if (total > 0 && done >= total)
            sent();
    });
    QObject::connect(reply, &QNetworkReply::requestSent, reply, sent);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, sent);
}

struct Outgoing
{
    QByteArray verb;
    QByteArray body;
    bool hasBody = false;
    QHttpMultiPart *multipart = nullptr; // handed to the reply
};

QCoro::Task<RawReply> exchange(std::shared_ptr<QNetworkAccessManager> client, QNetworkRequest request,
                               Outgoing out, Limits limits, UploadProgress progress = {})
{
    if (!isWebUrl(request.url())) {
        delete out.multipart;
        throw ApiTransportError(QStringLiteral("The backend address is not an http or https URL"));
    }
    QNetworkReply *raw = nullptr;
    if (out.multipart)
        raw = client->post(request, out.multipart);
    else if (out.verb == "GET")
        raw = client->get(request);
    else if (out.verb == "POST")
        raw = client->post(request, out.body);
    else if (out.verb == "PUT")
        raw = client->put(request, out.body);
    else if (!out.hasBody)
        raw = client->sendCustomRequest(request, out.verb);
    else
        raw = client->sendCustomRequest(request, out.verb, out.body);
    std::unique_ptr<QNetworkReply, LaterDeleter> reply(raw);
    if (out.multipart)
        out.multipart->setParent(raw);

    if (limits.totalMs > 0)
        startTimer(raw, limits.totalMs, QStringLiteral("Request timed out: the server did not answer in time"));
    if (limits.phased)
        watchPhases(raw, limits);
    if (progress) {
        QObject::connect(raw, &QNetworkReply::uploadProgress, raw, [progress](qint64 sent, qint64 total) {
            if (total > 0)
                progress(sent, total);
        });
    }

    co_await raw;
    // The files of a form are closed now rather than when the reply is deleted, so a
    // temporary copy can be removed at once (Windows refuses to remove an open file).
    if (out.multipart) {
        for (QFile *file : out.multipart->findChildren<QFile *>())
            file->close();
    }

    RawReply result;
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    result.timeoutText = raw->property(kTimeoutProperty).toString();
    if (status.isValid() && result.timeoutText.isEmpty()) {
        result.status = status.toInt();
        result.body = raw->readAll();
        result.contentType = raw->rawHeader("Content-Type");
    } else {
        result.errorText = raw->errorString();
    }
    co_return result;
}

// Throws the failure of an exchange that brought no HTTP reply.
void throwIfNoReply(const RawReply &raw)
{
    if (!raw.timeoutText.isEmpty())
        throw ApiTimeoutError(raw.timeoutText);
    if (raw.status == 0)
        throw ApiTransportError(QStringLiteral("Network error: %1").arg(raw.errorText));
}

QByteArray quotedFileName(const QString &name)
{
    QByteArray bytes = name.toUtf8();
    bytes.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return bytes;
}

// The multipart body: text fields in order, then the file part. Throws ApiFileError when
// the file cannot be read.
QHttpMultiPart *buildForm(const std::vector<std::pair<QString, QString>> &fields, const QString *fileField,
                          const QString *filePath)
{
    auto form = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    for (const auto &[name, value] : fields) {
        QHttpPart part;
        part.setRawHeader("Content-Disposition", "form-data; name=\"" + quotedFileName(name) + "\"");
        part.setBody(value.toUtf8());
        form->append(part);
    }
    if (fileField && filePath) {
        auto file = std::make_unique<QFile>(*filePath);
        if (!file->open(QIODevice::ReadOnly))
            throw ApiFileError(QStringLiteral("Cannot read %1: %2").arg(QFileInfo(*filePath).fileName(), file->errorString()));
        const QString fileName = QFileInfo(*filePath).fileName();
        QHttpPart part;
        part.setRawHeader("Content-Disposition", "form-data; name=\"" + quotedFileName(*fileField)
                                                    + "\"; filename=\"" + quotedFileName(fileName) + "\"");
        part.setRawHeader("Content-Type",
                          QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension).name().toUtf8());
        part.setBodyDevice(file.get());
        file->setParent(form.get());
        file.release();
        form->append(part);
    }
    return form.release();
}

// Removes a temporary copy when the upload that used it ends.
struct RemoveWhenDone
{
    QString path;
    ~RemoveWhenDone()
    {
        if (!path.isEmpty())
            QFile::remove(path);
    }
};

QString uploadMessage(const Json &object)
{
    const Json *message = json::find(object, "message");
    if (json::isNone(message))
        return {};
    return json::text(message);
}

} // namespace

// ---- Construction and limits --------------------------------------------------------------

SchoolApiService::SchoolApiService() : m_client(makeClient()) {}

SchoolApiService::SchoolApiService(std::shared_ptr<QNetworkAccessManager> client) : m_client(std::move(client)) {}

SchoolApiService::~SchoolApiService() = default;

SchoolApiService::Timeouts SchoolApiService::timeouts()
{
    return timeoutSlot();
}

void SchoolApiService::setTimeouts(const Timeouts &value)
{
    timeoutSlot() = value;
}

// ---- Reply rules ----------------------------------------------------------------------------

namespace {

// The character set a body is read in: the one its content type names, else UTF-8 for JSON
// and Latin-1 for anything else.
QStringConverter::Encoding bodyEncoding(const QByteArray &contentType)
{
    const QList<QByteArray> parts = contentType.split(';');
    const QByteArray mime = parts.value(0).trimmed().toLower();
    const bool isJson = mime == "application/json" || mime.endsWith("+json");
    QByteArray charset;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray param = parts[i].trimmed();
        if (param.toLower().startsWith("charset="))
            charset = param.mid(8).trimmed().replace('"', "").replace('\'', "");
    }
    QStringConverter::Encoding encoding = isJson ? QStringConverter::Utf8 : QStringConverter::Latin1;
    if (!charset.isEmpty()) {
        if (auto named = QStringConverter::encodingForName(charset.constData()))
            encoding = *named;
    }
    return encoding;
}

// The body as UTF-8 text, read in its character set.
QByteArray utf8Text(QStringConverter::Encoding encoding, const QByteArray &body)
{
    QStringDecoder decoder(encoding);
    const QString text = decoder(body);
    return text.toUtf8();
}

// The body as JSON, read in the character set its content type names (without one, UTF-8
// for JSON and Latin-1 for anything else). Null for an empty body, nullopt when not JSON.
std::optional<Json> decodeBody(const QByteArray &contentType, const QByteArray &body)
{
    if (body.isEmpty())
        return Json();
    const QStringConverter::Encoding encoding = bodyEncoding(contentType);
    if (encoding == QStringConverter::Utf8) {
        if (auto parsed = parseJson(body))
            return parsed;
    }
    const QByteArray text = utf8Text(encoding, body);
    if (text.isEmpty())
        return Json();
    return parseJson(text);
}

// decodeBody, with a large body decoded off the calling thread.
QCoro::Task<std::optional<Json>> decodeBodyAsync(QByteArray contentType, QByteArray body)
{
    if (body.isEmpty())
        co_return Json();
    const QStringConverter::Encoding encoding = bodyEncoding(contentType);
    if (encoding == QStringConverter::Utf8) {
        if (auto parsed = co_await parseJsonAsync(body))
            co_return parsed;
    }
    QByteArray text = utf8Text(encoding, body);
    if (text.isEmpty())
        co_return Json();
    co_return co_await parseJsonAsync(std::move(text));
}

} // namespace

Json SchoolApiService::parseReply(int status, const QByteArray &contentType, const QByteArray &body)
{
    if (status == 413)
        throw SchoolApiException(kFileTooLarge);
    std::optional<Json> parsed = decodeBody(contentType, body);
    if (!parsed)
        throw SchoolApiException(kNotJson);
    return std::move(*parsed);
}

QCoro::Task<Json> SchoolApiService::parseReplyAsync(int status, QByteArray contentType, QByteArray body)
{
    if (status == 413)
        throw SchoolApiException(kFileTooLarge);
    std::optional<Json> parsed = co_await decodeBodyAsync(std::move(contentType), std::move(body));
    if (!parsed)
        throw SchoolApiException(kNotJson);
    co_return std::move(*parsed);
}

void SchoolApiService::ensureSuccess(int status, const Json &body, const QString &fallback)
{
    const bool statusOk = status >= 200 && status <= 299;
    const Json *success = json::find(body, "success");
    const bool refused = success && success->is_boolean() && !success->get<bool>();
    if (statusOk && !refused)
        return;
    throw SchoolApiException(extractError(body, fallback));
}

QString SchoolApiService::extractError(const Json &body, const QString &fallback)
{
    if (!body.is_object())
        return fallback;
    const auto nonBlankText = [](const Json *value) {
        return value && value->is_string() && !json::text(value).trimmed().isEmpty();
    };

    const Json *message = json::find(body, "message");
    const Json *diagnostics = json::find(body, "diagnostics");
    if (diagnostics && diagnostics->is_object()) {
        const Json *lastError = json::find(*diagnostics, "last_error");
        if (nonBlankText(lastError)) {
            if (nonBlankText(message))
                return json::text(message) + QStringLiteral(" (") + json::text(lastError) + QLatin1Char(')');
            return json::text(lastError);
        }
    }

    const Json *chosen = json::isNone(message) ? json::find(body, "error") : message;
    if (nonBlankText(chosen))
        return json::text(chosen);

    if (auto entry = json::firstErrorEntry(body))
        return *entry;
    return fallback;
}

namespace {

// Where the rows of a list reply are: the list itself, or nullptr when there is none.
template <typename J>
J *listCandidate(J &body)
{
    if (!body.is_object())
        return nullptr;
    const auto dataOf = [](J &object) -> J * {
        auto it = object.find("data");
        return it == object.end() || it->is_null() ? nullptr : &*it;
    };
    J *candidate = &body;
    if (json::isTrue(json::find(body, "success"))) {
        auto it = body.find("data");
        candidate = it == body.end() ? nullptr : &*it;
    }
    if (!candidate || !candidate->is_array()) {
        if (candidate && candidate->is_object()) {
            if (J *inner = dataOf(*candidate))
                candidate = inner;
        } else {
            J *data = dataOf(body);
            candidate = data ? data : &body;
        }
    }
    return candidate->is_array() ? candidate : nullptr;
}

} // namespace

JsonList SchoolApiService::extractList(const Json &body)
{
    JsonList rows;
    if (const Json *list = listCandidate(body)) {
        rows.reserve(list->size());
        for (const Json &entry : *list) {
            if (entry.is_object())
                rows.push_back(entry);
        }
    }
    return rows;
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
    const Json *data = json::find(value, "data");
    if (json::isTrue(json::find(value, "success")) && data && data->is_object())
        return *data;
    return value;
}

const Json &SchoolApiService::dataOrBody(const Json &body)
{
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
        QString text = value.is_boolean() ? QString(value.get<bool>() ? QStringLiteral("1") : QStringLiteral("0"))
                                          : json::text(value);
        fields.emplace_back(QString::fromStdString(key), std::move(text));
    }
    return fields;
}

// ---- Requests -------------------------------------------------------------------------------

QCoro::Task<Json> SchoolApiService::send(QByteArray verb, QString path, QString token, std::optional<Json> body,
                                         QString fallback, bool limited, ExtraHeaders extra)
{
    auto client = m_client; // the call keeps the client alive, not the service
    QNetworkRequest request = makeRequest(path, HeaderSet::json, token);
    for (const auto &[name, value] : extra)
        request.setRawHeader(name, value);
    Outgoing out;
    out.verb = verb;
    out.hasBody = body.has_value();
    if (body)
        out.body = dumpJsonBytes(*body);
    Limits limits;
    if (limited)
        limits.totalMs = timeouts().requestMs;

    const RawReply raw = co_await exchange(std::move(client), std::move(request), std::move(out), limits);
    throwIfNoReply(raw);
    Json decoded = co_await parseReplyAsync(raw.status, raw.contentType, raw.body);
    ensureSuccess(raw.status, decoded, fallback);
    co_return decoded;
}

QCoro::Task<Json> SchoolApiService::get(QString path)
{
    // The one call without a token; its reply is not read by the envelope rules.
    auto client = m_client;
    QNetworkRequest request = makeRequest(path, HeaderSet::anonymous, {});
    Outgoing out;
    out.verb = "GET";
    const RawReply raw = co_await exchange(std::move(client), std::move(request), out, Limits{});
    throwIfNoReply(raw);
    if (raw.status < 200 || raw.status > 299)
        throw SchoolApiException(QStringLiteral("Failed to get data"));
    std::optional<Json> decoded = co_await decodeBodyAsync(raw.contentType, raw.body);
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
    Json body = co_await timedGet(std::move(path), std::move(token));
    co_return extractList(std::move(body));
}

QCoro::Task<Json> SchoolApiService::timedMap(QString path, QString token)
{
    const Json body = co_await timedGet(std::move(path), std::move(token));
    co_return extractMap(dataOrBody(body));
}

QCoro::Task<Json> SchoolApiService::postForMap(QString path, QString token, Json body)
{
    const Json reply = co_await timedPost(std::move(path), std::move(token), std::move(body));
    co_return extractMap(dataOrBody(reply));
}

QCoro::Task<JsonList> SchoolApiService::directList(QString path, QString token, QString fallback)
{
    Json body = co_await direct("GET", std::move(path), std::move(token), std::nullopt, std::move(fallback));
    co_return extractList(std::move(body));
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
    auto client = m_client;
    QNetworkRequest request = makeRequest(path, HeaderSet::multipart, token);
    Outgoing out;
    out.verb = "POST";
    out.multipart = buildForm(fields, file ? &file->field : nullptr, file ? &file->path : nullptr);
    const RawReply raw = co_await exchange(std::move(client), std::move(request), out, Limits{});
    throwIfNoReply(raw);
    Json decoded = co_await parseReplyAsync(raw.status, raw.contentType, raw.body);
    ensureSuccess(raw.status, decoded, fallback);
    co_return decoded;
}

QCoro::Task<> SchoolApiService::sendImport(QString path, QString token, FilePart file, QString fallback)
{
    // A client for this one request, released once its reply has been read.
    auto client = makeClient();
    QNetworkRequest request = makeRequest(path, HeaderSet::multipart, token);
    Outgoing out;
    out.verb = "POST";
    out.multipart = buildForm({}, &file.field, &file.path);
    const RawReply raw = co_await exchange(std::move(client), std::move(request), out, Limits{});
    if (raw.status == 0)
        throw SchoolApiException(kUploadConnection);
    const Json decoded = co_await parseReplyAsync(raw.status, raw.contentType, raw.body);
    ensureSuccess(raw.status, decoded, fallback);
}

QCoro::Task<Json> SchoolApiService::upload(QString path, QString token, Fields fields, FilePart file,
                                           UploadProgress progress)
{
    const QString original = file.path;
    file.path = co_await ImageUploadCompressor::compressForUpload(file.path);
    const RemoveWhenDone cleanup{file.path != original ? file.path : QString()};

    if (QFileInfo(file.path).size() > kMaxUploadBytes)
        throw SchoolApiException(kFileTooLarge);

    QHttpMultiPart *form = nullptr;
    try {
        form = buildForm(fields, &file.field, &file.path);
    } catch (const std::exception &e) {
        throw SchoolApiException(QStringLiteral("Upload failed: ") + QString::fromUtf8(e.what()));
    }

    // A client of its own for this upload, with its own time-outs.
    auto client = makeClient();
    QNetworkRequest request = makeRequest(path, HeaderSet::upload, token);
    Outgoing out;
    out.verb = "POST";
    out.multipart = form;
    const Timeouts t = timeouts();
    Limits limits;
    limits.phased = true;
    limits.connectMs = t.uploadConnectMs;
    limits.sendMs = t.uploadSendMs;
    limits.receiveMs = t.uploadReceiveMs;
    RawReply raw;
    try {
        raw = co_await exchange(std::move(client), std::move(request), out, limits, std::move(progress));
    } catch (const std::exception &e) {
        throw SchoolApiException(QStringLiteral("Upload failed: ") + QString::fromUtf8(e.what()));
    }

    // The reply body as JSON: nullopt when it is not JSON, null when it is empty.
    std::optional<Json> decoded;
    if (raw.status != 0) {
        decoded = co_await decodeBodyAsync(raw.contentType, raw.body);
    }

    if (raw.status < 200 || raw.status > 299) {
        // A failure of the send: the reply's message when it carries one, else the
        // client's own description of what went wrong.
        QString text;
        if (decoded && decoded->is_object())
            text = uploadMessage(*decoded);
        else if (!raw.timeoutText.isEmpty())
            text = QStringLiteral("Upload failed: ") + raw.timeoutText;
        else if (raw.status == 0)
            text = QStringLiteral("Upload failed: ") + raw.errorText;
        else
            text = QStringLiteral("Upload failed: the server answered with status %1").arg(raw.status);
        throw SchoolApiException(text.trimmed().isEmpty() ? kUploadConnection : text);
    }

    if (!decoded)
        throw SchoolApiException(QStringLiteral("Upload failed: the server's reply is not JSON"));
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
    auto client = m_client;
    QNetworkRequest request = makeRequest(path, HeaderSet::json, token);
    Outgoing out;
    out.verb = "GET";
    const RawReply raw = co_await exchange(std::move(client), std::move(request), out, Limits{});
    throwIfNoReply(raw);
    if (raw.status != 200)
        throw ApiExportError(QStringLiteral("Export failed: %1").arg(raw.status));
    QSaveFile file(savePath);
    if (!file.open(QIODevice::WriteOnly) || file.write(raw.body) != raw.body.size() || !file.commit())
        throw ApiFileError(QStringLiteral("Cannot write %1: %2").arg(QFileInfo(savePath).fileName(), file.errorString()));
}

QCoro::Task<JsonList> SchoolApiService::pagedList(QString path, QString token, QString fallback)
{
    Json body = co_await direct("GET", std::move(path), std::move(token), std::nullopt, std::move(fallback));
    const Json *data = json::find(body, "data");
    const Json *rows = data ? json::find(*data, "data") : nullptr;
    if (rows && rows->is_array()) {
        JsonList out;
        for (const Json &row : *rows) {
            if (row.is_object())
                out.push_back(row);
        }
        co_return out;
    }
    co_return extractList(std::move(body));
}

QCoro::Task<Json> SchoolApiService::strictReport(QString path, QString token)
{
    const Json body = co_await timedGet(std::move(path), std::move(token));
    const Json &value = dataOrBody(body);
    if (!value.is_object())
        throw ApiFormatError(QStringLiteral("Unexpected reply from the server: the report is not an object"));
    co_return value;
}

} // namespace qb
