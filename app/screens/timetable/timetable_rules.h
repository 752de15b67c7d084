#pragma once
// The rules of the class timetable: period times as text and minutes, the order of a class's
// period columns, the entry that fills a cell, the rows (day names) of a class's grid, the
// labels and matching of classes, and the class a user is shown first.
//
// Periods (one grid column of one class) and entries (one filled cell) are backend records as
// they come. An entry is tied to its cell by class, day name and times, never by a period id.

#include "core/json.h"
#include "services/session_records.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace qb::timetable {

// The rows every class starts with, in week order (no Sunday).
const QStringList &standardDays();

// "8:5" → 485; none for anything that is no time of day (24:00, 12:60, 0830, ab:cd, "").
// Parts after a second ":" are ignored (08:30:00 is 08:30).
std::optional<int> parseTimeToMinutes(const QString &text);
// 485 → "08:05"; the hour is clamped to 0..23 (1440 gives 23:00), the minutes never negative.
QString minutesToTime(int minutes);

// Start and end as minutes when both are times of day and start comes before end.
std::optional<std::pair<int, int>> validTimes(const QString &start, const QString &end);

// What the Column tool proposes for a class's next column: "Period " + n, the start where the
// last column ends (08:00 without one) and that column's length (clamped to 1..240, 40 without
// one), sort order n = the number of columns + 1.
struct ColumnProposal
{
    QString name;
    QString start;
    QString end;
    int sortOrder = 1;
};
ColumnProposal proposeColumn(const std::vector<Json> &columns);

// The generator's periods of a school day: equal slots of whole minutes, the last one ending at
// end (it takes the minutes the division leaves). Pairs of start and end minutes.
std::vector<std::pair<int, int>> periodSlots(int start, int end, int count);
// The number of name fields for the total typed: its trimmed text as a whole number (1 when
// it is none), clamped to 1..20.
int nameFieldCount(const QString &total);
// What "Create Table" refuses first, as the toast it shows; none when the table can be made.
// A school day shorter in minutes than the number of periods is refused with the time text.
std::optional<QString> createTableProblem(bool hasClass, const QString &start, const QString &end, const QString &total);
// A period's sort order read from its text; 0 when missing or no whole number.
qint64 sortOrderOf(const Json &period);

// The id of a record's "id" key read as json::nullableInt (subjects, teachers).
std::optional<qint64> recordId(const Json &record);
// The record of records whose id is id; nullptr for none.
const Json *recordById(const std::vector<Json> &records, std::optional<qint64> id);
// A teacher's label: the trimmed name, "Teacher" when empty.
QString teacherLabel(const Json &teacher);
// The tap fields' text of a subject or teacher id: the record's name, else its e-mail, else
// fallback; fallback without an id or a record of it.
QString labelById(const std::vector<Json> &records, std::optional<qint64> id, const QString &fallback);

// What a cell's editor starts with: the entry's subject and teacher ids (the period's when the
// entry has none), and a custom label when the entry holds a subject text without a subject id.
struct CellChoice
{
    std::optional<qint64> subjectId;
    std::optional<qint64> teacherId;
    QString customLabel; // empty: none
};
CellChoice initialCellChoice(const Json *entry, const Json &period);

// The body of a cell's entry: all nine keys, a missing value as null. subject and teacher are
// the records of the chosen ids (nullptr when none matches).
Json cellBody(qint64 classId, const QString &classLabel, const CellChoice &choice, const Json *subject,
              const Json *teacher, const QString &day, const Json &period);

// The first five characters of the value's text (08:00 for 08:00:00), or the text itself when
// shorter; empty for none.
QString timeKey(const Json *value);

// True when period a comes before period b: by sort_order (its text read as a whole number,
// 0 when missing or unreadable), then by the texts of start_time.
bool periodBefore(const Json &a, const Json &b);
void sortPeriods(std::vector<Json> &periods);
// The columns of a class: the periods whose class_id is classId, in list order (the list is
// kept sorted). Empty without a class.
std::vector<Json> visiblePeriods(const std::vector<Json> &periods, std::optional<qint64> classId);

// The text trimmed, lower-cased, every run of whitespace one blank.
QString classMatchKey(const QString &text);
// The teacher's text, trimmed, without anything after a first " - ".
QString teacherNameOnly(const Json *value);
// "Select Class" without an id or without a class of that id; else that class's label.
QString classLabelById(const std::vector<Json> &classes, std::optional<qint64> id);
// The id of the class that a student's class name and section name: a class whose full label
// matches comes before one whose name alone matches. None when neither text is given or
// nothing matches.
std::optional<qint64> classByLabel(const std::vector<Json> &classes, const QString &name, const QString &section);

// The class shown first to user: a parent's child's class, a teacher's class (from the entries,
// then the periods, that name the teacher by id or by name), else the first class with periods
// of its own, else the first class. None with no classes.
std::optional<qint64> initialClassId(const std::vector<Json> &classes, const std::vector<Json> &periods,
                                     const std::vector<Json> &entries, const AppUser *user);

// True when the entry's subject or teacher name, trimmed, is not empty.
bool isFilled(const Json &entry);
// The filled entries of the class, whatever their day or times.
int filledCount(const std::vector<Json> &entries, std::optional<qint64> classId);

// The entry of the cell of day and period: the first in list order of the class with that exact
// weekday text and the period's time keys. A scan of the list; the grid uses EntryIndex.
const Json *entryFor(const std::vector<Json> &entries, std::optional<qint64> classId, const QString &day,
                     const Json &period);

// The entries of one class by cell, built once per rebuild of the grid: the first entry in list
// order wins, exactly as entryFor matches.
class EntryIndex
{
public:
    EntryIndex() = default;
    EntryIndex(const std::vector<Json> &entries, std::optional<qint64> classId);
    const Json *find(const QString &day, const Json &period) const;
    // The same by the period's time keys (timeKey of its start_time and end_time).
    const Json *find(const QString &day, const QString &start, const QString &end) const;
    bool isEmpty() const { return m_cells.isEmpty(); }

private:
    static QString key(const QString &day, const QString &start, const QString &end);
    QHash<QString, const Json *> m_cells;
};

// The row names of the class: the standard days not hidden, the custom days, then the day
// names that only the class's entries use; names trimmed, compared ignoring case, empty ones
// and hidden ones skipped.
QStringList timetableDays(const QStringList &customDays, const QStringList &hiddenDays, const std::vector<Json> &entries,
                          std::optional<qint64> classId);

// The days a cell's copy writes, in the rows' order: every row for the full week (the cell's own
// included), else the row after day; none when day is the last row or no row at all.
QStringList copyTargets(const QStringList &days, const QString &day, bool fullWeek);

// Puts a stored record into entries: in place of the entry whose id (as text) is the record's
// id, or existing's id when the record has none; else appended.
void mergeEntry(std::vector<Json> &entries, const Json &record, const Json *existing);

// The preference keys of a class's day lists.
QString customDaysKey(qint64 classId);
QString hiddenDaysKey(qint64 classId);
// True when list holds name, ignoring case.
bool containsDay(const QStringList &list, const QString &name);
// list without the names equal to name, ignoring case.
QStringList withoutDay(const QStringList &list, const QString &name);
// A standard day's name, ignoring case.
bool isStandardDay(const QString &name);

} // namespace qb::timetable
