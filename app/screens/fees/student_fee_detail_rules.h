#pragma once
// What the office's page of one student's fees derives from the fee record: the outstanding
// figure of a partly paid card, the items a payment at the desk may settle with their remaining
// amounts, the total and title a selection proposes, the amount typed at the desk, and the
// dates and bodies of a payment and of a fee due. The totals of the header and the item status
// are the parent's rules (pay_fee_rules.h, fee_rules.h).

#include "screens/fees/fee_rules.h"
#include "screens/fees/pay_fee_rules.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace qb::fees {

// The student record's "id" read as a whole number (a number, or a text holding one).
std::optional<qint64> studentIdOf(const Json &student);

// The outstanding amount on a partly paid card: amount − paid when the amount is the larger,
// else the amount. It does not read "remaining_amount".
double partialOutstanding(const Json &item);

// What the desk still takes for an item: 0 when it is marked paid or its paid part reaches a
// positive amount; amount − paid when something but not all is paid; otherwise
// "remaining_amount" (the amount when absent) when above 0, else the amount. Unlike
// feeItemRemaining, a partly paid item never takes the backend's "remaining_amount".
double deskItemRemaining(const Json &item);

// The items a payment at the desk may settle: those that fail the paid test, in order.
JsonList payableItems(const JsonList &items);

// The sum of the desk's remaining amounts of the payable items whose id is selected.
double paymentTotal(const JsonList &payable, const QList<qint64> &selected);

// "Fee Payment" when nothing is selected; else "Fee Payment: " and the labels ("Fee" when
// absent) of the first two selected payable items in record order, joined with ", ".
QString paymentTitle(const JsonList &payable, const QList<qint64> &selected);

// The amount field's text for a total: the total rounded to a whole number, empty for 0 or less.
QString paymentAmountText(double total);

// The amount typed at the desk: a plain decimal number once trimmed ("1500", "1500.50", ".5"),
// never money text ("1,500", "Rs 1500"), an exponent or a sign other than a leading one.
std::optional<FeeAmount> parsePaymentAmount(const QString &text);

// A local date as "yyyy-MM-dd", the year padded to four digits.
QString dateKey(const QDate &date);

// The due date a new due proposes: 30 days (2,592,000 seconds) after now, as a local date.
QDate proposedDueDate(const QDateTime &now);

// The due date an edit starts from: "due_date" read as "yyyy-MM-dd" or a full timestamp, else
// today.
QDate dueDateOf(const Json &item, const QDate &today);

// The day a date picker from first to last opens on: date, moved into that range.
QDate pickerStart(const QDate &date, const QDate &first, const QDate &last);

// The modes of a payment at the desk, in the order of their chips.
struct PaymentMode
{
    QString label; // "Cash"
    QString value; // "CASH", as sent
};
const QList<PaymentMode> &paymentModes();

// The reference field's label and hint for a mode value.
QString referenceLabel(const QString &mode);
QString referenceHint(const QString &mode);

// The body of a payment recorded at the desk, keys in the order the backend reads them;
// reference_no, fee_item_ids and note are left out when empty.
struct DeskPayment
{
    Json studentId; // the record's "id" as it stands
    QString title;
    FeeAmount amount;
    QString mode;
    QString reference;
    QList<qint64> feeItemIds;
    QDate paidAt;
    QString note;

    Json body() const;
};

// The body of a new due: student_id, label ("Fee Due" when the title is blank), amount, due_date.
Json newDueBody(qint64 studentId, const QString &title, const FeeAmount &amount, const QDate &dueDate);
// The body of an edited due: label (trimmed), amount, due_date.
Json editedDueBody(const QString &name, const FeeAmount &amount, const QDate &dueDate);

// The delete question: "Delete \"<label>\" from this student?", "Fee item" when the item has no label.
QString deleteQuestion(const Json &item);

} // namespace qb::fees
