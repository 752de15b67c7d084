#pragma once
// The arithmetic of the result kind: a mark row's texts read as numbers, the sums and the
// percentages, the grade bands, the result word, the class percentile and the number formats.
// Every value is worked out afresh from the rows; nothing is cached.

#include "screens/documents/certificate_model.h"

#include <QList>
#include <QString>

namespace qb::documents {

// A mark text, trimmed, as a decimal number (optional sign, digits with an optional point, an
// optional exponent; also the words Infinity and NaN); anything else, blank included, is 0.
double readMark(const QString &text);

double maxMarks(const MarkRow &row);
double obtainedMarks(const MarkRow &row);
// 0 when the maximum is 0 or less, else obtained / max limited to 0 ... 1, times 100.
double rowPercentage(const MarkRow &row);

// Over every row, also rows whose subject is blank.
double obtainedSum(const QList<MarkRow> &rows);
double maxSum(const QList<MarkRow> &rows);
// 0 when the max sum is 0 or less; not limited.
double overallPercentage(const QList<MarkRow> &rows);

// A+ (90), A (80), B+ (70), B (60), C (50), D (40), E (33), else F; bounds inclusive.
QString gradeFor(double percentage);
// "Needs Improvement" when a row with a positive maximum is below 33 %, else "Pass" from
// 33 % overall, else "Pending".
QString resultStatus(const QList<MarkRow> &rows);
// The overall percentage against the class average times 50, limited to 1 ... 99, rounded
// (halves away from zero) with the fixed suffix "th"; "-" when the average does not read, is
// 0 or less, the overall percentage is 0 or less, or a value is not finite.
QString studentPercentile(const QList<MarkRow> &rows, const QString &classAverage);

// A whole number without a point (100), else one decimal (92.5); "-" when not finite.
QString formatMarkNumber(double value);
// One decimal and "%" (92.0%).
QString rowPercentText(double percentage);
// Two decimals and "%" (90.40%).
QString overallPercentText(double percentage);
// The obtained and max sums in the shortest round-trip text, "450.0 / 500.0".
QString totalsText(const QList<MarkRow> &rows, const QString &separator = QStringLiteral(" / "));

} // namespace qb::documents
