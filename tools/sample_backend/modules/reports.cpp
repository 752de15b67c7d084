// The report centre's three reports, counted from the school's records when they are asked for:
// the roster (class_students), the attendance marks (attendance_records) and the fee items.
//
//   GET /reports/student-strength   {"classes": [{"class_id", "class_name", "total", "male",
//                                    "female", "other"}], "total"}: the students of each class
//                                    by gender (a gender not recorded counts as other), and a row
//                                    "No class yet" (class_id null) for the students not placed in
//                                    a class, so the total is every student of the school; ?class_id=
//                                    one class, ?month= "all" or 1 to 12 (enrolment does not
//                                    change by month)
//   GET /reports/attendance         {"class_id", "class_name", "month", "students": [{"name",
//                                    "present_count", "absent_count", "late_count",
//                                    "percentage"}]}: every student of the class with their marks;
//                                    class_id and month are required; a month gives that month's
//                                    marks (the last one of that name up to today), "all" the
//                                    school year's (from April)
//   GET /reports/fee-defaulters     [{"student_name", "class_id", "class_name", "phone",
//                                    "pending_amount", "due_month"}]: each student with fee items
//                                    left unpaid past their due date, what is left of them, and
//                                    the month the oldest fell due; ?class_id= that class's rows and
//                                    the rows of students of no class yet; ?month= the items due
//                                    by the end of that month
//
// The defaulters' dues are a part of the school's pending fees (the analytics count items not yet
// due as well). The strength is counted for the staff; the attendance and the defaulters name
// students, their marks, dues and parents' phones, and are the report centre's alone (the admin
// and the super admin). Other accounts get 403.

#include "clock.h"
#include "collection.h"
#include "figures.h"
#include "module.h"

#include <QDate>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

using namespace qb::sample;
using qb::Json;
namespace json = qb::json;

void requireStaff(Call &call)
{
    if (call.hasRole({"parent", "student"}))
        throw ApiError{403, QStringLiteral("Reports are available to school staff only.")};
}

// The reports that name students: for the accounts whose screens open the report centre.
void requireReportCentre(Call &call)
{
    call.requireRole({"admin", "super_admin"});
}

QString classLabel(const Json &klass)
{
    return sectionLabel(klass, json::find(klass, "name") ? "name" : "class_name");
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

// The days a month of the report covers: month 1 to 12 is the last month of that name up to
// today, 0 the school year up to today (from the last April).
std::pair<QDate, QDate> reportDays(int month)
{
    const QDate today = Clock::today();
    if (month == 0) {
        const int year = today.month() >= 4 ? today.year() : today.year() - 1;
        return {QDate(year, 4, 1), today};
    }
    const QDate first(month <= today.month() ? today.year() : today.year() - 1, month, 1);
    return {first, std::min(first.addMonths(1).addDays(-1), today)};
}

// The students of a class, by roll number.
std::vector<const Json *> studentsOf(Collection &roster, qint64 school, qint64 classId)
{
    std::vector<const Json *> rows;
    for (const Json *student : roster.records(school))
        if (count(*student, "class_id") == classId)
            rows.push_back(student);
    std::stable_sort(rows.begin(), rows.end(), [](const Json *a, const Json *b) { return count(*a, "roll_no") < count(*b, "roll_no"); });
    return rows;
}

// The phone of a student's parent: the parent's account, else the student record's own.
QString parentPhone(Collection &accounts, qint64 school, const Json &student)
{
    if (const Json *parent = accounts.find(count(student, "parent_user_id"), school))
        if (const QString phone = json::text(json::find(*parent, "phone")).trimmed(); !phone.isEmpty())
            return phone;
    return json::text(json::find(student, "parent_phone")).trimmed();
}

} // namespace

QB_SAMPLE_MODULE(reports)
{
    Collection &classes = m.collection(QStringLiteral("classes"));
    Collection &roster = m.collection(QStringLiteral("class_students"));
    Collection &marks = m.collection(QStringLiteral("attendance_records"));
    Collection &items = m.collection(QStringLiteral("fee_items"));
    Collection &accounts = m.collection(QStringLiteral("staff_accounts"));

    m.route("GET", QStringLiteral("/reports/student-strength"), [&classes, &roster](Call &call) {
        requireStaff(call);
        const qint64 school = call.schoolId();
        const Json *only = chosenClass(call, classes, false);
        chosenMonth(call, false);
        struct Strength
        {
            qint64 male = 0, female = 0, other = 0;
            qint64 total() const { return male + female + other; }
            void add(const Json &student)
            {
                const QString gender = json::text(json::find(student, "gender")).trimmed().toLower();
                (gender == QLatin1String("male") ? male : gender == QLatin1String("female") ? female : other) += 1;
            }
            Json row(Json classId, const QString &name) const
            {
                return Json{{"class_id", std::move(classId)}, {"class_name", qb::ss(name)}, {"total", total()},
                            {"male", male}, {"female", female}, {"other", other}};
            }
        };
        std::map<qint64, Strength> byClass;
        Strength unplaced; // no class yet, or one the school no longer has
        for (const Json *student : roster.records(school)) {
            const qint64 classId = count(*student, "class_id");
            if (classId && classes.find(classId, school))
                byClass[classId].add(*student);
            else
                unplaced.add(*student);
        }
        Json rows = Json::array();
        qint64 total = 0;
        for (const Json *klass : classes.records(school)) {
            const qint64 classId = count(*klass, "id");
            if (only && count(*only, "id") != classId)
                continue;
            const Strength &strength = byClass[classId];
            total += strength.total();
            rows.push_back(strength.row(classId, classLabel(*klass)));
        }
        // The whole school counts every student: those not placed in a class yet have a row of
        // their own, so the rows add up to the total.
        if (!only && unplaced.total() > 0) {
            total += unplaced.total();
            rows.push_back(unplaced.row(nullptr, QStringLiteral("No class yet")));
        }
        return ok(Json{{"classes", std::move(rows)}, {"total", total}});
    });

    m.route("GET", QStringLiteral("/reports/attendance"), [&classes, &roster, &marks](Call &call) {
        requireReportCentre(call);
        const qint64 school = call.schoolId();
        const Json *klass = chosenClass(call, classes, true);
        const int month = chosenMonth(call, true);
        const qint64 classId = count(*klass, "id");
        const auto [from, to] = reportDays(month);
        std::map<qint64, AttendanceTally> tallies;
        for (const Json *mark : marks.records(school)) {
            const QDate day = markDay(*mark);
            if (day.isValid() && day >= from && day <= to)
                tallies[count(*mark, "student_id")].add(*mark);
        }
        Json students = Json::array();
        for (const Json *student : studentsOf(roster, school, classId)) {
            const AttendanceTally tally = tallies[count(*student, "id")];
            students.push_back(Json{{"name", student->value("name", Json(""))}, {"present_count", tally.present},
                                    {"absent_count", tally.absent}, {"late_count", tally.late}, {"percentage", tally.percent()}});
        }
        const QString label = month == 0 ? QStringLiteral("Full year %1").arg(from.year())
                                         : QLocale::c().standaloneMonthName(month) + QLatin1Char(' ') + QString::number(from.year());
        return ok(Json{{"class_id", classId}, {"class_name", qb::ss(classLabel(*klass))}, {"month", qb::ss(label)},
                       {"students", std::move(students)}});
    });

    m.route("GET", QStringLiteral("/reports/fee-defaulters"), [&classes, &roster, &items, &accounts](Call &call) {
        requireReportCentre(call);
        const qint64 school = call.schoolId();
        const Json *only = chosenClass(call, classes, false);
        const int month = chosenMonth(call, false);
        // Overdue: due before today, or by the end of the chosen month.
        const QDate today = Clock::today();
        const QDate by = month == 0 ? today.addDays(-1) : std::min(reportDays(month).second, today.addDays(-1));
        struct Due
        {
            double amount = 0;
            QDate oldest;
        };
        std::map<qint64, Due> dues;
        for (const Json *item : items.records(school)) {
            const double left = feeBalance(*item);
            const QDate due = feeDueDate(*item);
            if (left <= 0 || !due.isValid() || due > by)
                continue;
            Due &d = dues[count(*item, "student_id")];
            d.amount += left;
            if (!d.oldest.isValid() || due < d.oldest)
                d.oldest = due;
        }
        Json rows = Json::array();
        for (const Json *student : roster.records(school)) {
            const auto found = dues.find(count(*student, "id"));
            if (found == dues.end())
                continue;
            // A student of no class yet is answered for every class, as a real register's loose
            // rows would be; the app drops them.
            const Json *classId = json::find(*student, "class_id");
            if (only && !json::isNone(classId) && count(*student, "class_id") != count(*only, "id"))
                continue;
            rows.push_back(Json{{"student_name", student->value("name", Json(""))},
                                {"class_id", json::isNone(classId) ? Json(nullptr) : Json(count(*student, "class_id"))},
                                {"class_name", qb::ss(sectionLabel(*student, "class_name"))},
                                {"phone", qb::ss(parentPhone(accounts, school, *student))},
                                {"pending_amount", amountFigure(found->second.amount)},
                                {"due_month", found->second.oldest.month()}});
        }
        std::stable_sort(rows.begin(), rows.end(), [](const Json &a, const Json &b) {
            return numberAt(a, "pending_amount") > numberAt(b, "pending_amount");
        });
        return ok(std::move(rows));
    });
}
