#pragma once
// Drawing a published document again from its render payload. A renderer is given the document
// map and the format word ("jpg" for a JPEG file, any other word for a PDF) and returns the
// written file, or none when the document carries no usable payload; a failure of the drawing or
// the writing is thrown.
//
// The certificate re-draw lives with the certificate screens; screens of other areas (the student
// profile sheet) reach it here. The application installs it at start; until then (and after
// installCertificateRedraw(nullptr)) a stand-in answers none for a document without a payload and
// fails for one with a payload.

#include "core/json.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <functional>
#include <optional>

namespace qb {

using DocumentRenderer = std::function<QCoro::Task<std::optional<QString>>(Json document, QString format)>;

// Whether document holds a render payload that is a non-empty object.
bool hasRenderPayload(const Json &document);

DocumentRenderer certificateRedraw();
void installCertificateRedraw(DocumentRenderer renderer);

} // namespace qb
