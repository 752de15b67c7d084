// Attendance, homework, results, online tests, parent-teacher meetings, student profiles and
// student documents.

#include "services/school_api_paths.h"
#include "services/school_api_service.h"

namespace qb {

using api::Query;
using api::seg;

// Reads two shapes of reply: records nested under data in a reply marked successful, and anything
// else, which goes whole to extractList. A filter that is not given is a condition of its own in
// the query, so student, year and month can be combined freely.
QCoro::Task<JsonList> SchoolApiService::getAttendance(QString token, std::optional<qint64> studentId,
                                                      std::optional<qint64> year, std::optional<qint64> month)
{
    // The arguments are evaluated even when the condition is false, so value() would throw for a
    // filter that is not given; value_or(0) merely fills the place.
    const QString path = Query()
                             .addIf(studentId.has_value(), QStringLiteral("student_id"), QString::number(studentId.value_or(0)))
                             .addIf(year.has_value(), QStringLiteral("year"), QString::number(year.value_or(0)))
                             .addIf(month.has_value(), QStringLiteral("month"), QString::number(month.value_or(0)))
                             .on(QStringLiteral("/attendance/monthly"));
    const Json body = co_await direct("GET", path, std::move(token), std::nullopt, QStringLiteral("Unable to load attendance"));
    // A month whose days come as {"data": {"records": [...]}}.
    const Json *data = json::find(body, "data");
    // A data that is missing or no object leaves records null, and the reply then falls to the
    // extractList at the end.
    const Json *records = data && data->is_object() ? json::find(*data, "records") : nullptr;
    // All the conditions must hold: a reply with a records array but without a true success is
    // read by extractList as well.
    if (json::isTrue(json::find(body, "success")) && records && records->is_array()) {
        // Rows of a page beside the records come first.
        JsonList rows = json::isNone(json::find(*data, "data")) ? JsonList() : extractList(body);
        // Rows found in the page are the whole result, and the records are not appended to them. A
        // page without rows falls through to the records.
        if (!rows.empty())
            co_return rows;
        // Entries that are not objects are skipped, so the result can be shorter than the array.
        for (const Json &record : *records) {
            if (record.is_object())
                rows.push_back(record);
        }
        // An empty records array ends here as an empty list; it does not fall to the line below.
        co_return rows;
    }
    co_return extractList(body);
}

QCoro::Task<JsonList> SchoolApiService::getAttendanceStudents(QString token, std::optional<qint64> classId)
{
    co_return co_await studentRows(QStringLiteral("/attendance/class"), std::move(token), classId);
}

// Rebuilds each record with student_id and status alone, so other keys of the caller's rows (a
// name, say) are not sent. The order is kept, and an empty list still sends a request with an
// empty array.
QCoro::Task<> SchoolApiService::saveAttendance(QString token, QString date, std::optional<qint64> classId, JsonList records)
{
    Json sent = Json::array();
    for (const Json &record : records) {
        const Json *studentId = json::find(record, "student_id");
        const Json *status = json::find(record, "status");
        const QString upper = json::text(status).toUpper();
        Json entry = Json::object();
        // A missing id goes out as null; the row is not dropped, so the sent array has one entry
        // per record.
        entry["student_id"] = studentId ? *studentId : Json();
        // Just these three letters are normalized: "p" goes out as "P", while "late" keeps its own
        // spelling and JSON type, and a missing status becomes null.
        if (upper == QLatin1String("P") || upper == QLatin1String("A") || upper == QLatin1String("H"))
            entry["status"] = ss(upper);
        else
            entry["status"] = status ? *status : Json();
        sent.push_back(std::move(entry));
    }
    Json body = Json::object();
    // The same date goes out under both keys, in the format the caller gave it; change the two
    // together.
    body["attendance_date"] = ss(date);
    body["date"] = ss(date);
    body["records"] = std::move(sent);
    // Without a class the key is absent rather than null.
    if (classId)
        body["class_id"] = *classId;
    co_await direct("POST", QStringLiteral("/attendance/mark"), std::move(token), std::move(body),
                    QStringLiteral("Unable to save attendance"));
}

// ---- Homework -------------------------------------------------------------------------------

QCoro::Task<JsonList> SchoolApiService::getHomework(QString token)
{
    co_return co_await timedList(QStringLiteral("/homework"), std::move(token));
}

// The arguments are taken by value, as in the other operations here: the coroutine can still be
// suspended when the caller's own objects are gone, and a reference would dangle.
QCoro::Task<Json> SchoolApiService::createHomework(QString token, Json body)
{
    co_return co_await directMap("POST", QStringLiteral("/homework"), std::move(token), std::move(body),
                                 QStringLiteral("Unable to create homework"));
}

QCoro::Task<Json> SchoolApiService::updateHomework(QString token, QString id, Json body)
{
    // seg keeps the id one segment of the path: an id such as "a/b" is encoded and cannot name a
    // deeper address.
    co_return co_await directMap("PUT", QStringLiteral("/homework/") + seg(id), std::move(token), std::move(body),
                                 QStringLiteral("Unable to update homework"));
}

// Sends no body and drops the reply, so the caller learns nothing beyond the fact that the call
// ended without an exception.
QCoro::Task<> SchoolApiService::deleteHomework(QString token, QString id)
{
    co_await direct("DELETE", QStringLiteral("/homework/") + seg(id), std::move(token), std::nullopt,
                    QStringLiteral("Unable to delete homework"));
}

// ---- Results and online tests ---------------------------------------------------------------

QCoro::Task<JsonList> SchoolApiService::getResults(QString token, std::optional<qint64> classId, QString role)
{
    // The match is exact. Any other word, "Teacher" with a capital or an empty role included,
    // reads the parent address.
    const bool staff = role == QLatin1String("teacher") || role == QLatin1String("admin") || role == QLatin1String("receptionist");
    const QString path = Query().addIf(classId.has_value(), QStringLiteral("class_id"), QString::number(classId.value_or(0)))
                             .on(staff ? QStringLiteral("/exam-results/teacher") : QStringLiteral("/exam-results/parent"));
    co_return co_await directList(path, std::move(token), QStringLiteral("Unable to load results"));
}

QCoro::Task<Json> SchoolApiService::importExamResults(QString token, Json body)
{
    co_return co_await postForMap(QStringLiteral("/exam-results/import"), std::move(token), std::move(body));
}

QCoro::Task<Json> SchoolApiService::importClassTestResults(QString token, Json body)
{
    co_return co_await postForMap(QStringLiteral("/class-test-results/import"), std::move(token), std::move(body));
}

// studentId and testId are neighbours of the same type, so swapping them compiles: the first goes
// into the body, the second into the path.
QCoro::Task<Json> SchoolApiService::submitOnlineTest(QString token, Json answers, QString studentId, QString testId)
{
    Json body = Json::object();
    // An empty id leaves the key out; it is not sent as an empty text.
    if (!studentId.isEmpty())
        body["student_id"] = ss(studentId);
    body["answers"] = std::move(answers);
    co_return co_await postForMap(QStringLiteral("/online-tests/") + seg(testId) + QStringLiteral("/submit"),
                                  std::move(token), std::move(body));
}

// ---- Parent-teacher meetings ----------------------------------------------------------------

QCoro::Task<JsonList> SchoolApiService::getPtmSessions(QString token)
{
    co_return co_await timedList(QStringLiteral("/ptm"), std::move(token));
}

QCoro::Task<Json> SchoolApiService::createPtmSession(QString token, Json body)
{
    co_return co_await postForMap(QStringLiteral("/ptm"), std::move(token), std::move(body));
}

// Takes the body before the id, the reverse of updateHomework.
QCoro::Task<Json> SchoolApiService::updatePtmSession(QString token, Json body, QString id)
{
    co_return co_await directMap("PUT", QStringLiteral("/ptm/") + seg(id), std::move(token), std::move(body),
                                 QStringLiteral("Unable to update PTM session"));
}

QCoro::Task<> SchoolApiService::deletePtmSession(QString token, QString id)
{
    co_await direct("DELETE", QStringLiteral("/ptm/") + seg(id), std::move(token), std::nullopt,
                    QStringLiteral("Unable to delete PTM session"));
}

// ---- Student profile and documents ----------------------------------------------------------

QCoro::Task<Json> SchoolApiService::getStudentProfile(QString token, QString studentId)
{
    // The trimmed id is both tested and put in the path: " 12 " asks for /students/12/profile, and
    // an id of spaces counts as missing.
    const QString id = studentId.trimmed();
    // Nothing is sent in this case. Being thrown inside a coroutine, the exception reaches the
    // caller where the task is awaited, not at the call itself.
    if (id.isEmpty())
        throw SchoolApiException(QStringLiteral("Student id missing. Please refresh and try again."));
    co_return co_await timedMap(QStringLiteral("/students/") + seg(id) + QStringLiteral("/profile"), std::move(token));
}

QCoro::Task<Json> SchoolApiService::uploadStudentDocument(QString token, QString filePath, QString studentId, QString title)
{
    Fields fields;
    fields.emplace_back(QStringLiteral("title"), title);
    FilePart file{QStringLiteral("file"), filePath};
    // The empty UploadProgress holds no function, so this upload reports no progress to its
    // caller.
    co_return co_await upload(QStringLiteral("/students/") + seg(studentId) + QStringLiteral("/documents"), std::move(token),
                              std::move(fields), std::move(file), UploadProgress());
}

// Posts to the same address as uploadStudentDocument, but as a JSON body with the payload to
// render in place of a form with a file.
QCoro::Task<Json> SchoolApiService::publishRenderedStudentDocument(QString token, QString documentType, Json renderPayload,
                                                                   QString studentId, QString title)
{
    Json body = Json::object();
    body["title"] = ss(title);
    body["document_type"] = ss(documentType);
    body["render_payload"] = std::move(renderPayload);
    co_return co_await postForMap(QStringLiteral("/students/") + seg(studentId) + QStringLiteral("/documents"),
                                  std::move(token), std::move(body));
}

// Takes the document before the student, while the path names the student first. Both are QString,
// so swapped arguments compile and address something else.
QCoro::Task<> SchoolApiService::deleteStudentDocument(QString token, QString documentId, QString studentId)
{
    co_await direct("DELETE", QStringLiteral("/students/") + seg(studentId) + QStringLiteral("/documents/") + seg(documentId),
                    std::move(token), std::nullopt, QStringLiteral("Unable to delete student document"));
}

QCoro::Task<JsonList> SchoolApiService::getPublishedDocuments(QString token, QString keyword)
{
    const QString path = Query().add(QStringLiteral("keyword"), keyword).on(QStringLiteral("/admin/published-documents"));
    // Not const, unlike the reply in getAttendance, so that the move below can really hand it
    // over.
    Json body = co_await direct("GET", path, std::move(token), std::nullopt,
                                QStringLiteral("Unable to load published documents"));
    co_return extractList(std::move(body));
}

} // namespace qb
