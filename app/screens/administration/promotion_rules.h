#pragma once
// The rules of the promotion sheets and the class detail sheet, kept apart from their widgets
// so they can be checked alone: the proposed dates and name of the next academic session, the
// date fields and their check, the class choices as the backend reads them, the preview's
// counts, the checks of the class promotion, and the loose reads of the class detail reply.
//
// "Today" is always passed in; the sheets take it from the platform clock.

#include "core/json.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace qb::promotion {


// ---- Dates ----------------------------------------------------------------------------------

// The trimmed text as an ISO date or date-time ("2026-04-01", "2026-04-01T00:00:00Z"); none
// for anything else.
std::optional<QDate> parseDate(const QString &text);
// "yyyy-MM-dd".
QString dateText(QDate date);

// The last day of the session that starts on start: the next year, the same month, the day
// before (day 0 being the last day of the month before).
QDate endFromStart(QDate start);
// The first day of the session that ends on end: the year before, the same month, the day
// after (a day past the month's end running into the next month).
QDate startFromEnd(QDate end);

struct SessionDates
{
    QDate start;
    QDate end;
};
// The proposal for the next session: the day after the current session's end and a year on;
// without a readable end, the April-to-March year that contains today.
SessionDates nextSessionDates(const Json &currentSession, QDate today);
// The start's year, "-", and the end's year modulo 100 in two digits ("2026-27", "2099-00").
QString sessionName(QDate start, QDate end);

// The first session whose status is "active"; an empty object when none is.
Json currentSession(const JsonList &sessions);

// The date fields after a pick: the picked field takes the date; the other keeps its date, or
// is derived from the pick when it holds none. The texts are "yyyy-MM-dd" (the kept one as it
// was).
struct DateFields
{
    QString start;
    QString end;
};
DateFields afterStartPicked(const DateFields &fields, QDate picked);
DateFields afterEndPicked(const DateFields &fields, QDate picked);
// The name the fields give: empty while either does not hold a date.
QString sessionNameOf(const DateFields &fields);
// True when both texts are dates and the end is not before the start.
bool datesValid(const QString &start, const QString &end);
// The day a session date picker opens on: the field's date, else today.
QDate pickerStart(const QString &fieldText, QDate today);
// The range a session date picker offers.
QDate pickerFirst();
QDate pickerLast();

// ---- Classes and choices --------------------------------------------------------------------

// The first of student_count, students_count, total_students, studentCount that is a number
// (its integer part) or a text of a whole number; 0 when none is.
qint64 studentCount(const Json &row);

inline const QString kGraduate = QStringLiteral("graduate");

// The class choices in the order of the class list: the source class id and the choice (a class
// id as text, or "graduate").
using Choices = std::vector<std::pair<qint64, QString>>;
// The mappings object: each source id in decimal naming "graduate" or the target id as a
// number; a choice that is neither is left out.
Json payloadMappings(const Choices &choices);

// ---- The preview ----------------------------------------------------------------------------

// The summary object of a preview or run result; none when it has none.
std::optional<Json> summaryOf(const Json &result);
// The whole number read from the text of the summary's blocked_count; 0 otherwise.
qint64 blockedCount(const Json &preview);
// "Total … | Promote … | Graduate … | Blocked …", each as sent, 0 when absent; none without a
// summary.
std::optional<QString> panelText(const Json &preview);
// The summary's promote_count as text, "0" when absent.
QString promoteCountText(const Json &result);
QString prepareQuestion(const Json &preview, const QString &sessionName);

// ---- The class promotion --------------------------------------------------------------------

// The first check that stops "Prepare Selected", as its toast; none when all pass.
std::optional<QString> selectedCheck(const QString &nextClass, int selectedCount, const QString &sessionName,
                                     const QString &start, const QString &end);
// The students' ids as text, in list order (rows without an id left out).
QStringList studentIds(const JsonList &students);
// "Prepared <n> students for next session": promoted_count of the result, else selected.
QString preparedToast(const Json &result, int selected);

// ---- Student lines --------------------------------------------------------------------------

QString studentName(const Json &student); // "Student" when absent
// "Roll #…", "Father …", "Mother …", the present ones joined with " - ".
QString studentDetail(const Json &student);
QString studentInitial(const Json &student); // "S" for an empty name

} // namespace qb::promotion

namespace qb::classDetail {


// A map as it is; anything else an empty object.
Json asMap(const Json *value);
// The entries of a list that are maps, in order; anything else an empty list.
JsonList mapList(const Json *value);
// A number as it is; a text parsed as a number; none otherwise.
std::optional<double> numValue(const Json *value);
// A month's whole total: a number's integer part, a text of a whole number, else 0.
qint64 wholeTotal(const Json *value);

// The reply's class, or the tapped row when the reply has none.
Json shownClass(const Json &reply, const Json &tapped);
// The attendance figure: the percentage rounded to a whole number and "%", or "-".
QString percentText(const Json &attendance);
// "Present <present> / Total <total>".
QString presentText(const Json &attendance);
// False when there is no month or every month's total is 0.
bool hasMarkedMonths(const Json &attendance);

struct MonthBar
{
    int height = 8;   // pixels
    bool marked = false;
    QString caption;  // above the bar: "87%", or "-"
    QString label;    // under the bar
};
MonthBar monthBar(const Json &month);

// The chips under the class teacher's name: phone, email, subject, the non-empty ones.
QStringList teacherChips(const Json &teacher);

} // namespace qb::classDetail
