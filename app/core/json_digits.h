#pragma once
// The decimal digits of a JSON whole number, written into a small buffer rather than a string:
// the same text json::text gives it ("12", "-3", "18446744073709551615").

#include "core/json.h"

#include <charconv>
#include <cstdint>
#include <string_view>

namespace qb::json {

// value is a JSON integer, signed or unsigned; the view is into digits.
inline std::string_view wholeNumberDigits(const Json &value, char (&digits)[24])
{
    const auto written = value.is_number_unsigned() ? std::to_chars(digits, digits + sizeof digits, value.get<std::uint64_t>())
                                                    : std::to_chars(digits, digits + sizeof digits, value.get<std::int64_t>());
    return std::string_view(digits, size_t(written.ptr - digits));
}

} // namespace qb::json
