// Student profiles as the student profile sheet reads them:
//
//   GET    /students/{id}/profile               {"student" (with "parent" and "custom_attributes"),
//                                                "documents", "attendance": {"summary", "monthly"},
//                                                "exam_results", "class_test_results",
//                                                "online_tests"}; for the staff whose screens open a
//                                                student's profile (the teachers, the office, the
//                                                admin and the hostel warden) and a parent for
//                                                their own children; other accounts are refused
//   DELETE /students/{id}/documents/{docId}     removes a document (admins, receptionists, teachers)
//
// Documents are added by POST /students/{id}/documents (the users module). The attendance is
// counted from the attendance register, the exam and class-test reports come from the results
// collections, and the online-test attempts from their own file.
//
//   student_documents.json      [{"student_id", "title", "file_url", "file_name", "mime_type",
//                                 "document_type", "render_payload"}]; files under data/files/students/
//   student_online_tests.json   [{"student_id", "title", "subject", "percentage", "score",
//                                 "total_questions", "submitted_at"}]
//   student_profile_details.json  [{"student_id", ...}]: details the student list does not hold
//                                 (address, national id, custom_attributes), added to "student"

#include "collection.h"
#include "module.h"
#include "store.h"

#include <QDate>
#include <QLocale>

#include <cmath>
#include <map>

namespace {

using namespace qb::sample;
using qb::Json;
namespace json = qb::json;

qint64 idOf(const Json &record, const char *key)
{
    return json::wholeNumber(json::find(record, key)).value_or(0);
}

double oneDecimal(double value)
{
    return std::round(value * 10.0) / 10.0;
}

// The records of collection that belong to the student, oldest id first.
Json ofStudent(Collection &collection, qint64 schoolId, qint64 studentId)
{
    Json rows = Json::array();
    for (const Json *row : collection.records(schoolId)) {
        if (idOf(*row, "student_id") == studentId)
            rows.push_back(*row);
    }
    return rows;
}

// Present, absent, half days and leave from the register; a half day counts half.
Json attendanceOf(Collection &register_, qint64 schoolId, qint64 studentId)
{
    struct Counts
    {
        qint64 present = 0, absent = 0, half = 0, leave = 0;
        qint64 total() const { return present + absent + half + leave; }
        double percentage() const { return total() ? oneDecimal((present + half * 0.5) * 100.0 / double(total())) : 0; }
    };
    Counts all;
    std::map<QString, Counts> months; // "yyyy-MM" -> counts, in date order
    for (const Json *row : register_.records(schoolId)) {
        if (idOf(*row, "student_id") != studentId)
            continue;
        const QString day = json::text(json::find(*row, "attendance_date")).left(10);
        const QString status = json::text(json::find(*row, "status")).toUpper();
        Counts &month = months[day.left(7)];
        for (Counts *c : {&all, &month}) {
            if (status == QLatin1String("P"))
                ++c->present;
            else if (status == QLatin1String("A"))
                ++c->absent;
            else if (status == QLatin1String("H"))
                ++c->half;
            else if (status == QLatin1String("L"))
                ++c->leave;
        }
    }
    Json monthly = Json::array();
    for (const auto &[key, counts] : months) {
        const QDate first = QDate::fromString(key + QStringLiteral("-01"), Qt::ISODate);
        monthly.push_back(Json{{"label", qb::ss(QLocale::c().toString(first, QStringLiteral("MMM")))},
                               {"percentage", counts.percentage()},
                               {"total", counts.total()}});
    }
    Json summary{{"percentage", all.total() ? Json(all.percentage()) : Json()},
                 {"present", all.present},
                 {"absent", all.absent},
                 {"half_day", all.half},
                 {"leave", all.leave},
                 {"total", all.total()}};
    return Json{{"summary", summary}, {"monthly", monthly}};
}

// An exam result with its totals: the sum of the subjects' marks and its share.
Json examReport(Json result)
{
    double marks = 0;
    double total = 0;
    const Json *subjects = json::find(result, "results");
    if (subjects && subjects->is_array()) {
        for (const Json &s : *subjects) {
            marks += json::number(json::find(s, "marks")).value_or(0);
            total += json::number(json::find(s, "total_marks")).value_or(0);
        }
    }
    if (total > 0 && !json::find(result, "marks")) {
        result["marks"] = marks;
        result["total_marks"] = total;
        result["percentage"] = oneDecimal(marks * 100.0 / total);
    }
    return result;
}

} // namespace

QB_SAMPLE_MODULE(student_profiles)
{
    Collection &students = m.collection(QStringLiteral("class_students"));
    Collection &documents = m.collection(QStringLiteral("student_documents"));
    Collection &attendance = m.collection(QStringLiteral("attendance_records"));
    Collection &exams = m.collection(QStringLiteral("exam_results"));
    Collection &classTests = m.collection(QStringLiteral("class_test_results"));
    Collection &onlineTests = m.collection(QStringLiteral("student_online_tests"));
    Collection &details = m.collection(QStringLiteral("student_profile_details"));

    m.route("GET", QStringLiteral("/students/{}/profile"),
            [&students, &documents, &attendance, &exams, &classTests, &onlineTests, &details](Call &call) {
        call.requireRole({"parent", "teacher", "admin", "super_admin", "receptionist", "office_executive", "hostel_warden"});
        const qint64 id = call.idParam(0, QStringLiteral("Student"));
        const qint64 school = call.schoolId();
        Json *found = students.find(id, school);
        if (!found || (call.role() == QLatin1String("parent") && !call.linkedStudentIds().contains(id)))
            throw ApiError{404, QStringLiteral("Student not found.")};
        Json student = *found;
        for (const Json &extra : ofStudent(details, school, id)) {
            for (const auto &[key, value] : extra.items()) {
                if (key != "id" && key != "student_id" && key != "school_id" && key != "created_at" && key != "updated_at")
                    student[key] = value;
            }
        }
        if (!json::find(student, "custom_attributes"))
            student["custom_attributes"] = Json::object();
        if (const qint64 parentId = idOf(student, "parent_user_id")) {
            if (const Account *parent = call.services.store.accountById(parentId)) {
                student["parent"] = Json{{"name", qb::ss(parent->name)}, {"phone", qb::ss(parent->phone)},
                                         {"email", qb::ss(parent->email)}};
            }
        }
        Json examRows = Json::array();
        for (Json &row : ofStudent(exams, school, id))
            examRows.push_back(examReport(std::move(row)));
        Json testRows = ofStudent(classTests, school, id);
        for (Json &row : testRows) {
            if (!json::find(row, "title"))
                row["title"] = qb::ss(json::text(json::find(row, "subject")) + QStringLiteral(" class test"));
        }
        return ok(Json{{"student", student},
                       {"documents", ofStudent(documents, school, id)},
                       {"attendance", attendanceOf(attendance, school, id)},
                       {"exam_results", examRows},
                       {"class_test_results", testRows},
                       {"online_tests", ofStudent(onlineTests, school, id)}});
    });

    m.route("DELETE", QStringLiteral("/students/{}/documents/{}"), [&students, &documents](Call &call) {
        if (!call.hasRole({"admin", "super_admin", "receptionist", "office_executive", "teacher"}))
            throw ApiError{403, QStringLiteral("This action is unauthorized.")};
        const qint64 id = call.idParam(0, QStringLiteral("Student"));
        const qint64 documentId = call.idParam(1, QStringLiteral("Document"));
        const qint64 school = call.schoolId();
        if (!students.find(id, school))
            throw ApiError{404, QStringLiteral("Student not found.")};
        const Json *document = documents.find(documentId, school);
        if (!document || idOf(*document, "student_id") != id)
            throw ApiError{404, QStringLiteral("Document not found.")};
        documents.remove(documentId, school);
        return ok(Json::object(), QStringLiteral("Document deleted successfully"));
    });
}
