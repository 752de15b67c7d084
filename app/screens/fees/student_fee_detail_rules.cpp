/*
 * Turns a student's fee record into the figures, texts and request bodies of the office's payment
 * and due forms. A payment starts with the items that are not paid; the selected ids are then
 * matched against that list twice, once for the total and once for the title, so both must be
 * given the same list. The typed amount and the chosen date come back through the parser and the
 * date helpers and end in a body. The functions keep no state between calls, so the same input
 * gives the same result, apart from the local time zone.
 */
#include "screens/fees/student_fee_detail_rules.h"

#include <QRegularExpression>

#include <algorithm>

#include <cmath>

namespace qb::fees {

namespace {

constexpr qint64 kDueDateOffsetSeconds = 2592000; // 30 days

} // namespace

std::optional<qint64> studentIdOf(const Json &student)
{
    return json::wholeNumber(json::find(student, "id"));
}

double partialOutstanding(const Json &item)
{
    const double amount = money(item, "amount");
    const double paid = money(item, "paid_amount");
    return amount > paid ? amount - paid : amount;
}

double deskItemRemaining(const Json &item)
{
    // The order of the tests matters. With amount 500, 200 paid and a stated remainder of 450, the
    // result is 300, because the partial case returns before the stated figure is read; with
    // nothing paid it is 450.
    const double amount = money(item, "amount");
    const double paid = money(item, "paid_amount");
    if (json::isTrue(json::find(item, "paid")))
        return 0;
    // Without the second condition an item of amount 0 would count as settled here and its stated
    // remainder would never be read.
    if (paid >= amount && amount > 0)
        return 0;
    if (paid > 0 && paid < amount)
        return amount - paid;
    const Json *stated = json::find(item, "remaining_amount");
    // Only a JSON number counts as stated; a remainder sent as text falls back to the amount.
    const double remaining = stated && stated->is_number() ? stated->get<double>() : amount;
    return remaining > 0 ? remaining : amount;
}

JsonList payableItems(const JsonList &items)
{
    JsonList payable;
    for (const Json &item : items) {
        if (!isFeeItemPaid(item))
            payable.push_back(item);
    }
    return payable;
}

double paymentTotal(const JsonList &payable, const QList<qint64> &selected)
{
    if (selected.isEmpty())
        return 0;
    double total = 0;
    for (const Json &item : payable) {
        // An item without a readable id cannot be matched, so it adds nothing even though it is
        // payable.
        const auto id = feeItemId(item);
        if (id && selected.contains(*id))
            total += deskItemRemaining(item);
    }
    return total;
}

QString paymentTitle(const JsonList &payable, const QList<qint64> &selected)
{
    const QString plain = QStringLiteral("Fee Payment");
    if (selected.isEmpty())
        return plain;
    QStringList labels;
    for (const Json &item : payable) {
        const auto id = feeItemId(item);
        if (id && selected.contains(*id))
            labels << json::textOf(item, {"label"}, QStringLiteral("Fee"));
        // Leaving here keeps the title short: with three items selected, the third is never looked
        // at.
        if (labels.size() == 2)
            break;
    }
    const QString joined = labels.join(QStringLiteral(", "));
    return joined.isEmpty() ? plain : plain + QStringLiteral(": ") + joined;
}

QString paymentAmountText(double total)
{
    return total > 0 ? plainWholeAmount(total) : QString();
}

std::optional<FeeAmount> parsePaymentAmount(const QString &text)
{
    static const QRegularExpression plainDecimal(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    const QString trimmed = text.trimmed();
    if (!plainDecimal.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    // The flag remembers whether a point was typed, which the double alone cannot tell: "1500" and
    // "1500.0" have the same value.
    return FeeAmount{value, trimmed.contains(QLatin1Char('.'))};
}

QString dateKey(const QDate &date)
{
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QDate proposedDueDate(const QDateTime &now)
{
    // This adds elapsed seconds, not calendar days: from 23:30 on 1 March, with clocks going
    // forward an hour in between, it lands on 1 April instead of 31 March.
    return now.addSecs(kDueDateOffsetSeconds).toLocalTime().date();
}

QDate dueDateOf(const Json &item, const QDate &today)
{
    QString stored = json::text(json::find(item, "due_date")).trimmed();
    const QDate date = QDate::fromString(stored, Qt::ISODate);
    // The length test sends a longer text to the timestamp branch even if its first ten characters
    // read as a date.
    if (date.isValid() && stored.size() == 10)
        return date;
    // A full timestamp, with "T" or a blank between the day and the time.
    if (stored.size() > 10 && stored.at(10) == QLatin1Char(' '))
        stored[10] = QLatin1Char('T');
    const QDateTime stamp = QDateTime::fromString(stored, Qt::ISODateWithMs);
    // The day is taken in the stamp's own offset, without conversion to local time:
    // "2024-03-05T22:00:00Z" stays 5 March.
    return stamp.isValid() ? stamp.date() : today;
}

QDate pickerStart(const QDate &date, const QDate &first, const QDate &last)
{
    if (!date.isValid())
        return first;
    // The clamp requires that first is not later than last.
    return std::clamp(date, first, last);
}

const QList<PaymentMode> &paymentModes()
{
    static const QList<PaymentMode> modes = {{QStringLiteral("Cash"), QStringLiteral("CASH")},
                                             {QStringLiteral("UPI Online"), QStringLiteral("UPI")},
                                             {QStringLiteral("Bank / Cheque"), QStringLiteral("BANK")},
                                             {QStringLiteral("Card / POS"), QStringLiteral("CARD")}};
    return modes;
}

QString referenceLabel(const QString &mode)
{
    if (mode == QLatin1String("UPI"))
        return QStringLiteral("UPI Ref / UTR Number");
    if (mode == QLatin1String("BANK"))
        return QStringLiteral("Cheque / Transaction Ref");
    return QStringLiteral("Receipt / Ref No (Optional)");
}

QString referenceHint(const QString &mode)
{
    if (mode == QLatin1String("UPI"))
        return QStringLiteral("e.g. 123456789012");
    if (mode == QLatin1String("BANK"))
        return QStringLiteral("e.g. CHQ-990123 / NEFT Ref");
    return QStringLiteral("e.g. REC-1002");
}

Json DeskPayment::body() const
{
    Json body = Json::object();
    // The id goes out with its JSON type unchanged, whereas newDueBody takes a whole number.
    body["student_id"] = studentId;
    const QString trimmedTitle = title.trimmed();
    body["title"] = ss(trimmedTitle.isEmpty() ? QStringLiteral("Fee Payment") : trimmedTitle);
    body["amount"] = amount.toJson();
    body["payment_mode"] = ss(mode);
    if (const QString ref = reference.trimmed(); !ref.isEmpty())
        body["reference_no"] = ss(ref);
    if (!feeItemIds.isEmpty()) {
        Json ids = Json::array();
        for (const qint64 id : feeItemIds)
            ids.push_back(id);
        body["fee_item_ids"] = std::move(ids);
    }
    body["paid_at"] = ss(dateKey(paidAt));
    if (const QString remarks = note.trimmed(); !remarks.isEmpty())
        body["note"] = ss(remarks);
    return body;
}

Json newDueBody(qint64 studentId, const QString &title, const FeeAmount &amount, const QDate &dueDate)
{
    const QString label = title.trimmed();
    Json body = Json::object();
    body["student_id"] = studentId;
    body["label"] = ss(label.isEmpty() ? QStringLiteral("Fee Due") : label);
    body["amount"] = amount.toJson();
    body["due_date"] = ss(dateKey(dueDate));
    return body;
}

Json editedDueBody(const QString &name, const FeeAmount &amount, const QDate &dueDate)
{
    Json body = Json::object();
    // A blank name is sent as an empty label; the default used for a new due does not apply to an
    // edit.
    body["label"] = ss(name.trimmed());
    body["amount"] = amount.toJson();
    body["due_date"] = ss(dateKey(dueDate));
    return body;
}

QString deleteQuestion(const Json &item)
{
    return QStringLiteral("Delete \"") + json::textOf(item, {"label"}, QStringLiteral("Fee item")) + QStringLiteral("\" from this student?");
}

} // namespace qb::fees
