#include "core/number_text.h"

#include <charconv>
#include <cmath>
#include <string>

namespace qb {

namespace {

// Enough fractional digits to write any double exactly (the smallest one has 1074).
constexpr int kExactDigits = 1100;

QString zeroText(int decimals)
{
    return decimals > 0 ? QStringLiteral("0.") + QString(decimals, QLatin1Char('0')) : QStringLiteral("0");
}

} // namespace

QString fixedDecimals(double value, int decimals)
{
    if (decimals < 0)
        decimals = 0;
    if (!std::isfinite(value))
        return zeroText(decimals);
    // The exact decimal expansion, so a value just under a half is never taken for one.
    std::string buffer(400 + kExactDigits, '\0');
    const auto done = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(value),
                                    std::chars_format::fixed, kExactDigits);
    buffer.resize(std::size_t(done.ptr - buffer.data()));
    const std::size_t point = buffer.find('.');
    std::string digits = buffer.substr(0, point);       // whole part
    const std::string fraction = buffer.substr(point + 1); // kExactDigits digits
    digits += fraction.substr(0, std::size_t(decimals));
    // Half or more of the last kept digit rounds up, away from zero.
    if (fraction[std::size_t(decimals)] >= '5') {
        int i = int(digits.size()) - 1;
        while (i >= 0 && digits[std::size_t(i)] == '9')
            digits[std::size_t(i--)] = '0';
        if (i < 0)
            digits.insert(digits.begin(), '1');
        else
            ++digits[std::size_t(i)];
    }
    const std::size_t wholeLength = digits.size() - std::size_t(decimals);
    std::string out = digits.substr(0, wholeLength);
    if (decimals > 0)
        out += '.' + digits.substr(wholeLength);
    const bool zero = out.find_first_not_of("0.") == std::string::npos;
    if (value < 0 && !zero)
        out.insert(out.begin(), '-');
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

QString plainDecimal(double value)
{
    if (!std::isfinite(value))
        return zeroText(1);
    char buffer[400];
    const auto done = std::to_chars(buffer, buffer + sizeof buffer, value == 0 ? 0.0 : value, std::chars_format::fixed);
    QString out = QString::fromLatin1(buffer, qsizetype(done.ptr - buffer));
    if (!out.contains(QLatin1Char('.')))
        out += QStringLiteral(".0");
    return out;
}

QString percentOneDecimal(double value)
{
    return fixedDecimals(value, 1) + QLatin1Char('%');
}

} // namespace qb
