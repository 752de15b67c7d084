/*
 * Settles one pending record: the caller's role, the record's existence, the sent status and the
 * stored status are checked in that order, and every check comes before the first write. The
 * verdict, note, reviewer and time then go straight into the stored record, which is also what the
 * reply returns. The stored status is no longer pending afterwards, so a second review of the
 * record is refused.
 */
#include "review.h"

#include "store.h"

namespace qb::sample::review {

namespace json = qb::json;

ApiReply reviewRecord(Call &call, Collection &collection, const QString &noun,
                      std::initializer_list<const char *> reviewers, const Check &check)
{
    const qint64 school = call.schoolId();
    if (!call.hasRole(reviewers))
        throw ApiError{403, QStringLiteral("This action is unauthorized.")};
    const qint64 id = call.idParam(0, noun);
    Json *record = collection.find(id, school);
    if (!record)
        throw ApiError{404, QStringLiteral("%1 not found.").arg(noun)};
    const Json sent = call.jsonBody();
    const QString status = json::text(json::find(sent, "status")).trimmed().toLower();
    if (status != QLatin1String("approved") && status != QLatin1String("rejected"))
        refuseField("status", QStringLiteral("The status must be approved or rejected."));
    if (json::text(json::find(*record, "status")).toLower() != QLatin1String("pending"))
        throw ApiError{422, QStringLiteral("This %1 has already been reviewed.").arg(noun.toLower())};
    if (check)
        check(call, *record, sent, status);
    // A note longer than 500 characters is cut, not refused, and a blank one is stored as null.
    QString note = json::text(json::find(sent, "review_note")).trimmed().left(500);
    (*record)["status"] = ss(status);
    (*record)["review_note"] = note.isEmpty() ? Json() : Json(ss(note));
    (*record)["reviewed_by"] = call.userId();
    (*record)["reviewer_name"] = ss(call.account().name);
    (*record)["reviewed_at"] = ss(collection.stamp());
    collection.touch(*record);
    return ok(*record, QStringLiteral("%1 %2").arg(noun, status));
}

} // namespace qb::sample::review
