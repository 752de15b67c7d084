// Results imported from a spreadsheet, stored beside the posted ones so the results screens show
// them at their next load:
//
//   POST "/exam-results/import"        {"title", "term", "published_at", "rows": [{"student_id",
//                                      "subject", "marks", "total_marks", "grade"}]}: one exam
//                                      result per student, its rows as the subject lines
//   POST "/class-test-results/import"  {"title", "test_date", "rows": [{"student_id", "class_id",
//                                      "subject", "marks_obtained", "max_marks", "grade"}]}: one
//                                      class-test row per row
//
// Staff only (teacher, admin, receptionist, super admin). Every row must name a student of the
// school (class_students.json) with a subject, marks from 0 to the total and a total above 0;
// one bad row refuses the whole file with 422 and the row's number, and nothing is stored.
// Student names and class labels come from the student records, not from the request.

#include "clock.h"
#include "collection.h"
#include "module.h"

#include <QDate>
#include <algorithm>

#include <cmath>

namespace {

using namespace qb::sample;
using qb::Json;
namespace json = qb::json;

void requireStaff(const Call &call)
{
    if (!call.hasRole({"teacher", "admin", "receptionist", "super_admin"}))
        throw ApiError{403, QStringLiteral("Only staff can import results.")};
}

QString requiredTitle(const Json &body)
{
    const QString title = json::text(json::find(body, "title")).trimmed();
    if (title.isEmpty())
        refuseField("title", QStringLiteral("The title field is required."));
    if (title.size() > 190)
        refuseField("title", QStringLiteral("The title may not be greater than 190 characters."));
    return title;
}

// A day key "yyyy-MM-dd" of the body, today when the key is absent or blank.
QString dayOf(const Json &body, const char *key)
{
    const QString text = json::text(json::find(body, key)).trimmed();
    if (text.isEmpty())
        return Clock::today().toString(Qt::ISODate);
    const QDate day = QDate::fromString(text, Qt::ISODate);
    if (!day.isValid())
        refuseField(key, QStringLiteral("The date must be written yyyy-MM-dd."));
    return day.toString(Qt::ISODate);
}

const Json &rowsOf(const Json &body)
{
    const Json *rows = json::find(body, "rows");
    if (!rows || !rows->is_array() || rows->empty())
        refuseField("rows", QStringLiteral("The file has no rows to import."));
    if (rows->size() > 20000)
        refuseField("rows", QStringLiteral("At most 20000 rows can be imported at once."));
    return *rows;
}

[[noreturn]] void refuseRow(std::size_t index, const QString &why)
{
    refuseField("rows", QStringLiteral("Row %1: %2").arg(index + 1).arg(why));
}

// The row's marks and total, checked: numbers, a total above 0 and marks from 0 to it.
std::pair<double, double> marksOf(const Json &row, std::size_t index, const char *marksKey, const char *totalKey)
{
    const Json *marks = json::find(row, marksKey);
    const Json *total = json::find(row, totalKey);
    if (!marks || !marks->is_number() || !total || !total->is_number())
        refuseRow(index, QStringLiteral("marks and total must be numbers."));
    const double m = marks->get<double>();
    const double t = total->get<double>();
    if (!std::isfinite(m) || !std::isfinite(t) || t <= 0 || m < 0 || m > t)
        refuseRow(index, QStringLiteral("marks must lie between 0 and a total above 0."));
    return {m, t};
}

QString subjectOf(const Json &row, std::size_t index)
{
    const QString subject = json::text(json::find(row, "subject")).trimmed();
    if (subject.isEmpty())
        refuseRow(index, QStringLiteral("the subject is missing."));
    return subject;
}

// The school's student of the row's student_id.
const Json &studentOf(Collection &students, qint64 school, const Json &row, std::size_t index)
{
    const auto id = json::wholeNumber(json::find(row, "student_id"));
    const Json *student = id ? students.find(*id, school) : nullptr;
    if (!student)
        refuseRow(index, QStringLiteral("no student of this school has that id."));
    return *student;
}

// "Class 5 - A": the student's class and section, as the results lists write them.
QString classLabelOf(const Json &student)
{
    const QString name = json::textOf(student, {"class_name", "name"});
    const QString section = json::text(json::find(student, "section")).trimmed();
    return section.isEmpty() ? name : name + QStringLiteral(" - ") + section;
}

Json textOrEmpty(const Json &row, const char *key)
{
    return qb::ss(json::text(json::find(row, key)).trimmed());
}

} // namespace

QB_SAMPLE_MODULE(results_import)
{
    Collection &exams = m.collection(QStringLiteral("exam_results"));
    Collection &tests = m.collection(QStringLiteral("class_test_results"));
    Collection &students = m.collection(QStringLiteral("class_students"));

    m.route("POST", QStringLiteral("/exam-results/import"), [&exams, &students](Call &call) {
        requireStaff(call);
        const qint64 school = call.schoolId();
        const Json body = call.jsonBody();
        const QString title = requiredTitle(body);
        const QString term = json::text(json::find(body, "term")).trimmed();
        const QString day = dayOf(body, "published_at");
        const Json &rows = rowsOf(body);

        // Checked whole first, then stored: one exam result per student, in first-seen order.
        std::vector<std::pair<qint64, Json>> perStudent;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const Json &row = rows[i];
            const Json &student = studentOf(students, school, row, i);
            const QString subject = subjectOf(row, i);
            const auto [marks, total] = marksOf(row, i, "marks", "total_marks");
            const qint64 id = *json::wholeNumber(json::find(student, "id"));
            auto it = std::find_if(perStudent.begin(), perStudent.end(), [id](const auto &entry) { return entry.first == id; });
            if (it == perStudent.end()) {
                Json record{{"title", qb::ss(title)},
                            {"term", qb::ss(term)},
                            {"subject", "All subjects"},
                            {"class_id", json::find(student, "class_id") ? student["class_id"] : Json()},
                            {"class_name", qb::ss(classLabelOf(student))},
                            {"student_id", id},
                            {"student_name", json::find(student, "name") ? student["name"] : Json("")},
                            {"published_at", qb::ss(day)},
                            {"results", Json::array()}};
                perStudent.emplace_back(id, std::move(record));
                it = std::prev(perStudent.end());
            }
            it->second["results"].push_back(
                Json{{"subject", qb::ss(subject)}, {"marks", marks}, {"total_marks", total}, {"grade", textOrEmpty(row, "grade")}});
        }
        for (const auto &entry : perStudent)
            exams.insert(entry.second, school);
        return ok(Json{{"imported_rows", rows.size()}, {"results", perStudent.size()}},
                  QStringLiteral("Results imported successfully"));
    });

    m.route("POST", QStringLiteral("/class-test-results/import"), [&tests, &students](Call &call) {
        requireStaff(call);
        const qint64 school = call.schoolId();
        const Json body = call.jsonBody();
        const QString title = requiredTitle(body);
        const QString day = dayOf(body, "test_date");
        const Json &rows = rowsOf(body);

        std::vector<Json> records;
        records.reserve(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const Json &row = rows[i];
            const Json &student = studentOf(students, school, row, i);
            const auto classId = json::wholeNumber(json::find(row, "class_id"));
            if (!classId || !json::find(row, "class_id")->is_number_integer())
                refuseRow(i, QStringLiteral("the class id must be a whole number."));
            if (json::wholeNumber(json::find(student, "class_id")) != classId)
                refuseRow(i, QStringLiteral("the student is not in that class."));
            const QString subject = subjectOf(row, i);
            const auto [marks, total] = marksOf(row, i, "marks_obtained", "max_marks");
            records.push_back(Json{{"title", qb::ss(title)},
                                   {"student_id", student["id"]},
                                   {"class_id", *classId},
                                   {"subject", qb::ss(subject)},
                                   {"marks_obtained", marks},
                                   {"max_marks", total},
                                   {"grade", textOrEmpty(row, "grade")},
                                   {"test_date", qb::ss(day)},
                                   {"student_name", json::find(student, "name") ? student["name"] : Json("")},
                                   {"class_name", qb::ss(classLabelOf(student))}});
        }
        for (const Json &record : records)
            tests.insert(record, school);
        return ok(Json{{"imported_rows", records.size()}}, QStringLiteral("Class test results imported successfully"));
    });
}
