// Every operation of the backend client, one row each: what goes over the wire (method, path,
// query, body with its key order, headers) and the text its caller gets when the backend
// answers with a failure.

#include "services/api_config.h"
#include "services/school_api_service.h"
#include "support/api_outcome.h"
#include "support/environment.h"
#include "support/fake_platform.h"
#include "support/loopback_backend.h"
#include "support/multipart_reader.h"

#include <QFile>
#include <QTemporaryDir>

using namespace qb;
using namespace qb::test;

namespace {

// Runs each row against a loopback server twice: first with the row's success reply, to compare
// the recorded request, then with a 500, to compare the failure. Seven family functions build the
// rows, and catalogue() joins them for both the count check and the data table. A row holds a
// lambda that starts the operation on whatever client it is given, so nothing is sent until wire()
// calls it. initTestCase() has to set the folder, write the upload files and fix the clock before
// that happens. init() and cleanup() give each row a fresh backend.
const QString kToken = QStringLiteral("tok-123");
// init() hands this to the backend setup, and wire() expects the same bytes back in the
// x-quillby-client-key header of each row's request.
const QByteArray kClientKey = "test-client-key-0123456789abcd";

// The row lambdas capture nothing, so they reach the temporary folder through this global. It is
// empty until initTestCase() fills it, and file() reads it when a row is called, not when the row
// is built.
QString g_dir;

// A file in the test's folder.
QString file(const char *name)
{
    // This joins a path and does not touch the disk. Upload names must also be in the list in
    // initTestCase(); the "-out" names are download targets and are not created there.
    return g_dir + QLatin1Char('/') + QLatin1String(name);
}

// Rows compare bodies byte for byte, so they rely on the parsed value keeping its key order and
// its number form, such as 1500.0.
Json J(const char *text)
{
    // The parse result is dereferenced without a check, so the text must be valid JSON.
    return *parseJson(QByteArray(text));
}

// Turns a JSON array text into the row list that the attendance and import operations take.
JsonList rowsOf(const char *text)
{
    JsonList rows;
    // J() returns a temporary, which the range-for keeps alive until the loop ends.
    for (const Json &row : J(text))
        rows.push_back(row);
    return rows;
}

// Operations return different result types, and a row needs one common signature. The result is
// dropped here, but an exception still comes out of the co_await and so reaches outcomeOf().
template <typename T>
QCoro::Task<> discard(QCoro::Task<T> task)
{
    // The task was taken by value, so it lives in this coroutine's frame while the operation is
    // suspended.
    co_await std::move(task);
}

// Chosen for operations that return no value: for a plain Task<> a non-template overload wins over
// the template.
QCoro::Task<> discard(QCoro::Task<> task)
{
    co_await std::move(task);
}

using Call = std::function<QCoro::Task<>(SchoolApiService &, const QString &)>;
// The row's expression must call the client as "a" and the token as "t". Q_UNUSED is for the one
// row that ignores the token, the anonymous get. A comma in the expression has to sit inside
// parentheses, as in QList<qint64>({4, 4, 9}), or the preprocessor splits the argument.
#define CALL(expr) [](SchoolApiService &a, const QString &t) { Q_UNUSED(t); return discard(expr); }

// The headers a request carries.
enum class Heads { json, form, anonymous };

// One expected exchange. The defaults fit a plain JSON operation, and the chained setters return
// the same object, so a row states just what differs, as in op(...).q(...).b(...). It is default
// constructible and copyable, which QVariant needs to carry it through the data table.
struct WireCase
{
    QString name;
    Call call;
    QByteArray method;
    QByteArray path; // as sent, percent-encoding kept
    // Compared in its raw encoded form, without the question mark. A row that leaves it empty
    // asserts that no query text was sent.
    QByteArray query;
    QByteArray body; // JSON text, or the form as "field=value|field@filename"
    Heads heads = Heads::json;
    QString failure; // text of the failure when the backend answers 500 {}; empty: never fails
    // Compared with the kind that outcomeOf() reports, so a failure of the right text but the
    // wrong kind does not pass.
    QString failureKind = QStringLiteral("school");
    // A page of no rows: an empty list to the list operations, an object to the others.
    QByteArray reply = R"({"success":true,"data":{"data":[]}})";
    // Turns on the check of the two cache headers. When it is false their presence is not looked
    // at.
    bool noCache = false;

    WireCase &q(QByteArray v) { query = std::move(v); return *this; }
    WireCase &b(QByteArray v) { body = std::move(v); return *this; }
    // Sets body and headers together, because in form mode the body is the flattened text that
    // formOf() yields, not the raw bytes.
    WireCase &form(QByteArray v) { body = std::move(v); heads = Heads::form; return *this; }
    WireCase &anonymous() { heads = Heads::anonymous; return *this; }
    WireCase &replyWith(QByteArray v) { reply = std::move(v); return *this; }
    // Replaces the empty failure text these rows pass to op(), which would otherwise mean that the
    // call succeeds despite the 500. The number in the text is the status that wire() answers
    // with.
    WireCase &exportFailure() { failureKind = QStringLiteral("export"); failure = QStringLiteral("Export failed: 500"); return *this; }
    WireCase &withNoCache() { noCache = true; return *this; }
};

// Takes what each row must state; the rest is added by the setters.
WireCase op(const char *name, Call call, QByteArray method, QByteArray path, const char *failure)
{
    WireCase c;
    c.name = QLatin1String(name);
    c.call = std::move(call);
    c.method = std::move(method);
    // Rows leave out the common prefix: "/homework/5" is expected on the wire as
    // "/api/homework/5".
    c.path = "/api" + path;
    c.failure = QLatin1String(failure);
    return c;
}

// Texts shared by many rows, here for GET rows; kSave goes with POST, kUpdate with PUT and kDelete
// with DELETE. Operations with wording of their own spell it out in the row.
const char *const kLoad = "Unable to load data";
const char *const kSave = "Unable to save data";
const char *const kUpdate = "Unable to update data";
const char *const kDelete = "Unable to delete data";
const char *const kUpload = "Upload failed. Please check your connection.";

// Three rows share the path /admin/classes, and getAdminClasses is the one that adds a school_id.
// getAllTeacherStudents is the one row in the catalogue that ends up with an empty failure text:
// it must still succeed when the backend answers 500, and only its first request is compared.
std::vector<WireCase> sharedOps()
{
    // "S+1 &x" must go out as S%2B1%20%26x: a bare plus may be read as a space, and a bare
    // ampersand would start another parameter. getFeatureList takes path and query in one string,
    // and "/office/visitors?status=open" must arrive split into the two. An empty object passed to
    // updateFeatureItem is still sent as {}, while deleteFeatureItem sends no body.
    return {
        op("get", CALL(a.get(QStringLiteral("/locations/countries"))), "GET", "/locations/countries", "Failed to get data").anonymous(),
        op("getClasses", CALL(a.getClasses(t)), "GET", "/meta/classes", kLoad),
        op("getAdminClasses", CALL(a.getAdminClasses(t, QStringLiteral("S+1 &x"))), "GET", "/admin/classes", "Unable to load classes")
            .q("school_id=S%2B1%20%26x"),
        op("getContentClasses", CALL(a.getContentClasses(t)), "GET", "/admin/classes", kLoad),
        op("getTeacherStudents", CALL(a.getTeacherStudents(t, 7)), "GET", "/meta/students", "Unable to load students").q("class_id=7"),
        op("getAllTeacherStudents", CALL(a.getAllTeacherStudents(t)), "GET", "/admin/classes", ""),
        op("getSubjects", CALL(a.getSubjects(t, 3)), "GET", "/subjects", "Unable to load subjects").q("class_id=3"),
        op("getAdminUsers", CALL(a.getAdminUsers(t, QStringLiteral("office_executive"))), "GET", "/admin/users", "Unable to load users")
            .q("role=office_executive"),
        op("getFeatureList", CALL(a.getFeatureList(t, QStringLiteral("/office/visitors?status=open"))), "GET", "/office/visitors", kLoad)
            .q("status=open"),
        op("getFeatureDetail", CALL(a.getFeatureDetail(t, QStringLiteral("/office/visitors/5"))), "GET", "/office/visitors/5", kLoad),
        op("createFeatureItem", CALL(a.createFeatureItem(t, QStringLiteral("/exam-results/9/update"), J(R"({"marks":88,"grade":"A"})"))),
           "POST", "/exam-results/9/update", kSave)
            .b(R"({"marks":88,"grade":"A"})"),
        op("updateFeatureItem", CALL(a.updateFeatureItem(t, QStringLiteral("/library/loans/4/return"), J("{}"))), "PUT",
           "/library/loans/4/return", kUpdate)
            .b("{}"),
        op("deleteFeatureItem", CALL(a.deleteFeatureItem(t, QStringLiteral("/office/enquiries/3"))), "DELETE", "/office/enquiries/3", kDelete),
    };
}

// updateAnnouncement carries the awkward id "a/b 7?x", which shows that the operation itself
// escapes ids: the path must hold a%2Fb%207%3Fx as one segment. The upload rows expect the bare
// file name, such as stage.gif, although the operation is given the full path in the temporary
// folder.
std::vector<WireCase> homeOps()
{
    // Null strings are sent as empty values, not left out: getGalleryItems gives "category_id="
    // and updateGalleryCategory gives "description":"". In the gallery upload the text fields come
    // before the image, and the {} argument adds no part to the form. The part names differ too:
    // "image" for the gallery, "file" for the general upload.
    return {
        op("getVanAlerts", CALL(a.getVanAlerts(t)), "GET", "/van/alerts", kLoad),
        op("getUnreadNotificationSummary", CALL(a.getUnreadNotificationSummary(t)), "GET", "/notifications/unread-summary", kLoad),
        op("markNotificationViewed", CALL(a.markNotificationViewed(t, QStringLiteral("homework"))), "POST", "/notifications/mark-viewed", kSave)
            .b(R"({"module":"homework"})"),
        op("getParentDashboardStats", CALL(a.getParentDashboardStats(t)), "GET", "/parent/dashboard-stats", kLoad),
        op("getTeacherDashboardStats", CALL(a.getTeacherDashboardStats(t)), "GET", "/teacher/dashboard-stats", kLoad),
        op("getAdminDashboardStats", CALL(a.getAdminDashboardStats(t)), "GET", "/admin/dashboard-stats", kLoad),
        op("getStorageAnalysis", CALL(a.getStorageAnalysis(t)), "GET", "/admin/storage-analysis", kLoad),
        op("getTodayBirthdayCard", CALL(a.getTodayBirthdayCard(t, QStringLiteral("12"))), "GET", "/birthdays/today-card", kLoad)
            .q("student_id=12"),
        op("getAnnouncements", CALL(a.getAnnouncements(t)), "GET", "/announcements", kLoad),
        op("createAnnouncement", CALL(a.createAnnouncement(t, J(R"({"title":"Sports day","body":"Friday"})"))), "POST", "/announcements", kSave)
            .b(R"({"title":"Sports day","body":"Friday"})"),
        op("updateAnnouncement", CALL(a.updateAnnouncement(t, QStringLiteral("a/b 7?x"), J(R"({"title":"x"})"))), "PUT",
           "/announcements/a%2Fb%207%3Fx", "Unable to update announcement")
            .b(R"({"title":"x"})"),
        op("deleteAnnouncement", CALL(a.deleteAnnouncement(t, QStringLiteral("7"))), "DELETE", "/announcements/7", "Unable to delete announcement"),
        op("getGalleryCategories", CALL(a.getGalleryCategories(t)), "GET", "/gallery/categories", kLoad),
        op("getGalleryItems", CALL(a.getGalleryItems(t, QString())), "GET", "/gallery", "Unable to load gallery").q("category_id="),
        op("createGalleryCategory", CALL(a.createGalleryCategory(t, QStringLiteral("Annual day"), QStringLiteral("Photos"))), "POST",
           "/gallery/categories", kSave)
            .b(R"({"name":"Annual day","description":"Photos"})"),
        op("updateGalleryCategory", CALL(a.updateGalleryCategory(t, QStringLiteral("4"), QStringLiteral("Annual day"), QString())), "PUT",
           "/gallery/categories/4", "Unable to update category")
            .b(R"({"name":"Annual day","description":""})"),
        op("deleteGalleryCategory", CALL(a.deleteGalleryCategory(t, QStringLiteral("4"))), "DELETE", "/gallery/categories/4",
           "Unable to delete category"),
        op("deleteGalleryItem", CALL(a.deleteGalleryItem(t, QStringLiteral("11"))), "DELETE", "/gallery/11", "Unable to delete gallery item"),
        op("uploadGalleryItem", CALL(a.uploadGalleryItem(t, QStringLiteral("4"), file("stage.gif"), {}, QStringLiteral("Stage"))), "POST",
           "/gallery/upload", kUpload)
            .form("category_id=4|title=Stage|image@stage.gif"),
        op("uploadFile", CALL(a.uploadFile(t, file("notes.pdf"), QStringLiteral("homework"))), "POST", "/uploads", kUpload)
            .form("module=homework|file@notes.pdf"),
    };
}

// Several operations take their arguments in another order than they send them.
// deleteStudentDocument gets document 30 and then student 12, but the path is
// /students/12/documents/30. submitOnlineTest gets answers, student 12 and test 3; the test goes
// into the path and the student into the body. Such ids are strings on both sides, so the compiler
// would not notice a swap, but these rows would.
std::vector<WireCase> academicOps()
{
    // saveAttendance rebuilds each record. The status "p" becomes "P" while "Late" stays as it is,
    // the extra name is dropped, and a missing student_id is sent as null. Ids keep their type, 12
    // as a number and "13" as a string. The date goes out under two keys, and class_id comes last.
    // getStudentProfile trims " 12 " before building the path. The role given to getResults does
    // not appear in its query. Uploaded and rendered documents share one path, the first as a form
    // and the second as JSON.
    return {
        op("getAttendance", CALL(a.getAttendance(t, 12, 2024, 6)), "GET", "/attendance/monthly", "Unable to load attendance")
            .q("student_id=12&year=2024&month=6"),
        op("getAttendanceStudents", CALL(a.getAttendanceStudents(t, 7)), "GET", "/attendance/class", "Unable to load students").q("class_id=7"),
        op("saveAttendance",
           CALL(a.saveAttendance(t, QStringLiteral("2024-06-03"), 7,
                                 rowsOf(R"([{"student_id":12,"status":"p","name":"x"},{"student_id":"13","status":"Late"},{"status":null}])"))),
           "POST", "/attendance/mark", "Unable to save attendance")
            .b(R"({"attendance_date":"2024-06-03","date":"2024-06-03","records":[{"student_id":12,"status":"P"},)"
               R"({"student_id":"13","status":"Late"},{"student_id":null,"status":null}],"class_id":7})"),
        op("getHomework", CALL(a.getHomework(t)), "GET", "/homework", kLoad),
        op("createHomework", CALL(a.createHomework(t, J(R"({"title":"Fractions","due":"2024-06-04"})"))), "POST", "/homework",
           "Unable to create homework")
            .b(R"({"title":"Fractions","due":"2024-06-04"})"),
        op("updateHomework", CALL(a.updateHomework(t, QStringLiteral("5"), J(R"({"title":"x"})"))), "PUT", "/homework/5",
           "Unable to update homework")
            .b(R"({"title":"x"})"),
        op("deleteHomework", CALL(a.deleteHomework(t, QStringLiteral("5"))), "DELETE", "/homework/5", "Unable to delete homework"),
        op("getResults", CALL(a.getResults(t, 7, QStringLiteral("receptionist"))), "GET", "/exam-results/teacher", "Unable to load results")
            .q("class_id=7"),
        op("importExamResults", CALL(a.importExamResults(t, J(R"({"exam":"Mid","rows":[]})"))), "POST", "/exam-results/import", kSave)
            .b(R"({"exam":"Mid","rows":[]})"),
        op("importClassTestResults", CALL(a.importClassTestResults(t, J(R"({"rows":[]})"))), "POST", "/class-test-results/import", kSave)
            .b(R"({"rows":[]})"),
        op("submitOnlineTest", CALL(a.submitOnlineTest(t, J(R"([{"q":1,"a":"B"}])"), QStringLiteral("12"), QStringLiteral("3"))), "POST",
           "/online-tests/3/submit", kSave)
            .b(R"({"student_id":"12","answers":[{"q":1,"a":"B"}]})"),
        op("getPtmSessions", CALL(a.getPtmSessions(t)), "GET", "/ptm", kLoad),
        op("createPtmSession", CALL(a.createPtmSession(t, J(R"({"title":"Term 1"})"))), "POST", "/ptm", kSave).b(R"({"title":"Term 1"})"),
        op("updatePtmSession", CALL(a.updatePtmSession(t, J(R"({"title":"x"})"), QStringLiteral("2"))), "PUT", "/ptm/2",
           "Unable to update PTM session")
            .b(R"({"title":"x"})"),
        op("deletePtmSession", CALL(a.deletePtmSession(t, QStringLiteral("2"))), "DELETE", "/ptm/2", "Unable to delete PTM session"),
        op("getStudentProfile", CALL(a.getStudentProfile(t, QStringLiteral(" 12 "))), "GET", "/students/12/profile", kLoad),
        op("uploadStudentDocument",
           CALL(a.uploadStudentDocument(t, file("tc.pdf"), QStringLiteral("12"), QStringLiteral("Transfer certificate"))), "POST",
           "/students/12/documents", kUpload)
            .form("title=Transfer certificate|file@tc.pdf"),
        op("publishRenderedStudentDocument",
           CALL(a.publishRenderedStudentDocument(t, QStringLiteral("id_card"), J(R"({"version":1})"), QStringLiteral("12"),
                                                 QStringLiteral("ID card"))),
           "POST", "/students/12/documents", kSave)
            .b(R"({"title":"ID card","document_type":"id_card","render_payload":{"version":1}})"),
        op("deleteStudentDocument", CALL(a.deleteStudentDocument(t, QStringLiteral("30"), QStringLiteral("12"))), "DELETE",
           "/students/12/documents/30", "Unable to delete student document"),
        op("getPublishedDocuments", CALL(a.getPublishedDocuments(t, QString())), "GET", "/admin/published-documents",
           "Unable to load published documents")
            .q("keyword="),
    };
}

// Updates that may carry a photo go out as a multipart POST with a _method=PUT field, so the row's
// method is POST. In these forms true becomes 1, false becomes 0 and a null value such as the note
// is left out. The field's place differs: last before the photo for a user, first for a student.
// Ids and photo paths are trimmed, so the path with a space at each end must still open face.jpg.
std::vector<WireCase> adminOps()
{
    // addAdminStudent renames name, roll_no and parent_phone to student_name, roll_number and
    // phone, and puts them after the untouched keys, keeping a null parent_id. deleteAdminClasses
    // drops the repeat in 4, 4, 9 and sends [4,9] as the body of a DELETE. Empty dates are treated
    // in two ways: createAcademicSession sends an empty starts_on but omits the unset ends_on,
    // while the promotion preview and run leave out whichever date is empty.
    return {
        op("createAdminUser", CALL(a.createAdminUser(t, J(R"({"name":"Ravi","role":"teacher"})"))), "POST", "/admin/users", kSave)
            .b(R"({"name":"Ravi","role":"teacher"})"),
        op("updateAdminUser",
           CALL(a.updateAdminUser(t, J(R"({"name":"Ravi","active":true,"note":null})"), file("face.jpg"), QStringLiteral(" 8 "))),
           "POST", "/admin/users/8", "Unable to update user")
            .form("name=Ravi|active=1|_method=PUT|profile_photo@face.jpg"),
        op("deleteAdminUser", CALL(a.deleteAdminUser(t, QStringLiteral("8"))), "DELETE", "/admin/users/8", "Unable to delete user"),
        op("importAdminUsers", CALL(a.importAdminUsers(t, rowsOf(R"([{"name":"A","role":"teacher"}])"))), "POST", "/admin/users/import", kSave)
            .b(R"({"rows":[{"name":"A","role":"teacher"}]})"),
        op("addAdminStudent",
           CALL(a.addAdminStudent(t, J(R"({"parent_id":null,"name":"Asha","roll_no":"4","parent_phone":"98","class_id":7})"))),
           "POST", "/admin/parents", kSave)
            .b(R"({"parent_id":null,"class_id":7,"student_name":"Asha","roll_number":"4","phone":"98"})"),
        op("updateAdminStudent",
           CALL(a.updateAdminStudent(t, J(R"({"name":"Asha","hostel":false})"), QLatin1Char(' ') + file("face.jpg") + QLatin1Char(' '),
                                     QStringLiteral("12"))),
           "POST", "/admin/students/12", "Unable to update student")
            .form("_method=PUT|name=Asha|hostel=0|profile_photo@face.jpg"),
        op("deleteAdminStudent", CALL(a.deleteAdminStudent(t, QStringLiteral("12"))), "DELETE", "/admin/students/12", "Unable to delete student"),
        op("importAdminStudents", CALL(a.importAdminStudents(t, rowsOf(R"([{"name":"B"}])"))), "POST", "/admin/students/import", kSave)
            .b(R"({"rows":[{"name":"B"}]})"),
        op("getSchoolCustomFields", CALL(a.getSchoolCustomFields(t)), "GET", "/school/custom-fields", kLoad),
        op("getSocialCategories", CALL(a.getSocialCategories(t)), "GET", "/school/social-categories", kLoad),
        op("getAdminClassDetail", CALL(a.getAdminClassDetail(t, QStringLiteral("7"))), "GET", "/admin/classes/7/detail", kLoad),
        op("updateAdminClass", CALL(a.updateAdminClass(t, QStringLiteral("7"), J(R"({"section":"B"})"))), "PUT", "/admin/classes/7",
           "Unable to update class")
            .b(R"({"section":"B"})"),
        op("deleteAdminClass", CALL(a.deleteAdminClass(t, QStringLiteral("7"))), "DELETE", "/admin/classes/7", "Unable to delete class"),
        op("duplicateAdminClass", CALL(a.duplicateAdminClass(t, QStringLiteral("7"), QStringLiteral("C"))), "POST",
           "/admin/classes/7/duplicate", kSave)
            .b(R"({"section":"C"})"),
        op("deleteAdminClasses", CALL(a.deleteAdminClasses(t, QList<qint64>({4, 4, 9}))), "DELETE", "/admin/classes",
           "Unable to delete selected classes")
            .b(R"({"class_ids":[4,9]})"),
        op("createDefaultAdminClasses", CALL(a.createDefaultAdminClasses(t, QStringList({"primary", "high"}))), "POST",
           "/admin/classes/defaults", kSave)
            .b(R"({"groups":["primary","high"]})"),
        op("getClassLevels", CALL(a.getClassLevels(t)), "GET", "/admin/class-levels", kLoad),
        op("createClassLevel", CALL(a.createClassLevel(t, QStringLiteral("Grade 6"))), "POST", "/admin/class-levels", kSave)
            .b(R"({"name":"Grade 6"})"),
        op("deleteClassLevel", CALL(a.deleteClassLevel(t, QStringLiteral("3"))), "DELETE", "/admin/class-levels/3", "Unable to delete class"),
        op("createSections", CALL(a.createSections(t, J("[1,2]"), QStringLiteral("B"))), "POST", "/admin/sections", kSave)
            .b(R"({"section_name":"B","class_level_ids":[1,2]})"),
        op("getAcademicSessions", CALL(a.getAcademicSessions(t)), "GET", "/admin/academic-sessions", "Unable to load academic sessions"),
        op("createAcademicSession", CALL(a.createAcademicSession(t, QStringLiteral("2024-25"), QString(), std::nullopt)), "POST",
           "/admin/academic-sessions", kSave)
            .b(R"({"name":"2024-25","starts_on":""})"),
        op("updateAcademicSession",
           CALL(a.updateAcademicSession(t, QStringLiteral("5"), QStringLiteral("2024-25"), QStringLiteral("2024-04-01"),
                                        QStringLiteral("2025-03-31"))),
           "PUT", "/admin/academic-sessions/5", "Unable to update academic session")
            .b(R"({"name":"2024-25","starts_on":"2024-04-01","ends_on":"2025-03-31"})"),
        op("deleteAcademicSession", CALL(a.deleteAcademicSession(t, QStringLiteral("5"))), "DELETE", "/admin/academic-sessions/5",
           "Unable to delete academic session"),
        op("activateAcademicSession", CALL(a.activateAcademicSession(t, QStringLiteral("5"))), "POST",
           "/admin/academic-sessions/5/activate", kSave)
            .b("{}"),
        op("previewPromotion",
           CALL(a.previewPromotion(t, QStringLiteral("2025-26"), QString(), QStringLiteral("2026-03-31"), J(R"({"7":"8"})"))),
           "POST", "/admin/promotions/preview", kSave)
            .b(R"({"to_session_name":"2025-26","ends_on":"2026-03-31","mappings":{"7":"8"}})"),
        op("runPromotion",
           CALL(a.runPromotion(t, QStringLiteral("2025-26"), QStringLiteral("2025-04-01"), QString(), J(R"({"7":"8"})"))), "POST",
           "/admin/promotions/run", kSave)
            .b(R"({"to_session_name":"2025-26","starts_on":"2025-04-01","mappings":{"7":"8"}})"),
        op("promoteClassStudents",
           CALL(a.promoteClassStudents(t, QStringLiteral("7"), J("8"), QStringLiteral("2025-26"), QStringLiteral("2025-04-01"),
                                       QStringLiteral("2026-03-31"), J("[12,13]"))),
           "POST", "/admin/classes/7/promote-selected", kSave)
            .b(R"({"to_class_id":8,"to_session_name":"2025-26","starts_on":"2025-04-01","ends_on":"2026-03-31","student_ids":[12,13]})"),
    };
}

// Typed text is trimmed before sending: " asha k " becomes asha%20k, with the inner space kept,
// and " UTR1 " becomes UTR1. A reject reason of blanks alone counts as none, so the body is just
// {}. Amounts are doubles and keep their decimal form, 1500.0 and not 1500, which matters because
// bodies are compared as text. The payment_mode "UPI" is added by the client, since the caller
// does not pass it.
std::vector<WireCase> feeOps()
{
    // updateFeePaymentOption gets an empty image path and an empty UPI id: the first adds no file
    // part, the second is still sent as "upi_id=". The filter "all" for payroll batches does not
    // reach the query, and the plus in "June+July" must become %2B. processPayrollBatch sends a
    // PUT with no body, unlike approveFeePaymentRequest, which posts {}. The export rows pass a
    // target path for the download, and their empty failure text is filled in by exportFailure().
    return {
        op("getFees", CALL(a.getFees(t, 42)), "GET", "/fees/students/42", kLoad),
        op("getFeeStudents", CALL(a.getFeeStudents(t, QStringLiteral(" asha k "))), "GET", "/fees/students", "Unable to load students")
            .q("search=asha%20k"),
        op("createClassEventFee",
           CALL(a.createClassEventFee(t, 1500.0, 7, QStringLiteral(" 2024-07-01 "), QStringLiteral("Picnic"), J("[12]"))), "POST",
           "/fees/classes/7/event-due", kSave)
            .b(R"({"event_name":"Picnic","amount":1500.0,"due_date":"2024-07-01","student_ids":[12]})"),
        op("getFeePaymentOptions", CALL(a.getFeePaymentOptions(t)), "GET", "/fees/payment-options", kLoad),
        op("createFeePaymentOption",
           CALL(a.createFeePaymentOption(t, file("qr.png"), QStringLiteral("School UPI"), QStringLiteral(" school@upi "))), "POST",
           "/fees/payment-options", "Unable to save payment option")
            .form("title=School UPI|upi_id=school@upi|qr_image@qr.png"),
        op("updateFeePaymentOption",
           CALL(a.updateFeePaymentOption(t, false, 3, QString(), QStringLiteral("School UPI"), QString())), "POST",
           "/fees/payment-options/3", "Unable to update payment option")
            .form("_method=PUT|title=School UPI|upi_id=|is_active=0"),
        op("deleteFeePaymentOption", CALL(a.deleteFeePaymentOption(t, 3)), "DELETE", "/fees/payment-options/3", kDelete),
        op("submitFeePaymentRequest",
           CALL(a.submitFeePaymentRequest(t, 2500.5, QList<qint64>({1, 2}), QStringLiteral(" paid "), 12, QStringLiteral(" UTR1 "))),
           "POST", "/fees/payment-requests", kSave)
            .b(R"({"student_id":12,"amount":2500.5,"transaction_id":"UTR1","payment_mode":"UPI","fee_item_ids":[1,2],"notes":"paid"})"),
        op("getFeePaymentRequests", CALL(a.getFeePaymentRequests(t, QStringLiteral(" ravi "), QStringLiteral("pending"))), "GET",
           "/fees/payment-requests", "Unable to load payment requests")
            .q("status=pending&search=ravi"),
        op("approveFeePaymentRequest", CALL(a.approveFeePaymentRequest(t, 9)), "POST", "/fees/payment-requests/9/approve", kSave).b("{}"),
        op("rejectFeePaymentRequest", CALL(a.rejectFeePaymentRequest(t, QStringLiteral("  "), 9)), "POST", "/fees/payment-requests/9/reject",
           kSave)
            .b("{}"),
        op("getAccountantDashboard", CALL(a.getAccountantDashboard(t)), "GET", "/accountant/dashboard", kLoad),
        op("getAccountantRecords", CALL(a.getAccountantRecords(t, QStringLiteral("cash-closings"))), "GET", "/accountant/cash-closings", kLoad),
        op("createAccountantRecord", CALL(a.createAccountantRecord(t, QStringLiteral("expenses"), J(R"({"amount":300})"))), "POST",
           "/accountant/expenses", kSave)
            .b(R"({"amount":300})"),
        op("updateAccountantRecord",
           CALL(a.updateAccountantRecord(t, QStringLiteral("4"), QStringLiteral("refunds"), J(R"({"amount":20.0})"))), "PUT",
           "/accountant/refunds/4", "Unable to update accountant record")
            .b(R"({"amount":20.0})"),
        op("getAccountantReports", CALL(a.getAccountantReports(t)), "GET", "/accountant/reports", "Unable to load accountant reports"),
        op("getPayrollBatchesPaginated",
           CALL(a.getPayrollBatchesPaginated(t, 2, QStringLiteral("June+July"), QStringLiteral("all"))), "GET", "/payroll/batches",
           "Unable to load payroll documents")
            .q("page=2&search=June%2BJuly")
            .withNoCache(),
        op("getPayrollBatch", CALL(a.getPayrollBatch(t, QStringLiteral("6"))), "GET", "/payroll/batches/6", kLoad),
        op("createPayrollBatch", CALL(a.createPayrollBatch(t, J(R"({"month":"2024-06"})"))), "POST", "/payroll/batches", kSave)
            .b(R"({"month":"2024-06"})"),
        op("processPayrollBatch", CALL(a.processPayrollBatch(t, QStringLiteral("6"))), "PUT", "/payroll/batches/6/process",
           "Unable to process payroll document"),
        op("updatePayrollSlip", CALL(a.updatePayrollSlip(t, QStringLiteral("6"), J(R"({"bonus":100})"), QStringLiteral("31"))), "PUT",
           "/payroll/batches/6/slips/31", "Unable to update payroll slip")
            .b(R"({"bonus":100})"),
        op("importPayrollBatch", CALL(a.importPayrollBatch(t, 6, file("payroll.csv"))), "POST", "/payroll/batches/6/import",
           "Unable to import batch")
            .form("file@payroll.csv"),
        op("exportPayrollBatch", CALL(a.exportPayrollBatch(t, 6, file("batch-out.csv"))), "GET", "/payroll/batches/6/export", "")
            .exportFailure(),
        op("getPayrollStructures", CALL(a.getPayrollStructures(t)), "GET", "/payroll/structures", kLoad),
        op("updatePayrollStructure", CALL(a.updatePayrollStructure(t, J(R"({"staff_id":3,"basic":30000.0})"))), "POST",
           "/payroll/structures", kSave)
            .b(R"({"staff_id":3,"basic":30000.0})"),
        op("importPayrollStructures", CALL(a.importPayrollStructures(t, file("structures.csv"))), "POST", "/payroll/structures/import",
           "Unable to import structures")
            .form("file@structures.csv"),
        op("exportPayrollStructures", CALL(a.exportPayrollStructures(t, file("structures-out.csv"))), "GET", "/payroll/structures/export", "")
            .exportFailure(),
    };
}

// checkoutVisitor takes no time from its caller. The expected check_out is the fake clock's
// 15:04:05.123 on 3 June 2024, with milliseconds and no zone suffix, so this row depends on the
// clock set in initTestCase().
std::vector<WireCase> officeOps()
{
    // getAlumni does not trim its search, so " Ravi " goes out as %20Ravi%20, unlike the fee
    // searches. createAssetCategory adds the icon "package" to the name it is given, while
    // updateAssetCategory sends the name alone, so a rename does not send an icon.
    return {
        op("getOfficeDashboard", CALL(a.getOfficeDashboard(t)), "GET", "/office/dashboard", kLoad),
        op("checkoutVisitor", CALL(a.checkoutVisitor(t, QStringLiteral("15"))), "PUT", "/office/visitors/15/checkout",
           "Unable to check out visitor")
            .b(R"({"check_out":"2024-06-03T15:04:05.123"})"),
        op("getInventorySummary", CALL(a.getInventorySummary(t)), "GET", "/inventory/summary", kLoad),
        op("getAssets", CALL(a.getAssets(t)), "GET", "/inventory/assets", "Unable to load assets"),
        op("createAsset", CALL(a.createAsset(t, J(R"({"name":"Projector","quantity":2})"))), "POST", "/inventory/assets", kSave)
            .b(R"({"name":"Projector","quantity":2})"),
        op("updateAsset", CALL(a.updateAsset(t, QStringLiteral("2"), J(R"({"name":"x"})"))), "PUT", "/inventory/assets/2",
           "Unable to update asset")
            .b(R"({"name":"x"})"),
        op("deleteAsset", CALL(a.deleteAsset(t, QStringLiteral("2"))), "DELETE", "/inventory/assets/2", "Unable to delete asset"),
        op("getAssetCategories", CALL(a.getAssetCategories(t)), "GET", "/inventory/categories", kLoad),
        op("createAssetCategory", CALL(a.createAssetCategory(t, QStringLiteral("Lab"))), "POST", "/inventory/categories", kSave)
            .b(R"({"name":"Lab","icon":"package"})"),
        op("updateAssetCategory", CALL(a.updateAssetCategory(t, QStringLiteral("3"), QStringLiteral("Labs"))), "PUT",
           "/inventory/categories/3", kUpdate)
            .b(R"({"name":"Labs"})"),
        op("deleteAssetCategory", CALL(a.deleteAssetCategory(t, QStringLiteral("3"))), "DELETE", "/inventory/categories/3", kDelete),
        op("importAssetCategories", CALL(a.importAssetCategories(t, file("categories.xlsx"))), "POST", "/inventory/categories/import",
           "Unable to import categories")
            .form("file@categories.xlsx"),
        op("exportAssetCategories", CALL(a.exportAssetCategories(t, file("categories-out.xlsx"))), "GET", "/inventory/categories/export", "")
            .exportFailure(),
        op("getAlumniYears", CALL(a.getAlumniYears(t)), "GET", "/alumni/years", kLoad),
        op("getAlumni", CALL(a.getAlumni(t, QStringLiteral(" Ravi "), QStringLiteral("2019"))), "GET", "/alumni", "Unable to load alumni")
            .q("search=%20Ravi%20&graduation_year=2019"),
        op("createAlumni", CALL(a.createAlumni(t, J(R"({"name":"R"})"))), "POST", "/alumni", kSave).b(R"({"name":"R"})"),
        op("updateAlumni", CALL(a.updateAlumni(t, QStringLiteral("4"), J(R"({"name":"R"})"))), "PUT", "/alumni/4", "Unable to update alumni")
            .b(R"({"name":"R"})"),
        op("deleteAlumni", CALL(a.deleteAlumni(t, QStringLiteral("4"))), "DELETE", "/alumni/4", "Unable to delete alumni"),
    };
}

// Ids given as JSON values keep their type in the body: J("55") is sent as the number 55, not as
// "55". The client supplies the label "Home" for a saved location and trims the stop name " Gate 2
// ". Starting and ending a trip still send an empty object as the body.
std::vector<WireCase> transportOps()
{
    // saveHostelAttendance sends the date under two keys like the class version, but puts room_id
    // before the records, where class_id comes after them. getStudentStrengthReport given "all"
    // and an empty month sends no query at all. getFeeDefaultersReport replaces the default reply
    // with one whose data is itself a list, where the default has an object that wraps the list.
    return {
        op("getLiveVan", CALL(a.getLiveVan(t, QStringLiteral("12"))), "GET", "/van/live/12", kLoad),
        op("resendArrivalRequest", CALL(a.resendArrivalRequest(t, J("55"))), "POST", "/van/arrival/resend", kSave)
            .b(R"({"confirmation_id":55})"),
        op("respondVanArrival", CALL(a.respondVanArrival(t, J("55"), QStringLiteral("confirmed"))), "POST", "/van/arrival/respond", kSave)
            .b(R"({"confirmation_id":55,"status":"confirmed"})"),
        op("saveParentLocation", CALL(a.saveParentLocation(t, J("12"), 12.9716, 77.5946)), "POST", "/parent/location/save", kSave)
            .b(R"({"student_id":12,"latitude":12.9716,"longitude":77.5946,"label":"Home"})"),
        op("assignVanStudents", CALL(a.assignVanStudents(t, QStringLiteral(" Gate 2 "), J("[12,13]"), J("3"))), "POST",
           "/admin/van/assign-students", kSave)
            .b(R"({"van_id":3,"student_ids":[12,13],"stop_name":"Gate 2"})"),
        op("startVanTrip", CALL(a.startVanTrip(t)), "POST", "/van/trip/start", kSave).b("{}"),
        op("endVanTrip", CALL(a.endVanTrip(t)), "POST", "/van/trip/end", kSave).b("{}"),
        op("getHostelRooms", CALL(a.getHostelRooms(t)), "GET", "/hostel/rooms", kLoad),
        op("getHostelAttendance", CALL(a.getHostelAttendance(t, QStringLiteral("2024-06-03"), 4)), "GET", "/hostel/attendance", kLoad)
            .q("room_id=4&date=2024-06-03"),
        op("saveHostelAttendance",
           CALL(a.saveHostelAttendance(t, QStringLiteral("2024-06-03"), rowsOf(R"([{"student_id":1,"status":"present"}])"), 4)), "POST",
           "/hostel/attendance", "Unable to save hostel attendance")
            .b(R"({"attendance_date":"2024-06-03","date":"2024-06-03","room_id":4,"records":[{"student_id":1,"status":"present"}]})"),
        op("getStudentStrengthReport", CALL(a.getStudentStrengthReport(t, QStringLiteral("all"), QString())), "GET",
           "/reports/student-strength", kLoad),
        op("getAttendanceReport", CALL(a.getAttendanceReport(t, QStringLiteral("7"), QStringLiteral("2024-06"))), "GET", "/reports/attendance",
           kLoad)
            .q("class_id=7&month=2024-06"),
        op("getFeeDefaultersReport", CALL(a.getFeeDefaultersReport(t, QStringLiteral("7"), QStringLiteral("2024-06"))), "GET",
           "/reports/fee-defaulters", kLoad)
            .q("class_id=7&month=2024-06")
            .replyWith(R"({"success":true,"data":[]})"),
        op("getAnalyticsOverview", CALL(a.getAnalyticsOverview(t)), "GET", "/analytics/overview", kLoad),
        op("getFeeAnalytics", CALL(a.getFeeAnalytics(t)), "GET", "/analytics/fees", kLoad),
        op("getAttendanceAnalytics", CALL(a.getAttendanceAnalytics(t)), "GET", "/analytics/attendance", kLoad),
        op("getAcademicAnalytics", CALL(a.getAcademicAnalytics(t)), "GET", "/analytics/academic", kLoad),
        op("getPayrollAnalytics", CALL(a.getPayrollAnalytics(t)), "GET", "/analytics/payroll", kLoad),
    };
}

// Builds the rows anew on each call. A new family has to be added to the list here, or its rows
// are neither run nor counted.
std::vector<WireCase> catalogue()
{
    std::vector<WireCase> all;
    // The family functions share one signature, so the braces hold plain function pointers and
    // each is called once.
    for (auto family : {sharedOps, homeOps, academicOps, adminOps, feeOps, officeOps, transportOps}) {
        // The vector returned by family() lives until the inner loop ends and is then dropped, so
        // its rows can be moved out.
        for (auto &c : family())
            all.push_back(std::move(c));
    }
    return all;
}

} // namespace

// Lets QVariant hold a WireCase, which addColumn and QFETCH need. The macro specialises a Qt
// template, so it stands outside the unnamed namespace and ahead of its first use.
Q_DECLARE_METATYPE(WireCase)

class SchoolApiWireTest : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // Set between init() and cleanup() and null otherwise. Each row gets its own, so requests
    // recorded for one row cannot be counted for the next.
    std::unique_ptr<LoopbackBackend> backend;

private slots:
    // Qt Test runs this once, ahead of the data functions and rows. A failed check here stops the
    // whole class, so a missing upload file does not show up as many unrelated row failures.
    void initTestCase()
    {
        // Must come before the loop, which already builds its paths with file().
        g_dir = dir.path();
        // These are the files the upload rows send. A new upload row needs its file name here too.
        for (const char *name : {"stage.gif", "notes.pdf", "tc.pdf", "face.jpg", "qr.png", "payroll.csv", "structures.csv",
                                 "categories.xlsx"}) {
            // The file is closed, and its content flushed, when f goes out of scope at the end of
            // each pass.
            QFile f(file(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("content of ");
            f.write(name);
        }
        FakePlatform fakes = installFakePlatform();
        // The milliseconds are not zero, so the checkout row also proves that they are sent.
        fakes.clock->current = QDateTime(QDate(2024, 6, 3), QTime(15, 4, 5, 123));
    }
    // Runs before every test function and before every data row of wire().
    void init()
    {
        backend = std::make_unique<LoopbackBackend>();
        // The key given here is the one the client must put into its header.
        backend->useAsApi(QString::fromLatin1(kClientKey));
    }
    // Runs even when a check in the row has failed, so one broken row leaves no settings behind
    // for the next.
    void cleanup()
    {
        // The override is cleared first, so the configuration does not outlive the server it was
        // set up for.
        ApiConfig::setOverride({}, {});
        backend.reset();
    }

    // Guards the table itself and sends no request.
    void everyOperationHasARow()
    {
        const auto all = catalogue();
        QSet<QString> names;
        for (const auto &c : all)
            names.insert(c.name);
        // Adding or removing an operation means changing its row and both numbers.
        QCOMPARE(int(all.size()), 144);
        // A row copied without a new name would keep the total at 144 but leave 143 distinct
        // names, and it fails here.
        QCOMPARE(int(names.size()), 144);
    }

    void wire_data()
    {
        QTest::addColumn<WireCase>("c");
        // The operation's name becomes the row's tag, so a failure names the operation and a
        // single one can be run as wire:getFees.
        for (auto &c : catalogue())
            QTest::newRow(qPrintable(c.name)) << c;
    }
    // Two runs of the same call on the same client. Each check returns from the function when it
    // fails, so the failure half is reached only after the request has matched.
    void wire()
    {
        QFETCH(WireCase, c);
        // Copied out so that the handler owns its reply and does not refer to the row.
        const QByteArray reply = c.reply;
        // The same reply goes to each request of this run, which matters for an operation that
        // makes more than one.
        backend->otherwise([reply](const RecordedRequest &) { return CannedReply::text(reply, 200, "application/json"); });

        SchoolApiService api(RequestFunnel::makeClient());
        const ApiOutcome ok = outcomeOf(c.call(api, kToken));
        // The kind and text go into the message, since a refused reply would otherwise say only
        // that ok() was false.
        QVERIFY2(ok.ok(), qPrintable(ok.kind + QLatin1String(": ") + ok.text));
        // Needed before front() below, which is undefined on an empty list.
        QVERIFY(backend->count() >= 1);
        // The first request is the one compared; any further ones are left unchecked.
        const RecordedRequest &r = backend->requests().front();
        QCOMPARE(r.method, c.method);
        // The raw path keeps its escapes, so a%2Fb is told apart from a/b, which a decoded path
        // would hide.
        QCOMPARE(r.rawPath, c.path);
        QCOMPARE(r.rawQuery, c.query);
        QCOMPARE(r.header("accept"), QByteArray("application/json"));
        QCOMPARE(r.header("x-quillby-client-key"), kClientKey);
        switch (c.heads) {
        case Heads::json:
            // This branch also covers GET rows: the content type is expected even though their
            // body is empty.
            QCOMPARE(r.header("content-type"), QByteArray("application/json"));
            QCOMPARE(r.header("authorization"), "Bearer " + kToken.toUtf8());
            // A byte comparison, so key order, spacing and number form all count.
            QCOMPARE(r.body, c.body);
            break;
        case Heads::form:
            // The header goes on with a boundary, so just its start can be compared.
            QVERIFY(r.header("content-type").startsWith("multipart/form-data"));
            QCOMPARE(r.header("authorization"), "Bearer " + kToken.toUtf8());
            QCOMPARE(formOf(r), c.body);
            break;
        case Heads::anonymous:
            // The absence of the header is checked, not an empty value, so the anonymous call must
            // leave the token out altogether.
            QVERIFY(!r.headers.contains("authorization"));
            QVERIFY(!r.headers.contains("content-type"));
            QCOMPARE(r.body, c.body);
            break;
        }
        if (c.noCache) {
            QCOMPARE(r.header("cache-control"), QByteArray("no-cache, no-store, max-age=0"));
            QCOMPARE(r.header("pragma"), QByteArray("no-cache"));
        }

        // The second run answers 500 with an empty object. It holds no message that the client
        // could pass on, so the text compared below must be the client's own.
        backend->otherwise([](const RecordedRequest &) { return CannedReply::json(Json::object(), 500); });
        const ApiOutcome failed = outcomeOf(c.call(api, kToken));
        if (c.failure.isEmpty()) {
            // An operation marked as one that does not fail has to turn the 500 into a normal
            // result.
            QVERIFY2(failed.ok(), qPrintable(failed.text));
        } else {
            // Checked before the text, so a failure of the wrong type is reported as such.
            QCOMPARE(failed.kind, c.failureKind);
            QCOMPARE(failed.text, c.failure);
        }
    }
};

// The class is declared in a source file, so its moc output is included right after this; without
// it the meta-object code would be missing at link time.
QB_TEST_MAIN(SchoolApiWireTest)
#include "test_school_api_wire.moc"
