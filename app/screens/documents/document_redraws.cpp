#include "screens/documents/document_redraws.h"

#include <stdexcept>

namespace qb {

namespace {

QCoro::Task<std::optional<QString>> unavailableIdCard(Json document, QString format)
{
    Q_UNUSED(format);
    if (!hasRenderPayload(document))
        co_return std::nullopt;
    throw std::runtime_error("ID card drawing is not available in this version");
}

} // namespace

DocumentRenderer studentIdCardRedraw()
{
    return unavailableIdCard;
}

void installDocumentRedraws()
{
}

} // namespace qb
