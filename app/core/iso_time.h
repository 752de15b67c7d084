#pragma once
// The ISO-8601 dates and date-times the backend writes: a date ("2025-03-05") or a date-time
// ("2025-03-05T10:00", "2025-03-05 10:00:00.5": minutes and seconds optional, a fraction after
// the seconds), with an optional "Z" or offset ("+05:30", "+0530", "+05"). A text without a zone
// is local time. The text is read as it is: a caller that allows blanks around it trims it first.

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

namespace qb {

struct IsoMoment
{
    QDate date; // as written, before any zone is applied
    QDateTime moment;
};

// The day written and the moment meant; none when the text is not such a date.
std::optional<IsoMoment> readIsoMoment(const QString &text);
// The moment alone.
std::optional<QDateTime> parseIsoDateTime(const QString &text);

} // namespace qb
