#pragma once
// What the office's fee view derives from the student fee rows of "/fees/students": the class
// label, the class ids filled in from the class list, the class groups with their totals in the
// order of their labels, and the texts of the class and student tiles.
//
// A student fee row carries "id", "name", "class_id", "class_name", "section", "paid" and "due"
// (a missing or non-numeric amount counts 0).

#include "core/json.h"

#include <QList>
#include <QString>

#include <optional>

#include <vector>

namespace qb::fees {


// The class name and the section joined with " - ", each taken only when it is present and not
// blank once trimmed, and written as given: "Class 5" and "A" give "Class 5 - A", a name alone
// "Class 5", neither the empty text.
QString classLabelFromParts(const Json *name, const Json *section);
// The label of a student row (its "class_name" and "section").
QString studentRowClassLabel(const Json &row);
// The label of a class record of the class list (its "name" and "section").
QString classRecordLabel(const Json &classRecord);

// True when every row has a "class_id" whose text is not empty.
bool everyRowHasClassId(const JsonList &rows);
// The rows with the class ids filled in: a row whose "class_id" is missing or empty and whose
// label names a class of the list becomes a copy with that class's "id" (on equal labels the
// later class wins; classes without a label are skipped). Every other row stays as it is, and
// the order does not change.
JsonList fillClassIds(JsonList rows, const JsonList &classes);

// One class tile: the group map handed on to the header and the event fee ("class_id",
// "class_name" and "section" of its first row as they came, "class_label", "students" in the
// order of the reply) with the group's totals.
struct GroupTotals
{
    int count = 0;
    double paid = 0;
    double due = 0;
};
struct ClassGroup
{
    Json group;
    GroupTotals totals;

    QString label() const;
};

// The groups of the rows. A row without a label joins none; the key of a row is its "class_id"
// when that is not blank, else its label; groups are ordered by label, comparing character
// codes (so "Class 10" comes before "Class 2"), equal labels keeping the order they came in.
std::vector<ClassGroup> groupByClass(const JsonList &rows);
// The totals of a group map (its "students").
GroupTotals groupTotals(const Json &group);
// The first group, in that order, whose label is label; nullptr when none has it.
const ClassGroup *groupLabelled(const std::vector<ClassGroup> &groups, const QString &label);

// The money of a row: "paid" or "due" when a number, else 0.
double rowAmount(const Json &row, const char *key);

// Texts of the tiles.
// The class tile's title: the label, "Class" when it has none.
QString classTileTitle(const Json &group);
// "12 students - Paid Rs 45,000 - Due Rs 3,500" (the word stays "students" for one).
QString classTileLine(const GroupTotals &totals);
// The first character of the trimmed name in upper case, "S" for a missing or blank name.
QString studentAvatarLetter(const Json &row);
// The name, "Student" when it is missing or blank.
QString studentTileTitle(const Json &row);
// The class label (when there is one), "Paid <paid>" and "Due <due>", joined with " - ".
QString studentTileLine(const Json &row);

// ---- The class event fee ------------------------------------------------------------------

// A student the event fee dialog lists: the row as it came, and its "id" read as a whole
// number (none: the student is shown but can never be selected).
struct EventFeeStudent
{
    Json row;
    std::optional<qint64> id;
};
// The map entries of the group's "students" (none when that is not a list).
std::vector<EventFeeStudent> eventFeeStudents(const Json &group);
// Every id that can be selected, in the group's order, each once.
QList<qint64> selectableIds(const std::vector<EventFeeStudent> &students);
// The group's "class_id" read as a whole number.
std::optional<qint64> eventFeeClassId(const Json &group);
// "Event Fee - " and the class label ("Class" when the group has none).
QString eventFeeTitle(const Json &group);
// "Roll " and "roll_no", "Adm " and "admission_number", each when not empty, joined with " - ".
QString eventFeeStudentLine(const Json &row);
// "Event fee applied to <created_count> students" (0 when the reply has no count).
QString eventFeeAppliedText(const Json &reply);

} // namespace qb::fees
