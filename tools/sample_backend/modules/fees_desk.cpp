// The office's fee desk: payments recorded at the desk and the fee dues of a student. It shares
// the collections of the parent's fees (modules/fees.cpp) by name, so what the office records
// shows in the parent's fee view at once.
//
//   POST   /fees/payments     {student_id, title, amount, payment_mode, reference_no?, fee_item_ids?,
//                              paid_at, note?} → 201 with the stored payment. The amount is spent
//                              on the chosen items in their order, each up to what it still owes;
//                              an item whose paid part reaches its amount is settled.
//   POST   /fees/items        {student_id, label, amount, due_date?} → 201 with the new due
//   PUT    /fees/items/{id}   {label?, amount?, due_date?} → the changed due (settled again by its
//                              paid part against the new amount)
//   DELETE /fees/items/{id}
//
// Only the office (admin, super admin, receptionist, accountant) may call them, and only for
// the students of its school (the school's roster, class_students).
//
//   fee_items.json     [{"student_id", "label", "amount", "paid_amount", "paid", "due_date", "fee_type"?}, ...]
//   fee_payments.json  [{"student_id", "student_name", "admission_number", "title", "amount", "payment_mode",
//                        "receipt_no", "reference_no", "paid_at", "note", "fee_item_ids"}, ...]

#include "collection.h"
#include "module.h"
#include "store.h"

#include <QDate>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

using namespace qb::sample;
using qb::Json;
namespace json = qb::json;

constexpr qsizetype kLabelLimit = 120;
constexpr qsizetype kReferenceLimit = 64;
constexpr qsizetype kNoteLimit = 500;

struct Desk
{
    Collection &items;
    Collection &payments;
    Collection &students; // the school's roster
};

void requireOffice(Call &call)
{
    if (!call.hasRole({"admin", "super_admin", "receptionist", "accountant"}))
        throw ApiError{403, QStringLiteral("You are not allowed to manage fees.")};
}

double number(const Json &record, const char *key)
{
    const Json *value = json::find(record, key);
    return value && value->is_number() ? value->get<double>() : 0.0;
}

// A whole amount as a whole number, anything else as it is.
Json amountJson(double value)
{
    if (std::floor(value) == value && std::fabs(value) < 9.0e15)
        return Json(static_cast<qint64>(value));
    return Json(value);
}

// The school's student with that id, or nullptr.
const Json *studentOf(Desk &desk, qint64 school, qint64 id)
{
    return desk.students.find(id, school);
}

// The school's student a body's "student_id" names; records the error when there is none.
const Json *studentField(Desk &desk, qint64 school, std::optional<qint64> id, Validator &v)
{
    const Json *student = id ? studentOf(desk, school, *id) : nullptr;
    if (!id)
        v.add("student_id", QStringLiteral("The student id field is required."));
    else if (!student)
        v.add("student_id", QStringLiteral("The selected student id is invalid."));
    return student;
}

// A "yyyy-MM-dd" day of a body.
QString dayField(const Json &body, const char *key, const QString &label, Validator &v, bool required)
{
    const Json *value = json::find(body, key);
    if (json::isNone(value)) {
        if (required)
            v.add(key, QStringLiteral("The %1 field is required.").arg(label));
        return {};
    }
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    const QString text = value->is_string() ? json::text(value) : QString();
    if (!form.match(text).hasMatch() || !QDate::fromString(text, Qt::ISODate).isValid()) {
        v.add(key, QStringLiteral("The %1 must be a date (yyyy-MM-dd).").arg(label));
        return {};
    }
    return text;
}

// An amount above 0; records the error otherwise.
std::optional<double> amountField(const Json &body, Validator &v)
{
    const Json *amount = json::find(body, "amount");
    if (!amount || !amount->is_number() || !std::isfinite(amount->get<double>()) || amount->get<double>() <= 0) {
        v.add("amount", QStringLiteral("The amount must be greater than 0."));
        return std::nullopt;
    }
    return amount->get<double>();
}

// Optional text, trimmed; empty when absent or null.
QString optionalText(const Json &body, const char *key, const QString &label, Validator &v, qsizetype limit)
{
    const Json *value = json::find(body, key);
    if (json::isNone(value))
        return {};
    if (!value->is_string()) {
        v.add(key, QStringLiteral("The %1 must be text.").arg(label));
        return {};
    }
    const QString text = json::text(value).trimmed();
    if (text.size() > limit)
        v.add(key, QStringLiteral("The %1 may not be longer than %2 characters.").arg(label).arg(limit));
    return text;
}

// Settled when the paid part reaches a positive amount.
void settle(Json &item)
{
    const double amount = number(item, "amount");
    item["paid"] = amount > 0 && number(item, "paid_amount") >= amount;
}

QString nextReceiptNumber(Desk &desk, qint64 school)
{
    static const QRegularExpression digits(QStringLiteral("(\\d+)$"));
    int highest = 0;
    for (const Json *payment : desk.payments.records(school)) {
        const auto match = digits.match(json::text(json::find(*payment, "receipt_no")));
        if (match.hasMatch())
            highest = std::max(highest, match.captured(1).toInt());
    }
    return QStringLiteral("GPS-RC-%1").arg(highest + 1, 4, 10, QLatin1Char('0'));
}

ApiReply recordPayment(Desk &desk, Call &call)
{
    requireOffice(call);
    const qint64 school = call.schoolId();
    const Json body = call.jsonBody();
    Validator v;
    const auto studentId = json::wholeNumber(json::find(body, "student_id"));
    const Json *student = studentField(desk, school, studentId, v);
    const QString title = textField(body, "title", QStringLiteral("title"), v, Text::Trimmed, kLabelLimit);
    const std::optional<double> amount = amountField(body, v);
    const QString mode = json::text(json::find(body, "payment_mode"));
    if (!QStringList{QStringLiteral("CASH"), QStringLiteral("UPI"), QStringLiteral("BANK"), QStringLiteral("CARD")}.contains(mode))
        v.add("payment_mode", QStringLiteral("The payment mode must be CASH, UPI, BANK or CARD."));
    const QString reference = optionalText(body, "reference_no", QStringLiteral("reference"), v, kReferenceLimit);
    const QString paidAt = dayField(body, "paid_at", QStringLiteral("payment date"), v, true);
    const QString note = optionalText(body, "note", QStringLiteral("note"), v, kNoteLimit);
    std::vector<Json *> chosen;
    Json itemIds = Json::array();
    if (const Json *ids = json::find(body, "fee_item_ids"); !json::isNone(ids)) {
        if (!ids->is_array()) {
            v.add("fee_item_ids", QStringLiteral("The fee item ids must be a list."));
        } else {
            for (const Json &entry : *ids) {
                const auto id = entry.is_number_integer() ? std::optional<qint64>(entry.get<qint64>()) : std::nullopt;
                Json *item = id ? desk.items.find(*id, school) : nullptr;
                if (!item || json::wholeNumber(json::find(*item, "student_id")) != studentId) {
                    v.add("fee_item_ids", QStringLiteral("The fee items must belong to the student."));
                    break;
                }
                if (std::find(chosen.begin(), chosen.end(), item) == chosen.end()) {
                    chosen.push_back(item);
                    itemIds.push_back(*id);
                }
            }
        }
    }
    v.check();

    // The amount goes to the chosen items in their order, each up to what it still owes.
    double left = *amount;
    for (Json *item : chosen) {
        if (left <= 0)
            break;
        if (json::isTrue(json::find(*item, "paid")))
            continue;
        const double owed = std::max(0.0, number(*item, "amount") - number(*item, "paid_amount"));
        const double share = std::min(left, owed);
        if (share <= 0)
            continue;
        (*item)["paid_amount"] = amountJson(number(*item, "paid_amount") + share);
        settle(*item);
        desk.items.touch(*item);
        left -= share;
    }

    const QString receipt = nextReceiptNumber(desk, school);
    Json record = Json::object();
    record["student_id"] = *studentId;
    record["student_name"] = student->value("name", Json("Student"));
    record["admission_number"] = student->value("admission_number", Json(""));
    record["title"] = qb::ss(title);
    record["amount"] = *json::find(body, "amount");
    record["payment_mode"] = qb::ss(mode);
    record["receipt_no"] = qb::ss(receipt);
    record["reference_no"] = qb::ss(reference.isEmpty() ? receipt : reference);
    record["paid_at"] = qb::ss(paidAt);
    record["note"] = note.isEmpty() ? Json() : Json(qb::ss(note));
    record["fee_item_id"] = itemIds.empty() ? Json() : itemIds.front(); // the item it is named after, as in the seeds
    record["fee_item_ids"] = std::move(itemIds);
    record["recorded_by"] = call.account().name.toStdString();
    Json &stored = desk.payments.insert(record, school);
    return ok(stored, QStringLiteral("Payment recorded successfully"), 201);
}

ApiReply addDue(Desk &desk, Call &call)
{
    requireOffice(call);
    const qint64 school = call.schoolId();
    const Json body = call.jsonBody();
    Validator v;
    const auto studentId = json::wholeNumber(json::find(body, "student_id"));
    studentField(desk, school, studentId, v);
    const QString label = textField(body, "label", QStringLiteral("label"), v, Text::Trimmed, kLabelLimit);
    amountField(body, v);
    const QString due = dayField(body, "due_date", QStringLiteral("due date"), v, false);
    v.check();
    Json record = Json::object();
    record["student_id"] = *studentId;
    record["label"] = qb::ss(label);
    record["amount"] = *json::find(body, "amount");
    record["paid_amount"] = 0;
    record["paid"] = false;
    record["due_date"] = due.isEmpty() ? Json() : Json(qb::ss(due));
    Json &stored = desk.items.insert(record, school);
    return ok(stored, QStringLiteral("Fee due added successfully"), 201);
}

Json &dueOf(Desk &desk, Call &call, qint64 school)
{
    Json *item = desk.items.find(call.idParam(0, QStringLiteral("Fee item")), school);
    if (!item)
        throw ApiError{404, QStringLiteral("Fee item not found.")};
    return *item;
}

ApiReply changeDue(Desk &desk, Call &call)
{
    requireOffice(call);
    const qint64 school = call.schoolId();
    Json &item = dueOf(desk, call, school);
    const Json body = call.jsonBody();
    Validator v;
    Json changes = Json::object();
    if (json::find(body, "label"))
        changes["label"] = qb::ss(textField(body, "label", QStringLiteral("label"), v, Text::Trimmed, kLabelLimit));
    if (json::find(body, "amount")) {
        if (amountField(body, v))
            changes["amount"] = *json::find(body, "amount");
    }
    if (json::find(body, "due_date")) {
        const QString due = dayField(body, "due_date", QStringLiteral("due date"), v, false);
        changes["due_date"] = due.isEmpty() ? Json() : Json(qb::ss(due));
    }
    v.check();
    desk.items.update(item, changes);
    settle(item);
    return ok(item, QStringLiteral("Fee item updated successfully"));
}

ApiReply removeDue(Desk &desk, Call &call)
{
    requireOffice(call);
    const qint64 school = call.schoolId();
    const Json &item = dueOf(desk, call, school);
    desk.items.remove(item["id"].get<qint64>(), school);
    return ok(Json(), QStringLiteral("Fee item deleted successfully"));
}

} // namespace

QB_SAMPLE_MODULE(fees_desk)
{
    auto desk = std::make_shared<Desk>(Desk{m.collection(QStringLiteral("fee_items")), m.collection(QStringLiteral("fee_payments")),
                                            m.collection(QStringLiteral("class_students"))});
    m.route("POST", QStringLiteral("/fees/payments"), [desk](Call &call) { return recordPayment(*desk, call); });
    m.route("POST", QStringLiteral("/fees/items"), [desk](Call &call) { return addDue(*desk, call); });
    m.route("PUT", QStringLiteral("/fees/items/{}"), [desk](Call &call) { return changeDue(*desk, call); });
    m.route("DELETE", QStringLiteral("/fees/items/{}"), [desk](Call &call) { return removeDue(*desk, call); });
}
