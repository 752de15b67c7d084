// The report centre's three reports, answered from seeded figures for the school's classes:
//
//   GET /reports/student-strength   {"classes": [{"class_id", "class_name", "total", "male",
//                                    "female", "other"}], "total"}; ?class_id= one class,
//                                    ?month= "all" or 1 to 12 (enrolment does not change by month)
//   GET /reports/attendance         {"class_id", "class_name", "month", "students": [{"name",
//                                    "present_count", "absent_count", "late_count",
//                                    "percentage"}]}; class_id and month are required; a month
//                                    gives that month's figures, "all" the ten school months'
//   GET /reports/fee-defaulters     [{"student_name", "class_id", "class_name", "phone",
//                                    "pending_amount" or "total_due"}]; ?class_id= that class's
//                                    rows and the rows whose class is not recorded; ?month= the
//                                    rows due by the end of that month
//
// Staff read the reports; parents and students get 403.
//
//   report_class_strength.json   [{"class_id", "male", "female", "other"}, ...]
//   report_attendance.json       [{"class_id", "name", "present_count", "absent_count", "late_count"}, ...]
//   report_fee_defaulters.json   [{"student_name", "class_id", "class_name", "phone", "due_month",
//                                  "pending_amount" | "total_due"}, ...]

#include "clock.h"
#include "collection.h"
#include "module.h"

#include <QDate>
#include <QLocale>

#include <cmath>

namespace {

using namespace qb::sample;
using qb::Json;
namespace json = qb::json;

// School months in a year: "all" sums this many months of the seeded monthly figures.
constexpr int kSchoolMonths = 10;

void requireStaff(Call &call)
{
    if (call.hasRole({"parent", "student"}))
        throw ApiError{403, QStringLiteral("Reports are available to school staff only.")};
}

QString classLabel(const Json &klass)
{
    const QString name = json::textOf(klass, {"name", "class_name"}).trimmed();
    const QString section = json::textOf(klass, {"section"}).trimmed();
    return section.isEmpty() ? name : name + QStringLiteral(" - ") + section;
}

// The class named by ?class_id=: none when absent, empty or "all"; 422 when it is not a class of
// the school.
const Json *chosenClass(Call &call, Collection &classes, bool required)
{
    const QString text = call.query(QStringLiteral("class_id")).trimmed();
    if (text.isEmpty() || text == QLatin1String("all")) {
        if (required)
            throw ApiError{422, QStringLiteral("The class id is required."), Json{{"class_id", {"The class id is required."}}}};
        return nullptr;
    }
    bool numeric = false;
    const qint64 id = text.toLongLong(&numeric);
    const Json *klass = numeric ? classes.find(id, call.schoolId()) : nullptr;
    if (!klass)
        throw ApiError{422, QStringLiteral("The selected class is invalid."), Json{{"class_id", {"The selected class is invalid."}}}};
    return klass;
}

// ?month=: 0 for "all" (or, when not required, absent); 1 to 12 for a month; 422 otherwise.
int chosenMonth(Call &call, bool required)
{
    const QString text = call.query(QStringLiteral("month")).trimmed();
    if (text == QLatin1String("all") || (text.isEmpty() && !required))
        return 0;
    bool numeric = false;
    const int month = text.toInt(&numeric);
    if (!numeric || month < 1 || month > 12)
        throw ApiError{422, QStringLiteral("The month must be \"all\" or 1 to 12."), Json{{"month", {"The month is invalid."}}}};
    return month;
}

qint64 count(const Json &row, std::string_view key)
{
    return json::wholeNumber(json::find(row, key)).value_or(0);
}

} // namespace

QB_SAMPLE_MODULE(reports)
{
    Collection &classes = m.collection(QStringLiteral("classes"));
    Collection &strength = m.collection(QStringLiteral("report_class_strength"));
    Collection &attendance = m.collection(QStringLiteral("report_attendance"));
    Collection &defaulters = m.collection(QStringLiteral("report_fee_defaulters"));

    m.route("GET", QStringLiteral("/reports/student-strength"), [&classes, &strength](Call &call) {
        requireStaff(call);
        const Json *only = chosenClass(call, classes, false);
        chosenMonth(call, false);
        Json rows = Json::array();
        qint64 total = 0;
        for (const Json *figures : strength.records(call.schoolId())) {
            const qint64 classId = count(*figures, "class_id");
            const Json *klass = classes.find(classId, call.schoolId());
            if (!klass || (only && count(*only, "id") != classId))
                continue;
            const qint64 male = count(*figures, "male");
            const qint64 female = count(*figures, "female");
            const qint64 other = count(*figures, "other");
            total += male + female + other;
            rows.push_back(Json{{"class_id", classId}, {"class_name", qb::ss(classLabel(*klass))},
                                {"total", male + female + other}, {"male", male}, {"female", female}, {"other", other}});
        }
        return ok(Json{{"classes", std::move(rows)}, {"total", total}});
    });

    m.route("GET", QStringLiteral("/reports/attendance"), [&classes, &attendance](Call &call) {
        requireStaff(call);
        const Json *klass = chosenClass(call, classes, true);
        const int month = chosenMonth(call, true);
        const qint64 classId = count(*klass, "id");
        const int months = month == 0 ? kSchoolMonths : 1;
        Json students = Json::array();
        for (const Json *row : attendance.records(call.schoolId())) {
            if (count(*row, "class_id") != classId)
                continue;
            const qint64 present = count(*row, "present_count") * months;
            const qint64 absent = count(*row, "absent_count") * months;
            const qint64 late = count(*row, "late_count") * months;
            const qint64 days = present + absent + late;
            const double percentage = days == 0 ? 0.0 : std::round(1000.0 * double(present) / double(days)) / 10.0;
            students.push_back(Json{{"name", (*row)["name"]}, {"present_count", present}, {"absent_count", absent},
                                    {"late_count", late}, {"percentage", percentage}});
        }
        const QString label = month == 0 ? QStringLiteral("Full year %1").arg(Clock::today().year())
                                         : QLocale::c().standaloneMonthName(month) + QLatin1Char(' ')
                                               + QString::number(Clock::today().year());
        return ok(Json{{"class_id", classId}, {"class_name", qb::ss(classLabel(*klass))}, {"month", qb::ss(label)},
                       {"students", std::move(students)}});
    });

    m.route("GET", QStringLiteral("/reports/fee-defaulters"), [&classes, &defaulters](Call &call) {
        requireStaff(call);
        const Json *only = chosenClass(call, classes, false);
        const int month = chosenMonth(call, false);
        Json rows = Json::array();
        for (const Json *row : defaulters.records(call.schoolId())) {
            // A row whose class is not recorded is answered for every class, as a real
            // register's loose rows would be; the app drops it.
            const Json *classId = json::find(*row, "class_id");
            if (only && !json::isNone(classId) && count(*row, "class_id") != count(*only, "id"))
                continue;
            if (month != 0 && count(*row, "due_month") > month)
                continue;
            Json shown = *row;
            shown.erase("school_id");
            shown.erase("created_at");
            shown.erase("updated_at");
            rows.push_back(std::move(shown));
        }
        return ok(std::move(rows));
    });
}
