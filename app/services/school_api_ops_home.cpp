// Home dashboards, unread counts, announcements, the gallery and the generic file upload.

#include "services/school_api_paths.h"
#include "services/school_api_service.h"

#include <cmath>

namespace qb {

using api::Query;
using api::seg;

namespace {

// An unread count: a number's integer part, else the value's text read as a whole number,
// else 0.
qint64 unreadCount(const Json &value)
{
    // Unsigned values are capped before the cast, because one above INT64_MAX has no qint64 form:
    // 9223372036854775808 becomes 9223372036854775807. Signed values fit as they are.
    if (value.is_number_integer())
        return value.is_number_unsigned() ? static_cast<qint64>(std::min<quint64>(value.get<quint64>(), quint64(INT64_MAX)))
                                          : value.get<qint64>();
    if (value.is_number_float()) {
        // Truncation goes toward zero, so 3.9 gives 3 and -2.7 gives -2.
        const double d = std::trunc(value.get<double>());
        // Casting a double outside the qint64 range is undefined, so the limit stays a little
        // under 2^63, about 9.22e18. Larger values, infinities and NaN, for which the comparison
        // is false, all give 0.
        return std::fabs(d) < 9.0e18 ? static_cast<qint64>(d) : 0;
    }
    bool ok = false;
    // Catches counts sent as strings: "12" gives 12, while "12 new" does not parse as a whole and
    // gives 0.
    const qint64 n = json::text(value).toLongLong(&ok);
    return ok ? n : 0;
}

} // namespace

QCoro::Task<JsonList> SchoolApiService::getVanAlerts(QString token)
{
    co_return co_await timedList(QStringLiteral("/van/alerts"), std::move(token));
}

// Returns one object of module name to whole number. Each value goes through unreadCount, so
// callers can add and compare the counts without looking at their types, and a malformed count
// shows as 0 instead of failing the whole summary.
QCoro::Task<Json> SchoolApiService::getUnreadNotificationSummary(QString token)
{
    const Json body = co_await timedGet(QStringLiteral("/notifications/unread-summary"), std::move(token));
    // Kept in a named object because items() only refers to the JSON it walks; looping over a
    // temporary would leave the loop with dangling references.
    const Json counts = extractMap(dataOrBody(body));
    Json result = Json::object();
    for (const auto &[module, value] : counts.items())
        result[module] = unreadCount(value);
    co_return result;
}

// The module should be spelled as it is in the keys of getUnreadNotificationSummary. Nothing is
// returned, so a shown count changes only once the caller updates it or fetches the summary again.
QCoro::Task<> SchoolApiService::markNotificationViewed(QString token, QString module)
{
    Json body = Json::object();
    body["module"] = ss(module);
    co_await timedPost(QStringLiteral("/notifications/mark-viewed"), std::move(token), std::move(body));
}

QCoro::Task<Json> SchoolApiService::getParentDashboardStats(QString token)
{
    co_return co_await timedMap(QStringLiteral("/parent/dashboard-stats"), std::move(token));
}

QCoro::Task<Json> SchoolApiService::getTeacherDashboardStats(QString token)
{
    co_return co_await timedMap(QStringLiteral("/teacher/dashboard-stats"), std::move(token));
}

QCoro::Task<Json> SchoolApiService::getAdminDashboardStats(QString token)
{
    co_return co_await timedMap(QStringLiteral("/admin/dashboard-stats"), std::move(token));
}

QCoro::Task<Json> SchoolApiService::getStorageAnalysis(QString token)
{
    co_return co_await timedMap(QStringLiteral("/admin/storage-analysis"), std::move(token));
}

// An empty result means that there is no card today, which is a normal outcome and not an error. A
// failed request is different: it leaves through the awaited call.
QCoro::Task<std::optional<Json>> SchoolApiService::getTodayBirthdayCard(QString token, QString studentId)
{
    // Without a student id the parameter is left out and the server has only the token to go by.
    const QString path = Query().addIf(!studentId.isEmpty(), QStringLiteral("student_id"), studentId)
                             .on(QStringLiteral("/birthdays/today-card"));
    const Json body = co_await timedGet(path, std::move(token));
    const Json *data = json::find(body, "data");
    // Only an object counts as a card, so {"data": null}, {"data": []} and a reply without the key
    // all end as no value. The card is copied out, since body ends with this coroutine.
    if (data && data->is_object())
        co_return *data;
    co_return std::nullopt;
}

// ---- Announcements --------------------------------------------------------------------------

QCoro::Task<JsonList> SchoolApiService::getAnnouncements(QString token)
{
    co_return co_await timedList(QStringLiteral("/announcements"), std::move(token));
}

QCoro::Task<Json> SchoolApiService::createAnnouncement(QString token, Json body)
{
    co_return co_await postForMap(QStringLiteral("/announcements"), std::move(token), std::move(body));
}

// The body goes out as the caller built it, with no field checked or added here; the id is taken
// from the path and need not be repeated in it.
QCoro::Task<Json> SchoolApiService::updateAnnouncement(QString token, QString id, Json body)
{
    co_return co_await directMap("PUT", QStringLiteral("/announcements/") + seg(id), std::move(token), std::move(body),
                                 QStringLiteral("Unable to update announcement"));
}

// The reply is dropped: returning without an exception is the only sign of success.
QCoro::Task<> SchoolApiService::deleteAnnouncement(QString token, QString id)
{
    co_await direct("DELETE", QStringLiteral("/announcements/") + seg(id), std::move(token), std::nullopt,
                    QStringLiteral("Unable to delete announcement"));
}

// ---- Gallery --------------------------------------------------------------------------------

QCoro::Task<JsonList> SchoolApiService::getGalleryCategories(QString token)
{
    co_return co_await timedList(QStringLiteral("/gallery/categories"), std::move(token));
}

// What the caller knows as an album is a gallery category on the server, so the album id goes out
// as category_id, here and in uploadGalleryItem. The parameter is added without a condition, so
// even an empty id is sent.
QCoro::Task<JsonList> SchoolApiService::getGalleryItems(QString token, QString albumId)
{
    const QString path = Query().add(QStringLiteral("category_id"), albumId).on(QStringLiteral("/gallery"));
    co_return co_await directList(path, std::move(token), QStringLiteral("Unable to load gallery"));
}

QCoro::Task<Json> SchoolApiService::createGalleryCategory(QString token, QString name, QString description)
{
    Json body = Json::object();
    body["name"] = ss(name);
    body["description"] = ss(description);
    co_return co_await postForMap(QStringLiteral("/gallery/categories"), std::move(token), std::move(body));
}

// Name and description both go out on each call, empty or not, so a caller that changes only one
// must pass the present text of the other.
QCoro::Task<Json> SchoolApiService::updateGalleryCategory(QString token, QString id, QString name, QString description)
{
    Json body = Json::object();
    body["name"] = ss(name);
    body["description"] = ss(description);
    co_return co_await directMap("PUT", QStringLiteral("/gallery/categories/") + seg(id), std::move(token),
                                 std::move(body), QStringLiteral("Unable to update category"));
}

QCoro::Task<> SchoolApiService::deleteGalleryCategory(QString token, QString id)
{
    co_await direct("DELETE", QStringLiteral("/gallery/categories/") + seg(id), std::move(token), std::nullopt,
                    QStringLiteral("Unable to delete category"));
}

// Items sit directly under /gallery/ while categories sit under /gallery/categories/, so an item
// id must not be passed to deleteGalleryCategory or the other way round.
QCoro::Task<> SchoolApiService::deleteGalleryItem(QString token, QString id)
{
    co_await direct("DELETE", QStringLiteral("/gallery/") + seg(id), std::move(token), std::nullopt,
                    QStringLiteral("Unable to delete gallery item"));
}

// Sends one picture into an album as a multipart form. The progress callback is moved along to
// upload, so whatever it captures must stay valid until the task ends.
QCoro::Task<Json> SchoolApiService::uploadGalleryItem(QString token, QString albumId, QString filePath,
                                                      UploadProgress progress, std::optional<QString> title)
{
    Fields fields;
    fields.emplace_back(QStringLiteral("category_id"), albumId);
    // Having no title and having an empty one are different here: nullopt leaves the field out,
    // while an empty string is sent as a blank title.
    if (title)
        fields.emplace_back(QStringLiteral("title"), *title);
    // The gallery endpoint is given its file under the field name "image", whereas uploadFile
    // below uses "file"; the names are part of each request's format and cannot be swapped.
    FilePart file{QStringLiteral("image"), filePath};
    co_return co_await upload(QStringLiteral("/gallery/upload"), std::move(token), std::move(fields), std::move(file),
                              std::move(progress));
}

// The general counterpart of uploadGalleryItem: the module field tells the server which part of
// the application the file belongs to, and the path is the same for all modules.
QCoro::Task<Json> SchoolApiService::uploadFile(QString token, QString filePath, QString module, UploadProgress progress)
{
    Fields fields;
    fields.emplace_back(QStringLiteral("module"), module);
    FilePart file{QStringLiteral("file"), filePath};
    co_return co_await upload(QStringLiteral("/uploads"), std::move(token), std::move(fields), std::move(file),
                              std::move(progress));
}

} // namespace qb
