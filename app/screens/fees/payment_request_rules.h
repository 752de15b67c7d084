#pragma once
// How the office reads the parents' payment requests of "/fees/payment-requests": the status
// word and what a card shows for it, the filter chips and the query they give, the texts of a
// card and of the approval, and the receipt record of an approved request.

#include "core/json.h"

#include <QList>
#include <QString>

#include <optional>

namespace qb::fees {

// The status word of a request, lower-cased ("pending" when missing).
QString requestStatusWord(const Json &request);

enum class RequestStatus { approved, rejected, pending, other };
RequestStatus requestStatus(const Json &request);

// What a card shows for a status: "APPROVED", "REJECTED", or "PENDING" for any other word; the
// amber border and the buttons "Reject" / "Approve & Deduct" for a pending request only; the
// receipt buttons for an approved one.
QString requestBadgeText(RequestStatus status);
bool requestHasBorder(RequestStatus status);
bool requestCanBeReviewed(RequestStatus status);
bool requestHasReceipt(RequestStatus status);

// The filter chips in order: label and the filter word ("all" sends no status).
struct RequestFilter
{
    QString label;
    QString word;
};
const QList<RequestFilter> &requestFilters();
// The status the list request sends for a filter word: none for "all".
QString requestStatusQuery(const QString &filterWord);

// The request's "id" read as a whole number.
std::optional<qint64> requestId(const Json &request);
// "student_name", "Student" when missing.
QString requestStudentName(const Json &request);
// The first character of the student name in upper case, "S" when the name is empty.
QString requestAvatarLetter(const Json &request);
// The class label and "Roll #<roll_no>", each when not empty, joined with " • ".
QString requestSubtitle(const Json &request);
// The amount the parent reported, 0 when missing or not a number.
double requestAmount(const Json &request);
// "Parent: " followed by "submitted_by", "submitted_by_phone" and "created_at", each when not
// empty, joined with " • "; empty when all three are empty.
QString requestSubmitterLine(const Json &request);

// The question before an approval: the student, "Amount: Rs " and the amount rounded to a whole
// number without separators, the UTR, and what the approval does.
QString approvalQuestion(const Json &request);
// "Payment of Rs <amount> approved for <student name>!" with the same amount.
QString approvalToast(const Json &request);
// The reason the reject dialog starts with.
QString defaultRejectionReason();

// The receipt record of an approved request, with its keys in the receipt's order.
Json requestReceipt(const Json &request);

} // namespace qb::fees
