#pragma once
// The rules of the results screens, free of widgets: the one record shape that exam results
// and class-test results are brought into, marks, percentages, averages and grades, the date
// of a record, the grouping by class and by student, the class rows of the class filter, and
// the shown date with its paging over the posted dates.

#include "core/json.h"
#include "services/session_records.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace qb {

// What a results screen shows: exam results or class-test results.
enum class ResultsScreenMode { exam, classTest };

namespace results {

// Records held where they are: pointers into one list that outlives them.
using RecordRefs = std::vector<const Json *>;

// ---- Texts that follow the mode -----------------------------------------------------------

QString screenTitle(ResultsScreenMode mode);  // "Exam Results" / "Class Test Results"
QString resultNoun(ResultsScreenMode mode);   // "result" / "class test result"
QString emptyTitle(ResultsScreenMode mode);
QString emptyMessage(ResultsScreenMode mode);

// Teacher, admin, receptionist and super admin see the staff view and load as "teacher".
bool isStaff(UserRole role);
// "teacher" for the staff roles, "parent" for every other role.
QString roleWord(UserRole role);

// ---- Numbers and grades -------------------------------------------------------------------

// A JSON number as it is; anything else by its trimmed text; 0 when that is not a finite number.
double numValue(const Json *value);

// A class-test row in the exam-result shape (a copy; the row is not changed).
Json normalizeClassTestResult(const Json &row);
// The same, taking the row's contents over instead of copying them.
Json normalizeClassTestResult(Json &&row);

// The sums of the map entries of "results": marks and totals (missing or null count 0).
std::pair<double, double> markSums(const Json &record);
// The map entries of "results" (none when it is not a list).
JsonList subjectRows(const Json &record);

// (marks × 100) ÷ total; none when the total is not above 0.
std::optional<double> percentage(double marks, double total);
// The record's percentage from its subject rows; none when their total is not above 0.
std::optional<double> examPercentage(const Json &record);
// The mean of the records' percentages, skipping those without one; 0 when none has one.
double averageScore(const JsonList &records);
double averageScore(const RecordRefs &records);
// "A+" from 90, "A" from 80, "B+" from 70, "B" from 60, else "C" (a value that is not a
// number included); on the unrounded value.
QString gradeFor(double percent);
// The colour of a subject line: green from 80, blue from 60, amber from 50, else red.
QColor bandColour(double percent);

// ---- Dates --------------------------------------------------------------------------------

// An ISO-8601 date or date-time (a date alone; a time after "T" or a space, seconds and
// fractions optional; "Z" or an offset make a UTC instant, else local time). None when the text
// is blank or does not parse.
std::optional<QDateTime> parseDate(const QString &text);
// The first of published_at, exam_date, created_at, updated_at that parses; else the epoch.
QDateTime resultDate(const Json &record);
// The calendar date of t, read in t's own zone.
QDate day(const QDateTime &t);
bool isSameDate(const QDateTime &a, const QDateTime &b);
// "1 result", "0 results", "2 results".
QString countText(int count);
// A copy sorted newest first by resultDate (records of the same instant keep their order).
JsonList sortedNewestFirst(const JsonList &records);
// The same order as pointers into records; nothing is copied.
RecordRefs newestFirst(const JsonList &records);

// ---- Groups and class rows ----------------------------------------------------------------

// A group holds pointers into the grouped list (or into the list the grouped pointers point
// into), so that list must outlive it.
using Groups = std::vector<std::pair<qint64, RecordRefs>>;
// Records by the whole number of "class_id" / "student_id", groups in order of first
// appearance; records without a whole-number id are left out.
Groups groupExamsByClass(const JsonList &records);
Groups groupExamsByClass(const RecordRefs &records);
Groups groupExamsByStudent(const JsonList &records);
Groups groupExamsByStudent(const RecordRefs &records);
// The first record's class_name / student_name; "Class" / "Student" when there is none.
QString examClassLabel(const JsonList &records);
QString examClassLabel(const RecordRefs &records);
QString examStudentName(const JsonList &records);
QString examStudentName(const RecordRefs &records);

// "name" (else "class_name", else "Class"), then " - " and the section when it is not blank.
QString classLabel(const Json &row);

// ---- The shown date and its paging ------------------------------------------------------

// The selected date, the record shown on it and the posted dates of the records on screen.
struct DateSelection
{
    QDate selectedDate = QDate::currentDate();
    int selectedExamIndex = 0;
    std::vector<QDate> availableDates;

    // Replaces availableDates with the records' posted days (records after the epoch) and
    // returns the date to show: the selected date, or the latest posted date when nothing was
    // posted on the selected one.
    QDate effectiveSelectedDate(const JsonList &records);
    QDate effectiveSelectedDate(const RecordRefs &records);
    // Moves to the neighbouring posted date, held at the first and the last; with no posted
    // dates, by one calendar day. The record index returns to 0 either way.
    void shiftSelectedDate(int step);
    // Back to today and the first record.
    void reset();
};

} // namespace results
} // namespace qb
