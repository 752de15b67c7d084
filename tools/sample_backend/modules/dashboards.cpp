// The figures of the home dashboards: the parent's, the teacher's and the admin's statistics,
// the school's storage use and its analysis, and the fee module's student list that the reception
// counts (the admin's staff count reads the teachers' list of the admin users module). Every count
// is taken from the school's records (the roster class_students, the classes, homework, leave requests, fee items,
// attendance and the active vans), so the home screens agree with the lists they lead to; only
// the bytes of the storage figures are fixed here (the demo does not hold the school's files;
// the records they are counted for are the registers' own). The van-arrival alerts come from the
// transport module.
//
//   GET /parent/dashboard-stats     {"attendance_percentage", "fees_due", "homework_pending", "children": [...]}
//   GET /teacher/dashboard-stats    {"class_count", "homework_today_count", "pending_count", "student_count"}
//   GET /admin/dashboard-stats      {"student_count", "teacher_count", "class_count", "van_count", "storage": {...}}
//   GET /admin/storage-analysis     {"summary", "tools", "classes"}

#include "clock.h"
#include "collection.h"
#include "figures.h"
#include "module.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSet>

#include <cmath>
#include <memory>

namespace {

using namespace qb::sample;
using qb::Json;
namespace json = qb::json;

constexpr qint64 kMegabyte = 1024 * 1024;
constexpr qint64 kStorageLimitMb = 10240;          // a 10 GB plan
constexpr qint64 kStorageUsedBytes = 9'148'000'000; // about 85 %, so the warning colour shows

void requireRole(Call &call, std::initializer_list<const char *> roles)
{
    if (!call.hasRole(roles))
        throw ApiError{403, QStringLiteral("You are not allowed to view these figures.")};
}

Json storage()
{
    const double percent = 100.0 * double(kStorageUsedBytes) / double(kStorageLimitMb * kMegabyte);
    return Json{{"storage_usage_percent", std::round(percent * 10) / 10},
                {"storage_used_bytes", kStorageUsedBytes},
                {"storage_limit_mb", kStorageLimitMb},
                {"storage_plan_name", "Standard"},
                {"storage_status", "normal"}};
}

qint64 idOf(const Json &record, const char *key)
{
    return json::wholeNumber(json::find(record, key)).value_or(0);
}

// The school's records the figures are counted from.
struct School
{
    Collection &classes;
    Collection &students; // the roster
    Collection &homework;
    Collection &leaves;
    Collection &feeItems;
    Collection &attendance;
    Collection &vans;
    // The registers whose files the storage analysis weighs, by the label it shows.
    std::vector<std::pair<const char *, Collection *>> registers;

    // The students of the given classes.
    QSet<qint64> studentsIn(qint64 schoolId, const QSet<qint64> &classIds)
    {
        QSet<qint64> ids;
        for (const Json *row : students.records(schoolId))
            if (classIds.contains(idOf(*row, "class_id")))
                ids.insert(idOf(*row, "id"));
        return ids;
    }

    // Homework of a class due on the day or later (or on the day only).
    int homeworkDue(qint64 schoolId, const QSet<qint64> &classIds, const QString &today, bool onlyToday)
    {
        int count = 0;
        for (const Json *row : homework.records(schoolId)) {
            const QString due = json::text(json::find(*row, "due_date")).left(10);
            if (classIds.contains(idOf(*row, "class_id")) && (onlyToday ? due == today : due >= today))
                ++count;
        }
        return count;
    }

    qint64 activeVans(qint64 schoolId)
    {
        qint64 n = 0;
        for (const Json *van : vans.records(schoolId))
            n += json::isTrue(json::find(*van, "is_active"));
        return n;
    }

    // What is left to pay of a student's fee items.
    double feesDue(qint64 schoolId, qint64 studentId)
    {
        double due = 0;
        for (const Json *item : feeItems.records(schoolId))
            if (idOf(*item, "student_id") == studentId)
                due += feeBalance(*item);
        return due;
    }

    // Present days of the school days marked (holidays left out), in per cent with one decimal.
    double attendancePercent(qint64 schoolId, qint64 studentId)
    {
        AttendanceTally tally;
        for (const Json *row : attendance.records(schoolId))
            if (idOf(*row, "student_id") == studentId)
                tally.add(*row);
        return tally.percent();
    }
};

// A money figure: whole rupees as whole numbers.
Json money(double value)
{
    const double rounded = std::round(value * 100) / 100;
    if (rounded == std::floor(rounded))
        return Json(static_cast<qint64>(rounded));
    return Json(rounded);
}

Json storageAnalysis(School &school, qint64 schoolId)
{
    static const QHash<QString, qint64> kBytes = {{"Gallery", 4'120'000'000},          {"Homework", 1'870'000'000},
                                                  {"Study Material", 1'530'000'000},  {"Student Documents", 912'000'000},
                                                  {"Circulars", 402'000'000},         {"Announcements", 214'500'000},
                                                  {"Certificates", 99'500'000}};
    Json tools = Json::array();
    for (const auto &[label, records] : school.registers)
        tools.push_back(Json{{"label", label},
                             {"records", qint64(records->records(schoolId).size())},
                             {"total_bytes", kBytes.value(QString::fromLatin1(label))}});
    // The school's classes with their students, as the class list counts them.
    Json classes = Json::array();
    qint64 i = 0;
    for (const Json *row : school.classes.records(schoolId)) {
        const qint64 students = school.studentsIn(schoolId, {idOf(*row, "id")}).size();
        const QString name = json::text(json::find(*row, "name")) + QStringLiteral(" - ") + json::text(json::find(*row, "section"));
        classes.push_back(Json{{"class_name", qb::ss(name)}, {"student_count", students},
                               {"total_bytes", 180'000'000 + (i++) * 23'400'000}});
    }
    return Json{{"summary", Json{{"storage_used_bytes", kStorageUsedBytes}, {"storage_limit_bytes", kStorageLimitMb * kMegabyte}}},
                {"tools", std::move(tools)},
                {"classes", std::move(classes)}};
}

} // namespace

QB_SAMPLE_MODULE(dashboards)
{
    auto school = std::make_shared<School>(School{m.collection(QStringLiteral("classes")), m.collection(QStringLiteral("class_students")),
                                                  m.collection(QStringLiteral("homework")), m.collection(QStringLiteral("leave_requests")),
                                                  m.collection(QStringLiteral("fee_items")),
                                                  m.collection(QStringLiteral("attendance_records")),
                                                  m.collection(QStringLiteral("vans")),
                                                  {{"Gallery", &m.collection(QStringLiteral("gallery_items"))},
                                                   {"Homework", &m.collection(QStringLiteral("homework"))},
                                                   {"Study Material", &m.collection(QStringLiteral("study_materials"))},
                                                   {"Student Documents", &m.collection(QStringLiteral("student_documents"))},
                                                   {"Circulars", &m.collection(QStringLiteral("circulars"))},
                                                   {"Announcements", &m.collection(QStringLiteral("announcements"))},
                                                   {"Certificates", &m.collection(QStringLiteral("published_documents"))}}});

    // The first child's attendance (the one the app shows first), the fees left and the homework
    // still to come of all the children.
    m.route("GET", QStringLiteral("/parent/dashboard-stats"), [school](Call &call) {
        requireRole(call, {"parent"});
        const qint64 schoolId = call.schoolId();
        const QString today = Clock::today().toString(Qt::ISODate);
        Json children = Json::array();
        double fees = 0;
        int homework = 0;
        const Json linked = call.linkedStudents();
        for (size_t i = 0; linked.is_array() && i < linked.size(); ++i) {
            const qint64 id = idOf(linked.at(i), "id");
            const double due = school->feesDue(schoolId, id);
            const int pending = school->homeworkDue(schoolId, {idOf(linked.at(i), "class_id")}, today, false);
            fees += due;
            homework += pending;
            children.push_back(Json{{"student_id", linked.at(i).value("id", Json())},
                                    {"attendance_percentage", school->attendancePercent(schoolId, id)},
                                    {"fees_due", money(due)},
                                    {"homework_pending", pending}});
        }
        const Json attendance = children.empty() ? Json(0) : children.at(0)["attendance_percentage"];
        return ok(Json{{"attendance_percentage", attendance}, {"fees_due", money(fees)}, {"homework_pending", homework}, {"children", children}});
    });

    // The teacher's classes, their students, the homework due today and the leave requests of
    // those students that wait for her.
    m.route("GET", QStringLiteral("/teacher/dashboard-stats"), [school](Call &call) {
        requireRole(call, {"teacher"});
        const qint64 schoolId = call.schoolId();
        const QSet<qint64> own = classesTaughtBy(school->classes, schoolId, call.userId());
        const QSet<qint64> students = school->studentsIn(schoolId, own);
        int pending = 0;
        for (const Json *row : school->leaves.records(schoolId)) {
            const QString status = json::text(json::find(*row, "status")).toLower();
            pending += students.contains(idOf(*row, "student_id")) && (status.isEmpty() || status == QLatin1String("pending")) ? 1 : 0;
        }
        const QString today = Clock::today().toString(Qt::ISODate);
        return ok(Json{{"class_count", qint64(own.size())},
                       {"homework_today_count", school->homeworkDue(schoolId, own, today, true)},
                       {"pending_count", pending},
                       {"student_count", qint64(students.size())}});
    });

    m.route("GET", QStringLiteral("/admin/dashboard-stats"), [school](Call &call) {
        requireRole(call, {"admin", "super_admin"});
        const qint64 schoolId = call.schoolId();
        return ok(Json{{"student_count", qint64(school->students.records(schoolId).size())},
                       {"teacher_count", 0}, // the app counts the teachers' list itself
                       {"class_count", qint64(school->classes.records(schoolId).size())},
                       {"van_count", school->activeVans(schoolId)},
                       {"storage", storage()}});
    });

    m.route("GET", QStringLiteral("/admin/storage-analysis"), [school](Call &call) {
        requireRole(call, {"admin", "super_admin"});
        return ok(storageAnalysis(*school, call.schoolId()));
    });
}
