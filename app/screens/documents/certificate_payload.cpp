/*
 * Turns a certificate into the JSON object that is stored on publishing, and reads such an object
 * back into a model. Both directions walk certificateFieldKeys(), so a field whose key is not in
 * that list is neither written nor read back. Reading starts from a model and a moment given by
 * the caller and lays the payload over them, while fields, rows and signature are replaced
 * outright. The functions share no state.
 */
#include "screens/documents/certificate_payload.h"

#include "screens/documents/certificate_signature.h"
#include "screens/documents/certificate_studio_rules.h"
#include "screens/documents/id_card_model.h"

namespace qb::documents {

namespace {

std::string s(const QString &text)
{
    return text.toStdString();
}

QString read(const Json &map, std::string_view key)
{
    return idCardField(map, {key});
}

} // namespace

QString payloadIssueDate(const QDateTime &moment)
{
    // QDateTime holds milliseconds, so the microsecond digits (written only when not zero)
    // never appear.
    return moment.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

Json certificateRenderPayload(const CertificateSource &source)
{
    const CertificateModel &model = source.model;
    Json fields = Json::object();
    // Every key is written, also when the model has no entry for it: value() then gives an empty
    // string.
    for (const QString &key : certificateFieldKeys())
        fields[s(key)] = s(model.fields.value(key).trimmed());
    Json marks = Json::array();
    for (const MarkRow &row : model.markRows)
        marks.push_back(Json{{"subject", s(row.subject.trimmed())},
                             {"max", s(row.maxMarks.trimmed())},
                             {"obtained", s(row.obtainedMarks.trimmed())}});
    // Trimming only decides whether the name is blank; a name that is not blank is written with
    // its outer spaces.
    const QString school = source.schoolName.trimmed().isEmpty() ? QStringLiteral("School") : source.schoolName;
    Json payload = Json::object();
    payload["version"] = 1;
    payload["type"] = s(model.kind);
    payload["template"] = s(model.design);
    payload["page_ratio"] = s(model.ratio);
    payload["issue_date"] = s(payloadIssueDate(source.issuedOn));
    payload["school_name"] = s(school);
    payload["school_logo_url"] = s(source.schoolLogoUrl);
    // No picked signature gives JSON null rather than an empty string.
    payload["signature_base64"] = source.signaturePicked.isEmpty() ? Json() : Json(source.signaturePicked.toBase64().toStdString());
    payload["fields"] = std::move(fields);
    payload["marks"] = std::move(marks);
    return payload;
}

std::optional<Json> publishedPayload(const Json &document)
{
    const Json *payload = document.is_object() ? json::find(document, "render_payload") : nullptr;
    if (!payload || !payload->is_object() || payload->empty())
        return std::nullopt;
    // Returns a copy, so the result does not depend on the document staying alive.
    return *payload;
}

PublishedCertificate readCertificatePayload(const Json &payload, const CertificateModel &base, const QDateTime &issuedOn)
{
    PublishedCertificate read_;
    read_.model = base;
    read_.issuedOn = issuedOn;
    CertificateModel &model = read_.model;
    if (const QString kind = read(payload, "type"); !kind.isEmpty())
        model.kind = kind;
    if (const QString design = read(payload, "template"); !design.isEmpty())
        model.design = design;
    if (const QString ratio = read(payload, "page_ratio"); !ratio.isEmpty())
        model.ratio = ratio;
    if (const QString date = read(payload, "issue_date"); !date.isEmpty()) {
        QDateTime parsed = QDateTime::fromString(date, Qt::ISODateWithMs);
        if (!parsed.isValid())
            parsed = QDateTime::fromString(date, Qt::ISODate);
        if (parsed.isValid())
            read_.issuedOn = parsed;
    }
    // Set after the date is parsed, so the model's day and the moment agree even if base carried
    // another day.
    model.issuedOn = read_.issuedOn.date();

    const Json *fields = json::find(payload, "fields");
    // Drops the field values that came with base; the loop then inserts every key, so a missing
    // one reads as empty.
    model.fields.clear();
    for (const QString &key : certificateFieldKeys()) {
        const Json *value = fields && fields->is_object() ? json::find(*fields, s(key)) : nullptr;
        model.fields.insert(key, json::text(value).trimmed());
    }

    std::vector<Json> rows;
    if (const Json *marks = json::find(payload, "marks"); marks && marks->is_array()) {
        for (const Json &row : *marks) {
            // Entries that are not objects are skipped: an object, a number and an object give two
            // rows.
            if (row.is_object())
                rows.push_back(row);
        }
    }
    model.markRows = markRowsFromMaps(rows);

    // Only a signature the payload carries is drawn: an unsigned certificate stays unsigned.
    model.signature = QImage();
    if (const QString text = read(payload, "signature_base64"); !text.isEmpty()) {
        // Text that does not decode, or decodes to nothing, leaves signaturePicked unset. The
        // bytes stay raw here; turning them into model.signature is left to the caller.
        if (std::optional<QByteArray> bytes = decodeBase64Strictly(text); bytes && !bytes->isEmpty())
            read_.signaturePicked = std::move(*bytes);
    }
    read_.schoolName = read(payload, "school_name");
    read_.schoolLogoUrl = read(payload, "school_logo_url");
    return read_;
}

} // namespace qb::documents
