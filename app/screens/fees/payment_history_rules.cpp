/*
 * Merges a student's payment requests and recorded payments into one list of history entries, each
 * holding what a card shows and the record for a receipt. Every request is first paired with a
 * payment by id or by reference text; in a pair the payment's values win over the request's,
 * otherwise the entry and its receipt are filled from the request alone. The ids of paired
 * payments are collected on the way, so the second pass can add the payments left over. That makes
 * the order of the two passes essential.
 */
#include "screens/fees/payment_history_rules.h"

#include <set>

namespace qb::fees {

namespace {

const QString kFeePayment = QStringLiteral("Fee Payment");
// Stands in when a request gives no mode; kOfficeMode does the same for a payment that no request
// led to.
const QString kOnlineMode = QStringLiteral("UPI Online");
const QString kOfficeMode = QStringLiteral("Office / Cash");

// The value under key when it is there and not null.
const Json *present(const Json &record, std::string_view key)
{
    const Json *value = json::find(record, key);
    return json::isNone(value) ? nullptr : value;
}

// The text form of the first present value among the records' keys, else fallback.
QString firstText(std::initializer_list<std::pair<const Json *, std::string_view>> sources, const QString &fallback = {})
{
    // List order is order of preference. A present value ends the search even when its text is
    // empty, so the fallback covers missing and null values, not empty strings.
    for (const auto &[record, key] : sources) {
        if (record) {
            if (const Json *value = present(*record, key))
                return json::text(value);
        }
    }
    return fallback;
}

// The first amount among the records' keys that reads as a number, else 0.
double firstAmount(std::initializer_list<const Json *> records)
{
    for (const Json *record : records) {
        if (!record)
            continue;
        // An amount that does not read as a number is passed over, so the next record gets its
        // turn.
        if (const auto value = json::number(json::find(*record, "amount")))
            return *value;
    }
    return 0;
}

// The id goes first; when it is absent or no payment carries it, the transaction id is searched
// for inside each reference, so "4123" finds "UPI/4123". The result points into payments and is
// valid only while that list stays unchanged.
const Json *matchingPayment(const JsonList &payments, std::optional<qint64> paymentId, const QString &transactionId)
{
    if (paymentId) {
        for (const Json &payment : payments) {
            if (json::wholeNumber(json::find(payment, "id")) == paymentId)
                return &payment;
        }
    }
    // Every string contains the empty string, so without this check a request lacking a
    // transaction id would pair with the first payment.
    if (!transactionId.isEmpty()) {
        for (const Json &payment : payments) {
            if (json::text(json::find(payment, "reference_no")).contains(transactionId))
                return &payment;
        }
    }
    return nullptr;
}

Json valueOr(const Json *value, Json fallback)
{
    return value ? *value : std::move(fallback);
}

// The receipt of an approved request that no payment matched.
Json madeUpReceipt(const Json &request, const QString &transactionId, const QString &mode, const Json &student)
{
    const Json *approvedAt = present(request, "approved_at");
    // The keys match those read from a recorded payment, because an entry's receipt can be either
    // kind of record.
    Json receipt = Json::object();
    receipt["id"] = valueOr(json::find(request, "id"), nullptr);
    receipt["title"] = kFeePayment.toStdString();
    receipt["amount"] = valueOr(present(request, "amount"), 0);
    receipt["paid_at"] = valueOr(approvedAt ? approvedAt : present(request, "created_at"), nullptr);
    receipt["reference_no"] = transactionId.toStdString();
    // A request with id 57 gets the receipt number "REC-57".
    receipt["receipt_no"] = (QStringLiteral("REC-") + json::text(json::find(request, "id"))).toStdString();
    receipt["payment_mode"] = mode.toStdString();
    receipt["student_name"] = valueOr(present(student, "name"), "Student");
    receipt["admission_number"] = valueOr(present(student, "admission_number"), "");
    return receipt;
}

} // namespace

QString HistoryEntry::cardReference() const
{
    return reference.isEmpty() ? transactionId : reference;
}

bool HistoryEntry::showsNote() const
{
    // With the title "Term 1", the note "For: Term 1" is hidden, and so is "For: Term 1 and bus",
    // since only the beginning is compared.
    return !notes.isEmpty() && !notes.startsWith(QStringLiteral("For: ") + title);
}

QString historyStatusLabel(HistoryStatus status)
{
    switch (status) {
    case HistoryStatus::completed:
        return QStringLiteral("COMPLETED / APPROVED");
    case HistoryStatus::rejected:
        return QStringLiteral("REJECTED");
    case HistoryStatus::pending:
        break;
    }
    return QStringLiteral("PENDING VERIFICATION");
}

std::vector<HistoryEntry> buildPaymentHistory(const JsonList &payments, const JsonList &paymentRequests, const Json &student)
{
    std::vector<HistoryEntry> entries;
    // Ids of the payments already shown through a request; the second loop skips them.
    std::set<qint64> used;

    for (const Json &request : paymentRequests) {
        // Lower case makes "Approved" and "approved" equal below. A missing status counts as
        // pending, and so does any word other than approved or rejected.
        const QString status = firstText({{&request, "status"}}, QStringLiteral("pending")).toLower();
        const std::optional<qint64> paymentId = json::wholeNumber(json::find(request, "payment_id"));
        const QString transactionId = firstText({{&request, "transaction_id"}});
        const Json *payment = matchingPayment(payments, paymentId, transactionId);
        if (payment) {
            if (const auto id = json::wholeNumber(json::find(*payment, "id")))
                used.insert(*id);
        }

        HistoryEntry entry;
        // The request alone decides the status; finding a payment does not turn a pending request
        // into a completed one.
        entry.status = status == QLatin1String("approved")   ? HistoryStatus::completed
                       : status == QLatin1String("rejected") ? HistoryStatus::rejected
                                                             : HistoryStatus::pending;
        if (payment) {
            entry.amount = firstAmount({payment, &request});
            entry.title = firstText({{payment, "title"}}, QStringLiteral("Fee Payment"));
            entry.date = firstText({{payment, "paid_at"}, {&request, "approved_at"}, {&request, "created_at"}});
            entry.reference = firstText({{payment, "reference_no"}}, transactionId);
            entry.paymentMode = firstText({{payment, "payment_mode"}, {&request, "payment_mode"}}, kOnlineMode);
            entry.receipt = *payment;
        } else {
            entry.amount = firstAmount({&request});
            const QString notes = firstText({{&request, "notes"}});
            entry.title = notes.isEmpty() ? kFeePayment : notes;
            entry.date = firstText({{&request, "approved_at"}, {&request, "created_at"}});
            entry.reference = transactionId;
            entry.paymentMode = firstText({{&request, "payment_mode"}}, kOnlineMode);
            // Built for pending and rejected requests too, so entry.receipt is filled whatever the
            // status.
            entry.receipt = madeUpReceipt(request, transactionId, entry.paymentMode, student);
        }
        entry.transactionId = transactionId;
        entry.notes = firstText({{&request, "notes"}});
        entry.rejectionReason = firstText({{&request, "rejection_reason"}});
        entries.push_back(std::move(entry));
    }

    for (const Json &payment : payments) {
        if (const auto id = json::wholeNumber(json::find(payment, "id")); id && used.count(*id))
            continue;
        HistoryEntry entry;
        // A payment without a request has no approval step to wait for, so it counts as completed.
        entry.status = HistoryStatus::completed;
        entry.amount = firstAmount({&payment});
        entry.title = firstText({{&payment, "title"}}, kFeePayment);
        entry.date = firstText({{&payment, "paid_at"}});
        entry.reference = firstText({{&payment, "reference_no"}});
        entry.transactionId = entry.reference;
        entry.paymentMode = firstText({{&payment, "payment_mode"}}, kOfficeMode);
        entry.receipt = payment;
        entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace qb::fees
