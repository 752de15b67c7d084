// The analytics figures of a school: a year of fee collections and payroll, today's and the
// year's attendance, and the academic results. The classes and their students, the staff (with
// their salary structures) and the payroll batches come from the school's records, so the
// counts agree with the dashboards; the fees per class, the collection and attendance rates and
// the scores are fixed here, so the demo always shows the same picture, dated to this month.
//
//   GET /analytics/overview    {"total_students", "total_teachers", "fee_collected", "attendance_rate",
//                               "payroll_expense", "fee_pending"}
//   GET /analytics/fees        {"collected_this_month", "total_pending", "total_overdue", "monthly_trend",
//                               "payment_modes", "class_wise", "defaulters"}
//   GET /analytics/attendance  {"today", "monthly_trend", "class_wise"}
//   GET /analytics/payroll     {"this_month", "last_month", "processed_batches", "pending_batches",
//                               "monthly_trend", "role_wise"}
//   GET /analytics/academic    {"pass_rate", "fail_rate", "class_averages" (by short class names: "5-A"),
//                               "subject_performance", "top_students"}
//
// Overview, fees and payroll are for the admin, the super admin, the accountant and the office
// executive; attendance and academic results for every signed-in account of the school.

#include "clock.h"
#include "collection.h"
#include "module.h"

#include <QDate>
#include <QLocale>
#include <QMap>
#include <QSet>

#include <array>
#include <cmath>
#include <memory>

namespace {

using namespace qb::sample;
using qb::Json;
namespace json = qb::json;

constexpr int kMonths = 12;
// The share of a month's fees collected in each of the last twelve months, oldest first: the
// new session's admissions in April lift its month, the summer holidays lower theirs.
constexpr std::array<double, kMonths> kCollectionShare = {0.93, 0.88, 0.95, 0.97, 0.84, 0.91,
                                                          0.96, 0.89, 0.92, 0.98, 0.87, 0.78};
// Attendance of the school in each of the last twelve months, oldest first (the monsoon dips).
constexpr std::array<double, kMonths> kAttendance = {92.4, 90.8, 88.1, 85.6, 87.9, 91.2,
                                                     93.5, 94.1, 92.7, 89.3, 91.8, 93.0};
// Per class (in the school's class order): monthly fee, attendance and average score. The
// strength of a class is its students on the roster.
struct ClassFigures
{
    int monthlyFee;
    double attendance;
    double average;
};
constexpr std::array<ClassFigures, 10> kClassFigures = {{{3200, 93.4, 78.6}, {3200, 88.2, 72.1}, {3400, 80.0, 68.4},
                                                         {3400, 84.7, 74.9}, {3600, 91.6, 81.2}, {3600, 76.3, 59.7},
                                                         {2600, 72.8, 85.0}, {2800, 60.0, 47.5}, {2800, 86.1, 70.0},
                                                         {2800, 90.4, 66.3}}};
// The salary of a role whose staff have no salary structure, and its pay rise in April.
const QMap<QString, double> kTypicalSalary = {
    {QStringLiteral("teacher"), 41000},        {QStringLiteral("admin"), 68000},
    {QStringLiteral("accountant"), 39000},     {QStringLiteral("receptionist"), 24000},
    {QStringLiteral("office_executive"), 31000}, {QStringLiteral("librarian"), 27000},
    {QStringLiteral("driver"), 19500},         {QStringLiteral("security_guard"), 16500},
    {QStringLiteral("hostel_warden"), 29000},  {QStringLiteral("mess_manager"), 26000},
    {QStringLiteral("hostel_staff"), 15500},   {QStringLiteral("library_staff"), 17000},
};
constexpr double kPayRise = 0.06;

void requireManager(Call &call)
{
    if (!call.hasRole({"admin", "super_admin", "accountant", "office_executive"}))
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

// The last twelve months, oldest first, as "January 2026".
QStringList lastMonths()
{
    QStringList months;
    const QDate first = Clock::today().addMonths(1 - kMonths);
    for (int i = 0; i < kMonths; ++i) {
        const QDate month = first.addMonths(i);
        months << QLocale::c().monthName(month.month()) + QLatin1Char(' ') + QString::number(month.year());
    }
    return months;
}

double rounded(double value, double step)
{
    return std::round(value / step) * step;
}

double oneDecimal(double value)
{
    return std::round(value * 10) / 10;
}

struct School
{
    Collection &classes;
    Collection &roster;
    Collection &staff;
    Collection &structures;
    Collection &batches;
    Collection &subjects;

    struct Class
    {
        QString name;      // "Class 5 - A"
        QString shortName; // "5-A", "LKG-A": what a chart's axis has room for
        int strength;
        ClassFigures figures;
    };

    std::vector<Class> classList(qint64 schoolId)
    {
        QMap<qint64, int> strengths;
        for (const Json *row : roster.records(schoolId))
            ++strengths[idOf(*row, "class_id")];
        std::vector<Class> list;
        std::size_t i = 0;
        for (const Json *row : classes.records(schoolId)) {
            const QString section = textOf(*row, "section");
            QString name = textOf(*row, "name");
            QString shortName = name.startsWith(QLatin1String("Class ")) ? name.mid(6) : name.left(3);
            if (!section.isEmpty()) {
                name += QStringLiteral(" - ") + section;
                shortName += QLatin1Char('-') + section;
            }
            list.push_back({name, shortName, strengths.value(idOf(*row, "id")), kClassFigures[i++ % kClassFigures.size()]});
        }
        return list;
    }

    int students(qint64 schoolId)
    {
        return int(roster.records(schoolId).size());
    }

    double monthlyFees(qint64 schoolId)
    {
        double total = 0;
        for (const Class &c : classList(schoolId))
            total += double(c.strength) * c.figures.monthlyFee;
        return total;
    }

    // The students of the roster: name and class, in roster order.
    std::vector<std::pair<QString, QString>> names(qint64 schoolId)
    {
        std::vector<std::pair<QString, QString>> list;
        for (const Json *row : roster.records(schoolId)) {
            QString className = textOf(*row, "class_name");
            if (const QString section = textOf(*row, "section"); !section.isEmpty() && !className.contains(section))
                className += QStringLiteral(" - ") + section;
            list.emplace_back(textOf(*row, "name"), className);
        }
        return list;
    }

    // The monthly salary bill of each role: the net pay of the staff with a salary structure,
    // the role's typical salary for the others.
    QMap<QString, double> salaries(qint64 schoolId)
    {
        QMap<QString, double> byRole;
        QSet<qint64> structured;
        for (const Json *row : structures.records(schoolId)) {
            double net = numberAt(*row, "basic_salary");
            for (const char *key : {"allowances", "deductions"}) {
                const Json *list = json::find(*row, key);
                for (std::size_t i = 0; list && list->is_array() && i < list->size(); ++i)
                    net += (std::string_view(key) == "allowances" ? 1 : -1) * numberAt(list->at(i), "amount");
            }
            byRole[textOf(*row, "role")] += net;
            structured.insert(idOf(*row, "staff_id"));
        }
        for (const Json *row : staff.records(schoolId)) {
            const QString role = textOf(*row, "role");
            if (!structured.contains(idOf(*row, "id")) && kTypicalSalary.contains(role))
                byRole[role] += kTypicalSalary.value(role);
        }
        return byRole;
    }

    int teachers(qint64 schoolId)
    {
        int count = 0;
        for (const Json *row : staff.records(schoolId))
            count += textOf(*row, "role") == QLatin1String("teacher");
        return count;
    }
};

// The months from the oldest to this one, the last April's pay rise included from April on.
std::vector<double> payrollTrend(double bill)
{
    std::vector<double> totals;
    const QDate first = Clock::today().addMonths(1 - kMonths);
    // Before the last April, pay was kPayRise lower.
    const QDate today = Clock::today();
    const QDate april(today.month() >= 4 ? today.year() : today.year() - 1, 4, 1);
    for (int i = 0; i < kMonths; ++i) {
        const QDate month = first.addMonths(i);
        const double factor = month < april ? 1 / (1 + kPayRise) : 1.0;
        // Overtime and arrears vary the bill a little from month to month.
        const double extra = 1 + 0.012 * ((i * 7) % 5);
        totals.push_back(rounded(bill * factor * extra, 10));
    }
    return totals;
}

Json overview(School &school, qint64 schoolId)
{
    const double monthly = school.monthlyFees(schoolId);
    double collected = 0;
    for (double share : kCollectionShare)
        collected += monthly * share;
    double sum = 0;
    for (double p : kAttendance)
        sum += p;
    const QMap<QString, double> salaries = school.salaries(schoolId);
    double bill = 0;
    for (double v : salaries)
        bill += v;
    return Json{{"total_students", school.students(schoolId)},
                {"total_teachers", school.teachers(schoolId)},
                {"fee_collected", amountFigure(rounded(collected, 100))},
                {"attendance_rate", oneDecimal(sum / kMonths)},
                {"payroll_expense", amountFigure(payrollTrend(bill).back())},
                {"fee_pending", amountFigure(rounded(monthly * kMonths - collected, 100))}};
}

Json fees(School &school, qint64 schoolId)
{
    const double monthly = school.monthlyFees(schoolId);
    const QStringList months = lastMonths();
    Json trend = Json::array();
    double collected = 0;
    for (int i = 0; i < kMonths; ++i) {
        const double total = rounded(monthly * kCollectionShare[std::size_t(i)], 50);
        collected += total;
        trend.push_back(Json{{"month", qb::ss(months[i])}, {"total", amountFigure(total)}});
    }
    const double pending = rounded(monthly * kMonths - collected, 50);
    Json classWise = Json::array();
    for (const School::Class &c : school.classList(schoolId)) {
        const double share = 0.86 + 0.01 * (c.strength % 9);
        classWise.push_back(Json{{"class_name", qb::ss(c.name)},
                                 {"total", amountFigure(rounded(double(c.strength) * c.figures.monthlyFee * kMonths * share, 50))}});
    }
    // UPI most, then cash at the counter, then cards.
    const double thisMonth = trend.back()["total"].get<double>();
    Json modes = Json{{"UPI", amountFigure(rounded(collected * 0.54, 50))},
                      {"CASH", amountFigure(rounded(collected * 0.31, 50))},
                      {"CARD", amountFigure(rounded(collected * 0.15, 50))}};
    Json defaulters = Json::array();
    const auto names = school.names(schoolId);
    for (std::size_t i = 0; i < names.size() && defaulters.size() < 12; i += 1) {
        const double due = rounded(3200.0 * double(12 - defaulters.size()) * 0.75 + 450.0 * double(i % 4), 50);
        defaulters.push_back(Json{{"name", qb::ss(names[i].first)}, {"class_name", qb::ss(names[i].second)}, {"due", amountFigure(due)}});
    }
    return Json{{"collected_this_month", amountFigure(thisMonth)},
                {"total_pending", amountFigure(pending)},
                {"total_overdue", amountFigure(rounded(pending * 0.42, 50))},
                {"monthly_trend", std::move(trend)},
                {"payment_modes", std::move(modes)},
                {"class_wise", std::move(classWise)},
                {"defaulters", std::move(defaulters)}};
}

Json attendance(School &school, qint64 schoolId)
{
    const int total = school.students(schoolId);
    const int absent = int(std::lround(total * 0.064));
    const int late = int(std::lround(total * 0.028));
    const QStringList months = lastMonths();
    Json trend = Json::array();
    for (int i = 0; i < kMonths; ++i)
        trend.push_back(Json{{"month", qb::ss(months[i])}, {"percentage", kAttendance[std::size_t(i)]}});
    Json classWise = Json::array();
    for (const School::Class &c : school.classList(schoolId))
        classWise.push_back(Json{{"class_name", qb::ss(c.name)}, {"percentage", c.figures.attendance}});
    return Json{{"today", Json{{"total", total}, {"present", total - absent}, {"absent", absent}, {"late", late}}},
                {"monthly_trend", std::move(trend)},
                {"class_wise", std::move(classWise)}};
}

Json payroll(School &school, qint64 schoolId)
{
    const QMap<QString, double> salaries = school.salaries(schoolId);
    double bill = 0;
    for (double v : salaries)
        bill += v;
    const std::vector<double> totals = payrollTrend(bill);
    const QStringList months = lastMonths();
    Json trend = Json::array();
    for (int i = 0; i < kMonths; ++i)
        trend.push_back(Json{{"month", qb::ss(months[i])}, {"total", amountFigure(totals[std::size_t(i)])}});
    // The largest bills first.
    std::vector<std::pair<QString, double>> roles(salaries.keyValueBegin(), salaries.keyValueEnd());
    std::stable_sort(roles.begin(), roles.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    Json roleWise = Json::array();
    for (const auto &[role, total] : roles)
        roleWise.push_back(Json{{"role", qb::ss(role)}, {"total", amountFigure(total)}});
    int processed = 0;
    int pending = 0;
    for (const Json *batch : school.batches.records(schoolId))
        (textOf(*batch, "status") == QLatin1String("processed") ? processed : pending) += 1;
    return Json{{"this_month", amountFigure(totals.back())},
                {"last_month", amountFigure(totals[kMonths - 2])},
                {"processed_batches", processed},
                {"pending_batches", pending},
                {"monthly_trend", std::move(trend)},
                {"role_wise", std::move(roleWise)}};
}

Json academic(School &school, qint64 schoolId)
{
    Json averages = Json::array();
    for (const School::Class &c : school.classList(schoolId))
        averages.push_back(Json{{"class_name", qb::ss(c.shortName)}, {"average", c.figures.average}});
    // Every subject the school teaches, once, by name.
    QStringList subjects;
    for (const Json *row : school.subjects.records(schoolId)) {
        const QString name = textOf(*row, "name");
        if (!name.isEmpty() && !subjects.contains(name))
            subjects << name;
    }
    Json performance = Json::array();
    for (qsizetype i = 0; i < subjects.size(); ++i)
        performance.push_back(Json{{"subject", qb::ss(subjects[i])}, {"average", oneDecimal(82.4 - 6.3 * double(i % 6) + 1.7 * double(i / 6))}});
    Json top = Json::array();
    const auto names = school.names(schoolId);
    for (std::size_t i = 0; i < names.size() && top.size() < 12; ++i) {
        const std::size_t pick = (i * 7) % names.size(); // not the defaulters' order
        top.push_back(Json{{"name", qb::ss(names[pick].first)}, {"class_name", qb::ss(names[pick].second)},
                           {"score", oneDecimal(98.6 - 1.35 * double(i))}});
    }
    return Json{{"pass_rate", 91.4}, {"fail_rate", 8.6}, {"class_averages", std::move(averages)},
                {"subject_performance", std::move(performance)}, {"top_students", std::move(top)}};
}

} // namespace

QB_SAMPLE_MODULE(analytics)
{
    auto school = std::make_shared<School>(School{m.collection(QStringLiteral("classes")), m.collection(QStringLiteral("class_students")),
                                                  m.collection(QStringLiteral("staff_accounts")),
                                                  m.collection(QStringLiteral("payroll_structures")),
                                                  m.collection(QStringLiteral("payroll_batches")),
                                                  m.collection(QStringLiteral("subjects"))});
    m.route("GET", QStringLiteral("/analytics/overview"), [school](Call &call) {
        requireManager(call);
        return ok(overview(*school, call.schoolId()));
    });
    m.route("GET", QStringLiteral("/analytics/fees"), [school](Call &call) {
        requireManager(call);
        return ok(fees(*school, call.schoolId()));
    });
    m.route("GET", QStringLiteral("/analytics/attendance"), [school](Call &call) {
        return ok(attendance(*school, call.schoolId()));
    });
    m.route("GET", QStringLiteral("/analytics/payroll"), [school](Call &call) {
        requireManager(call);
        return ok(payroll(*school, call.schoolId()));
    });
    m.route("GET", QStringLiteral("/analytics/academic"), [school](Call &call) {
        return ok(academic(*school, call.schoolId()));
    });
}
