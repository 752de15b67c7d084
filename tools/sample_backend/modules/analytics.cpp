// The analytics figures of a school, counted from its records when they are asked for: the
// roster (class_students), the classes, the staff, the fee items and payments, the attendance
// marks, the payroll batches and the published results. So the analytics agree with the
// dashboards, the reports and the lists, and change with them.
//
//   GET /analytics/overview    {"total_students", "total_teachers", "fee_collected" (the payments of
//                               the last twelve months), "attendance_rate" (their marks),
//                               "payroll_expense" (the latest salary month's net pay),
//                               "fee_pending" (what is left of every fee item)}
//   GET /analytics/fees        {"collected_this_month", "total_pending", "total_overdue" (left of
//                               the items past their due date: the fee defaulters report's sum),
//                               "monthly_trend", "payment_modes", "class_wise" (collected),
//                               "defaulters" (the twelve largest overdue dues)}
//   GET /analytics/attendance  {"today": {"total" (students), "present", "absent", "late" (today's
//                               marks)}, "monthly_trend", "class_wise"} (months and classes with marks)
//   GET /analytics/payroll     {"this_month", "last_month" (the net pay of the latest two salary
//                               months), "processed_batches", "pending_batches", "monthly_trend"
//                               (the latest twelve salary months), "role_wise" (the latest
//                               month's net pay by role)}
//   GET /analytics/academic    {"pass_rate", "fail_rate" (results of 33 % or more pass),
//                               "class_averages" (by short class names: "5-A"),
//                               "subject_performance", "top_students"}
//
// Rates are per cent with one decimal; an attendance rate counts the present marks of the
// school days marked (see figures.h). Overview, fees and payroll are for the admin, the super
// admin, the accountant and the office executive; attendance and academic results for every
// staff account of the school (they name students, so not for parents).

#include "clock.h"
#include "collection.h"
#include "figures.h"
#include "module.h"

#include <QDate>
#include <QLocale>
#include <QMap>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>

namespace {

using namespace qb::sample;
using qb::Json;
namespace json = qb::json;

constexpr int kMonths = 12;
constexpr double kPassPercent = 33.0;
constexpr std::size_t kListed = 12; // defaulters and top students

void requireManager(Call &call)
{
    if (!call.hasRole({"admin", "super_admin", "accountant", "office_executive"}))
        throw ApiError{403, QStringLiteral("You are not allowed to view these figures.")};
}

void requireStaff(Call &call)
{
    if (call.hasRole({"parent", "student"}))
        throw ApiError{403, QStringLiteral("You are not allowed to view these figures.")};
}

qint64 idOf(const Json &record, const char *key)
{
    return json::wholeNumber(json::find(record, key)).value_or(0);
}

QString textOf(const Json &record, const char *key)
{
    return json::text(json::find(record, key));
}

double oneDecimal(double value)
{
    return std::round(value * 10) / 10;
}

double percentOf(double part, double whole)
{
    return whole <= 0 ? 0.0 : oneDecimal(100.0 * part / whole);
}

// The first day of the oldest of the last twelve months.
QDate firstMonth()
{
    const QDate today = Clock::today();
    return QDate(today.year(), today.month(), 1).addMonths(1 - kMonths);
}

// The index of day's month among the last twelve, or -1 outside them.
int monthIndex(const QDate &day)
{
    const QDate first = firstMonth();
    if (!day.isValid() || day < first || day > Clock::today())
        return -1;
    return (day.year() - first.year()) * 12 + day.month() - first.month();
}

QString monthName(int index)
{
    const QDate month = firstMonth().addMonths(index);
    return QLocale::c().monthName(month.month()) + QLatin1Char(' ') + QString::number(month.year());
}

QDate dayOf(const Json &record, const char *key)
{
    return QDate::fromString(textOf(record, key).left(10), Qt::ISODate);
}

// "Class 5 - A" → "5-A", "LKG - A" → "LKG-A": what a chart's axis has room for.
QString shortName(const Json &klass)
{
    QString name = textOf(klass, "name");
    name = name.startsWith(QLatin1String("Class ")) ? name.mid(6) : name.left(3);
    const QString section = textOf(klass, "section");
    return section.isEmpty() ? name : name + QLatin1Char('-') + section;
}

struct School
{
    Collection &classes;
    Collection &roster;
    Collection &staff;
    Collection &batches;
    Collection &items;
    Collection &payments;
    Collection &marks;
    Collection &results;

    // Each student's row of the roster, by id.
    std::map<qint64, const Json *> students(qint64 school)
    {
        std::map<qint64, const Json *> byId;
        for (const Json *row : roster.records(school))
            byId[idOf(*row, "id")] = row;
        return byId;
    }

    int teachers(qint64 school)
    {
        int count = 0;
        for (const Json *row : staff.records(school))
            count += textOf(*row, "role") == QLatin1String("teacher");
        return count;
    }

    // The payments of the last twelve months, month by month.
    std::array<double, kMonths> collected(qint64 school)
    {
        std::array<double, kMonths> months{};
        for (const Json *payment : payments.records(school))
            if (const int i = monthIndex(dayOf(*payment, "paid_at")); i >= 0)
                months[std::size_t(i)] += numberAt(*payment, "amount");
        return months;
    }

    double pending(qint64 school, bool onlyOverdue)
    {
        const QDate today = Clock::today();
        double total = 0;
        for (const Json *item : items.records(school)) {
            const QDate due = feeDueDate(*item);
            if (!onlyOverdue || (due.isValid() && due < today))
                total += feeBalance(*item);
        }
        return total;
    }

    // The marks of the last twelve months.
    AttendanceTally yearTally(qint64 school)
    {
        AttendanceTally tally;
        for (const Json *mark : marks.records(school))
            if (monthIndex(markDay(*mark)) >= 0)
                tally.add(*mark);
        return tally;
    }

    // The salary months of the batches, oldest first, with their net pay and slips.
    struct SalaryMonth
    {
        double net = 0;
        std::vector<const Json *> slips;
    };
    std::map<QString, SalaryMonth> salaryMonths(qint64 school)
    {
        std::map<QString, SalaryMonth> months;
        for (const Json *batch : batches.records(school)) {
            SalaryMonth &month = months[textOf(*batch, "salary_month")];
            if (const Json *slips = json::find(*batch, "slips"); slips && slips->is_array())
                for (const Json &slip : *slips) {
                    month.net += numberAt(slip, "net_pay");
                    month.slips.push_back(&slip);
                }
        }
        return months;
    }
};

double latestNet(const std::map<QString, School::SalaryMonth> &months, int back)
{
    if (int(months.size()) <= back)
        return 0;
    return std::prev(months.end(), back + 1)->second.net;
}

Json overview(School &school, qint64 id)
{
    double collected = 0;
    for (double month : school.collected(id))
        collected += month;
    return Json{{"total_students", qint64(school.roster.records(id).size())},
                {"total_teachers", school.teachers(id)},
                {"fee_collected", amountFigure(collected)},
                {"attendance_rate", school.yearTally(id).percent()},
                {"payroll_expense", amountFigure(latestNet(school.salaryMonths(id), 0))},
                {"fee_pending", amountFigure(school.pending(id, false))}};
}

Json fees(School &school, qint64 id)
{
    const std::array<double, kMonths> months = school.collected(id);
    Json trend = Json::array();
    for (int i = 0; i < kMonths; ++i)
        trend.push_back(Json{{"month", qb::ss(monthName(i))}, {"total", amountFigure(months[std::size_t(i)])}});

    const std::map<qint64, const Json *> students = school.students(id);
    QMap<QString, double> modes;
    std::map<qint64, double> byClass;
    for (const Json *payment : school.payments.records(id)) {
        if (monthIndex(dayOf(*payment, "paid_at")) < 0)
            continue;
        const double amount = numberAt(*payment, "amount");
        const QString mode = textOf(*payment, "payment_mode").trimmed().toUpper();
        modes[mode.isEmpty() ? QStringLiteral("OTHER") : mode] += amount;
        if (const auto student = students.find(idOf(*payment, "student_id")); student != students.end())
            byClass[idOf(*student->second, "class_id")] += amount;
    }
    Json paymentModes = Json::object();
    for (auto it = modes.cbegin(); it != modes.cend(); ++it)
        paymentModes[qb::ss(it.key())] = amountFigure(it.value());
    Json classWise = Json::array();
    for (const Json *klass : school.classes.records(id))
        classWise.push_back(Json{{"class_name", qb::ss(sectionLabel(*klass))}, {"total", amountFigure(byClass[idOf(*klass, "id")])}});

    // The students with the most left unpaid past its due date.
    const QDate today = Clock::today();
    std::map<qint64, double> overdue;
    for (const Json *item : school.items.records(id)) {
        const QDate due = feeDueDate(*item);
        if (due.isValid() && due < today && feeBalance(*item) > 0)
            overdue[idOf(*item, "student_id")] += feeBalance(*item);
    }
    std::vector<std::pair<qint64, double>> ranked(overdue.begin(), overdue.end());
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    Json defaulters = Json::array();
    for (const auto &[studentId, due] : ranked) {
        const auto student = students.find(studentId);
        if (student == students.end())
            continue;
        defaulters.push_back(Json{{"name", student->second->value("name", Json(""))},
                                  {"class_name", qb::ss(sectionLabel(*student->second, "class_name"))},
                                  {"due", amountFigure(due)}});
        if (defaulters.size() >= kListed)
            break;
    }
    return Json{{"collected_this_month", amountFigure(months.back())},
                {"total_pending", amountFigure(school.pending(id, false))},
                {"total_overdue", amountFigure(school.pending(id, true))},
                {"monthly_trend", std::move(trend)},
                {"payment_modes", std::move(paymentModes)},
                {"class_wise", std::move(classWise)},
                {"defaulters", std::move(defaulters)}};
}

Json attendance(School &school, qint64 id)
{
    const QDate today = Clock::today();
    AttendanceTally todays;
    std::array<AttendanceTally, kMonths> months;
    std::map<qint64, AttendanceTally> classes;
    for (const Json *mark : school.marks.records(id)) {
        const QDate day = markDay(*mark);
        if (day == today)
            todays.add(*mark);
        if (const int i = monthIndex(day); i >= 0) {
            months[std::size_t(i)].add(*mark);
            classes[idOf(*mark, "class_id")].add(*mark);
        }
    }
    Json trend = Json::array();
    for (int i = 0; i < kMonths; ++i)
        if (months[std::size_t(i)].days() > 0)
            trend.push_back(Json{{"month", qb::ss(monthName(i))}, {"percentage", months[std::size_t(i)].percent()}});
    Json classWise = Json::array();
    for (const Json *klass : school.classes.records(id))
        if (const auto found = classes.find(idOf(*klass, "id")); found != classes.end() && found->second.days() > 0)
            classWise.push_back(Json{{"class_name", qb::ss(sectionLabel(*klass))}, {"percentage", found->second.percent()}});
    return Json{{"today", Json{{"total", qint64(school.roster.records(id).size())},
                               {"present", todays.present},
                               {"absent", todays.absent},
                               {"late", todays.late}}},
                {"monthly_trend", std::move(trend)},
                {"class_wise", std::move(classWise)}};
}

Json payroll(School &school, qint64 id)
{
    const std::map<QString, School::SalaryMonth> months = school.salaryMonths(id);
    // The latest twelve salary months, oldest first: the last is "this month".
    Json trend = Json::array();
    for (auto it = std::prev(months.end(), std::min<std::ptrdiff_t>(kMonths, std::ssize(months))); it != months.end(); ++it) {
        const QDate month = QDate::fromString(it->first + QStringLiteral("-01"), Qt::ISODate);
        const QString name = month.isValid() ? QLocale::c().monthName(month.month()) + QLatin1Char(' ') + QString::number(month.year()) : it->first;
        trend.push_back(Json{{"month", qb::ss(name)}, {"total", amountFigure(it->second.net)}});
    }
    // The latest month's pay by role, the largest bills first.
    QMap<qint64, QString> roles;
    for (const Json *row : school.staff.records(id))
        roles.insert(idOf(*row, "id"), textOf(*row, "role"));
    QMap<QString, double> byRole;
    if (!months.empty())
        for (const Json *slip : months.rbegin()->second.slips)
            byRole[roles.value(idOf(*slip, "staff_id"), QStringLiteral("staff"))] += numberAt(*slip, "net_pay");
    std::vector<std::pair<QString, double>> ranked(byRole.keyValueBegin(), byRole.keyValueEnd());
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    Json roleWise = Json::array();
    for (const auto &[role, total] : ranked)
        roleWise.push_back(Json{{"role", qb::ss(role)}, {"total", amountFigure(total)}});
    int processed = 0;
    int pending = 0;
    for (const Json *batch : school.batches.records(id))
        (textOf(*batch, "status") == QLatin1String("processed") ? processed : pending) += 1;
    return Json{{"this_month", amountFigure(latestNet(months, 0))},
                {"last_month", amountFigure(latestNet(months, 1))},
                {"processed_batches", processed},
                {"pending_batches", pending},
                {"monthly_trend", std::move(trend)},
                {"role_wise", std::move(roleWise)}};
}

// Marks and the most they could have been.
struct Score
{
    double marks = 0;
    double total = 0;
    void add(double m, double t) { marks += m; total += t; }
    double percent() const { return percentOf(marks, total); }
};

Json academic(School &school, qint64 id)
{
    int passed = 0, counted = 0;
    std::map<qint64, Score> classes, students;
    QStringList subjectOrder;
    QMap<QString, Score> subjects;
    QMap<qint64, std::pair<QString, QString>> names; // student id → name, class
    for (const Json *result : school.results.records(id)) {
        Score score;
        const Json *rows = json::find(*result, "results");
        for (std::size_t i = 0; rows && rows->is_array() && i < rows->size(); ++i) {
            const Json &row = rows->at(i);
            const double marks = numberAt(row, "marks"), total = numberAt(row, "total_marks");
            if (total <= 0)
                continue;
            score.add(marks, total);
            const QString subject = textOf(row, "subject").trimmed();
            if (!subjects.contains(subject))
                subjectOrder << subject;
            subjects[subject].add(marks, total);
        }
        if (score.total <= 0)
            continue;
        ++counted;
        passed += score.percent() >= kPassPercent;
        classes[idOf(*result, "class_id")].add(score.marks, score.total);
        const qint64 student = idOf(*result, "student_id");
        students[student].add(score.marks, score.total);
        names.insert(student, {textOf(*result, "student_name"), textOf(*result, "class_name")});
    }
    Json averages = Json::array();
    for (const Json *klass : school.classes.records(id))
        if (const auto found = classes.find(idOf(*klass, "id")); found != classes.end())
            averages.push_back(Json{{"class_name", qb::ss(shortName(*klass))}, {"average", found->second.percent()}});
    Json performance = Json::array();
    for (const QString &subject : std::as_const(subjectOrder))
        performance.push_back(Json{{"subject", qb::ss(subject)}, {"average", subjects.value(subject).percent()}});
    std::vector<std::pair<qint64, double>> ranked;
    for (const auto &[student, score] : students)
        ranked.emplace_back(student, score.percent());
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    Json top = Json::array();
    for (std::size_t i = 0; i < ranked.size() && i < kListed; ++i)
        top.push_back(Json{{"name", qb::ss(names.value(ranked[i].first).first)},
                           {"class_name", qb::ss(names.value(ranked[i].first).second)},
                           {"score", ranked[i].second}});
    const double passRate = percentOf(passed, counted);
    return Json{{"pass_rate", passRate}, {"fail_rate", counted ? oneDecimal(100.0 - passRate) : 0.0},
                {"class_averages", std::move(averages)}, {"subject_performance", std::move(performance)},
                {"top_students", std::move(top)}};
}

} // namespace

QB_SAMPLE_MODULE(analytics)
{
    auto school = std::make_shared<School>(School{m.collection(QStringLiteral("classes")), m.collection(QStringLiteral("class_students")),
                                                  m.collection(QStringLiteral("staff_accounts")),
                                                  m.collection(QStringLiteral("payroll_batches")),
                                                  m.collection(QStringLiteral("fee_items")),
                                                  m.collection(QStringLiteral("fee_payments")),
                                                  m.collection(QStringLiteral("attendance_records")),
                                                  m.collection(QStringLiteral("exam_results"))});
    m.route("GET", QStringLiteral("/analytics/overview"), [school](Call &call) {
        requireManager(call);
        return ok(overview(*school, call.schoolId()));
    });
    m.route("GET", QStringLiteral("/analytics/fees"), [school](Call &call) {
        requireManager(call);
        return ok(fees(*school, call.schoolId()));
    });
    m.route("GET", QStringLiteral("/analytics/attendance"), [school](Call &call) {
        requireStaff(call);
        return ok(attendance(*school, call.schoolId()));
    });
    m.route("GET", QStringLiteral("/analytics/payroll"), [school](Call &call) {
        requireManager(call);
        return ok(payroll(*school, call.schoolId()));
    });
    m.route("GET", QStringLiteral("/analytics/academic"), [school](Call &call) {
        requireStaff(call);
        return ok(academic(*school, call.schoolId()));
    });
}
