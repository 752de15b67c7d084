// Gate passes: a parent's request to pick a child up early ("/gatepasses"). Each pass carries a
// six-digit code that only the parent who asked for it is shown; the reception approves a
// pending pass with PUT "/gatepasses/{id}" only when the parent's code comes with it
// ("verification_code"), and rejects one without a code. A parent sees the passes of their own
// children; the school's staff see every pass. Every pass is shown with the school's name and
// logo ("school_name", "school_logo_url"), which the printed pass carries.
//
//   gatepasses.json  [{"student_id", "student_name", "parent_name", "pickup_person",
//                      "pickup_person_phone", "relation", "class_name", "section", "head_teacher",
//                      "reason", "status", "verification_code"}, ...]

#include "review.h"
#include "store.h"

namespace {

using namespace qb::sample;
using qb::Json;
namespace json = qb::json;

bool ownStudent(Call &call, const Json &record)
{
    const auto student = json::wholeNumber(json::find(record, "student_id"));
    return student && call.linkedStudentIds().contains(*student);
}

// The code of an approval must be the pass's own.
void checkCode(Call &, const Json &record, const Json &sent, const QString &status)
{
    if (status != QLatin1String("approved"))
        return;
    const QString given = json::text(json::find(sent, "verification_code")).trimmed();
    const QString expected = json::text(json::find(record, "verification_code")).trimmed();
    if (given.isEmpty())
        refuseField("verification_code", QStringLiteral("The parent's gatepass code is required to approve."));
    if (expected.isEmpty() || given != expected)
        refuseField("verification_code", QStringLiteral("Invalid gatepass code. Ask the parent for the six-digit code."));
}

} // namespace

QB_SAMPLE_MODULE(gatepasses)
{
    Collection &passes = m.collection(QStringLiteral("gatepasses"));
    m.mount(Resource(QStringLiteral("/gatepasses"), passes)
                .named(QStringLiteral("Gatepass"))
                .readOnly()
                .visibleWhen([](Call &call, const Json &record) {
                    return call.role() != QLatin1String("parent") || ownStudent(call, record);
                })
                .presentedAs([](Call &call, const Json &record) {
                    // Only the parent sees the code; the gate asks them for it.
                    Json shown = record;
                    if (call.role() != QLatin1String("parent"))
                        shown.erase("verification_code");
                    // The printed pass carries the school's name and logo.
                    const auto schoolId = json::wholeNumber(json::find(record, "school_id"));
                    if (const Json *school = schoolId ? call.services.store.school(*schoolId) : nullptr) {
                        const Json *name = json::find(*school, "name");
                        const Json *logo = json::find(*school, "logo_url");
                        shown["school_name"] = name ? *name : Json();
                        shown["school_logo_url"] = logo ? *logo : Json();
                    }
                    return shown;
                }));
    m.route("PUT", QStringLiteral("/gatepasses/{}"), [&passes](Call &call) {
        ApiReply reply = review::reviewRecord(call, passes, QStringLiteral("Gatepass"),
                                              {"admin", "receptionist", "office_executive", "super_admin"}, &checkCode);
        if (reply.body.contains("data") && reply.body["data"].is_object())
            reply.body["data"].erase("verification_code");
        return reply;
    });
}
