#pragma once
// The rules behind the hostel attendance screen, kept apart from its widgets: the rows of one
// room and date, the sheet of statuses, marked rows and open edits, what one row shows and
// allows, the records a save sends, and the room chooser's entries.

#include "core/json.h"

#include <QColor>
#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace qb::hostelAttendance {

using Rows = std::vector<Json>;

// "2025-03-07".
QString dateKey(QDate date);

// A row's student id (`student_id`, else `id`, as text; "" when both are missing), its name
// (`student_name`, else `name`; "Student"), and its status upper-cased ("" when missing).
QString studentId(const Json &row);
QString studentName(const Json &row);
QString rowStatus(const Json &row);
// Marked: `is_marked` exactly true, or a status that is neither empty nor "NONE".
bool rowMarked(const Json &row);
// A marked row may still change while `can_edit` is true or missing.
bool rowMayChange(const Json &row);

// The three letters, in the order of their buttons.
struct StatusChoice
{
    const char *letter;
    const char *label;
};
inline constexpr StatusChoice kChoices[] = {{"P", "Present"}, {"A", "Absent"}, {"L", "Leave"}};

// A selected button's ground and its strong colour (border and label while enabled).
struct StatusColours
{
    QColor background;
    QColor foreground;
};
StatusColours statusColours(const QString &letter);

// What one row shows and allows.
struct Entry
{
    QString status; // the selected letter; empty for none
    bool marked = false;
    bool mayChange = false;
    bool editing = false;
    bool enabled = false; // the status buttons take taps
};

class Sheet
{
public:
    // Empties statuses, marked rows and open edits (another room or date, after a save).
    void clear();
    // Takes a finished load. The marked rows and their edit rights always come from rows;
    // choices not yet saved stay only for rows that are unmarked or still being edited (and may
    // still change); every other row shows what the backend holds, unmarked rows on today's
    // sheet start on "P".
    void seed(const Rows &rows, bool isToday);

    Entry entry(const QString &id, bool isToday) const;
    // A tap on a status button; ignored unless the row's buttons are enabled.
    bool choose(const QString &id, const QString &letter, bool isToday);
    // "Edit" opens a marked row that may change; "Cancel" closes it and puts its saved status back.
    void startEdit(const QString &id);
    void cancelEdit(const QString &id);

    // The save's records, in row order: rows marked and not being edited, without an id or
    // without a status are skipped; an id that is an integer goes as a number.
    Rows records(const Rows &rows) const;
    // Whether some row with an id is unmarked or being edited.
    bool hasSendable(const Rows &rows) const;

    bool isEmpty() const { return m_statuses.isEmpty(); }
    QString status(const QString &id) const { return m_statuses.value(id); }

private:
    QHash<QString, QString> m_statuses; // student id -> letter chosen or loaded
    QHash<QString, Json> m_marked;      // student id -> the marked row
    QSet<QString> m_editing;            // marked rows open for a change
};

// The room chooser: one entry per room, its value the room's id as an integer (none when it
// is not one) and its label "<hostel_name> - <floor> - <room_number|name|Room>".
std::optional<qint64> roomId(const Json &room);
QString roomLabel(const Json &room);

} // namespace qb::hostelAttendance
