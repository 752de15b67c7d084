// Payroll. Salary structures: one per staff member (basic salary, allowances, deductions),
// listed with their net salary, created or updated by staff id, imported from and exported to
// CSV. Batches: one per salary month with a slip per chosen staff member, paged ten to a page
// (newest month first) with a search over document number, month and staff names and a status
// filter; a slip's gross and net pay are recomputed whenever it is stored; processing locks a
// batch. A batch's slips are exported to CSV and imported back by slip id.
//
// Pay: gross = basic − basic × LWP days / 30 + allowances; net = gross − deductions.
// Reading takes payroll access (the capability, or the roles admin, super admin, accountant
// and office executive) or the receptionist's role; changing takes payroll access.
//
//   payroll_structures.json  [{"staff_id", "staff_name", "role", "basic_salary", "allowances", "deductions"}]
//   payroll_batches.json     [{"months_ago", "status", "staff_ids"}]: the month, document number,
//                            dates and slips are made at start from the structures

#include "clock.h"
#include "collection.h"
#include "module.h"
#include "multipart.h"
#include "store.h"

#include <QDate>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

using namespace qb::sample;
using qb::Json;
namespace json = qb::json;

constexpr int kPerPage = 10;
// 1 MiB, the limit for one uploaded CSV file; uploadedRows passes it to the form reader.
constexpr qsizetype kImportBytes = 1024 * 1024;

// The capability on the account and the role are alternatives: either one is enough.
bool hasPayrollAccess(Call &call)
{
    return call.account().canAccessPayroll || call.hasRole({"admin", "super_admin", "accountant", "office_executive"});
}

// Guards the lists and the single batch. The CSV exports ask for requireManager instead, so a
// receptionist can look at payroll but not download it.
void requireReader(Call &call)
{
    if (!hasPayrollAccess(call) && !call.hasRole({"receptionist"}))
        throw ApiError{403, QStringLiteral("You are not allowed to view payroll.")};
}

void requireManager(Call &call)
{
    if (!hasPayrollAccess(call))
        throw ApiError{403, QStringLiteral("You are not allowed to manage payroll.")};
}

// A missing key or a value that is not a list counts as 0, so a structure imported without
// allowances can still be added up.
double sumOf(const Json &record, std::string_view key)
{
    double total = 0;
    const Json *list = json::find(record, key);
    if (list && list->is_array()) {
        for (const Json &entry : *list)
            total += numberAt(entry, "amount");
    }
    return total;
}

// A day without pay costs a thirtieth of the basic pay whatever the month's length. Basic 30000
// with 2 days and allowances of 5000 gives 30000 - 2000 + 5000 = 33000. Allowances are not
// reduced.
double grossOf(const Json &slip)
{
    const double basic = numberAt(slip, "basic_pay");
    return basic - basic * numberAt(slip, "lwp_days") / 30.0 + sumOf(slip, "allowances");
}

// Must run after a change to basic_pay, lwp_days, allowances or deductions, because the batch
// totals add up the stored gross_pay and net_pay. The net is taken from the unstored gross: 33000
// with deductions of 1500 gives 31500.
void computeSlip(Json &slip)
{
    const double gross = grossOf(slip);
    slip["gross_pay"] = amountFigure(gross);
    slip["net_pay"] = amountFigure(gross - sumOf(slip, "deductions"));
}

// The net salary is worked out on a copy for each reply and is not stored with the structure. It
// assumes a full month, so 20000 with allowances of 5000 and deductions of 1500 shows 23500.
Json presentStructure(const Json &structure)
{
    Json shown = structure;
    const double gross = numberAt(structure, "basic_salary") + sumOf(structure, "allowances");
    shown["net_salary"] = amountFigure(gross - sumOf(structure, "deductions"));
    return shown;
}

// The batch's row in the list: no slips, its totals and staff names.
Json presentRow(const Json &batch)
{
    Json row = Json::object();
    double gross = 0;
    double net = 0;
    QStringList names;
    const Json *slips = json::find(batch, "slips");
    if (slips && slips->is_array()) {
        for (const Json &slip : *slips) {
            // Adds up the figures stored in the slips; nothing is recomputed from basic pay here.
            gross += numberAt(slip, "gross_pay");
            net += numberAt(slip, "net_pay");
            names << json::text(json::find(slip, "staff_name"));
        }
    }
    for (auto it = batch.begin(); it != batch.end(); ++it) {
        if (it.key() != "slips")
            row[it.key()] = it.value();
    }
    // Written after the batch's own keys have been copied, so these derived values replace stored
    // ones of the same name. The joined names are also what the list search looks through.
    row["staff_count"] = names.size();
    row["staff_name"] = qb::ss(names.join(QStringLiteral(", ")));
    row["total_gross"] = amountFigure(gross);
    row["total_net"] = amountFigure(net);
    return row;
}

// Starts from the list row to get the same totals, then drops the joined names, since the slips
// carry them one by one.
Json presentBatch(const Json &batch)
{
    Json shown = presentRow(batch);
    shown.erase("staff_name");
    shown["slips"] = json::find(batch, "slips") ? batch["slips"] : Json::array();
    return shown;
}

// The entries of an allowance or deduction list as sent; nullopt (with a message) when malformed.
std::optional<Json> entries(const Json *value, const char *key, Validator &v)
{
    // A list that was not sent becomes an empty one. As the callers store the result, saving a
    // structure or slip without "allowances" clears the allowances it had.
    if (json::isNone(value))
        return Json::array();
    if (!value->is_array()) {
        v.add(key, QStringLiteral("The %1 must be a list.").arg(QLatin1String(key)));
        return std::nullopt;
    }
    Json list = Json::array();
    for (const Json &entry : *value) {
        const std::optional<double> amount = json::number(json::find(entry, "amount"));
        // Infinite and NaN amounts are refused along with negative ones, as they would spoil the
        // totals. The first bad entry ends the check, so the list adds one message and not one per
        // entry.
        if (!entry.is_object() || !amount || !std::isfinite(*amount) || *amount < 0) {
            v.add(key, QStringLiteral("Every entry needs a name and an amount of at least 0."));
            return std::nullopt;
        }
        // Starts from the sent entry, so its other keys are kept. The name is trimmed and cut to
        // 60 characters, and the amount is stored as a number even when it came as text.
        Json kept = entry;
        kept["name"] = qb::ss(json::text(json::find(entry, "name")).trimmed().left(60));
        kept["amount"] = *amount;
        list.push_back(std::move(kept));
    }
    return list;
}

// Zero is allowed. Missing, infinite, NaN and negative values all give nullopt, and the caller
// adds the message for its own field.
std::optional<double> nonNegative(const Json *value)
{
    const std::optional<double> number = json::number(value);
    if (!number || !std::isfinite(*number) || *number < 0)
        return std::nullopt;
    return number;
}

// Wraps the CSV text in a Json value, so ids from a file go through the same whole-number rule as
// ids from a request body.
std::optional<qint64> wholeText(const QString &text)
{
    const Json value = qb::ss(text);
    return json::wholeNumber(&value);
}

// Lets csvField tell a real number such as "-5" from text that merely begins with a sign.
bool isNumberText(const QString &text)
{
    const Json value = qb::ss(text);
    return json::number(&value).has_value();
}

// ---- CSV ---------------------------------------------------------------------------------------

QList<QStringList> csvRows(const QString &text)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    bool started = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"') {
                // Two quotes inside a quoted field stand for one; the second is stepped over so
                // that it does not close the field.
                if (i + 1 < text.size() && text.at(i + 1) == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == u'"' && !started) {
            // Setting started as well keeps an empty quoted field at the end of the text from
            // being lost.
            quoted = started = true;
        } else if (c == u',') {
            row << field;
            field.clear();
            started = false;
        } else if (c == u'\r' || c == u'\n') {
            // CR, LF and CRLF each end one row; without the step over LF, a CRLF file would gain a
            // blank row after every line.
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            row << field;
            rows << row;
            row.clear();
            field.clear();
            started = false;
        } else {
            field += c;
            started = true;
        }
    }
    // Keeps a last row that has no line break after it. A text that ends with a line break leaves
    // nothing over and adds no row.
    if (started || !row.isEmpty() || !field.isEmpty()) {
        row << field;
        rows << row;
    }
    return rows;
}

QString csvField(const QString &text)
{
    // A leading formula character is neutralised, so a spreadsheet shows the text as text.
    QString safe = text;
    // Numbers are left as they are, so "-5" stays a number while "-Anna" becomes "'-Anna". The
    // cell function takes the apostrophe off again on import.
    if (!safe.isEmpty() && QStringLiteral("=+-@").contains(safe.front()) && !isNumberText(safe))
        safe.prepend(u'\'');
    // Quotes are added just where a comma, quote or line break would split the field. Rao, "A" is
    // written as "Rao, ""A""".
    if (!safe.contains(u',') && !safe.contains(u'"') && !safe.contains(u'\n') && !safe.contains(u'\r'))
        return safe;
    safe.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + safe + u'"';
}

// "HRA:5000; Bonus:1000" ↔ entries.
QString entriesText(const Json &record, std::string_view key)
{
    QStringList parts;
    const Json *list = json::find(record, key);
    if (list && list->is_array()) {
        // Colons and semicolons are taken out of the names because they separate the parts:
        // "Bonus: May" with 1000 is written as "Bonus May:1000", which entriesFrom can split
        // again.
        for (const Json &entry : *list)
            parts << json::text(json::find(entry, "name")).remove(u':').remove(u';') + u':' + json::text(json::find(entry, "amount"));
    }
    return parts.join(QStringLiteral("; "));
}

// The reverse of entriesText. An empty cell gives an empty list and not a failure, so importing it
// clears the stored entries; one bad part makes the whole cell fail.
std::optional<Json> entriesFrom(const QString &text)
{
    Json list = Json::array();
    // Empty parts are skipped, so a semicolon right at the end does no harm.
    for (const QString &part : text.split(u';', Qt::SkipEmptyParts)) {
        // Splits at the last colon, so a hand-written name may contain one: "Travel: bus:300"
        // gives the name "Travel: bus" and the amount 300.
        const qsizetype colon = part.lastIndexOf(u':');
        if (colon < 0)
            return std::nullopt;
        bool ok = false;
        const double value = part.mid(colon + 1).trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(value) || value < 0)
            return std::nullopt;
        list.push_back(Json{{"name", qb::ss(part.left(colon).trimmed().left(60))}, {"amount", value}});
    }
    return list;
}

// Sets the raw body instead of a Json reply. The last line gets its CRLF too, and the attachment
// header makes a browser download the file under the given name.
ApiReply csvReply(const QStringList &lines, const QString &fileName)
{
    ApiReply reply;
    reply.raw = (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
    reply.contentType = "text/csv; charset=utf-8";
    reply.headers << qMakePair(QByteArray("Content-Disposition"),
                               QStringLiteral("attachment; filename=\"%1\"").arg(fileName).toUtf8());
    return reply;
}

// The rows of an uploaded CSV file (field "file"), header first; 422 for anything else.
QList<QStringList> uploadedRows(Call &call)
{
    // The same field error is used for a request that is not a form, a form without the file and
    // an empty file.
    const Json required{{"file", Json::array({"The file field is required."})}};
    if (!isMultipartForm(call.request.header("content-type")))
        throw ApiError{422, QStringLiteral("The file field is required."), required};
    FormLimits limits;
    limits.maxFileBytes = kImportBytes;
    limits.maxParts = 8;
    const FormResult form = readMultipartForm(call.request.header("content-type"), call.request.body, limits);
    if (!form.ok())
        throw ApiError{form.status, form.error};
    const FormPart *file = form.find("file");
    // A plain text field called "file" is refused as well: the part has to be a file with content.
    if (!file || !file->isFile || file->data.isEmpty())
        throw ApiError{422, QStringLiteral("The file field is required."), required};
    const auto refuse = [](const QString &message) {
        return ApiError{422, message, Json{{"file", Json::array({qb::ss(message)})}}};
    };
    if (!QString::fromUtf8(file->fileName).toLower().endsWith(QStringLiteral(".csv")))
        throw refuse(QStringLiteral("Only CSV files can be imported here; save the sheet as CSV first."));
    // Stateless makes a character cut off at the end of the data an error instead of something
    // kept for a next chunk, as the whole file is decoded in one go.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(file->data);
    if (decoder.hasError())
        throw refuse(QStringLiteral("The file must be UTF-8 text."));
    // Spreadsheets often write a byte order mark; left in place it would become part of the first
    // header name, and columnOf would not find that column.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QList<QStringList> rows = csvRows(text);
    // The callers take the first row without checking, so they rely on at least one row coming
    // back.
    if (rows.isEmpty())
        throw refuse(QStringLiteral("The file has no header row."));
    return rows;
}

// Ignores case and surrounding spaces, so columns may stand in any order. The first match wins,
// and -1 tells the importers that the column is absent.
int columnOf(const QStringList &header, const QString &name)
{
    for (int i = 0; i < header.size(); ++i) {
        if (header.at(i).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// A column of -1 or a row shorter than the header gives empty text instead of reading out of
// range. One leading apostrophe is removed, which undoes what csvField put there.
QString cell(const QStringList &row, int column)
{
    QString text = column >= 0 ? row.value(column).trimmed() : QString();
    if (text.startsWith(u'\''))
        text.remove(0, 1);
    return text;
}

// ---- Batches -----------------------------------------------------------------------------------

struct Payroll
{
    Payroll(Collection &s, Collection &b, Collection &st) : structures(s), batches(b), staff(st) {}

    // References to the module's collections, which must outlive this object. The route handlers
    // keep the object itself alive through the shared pointer they capture.
    Collection &structures;
    Collection &batches;
    Collection &staff;
    // One counter for the slips of all batches, so a slip id is not repeated between batches.
    // completeSeed moves it past the ids already stored before it makes a slip.
    qint64 nextSlipId = 1;

    // A linear search that returns the first structure of the staff member within the school, or
    // nullptr. A structure without a whole-number staff_id matches nobody.
    Json *structureOf(qint64 school, qint64 staffId)
    {
        for (Json *structure : structures.records(school)) {
            if (json::wholeNumber(json::find(*structure, "staff_id")) == staffId)
                return structure;
        }
        return nullptr;
    }

    // Copies the pay figures out of the structure, so changing the structure later leaves slips
    // already made as they were. It uses up an id on each call, so callers validate first.
    Json slipFor(const Json &structure)
    {
        Json slip = Json::object();
        slip["id"] = nextSlipId++;
        slip["staff_id"] = structure["staff_id"];
        slip["staff_name"] = json::find(structure, "staff_name") ? structure["staff_name"] : Json("Unknown");
        slip["basic_pay"] = numberAt(structure, "basic_salary");
        slip["lwp_days"] = 0;
        slip["allowances"] = json::find(structure, "allowances") ? structure["allowances"] : Json::array();
        slip["deductions"] = json::find(structure, "deductions") ? structure["deductions"] : Json::array();
        computeSlip(slip);
        return slip;
    }

    // The lookup is tied to the caller's school, so another school's batch gives the same 404 as
    // an unknown one. The param index says which part of the path holds the batch id.
    Json *batchOf(Call &call, int param = 0)
    {
        Json *batch = batches.find(call.idParam(param, QStringLiteral("Payroll batch")), call.schoolId());
        if (!batch)
            throw ApiError{404, QStringLiteral("Payroll batch not found.")};
        return batch;
    }

    // Called before processing, editing a slip and importing slips, so a processed batch keeps its
    // figures and cannot be processed again.
    static void requireOpen(const Json &batch)
    {
        if (json::text(json::find(batch, "status")) == u"processed")
            throw ApiError{422, QStringLiteral("This payroll batch is processed and locked.")};
    }

    // Month, document number, dates and slips of the seeded batches.
    void completeSeed()
    {
        // A pass of its own over all the batches, because the new slips below must start above the
        // highest id in use: a highest id of 7 makes the next slip 8.
        for (Json *slipHolder : batches.all()) {
            const Json *slips = json::find(*slipHolder, "slips");
            if (slips && slips->is_array()) {
                for (const Json &slip : *slips)
                    nextSlipId = std::max(nextSlipId, json::wholeNumber(json::find(slip, "id")).value_or(0) + 1);
            }
        }
        const QDate today = Clock::today();
        for (Json *batch : batches.all()) {
            const Json *ago = json::find(*batch, "months_ago");
            // months_ago marks a batch that still has to be filled in; one without it is left as
            // stored.
            if (!ago)
                continue;
            // Counting back from the first of the month avoids the shortening that a 31st would
            // suffer. With today in March 2025, months_ago 2 gives 2025-01-01; a value that is not
            // a whole number counts as 1.
            const QDate first = QDate(today.year(), today.month(), 1).addMonths(-static_cast<int>(json::wholeNumber(ago).value_or(1)));
            const qint64 school = json::wholeNumber(json::find(*batch, "school_id")).value_or(0);
            Json slips = Json::array();
            const Json *ids = json::find(*batch, "staff_ids");
            for (Json *structure : structures.records(school)) {
                const std::optional<qint64> staffId = json::wholeNumber(json::find(*structure, "staff_id"));
                // Without a staff_ids list, every structure of the batch's school gets a slip.
                bool chosen = !ids || !ids->is_array();
                if (!chosen) {
                    for (const Json &id : *ids)
                        chosen = chosen || json::wholeNumber(&id) == staffId;
                }
                if (chosen)
                    slips.push_back(slipFor(*structure));
            }
            Json changes{{"salary_month", qb::ss(first.toString(QStringLiteral("yyyy-MM")))},
                         {"document_no", qb::ss(QStringLiteral("PAY-%1-%2").arg(first.toString(QStringLiteral("yyyyMM"))).arg((*batch)["id"].get<qint64>()))},
                         {"start_date", qb::ss(first.toString(Qt::ISODate))},
                         {"end_date", qb::ss(QDate(first.year(), first.month(), 28).toString(Qt::ISODate))},
                         {"slips", std::move(slips)}};
            // The seed-only keys are removed, so they do not show up in replies, where presentRow
            // copies the batch's keys.
            batch->erase("months_ago");
            batch->erase("staff_ids");
            if (!json::find(*batch, "status"))
                changes["status"] = "draft";
            batches.update(*batch, changes);
        }
    }
};

// Expects a row from presentRow, because the joined staff_name does not come from the batch's own
// keys. A part of the text is enough, so "2025-0" finds January to September.
bool matchesSearch(const Json &row, const QString &search)
{
    if (search.isEmpty())
        return true;
    for (const char *key : {"document_no", "salary_month", "staff_name"}) {
        if (json::text(json::find(row, key)).contains(search, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

QB_SAMPLE_MODULE(payroll)
{
    auto p = std::make_shared<Payroll>(m.collection(QStringLiteral("payroll_structures")),
                                       m.collection(QStringLiteral("payroll_batches")), m.collection(QStringLiteral("staff_accounts")));
    // Runs before the routes are added, so the handlers meet batches that already have a month, a
    // document number and slips.
    p->completeSeed();

    // ---- Structures ----
    m.route("GET", QStringLiteral("/payroll/structures"), [p](Call &call) {
        requireReader(call);
        Json rows = Json::array();
        for (const Json *structure : p->structures.records(call.schoolId()))
            rows.push_back(presentStructure(*structure));
        return ok(rows);
    });

    m.route("POST", QStringLiteral("/payroll/structures"), [p](Call &call) {
        requireManager(call);
        const qint64 school = call.schoolId();
        const Json body = call.jsonBody();
        Validator v;
        const std::optional<qint64> staffId = json::wholeNumber(json::find(body, "staff_id"));
        if (!staffId)
            v.add("staff_id", QStringLiteral("The staff id must be a whole number."));
        const std::optional<double> basic = nonNegative(json::find(body, "basic_salary"));
        if (!basic)
            v.add("basic_salary", QStringLiteral("The basic salary must be a number of at least 0."));
        const std::optional<Json> allowances = entries(json::find(body, "allowances"), "allowances", v);
        const std::optional<Json> deductions = entries(json::find(body, "deductions"), "deductions", v);
        // An existing structure is enough to go on; the staff record is looked up just for a new
        // one, which needs its name and role.
        Json *existing = staffId ? p->structureOf(school, *staffId) : nullptr;
        const Json *member = staffId && !existing ? p->staff.find(*staffId, school) : nullptr;
        if (staffId && !existing && !member)
            v.add("staff_id", QStringLiteral("The selected staff member does not exist."));
        // Has to come before the values are read: the optionals below are dereferenced unchecked
        // and hold a value just when no message was added.
        v.check();
        Json changes{{"basic_salary", *basic}, {"allowances", *allowances}, {"deductions", *deductions}};
        if (existing) {
            // An update touches the three pay fields and leaves the staff name and role as first
            // stored.
            p->structures.update(*existing, changes);
            return ok(presentStructure(*existing), QStringLiteral("Salary structure saved"));
        }
        changes["staff_id"] = *staffId;
        changes["staff_name"] = (*member)["name"];
        // A staff record without a role is stored as "staff", the same fallback as in the import.
        changes["role"] = json::find(*member, "role") ? (*member)["role"] : Json("staff");
        Json &stored = p->structures.insert(changes, school);
        return ok(presentStructure(stored), QStringLiteral("Salary structure saved"), 201);
    });

    m.route("GET", QStringLiteral("/payroll/structures/export"), [p](Call &call) {
        requireManager(call);
        QStringList lines{QStringLiteral("staff_id,staff_name,role,basic_salary,allowances,deductions,net_salary")};
        for (const Json *structure : p->structures.records(call.schoolId())) {
            // The column names match what the import looks for. The import ignores net_salary,
            // which is worked out again for every reply.
            const Json shown = presentStructure(*structure);
            lines << QStringList{json::text(json::find(shown, "staff_id")), csvField(json::text(json::find(shown, "staff_name"))),
                                 csvField(json::text(json::find(shown, "role"))), json::text(json::find(shown, "basic_salary")),
                                 csvField(entriesText(shown, "allowances")), csvField(entriesText(shown, "deductions")),
                                 json::text(json::find(shown, "net_salary"))}
                         .join(u',');
        }
        return csvReply(lines, QStringLiteral("salary_structures.csv"));
    });

    m.route("POST", QStringLiteral("/payroll/structures/import"), [p](Call &call) {
        requireManager(call);
        const qint64 school = call.schoolId();
        QList<QStringList> rows = uploadedRows(call);
        const QStringList header = rows.takeFirst();
        const int idColumn = columnOf(header, QStringLiteral("staff_id"));
        // Checked before the first row is handled, so a file without the id column changes
        // nothing. The other columns are optional.
        if (idColumn < 0)
            throw ApiError{422, QStringLiteral("The file needs a staff_id column.")};
        const int basicColumn = columnOf(header, QStringLiteral("basic_salary"));
        const int allowanceColumn = columnOf(header, QStringLiteral("allowances"));
        const int deductionColumn = columnOf(header, QStringLiteral("deductions"));
        int updated = 0;
        int skipped = 0;
        for (const QStringList &row : std::as_const(rows)) {
            // Blank lines, and lines with nothing but commas, count neither as updated nor as
            // skipped.
            if (row.join(QString()).trimmed().isEmpty())
                continue;
            const std::optional<qint64> staffId = wholeText(cell(row, idColumn));
            Json *structure = staffId ? p->structureOf(school, *staffId) : nullptr;
            const Json *member = staffId && !structure ? p->staff.find(*staffId, school) : nullptr;
            Json changes = Json::object();
            // A row needs a structure to update or a staff member to create one for. An unreadable
            // or unknown staff id fails here and is counted as skipped.
            bool good = structure || member;
            // With the column present, an empty cell is not a number, so the row is skipped rather
            // than its salary set to 0.
            if (basicColumn >= 0) {
                bool okNumber = false;
                const double basic = cell(row, basicColumn).toDouble(&okNumber);
                good = good && okNumber && std::isfinite(basic) && basic >= 0;
                changes["basic_salary"] = basic;
            }
            // An absent column leaves the stored list alone, while an empty cell under a present
            // column replaces it with an empty list.
            for (auto [column, key] : {std::pair{allowanceColumn, "allowances"}, std::pair{deductionColumn, "deductions"}}) {
                if (column < 0)
                    continue;
                const std::optional<Json> list = entriesFrom(cell(row, column));
                good = good && list.has_value();
                if (list)
                    changes[key] = *list;
            }
            // Nothing has been stored for this row yet, so a bad cell drops the row as a whole.
            // Rows handled earlier stay imported.
            if (!good) {
                ++skipped;
                continue;
            }
            if (structure) {
                p->structures.update(*structure, changes);
            } else {
                changes["staff_id"] = *staffId;
                changes["staff_name"] = (*member)["name"];
                changes["role"] = json::find(*member, "role") ? (*member)["role"] : Json("staff");
                // A new structure from a file without a basic_salary column starts at 0, so the
                // key is there for the export and the slips.
                for (const char *key : {"basic_salary"})
                    if (!json::find(changes, key))
                        changes[key] = 0;
                p->structures.insert(changes, school);
            }
            ++updated;
        }
        return ok(Json{{"updated", updated}, {"skipped", skipped}},
                  QStringLiteral("%1 structures imported, %2 skipped").arg(updated).arg(skipped));
    });

    // ---- Batches ----
    m.route("GET", QStringLiteral("/payroll/batches"), [p](Call &call) {
        requireReader(call);
        const QString search = call.query(QStringLiteral("search")).trimmed();
        const QString status = call.query(QStringLiteral("status")).trimmed();
        std::vector<Json> rows;
        for (const Json *batch : p->batches.records(call.schoolId())) {
            // The row is built before filtering, because the search needs the joined staff names.
            // The total and the page count below cover just the rows that pass.
            Json row = presentRow(*batch);
            if (!matchesSearch(row, search))
                continue;
            if (!status.isEmpty() && status != u"all" && json::text(json::find(row, "status")) != status)
                continue;
            rows.push_back(std::move(row));
        }
        // Months written yyyy-MM sort correctly as text, so "2025-10" comes before "2025-09" in
        // this newest-first order. Within a month the higher id, the later batch, comes first.
        std::stable_sort(rows.begin(), rows.end(), [](const Json &a, const Json &b) {
            const QString ma = json::text(json::find(a, "salary_month"));
            const QString mb = json::text(json::find(b, "salary_month"));
            return ma != mb ? ma > mb : a["id"].get<qint64>() > b["id"].get<qint64>();
        });
        bool okPage = false;
        int page = call.query(QStringLiteral("page")).toInt(&okPage);
        // A missing, unreadable or too small page falls back to the first one.
        if (!okPage || page < 1)
            page = 1;
        const int total = static_cast<int>(rows.size());
        // Rounds up: 21 rows give (21 + 9) / 10 = 3 pages. An empty list still reports one page.
        const int last = std::max(1, (total + kPerPage - 1) / kPerPage);
        Json data = Json::array();
        // Page 3 of 21 rows covers index 20 alone. A page past the last leaves the data empty,
        // while current_page still repeats the number asked for.
        for (int i = (page - 1) * kPerPage; i < std::min(total, page * kPerPage); ++i)
            data.push_back(rows[static_cast<std::size_t>(i)]);
        return ok(Json{{"current_page", page}, {"data", std::move(data)}, {"last_page", last}, {"per_page", kPerPage}, {"total", total}});
    });

    m.route("GET", QStringLiteral("/payroll/batches/{}"), [p](Call &call) {
        requireReader(call);
        return ok(presentBatch(*p->batchOf(call)));
    });

    m.route("POST", QStringLiteral("/payroll/batches"), [p](Call &call) {
        requireManager(call);
        const qint64 school = call.schoolId();
        const Json body = call.jsonBody();
        Validator v;
        const QString month = json::text(json::find(body, "salary_month")).trimmed();
        const QDate first = QDate::fromString(month + QStringLiteral("-01"), Qt::ISODate);
        // The text is completed to a full date, so "2025-04" is read as 2025-04-01 and "2025-13"
        // fails. The length test turns away text that is not exactly seven characters long.
        if (!first.isValid() || month.size() != 7)
            v.add("salary_month", QStringLiteral("The salary month must be written YYYY-MM."));
        const Json *ids = json::find(body, "staff_ids");
        std::vector<const Json *> chosen;
        if (!ids || !ids->is_array()) {
            v.add("staff_ids", QStringLiteral("The staff ids must be a list."));
        } else {
            for (const Json &id : *ids) {
                const std::optional<qint64> staffId = json::wholeNumber(&id);
                const Json *structure = staffId ? p->structureOf(school, *staffId) : nullptr;
                if (!structure) {
                    v.add("staff_ids", QStringLiteral("Every chosen staff member needs a salary structure."));
                    // Stops at the first staff member without a structure, so the message appears
                    // once.
                    break;
                }
                // structureOf returns the same record for the same id, so comparing pointers drops
                // a staff id sent twice and nobody gets two slips in the batch.
                if (std::find(chosen.begin(), chosen.end(), structure) == chosen.end())
                    chosen.push_back(structure);
            }
            // An empty list gets its own message, but not on top of the one about a missing
            // structure.
            if (chosen.empty() && !v.has("staff_ids"))
                v.add("staff_ids", QStringLiteral("Choose at least one staff member."));
        }
        v.check();
        // Slips are made after the check, so a refused request uses up no slip ids.
        Json slips = Json::array();
        for (const Json *structure : chosen)
            slips.push_back(p->slipFor(*structure));
        Json &stored = p->batches.insert(Json{{"salary_month", qb::ss(month)},
                                              {"start_date", qb::ss(first.toString(Qt::ISODate))},
                                              {"end_date", qb::ss(QDate(first.year(), first.month(), 28).toString(Qt::ISODate))},
                                              {"status", "draft"},
                                              {"slips", std::move(slips)}},
                                         school);
        // The document number contains the batch id, which exists only once the batch is inserted,
        // hence the second step. Batch 12 for April 2025 becomes PAY-202504-12.
        p->batches.update(stored, Json{{"document_no", qb::ss(QStringLiteral("PAY-%1-%2")
                                                                  .arg(first.toString(QStringLiteral("yyyyMM")))
                                                                  .arg(stored["id"].get<qint64>()))}});
        return ok(presentBatch(stored), QStringLiteral("Payroll draft generated"), 201);
    });

    m.route("PUT", QStringLiteral("/payroll/batches/{}/process"), [p](Call &call) {
        requireManager(call);
        Json *batch = p->batchOf(call);
        Payroll::requireOpen(*batch);
        // This status is what requireOpen looks for, so from here on slip edits, imports and a
        // second processing are refused.
        p->batches.update(*batch, Json{{"status", "processed"}, {"processed_at", qb::ss(p->batches.stamp())}});
        return ok(presentBatch(*batch), QStringLiteral("Payroll processed"));
    });

    m.route("PUT", QStringLiteral("/payroll/batches/{}/slips/{}"), [p](Call &call) {
        requireManager(call);
        Json *batch = p->batchOf(call);
        Payroll::requireOpen(*batch);
        const std::optional<qint64> slipId = call.idParam(1, QStringLiteral("Payroll slip"));
        // Works on a copy of the list, which goes back through update at the end. If a check below
        // refuses the request, the stored batch has not been touched.
        Json slips = (*batch)["slips"];
        // Slips are searched within this batch, so the id of a slip from another batch gives 404.
        auto slip = std::find_if(slips.begin(), slips.end(),
                                 [&](const Json &s) { return json::wholeNumber(json::find(s, "id")) == slipId; });
        if (slip == slips.end())
            throw ApiError{404, QStringLiteral("Payroll slip not found.")};
        const Json body = call.jsonBody();
        Validator v;
        const std::optional<double> basic = nonNegative(json::find(body, "basic_pay"));
        if (!basic)
            v.add("basic_pay", QStringLiteral("The basic pay must be a number of at least 0."));
        const std::optional<qint64> lwp = json::wholeNumber(json::find(body, "lwp_days"));
        if (!lwp || *lwp < 0 || *lwp > 31)
            v.add("lwp_days", QStringLiteral("The LWP days must be a whole number from 0 to 31."));
        const std::optional<Json> allowances = entries(json::find(body, "allowances"), "allowances", v);
        const std::optional<Json> deductions = entries(json::find(body, "deductions"), "deductions", v);
        // The four values below are dereferenced without a test, so this must stay ahead of them.
        // All four are replaced, which means a list left out of the request empties that list.
        v.check();
        (*slip)["basic_pay"] = *basic;
        (*slip)["lwp_days"] = *lwp;
        (*slip)["allowances"] = *allowances;
        (*slip)["deductions"] = *deductions;
        computeSlip(*slip);
        // Copied before the list is moved away, because slip points into it and must not be used
        // afterwards.
        const Json stored = *slip;
        p->batches.update(*batch, Json{{"slips", std::move(slips)}});
        return ok(stored, QStringLiteral("Slip updated"));
    });

    m.route("GET", QStringLiteral("/payroll/batches/{}/export"), [p](Call &call) {
        requireManager(call);
        const Json *batch = p->batchOf(call);
        QStringList lines{QStringLiteral("slip_id,staff_id,staff_name,basic_pay,lwp_days,allowances,deductions,gross_pay,net_pay")};
        for (const Json &slip : (*batch)["slips"]) {
            // The slip id leads each line, as the import finds slips by it. Gross and net are
            // there to read; the import passes over both columns and computes them again.
            lines << QStringList{json::text(json::find(slip, "id")), json::text(json::find(slip, "staff_id")),
                                 csvField(json::text(json::find(slip, "staff_name"))), json::text(json::find(slip, "basic_pay")),
                                 json::text(json::find(slip, "lwp_days")), csvField(entriesText(slip, "allowances")),
                                 csvField(entriesText(slip, "deductions")), json::text(json::find(slip, "gross_pay")),
                                 json::text(json::find(slip, "net_pay"))}
                         .join(u',');
        }
        return csvReply(lines, QStringLiteral("payroll_%1.csv").arg(json::text(json::find(*batch, "document_no"))));
    });

    m.route("POST", QStringLiteral("/payroll/batches/{}/import"), [p](Call &call) {
        requireManager(call);
        Json *batch = p->batchOf(call);
        // The lock is checked before the upload is parsed, so a processed batch is refused
        // whatever the file holds.
        Payroll::requireOpen(*batch);
        QList<QStringList> rows = uploadedRows(call);
        const QStringList header = rows.takeFirst();
        const int idColumn = columnOf(header, QStringLiteral("slip_id"));
        if (idColumn < 0)
            throw ApiError{422, QStringLiteral("The file needs a slip_id column.")};
        const int basicColumn = columnOf(header, QStringLiteral("basic_pay"));
        const int lwpColumn = columnOf(header, QStringLiteral("lwp_days"));
        const int allowanceColumn = columnOf(header, QStringLiteral("allowances"));
        const int deductionColumn = columnOf(header, QStringLiteral("deductions"));
        // The rows are applied to this copy, which is stored once after the loop.
        Json slips = (*batch)["slips"];
        int updated = 0;
        int skipped = 0;
        for (const QStringList &row : std::as_const(rows)) {
            if (row.join(QString()).trimmed().isEmpty())
                continue;
            const std::optional<qint64> slipId = wholeText(cell(row, idColumn));
            // Testing slipId first matters: two empty optionals compare equal, so an unreadable id
            // would otherwise match a slip without an id.
            auto slip = std::find_if(slips.begin(), slips.end(),
                                     [&](const Json &s) { return slipId && json::wholeNumber(json::find(s, "id")) == slipId; });
            // Changes go to a copy of the slip, so a row that fails halfway leaves the slip as it
            // was. Absent columns keep their present values.
            Json next = slip != slips.end() ? *slip : Json();
            bool good = slip != slips.end();
            if (good && basicColumn >= 0) {
                bool okNumber = false;
                const double basic = cell(row, basicColumn).toDouble(&okNumber);
                good = okNumber && std::isfinite(basic) && basic >= 0;
                next["basic_pay"] = basic;
            }
            if (good && lwpColumn >= 0) {
                const std::optional<qint64> lwp = wholeText(cell(row, lwpColumn));
                good = lwp && *lwp >= 0 && *lwp <= 31;
                // The 0 is a placeholder for an unreadable cell; good is false by then, so it is
                // not written back.
                next["lwp_days"] = lwp.value_or(0);
            }
            for (auto [column, key] : {std::pair{allowanceColumn, "allowances"}, std::pair{deductionColumn, "deductions"}}) {
                if (!good || column < 0)
                    continue;
                const std::optional<Json> list = entriesFrom(cell(row, column));
                good = list.has_value();
                if (list)
                    next[key] = *list;
            }
            if (!good) {
                ++skipped;
                continue;
            }
            // Recomputed from the merged values, so a file with just an lwp_days column still
            // changes gross and net pay. Basic 30000 going from 0 to 3 days lowers both by 3000.
            computeSlip(next);
            *slip = std::move(next);
            ++updated;
        }
        // Stores the accepted rows together even when others were skipped; the reply gives both
        // counts.
        p->batches.update(*batch, Json{{"slips", std::move(slips)}});
        return ok(Json{{"updated", updated}, {"skipped", skipped}},
                  QStringLiteral("%1 slips imported, %2 skipped").arg(updated).arg(skipped));
    });
}
