#include "widgets/document_renderer.h"

#include <stdexcept>

namespace qb {

namespace {

QCoro::Task<std::optional<QString>> unavailableCertificate(Json document, QString format)
{
    Q_UNUSED(format);
    if (!hasRenderPayload(document))
        co_return std::nullopt;
    throw std::runtime_error("Certificate drawing is not available in this version");
}

DocumentRenderer &certificateSlot()
{
    static DocumentRenderer renderer = unavailableCertificate;
    return renderer;
}

} // namespace

bool hasRenderPayload(const Json &document)
{
    const Json *payload = json::find(document, "render_payload");
    return payload && payload->is_object() && !payload->empty();
}

DocumentRenderer certificateRedraw()
{
    return certificateSlot();
}

void installCertificateRedraw(DocumentRenderer renderer)
{
    certificateSlot() = renderer ? std::move(renderer) : DocumentRenderer(unavailableCertificate);
}

} // namespace qb
