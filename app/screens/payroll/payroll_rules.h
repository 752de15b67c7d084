#pragma once
// The pure rules of the payroll screen: the status words of a batch, the client-side filter
// of the loaded batches, which face the dashboard shows, the money text, the payloads of a
// slip, a salary structure and a new batch (with what each refuses), the wizard's selection
// and the suggested name of a batch export.

#include "core/json.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace qb {

struct AppUser;

namespace payroll {


inline const QString kAllStatuses = QStringLiteral("all");

// The status word of a batch: its `status` as text, "draft" when absent.
QString statusWord(const Json &batch);
// Only "processed" is green and locks a batch; every other word is orange, leaves the batch
// open and counts it under "Pending Approvals".
bool isGreenStatus(const QString &word);
bool isLockedStatus(const QString &word);
bool isPendingStatus(const QString &word);
QColor statusColor(const QString &word, bool dark);
// The words of the filter chips, in order.
QStringList filterWords();

// Whether a loaded batch is listed under the search text and the status filter.
bool isListed(const Json &batch, const QString &search, const QString &filter);
JsonList listedBatches(const JsonList &batches, const QString &search, const QString &filter);
// Loaded batches not yet processed.
int pendingCount(const JsonList &batches);

// "Rs. " and the value exactly as the backend sent it; fallback when the value is absent.
QString money(const Json *value, const QString &fallback = QStringLiteral("0"));

// Who may manage payroll: the payroll capability, else the roles admin, accountant, office
// executive and super admin. Nobody signed in may not.
bool canManage(const std::optional<AppUser> &user);

// The face of the dashboard, by the first test that holds.
enum class DashboardFace { loading, structuresFailed, loadFailed, noSetup, dashboard };
struct DashboardState
{
    bool structuresPending = false;
    bool structuresFailed = false;
    bool loading = false;
    bool hasError = false;
    int loadedCount = 0;
    int listedCount = 0;
    int structureCount = 0;
    QString search;
    QString filter = kAllStatuses;
};
DashboardFace dashboardFace(const DashboardState &state);

// A payload, or the message that refuses it (nothing is sent then).
struct Payload
{
    std::optional<Json> body;
    QString refusal;
};

// The editable inputs of a slip as the editor holds them.
struct SlipInputs
{
    QString basicPay;
    QString lwpDays;
    Json allowances = Json::array();
    Json deductions = Json::array();
};
// The slip's fields in the editor: the text forms of `basic_pay` and `lwp_days` ("0" when
// absent) and copies of the two lists (empty when absent).
SlipInputs slipInputs(const Json &slip);
// {basic_pay (a real number), lwp_days (a whole number), allowances, deductions}; refused
// when the basic pay is not a number of at least 0 or the LWP days not a whole number of at
// least 0.
Payload slipPayload(const SlipInputs &inputs);
// The slip map a structure's editor starts from.
Json structureSlip(const Json &structure);
// {staff_id as received, basic_salary, allowances, deductions}; refused as slipPayload.
Payload structurePayload(const Json &structure, const SlipInputs &inputs);
// A new entry of "Add Entry": {name as typed, amount as a real number}; refused when the amount
// does not read as a number.
Payload newEntry(const QString &name, const QString &amount);
// The name shown on an entry's row ("Allowance" or "Deduction" when the entry has none).
QString entryName(const Json &entry, bool allowance);

// The wizard's selection keys: every structure's `staff_id` in text form, in list order.
QStringList allStaffIds(const JsonList &structures);
// The selection after ticking (appended at the end) or unticking (removed) one id.
QStringList toggled(const QStringList &selection, const QString &id, bool ticked);
// {salary_month, start_date (the 1st), end_date (the 28th), staff_ids as whole numbers};
// refused when the month is not "YYYY-MM" with a month from 01 to 12, or an id is not whole.
Payload batchPayload(const QString &salaryMonth, const QStringList &selection);

// The suggested name of a batch export.
QString batchExportName(const Json &batch);

} // namespace payroll
} // namespace qb
