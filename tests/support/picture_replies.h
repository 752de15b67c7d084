#pragma once
// How a picture fetch (a school logo, a notice's picture) is answered, by the name a test table
// gives it.

#include "images.h"
#include "loopback_backend.h"
#include "services/school_api_service.h"

#include <QColor>
#include <QSize>
#include <QString>

namespace qb::test {

// "404": a JSON refusal; "text": an HTML page; "never": no answer at all, with the backend
// client's request deadline shortened to 300 ms so the wait ends; anything else: a PNG of the
// given size and colour.
inline CannedReply pictureReply(const QString &kind, QSize size, const QColor &color)
{
    if (kind == QLatin1String("404"))
        return CannedReply::json(Json{{"message", "Not found"}}, 404);
    if (kind == QLatin1String("text"))
        return CannedReply::text("<html>logo</html>");
    CannedReply picture = CannedReply::text(pngBytes(size, color), 200, "image/png");
    if (kind == QLatin1String("never")) {
        picture.never = true;
        SchoolApiService::Timeouts shortened;
        shortened.requestMs = 300;
        SchoolApiService::setTimeouts(shortened);
    }
    return picture;
}

} // namespace qb::test
