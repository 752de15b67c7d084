// The school's subjects, each taught in one or more class sections:
//
//   GET    /subjects                 [subjects] in id order; ?class_id= those taught in that class
//   GET    /subjects/{id}            one subject
//   POST   /subjects                 {"name", "code", "description", "class_ids": [ids]} (or one "class_id");
//                                    without either, a subject of no class yet
//   PUT    /subjects/{id}            the same keys; those sent replace the stored ones
//   DELETE /subjects/{id}            removes the subject
//
// A class has one subject of a name (any letter case): a second is refused with 422.
// Each answered subject carries "class_name", the names of its classes joined by ", ". Teachers,
// administrators and the office roles add, change and delete subjects; every role reads them.
//
//   subjects.json   [{"name", "code", "description", "class_ids", "class_id"}, ...]

#include "collection.h"
#include "module.h"

namespace {

using namespace qb::sample;
using qb::Json;
namespace json = qb::json;

const std::initializer_list<const char *> kManagers = {"admin", "super_admin", "receptionist", "office_executive", "teacher"};

// The class ids of a subject: its list "class_ids", then its single "class_id", each once.
std::vector<qint64> classIdsOf(const Json &record)
{
    std::vector<qint64> ids;
    const auto add = [&ids](const Json *value) {
        const auto id = json::wholeNumber(value);
        if (id && std::find(ids.begin(), ids.end(), *id) == ids.end())
            ids.push_back(*id);
    };
    if (const Json *list = json::find(record, "class_ids"); list && list->is_array())
        for (const Json &value : *list)
            add(&value);
    add(json::find(record, "class_id"));
    return ids;
}

QString classLabel(const Json &klass)
{
    const QString name = json::textOf(klass, {"name", "class_name"}).trimmed();
    const QString section = json::textOf(klass, {"section"}).trimmed();
    if (section.isEmpty())
        return name;
    return name.isEmpty() ? section : name + QStringLiteral(" - ") + section;
}

void validateSubject(Call &call, Collection &subjects, Collection &classes, Json &record, const Json &sent, Validator &v)
{
    record["name"] = qb::ss(textField(record, "name", QStringLiteral("name"), v, Text::Trimmed, 100));
    for (const char *key : {"code", "description"}) {
        const Json *value = json::find(record, key);
        record[key] = json::isNone(value) ? Json("") : Json(qb::ss(json::text(value).trimmed()));
    }
    // A body that names classes replaces the stored ones; "class_ids" first, then "class_id".
    const Json *list = json::find(sent, "class_ids");
    const Json *single = json::find(sent, "class_id");
    if (!json::isNone(list) || !json::isNone(single)) {
        std::vector<qint64> ids;
        const auto add = [&](const Json *value) {
            const auto id = json::wholeNumber(value);
            if (!id || !classes.find(*id, call.schoolId())) {
                v.add("class_ids", QStringLiteral("The selected classes are invalid."));
                return;
            }
            if (std::find(ids.begin(), ids.end(), *id) == ids.end())
                ids.push_back(*id);
        };
        if (!json::isNone(list)) {
            if (!list->is_array())
                v.add("class_ids", QStringLiteral("The class ids must be a list."));
            else
                for (const Json &value : *list)
                    add(&value);
        }
        if (!json::isNone(single))
            add(single);
        record["class_ids"] = Json(ids);
        record["class_id"] = ids.empty() ? Json(nullptr) : Json(ids.front());
        if (ids.empty() && !v.has("class_ids"))
            v.add("class_ids", QStringLiteral("Select at least one class."));
    }
    // A body that names no class at all (the timetable's "Add New Subject" sends only the name)
    // makes a subject of no class yet.

    // A class teaches a subject once: no other subject of the same name (any letter case) in
    // one of its classes.
    const QString name = json::text(json::find(record, "name"));
    const std::vector<qint64> mine = classIdsOf(record);
    const qint64 self = json::wholeNumber(json::find(record, "id")).value_or(0);
    for (const Json *other : subjects.records(call.schoolId())) {
        if (name.isEmpty() || json::wholeNumber(json::find(*other, "id")).value_or(0) == self
            || json::text(json::find(*other, "name")).trimmed().compare(name, Qt::CaseInsensitive) != 0)
            continue;
        for (qint64 id : classIdsOf(*other)) {
            if (std::find(mine.begin(), mine.end(), id) == mine.end())
                continue;
            const Json *klass = classes.find(id, call.schoolId());
            v.add("name", QStringLiteral("%1 is already a subject of %2.")
                             .arg(json::text(json::find(*other, "name")).trimmed(), klass ? classLabel(*klass) : QStringLiteral("this class")));
            return;
        }
    }
}

} // namespace

QB_SAMPLE_MODULE(subjects)
{
    Collection &subjects = m.collection(QStringLiteral("subjects"));
    Collection &classes = m.collection(QStringLiteral("classes"));

    const auto present = [&classes](Call &call, const Json &record) {
        Json shown = record;
        QStringList names;
        for (qint64 id : classIdsOf(record))
            if (const Json *klass = classes.find(id, call.schoolId()))
                names << classLabel(*klass);
        shown["class_ids"] = Json(classIdsOf(record));
        shown["class_name"] = qb::ss(names.join(QStringLiteral(", ")));
        return shown;
    };

    m.route("GET", QStringLiteral("/subjects"), [&subjects, present](Call &call) {
        const QString filter = call.query(QStringLiteral("class_id")).trimmed();
        bool numeric = false;
        const qint64 classId = filter.toLongLong(&numeric);
        if (!filter.isEmpty() && !numeric)
            throw ApiError{422, QStringLiteral("The class id must be a whole number.")};
        Json rows = Json::array();
        for (const Json *row : subjects.records(call.schoolId())) {
            const std::vector<qint64> ids = classIdsOf(*row);
            if (filter.isEmpty() || std::find(ids.begin(), ids.end(), classId) != ids.end())
                rows.push_back(present(call, *row));
        }
        return ok(std::move(rows));
    });

    Resource resource(QStringLiteral("/subjects"), subjects);
    resource.named(QStringLiteral("Subject"))
        .accepting({QStringLiteral("name"), QStringLiteral("code"), QStringLiteral("description"), QStringLiteral("class_ids"),
                    QStringLiteral("class_id")})
        .managedBy(kManagers)
        .validatedBy([&subjects, &classes](Call &call, Json &record, const Json &sent, Validator &v, bool) {
            validateSubject(call, subjects, classes, record, sent, v);
        })
        .presentedAs(present);
    resource.list = false;
    resource.newestFirst = false;
    m.mount(resource);
}
