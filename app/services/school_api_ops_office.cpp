// The office executive's dashboard and visitor check-out, the asset inventory and alumni.

#include "platform/platform.h"
#include "services/school_api_paths.h"
#include "services/school_api_service.h"

#include <QDateTime>

namespace qb {

using api::Query;
using api::seg;

QCoro::Task<Json> SchoolApiService::getOfficeDashboard(QString token)
{
    co_return co_await timedMap(QStringLiteral("/office/dashboard"), std::move(token));
}

// The moment of leaving is stamped by the client and sent in the body, so it is the time at which
// this call runs and not the time at which the server handles it.
QCoro::Task<Json> SchoolApiService::checkoutVisitor(QString token, QString visitorId)
{
    // Local date and time without a zone, to the millisecond.
    const QDateTime now = platform::clock().now().toLocalTime();
    Json body = Json::object();
    // The pattern pads each part, so a visitor leaving at five past two in the afternoon, 9
    // seconds and 7 milliseconds, gets a time part of 14:05:09.007. Since no offset is sent, the
    // server has to read it as local time.
    body["check_out"] = ss(now.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
    co_return co_await directMap("PUT", QStringLiteral("/office/visitors/") + seg(visitorId) + QStringLiteral("/checkout"),
                                 std::move(token), std::move(body), QStringLiteral("Unable to check out visitor"));
}

// ---- Inventory ------------------------------------------------------------------------------

QCoro::Task<Json> SchoolApiService::getInventorySummary(QString token)
{
    co_return co_await timedMap(QStringLiteral("/inventory/summary"), std::move(token));
}

QCoro::Task<JsonList> SchoolApiService::getAssets(QString token)
{
    // This method is no coroutine: it returns the task of pagedList as it is, which saves a second
    // coroutine frame. Adding a co_await or co_return here would mean changing this line to
    // co_return co_await.
    return pagedList(QStringLiteral("/inventory/assets"), std::move(token), QStringLiteral("Unable to load assets"));
}

QCoro::Task<Json> SchoolApiService::createAsset(QString token, Json body)
{
    co_return co_await postForMap(QStringLiteral("/inventory/assets"), std::move(token), std::move(body));
}

// The asset's id goes into the path and the changed fields into the body, which is passed on
// unchecked. The reply's map is returned, so the caller can show the stored asset without loading
// the list again.
QCoro::Task<Json> SchoolApiService::updateAsset(QString token, QString id, Json body)
{
    co_return co_await directMap("PUT", QStringLiteral("/inventory/assets/") + seg(id), std::move(token), std::move(body),
                                 QStringLiteral("Unable to update asset"));
}

QCoro::Task<> SchoolApiService::deleteAsset(QString token, QString id)
{
    co_await direct("DELETE", QStringLiteral("/inventory/assets/") + seg(id), std::move(token), std::nullopt,
                    QStringLiteral("Unable to delete asset"));
}

QCoro::Task<JsonList> SchoolApiService::getAssetCategories(QString token)
{
    co_return co_await timedList(QStringLiteral("/inventory/categories"), std::move(token));
}

// Only the name comes from the caller. Each new category gets the same fixed icon name, and
// updateAssetCategory sends no icon, so these two calls give no way to choose another.
QCoro::Task<Json> SchoolApiService::createAssetCategory(QString token, QString name)
{
    Json body = Json::object();
    body["name"] = ss(name);
    body["icon"] = "package";
    co_return co_await postForMap(QStringLiteral("/inventory/categories"), std::move(token), std::move(body));
}

// Unlike createAssetCategory this returns nothing, so a caller holding the list must change the
// name itself or call getAssetCategories again.
QCoro::Task<> SchoolApiService::updateAssetCategory(QString token, QString id, QString name)
{
    Json body = Json::object();
    body["name"] = ss(name);
    co_await timedPut(QStringLiteral("/inventory/categories/") + seg(id), std::move(token), std::move(body));
}

QCoro::Task<> SchoolApiService::deleteAssetCategory(QString token, QString id)
{
    co_await timedDelete(QStringLiteral("/inventory/categories/") + seg(id), std::move(token));
}

// The file goes out under the field name "file". No rows come back, so the new categories are seen
// only after another getAssetCategories.
QCoro::Task<> SchoolApiService::importAssetCategories(QString token, QString filePath)
{
    FilePart file{QStringLiteral("file"), filePath};
    co_await sendImport(QStringLiteral("/inventory/categories/import"), std::move(token), std::move(file),
                        QStringLiteral("Unable to import categories"));
}

QCoro::Task<> SchoolApiService::exportAssetCategories(QString token, QString savePath)
{
    co_await exportFile(QStringLiteral("/inventory/categories/export"), std::move(token), std::move(savePath));
}

// ---- Alumni ---------------------------------------------------------------------------------

QCoro::Task<JsonList> SchoolApiService::getAlumniYears(QString token)
{
    co_return co_await timedList(QStringLiteral("/alumni/years"), std::move(token));
}

// Both filters are optional. The search text "rao" with the year 2015 asks for both parameters,
// and with neither the path stays /alumni.
QCoro::Task<JsonList> SchoolApiService::getAlumni(QString token, QString search, std::optional<QString> graduationYear)
{
    const QString path = Query()
                             .addIf(!search.isEmpty(), QStringLiteral("search"), search)
                             .addIf(graduationYear.has_value(), QStringLiteral("graduation_year"), graduationYear.value_or(QString()))
                             .on(QStringLiteral("/alumni"));
    // Hands on the task of pagedList directly, as getAssets does. The path is a local of this
    // plain function, but it is needed only to start the call.
    return pagedList(path, std::move(token), QStringLiteral("Unable to load alumni"));
}

QCoro::Task<Json> SchoolApiService::createAlumni(QString token, Json body)
{
    co_return co_await postForMap(QStringLiteral("/alumni"), std::move(token), std::move(body));
}

// A PUT on the single record; the id from the path decides which one changes, whatever the body
// says.
QCoro::Task<Json> SchoolApiService::updateAlumni(QString token, QString id, Json body)
{
    co_return co_await directMap("PUT", QStringLiteral("/alumni/") + seg(id), std::move(token), std::move(body),
                                 QStringLiteral("Unable to update alumni"));
}

// Gives no result; an error from the awaited call is the only sign that the record was not
// removed.
QCoro::Task<> SchoolApiService::deleteAlumni(QString token, QString id)
{
    co_await direct("DELETE", QStringLiteral("/alumni/") + seg(id), std::move(token), std::nullopt,
                    QStringLiteral("Unable to delete alumni"));
}

} // namespace qb
