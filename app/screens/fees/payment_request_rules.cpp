/*
 * Turns the raw JSON of a payment request into the status, texts and flags its card shows, and
 * into a receipt record. The functions keep no state and leave the request unchanged. Status
 * decisions start from requestStatusWord, which requestStatus maps to an enum that the badge,
 * border and button rules take. Name and amount each have one reader, so card, question and toast
 * agree on them.
 */
#include "screens/fees/payment_request_rules.h"

#include "screens/fees/fee_rules.h"
#include "screens/fees/office_fee_rules.h"
#include "screens/fees/pay_fee_rules.h"

namespace qb::fees {

namespace {

const QString kDot = QStringLiteral(" • ");

// The value under key, or fallback when it is missing or null.
Json valueOr(const Json &record, const char *key, Json fallback)
{
    const Json *value = json::find(record, key);
    // Returned by value, so the result stays valid after the record is gone.
    return json::isNone(value) ? std::move(fallback) : *value;
}

} // namespace

QString requestStatusWord(const Json &request)
{
    const Json *status = json::find(request, "status");
    // The default applies only to a missing or null status. An empty one stays empty and so
    // becomes RequestStatus::other.
    return json::isNone(status) ? QStringLiteral("pending") : json::text(status).toLower();
}

// Compares whole lower-cased words, so "Approved" counts as approved while an unknown word such as
// "paid" becomes other.
RequestStatus requestStatus(const Json &request)
{
    const QString word = requestStatusWord(request);
    if (word == QLatin1String("approved"))
        return RequestStatus::approved;
    if (word == QLatin1String("rejected"))
        return RequestStatus::rejected;
    if (word == QLatin1String("pending"))
        return RequestStatus::pending;
    return RequestStatus::other;
}

// An unknown status reads "PENDING" like a pending one, yet requestHasBorder and
// requestCanBeReviewed refuse it, so its card has neither the border nor the buttons.
QString requestBadgeText(RequestStatus status)
{
    switch (status) {
    case RequestStatus::approved:
        return QStringLiteral("APPROVED");
    case RequestStatus::rejected:
        return QStringLiteral("REJECTED");
    case RequestStatus::pending:
    case RequestStatus::other:
        break;
    }
    return QStringLiteral("PENDING");
}

bool requestHasBorder(RequestStatus status)
{
    return status == RequestStatus::pending;
}

bool requestCanBeReviewed(RequestStatus status)
{
    return status == RequestStatus::pending;
}

bool requestHasReceipt(RequestStatus status)
{
    return status == RequestStatus::approved;
}

// The words after "all" are the same ones requestStatus recognises; a new filter needs its word
// there as well.
const QList<RequestFilter> &requestFilters()
{
    static const QList<RequestFilter> filters = {{QStringLiteral("All"), QStringLiteral("all")},
                                                 {QStringLiteral("Pending"), QStringLiteral("pending")},
                                                 {QStringLiteral("Approved"), QStringLiteral("approved")},
                                                 {QStringLiteral("Rejected"), QStringLiteral("rejected")}};
    return filters;
}

QString requestStatusQuery(const QString &filterWord)
{
    // The "all" word becomes a null string; any other word passes through unchecked.
    return filterWord == QLatin1String("all") ? QString() : filterWord;
}

std::optional<qint64> requestId(const Json &request)
{
    return json::wholeNumber(json::find(request, "id"));
}

QString requestStudentName(const Json &request)
{
    const Json *name = json::find(request, "student_name");
    // An empty name is kept as it is; only a missing or null one turns into "Student".
    return json::isNone(name) ? QStringLiteral("Student") : json::text(name);
}

QString requestAvatarLetter(const Json &request)
{
    const QString name = requestStudentName(request);
    // Has to come first, because reading character 0 of an empty string is not allowed.
    if (name.isEmpty())
        return QStringLiteral("S");
    // A character outside the basic plane takes two UTF-16 units, and cutting between them would
    // leave half a character. The size check covers a name that is just a lone first half.
    const qsizetype length = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
    return name.left(length).toUpper();
}

// Collecting the parts before joining keeps the dot from standing alone: with no class label and
// roll number 12 the result is "Roll #12".
QString requestSubtitle(const Json &request)
{
    QStringList parts;
    const QString label = studentRowClassLabel(request);
    if (!label.isEmpty())
        parts << label;
    const QString roll = json::text(json::find(request, "roll_no"));
    if (!roll.isEmpty())
        parts << QStringLiteral("Roll #") + roll;
    return parts.join(kDot);
}

double requestAmount(const Json &request)
{
    return money(request, "amount");
}

QString requestSubmitterLine(const Json &request)
{
    QStringList parts;
    for (const char *key : {"submitted_by", "submitted_by_phone", "created_at"}) {
        const QString part = json::text(json::find(request, key));
        if (!part.isEmpty())
            parts << part;
    }
    return parts.isEmpty() ? QString() : QStringLiteral("Parent: ") + parts.join(kDot);
}

// An amount of 12500 reads "Rs 12500" here, while the card shows it in the fee money format.
QString approvalQuestion(const Json &request)
{
    return QStringLiteral("Student: ") + requestStudentName(request) + QStringLiteral("\nAmount: Rs ")
           + plainWholeAmount(requestAmount(request)) + QStringLiteral("\nUTR: ") + json::text(json::find(request, "transaction_id"))
           + QStringLiteral("\n\nThis will record the payment and subtract it from the student's due fee.");
}

QString approvalToast(const Json &request)
{
    return QStringLiteral("Payment of Rs ") + plainWholeAmount(requestAmount(request)) + QStringLiteral(" approved for ")
           + requestStudentName(request) + QStringLiteral("!");
}

QString defaultRejectionReason()
{
    return QStringLiteral("Transaction ID / UTR not found in school bank records.");
}

// Does not check the status; the card offers the receipt buttons for approved requests only.
// Values taken through valueOr keep their JSON type, so a numeric amount stays a number.
Json requestReceipt(const Json &request)
{
    const Json id = valueOr(request, "id", Json());
    Json receipt = Json::object();
    // The payment's id wins over the request's, but receipt_no below is built from the request's
    // own id: with id 41 and payment_id 97 the receipt has id 97 and number "REC-41".
    receipt["id"] = valueOr(request, "payment_id", id);
    receipt["title"] = "Fee Payment";
    receipt["amount"] = valueOr(request, "amount", Json(0));
    // Falls back from the approval time to the creation time, and to null when neither is there.
    receipt["paid_at"] = valueOr(request, "approved_at", valueOr(request, "created_at", Json()));
    receipt["reference_no"] = ss(json::text(json::find(request, "transaction_id")));
    receipt["receipt_no"] = ss(QStringLiteral("REC-") + json::text(id));
    receipt["payment_mode"] = valueOr(request, "payment_mode", Json("UPI Online"));
    receipt["student_name"] = ss(requestStudentName(request));
    receipt["admission_number"] = valueOr(request, "admission_number", Json(""));
    receipt["roll_no"] = valueOr(request, "roll_no", Json(""));
    receipt["notes"] = valueOr(request, "notes", Json(""));
    return receipt;
}

} // namespace qb::fees
