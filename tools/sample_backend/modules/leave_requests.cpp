// Leave requests: the students' ("/leave-requests") and the teachers' ("/leave-requests/staff").
// A parent sees the requests of their own children and a teacher their own leave; the school's
// staff see every request. Pending requests are reviewed with PUT "<path>/{id}" (status
// "approved" or "rejected"): students' by the class teachers and the office, teachers' by the
// admin and the reception.
//
//   leave_requests.json        [{"student_id", "student_name", "class_name", "section",
//                                "from_date", "to_date", "reason", "status"}, ...]
//   staff_leave_requests.json  [{"teacher_id", "teacher_name", "from_date", "to_date", "reason",
//                                "status"}, ...]

#include "review.h"

namespace {

using namespace qb::sample;
using qb::Json;
namespace json = qb::json;

bool ownStudent(Call &call, const Json &record)
{
    const auto student = json::wholeNumber(json::find(record, "student_id"));
    return student && call.linkedStudentIds().contains(*student);
}

} // namespace

QB_SAMPLE_MODULE(leave_requests)
{
    Collection &students = m.collection(QStringLiteral("leave_requests"));
    m.mount(Resource(QStringLiteral("/leave-requests"), students)
                .named(QStringLiteral("Leave request"))
                .readOnly()
                .visibleWhen([](Call &call, const Json &record) {
                    return call.role() != QLatin1String("parent") || ownStudent(call, record);
                }));
    m.route("PUT", QStringLiteral("/leave-requests/{}"), [&students](Call &call) {
        return review::reviewRecord(call, students, QStringLiteral("Leave request"),
                                    {"teacher", "admin", "receptionist", "super_admin"});
    });

    Collection &staff = m.collection(QStringLiteral("staff_leave_requests"));
    m.mount(Resource(QStringLiteral("/leave-requests/staff"), staff)
                .named(QStringLiteral("Leave request"))
                .readOnly()
                .visibleWhen([](Call &call, const Json &record) {
                    if (call.role() == QLatin1String("parent"))
                        return false;
                    if (call.role() == QLatin1String("teacher"))
                        return json::wholeNumber(json::find(record, "teacher_id")) == call.userId();
                    return true;
                }));
    m.route("PUT", QStringLiteral("/leave-requests/staff/{}"), [&staff](Call &call) {
        return review::reviewRecord(call, staff, QStringLiteral("Leave request"), {"admin", "receptionist", "super_admin"});
    });
}
