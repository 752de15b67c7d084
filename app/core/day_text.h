#pragma once
// The two ways the screens write a calendar day:
//
//   isoDayText(QDate(2026, 1, 5)) == "2026-01-05"   the key a day is sent and grouped by
//   dayInWords(QDate(2025, 3, 5)) == "5 Mar 2025"    the day as a heading shows it

#include <QDate>
#include <QString>

namespace qb {

// The year as it is, the month and the day in two digits each.
QString isoDayText(QDate day);

// Day, short English month and year; "" for an invalid date.
QString dayInWords(QDate day);

} // namespace qb
