/*
 * Edits one exam result that already exists: its class, title, subject, publish day and file.
 * open() loads the classes and, if the record has a class, its subjects, then shows the sheet.
 * Choosing another class runs classChosen and loadSubjects, and showSubjects switches between
 * spinner, choice and typed field from m_subjectsLoading and m_subjects. pickFile puts a new file
 * in m_newFile, which save() uploads before it sends the record. m_applying marks changes the code
 * makes to the form itself, and m_subjectRequest marks which subject request still counts.
 */
#include "screens/academics/results_marks_entry.h"

#include "core/app_theme.h"
#include "core/async.h"
#include "core/day_text.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "screens/academics/homework_rules.h"
#include "screens/academics/results_screen.h"
#include "services/api_errors.h"
#include "services/school_api_service.h"
#include "widgets/app_feedback.h"
#include "widgets/field_checks.h"
#include "widgets/form_builder.h"
#include "widgets/form_fields.h"
#include "widgets/save_routine.h"
#include "widgets/sheet_parts.h"
#include "widgets/progress_ring.h"
#include "widgets/upload_progress_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

namespace {

void toast(const QString &text, MessageKind kind)
{
    AppFeedback::showMessage(text, kind);
}

// Keeps the order of the entries; the id becomes the option's value and the label is what the user
// reads.
QList<FieldOption> optionsOf(const std::vector<std::pair<qint64, QString>> &entries)
{
    QList<FieldOption> options;
    for (const auto &[id, label] : entries)
        options.append({Json(id), label});
    return options;
}

// Sets fields of the form without the entry taking it for the user's choice.
struct Applying
{
    // Remembers the former value and does not simply clear the flag at the end, so an inner scope
    // cannot switch off the protection of an outer one.
    explicit Applying(bool &flag) : m_flag(flag), m_was(flag) { m_flag = true; }
    ~Applying() { m_flag = m_was; }
    bool &m_flag;
    bool m_was;
};

} // namespace

ResultMarksEntry::ResultMarksEntry(ResultsScreen *screen, std::shared_ptr<SchoolApiService> api, QString token, Json record,
                                   JsonList classRows, JsonList subjectRows, results::MarksEntryStart start)
    : m_screen(screen)
    , m_api(std::move(api))
    , m_token(std::move(token))
    , m_record(std::move(record))
    , m_classes(std::move(classRows))
    , m_subjects(std::move(subjectRows))
    , m_start(std::move(start))
{
    setObjectName(QStringLiteral("resultMarksEntry"));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // 1. The heading and the close button.
    SheetHead head;
    head.heading = QStringLiteral("Edit Exam Result");
    head.headingName = QStringLiteral("resultEntryTitle");
    head.closeName = QStringLiteral("resultEntryClose");
    head.icon = QStringLiteral("edit-3");
    head.handleBar = false;
    head.margins = QMargins(20, 16, 12, 4);
    const SheetHeadParts parts = addSheetHead(outer, this, head);
    parts.row->setSpacing(12);
    m_header = parts.heading;
    m_close = parts.close;

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("resultEntryScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget;
    // Kept for sizeHint(), which measures the content itself.
    m_body = body;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(20, 8, 20, 20);

    m_form = new FormBuilder(QStringLiteral("Save"), QStringLiteral("resultSaveButton"), body);
    m_form->footer()->button()->setBusyLabel(QStringLiteral("Saving..."));
    // 2. Class, 3. Exam Title.
    m_form->addField({.kind = FieldKind::dropDown, .key = "class_id", .label = QStringLiteral("Class"), .hint = QStringLiteral("Class"),
                      .icon = QStringLiteral("users"), .required = true, .requiredText = QStringLiteral("Class is required"),
                      .options = optionsOf(results::marksEntryClasses(m_classes, m_start.classId, m_record))});
    m_form->addField({.kind = FieldKind::text, .key = "title", .label = QStringLiteral("Exam Title"), .hint = QStringLiteral("Exam Title"),
                      .icon = QStringLiteral("edit-3"), .required = true, .requiredText = QStringLiteral("Exam title is required")});

    // 4. Subject: a spinner while the class's subjects load, then a choice of them, or the
    // typed subject when the class has none.
    m_subjectsSpinner = new QWidget(m_form);
    m_subjectsSpinner->setObjectName(QStringLiteral("resultSubjectsLoading"));
    auto *spinnerRow = new QHBoxLayout(m_subjectsSpinner);
    spinnerRow->setContentsMargins(0, 4, 0, 4);
    spinnerRow->addStretch(1);
    spinnerRow->addWidget(new ProgressRing(24, 3, {}, m_subjectsSpinner));
    spinnerRow->addStretch(1);
    m_form->addWidget(m_subjectsSpinner);
    // The dropdown and the text field below are both added once and for good; showSubjects decides
    // which one is seen. The text field also carries the name of a chosen subject while it is
    // hidden, and save() reads it from there.
    m_form->addField({.kind = FieldKind::dropDown, .key = "subject_id", .label = QStringLiteral("Subject"),
                      .hint = QStringLiteral("Select Subject"), .icon = QStringLiteral("book"), .required = true,
                      .requiredText = QStringLiteral("Subject is required")});
    m_form->addField({.kind = FieldKind::text, .key = "subject", .label = QStringLiteral("Subject"), .hint = QStringLiteral("Subject"),
                      .icon = QStringLiteral("book"), .required = true, .requiredText = QStringLiteral("Subject is required")});

    // 5. Publish Date: a year either side of today, widened to take in the record's own day.
    m_form->addField({.kind = FieldKind::date, .key = "published_at", .label = QStringLiteral("Publish Date"),
                      .hint = QStringLiteral("Publish Date"), .daysBack = 365, .daysAhead = 365});

    // 6. Result File.
    auto *file = new QWidget(m_form);
    file->setObjectName(QStringLiteral("resultFileRow"));
    auto *fileColumn = new QVBoxLayout(file);
    fileColumn->setContentsMargins(0, 0, 0, 0);
    fileColumn->setSpacing(0);
    m_fileButton = new QPushButton(file);
    m_fileButton->setObjectName(QStringLiteral("resultFileButton"));
    setStyleProperty(m_fileButton, "variant", QStringLiteral("outlined"));
    setButtonIcon(m_fileButton, QStringLiteral("paperclip"), Palette::brand.pick());
    m_fileButton->setCursor(Qt::PointingHandCursor);
    connect(m_fileButton, &QPushButton::clicked, this, [this] { launch(pickFile(), QStringLiteral("result file")); });
    addLabelledField(fileColumn, file, QStringLiteral("Result File"), m_fileButton);
    m_fileHint = new QLabel(file);
    m_fileHint->setObjectName(QStringLiteral("resultFileHint"));
    m_fileHint->setFont(Type::footnote.font());
    m_fileHint->setForegroundRole(QPalette::PlaceholderText);
    fileColumn->addSpacing(6);
    fileColumn->addWidget(m_fileHint);
    m_form->addWidget(file);

    {
        // These values go in before valueChanged is connected. Otherwise setting the class could
        // run classChosen, which would throw away the subjects open() has just loaded and blank
        // the subject text.
        const Applying applying(m_applying);
        if (m_start.classId)
            m_form->setValue("class_id", Json(*m_start.classId));
        m_form->setValue("title", Json(ss(m_start.title)));
        m_form->setValue("subject", Json(ss(m_start.subjectText)));
        // The options come before the value, as the subject has to be one of them.
        m_form->setOptions("subject_id", optionsOf(results::subjectChoices(m_subjects)));
        if (m_start.subjectId)
            m_form->setValue("subject_id", Json(*m_start.subjectId));
        m_form->setValue("published_at", Json(ss(isoDayText(m_start.publishDate))));
    }
    connect(m_form, &FormBuilder::valueChanged, this, [this](const QString &key) {
        // Changes made under Applying stop here. Without this test, emptying the subject choice in
        // classChosen could come back as a choice by the user.
        if (m_applying)
            return;
        if (key == QLatin1String("class_id"))
            classChosen();
        else if (key == QLatin1String("subject_id"))
            subjectChosen();
    });
    // The values handed over are ignored, because save() reads the fields itself. The text it
    // returns is the reason a save failed; an empty result means there is none to report.
    m_form->setSubmitAction([this](Json) { return save(); });
    // The form's save routine also holds the ✕ and the file button while a save runs.
    m_form->saveRoutine()->lock({m_close, m_fileButton});

    column->addWidget(m_form);
    column->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    showSubjects();
    refreshFile();
}

ResultMarksEntry::~ResultMarksEntry() = default;

// Asks for the height of the whole form. A QScrollArea caps its own hint, so the body is measured
// directly, and 16 and 4 are the head's top and bottom margins. With a heading of 28, a close
// button of 40 and a body of 600, the head takes 16 + 4 + 40 = 60 and the result is 60 + 600 + 2 =
// 662.
QSize ResultMarksEntry::sizeHint() const
{
    const int header = 16 + 4 + std::max(m_header->sizeHint().height(), m_close->sizeHint().height());
    return {QWidget::sizeHint().width(), header + m_body->sizeHint().height() + 2};
}

// Loads what the sheet needs before it creates it, so the form opens filled in. Without classes it
// stops with a message, while a failed subject request does not stop it.
QCoro::Task<> ResultMarksEntry::open(ResultsScreen *screen, std::shared_ptr<SchoolApiService> api, QString token, Json record)
{
    if (token.isEmpty())
        co_return;
    QPointer<ResultsScreen> alive(screen);
    JsonList classes;
    std::exception_ptr failure;
    try {
        classes = co_await api->getContentClasses(token);
    } catch (...) {
        failure = std::current_exception();
    }
    // Tested before the failure is shown, so a screen that has gone away meanwhile gets no
    // message.
    if (!alive)
        co_return;
    if (failure) {
        toast(describeException(failure), MessageKind::failure);
        co_return;
    }
    if (classes.empty()) {
        toast(QStringLiteral("No classes available"), MessageKind::refusal);
        co_return;
    }
    results::MarksEntryStart start = results::marksEntryStart(record, classes, QDate::currentDate());
    JsonList subjects;
    // Without a class there is nothing to load: the list stays empty and the sheet opens with the
    // typed subject.
    if (start.classId) {
        try {
            subjects = co_await api->getSubjects(token, *start.classId);
        } catch (...) {
            subjects.clear(); // the subject is then typed
        }
        if (!alive)
            co_return;
        // The record's subject id and text are compared with the loaded list, and the outcome
        // replaces the id the form starts with.
        start.subjectId = results::matchedSubjectId(start.subjectId, start.subjectText, subjects);
    }
    Navigator *nav = Navigator::instance();
    if (!nav || !nav->overlay())
        co_return;
    // The raw screen pointer may be used here because the last check of alive has no wait after
    // it.
    auto *sheet = new ResultMarksEntry(screen, std::move(api), std::move(token), std::move(record), std::move(classes),
                                       std::move(subjects), std::move(start));
    const ModalHandle handle = nav->overlay()->openSheet(
        sheet, ModalOptions{.dismissible = true, .objectName = QStringLiteral("resultEntryScrim"), .maxWidth = 640});
    // loadSubjects, pickFile and save() test this handle after their waits, so it has to be set
    // before the user can start any of them.
    sheet->m_handle = handle;
    co_await handle.result();
}

// Reads the form and not m_start, so it follows the user's choice; without a whole number there
// the result is empty.
std::optional<qint64> ResultMarksEntry::classId() const
{
    const Json values = m_form->values();
    return json::wholeNumber(json::find(values, "class_id"));
}

// Gives no id while subjects load or when the subject is typed, so a value left in the hidden
// dropdown is not taken for a choice.
std::optional<qint64> ResultMarksEntry::subjectId() const
{
    if (subjectTyped() || m_subjectsLoading)
        return std::nullopt;
    const Json values = m_form->values();
    return json::wholeNumber(json::find(values, "subject_id"));
}

// Judged by the choices and not by m_subjects itself, so a list whose rows yield no choice also
// leads to the typed field. While loading it is false, since the answer is not known yet.
bool ResultMarksEntry::subjectTyped() const
{
    return !m_subjectsLoading && results::subjectChoices(m_subjects).empty();
}

QString ResultMarksEntry::fileHint() const
{
    // isHidden() tells whether the label itself was hidden, so the answer is also right while the
    // sheet around it is not on screen.
    return m_fileHint->isHidden() ? QString() : m_fileHint->text();
}

// ---- Class and subject ---------------------------------------------------------------------------

void ResultMarksEntry::classChosen()
{
    // Everything tied to the former class is cleared before the new request starts, so its subject
    // cannot be saved with the new class.
    const std::optional<qint64> chosen = classId();
    ++m_subjectRequest; // a reply for the class chosen before is dropped
    m_subjects.clear();
    {
        const Applying applying(m_applying);
        m_form->setOptions("subject_id", {});
        m_form->setValue("subject", Json(""));
    }
    // With no class chosen nothing is loading, and the empty list then makes showSubjects offer
    // the typed field.
    m_subjectsLoading = chosen.has_value();
    showSubjects();
    if (chosen)
        launch(loadSubjects(*chosen), QStringLiteral("result subjects"));
}

QCoro::Task<> ResultMarksEntry::loadSubjects(qint64 classId)
{
    auto alive = guard(this);
    // Taken before the wait, so it names this request even after classChosen has counted on.
    const quint64 request = m_subjectRequest;
    const std::shared_ptr<SchoolApiService> api = m_api;
    JsonList rows;
    try {
        rows = co_await api->getSubjects(m_token, classId);
    } catch (...) {
        rows.clear(); // the subject is then typed
    }
    // Choosing class 3 and then class 8 makes requests 1 and 2. When the reply to 1 arrives,
    // m_subjectRequest is 2 and the rows are dropped; the spinner stays, because request 2 will
    // end it.
    if (!alive || !m_handle.isOpen() || request != m_subjectRequest)
        co_return;
    m_subjects = std::move(rows);
    m_subjectsLoading = false;
    {
        const Applying applying(m_applying);
        m_form->setOptions("subject_id", optionsOf(results::subjectChoices(m_subjects)));
    }
    showSubjects();
}

// Copies the chosen subject's name into the hidden text field, so save() sends an id and a text
// that belong together. Without a valid id the text is emptied.
void ResultMarksEntry::subjectChosen()
{
    const Json values = m_form->values();
    const auto id = json::wholeNumber(json::find(values, "subject_id"));
    const Applying applying(m_applying);
    m_form->setValue("subject", Json(ss(id ? results::subjectName(m_subjects, *id) : QString())));
}

// Shows exactly one of the three: the spinner while loading, the dropdown when there are choices,
// else the text field. It must be called after each change to m_subjectsLoading or m_subjects.
void ResultMarksEntry::showSubjects()
{
    m_form->setShown(m_subjectsSpinner, m_subjectsLoading);
    m_form->setShown("subject_id", !m_subjectsLoading && !subjectTyped());
    m_form->setShown("subject", subjectTyped());
}

// ---- Result file -----------------------------------------------------------------------------------

QCoro::Task<> ResultMarksEntry::pickFile()
{
    // A second click while the picker is open would start a second pick, and a file chosen during
    // a save would not be part of it.
    if (m_picking || m_form->isBusy())
        co_return;
    auto alive = guard(this);
    m_picking = true;
    std::optional<PreparedUploadFile> picked;
    std::exception_ptr failure;
    try {
        picked = co_await m_preparer.pickDocument();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    // Reset before the failure is looked at, so the button works again after an error as well.
    m_picking = false;
    if (failure) {
        toast(describeException(failure), MessageKind::failure);
        co_return;
    }
    // The sheet may have closed or a save may have begun while the picker was open, so both are
    // tested again. An empty pick leaves the earlier file in place.
    if (picked && m_handle.isOpen() && !m_form->isBusy()) {
        m_newFile = std::move(picked);
        refreshFile();
    }
}

// A newly picked file wins over the stored name, and a stored name of blanks counts as none. The
// hint goes by the stored address instead, so a record with an address but a blank name shows
// "Attach result file" above "Current file will be kept".
void ResultMarksEntry::refreshFile()
{
    QString label = QStringLiteral("Attach result file");
    if (m_newFile)
        label = m_newFile->shownName;
    else if (m_start.storedFileName && !m_start.storedFileName->trimmed().isEmpty())
        label = *m_start.storedFileName;
    m_fileButton->setText(label);
    QString hint;
    if (m_newFile)
        hint = QStringLiteral("PDF, Excel, CSV, Word, or image");
    else if (!m_start.storedFileUrl.isEmpty())
        hint = QStringLiteral("Current file will be kept");
    m_fileHint->setText(hint);
    m_fileHint->setVisible(!hint.isEmpty());
}

// ---- Saving ----------------------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> ResultMarksEntry::save()
{
    // A result must end up with a file, either a new one or the one already stored. The refusal is
    // also returned as text, so the form learns that nothing was saved.
    if (!m_newFile && m_start.storedFileUrl.isEmpty()) {
        const QString text = QStringLiteral("Attach result file first");
        toast(text, MessageKind::refusal);
        showRefusedField(m_fileButton);
        co_return text;
    }
    auto alive = guard(this);
    const std::shared_ptr<SchoolApiService> api = m_api;
    const QString token = m_token;
    const std::optional<PreparedUploadFile> file = m_newFile;
    // The fields are read before the first wait, so the request carries the values as they stood
    // when Save was pressed.
    results::MarksDraft draft;
    draft.classId = classId();
    draft.title = m_form->text("title");
    draft.subjectText = m_form->text("subject");
    draft.subjectId = subjectId();
    draft.publishedAt = m_form->text("published_at").trimmed();

    std::shared_ptr<UploadProgressController> progress;
    // The dialog exists just when there is a file to upload, which is why progress is used
    // unchecked in the upload branch and tested before it is closed.
    if (file)
        progress = UploadProgressDialog::show(m_screen ? static_cast<QWidget *>(m_screen.data()) : this, file->shownName,
                                              QStringLiteral("Uploading Result File"));
    std::exception_ptr failure;
    // The upload goes first because the record's body takes in its reply. If it fails, the record
    // is not sent; a failure of either request ends in the same handler.
    try {
        std::optional<results::UploadedResultFile> uploaded;
        if (file) {
            Json reply = co_await api->uploadFile(token, file->path, QStringLiteral("exam-results"), progress->callback());
            // A reply without an address would leave the record without its file.
            if (results::uploadedAddress(reply).isEmpty())
                throw SchoolApiException(QStringLiteral("Upload failed"));
            // The reply is moved here, so its address had to be read before this.
            uploaded = results::UploadedResultFile{std::move(reply), file->name, file->extension};
        }
        const Json body = results::marksEntryBody(draft, m_start, uploaded);
        co_await api->createFeatureItem(token, results::updatePath(m_record), body);
    } catch (...) {
        failure = std::current_exception();
    }
    // Closed ahead of the checks below, so the dialog goes away after a success, a failure or a
    // sheet that no longer exists.
    if (progress)
        progress->close();
    if (!alive)
        co_return std::nullopt;
    if (failure) {
        const QString text = describeException(failure);
        // The message is shown just while the sheet is open, but the text is returned in both
        // cases.
        if (m_handle.isOpen())
            toast(text, MessageKind::failure);
        co_return text;
    }
    if (!m_handle.isOpen())
        co_return std::nullopt;
    // Copied before the close, after which members of the sheet are no longer touched. The screen
    // may be gone too, and then there is nothing to reload and no message.
    QPointer<ResultsScreen> screen = m_screen;
    m_handle.close();
    if (screen) {
        screen->reloadFromToday();
        toast(QStringLiteral("Result updated"), MessageKind::success);
    }
    co_return std::nullopt;
}

} // namespace qb
