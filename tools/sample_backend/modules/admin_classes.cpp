// Class levels (a class name such as 11th) and class sections (a level with one section, such
// as 11th - A), as the class management screens manage them:
//
//   GET    /admin/classes[?school_id=]       [sections] with teacher_name, student_count, room_no,
//                                            capacity, class_level_id and class_level_name
//   PUT    /admin/classes/{id}               an edit: name, class_name, section, teacher_name
//                                            (a teacher's name, or empty), room_no, capacity
//   DELETE /admin/classes/{id}               removes a section; its students are unassigned
//   DELETE /admin/classes                    {"class_ids": [...]} removes several, answers
//                                            {"deleted_count"}
//   POST   /admin/classes/defaults           {"groups": ["primary", "high", "senior_secondary"]}
//                                            creates the groups' levels that do not exist yet,
//                                            answers {"created_count", "skipped_count", "created"}
//   GET    /admin/class-levels               [levels] with section_count
//   POST   /admin/class-levels               {"name"}: a new level (422 when the name is taken)
//   DELETE /admin/class-levels/{id}          removes a level that has no section
//   POST   /admin/sections                   {"section_name", "class_level_ids"}: the section
//                                            under each level, answers {"created", "skipped"}
//
// Every account of the school reads; administrators, super admins and receptionists change.
//
//   class_levels.json   [{"id", "name"}]
//   classes.json        the sections (shared with the homework, attendance and users modules)

#include "collection.h"
#include "module.h"

namespace {

using namespace qb::sample;
using qb::Json;
namespace json = qb::json;

// Both the roles and the name kManagers are local to this file. The users module has its own list
// under the same name, which also holds office_executive, so a change to one list leaves the other
// as it is.
const std::initializer_list<const char *> kManagers = {"admin", "super_admin", "receptionist"};

// Each handler that changes something calls this first, so a caller without one of the roles gets
// 403 before the body is read or a record is looked up.
void requireManager(Call &call)
{
    if (!call.hasRole(kManagers))
        throw ApiError{403, QStringLiteral("This action is unauthorized.")};
}

// A missing key or a value that is not a whole number gives 0. Callers read 0 as "no id": present,
// for one, looks up no teacher for it.
qint64 idOf(const Json &record, const char *key)
{
    return json::wholeNumber(json::find(record, key)).value_or(0);
}

QString nameOf(const Json &record)
{
    return json::text(json::find(record, "name")).trimmed();
}

// The level names each default group creates.
QStringList groupLevels(const QString &group)
{
    if (group == QLatin1String("primary"))
        return {"1st", "2nd", "3rd", "4th", "5th"};
    if (group == QLatin1String("high"))
        return {"6th", "7th", "8th", "9th", "10th"};
    if (group == QLatin1String("senior_secondary"))
        return {"11th", "12th"};
    // An unknown group gives an empty list, which the defaults route turns into a refusal. The
    // match is exact, so "Primary" is unknown too.
    return {};
}

// The members are references, so a copy of a Store still works on the same four collections. The
// handlers rely on this, as each captures its own copy.
struct Store
{
    Collection &levels;
    Collection &sections;
    Collection &students;
    Collection &staff;

    // Finds a level by name without regard to case, so "11TH" finds "11th"; null when there is
    // none. Only the stored name is trimmed here, so the caller has to pass name already trimmed.
    Json *levelNamed(qint64 school, const QString &name)
    {
        for (Json *level : levels.records(school)) {
            if (nameOf(*level).compare(name, Qt::CaseInsensitive) == 0)
                return level;
        }
        return nullptr;
    }

    int sectionCount(qint64 school, qint64 levelId)
    {
        int n = 0;
        // The comparison adds 1 or 0. Sections are tied to their level by class_level_id and not
        // by name, so an edited section name does not change the count.
        for (const Json *row : sections.records(school))
            n += idOf(*row, "class_level_id") == levelId;
        return n;
    }

    // A section as the screens read it: the teacher's name and the number of its students.
    Json present(qint64 school, const Json &row)
    {
        // The derived fields go into a copy, so the stored section never receives student_count or
        // the looked-up teacher name.
        Json shown = row;
        QString teacher = json::text(json::find(row, "teacher_name"));
        // The account's present name wins over the teacher_name stored with the section, so a
        // renamed teacher shows correctly. The stored name remains the fallback when there is no
        // teacher id or the account is gone.
        if (const qint64 teacherId = idOf(row, "teacher_user_id")) {
            if (const Json *account = staff.find(teacherId, school))
                teacher = nameOf(*account);
        }
        shown["teacher_name"] = teacher.isEmpty() ? Json() : Json(qb::ss(teacher));
        // The number is counted from the students on every call and is not stored, so it cannot go
        // stale. Listing 20 sections of a school with 500 students makes 10,000 comparisons.
        qint64 count = 0;
        const qint64 id = idOf(row, "id");
        for (const Json *student : students.records(school))
            count += idOf(*student, "class_id") == id;
        shown["student_count"] = count;
        return shown;
    }

    // Removes a section and takes its students out of it.
    bool removeSection(qint64 school, qint64 id)
    {
        // An unknown id stops here, before a student is touched. The false result becomes a 404
        // for a single removal and adds nothing to the count for a removal of several.
        if (!sections.find(id, school))
            return false;
        // Student records carry their own copies of the class name and section next to class_id,
        // so all three are cleared together. Clearing class_id alone would leave students showing
        // a class that no longer exists.
        for (Json *student : students.records(school)) {
            if (idOf(*student, "class_id") == id)
                students.update(*student, Json{{"class_id", nullptr}, {"class_name", nullptr}, {"section", nullptr}});
        }
        return sections.remove(id, school);
    }

    // The id of the teacher named name; none for an empty name, 422 for a name no teacher has.
    Json teacherId(qint64 school, const QString &name)
    {
        if (name.isEmpty())
            return nullptr;
        // Only accounts with the role teacher count, and the name must match in case as well. If
        // two teachers share a name, the first in record order is taken.
        for (const Json *account : staff.records(school)) {
            if (json::text(json::find(*account, "role")) == QLatin1String("teacher") && nameOf(*account) == name)
                return idOf(*account, "id");
        }
        // No return follows, so this function relies on refuseField not coming back.
        refuseField("teacher_name", QStringLiteral("The selected teacher was not found."));
    }
};

} // namespace

QB_SAMPLE_MODULE(admin_classes)
{
    // The initializers follow the order of Store's members: levels, sections, students, staff. All
    // four have the same type, so swapping two would still compile and make the handlers work on
    // the wrong records. The collection named classes holds the sections.
    Store store{m.collection(QStringLiteral("class_levels")), m.collection(QStringLiteral("classes")),
                m.collection(QStringLiteral("class_students")), m.collection(QStringLiteral("staff_accounts"))};

    // mutable is there because Store's methods are not const and could not be called on a captured
    // copy otherwise.
    m.route("GET", QStringLiteral("/admin/classes"), [store](Call &call) mutable {
        const qint64 school = call.schoolId();
        const QString asked = call.query(QStringLiteral("school_id")).trimmed();
        Json rows = Json::array();
        // Asking for another school is answered with an empty list and not an error. The
        // comparison is between texts, so for school 7 "07" counts as another school.
        if (!asked.isEmpty() && asked != QString::number(school))
            return ok(std::move(rows));
        for (const Json *row : store.sections.records(school))
            rows.push_back(store.present(school, *row));
        return ok(std::move(rows));
    });

    m.route("PUT", QStringLiteral("/admin/classes/{}"), [store](Call &call) mutable {
        requireManager(call);
        const qint64 school = call.schoolId();
        Json *row = store.sections.find(call.idParam(0, QStringLiteral("Class")), school);
        if (!row)
            throw ApiError{404, QStringLiteral("Class not found.")};
        const Json body = call.jsonBody();
        Validator v;
        const QString name = textField(body, "name", QStringLiteral("class name"), v);
        const QString section = json::text(json::find(body, "section")).trimmed();
        const QString room = json::text(json::find(body, "room_no")).trimmed();
        const std::optional<qint64> capacity = json::wholeNumber(json::find(body, "capacity"));
        // A capacity that is not sent passes and is saved as 0 below, while one that is sent must
        // be valid: 40 is kept, -1 and "abc" are refused.
        if (json::find(body, "capacity") && (!capacity || *capacity < 0))
            v.add("capacity", QStringLiteral("The capacity must be a whole number of 0 or more."));
        // The field errors gathered so far are reported here, before the teacher is looked up, so
        // an unknown teacher name is refused only once the other fields are in order.
        v.check();
        const QString teacher = json::text(json::find(body, "teacher_name")).trimmed();
        // This edit writes the full set of editable fields: a section, room or teacher left out of
        // the body is saved as empty, not kept. The name goes into both name and class_name, which
        // other modules read, and the teacher's id and name change together.
        Json changes{{"name", qb::ss(name)},
                     {"class_name", qb::ss(name)},
                     {"section", qb::ss(section)},
                     {"teacher_user_id", store.teacherId(school, teacher)},
                     {"teacher_name", teacher.isEmpty() ? Json() : Json(qb::ss(teacher))},
                     {"room_no", qb::ss(room)},
                     {"capacity", capacity.value_or(0)}};
        store.sections.update(*row, changes);
        return ok(store.present(school, *row), QStringLiteral("Class updated successfully"));
    });

    m.route("DELETE", QStringLiteral("/admin/classes/{}"), [store](Call &call) mutable {
        requireManager(call);
        if (!store.removeSection(call.schoolId(), call.idParam(0, QStringLiteral("Class"))))
            throw ApiError{404, QStringLiteral("Class not found.")};
        return ok(nullptr, QStringLiteral("Class deleted successfully"));
    });

    m.route("DELETE", QStringLiteral("/admin/classes"), [store](Call &call) mutable {
        requireManager(call);
        const Json body = call.jsonBody();
        const Json *ids = json::find(body, "class_ids");
        // The null test has to come first, since the later ones read through the pointer. An empty
        // list is refused as well.
        if (!ids || !ids->is_array() || ids->empty())
            refuseField("class_ids", QStringLiteral("Select at least one class section."));
        int deleted = 0;
        for (const Json &id : *ids) {
            const std::optional<qint64> value = json::wholeNumber(&id);
            if (!value)
                refuseField("class_ids", QStringLiteral("Every class id must be a whole number."));
            // The result adds 1 for a removed section and 0 for an id that was not found. With
            // only section 4 present, [4, 4, 9] gives a deleted_count of 1.
            deleted += store.removeSection(call.schoolId(), *value);
        }
        return ok(Json{{"deleted_count", deleted}}, QStringLiteral("%1 section(s) deleted").arg(deleted));
    });

    m.route("POST", QStringLiteral("/admin/classes/defaults"), [store](Call &call) mutable {
        requireManager(call);
        const Json body = call.jsonBody();
        const Json *groups = json::find(body, "groups");
        if (!groups || !groups->is_array() || groups->empty())
            refuseField("groups", QStringLiteral("Select at least one class group."));
        const qint64 school = call.schoolId();
        Json created = Json::array();
        int skipped = 0;
        for (const Json &group : *groups) {
            const QStringList names = groupLevels(json::text(group));
            if (names.isEmpty())
                refuseField("groups", QStringLiteral("Unknown class group: %1").arg(json::text(group)));
            for (const QString &name : names) {
                // Existing levels are passed over, so the same groups can be sent again. With 1st
                // and 2nd present, "primary" creates three levels and skips two; a second call
                // creates none and skips five.
                if (store.levelNamed(school, name)) {
                    ++skipped;
                    continue;
                }
                created.push_back(store.levels.insert(Json{{"name", qb::ss(name)}}, school));
            }
        }
        // The size is read before created is moved into the answer, because a moved-from array can
        // no longer be counted.
        const qint64 count = qint64(created.size());
        return ok(Json{{"created_count", count}, {"skipped_count", skipped}, {"created", std::move(created)}},
                  QStringLiteral("Default classes created"));
    });

    m.route("GET", QStringLiteral("/admin/class-levels"), [store](Call &call) mutable {
        const qint64 school = call.schoolId();
        Json rows = Json::array();
        for (const Json *level : store.levels.records(school)) {
            // section_count is added to a copy, which keeps this derived number out of the stored
            // level.
            Json row = *level;
            row["section_count"] = store.sectionCount(school, idOf(*level, "id"));
            rows.push_back(std::move(row));
        }
        return ok(std::move(rows));
    });

    m.route("POST", QStringLiteral("/admin/class-levels"), [store](Call &call) mutable {
        requireManager(call);
        Validator v;
        const QString name = textField(call.jsonBody(), "name", QStringLiteral("name"), v, Text::Trimmed, 60);
        v.check();
        // Since levelNamed ignores case, "11TH" is refused where "11th" exists.
        if (store.levelNamed(call.schoolId(), name))
            refuseField("name", QStringLiteral("The class %1 already exists.").arg(name));
        Json &level = store.levels.insert(Json{{"name", qb::ss(name)}}, call.schoolId());
        Json row = level;
        // A level just created cannot have a section yet, so 0 is written without counting. It
        // gives the answer the same shape as a row of the levels list.
        row["section_count"] = 0;
        return ok(std::move(row), QStringLiteral("Class added"), 201);
    });

    m.route("DELETE", QStringLiteral("/admin/class-levels/{}"), [store](Call &call) mutable {
        requireManager(call);
        const qint64 school = call.schoolId();
        const qint64 id = call.idParam(0, QStringLiteral("Class"));
        if (!store.levels.find(id, school))
            throw ApiError{404, QStringLiteral("Class not found.")};
        // Sections point to their level by id, so removing a level still in use would leave them
        // with a class_level_id that leads nowhere.
        if (store.sectionCount(school, id) > 0)
            throw ApiError{422, QStringLiteral("This class has sections. Delete its sections first.")};
        store.levels.remove(id, school);
        return ok(nullptr, QStringLiteral("Class deleted successfully"));
    });

    m.route("POST", QStringLiteral("/admin/sections"), [store](Call &call) mutable {
        requireManager(call);
        const qint64 school = call.schoolId();
        const Json body = call.jsonBody();
        Validator v;
        const QString section = textField(body, "section_name", QStringLiteral("section name"), v, Text::Trimmed, 40);
        const Json *ids = json::find(body, "class_level_ids");
        if (!ids || !ids->is_array() || ids->empty())
            v.add("class_level_ids", QStringLiteral("Select at least one class."));
        // The loop below reads through ids without testing it again. A missing or wrong list has
        // added an error above, so the call ends here before that happens.
        v.check();
        // All levels are looked up before the first section is created. With [1, 99] and no level
        // 99, the call is refused and level 1 gets no section either.
        std::vector<Json *> levels;
        for (const Json &id : *ids) {
            const std::optional<qint64> value = json::wholeNumber(&id);
            // An id that is not a whole number is treated like an unknown one, and both get the
            // same refusal.
            Json *level = value ? store.levels.find(*value, school) : nullptr;
            if (!level)
                refuseField("class_level_ids", QStringLiteral("The class %1 was not found.").arg(json::text(id)));
            levels.push_back(level);
        }
        Json created = Json::array();
        Json skipped = Json::array();
        // The loop inserts into sections only and leaves the levels collection alone, so the
        // pointers gathered above are not disturbed. A level listed twice gets the section once:
        // the second pass finds the new record and skips it.
        for (const Json *level : levels) {
            const qint64 levelId = idOf(*level, "id");
            const QString name = nameOf(*level);
            bool exists = false;
            for (const Json *row : store.sections.records(school)) {
                // A section is a duplicate only under the same level, ignoring case and outer
                // spaces: "a" matches an existing "A" of 11th, but not the "A" of 12th.
                exists = exists || (idOf(*row, "class_level_id") == levelId
                                    && json::text(json::find(*row, "section")).trimmed().compare(section, Qt::CaseInsensitive) == 0);
            }
            // The entry is built before the choice because both answer lists use the same shape.
            // Only a created one gets an id added.
            Json entry{{"class_level_id", levelId}, {"name", qb::ss(name)}, {"section", qb::ss(section)}};
            if (exists) {
                skipped.push_back(std::move(entry));
                continue;
            }
            // The level's name is copied into three fields, so screens can show a section without
            // looking up its level. Room and capacity start empty and 0 until the section is
            // edited.
            const Json &row = store.sections.insert(Json{{"name", qb::ss(name)},
                                                         {"class_name", qb::ss(name)},
                                                         {"section", qb::ss(section)},
                                                         {"class_level_id", levelId},
                                                         {"class_level_name", qb::ss(name)},
                                                         {"room_no", ""},
                                                         {"capacity", 0}},
                                                    school);
            entry["id"] = row["id"];
            created.push_back(std::move(entry));
        }
        return ok(Json{{"created", std::move(created)}, {"skipped", std::move(skipped)}}, QStringLiteral("Sections saved"));
    });
}
