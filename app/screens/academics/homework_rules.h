#pragma once
// The rules of the homework screens, free of widgets: day keys and day texts, the subject
// filter, the teacher's and the parent's card texts, the class and subject rows of the posting
// sheet, and the request body it sends.

#include "core/json.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace qb::homework {


// ---- Days -------------------------------------------------------------------------------------

// The value as text (empty for none), cut to its first 10 characters when it has 10 or more.
QString dateOnly(const Json *value);
// The day an item is listed on: dateOnly of its "due_date" read as a date; 1 Jan 1970 when that
// is not a date.
QDate homeworkDate(const Json &item);
// A day key as "5 Dec 2026" (English months whatever the locale); the key itself when it is not
// a date, "No date" when it is empty.
QString friendlyDate(const QString &key);
// "1 homework", "0 homework items", "3 homework items".
QString countText(int count);

// ---- The list ---------------------------------------------------------------------------------

// "All", then each distinct trimmed non-empty "subject" in the order of first appearance.
QStringList subjectChips(const JsonList &items);
// The items whose trimmed "subject" equals filter; all of them for "All".
JsonList filterBySubject(const JsonList &items, const QString &filter);
// The items of one class: those whose "class_id" reads classId, and those naming no class; all
// of them when classId is empty. A parent's list shows the active child's class only.
JsonList ofClass(const JsonList &items, const QString &classId);
// A copy sorted by homeworkDate, latest first.
JsonList sortedByDueDate(const JsonList &items);
// The items whose dateOnly("due_date") equals key exactly.
JsonList itemsOnDay(const JsonList &items, const QString &key);

// The teacher's card marks an attachment when "has_attachment" is true or "file_url" holds text.
bool teacherCardHasAttachment(const Json &item);
// The parent's card: the paperclip icon counts only "has_attachment" true ...
bool parentCardShowsClip(const Json &item);
// ... and the "Attachment" chip only a non-empty "file_url".
bool parentCardShowsAttachmentChip(const Json &item);

// The subject's colour, by its lower-cased text: mathematics/math red, science green, english
// blue, hindi amber, anything else violet.
QColor subjectColor(const QString &subject);

// The attachment addresses of the detail page: "file_url" (else "file_urls"), each made absolute,
// empty ones dropped and repeats shown once, in their first place.
QStringList detailAttachmentUrls(const Json &item);
// The kept URLs of an edited homework (the same sources, as stored).
QStringList storedAttachmentUrls(const Json &item);

// ---- Class and subject rows -----------------------------------------------------------------

std::optional<qint64> subjectId(const Json &row);
QString subjectLabel(const Json &row);
// The labels of the rows whose id is chosen, in row order, joined by ", ".
QString chosenSubjectLabels(const JsonList &rows, const QList<qint64> &chosen);
// The subject field's text: allText when all is on, else the chosen labels, else noneText
// (an empty result means the field shows noneText dimmed).
QString subjectFieldText(const JsonList &rows, bool all, const QList<qint64> &chosen);
// Whether a picker row with that label is listed for the query (trimmed, lower-cased).
bool subjectMatches(const QString &label, const QString &query);

// ---- Posting ----------------------------------------------------------------------------------

// The chosen subject ids of an edited homework: the whole numbers of "subject_ids", else
// "subject_id".
QList<qint64> storedSubjectIds(const Json &item);
// The due date of an edited homework; fallback when "due_date" is not a date.
QDate storedDueDate(const Json &item, const QDate &fallback);

// The class name sent: the label of the loaded row of that class; else the edited homework's
// stored name; else "Class #<id>". Empty when there is no class at all ("Select a class").
QString postedClassName(const JsonList &classRows, std::optional<qint64> classId, const QString &storedName);

// "All Subjects" with all on; else the chosen rows' labels; else the trimmed subject text; else
// "General".
QString postedSubject(const JsonList &subjectRows, bool all, const QList<qint64> &chosen, const QString &subjectText);

struct HomeworkDraft
{
    JsonList subjectRows;
    bool allSubjects = false;
    QList<qint64> chosenIds;
    QString subjectText;
    QString title;
    QString description;
    std::optional<qint64> classId;
    QString className;
    QDate dueDate;
    QStringList urls; // kept URLs, then the uploaded ones
};

// The JSON body of a new or an edited homework, in the backend's key order.
Json requestBody(const HomeworkDraft &draft);

// The days the due-date picker offers: today to 365 days on, widened to include the stored day
// so that confirming without a change never moves it.
struct DayRange
{
    QDate first, last;
};
DayRange dueDateRange(const QDate &today, const QDate &current);

// A kept URL's name in the attachment rows ("Attachment <n>" when nothing is left of it).
QString keptUrlName(const QString &url, int position);
// The attach button's text for the current count, or empty when no more can be added.
QString attachButtonText(int count);
constexpr int kMaxAttachments = 5;

} // namespace qb::homework
