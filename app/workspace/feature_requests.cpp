/*
 * Builds the paths, JSON bodies and short texts for actions on a register's items, as functions
 * without state that send nothing themselves.
 */
#include "workspace/feature_requests.h"

#include "services/school_api_paths.h"

namespace qb::featureRequests {

QString itemPath(const QString &collectionPath, const QString &id)
{
    return collectionPath + QLatin1Char('/') + api::seg(id);
}

Json reviewBody(const QString &status, const std::optional<QString> &verificationCode)
{
    Json body = Json::object();
    body["status"] = ss(status);
    // Any status other than "approved" gets the rejection note.
    body["review_note"] = status == QLatin1String("approved") ? "Approved from mobile app" : "Rejected from mobile app";
    // Without a code the key is left out of the body, not sent as null.
    if (verificationCode)
        body["verification_code"] = ss(*verificationCode);
    return body;
}

Json replyBody(const QString &text)
{
    Json body = Json::object();
    body["admin_reply"] = ss(text.trimmed());
    return body;
}

std::optional<QString> acceptedGatepassCode(const QString &fieldText)
{
    // Length is tested after trimming: " 123456 " passes as "123456", while "123 456" has seven
    // characters and gives nullopt.
    const QString code = fieldText.trimmed();
    if (code.size() != 6)
        return std::nullopt;
    return code;
}

QString reviewMessage(const QString &status)
{
    return QStringLiteral("Request ") + status;
}

QString bulkDeleteTitle(int count, const QString &title)
{
    return QStringLiteral("Delete %1 %2?").arg(count).arg(title);
}

} // namespace qb::featureRequests
