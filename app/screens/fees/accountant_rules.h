#pragma once
// The rules of the accountant's screens: the status codes of a record with their labels and
// colours, the tool kinds (titles, status menus, final codes, document titles), how a record
// card reads its title, subtitle and amount, how the dashboard reads its figures, and what the
// add sheet checks and sends for each kind. Nothing here touches a widget.

#include "core/json.h"

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

namespace qb::accountant {


// ---- status codes ------------------------------------------------------------------------------

// The single capital letters of the backend, compared exactly: "A" Approved, "R" Rejected,
// "P" Pending, "X" Processed, "M" Matched, "I" Ignored, "U" Unmatched. Any other text is its own
// label ("approved" stays "approved").
QString statusLabel(const QString &code);
// Green for A, X and M, red for R and I, amber for everything else (P, U and unknown texts).
QColor statusColor(const QString &code);

// ---- kinds -------------------------------------------------------------------------------------

struct StatusItem
{
    QString code;
    QString text;
};

// One tool kind: "expenses", "refunds", "cash-closings", "payment-matches", "reports", and
// "transactions" for the dashboard's recent list.
struct ToolKind
{
    QString kind;
    QString title;              // the screen title (empty for "transactions")
    bool canAdd = false;        // the add sheet, the "Add record" item and the "Add" button
    QList<StatusItem> menu;     // the status menu, in order
    QStringList finalCodes;     // a record in one of these gets no status menu
    QString recordPdfTitle;     // the title of a one-record document
    QString icon;               // the card's Feather icon

    // "No <title in lower case> records yet".
    QString emptyText() const;
    bool isFinal(const QString &code) const { return finalCodes.contains(code); }
};

// The kind of that word. A word outside the table gives a kind titled with the word itself,
// without a menu or an add sheet, whose documents are titled "Record".
ToolKind toolKind(const QString &kind);
// The five kinds the tool screen serves, in the order of the routes.
QStringList toolKinds();

// ---- record cards ------------------------------------------------------------------------------

// The record's id as text; none when it has none (a status change then sends nothing).
std::optional<QString> recordId(const Json &record);
// The status code: the text of "status" (empty when absent or null).
QString statusCode(const Json &record);
// The first present of student_name, title, provider_reference and reference_no; "Record".
QString cardTitle(const Json &record);
// The first present of note, reason, class_name, payment_mode and status; empty: no line.
QString cardSubtitle(const Json &record);
// The first present of amount and net_amount, its text form read as a real number; 0 when
// none is present or it does not read as one ("1,500" reads as 0).
double cardAmount(const Json &record);
// Whether a record card of that kind offers the status menu: the kind has one, the record
// has a status and that status is not one of the kind's final codes.
bool offersStatusMenu(const ToolKind &kind, const Json &record);

// A text read as a finite real number, blanks around it allowed; none otherwise ("1,500",
// "abc", "nan" and "inf" read as none).
std::optional<double> readReal(const QString &text);

// "Rs " and the amount rounded to a whole number (halves away from zero), without separators:
// 1500.5 gives "Rs 1501", 12500 "Rs 12500".
QString money(double amount);

// ---- the expense detail dialog ---------------------------------------------------------------

struct DetailLine
{
    QString label;
    QString value;
    friend bool operator==(const DetailLine &, const DetailLine &) = default;
};
// The dialog's title: the text of "title", "Expense Detail" when it has none.
QString expenseDetailTitle(const Json &record);
// Amount ("Rs " and the amount exactly as the record holds it, 0 when absent), Date, Mode,
// Status (its label) and, when not empty, Note.
QList<DetailLine> expenseDetailLines(const Json &record);

// ---- the reports tool --------------------------------------------------------------------------

// The three cards of the account report: Collection (with its cash, UPI and bank parts),
// Expenses and Refunds.
JsonList reportRecords(const Json &reports);

// ---- the dashboard -----------------------------------------------------------------------------

// A figure of the reply: a number as it is; anything else by its text form read as a real
// number, 0 when it does not read as one (a missing key, "1,500").
double dashboardNumber(const Json &reply, std::string_view key);
// The count form: rounded to a whole number (halves away from zero), as plain digits.
QString dashboardCount(const Json &reply, std::string_view key);

struct Metric
{
    QString label;
    std::string key;
    bool isMoney = true; // false: the count form
    QColor color;
    QString icon;        // a Feather name
};
// The seven tiles of the metric grid, in order.
QList<Metric> dashboardMetrics();
// The value a tile shows: "..." while loading, else the money or count form.
QString metricValue(const Metric &metric, const Json &reply, bool loading);

struct QuickAction
{
    QString title;
    QString subtitle;
    QString tool;        // "fees", "payroll" (routes) or a tool kind
    QColor color;
    QString icon;        // a Feather name
};
// The seven tiles of the action grid, in order.
QList<QuickAction> quickActions();
// The route a tool word opens by name ("/fees", "/payroll"); none for a tool kind, which is
// pushed as a tool screen.
std::optional<QString> routeOfTool(const QString &tool);

// The route name of a tool kind ("/accountant-cash-closing" for "cash-closings"); empty for a
// word that has none.
QString toolRoute(const QString &kind);

// The maps of "recent_transactions", in order (absent, null, not a list: none).
JsonList recentTransactions(const Json &reply);

// ---- record entry ------------------------------------------------------------------------------

// The payment modes of the add sheet, in order; the first is the starting choice.
QStringList paymentModes();

// What the add sheet holds when "Save" is pressed.
struct Entry
{
    QString title;             // the expense title, or the refund's reason
    QString amount;
    QString providerReference;
    QString note;
    QString paymentMode = QStringLiteral("CASH");
    std::optional<qint64> studentId;
};

// The fields a kind shows.
struct EntryFields
{
    bool title = false;
    bool student = false;      // the search and the student choice
    bool providerReference = false;
};
EntryFields entryFields(const QString &kind);
// "Add " and the kind with every "-" a blank: "Add cash closings".
QString entryHeading(const QString &kind);
// "Expense Title *" for expenses, "Reason" for refunds.
QString titleLabel(const QString &kind);
// "Cash Amount *", "Received Amount *" or "Amount *".
QString amountLabel(const QString &kind);

// The keys of the entry's fields as the sheet names them (and its messages use).
inline constexpr const char *kTitleKey = "title";
inline constexpr const char *kStudentKey = "student_id";
inline constexpr const char *kProviderReferenceKey = "provider_reference";
inline constexpr const char *kAmountKey = "amount";
inline constexpr const char *kPaymentModeKey = "payment_mode";
inline constexpr const char *kNoteKey = "note";

// The message under each failing field, by key: "Required" for a blank title, provider
// reference or amount, "Enter a valid amount" for an amount that does not read as a number
// above 0 (the books hold no expense of 0 or less),
// "Select student" for a refund without a student. Empty when the entry can be sent.
QHash<QString, QString> entryErrors(const QString &kind, const Entry &entry);

// The body sent for the kind, in key order; now is the moment of "Save" (local time). Amounts
// are JSON reals (1500 is sent as 1500.0). Call it only for an entry without errors.
Json entryBody(const QString &kind, const Entry &entry, const QDateTime &now);

// A local timestamp without a zone: "2025-01-05T14:03:22.123".
QString localTimestamp(const QDateTime &now);

// A student the refund offers: its id ("id" read by json::wholeNumber, as the sheet reads the
// chosen value back) and its text "<name>  <class>  Due: Rs <due>"; none for a student whose id
// does not read so.
struct StudentChoice
{
    qint64 id = 0;
    QString text;
};
std::optional<StudentChoice> studentChoice(const Json &student);

} // namespace qb::accountant
