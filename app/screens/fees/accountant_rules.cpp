/*
 * Turns the backend's JSON records into the texts, colours and figures that the accountant's
 * screens show, and turns a filled add sheet into error messages or a request body. The kind word
 * steers most of it: toolKind gives a kind its titles, menu and final codes, while entryFields,
 * entryErrors and entryBody branch on the same word for adding a record. Amounts held as text pass
 * through readReal, so cards, dashboard figures and typed entries accept the same spellings. The
 * functions keep no state between calls apart from a constant label table. entryErrors must come
 * back empty before entryBody is called, because entryBody replaces unusable input with 0 instead
 * of reporting it.
 */
#include "screens/fees/accountant_rules.h"

#include <cmath>

namespace qb::accountant {

namespace {

// Green, red and amber serve both statusColor and the dashboard tiles, so a new shade here changes
// both together; the other four colour tiles only.
const QColor kGreen(0x05, 0x96, 0x69);  // #059669
const QColor kRed(0xDC, 0x26, 0x26);    // #DC2626
const QColor kAmber(0xD9, 0x77, 0x06);  // #D97706
const QColor kBlue(0x25, 0x63, 0xEB);   // #2563EB
const QColor kViolet(0x7C, 0x3A, 0xED); // #7C3AED
const QColor kCyan(0x08, 0x91, 0xB2);   // #0891B2
const QColor kTeal(0x0F, 0x76, 0x6E);   // #0F766E

// The result of find is passed on unchecked, so callers count on json::text giving an empty text
// for a key that is absent.
QString textAt(const Json &record, std::string_view key)
{
    return json::text(json::find(record, key));
}

// Rounded to a whole number (halves away from zero), as plain digits; + 0.0 turns a rounded -0
// into 0.
QString wholeDigits(double value)
{
    // Format 'f' with no decimals keeps large sums out of exponent form: 12500000 gives
    // "12500000", where the default format of QString::number gives "1.25e+07". A value of -0.4
    // rounds to -0 and would print as "-0" without the addition.
    return QString::number(std::round(value) + 0.0, 'f', 0);
}

// A real number in the form the backend expects: always with a fractional part.
Json real(double value)
{
    return Json(static_cast<double>(value));
}

} // namespace

// ---- status codes ------------------------------------------------------------------------------

QString statusLabel(const QString &code)
{
    // Built on the first call and reused by later ones.
    static const QHash<QString, QString> labels = {
        {QStringLiteral("A"), QStringLiteral("Approved")},  {QStringLiteral("R"), QStringLiteral("Rejected")},
        {QStringLiteral("P"), QStringLiteral("Pending")},   {QStringLiteral("X"), QStringLiteral("Processed")},
        {QStringLiteral("M"), QStringLiteral("Matched")},   {QStringLiteral("I"), QStringLiteral("Ignored")},
        {QStringLiteral("U"), QStringLiteral("Unmatched")},
    };
    // The code doubles as the default value, so an unknown text comes back unchanged and an empty
    // code gives an empty label.
    return labels.value(code, code);
}

QColor statusColor(const QString &code)
{
    if (code == QLatin1String("A") || code == QLatin1String("X") || code == QLatin1String("M"))
        return kGreen;
    if (code == QLatin1String("R") || code == QLatin1String("I"))
        return kRed;
    // A record without a status ends here too, as its empty code matches none of the letters
    // above.
    return kAmber;
}

// ---- kinds -------------------------------------------------------------------------------------

QString ToolKind::emptyText() const
{
    return QStringLiteral("No ") + title.toLower() + QStringLiteral(" records yet");
}

// The returned values fill ToolKind by position: kind, title, canAdd, menu, finalCodes,
// recordPdfTitle, icon. A member added to the struct anywhere but at its end shifts the meaning of
// these lists.
ToolKind toolKind(const QString &kind)
{
    const auto item = [](const char *code, const char *text) { return StatusItem{QString::fromLatin1(code), QString::fromLatin1(text)}; };
    if (kind == QLatin1String("expenses"))
        return {kind, QStringLiteral("Expense Management"), true,
                {item("A", "Approve"), item("R", "Reject"), item("P", "Pending")},
                {QStringLiteral("A"), QStringLiteral("R")}, QStringLiteral("Expense Bill"), QStringLiteral("file-text")};
    // Approved is not final for a refund: a record in "A" keeps its menu so that it can still move
    // on to "X", and only "X" and "R" close it.
    if (kind == QLatin1String("refunds"))
        return {kind, QStringLiteral("Refunds"), true,
                {item("A", "Approve"), item("X", "Processed"), item("R", "Reject")},
                {QStringLiteral("X"), QStringLiteral("R")}, QStringLiteral("Refund Receipt"), QStringLiteral("rotate-ccw")};
    // With no final codes, a cash closing keeps its status menu even after it was approved or
    // rejected.
    if (kind == QLatin1String("cash-closings"))
        return {kind, QStringLiteral("Daily Cash Closing"), true,
                {item("A", "Approve"), item("R", "Reject"), item("P", "Pending")},
                {}, QStringLiteral("Cash Closing Report"), QStringLiteral("archive")};
    // "U" is in the menu but not final, so an unmatched payment stays open until it is marked
    // matched or ignored.
    if (kind == QLatin1String("payment-matches"))
        return {kind, QStringLiteral("Payment Matching"), true,
                {item("M", "Mark matched"), item("I", "Ignore"), item("U", "Unmatched")},
                {QStringLiteral("M"), QStringLiteral("I")}, QStringLiteral("Payment Match Record"), QStringLiteral("link")};
    if (kind == QLatin1String("reports"))
        return {kind, QStringLiteral("Account Reports"), false, {}, {}, QStringLiteral("Account Report"), QStringLiteral("bar-chart-2")};
    // Not one of toolKinds, so it has no route; it has neither menu nor add sheet.
    if (kind == QLatin1String("transactions"))
        return {kind, QString(), false, {}, {}, QStringLiteral("Fee Receipt"), QStringLiteral("credit-card")};
    return {kind, kind, false, {}, {}, QStringLiteral("Record"), QStringLiteral("file")};
}

// toolRoute uses this list to decide which words have a route, so a new kind needs an entry here
// as well as a branch in toolKind.
QStringList toolKinds()
{
    return {QStringLiteral("expenses"), QStringLiteral("refunds"), QStringLiteral("cash-closings"),
            QStringLiteral("payment-matches"), QStringLiteral("reports")};
}

// ---- record cards ------------------------------------------------------------------------------

std::optional<QString> recordId(const Json &record)
{
    const Json *id = json::find(record, "id");
    if (json::isNone(id))
        return std::nullopt;
    const QString text = json::text(id);
    // An id that is present but reads as an empty text counts as no id.
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

QString statusCode(const Json &record)
{
    return textAt(record, "status");
}

QString cardTitle(const Json &record)
{
    return json::textOf(record, {"student_name", "title", "provider_reference", "reference_no"}, QStringLiteral("Record"));
}

QString cardSubtitle(const Json &record)
{
    // The status comes last and as its raw code, so a record with none of the other fields shows
    // "P", not "Pending".
    return json::textOf(record, {"note", "reason", "class_name", "payment_mode", "status"});
}

double cardAmount(const Json &record)
{
    const Json *amount = json::firstOf(record, {"amount", "net_amount"});
    // Reading through the text form lets the number 1500.5 and the string "1500.5" give the same
    // amount. Only the first present field is tried: an unreadable amount gives 0 without a look
    // at net_amount.
    return amount ? readReal(json::text(amount)).value_or(0.0) : 0.0;
}

bool offersStatusMenu(const ToolKind &kind, const Json &record)
{
    const QString code = statusCode(record);
    // A refund in "A" gets the menu, one in "X" does not; a kind with an empty menu, such as
    // "reports", gives false whatever the status.
    return !kind.menu.isEmpty() && !code.isEmpty() && !kind.isFinal(code);
}

std::optional<double> readReal(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString money(double amount)
{
    // The sign stays behind the prefix: -250 gives "Rs -250".
    return QStringLiteral("Rs ") + wholeDigits(amount);
}

// ---- the expense detail dialog ---------------------------------------------------------------

QString expenseDetailTitle(const Json &record)
{
    const Json *title = json::find(record, "title");
    return json::isNone(title) ? QStringLiteral("Expense Detail") : json::text(title);
}

QList<DetailLine> expenseDetailLines(const Json &record)
{
    const Json *amount = json::find(record, "amount");
    // The amount skips money() on purpose of exactness: a record holding "1500.50" shows "Rs
    // 1500.50" here, while money() would round it to "Rs 1501".
    QList<DetailLine> lines = {
        {QStringLiteral("Amount"), QStringLiteral("Rs ") + (json::isNone(amount) ? QStringLiteral("0") : json::text(amount))},
        {QStringLiteral("Date"), textAt(record, "expense_date")},
        {QStringLiteral("Mode"), textAt(record, "payment_mode")},
        {QStringLiteral("Status"), statusLabel(statusCode(record))},
    };
    const QString note = textAt(record, "note");
    if (!note.isEmpty())
        lines.append({QStringLiteral("Note"), note});
    return lines;
}

// ---- the reports tool --------------------------------------------------------------------------

JsonList reportRecords(const Json &reports)
{
    // A missing figure becomes a JSON null, which cardAmount later reads as 0.
    const auto value = [&reports](std::string_view key) {
        const Json *found = json::find(reports, key);
        return found ? *found : Json();
    };
    // The three objects use the keys title, amount and note so that cardTitle, cardAmount and
    // cardSubtitle read them like backend records. They carry no id and no status, so recordId
    // gives none and offersStatusMenu gives false.
    Json collection = Json::object();
    collection["title"] = "Collection";
    collection["amount"] = value("collection");
    // The parts are shown as the reply holds them, unrounded; a missing part leaves nothing after
    // its name, as in "Cash 500 | UPI  | Bank 200".
    collection["note"] = ss(QStringLiteral("Cash ") + textAt(reports, "cash") + QStringLiteral(" | UPI ") + textAt(reports, "upi")
                            + QStringLiteral(" | Bank ") + textAt(reports, "bank"));
    Json expenses = Json::object();
    expenses["title"] = "Expenses";
    expenses["amount"] = value("expenses");
    expenses["note"] = "Selected month expense total";
    Json refunds = Json::object();
    refunds["title"] = "Refunds";
    refunds["amount"] = value("refunds");
    refunds["note"] = "Processed refunds";
    return {std::move(collection), std::move(expenses), std::move(refunds)};
}

// ---- the dashboard -----------------------------------------------------------------------------

double dashboardNumber(const Json &reply, std::string_view key)
{
    const Json *value = json::find(reply, key);
    // A JSON number is taken directly; a figure sent as a string, such as "1500.5", goes through
    // readReal below, as does an absent key.
    if (value && value->is_number())
        return value->get<double>();
    return readReal(json::text(value)).value_or(0.0);
}

QString dashboardCount(const Json &reply, std::string_view key)
{
    return wholeDigits(dashboardNumber(reply, key));
}

QList<Metric> dashboardMetrics()
{
    // Each key names the figure that metricValue reads from the reply. Unmatched alone is a count,
    // so 3 shows as "3" and not as "Rs 3".
    return {
        {QStringLiteral("Today"), "today_collection", true, kBlue, QStringLiteral("sun")},
        {QStringLiteral("This Month"), "monthly_collection", true, kGreen, QStringLiteral("calendar")},
        {QStringLiteral("Pending Fees"), "pending_fees", true, kAmber, QStringLiteral("clock")},
        {QStringLiteral("Expenses"), "monthly_expenses", true, kRed, QStringLiteral("trending-down")},
        {QStringLiteral("Overdue"), "overdue_fees", true, kRed, QStringLiteral("alert-triangle")},
        {QStringLiteral("Total Collection"), "total_collection", true, kViolet, QStringLiteral("briefcase")},
        {QStringLiteral("Unmatched"), "unmatched_payments", false, kCyan, QStringLiteral("shuffle")},
    };
}

QString metricValue(const Metric &metric, const Json &reply, bool loading)
{
    // Tested before the reply is read: the empty object the dashboard starts with would otherwise
    // show as "Rs 0" during the first load.
    if (loading)
        return QStringLiteral("...");
    return metric.isMoney ? money(dashboardNumber(reply, metric.key)) : dashboardCount(reply, metric.key);
}

QList<QuickAction> quickActions()
{
    // The third value is the tool word. "fees" and "payroll" must match routeOfTool and the other
    // five must match toolKinds, or the tile has nothing to open.
    return {
        {QStringLiteral("Collect Fee"), QStringLiteral("Student dues + payment"), QStringLiteral("fees"), kBlue, QStringLiteral("credit-card")},
        {QStringLiteral("Expenses"), QStringLiteral("Bills and approvals"), QStringLiteral("expenses"), kRed, QStringLiteral("file-text")},
        {QStringLiteral("Refunds"), QStringLiteral("Requests and processing"), QStringLiteral("refunds"), kAmber, QStringLiteral("rotate-ccw")},
        {QStringLiteral("Cash Closing"), QStringLiteral("Daily cash/bank totals"), QStringLiteral("cash-closings"), kGreen, QStringLiteral("archive")},
        {QStringLiteral("Payment Match"), QStringLiteral("Online unmatched payments"), QStringLiteral("payment-matches"), kCyan, QStringLiteral("link")},
        {QStringLiteral("Reports"), QStringLiteral("Collection and defaulters"), QStringLiteral("reports"), kViolet, QStringLiteral("bar-chart-2")},
        {QStringLiteral("Payroll"), QStringLiteral("Staff salary documents"), QStringLiteral("payroll"), kTeal, QStringLiteral("users")},
    };
}

std::optional<QString> routeOfTool(const QString &tool)
{
    if (tool == QLatin1String("fees"))
        return QStringLiteral("/fees");
    if (tool == QLatin1String("payroll"))
        return QStringLiteral("/payroll");
    // Unknown words end here as well, so an empty result does not prove that the word is a tool
    // kind.
    return std::nullopt;
}

QString toolRoute(const QString &kind)
{
    // This route is singular, unlike its kind word; the general rule below would give
    // "/accountant-cash-closings".
    if (kind == QLatin1String("cash-closings"))
        return QStringLiteral("/accountant-cash-closing");
    // The list check keeps words such as "transactions" or "fees" from getting a made-up route.
    return toolKinds().contains(kind) ? QStringLiteral("/accountant-") + kind : QString();
}

JsonList recentTransactions(const Json &reply)
{
    JsonList rows;
    const Json *list = json::find(reply, "recent_transactions");
    if (!list || !list->is_array())
        return rows;
    for (const Json &entry : *list) {
        // Entries that are not objects are skipped, so the result can be shorter than the list.
        // The rows are copies and stay valid after the reply is replaced.
        if (entry.is_object())
            rows.push_back(entry);
    }
    return rows;
}

// ---- record entry ------------------------------------------------------------------------------

QStringList paymentModes()
{
    // entryBody falls back to the first mode and compares against "UPI" and "BANK" by text, so
    // reordering or renaming entries here changes what is sent.
    return {QStringLiteral("CASH"), QStringLiteral("UPI"), QStringLiteral("BANK"), QStringLiteral("ONLINE")};
}

EntryFields entryFields(const QString &kind)
{
    EntryFields fields;
    // Cash closings and unknown kinds set none of the three flags, which leaves the amount as the
    // one field that entryErrors checks for them.
    fields.title = kind == QLatin1String("expenses") || kind == QLatin1String("refunds");
    fields.student = kind == QLatin1String("refunds");
    fields.providerReference = kind == QLatin1String("payment-matches");
    return fields;
}

QString entryHeading(const QString &kind)
{
    // replace works in place, so it runs on a copy of the constant argument.
    return QStringLiteral("Add ") + QString(kind).replace(QLatin1Char('-'), QLatin1Char(' '));
}

QString titleLabel(const QString &kind)
{
    return kind == QLatin1String("refunds") ? QStringLiteral("Reason") : QStringLiteral("Expense Title *");
}

QString amountLabel(const QString &kind)
{
    if (kind == QLatin1String("cash-closings"))
        return QStringLiteral("Cash Amount *");
    if (kind == QLatin1String("payment-matches"))
        return QStringLiteral("Received Amount *");
    return QStringLiteral("Amount *");
}

// The fields are checked independently, so one press of "Save" reports all failing fields
// together. A field the kind does not show is never reported, even when the entry holds nothing
// for it.
QHash<QString, QString> entryErrors(const QString &kind, const Entry &entry)
{
    const QString required = QStringLiteral("Required");
    const EntryFields fields = entryFields(kind);
    QHash<QString, QString> errors;
    if (fields.title && entry.title.trimmed().isEmpty())
        errors.insert(QString::fromLatin1(kTitleKey), required);
    if (fields.student && !entry.studentId)
        errors.insert(QString::fromLatin1(kStudentKey), QStringLiteral("Select student"));
    if (fields.providerReference && entry.providerReference.trimmed().isEmpty())
        errors.insert(QString::fromLatin1(kProviderReferenceKey), required);
    // A blank amount is "Required", while "0", "-5" and "1,500" are "Enter a valid amount".
    if (entry.amount.trimmed().isEmpty())
        errors.insert(QString::fromLatin1(kAmountKey), required);
    else if (const std::optional<double> amount = readReal(entry.amount); !amount || *amount <= 0)
        errors.insert(QString::fromLatin1(kAmountKey), QStringLiteral("Enter a valid amount"));
    return errors;
}

QString localTimestamp(const QDateTime &now)
{
    // The clock gives milliseconds, so there are never microseconds to append.
    return now.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

Json entryBody(const QString &kind, const Entry &entry, const QDateTime &now)
{
    // The fallback to 0 applies only to an amount that entryErrors would have rejected; nothing
    // here stops such a body from being built.
    const double amount = readReal(entry.amount).value_or(0.0);
    const QString mode = entry.paymentMode.isEmpty() ? paymentModes().constFirst() : entry.paymentMode;
    // The day is taken after conversion to local time: with a zone of UTC+5:30, a moment of 20:00
    // UTC is already 01:30 on the next day, and that next day is sent.
    const std::string today = ss(now.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd")));
    Json body = Json::object();
    if (kind == QLatin1String("expenses")) {
        body["title"] = ss(entry.title.trimmed());
        body["amount"] = real(amount);
        body["expense_date"] = today;
        body["payment_mode"] = ss(mode);
        body["note"] = ss(entry.note.trimmed());
    } else if (kind == QLatin1String("refunds")) {
        body["student_id"] = entry.studentId.value_or(0);
        body["amount"] = real(amount);
        // The sheet's title field holds the refund's reason and is sent under that name; the
        // payment mode and note are not sent for a refund.
        body["reason"] = ss(entry.title.trimmed());
    } else if (kind == QLatin1String("cash-closings")) {
        // The one amount lands in the field of its mode; an online payment counts as cash.
        const bool upi = mode == QLatin1String("UPI");
        const bool bank = mode == QLatin1String("BANK");
        body["closing_date"] = today;
        // Modes that were not chosen send the integer 0. For example, 500 with "UPI" gives cash 0,
        // upi 500.0 and bank 0, while 500 with "ONLINE" gives cash 500.0 and 0 for the others.
        body["cash_amount"] = upi || bank ? Json(0) : real(amount);
        body["upi_amount"] = upi ? real(amount) : Json(0);
        body["bank_amount"] = bank ? real(amount) : Json(0);
        // Entry has no field for expenses, so a closing is sent with a constant 0.
        body["expense_amount"] = 0;
        body["note"] = ss(entry.note.trimmed());
    } else if (kind == QLatin1String("payment-matches")) {
        body["provider_reference"] = ss(entry.providerReference.trimmed());
        body["amount"] = real(amount);
        // For a payment match the chosen mode travels as the provider, not as payment_mode.
        body["provider"] = ss(mode);
        body["paid_at"] = ss(localTimestamp(now));
        // The record starts as Unmatched, which is not a final code, so its card can offer the
        // status menu.
        body["status"] = "U";
    }
    // A kind without a branch above, such as "reports", leaves the body an empty object.
    return body;
}

std::optional<StudentChoice> studentChoice(const Json &student)
{
    const std::optional<qint64> id = json::wholeNumber(json::find(student, "id"));
    if (!id)
        return std::nullopt;
    const Json *name = json::find(student, "name");
    const Json *due = json::find(student, "due");
    // The due is shown as the record holds it, without rounding. A student with only an id and the
    // class "5A" reads "Student  5A  Due: Rs 0".
    const QString text = (json::isNone(name) ? QStringLiteral("Student") : json::text(name)) + QStringLiteral("  ")
                         + json::text(json::find(student, "class_name")) + QStringLiteral("  Due: Rs ")
                         + (json::isNone(due) ? QStringLiteral("0") : json::text(due));
    return StudentChoice{*id, text};
}

} // namespace qb::accountant
