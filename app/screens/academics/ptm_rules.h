#pragma once
// The rules of the parent-teacher meetings screen, free of widgets: the dates a session is
// sorted and grouped by, the "Next PTM" banner, the card's texts and status chip, who may change
// a session, the schedule form's starting values and the request body it sends.

#include "core/json.h"
#include "services/session_records.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace qb::ptm {


// ---- Dates ----------------------------------------------------------------------------------

// The moment a session is sorted by: the first of "date", "meeting_date", "created_at" that is
// present and not null, read as an ISO date or date-time; the epoch when it does not read (only
// that first key is tried) or none is present.
QDateTime itemDate(const Json &session);
// The day key of a session: the text of that same first key, cut to its first 10 characters
// when it has 10 or more; empty when none is present.
QString sessionDateKey(const Json &session);
// A copy sorted by itemDate, earliest first; sessions of one moment keep their order.
JsonList sortedSessions(const JsonList &sessions);
// Each non-empty day key the first time it appears, in the order of the sessions.
QStringList uniqueDateKeys(const JsonList &sortedSessions);
// The sessions whose day key is key, in their order.
JsonList sessionsOn(const JsonList &sortedSessions, const QString &key);
// A day key as "5 Mar 2025" (English months whatever the locale); a key that is not a date
// as it is.
QString friendlyDate(const QString &key);
// "1 meeting", "2 meetings".
QString countText(int count);

// The text of "date", else "meeting_date" (empty when neither holds text).
QString dateText(const Json &session);
// The text of "time", else "meeting_time".
QString timeText(const Json &session);

// ---- Banner -----------------------------------------------------------------------------------

struct Banner
{
    QString title; // "Next PTM: <date>" or "Next PTM: TBD"
    QString line;  // "<time> - <mode>", "TBD" and "Mode TBD" standing in for what is missing
};
// The earliest of the sorted sessions whose day (dateText's first 10 characters) is today or
// later; with none, "TBD" everywhere.
Banner banner(const JsonList &sortedSessions, const QDate &today);

// ---- Cards ------------------------------------------------------------------------------------

struct StatusChip
{
    QString text;      // "Pending", "Scheduled", "Confirmed", ...
    bool settled;      // confirmed or scheduled: green; anything else: amber
    QColor foreground;
    QColor background;
};
StatusChip statusChip(const Json &session);

struct CardTexts
{
    QString title;
    QString subtitle;
    QString when;  // "<date> - <time>[ - <mode>]"
    QString notes; // empty: no notes line
};
// viewerIsTeacher: the signed-in user is a teacher (who sees the student as the title).
CardTexts cardTexts(const Json &session, bool viewerIsTeacher);

// ---- Rights -----------------------------------------------------------------------------------

// Teachers, admins, receptionists and super admins schedule meetings.
bool isManager(UserRole role);
// Whether the actions menu shows on a session: every session for the office managers, a
// teacher's own sessions (teacher_id equal to the teacher's user id) for a teacher.
bool canChange(UserRole role, const QString &userId, const Json &session);

// ---- The schedule form ------------------------------------------------------------------------

// The class chooser's label of a class row: its non-blank "name" and "section" joined by " - ",
// "Class" when both are blank.
QString classLabel(const Json &row);

struct Draft
{
    QString classChoice = QStringLiteral("all"); // "all" or a class id as text
    QString subject;
    QDate date;
    QString time;
    QString mode;
    QString notes;
};
// The values the form opens with: those of the session being edited (its date from "date",
// else "meeting_date"; its time from "time", else "meeting_time"), or a new meeting's defaults;
// a date that does not read gives tomorrow (now plus 24 hours).
Draft formDefaults(const std::optional<Json> &session, const QDateTime &now);
// The body of a create (editing false) or update request, in the backend's key order.
Json requestBody(const Draft &draft, bool editing);

} // namespace qb::ptm
