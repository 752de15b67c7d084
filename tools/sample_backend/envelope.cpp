/*
 * Builds the JSON replies and reads request input, turning bad input into thrown ApiErrors.
 * Malformed JSON bodies throw 400 at once, while the field readers record their complaints in a
 * Validator and still return a value. A caller therefore reads its fields first, calls check()
 * once, and uses the values only after that. failure() turns the thrown error into the reply.
 */
#include "envelope.h"

#include "clock.h"
#include "multipart.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringDecoder>

#include <cmath>

namespace qb::sample {

ApiReply ok(Json data, const QString &message, int status)
{
    Json body = {{"success", true}};
    if (!message.isEmpty())
        body["message"] = ss(message);
    if (!data.is_null())
        body["data"] = std::move(data);
    return ApiReply{status, std::move(body)};
}

ApiReply failure(const ApiError &e)
{
    Json body = {{"success", false}, {"message", ss(e.message)}};
    if (!e.errors.is_null())
        body["errors"] = e.errors;
    return ApiReply{e.status, std::move(body)};
}

qint64 now()
{
    return Clock::secsSinceEpoch();
}

void Validator::add(const QString &field, const QString &message)
{
    // The first message per field wins, so a later, more general check cannot replace it. m_first
    // also marks that there are errors at all: ok() and check() read an empty one as success, so
    // messages must not be empty.
    if (has(field))
        return;
    if (m_first.isEmpty())
        m_first = message;
    m_errors[ss(field)] = Json::array({ss(message)});
}

bool Validator::has(const QString &field) const
{
    return m_errors.contains(ss(field));
}

void Validator::check() const
{
    if (!m_first.isEmpty())
        throw ApiError{422, m_first, m_errors};
}

void refuseField(const char *field, const QString &message)
{
    Validator v;
    v.add(field, message);
    v.check();
    // Not reached, because the error just added makes check() throw.
    Q_UNREACHABLE();
}

Json jsonBody(const ApiRequest &request)
{
    // A blank body counts as {}, so missing fields are reported one by one with 422 instead of a
    // 400 for bad JSON.
    if (request.body.trimmed().isEmpty())
        return Json::object();
    const auto parsed = parseJson(request.body);
    if (!parsed)
        throw ApiError{400, QStringLiteral("The request body is not valid JSON.")};
    if (!parsed->is_object())
        throw ApiError{400, QStringLiteral("The request body must be a JSON object.")};
    return *parsed;
}

QString checkedText(QString text, const char *key, const QString &label, Validator &v, Text mode, qsizetype maxLength)
{
    if (mode == Text::Trimmed)
        text = text.trimmed();
    if (text.isEmpty())
        v.add(key, QStringLiteral("The %1 field is required.").arg(label));
    else if (text.size() > maxLength)
        v.add(key, QStringLiteral("The %1 must not be longer than %2 characters.").arg(label).arg(maxLength));
    return text;
}

QString textField(const Json &body, const char *key, const QString &label, Validator &v, Text mode, qsizetype maxLength)
{
    const Json *value = json::find(body, key);
    if (json::isNone(value)) {
        v.add(key, QStringLiteral("The %1 field is required.").arg(label));
        return {};
    }
    if (!value->is_string()) {
        v.add(key, QStringLiteral("The %1 field must be text.").arg(label));
        return {};
    }
    return checkedText(json::text(value), key, label, v, mode, maxLength);
}

QString formText(const FormResult &form, const char *key, const QString &label, Validator &v, Text mode, qsizetype maxLength)
{
    const FormPart *part = form.find(key);
    if (!part) {
        v.add(key, QStringLiteral("The %1 field is required.").arg(label));
        return {};
    }
    if (part->isFile) {
        v.add(key, QStringLiteral("The %1 field must be text.").arg(label));
        return {};
    }
    // Stateless makes a sequence cut off at the end count as an error. Assigning to a QString runs
    // the decoding, so hasError() has to come after it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(part->data);
    if (decoder.hasError()) {
        v.add(key, QStringLiteral("The %1 field must be UTF-8 text.").arg(label));
        return {};
    }
    return checkedText(text, key, label, v, mode, maxLength);
}

std::optional<qint64> pathId(const QString &segment)
{
    // At most 15 digits keeps the value within qint64, so the conversion cannot overflow.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,15}$"));
    if (!digits.match(segment).hasMatch())
        return std::nullopt;
    return segment.toLongLong();
}

double numberAt(const Json &record, std::string_view key, double fallback)
{
    const std::optional<double> value = json::number(json::find(record, key));
    return value && std::isfinite(*value) ? *value : fallback;
}

Json amountFigure(double value)
{
    // 1234.567 becomes 123457 / 100 = 1234.57, while 250.001 becomes 250 and is written as an
    // integer. The 1e15 bound keeps the cast within qint64.
    const double rounded = std::round(value * 100.0) / 100.0;
    if (rounded == std::floor(rounded) && std::abs(rounded) < 1e15)
        return static_cast<qint64>(rounded);
    return rounded;
}

QByteArray imageKind(const QByteArray &data)
{
    if (data.startsWith("\xFF\xD8\xFF"))
        return "image/jpeg";
    if (data.startsWith("\x89PNG\r\n\x1A\n"))
        return "image/png";
    // RIFF is a container shared with other formats; the kind stands in bytes 8 to 11, after a
    // four-byte size.
    if (data.size() >= 12 && data.startsWith("RIFF") && data.mid(8, 4) == "WEBP")
        return "image/webp";
    return {};
}

} // namespace qb::sample
