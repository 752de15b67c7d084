#pragma once
// What the module workspace's item actions send: the item's address under a configured
// collection path and the bodies of review and reply.

#include "core/json.h"

#include <QString>

#include <optional>

namespace qb::featureRequests {

// "<collection path>/<id>", the id as one percent-encoded segment so no id can change the path.
QString itemPath(const QString &collectionPath, const QString &id);

// status "approved" or "rejected", the matching review note, and the gate-pass code when one
// is given (only a gate-pass approval gives one).
Json reviewBody(const QString &status, const std::optional<QString> &verificationCode = std::nullopt);

// admin_reply: the text, trimmed.
Json replyBody(const QString &text);

// The code dialog takes the field's text when, trimmed, it is exactly six characters long.
std::optional<QString> acceptedGatepassCode(const QString &fieldText);

// "Request approved", "Request rejected".
QString reviewMessage(const QString &status);
// "Delete <n> <title>?"
QString bulkDeleteTitle(int count, const QString &title);

} // namespace qb::featureRequests
