#pragma once
// What the parent's fee view and the pay-fee sheet derive from the fee reply: the summary
// figures, the items that can be paid, the selected total, the payment options offered, the
// UPI link and the automatic notes of a payment request.

#include "core/json.h"

#include <QList>
#include <QString>

#include <vector>

namespace qb::fees {


// The fee reply as the parent's view reads it.
struct FeeView
{
    Json student;          // "student", else {"name": "student_name" or "Student"}
    JsonList feeItems;     // only the object entries of each list
    JsonList payments;
    JsonList paymentRequests;
    JsonList paymentOptions; // the active ones only (see isOptionActive)
    double due = 0;        // "total_due"
    double paidTotal = 0;  // the sum of the payments' amounts
    double total = 0;      // the items' amounts, else paid total + due

    static FeeView read(const Json &reply);
    // "67% Paid" (paid total ÷ total, clamped to 0..100 and rounded), "0%" when total is 0 or less.
    QString percentText() const;
    // How far the progress bar is filled (0..1); none is shown when total is 0 or less.
    double paidFraction() const;
};

// An option the office switched off ("is_active" is false) is not offered; one without the
// key is active.
bool isOptionActive(const Json &option);

// The items the sheet offers, in order: not marked paid, and the paid part below the amount or
// an amount of 0. An item with a negative amount is never offered.
JsonList unpaidFeeItems(const JsonList &items);

// The item's id read as a whole number.
std::optional<qint64> feeItemId(const Json &item);
// The ids of the items that have one, in order, each once.
QList<qint64> feeItemIds(const JsonList &items);

// The sum of the remaining amounts of the unpaid items whose id is selected.
double selectedTotal(const JsonList &unpaidItems, const QList<qint64> &selectedIds);

// The amount rounded to a whole number, in plain digits ("1501" for 1500.75).
QString plainWholeAmount(double amount);

// The student's "class_name" and "section", each when not blank, joined with " - ".
QString studentClassLabel(const Json &student);

// A virtual payment address the link may carry: letters, digits, ".", "-" and "_", one "@",
// then letters and digits.
bool isWellFormedUpiId(const QString &upiId);

// A payee name or note as the link writes it: everything but A-Z, a-z, 0-9 and - _ . ! ~ * ' ( )
// as its UTF-8 bytes, each "%" and two upper-case hex digits.
QString encodeUpiText(const QString &text);

// The UPI link of an option for the student and the amount, empty when the option has no UPI id
// or one that is not well formed.
QString upiUrl(const Json &option, const Json &student, double amount);

// The notes of a request sent without any: "For: " and each selected unpaid item as
// "label (Rs remaining)", in the order of the unpaid list, joined by ", "; empty when none is
// selected.
QString automaticNotes(const JsonList &unpaidItems, const QList<qint64> &selectedIds);

} // namespace qb::fees
