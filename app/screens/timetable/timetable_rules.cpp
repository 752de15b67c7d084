/*
 * Works out what a class timetable shows and what an edit saves, as functions over JSON records
 * that the caller owns. Periods become columns, timetableDays gives the rows, and entryFor or an
 * EntryIndex finds the entry of a cell. A cell is identified by weekday, start and end time, not
 * by a period id, so times are cut to one form by timeKey on both sides. For an edit,
 * initialCellChoice fills the editor, cellBody builds the record to send and mergeEntry puts a
 * record back into the list. Lookups return pointers into the caller's vectors, valid only while
 * those stay unchanged.
 */
#include "screens/timetable/timetable_rules.h"

#include "core/class_records.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace qb::timetable {

namespace {

// Callers compare the result only with a class id that is set, so a record without one belongs to
// no class.
std::optional<qint64> classOf(const Json &record)
{
    return json::nullableInt(json::find(record, "class_id"));
}

QString textOf(const Json &record, std::string_view key)
{
    return json::text(json::find(record, key));
}

// Ignores case but not surrounding blanks; the list helpers below share this rule.
bool sameDay(const QString &a, const QString &b)
{
    return a.toLower() == b.toLower();
}

} // namespace

// Goes through text, so a quoted number such as "3" is read like a plain one. A missing or
// unreadable order counts as 0 and sorts ahead of columns numbered from 1.
qint64 sortOrderOf(const Json &period)
{
    bool ok = false;
    const qint64 n = textOf(period, "sort_order").trimmed().toLongLong(&ok);
    return ok ? n : 0;
}

// Sunday is not included; it appears only as a custom day or through an entry. The reference stays
// valid for the whole run.
const QStringList &standardDays()
{
    static const QStringList days{QStringLiteral("Monday"),   QStringLiteral("Tuesday"), QStringLiteral("Wednesday"),
                                  QStringLiteral("Thursday"), QStringLiteral("Friday"),  QStringLiteral("Saturday")};
    return days;
}

// Only the first two parts count: "08:30:00" gives 510. "24:00", "08:75" and text without a colon
// give nothing.
std::optional<int> parseTimeToMinutes(const QString &text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char(':'));
    if (parts.size() < 2)
        return std::nullopt;
    bool hoursOk = false;
    bool minutesOk = false;
    const int hours = parts.at(0).toInt(&hoursOk);
    const int minutes = parts.at(1).toInt(&minutesOk);
    if (!hoursOk || !minutesOk || hours < 0 || hours > 23 || minutes < 0 || minutes > 59)
        return std::nullopt;
    return hours * 60 + minutes;
}

QString minutesToTime(int minutes)
{
    // Hours stop at 23 instead of wrapping to the next day, while the minutes are kept: 545 gives
    // "09:05" and 1450 gives "23:10".
    const int hours = std::clamp(minutes / 60, 0, 23);
    // In C++ the remainder of a negative number is negative, so 60 is added before the second
    // remainder.
    const int rest = ((minutes % 60) + 60) % 60;
    return QStringLiteral("%1:%2").arg(hours, 2, 10, QLatin1Char('0')).arg(rest, 2, 10, QLatin1Char('0'));
}

// The start must lie strictly before the end, so equal times and a span over midnight, such as
// 23:00 to 01:00, give nothing.
std::optional<std::pair<int, int>> validTimes(const QString &start, const QString &end)
{
    const auto from = parseTimeToMinutes(start);
    const auto to = parseTimeToMinutes(end);
    if (!from || !to || *from >= *to)
        return std::nullopt;
    return std::make_pair(*from, *to);
}

std::optional<qint64> recordId(const Json &record)
{
    return json::nullableInt(json::find(record, "id"));
}

const Json *recordById(const std::vector<Json> &records, std::optional<qint64> id)
{
    // Without this check an unset id would equal the unset id of a record that has none and return
    // that record.
    if (!id)
        return nullptr;
    const auto found = std::find_if(records.begin(), records.end(), [&](const Json &r) { return recordId(r) == id; });
    return found == records.end() ? nullptr : &*found;
}

QString teacherLabel(const Json &teacher)
{
    const QString name = textOf(teacher, "name").trimmed();
    return name.isEmpty() ? QStringLiteral("Teacher") : name;
}

// An unset id and an id not in the list both arrive here as a null record and give the fallback.
QString labelById(const std::vector<Json> &records, std::optional<qint64> id, const QString &fallback)
{
    const Json *record = recordById(records, id);
    if (!record)
        return fallback;
    return json::textOf(*record, {"name", "email"}, fallback);
}

CellChoice initialCellChoice(const Json *entry, const Json &period)
{
    const auto idOf = [&](std::string_view key) {
        const Json *own = entry ? json::find(*entry, key) : nullptr;
        // The fallback works key by key: an entry without a teacher_id still takes the period's,
        // even if it has its own subject_id.
        return json::nullableInt(json::isNone(own) ? json::find(period, key) : own);
    };
    CellChoice choice;
    choice.subjectId = idOf("subject_id");
    choice.teacherId = idOf("teacher_id");
    // The entry's text becomes a custom label only when neither entry nor period gives a subject
    // id. An entry reading "Library" with no ids yields that label; if the period has subject_id
    // 7, the choice is 7 and the label stays empty.
    if (!choice.subjectId && entry)
        choice.customLabel = textOf(*entry, "subject").trimmed();
    return choice;
}

// Builds the record for one cell. A custom label wins over any chosen subject; otherwise each part
// comes from the choice, and from the period where the choice is empty.
Json cellBody(qint64 classId, const QString &classLabel, const CellChoice &choice, const Json *subject,
              const Json *teacher, const QString &day, const Json &period)
{
    const bool custom = !choice.customLabel.trimmed().isEmpty();
    const auto orNull = [](std::optional<qint64> id) { return id ? Json(*id) : Json(nullptr); };
    Json body = Json::object();
    body["class_id"] = classId;
    body["class_name"] = ss(classLabel);
    // A custom label sends an explicit null, so its text is not tied to a subject id.
    body["subject_id"] = custom ? Json(nullptr) : orNull(choice.subjectId ? choice.subjectId : json::nullableInt(json::find(period, "subject_id")));
    QString subjectText;
    // The text follows the order custom label, name of the subject record, the period's own
    // subject.
    if (custom)
        subjectText = choice.customLabel.trimmed();
    else if (subject && !json::isNone(json::find(*subject, "name")))
        subjectText = textOf(*subject, "name");
    else
        subjectText = textOf(period, "subject");
    body["subject"] = ss(subjectText);
    body["teacher_id"] = orNull(choice.teacherId ? choice.teacherId : json::nullableInt(json::find(period, "teacher_id")));
    // A given teacher record supplies the name. Without one, a custom label leaves it blank, and
    // any other choice takes the period's teacher, cut before " - ".
    body["teacher_name"] = ss(teacher ? teacherLabel(*teacher) : custom ? QString() : teacherNameOnly(json::find(period, "teacher_name")));
    body["weekday"] = ss(day);
    // Cut in the same way as in the lookups, so the stored entry is found again under this period.
    body["start_time"] = ss(timeKey(json::find(period, "start_time")));
    body["end_time"] = ss(timeKey(json::find(period, "end_time")));
    return body;
}

// Equal whole-minute slots, with the last one taking the remainder: 480 to 740 in 3 gives 480-566,
// 566-652 and 652-740. A span shorter than count would give slots of no length, which
// createTableProblem turns away.
std::vector<std::pair<int, int>> periodSlots(int start, int end, int count)
{
    std::vector<std::pair<int, int>> spans;
    // Also keeps the division below from dividing by zero.
    if (count < 1)
        return spans;
    const int slot = (end - start) / count;
    for (int i = 0; i < count; ++i)
        spans.emplace_back(start + slot * i, i == count - 1 ? end : start + slot * (i + 1));
    return spans;
}

// Forgiving where createTableProblem is strict, so there is a usable number while the user types:
// "" and "0" give 1, "50" gives 20.
int nameFieldCount(const QString &total)
{
    bool ok = false;
    const int n = total.trimmed().toInt(&ok);
    return std::clamp(ok ? n : 1, 1, 20);
}

// Returns the first problem found, in the order class, times, number of periods; nothing means the
// table can be created. From 08:00 to 08:10 with 12 periods, the times and the count each pass,
// but 10 minutes are fewer than 12 periods, so the times are reported.
std::optional<QString> createTableProblem(bool hasClass, const QString &start, const QString &end, const QString &total)
{
    if (!hasClass)
        return QStringLiteral("Select class");
    const auto times = validTimes(start, end);
    if (!times)
        return QStringLiteral("Enter valid start/end time");
    bool ok = false;
    int count = total.trimmed().toInt(&ok);
    if (!ok)
        count = 0;
    if (count < 1 || count > 20)
        return QStringLiteral("Enter total periods from 1 to 20");
    // Every period must last at least a minute, or one entry would fill several columns.
    if (times->second - times->first < count)
        return QStringLiteral("Enter valid start/end time");
    return std::nullopt;
}

// Continues after the last column, so columns must already be in display order. After three
// columns ending with 09:20-10:00 it proposes "Period 4", 10:00 to 10:40. With no columns it
// proposes 08:00 to 08:40.
ColumnProposal proposeColumn(const std::vector<Json> &columns)
{
    ColumnProposal proposal;
    proposal.sortOrder = int(columns.size()) + 1;
    proposal.name = QStringLiteral("Period ") + QString::number(proposal.sortOrder);
    int start = 480;
    int length = 40;
    if (!columns.empty()) {
        const Json &last = columns.back();
        const auto s0 = parseTimeToMinutes(textOf(last, "start_time"));
        const auto e0 = parseTimeToMinutes(textOf(last, "end_time"));
        // The end alone is enough to place the new column; its length needs both times and
        // otherwise stays at 40.
        if (e0)
            start = *e0;
        // The lower limit keeps a column with equal or reversed times from passing on a length of
        // zero or less.
        if (s0 && e0)
            length = std::clamp(*e0 - *s0, 1, 240);
    }
    proposal.start = minutesToTime(start);
    proposal.end = minutesToTime(start + length);
    return proposal;
}

// Drops the seconds, so "08:00:00" and "08:00" meet as the same key. Shorter text is kept as it
// is, without padding: "8:00" does not match "08:00".
QString timeKey(const Json *value)
{
    const QString text = json::text(value);
    return text.size() >= 5 ? text.left(5) : text;
}

bool periodBefore(const Json &a, const Json &b)
{
    const qint64 oa = sortOrderOf(a);
    const qint64 ob = sortOrderOf(b);
    if (oa != ob)
        return oa < ob;
    // Compared as text, which follows the clock only while hours have two digits.
    return textOf(a, "start_time") < textOf(b, "start_time");
}

void sortPeriods(std::vector<Json> &periods)
{
    // std::sort is not stable, so periods equal in both order and start time may end up in either
    // order.
    std::sort(periods.begin(), periods.end(), periodBefore);
}

std::vector<Json> visiblePeriods(const std::vector<Json> &periods, std::optional<qint64> classId)
{
    std::vector<Json> out;
    // Without this, periods that have no class id would equal the unset class and be returned.
    if (!classId)
        return out;
    for (const Json &period : periods) {
        if (classOf(period) == classId)
            out.push_back(period);
    }
    return out;
}

// Makes labels comparable despite case and spacing: " Class  5 " becomes "class 5".
QString classMatchKey(const QString &text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return text.trimmed().toLower().replace(blanks, QStringLiteral(" "));
}

QString teacherNameOnly(const Json *value)
{
    const QString text = json::text(value).trimmed();
    // Cuts at the first hyphen with a blank on both sides: "Teacher A - Maths" gives "Teacher A",
    // while a hyphen inside a name stays.
    const qsizetype cut = text.indexOf(QLatin1String(" - "));
    return cut < 0 ? text : text.left(cut).trimmed();
}

QString classLabelById(const std::vector<Json> &classes, std::optional<qint64> id)
{
    if (id) {
        for (const Json &row : classes) {
            if (classRecord::id(row) == id)
                return classRecord::label(row);
        }
    }
    return QStringLiteral("Select Class");
}

std::optional<qint64> classByLabel(const std::vector<Json> &classes, const QString &name, const QString &section)
{
    // Joins name and section with " - " for comparison with the class label; a blank section
    // leaves the bare name.
    const QString wanted = section.trimmed().isEmpty() ? name : name + QStringLiteral(" - ") + section;
    const QString full = classMatchKey(wanted);
    const QString nameKey = classMatchKey(name);
    if (full.isEmpty() && nameKey.isEmpty())
        return std::nullopt;
    // A class named by name and section wins over one that only shares the name, wherever
    // they stand in the list.
    for (const Json &row : classes) {
        const auto id = classRecord::id(row);
        if (id && !full.isEmpty() && classMatchKey(classRecord::label(row)) == full)
            return id;
    }
    // A section without a name can match only a full label, which the first pass has already
    // tried.
    if (nameKey.isEmpty())
        return std::nullopt;
    for (const Json &row : classes) {
        const auto id = classRecord::id(row);
        if (!id)
            continue;
        const QString label = classMatchKey(classRecord::label(row));
        // The row's bare name is compared too, so "Class 5" can find "Class 5 - A"; with several
        // sections, the first in the list wins.
        const QString rowName = classMatchKey(json::text(json::firstOf(row, {"name", "class_name"})));
        if (label == nameKey || rowName == nameKey)
            return id;
    }
    return std::nullopt;
}

// Tries the active student's class for a parent, the first class naming the teacher for a teacher,
// then the first class that has periods, and last the first class of all. Each step that finds
// nothing falls through to the next.
std::optional<qint64> initialClassId(const std::vector<Json> &classes, const std::vector<Json> &periods,
                                     const std::vector<Json> &entries, const AppUser *user)
{
    if (classes.empty())
        return std::nullopt;
    if (user && user->role == UserRole::parent) {
        if (const Student *student = user->activeStudent()) {
            // The student's class id is text, so it is wrapped as JSON and read by the same rule
            // as ids in records. It is returned without being looked up in classes.
            const Json classId(student->classId.toStdString());
            if (const auto id = json::nullableInt(&classId))
                return id;
            if (const auto id = classByLabel(classes, student->className, student->section))
                return id;
        }
    }
    if (user && user->role == UserRole::teacher) {
        const QString id = user->id;
        const QString key = classMatchKey(user->name);
        const auto namesTeacher = [&](const Json &record) {
            // Empty values are excluded, or a user without an id or name would match records that
            // leave those fields blank.
            return (!id.isEmpty() && textOf(record, "teacher_id") == id)
                   || (!key.isEmpty() && classMatchKey(textOf(record, "teacher_name")) == key);
        };
        // Entries come first: a class where the teacher has an entry goes before one where only a
        // period names them.
        for (const std::vector<Json> *records : {&entries, &periods}) {
            for (const Json &record : *records) {
                if (!namesTeacher(record))
                    continue;
                // A matching record without a class id does not end the search.
                if (const auto classId = classOf(record))
                    return classId;
            }
        }
    }
    for (const Json &row : classes) {
        const auto id = classRecord::id(row);
        if (id && std::any_of(periods.begin(), periods.end(), [&](const Json &p) { return classOf(p) == id; }))
            return id;
    }
    return classRecord::id(classes.front());
}

bool isFilled(const Json &entry)
{
    return !textOf(entry, "subject").trimmed().isEmpty() || !textOf(entry, "teacher_name").trimmed().isEmpty();
}

int filledCount(const std::vector<Json> &entries, std::optional<qint64> classId)
{
    if (!classId)
        return 0;
    // Counts entries rather than cells, so two filled entries for the same cell count as two.
    return int(std::count_if(entries.begin(), entries.end(),
                             [&](const Json &e) { return classOf(e) == classId && isFilled(e); }));
}

// Walks the list on every call and returns the first match. The weekday must match exactly,
// including case, while times are compared without seconds. EntryIndex answers the same question
// from a prepared table when many cells are needed.
const Json *entryFor(const std::vector<Json> &entries, std::optional<qint64> classId, const QString &day,
                     const Json &period)
{
    if (!classId)
        return nullptr;
    const QString start = timeKey(json::find(period, "start_time"));
    const QString end = timeKey(json::find(period, "end_time"));
    for (const Json &entry : entries) {
        if (classOf(entry) == classId && textOf(entry, "weekday") == day
            && timeKey(json::find(entry, "start_time")) == start && timeKey(json::find(entry, "end_time")) == end)
            return &entry;
    }
    return nullptr;
}

// Stores pointers to the entries, not copies, so the vector must outlive the index and must not
// grow or be reordered meanwhile. With no class the index stays empty and every search gives null.
EntryIndex::EntryIndex(const std::vector<Json> &entries, std::optional<qint64> classId)
{
    if (!classId)
        return;
    for (const Json &entry : entries) {
        if (classOf(entry) != classId)
            continue;
        // The first entry of a cell wins; later ones for the same cell are not shown.
        const QString cell = key(textOf(entry, "weekday"), timeKey(json::find(entry, "start_time")),
                                 timeKey(json::find(entry, "end_time")));
        if (!m_cells.contains(cell))
            m_cells.insert(cell, &entry);
    }
}

const Json *EntryIndex::find(const QString &day, const Json &period) const
{
    return find(day, timeKey(json::find(period, "start_time")), timeKey(json::find(period, "end_time")));
}

// Expects start and end already cut by timeKey; the overload taking a period does that itself.
const Json *EntryIndex::find(const QString &day, const QString &start, const QString &end) const
{
    return m_cells.value(key(day, start, end), nullptr);
}

QString EntryIndex::key(const QString &day, const QString &start, const QString &end)
{
    // The separator cannot occur in a day name a user types or a time text.
    return day + QChar(0x1F) + start + QChar(0x1F) + end;
}

// Standard days come first, then custom ones, then days found only in the class's entries. With
// "Saturday" hidden, "Sunday" custom and an entry on "sunday", the result is Monday to Friday and
// one "Sunday", since the first spelling wins.
QStringList timetableDays(const QStringList &customDays, const QStringList &hiddenDays, const std::vector<Json> &entries,
                          std::optional<qint64> classId)
{
    QStringList days;
    // The lower-cased names of the hidden days and of the rows so far: one look-up a name, not
    // a comparison with every row for each of the class's entries.
    QSet<QString> taken;
    // Hidden names go in before any day is added, so they block all three sources, including days
    // that still have entries.
    for (const QString &day : hiddenDays)
        taken.insert(day.toLower());
    const auto addDay = [&](const QString &name) {
        const QString day = name.trimmed();
        if (day.isEmpty())
            return;
        const QString key = day.toLower();
        if (taken.contains(key))
            return;
        taken.insert(key);
        days << day;
    };
    for (const QString &day : standardDays())
        addDay(day);
    for (const QString &day : customDays)
        addDay(day);
    if (classId) {
        for (const Json &entry : entries) {
            if (classOf(entry) == classId)
                addDay(textOf(entry, "weekday"));
        }
    }
    return days;
}

// The class id is part of the key, so classes do not share a list: class 12 gives
// "timetable_custom_days_12".
QString customDaysKey(qint64 classId)
{
    return QStringLiteral("timetable_custom_days_") + QString::number(classId);
}

QString hiddenDaysKey(qint64 classId)
{
    return QStringLiteral("timetable_hidden_days_") + QString::number(classId);
}

bool containsDay(const QStringList &list, const QString &name)
{
    return std::any_of(list.begin(), list.end(), [&](const QString &item) { return sameDay(item, name); });
}

// Removes every spelling of the day that differs only in case, and leaves the given list as it is.
QStringList withoutDay(const QStringList &list, const QString &name)
{
    QStringList out;
    for (const QString &item : list) {
        if (!sameDay(item, name))
            out << item;
    }
    return out;
}

bool isStandardDay(const QString &name)
{
    return containsDay(standardDays(), name);
}

// A full week returns all days, including the one copied from. Otherwise the target is the next
// row as displayed, which need not be the next calendar day when days are hidden.
QStringList copyTargets(const QStringList &days, const QString &day, bool fullWeek)
{
    if (fullWeek)
        return days;
    const qsizetype at = days.indexOf(day);
    // The last row has no next one, and a day not in the list has no position; both give an empty
    // list.
    if (at < 0 || at + 1 >= days.size())
        return {};
    return {days.at(at + 1)};
}

// Replaces the stored entry with the same id, or appends. Ids are compared as text, so 5 and "5"
// are the same entry.
void mergeEntry(std::vector<Json> &entries, const Json &record, const Json *existing)
{
    QString id = json::text(json::find(record, "id"));
    // A record without an id takes over the place of the entry that was edited. existing may point
    // into entries; its id is copied here, and it is not read again once the list changes.
    if (id.isEmpty() && existing)
        id = json::text(json::find(*existing, "id"));
    if (!id.isEmpty()) {
        for (Json &stored : entries) {
            if (json::text(json::find(stored, "id")) == id) {
                // The whole record is replaced, so fields that only the old one had are lost.
                stored = record;
                return;
            }
        }
    }
    // Reached with no id at all or with one not in the list. Appending can move the vector's
    // contents, so pointers from entryFor, recordById or an EntryIndex must be fetched again
    // afterwards.
    entries.push_back(record);
}

} // namespace qb::timetable
