/*
 * Carries a picked spreadsheet of marks from the file to the server. showImportCsvDialog picks and
 * reads the file, loads the class list and passes both to the sheet in a Setup. In the sheet,
 * resetPreview empties the rows and queues a build, and buildPreview fetches the class's students
 * and fills m_rows and m_counts, which decide what is drawn and whether the button works.
 * requestImport checks the state and the title, then runImport builds the request body, sends it
 * and, on success, closes the sheet and reloads the results screen. m_generation tells the current
 * build from an outdated one.
 */
#include "screens/academics/results_import_sheet.h"

#include "core/app_theme.h"
#include "core/class_records.h"
#include "core/navigator.h"
#include "screens/academics/results_screen.h"
#include "screens/academics/results_tiles.h"
#include "services/school_api_service.h"
#include "widgets/app_feedback.h"
#include "widgets/elided_label.h"
#include "widgets/field_checks.h"
#include "widgets/form_builder.h"
#include "widgets/form_fields.h"
#include "widgets/progress_ring.h"
#include "widgets/save_routine.h"
#include "widgets/upload_file_preparer.h"
#include "widgets/work_progress_dialog.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace qb {

namespace {

constexpr SheetHeights kImportHeights{0.88, 0.48, 0.96};
// Tiles shown at most; the rest are counted in one line.
constexpr int kShownTiles = 80;

void toast(const QString &text, MessageKind kind)
{
    AppFeedback::showMessage(text, kind);
}

// What the worker hands back to the window's side. A read that went wrong travels as the failed
// flag, not as an exception, so the caller has just the cancel to catch.
struct ReadResult
{
    spreadsheet::SheetRows rows;
    QList<qint64> numbers; // each row's number in the file
    bool failed = false;
};

// A cancel leaves as WorkCancelled.
ReadResult readRows(const QString &path, WorkProgress &progress)
{
    ReadResult result;
    try {
        result.rows = results::readResultFile(path, result.numbers, &progress);
    } catch (const WorkCancelled &) {
        // This handler has to stand before the catch-all, which would otherwise turn a cancel into
        // failed and show the user an error for something they chose to do.
        throw;
    } catch (...) {
        result.failed = true;
    }
    return result;
}

} // namespace

// m_classId is initialised from m_setup, not from the parameter, which has been moved from by
// then. That works because m_setup is declared before m_classId in the class; swapping the two
// declarations would read an unbuilt member.
ResultImportSheet::ResultImportSheet(QPointer<ResultsScreen> screen, std::shared_ptr<SchoolApiService> api, Setup setup)
    : m_screen(std::move(screen))
    , m_api(std::move(api))
    , m_setup(std::move(setup))
    , m_classId(m_setup.classId)
{
    setObjectName(QStringLiteral("resultImportSheet"));
    const bool classTest = m_setup.mode == ResultsScreenMode::classTest;

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *header = new QVBoxLayout;
    header->setContentsMargins(24, 8, 24, 8);
    header->setSpacing(4);
    auto *title = new QLabel(classTest ? QStringLiteral("Import Class Test Results") : QStringLiteral("Import Excel/CSV Results"), this);
    title->setObjectName(QStringLiteral("resultImportTitle"));
    title->setFont(Type::sheetTitle.font());
    header->addWidget(title);
    auto *file = new ElidedLabel(m_setup.fileName, this);
    file->setObjectName(QStringLiteral("resultImportFileName"));
    file->setFont(Type::smallMedium.font());
    file->setColor(Palette::secondaryText.pick());
    header->addWidget(file);
    outer->addLayout(header);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("resultImportScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 4, 24, 24);

    QList<FieldOption> classes;
    for (const Json &row : m_setup.classes) {
        // A class row without an id is left out of the choice, as there would be nothing to
        // request its students by.
        if (const auto id = classRecord::id(row))
            classes.append({Json(*id), results::classLabel(row)});
    }
    m_form = new FormBuilder(QStringLiteral("No Matched Rows"), QStringLiteral("resultImportButton"), body);
    m_form->addField({.kind = FieldKind::dropDown, .key = "class_id", .label = QStringLiteral("Class"), .hint = QStringLiteral("Class"),
                      .icon = QStringLiteral("users"), .options = classes});
    m_form->addField({.kind = FieldKind::text, .key = "title", .label = QStringLiteral("Result Title"),
                      .hint = QStringLiteral("Result Title"), .icon = QStringLiteral("file-text")});
    m_form->addField({.kind = FieldKind::text, .key = "term", .label = QStringLiteral("Term (optional)"),
                      .hint = QStringLiteral("Term"), .icon = QStringLiteral("bookmark")});
    m_form->addField({.kind = FieldKind::number, .key = "default_total", .label = QStringLiteral("Default Total Marks"),
                      .hint = QStringLiteral("100"), .icon = QStringLiteral("hash")});
    m_form->addField({.kind = FieldKind::date, .key = "result_date", .label = QStringLiteral("Result Date"),
                      .hint = QStringLiteral("Result Date"), .daysBack = 365, .daysAhead = 365});

    m_preview = new QWidget(body);
    m_preview->setObjectName(QStringLiteral("resultImportPreview"));
    m_previewLayout = new QVBoxLayout(m_preview);
    m_previewLayout->setContentsMargins(0, 8, 0, 4);
    m_previewLayout->setSpacing(10);
    m_form->addWidget(m_preview);

    m_progress = new QProgressBar(body);
    m_progress->setObjectName(QStringLiteral("resultImportProgress"));
    // An empty range makes Qt draw a moving busy bar, since the request reports no share done.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(4);
    m_progress->hide();
    m_form->addWidget(m_progress);
    // A sheet closed while its import runs ends it without a word; the request itself says how
    // it failed (sendImport).
    m_importing = new SaveRoutine(this);
    m_importing->leaveDismissible();
    connect(m_importing, &SaveRoutine::runningChanged, this, &ResultImportSheet::updateControls);

    // The starting values go in before valueChanged is connected, so they do not each start a
    // preview; the one resetPreview at the end of the constructor covers them all.
    if (m_classId)
        m_form->setValue("class_id", Json(*m_classId));
    m_form->setValue("title", Json(ss(results::importTitle(m_setup.fileName))));
    m_form->setValue("default_total", Json("100"));
    m_form->setValue("result_date", Json(ss(results::importDateText(QDate::currentDate()))));

    // A class choice or any edit of the default total starts the preview again.
    connect(m_form, &FormBuilder::valueChanged, this, [this](const QString &key) {
        if (key == u"class_id") {
            const Json chosen = m_form->values()["class_id"];
            // A cleared choice changes nothing here: the former class and its preview stay in
            // force.
            if (chosen.is_null())
                return;
            m_classId = json::wholeNumber(&chosen);
            resetPreview();
        } else if (key == u"default_total") {
            resetPreview();
        }
    });
    connect(m_form, &FormBuilder::submitRequested, this, [this] { requestImport(); });

    column->addWidget(m_form);
    column->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);
    // Needs m_form, m_previewLayout, m_progress and m_importing, so it comes last. The build it
    // queues runs from the event loop, by which time open() has stored the modal handle that
    // buildPreview checks.
    resetPreview();
}

ResultImportSheet::~ResultImportSheet() = default;

QCoro::Task<> ResultImportSheet::open(QPointer<ResultsScreen> screen, std::shared_ptr<SchoolApiService> api, Setup setup)
{
    // The overlay is checked before the sheet is created, so no sheet is made that nothing could
    // show.
    Navigator *nav = Navigator::instance();
    if (!nav || !nav->overlay())
        co_return;
    auto *sheet = new ResultImportSheet(std::move(screen), std::move(api), std::move(setup));
    // Closing by Esc, a click beside it or a drag stays possible while an import runs: the
    // request still completes, and a success then shows nothing.
    const ModalHandle handle = nav->overlay()->openSheet(
        sheet, ModalOptions{.dismissible = true, .objectName = QStringLiteral("resultImportScrim"), .heights = kImportHeights});
    // buildPreview and runImport both ask this handle whether the sheet is still open; left unset,
    // it could not answer for the sheet on screen.
    sheet->m_handle = handle;
    co_await handle.result();
}

// ---- The preview --------------------------------------------------------------------------------

void ResultImportSheet::resetPreview()
{
    m_generation.invalidate(); // a build still running is dropped when it ends
    // Lets startBuild through again; with the flag still set from the former build, the preview
    // would stay on its loading ring.
    m_requested = false;
    m_loading = true;
    m_rows.clear();
    m_counts = {};
    showPreview();
    updateControls();
    scheduleBuild();
}

// Joins several resets made in one turn of the event loop into one build. If the class and the
// default total both change before the timer fires, the second call finds m_buildQueued set and
// returns, and one request goes out with the latest values of both.
void ResultImportSheet::scheduleBuild()
{
    if (m_buildQueued)
        return;
    m_buildQueued = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the build starts, so a reset that comes while the request runs can queue
        // the next one.
        m_buildQueued = false;
        startBuild();
    });
}

// Starts at most one build per reset: m_requested stays set until resetPreview clears it. Class
// and total are read here and not at the reset, so the build uses what is on screen now.
void ResultImportSheet::startBuild()
{
    // Without a class the preview keeps loading until one is chosen.
    if (m_requested || !m_classId)
        return;
    m_requested = true;
    const Json *row = results::classRowFor(m_setup.classes, m_classId);
    const double total = results::defaultTotalOf(m_form->text("default_total"));
    // The class row is copied into the coroutine, with an empty object standing in when the list
    // has no such class, so the build does not hold a pointer into m_setup.
    launch(buildPreview(m_generation.next(), *m_classId, total, row ? *row : Json::object()), QStringLiteral("result import preview"));
}

// Fetches the students of the class and matches the table's rows against them. The arguments are
// taken by value and the service and token are copied first, because the sheet may be destroyed
// while the request is awaited.
QCoro::Task<> ResultImportSheet::buildPreview(quint64 generation, qint64 classId, double total, Json classRow)
{
    auto alive = guard(this);
    const std::shared_ptr<SchoolApiService> api = m_api;
    const QString token = m_setup.token;
    JsonList students;
    std::optional<QString> failure;
    try {
        students = co_await api->getTeacherStudents(token, classId);
    } catch (...) {
        failure = describeException(std::current_exception());
    }
    // Comes before the first use of a member after the wait; a destroyed sheet has no handle or
    // generation left to ask.
    if (!alive)
        co_return;
    // Drops a late reply. Say class 5 is chosen and then class 7: the reset invalidated the
    // generation of the build for 5, so its students are not matched. m_loading is left alone,
    // because it now belongs to the newer build.
    if (!m_handle.isOpen() || !m_generation.isCurrent(generation)) {
        emit previewSettled(false);
        co_return;
    }
    // Also ends the loading state after a failure. m_rows is then still empty from resetPreview,
    // so the counts come from no rows and the button stays off until another class or total starts
    // a new build.
    m_loading = false;
    // Without the class's students there is no preview; the failure says why.
    if (failure)
        toast(*failure, MessageKind::failure);
    else
        m_rows = results::buildPreviewRows(m_setup.table, students, total, classRow);
    m_counts = results::previewCounts(m_rows);
    showPreview();
    updateControls();
    emit previewSettled(true);
}

void ResultImportSheet::showPreview()
{
    // The old rows go at once: nothing of theirs is on the call stack here.
    while (QLayoutItem *item = m_previewLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (m_loading) {
        auto *ring = new ProgressRing(32, 3, {}, m_preview);
        ring->setObjectName(QStringLiteral("resultImportPreviewLoading"));
        m_previewLayout->addWidget(ring, 0, Qt::AlignHCenter);
        return;
    }
    auto *content = new QWidget(m_preview);
    content->setObjectName(QStringLiteral("resultImportPreviewRows"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *pills = new QHBoxLayout;
    pills->setSpacing(8);
    pills->addWidget(new ImportStatPill(QStringLiteral("Rows"), QString::number(m_counts.rows), content));
    pills->addWidget(new ImportStatPill(QStringLiteral("Matched"), QString::number(m_counts.matched), content));
    pills->addWidget(new ImportStatPill(QStringLiteral("Review"), QString::number(m_counts.review), content));
    pills->addStretch(1);
    column->addLayout(pills);
    // With 100 rows, 80 tiles are built and the line below says "20 more rows hidden"; with
    // exactly 80 there is no such line. The limit concerns drawing alone: the pills above show
    // m_counts, taken from the whole of m_rows, and the import also uses the whole list.
    const int shown = std::min<int>(kShownTiles, int(m_rows.size()));
    for (int i = 0; i < shown; ++i)
        column->addWidget(new ImportPreviewTile(m_rows[std::size_t(i)], content));
    if (int(m_rows.size()) > kShownTiles) {
        auto *more = new QLabel(QString::number(int(m_rows.size()) - kShownTiles) + QStringLiteral(" more rows hidden"), content);
        more->setObjectName(QStringLiteral("resultImportHiddenRows"));
        more->setFont(Type::small.font());
        setStyleProperty(more, "secondary", true);
        column->addWidget(more);
    }
    m_previewLayout->addWidget(content);
}

bool ResultImportSheet::isImporting() const
{
    return m_importing->isRunning();
}

// Derives the controls from m_counts, m_loading and the save routine, keeping no state of its own.
// It therefore has to be called after a change to any of them: resetPreview and buildPreview do
// so, and runningChanged covers the start and end of an import.
void ResultImportSheet::updateControls()
{
    const bool importing = isImporting();
    BusyButton *button = m_form->footer()->button();
    button->setText(m_counts.matched > 0 ? QStringLiteral("Import Matched Rows") : QStringLiteral("No Matched Rows"));
    button->setEnabled(m_counts.matched > 0 && !m_loading && !importing);
    // The text fields stay editable while an import runs; the class and the date do not.
    if (QWidget *classField = m_form->fieldWidget("class_id"))
        classField->setEnabled(!importing);
    if (QWidget *date = m_form->fieldWidget("result_date"))
        date->setEnabled(!importing);
    m_progress->setVisible(importing);
}

namespace {

// The import's request. A failure shows its text (the backend's, else the failure's own) while
// the results screen is open, whether or not the sheet still is; true when the rows went in.
QCoro::Task<bool> sendImport(std::shared_ptr<SchoolApiService> api, QString token, ResultsScreenMode mode, Json body,
                             QPointer<ResultsScreen> screen)
{
    std::optional<QString> failure;
    try {
        if (mode == ResultsScreenMode::exam)
            co_await api->importExamResults(token, body);
        else
            co_await api->importClassTestResults(token, body);
        // Returning inside the try means the code below the handlers is reached after a failure
        // alone, so failure holds a text there.
        co_return true;
    } catch (...) {
        failure = describeException(std::current_exception());
    }
    if (screen)
        toast(*failure, MessageKind::failure);
    co_return false;
}

} // namespace

// ---- The import ---------------------------------------------------------------------------------

void ResultImportSheet::requestImport()
{
    // Repeats the button's conditions, so a submit that arrives some other way cannot start a
    // second import or send an unfinished preview. runImport relies on this check when it
    // dereferences m_classId.
    if (isImporting() || m_loading || m_counts.matched <= 0 || !m_classId)
        return;
    // Blanks are trimmed for the test, so a title of spaces counts as missing and the field is
    // marked as refused.
    if (results::trimBlank(m_form->text("title")).isEmpty()) {
        toast(results::screenTitle(m_setup.mode) + QStringLiteral(" title is required"), MessageKind::refusal);
        m_form->checks()->showRefused(m_form->fieldWidget("title"));
        return;
    }
    launch(runImport(), QStringLiteral("result import"));
}

// Sends the matched rows and finishes the sheet. Everything the request needs is gathered before
// the wait, because an edit of the default total is still possible meanwhile and empties m_rows
// through resetPreview.
QCoro::Task<> ResultImportSheet::runImport()
{
    auto alive = guard(this);
    const ResultsScreenMode mode = m_setup.mode;
    const JsonList rows = results::groupPreviewRows(m_rows);
    // A text that is no real day falls back to today: "2025-02-30" gives an invalid QDate, as does
    // an empty field.
    const QDate picked = QDate::fromString(m_form->text("result_date").trimmed(), QStringLiteral("yyyy-MM-dd"));
    const QDate date = picked.isValid() ? picked : QDate::currentDate();
    const QString title = m_form->text("title");
    // The two bodies differ in what they carry: the exam one gets the term and no class id, the
    // class test one gets the class id and no term.
    const Json body = mode == ResultsScreenMode::exam ? results::examImportBody(title, m_form->text("term"), date, rows)
                                                      : results::classTestImportBody(title, date, *m_classId, rows);
    const QPointer<ResultsScreen> screen = m_screen;
    const ModalHandle handle = m_handle;
    // The lambda holds copies and does not capture this, so the request does not depend on the
    // sheet still being there.
    const auto work = [api = m_api, token = m_setup.token, mode, body, screen] { return sendImport(api, token, mode, body, screen); };
    // An empty result and false both end without success; for false, sendImport has already dealt
    // with the message.
    const std::optional<bool> sent = co_await m_importing->runFor(work);
    // Only while both are open: a sheet closed meanwhile ends the import without a word.
    if (!alive || !sent || !*sent || !handle.isOpen() || !screen)
        co_return;
    // From here on just local copies are used, since closing may take the sheet and its members
    // with it. The count in the message is the number of grouped entries sent, which need not
    // equal the Matched pill.
    handle.close();
    screen->reloadFromToday();
    toast(results::importedText(mode, int(rows.size())), MessageKind::success);
}

// ---- The action ---------------------------------------------------------------------------------

QCoro::Task<> showImportCsvDialog(ResultsScreen *screen, std::shared_ptr<SchoolApiService> api, QString token)
{
    if (!screen || token.isEmpty())
        co_return;
    // Becomes null if the screen is destroyed, so it is tested after the waits below before the
    // screen is used again.
    const QPointer<ResultsScreen> shown(screen);
    UploadFilePreparer preparer;
    const std::optional<PreparedUploadFile> picked = co_await preparer.pickSpreadsheet();
    if (!shown || !picked)
        co_return;
    if (!results::isImportExtension(picked->extension)) {
        toast(QStringLiteral("Please upload an Excel (.xlsx) or CSV file."), MessageKind::refusal);
        co_return;
    }
    // Reading and decoding run on a worker, so the window keeps drawing; a long read shows
    // that it reads, and Cancel ends it without a word.
    const QString path = picked->path;
    // The worker gets its own copy of the path and touches neither the screen nor the sheet.
    QCoro::Task<ReadResult> reading =
        runWithProgressDialog(screen, QStringLiteral("Reading ") + QFileInfo(path).fileName(), QStringLiteral("Reading"),
                              [path](WorkProgress &progress) { return readRows(path, progress); });
    ReadResult read;
    try {
        read = co_await std::move(reading);
    } catch (const WorkCancelled &) {
        co_return;
    }
    if (!shown)
        co_return;
    if (read.failed) {
        toast(QStringLiteral("Unable to read result file"), MessageKind::failure);
        co_return;
    }
    // One row would be the header alone, leaving nothing to import; two is the least that can go
    // on.
    if (read.rows.size() < 2) {
        toast(QStringLiteral("File must include header and rows"), MessageKind::refusal);
        co_return;
    }

    JsonList classes;
    std::optional<QString> failure;
    // The class list is requested after the file has passed its checks, so a refused file costs no
    // request.
    try {
        classes = co_await api->getContentClasses(token);
    } catch (...) {
        failure = describeException(std::current_exception());
    }
    if (!shown)
        co_return;
    if (failure) {
        toast(*failure, MessageKind::failure);
        co_return;
    }
    if (classes.empty()) {
        toast(QStringLiteral("No class found for result import"), MessageKind::refusal);
        co_return;
    }

    ResultImportSheet::Setup setup;
    setup.mode = shown->mode();
    setup.token = token;
    // The name as the user knows it (the cleaned upload name changes blanks and the like).
    const QString name = QFileInfo(picked->path).fileName();
    setup.fileName = name.isEmpty() ? picked->name : name;
    setup.table = results::importTable(read.rows, read.numbers);
    setup.classes = std::move(classes);
    // Works on setup.classes because the local list was moved from in the line before; the order
    // of these two lines matters.
    setup.classId = results::startingClassId(shown->filterClassId(), setup.classes);
    co_await ResultImportSheet::open(shown, std::move(api), std::move(setup));
}

} // namespace qb
