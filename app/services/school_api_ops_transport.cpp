// Transport (live van, arrivals, parents' locations, van assignments, trips), hostel
// attendance, reports and analytics.

#include "services/school_api_paths.h"
#include "services/school_api_service.h"

namespace qb {

using api::Query;
using api::seg;

namespace {

// "class_id" unless none, empty or "all"; "month" unless none or empty.
QString reportPath(const QString &path, const QString &classId, const QString &month)
{
    // "all" is this client's own word for no class filter, so it is dropped and not sent. With
    // "all" and month "3" the result is path + "?month=3"; with neither value set, on() adds no
    // "?" and returns the bare path.
    return Query()
        .addIf(!classId.isEmpty() && classId != QLatin1String("all"), QStringLiteral("class_id"), classId)
        .addIf(!month.isEmpty(), QStringLiteral("month"), month)
        .on(path);
}

} // namespace

QCoro::Task<Json> SchoolApiService::getLiveVan(QString token, QString studentId)
{
    // seg() keeps the id inside one segment: "a/b" goes out as "/van/live/a%2Fb". An empty id, "."
    // or ".." throws before any request is made, and the caller meets that exception on awaiting
    // the task.
    co_return co_await timedMap(QStringLiteral("/van/live/") + seg(studentId), std::move(token));
}

QCoro::Task<Json> SchoolApiService::resendArrivalRequest(QString token, Json confirmationId)
{
    Json body = Json::object();
    body["confirmation_id"] = std::move(confirmationId);
    co_return co_await postForMap(QStringLiteral("/van/arrival/resend"), std::move(token), std::move(body));
}

QCoro::Task<> SchoolApiService::respondVanArrival(QString token, Json confirmationId, QString status)
{
    Json body = Json::object();
    body["confirmation_id"] = std::move(confirmationId);
    body["status"] = ss(status);
    // The reply's content is dropped, so finishing without an exception is the only sign of
    // success. A 2xx reply that carries "success": false still throws inside timedPost.
    co_await timedPost(QStringLiteral("/van/arrival/respond"), std::move(token), std::move(body));
}

QCoro::Task<> SchoolApiService::saveParentLocation(QString token, Json studentId, double latitude, double longitude,
                                                   QString label)
{
    Json body = Json::object();
    body["student_id"] = std::move(studentId);
    body["latitude"] = latitude;
    body["longitude"] = longitude;
    body["label"] = ss(label);
    co_await timedPost(QStringLiteral("/parent/location/save"), std::move(token), std::move(body));
}

QCoro::Task<> SchoolApiService::assignVanStudents(QString token, QString stopName, Json studentIds, Json vanId)
{
    Json body = Json::object();
    body["van_id"] = std::move(vanId);
    body["student_ids"] = std::move(studentIds);
    // A blank stop name leaves the key out altogether instead of sending an empty text. The test
    // and the sent value use the same trimming, so "  Main Gate " goes out as "Main Gate".
    if (!stopName.trimmed().isEmpty())
        body["stop_name"] = ss(stopName.trimmed());
    co_await timedPost(QStringLiteral("/admin/van/assign-students"), std::move(token), std::move(body));
}

QCoro::Task<> SchoolApiService::startVanTrip(QString token)
{
    // Nothing in the request names a van or a trip: the body is an empty JSON object, and the
    // token is all that tells the server who is calling.
    Json body = Json::object();
    co_await timedPost(QStringLiteral("/van/trip/start"), std::move(token), std::move(body));
}

QCoro::Task<> SchoolApiService::endVanTrip(QString token)
{
    Json body = Json::object();
    co_await timedPost(QStringLiteral("/van/trip/end"), std::move(token), std::move(body));
}

// ---- Hostel ---------------------------------------------------------------------------------

QCoro::Task<JsonList> SchoolApiService::getHostelRooms(QString token)
{
    co_return co_await timedList(QStringLiteral("/hostel/rooms"), std::move(token));
}

QCoro::Task<JsonList> SchoolApiService::getHostelAttendance(QString token, QString date, qint64 roomId)
{
    // Room 7 gives "/hostel/attendance?room_id=7&date=" and the encoded date. Both parameters are
    // added even when the date is empty.
    const QString path = Query()
                             .add(QStringLiteral("room_id"), QString::number(roomId))
                             .add(QStringLiteral("date"), date)
                             .on(QStringLiteral("/hostel/attendance"));
    co_return co_await timedList(path, std::move(token));
}

QCoro::Task<> SchoolApiService::saveHostelAttendance(QString token, QString date, JsonList records, qint64 roomId)
{
    Json body = Json::object();
    // The same day goes out under two keys, "attendance_date" and "date"; keep the two equal when
    // changing either.
    body["attendance_date"] = ss(date);
    body["date"] = ss(date);
    body["room_id"] = roomId;
    body["records"] = Json(std::move(records));
    // Unlike the timed calls, direct() sets no total deadline on the request, and it takes its own
    // fallback text, used when a failed reply brings no better message.
    co_await direct("POST", QStringLiteral("/hostel/attendance"), std::move(token), std::move(body),
                    QStringLiteral("Unable to save hostel attendance"));
}

// ---- Reports and analytics ------------------------------------------------------------------

QCoro::Task<Json> SchoolApiService::getStudentStrengthReport(QString token, QString classId, QString month)
{
    // Passes strictReport's task on without being a coroutine itself. A reply that is valid JSON
    // but holds no object fails with ApiFormatError instead of giving an empty report.
    return strictReport(reportPath(QStringLiteral("/reports/student-strength"), classId, month), std::move(token));
}

QCoro::Task<Json> SchoolApiService::getAttendanceReport(QString token, QString classId, QString month)
{
    // reportPath is not used here: both parameters are sent as given, so "all" goes out as
    // "class_id=all" and an empty month as "month=".
    const QString path = Query()
                             .add(QStringLiteral("class_id"), classId)
                             .add(QStringLiteral("month"), month)
                             .on(QStringLiteral("/reports/attendance"));
    return strictReport(path, std::move(token));
}

QCoro::Task<JsonList> SchoolApiService::getFeeDefaultersReport(QString token, QString classId, QString month)
{
    // Failed statuses and refusals have already thrown inside timedGet, so the checks below deal
    // only with the shape of a successful reply.
    const Json body = co_await timedGet(reportPath(QStringLiteral("/reports/fee-defaulters"), classId, month), std::move(token));
    if (!body.is_object())
        throw ApiFormatError(QStringLiteral("Unexpected reply from the server: the report is not an object"));
    const Json *data = json::find(body, "data");
    JsonList rows;
    // A missing or null "data" means no defaulters and gives an empty list; this must come before
    // is_array(), which needs a real value to look at.
    if (json::isNone(data))
        co_return rows;
    if (!data->is_array())
        throw ApiFormatError(QStringLiteral("Unexpected reply from the server: the defaulters are not a list"));
    for (const Json &row : *data) {
        // One bad row fails the whole report, where timedList would quietly skip it: a shortened
        // list of defaulters would look complete.
        if (!row.is_object())
            throw ApiFormatError(QStringLiteral("Unexpected reply from the server: a defaulter is not an object"));
        rows.push_back(row);
    }
    co_return rows;
}

QCoro::Task<Json> SchoolApiService::getAnalyticsOverview(QString token)
{
    return strictReport(QStringLiteral("/analytics/overview"), std::move(token));
}

QCoro::Task<Json> SchoolApiService::getFeeAnalytics(QString token)
{
    return strictReport(QStringLiteral("/analytics/fees"), std::move(token));
}

QCoro::Task<Json> SchoolApiService::getAttendanceAnalytics(QString token)
{
    return strictReport(QStringLiteral("/analytics/attendance"), std::move(token));
}

QCoro::Task<Json> SchoolApiService::getAcademicAnalytics(QString token)
{
    return strictReport(QStringLiteral("/analytics/academic"), std::move(token));
}

QCoro::Task<Json> SchoolApiService::getPayrollAnalytics(QString token)
{
    return strictReport(QStringLiteral("/analytics/payroll"), std::move(token));
}

} // namespace qb
