// The hostel: its rooms ("/hostel/rooms", each with the number of students living in it), who
// lives in them ("/hostel/allocations", read by the accounts whose workspace shows the room
// setup), the nine registers of the hostel workspace ("/hostel/<slug>") and the workspace's
// figures ("/hostel/dashboard", counted from the rooms, the allocations and the registers).
//
// Each register takes new and changed records only from the roles that work with it, and the
// registers naming students are read only by them, the hostel managers and the accounts whose
// hostel workspace shows the register (a teacher sees the leave and the complaints, the security
// guard the gate and the visitors, the mess manager the meal feedback; other accounts are
// refused). A parent writes only for their own children, their record keeps the register's
// default status and loses the review or resolution note they send, and a parent lists only
// their children's records. Records are deleted only by the hostel managers (admin,
// receptionist, hostel warden, super admin); the rooms are theirs alone to change (a room number
// is refused when the hostel has it already, and a room is deleted only while nobody lives in
// it), and so are the allocations: POST "/hostel/allocations" assigns students of one class to one room
// ({"room_id", "class_id", "class_name", "student_ids", "allocated_on", "notes", "status"}, one
// record per student; a student holding an active allocation is refused with 422; more students
// than beds are the app's to warn about, as its allocation screen does), DELETE
// "/hostel/allocations/<id>". The workspace's beds are the rooms' capacities (a room without a
// limit, or with more students than beds, has as many as live in it), so its occupied and
// available beds add up to them.
//
//   hostel_rooms.json         [{"hostel_name", "room_number", "floor", "capacity", "warden_name",
//                               "status", "notes"}]   (a capacity below 1: no limit)
//   hostel_allocations.json   [{"room_id", "hostel_name", "room_number", "student_id", "student_name",
//                               "class_id", "class_name", "allocated_on", "status", "notes"}]
//   hostel_<register>.json    the register's records, keyed as its form fields
//   hostel_attendance.json    marks of the daily roll call (absent today counts "A" of today)

#include "clock.h"
#include "collection.h"
#include "module.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <memory>

namespace {

using namespace qb::sample;
using qb::Json;
namespace json = qb::json;

const QStringList kManagers = {QStringLiteral("admin"), QStringLiteral("receptionist"), QStringLiteral("hostel_warden"),
                               QStringLiteral("super_admin")};

struct Register
{
    const char *slug;
    const char *collection;
    const char *noun;
    QStringList writers;
    // Who else reads it besides its writers and the hostel managers: the accounts whose hostel
    // workspace shows the register (empty: every account, for the registers naming no student).
    QStringList readers;
    // Keys a record must carry (texts; the student and room pickers send ids as text).
    QList<const char *> required;
    // A parent's record: the status it starts with (none: the register has no status).
    const char *parentStatus = nullptr;
    bool studentRegister = true; // records name a student (a parent sees only their own)
};

QStringList roles(std::initializer_list<const char *> words)
{
    QStringList list;
    for (const char *word : words)
        list << QString::fromLatin1(word);
    return list;
}

// The accounts whose hostel workspace shows the room setup, the roll call, the leave, the
// complaints, the maintenance and the menu (besides the hostel managers).
const QStringList kCampus = roles({"teacher", "driver", "receptionist", "office_executive", "librarian", "library_staff"});

const QList<Register> &registers()
{
    static const QList<Register> all = {
        {"leave-requests", "hostel_leave_requests", "Leave request", roles({"parent", "admin", "hostel_warden", "super_admin"}),
         kCampus, {"student_id", "from_date", "to_date", "reason"}, "P"},
        {"gate-events", "hostel_gate_events", "Gate event", roles({"admin", "hostel_warden", "security_guard", "super_admin"}),
         roles({"parent"}), {"student_id", "event_type"}},
        {"visitors", "hostel_visitors", "Visitor", roles({"admin", "hostel_warden", "security_guard", "super_admin"}),
         roles({"parent"}), {"visitor_name"}},
        {"complaints", "hostel_complaints", "Complaint", roles({"parent", "admin", "hostel_warden", "super_admin"}), kCampus,
         {"student_id", "title"}, "O"},
        {"maintenance", "hostel_maintenance", "Maintenance request",
         roles({"parent", "admin", "hostel_warden", "super_admin", "hostel_staff"}), kCampus, {"title"}, "O"},
        {"mess-menu", "hostel_mess_menu", "Menu", roles({"admin", "hostel_warden", "super_admin", "mess_manager"}), {},
         {"service_date", "meal_type", "menu_items"}, nullptr, false},
        {"mess-feedback", "hostel_mess_feedback", "Feedback", roles({"parent", "admin", "hostel_warden", "super_admin"}),
         roles({"mess_manager"}), {"student_id"}},
        {"inspections", "hostel_inspections", "Inspection", roles({"admin", "hostel_warden", "super_admin"}), {},
         {"room_id", "inspection_date", "status"}, nullptr, false},
        {"incidents", "hostel_incidents", "Incident", roles({"admin", "hostel_warden", "super_admin"}), roles({"parent"}),
         {"student_id", "title"}},
    };
    return all;
}

bool isParent(const Call &call)
{
    return call.role() == QLatin1String("parent");
}

std::optional<qint64> idIn(const Json &record, std::string_view key)
{
    return json::wholeNumber(json::find(record, key));
}

// The capacity of a room; below 1 (or not a number) the room has no limit.
qint64 capacityOf(const Json &room)
{
    const Json *value = json::find(room, "capacity");
    if (value && value->is_number())
        return static_cast<qint64>(value->get<double>());
    return json::wholeNumber(value).value_or(0);
}

struct Hostel
{
    Collection &rooms;
    Collection &allocations;
    Collection &students;
    Collection &attendance;

    qint64 occupants(const Json &room, qint64 school)
    {
        const QString id = json::text(json::find(room, "id"));
        qint64 n = 0;
        for (const Json *allocation : allocations.records(school))
            n += json::text(json::find(*allocation, "room_id")) == id
                 && json::text(json::find(*allocation, "status")) != QLatin1String("vacated");
        return n;
    }

    Json presentRoom(Call &call, const Json &room)
    {
        Json shown = room;
        shown["occupied_count"] = occupants(room, call.schoolId());
        return shown;
    }

    // Names the student and the room of a record, as the lists show them.
    void complete(Call &call, Json &record)
    {
        if (const auto student = idIn(record, "student_id")) {
            record["student_id"] = *student;
            if (const Json *row = students.find(*student, call.schoolId()))
                record["student_name"] = (*row)["name"];
            for (const Json *allocation : allocations.records(call.schoolId()))
                if (idIn(*allocation, "student_id") == student && json::isNone(json::find(record, "room_id")))
                    record["room_number"] = (*allocation)["room_number"];
        }
        if (const auto room = idIn(record, "room_id"))
            if (const Json *row = rooms.find(*room, call.schoolId()))
                record["room_number"] = (*row)["room_number"];
    }
};

// Checks and completes a register's record.
// Records "required" for a key whose text form is blank (ids and numbers count by their text).
void require(const Json &record, const char *key, Validator &v)
{
    textField(Json{{key, qb::ss(json::text(json::find(record, key)))}}, key,
              QString::fromLatin1(key).replace(QLatin1Char('_'), QLatin1Char(' ')), v);
}

Resource::Validate validatorFor(const Register &reg, Collection &collection, std::shared_ptr<Hostel> hostel)
{
    return [reg, &collection, hostel](Call &call, Json &record, const Json &, Validator &v, bool creating) {
        for (const char *key : reg.required)
            require(record, key, v);
        if (isParent(call)) {
            const auto student = idIn(record, "student_id");
            if (!student || !call.linkedStudentIds().contains(*student))
                v.add("student_id", QStringLiteral("Choose one of your own children."));
            // What the hostel decides stays the hostel's: the status and the notes of a review.
            const Json *stored = creating ? nullptr : collection.find(idIn(record, "id").value_or(0), call.schoolId());
            for (const char *key : {"status", "review_note", "resolution_note"}) {
                const Json *kept = stored ? json::find(*stored, key) : nullptr;
                if (kept)
                    record[key] = *kept;
                else
                    record.erase(key);
            }
            if (creating && reg.parentStatus)
                record["status"] = reg.parentStatus;
        }
        if (creating && QLatin1String(reg.slug) == QLatin1String("gate-events"))
            record["event_at"] = qb::ss(Clock::now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
        hostel->complete(call, record);
    };
}

bool today(const Json &record, std::string_view key)
{
    return json::text(json::find(record, key)).startsWith(Clock::today().toString(Qt::ISODate));
}

// Records of a register whose status is one of words.
qint64 countWithStatus(Collection &collection, qint64 school, const QStringList &words)
{
    qint64 n = 0;
    for (const Json *record : collection.records(school))
        n += words.contains(json::text(json::find(*record, "status")).trimmed().toUpper());
    return n;
}

} // namespace

QB_SAMPLE_MODULE(hostel)
{
    auto hostel = std::make_shared<Hostel>(Hostel{
        m.collection(QStringLiteral("hostel_rooms")), m.collection(QStringLiteral("hostel_allocations")),
        m.collection(QStringLiteral("class_students")), m.collection(QStringLiteral("hostel_attendance"))});

    Resource rooms(QStringLiteral("/hostel/rooms"), hostel->rooms);
    rooms.named(QStringLiteral("Room"))
        .validatedBy([hostel](Call &call, Json &record, const Json &, Validator &v, bool) {
            require(record, "room_number", v);
            // A room number is taken once in a hostel (names and numbers compared trimmed).
            const QString name = json::text(json::find(record, "hostel_name")).trimmed();
            const QString number = json::text(json::find(record, "room_number")).trimmed();
            const QString id = json::text(json::find(record, "id"));
            for (const Json *room : hostel->rooms.records(call.schoolId())) {
                if (json::text(json::find(*room, "id")) != id && json::text(json::find(*room, "hostel_name")).trimmed() == name
                    && json::text(json::find(*room, "room_number")).trimmed() == number && !number.isEmpty()) {
                    v.add("room_number", QStringLiteral("Room %1 already exists in %2.").arg(number, name.isEmpty() ? QStringLiteral("this hostel") : name));
                    break;
                }
            }
        })
        .presentedAs([hostel](Call &call, const Json &room) { return hostel->presentRoom(call, room); })
        // A room is deleted only once nobody lives in it: its allocations would point at nothing.
        .removableWhen([hostel](Call &call, const Json &room) {
            const qint64 living = hostel->occupants(room, call.schoolId());
            if (living > 0)
                throw ApiError{422, QStringLiteral("Room %1 still has %2 %3. Move them to another room before deleting it.")
                                        .arg(json::text(json::find(room, "room_number")).trimmed())
                                        .arg(living)
                                        .arg(living == 1 ? QStringLiteral("student") : QStringLiteral("students"))};
        });
    rooms.managers = kManagers;
    rooms.newestFirst = false;
    m.mount(rooms);

    // Who lives where: read by the accounts whose workspace shows the room setup; a parent sees
    // only their own children's allocations.
    Resource allocations(QStringLiteral("/hostel/allocations"), hostel->allocations);
    allocations.named(QStringLiteral("Allocation"));
    allocations.readers = kCampus + roles({"parent"});
    allocations.create = allocations.update = false; // created many at once below
    allocations.managers = kManagers;
    allocations.newestFirst = false;
    allocations.visibleWhen([](Call &call, const Json &record) {
        if (!isParent(call))
            return true;
        const auto student = idIn(record, "student_id");
        return student && call.linkedStudentIds().contains(*student);
    });
    m.mount(allocations);

    // Assigning students of one class to one room: one allocation per student, all checked before
    // any is kept; a student who already lives in a room is refused.
    m.route("POST", QStringLiteral("/hostel/allocations"), [hostel](Call &call) {
        if (!kManagers.contains(call.role()))
            throw ApiError{403, QStringLiteral("This action is unauthorized.")};
        const qint64 school = call.schoolId();
        const Json body = call.jsonBody();
        const Json *room = hostel->rooms.find(idIn(body, "room_id").value_or(0), school);
        if (!room)
            throw ApiError{422, QStringLiteral("Choose a hostel room.")};
        const Json *ids = json::find(body, "student_ids");
        if (!ids || !ids->is_array() || ids->empty())
            throw ApiError{422, QStringLiteral("Choose at least one student.")};
        std::vector<const Json *> students;
        for (const Json &id : *ids) {
            const Json *student = hostel->students.find(json::wholeNumber(&id).value_or(0), school);
            if (!student)
                throw ApiError{422, QStringLiteral("Student %1 was not found.").arg(json::text(&id))};
            const auto studentId = idIn(*student, "id");
            for (const Json *held : hostel->allocations.records(school))
                if (idIn(*held, "student_id") == studentId && json::text(json::find(*held, "status")) == QLatin1String("active"))
                    throw ApiError{422, QStringLiteral("%1 already has a hostel room (%2, Room %3).")
                                            .arg(json::text(json::find(*student, "name")), json::text(json::find(*held, "hostel_name")),
                                                 json::text(json::find(*held, "room_number")))};
            if (std::find(students.begin(), students.end(), student) == students.end())
                students.push_back(student);
        }
        const QString allocatedOn = json::text(json::find(body, "allocated_on")).trimmed();
        Json created = Json::array();
        for (const Json *student : students) {
            Json record{{"room_id", (*room)["id"]},
                        {"hostel_name", room->value("hostel_name", Json(""))},
                        {"room_number", room->value("room_number", Json(""))},
                        {"student_id", (*student)["id"]},
                        {"student_name", student->value("name", Json(""))},
                        {"class_id", idIn(body, "class_id").value_or(0)},
                        {"class_name", qb::ss(json::text(json::find(body, "class_name")).trimmed())},
                        {"allocated_on", qb::ss(allocatedOn.isEmpty() ? Clock::today().toString(Qt::ISODate) : allocatedOn)},
                        {"status", qb::ss(json::text(json::find(body, "status")).trimmed().isEmpty()
                                              ? QStringLiteral("active")
                                              : json::text(json::find(body, "status")).trimmed())},
                        {"notes", qb::ss(json::text(json::find(body, "notes")).trimmed())}};
            created.push_back(hostel->allocations.insert(record, school));
        }
        return ok(created, QStringLiteral("%1 students assigned").arg(created.size()), 201);
    });

    QList<Collection *> collections;
    for (const Register &reg : registers()) {
        Collection &collection = m.collection(QString::fromLatin1(reg.collection));
        collections << &collection;
        Resource resource(QStringLiteral("/hostel/") + QString::fromLatin1(reg.slug), collection);
        resource.named(QString::fromLatin1(reg.noun)).validatedBy(validatorFor(reg, collection, hostel));
        // When a visit or an incident happened: when it was recorded, unless the form says.
        if (QLatin1String(reg.slug) == QLatin1String("visitors"))
            resource.stampedOnCreate({QStringLiteral("event_at")});
        else if (QLatin1String(reg.slug) == QLatin1String("incidents"))
            resource.datedOnCreate({QStringLiteral("occurred_at")}); // the form's "Occurred On" is a day
        resource.managers = reg.writers;
        resource.removers = kManagers;
        resource.readers = reg.readers;
        const bool studentRegister = reg.studentRegister;
        resource.visibleWhen([studentRegister](Call &call, const Json &record) {
            if (!isParent(call) || !studentRegister)
                return true;
            const auto student = idIn(record, "student_id");
            return student && call.linkedStudentIds().contains(*student);
        });
        m.mount(resource);
    }

    Collection &leaves = *collections.at(0);
    Collection &gate = *collections.at(1);
    Collection &complaints = *collections.at(3);
    Collection &maintenance = *collections.at(4);
    m.route("GET", QStringLiteral("/hostel/dashboard"), [hostel, &leaves, &gate, &complaints, &maintenance](Call &call) {
        const qint64 school = call.schoolId();
        qint64 beds = 0;
        qint64 occupied = 0;
        qint64 available = 0;
        for (const Json *room : hostel->rooms.records(school)) {
            const qint64 in = hostel->occupants(*room, school);
            occupied += in;
            // A room without a limit has as many beds as students in it.
            const qint64 roomBeds = std::max(capacityOf(*room), in);
            beds += roomBeds;
            available += roomBeds - in;
        }
        qint64 active = 0;
        for (const Json *allocation : hostel->allocations.records(school))
            active += json::text(json::find(*allocation, "status")) == QLatin1String("active");
        qint64 gateToday = 0;
        for (const Json *event : gate.records(school))
            gateToday += today(*event, "event_at");
        qint64 absent = 0;
        for (const Json *mark : hostel->attendance.records(school))
            absent += today(*mark, "attendance_date") && json::text(json::find(*mark, "status")).toUpper() == QLatin1String("A");
        return ok(Json{{"active_allocations", active},
                       {"beds", beds},
                       {"occupied_beds", occupied},
                       {"available_beds", available},
                       {"pending_leaves", countWithStatus(leaves, school, {QStringLiteral("P")})},
                       {"open_complaints", countWithStatus(complaints, school, {QStringLiteral("O"), QStringLiteral("W")})},
                       {"open_maintenance", countWithStatus(maintenance, school,
                                                            {QStringLiteral("O"), QStringLiteral("A"), QStringLiteral("W")})},
                       {"gate_events_today", gateToday},
                       {"today_absent", absent}});
    });
}
