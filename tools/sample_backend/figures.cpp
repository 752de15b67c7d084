/*
 * Derives attendance rates, days, fee balances and class labels from single JSON records, keeping
 * no state beyond the tally a caller holds.
 */
#include "figures.h"

#include <algorithm>
#include <cmath>

namespace qb::sample {

void AttendanceTally::add(const Json &mark)
{
    // " p " counts as "P"; a status other than these three changes nothing.
    const QString status = json::text(json::find(mark, "status")).trimmed().toUpper();
    if (status == QLatin1String("P"))
        ++present;
    else if (status == QLatin1String("A"))
        ++absent;
    else if (status == QLatin1String("L"))
        ++late;
}

double AttendanceTally::percent() const
{
    // Late marks lower the rate: 2 present and 1 late give round(666.67) / 10 = 66.7.
    return days() == 0 ? 0.0 : std::round(1000.0 * double(present) / double(days())) / 10.0;
}

QDate markDay(const Json &mark)
{
    return QDate::fromString(json::text(json::find(mark, "attendance_date")).left(10), Qt::ISODate);
}

double feeBalance(const Json &item)
{
    if (json::isTrue(json::find(item, "paid")))
        return 0.0;
    // Overpayment does not go negative: 500 less 600 gives 0.
    return std::max(0.0, json::number(json::find(item, "amount")).value_or(0) - json::number(json::find(item, "paid_amount")).value_or(0));
}

QDate feeDueDate(const Json &item)
{
    return QDate::fromString(json::text(json::find(item, "due_date")).left(10), Qt::ISODate);
}

QString sectionLabel(const Json &record, const char *nameKey)
{
    const QString name = json::text(json::find(record, nameKey)).trimmed();
    const QString section = json::text(json::find(record, "section")).trimmed();
    // A name already ending in its section, such as "Class 5 - A", is not extended again.
    if (!name.isEmpty() && !section.isEmpty() && !name.endsWith(QStringLiteral(" - ") + section))
        return name + QStringLiteral(" - ") + section;
    return name.isEmpty() ? section : name;
}

} // namespace qb::sample
