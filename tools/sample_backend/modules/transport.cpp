// The school's vans, a demo van that drives its route while the sample runs, the arrival
// questions it puts to parents and the rejections that become alerts for staff.
//
//   GET  /admin/vans                  [vans] with each van's live position and its students
//   GET  /van/alerts                  [rejection alerts] for the admin, the reception and the teachers
//   GET  /van/live/{studentId}        {"van", "location", "home_latitude", "home_longitude",
//                                      "arrival_confirmation"} for the student's parent (and staff)
//   POST /parent/location/save        {student_id, latitude, longitude, label "Home" or "Live"}
//   POST /van/arrival/respond         {confirmation_id, status "approved" or "rejected"}
//
// The demo van PB 65 AX 1024 leaves the school every lap, drives past the homes of Aarav and
// Ananya Sharma (the demo parent's children) and back; at Aarav's home it asks his parent
// whether he reached home. A lap takes four minutes. A second van, PB 65 BK 3307, drives its own
// loop south-east of the school; eight more stand at the school after their last trips.

#include "module.h"
#include "store.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>

#include <cmath>
#include <memory>

namespace qb::sample {
namespace {

constexpr double kSecondsPerPoint = 6;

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

struct Home
{
    qint64 studentId;
    const char *name;
    const char *className;
    int stop; // the route point by the home
};
const Home kHomes[] = {{1001, "Aarav Sharma", "Class 5 - A", 10}, {1002, "Ananya Sharma", "Class 2 - B", 15}};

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
    QElapsedTimer clock;
    QHash<qint64, Point> savedHomes;        // student id -> the parent's marked home
    QHash<qint64, Confirmation> questions;   // student id -> the latest arrival question
    qint64 nextConfirmation = 7101;
    qint64 lastLap = -1;

    // Where the demo van is now, between two route points, and its lap and point index.
    Point position(qint64 &lap, int &index) const
    {
        const double at = double(clock.elapsed()) / 1000.0 / kSecondsPerPoint;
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

    // Between 16 and 32 km/h, changing as the van goes.
    double speedNow() const
    {
        const double at = double(clock.elapsed()) / 1000.0 / kSecondsPerPoint;
        return std::round((24 + 8 * std::cos(at / 3)) * 10) / 10;
    }

    Point homeOf(const Home &home) const
    {
        const auto saved = savedHomes.constFind(home.studentId);
        if (saved != savedHomes.constEnd())
            return *saved;
        // Beside the route, a few metres off the stop.
        return {kRoute[home.stop].lat + 0.0003, kRoute[home.stop].lng + 0.0004};
    }

    Json van() const
    {
        qint64 lap = 0;
        int index = 0;
        const Point at = position(lap, index);
        Json students = Json::array();
        for (const Home &home : kHomes) {
            const Point h = homeOf(home);
            const auto q = questions.constFind(home.studentId);
            const bool dropped = q != questions.constEnd() && q->status == QLatin1String("approved");
            students.push_back(Json{{"id", home.studentId}, {"name", home.name}, {"class_name", home.className},
                                    {"is_dropped", dropped}, {"arrival_status", q == questions.constEnd() ? Json() : Json(ss(q->status))},
                                    {"home_latitude", h.lat}, {"home_longitude", h.lng}});
        }
        Json route = Json::array();
        for (int i = 0; i <= index; ++i)
            route.push_back(Json{{"lat", kRoute[i].lat}, {"lng", kRoute[i].lng}});
        route.push_back(Json{{"lat", at.lat}, {"lng", at.lng}});
        return Json{{"id", 1},
                    {"plate_number", "PB 65 AX 1024"},
                    {"driver_name", "Gurpreet Singh"},
                    {"driver_phone", "9814022331"},
                    {"route_name", "Sectors 15 - 22"},
                    {"student_count", 2},
                    {"is_trip_active", true},
                    {"location", Json{{"latitude", at.lat}, {"longitude", at.lng}, {"speed", speedNow()}}},
                    {"students", students},
                    {"route_coordinates", route}};
    }
};

// The second live van's loop, south-east of the school.
const Point kSecondRoute[] = {
    {30.7333, 76.7794}, {30.7318, 76.7815}, {30.7302, 76.7837}, {30.7287, 76.7858}, {30.7272, 76.7880},
    {30.7258, 76.7866}, {30.7243, 76.7851}, {30.7229, 76.7873}, {30.7215, 76.7895}, {30.7230, 76.7917},
    {30.7246, 76.7938}, {30.7262, 76.7916}, {30.7278, 76.7894}, {30.7294, 76.7872}, {30.7310, 76.7850},
    {30.7322, 76.7822},
};
constexpr int kSecondRoutePoints = int(std::size(kSecondRoute));

Json routeJson(const Point *points, int count)
{
    Json route = Json::array();
    for (int i = 0; i < count; ++i)
        route.push_back(Json{{"lat", points[i].lat}, {"lng", points[i].lng}});
    return route;
}

// The second van, where it is on its loop after seconds.
Json secondVan(double seconds)
{
    const double at = seconds / kSecondsPerPoint;
    const int index = int(qint64(at) % kSecondRoutePoints);
    const double t = at - std::floor(at);
    const Point &a = kSecondRoute[index];
    const Point &b = kSecondRoute[(index + 1) % kSecondRoutePoints];
    const Point now{a.lat + (b.lat - a.lat) * t, a.lng + (b.lng - a.lng) * t};
    Json route = routeJson(kSecondRoute, index + 1);
    route.push_back(Json{{"lat", now.lat}, {"lng", now.lng}});
    struct Rider
    {
        qint64 id;
        const char *name;
        const char *className;
        int stop;
    };
    const Rider riders[] = {{1011, "Kabir Malhotra", "Class 4 - A", 4}, {1012, "Sara Khan", "Class 6 - B", 8}, {1013, "Vihaan Gupta", "Class 3 - C", 12}};
    Json students = Json::array();
    for (const Rider &rider : riders) {
        const bool dropped = index > rider.stop;
        const Point &stop = kSecondRoute[rider.stop];
        students.push_back(Json{{"id", rider.id}, {"name", rider.name}, {"class_name", rider.className}, {"is_dropped", dropped},
                                {"arrival_status", dropped ? Json("approved") : Json()},
                                {"home_latitude", stop.lat - 0.0003}, {"home_longitude", stop.lng + 0.0004}});
    }
    // Between 18 and 38 km/h, changing as the van goes.
    const double speed = std::round((28 + 10 * std::sin(at / 2)) * 10) / 10;
    return Json{{"id", 2},
                {"plate_number", "PB 65 BK 3307"},
                {"driver_name", "Harjit Kaur"},
                {"driver_phone", "9815566120"},
                {"route_name", "Sectors 34 - 45"},
                {"student_count", 3},
                {"is_trip_active", true},
                {"location", Json{{"latitude", now.lat}, {"longitude", now.lng}, {"speed", speed}}},
                {"students", students},
                {"last_route_coordinates", route}};
}

// The vans that stand at the school, each with the route of its last trip.
Json parkedVans()
{
    struct Parked
    {
        qint64 id;
        const char *plate;
        const char *driver;
        const char *phone;
        const char *route;
        double lat;
        double lng;
    };
    const Parked parked[] = {
        {3, "PB 65 CD 4410", "Manpreet Gill", "9814470031", "Mohali Phase 7", 30.7336, 76.7797},
        {4, "PB 65 EF 5521", "Sukhwinder Rana", "9815002217", "Zirakpur", 30.7335, 76.7790},
        {5, "CH 01 GA 6632", "Ramesh Kumar", "9876011423", "Sectors 8 - 11", 30.7331, 76.7799},
        {6, "CH 01 HB 7743", "Baljit Sandhu", "", "Manimajra", 30.7338, 76.7792},
        {7, "PB 65 JK 8854", "Deepak Verma", "9872234410", "Kharar", 30.7330, 76.7788},
        {8, "HR 03 LM 9965", "Anil Sharma", "9888123456", "Panchkula Sector 20", 30.7339, 76.7800},
        {9, "PB 65 NP 1076", "", "9814900012", "Sectors 40 - 44", 30.7328, 76.7795},
        {10, "CH 01 QR 2187", "Iqbal Singh", "9815234001", "Sectors 26 - 28", 30.7334, 76.7802},
    };
    Json vans = Json::array();
    int n = 0;
    for (const Parked &van : parked) {
        // The last trip: out from the school along a short line and back.
        Json route = Json::array();
        const double dLat = 0.0012 * ((n % 3) - 1) + 0.0008;
        const double dLng = 0.0015 * ((n % 4) - 1.5);
        for (int i = 0; i <= 6; ++i)
            route.push_back(Json{{"lat", 30.7333 + dLat * i}, {"lng", 76.7794 + dLng * i}});
        static const char *const kRiders[] = {"Ishaan Bedi", "Riya Chopra", "Arjun Sethi", "Navya Arora",
                                              "Dhruv Bansal", "Tara Grewal", "Kabir Ahuja", "Mehar Sidhu"};
        Json students = Json::array();
        students.push_back(Json{{"id", 1100 + van.id * 2}, {"name", kRiders[n]}, {"is_dropped", true},
                                {"arrival_status", "approved"}, {"home_latitude", 30.7333 + dLat * 6}, {"home_longitude", 76.7794 + dLng * 6}});
        Json location{{"latitude", van.lat}, {"longitude", van.lng}};
        if (n % 2 == 0)
            location["speed"] = 0;
        vans.push_back(Json{{"id", van.id},
                            {"plate_number", van.plate},
                            {"driver_name", van.driver},
                            {"driver_phone", van.phone},
                            {"route_name", van.route},
                            {"student_count", 1},
                            {"is_trip_active", false},
                            {"location", location},
                            {"students", students},
                            {"last_route_coordinates", route}});
        ++n;
    }
    return vans;
}

std::shared_ptr<Transport> &state()
{
    static std::shared_ptr<Transport> transport;
    return transport;
}

bool isStaff(const Call &call)
{
    return call.hasRole({"admin", "super_admin", "receptionist", "teacher", "office_executive"});
}

const Home *homeOf(qint64 studentId)
{
    for (const Home &home : kHomes)
        if (home.studentId == studentId)
            return &home;
    return nullptr;
}

// The student of a parent's request: one of the parent's own children (staff may name any).
qint64 ownStudent(const Call &call, const Json &value)
{
    const std::optional<qint64> id = pathId(qs(value.is_string() ? value.get<std::string>() : value.dump()));
    if (!id || (!isStaff(call) && !call.linkedStudentIds().contains(*id)))
        throw ApiError{404, QStringLiteral("Student not found.")};
    return *id;
}

Json alerts(const Transport &t)
{
    Json list = Json::array();
    for (const Confirmation &q : t.questions) {
        if (q.status != QLatin1String("rejected"))
            continue;
        const Home *home = homeOf(q.studentId);
        list.push_back(Json{{"confirmation_id", q.id},
                            {"student_name", home ? home->name : "Student"},
                            {"class_name", home ? home->className : ""},
                            {"student_roll", "12"},
                            {"parent_name", "Rajesh Sharma"},
                            {"parent_phone", "9876543210"},
                            {"van_number", "PB 65 AX 1024"},
                            {"route_name", "Sectors 15 - 22"},
                            {"driver_name", "Gurpreet Singh"},
                            {"driver_phone", "9814022331"},
                            {"responded_at", ss(q.respondedAt)},
                            {"resend_count", q.resends},
                            {"remaining_resends", std::max(0, 3 - q.resends)},
                            {"can_resend", q.resends < 3}});
    }
    return list;
}

} // namespace

QB_SAMPLE_MODULE(transport)
{
    state() = std::make_shared<Transport>();
    state()->clock.start();
    // This morning Ananya's parent said she was not home when the van reported her there.
    state()->questions.insert(1002, Confirmation{7041, 1002, QStringLiteral("rejected"),
                                                 QDateTime::currentDateTime().addSecs(-12 * 60).toString(QStringLiteral("yyyy-MM-dd HH:mm")), 0});
    const std::shared_ptr<Transport> transport = state();

    m.route("GET", QStringLiteral("/admin/vans"), [transport](Call &call) {
        if (!isStaff(call))
            return failure({403, QStringLiteral("You are not allowed to see the vans.")});
        transport->advance();
        Json vans = Json::array({transport->van(), secondVan(double(transport->clock.elapsed()) / 1000.0)});
        for (Json &van : parkedVans())
            vans.push_back(std::move(van));
        return ok(vans);
    });

    m.route("GET", QStringLiteral("/van/alerts"), [transport](Call &call) {
        transport->advance();
        if (!call.hasRole({"admin", "super_admin", "receptionist", "teacher"}))
            return ok(Json::array());
        return ok(alerts(*transport));
    });

    m.route("GET", QStringLiteral("/van/live/{}"), [transport](Call &call) {
        const qint64 student = ownStudent(call, Json(ss(call.params.at(0))));
        transport->advance();
        const Home *home = homeOf(student);
        if (!home)
            return ok(Json{{"van", Json()}, {"location", Json()}});
        Json van = transport->van();
        const Point h = transport->homeOf(*home);
        Json record{{"van", Json{{"id", 1}, {"plate_number", van["plate_number"]}, {"driver_name", van["driver_name"]},
                                 {"driver_phone", van["driver_phone"]}, {"home_latitude", h.lat}, {"home_longitude", h.lng}}},
                    {"location", van["location"]}};
        const auto saved = transport->savedHomes.constFind(student);
        if (saved != transport->savedHomes.constEnd()) {
            record["home_latitude"] = saved->lat;
            record["home_longitude"] = saved->lng;
        }
        const auto q = transport->questions.constFind(student);
        record["arrival_confirmation"] = q == transport->questions.constEnd()
            ? Json()
            : Json{{"id", q->id}, {"status", ss(q->status)}};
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
            q.respondedAt = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
            return ok(Json{{"confirmation_id", q.id}, {"status", status}}, QStringLiteral("Response saved"));
        }
        return failure({404, QStringLiteral("Arrival confirmation not found.")});
    });
}

} // namespace qb::sample
