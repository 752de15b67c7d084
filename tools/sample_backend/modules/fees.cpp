// The parent's fees: the fee reply of a student and the payment requests parents submit (the
// office's side is the fees_office module).
//
//   GET  /fees                   the fee reply of the caller's first linked student (a parent),
//                                else a reply without a student and with the payment options
//   GET  /fees/students/{id}     the fee reply of that student; a parent only for their children
//   POST /fees/payment-requests  {student_id, amount, transaction_id, payment_mode, fee_item_ids?,
//                                 notes?} → 201 with the stored request ("pending")
//
// The fee reply: {"student", "fee_items", "payments", "payment_requests", "total_due",
// "payment_options"}; "total_due" is what is left of the unpaid items. Payment options that the
// office switched off are listed with "is_active": false, as the office keeps them.
//
//   fee_items.json             [{"student_id", "label", "amount", "paid_amount", "paid", "due_date"}, ...]
//   fee_payments.json          [{"student_id", "title", "amount", "paid_at", "payment_mode", "receipt_no", "reference_no"}, ...]
//   fee_payment_requests.json  [{"student_id", "amount", "transaction_id", "status", ...}, ...]
//   fee_payment_options.json   [{"title", "upi_id", "qr_image_url", "is_active"}, ...]

#include "collection.h"
#include "figures.h"
#include "module.h"
#include "store.h"

#include <cmath>

namespace {

using namespace qb::sample;
using qb::Json;
namespace json = qb::json;

const std::initializer_list<const char *> kOffice = {"admin", "super_admin", "receptionist", "accountant"};

struct FeeData
{
    Collection &items;
    Collection &payments;
    Collection &requests;
    Collection &options;
    Collection &students; // class_students.json: the school's students
};

qint64 idOf(const Json &record, const char *key)
{
    return json::wholeNumber(json::find(record, key)).value_or(0);
}

Json rowsOf(Collection &collection, qint64 school, qint64 studentId)
{
    Json rows = Json::array();
    for (const Json *row : collection.records(school))
        if (idOf(*row, "student_id") == studentId)
            rows.push_back(*row);
    return rows;
}

Json options(FeeData &data, qint64 school)
{
    Json rows = Json::array();
    for (const Json *row : data.options.records(school))
        rows.push_back(*row);
    return rows;
}

Json feeReply(FeeData &data, qint64 school, const Json &student)
{
    const qint64 id = idOf(student, "id");
    Json items = rowsOf(data.items, school, id);
    double due = 0;
    for (Json &item : items) {
        const double left = feeBalance(item);
        item["remaining_amount"] = left;
        due += left;
    }
    Json reply = Json::object();
    reply["student"] = Json{{"id", id},
                            {"name", student.value("name", Json())},
                            {"class_name", student.value("class_name", Json())},
                            {"section", student.value("section", Json())},
                            {"admission_number", student.value("admission_number", Json())}};
    reply["fee_items"] = std::move(items);
    reply["payments"] = rowsOf(data.payments, school, id);
    reply["payment_requests"] = rowsOf(data.requests, school, id);
    reply["total_due"] = due;
    reply["payment_options"] = options(data, school);
    return reply;
}

// The linked student of a parent with that id; 404 for any other student.
Json linkedStudent(Call &call, qint64 id)
{
    for (const Json &student : call.linkedStudents())
        if (idOf(student, "id") == id)
            return student;
    throw ApiError{404, QStringLiteral("Student not found.")};
}

// A student of the school as the office asks for it: the school's record of the student, else
// the id and the name the fee items carry.
Json officeStudent(FeeData &data, qint64 school, qint64 id)
{
    for (const Json *row : data.students.records(school))
        if (idOf(*row, "id") == id)
            return *row;
    for (const Json *row : data.items.records(school))
        if (idOf(*row, "student_id") == id)
            return Json{{"id", id}, {"name", row->value("student_name", Json("Student"))}};
    throw ApiError{404, QStringLiteral("Student not found.")};
}

} // namespace

QB_SAMPLE_MODULE(fees)
{
    auto data = std::make_shared<FeeData>(FeeData{m.collection(QStringLiteral("fee_items")), m.collection(QStringLiteral("fee_payments")),
                                                  m.collection(QStringLiteral("fee_payment_requests")),
                                                  m.collection(QStringLiteral("fee_payment_options")),
                                                  m.collection(QStringLiteral("class_students"))});

    m.route("GET", QStringLiteral("/fees"), [data](Call &call) {
        const qint64 school = call.schoolId();
        const Json linked = call.linkedStudents();
        if (call.hasRole({"parent"}) && linked.is_array() && !linked.empty())
            return ok(feeReply(*data, school, linked.at(0)));
        Json reply = Json{{"student", nullptr},     {"fee_items", Json::array()},         {"payments", Json::array()},
                          {"payment_requests", Json::array()}, {"total_due", 0}, {"payment_options", options(*data, school)}};
        return ok(reply);
    });

    m.route("GET", QStringLiteral("/fees/students/{}"), [data](Call &call) {
        const qint64 school = call.schoolId();
        const qint64 id = call.idParam(0, QStringLiteral("Student"));
        if (call.hasRole({"parent"}))
            return ok(feeReply(*data, school, linkedStudent(call, id)));
        if (!call.hasRole(kOffice))
            throw ApiError{403, QStringLiteral("You are not allowed to view these fees.")};
        return ok(feeReply(*data, school, officeStudent(*data, school, id)));
    });

    m.route("POST", QStringLiteral("/fees/payment-requests"), [data](Call &call) {
        if (!call.hasRole({"parent"}))
            throw ApiError{403, QStringLiteral("Only parents submit payment requests.")};
        const Json body = call.jsonBody();
        Validator v;
        const auto studentId = json::wholeNumber(json::find(body, "student_id"));
        if (!studentId)
            v.add("student_id", QStringLiteral("The student id field is required."));
        const Json *amount = json::find(body, "amount");
        if (!amount || !amount->is_number() || amount->get<double>() <= 0)
            v.add("amount", QStringLiteral("The amount must be greater than 0."));
        const QString transaction = textField(body, "transaction_id", QStringLiteral("transaction id"), v, Text::Trimmed, 64);
        const Json *ids = json::find(body, "fee_item_ids");
        if (ids && !ids->is_array())
            v.add("fee_item_ids", QStringLiteral("The fee item ids must be a list."));
        const Json *notes = json::find(body, "notes");
        if (notes && !notes->is_string())
            v.add("notes", QStringLiteral("The notes must be text."));
        v.check();
        linkedStudent(call, *studentId);
        const qint64 school = call.schoolId();
        for (const Json *row : data->requests.records(school))
            if (json::text(json::find(*row, "transaction_id")) == transaction && json::text(json::find(*row, "status")) != QLatin1String("rejected"))
                throw ApiError{422, QStringLiteral("This transaction ID has already been submitted."),
                               Json{{"transaction_id", Json::array({"This transaction ID has already been submitted."})}}};

        Json record = Json::object();
        record["student_id"] = *studentId;
        record["amount"] = *amount;
        record["transaction_id"] = transaction.toStdString();
        record["payment_mode"] = body.value("payment_mode", Json("UPI"));
        record["fee_item_ids"] = ids ? *ids : Json::array();
        record["notes"] = notes ? *notes : Json();
        record["status"] = "pending";
        record["submitted_by"] = call.account().name.toStdString();
        record["submitted_by_phone"] = call.account().phone.toStdString();
        Json &stored = data->requests.insert(record, school);
        return ok(stored, QStringLiteral("Payment request submitted successfully"), 201);
    });
}
