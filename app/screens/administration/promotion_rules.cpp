/*
 * Turns the loosely typed JSON of the backend into the dates, counts, texts and refusals that the
 * promotion and class detail sheets show, and turns the class choices back into the mappings sent
 * to it. The functions work on their arguments alone and keep no state between calls. Dates travel
 * through the form as text and go through parseDate before they are compared, so an unreadable one
 * becomes an empty optional, not an error. Preview replies are read through summaryOf, and its
 * readers supply their own default when there is no summary.
 */
#include "screens/administration/promotion_rules.h"

#include "screens/administration/admin_classes_rules.h"
#include "screens/administration/admin_users_rules.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace qb::promotion {

namespace {

// The day given by a year, a month and a day of the month that may run past either end of the
// month (0 is the last day of the month before, 32 of March is 1 April).
QDate normalised(int year, int month, int day)
{
    // Starting from day 1 keeps the constructed date valid whatever the month, and addDays then
    // carries across month and year ends: day 0 adds -1, day 32 adds 31.
    return QDate(year, month, 1).addDays(day - 1);
}

QString textAt(const Json &map, std::string_view key)
{
    const Json *value = json::find(map, key);
    // A key sent as null counts as absent here, so the panel shows 0 instead of a gap.
    return json::isNone(value) ? QStringLiteral("0") : json::text(value);
}

} // namespace

std::optional<QDate> parseDate(const QString &text)
{
    const QString trimmed = trimText(text);
    if (trimmed.isEmpty())
        return std::nullopt;
    QDate date = QDate::fromString(trimmed, Qt::ISODate);
    if (!date.isValid()) {
        const QDateTime moment = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
        // The calendar day is taken as written in the text, with no conversion to local time, so
        // "2026-04-01T23:30:00Z" stays 1 April in any time zone.
        if (moment.isValid())
            date = moment.date();
    }
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString dateText(QDate date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QDate endFromStart(QDate start)
{
    // 1 April 2026 asks for day 0 of April 2027, which is 31 March 2027. 15 June 2026 gives 14
    // June 2027.
    return normalised(start.year() + 1, start.month(), start.day() - 1);
}

QDate startFromEnd(QDate end)
{
    // 31 March 2027 asks for day 32 of March 2026, which is 1 April 2026, so this undoes
    // endFromStart for that session.
    return normalised(end.year() - 1, end.month(), end.day() + 1);
}

SessionDates nextSessionDates(const Json &current, QDate today)
{
    // Only a readable end date counts; the current session's own start is not consulted. An end of
    // 2026-03-31 proposes 2026-04-01 to 2027-03-31, leaving no gap between the sessions.
    if (const std::optional<QDate> end = parseDate(json::text(json::find(current, "ends_on")))) {
        const QDate start = end->addDays(1);
        return {start, endFromStart(start)};
    }
    // January to March still belong to the year that began the April before: 15 February 2026
    // gives 1 April 2025 to 31 March 2026.
    const int year = today.month() < 4 ? today.year() - 1 : today.year();
    return {QDate(year, 4, 1), QDate(year + 1, 3, 31)};
}

QString sessionName(QDate start, QDate end)
{
    // Adding 100 before the second modulo keeps the value in 0 to 99 even for a negative year,
    // where % alone gives a negative remainder.
    const int century = ((end.year() % 100) + 100) % 100;
    return QString::number(start.year()) + QLatin1Char('-') + QStringLiteral("%1").arg(century, 2, 10, QLatin1Char('0'));
}

Json currentSession(const JsonList &sessions)
{
    // List order decides when several sessions are active. The empty object returned otherwise
    // makes nextSessionDates fall back to the April-to-March year.
    for (const Json &session : sessions) {
        if (json::text(json::find(session, "status")) == QLatin1String("active"))
            return session;
    }
    return Json::object();
}

DateFields afterStartPicked(const DateFields &fields, QDate picked)
{
    DateFields next{dateText(picked), fields.end};
    // The other field is filled only when it holds no date, so a pick never overwrites a date
    // already there. The kept end may now lie before the new start; datesValid is what refuses
    // that pair.
    if (!parseDate(fields.end))
        next.end = dateText(endFromStart(picked));
    return next;
}

DateFields afterEndPicked(const DateFields &fields, QDate picked)
{
    DateFields next{fields.start, dateText(picked)};
    if (!parseDate(fields.start))
        next.start = dateText(startFromEnd(picked));
    return next;
}

QString sessionNameOf(const DateFields &fields)
{
    const std::optional<QDate> start = parseDate(fields.start);
    const std::optional<QDate> end = parseDate(fields.end);
    return start && end ? sessionName(*start, *end) : QString();
}

bool datesValid(const QString &start, const QString &end)
{
    const std::optional<QDate> from = parseDate(start);
    const std::optional<QDate> to = parseDate(end);
    // Equal dates pass, so a session of one day is accepted.
    return from && to && *to >= *from;
}

QDate pickerStart(const QString &fieldText, QDate today)
{
    const std::optional<QDate> date = parseDate(fieldText);
    const QDate start = date.value_or(today);
    // A field date outside the offered range, such as 1999-06-01, opens the picker on the nearest
    // limit, here 2000-01-01.
    return qBound(pickerFirst(), start, pickerLast());
}

QDate pickerFirst()
{
    return QDate(2000, 1, 1);
}

QDate pickerLast()
{
    return QDate(2100, 1, 1);
}

qint64 studentCount(const Json &row)
{
    return classes::firstInt(row, {"student_count", "students_count", "total_students", "studentCount"});
}

Json payloadMappings(const Choices &choices)
{
    Json mappings = Json::object();
    // JSON object keys are strings, so the source id is written as text while the target stays a
    // number: the pairs (5, "6") and (10, "graduate") give {"5": 6, "10": "graduate"}. A source
    // listed twice ends with its last usable choice.
    for (const auto &[source, choice] : choices) {
        const std::string key = std::to_string(source);
        if (choice == kGraduate) {
            mappings[key] = "graduate";
            continue;
        }
        // The ok flag tells a real id from text that does not parse, for which toLongLong also
        // returns 0; without it such a choice would be sent as target 0.
        bool ok = false;
        const qint64 target = choice.toLongLong(&ok);
        if (ok)
            mappings[key] = target;
    }
    return mappings;
}

std::optional<Json> summaryOf(const Json &result)
{
    const Json *summary = json::find(result, "summary");
    // A summary of another type, such as a list or a text, is treated like a missing one, so
    // callers can look up keys in the result without checking its type.
    if (!summary || !summary->is_object())
        return std::nullopt;
    return *summary;
}

qint64 blockedCount(const Json &preview)
{
    const std::optional<Json> summary = summaryOf(preview);
    if (!summary)
        return 0;
    const Json *count = json::find(*summary, "blocked_count");
    if (count && count->is_number_float()) {
        // A count sent as 2.0 still blocks.
        const double value = count->get<double>();
        // Rounding up keeps a fraction above zero blocking: 0.2 becomes 1, where truncation would
        // give 0 and let the promotion go on.
        return std::isfinite(value) ? static_cast<qint64>(std::ceil(value)) : 0;
    }
    bool ok = false;
    // Integers and numeric texts share this path, so 2 and " 2 " both give 2.
    const qint64 parsed = trimText(json::text(count)).toLongLong(&ok);
    return ok ? parsed : 0;
}

std::optional<QString> panelText(const Json &preview)
{
    const std::optional<Json> summary = summaryOf(preview);
    if (!summary)
        return std::nullopt;
    return QStringLiteral("Total ") + textAt(*summary, "total_students") + QStringLiteral(" | Promote ")
         + textAt(*summary, "promote_count") + QStringLiteral(" | Graduate ") + textAt(*summary, "graduate_count")
         + QStringLiteral(" | Blocked ") + textAt(*summary, "blocked_count");
}

QString promoteCountText(const Json &result)
{
    const std::optional<Json> summary = summaryOf(result);
    // Falls back to the same "0" as textAt, so the question and the toast built from it read
    // properly even without a summary.
    return summary ? textAt(*summary, "promote_count") : QStringLiteral("0");
}

QString prepareQuestion(const Json &preview, const QString &sessionName)
{
    return QStringLiteral("Prepare ") + promoteCountText(preview) + QStringLiteral(" students for ") + sessionName
         + QStringLiteral("? Students will move only after that session is activated.");
}

std::optional<QString> selectedCheck(const QString &nextClass, int selectedCount, const QString &sessionName,
                                     const QString &start, const QString &end)
{
    // The order of the checks is the order in which the user is told: with no class and no
    // students chosen, only the class message appears.
    if (nextClass.isEmpty())
        return QStringLiteral("Select next class");
    if (selectedCount == 0)
        return QStringLiteral("Select at least one student");
    if (trimText(sessionName).isEmpty())
        return QStringLiteral("Next session name required");
    if (!datesValid(start, end))
        return QStringLiteral("Select a valid session start and end date");
    return std::nullopt;
}

QStringList studentIds(const JsonList &students)
{
    QStringList ids;
    for (const Json &student : students) {
        const QString id = json::text(json::find(student, "id"));
        // A repeated id is kept once, at its first position, so a student listed twice is not sent
        // twice.
        if (!id.isEmpty() && !ids.contains(id))
            ids << id;
    }
    return ids;
}

QString preparedToast(const Json &result, int selected)
{
    const Json *count = json::find(result, "promoted_count");
    // The server's own count wins over the number ticked, because the two can differ.
    const QString shown = json::isNone(count) ? QString::number(selected) : json::text(count);
    return QStringLiteral("Prepared ") + shown + QStringLiteral(" students for next session");
}

QString studentName(const Json &student)
{
    const Json *name = json::find(student, "name");
    return json::isNone(name) ? QStringLiteral("Student") : json::text(name);
}

QString studentDetail(const Json &student)
{
    QStringList parts;
    const QString roll = json::textOf(student, {"roll_no", "roll_number"});
    if (!roll.isEmpty())
        parts << QStringLiteral("Roll #") + roll;
    const QString father = json::text(json::find(student, "father_name"));
    if (!father.isEmpty())
        parts << QStringLiteral("Father ") + father;
    const QString mother = json::text(json::find(student, "mother_name"));
    if (!mother.isEmpty())
        parts << QStringLiteral("Mother ") + mother;
    return parts.join(QStringLiteral(" - "));
}

QString studentInitial(const Json &student)
{
    const QString name = json::text(json::find(student, "name"));
    // The fallback letter matches the "Student" placeholder of studentName.
    return name.isEmpty() ? QStringLiteral("S") : name.left(1).toUpper();
}

} // namespace qb::promotion

namespace qb::classDetail {

Json asMap(const Json *value)
{
    return value && value->is_object() ? *value : Json::object();
}

JsonList mapList(const Json *value)
{
    JsonList maps;
    if (value && value->is_array()) {
        for (const Json &entry : *value) {
            if (entry.is_object())
                maps.push_back(entry);
        }
    }
    return maps;
}

std::optional<double> numValue(const Json *value)
{
    if (json::isNone(value))
        return std::nullopt;
    if (value->is_number())
        return value->get<double>();
    bool ok = false;
    const double parsed = trimText(json::text(value)).toDouble(&ok);
    if (!ok || !std::isfinite(parsed))
        return std::nullopt;
    return parsed;
}

qint64 wholeTotal(const Json *value)
{
    if (json::isNone(value))
        return 0;
    // Integers are read directly, since going through double would lose digits above 2^53.
    if (value->is_number_integer())
        return value->get<qint64>();
    if (value->is_number()) {
        const double number = value->get<double>();
        // Drops the fraction towards zero: 12.9 gives 12, and 0.4 gives 0, which hasMarkedMonths
        // and monthBar treat as unmarked.
        return std::isfinite(number) ? static_cast<qint64>(std::trunc(number)) : 0;
    }
    return json::wholeNumber(value).value_or(0);
}

Json shownClass(const Json &reply, const Json &tapped)
{
    Json shown = asMap(json::find(reply, "class"));
    // An empty class object counts as missing too, so the sheet keeps showing the tapped row.
    return shown.empty() ? tapped : shown;
}

namespace {

QString roundedPercent(double value)
{
    // Halves round away from zero: 86.5 shows as "87%".
    return QString::number(static_cast<qint64>(std::round(value))) + QLatin1Char('%');
}

} // namespace

QString percentText(const Json &attendance)
{
    const std::optional<double> value = numValue(json::find(attendance, "percentage"));
    // A missing percentage shows "-", which keeps it apart from a real "0%".
    return value ? roundedPercent(*value) : QStringLiteral("-");
}

QString presentText(const Json &attendance)
{
    return QStringLiteral("Present ") + json::textOf(attendance, {"present"}, QStringLiteral("0")) + QStringLiteral(" / Total ")
         + json::textOf(attendance, {"total"}, QStringLiteral("0"));
}

bool hasMarkedMonths(const Json &attendance)
{
    for (const Json &month : mapList(json::find(attendance, "monthly"))) {
        if (wholeTotal(json::find(month, "total")) != 0)
            return true;
    }
    return false;
}

MonthBar monthBar(const Json &month)
{
    MonthBar bar;
    bar.label = json::text(json::find(month, "label"));
    const double percentage = numValue(json::find(month, "percentage")).value_or(0);
    // The total decides, not the percentage: a month with total 0 keeps the default height of 8
    // and stays unmarked even if a percentage was sent.
    if (wholeTotal(json::find(month, "total")) == 0) {
        bar.caption = QStringLiteral("-");
        return bar;
    }
    bar.marked = true;
    // Marked bars run from 20 to 90 pixels, so even 0% stands taller than an unmarked month. 87
    // gives 60.9 + 20, rounded to 81. Only the height is clamped; the caption shows the percentage
    // as sent, so 120 draws 90 pixels under "120%".
    bar.height = static_cast<int>(std::lround(std::clamp(percentage, 0.0, 100.0) * 0.7 + 20));
    bar.caption = roundedPercent(percentage);
    return bar;
}

QStringList teacherChips(const Json &teacher)
{
    QStringList chips;
    for (const char *key : {"phone", "email", "subject"}) {
        const QString text = json::text(json::find(teacher, key));
        if (!text.isEmpty())
            chips << text;
    }
    return chips;
}

} // namespace qb::classDetail
