/*
 * Formats a calendar day from fixed patterns and a fixed month table, so the text does not change
 * with the locale.
 */
#include "core/day_text.h"

namespace qb {

namespace {

const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

} // namespace

QString isoDayText(QDate day)
{
    return QStringLiteral("%1-%2-%3")
        .arg(day.year())
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'));
}

QString dayInWords(QDate day)
{
    // An invalid date has month 0, which would index kMonths at -1.
    if (!day.isValid())
        return {};
    return QStringLiteral("%1 %2 %3").arg(day.day()).arg(QLatin1String(kMonths[day.month() - 1])).arg(day.year());
}

} // namespace qb
