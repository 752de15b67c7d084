/*
 * Turns the typed texts of mark rows into numbers and derives the sums, percentages, grade, result
 * word and percentile from them. Unreadable text counts as 0 in the sums, while the percentile
 * tells it apart from a real 0. Infinity and NaN can enter through the texts, so the percentile
 * and the plain number format test for finite values. The functions keep no state between calls
 * apart from fixed tables and patterns.
 */
#include "screens/documents/certificate_marks.h"

#include "core/number_text.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace qb::documents {

namespace {

// A decimal number as the marks fields take it; none when the text is not one.
std::optional<double> parseMark(const QString &text)
{
    static const QRegularExpression number(QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)"));
    const QString t = text.trimmed();
    if (number.match(t).hasMatch())
        return t.toDouble();
    // Only the exact words are taken, after at most one sign: "-Infinity" is negative infinity,
    // "infinity" is no number, and "+NaN" drops its sign.
    QString word = t;
    double sign = 1;
    if (word.startsWith(u'-') || word.startsWith(u'+')) {
        sign = word.startsWith(u'-') ? -1 : 1;
        word = word.mid(1);
    }
    if (word == u"Infinity")
        return sign * std::numeric_limits<double>::infinity();
    if (word == u"NaN")
        return std::numeric_limits<double>::quiet_NaN();
    return std::nullopt;
}

} // namespace

double readMark(const QString &text)
{
    return parseMark(text).value_or(0);
}

double maxMarks(const MarkRow &row)
{
    return readMark(row.maxMarks);
}

double obtainedMarks(const MarkRow &row)
{
    return readMark(row.obtainedMarks);
}

double rowPercentage(const MarkRow &row)
{
    const double max = maxMarks(row);
    if (max <= 0)
        return 0;
    const double share = obtainedMarks(row) / max;
    // Infinity over Infinity is NaN, which has no place in an ordered range, so it is passed on
    // before the clamp. Otherwise 110 of 100 gives 100 and -5 of 100 gives 0.
    if (std::isnan(share))
        return share;
    return std::clamp(share, 0.0, 1.0) * 100;
}

double obtainedSum(const QList<MarkRow> &rows)
{
    double sum = 0;
    for (const MarkRow &row : rows)
        sum += obtainedMarks(row);
    return sum;
}

double maxSum(const QList<MarkRow> &rows)
{
    double sum = 0;
    for (const MarkRow &row : rows)
        sum += maxMarks(row);
    return sum;
}

double overallPercentage(const QList<MarkRow> &rows)
{
    const double max = maxSum(rows);
    if (max <= 0)
        return 0;
    // Weighs subjects by their maximum instead of averaging row percentages: 50 of 50 with 50 of
    // 100 gives 100 / 150, about 66.7, not 75.
    return obtainedSum(rows) / max * 100;
}

QString gradeFor(double percentage)
{
    static const std::pair<double, const char *> bands[] = {{90, "A+"}, {80, "A"}, {70, "B+"}, {60, "B"},
                                                             {50, "C"},  {40, "D"}, {33, "E"}};
    // The first bound reached wins, so the table must stay in falling order. NaN fails each
    // comparison and ends as "F".
    for (const auto &[bound, grade] : bands) {
        if (percentage >= bound)
            return QString::fromLatin1(grade);
    }
    return QStringLiteral("F");
}

QString resultStatus(const QList<MarkRow> &rows)
{
    // Rows without a positive maximum cannot be weak. Blank marks read as 0, so a maximum of 100
    // with no marks yet does count as weak.
    const bool weakSubject = std::any_of(rows.begin(), rows.end(), [](const MarkRow &row) {
        return maxMarks(row) > 0 && rowPercentage(row) < 33;
    });
    if (weakSubject)
        return QStringLiteral("Needs Improvement");
    if (overallPercentage(rows) >= 33)
        return QStringLiteral("Pass");
    return QStringLiteral("Pending");
}

QString studentPercentile(const QList<MarkRow> &rows, const QString &classAverage)
{
    // Uses parseMark() instead of readMark() to keep the case of no number apart from 0.
    const std::optional<double> parsed = parseMark(classAverage);
    if (!parsed)
        return QStringLiteral("-");
    const double average = *parsed;
    const double overall = overallPercentage(rows);
    if (!std::isfinite(average) || !std::isfinite(overall) || average <= 0 || overall <= 0)
        return QStringLiteral("-");
    // Equal to the average gives 50; 80 against 50 gives 80, and 90 against 30 gives 150, which is
    // cut to 99.
    const double ratio = overall / average * 50;
    // Two finite values can still overflow here when the average is tiny, and the cast below needs
    // a finite number.
    if (!std::isfinite(ratio))
        return QStringLiteral("-");
    return QString::number(static_cast<long long>(std::round(std::clamp(ratio, 1.0, 99.0)))) + QStringLiteral("th");
}

QString formatMarkNumber(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("-");
    // Format 'f' keeps large whole numbers out of exponent notation.
    if (value == std::round(value))
        return QString::number(value, 'f', 0);
    return fixedDecimals(value, 1);
}

QString rowPercentText(double percentage)
{
    return fixedDecimals(percentage, 1) + u'%';
}

QString overallPercentText(double percentage)
{
    return fixedDecimals(percentage, 2) + u'%';
}

QString totalsText(const QList<MarkRow> &rows, const QString &separator)
{
    return plainDecimal(obtainedSum(rows)) + separator + plainDecimal(maxSum(rows));
}

} // namespace qb::documents
