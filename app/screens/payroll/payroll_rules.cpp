#include "screens/payroll/payroll_rules.h"

#include "core/app_theme.h"
#include "services/session_records.h"
#include "widgets/attachment_actions.h"

#include <QRegularExpression>

#include <cmath>

namespace qb::payroll {

namespace {

const QString kProcessed = QStringLiteral("processed");

// A decimal number as the user typed it (surrounding blanks allowed); none otherwise.
std::optional<double> typedNumber(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<qint64> typedWholeNumber(const QString &text)
{
    static const QRegularExpression whole(QStringLiteral("^[+-]?\\d+$"));
    const QString trimmed = text.trimmed();
    if (!whole.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

Json listAt(const Json &record, std::string_view key)
{
    const Json *value = json::find(record, key);
    return value && value->is_array() ? *value : Json::array();
}

bool containsFolded(const Json &batch, std::string_view key, const QString &search)
{
    const Json *value = json::find(batch, key);
    return !json::isNone(value) && json::text(value).toLower().contains(search.toLower());
}

} // namespace

QString statusWord(const Json &batch)
{
    const Json *status = json::find(batch, "status");
    return json::isNone(status) ? QStringLiteral("draft") : json::text(status);
}

bool isGreenStatus(const QString &word)
{
    return word == kProcessed || word == QLatin1String("paid");
}

bool isLockedStatus(const QString &word)
{
    return word == kProcessed;
}

bool isPendingStatus(const QString &word)
{
    return word != kProcessed;
}

QColor statusColor(const QString &word, bool dark)
{
    return isGreenStatus(word) ? Palette::success.pick(dark) : Palette::accent.pick(dark);
}

QStringList filterWords()
{
    return {kAllStatuses, QStringLiteral("unpaid"), QStringLiteral("paid"), kProcessed};
}

bool isListed(const Json &batch, const QString &search, const QString &filter)
{
    bool found = search.isEmpty();
    if (!found) {
        const Json *month = json::find(batch, "salary_month");
        found = containsFolded(batch, "document_no", search) || containsFolded(batch, "staff_name", search)
                || (!json::isNone(month) && json::text(month).contains(search, Qt::CaseSensitive));
    }
    if (!found)
        return false;
    if (filter == kAllStatuses)
        return true;
    // The batch's own `status`: a batch without one matches no chip but "all".
    const Json *status = json::find(batch, "status");
    return !json::isNone(status) && json::text(status) == filter;
}

JsonList listedBatches(const JsonList &batches, const QString &search, const QString &filter)
{
    JsonList shown;
    for (const Json &batch : batches) {
        if (isListed(batch, search, filter))
            shown.push_back(batch);
    }
    return shown;
}

int pendingCount(const JsonList &batches)
{
    int count = 0;
    for (const Json &batch : batches)
        count += json::text(json::find(batch, "status")) != kProcessed;
    return count;
}

QString money(const Json *value, const QString &fallback)
{
    return QStringLiteral("Rs. ") + (json::isNone(value) ? fallback : json::text(value));
}

bool canManage(const std::optional<AppUser> &user)
{
    if (!user)
        return false;
    if (user->canAccessPayroll)
        return true;
    switch (user->role) {
    case UserRole::admin:
    case UserRole::accountant:
    case UserRole::officeExecutive:
    case UserRole::superAdmin:
        return true;
    default:
        return false;
    }
}

DashboardFace dashboardFace(const DashboardState &state)
{
    if (state.structuresPending && state.loading)
        return DashboardFace::loading;
    if (state.structuresFailed)
        return DashboardFace::structuresFailed;
    if (state.hasError && state.loadedCount == 0)
        return DashboardFace::loadFailed;
    if (state.listedCount == 0 && state.structureCount == 0 && state.search.isEmpty() && state.filter == kAllStatuses)
        return DashboardFace::noSetup;
    return DashboardFace::dashboard;
}

SlipInputs slipInputs(const Json &slip)
{
    const Json *basic = json::find(slip, "basic_pay");
    const Json *lwp = json::find(slip, "lwp_days");
    return SlipInputs{.basicPay = json::isNone(basic) ? QStringLiteral("0") : json::text(basic),
                      .lwpDays = json::isNone(lwp) ? QStringLiteral("0") : json::text(lwp),
                      .allowances = listAt(slip, "allowances"),
                      .deductions = listAt(slip, "deductions")};
}

namespace {

// The checked basic pay and LWP days, or the refusal.
QString checkInputs(const SlipInputs &inputs, double &basic, qint64 &lwp)
{
    const std::optional<double> pay = typedNumber(inputs.basicPay);
    if (!pay || *pay < 0)
        return QStringLiteral("Basic pay must be a number of 0 or more");
    const std::optional<qint64> days = typedWholeNumber(inputs.lwpDays);
    if (!days || *days < 0)
        return QStringLiteral("LWP days must be a whole number of 0 or more");
    basic = *pay;
    lwp = *days;
    return {};
}

} // namespace

Payload slipPayload(const SlipInputs &inputs)
{
    double basic = 0;
    qint64 lwp = 0;
    const QString refusal = checkInputs(inputs, basic, lwp);
    if (!refusal.isEmpty())
        return {std::nullopt, refusal};
    Json body = Json::object();
    body["basic_pay"] = basic;
    body["lwp_days"] = lwp;
    body["allowances"] = inputs.allowances;
    body["deductions"] = inputs.deductions;
    return {std::move(body), {}};
}

Json structureSlip(const Json &structure)
{
    Json slip = Json::object();
    const Json *basic = json::find(structure, "basic_salary");
    slip["basic_pay"] = basic ? *basic : Json(nullptr);
    slip["lwp_days"] = 0;
    slip["allowances"] = listAt(structure, "allowances");
    slip["deductions"] = listAt(structure, "deductions");
    return slip;
}

Payload structurePayload(const Json &structure, const SlipInputs &inputs)
{
    // The LWP days of a structure are not sent and so not checked.
    SlipInputs checked = inputs;
    checked.lwpDays = QStringLiteral("0");
    double basic = 0;
    qint64 lwp = 0;
    const QString refusal = checkInputs(checked, basic, lwp);
    if (!refusal.isEmpty())
        return {std::nullopt, refusal};
    Json body = Json::object();
    const Json *staff = json::find(structure, "staff_id");
    body["staff_id"] = staff ? *staff : Json(nullptr);
    body["basic_salary"] = basic;
    body["allowances"] = inputs.allowances;
    body["deductions"] = inputs.deductions;
    return {std::move(body), {}};
}

Payload newEntry(const QString &name, const QString &amount)
{
    const std::optional<double> value = typedNumber(amount);
    if (!value)
        return {std::nullopt, QStringLiteral("Amount must be a number")};
    Json entry = Json::object();
    entry["name"] = ss(name);
    entry["amount"] = *value;
    return {std::move(entry), {}};
}

QString entryName(const Json &entry, bool allowance)
{
    const Json *name = json::find(entry, "name");
    if (json::isNone(name))
        return allowance ? QStringLiteral("Allowance") : QStringLiteral("Deduction");
    return json::text(name);
}

QStringList allStaffIds(const JsonList &structures)
{
    QStringList ids;
    for (const Json &structure : structures)
        ids << json::text(json::find(structure, "staff_id"));
    return ids;
}

QStringList toggled(const QStringList &selection, const QString &id, bool ticked)
{
    QStringList next = selection;
    next.removeAll(id);
    if (ticked)
        next << id;
    return next;
}

Payload batchPayload(const QString &salaryMonth, const QStringList &selection)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{4})-(0[1-9]|1[0-2])$"));
    const QRegularExpressionMatch match = form.match(salaryMonth);
    if (!match.hasMatch())
        return {std::nullopt, QStringLiteral("Enter the salary month as YYYY-MM, with a month from 01 to 12")};
    Json ids = Json::array();
    for (const QString &id : selection) {
        const std::optional<qint64> value = typedWholeNumber(id);
        if (!value)
            return {std::nullopt, QStringLiteral("Invalid staff id: ") + id};
        ids.push_back(*value);
    }
    Json body = Json::object();
    body["salary_month"] = ss(salaryMonth);
    body["start_date"] = ss(salaryMonth + QStringLiteral("-01"));
    body["end_date"] = ss(salaryMonth + QStringLiteral("-28"));
    body["staff_ids"] = std::move(ids);
    return {std::move(body), {}};
}

QString batchExportName(const Json &batch)
{
    const QString cleaned = AttachmentActions::cleanFileName(json::text(json::find(batch, "document_no")));
    if (cleaned.isEmpty())
        return QStringLiteral("payroll_batch.csv");
    return QStringLiteral("payroll_batch_") + cleaned + QStringLiteral(".csv");
}

} // namespace qb::payroll
