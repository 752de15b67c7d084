// Leave requests: the students' ("/leave-requests") and the teachers' ("/leave-requests/staff").
// A parent asks leave for a child and a teacher for themself (POST); a new request is pending.
// A parent sees the requests of their own children and a teacher their own leave; the class
// teachers and the office (admin, reception, office executive) see every student's request, the
// admin and the reception every teacher's; other accounts are refused. New requests are stamped
// "yyyy-MM-dd HH:mm:ss" as the seeded ones. Pending requests are reviewed with PUT
// "<path>/{id}" (status "approved" or "rejected"): students' by the class teachers and the
// office, teachers' by the admin and the reception.
//
//   leave_requests.json        [{"student_id", "student_name", "class_name", "section",
//                                "from_date", "to_date", "reason", "status"}, ...]
//   staff_leave_requests.json  [{"teacher_id", "teacher_name", "from_date", "to_date", "reason",
//                                "status"}, ...]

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

void checkPeriod(Json &record, Validator &v)
{
    textField(record, "from_date", QStringLiteral("from date"), v);
    textField(record, "to_date", QStringLiteral("to date"), v);
    textField(record, "reason", QStringLiteral("reason"), v);
    record["status"] = "pending";
}

// A parent's request: for one of their own children (the active one when the app sends its id).
void newStudentLeave(Call &call, Json &record, const Json &, Validator &v, bool creating)
{
    if (!creating)
        return;
    checkPeriod(record, v);
    const auto student = json::wholeNumber(json::find(record, "student_id"));
    if (!student || !call.linkedStudentIds().contains(*student)) {
        v.add("student_id", QStringLiteral("Choose one of your own children."));
        return;
    }
    record["student_id"] = *student;
    for (const Json &child : call.linkedStudents()) {
        if (json::wholeNumber(json::find(child, "id")) == student) {
            record["student_name"] = child.value("name", Json(""));
            record["class_name"] = child.value("class_name", Json(""));
            record["section"] = child.value("section", Json(""));
        }
    }
}

void newTeacherLeave(Call &call, Json &record, const Json &, Validator &v, bool creating)
{
    if (!creating)
        return;
    checkPeriod(record, v);
    record["teacher_id"] = call.userId();
    record["teacher_name"] = qb::ss(call.account().name);
}

} // namespace

QB_SAMPLE_MODULE(leave_requests)
{
    Collection &students = m.collection(QStringLiteral("leave_requests"));
    students.setStampForm(StampForm::LocalSpace);
    m.mount(Resource(QStringLiteral("/leave-requests"), students)
                .named(QStringLiteral("Leave request"))
                .readOnly()
                .creatable({"parent"}, &newStudentLeave)
                .readableBy({"teacher", "admin", "receptionist", "office_executive", "super_admin"})
                .visibleWhen([](Call &call, const Json &record) {
                    return call.role() != QLatin1String("parent") || ownStudent(call, record);
                }));
    m.route("PUT", QStringLiteral("/leave-requests/{}"), [&students](Call &call) {
        return review::reviewRecord(call, students, QStringLiteral("Leave request"),
                                    {"teacher", "admin", "receptionist", "super_admin"});
    });

    Collection &staff = m.collection(QStringLiteral("staff_leave_requests"));
    staff.setStampForm(StampForm::LocalSpace);
    m.mount(Resource(QStringLiteral("/leave-requests/staff"), staff)
                .named(QStringLiteral("Leave request"))
                .readOnly()
                .creatable({"teacher"}, &newTeacherLeave)
                .readableBy({"admin", "receptionist", "super_admin"})
                .visibleWhen([](Call &call, const Json &record) {
                    if (call.role() == QLatin1String("teacher"))
                        return json::wholeNumber(json::find(record, "teacher_id")) == call.userId();
                    return true;
                }));
    m.route("PUT", QStringLiteral("/leave-requests/staff/{}"), [&staff](Call &call) {
        return review::reviewRecord(call, staff, QStringLiteral("Leave request"), {"admin", "receptionist", "super_admin"});
    });
}
