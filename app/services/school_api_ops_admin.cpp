// Staff and parent accounts, students, custom fields, classes and class levels, sections,
// academic sessions and promotions.

#include "services/school_api_paths.h"
#include "services/school_api_service.h"

#include <QSet>

namespace qb {

using api::Query;
using api::seg;

namespace {

const QString kUserIdMissing = QStringLiteral("User id missing. Please refresh and try again.");
// Also the text for a blank class level id, see deleteClassLevel.
const QString kClassIdMissing = QStringLiteral("Class id missing. Please refresh and try again.");
const QString kSessionIdMissing = QStringLiteral("Session id missing. Please refresh and try again.");

// The trimmed id; SchoolApiException with missingText when nothing is left.
QString requireId(const QString &id, const QString &missingText)
{
    // Callers must build the path from the result, not from the id they passed: " 7 " comes back
    // as "7".
    const QString trimmed = id.trimmed();
    if (trimmed.isEmpty())
        throw SchoolApiException(missingText);
    return trimmed;
}

// A path of nothing but spaces counts as no photo, and the user operations then send JSON instead
// of a form.
bool hasPhoto(const QString &photoPath)
{
    return !photoPath.trimmed().isEmpty();
}

// Starts from an array, so an empty list becomes [] and not null.
Json textList(const QStringList &texts)
{
    Json list = Json::array();
    for (const QString &t : texts)
        list.push_back(ss(t));
    return list;
}

// The body of a promotion: the target session, the dates when given, then the rest.
Json promotionBody(const QString &targetSessionName, const QString &startDate, const QString &endDate)
{
    Json body = Json::object();
    body["to_session_name"] = ss(targetSessionName);
    if (!startDate.isEmpty())
        body["starts_on"] = ss(startDate);
    if (!endDate.isEmpty())
        body["ends_on"] = ss(endDate);
    return body;
}

// Leaves a date out only when the optional holds nothing. A date that is present but empty is sent
// as "", where promotionBody would drop it; the two helpers are not interchangeable.
Json sessionBody(const QString &name, const std::optional<QString> &startDate, const std::optional<QString> &endDate)
{
    Json body = Json::object();
    body["name"] = ss(name);
    if (startDate)
        body["starts_on"] = ss(*startDate);
    if (endDate)
        body["ends_on"] = ss(*endDate);
    return body;
}

} // namespace

// ---- Users ----------------------------------------------------------------------------------

QCoro::Task<Json> SchoolApiService::createAdminUser(QString token, Json body, QString photoPath)
{
    // Filled by one of two ways of sending, a form when there is a photo and JSON otherwise; both
    // replies are then unwrapped by the same last line.
    Json reply;
    if (hasPhoto(photoPath)) {
        FilePart photo{QStringLiteral("profile_photo"), photoPath};
        reply = co_await multipart(QStringLiteral("/admin/users"), std::move(token), multipartFields(body), std::move(photo),
                                   QStringLiteral("Unable to create user"));
    } else {
        reply = co_await timedPost(QStringLiteral("/admin/users"), std::move(token), std::move(body));
    }
    co_return extractMap(dataOrBody(reply));
}

QCoro::Task<Json> SchoolApiService::updateAdminUser(QString token, Json body, QString photoPath, QString userId)
{
    // Built before anything is sent, so a blank id throws whether or not there is a photo.
    const QString path = QStringLiteral("/admin/users/") + seg(requireId(userId, kUserIdMissing));
    Json reply;
    if (hasPhoto(photoPath)) {
        // A copy, because a key is added to it. A body that is no object is replaced by an empty
        // one that can take the key.
        Json fields = body.is_object() ? body : Json::object();
        // multipart is given no method, so the form itself names PUT in this field; the JSON
        // branch below passes PUT to direct. This assignment replaces a _method already in the
        // body.
        fields["_method"] = "PUT";
        FilePart photo{QStringLiteral("profile_photo"), photoPath};
        reply = co_await multipart(path, std::move(token), multipartFields(fields), std::move(photo),
                                   QStringLiteral("Unable to update user"));
    } else {
        reply = co_await direct("PUT", path, std::move(token), std::move(body), QStringLiteral("Unable to update user"));
    }
    co_return extractMap(dataOrBody(reply));
}

QCoro::Task<> SchoolApiService::deleteAdminUser(QString token, QString userId)
{
    const QString path = QStringLiteral("/admin/users/") + seg(requireId(userId, kUserIdMissing));
    co_await direct("DELETE", path, std::move(token), std::nullopt, QStringLiteral("Unable to delete user"));
}

QCoro::Task<Json> SchoolApiService::importAdminUsers(QString token, JsonList rows)
{
    Json body = Json::object();
    // All rows travel in one request, in the caller's order, under a single key.
    body["rows"] = Json(std::move(rows));
    co_return co_await postForMap(QStringLiteral("/admin/users/import"), std::move(token), std::move(body));
}

// ---- Students -------------------------------------------------------------------------------

QCoro::Task<Json> SchoolApiService::addAdminStudent(QString token, Json body, QString photoPath)
{
    // Works on a copy, since keys may be renamed below. A body that is no object becomes an empty
    // one, which has no parent_id and so takes the new parent's path.
    Json payload = body.is_object() ? body : Json::object();
    const Json *parentId = json::find(payload, "parent_id");
    // Decides the address: a parent_id of "12" keeps /admin/students, while a missing one or "  "
    // counts as no parent and leads to /admin/parents.
    const bool existingParent = !json::isNone(parentId) && !json::text(parentId).trimmed().isEmpty();
    QString path = QStringLiteral("/admin/students");
    if (!existingParent) {
        // A new parent together with the child: the backend names the child's fields apart.
        path = QStringLiteral("/admin/parents");
        // Old name first, new name second. No new name is the old name of another pair, so the
        // order of the pairs does not matter; a pair added here should keep it so.
        const std::pair<const char *, const char *> moves[] = {
            {"name", "student_name"}, {"roll_no", "roll_number"}, {"parent_phone", "phone"}};
        for (const auto &[from, to] : moves) {
            // A key moves only when its new name is free: {"name": "Ann"} becomes {"student_name":
            // "Ann"}, but when both keys are present both stay as they are, and the value under
            // the new name is not overwritten.
            if (payload.contains(from) && !payload.contains(to)) {
                // Copied out before the erase, which destroys the value in the object.
                Json value = payload[from];
                payload.erase(from);
                payload[to] = std::move(value);
            }
        }
    }
    Json reply;
    // The trimmed path is both what is tested and what is handed to the form.
    const QString photo = photoPath.trimmed();
    if (!photo.isEmpty()) {
        FilePart file{QStringLiteral("profile_photo"), photo};
        reply = co_await multipart(path, std::move(token), multipartFields(payload), std::move(file),
                                   QStringLiteral("Unable to add student"));
    } else {
        reply = co_await timedPost(path, std::move(token), std::move(payload));
    }
    // The reply goes to extractMap whole, without the dataOrBody step of the user operations
    // above.
    co_return extractMap(reply);
}

// Has the same two ways of sending as updateAdminUser, but neither checks the id nor returns
// anything of the reply.
QCoro::Task<> SchoolApiService::updateAdminStudent(QString token, Json body, QString photoPath, QString studentId)
{
    const QString path = QStringLiteral("/admin/students/") + seg(studentId);
    const QString photo = photoPath.trimmed();
    if (!photo.isEmpty()) {
        Fields fields;
        // Names the method for the form, as in updateAdminUser, but as the first entry of the
        // field list; the body is not altered, so a _method of its own would follow as a second
        // entry.
        fields.emplace_back(QStringLiteral("_method"), QStringLiteral("PUT"));
        for (auto &field : multipartFields(body))
            fields.push_back(std::move(field));
        FilePart file{QStringLiteral("profile_photo"), photo};
        co_await multipart(path, std::move(token), std::move(fields), std::move(file), QStringLiteral("Unable to update student"));
    } else {
        co_await direct("PUT", path, std::move(token), std::move(body), QStringLiteral("Unable to update student"));
    }
}

QCoro::Task<> SchoolApiService::deleteAdminStudent(QString token, QString studentId)
{
    co_await direct("DELETE", QStringLiteral("/admin/students/") + seg(studentId), std::move(token), std::nullopt,
                    QStringLiteral("Unable to delete student"));
}

QCoro::Task<Json> SchoolApiService::importAdminStudents(QString token, JsonList rows)
{
    Json body = Json::object();
    body["rows"] = Json(std::move(rows));
    co_return co_await postForMap(QStringLiteral("/admin/students/import"), std::move(token), std::move(body));
}

QCoro::Task<JsonList> SchoolApiService::getSchoolCustomFields(QString token)
{
    co_return co_await timedList(QStringLiteral("/school/custom-fields"), std::move(token));
}

QCoro::Task<QStringList> SchoolApiService::getSocialCategories(QString token)
{
    const Json body = co_await timedGet(QStringLiteral("/school/social-categories"), std::move(token));
    // Only a body that is no object is an error. An object whose data is missing or no array gives
    // an empty list.
    if (!body.is_object())
        throw ApiFormatError(QStringLiteral("Unexpected reply from the server: no categories object"));
    QStringList categories;
    const Json *data = json::find(body, "data");
    if (data && data->is_array()) {
        // Each entry is turned into text in the order received; repeated or blank ones are kept.
        for (const Json &entry : *data)
            categories << json::text(entry);
    }
    co_return categories;
}

// ---- Classes and class levels ---------------------------------------------------------------

QCoro::Task<Json> SchoolApiService::getAdminClassDetail(QString token, QString classId)
{
    // requireId runs before the request is made, so a blank id throws without reaching the
    // network.
    const QString path = QStringLiteral("/admin/classes/") + seg(requireId(classId, kClassIdMissing)) + QStringLiteral("/detail");
    co_return co_await timedMap(path, std::move(token));
}

QCoro::Task<Json> SchoolApiService::updateAdminClass(QString token, QString classId, Json body)
{
    const QString path = QStringLiteral("/admin/classes/") + seg(requireId(classId, kClassIdMissing));
    co_return co_await directMap("PUT", path, std::move(token), std::move(body), QStringLiteral("Unable to update class"));
}

QCoro::Task<> SchoolApiService::deleteAdminClass(QString token, QString classId)
{
    const QString path = QStringLiteral("/admin/classes/") + seg(requireId(classId, kClassIdMissing));
    co_await direct("DELETE", path, std::move(token), std::nullopt, QStringLiteral("Unable to delete class"));
}

QCoro::Task<Json> SchoolApiService::duplicateAdminClass(QString token, QString classId, QString section)
{
    Json body = Json::object();
    body["section"] = ss(section);
    co_return co_await postForMap(QStringLiteral("/admin/classes/") + seg(classId) + QStringLiteral("/duplicate"),
                                  std::move(token), std::move(body));
}

// Deletes several classes with one request and returns how many were deleted: the server's count
// when the reply has a readable one, otherwise the number of distinct ids asked for.
QCoro::Task<int> SchoolApiService::deleteAdminClasses(QString token, QList<qint64> classIds)
{
    // The list keeps the order of first appearance and the set answers whether an id was seen: 5,
    // 3, 5 becomes 5, 3. The size of this list is also the fallback count, so duplicates would
    // inflate it.
    QList<qint64> ids;
    QSet<qint64> seen;
    for (qint64 id : classIds) {
        if (!seen.contains(id)) {
            seen.insert(id);
            ids << id;
        }
    }
    // Stops an empty selection before any request is made.
    if (ids.isEmpty())
        throw SchoolApiException(QStringLiteral("Select at least one class section."));
    Json list = Json::array();
    for (qint64 id : ids)
        list.push_back(id);
    Json body = Json::object();
    body["class_ids"] = std::move(list);
    // The ids travel in the body of the DELETE, where deleteAdminClass names its one class in the
    // path.
    const Json reply = co_await direct("DELETE", QStringLiteral("/admin/classes"), std::move(token), std::move(body),
                                       QStringLiteral("Unable to delete selected classes"));
    const Json summary = extractMap(dataOrBody(reply));
    bool ok = false;
    // ok tells a count of 0 from a count that is missing or no whole number; toInt returns 0 for
    // both.
    const int deleted = json::text(json::find(summary, "deleted_count")).toInt(&ok);
    // A reported "0" is returned as 0. Without a readable count, the ids 5, 3, 5 give 2.
    co_return ok ? deleted : static_cast<int>(ids.size());
}

QCoro::Task<Json> SchoolApiService::createDefaultAdminClasses(QString token, QStringList groups)
{
    Json body = Json::object();
    body["groups"] = textList(groups);
    co_return co_await postForMap(QStringLiteral("/admin/classes/defaults"), std::move(token), std::move(body));
}

QCoro::Task<JsonList> SchoolApiService::getClassLevels(QString token)
{
    co_return co_await timedList(QStringLiteral("/admin/class-levels"), std::move(token));
}

QCoro::Task<Json> SchoolApiService::createClassLevel(QString token, QString name)
{
    Json body = Json::object();
    body["name"] = ss(name);
    co_return co_await postForMap(QStringLiteral("/admin/class-levels"), std::move(token), std::move(body));
}

QCoro::Task<> SchoolApiService::deleteClassLevel(QString token, QString classLevelId)
{
    // The id is that of a class level, but a blank one is refused with the class text, and a
    // failed delete speaks of a class too.
    const QString path = QStringLiteral("/admin/class-levels/") + seg(requireId(classLevelId, kClassIdMissing));
    co_await direct("DELETE", path, std::move(token), std::nullopt, QStringLiteral("Unable to delete class"));
}

QCoro::Task<Json> SchoolApiService::createSections(QString token, Json classLevelIds, QString sectionName)
{
    Json body = Json::object();
    body["section_name"] = ss(sectionName);
    // Sent in whatever JSON form the caller built; unlike deleteAdminClasses, nothing is gathered
    // or made distinct here.
    body["class_level_ids"] = std::move(classLevelIds);
    co_return co_await postForMap(QStringLiteral("/admin/sections"), std::move(token), std::move(body));
}

// ---- Academic sessions and promotion --------------------------------------------------------

QCoro::Task<JsonList> SchoolApiService::getAcademicSessions(QString token, QString schoolId)
{
    // An empty school id leaves the parameter out, and the address is then asked without a school.
    const QString path = Query().addIf(!schoolId.isEmpty(), QStringLiteral("school_id"), schoolId)
                             .on(QStringLiteral("/admin/academic-sessions"));
    co_return co_await directList(path, std::move(token), QStringLiteral("Unable to load academic sessions"));
}

QCoro::Task<Json> SchoolApiService::createAcademicSession(QString token, QString name, std::optional<QString> startDate,
                                                          std::optional<QString> endDate)
{
    Json body = sessionBody(name, startDate, endDate);
    co_return co_await postForMap(QStringLiteral("/admin/academic-sessions"), std::move(token), std::move(body));
}

QCoro::Task<Json> SchoolApiService::updateAcademicSession(QString token, QString id, QString name,
                                                          std::optional<QString> startDate, std::optional<QString> endDate)
{
    // The same body as for a new session: the name is sent each time, and a date that is not given
    // is absent rather than null, so this call does not ask for it to be cleared.
    Json body = sessionBody(name, startDate, endDate);
    co_return co_await directMap("PUT", QStringLiteral("/admin/academic-sessions/") + seg(id), std::move(token),
                                 std::move(body), QStringLiteral("Unable to update academic session"));
}

QCoro::Task<> SchoolApiService::deleteAcademicSession(QString token, QString id)
{
    co_await direct("DELETE", QStringLiteral("/admin/academic-sessions/") + seg(id), std::move(token), std::nullopt,
                    QStringLiteral("Unable to delete academic session"));
}

QCoro::Task<Json> SchoolApiService::activateAcademicSession(QString token, QString id)
{
    const QString path = QStringLiteral("/admin/academic-sessions/") + seg(requireId(id, kSessionIdMissing))
        + QStringLiteral("/activate");
    // The path says everything, so the body is an empty object, {}, and not null.
    Json body = Json::object();
    co_return co_await postForMap(path, std::move(token), std::move(body));
}

QCoro::Task<Json> SchoolApiService::previewPromotion(QString token, QString targetSessionName, QString startDate,
                                                     QString endDate, Json mappings)
{
    // Must stay the same as in runPromotion: the two differ in their address alone, and a preview
    // describes the run only while equal arguments give equal bodies.
    Json body = promotionBody(targetSessionName, startDate, endDate);
    body["mappings"] = std::move(mappings);
    co_return co_await postForMap(QStringLiteral("/admin/promotions/preview"), std::move(token), std::move(body));
}

QCoro::Task<Json> SchoolApiService::runPromotion(QString token, QString targetSessionName, QString startDate, QString endDate,
                                                 Json mappings)
{
    Json body = promotionBody(targetSessionName, startDate, endDate);
    body["mappings"] = std::move(mappings);
    co_return co_await postForMap(QStringLiteral("/admin/promotions/run"), std::move(token), std::move(body));
}

QCoro::Task<Json> SchoolApiService::promoteClassStudents(QString token, QString classId, Json targetClassId,
                                                         QString targetSessionName, QString startDate, QString endDate,
                                                         Json studentIds)
{
    const QString path = QStringLiteral("/admin/classes/") + seg(requireId(classId, kClassIdMissing))
        + QStringLiteral("/promote-selected");
    // Not made with promotionBody, which sends to_session_name even when it is empty; here the
    // session, like the class and the dates, is left out when empty.
    Json body = Json::object();
    // The text serves the test alone. The value goes out in its own JSON type, so a number stays a
    // number.
    if (!json::text(targetClassId).isEmpty())
        body["to_class_id"] = std::move(targetClassId);
    if (!targetSessionName.isEmpty())
        body["to_session_name"] = ss(targetSessionName);
    if (!startDate.isEmpty())
        body["starts_on"] = ss(startDate);
    if (!endDate.isEmpty())
        body["ends_on"] = ss(endDate);
    // Set without a condition, unlike the keys above: the request carries student_ids whatever the
    // caller passed.
    body["student_ids"] = std::move(studentIds);
    co_return co_await postForMap(path, std::move(token), std::move(body));
}

} // namespace qb
