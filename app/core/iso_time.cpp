/*
 * Matches the text against one pattern, lets QDate and QTime check the ranges, then builds the
 * moment in UTC or local time; parseIsoDateTime keeps only that moment.
 */
#include "core/iso_time.h"

#include <QRegularExpression>
#include <QTime>

namespace qb {

std::optional<IsoMoment> readIsoMoment(const QString &text)
{
    // Date, then optionally a time joined by "T" or a space (minutes and seconds optional, a
    // fraction of a second after the seconds), then optionally "Z" or an offset.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-?(\d\d)-?(\d\d)(?:[T ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)? ?(?:([zZ])|([-+])(\d\d)(?::?(\d\d))?)?)?$)"));
    // Groups 1 to 3 are the date, 4 to 7 the time, 8 the "Z", 9 to 11 the offset; hasCaptured()
    // tells which optional ones took part.
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // The pattern lets 2025-02-30 through; QDate refuses it here.
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    QTime time(0, 0);
    if (m.hasCaptured(4)) {
        const int hours = m.captured(4).toInt();
        const int minutes = m.hasCaptured(5) ? m.captured(5).toInt() : 0;
        const int seconds = m.hasCaptured(6) ? m.captured(6).toInt() : 0;
        // The fraction is cut or padded to three digits: "5" gives 500 ms, "1239" gives 123.
        const int millis = m.hasCaptured(7) ? m.captured(7).left(3).leftJustified(3, QLatin1Char('0')).toInt() : 0;
        time = QTime(hours, minutes, seconds, millis);
        if (!time.isValid())
            return std::nullopt;
    }
    if (m.hasCaptured(8))
        return IsoMoment{date, QDateTime(date, time, Qt::UTC)};
    if (m.hasCaptured(9)) {
        const int sign = m.captured(9) == QLatin1String("-") ? -1 : 1;
        const int hours = m.captured(10).toInt();
        const int minutes = m.hasCaptured(11) ? m.captured(11).toInt() : 0;
        if (minutes > 59)
            return std::nullopt;
        // UTC is the written time minus its offset: 10:00+05:30 moves by -19800 s to 04:30 UTC,
        // while date stays the day written.
        return IsoMoment{date, QDateTime(date, time, Qt::UTC).addSecs(-sign * (hours * 3600 + minutes * 60))};
    }
    const QDateTime local(date, time, Qt::LocalTime);
    if (!local.isValid())
        return std::nullopt;
    return IsoMoment{date, local};
}

std::optional<QDateTime> parseIsoDateTime(const QString &text)
{
    if (std::optional<IsoMoment> read = readIsoMoment(text))
        return read->moment;
    return std::nullopt;
}

} // namespace qb
