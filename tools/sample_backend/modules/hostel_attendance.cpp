// Hostel attendance: the roll call of one room on one day ("/hostel/attendance"). GET with
// "room_id" and "date" lists every student allocated to the room with their mark of that day:
// "status" ("none" when unmarked), "is_marked" and "can_edit". A mark stays open for a change
// for five hours after it was made, and only on its own day. The roll is read by the hostel
// managers and the accounts whose hostel workspace shows it (a parent only the rows of their own
// children; the security guard, the accountant, the mess manager and the maintenance staff are
// refused). POST takes the day's marks from the hostel managers (admin, receptionist, hostel
// warden, super admin), for today only.
//
//   hostel_attendance.json  [{"room_id", "student_id", "attendance_date", "status", "marked_at"}]
//   (rooms and allocations: the hostel module's hostel_rooms.json and hostel_allocations.json)

#include "clock.h"
#include "collection.h"
#include "module.h"

#include <QDate>
#include <QDateTime>

namespace {

using namespace qb::sample;
using qb::Json;
namespace json = qb::json;

constexpr qint64 kEditWindowSecs = 5 * 3600;

const QStringList kStatuses = {QStringLiteral("P"), QStringLiteral("A"), QStringLiteral("L")};

qint64 idOf(const Json &record, const char *key)
{
    return json::wholeNumber(json::find(record, key)).value_or(0);
}

bool isManager(const Call &call)
{
    return call.hasRole({"admin", "receptionist", "hostel_warden", "super_admin"});
}

QString today()
{
    return Clock::today().toString(Qt::ISODate);
}

// The day of a request: "yyyy-MM-dd", today when none is given.
QString dayOf(const QString &text)
{
    const QString day = text.trimmed().left(10);
    if (day.isEmpty())
        return today();
    if (!QDate::fromString(day, Qt::ISODate).isValid())
        throw ApiError{422, QStringLiteral("The date must be a date (yyyy-MM-dd).")};
    return day;
}

struct Roll
{
    Collection &rooms;
    Collection &allocations;
    Collection &marks;

    qint64 roomOf(Call &call, const QString &text)
    {
        const auto id = pathId(text.trimmed());
        if (!id)
            throw ApiError{422, QStringLiteral("Choose a room.")};
        if (!rooms.find(*id, call.schoolId()))
            throw ApiError{404, QStringLiteral("Room not found.")};
        return *id;
    }

    // The students living in the room, in allocation order.
    std::vector<const Json *> residents(Call &call, qint64 room)
    {
        std::vector<const Json *> rows;
        for (const Json *allocation : allocations.records(call.schoolId()))
            if (idOf(*allocation, "room_id") == room && json::text(json::find(*allocation, "status")) != QLatin1String("vacated"))
                rows.push_back(allocation);
        return rows;
    }

    Json *markOf(Call &call, qint64 room, qint64 student, const QString &day)
    {
        for (Json *mark : marks.records(call.schoolId()))
            if (idOf(*mark, "room_id") == room && idOf(*mark, "student_id") == student
                && json::text(json::find(*mark, "attendance_date")) == day)
                return mark;
        return nullptr;
    }

    static bool editable(const Json &mark)
    {
        const QDateTime made = QDateTime::fromString(json::text(json::find(mark, "marked_at")), Qt::ISODate);
        return json::text(json::find(mark, "attendance_date")) == today() && made.isValid()
               && made.secsTo(Clock::now()) < kEditWindowSecs;
    }
};

} // namespace

QB_SAMPLE_MODULE(hostel_attendance)
{
    auto roll = std::make_shared<Roll>(Roll{m.collection(QStringLiteral("hostel_rooms")),
                                            m.collection(QStringLiteral("hostel_allocations")),
                                            m.collection(QStringLiteral("hostel_attendance"))});

    m.route("GET", QStringLiteral("/hostel/attendance"), [roll](Call &call) {
        call.requireRole({"admin", "receptionist", "hostel_warden", "super_admin", "parent", "teacher", "driver",
                          "office_executive", "librarian", "library_staff"});
        const qint64 room = roll->roomOf(call, call.query(QStringLiteral("room_id")));
        const QString day = dayOf(call.query(QStringLiteral("date")));
        Json rows = Json::array();
        const bool parent = call.hasRole({"parent"});
        const QList<qint64> children = parent ? call.linkedStudentIds() : QList<qint64>();
        for (const Json *resident : roll->residents(call, room)) {
            const qint64 student = idOf(*resident, "student_id");
            if (parent && !children.contains(student))
                continue;
            const Json *mark = roll->markOf(call, room, student, day);
            rows.push_back(Json{{"student_id", student},
                                {"student_name", (*resident)["student_name"]},
                                {"room_id", room},
                                {"attendance_date", qb::ss(day)},
                                {"status", mark ? (*mark)["status"] : Json("none")},
                                {"is_marked", mark != nullptr},
                                {"can_edit", mark && isManager(call) && Roll::editable(*mark)}});
        }
        return ok(std::move(rows));
    });

    m.route("POST", QStringLiteral("/hostel/attendance"), [roll](Call &call) {
        if (!isManager(call))
            throw ApiError{403, QStringLiteral("Only the hostel managers can take hostel attendance.")};
        const Json body = call.jsonBody();
        const qint64 room = roll->roomOf(call, json::text(json::find(body, "room_id")));
        const QString day = dayOf(json::text(json::firstOf(body, {"attendance_date", "date"})));
        if (day != today())
            throw ApiError{422, QStringLiteral("Attendance can be marked only for today.")};
        const Json *records = json::find(body, "records");
        if (!records || !records->is_array() || records->empty())
            throw ApiError{422, QStringLiteral("Select attendance status for at least one student.")};
        QHash<qint64, QString> residents;
        for (const Json *resident : roll->residents(call, room))
            residents.insert(idOf(*resident, "student_id"), json::text(json::find(*resident, "student_name")));
        // Everything is checked before anything is stored.
        std::vector<std::pair<qint64, QString>> wanted;
        for (const Json &record : *records) {
            const qint64 student = idOf(record, "student_id");
            const QString status = json::text(json::find(record, "status")).trimmed().toUpper();
            if (!residents.contains(student))
                throw ApiError{422, QStringLiteral("A student of the list does not live in this room.")};
            if (!kStatuses.contains(status))
                throw ApiError{422, QStringLiteral("The status must be P, A or L.")};
            if (const Json *mark = roll->markOf(call, room, student, day); mark && !Roll::editable(*mark))
                throw ApiError{422, QStringLiteral("The time to change %1's attendance is over.").arg(residents.value(student))};
            wanted.emplace_back(student, status);
        }
        for (const auto &[student, status] : wanted) {
            if (Json *mark = roll->markOf(call, room, student, day)) {
                roll->marks.update(*mark, Json{{"status", qb::ss(status)}});
            } else {
                roll->marks.insert(Json{{"room_id", room},
                                        {"student_id", student},
                                        {"attendance_date", qb::ss(day)},
                                        {"status", qb::ss(status)},
                                        {"marked_at", qb::ss(Clock::now().toString(Qt::ISODate))}},
                                   call.schoolId());
            }
        }
        return ok(Json(), QStringLiteral("Hostel attendance saved"));
    });
}
