#pragma once
// How the student profile draws a published ID card that the backend keeps only as its design
// (render_payload): the card is rendered on this computer into the downloads folder. The
// installed renderer is a stand-in until the ID-card designer provides the real one; it fails
// with "ID card rendering is not available in this version".

#include "core/json.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <memory>
#include <optional>

namespace qb {

class IdCardRenderer
{
public:
    virtual ~IdCardRenderer() = default;

    // Renders the card of document in format ("jpg" or "pdf") and returns the written file's
    // path; none when the document holds no design (no render_payload map, or an empty one).
    virtual QCoro::Task<std::optional<QString>> renderPublishedIdCard(Json document, QString format) = 0;

    // The renderer in use; install(nullptr) puts the stand-in back.
    static std::shared_ptr<IdCardRenderer> current();
    static void install(std::shared_ptr<IdCardRenderer> renderer);

    // Whether document carries a design to draw.
    static bool hasDesign(const Json &document);
};

} // namespace qb
