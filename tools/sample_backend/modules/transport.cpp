// The school's vans, a demo van that drives its route while the sample runs, the arrival
// questions it puts to parents and the rejections that become alerts for staff.
//
//   GET  /admin/vans                  [vans] with their students, trip logs of the last two days,
//                                      last routes and the demo van's live position (staff)
//   POST /admin/van/create            {plate_number, route_name, is_active} (managing roles)
//   PUT  /admin/van/{id}              the same fields (managing roles)
//   DELETE /admin/van/{id}            the van and its student assignments (managing roles)
//   POST /admin/van/assign-students   {van_id, student_ids, stop_name?} (managing roles and
//                                      teachers); a student rides one van; student_count follows
//   GET  /van/alerts                  [rejection alerts] for the admin, the reception and the teachers
//   POST /van/arrival/resend          {confirmation_id}: asks the parent again, three times at most
//   GET  /van/live/{studentId}        {"van", "location", "home_latitude", "home_longitude",
//                                      "arrival_confirmation"} for the student's parent (and staff)
//   POST /parent/location/save        {student_id, latitude, longitude, label "Home" or "Live"}
//   POST /van/arrival/respond         {confirmation_id, status "approved" or "rejected"}
//
// The vans are the collection "vans" (data/vans.json). The demo van PB 65 AX 1024 (id 1) leaves the school every lap, drives past the homes of Aarav and
// Ananya Sharma (the demo parent's children) and back; at Aarav's home it asks his parent
// whether he reached home. A lap takes four minutes. The van PB 65 BK 3307 (id 5) drives its own
// loop south-east of the school; the vans 6 to 12 stand at the school after their last trips.

#include "clock.h"
#include "module.h"
#include "collection.h"
#include "store.h"

#include <QDateTime>
#include <QHash>

#include <cmath>
#include <memory>

namespace qb::sample {
namespace {

constexpr double kSecondsPerPoint = 6;
constexpr qint64 kDemoVan = 1;
constexpr qint64 kSecondLiveVan = 5;

struct Point
{
    double lat;
    double lng;
};

// A loop through the sectors north-west of the school and back.
const Point kRoute[] = {
    {30.7333, 76.7794}, {30.7346, 76.7772}, {30.7359, 76.7751}, {30.7371, 76.7731}, {30.7383, 76.7743},
    {30.7395, 76.7755}, {30.7407, 76.7736}, {30.7419, 76.7716}, {30.7431, 76.7696}, {30.7443, 76.7708},
    {30.7455, 76.7720}, {30.7443, 76.7740}, {30.7431, 76.7760}, {30.7419, 76.7780}, {30.7407, 76.7800},
    {30.7395, 76.7820}, {30.7383, 76.7808}, {30.7371, 76.7796}, {30.7359, 76.7806}, {30.7346, 76.7800},
};
constexpr int kRoutePoints = int(std::size(kRoute));

// The second live van's loop, south-east of the school; its riders' homes stand by the stops
// 4, 8 and 12.
const Point kSecondRoute[] = {
    {30.7333, 76.7794}, {30.7318, 76.7815}, {30.7302, 76.7837}, {30.7287, 76.7858}, {30.7272, 76.7880},
    {30.7258, 76.7866}, {30.7243, 76.7851}, {30.7229, 76.7873}, {30.7215, 76.7895}, {30.7230, 76.7917},
    {30.7246, 76.7938}, {30.7262, 76.7916}, {30.7278, 76.7894}, {30.7294, 76.7872}, {30.7310, 76.7850},
    {30.7322, 76.7822},
};
constexpr int kSecondRoutePoints = int(std::size(kSecondRoute));
const int kSecondStops[] = {4, 8, 12};

struct Home
{
    qint64 studentId;
    const char *name;
    const char *className;
    int stop; // the route point by the home
};
const Home kHomes[] = {{1001, "Aarav Sharma", "Class 5 - A", 10}, {1002, "Ananya Sharma", "Class 2 - B", 15}};

const Home *homeById(qint64 studentId)
{
    for (const Home &home : kHomes)
        if (home.studentId == studentId)
            return &home;
    return nullptr;
}

struct Confirmation
{
    qint64 id;
    qint64 studentId;
    QString status; // "pending", "approved", "rejected"
    QString respondedAt;
    int resends = 0;
};

struct Transport
{
    Collection *vans = nullptr;
    Collection *students = nullptr;
    QDateTime started; // when the demo van set off, by the backend's clock

    double elapsedSeconds() const { return double(started.msecsTo(Clock::now())) / 1000.0; }
    QHash<qint64, Point> savedHomes;        // student id -> the parent's marked home
    QHash<qint64, Confirmation> questions;   // student id -> the latest arrival question
    qint64 nextConfirmation = 7101;
    qint64 lastLap = -1;

    // Where the demo van is now, between two route points, and its lap and point index.
    Point position(qint64 &lap, int &index) const
    {
        const double at = elapsedSeconds() / kSecondsPerPoint;
        lap = qint64(at) / kRoutePoints;
        index = int(qint64(at) % kRoutePoints);
        const double t = at - std::floor(at);
        const Point &a = kRoute[index];
        const Point &b = kRoute[(index + 1) % kRoutePoints];
        return {a.lat + (b.lat - a.lat) * t, a.lng + (b.lng - a.lng) * t};
    }

    // Asks Aarav's parent once a lap, when the van passes his home.
    void advance()
    {
        qint64 lap = 0;
        int index = 0;
        position(lap, index);
        const Home &home = kHomes[0];
        if (index >= home.stop && lap != lastLap) {
            lastLap = lap;
            Confirmation &q = questions[home.studentId];
            if (q.status != QLatin1String("pending") || q.id == 0)
                q = Confirmation{nextConfirmation++, home.studentId, QStringLiteral("pending"), {}, 0};
        }
    }

    Point homeOf(const Home &home) const
    {
        const auto saved = savedHomes.constFind(home.studentId);
        if (saved != savedHomes.constEnd())
            return *saved;
        // Beside the route, a few metres off the stop.
        return {kRoute[home.stop].lat + 0.0003, kRoute[home.stop].lng + 0.0004};
    }

    // The demo van's live parts on its record: where it is, its route so far and who is home.
    void addLiveParts(Json &van) const
    {
        qint64 lap = 0;
        int index = 0;
        const Point at = position(lap, index);
        for (Json &student : van["students"]) {
            const qint64 id = student.value("id", qint64(0));
            const Home *home = homeById(id);
            if (!home)
                continue;
            const Point h = homeOf(*home);
            const auto q = questions.constFind(id);
            student["is_dropped"] = q != questions.constEnd() && q->status == QLatin1String("approved");
            student["arrival_status"] = q == questions.constEnd() ? Json() : Json(ss(q->status));
            student["home_latitude"] = h.lat;
            student["home_longitude"] = h.lng;
        }
        Json route = Json::array();
        for (int i = 0; i <= index; ++i)
            route.push_back(Json{{"lat", kRoute[i].lat}, {"lng", kRoute[i].lng}});
        route.push_back(Json{{"lat", at.lat}, {"lng", at.lng}});
        van["is_trip_active"] = true;
        van["location"] = Json{{"latitude", at.lat}, {"longitude", at.lng}, {"speed", speedAt(16, 32, 3)}};
        van["route_coordinates"] = route;
    }

    // Between low and high km/h, changing as the van goes.
    double speedAt(double low, double high, double period) const
    {
        const double at = elapsedSeconds() / kSecondsPerPoint;
        return std::round(((low + high) / 2 + (high - low) / 2 * std::cos(at / period)) * 10) / 10;
    }

    // The second van's live parts: where it is on its loop, the trip so far as its last route,
    // and its riders dropped once it has passed their stops.
    void addSecondVanLiveParts(Json &van) const
    {
        const double at = elapsedSeconds() / kSecondsPerPoint;
        const int index = int(qint64(at) % kSecondRoutePoints);
        const double t = at - std::floor(at);
        const Point &a = kSecondRoute[index];
        const Point &b = kSecondRoute[(index + 1) % kSecondRoutePoints];
        const Point now{a.lat + (b.lat - a.lat) * t, a.lng + (b.lng - a.lng) * t};
        Json route = Json::array();
        for (int i = 0; i <= index; ++i)
            route.push_back(Json{{"lat", kSecondRoute[i].lat}, {"lng", kSecondRoute[i].lng}});
        route.push_back(Json{{"lat", now.lat}, {"lng", now.lng}});
        int rider = 0;
        for (Json &student : van["students"]) {
            const int stop = kSecondStops[rider++ % int(std::size(kSecondStops))];
            const bool dropped = index > stop;
            student["is_dropped"] = dropped;
            student["arrival_status"] = dropped ? Json("approved") : Json();
        }
        van["is_trip_active"] = true;
        van["location"] = Json{{"latitude", now.lat}, {"longitude", now.lng}, {"speed", speedAt(18, 38, 2)}};
        van["last_route_coordinates"] = route;
    }

    // A van as the list gives it: the demo van live, the seed's own keys for the screens removed.
    Json shown(const Json &record) const
    {
        Json van = record;
        const qint64 id = van.value("id", qint64(0));
        if (id == kDemoVan)
            addLiveParts(van);
        else if (id == kSecondLiveVan)
            addSecondVanLiveParts(van);
        for (Json &student : van["students"])
            student.erase("live_form");
        return van;
    }
};

std::shared_ptr<Transport> &state()
{
    static std::shared_ptr<Transport> transport;
    return transport;
}

bool isStaff(const Call &call)
{
    return call.hasRole({"admin", "super_admin", "receptionist", "teacher", "office_executive"});
}


// The student of a parent's request: one of the parent's own children (staff may name any).
qint64 ownStudent(const Call &call, const Json &value)
{
    const std::optional<qint64> id = pathId(qs(value.is_string() ? value.get<std::string>() : value.dump()));
    if (!id || (!isStaff(call) && !call.linkedStudentIds().contains(*id)))
        throw ApiError{404, QStringLiteral("Student not found.")};
    return *id;
}

bool managesVans(const Call &call)
{
    return call.hasRole({"admin", "super_admin", "receptionist", "office_executive"});
}

// An id given in a body as a number or as its text.
std::optional<qint64> bodyId(const Json &value)
{
    return pathId(qs(value.is_string() ? value.get<std::string>() : value.dump()));
}

// The van that carries a student, or nullptr.
Json *vanOf(Transport &t, qint64 schoolId, qint64 studentId)
{
    for (Json *van : t.vans->records(schoolId))
        for (const Json &student : (*van)["students"])
            if (student.value("id", qint64(0)) == studentId)
                return van;
    return nullptr;
}

Json liveAlert(const Confirmation &q)
{
    const Home *home = homeById(q.studentId);
    return Json{{"confirmation_id", q.id},
                {"student_name", home ? home->name : "Student"},
                {"class_name", home ? home->className : ""},
                {"student_roll", home && home->studentId == 1002 ? "7" : "12"},
                {"parent_name", "Rajesh Sharma"},
                {"parent_phone", "9876543210"},
                {"van_number", "PB 65 AX 1024"},
                {"route_name", "Sectors 15 - 22"},
                {"driver_name", "Gurpreet Singh"},
                {"driver_phone", "9814022331"},
                {"responded_at", ss(q.respondedAt)},
                {"resend_count", q.resends},
                {"remaining_resends", std::max(0, 3 - q.resends)},
                {"can_resend", q.resends < 3}};
}

Json alerts(const Transport &t)
{
    Json list = Json::array();
    for (const Confirmation &q : t.questions)
        if (q.status == QLatin1String("rejected"))
            list.push_back(liveAlert(q));
    return list;
}

} // namespace

QB_SAMPLE_MODULE(transport)
{
    state() = std::make_shared<Transport>();
    state()->started = Clock::now();
    state()->vans = &m.collection(QStringLiteral("vans"));
    state()->students = &m.collection(QStringLiteral("class_students"));
    // The demo's one pending rejection: this morning Ananya's parent said she was not home when
    // the van reported her there. One is enough to show the alert; a queue of them would greet a
    // newcomer's first sign-in with one dialog after another.
    state()->questions.insert(1002, Confirmation{7041, 1002, QStringLiteral("rejected"),
                                                 Clock::now().addSecs(-12 * 60).toString(QStringLiteral("yyyy-MM-dd HH:mm")), 0});
    const std::shared_ptr<Transport> transport = state();

    m.route("GET", QStringLiteral("/admin/vans"), [transport](Call &call) {
        if (!isStaff(call))
            return failure({403, QStringLiteral("You are not allowed to see the vans.")});
        transport->advance();
        Json list = Json::array();
        for (const Json *van : transport->vans->records(call.schoolId()))
            list.push_back(transport->shown(*van));
        return ok(list);
    });

    m.route("POST", QStringLiteral("/admin/van/create"), [transport](Call &call) {
        if (!managesVans(call))
            return failure({403, QStringLiteral("You are not allowed to add vans.")});
        const Json body = call.jsonBody();
        Json record{{"plate_number", body.value("plate_number", std::string())},
                    {"route_name", body.value("route_name", std::string())},
                    {"is_active", body.value("is_active", true)},
                    {"is_trip_active", false},
                    {"student_count", 0},
                    {"students", Json::array()},
                    {"trip_logs", Json::array()}};
        return ok(transport->vans->insert(record, call.schoolId()), QStringLiteral("Van created"), 201);
    });

    m.route("PUT", QStringLiteral("/admin/van/{}"), [transport](Call &call) {
        if (!managesVans(call))
            return failure({403, QStringLiteral("You are not allowed to edit vans.")});
        Json *van = transport->vans->find(call.idParam(0, QStringLiteral("Van")), call.schoolId());
        if (!van)
            return failure({404, QStringLiteral("Van not found.")});
        const Json body = call.jsonBody();
        Json changes = Json::object();
        for (const char *key : {"plate_number", "route_name", "is_active"})
            if (body.contains(key))
                changes[key] = body[key];
        transport->vans->update(*van, changes);
        return ok(transport->shown(*van), QStringLiteral("Van updated"));
    });

    m.route("DELETE", QStringLiteral("/admin/van/{}"), [transport](Call &call) {
        if (!managesVans(call))
            return failure({403, QStringLiteral("You are not allowed to delete vans.")});
        if (!transport->vans->remove(call.idParam(0, QStringLiteral("Van")), call.schoolId()))
            return failure({404, QStringLiteral("Van not found.")});
        return ok(Json::object(), QStringLiteral("Van deleted"));
    });

    m.route("POST", QStringLiteral("/admin/van/assign-students"), [transport](Call &call) {
        if (!managesVans(call) && !call.hasRole({"teacher"}))
            return failure({403, QStringLiteral("You are not allowed to assign students to vans.")});
        const Json body = call.jsonBody();
        const std::optional<qint64> vanId = bodyId(body.value("van_id", Json()));
        Json *van = vanId ? transport->vans->find(*vanId, call.schoolId()) : nullptr;
        if (!van)
            return failure({404, QStringLiteral("Van not found.")});
        const Json ids = body.value("student_ids", Json());
        if (!ids.is_array() || ids.empty())
            return failure({422, QStringLiteral("Select at least one student.")});
        std::vector<Json> chosen;
        for (const Json &value : ids) {
            const std::optional<qint64> id = bodyId(value);
            const Json *student = id ? transport->students->find(*id, call.schoolId()) : nullptr;
            if (!student)
                return failure({422, QStringLiteral("Student not found.")});
            chosen.push_back(*student);
        }
        const std::string stop = body.value("stop_name", std::string());
        for (const Json &student : chosen) {
            const qint64 id = student.value("id", qint64(0));
            // A student rides one van: taken off any other first.
            for (Json *other : transport->vans->records(call.schoolId())) {
                Json &list = (*other)["students"];
                for (auto it = list.begin(); it != list.end();)
                    it = it->value("id", qint64(0)) == id ? list.erase(it) : it + 1;
                (*other)["student_count"] = list.size();
            }
            Json entry{{"id", id},
                       {"name", student.value("name", std::string())},
                       {"class_name", student.value("class_name", std::string())},
                       {"section", student.value("section", std::string())},
                       {"roll_number", student.value("roll_no", std::string())},
                       {"is_dropped", false}};
            if (!stop.empty())
                entry["stop_name"] = stop;
            (*van)["students"].push_back(entry);
        }
        (*van)["student_count"] = (*van)["students"].size();
        transport->vans->touch(*van);
        return ok(Json{{"van_id", *vanId}, {"student_count", (*van)["student_count"]}}, QStringLiteral("Students assigned"));
    });

    m.route("GET", QStringLiteral("/van/alerts"), [transport](Call &call) {
        transport->advance();
        if (!call.hasRole({"admin", "super_admin", "receptionist", "teacher"}))
            return ok(Json::array());
        return ok(alerts(*transport));
    });

    m.route("POST", QStringLiteral("/van/arrival/resend"), [transport](Call &call) {
        if (!isStaff(call))
            return failure({403, QStringLiteral("You are not allowed to resend arrival requests.")});
        const std::optional<qint64> id = bodyId(call.jsonBody().value("confirmation_id", Json()));
        const auto refuseAfterLimit = [](int resends) { return resends >= 3; };
        for (Confirmation &q : transport->questions) {
            if (!id || q.id != *id || q.status != QLatin1String("rejected"))
                continue;
            if (refuseAfterLimit(q.resends))
                return failure({422, QStringLiteral("This arrival was already sent to the parent 3 times.")});
            // The parent is asked again: the alert leaves the list until the parent answers.
            ++q.resends;
            q.status = QStringLiteral("pending");
            return ok(Json{{"confirmation_id", q.id}, {"resend_count", q.resends}}, QStringLiteral("Arrival request sent to the parent again"));
        }
        return failure({404, QStringLiteral("Arrival confirmation not found.")});
    });

    m.route("GET", QStringLiteral("/van/live/{}"), [transport](Call &call) {
        const qint64 student = ownStudent(call, Json(ss(call.params.at(0))));
        transport->advance();
        Json *stored = vanOf(*transport, call.schoolId(), student);
        if (!stored)
            return ok(Json{{"van", Json()}, {"location", Json()}});
        const Json van = transport->shown(*stored);
        Json entry = Json::object();
        for (const Json &s : (*stored)["students"])
            if (s.value("id", qint64(0)) == student)
                entry = s;
        for (const Json &s : van["students"])
            if (s.value("id", qint64(0)) == student)
                entry.update(s);
        Json record{{"van", Json{{"id", van["id"]},
                                 {"plate_number", van.value("plate_number", Json())},
                                 {"driver_name", van.value("driver_name", Json())},
                                 {"driver_phone", van.value("driver_phone", Json())},
                                 {"home_latitude", entry.value("home_latitude", Json())},
                                 {"home_longitude", entry.value("home_longitude", Json())}}},
                    {"location", van.value("location", Json())},
                    {"student", Json{{"id", student}, {"name", entry.value("name", Json())}}},
                    {"student_name", entry.value("name", Json())}};
        const auto saved = transport->savedHomes.constFind(student);
        if (saved != transport->savedHomes.constEnd()) {
            record["home_latitude"] = saved->lat;
            record["home_longitude"] = saved->lng;
        }
        const auto q = transport->questions.constFind(student);
        record["arrival_confirmation"] = q == transport->questions.constEnd() ? Json() : Json{{"id", q->id}, {"status", ss(q->status)}};
        // The backend says "home" in one of three ways; each seeded student uses one.
        if (json::isTrue(json::find(entry, "is_dropped")) && q == transport->questions.constEnd()) {
            const std::string form = entry.value("live_form", std::string("flag"));
            if (form == "status")
                record["arrival_status"] = "approved";
            else if (form == "confirmation")
                record["arrival_confirmation"] = Json{{"id", 6800 + student % 100}, {"status", "approved"}};
            else
                record["is_dropped"] = true;
        }
        return ok(record);
    });

    m.route("POST", QStringLiteral("/parent/location/save"), [transport](Call &call) {
        const Json body = call.jsonBody();
        const qint64 student = ownStudent(call, body.value("student_id", Json()));
        const Json lat = body.value("latitude", Json());
        const Json lng = body.value("longitude", Json());
        if (!lat.is_number() || !lng.is_number() || std::abs(lat.get<double>()) > 90 || std::abs(lng.get<double>()) > 180)
            return failure({422, QStringLiteral("A valid latitude and longitude are required.")});
        if (body.value("label", std::string()) == "Home")
            transport->savedHomes.insert(student, Point{lat.get<double>(), lng.get<double>()});
        return ok(Json{{"student_id", student}}, QStringLiteral("Location saved"));
    });

    m.route("POST", QStringLiteral("/van/arrival/respond"), [transport](Call &call) {
        const Json body = call.jsonBody();
        const std::string status = body.value("status", std::string());
        if (status != "approved" && status != "rejected")
            return failure({422, QStringLiteral("The status must be approved or rejected.")});
        const Json idValue = body.value("confirmation_id", Json());
        const std::optional<qint64> id = pathId(qs(idValue.is_string() ? idValue.get<std::string>() : idValue.dump()));
        for (Confirmation &q : transport->questions) {
            if (!id || q.id != *id)
                continue;
            if (!isStaff(call) && !call.linkedStudentIds().contains(q.studentId))
                break;
            if (q.status != QLatin1String("pending"))
                return failure({409, QStringLiteral("This arrival was already answered.")});
            q.status = qs(status);
            q.respondedAt = Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
            return ok(Json{{"confirmation_id", q.id}, {"status", status}}, QStringLiteral("Response saved"));
        }
        return failure({404, QStringLiteral("Arrival confirmation not found.")});
    });
}

} // namespace qb::sample
