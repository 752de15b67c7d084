// Gate passes: a parent's request to pick a child up early ("/gatepasses"). A new pass (POST, by a
// parent or the school's staff) starts pending with a fresh six-digit code that only the parent
// who asked for it is shown; the reception approves a
// pending pass with PUT "/gatepasses/{id}" only when the parent's code comes with it
// ("verification_code"), and rejects one without a code. A parent sees the passes of their own
// children; the school's staff see every pass. Every pass is shown with the school's name and
// logo ("school_name", "school_logo_url"), which the printed pass carries.
//
//   gatepasses.json  [{"student_id", "student_name", "parent_name", "pickup_person",
//                      "pickup_person_phone", "relation", "class_name", "section", "head_teacher",
//                      "reason", "status", "verification_code"}, ...]

#include "clock.h"
#include "review.h"
#include "store.h"

#include <QDateTime>
#include <QRandomGenerator>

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

// A new pass: pending, with its own code, its requester and, for a parent's child, the child's
// name and class.
void newPass(Call &call, Json &record, const Json &, Validator &v, bool creating)
{
    if (!creating)
        return;
    textField(record, "pickup_person", QStringLiteral("pickup person"), v);
    textField(record, "reason", QStringLiteral("reason"), v);
    const auto student = json::wholeNumber(json::find(record, "student_id"));
    if (!student)
        v.add(QStringLiteral("student_id"), QStringLiteral("The student field is required."));
    if (call.role() == QLatin1String("parent")) {
        if (student && !call.linkedStudentIds().contains(*student))
            v.add(QStringLiteral("student_id"), QStringLiteral("You can request a gatepass only for your own child."));
        record["parent_name"] = qb::ss(call.account().name);
        for (const Json &child : call.linkedStudents()) {
            if (json::wholeNumber(json::find(child, "id")) == student) {
                record["student_name"] = child.value("name", Json(""));
                record["class_name"] = child.value("class_name", Json(""));
                record["section"] = child.value("section", Json(""));
            }
        }
    }
    record["status"] = "pending";
    record["requested_at"] = qb::ss(Clock::now().toString(Qt::ISODate));
    record["verification_code"] = qb::ss(QString::number(QRandomGenerator::system()->bounded(100000, 1000000)));
}

} // namespace

QB_SAMPLE_MODULE(gatepasses)
{
    Collection &passes = m.collection(QStringLiteral("gatepasses"));
    m.mount(Resource(QStringLiteral("/gatepasses"), passes)
                .named(QStringLiteral("Gatepass"))
                .readOnly()
                .creatable({"parent", "admin", "receptionist", "office_executive", "teacher", "super_admin"}, &newPass)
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
