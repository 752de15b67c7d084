#pragma once
// The two ways the screens write a decimal number (marks, percentages, averages):
//
//   fixedDecimals(62.25, 1) == "62.3"   a fixed count of decimals, the exact value rounded to
//                                       the nearest and an exact half away from zero
//   plainDecimal(45)        == "45.0"   the shortest text that reads back as the same value,
//                                       always with at least one digit after the point
//
// A value that is not finite is written "0.0" (or "0" with no decimals): marks and percentages
// never show "nan" or "inf".

#include <QString>

namespace qb {

QString fixedDecimals(double value, int decimals);
QString plainDecimal(double value);

// A percentage with one decimal: percentOneDecimal(62.25) == "62.3%".
QString percentOneDecimal(double value);

} // namespace qb
