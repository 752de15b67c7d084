// Gate passes: a parent's request to pick a child up early ("/gatepasses"). A new pass (POST, by a
// parent or the school's staff) starts pending with a fresh six-digit code that only the parent
// who asked for it is shown; the reception approves a pending pass with PUT "/gatepasses/{id}"
// only when the parent's code comes with it ("verification_code"), and rejects one without a
// code. A parent sees the passes of their own children; the staff who make passes and the
// security guard at the gate see every pass, other accounts none. Every pass is shown with the
// school's name and logo ("school_name", "school_logo_url"), which the printed pass carries.
//
//   gatepasses.json  [{"student_id", "student_name", "parent_name", "pickup_person",
//                      "pickup_person_phone", "relation", "class_name", "section", "head_teacher",
//                      "reason", "status", "verification_code", "requested_by"?, "created_at"
//                      ("yyyy-MM-dd HH:mm:ss")}, ...]

#include "review.h"
#include "store.h"

#include <QRandomGenerator>

#include <memory>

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

// Where a new pass's names come from: the roster, the classes and the accounts.
struct Roster
{
    Collection &students;
    Collection &classes;
    Collection &accounts;

    QString nameOf(qint64 accountId, qint64 school)
    {
        const Json *account = accountId ? accounts.find(accountId, school) : nullptr;
        return account ? json::text(json::find(*account, "name")).trimmed() : QString();
    }

    // The child's name, class and section, the parent's name and the class teacher's, as the
    // seeded passes carry them.
    void describe(Json &record, qint64 studentId, qint64 school)
    {
        const Json *student = students.find(studentId, school);
        if (!student)
            return;
        record["student_name"] = student->value("name", Json(""));
        record["class_name"] = student->value("class_name", Json(""));
        record["section"] = student->value("section", Json(""));
        QString parent = nameOf(json::wholeNumber(json::find(*student, "parent_user_id")).value_or(0), school);
        for (const char *key : {"mother_name", "father_name"}) // as the seeded passes of families without an account
            if (parent.isEmpty())
                parent = json::text(json::find(*student, key)).trimmed();
        record["parent_name"] = qb::ss(parent);
        const Json *klass = classes.find(json::wholeNumber(json::find(*student, "class_id")).value_or(0), school);
        record["head_teacher"] =
            qb::ss(klass ? nameOf(json::wholeNumber(json::find(*klass, "teacher_user_id")).value_or(0), school) : QString());
    }
};

// A new pass: pending, with its own code and its requester, and named as the seeded passes are
// (the child, the class, the parent, the class teacher).
void newPass(Roster &roster, Call &call, Json &record, Validator &v, bool creating)
{
    if (!creating)
        return;
    textField(record, "pickup_person", QStringLiteral("pickup person"), v);
    textField(record, "reason", QStringLiteral("reason"), v);
    const auto student = json::wholeNumber(json::find(record, "student_id"));
    if (!student)
        v.add(QStringLiteral("student_id"), QStringLiteral("The student field is required."));
    else
        roster.describe(record, *student, call.schoolId());
    if (call.role() == QLatin1String("parent")) {
        if (student && !call.linkedStudentIds().contains(*student))
            v.add(QStringLiteral("student_id"), QStringLiteral("You can request a gatepass only for your own child."));
        record["parent_name"] = qb::ss(call.account().name);
    }
    record["status"] = "pending";
    record["verification_code"] = qb::ss(QString::number(QRandomGenerator::system()->bounded(100000, 1000000)));
    record["requested_by"] = call.userId();
}

} // namespace

QB_SAMPLE_MODULE(gatepasses)
{
    Collection &passes = m.collection(QStringLiteral("gatepasses"));
    passes.setStampForm(StampForm::LocalSpace); // "2025-03-14 09:20:00", as the seeded passes
    auto roster = std::make_shared<Roster>(Roster{m.collection(QStringLiteral("class_students")),
                                                  m.collection(QStringLiteral("classes")),
                                                  m.collection(QStringLiteral("staff_accounts"))});
    m.mount(Resource(QStringLiteral("/gatepasses"), passes)
                .named(QStringLiteral("Gatepass"))
                .readOnly()
                .creatable({"parent", "admin", "receptionist", "office_executive", "teacher", "super_admin"},
                           [roster](Call &call, Json &record, const Json &, Validator &v, bool creating) {
                               newPass(*roster, call, record, v, creating);
                           })
                .readableBy({"security_guard"})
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
