// Daily attendance: the classes a teacher takes ("/meta/classes"), a class's students
// ("/attendance/class"), a month of records ("/attendance/monthly") and the teacher's marking of
// today ("/attendance/mark"). A mark stays open for a change for five hours; each record says so
// in "can_edit". The demo school does not meet on Sundays, so seeded records of a Sunday are
// dropped at start.
//
//   classes.json             [{"id", "name", "class_name", "section", "teacher_user_id"}]
//   class_students.json      [{"id", "name", "class_id", "class_name", "section", "roll_no"}]
//   attendance_records.json  [{"student_id", "class_id", "status", "attendance_date", "marked_at"}]

#include "clock.h"
#include "collection.h"
#include "module.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>
#include <limits>

namespace {

using namespace qb::sample;
using qb::Json;
namespace json = qb::json;

// Eighteen thousand seconds; canEdit compares the age of a mark with this, and both the "can_edit"
// flag and the refusal in mark follow from it.
constexpr qint64 kEditWindowSecs = 5 * 3600;

// Upper case only: mark raises the sent status to upper case before it looks here, so "p" is taken
// as "P".
const QStringList kCodes = {QStringLiteral("P"), QStringLiteral("A"), QStringLiteral("H"), QStringLiteral("L")};

// A missing or unreadable number becomes 0, which the callers treat as no id; for a roll number it
// sorts first.
qint64 idOf(const Json &record, const char *key)
{
    return json::wholeNumber(json::find(record, key)).value_or(0);
}

// The roles that may read a class list. Marking has its own, narrower check in mark.
bool isStaff(const Call &call)
{
    return call.hasRole({"teacher", "admin", "office_executive", "super_admin"});
}

// The classes the caller takes: a teacher's own, every class for the office.
std::vector<Json *> classesOf(Call &call, Collection &classes)
{
    std::vector<Json *> rows;
    for (Json *row : classes.records(call.schoolId())) {
        // Only the teacher role narrows the list, by the class's "teacher_user_id"; for any other
        // role each class of the caller's school is kept.
        if (!call.hasRole({"teacher"}) || idOf(*row, "teacher_user_id") == call.userId())
            rows.push_back(row);
    }
    return rows;
}

// The same classes as classesOf, as a set for the membership tests in monthly, mark and the class
// list.
QSet<qint64> classIds(Call &call, Collection &classes)
{
    QSet<qint64> ids;
    for (const Json *row : classesOf(call, classes))
        ids.insert(idOf(*row, "id"));
    return ids;
}

// The search is bound to the caller's school. The result may be null, and callers have to check
// it.
const Json *studentById(Call &call, Collection &students, qint64 id)
{
    return students.find(id, call.schoolId());
}

bool canEdit(const Json &record)
{
    const QDateTime marked = QDateTime::fromString(json::text(json::find(record, "marked_at")), Qt::ISODate);
    // A missing or unreadable "marked_at" closes the record. The limit itself is excluded: a mark
    // of 08:00:00 is open at 12:59:59 (17999 seconds) and closed at 13:00:00 (18000).
    return marked.isValid() && marked.secsTo(Clock::now()) < kEditWindowSecs;
}

// A record as the app reads it: the student's name beside it and whether it may still change.
Json present(Call &call, Collection &students, const Json &record)
{
    // Works on a copy, so the fields added below reach the reply but not the stored record.
    Json row = record;
    const qint64 studentId = idOf(record, "student_id");
    const Json *student = studentById(call, students, studentId);
    // A record whose student is no longer found is still listed, with an empty name.
    const QString name = student ? json::text(json::find(*student, "name")) : QString();
    row["student_name"] = qb::ss(name);
    row["student"] = Json{{"id", studentId}, {"name", qb::ss(name)}};
    // For a caller outside the staff roles this is false even while the five hours run.
    row["can_edit"] = isStaff(call) && canEdit(record);
    return row;
}

// Reads a whole number from the query. An absent or empty parameter gives the fallback, which is
// not checked against the range; text such as "abc", or a month of 13, is answered with 422.
qint64 queryNumber(Call &call, const char *key, qint64 fallback, qint64 low, qint64 high)
{
    const QString text = call.query(QString::fromLatin1(key));
    if (text.isEmpty())
        return fallback;
    bool isNumber = false;
    const qint64 value = text.toLongLong(&isNumber);
    if (!isNumber || value < low || value > high)
        throw ApiError{422, QStringLiteral("The %1 must be a whole number from %2 to %3.").arg(QLatin1String(key)).arg(low).arg(high)};
    return value;
}

ApiReply monthly(Call &call, Collection &records, Collection &students, Collection &classes)
{
    const QDate today = Clock::today();
    const qint64 year = queryNumber(call, "year", today.year(), 2000, 2100);
    const qint64 month = queryNumber(call, "month", today.month(), 1, 12);
    // Year 2025 and month 3 give "2025-03-". The zero padding is needed because the records' dates
    // are compared as text.
    const QString prefix = QStringLiteral("%1-%2-").arg(year).arg(month, 2, 10, QLatin1Char('0'));

    // These two sets are the filters of the loop below. An empty studentIds means no filter by
    // student, which is why a parent needs the extra test there.
    QSet<qint64> studentIds;
    QSet<qint64> inClasses;
    const bool named = !call.query(QStringLiteral("student_id")).isEmpty();
    if (named) {
        const qint64 id = queryNumber(call, "student_id", 0, 1, std::numeric_limits<qint64>::max());
        // A parent may name only a linked child; the refusal comes before any record is read.
        if (call.hasRole({"parent"}) && !call.linkedStudentIds().contains(id))
            throw ApiError{403, QStringLiteral("You can only view the attendance of your own children.")};
        studentIds.insert(id);
    } else if (call.hasRole({"parent"})) {
        const QList<qint64> linked = call.linkedStudentIds();
        studentIds = QSet<qint64>(linked.begin(), linked.end());
    } else if (call.hasRole({"teacher"})) {
        // Without a named student, a teacher's view is limited by class instead of by student.
        inClasses = classIds(call, classes);
    } else if (!isStaff(call)) {
        throw ApiError{403, QStringLiteral("You are not allowed to view attendance.")};
    }

    Json rows = Json::array();
    for (const Json *record : records.records(call.schoolId())) {
        if (!json::text(json::find(*record, "attendance_date")).startsWith(prefix))
            continue;
        if (!studentIds.isEmpty() && !studentIds.contains(idOf(*record, "student_id")))
            continue;
        // A parent with no linked children has an empty studentIds, which the test above lets
        // through. Without this line such a parent would get the whole school's records.
        if (call.hasRole({"parent"}) && studentIds.isEmpty())
            continue;
        // Compares the class stored in the record, not the student's present class, so a mark
        // stays with the class it was taken in. A named student skips this test.
        if (call.hasRole({"teacher"}) && !named && !inClasses.contains(idOf(*record, "class_id")))
            continue;
        rows.push_back(present(call, students, *record));
    }
    // The reply has two shapes: a plain array here, an object when "student_id" was sent.
    if (!named)
        return ok(std::move(rows));
    // A named student's month comes as a report: the student, the month and its records.
    const qint64 id = *studentIds.begin();
    const Json *student = studentById(call, students, id);
    // An id that matches no student still gets a report, with an empty name.
    return ok(Json{{"student", {{"id", id}, {"name", student ? *json::find(*student, "name") : Json("")}}},
                   {"year", year},
                   {"month", month},
                   {"records", std::move(rows)}});
}

// Works in two passes: the first checks each row and gathers the errors by field, the second
// writes. Nothing is stored until the whole request has passed.
ApiReply mark(Call &call, Collection &records, Collection &students, Collection &classes)
{
    if (!call.hasRole({"teacher", "admin"}))
        throw ApiError{403, QStringLiteral("Only teachers can mark attendance.")};
    const Json body = call.jsonBody();
    // Dates are compared as ISO text here and in the search for an existing record, so the sent
    // date must have exactly this form, such as "2025-03-14".
    const QString today = Clock::today().toString(Qt::ISODate);
    const QString date = json::textOf(body, {"attendance_date", "date"});
    Validator v;
    if (date.isEmpty())
        v.add("attendance_date", QStringLiteral("The attendance date field is required."));
    else if (date != today)
        v.add("attendance_date", QStringLiteral("Attendance can be marked only for today."));
    const Json *sent = json::find(body, "records");
    if (!sent || !sent->is_array() || sent->empty())
        v.add("records", QStringLiteral("The records field must list at least one student."));
    // Has to come before the loop: sent may be null or not an array up to this point, and the code
    // below dereferences it.
    v.check();

    QSet<qint64> allowed = classIds(call, classes);
    // A sent "class_id" narrows the request to that class. Without one, the rows may belong to any
    // of the caller's classes.
    if (const Json *classId = json::find(body, "class_id"); !json::isNone(classId)) {
        const qint64 id = json::wholeNumber(classId).value_or(0);
        if (!allowed.contains(id))
            throw ApiError{403, QStringLiteral("You can only mark attendance for your own class.")};
        allowed = {id};
    }

    // Every row is checked before any is stored.
    struct Row
    {
        qint64 studentId;
        qint64 classId;
        QString status;
        // The student's record of today, to be updated, or null when a new one is to be inserted.
        Json *existing;
    };
    std::vector<Row> rows;
    QSet<qint64> seen;
    for (std::size_t i = 0; i < sent->size(); ++i) {
        const Json &entry = (*sent)[i];
        // Errors carry the row's index from 0, so a bad status in the third row is reported under
        // "records.2.status".
        const QString field = QStringLiteral("records.%1").arg(i);
        const qint64 studentId = json::wholeNumber(json::find(entry, "student_id")).value_or(0);
        const Json *student = studentId > 0 ? studentById(call, students, studentId) : nullptr;
        const QString status = json::text(json::find(entry, "status")).toUpper();
        // An unknown student and one from another class get the same message.
        if (!student || !allowed.contains(idOf(*student, "class_id"))) {
            v.add(field + QStringLiteral(".student_id"), QStringLiteral("The student is not in your class."));
            continue;
        }
        if (!kCodes.contains(status)) {
            v.add(field + QStringLiteral(".status"), QStringLiteral("The status must be P, A, H or L."));
            continue;
        }
        if (seen.contains(studentId)) {
            v.add(field + QStringLiteral(".student_id"), QStringLiteral("The student is listed twice."));
            continue;
        }
        // Reached only by rows with a valid student and status. If a student's first row has a bad
        // status, a second row for that student is not reported as a duplicate.
        seen.insert(studentId);
        Json *existing = nullptr;
        // Looks through the school's records for one of this student and today, so that marking
        // again changes that record instead of adding a second one for the day.
        for (Json *record : records.records(call.schoolId())) {
            if (idOf(*record, "student_id") == studentId && json::text(json::find(*record, "attendance_date")) == today)
                existing = record;
        }
        if (existing && !canEdit(*existing)) {
            v.add(field + QStringLiteral(".student_id"),
                  QStringLiteral("The attendance of %1 can no longer be changed.").arg(json::text(json::find(*student, "name"))));
            continue;
        }
        rows.push_back({studentId, idOf(*student, "class_id"), status, existing});
    }
    // One bad row stops the request here, before the good ones are written.
    v.check();

    const QString now = Clock::now().toString(Qt::ISODate);
    for (const Row &row : rows) {
        if (row.existing) {
            // Only the status is sent as a change. "marked_at" is left out, so the five hours run
            // on from the first marking.
            records.update(*row.existing, Json{{"status", qb::ss(row.status)}});
            continue;
        }
        // The class comes from the student's own row, not from the request.
        records.insert(Json{{"student_id", row.studentId},
                            {"class_id", row.classId},
                            {"status", qb::ss(row.status)},
                            {"attendance_date", qb::ss(today)},
                            {"marked_at", qb::ss(now)},
                            {"marked_by", call.userId()}},
                       call.schoolId());
    }
    // Counts updated and inserted rows alike.
    return ok(Json{{"saved", static_cast<qint64>(rows.size())}}, QStringLiteral("Attendance saved successfully"));
}

} // namespace

QB_SAMPLE_MODULE(attendance)
{
    // The handlers below keep references to these collections and run after this function has
    // returned, so the collections must outlive the routes.
    Collection &classes = m.collection(QStringLiteral("classes"));
    Collection &students = m.collection(QStringLiteral("class_students"));
    Collection &records = m.collection(QStringLiteral("attendance_records"));
    for (Json *record : records.all()) {
        const QDate day = QDate::fromString(json::text(json::find(*record, "attendance_date")), Qt::ISODate);
        // Records of today are kept even on a Sunday, so marks made that day survive a restart. A
        // record with an unreadable date is kept too. The loop spans all schools, hence the
        // record's own "school_id".
        if (day.isValid() && day.dayOfWeek() == Qt::Sunday && day != Clock::today())
            records.remove(idOf(*record, "id"), idOf(*record, "school_id"));
    }

    m.route("GET", QStringLiteral("/meta/classes"), [&classes](Call &call) {
        Json rows = Json::array();
        for (const Json *row : classesOf(call, classes))
            rows.push_back(*row);
        return ok(std::move(rows));
    });

    m.route("GET", QStringLiteral("/attendance/class"), [&classes, &students](Call &call) {
        if (!isStaff(call))
            throw ApiError{403, QStringLiteral("Only teachers can view a class list.")};
        const QSet<qint64> own = classIds(call, classes);
        // Starts with all the caller's classes; a "class_id" in the query replaces them with that
        // one, provided it is among them.
        QSet<qint64> wanted = own;
        if (!call.query(QStringLiteral("class_id")).isEmpty()) {
            const qint64 id = queryNumber(call, "class_id", 0, 1, std::numeric_limits<qint64>::max());
            if (!own.contains(id))
                throw ApiError{403, QStringLiteral("You can only view the students of your own class.")};
            wanted = {id};
        }
        std::vector<const Json *> rows;
        for (const Json *student : students.records(call.schoolId()))
            if (wanted.contains(idOf(*student, "class_id")))
                rows.push_back(student);
        // Equal roll numbers keep the collection's order. When several classes are listed together
        // their students interleave: both number 1s come before both number 2s.
        std::stable_sort(rows.begin(), rows.end(), [](const Json *a, const Json *b) {
            return idOf(*a, "roll_no") < idOf(*b, "roll_no");
        });
        Json list = Json::array();
        for (const Json *student : rows)
            list.push_back(*student);
        return ok(std::move(list));
    });

    m.route("GET", QStringLiteral("/attendance/monthly"), [&records, &students, &classes](Call &call) {
        return monthly(call, records, students, classes);
    });

    m.route("POST", QStringLiteral("/attendance/mark"), [&records, &students, &classes](Call &call) {
        return mark(call, records, students, classes);
    });
}
