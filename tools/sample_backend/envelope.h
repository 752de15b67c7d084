#pragma once
// The backend's envelope and the input checks every operation shares: success replies
// ({"success": true, "message", "data"}), failures ({"success": false, "message", "errors"})
// thrown as ApiError, field validation with the 422 form, and readers of JSON and multipart
// bodies that refuse malformed input with a 4xx failure.

#include "core/json.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QUrlQuery>

#include <optional>

namespace qb::sample {

struct FormResult;

struct ApiRequest
{
    QByteArray method; // "GET", "POST", ...
    QString path;      // decoded, e.g. "/api/locations/states/1"
    QUrlQuery query;
    QMap<QByteArray, QByteArray> headers; // names lower-cased
    QByteArray body;

    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    // The decoded value of a query item, "" when absent.
    QString queryValue(const QString &key) const { return query.queryItemValue(key, QUrl::FullyDecoded); }
};

struct ApiReply
{
    int status = 200;
    Json body;
    // A reply that is not JSON (a stored file): its bytes, content type and extra headers.
    QByteArray raw;
    QByteArray contentType;
    QList<QPair<QByteArray, QByteArray>> headers;

    bool isRaw() const { return !contentType.isEmpty(); }
};

// A failure answered with the envelope's failure form.
struct ApiError
{
    int status;
    QString message;
    Json errors = Json();
};

// {"success": true, "message": message (when not empty), "data": data (when not null)}.
ApiReply ok(Json data, const QString &message = {}, int status = 200);
ApiReply failure(const ApiError &e);

// Seconds since 1970.
qint64 now();

// Collects field errors, the first per field; check() throws them as one 422 failure whose
// message is the first error.
class Validator
{
public:
    void add(const char *field, const QString &message) { add(QString::fromUtf8(field), message); }
    void add(const QString &field, const QString &message);
    bool has(const char *field) const { return has(QString::fromUtf8(field)); }
    bool has(const QString &field) const;
    bool ok() const { return m_first.isEmpty(); }
    void check() const;

private:
    Json m_errors = Json::object();
    QString m_first;
};

// Refuses the request for one field.
[[noreturn]] void refuseField(const char *field, const QString &message);

// The request's JSON object body ({} when empty); 400 when it is not JSON or not an object.
Json jsonBody(const ApiRequest &request);

enum class Text { Trimmed, AsSent };

// Trims text (unless it is taken as sent) and records "required" when nothing is left and
// "too long" past maxLength.
QString checkedText(QString text, const char *key, const QString &label, Validator &v, Text mode, qsizetype maxLength);

// The text under key. A missing, null or (trimmed) empty value records "required"; any other
// kind of value records "must be text".
QString textField(const Json &body, const char *key, const QString &label, Validator &v, Text mode = Text::Trimmed,
                  qsizetype maxLength = 255);

// A text field of a multipart form, decoded as UTF-8 (invalid bytes are refused).
QString formText(const FormResult &form, const char *key, const QString &label, Validator &v, Text mode = Text::Trimmed,
                 qsizetype maxLength = 255);

// A positive whole number written in decimal digits only.
std::optional<qint64> pathId(const QString &segment);

// The number under key: a JSON number or a text holding one; fallback for anything else and for
// a value that is not finite.
double numberAt(const Json &record, std::string_view key, double fallback = 0.0);
// An amount as the replies write it: to two decimals, a whole amount as an integer.
Json amountFigure(double value);

// The image kind of a file by its first bytes: "image/jpeg", "image/png", "image/webp", or ""
// when it is none of them.
QByteArray imageKind(const QByteArray &data);

} // namespace qb::sample
