// Results: exam results and class-test results as the results screens read them.
//
//   GET "/exam-results/teacher"   staff (teacher, admin, receptionist, super admin): the school's
//                                 exam results, optionally "?class_id="
//   GET "/exam-results/parent"    the exam results of the caller's linked students (none for an
//                                 account without children), optionally "?class_id="
//   GET "/class-test-results"     staff: every class-test row of the school; anyone else: their
//                                 linked students' rows; optionally "?class_id="
//
// Newest first. The class lists come from the homework ("/admin/classes") and attendance
// ("/meta/classes") modules. Result files are seeded under data/files/results/.
//
//   exam_results.json        [{"title", "subject", "class_id", "class_name", "student_id",
//                              "student_name", "published_at", "results": [{"subject", "marks",
//                              "total_marks"}], "file_url", "file_name"}, ...]
//   class_test_results.json  [{"student_id", "class_id", "subject", "marks_obtained", "max_marks",
//                              "test_date", "student_name" or "name", "class_name" or
//                              "class_names"}, ...]

#include "collection.h"
#include "module.h"

#include <algorithm>

namespace {

using namespace qb::sample;
using qb::Json;
namespace json = qb::json;

bool isStaff(const Call &call)
{
    return call.hasRole({"teacher", "admin", "receptionist", "super_admin"});
}

// The "class_id" of the query: none when absent, 422 when it is not a whole number.
std::optional<qint64> classFilter(const Call &call)
{
    const QString text = call.query(QStringLiteral("class_id")).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    if (!ok)
        throw ApiError{422, QStringLiteral("The class id must be a whole number.")};
    return id;
}

// The school's records that the caller may read, filtered by class, newest first by the
// record's date key.
Json listFor(Call &call, Collection &collection, bool staff, const char *dateKey)
{
    const qint64 school = call.schoolId();
    const auto wanted = classFilter(call);
    const QList<qint64> children = staff ? QList<qint64>{} : call.linkedStudentIds();
    std::vector<const Json *> rows;
    for (const Json *row : collection.records(school)) {
        if (wanted && json::wholeNumber(json::find(*row, "class_id")) != wanted)
            continue;
        if (!staff) {
            const auto student = json::wholeNumber(json::find(*row, "student_id"));
            if (!student || !children.contains(*student))
                continue;
        }
        rows.push_back(row);
    }
    std::stable_sort(rows.begin(), rows.end(), [dateKey](const Json *a, const Json *b) {
        return json::text(json::find(*a, dateKey)) > json::text(json::find(*b, dateKey));
    });
    Json out = Json::array();
    for (const Json *row : rows)
        out.push_back(*row);
    return out;
}

} // namespace

QB_SAMPLE_MODULE(results)
{
    Collection &exams = m.collection(QStringLiteral("exam_results"));
    Collection &tests = m.collection(QStringLiteral("class_test_results"));

    m.route("GET", QStringLiteral("/exam-results/teacher"), [&exams](Call &call) {
        if (!isStaff(call))
            throw ApiError{403, QStringLiteral("Only staff can view class results.")};
        return ok(listFor(call, exams, true, "published_at"));
    });
    m.route("GET", QStringLiteral("/exam-results/parent"), [&exams](Call &call) {
        return ok(listFor(call, exams, false, "published_at"));
    });
    m.route("GET", QStringLiteral("/class-test-results"), [&tests](Call &call) {
        return ok(listFor(call, tests, isStaff(call), "test_date"));
    });
}
