#pragma once
// Review of a pending request (leave requests, gate passes), shared by their modules: PUT
// "<collection>/{id}" with "status" "approved" or "rejected" and an optional "review_note".

#include "collection.h"
#include "module.h"

#include <QDateTime>

#include <functional>
#include <initializer_list>

namespace qb::sample::review {

// Extra check of an approval or rejection before it is stored (the gate-pass code); may throw
// ApiError or refuse a field.
using Check = std::function<void(Call &, const Json &record, const Json &sent, const QString &status)>;

// Answers the review of one record of collection by the given roles; noun names it in messages.
ApiReply reviewRecord(Call &call, Collection &collection, const QString &noun,
                      std::initializer_list<const char *> reviewers, const Check &check = {});

} // namespace qb::sample::review
