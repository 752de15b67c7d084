// The accountant's books: expenses, refunds, daily cash closings and received online payments
// waiting to be matched, each a collection with its list, create and status update, and the
// dashboard and account report computed from them and from the fee payments and fee items of
// the fees module.
//
//   GET  /accountant/dashboard            today's, this month's and the total collection, pending
//                                         and overdue fees, this month's approved expenses, the
//                                         unmatched payments and the recent transactions
//   GET  /accountant/reports              this month's collection with its cash, UPI and bank
//                                         parts, approved expenses and processed refunds
//   GET  /accountant/{kind}               the records, newest first
//   POST /accountant/{kind}               201 with the stored record
//   PUT  /accountant/{kind}/{id}          {"status": code} (or other fields) → the updated record
//
// Kinds and their status codes: expenses A, R, P (new: P); refunds A, X, R, P (new: P);
// cash-closings A, R, P (new: P); payment-matches M, I, U (new: U). A closing is listed with its
// net amount (cash + UPI + bank − expenses). Only the accountant, the admin and the super admin
// see or change these records.
//
//   accountant_expenses.json         [{"title", "amount", "expense_date", "payment_mode", "note", "status"}]
//   accountant_refunds.json          [{"student_id", "student_name", "class_name", "amount", "reason", "status"}]
//   accountant_cash_closings.json    [{"closing_date", "reference_no", "cash_amount", "upi_amount", "bank_amount",
//                                      "expense_amount", "note", "status"}]
//   accountant_payment_matches.json  [{"provider_reference", "amount", "provider", "paid_at", "note", "status"}]

#include "clock.h"
#include "collection.h"
#include "figures.h"
#include "module.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

using namespace qb::sample;
using qb::Json;
namespace json = qb::json;

const std::initializer_list<const char *> kFinance = {"accountant", "admin", "super_admin"};

bool isFinance(const Call &call)
{
    return call.hasRole(kFinance);
}

void requireFinance(const Call &call)
{
    if (!isFinance(call))
        throw ApiError{403, QStringLiteral("You are not allowed to view the accounts.")};
}

// The day of a date or timestamp text ("2025-03-14", "2025-03-14T09:30:00").
QDate dayOf(const Json &record, std::string_view key)
{
    return QDate::fromString(json::text(json::find(record, key)).left(10), Qt::ISODate);
}

bool inMonth(const QDate &day, const QDate &today)
{
    return day.isValid() && day.year() == today.year() && day.month() == today.month();
}

QString statusOf(const Json &record)
{
    return json::text(json::find(record, "status"));
}

// ---- checks ------------------------------------------------------------------------------------

// An amount field: a JSON number, above zero unless zero is allowed.
void checkAmount(const Json &record, const char *key, const QString &label, Validator &v, bool zeroAllowed = false)
{
    const Json *value = json::find(record, key);
    if (json::isNone(value)) {
        v.add(key, QStringLiteral("The %1 field is required.").arg(label));
        return;
    }
    if (!value->is_number() || !std::isfinite(value->get<double>())) {
        v.add(key, QStringLiteral("The %1 must be a number.").arg(label));
        return;
    }
    const double n = value->get<double>();
    if (zeroAllowed ? n < 0 : n <= 0)
        v.add(key, zeroAllowed ? QStringLiteral("The %1 must not be negative.").arg(label)
                               : QStringLiteral("The %1 must be greater than 0.").arg(label));
}

void checkDate(const Json &record, const char *key, const QString &label, Validator &v)
{
    if (!dayOf(record, key).isValid() || json::text(json::find(record, key)).size() != 10)
        v.add(key, QStringLiteral("The %1 must be a date (yyyy-MM-dd).").arg(label));
}

void checkOptionalText(Json &record, const char *key, const QString &label, Validator &v)
{
    const Json *value = json::find(record, key);
    if (json::isNone(value)) {
        record[key] = "";
        return;
    }
    if (!value->is_string())
        v.add(key, QStringLiteral("The %1 must be text.").arg(label));
    else if (value->get_ref<const std::string &>().size() > 1000)
        v.add(key, QStringLiteral("The %1 may not be longer than 1000 characters.").arg(label));
}

// The status: the kind's first code for a new record that sends none; a code that is sent must
// be one of the kind's.
void checkStatus(Json &record, const Json &sent, const QStringList &codes, bool creating, Validator &v)
{
    const Json *given = json::find(sent, "status");
    if (json::isNone(given)) {
        if (creating)
            record["status"] = qb::ss(codes.constFirst());
        return;
    }
    if (!given->is_string() || !codes.contains(json::text(given)))
        v.add("status", QStringLiteral("The selected status is invalid."));
}

struct Kind
{
    const char *path;       // below /accountant
    const char *collection; // data/<collection>.json
    const char *noun;
    QStringList fields;
    QStringList codes;      // the first is a new record's; a status sent must be one of them
    Resource::Validate validate; // the kind's own checks (the status is checked after them)
    Resource::Present present;
};

std::vector<Kind> kinds(Collection &students)
{
    std::vector<Kind> list;
    list.push_back({"expenses", "accountant_expenses", "Expense",
                    {"title", "amount", "expense_date", "payment_mode", "note", "status"},
                    {"P", "A", "R"},
                    [](Call &, Json &record, const Json &, Validator &v, bool) {
                        record["title"] = qb::ss(textField(record, "title", QStringLiteral("title"), v));
                        checkAmount(record, "amount", QStringLiteral("amount"), v);
                        checkDate(record, "expense_date", QStringLiteral("expense date"), v);
                        record["payment_mode"] = qb::ss(textField(record, "payment_mode", QStringLiteral("payment mode"), v, Text::Trimmed, 20));
                        checkOptionalText(record, "note", QStringLiteral("note"), v);
                    },
                    {}});
    list.push_back({"refunds", "accountant_refunds", "Refund",
                    {"student_id", "amount", "reason", "status"},
                    {"P", "A", "X", "R"},
                    [&students](Call &call, Json &record, const Json &, Validator &v, bool creating) {
                        const Json *id = json::find(record, "student_id");
                        const qint64 studentId = id && id->is_number_integer() ? id->get<qint64>() : 0;
                        if (studentId <= 0)
                            v.add("student_id", QStringLiteral("The student id field is required."));
                        checkAmount(record, "amount", QStringLiteral("amount"), v);
                        record["reason"] = qb::ss(textField(record, "reason", QStringLiteral("reason"), v, Text::Trimmed, 500));
                        // The student's name and class, as the school's roster knows them.
                        if (creating && studentId > 0) {
                            if (const Json *student = students.find(studentId, call.schoolId())) {
                                record["student_name"] = student->value("name", Json(""));
                                const QString klass = json::text(json::find(*student, "class_name"));
                                const QString section = json::text(json::find(*student, "section")).trimmed();
                                record["class_name"] = qb::ss(section.isEmpty() ? klass : klass + QStringLiteral(" - ") + section);
                            }
                        }
                    },
                    {}});
    list.push_back({"cash-closings", "accountant_cash_closings", "Cash closing",
                    {"closing_date", "cash_amount", "upi_amount", "bank_amount", "expense_amount", "note", "status"},
                    {"P", "A", "R"},
                    [](Call &, Json &record, const Json &, Validator &v, bool creating) {
                        checkDate(record, "closing_date", QStringLiteral("closing date"), v);
                        for (const char *key : {"cash_amount", "upi_amount", "bank_amount", "expense_amount"})
                            checkAmount(record, key, QString::fromLatin1(key).replace(QLatin1Char('_'), QLatin1Char(' ')), v, true);
                        checkOptionalText(record, "note", QStringLiteral("note"), v);
                        if (creating && v.ok())
                            record["reference_no"] = qb::ss(QStringLiteral("CLOSE-") + json::text(json::find(record, "closing_date")).remove(QLatin1Char('-')));
                    },
                    [](Call &, const Json &record) {
                        Json shown = record;
                        shown["net_amount"] = amountFigure(numberAt(record, "cash_amount") + numberAt(record, "upi_amount")
                                                     + numberAt(record, "bank_amount") - numberAt(record, "expense_amount"));
                        return shown;
                    }});
    list.push_back({"payment-matches", "accountant_payment_matches", "Payment match",
                    {"provider_reference", "amount", "provider", "paid_at", "status"},
                    {"U", "M", "I"},
                    [](Call &, Json &record, const Json &, Validator &v, bool) {
                        record["provider_reference"] = qb::ss(textField(record, "provider_reference", QStringLiteral("provider reference"), v, Text::Trimmed, 100));
                        checkAmount(record, "amount", QStringLiteral("amount"), v);
                        record["provider"] = qb::ss(textField(record, "provider", QStringLiteral("provider"), v, Text::Trimmed, 40));
                        const QString paidAt = json::text(json::find(record, "paid_at"));
                        if (!QDateTime::fromString(paidAt, Qt::ISODateWithMs).isValid())
                            v.add("paid_at", QStringLiteral("The paid at field must be a date and time."));
                    },
                    {}});
    return list;
}

// ---- figures -----------------------------------------------------------------------------------

struct Books
{
    Collection &payments;   // fee_payments (the fees module's)
    Collection &feeItems;   // fee_items (the fees module's)
    Collection &expenses;
    Collection &refunds;
    Collection &matches;
};

// The mode a fee payment counts under: "upi", "bank" or "cash".
QString modeOf(const Json &payment)
{
    const QString mode = json::text(json::find(payment, "payment_mode")).trimmed().toUpper();
    if (mode == QLatin1String("UPI"))
        return QStringLiteral("upi");
    if (mode.isEmpty() || mode == QLatin1String("CASH"))
        return QStringLiteral("cash");
    return QStringLiteral("bank"); // cheques, transfers, cards and gateways
}

double approvedExpensesIn(Books &books, qint64 school, const QDate &today)
{
    double total = 0;
    for (const Json *expense : books.expenses.records(school))
        if (statusOf(*expense) == QLatin1String("A") && inMonth(dayOf(*expense, "expense_date"), today))
            total += numberAt(*expense, "amount");
    return total;
}

Json dashboard(Books &books, qint64 school)
{
    const QDate today = Clock::today();
    double todayTotal = 0, month = 0, total = 0;
    std::vector<const Json *> payments;
    for (const Json *payment : books.payments.records(school)) {
        const double value = numberAt(*payment, "amount");
        const QDate day = dayOf(*payment, "paid_at");
        total += value;
        if (inMonth(day, today))
            month += value;
        if (day == today)
            todayTotal += value;
        payments.push_back(payment);
    }
    double pending = 0, overdue = 0;
    for (const Json *item : books.feeItems.records(school)) {
        const double left = feeBalance(*item);
        pending += left;
        const QDate due = feeDueDate(*item);
        if (due.isValid() && due < today)
            overdue += left;
    }
    int unmatched = 0;
    for (const Json *match : books.matches.records(school))
        unmatched += statusOf(*match) == QLatin1String("U");

    // The newest payments first.
    std::stable_sort(payments.begin(), payments.end(), [](const Json *a, const Json *b) {
        return json::text(json::find(*a, "paid_at")) > json::text(json::find(*b, "paid_at"));
    });
    Json recent = Json::array();
    for (const Json *payment : payments) {
        if (recent.size() == 8)
            break;
        Json row = Json::object();
        for (const char *key : {"id", "receipt_no", "student_name", "admission_number", "title", "amount", "payment_mode", "paid_at",
                                "reference_no"})
            if (const Json *value = json::find(*payment, key))
                row[key] = *value;
        recent.push_back(std::move(row));
    }

    Json reply = Json::object();
    reply["today_collection"] = amountFigure(todayTotal);
    reply["monthly_collection"] = amountFigure(month);
    reply["pending_fees"] = amountFigure(pending);
    reply["monthly_expenses"] = amountFigure(approvedExpensesIn(books, school, today));
    reply["overdue_fees"] = amountFigure(overdue);
    reply["total_collection"] = amountFigure(total);
    reply["unmatched_payments"] = unmatched;
    reply["recent_transactions"] = std::move(recent);
    return reply;
}

Json report(Books &books, qint64 school)
{
    const QDate today = Clock::today();
    double cash = 0, upi = 0, bank = 0;
    for (const Json *payment : books.payments.records(school)) {
        if (!inMonth(dayOf(*payment, "paid_at"), today))
            continue;
        const QString mode = modeOf(*payment);
        const double value = numberAt(*payment, "amount");
        (mode == QLatin1String("upi") ? upi : mode == QLatin1String("bank") ? bank : cash) += value;
    }
    double refunds = 0;
    for (const Json *refund : books.refunds.records(school))
        if (statusOf(*refund) == QLatin1String("X") && inMonth(dayOf(*refund, "created_at"), today))
            refunds += numberAt(*refund, "amount");
    Json reply = Json::object();
    reply["month"] = qb::ss(today.toString(QStringLiteral("yyyy-MM")));
    reply["collection"] = amountFigure(cash + upi + bank);
    reply["cash"] = amountFigure(cash);
    reply["upi"] = amountFigure(upi);
    reply["bank"] = amountFigure(bank);
    reply["expenses"] = amountFigure(approvedExpensesIn(books, school, today));
    reply["refunds"] = amountFigure(refunds);
    return reply;
}

} // namespace

QB_SAMPLE_MODULE(accountant)
{
    Collection &students = m.collection(QStringLiteral("class_students"));
    std::vector<Kind> all = kinds(students);
    std::vector<Collection *> collections;
    for (const Kind &kind : all) {
        Collection &records = m.collection(QString::fromLatin1(kind.collection));
        collections.push_back(&records);
        Resource resource(QStringLiteral("/accountant/") + QString::fromLatin1(kind.path), records);
        resource.named(QString::fromLatin1(kind.noun))
            .managedBy(kFinance)
            .accepting(kind.fields)
            .validatedBy([validate = kind.validate, codes = kind.codes](Call &call, Json &record, const Json &sent, Validator &v,
                                                                        bool creating) {
                validate(call, record, sent, v, creating);
                checkStatus(record, sent, codes, creating, v);
            })
            .visibleWhen([](Call &call, const Json &) { return isFinance(call); });
        resource.show = false;
        resource.remove = false;
        if (kind.present)
            resource.presentedAs(kind.present);
        m.mount(resource);
    }

    auto books = std::make_shared<Books>(Books{m.collection(QStringLiteral("fee_payments")), m.collection(QStringLiteral("fee_items")),
                                               *collections.at(0), *collections.at(1), *collections.at(3)});

    m.route("GET", QStringLiteral("/accountant/dashboard"), [books](Call &call) {
        requireFinance(call);
        return ok(dashboard(*books, call.schoolId()));
    });

    m.route("GET", QStringLiteral("/accountant/reports"), [books](Call &call) {
        requireFinance(call);
        return ok(report(*books, call.schoolId()));
    });
}
