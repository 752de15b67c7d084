#include "screens/timetable/timetable_transfer.h"

#include "context/auth_provider.h"
#include "core/async.h"
#include "core/dialogs.h"
#include "core/worker.h"
#include "platform/platform.h"
#include "screens/timetable/timetable_transfer_rules.h"
#include "services/api_errors.h"
#include "services/school_api_service.h"
#include "services/spreadsheet/csv_writer.h"
#include "widgets/app_feedback.h"
#include "widgets/attachment_actions.h"
#include "widgets/work_progress_dialog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>

namespace qb::timetable {

namespace {

const QString kPeriodsPath = QStringLiteral("/timetable/periods");
const QString kEntriesPath = QStringLiteral("/timetable/entries");

PickFilesOptions importDialog()
{
    PickFilesOptions options;
    options.type = PickFileType::custom;
    options.dialogTitle = QStringLiteral("Import Timetable (Excel/CSV)");
    options.allowedExtensions = {QStringLiteral("csv"), QStringLiteral("xlsx"), QStringLiteral("xls")};
    return options;
}

// The text of a failure that is not the backend's own.
QString failureText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const spreadsheet::SheetReadError &e) {
        return e.text();
    } catch (const spreadsheet::SheetWriteError &e) {
        return e.text();
    } catch (const AttachmentError &e) {
        return e.text();
    } catch (...) {
        return describeException(std::current_exception());
    }
}

// The path of name in the downloads folder.
QString downloadPath(const QString &name)
{
    return QDir::toNativeSeparators(QDir(AttachmentActions::getAppDownloadsDirectory()).filePath(name));
}

// Writes text into name in the downloads folder; gives the file's path.
QString saveDownload(const QString &name, const QString &text)
{
    const QString path = downloadPath(name);
    spreadsheet::saveFileAtomically(path, text.toUtf8());
    return path;
}

// Writes the export to path in one pass, never holding its text whole, counting its lines in
// progress; a cancel stops it with WorkCancelled before anything is in place.
void saveExport(const QString &path, const std::vector<Json> &periods, const std::vector<Json> &entries, WorkProgress &progress)
{
    progress.setTotal(int(periods.size() + entries.size()) + 1);
    spreadsheet::CsvFileWriter file(path);
    exportLines(periods, entries, [&file, &progress](const QStringList &cells, bool quoted) {
        progress.throwIfCancelled();
        file.writeLine(cells, quoted);
        progress.advance();
    });
    progress.throwIfCancelled();
    file.commit();
}

} // namespace

QCoro::Task<> importTimetable(QWidget *screen, std::shared_ptr<SchoolApiService> api, QString token,
                              std::function<void()> onImported)
{
    const QPointer<QWidget> shown(screen);
    if (token.isEmpty())
        co_return;
    const auto picked = co_await AuthProvider::pickFilesSafe(importDialog());
    if (!shown || !picked || picked->isEmpty() || picked->first().path.isEmpty())
        co_return;
    std::optional<QString> failure;
    try {
        const QString path = picked->first().path;
        // A big sheet is read on a worker, so the window keeps drawing; a long read shows that
        // it reads, and Cancel ends it without a word.
        QCoro::Task<spreadsheet::SheetRows> reading =
            runWithProgressDialog(shown, QStringLiteral("Reading ") + QFileInfo(path).fileName(), QStringLiteral("Reading"),
                                  [path](WorkProgress &progress) {
                                      spreadsheet::SheetReadOptions options = importReadOptions();
                                      options.progress = &progress;
                                      return spreadsheet::readSheetFile(path, options);
                                  });
        const spreadsheet::SheetRows rows = co_await std::move(reading);
        if (!shown)
            co_return;
        if (rows.size() < 2)
            throw SchoolApiException(QStringLiteral("Excel file has no data rows."));
        const JsonList classes = co_await api->getContentClasses(token);
        const JsonList teachers = co_await api->getAdminUsers(token, QStringLiteral("teacher"));
        const JsonList periods = co_await api->getFeatureList(token, kPeriodsPath);
        // The entries already there: a row equal to one of them is not posted again.
        const JsonList entries = co_await api->getFeatureList(token, kEntriesPath);
        if (!shown)
            co_return;
        // Every row is matched first (later rows find the periods of earlier ones by name);
        // then the rows are posted in file order, each awaited before the next.
        const ImportPlan plan = planImport(rows, classes, teachers, periods, entries);
        for (const ImportPost &post : plan.posts) {
            co_await api->createFeatureItem(token, post.period ? kPeriodsPath : kEntriesPath, post.body);
            if (!shown)
                co_return;
        }
        if (onImported)
            onImported();
        AppFeedback::showMessage(importSummary(plan), MessageKind::success);
    } catch (const WorkCancelled &) {
        co_return;
    } catch (const SchoolApiException &e) {
        failure = e.message;
    } catch (...) {
        failure = QStringLiteral("Timetable import failed: ") + failureText(std::current_exception());
    }
    if (failure && shown)
        AppFeedback::showMessage(*failure, MessageKind::failure);
}

QCoro::Task<QString> exportTimetable(QWidget *screen, std::shared_ptr<SchoolApiService> api, QString token)
{
    const QPointer<QWidget> shown(screen);
    if (token.isEmpty())
        co_return QString();
    QString path;
    try {
        // Both lists are asked for together; nothing is written unless both arrive.
        auto periodsTask = api->getFeatureList(token, kPeriodsPath);
        auto entriesTask = api->getFeatureList(token, kEntriesPath);
        JsonList periods;
        JsonList entries;
        std::exception_ptr error;
        try { periods = co_await std::move(periodsTask); } catch (...) { error = std::current_exception(); }
        try { entries = co_await std::move(entriesTask); } catch (...) { if (!error) error = std::current_exception(); }
        if (error)
            std::rethrow_exception(error);
        path = downloadPath(exportFileName(platform::clock().now().toMSecsSinceEpoch()));
        // Written on a worker, the lists handed over; a long write shows its progress.
        auto write = [path, periods = std::move(periods), entries = std::move(entries)](WorkProgress &progress) {
            saveExport(path, periods, entries, progress);
        };
        // A screen closed while the records came writes nothing.
        if (!shown)
            co_return QString();
        QCoro::Task<> writing = runWithProgressDialog(shown, QStringLiteral("Exporting ") + QFileInfo(path).fileName(),
                                                      QStringLiteral("Exporting"), std::move(write));
        co_await std::move(writing);
    } catch (const SchoolApiException &e) {
        if (shown)
            AppFeedback::showMessage(QStringLiteral("Timetable export failed: ") + e.message, MessageKind::failure);
        co_return QString();
    } catch (const WorkCancelled &) {
        // A cancel that came as the last line was written leaves no file either (the name is
        // this export's own, stamped to the millisecond).
        QFile::remove(path);
        if (shown)
            AppFeedback::showMessage(QStringLiteral("The export was cancelled; no file was written"), MessageKind::refusal);
        co_return QString();
    } catch (...) {
        if (shown)
            AppFeedback::showMessage(QStringLiteral("Timetable export failed: ") + failureText(std::current_exception()), MessageKind::failure);
        co_return QString();
    }
    if (shown)
        co_await AttachmentActions::showFileSavedPopup(shown, path, QFileInfo(path).fileName());
    co_return path;
}

QCoro::Task<QString> downloadTimetableSample(QWidget *screen)
{
    const QPointer<QWidget> shown(screen);
    QString path;
    try {
        path = saveDownload(QString::fromLatin1(kSampleFileName), sampleText());
    } catch (...) {
        if (shown)
            AppFeedback::showMessage(QStringLiteral("Timetable export failed: ") + failureText(std::current_exception()), MessageKind::failure);
        co_return QString();
    }
    if (shown)
        AppFeedback::showMessage(QStringLiteral("Sample file saved: ") + path, MessageKind::success);
    co_return path;
}

QCoro::Task<> showTimetableImportInfo(QWidget *screen)
{
    const QPointer<QWidget> shown(screen);
    const bool download = co_await Dialogs::confirm(
        QStringLiteral("Timetable Import"),
        QStringLiteral("Use CSV/XLSX columns: type, period_name, sort_order, class_name, subject, teacher_name, "
                       "room_number, weekday, start_time, end_time, notes. Use names only; class and teacher IDs are "
                       "matched automatically when possible."),
        QStringLiteral("Download Sample"), QStringLiteral("Close"));
    if (download && shown)
        co_await downloadTimetableSample(shown);
}

} // namespace qb::timetable
