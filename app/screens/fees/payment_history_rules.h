#pragma once
// The payment history of one student: the parents' payment requests and the payments the
// school recorded, merged into one list of entries. The parent's history tab and the office's
// student history both build their cards from it; each passes its own student, whose name and
// admission number go into the receipt made up for an approved request without a payment.

#include "screens/fees/pay_fee_rules.h"

#include <QString>

#include <vector>

namespace qb::fees {

enum class HistoryStatus { completed, pending, rejected };

// One card of the history; built afresh from the fee reply, never stored.
struct HistoryEntry
{
    HistoryStatus status = HistoryStatus::pending;
    double amount = 0;
    QString title;
    QString date;          // the stored text, unformatted
    QString reference;
    QString transactionId;
    QString paymentMode;
    QString notes;
    QString rejectionReason;
    Json receipt;          // the record a receipt is written from

    // The reference shown on the card: the reference, else the transaction id.
    QString cardReference() const;
    // Whether the card shows "Note: ": notes that do not begin with "For: " and the title.
    bool showsNote() const;
};

// "COMPLETED / APPROVED", "PENDING VERIFICATION" or "REJECTED".
QString historyStatusLabel(HistoryStatus status);

// The requests first, in reply order, each matched to a payment by "payment_id" or, failing
// that, by a "reference_no" that contains its transaction id; then every payment no request
// matched, in reply order. Not sorted.
std::vector<HistoryEntry> buildPaymentHistory(const JsonList &payments, const JsonList &paymentRequests, const Json &student);

} // namespace qb::fees
