/*
 * Pure functions that read typed amounts, format money and judge fee records. feeItemRemaining and
 * feeItemStatus both ask isFeeItemPaid first, so they agree on what is settled, and record figures
 * go through money(), where a missing or non-numeric value is 0.
 */
#include "screens/fees/fee_rules.h"

#include <cmath>

namespace qb::fees {

QString feeCurrency(double amount)
{
    const double rounded = std::round(amount); // halves away from zero
    // The sign is taken after rounding, so -0.4 shows as "Rs 0", without a minus.
    const bool negative = rounded < 0;
    const QString digits = QString::number(std::fabs(rounded), 'f', 0);
    QString grouped;
    grouped.reserve(digits.size() + digits.size() / 3);
    for (qsizetype i = 0; i < digits.size(); ++i) {
        const qsizetype after = digits.size() - i;
        // A comma goes before a digit when a multiple of three digits remains: in 1234568 that is
        // at i = 1 (6 left) and i = 4 (3 left), giving 1,234,568.
        if (i > 0 && after % 3 == 0)
            grouped += QLatin1Char(',');
        grouped += digits.at(i);
    }
    return QStringLiteral("Rs ") + (negative ? QStringLiteral("-") : QString()) + grouped;
}

Json FeeAmount::toJson() const
{
    // Below this bound a double holds whole numbers exactly and the cast fits qint64.
    if (!decimal && std::fabs(value) < 9.0e15)
        return Json(static_cast<qint64>(value));
    return Json(value);
}

std::optional<FeeAmount> parseFeeAmount(const QString &text)
{
    if (text.contains(QLatin1Char('-')) || text.contains(QChar(0x2212)))
        return std::nullopt;
    QString rest;
    for (const QChar ch : text) {
        if ((ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) || ch == QLatin1Char('.'))
            rest += ch;
    }
    const qsizetype points = rest.count(QLatin1Char('.'));
    if (rest.isEmpty() || rest == QLatin1String(".") || points > 1)
        return std::nullopt;
    bool ok = false;
    const double value = rest.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return FeeAmount{value, points == 1};
}

double money(const Json &record, const char *key)
{
    const Json *value = json::find(record, key);
    return value && value->is_number() ? value->get<double>() : 0.0;
}

bool isFeeItemPaid(const Json &item)
{
    const double amount = money(item, "amount");
    // Without amount > 0, an item with no amount and no payment would count as paid, as 0 >= 0.
    return json::isTrue(json::find(item, "paid")) || (money(item, "paid_amount") >= amount && amount > 0);
}

double feeItemRemaining(const Json &item)
{
    if (isFeeItemPaid(item))
        return 0;
    const double amount = money(item, "amount");
    const double paid = money(item, "paid_amount");
    const Json *stated = json::find(item, "remaining_amount");
    double r = 0;
    if (stated && stated->is_number())
        r = stated->get<double>();
    else
        r = amount > paid ? amount - paid : amount;
    // With amount 1000 and 300 paid, 700 is left; a stated 0 gives 1000.
    return r > 0 ? r : amount;
}

FeeStatus feeItemStatus(const Json &item)
{
    if (isFeeItemPaid(item))
        return FeeStatus::paid;
    return money(item, "paid_amount") > 0 ? FeeStatus::partlyPaid : FeeStatus::unpaid;
}

} // namespace qb::fees
