#pragma once
// The REST client through which screens and services reach the school backend.
//
// Every operation is a coroutine. Every one but get() takes the access token first. A
// refusal by the backend raises SchoolApiException with the text to show; time-outs,
// transport failures, malformed replies and failed exports raise the other types of
// services/api_errors.h.
//
// The instance shares its HTTP client: the signed-in session holds one service on its one
// client (AuthProvider::api()), and every screen uses that one, so connections carry over from
// screen to screen. A call in flight keeps the client alive until it ends, and an owner keeps
// the service in its coroutine's frame (a std::shared_ptr), so an owner may be destroyed while
// its calls are still running (the owner checks its own guard after the await, as usual).

#include "services/http_client.h"
#include "core/json.h"
#include "services/api_errors.h"
#include "services/request_funnel.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>


namespace qb {


class SchoolApiService
{
public:
    // A service on client, which it shares with its other users (the session's service is made
    // by the session holder on its one client).
    explicit SchoolApiService(std::shared_ptr<HttpClient> client);
    ~SchoolApiService();
    SchoolApiService(const SchoolApiService &) = delete;
    SchoolApiService &operator=(const SchoolApiService &) = delete;

    // Time limits (those of every request, see services/request_funnel.h). Tests may shorten
    // them; they apply to requests started afterwards.
    using Timeouts = RequestTimeouts;
    static Timeouts timeouts();
    static void setTimeouts(const Timeouts &value);

    static constexpr qint64 kMaxUploadBytes = 10'485'760;

    // ---- Shared lookups and generic records -------------------------------------------
    QCoro::Task<Json> get(QString path); // no token
    QCoro::Task<JsonList> getClasses(QString token);
    QCoro::Task<JsonList> getAdminClasses(QString token, QString schoolId = {});
    QCoro::Task<JsonList> getContentClasses(QString token);
    QCoro::Task<JsonList> getTeacherStudents(QString token, std::optional<qint64> classId = std::nullopt);
    // The students of every class. A failed student request counts as no students; with
    // failWhenNoneLoaded the gathering fails when none of its student requests succeeded; with
    // failOnAnyFailure it fails at the first failed request (an export must not be partial).
    QCoro::Task<JsonList> getAllTeacherStudents(QString token, bool failWhenNoneLoaded = false,
                                                bool failOnAnyFailure = false);
    QCoro::Task<JsonList> getSubjects(QString token, std::optional<qint64> classId = std::nullopt);
    QCoro::Task<JsonList> getAdminUsers(QString token, QString role = {});
    // The request of a school to join (no token): the form's fields as multipart text fields in
    // their order, then the logo when a path is given, shrunk first as uploads are (the shrunk
    // copy is removed afterwards). A refusal raises SchoolApiException with its text, or
    // "Request failed. Please try again."; a failure reply that is not JSON raises ApiFormatError.
    QCoro::Task<> submitSchoolRequest(Json form, QString logoPath = {});
    QCoro::Task<JsonList> getFeatureList(QString token, QString path);
    // The rows of one list reply and, for a page of a paged reply, its "total", "current_page"
    // and "last_page". With a page number, that page is asked for (the query "page"); with a
    // page size, pages of that size (the query "per_page"). Lists read whole: list_pages.h.
    struct ListPage
    {
        JsonList rows;
        std::optional<qint64> total;
        std::optional<qint64> currentPage;
        std::optional<qint64> lastPage;
    };
    QCoro::Task<ListPage> getFeatureListPage(QString token, QString path, std::optional<int> page = std::nullopt,
                                             std::optional<int> perPage = std::nullopt);
    QCoro::Task<Json> getFeatureDetail(QString token, QString path);
    QCoro::Task<Json> createFeatureItem(QString token, QString path, Json body);
    QCoro::Task<Json> updateFeatureItem(QString token, QString path, Json body);
    QCoro::Task<> deleteFeatureItem(QString token, QString path);

    // ---- Home, notifications, notices and gallery -------------------------------------
    QCoro::Task<JsonList> getVanAlerts(QString token);
    // Module word -> unread count, in the reply's key order.
    QCoro::Task<Json> getUnreadNotificationSummary(QString token);
    QCoro::Task<> markNotificationViewed(QString token, QString module);
    QCoro::Task<Json> getParentDashboardStats(QString token);
    QCoro::Task<Json> getTeacherDashboardStats(QString token);
    QCoro::Task<Json> getAdminDashboardStats(QString token);
    QCoro::Task<Json> getStorageAnalysis(QString token);
    // std::nullopt when there is no card today.
    QCoro::Task<std::optional<Json>> getTodayBirthdayCard(QString token, QString studentId = {});
    QCoro::Task<JsonList> getAnnouncements(QString token);
    QCoro::Task<Json> createAnnouncement(QString token, Json body);
    QCoro::Task<Json> updateAnnouncement(QString token, QString id, Json body);
    QCoro::Task<> deleteAnnouncement(QString token, QString id);
    QCoro::Task<JsonList> getGalleryCategories(QString token);
    QCoro::Task<JsonList> getGalleryItems(QString token, QString albumId);
    QCoro::Task<Json> createGalleryCategory(QString token, QString name, QString description);
    QCoro::Task<Json> updateGalleryCategory(QString token, QString id, QString name, QString description);
    QCoro::Task<> deleteGalleryCategory(QString token, QString id);
    QCoro::Task<> deleteGalleryItem(QString token, QString id);
    QCoro::Task<Json> uploadGalleryItem(QString token, QString albumId, QString filePath,
                                        UploadProgress progress = {},
                                        std::optional<QString> title = std::nullopt);
    QCoro::Task<Json> uploadFile(QString token, QString filePath, QString module, UploadProgress progress = {});

    // ---- Academics and student documents ----------------------------------------------
    QCoro::Task<JsonList> getAttendance(QString token, std::optional<qint64> studentId = std::nullopt,
                                        std::optional<qint64> year = std::nullopt,
                                        std::optional<qint64> month = std::nullopt);
    QCoro::Task<JsonList> getAttendanceStudents(QString token, std::optional<qint64> classId);
    QCoro::Task<> saveAttendance(QString token, QString date, std::optional<qint64> classId, JsonList records);
    QCoro::Task<JsonList> getHomework(QString token);
    QCoro::Task<Json> createHomework(QString token, Json body);
    QCoro::Task<Json> updateHomework(QString token, QString id, Json body);
    QCoro::Task<> deleteHomework(QString token, QString id);
    QCoro::Task<JsonList> getResults(QString token, std::optional<qint64> classId, QString role);
    QCoro::Task<Json> importExamResults(QString token, Json body);
    QCoro::Task<Json> importClassTestResults(QString token, Json body);
    QCoro::Task<Json> submitOnlineTest(QString token, Json answers, QString studentId, QString testId);
    QCoro::Task<JsonList> getPtmSessions(QString token);
    QCoro::Task<Json> createPtmSession(QString token, Json body);
    QCoro::Task<Json> updatePtmSession(QString token, Json body, QString id);
    QCoro::Task<> deletePtmSession(QString token, QString id);
    QCoro::Task<Json> getStudentProfile(QString token, QString studentId);
    QCoro::Task<Json> uploadStudentDocument(QString token, QString filePath, QString studentId, QString title);
    QCoro::Task<Json> publishRenderedStudentDocument(QString token, QString documentType, Json renderPayload,
                                                     QString studentId, QString title);
    QCoro::Task<> deleteStudentDocument(QString token, QString documentId, QString studentId);
    QCoro::Task<JsonList> getPublishedDocuments(QString token, QString keyword);

    // ---- School set-up and user administration ----------------------------------------
    // A photo is sent when photoPath is not blank.
    QCoro::Task<Json> createAdminUser(QString token, Json body, QString photoPath = {});
    QCoro::Task<Json> updateAdminUser(QString token, Json body, QString photoPath, QString userId);
    QCoro::Task<> deleteAdminUser(QString token, QString userId);
    QCoro::Task<Json> importAdminUsers(QString token, JsonList rows);
    QCoro::Task<Json> addAdminStudent(QString token, Json body, QString photoPath = {});
    QCoro::Task<> updateAdminStudent(QString token, Json body, QString photoPath, QString studentId);
    QCoro::Task<> deleteAdminStudent(QString token, QString studentId);
    QCoro::Task<Json> importAdminStudents(QString token, JsonList rows);
    QCoro::Task<JsonList> getSchoolCustomFields(QString token);
    QCoro::Task<QStringList> getSocialCategories(QString token);
    QCoro::Task<Json> getAdminClassDetail(QString token, QString classId);
    QCoro::Task<Json> updateAdminClass(QString token, QString classId, Json body);
    QCoro::Task<> deleteAdminClass(QString token, QString classId);
    QCoro::Task<Json> duplicateAdminClass(QString token, QString classId, QString section);
    // The number of classes deleted.
    QCoro::Task<int> deleteAdminClasses(QString token, QList<qint64> classIds);
    QCoro::Task<Json> createDefaultAdminClasses(QString token, QStringList groups);
    QCoro::Task<JsonList> getClassLevels(QString token);
    QCoro::Task<Json> createClassLevel(QString token, QString name);
    QCoro::Task<> deleteClassLevel(QString token, QString classLevelId);
    QCoro::Task<Json> createSections(QString token, Json classLevelIds, QString sectionName);
    QCoro::Task<JsonList> getAcademicSessions(QString token, QString schoolId = {});
    QCoro::Task<Json> createAcademicSession(QString token, QString name, std::optional<QString> startDate,
                                            std::optional<QString> endDate);
    QCoro::Task<Json> updateAcademicSession(QString token, QString id, QString name,
                                            std::optional<QString> startDate, std::optional<QString> endDate);
    QCoro::Task<> deleteAcademicSession(QString token, QString id);
    QCoro::Task<Json> activateAcademicSession(QString token, QString id);
    QCoro::Task<Json> previewPromotion(QString token, QString targetSessionName, QString startDate,
                                       QString endDate, Json mappings);
    QCoro::Task<Json> runPromotion(QString token, QString targetSessionName, QString startDate, QString endDate,
                                   Json mappings);
    QCoro::Task<Json> promoteClassStudents(QString token, QString classId, Json targetClassId,
                                           QString targetSessionName, QString startDate, QString endDate,
                                           Json studentIds);

    // ---- Fees, accounts and payroll ---------------------------------------------------
    QCoro::Task<Json> getFees(QString token, std::optional<qint64> studentId = std::nullopt);
    QCoro::Task<JsonList> getFeeStudents(QString token, QString search);
    // amount as given: a whole number stays whole (1500), a decimal stays decimal (1500.5).
    QCoro::Task<Json> createClassEventFee(QString token, Json amount, qint64 classId, QString dueDate,
                                          QString eventName, Json studentIds);
    QCoro::Task<JsonList> getFeePaymentOptions(QString token);
    QCoro::Task<Json> createFeePaymentOption(QString token, QString qrImagePath, QString title, QString upiId);
    QCoro::Task<Json> updateFeePaymentOption(QString token, bool active, qint64 optionId, QString qrImagePath,
                                             QString title, QString upiId);
    QCoro::Task<> deleteFeePaymentOption(QString token, qint64 optionId);
    QCoro::Task<Json> submitFeePaymentRequest(QString token, Json amount, QList<qint64> feeItemIds,
                                              QString notes, qint64 studentId, QString transactionId);
    QCoro::Task<JsonList> getFeePaymentRequests(QString token, QString search, QString status = {});
    QCoro::Task<Json> approveFeePaymentRequest(QString token, qint64 requestId);
    QCoro::Task<Json> rejectFeePaymentRequest(QString token, QString reason, qint64 requestId);
    QCoro::Task<Json> getAccountantDashboard(QString token);
    QCoro::Task<JsonList> getAccountantRecords(QString token, QString kind);
    QCoro::Task<Json> createAccountantRecord(QString token, QString kind, Json body);
    QCoro::Task<Json> updateAccountantRecord(QString token, QString id, QString kind, Json body);
    QCoro::Task<Json> getAccountantReports(QString token);
    // {"data": [rows], "meta": {"current_page", "last_page", "total"}}.
    QCoro::Task<Json> getPayrollBatchesPaginated(QString token, int page, QString search, QString status);
    QCoro::Task<Json> getPayrollBatch(QString token, QString batchId);
    QCoro::Task<Json> createPayrollBatch(QString token, Json body);
    QCoro::Task<Json> processPayrollBatch(QString token, QString batchId);
    QCoro::Task<Json> updatePayrollSlip(QString token, QString batchId, Json body, QString slipId);
    QCoro::Task<> importPayrollBatch(QString token, qint64 batchId, QString filePath);
    QCoro::Task<> exportPayrollBatch(QString token, qint64 batchId, QString savePath);
    QCoro::Task<JsonList> getPayrollStructures(QString token);
    QCoro::Task<Json> updatePayrollStructure(QString token, Json body);
    QCoro::Task<> importPayrollStructures(QString token, QString filePath);
    QCoro::Task<> exportPayrollStructures(QString token, QString savePath);

    // ---- Front office, inventory and alumni -------------------------------------------
    QCoro::Task<Json> getOfficeDashboard(QString token);
    QCoro::Task<Json> checkoutVisitor(QString token, QString visitorId);
    QCoro::Task<Json> getInventorySummary(QString token);
    QCoro::Task<JsonList> getAssets(QString token);
    QCoro::Task<Json> createAsset(QString token, Json body);
    QCoro::Task<Json> updateAsset(QString token, QString id, Json body);
    QCoro::Task<> deleteAsset(QString token, QString id);
    QCoro::Task<JsonList> getAssetCategories(QString token);
    QCoro::Task<Json> createAssetCategory(QString token, QString name);
    QCoro::Task<> updateAssetCategory(QString token, QString id, QString name);
    QCoro::Task<> deleteAssetCategory(QString token, QString id);
    QCoro::Task<> importAssetCategories(QString token, QString filePath);
    QCoro::Task<> exportAssetCategories(QString token, QString savePath);
    QCoro::Task<JsonList> getAlumniYears(QString token);
    QCoro::Task<JsonList> getAlumni(QString token, QString search, std::optional<QString> graduationYear = std::nullopt);
    QCoro::Task<Json> createAlumni(QString token, Json body);
    QCoro::Task<Json> updateAlumni(QString token, QString id, Json body);
    QCoro::Task<> deleteAlumni(QString token, QString id);

    // ---- Transport, hostel, reports and analytics -------------------------------------
    QCoro::Task<Json> getLiveVan(QString token, QString studentId);
    QCoro::Task<Json> resendArrivalRequest(QString token, Json confirmationId);
    QCoro::Task<> respondVanArrival(QString token, Json confirmationId, QString status);
    QCoro::Task<> saveParentLocation(QString token, Json studentId, double latitude, double longitude,
                                     QString label = QStringLiteral("Home"));
    QCoro::Task<> assignVanStudents(QString token, QString stopName, Json studentIds, Json vanId);
    QCoro::Task<> startVanTrip(QString token);
    QCoro::Task<> endVanTrip(QString token);
    QCoro::Task<JsonList> getHostelRooms(QString token);
    QCoro::Task<JsonList> getHostelAttendance(QString token, QString date, qint64 roomId);
    QCoro::Task<> saveHostelAttendance(QString token, QString date, JsonList records, qint64 roomId);
    QCoro::Task<Json> getStudentStrengthReport(QString token, QString classId = {}, QString month = {});
    QCoro::Task<Json> getAttendanceReport(QString token, QString classId, QString month);
    QCoro::Task<JsonList> getFeeDefaultersReport(QString token, QString classId = {}, QString month = {});
    QCoro::Task<Json> getAnalyticsOverview(QString token);
    QCoro::Task<Json> getFeeAnalytics(QString token);
    QCoro::Task<Json> getAttendanceAnalytics(QString token);
    QCoro::Task<Json> getAcademicAnalytics(QString token);
    QCoro::Task<Json> getPayrollAnalytics(QString token);

    // ---- Reply rules shared by every operation (public for tests and benchmarks) ------
    // Decodes a reply body by its content type's character set. Null for an empty body.
    // Throws SchoolApiException for status 413 and for text that is not JSON.
    static Json parseReply(int status, const QByteArray &contentType, const QByteArray &body);
    // Throws SchoolApiException (text from extractError) unless status is 2xx and the body
    // is not an object whose "success" is false.
    static void ensureSuccess(int status, const Json &body, const QString &fallback);
    static QString extractError(const Json &body, const QString &fallback);
    // The rows of a list reply (objects only, in order). A body without rows (empty, not an
    // object, no "data" or a null one) gives none; a reply holding an object, a text or a
    // number where its rows belong throws ApiFormatError "The server's reply is not a list.".
    static JsonList extractList(const Json &body);
    static JsonList extractList(Json &&body);
    // The record count a paged reply announces: a whole, non-negative "total" of the body, of
    // its "meta", of its "data" or of its data's "meta"; none otherwise.
    static std::optional<qint64> extractTotal(const Json &body);
    // A whole number of the page object (key "current_page", "last_page"…), found where
    // extractTotal looks.
    static std::optional<qint64> extractPageNumber(const Json &body, std::string_view key);
    static Json extractMap(const Json &value);
    // The body's "data" when the body is an object whose "data" is not null, else the body.
    static const Json &dataOrBody(const Json &body);
    // Text fields of a multipart form: nulls dropped, booleans "1"/"0", the rest as text.
    static std::vector<std::pair<QString, QString>> multipartFields(const Json &map);

    // Row rules of the class and student lists (public for tests).
    static Json normalizeAdminClass(const Json &row);
    static JsonList uniqueClassRows(JsonList rows);
    static Json normalizeStudent(const Json &row);
    // normalizeStudent on the row itself, which is neither copied nor moved.
    static void shapeStudent(Json &row);
    // What a list read does to each of its rows where the reply is decoded (on a worker thread for
    // a large reply, so it must touch nothing but the row).
    using RowShape = void (*)(Json &row);

private:
    using Fields = std::vector<std::pair<QString, QString>>;
    struct FilePart
    {
        QString field;
        QString path;
    };
    using ExtraHeaders = std::vector<std::pair<QByteArray, QByteArray>>;

    // The four common routines: JSON headers, 30-second deadline, fixed fallback texts.
    QCoro::Task<Json> timedGet(QString path, QString token);
    QCoro::Task<Json> timedPost(QString path, QString token, Json body);
    QCoro::Task<Json> timedPut(QString path, QString token, Json body);
    QCoro::Task<Json> timedDelete(QString path, QString token);
    // A JSON request without a time limit and with the operation's own fallback text.
    QCoro::Task<Json> direct(QByteArray verb, QString path, QString token, std::optional<Json> body,
                             QString fallback, ExtraHeaders extra = {});
    // Multipart POST through the service's client (photo and QR-image forms).
    QCoro::Task<Json> multipart(QString path, QString token, Fields fields, std::optional<FilePart> file,
                                QString fallback);
    // Multipart POST of a spreadsheet; a failure to reach the backend becomes
    // "Upload failed. Please check your connection.".
    QCoro::Task<> sendImport(QString path, QString token, FilePart file, QString fallback);
    // Upload with progress: compress, size check, phase time-outs.
    QCoro::Task<Json> upload(QString path, QString token, Fields fields, FilePart file, UploadProgress progress);
    // GET a file and write it to savePath.
    QCoro::Task<> exportFile(QString path, QString token, QString savePath);

    // The usual readings of a reply: the rows of a list, or the map of the data-or-body value.
    QCoro::Task<JsonList> timedList(QString path, QString token);
    QCoro::Task<Json> timedMap(QString path, QString token);
    QCoro::Task<Json> postForMap(QString path, QString token, Json body);
    QCoro::Task<JsonList> directList(QString path, QString token, QString fallback, RowShape shape = nullptr);
    // A GET of a list (with the total deadline when limited): the reply decoded, checked, its rows
    // taken out and shaped where its bytes are decoded, off the calling thread for a large reply.
    QCoro::Task<JsonList> getRows(QString path, QString token, QString fallback, bool limited, RowShape shape);
    QCoro::Task<Json> directMap(QByteArray verb, QString path, QString token, std::optional<Json> body, QString fallback);
    // Student rows of path, for one class or all, each through normalizeStudent where the reply is
    // decoded.
    QCoro::Task<JsonList> studentRows(QString path, QString token, std::optional<qint64> classId);

    QCoro::Task<Json> send(QByteArray verb, QString path, QString token, std::optional<Json> body,
                           QString fallback, bool limited, ExtraHeaders extra);
    // The rows of a list the backend answers in pages ("data" holding "data" and "last_page"),
    // every page read in turn; any other reply read as a list.
    QCoro::Task<JsonList> pagedList(QString path, QString token, QString fallback);
    QCoro::Task<Json> strictReport(QString path, QString token);

    std::shared_ptr<HttpClient> m_client;
};

} // namespace qb
