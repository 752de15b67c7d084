#pragma once
// Drawing a published certificate again from its render payload, into a file of the downloads
// folder. It needs no open studio: the payload is read into a model of its own, so parents
// can use it too and two re-draws never meet.

#include "core/json.h"
#include "screens/documents/certificate_payload.h"
#include "services/session_records.h"

#include <qcoro/qcorotask.h>

#include <QImage>
#include <QString>

#include <optional>

namespace qb::documents {

// The page ratio of a re-drawn file (1684 x 1190 or 1190 x 1684 pixels).
inline constexpr qreal kRedrawRatio = 2.0;

// The model a published document draws: its payload over the defaults, the signature cleaned,
// the school from the payload, else signedIn's, else "School". None when the document carries
// no payload. The logo is left for the caller (logoUrl() tells where it is).
struct RedrawnCertificate
{
    CertificateModel model;
    QString logoUrl; // made absolute; empty: the placeholder
};
std::optional<RedrawnCertificate> redrawnCertificate(const Json &document, const std::optional<AppUser> &signedIn);

// Writes the document as "jpg" (JPEG, quality 95) or any other word (one PDF page of the
// page's own size, 842 x 595 or 595 x 842 points), named after its "title" and the stamp, and
// gives the full path; none when the document has no usable payload. The logo is fetched with
// the request deadline (the placeholder when it fails). Throws CertificateFileError (or the
// PDF engine's PdfError) when the file cannot be made or written.
QCoro::Task<std::optional<QString>> renderPublishedCertificate(Json document, QString format,
                                                               std::optional<AppUser> signedIn = std::nullopt);

} // namespace qb::documents
