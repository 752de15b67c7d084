/*
 * Takes an import from a picked spreadsheet to rows handed to the progress dialog, as one
 * coroutine. The file is read on a worker, then the header row is found and the columns are
 * matched, and the backend's class list normalizes the payload. Read errors leave the worker as
 * text in ReadResult, while a cancel stays an exception. Once the try block is entered, failures
 * meet in its handlers, which leave one text for the toast at the end.
 */
#include "screens/administration/users_import_flow.h"

#include "core/async.h"
#include "core/dialogs.h"
#include "screens/administration/class_matching.h"
#include "screens/administration/users_import_dialogs.h"
#include "screens/administration/users_import_rules.h"
#include "services/api_errors.h"
#include "services/school_api_service.h"
#include "widgets/app_feedback.h"
#include "widgets/work_progress_dialog.h"

#include <QFileInfo>
#include <QPointer>

namespace qb {

namespace {

struct ReadResult
{
    spreadsheet::SheetRows rows;
    // Set when the read failed for a reason other than a cancel; rows is then still empty, since
    // it is assigned after readSheetFile has returned.
    std::optional<QString> error;
};

// A cancel leaves as WorkCancelled.
ReadResult readRows(const QString &path, WorkProgress &progress)
{
    ReadResult result;
    try {
        spreadsheet::SheetReadOptions options = usersImportReadOptions();
        options.progress = &progress;
        result.rows = spreadsheet::readSheetFile(path, options);
    } catch (const WorkCancelled &) {
        // Stands before the other handlers so that a cancel reaches the caller as it is and does
        // not end up as an error text.
        throw;
    } catch (const spreadsheet::SheetReadError &e) {
        result.error = e.text();
    } catch (const std::exception &e) {
        result.error = QString::fromUtf8(e.what());
    }
    return result;
}

} // namespace

spreadsheet::SheetReadOptions usersImportReadOptions()
{
    return spreadsheet::SheetReadOptions{};
}

QCoro::Task<> importWithExcel(QWidget *screen, std::shared_ptr<SchoolApiService> api, QString token, bool studentRows,
                              std::function<void()> reload)
{
    if (token.isEmpty())
        co_return;
    // Turns null once the screen is deleted, which can happen during a co_await; shown is
    // therefore tested again before the flow goes on.
    const QPointer<QWidget> shown(screen);
    const QString title = QStringLiteral("Import Users / Students (Excel/CSV)");
    const QList<FileFilter> filters{FileFilter{QStringLiteral("Excel / CSV"), {"csv", "xlsx", "xls"}}};
    const QStringList picked = co_await Dialogs::openFiles(title, filters, false);
    if (!shown || picked.isEmpty() || picked.first().isEmpty())
        co_return;
    const QString path = picked.first();

    std::optional<QString> failure;
    try {
        // Reading and decoding a big sheet runs on a worker, so the window keeps drawing; a
        // long read shows that it reads, and Cancel ends it.
        QCoro::Task<ReadResult> reading =
            runWithProgressDialog(screen, QStringLiteral("Reading ") + QFileInfo(path).fileName(), QStringLiteral("Reading"),
                                  [path](WorkProgress &progress) { return readRows(path, progress); });
        ReadResult read = co_await std::move(reading);
        if (!shown)
            co_return;
        // Thrown again here so that a failed read takes the handler below and gets its "Import
        // failed: " prefix.
        if (read.error)
            throw spreadsheet::SheetReadError(*read.error);
        const ImportSheet sheet = findImportSheet(read.rows);
        std::vector<Json> customFields;
        if (studentRows) {
            customFields = co_await api->getSchoolCustomFields(token);
            if (!shown)
                co_return;
        }
        const QList<ImportTarget> targets = importTargets(studentRows, customFields, sheet.headers);
        const QHash<QString, QString> first = automaticMapping(sheet.headers, targets);
        const std::optional<QHash<QString, QString>> mapping = co_await showColumnMappingDialog(sheet, targets, first);
        if (!shown || !mapping)
            co_return;
        std::vector<Json> rows = importPayloadRows(sheet, *mapping);
        const std::vector<Json> classes = co_await api->getContentClasses(token);
        if (!shown)
            co_return;
        rows = normalizeImportPayload(rows, classes);
        // Tested after normalizing, so it also covers a sheet whose mapped cells are blank in each
        // row. The exception type matters: its handler shows the message without the "Import
        // failed: " prefix.
        if (rows.empty())
            throw SchoolApiException(QStringLiteral("Excel file has no usable data rows."));
        const QString fileName = QFileInfo(path).fileName();
        co_await showImportProgressDialog(fileName, std::move(rows), api, token, studentRows, reload);
    } catch (const WorkCancelled &) {
        // The user's own Cancel: nothing was imported, which the closed dialog shows.
        co_return;
    } catch (const SchoolApiException &e) {
        failure = e.message;
    } catch (const spreadsheet::SheetReadError &e) {
        failure = QStringLiteral("Import failed: ") + e.text();
    } catch (...) {
        failure = QStringLiteral("Import failed: ") + describeException(std::current_exception());
    }
    if (failure && shown)
        AppFeedback::showMessage(*failure, MessageKind::failure);
}

} // namespace qb
