#pragma once
// The certificate's render payload, version 1: everything needed to draw a published
// certificate again. The studio writes it when it publishes; any reader (the staff list, a
// parent's list) reads it back into a model of its own.

#include "core/json.h"
#include "screens/documents/certificate_model.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace qb::documents {

// What the studio publishes: the model's kind, design, ratio, fields and rows, the issue
// moment, the picked signature (none: null) and the school of the signed-in user.
struct CertificateSource
{
    CertificateModel model;
    QDateTime issuedOn;
    QByteArray signaturePicked;
    QString schoolName;    // "School" when blank
    QString schoolLogoUrl; // as the user record holds it
};

// The payload object, keys in their fixed order.
Json certificateRenderPayload(const CertificateSource &source);
// "2025-03-31T10:15:00.000": local time, milliseconds always, no zone.
QString payloadIssueDate(const QDateTime &moment);

// A payload read back. Kind, design and ratio keep the given defaults when the payload has none;
// the issue moment keeps its default when it does not read; the sixteen fields and the rows come
// from the payload alone (missing: empty fields, one blank row).
struct PublishedCertificate
{
    CertificateModel model;
    QDateTime issuedOn;
    std::optional<QByteArray> signaturePicked; // none: drawn without a signature
    QString schoolName;                        // as the payload gives it, maybe empty
    QString schoolLogoUrl;
};

// The document's "render_payload" as an object; none when it is missing, not an object or empty.
std::optional<Json> publishedPayload(const Json &document);
// Reads payload over the defaults in base (kind, design, ratio, issue moment).
PublishedCertificate readCertificatePayload(const Json &payload, const CertificateModel &base, const QDateTime &issuedOn);

} // namespace qb::documents
