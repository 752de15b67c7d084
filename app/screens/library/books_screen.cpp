/*
 * Sets up the book catalogue screen and runs its three file actions: help with the sample file,
 * import and export. catalogConfig() describes the list and form to the shared feature screen and
 * adds the title-bar buttons for roles that may use them. Each button starts a coroutine that
 * waits on dialogs, the network or a worker, and the screen or session may go away meanwhile. So
 * both are held as QPointer and the screen is tested again after a wait before it is used.
 * Failures end as a message on the screen if it is still there.
 */
#include "screens/library/books_screen.h"

#include "context/auth_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/dialogs.h"
#include "core/icons.h"
#include "platform/platform.h"
#include "screens/library/book_catalog_sheets.h"
#include "screens/library/library_registers.h"
#include "services/api_errors.h"
#include "services/school_api_service.h"
#include "services/spreadsheet/csv_writer.h"
#include "widgets/app_feedback.h"
#include "widgets/attachment_actions.h"
#include "widgets/save_routine.h"
#include "widgets/work_progress_dialog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QToolButton>

#include <atomic>
#include <memory>

namespace qb {

namespace books {

namespace {

// The column names repeat bookSampleColumns(), in the same order; change both together.
const QString kInfoText = QStringLiteral(
    "Add books one by one with Add, or import up to 5,000 books from CSV/XLSX. Use the sample file so the column "
    "names match: book_name, book_code, isbn, author_name, category, price.");

// true, or a value whose text is "1".
bool allFlag(const Json &item, const char *key)
{
    const Json *value = json::find(item, key);
    return json::isTrue(value) || (!json::isNone(value) && json::text(value) == u"1");
}

// No session and no signed-in user both give no role, which mayUseCatalogFiles() refuses.
std::optional<UserRole> roleOf(const QPointer<AuthProvider> &auth)
{
    if (!auth || !auth->user())
        return std::nullopt;
    return auth->user()->role;
}

// An empty text stands for a session that is gone as well as for one without a token, so callers
// need a single test. A token that is not empty also shows that auth is still alive at that
// moment.
QString tokenOf(const QPointer<AuthProvider> &auth)
{
    return auth ? auth->accessToken().value_or(QString()) : QString();
}

// A title-bar button in the bar's colours; text beside the icon when it has text.
QToolButton *catalogButton(const QString &objectName, const QString &text, const QString &tooltip,
                           const QString &icon, QWidget *bar)
{
    auto *button = new QToolButton(bar);
    button->setObjectName(objectName);
    button->setToolTip(tooltip);
    button->setAccessibleName(text);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(icons::pixmapByName(icon, Qt::white, 20));
    button->setIconSize(QSize(20, 20));
    // The info button shows its icon alone; its text still serves as the accessible name set
    // above.
    if (objectName != QLatin1String("bookCatalogInfo")) {
        button->setText(text);
        button->setFont(Type::bodyEmphasis.font());
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    return button;
}

// Runs an action from its button through a routine of its own: the button stays off until the
// action ends, so a second press starts nothing.
template <typename Start>
void runFrom(QToolButton *button, const QString &where, Start start)
{
    auto *routine = new SaveRoutine(static_cast<QWidget *>(button));
    routine->setButton(button);
    // The routine is the connection's context, so the connection ends with it. The start function
    // is copied into the handler, which lets each new press run it afresh.
    QObject::connect(button, &QToolButton::clicked, routine, [routine, where, start] { launch(routine->run(start), where); });
}

PickFilesOptions importDialog()
{
    PickFilesOptions options;
    options.type = PickFileType::custom;
    options.dialogTitle = QStringLiteral("Import Book Catalog (Excel/CSV)");
    options.allowedExtensions = {QStringLiteral("csv"), QStringLiteral("xlsx"), QStringLiteral("xls")};
    return options;
}

// {"rows": the rows}, all in one request.
Json importBody(std::vector<Json> rows)
{
    // The records are moved, not copied, so the list is not held twice. The caller has to take
    // what it needs from them, such as their number, beforehand.
    Json list = Json::array();
    for (Json &row : rows)
        list.push_back(std::move(row));
    Json body = Json::object();
    body["rows"] = std::move(list);
    return body;
}

QList<QWidget *> catalogButtons(QPointer<AuthProvider> auth, QWidget *bar, std::function<void()> reload)
{
    // The role is read once, as the buttons are made; a later change of role does not alter a bar
    // already built.
    if (!mayUseCatalogFiles(roleOf(auth)))
        return {};
    // The workspace the bar belongs to is the screen the actions report to.
    QWidget *screen = bar && bar->parentWidget() ? bar->parentWidget() : bar;
    // The handlers outlive this call, so they hold a guarded pointer, which turns null once the
    // screen is destroyed.
    QPointer<QWidget> shown(screen);

    QToolButton *info = catalogButton(QStringLiteral("bookCatalogInfo"), QStringLiteral("Info"),
                                      QStringLiteral("Book import help and sample file"), QStringLiteral("info"), bar);
    runFrom(info, QStringLiteral("book catalogue help"), [shown] { return showBookCatalogInfo(shown); });
    QToolButton *import = catalogButton(QStringLiteral("bookCatalogImport"), QStringLiteral("Import"),
                                        QStringLiteral("Import books from CSV or Excel"), QStringLiteral("upload"), bar);
    // Import alone is given reload, as it is the one action of the three that changes the
    // catalogue.
    runFrom(import, QStringLiteral("book import"), [shown, auth, reload] { return importBookCatalog(shown, auth, reload); });
    QToolButton *exportButton = catalogButton(QStringLiteral("bookCatalogExport"), QStringLiteral("Export"),
                                              QStringLiteral("Export the catalogue as Excel"), QStringLiteral("download"), bar);
    runFrom(exportButton, QStringLiteral("book export"), [shown, auth] { return exportBookCatalog(shown, auth); });
    return {info, import, exportButton};
}

} // namespace

QString bookTitle(const Json &item)
{
    return json::textOf(item, {"title"}, QStringLiteral("Book"));
}

QString bookSubtitle(const Json &item)
{
    // The flag wins over the names: an item with all_classes set reads "All Classes" even if
    // class_names lists some. Subjects follow the same rule.
    const QString classes =
        allFlag(item, "all_classes") ? QStringLiteral("All Classes") : json::textOf(item, {"class_names"});
    const QString subjects = allFlag(item, "all_subjects") ? QStringLiteral("All Subjects")
                                                            : json::textOf(item, {"subject_names", "subject"});
    return joinParts({classes, subjects, json::textOf(item, {"description"})}, QStringLiteral(" - "));
}

// Narrower than the right to add a book: teachers are among the createRoles of catalogConfig() but
// get no file buttons.
bool mayUseCatalogFiles(std::optional<UserRole> role)
{
    return role && (*role == UserRole::admin || *role == UserRole::librarian || *role == UserRole::libraryStaff);
}

// The server's own count is preferred, as it may differ from what was sent: 120 rows sent and
// "imported" 118 gives 118. A reply without a whole number there gives 120.
qint64 importedCount(const Json &reply, qint64 sent)
{
    return json::wholeNumber(json::find(reply, "imported")).value_or(sent);
}

// A null auth gives the same list and form without the file buttons. The field keys title,
// accession_no, author, category_id and unit_cost are the ones the import fills and the export
// looks up, so renaming one here means changing the sheets code as well.
FeatureScreenConfig catalogConfig(AuthProvider *auth)
{
    FeatureScreenConfig c = onCollection(QStringLiteral("/books"), {.update = true, .remove = true}, {});
    c.title = QStringLiteral("Book Catalog");
    c.icon = kBooksIcon;
    c.createRoles = {UserRole::admin, UserRole::teacher, UserRole::librarian, UserRole::libraryStaff};
    // Teachers may add books but are left out here, so they cannot delete them.
    c.deleteRoles = RoleSet{UserRole::admin, UserRole::librarian, UserRole::libraryStaff};
    c.emptyMessage = QStringLiteral("Add a book with name, code, ISBN, author, category and price.");
    c.titleOf = &bookTitle;
    c.subtitleOf = &bookSubtitle;
    c.classTargeted = c.subjectTargeted = c.bulkSelect = c.searchBar = true;
    c.searchHint = QStringLiteral("Search by book name, book code or ISBN");
    c.searchKeys = {QStringLiteral("title"), QStringLiteral("accession_no"), QStringLiteral("isbn"),
                    QStringLiteral("author"), QStringLiteral("author_name")};
    c.fields = {
        {.key = QStringLiteral("title"), .label = QStringLiteral("Book Name"), .required = true},
        {.key = QStringLiteral("accession_no"), .label = QStringLiteral("Book Code")},
        {.key = QStringLiteral("isbn"), .label = QStringLiteral("ISBN Number")},
        {.key = QStringLiteral("author"), .label = QStringLiteral("Author Name")},
        {.key = QStringLiteral("category_id"), .label = QStringLiteral("Category")},
        {.key = QStringLiteral("unit_cost"), .label = QStringLiteral("Price"), .keyboardType = KeyboardKind::number},
        {.key = QStringLiteral("subject"), .label = QStringLiteral("Subject"), .subjectPicker = true},
        {.key = QStringLiteral("description"), .label = QStringLiteral("Description"), .maxLines = 3},
        {.key = QStringLiteral("file_url"), .label = QStringLiteral("Attachment")},
    };
    if (auth) {
        // The config keeps this function and may call it after the session object is gone, so it
        // holds a guarded pointer, not the raw one.
        QPointer<AuthProvider> session(auth);
        c.extraActions = [session](QWidget *bar, std::function<void()> reload) {
            return catalogButtons(session, bar, std::move(reload));
        };
    }
    return c;
}

// ---- Help and sample ----------------------------------------------------------------------------

QCoro::Task<> showBookCatalogInfo(QWidget *screen)
{
    // The raw pointer could dangle once the dialog has been waited for; this guarded copy is what
    // the later steps test and pass on.
    const QPointer<QWidget> shown(screen);
    if (!shown)
        co_return;
    const bool download = co_await Dialogs::confirm(QStringLiteral("Book Catalog Import"), kInfoText,
                                                    QStringLiteral("Download sample"), QStringLiteral("Close"));
    if (!download || !shown)
        co_return;
    co_await downloadBookSample(shown);
}

// Returns the saved file's path, or an empty text when it could not be written. The file is
// written before the first wait, and a missing screen holds back only the messages, not the file.
QCoro::Task<QString> downloadBookSample(QWidget *screen)
{
    const QPointer<QWidget> shown(screen);
    QString path;
    try {
        path = QDir(AttachmentActions::getAppDownloadsDirectory()).filePath(QString::fromLatin1(kBookSampleFileName));
        spreadsheet::saveFileAtomically(path, bookSampleXlsx());
    } catch (...) {
        if (shown)
            AppFeedback::showMessage(QStringLiteral("Download failed: ") + describeException(std::current_exception()), MessageKind::failure);
        co_return QString();
    }
    // Outside the try block, so trouble with the popup is not reported as a failed download of a
    // file that is already saved.
    if (shown)
        co_await AttachmentActions::showFileSavedPopup(shown, path);
    co_return path;
}

// ---- Import -------------------------------------------------------------------------------------

QCoro::Task<> importBookCatalog(QWidget *screen, QPointer<AuthProvider> auth, std::function<void()> reload)
{
    const QPointer<QWidget> shown(screen);
    if (!shown || tokenOf(auth).isEmpty())
        co_return;
    // Set by the handlers and shown once after them, so the test for a living screen stands in one
    // place.
    std::optional<QString> failure;
    try {
        const auto picked = co_await AuthProvider::pickFilesSafe(importDialog());
        // Closing the picker without a choice ends the import silently, as does a picked file
        // without a path.
        if (!shown || !picked || picked->isEmpty() || picked->first().path.isEmpty())
            co_return;
        // Read again because the user may have signed out while the picker was open. The test
        // below also covers a session object that is gone, which makes the use of auth->api()
        // after it valid.
        const QString token = tokenOf(auth);
        if (token.isEmpty())
            co_return;
        // Shared ownership keeps the service alive through the waits below, even if the session
        // object goes away first.
        const std::shared_ptr<SchoolApiService> api = auth->api();
        // A large sheet is read on a worker, so the window keeps drawing; a long read shows
        // that it reads, and Cancel ends it without a word.
        const QString path = picked->first().path;
        // The path is captured by value because the lambda runs on a worker. The progress object
        // goes to the reader, and that is how Cancel reaches a read in progress.
        QCoro::Task<std::vector<Json>> reading =
            runWithProgressDialog(shown, QStringLiteral("Reading ") + QFileInfo(path).fileName(), QStringLiteral("Reading"),
                                  [path](WorkProgress &progress) { return readBookImportRows(path, &progress); });
        std::vector<Json> rows = co_await std::move(reading);
        // A screen closed during the read stops the import here, before anything is sent.
        if (!shown)
            co_return;
        if (rows.empty()) {
            AppFeedback::showMessage(QStringLiteral("No valid book rows found"), MessageKind::refusal);
            co_return;
        }
        // Counted now, since the next line moves the rows away; importedCount() falls back to this
        // number.
        const qint64 sent = qint64(rows.size());
        Json body = importBody(std::move(rows));
        const Json reply = co_await api->createFeatureItem(token, QStringLiteral("/books/import"), std::move(body));
        // From here on the server has answered, so closing the screen undoes nothing; it only
        // skips the reload and the message.
        if (!shown)
            co_return;
        if (reload)
            reload();
        AppFeedback::showMessage(QString::number(importedCount(reply, sent)) + QStringLiteral(" books imported successfully"), MessageKind::success);
    } catch (const WorkCancelled &) {
        // This handler has to stand before the catch-all, or a cancel would be shown as "Unable to
        // import file".
        co_return;
    } catch (const SchoolApiException &e) {
        // The service's message is shown as it is; other failures get a prefix that names the
        // action.
        failure = e.message;
    } catch (...) {
        failure = QStringLiteral("Unable to import file: ") + describeException(std::current_exception());
    }
    if (failure && shown)
        AppFeedback::showMessage(*failure, MessageKind::failure);
}

// ---- Export -------------------------------------------------------------------------------------

QCoro::Task<QString> exportBookCatalog(QWidget *screen, QPointer<AuthProvider> auth)
{
    // The export returns the path of the written file, or an empty text when it was refused,
    // cancelled or failed.
    const QPointer<QWidget> shown(screen);
    const QString token = tokenOf(auth);
    if (!shown || token.isEmpty())
        co_return QString();
    // Declared outside the try block because the cancel handler needs it to remove the file.
    QString path;
    // Set on the worker and read in the cancel handler, hence atomic. It is shared because the
    // closure that sets it is moved into the dialog's task, while this function keeps its own
    // handle.
    const auto saved = std::make_shared<std::atomic<bool>>(false);
    std::optional<QString> failure;
    try {
        const std::shared_ptr<SchoolApiService> api = auth->api();
        std::vector<Json> books = co_await api->getFeatureList(token, QStringLiteral("/books"));
        // The name is settled here, before the worker starts, so the dialog's title, the write, a
        // removal and the final popup all refer to one file.
        path = QDir(AttachmentActions::getAppDownloadsDirectory()).filePath(bookExportFileName(platform::clock().now().toLocalTime()));
        // Written on a worker, the books handed over; a long write shows its progress and can
        // be cancelled, and so can closing the screen. A cancelled export writes nothing.
        auto write = [path, books = std::move(books), saved](WorkProgress &progress) {
            const QByteArray workbook = bookExportXlsx(books, &progress);
            // The last point where a cancel costs nothing on disk.
            progress.throwIfCancelled();
            spreadsheet::saveFileAtomically(path, workbook);
            // Stored only after the save has returned, so a save that throws leaves it false and
            // the handler below removes nothing.
            saved->store(true);
        };
        // A screen closed while the records came writes nothing.
        if (!shown)
            co_return QString();
        QCoro::Task<> writing = runWithProgressDialog(shown, QStringLiteral("Exporting ") + QFileInfo(path).fileName(),
                                                      QStringLiteral("Exporting"), std::move(write));
        co_await std::move(writing);
    } catch (const WorkCancelled &) {
        // A cancel that came as the file was put in place leaves no file either; a file of the
        // name this export did not write stays.
        if (saved->load())
            QFile::remove(path);
        // Unlike the import, a cancelled export says so, because the user may be expecting a file.
        // Closing the screen also cancels, and then there is nowhere to show it.
        if (shown)
            AppFeedback::showMessage(QStringLiteral("The export was cancelled; no file was written"), MessageKind::refusal);
        co_return QString();
    } catch (const SchoolApiException &e) {
        failure = e.message;
    } catch (...) {
        failure = QStringLiteral("Unable to export books: ") + describeException(std::current_exception());
    }
    if (failure) {
        if (shown)
            AppFeedback::showMessage(*failure, MessageKind::failure);
        co_return QString();
    }
    // Reached only once the worker has finished the file. A screen that closed in the meantime
    // misses the popup, but the path is still returned.
    if (shown)
        co_await AttachmentActions::showFileSavedPopup(shown, path);
    co_return path;
}

} // namespace books

// Passing the session's address is what turns the file buttons on; the list, form and search come
// from the base class, driven by the config.
BooksScreen::BooksScreen(AuthProvider &auth, QWidget *parent) : ModuleFeatureScreen(books::catalogConfig(&auth), auth, parent)
{
    setObjectName(QStringLiteral("booksScreen"));
}

} // namespace qb
