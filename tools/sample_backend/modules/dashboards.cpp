// The figures of the home dashboards: the parent's, the teacher's and the admin's statistics,
// the school's storage use and its analysis, today's birthday card, the van-arrival alerts that a
// parent rejected, and the fee module's student list that the reception counts (the admin's
// staff count reads the teachers' list of the admin users module). The demo school's figures are fixed here; the class and
// student lists come from the seeded collections, so they agree with the other screens.
//
//   GET /parent/dashboard-stats     {"attendance_percentage", "fees_due", "homework_pending", "children": [...]}
//   GET /teacher/dashboard-stats    {"class_count", "homework_today_count", "pending_count", "student_count"}
//   GET /admin/dashboard-stats      {"student_count", "teacher_count", "class_count", "van_count", "storage": {...}}
//   GET /admin/storage-analysis     {"summary", "tools", "classes"}
//   GET /birthdays/today-card       {"data": card or null} (a parent: a child born today)
//   GET /van/alerts                 [alerts] for the admin, the reception and the teachers

#include "collection.h"
#include "module.h"

#include <QDate>
#include <QDateTime>

namespace {

using namespace qb::sample;
using qb::Json;
namespace json = qb::json;

constexpr qint64 kMegabyte = 1024 * 1024;
constexpr qint64 kStorageLimitMb = 10240;          // a 10 GB plan
constexpr qint64 kStorageUsedBytes = 9'148'000'000; // about 85 %, so the warning colour shows
constexpr int kFeeStudentTotal = 486; // the fees module's student list has as many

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

Json storageAnalysis()
{
    const auto tool = [](const char *label, int records, qint64 bytes) {
        return Json{{"label", label}, {"records", records}, {"total_bytes", bytes}};
    };
    const auto klass = [](const char *name, int students, qint64 bytes) {
        return Json{{"class_name", name}, {"student_count", students}, {"total_bytes", bytes}};
    };
    Json tools = Json::array({tool("Gallery", 1240, 4'120'000'000), tool("Homework", 3180, 1'870'000'000),
                              tool("Study Material", 412, 1'530'000'000), tool("Student Documents", 2206, 912'000'000),
                              tool("Circulars", 188, 402'000'000), tool("Announcements", 96, 214'500'000),
                              tool("Certificates", 61, 99'500'000)});
    Json classes = Json::array();
    const int students[] = {38, 41, 44, 39, 42, 40, 45, 37, 43, 36, 40, 41};
    for (int i = 0; i < 12; ++i) {
        const std::string name = "Class " + std::to_string(i + 1);
        classes.push_back(klass(name.c_str(), students[i], 180'000'000 + qint64(i) * 23'400'000));
    }
    return Json{{"summary", Json{{"storage_used_bytes", kStorageUsedBytes}, {"storage_limit_bytes", kStorageLimitMb * kMegabyte}}},
                {"tools", std::move(tools)},
                {"classes", std::move(classes)}};
}

// A parent's child born on this day of the year (the demo's second child).
Json birthdayCard(Call &call)
{
    if (call.role() != QLatin1String("parent"))
        return Json();
    const Json children = call.linkedStudents();
    if (!children.is_array() || children.size() < 2)
        return Json();
    const Json &child = children.at(1);
    const QDate today = QDate::currentDate();
    const QDate born(today.year() - 8, today.month(), std::min(today.day(), 28));
    return Json{{"student_id", child.value("id", Json())},
                {"student_name", child.value("name", Json())},
                {"class_name", child.value("class_name", Json())},
                {"section", child.value("section", Json())},
                {"date_of_birth", qb::ss(born.toString(Qt::ISODate))},
                {"age", 8},
                {"message", "Wishing you a year full of learning, laughter and friendship!"},
                {"school_name", "Greenfield Public School"}};
}

Json vanAlerts(Call &call)
{
    if (!call.hasRole({"admin", "super_admin", "receptionist", "teacher"}))
        return Json::array();
    const QString when = QDateTime::currentDateTime().addSecs(-12 * 60).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    return Json::array({Json{{"confirmation_id", 7041},
                             {"student_id", 1001},
                             {"student_name", "Aarav Sharma"},
                             {"class_name", "Class 5"},
                             {"section", "A"},
                             {"parent_name", "Rajesh Sharma"},
                             {"van_number", "MH 12 QB 4417"},
                             {"stop_name", "Sector 14"},
                             {"status", "rejected"},
                             {"reason", "My child did not board the van this morning."},
                             {"rejected_at", qb::ss(when)}}});
}

} // namespace

QB_SAMPLE_MODULE(dashboards)
{
    Collection &classes = m.collection(QStringLiteral("classes"));

    m.route("GET", QStringLiteral("/parent/dashboard-stats"), [](Call &call) {
        requireRole(call, {"parent"});
        Json children = Json::array();
        const double attendance[] = {92.5, 96.8};
        const int fees[] = {4500, 0};
        const int homework[] = {3, 1};
        const Json linked = call.linkedStudents();
        for (size_t i = 0; linked.is_array() && i < linked.size(); ++i) {
            children.push_back(Json{{"student_id", linked.at(i).value("id", Json())},
                                    {"attendance_percentage", attendance[i % 2]},
                                    {"fees_due", fees[i % 2]},
                                    {"homework_pending", homework[i % 2]}});
        }
        return ok(Json{{"attendance_percentage", 92.5}, {"fees_due", 4500}, {"homework_pending", 4}, {"children", children}});
    });

    m.route("GET", QStringLiteral("/teacher/dashboard-stats"), [&classes](Call &call) {
        requireRole(call, {"teacher"});
        int own = 0;
        for (const Json *row : classes.records(call.schoolId()))
            own += json::wholeNumber(json::find(*row, "teacher_user_id")).value_or(0) == call.userId() ? 1 : 0;
        return ok(Json{{"class_count", own}, {"homework_today_count", 2}, {"pending_count", 5}, {"student_count", own * 41}});
    });

    m.route("GET", QStringLiteral("/admin/dashboard-stats"), [&classes](Call &call) {
        requireRole(call, {"admin", "super_admin"});
        return ok(Json{{"student_count", kFeeStudentTotal},
                       {"teacher_count", 0}, // the app counts the teachers' list itself
                       {"class_count", qint64(classes.records(call.schoolId()).size())},
                       {"van_count", 6},
                       {"storage", storage()}});
    });

    m.route("GET", QStringLiteral("/admin/storage-analysis"), [](Call &call) {
        requireRole(call, {"admin", "super_admin"});
        return ok(storageAnalysis());
    });

    m.route("GET", QStringLiteral("/birthdays/today-card"), [](Call &call) { return ok(birthdayCard(call)); });

    m.route("GET", QStringLiteral("/van/alerts"), [](Call &call) { return ok(vanAlerts(call)); });
}
