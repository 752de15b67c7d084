/*
 * Turns reply values into the texts, colours and fractions that the analytics screen shows. A JSON
 * value passes through toNum first, which always yields a finite number, and the result goes on to
 * a rupee text, a colour or a progress fraction. The functions share only constant tables and keep
 * no state between calls.
 */
#include "screens/console/analytics_format.h"

#include "core/number_text.h"
#include "services/role_words.h"

#include <array>
#include <cmath>

namespace qb::analytics {

namespace {

constexpr std::array<QRgb, 8> kPalette = {0xFF6366F1, 0xFF22C55E, 0xFFF59E0B, 0xFFEF4444,
                                          0xFF3B82F6, 0xFF8B5CF6, 0xFFEC4899, 0xFF14B8A6};

// "1234567" → "12,34,567": the last three digits, then groups of two.
QString indianGrouping(const QString &digits)
{
    if (digits.size() <= 3)
        return digits;
    // For "1234567" the head is "1234": the loop moves "34" into grouped as ",34" and leaves "12",
    // and the return joins "12", ",34", "," and "567".
    QString head = digits.left(digits.size() - 3);
    QString grouped;
    while (head.size() > 2) {
        grouped.prepend(QLatin1Char(',') + head.right(2));
        head.chop(2);
    }
    return head + grouped + QLatin1Char(',') + digits.right(3);
}

} // namespace

QColor paletteColor(qsizetype index)
{
    // The second modulo brings a negative index into range: -1 gives -1 % 8 = -1, then 7, the last
    // colour.
    const auto size = qsizetype(kPalette.size());
    return QColor::fromRgba(kPalette[std::size_t(((index % size) + size) % size)]);
}

double toNum(const Json *value)
{
    const double n = json::number(value).value_or(0);
    return std::isfinite(n) ? n : 0;
}

double toNum(const Json &object, std::string_view key)
{
    return toNum(json::find(object, key));
}

QString formatCurrency(double amount)
{
    const double rounded = std::isfinite(amount) ? std::round(amount) : 0;
    // Whole rupees of any size: the digits come from the fixed form, not from a 64-bit integer.
    const QString digits = QString::number(std::fabs(rounded), 'f', 0);
    // Tested after rounding, so -0.4 becomes a zero and prints "₹0" without a minus sign.
    const bool negative = rounded < 0;
    return QStringLiteral("₹") + (negative ? QStringLiteral("-") : QString()) + indianGrouping(digits);
}

QString formatCurrency(const Json *value)
{
    return formatCurrency(toNum(value));
}

QString shortCurrency(double amount)
{
    // The unit is chosen before rounding, so 99,999 stays in thousands and reads "₹100.0K".
    // Negative amounts fail all three tests and come out whole, without grouping.
    if (amount >= 10'000'000)
        return QStringLiteral("₹") + fixedDecimals(amount / 10'000'000, 1) + QStringLiteral("Cr");
    if (amount >= 100'000)
        return QStringLiteral("₹") + fixedDecimals(amount / 100'000, 1) + QStringLiteral("L");
    if (amount >= 1'000)
        return QStringLiteral("₹") + fixedDecimals(amount / 1'000, 1) + QStringLiteral("K");
    return QStringLiteral("₹") + QString::number(std::isfinite(amount) ? std::trunc(amount) : 0.0, 'f', 0);
}

QString formatRole(const QString &role)
{
    if (role.isEmpty())
        return QStringLiteral("Staff");
    if (const std::optional<QString> label = roleWordLabel(role))
        return *label;
    QStringList parts = role.split(QLatin1Char('_'));
    for (QString &part : parts) {
        if (!part.isEmpty())
            part[0] = part[0].toUpper();
    }
    return parts.join(QLatin1Char(' '));
}

double maxOfKey(const JsonList &rows)
{
    if (rows.empty())
        return 1;
    // Starting from the first row, not from 0, keeps the result right when every total is
    // negative.
    double most = toNum(rows.front(), "total");
    for (const Json &row : rows)
        most = std::max(most, toNum(row, "total"));
    return most;
}

JsonList toListMap(const Json *value)
{
    JsonList rows;
    if (!value || !value->is_array())
        return rows;
    rows.reserve(value->size());
    for (const Json &entry : *value) {
        if (entry.is_object())
            rows.push_back(entry);
    }
    return rows;
}

QString cutLabel(const QString &text, int maxChars)
{
    return text.size() > maxChars ? text.left(maxChars) : text;
}

QColor attendanceColor(double percentage)
{
    // The limits are strict: exactly 80 is amber and exactly 60 is red.
    return QColor::fromRgba(percentage > 80 ? kGreen : percentage > 60 ? kAmber : kRed);
}

QColor scoreColor(double score)
{
    return QColor::fromRgba(score > 70 ? kGreen : score > 50 ? kAmber : kRed);
}

double progressFraction(double value, double max)
{
    // Written as a negation so that a NaN max is caught as well as zero and negative ones.
    if (!(max > 0))
        return 0;
    return std::clamp(value / max, 0.0, 1.0);
}

QString progressText(double value, const std::optional<QString> &suffix)
{
    return suffix ? fixedDecimals(value, 1) + *suffix : formatCurrency(value);
}

} // namespace qb::analytics
