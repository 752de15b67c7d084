/*
 * Turns attendance records into what a screen shows and what a save sends, without touching a
 * widget. For the teacher, seed() lays the day's records over the choices, card() derives what a
 * student's card allows, choose() and the edit calls change the maps, and saveRows() and
 * applySaved() frame the request. The three collections of TeacherDay are keyed by student id text
 * and must be changed together. For the calendar, records are sorted into a month grid by day key,
 * and month steps stop at the current month.
 */
#include "screens/academics/attendance_rules.h"

#include <cmath>

namespace qb::attendance {

namespace {

// Codes are compared in capitals, so "p" and "P" count as the same status; a record without a
// status gives an empty code.
QString upperStatus(const Json &record)
{
    return json::text(json::find(record, "status")).toUpper();
}

// "L" is accepted from the backend although kChoices has no button for it, so such a record still
// locks its student as recorded.
bool isKnownCode(const QString &code)
{
    return code == QLatin1String("P") || code == QLatin1String("A") || code == QLatin1String("H")
        || code == QLatin1String("L");
}

// Months are compared through their first days, so 5 March and 28 March count as the same month.
QDate firstOfMonth(QDate date)
{
    return QDate(date.year(), date.month(), 1);
}

} // namespace

QColor neutralLight(bool dark)
{
    return dark ? QColor(0xFF2D3748u) : QColor(0xFFF1F5F9u);
}

QColor neutralStrong(bool dark)
{
    return dark ? QColor(0xFF94A3B8u) : QColor(0xFF64748Bu);
}

// An unlisted code is its own label: "l" gives label "L" and short code "L", while "late" gives
// "LATE" and "L". Both use the neutral tones.
StatusMeta statusMeta(const QString &status, bool dark)
{
    const QString code = status.toUpper();
    if (code == QLatin1String("P"))
        return {QColor(0xFFD1FAE5u), QColor(0xFF059669u), QStringLiteral("Present"), QStringLiteral("P")};
    if (code == QLatin1String("A"))
        return {QColor(0xFFFEE2E2u), QColor(0xFFDC2626u), QStringLiteral("Absent"), QStringLiteral("A")};
    if (code == QLatin1String("H"))
        return {QColor(0xFFFEF3C7u), QColor(0xFFD97706u), QStringLiteral("Half Day"), QStringLiteral("H")};
    if (code.isEmpty())
        return {neutralLight(dark), neutralStrong(dark), QStringLiteral("Unknown"), QStringLiteral("?")};
    return {neutralLight(dark), neutralStrong(dark), code, code.left(1)};
}

QColor statusGround(const StatusMeta &meta, bool dark)
{
    if (!dark)
        return meta.light;
    QColor ground = meta.strong;
    ground.setAlphaF(0.18f);
    return ground;
}

// ---- The teacher's day -----------------------------------------------------------------------

QString studentId(const Json &student)
{
    return json::text(json::find(student, "id"));
}

QString studentSubtitle(const Json &student)
{
    QStringList parts;
    for (const char *key : {"class_name", "section"}) {
        const QString text = json::text(json::find(student, key));
        // Trimming serves the test alone; the text goes into the line as it came.
        if (!text.trimmed().isEmpty())
            parts << text;
    }
    return parts.join(QStringLiteral(" - "));
}

void TeacherDay::clear()
{
    statuses.clear();
    records.clear();
    editing.clear();
}

void TeacherDay::seed(const Records &monthRecords, const Records &students, const QString &dayKey, bool isToday)
{
    // Records are rebuilt from the answer, but statuses stay: a choice for a student without a
    // record survives a reload. When the day changes, clear() must therefore run first.
    records.clear();
    QHash<QString, QString> day;
    for (const Json &record : monthRecords) {
        if (json::text(json::find(record, "attendance_date")) != dayKey)
            continue;
        const QString id = json::text(json::find(record, "student_id"));
        const QString code = upperStatus(record);
        // A record with an unknown code is passed over, so its student counts as not yet marked.
        if (id.isEmpty() || !isKnownCode(code))
            continue;
        day.insert(id, code);
        records.insert(id, record);
    }
    for (const Json &student : students) {
        const QString id = studentId(student);
        if (id.isEmpty())
            continue;
        // The recorded code wins, then an earlier choice, then "P" if the day is today. On a past
        // day a student without any of these gets no status.
        if (const auto it = day.constFind(id); it != day.constEnd())
            statuses.insert(id, *it);
        else if (!statuses.contains(id) && isToday)
            statuses.insert(id, QStringLiteral("P"));
    }
}

TeacherDay::Card TeacherDay::card(const QString &id, bool isToday) const
{
    Card c;
    const auto status = statuses.constFind(id);
    c.shown = status != statuses.constEnd() ? *status : (isToday ? QStringLiteral("P") : QString());
    const auto record = records.constFind(id);
    c.recorded = record != records.constEnd();
    c.editable = c.recorded && json::isTrue(json::find(*record, "can_edit"));
    c.beingEdited = editing.contains(id);
    // A past day is locked throughout. Today a student without a record is open at once, a
    // recorded one after startEdit().
    c.enabled = isToday && (!c.recorded || c.beingEdited);
    return c;
}

bool TeacherDay::choose(const QString &id, const QString &code, bool isToday)
{
    // The rule is asked again at the tap, because the card may have been drawn before the day or
    // the record changed.
    if (!card(id, isToday).enabled)
        return false;
    statuses.insert(id, code);
    return true;
}

void TeacherDay::startEdit(const QString &id)
{
    const auto record = records.constFind(id);
    if (record != records.constEnd() && json::isTrue(json::find(*record, "can_edit")))
        editing.insert(id);
}

void TeacherDay::cancelEdit(const QString &id)
{
    editing.remove(id);
    const auto record = records.constFind(id);
    // Without a record there is nothing to go back to, and the choice stays.
    if (record != records.constEnd())
        statuses.insert(id, upperStatus(*record));
}

Records TeacherDay::saveRows(const Records &students) const
{
    Records rows;
    for (const Json &student : students) {
        const QString id = studentId(student);
        if (id.isEmpty())
            continue;
        const QString status = statuses.value(id);
        if (status.isEmpty())
            continue;
        // A recorded student who is not being edited is skipped, so an unchanged mark is not sent
        // again.
        if (records.contains(id) && !editing.contains(id))
            continue;
        Json row = Json::object();
        const Json idText = ss(id);
        // The id "12" is sent as the number 12, while "A-12" stays text.
        const std::optional<qint64> number = json::wholeNumber(&idText);
        if (number)
            row["student_id"] = *number;
        else
            row["student_id"] = ss(id);
        row["status"] = ss(status);
        rows.push_back(std::move(row));
    }
    return rows;
}

// Looser than saveRows(), as it does not ask for a status. It can be true while saveRows() is
// empty, so a caller must still check the rows.
bool TeacherDay::hasSendable(const Records &students) const
{
    for (const Json &student : students) {
        const QString id = studentId(student);
        if (!id.isEmpty() && (!records.contains(id) || editing.contains(id)))
            return true;
    }
    return false;
}

void TeacherDay::applySaved(const Records &rows, const QString &dayKey)
{
    for (const Json &row : rows) {
        // saveRows() may have made the id a number; the maps need its text again.
        const QString id = json::text(json::find(row, "student_id"));
        const QString status = json::text(json::find(row, "status"));
        Json record = Json::object();
        record["student_id"] = ss(id);
        record["status"] = ss(status);
        record["attendance_date"] = ss(dayKey);
        // Stands in until the next seed() brings the backend's own can_edit.
        record["can_edit"] = true;
        records.insert(id, record);
        statuses.insert(id, status);
        editing.remove(id);
    }
}

// ---- The calendar ----------------------------------------------------------------------------

int daysInMonth(QDate anyDayOfMonth)
{
    return QDate(anyDayOfMonth.year(), anyDayOfMonth.month(), 1).daysInMonth();
}

int MonthGrid::dayAt(int row, int column) const
{
    // With offset 3, row 0 column 3 gives 0 + 3 - 3 + 1 = 1, the 1st; column 2 gives 0, a blank.
    const int day = row * 7 + column - offset + 1;
    return day >= 1 && day <= days ? day : 0;
}

MonthGrid buildMonthGrid(QDate month, const Records &records)
{
    MonthGrid grid;
    for (const Json &record : records) {
        QString key = json::text(json::find(record, "attendance_date"));
        if (key.size() >= 10)
            key = key.left(10);
        // If a day has several records, the last one in the list stays.
        if (!key.isEmpty())
            grid.byDay.insert(key, record);
    }
    const QDate first = firstOfMonth(month);
    grid.days = first.daysInMonth();
    // The remainder turns Sunday's 7 into 0 and leaves the other days as they are, which puts
    // Sunday in the first column.
    grid.offset = first.dayOfWeek() % 7; // Qt: Monday 1 .. Sunday 7
    // Adding 6 rounds up to whole weeks: 31 days with offset 6 give 43 / 7 = 6 rows, 28 days with
    // offset 0 give 34 / 7 = 4.
    grid.rows = (grid.days + grid.offset + 6) / 7;
    return grid;
}

QString monthName(int month)
{
    static const char *const names[] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
    // A month outside 1 to 12 is pulled to the nearest end, so the index stays inside the table.
    return QString::fromLatin1(names[qBound(1, month, 12) - 1]);
}

std::optional<QDate> shiftMonth(QDate month, int delta, QDate today)
{
    const QDate target = firstOfMonth(month).addMonths(delta);
    // The limit is on the future side; going back has no limit here.
    if (target > firstOfMonth(today))
        return std::nullopt;
    return target;
}

bool canGoToNextMonth(QDate month, QDate today)
{
    return firstOfMonth(month).addMonths(1) <= firstOfMonth(today);
}

// Other codes, "L" among them, are not counted, so the three sums can be less than the number of
// records.
Counts countStatuses(const Records &records)
{
    Counts counts;
    for (const Json &record : records) {
        const QString code = upperStatus(record);
        if (code == QLatin1String("P"))
            ++counts.present;
        else if (code == QLatin1String("A"))
            ++counts.absent;
        else if (code == QLatin1String("H"))
            ++counts.half;
    }
    return counts;
}

QString studentNameFromRecord(const Json &record)
{
    const Json *student = json::find(record, "student");
    const Json *map = nullptr;
    if (student && student->is_object()) {
        const Json *data = json::find(*student, "data");
        // The student may be wrapped in a "data" object or stand directly under "student".
        map = data && data->is_object() ? data : student;
    }
    const Json *name = nullptr;
    if (map)
        name = json::firstOf(*map, {"name", "student_name"});
    // The record's own fields are asked when the student object is missing or holds no name.
    if (!name)
        name = json::firstOf(record, {"student_name", "name"});
    return name ? json::text(name).trimmed() : QString();
}

} // namespace qb::attendance
