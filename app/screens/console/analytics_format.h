#pragma once
// The value rules of the analytics screen: numbers read from a reply, money in rupees with
// Indian digit grouping and its short form for chart axes, role words as labels, the series
// palette and the status colours of attendance and scores.

#include "core/json.h"

#include <QColor>
#include <QString>

#include <optional>
#include <vector>

namespace qb::analytics {


// The eight series colours, taken in order; any index is taken modulo 8.
QColor paletteColor(qsizetype index);
inline constexpr QRgb kGreen = 0xFF22C55E;
inline constexpr QRgb kAmber = 0xFFF59E0B;
inline constexpr QRgb kRed = 0xFFEF4444;

// A number of a reply: a JSON number, or a text read as one; 0 for none, for anything else
// and for a value that is not finite.
double toNum(const Json *value);
double toNum(const Json &object, std::string_view key);

// "₹" and the amount rounded to a whole number (halves away from zero), grouped the Indian
// way: 1234567.4 gives "₹12,34,567", -1500 gives "₹-1,500".
QString formatCurrency(double amount);
QString formatCurrency(const Json *value);
// The short form of an axis label: "₹2.5Cr", "₹1.0L", "₹100.0K", "₹999".
QString shortCurrency(double amount);
// The label of a role word: "hostel_staff" gives "Hostel Staff / Maintenance", an unknown
// word is split at "_" with each part capitalised, "" gives "Staff".
QString formatRole(const QString &role);

// The largest "total" of the rows; 1 for no rows.
double maxOfKey(const JsonList &rows);
// The entries of a reply list that are objects (others are skipped); empty for anything that
// is not a list.
JsonList toListMap(const Json *value);

// A text cut to its first maxChars characters (an axis label).
QString cutLabel(const QString &text, int maxChars);

// Class attendance: green above 80, amber above 60, else red.
QColor attendanceColor(double percentage);
// Scores and averages: green above 70, amber above 50, else red.
QColor scoreColor(double score);

// A progress row's fill: value / max within 0 … 1, 0 when max is not above 0.
double progressFraction(double value, double max);
// A progress row's value text: one decimal and the suffix, or the amount in rupees without one.
QString progressText(double value, const std::optional<QString> &suffix);

} // namespace qb::analytics
