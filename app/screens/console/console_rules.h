#pragma once
// The rules of the super admin's console that decide what its pages show: the reading of a
// school's counts, when a school counts as disabled, the waiting registration requests and the
// label of a request's status, and the texts of its questions.

#include "core/app_theme.h"
#include "core/json.h"

#include <QString>

#include <vector>

namespace qb::console {


// A count of a school record: a number's integer part (cut toward zero), else the trimmed text
// read as a decimal whole number; 0 when missing or unreadable.
qint64 intValue(const Json *value);

// is_disabled true, or disabled true, or status exactly "disabled".
bool isSchoolDisabled(const Json &school);

// The schools' totals.
struct Totals
{
    qint64 schools = 0;
    qint64 admins = 0;
    qint64 students = 0;
};
Totals totalsOf(const JsonList &schools);

// The number of columns of the totals: one below 600 logical pixels, else three.
int totalsColumns(int width);

// name, or "Unnamed School" when it is missing or blank.
QString schoolName(const Json &school);
// "Admins: 3 • Students: 120 • Classes: 8", each value as the reply gives it (0 when missing).
QString schoolCounts(const Json &school);

// The question before enabling or disabling a school.
struct Question
{
    QString title;
    QString text;
    QString okLabel;
};
// A school without a name (missing or blank) is "this school", never a pair of empty quotation marks.
Question toggleQuestion(const Json &school);
// The question before rejecting a registration request.
Question rejectQuestion(const Json &request);

// A request whose status is exactly "pending".
bool isPending(const Json &request);
int pendingCount(const JsonList &requests);

// The status chip of a request card: "Approved" green, "Rejected" red, anything else
// (a missing status included) "Pending" amber.
struct StatusLabel
{
    QString text;
    PaletteColor color;
};
StatusLabel statusLabel(const Json &request);

// A card row's text: the value's text form, or "—" when it is missing.
QString infoText(const Json *value);

// ---- A school's detail sheet ----------------------------------------------------------------

// The school's name on the sheet: the details' name in text form, else (missing or blank) the list's name.
QString detailName(const Json &details, const QString &listName);
// The administrator owns the school: its id equals owner_admin_id in value and JSON type.
bool isOwner(const Json &admin, const Json &details);
// The records of a details list ("admins", "vans"); none when missing or not a list.
JsonList detailList(const Json &details, const char *key);

// What a van card shows.
struct VanLine
{
    QString title;  // plate_number, else "Van"
    QString detail; // route name | N route points | Ended …
    QString link;   // last_route_url trimmed (empty: nothing to copy)
};
VanLine vanLine(const Json &van);

// The CLEAR question is answered yes: the text trimmed is exactly "CLEAR".
bool isClearConfirmed(const QString &typed);
QString clearQuestionText(const QString &schoolName);

// The phone field's text: digits only, ten at most.
QString phoneDigits(const QString &typed);
// The administrator form may be sent: name, e-mail and password hold any character at all.
bool adminFormFilled(const QString &name, const QString &email, const QString &password);
// The trimmed phone is empty or exactly ten ASCII digits.
bool isPhoneAccepted(const QString &phone);

} // namespace qb::console
