// Parent-teacher meetings: GET, POST, PUT and DELETE of "/ptm". The class chooser of the app
// reads "/meta/classes", which the attendance module serves.
//
// Teachers, admins, receptionists and super admins schedule meetings, for all classes or one
// class (a teacher only for their own classes). A teacher changes and deletes only their own
// meetings; the office roles every meeting. An update keeps the meeting's class. A parent sees
// the meetings of their children's classes and those for all classes, each naming the child;
// a teacher sees their own meetings and those of their classes; every other role sees all.
//
//   ptm_sessions.json  [{"class_id", "all_classes", "subject", "date" and "time" or
//                        "meeting_date" and "meeting_time", "mode", "notes", "status",
//                        "teacher", "teacher_id", "student"}, ...]

#include "collection.h"
#include "module.h"
#include "store.h"

#include <QDate>
#include <QSet>

namespace {

using namespace qb::sample;
using qb::Json;
namespace json = qb::json;

const std::initializer_list<const char *> kManagers = {"teacher", "admin", "receptionist", "super_admin"};

qint64 idOf(const Json &record, const char *key)
{
    return json::wholeNumber(json::find(record, key)).value_or(0);
}

// The classes of the caller: a teacher's own.
QSet<qint64> ownClasses(Call &call, Collection &classes)
{
    return classesTaughtBy(classes, call.schoolId(), call.userId());
}

bool forAllClasses(const Json &record)
{
    return json::flag(json::find(record, "all_classes"));
}

// The children of a parent whom a meeting concerns.
QStringList childrenConcerned(Call &call, const Json &record)
{
    QStringList names;
    const qint64 classId = idOf(record, "class_id");
    for (const Json &student : call.linkedStudents())
        if (forAllClasses(record) || (classId != 0 && idOf(student, "class_id") == classId))
            names << json::text(json::find(student, "name"));
    return names;
}

void requireOwner(Call &call, const Json &stored)
{
    if (call.hasRole({"teacher"}) && idOf(stored, "teacher_id") != call.userId())
        throw ApiError{403, QStringLiteral("You can only change your own PTM sessions.")};
}

void validate(Call &call, Collection &sessions, Collection &classes, Json &record, const Json &sent, Validator &v, bool creating)
{
    record["subject"] = qb::ss(textField(record, "subject", QStringLiteral("subject"), v, Text::Trimmed, 120));
    const QString day = textField(record, "meeting_date", QStringLiteral("meeting date"), v, Text::Trimmed, 10);
    if (!day.isEmpty() && !QDate::fromString(day, Qt::ISODate).isValid())
        v.add("meeting_date", QStringLiteral("The meeting date must be a date (yyyy-MM-dd)."));
    record["meeting_date"] = qb::ss(day);
    record["meeting_time"] = qb::ss(textField(record, "meeting_time", QStringLiteral("meeting time"), v, Text::Trimmed, 20));
    const QString mode = json::text(json::find(record, "mode")).trimmed();
    record["mode"] = qb::ss(mode.isEmpty() ? QStringLiteral("In-Person") : mode.left(40));
    record["notes"] = qb::ss(json::text(json::find(record, "notes")).trimmed().left(2000));
    // The day and time the meeting was first written under give way to the ones sent.
    record.erase("date");
    record.erase("time");

    if (!creating) {
        // The class stays as stored, whatever was sent.
        const Json *stored = sessions.find(call.idParam(0, QStringLiteral("PTM session")), call.schoolId());
        if (stored) {
            requireOwner(call, *stored);
            for (const char *key : {"all_classes", "class_id", "class_name", "section"}) {
                record.erase(key);
                if (const Json *value = json::find(*stored, key))
                    record[key] = *value;
            }
        }
        return;
    }

    if (json::flag(json::find(sent, "all_classes"))) {
        record["all_classes"] = true;
        record.erase("class_id");
        record["class_name"] = "All Classes";
    } else {
        const auto classId = json::wholeNumber(json::find(sent, "class_id"));
        const Json *row = classId ? classes.find(*classId, call.schoolId()) : nullptr;
        if (!row) {
            v.add("class_id", QStringLiteral("Choose a class or all classes."));
        } else {
            if (call.hasRole({"teacher"}) && !ownClasses(call, classes).contains(*classId))
                throw ApiError{403, QStringLiteral("You can only schedule meetings for your own classes.")};
            record["all_classes"] = false;
            record["class_id"] = *classId;
            record["class_name"] = json::text(json::find(*row, "name")).toStdString();
            record["section"] = json::text(json::find(*row, "section")).toStdString();
        }
    }
    record["status"] = "scheduled";
    record["teacher"] = qb::ss(call.account().name);
    record["teacher_id"] = call.userId();
    // A new meeting is for every student of its class (or classes), as the seeded one for all
    // classes names them; the staff's cards show it in the student's place.
    record["student"] = "All students";
}

} // namespace

QB_SAMPLE_MODULE(ptm)
{
    Collection &sessions = m.collection(QStringLiteral("ptm_sessions"));
    Collection &classes = m.collection(QStringLiteral("classes"));

    Resource resource(QStringLiteral("/ptm"), sessions);
    resource.named(QStringLiteral("PTM session"))
        .accepting({QStringLiteral("all_classes"), QStringLiteral("class_id"), QStringLiteral("subject"),
                    QStringLiteral("meeting_date"), QStringLiteral("meeting_time"), QStringLiteral("mode"), QStringLiteral("notes")})
        .managedBy(kManagers)
        .validatedBy([&sessions, &classes](Call &call, Json &record, const Json &sent, Validator &v, bool creating) {
            validate(call, sessions, classes, record, sent, v, creating);
        })
        .visibleWhen([&classes](Call &call, const Json &record) {
            if (call.role() == QLatin1String("parent"))
                return !childrenConcerned(call, record).isEmpty();
            if (call.role() == QLatin1String("teacher"))
                return idOf(record, "teacher_id") == call.userId() || forAllClasses(record)
                       || ownClasses(call, classes).contains(idOf(record, "class_id"));
            return true;
        })
        .presentedAs([](Call &call, const Json &record) {
            Json row = record;
            if (call.role() == QLatin1String("parent"))
                row["student"] = qb::ss(childrenConcerned(call, record).join(QStringLiteral(", ")));
            return row;
        });
    resource.newestFirst = false;
    resource.remove = false;
    m.mount(resource);

    // Delete: the office roles any meeting, a teacher their own.
    m.route("DELETE", QStringLiteral("/ptm/{}"), [&sessions](Call &call) {
        if (!call.hasRole(kManagers))
            throw ApiError{403, QStringLiteral("You are not allowed to delete PTM sessions.")};
        const qint64 id = call.idParam(0, QStringLiteral("PTM session"));
        const Json *stored = sessions.find(id, call.schoolId());
        if (!stored)
            throw ApiError{404, QStringLiteral("PTM session not found.")};
        requireOwner(call, *stored);
        sessions.remove(id, call.schoolId());
        return ok(Json(), QStringLiteral("PTM session deleted successfully"));
    });
}
