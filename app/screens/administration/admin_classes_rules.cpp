/*
 * Turns JSON rows of classes and levels into what the class screens show and send, without
 * touching any widget. Fields are looked up under several alternative keys, with fallbacks for
 * missing values. mergeRows() adds levels that have no section as placeholder rows, and
 * groupRows() then filters, groups and sorts the result into row numbers. Selection is a plain
 * list of section ids owned by the caller, and placeholders stay out of it because sectionId() is
 * empty for them.
 */
#include "screens/administration/admin_classes_rules.h"

#include "screens/administration/admin_summary.h"
#include "screens/administration/admin_users_rules.h"

#include <algorithm>
#include <cmath>

namespace qb::classes {

namespace {

const QString kClass = QStringLiteral("Class");

// The first of keys with a value other than null, as text; empty when none.
QString firstPresentText(const Json &row, std::initializer_list<std::string_view> keys)
{
    return json::text(json::firstOf(row, keys));
}

// Accepts a whole decimal number and nothing else: "42" gives 42, while an empty text, "4.5" or a
// number too large for 64 bits gives no value.
std::optional<qint64> wholeOf(const QString &text)
{
    bool ok = false;
    const qint64 value = trimText(text).toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

// ---- Reading a row ------------------------------------------------------------------------

QString firstText(const Json &row, std::initializer_list<std::string_view> keys, const QString &fallback)
{
    for (std::string_view key : keys) {
        const QString value = trimText(json::text(json::find(row, key)));
        if (!value.isEmpty() && value.toLower() != QLatin1String("null"))
            return value;
    }
    return fallback;
}

// Takes the first key that yields a number. A stored 0 counts as found, so later keys and the list
// are not consulted. The size of the array under listKey is used when no key gives a number, and 0
// when that fails too.
qint64 firstInt(const Json &row, std::initializer_list<std::string_view> keys, std::string_view listKey)
{
    for (std::string_view key : keys) {
        const Json *value = json::find(row, key);
        if (!value)
            continue;
        if (value->is_number_integer())
            return value->get<qint64>();
        if (value->is_number()) {
            const double number = value->get<double>();
            // Cuts towards zero, so 30.9 becomes 30. The limit lies just below the largest qint64,
            // because converting a double outside that range is undefined; such a value is passed
            // over and the next key tried.
            if (std::isfinite(number) && std::abs(number) < 9.2e18)
                return static_cast<qint64>(std::trunc(number));
            continue;
        }
        if (const std::optional<qint64> parsed = wholeOf(json::text(value)))
            return *parsed;
    }
    if (!listKey.empty()) {
        const Json *list = json::find(row, listKey);
        if (list && list->is_array())
            return static_cast<qint64>(list->size());
    }
    return 0;
}

bool isPlaceholder(const Json &row)
{
    return json::isTrue(json::find(row, "is_class_level_only"));
}

// An empty result means the row cannot be selected. Placeholders return early, so a level is never
// taken for a section.
QString sectionId(const Json &row)
{
    if (isPlaceholder(row))
        return {};
    return trimText(firstPresentText(row, {"id", "class_id", "classId"}));
}

// Rows belong to one group when this text is equal, letter case included. A row without any name
// falls into the shared group "Class".
QString groupKey(const Json &row)
{
    const QString key = trimText(firstPresentText(row, {"class_level_name", "name", "class_name"}));
    return key.isEmpty() ? kClass : key;
}

// The name must be non-blank to be used, but it is returned with its own spacing; the section is
// trimmed. Name "Six" and section "B" give "Six - B", and without a section just "Six".
QString classDisplayName(const Json &row)
{
    QString name;
    const Json *given = json::find(row, "name");
    if (!json::isNone(given) && !trimText(json::text(given)).isEmpty())
        name = json::text(given);
    else if (const Json *className = json::find(row, "class_name"); !json::isNone(className))
        name = json::text(className);
    else
        name = kClass;
    const QString section = trimText(json::text(json::find(row, "section")));
    return section.isEmpty() ? name : name + QStringLiteral(" - ") + section;
}

// Tries more keys than classDisplayName() and skips the text "null", so the two can differ for the
// same row.
QString tileTitle(const Json &row)
{
    const QString name = firstText(row, {"name", "class_name", "className", "display_name", "label"}, kClass);
    const QString section = firstText(row, {"section", "class_section"});
    return section.isEmpty() ? name : name + QStringLiteral(" - ") + section;
}

// Falls back to counting the "students" array when none of the count fields holds a number.
qint64 studentCount(const Json &row)
{
    return firstInt(row, {"student_count", "students_count", "total_students", "studentCount"}, "students");
}

qint64 capacity(const Json &row)
{
    return firstInt(row, {"capacity", "class_capacity", "total_capacity"});
}

QString teacherText(const Json &row)
{
    return firstText(row, {"teacher_name", "teacher", "teacherName", "class_teacher", "assigned_teacher"},
                     QStringLiteral("Not assigned"));
}

QString roomText(const Json &row)
{
    return QStringLiteral("Room ") + firstText(row, {"room_no", "room", "room_number", "roomNo"}, QStringLiteral("-"));
}

QString placeholderTitle(const Json &row)
{
    const QString name = trimText(firstPresentText(row, {"class_level_name", "name"}));
    return name.isEmpty() ? kClass : name;
}

// ---- The list -------------------------------------------------------------------------------

JsonList mergeRows(JsonList sections, const JsonList &levels)
{
    QSet<QString> used;
    for (const Json &row : sections) {
        const QString level = json::text(json::find(row, "class_level_id"));
        if (!level.isEmpty())
            used.insert(level);
    }
    for (const Json &level : levels) {
        const Json *id = json::find(level, "id");
        // Ids are compared as text. With sections of level 3 and levels 3 and 4, only level 4 gets
        // a placeholder. A level without an id cannot be matched, so it is always added.
        if (!json::isNone(id) && used.contains(json::text(id)))
            continue;
        const Json *name = json::find(level, "name");
        Json placeholder = Json::object();
        // This flag is what isPlaceholder() reads; it turns the row into a level card and keeps it
        // out of section counts and selection.
        placeholder["is_class_level_only"] = true;
        placeholder["class_level_id"] = id ? *id : Json();
        placeholder["class_level_name"] = name ? *name : Json();
        placeholder["name"] = name ? *name : Json();
        sections.push_back(std::move(placeholder));
    }
    return sections;
}

// Only the row's texts are lowered, so the query must already be in lower case. An empty query
// matches every row.
bool matchesSearch(const Json &row, const QString &query)
{
    if (query.isEmpty())
        return true;
    return firstPresentText(row, {"class_level_name", "name", "class_name"}).toLower().contains(query)
        || json::text(json::find(row, "section")).toLower().contains(query);
}

std::vector<Group> groupRows(const JsonList &rows, const QString &query, bool ascending)
{
    std::vector<Group> groups;
    // Maps a key to a position in groups, not to a pointer, because push_back() may move the
    // groups in memory.
    QHash<QString, size_t> byKey;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Json &row = rows[i];
        if (!matchesSearch(row, query))
            continue;
        const QString key = groupKey(row);
        auto found = byKey.constFind(key);
        if (found == byKey.constEnd()) {
            found = byKey.insert(key, groups.size());
            groups.push_back(Group{key, {}, 0});
        }
        Group &group = groups[*found];
        // Stores the position in the unfiltered rows, so the caller must keep using the same list
        // with these groups.
        group.rows.push_back(int(i));
        // Counts matching sections alone, so a group made of just a placeholder reports 0.
        if (!isPlaceholder(row))
            ++group.sectionCount;
    }
    // The stable sort keeps groups that compareLevel() ranks as equal in the order their first
    // rows appeared, in both directions.
    std::stable_sort(groups.begin(), groups.end(), [ascending](const Group &a, const Group &b) {
        const int order = compareLevel(a.key, b.key);
        return ascending ? order < 0 : order > 0;
    });
    return groups;
}

// ---- Selection ------------------------------------------------------------------------------

QStringList visibleSectionIds(const JsonList &rows, const QString &query)
{
    QStringList ids;
    for (const Json &row : rows) {
        if (!matchesSearch(row, query))
            continue;
        const QString id = sectionId(row);
        if (!id.isEmpty() && !ids.contains(id))
            ids << id;
    }
    return ids;
}

bool allVisibleSelected(const QStringList &visible, const QStringList &selected)
{
    // all_of() is true for an empty list, so without this check a search with no results would
    // count as fully selected.
    if (visible.isEmpty())
        return false;
    return std::all_of(visible.cbegin(), visible.cend(), [&selected](const QString &id) { return selected.contains(id); });
}

void toggle(QStringList &selected, const QString &id)
{
    // removeOne() returns false when the id was absent, and that is the case in which it is added.
    if (!selected.removeOne(id))
        selected << id;
}

// Adds to the selection instead of replacing it: ids hidden by the current search stay selected,
// and none is added twice.
void selectAll(QStringList &selected, const QStringList &visible)
{
    for (const QString &id : visible) {
        if (!selected.contains(id))
            selected << id;
    }
}

// Removes the visible ids and leaves those hidden by the search selected.
void clearVisible(QStringList &selected, const QStringList &visible)
{
    for (const QString &id : visible)
        selected.removeAll(id);
}

// Drops ids whose sections are no longer among the rows, for instance after a reload. The search
// plays no part, and the order of selection is kept.
QStringList keepLoaded(const QStringList &selected, const JsonList &rows)
{
    QSet<QString> loaded;
    for (const Json &row : rows) {
        const QString id = sectionId(row);
        if (!id.isEmpty())
            loaded.insert(id);
    }
    QStringList kept;
    for (const QString &id : selected) {
        if (loaded.contains(id))
            kept << id;
    }
    return kept;
}

// Ids that are not whole numbers are left out and equal numbers are merged, so "7", "07" and "x"
// give just 7. The result can be shorter than the selection.
QList<qint64> bulkDeleteIds(const QStringList &selected)
{
    QList<qint64> ids;
    for (const QString &text : selected) {
        const std::optional<qint64> id = wholeOf(text);
        if (id && !ids.contains(*id))
            ids << *id;
    }
    return ids;
}

// ---- The edit sheet -------------------------------------------------------------------------

ClassFormValues formValues(const Json &row)
{
    ClassFormValues values;
    values.id = firstPresentText(row, {"id", "class_id", "classId"});
    const Json *name = json::find(row, "name");
    values.name = !json::isNone(name) ? json::text(name) : json::text(json::find(row, "class_name"));
    values.section = json::text(json::find(row, "section"));
    values.room = json::text(json::find(row, "room_no"));
    values.capacity = json::text(json::find(row, "capacity"));
    // The teacher is assigned only when the row has one; otherwise the field keeps its initial
    // value.
    if (const Json *teacher = json::find(row, "teacher_name"); !json::isNone(teacher))
        values.teacher = json::text(teacher);
    return values;
}

QSet<QString> takenTeachers(const JsonList &sections)
{
    QSet<QString> taken;
    for (const Json &row : sections) {
        const QString name = trimText(json::text(json::find(row, "teacher_name")));
        if (!name.isEmpty())
            taken.insert(name);
    }
    return taken;
}

// Offers teachers who have no class yet, plus the current choice, which would otherwise vanish
// from its own edit sheet because takenTeachers() includes it. Names are compared trimmed, so
// choice must be trimmed to match, but they are offered as they were given.
QStringList offeredTeachers(const JsonList &teachers, const QSet<QString> &taken, const std::optional<QString> &choice)
{
    QStringList offered;
    for (const Json &teacher : teachers) {
        const QString name = json::text(json::find(teacher, "name"));
        const QString trimmed = trimText(name);
        if (trimmed.isEmpty())
            continue;
        if (!taken.contains(trimmed) || (choice && trimmed == *choice))
            offered << name;
    }
    return offered;
}

// Sends the name under both keys. No teacher becomes an empty text, not null, and a capacity that
// is not a whole number, such as "" or "30.5", becomes 0.
Json classBody(const QString &name, const QString &section, const std::optional<QString> &teacher,
               const QString &room, const QString &capacity)
{
    const std::string className = ss(trimText(name));
    Json body = Json::object();
    body["name"] = className;
    body["class_name"] = className;
    body["section"] = ss(trimText(section));
    body["teacher_name"] = ss(teacher.value_or(QString()));
    body["room_no"] = ss(trimText(room));
    body["capacity"] = wholeOf(capacity).value_or(0);
    return body;
}

// ---- Default levels -------------------------------------------------------------------------

const std::vector<DefaultGroup> &defaultGroups()
{
    static const std::vector<DefaultGroup> groups = {
        {"primary", "Primary (1st to 5th)", "1st, 2nd, 3rd, 4th, 5th"},
        {"high", "High School", "6th to 10th"},
        {"senior_secondary", "Senior Secondary", "11th to 12th"},
    };
    return groups;
}

QString defaultsToast(const Json &reply)
{
    return QStringLiteral("Created %1, skipped %2")
        .arg(firstInt(reply, {"created_count"}))
        .arg(firstInt(reply, {"skipped_count"}));
}

// ---- Section management ---------------------------------------------------------------------

std::optional<qint64> levelId(const Json &row)
{
    return wholeOf(json::text(json::find(row, "id")));
}

// Keeps two cases apart: a missing or null list counts as 0, while a value of another type gives
// no count, which tells the caller that the reply has an unexpected form.
std::optional<int> listCount(const Json &reply, std::string_view key)
{
    const Json *list = json::find(reply, key);
    if (json::isNone(list))
        return 0;
    if (!list->is_array())
        return std::nullopt;
    return int(list->size());
}

// Gives no text when either list is malformed. Two created and one skipped read "2 section(s)
// created, 1 already existed"; with none skipped the second part is left out.
std::optional<QString> sectionsToast(const Json &reply)
{
    const std::optional<int> created = listCount(reply, "created");
    const std::optional<int> skipped = listCount(reply, "skipped");
    if (!created || !skipped)
        return std::nullopt;
    if (*skipped < 1)
        return QString::number(*created) + QStringLiteral(" section(s) created");
    return QString::number(*created) + QStringLiteral(" section(s) created, ") + QString::number(*skipped)
         + QStringLiteral(" already existed");
}

} // namespace qb::classes
