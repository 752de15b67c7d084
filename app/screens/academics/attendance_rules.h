#pragma once
// The rules behind the attendance screen, kept apart from its widgets: the day key, the
// teacher's day (statuses, the day's records and the students opened for a change, the rows a
// save sends) and the calendar of a month (status colours, the grid, the month bar, the counts
// and the name shown in a day's sheet).

#include "core/json.h"

#include <QColor>
#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace qb::attendance {

using Records = std::vector<Json>;

// The three codes a teacher can choose, in the order of their buttons.
struct StatusChoice
{
    const char *code;
    const char *label;
};
inline constexpr StatusChoice kChoices[] = {{"P", "Present"}, {"A", "Absent"}, {"H", "Half"}};

// How a status is drawn: light background, strong foreground, its label and short code.
struct StatusMeta
{
    QColor light;
    QColor strong;
    QString label;
    QString shortCode;
};
StatusMeta statusMeta(const QString &status, bool dark);
// The ground a status's figure stands on: its light colour in the light theme; in the dark one
// its strong colour faintly over the page, as the light colours would glare there.
QColor statusGround(const StatusMeta &meta, bool dark);

// The neutral tones of the theme for cells and buttons that carry no status.
QColor neutralLight(bool dark);
QColor neutralStrong(bool dark);

// ---- The teacher's day -----------------------------------------------------------------------

// The status, record and edit collections of the selected day.
struct TeacherDay
{
    QHash<QString, QString> statuses; // student id -> code chosen or read
    QHash<QString, Json> records;     // student id -> the backend's record of the day
    QSet<QString> editing;            // recorded students opened for a change

    void clear();

    // Fills the record map and the statuses of the day keyed dayKey from the month's records:
    // recorded codes replace choices; students without a record start "P" on today.
    void seed(const Records &monthRecords, const Records &students, const QString &dayKey, bool isToday);

    // What a student's card shows and allows.
    struct Card
    {
        QString shown;      // the highlighted code; empty for none
        bool recorded = false;
        bool editable = false; // recorded with can_edit true
        bool beingEdited = false;
        bool enabled = false;  // the status buttons take taps
    };
    Card card(const QString &id, bool isToday) const;

    // A tap on a status button: ignored unless the card is enabled.
    bool choose(const QString &id, const QString &code, bool isToday);
    // "Edit" opens a recorded, editable student; "Cancel" closes it and puts the card back to
    // the recorded status, so the card never shows what the next save would not send.
    void startEdit(const QString &id);
    void cancelEdit(const QString &id);

    // The rows a save sends, in list order; students without a status, or recorded and not
    // being edited, are left out. An id that is a whole number goes as a number.
    Records saveRows(const Records &students) const;
    // Whether the save button may be pressed (apart from the saving flag and the day).
    bool hasSendable(const Records &students) const;
    // After a save: each sent row becomes a local record of the day, editable.
    void applySaved(const Records &rows, const QString &dayKey);
};

// The id text of a student map ("" when missing).
QString studentId(const Json &student);
// "Class 5 - A": class_name and section, each only when not blank.
QString studentSubtitle(const Json &student);

// ---- The calendar ----------------------------------------------------------------------------

int daysInMonth(QDate anyDayOfMonth);

struct MonthGrid
{
    int offset = 0; // blank cells before the 1st, Sunday = 0
    int days = 0;
    int rows = 0;
    QHash<QString, Json> byDay; // day key (first 10 characters of attendance_date) -> record

    // The day number at a cell, or 0 for a blank cell.
    int dayAt(int row, int column) const;
};
MonthGrid buildMonthGrid(QDate month, const Records &records);

QString monthName(int month);
// The first day of the month delta months from month's; none when that is after the current
// month (today's).
std::optional<QDate> shiftMonth(QDate month, int delta, QDate today);
bool canGoToNextMonth(QDate month, QDate today);

struct Counts
{
    int present = 0;
    int absent = 0;
    int half = 0;
};
Counts countStatuses(const Records &records);

QString studentNameFromRecord(const Json &record);

} // namespace qb::attendance
