#pragma once
// The rules of the class management screens, kept apart from their widgets so they can be
// checked alone: how a class-section row and a class-level placeholder read, how the rows are
// searched, grouped and ordered, the selection of sections, the edit sheet's teacher offer and
// body, the default level groups, and the section management screen's reads and toasts.
//
// Reads never fail: a missing value reads as empty text or 0.

#include "core/json.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <string_view>
#include <vector>

namespace qb::classes {


// ---- Reading a row ------------------------------------------------------------------------

// For each key in order the value as text, trimmed; the first that is not empty and whose
// lower-case form is not "null" wins; else fallback.
QString firstText(const Json &row, std::initializer_list<std::string_view> keys, const QString &fallback = {});
// For each key in order: a number gives its integer part; another value its text read as a
// whole number when it is one, else the next key is tried. Then the length of the list under
// listKey (when given and a list); else 0.
qint64 firstInt(const Json &row, std::initializer_list<std::string_view> keys, std::string_view listKey = {});

// A placeholder row stands for a class level that has no section yet.
bool isPlaceholder(const Json &row);
// The id of a class section: none (empty) for a placeholder; else the first of id, class_id,
// classId as trimmed text.
QString sectionId(const Json &row);
// The key a row is grouped under: the first non-null of class_level_name, name, class_name,
// trimmed; "Class" when none or blank.
QString groupKey(const Json &row);
// The name used in the class actions' texts: name (as written) when it is not blank, else
// class_name, else "Class"; then " - " and the trimmed section when there is one.
QString classDisplayName(const Json &row);

// What a class tile shows.
QString tileTitle(const Json &row);
qint64 studentCount(const Json &row);
qint64 capacity(const Json &row);
QString teacherText(const Json &row); // "Not assigned" when none
QString roomText(const Json &row);    // "Room " and the room, "-" when none
// The level name a placeholder card shows: class_level_name, else name, else "Class", trimmed.
QString placeholderTitle(const Json &row);

// ---- The list -------------------------------------------------------------------------------

// The rows of the screen: every class section in the order received, then a placeholder for
// each class level (in the order received) that no section names in class_level_id.
JsonList mergeRows(JsonList sections, const JsonList &levels);

// A query is the search text trimmed and lower-cased. A row matches when the lower-cased first
// of class_level_name, name, class_name, or its lower-cased section, contains the query.
bool matchesSearch(const Json &row, const QString &query);

struct Group
{
    QString key;
    std::vector<int> rows; // indices into the rows, in list order
    int sectionCount = 0;  // placeholders not counted
};
// The visible rows under their group keys, the groups in the class-level order (reversed whole
// when ascending is false).
std::vector<Group> groupRows(const JsonList &rows, const QString &query, bool ascending);

// ---- Selection ------------------------------------------------------------------------------

// The ids of the visible class sections, in list order.
QStringList visibleSectionIds(const JsonList &rows, const QString &query);
// True when there is at least one visible id and each is selected.
bool allVisibleSelected(const QStringList &visible, const QStringList &selected);
// The selection as an insertion-ordered set of ids.
void toggle(QStringList &selected, const QString &id);
void selectAll(QStringList &selected, const QStringList &visible);
void clearVisible(QStringList &selected, const QStringList &visible);
// The selected ids still among the loaded sections, in their order.
QStringList keepLoaded(const QStringList &selected, const JsonList &rows);
// The selected ids that are whole numbers, each once, in their order.
QList<qint64> bulkDeleteIds(const QStringList &selected);

// ---- The edit sheet -------------------------------------------------------------------------

struct ClassFormValues
{
    QString id;
    QString name;
    QString section;
    QString room;
    QString capacity;
    std::optional<QString> teacher;
};
ClassFormValues formValues(const Json &row);

// The trimmed, non-empty teacher_name of every class section.
QSet<QString> takenTeachers(const JsonList &sections);
// The teachers "Class Teacher" offers, in list order: each with a non-blank name that no other
// section has, or that is the current choice.
QStringList offeredTeachers(const JsonList &teachers, const QSet<QString> &taken, const std::optional<QString> &choice);

// The body of a class section's update, in the order the backend reads it.
Json classBody(const QString &name, const QString &section, const std::optional<QString> &teacher,
               const QString &room, const QString &capacity);

// ---- Default levels -------------------------------------------------------------------------

struct DefaultGroup
{
    const char *key;
    const char *title;
    const char *subtitle;
};
const std::vector<DefaultGroup> &defaultGroups();
// "Created <created_count>, skipped <skipped_count>" (0 for a missing count).
QString defaultsToast(const Json &reply);

// ---- Section management ---------------------------------------------------------------------

// A class level's id as a whole number; none when it has none.
std::optional<qint64> levelId(const Json &row);
// The number of items of the list under key: 0 when absent, none when it is not a list.
std::optional<int> listCount(const Json &reply, std::string_view key);
// "<n> section(s) created", or "<n> section(s) created, <m> already existed" when some were
// skipped; none when created or skipped is present but not a list.
std::optional<QString> sectionsToast(const Json &reply);

} // namespace qb::classes
