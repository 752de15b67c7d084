// Results: exam results and class-test results as the results screens read them.
//
//   GET "/exam-results/teacher"   staff (teacher, admin, receptionist, super admin): the school's
//                                 exam results, optionally "?class_id="
//   GET "/exam-results/parent"    the exam results of the caller's linked students (none for an
//                                 account without children), optionally "?class_id="
//   GET "/class-test-results"     staff: every class-test row of the school; anyone else: their
//                                 linked students' rows; optionally "?class_id="
//
// Newest first; a teacher reads the results of the classes she is the class teacher of. The class lists come from the homework ("/admin/classes") and attendance
// ("/meta/classes") modules. Result files are seeded under data/files/results/.
//
// Staff correct and delete single results:
//
//   POST   "/exam-results/{id}/update"   {"class_id", "title", "subject", "subject_id" (optional),
//                                        "published_at", "file_url", "file_name", "file_type"}:
//                                        the corrected record ("class_name" follows the class)
//   POST   "/exam-results/{id}/delete"   removes the exam result
//   DELETE "/class-test-results/{id}"    removes the class-test row
//
// A result file is uploaded first through "/uploads" with the module "exam-results"; the
// subjects of a class are "/subjects?class_id=" (subjects module).
//
//   exam_results.json        [{"title", "subject", "class_id", "class_name", "student_id",
//                              "student_name", "published_at", "results": [{"subject", "marks",
//                              "total_marks"}], "file_url", "file_name"}, ...]
//   class_test_results.json  [{"student_id", "class_id", "subject", "marks_obtained", "max_marks",
//                              "test_date", "student_name" or "name", "class_name" or
//                              "class_names"}, ...]

#include "collection.h"
#include "module.h"

#include <QDate>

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
// record's date key. A teacher reads the results of her own classes.
Json listFor(Call &call, Collection &collection, Collection &classes, bool staff, const char *dateKey)
{
    const qint64 school = call.schoolId();
    const auto wanted = classFilter(call);
    const QList<qint64> children = staff ? QList<qint64>{} : call.linkedStudentIds();
    const bool teacher = call.role() == QLatin1String("teacher");
    const QSet<qint64> own = teacher ? classesTaughtBy(classes, school, call.userId()) : QSet<qint64>{};
    std::vector<const Json *> rows;
    for (const Json *row : collection.records(school)) {
        const auto classId = json::wholeNumber(json::find(*row, "class_id"));
        if (wanted && classId != wanted)
            continue;
        if (teacher && !own.contains(classId.value_or(0)))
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

void requireStaff(const Call &call)
{
    if (!isStaff(call))
        throw ApiError{403, QStringLiteral("Only staff can change results.")};
}

// "Class 5 - A": the class's name and its section.
QString classLabel(const Json &klass)
{
    const QString name = json::textOf(klass, {"name", "class_name"}).trimmed();
    const QString section = json::text(json::find(klass, "section")).trimmed();
    return section.isEmpty() ? name : name + QStringLiteral(" - ") + section;
}

// A text or null of the body; 422 for anything else.
Json optionalText(const Json &body, const char *key, Validator &v)
{
    const Json *value = json::find(body, key);
    if (json::isNone(value))
        return nullptr;
    if (!value->is_string()) {
        v.add(key, QStringLiteral("The %1 must be text.").arg(QString::fromLatin1(key).replace(QLatin1Char('_'), QLatin1Char(' '))));
        return nullptr;
    }
    return *value;
}

// The corrected fields of an exam result, checked against the school's classes and subjects.
Json correction(Call &call, Collection &classes, Collection &subjects)
{
    const Json body = call.jsonBody();
    const qint64 school = call.schoolId();
    Validator v;
    Json changes = Json::object();
    const auto classId = json::wholeNumber(json::find(body, "class_id"));
    const Json *klass = classId ? classes.find(*classId, school) : nullptr;
    if (!klass)
        v.add("class_id", QStringLiteral("The selected class is invalid."));
    const QString title = textField(body, "title", QStringLiteral("title"), v);
    const QString subject = textField(body, "subject", QStringLiteral("subject"), v);
    std::optional<qint64> subjectId;
    if (const Json *sent = json::find(body, "subject_id"); !json::isNone(sent)) {
        subjectId = json::wholeNumber(sent);
        if (!subjectId || !subjects.find(*subjectId, school))
            v.add("subject_id", QStringLiteral("The selected subject is invalid."));
    }
    const QString published = textField(body, "published_at", QStringLiteral("published at"), v);
    if (!published.isEmpty() && !QDate::fromString(published.left(10), Qt::ISODate).isValid())
        v.add("published_at", QStringLiteral("The published at must be a date."));
    const QString fileUrl = textField(body, "file_url", QStringLiteral("file url"), v, Text::Trimmed, 2048);
    const Json fileName = optionalText(body, "file_name", v);
    const Json fileType = optionalText(body, "file_type", v);
    v.check();

    changes["class_id"] = *classId;
    changes["class_name"] = qb::ss(classLabel(*klass));
    changes["title"] = qb::ss(title);
    changes["subject"] = qb::ss(subject);
    changes["subject_id"] = subjectId ? Json(*subjectId) : Json(nullptr);
    changes["published_at"] = qb::ss(published);
    changes["file_url"] = qb::ss(fileUrl);
    changes["file_name"] = fileName;
    changes["file_type"] = fileType;
    return changes;
}

ApiReply removeResult(Call &call, Collection &collection)
{
    requireStaff(call);
    const qint64 id = call.idParam(0, QStringLiteral("Result"));
    if (!collection.remove(id, call.schoolId()))
        throw ApiError{404, QStringLiteral("Result not found.")};
    return ok(nullptr, QStringLiteral("Result deleted successfully"));
}

} // namespace

QB_SAMPLE_MODULE(results)
{
    Collection &exams = m.collection(QStringLiteral("exam_results"));
    Collection &tests = m.collection(QStringLiteral("class_test_results"));
    Collection &classes = m.collection(QStringLiteral("classes"));

    m.route("GET", QStringLiteral("/exam-results/teacher"), [&exams, &classes](Call &call) {
        if (!isStaff(call))
            throw ApiError{403, QStringLiteral("Only staff can view class results.")};
        return ok(listFor(call, exams, classes, true, "published_at"));
    });
    m.route("GET", QStringLiteral("/exam-results/parent"), [&exams, &classes](Call &call) {
        return ok(listFor(call, exams, classes, false, "published_at"));
    });
    m.route("GET", QStringLiteral("/class-test-results"), [&tests, &classes](Call &call) {
        return ok(listFor(call, tests, classes, isStaff(call), "test_date"));
    });

    Collection &subjects = m.collection(QStringLiteral("subjects"));
    m.route("POST", QStringLiteral("/exam-results/{}/update"), [&exams, &classes, &subjects](Call &call) {
        requireStaff(call);
        const qint64 id = call.idParam(0, QStringLiteral("Result"));
        Json *record = exams.find(id, call.schoolId());
        if (!record)
            throw ApiError{404, QStringLiteral("Result not found.")};
        exams.update(*record, correction(call, classes, subjects));
        return ok(*record, QStringLiteral("Result updated successfully"));
    });
    m.route("POST", QStringLiteral("/exam-results/{}/delete"), [&exams](Call &call) { return removeResult(call, exams); });
    m.route("DELETE", QStringLiteral("/class-test-results/{}"), [&tests](Call &call) { return removeResult(call, tests); });
}
