// Fees, payment options and requests, the accountant's records, and payroll.

#include "services/school_api_paths.h"
#include "services/school_api_service.h"

namespace qb {

using api::Query;
using api::seg;

// ---- Fees -----------------------------------------------------------------------------------

QCoro::Task<Json> SchoolApiService::getFees(QString token, std::optional<qint64> studentId)
{
    // Without a student id the path is the general fee list; with one, say 42, it becomes
    // /fees/students/42. An id of 0 still counts as given, because the test is on the optional and
    // not on the number.
    const QString path = studentId ? QStringLiteral("/fees/students/") + seg(*studentId) : QStringLiteral("/fees");
    co_return co_await timedMap(path, std::move(token));
}

// Filters on the server: the search text goes out as a query parameter and the rows come back as
// the server sent them. The strings are taken by value because the coroutine can outlive the
// caller's own copies while it waits.
QCoro::Task<JsonList> SchoolApiService::getFeeStudents(QString token, QString search)
{
    // Trimmed before the test, so a box holding only spaces asks for the unfiltered list instead
    // of searching for blanks.
    const QString trimmed = search.trimmed();
    const QString path = Query().addIf(!trimmed.isEmpty(), QStringLiteral("search"), trimmed).on(QStringLiteral("/fees/students"));
    co_return co_await directList(path, std::move(token), QStringLiteral("Unable to load students"));
}

// Posts one fee for an event to a class, for example /fees/classes/12/event-due for class 12. The
// amount and the student ids arrive as ready JSON and are moved into the body unchanged, so their
// number types and the shape of the id list are the caller's duty.
QCoro::Task<Json> SchoolApiService::createClassEventFee(QString token, Json amount, qint64 classId, QString dueDate,
                                                        QString eventName, Json studentIds)
{
    Json body = Json::object();
    body["event_name"] = ss(eventName);
    body["amount"] = std::move(amount);
    const QString due = dueDate.trimmed();
    // A blank due date leaves the key out altogether, so the server sees no date instead of an
    // empty string it would have to parse.
    if (!due.isEmpty())
        body["due_date"] = ss(due);
    body["student_ids"] = std::move(studentIds);
    co_return co_await postForMap(QStringLiteral("/fees/classes/") + seg(classId) + QStringLiteral("/event-due"),
                                  std::move(token), std::move(body));
}

QCoro::Task<JsonList> SchoolApiService::getFeePaymentOptions(QString token)
{
    co_return co_await timedList(QStringLiteral("/fees/payment-options"), std::move(token));
}

// Sends the option as a multipart form, since an image may go with it, and returns the saved
// option taken from the reply. The title goes out as typed, while a blank UPI id or image path
// drops that part of the form.
QCoro::Task<Json> SchoolApiService::createFeePaymentOption(QString token, QString qrImagePath, QString title, QString upiId)
{
    Fields fields;
    fields.emplace_back(QStringLiteral("title"), title);
    if (!upiId.trimmed().isEmpty())
        fields.emplace_back(QStringLiteral("upi_id"), upiId.trimmed());
    std::optional<FilePart> qr;
    // Trimming serves only the emptiness test. The path itself is passed on untouched, so a file
    // name that begins or ends with a space still points to the same file.
    if (!qrImagePath.trimmed().isEmpty())
        qr = FilePart{QStringLiteral("qr_image"), qrImagePath};
    const Json reply = co_await multipart(QStringLiteral("/fees/payment-options"), std::move(token), std::move(fields),
                                          std::move(qr), QStringLiteral("Unable to save payment option"));
    co_return extractMap(dataOrBody(reply));
}

// Works like createFeePaymentOption but names the option in the path and sends its full text
// state. Title, UPI id and active flag go out on each call, so the caller must pass the current
// values of those it does not want to change.
QCoro::Task<Json> SchoolApiService::updateFeePaymentOption(QString token, bool active, qint64 optionId, QString qrImagePath,
                                                           QString title, QString upiId)
{
    Fields fields;
    // The form carries the intended verb in a field, a common convention for servers that read
    // multipart bodies only from a POST. Without it the request would not say that it is an
    // update.
    fields.emplace_back(QStringLiteral("_method"), QStringLiteral("PUT"));
    fields.emplace_back(QStringLiteral("title"), title);
    // Sent even when blank, unlike on creation, so that clearing the UPI id in an edit form
    // reaches the server instead of being dropped.
    fields.emplace_back(QStringLiteral("upi_id"), upiId.trimmed());
    // Form fields are plain text, so the flag travels as 1 or 0 and not as a JSON boolean.
    fields.emplace_back(QStringLiteral("is_active"), active ? QStringLiteral("1") : QStringLiteral("0"));
    std::optional<FilePart> qr;
    // No new image means no file part at all; the request then says nothing about the picture.
    if (!qrImagePath.trimmed().isEmpty())
        qr = FilePart{QStringLiteral("qr_image"), qrImagePath};
    const Json reply = co_await multipart(QStringLiteral("/fees/payment-options/") + seg(optionId), std::move(token),
                                          std::move(fields), std::move(qr), QStringLiteral("Unable to update payment option"));
    co_return extractMap(dataOrBody(reply));
}

QCoro::Task<> SchoolApiService::deleteFeePaymentOption(QString token, qint64 optionId)
{
    co_await timedDelete(QStringLiteral("/fees/payment-options/") + seg(optionId), std::move(token));
}

// Builds the payment claim that approveFeePaymentRequest or rejectFeePaymentRequest later settles
// by its request id. Student, amount, transaction id and payment mode are in each body; the fee
// items and notes are added only when there are some.
QCoro::Task<Json> SchoolApiService::submitFeePaymentRequest(QString token, Json amount, QList<qint64> feeItemIds,
                                                            QString notes, qint64 studentId, QString transactionId)
{
    Json body = Json::object();
    body["student_id"] = studentId;
    body["amount"] = std::move(amount); // as given: a whole number stays whole
    // The key is sent even when the trimmed text is empty; checking that the payer typed a
    // transaction id is left to the caller and the server.
    body["transaction_id"] = ss(transactionId.trimmed());
    body["payment_mode"] = "UPI";
    // An empty list is left out instead of being sent as [], so a payment that names no items
    // differs from one that names an empty set. With ids 3 and 8 the body holds "fee_item_ids":
    // [3, 8].
    if (!feeItemIds.isEmpty()) {
        Json ids = Json::array();
        for (qint64 id : feeItemIds)
            ids.push_back(id);
        body["fee_item_ids"] = std::move(ids);
    }
    if (!notes.trimmed().isEmpty())
        body["notes"] = ss(notes.trimmed());
    co_return co_await postForMap(QStringLiteral("/fees/payment-requests"), std::move(token), std::move(body));
}

// Both filters are optional and combine. A status of pending with the search text " ravi " asks
// for status=pending and search=ravi, while two empty strings ask for the plain path.
QCoro::Task<JsonList> SchoolApiService::getFeePaymentRequests(QString token, QString search, QString status)
{
    const QString trimmed = search.trimmed();
    const QString path = Query()
                             .addIf(!status.isEmpty(), QStringLiteral("status"), status)
                             .addIf(!trimmed.isEmpty(), QStringLiteral("search"), trimmed)
                             .on(QStringLiteral("/fees/payment-requests"));
    co_return co_await directList(path, std::move(token), QStringLiteral("Unable to load payment requests"));
}

QCoro::Task<Json> SchoolApiService::approveFeePaymentRequest(QString token, qint64 requestId)
{
    // Approval needs no data beyond the id in the path, yet an empty JSON object is still sent, so
    // the body is {} and not missing.
    Json body = Json::object();
    co_return co_await postForMap(QStringLiteral("/fees/payment-requests/") + seg(requestId) + QStringLiteral("/approve"),
                                  std::move(token), std::move(body));
}

QCoro::Task<Json> SchoolApiService::rejectFeePaymentRequest(QString token, QString reason, qint64 requestId)
{
    Json body = Json::object();
    // The reason is optional: blank text leaves the key out, and the body is then the same empty
    // object that an approval sends.
    if (!reason.trimmed().isEmpty())
        body["reason"] = ss(reason.trimmed());
    co_return co_await postForMap(QStringLiteral("/fees/payment-requests/") + seg(requestId) + QStringLiteral("/reject"),
                                  std::move(token), std::move(body));
}

// ---- Accountant -----------------------------------------------------------------------------

QCoro::Task<Json> SchoolApiService::getAccountantDashboard(QString token)
{
    co_return co_await timedMap(QStringLiteral("/accountant/dashboard"), std::move(token));
}

// The kind becomes a path segment, so each kind is its own collection on the server. The values
// "dashboard" and "reports" would give the same paths as getAccountantDashboard and
// getAccountantReports, so they cannot serve as record kinds.
QCoro::Task<JsonList> SchoolApiService::getAccountantRecords(QString token, QString kind)
{
    co_return co_await timedList(QStringLiteral("/accountant/") + seg(kind), std::move(token));
}

QCoro::Task<Json> SchoolApiService::createAccountantRecord(QString token, QString kind, Json body)
{
    co_return co_await postForMap(QStringLiteral("/accountant/") + seg(kind), std::move(token), std::move(body));
}

// Takes the same kind that getAccountantRecords was called with, plus the id of a row. Kind and id
// pass through seg separately and the slash is added between them, so that each stays one path
// segment.
QCoro::Task<Json> SchoolApiService::updateAccountantRecord(QString token, QString id, QString kind, Json body)
{
    co_return co_await directMap("PUT", QStringLiteral("/accountant/") + seg(kind) + QLatin1Char('/') + seg(id),
                                 std::move(token), std::move(body), QStringLiteral("Unable to update accountant record"));
}

QCoro::Task<Json> SchoolApiService::getAccountantReports(QString token)
{
    co_return co_await directMap("GET", QStringLiteral("/accountant/reports"), std::move(token), std::nullopt,
                                 QStringLiteral("Unable to load accountant reports"));
}

// ---- Payroll --------------------------------------------------------------------------------

QCoro::Task<Json> SchoolApiService::getPayrollBatchesPaginated(QString token, int page, QString search, QString status)
{
    // The page number is always sent, just as the caller gave it. The status "all" stands for no
    // filter, so it is dropped like an empty one and never reaches the server as a status to
    // match.
    const QString path = Query()
                             .add(QStringLiteral("page"), QString::number(page))
                             .addIf(!search.isEmpty(), QStringLiteral("search"), search)
                             .addIf(!status.isEmpty() && status != QLatin1String("all"), QStringLiteral("status"), status)
                             .on(QStringLiteral("/payroll/batches"));
    ExtraHeaders noCache;
    noCache.emplace_back("Cache-Control", "no-cache, no-store, max-age=0");
    noCache.emplace_back("Pragma", "no-cache");
    const Json body = co_await direct("GET", path, std::move(token), std::nullopt,
                                      QStringLiteral("Unable to load payroll documents"), std::move(noCache));

    Json result = Json::object();
    // The reply nests two "data" keys: the outer holds the page object, the inner the rows. For
    // example {"data": {"data": [{"id": 1}], "current_page": 2, "last_page": 4}} gives one row and
    // a meta of current page 2, last page 4 and total 0. Both pointers look into body, which must
    // stay alive until the end.
    const Json *pageObject = json::find(body, "data");
    const Json *rows = pageObject && pageObject->is_object() ? json::find(*pageObject, "data") : nullptr;
    // A reply of another shape yields an empty list and an empty meta instead of an error. Past
    // this point pageObject cannot be null either, because rows was found through it; the lambda
    // below relies on that.
    if (!rows || !rows->is_array()) {
        result["data"] = Json::array();
        result["meta"] = Json::object();
        co_return result;
    }
    Json list = Json::array();
    for (const Json &row : *rows) {
        // Entries that are not objects are skipped, so callers may read keys from each row without
        // checking its type. The list can thus be shorter than what the server counted in total.
        if (row.is_object())
            list.push_back(row);
    }
    // A missing or null value takes the fallback; one that is present is copied with the type it
    // has, so a number sent as a string stays a string.
    const auto pageValue = [pageObject](const char *key, int fallback) {
        const Json *value = json::find(*pageObject, key);
        return json::isNone(value) ? Json(fallback) : *value;
    };
    Json meta = Json::object();
    // The fallbacks describe a single page, so a reply without paging figures still gives a pager
    // something consistent to show.
    meta["current_page"] = pageValue("current_page", 1);
    meta["last_page"] = pageValue("last_page", 1);
    meta["total"] = pageValue("total", 0);
    result["data"] = std::move(list);
    result["meta"] = std::move(meta);
    co_return result;
}

QCoro::Task<Json> SchoolApiService::getPayrollBatch(QString token, QString batchId)
{
    co_return co_await timedMap(QStringLiteral("/payroll/batches/") + seg(batchId), std::move(token));
}

QCoro::Task<Json> SchoolApiService::createPayrollBatch(QString token, Json body)
{
    co_return co_await postForMap(QStringLiteral("/payroll/batches"), std::move(token), std::move(body));
}

// The PUT carries no body: the batch id and the closing /process segment say all there is to say.
QCoro::Task<Json> SchoolApiService::processPayrollBatch(QString token, QString batchId)
{
    co_return co_await directMap("PUT", QStringLiteral("/payroll/batches/") + seg(batchId) + QStringLiteral("/process"),
                                 std::move(token), std::nullopt, QStringLiteral("Unable to process payroll document"));
}

// A slip is addressed through its batch, so both ids are needed, as in
// /payroll/batches/7/slips/31. Note that batchId and slipId are both strings on either side of the
// body argument, so take care with their order.
QCoro::Task<Json> SchoolApiService::updatePayrollSlip(QString token, QString batchId, Json body, QString slipId)
{
    co_return co_await directMap("PUT", QStringLiteral("/payroll/batches/") + seg(batchId) + QStringLiteral("/slips/") + seg(slipId),
                                 std::move(token), std::move(body), QStringLiteral("Unable to update payroll slip"));
}

// Sends the file into an existing batch and returns nothing, so a caller that shows the batch has
// to load it again with getPayrollBatch. The batch id is a number here and a string in that call;
// seg takes either.
QCoro::Task<> SchoolApiService::importPayrollBatch(QString token, qint64 batchId, QString filePath)
{
    FilePart file{QStringLiteral("file"), filePath};
    co_await sendImport(QStringLiteral("/payroll/batches/") + seg(batchId) + QStringLiteral("/import"), std::move(token),
                        std::move(file), QStringLiteral("Unable to import batch"));
}

QCoro::Task<> SchoolApiService::exportPayrollBatch(QString token, qint64 batchId, QString savePath)
{
    co_await exportFile(QStringLiteral("/payroll/batches/") + seg(batchId) + QStringLiteral("/export"), std::move(token),
                        std::move(savePath));
}

QCoro::Task<JsonList> SchoolApiService::getPayrollStructures(QString token)
{
    co_return co_await timedList(QStringLiteral("/payroll/structures"), std::move(token));
}

// Posts to the same path that getPayrollStructures reads. No id is in the path, so whatever tells
// the server which structure is meant has to be in the body.
QCoro::Task<Json> SchoolApiService::updatePayrollStructure(QString token, Json body)
{
    co_return co_await postForMap(QStringLiteral("/payroll/structures"), std::move(token), std::move(body));
}

QCoro::Task<> SchoolApiService::importPayrollStructures(QString token, QString filePath)
{
    FilePart file{QStringLiteral("file"), filePath};
    co_await sendImport(QStringLiteral("/payroll/structures/import"), std::move(token), std::move(file),
                        QStringLiteral("Unable to import structures"));
}

QCoro::Task<> SchoolApiService::exportPayrollStructures(QString token, QString savePath)
{
    co_await exportFile(QStringLiteral("/payroll/structures/export"), std::move(token), std::move(savePath));
}

} // namespace qb
