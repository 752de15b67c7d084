#pragma once
// The four rules every fee screen shares: the money format, the amount parser, the paid test
// of a fee item and its remaining amount. A fee item is a record of the fee reply's
// "fee_items" ("amount", "paid_amount", "paid", "remaining_amount"); a missing amount counts 0.

#include "core/json.h"

#include <QString>

#include <optional>

namespace qb::fees {

// "Rs " and the amount rounded to a whole number (halves away from zero), grouped by threes
// with commas: 1234567.5 gives "Rs 1,234,568", -1234 gives "Rs -1,234".
QString feeCurrency(double amount);

// An amount as the parent or the office types it. Everything but the digits and the point is
// dropped ("Rs", commas, blanks), then the rest must be digits with at most one point
// (".5" and "5." are fine). A text holding a minus sign reads as none, so a negative amount is
// refused by its caller instead of being read as a positive one.
struct FeeAmount
{
    double value = 0;
    bool decimal = false; // the text had a point: the amount is sent as a decimal number

    // The number as a request sends it: a whole number, or a decimal number when typed so.
    Json toJson() const;
};
std::optional<FeeAmount> parseFeeAmount(const QString &text);

// A money value of a record: its number, 0 when missing or not a number.
double money(const Json &record, const char *key);

// Paid: "paid" is true, or the paid amount reaches a positive amount.
bool isFeeItemPaid(const Json &item);

// What is left to pay: 0 for a paid item; else "remaining_amount" when present, else amount −
// paid when the amount is above the paid part, else the amount; a result of 0 or less gives the
// amount instead.
double feeItemRemaining(const Json &item);

enum class FeeStatus { paid, partlyPaid, unpaid };
FeeStatus feeItemStatus(const Json &item);

} // namespace qb::fees
