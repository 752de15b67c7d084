// The students the workspace form offers: GET "/meta/students", every pupil of the caller's
// school, or with "?class_id=" those of one class. Parents pick from their own children in the
// app and are refused here.
//
//   class_students.json  [{"id", "name", "class_id", "class_name", "section", "roll_no"}] (shared
//                        with the attendance module)

#include "collection.h"
#include "module.h"

namespace {

using namespace qb::sample;
using qb::Json;
namespace json = qb::json;

} // namespace

QB_SAMPLE_MODULE(form_options)
{
    Collection &students = m.collection(QStringLiteral("class_students"));
    m.route("GET", QStringLiteral("/meta/students"), [&students](Call &call) {
        if (call.role() == QLatin1String("parent"))
            throw ApiError{403, QStringLiteral("This action is unauthorized.")};
        const QString wanted = call.query(QStringLiteral("class_id")).trimmed();
        Json rows = Json::array();
        for (const Json *row : students.records(call.schoolId())) {
            if (!wanted.isEmpty() && json::text(json::find(*row, "class_id")) != wanted)
                continue;
            rows.push_back(*row);
        }
        return ok(std::move(rows));
    });
}
