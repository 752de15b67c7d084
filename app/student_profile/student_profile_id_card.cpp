#include "student_profile/student_profile_id_card.h"

#include <stdexcept>

namespace qb {

namespace {

class UnavailableIdCardRenderer : public IdCardRenderer
{
public:
    QCoro::Task<std::optional<QString>> renderPublishedIdCard(Json document, QString format) override
    {
        Q_UNUSED(format);
        if (!hasDesign(document))
            co_return std::nullopt;
        throw std::runtime_error("ID card rendering is not available in this version");
    }
};

std::shared_ptr<IdCardRenderer> &slot()
{
    static std::shared_ptr<IdCardRenderer> renderer = std::make_shared<UnavailableIdCardRenderer>();
    return renderer;
}

} // namespace

std::shared_ptr<IdCardRenderer> IdCardRenderer::current()
{
    return slot();
}

void IdCardRenderer::install(std::shared_ptr<IdCardRenderer> renderer)
{
    slot() = renderer ? std::move(renderer) : std::make_shared<UnavailableIdCardRenderer>();
}

bool IdCardRenderer::hasDesign(const Json &document)
{
    const Json *payload = json::find(document, "render_payload");
    return payload && payload->is_object() && !payload->empty();
}

} // namespace qb
