/*
 * Collects a homework's class, subjects, texts, due date and files in a modal form, then uploads
 * the files and creates or updates the record. open() shows the sheet, stores its handle and
 * starts loadClasses(), which settles a class and then starts loadSubjects() for it. The choices
 * live in members, and the refresh methods redraw the widgets from them. The loading and picking
 * coroutines test after their wait whether the sheet still exists and is open before touching it.
 * submit() copies the state into a draft, so the sending does not depend on the sheet, and at the
 * end closes it and tells the screen.
 */
#include "screens/academics/homework_sheet.h"

#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/class_records.h"
#include "core/day_text.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "screens/academics/homework_screen.h"
#include "screens/academics/subject_picker_field.h"
#include "services/api_errors.h"
#include "services/school_api_service.h"
#include "widgets/app_feedback.h"
#include "widgets/attachment_actions.h"
#include "widgets/elided_label.h"
#include "widgets/field_checks.h"
#include "widgets/form_fields.h"
#include "widgets/new_subject_dialog.h"
#include "widgets/save_routine.h"
#include "widgets/sheet_parts.h"
#include "widgets/upload_progress_dialog.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

namespace {

// Rethrowing is how the object behind an exception_ptr is reached by type. A SchoolApiException
// gives its own message field, other standard exceptions their what() text. The pointer must not
// be null, as rethrowing a null one is undefined.
QString errorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const SchoolApiException &e) {
        return e.message;
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

// Decides the wording of a failed save: a backend message is shown as it is, while another error
// gets an introduction first.
bool isSchoolApiError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const SchoolApiException &) {
        return true;
    } catch (...) {
        return false;
    }
}

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(Type::smallStrong.font());
    return label;
}

QLabel *errorLabel(const char *name, QWidget *parent)
{
    return makeFieldMessage(parent, QString::fromLatin1(name));
}

// Null stands for a missing navigator as well as a missing overlay, so callers can use overlay()
// after one check.
Navigator *navigator()
{
    Navigator *nav = Navigator::instance();
    return nav && nav->overlay() ? nav : nullptr;
}

// The save's work: the new files uploaded one after another (each with its progress dialog over
// parent), then the homework sent with every URL.
QCoro::Task<> sendHomework(std::shared_ptr<SchoolApiService> api, QString token, QList<PreparedUploadFile> files,
                           homework::HomeworkDraft draft, std::optional<QString> editedId, QPointer<QWidget> parent)
{
    // draft.urls already holds the kept attachments, and each upload appends to it. With two kept
    // and three new files the dialogs count 1/3 to 3/3 and the list grows from two to five, old
    // ones first.
    for (int i = 0; i < files.size(); ++i) {
        // Nothing goes once the sheet and its screen are gone.
        if (!parent)
            co_return;
        auto progress = UploadProgressDialog::show(parent, files[i].shownName,
                                                   QStringLiteral("Uploading Attachment (%1/%2)").arg(i + 1).arg(files.size()));
        Json reply;
        // The progress dialog must be closed on failure too, or it would stay over the screen.
        // Rethrowing leaves the function before the homework request, so a failed upload never
        // yields a homework without its file. The sheet's file list is untouched, so a retry
        // uploads all the new files again.
        try {
            reply = co_await api->uploadFile(token, files[i].path, QStringLiteral("homework"), progress->callback());
        } catch (...) {
            progress->close();
            throw;
        }
        progress->close();
        // The reply may name the stored file under either key. When both are missing or blank
        // nothing is appended, so the request carries no empty attachment entry.
        const QString url = json::text(json::firstOf(reply, {"url", "path"})).trimmed();
        if (!url.isEmpty())
            draft.urls.append(url);
    }
    const Json body = homework::requestBody(draft);
    // An id means an existing record is updated; without one a new record is created from the same
    // body.
    if (editedId)
        co_await api->updateHomework(token, *editedId, body);
    else
        co_await api->createHomework(token, body);
}

} // namespace

// m_api refers to the object that m_service owns, so m_service has to be declared before it and
// held as long as the sheet lives.
HomeworkSheet::HomeworkSheet(HomeworkScreen *screen, std::shared_ptr<SchoolApiService> api, QString token,
                             std::optional<Json> homework)
    : m_screen(screen)
    , m_service(std::move(api))
    , m_api(*m_service)
    , m_token(std::move(token))
    , m_homework(std::move(homework))
{
    setObjectName(QStringLiteral("homeworkSheet"));
    const bool dark = ThemeProvider::isDark();
    const bool editing = m_homework.has_value();

    // Values of this opening.
    m_due = QDate::currentDate();
    if (editing) {
        const Json &h = *m_homework;
        m_subjectText = json::text(json::find(h, "subject"));
        // Today is the fallback handed over for a record whose due date cannot be used.
        m_due = homework::storedDueDate(h, QDate::currentDate());
        m_all = json::isTrue(json::find(h, "all_subjects"));
        m_chosen = homework::storedSubjectIds(h);
        m_classId = json::wholeNumber(json::find(h, "class_id"));
        m_keptUrls = homework::storedAttachmentUrls(h);
        // Stored attachments past the limit are dropped from the end: with seven stored and a
        // limit of five, the last two go. Saving then sends only those that remain.
        while (m_keptUrls.size() > homework::kMaxAttachments)
            m_keptUrls.removeLast();
    }

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // 1. Header, above the scrolling form: it stays in view.
    SheetHead head;
    head.heading = editing ? QStringLiteral("Edit Homework") : QStringLiteral("Add Homework");
    head.namePrefix = QStringLiteral("homeworkSheet");
    head.headingName = QStringLiteral("homeworkSheetTitle");
    head.icon = QStringLiteral("book");
    head.handleBar = false;
    head.margins = QMargins(20, 16, 20, 8);
    m_close = addSheetHead(outer, this, head).close;

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(20, 8, 20, 20);
    column->setSpacing(8);

    // 2. Class.
    QLabel *classCaption = caption(QStringLiteral("Class"), body);
    column->addWidget(classCaption);
    m_classProgress = new QProgressBar(body);
    m_classProgress->setObjectName(QStringLiteral("homeworkClassProgress"));
    // Equal minimum and maximum turn the bar into a moving busy indicator, as the loading time is
    // unknown.
    m_classProgress->setRange(0, 0);
    m_classProgress->setTextVisible(false);
    m_classProgress->setFixedHeight(4);
    column->addWidget(m_classProgress);
    m_class = new QComboBox(body);
    m_class->setObjectName(QStringLiteral("homeworkClassField"));
    m_class->setPlaceholderText(QStringLiteral("Class"));
    // activated fires for a choice made by the user and not for changes made by code.
    // refreshClasses() can therefore refill the box without classChosen() running and clearing an
    // edited homework's subjects.
    connect(m_class, &QComboBox::activated, this, &HomeworkSheet::classChosen);
    column->addWidget(m_class);
    m_classError = errorLabel("homeworkClassFieldError", body);
    column->addWidget(m_classError);

    // 3. Subject.
    m_subjectField = new HomeworkMultiSelectDropdownField(
        QStringLiteral("Subject"), QStringLiteral("book"), {}, &homework::subjectLabel, &homework::subjectId,
        [this](bool on) { setAll(on); }, [this](qint64 id) { toggleSubject(id); }, body);
    // Creating a subject needs a token, so without one the action is not offered.
    if (!m_token.isEmpty())
        m_subjectField->setAddAction([this] { return createSubject(); });
    column->addWidget(m_subjectField);
    column->addSpacing(6);

    // 4. Title, 5. Instructions.
    QLabel *titleCaption = caption(QStringLiteral("Title"), body);
    column->addWidget(titleCaption);
    m_title = makeInputField(body, QStringLiteral("homeworkTitleField"), QStringLiteral("Title"), QStringLiteral("edit-3"), true);
    column->addWidget(m_title);
    m_titleError = errorLabel("homeworkTitleFieldError", body);
    column->addWidget(m_titleError);
    QLabel *instructionsCaption = caption(QStringLiteral("Instructions"), body);
    column->addWidget(instructionsCaption);
    m_instructions = new QPlainTextEdit(body);
    m_instructions->setObjectName(QStringLiteral("homeworkInstructionsField"));
    m_instructions->setPlaceholderText(QStringLiteral("Instructions"));
    // Tab moves on to the next field instead of putting a tab character into the text.
    m_instructions->setTabChangesFocus(true);
    // Room for four lines plus 24 pixels for frame and margins: a line spacing of 18 gives 18 * 4
    // + 24 = 96. It follows the font, so larger text still shows four lines.
    m_instructions->setFixedHeight(QFontMetrics(m_instructions->font()).lineSpacing() * 4 + 24);
    column->addWidget(m_instructions);
    m_instructionsError = errorLabel("homeworkInstructionsFieldError", body);
    column->addWidget(m_instructionsError);
    if (editing) {
        m_title->setText(json::text(json::find(*m_homework, "title")));
        m_instructions->setPlainText(json::text(json::find(*m_homework, "description")));
    }

    // 6. Due date.
    column->addWidget(caption(QStringLiteral("Due date"), body));
    // Made without text; refreshSaving() at the end of the constructor writes the date on it, and
    // the label of the save button as well.
    m_dueButton = new QPushButton(QIcon(icons::pixmapByName(QStringLiteral("calendar"), Palette::brand.pick(dark), 18)), {}, body);
    m_dueButton->setObjectName(QStringLiteral("homeworkDueDateField"));
    setStyleProperty(m_dueButton, "fieldRow", true);
    m_dueButton->setMinimumHeight(m_title->sizeHint().height());
    connect(m_dueButton, &QPushButton::clicked, this, [this] { launch(pickDueDate(), QStringLiteral("due date")); });
    column->addWidget(m_dueButton);
    column->addSpacing(6);

    // 7. Attachments.
    column->addWidget(caption(QStringLiteral("Attachments (Max 5 files)"), body));
    m_attachButton = new QPushButton(QIcon(icons::pixmapByName(QStringLiteral("paperclip"), Palette::brand.pick(dark), 18)), {}, body);
    m_attachButton->setObjectName(QStringLiteral("homeworkAttachButton"));
    setStyleProperty(m_attachButton, "variant", QStringLiteral("outlined"));
    connect(m_attachButton, &QPushButton::clicked, this, [this] { launch(pickFiles(), QStringLiteral("pick attachments")); });
    column->addWidget(m_attachButton);
    m_attachmentRows = new QWidget(body);
    m_attachmentRows->setObjectName(QStringLiteral("homeworkAttachmentRows"));
    m_attachmentLayout = new QVBoxLayout(m_attachmentRows);
    m_attachmentLayout->setContentsMargins(0, 0, 0, 0);
    m_attachmentLayout->setSpacing(6);
    column->addWidget(m_attachmentRows);
    column->addSpacing(10);

    // 8. Save.
    m_save = new QPushButton(body);
    m_save->setObjectName(QStringLiteral("homeworkSaveButton"));
    connect(m_save, &QPushButton::clicked, this, [this] { launch(submit(), QStringLiteral("publish homework")); });
    column->addWidget(m_save);
    column->addStretch(1);

    // The sheet is as high as its form (Publish included) and scrolls only in a lower window.
    QScrollArea *scroll = makeSheetScroll(body);
    scroll->setObjectName(QStringLiteral("homeworkSheetScroll"));
    outer->addWidget(scroll);
    setMinimumHeight(560);

    // The save: the fields and buttons locked, the sheet kept open, a failure in the error toast.
    m_saveRoutine = new SaveRoutine(this);
    // The subject field and the attachment rows are not in this list. They are locked by
    // refreshSaving(), which passes the saving state to the field and rebuilds the rows without
    // their remove buttons.
    m_saveRoutine->lock({m_class, m_title, m_instructions, m_dueButton, m_attachButton, m_close});
    m_saveRoutine->setButton(m_save);
    // An exception whose text is "timeout" reads "Unable to publish homework: timeout", while a
    // backend refusal appears in its own words.
    m_saveRoutine->setFailureText([](std::exception_ptr error) {
        return isSchoolApiError(error) ? errorText(error) : QStringLiteral("Unable to publish homework: ") + errorText(error);
    });
    connect(m_saveRoutine, &SaveRoutine::runningChanged, this, &HomeworkSheet::refreshSaving);

    // Every field is checked on saving; a message goes once its field is filled.
    m_checks = new FieldChecks(this);
    // The dropdown may show no class while the edited homework's class id stands (a class not
    // among the loaded rows); only a missing class id fails the check.
    m_checks->add(m_class, m_classError, [this] {
        return m_classesLoading || m_classId ? QString() : QStringLiteral("Class is required");
    }, classCaption);
    // Text made up of spaces counts as empty here, and the same holds for the instructions.
    m_checks->add(m_title, m_titleError, [this] {
        return m_title->text().trimmed().isEmpty() ? QStringLiteral("Title is required") : QString();
    }, titleCaption);
    m_checks->add(m_instructions, m_instructionsError, [this] {
        return m_instructions->toPlainText().trimmed().isEmpty() ? QStringLiteral("Instructions are required") : QString();
    }, instructionsCaption);

    // Brings the widgets in line with the members for the first time: the progress bar shows in
    // place of the class box until loadClasses() is done.
    refreshClasses();
    refreshSubjects();
    refreshAttachments();
    refreshSaving();
}

HomeworkSheet::~HomeworkSheet() = default;

bool HomeworkSheet::isSaving() const
{
    return m_saveRoutine && m_saveRoutine->isRunning();
}

QCoro::Task<> HomeworkSheet::open(HomeworkScreen *screen, std::shared_ptr<SchoolApiService> api, QString token,
                                  std::optional<Json> homework)
{
    Navigator *nav = navigator();
    if (!nav)
        co_return;
    auto *sheet = new HomeworkSheet(screen, std::move(api), std::move(token), std::move(homework));
    // The handle has to be stored before loadClasses() starts, because that coroutine asks
    // m_handle whether the sheet is still open.
    const ModalHandle handle = nav->overlay()->openSheet(sheet, ModalOptions{.dismissible = true, .objectName = QStringLiteral("homeworkSheetScrim"), .maxWidth = 720});
    sheet->m_handle = handle;
    launch(sheet->loadClasses(), QStringLiteral("homework classes"));
    // The classes load alongside, and only the closing is waited for. The screen counts the sheet
    // as open until this returns. The sheet may be gone afterwards, so it is not used past this
    // line.
    co_await handle.result();
}

// ---- Classes and subjects ----------------------------------------------------------------------

QCoro::Task<> HomeworkSheet::loadClasses()
{
    // self turns null if the sheet is destroyed during the request, and the handle tells whether
    // it was closed. Both are tested before a member is touched again.
    QPointer<HomeworkSheet> self(this);
    // Without a token no request is sent, but the loading state still has to end, or the progress
    // bar would run on in place of the class box.
    if (m_token.isEmpty()) {
        m_classesLoading = false;
        refreshClasses();
        co_return;
    }
    std::vector<Json> rows;
    bool ok = true;
    try {
        rows = co_await m_api.getContentClasses(m_token);
    } catch (...) {
        // A failure is not reported here: the box appears empty, and an edited homework keeps the
        // class id it came with.
        ok = false;
    }
    if (!self || !m_handle.isOpen())
        co_return;
    m_classesLoading = false;
    if (ok) {
        m_classes = std::move(rows);
        // The edited homework's class, else the first row's.
        if (!m_classId)
            m_classId = m_classes.empty() ? std::nullopt : classRecord::anyId(m_classes.front());
    }
    refreshClasses();
    if (ok && m_classId)
        launch(loadSubjects(*m_classId), QStringLiteral("homework subjects"));
}

QCoro::Task<> HomeworkSheet::loadSubjects(qint64 classId)
{
    QPointer<HomeworkSheet> self(this);
    // Numbers the requests so that a slow reply can be told from the latest. If the first class is
    // request 1 and the user switches to another, request 2, a late reply to 1 fails the
    // comparison below and is dropped; the field goes on showing that it loads until 2 is in.
    const quint64 request = ++m_subjectRequest;
    m_subjectsLoading = true;
    refreshSubjects();
    std::vector<Json> rows;
    bool ok = true;
    try {
        rows = co_await m_api.getSubjects(m_token, classId);
    } catch (...) {
        ok = false;
    }
    // Only the reply for the class now chosen is applied.
    if (!self || !m_handle.isOpen() || request != m_subjectRequest)
        co_return;
    m_subjectsLoading = false;
    // On failure m_subjects stays as it was, which after a change of class is the empty list left
    // by classChosen().
    if (ok)
        m_subjects = std::move(rows);
    refreshSubjects();
}

void HomeworkSheet::refreshClasses()
{
    m_classProgress->setVisible(m_classesLoading);
    m_class->setVisible(!m_classesLoading);
    m_class->clear();
    // Stays -1 when no row matches, which shows the placeholder text. That also happens for an
    // edited homework whose class is not listed, although m_classId still holds its id.
    int current = -1;
    for (const Json &row : m_classes) {
        const auto id = classRecord::anyId(row);
        if (!id)
            continue;
        m_class->addItem(classRecord::labelOrNumber(row, id), QVariant::fromValue(*id));
        // The position comes from the box and not from the row number, because rows without an id
        // are skipped: of three rows with the second lacking an id, the third stands at index 1.
        if (m_classId == id)
            current = m_class->count() - 1;
    }
    m_class->setCurrentIndex(current);
}

void HomeworkSheet::classChosen(int index)
{
    const QVariant data = m_class->itemData(index);
    if (!data.isValid())
        return;
    const qint64 id = data.toLongLong();
    // Choosing the same class again must not clear the subjects already picked.
    if (m_classId == id)
        return;
    m_classId = id;
    m_subjects.clear();
    m_subjectText.clear();
    m_chosen.clear(); // subject ids of one class are never sent with another
    // Takes away a "Class is required" message now that m_classId is set, so it has to follow that
    // assignment.
    m_checks->recheck();
    if (!m_token.isEmpty()) {
        launch(loadSubjects(id), QStringLiteral("homework subjects"));
    } else {
        // The number moves on even though nothing is sent, so a reply still under way for the
        // former class cannot be taken as current.
        ++m_subjectRequest;
        m_subjectsLoading = false;
        refreshSubjects();
    }
}

void HomeworkSheet::refreshSubjects()
{
    // Hands over the complete state each time, so the members must be changed before this is
    // called. The field is disabled during a save.
    m_subjectField->setState(m_subjects, m_subjectsLoading, m_all, m_chosen, !isSaving());
}

void HomeworkSheet::setAll(bool on)
{
    m_all = on;
    // Switching on all subjects drops the single choices, so the two do not stand side by side;
    // switching it off leaves m_chosen alone.
    if (on)
        m_chosen.clear();
    m_subjectText = on ? QStringLiteral("All Subjects") : QString();
    refreshSubjects();
}

void HomeworkSheet::toggleSubject(qint64 id)
{
    // A second press takes the choice back, and a subject chosen again goes to the end: from 4 and
    // 9, pressing 4 leaves 9, and pressing 4 once more gives 9 and 4. The label text is then made
    // anew from the ids.
    if (m_chosen.contains(id))
        m_chosen.removeAll(id);
    else
        m_chosen.append(id);
    m_subjectText = homework::chosenSubjectLabels(m_subjects, m_chosen);
    refreshSubjects();
}

QCoro::Task<> HomeworkSheet::createSubject()
{
    QPointer<HomeworkSheet> self(this);
    // Leaving the dialog without a result, or a reply that is not an object, changes nothing in
    // the form.
    const std::optional<Json> created = co_await askNewSubject(m_service, m_token, NewSubjectRequest{.classId = m_classId});
    if (!self || !m_handle.isOpen() || !created || !created->is_object())
        co_return;
    const Json &row = *created;
    // The row joins the list first, because the label text below is looked up in m_subjects by id.
    // The new subject is chosen straight away, which also ends the choice of all subjects.
    m_subjects.push_back(row);
    if (const auto id = homework::subjectId(row)) {
        if (!m_chosen.contains(*id))
            m_chosen.append(*id);
        m_all = false;
    }
    m_subjectText = homework::chosenSubjectLabels(m_subjects, m_chosen);
    refreshSubjects();
}

// ---- Due date ------------------------------------------------------------------------------------

QCoro::Task<> HomeworkSheet::pickDueDate()
{
    Navigator *nav = navigator();
    if (!nav || isSaving())
        co_return;
    QPointer<HomeworkSheet> self(this);
    // The range is worked out from today and the present due date together, as the calendar moves
    // a selected date outside its range to the nearest end.
    const auto range = homework::dueDateRange(QDate::currentDate(), m_due);
    auto *dialog = new QWidget;
    dialog->setObjectName(QStringLiteral("homeworkDuePicker"));
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(16, 16, 16, 12);
    auto *calendar = new QCalendarWidget(dialog);
    calendar->setObjectName(QStringLiteral("homeworkDueCalendar"));
    calendar->setDateRange(range.first, range.last);
    calendar->setSelectedDate(m_due);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    column->addWidget(calendar);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setObjectName(QStringLiteral("homeworkDueCancel"));
    setStyleProperty(cancel, "variant", QStringLiteral("text"));
    auto *ok = new QPushButton(QStringLiteral("OK"), dialog);
    ok->setObjectName(QStringLiteral("homeworkDueOk"));
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    column->addLayout(buttons);
    const ModalHandle handle = nav->overlay()->openDialog(dialog, ModalOptions{.objectName = QStringLiteral("homeworkDueScrim")});
    QObject::connect(cancel, &QPushButton::clicked, dialog, [handle] { handle.close(); });
    QObject::connect(ok, &QPushButton::clicked, dialog, [handle, calendar] { handle.close(calendar->selectedDate()); });
    // A double click or Enter on a day picks it at once, without OK.
    QObject::connect(calendar, &QCalendarWidget::activated, dialog, [handle](QDate d) { handle.close(d); });
    // Cancel closes without a value, which arrives here as an invalid variant and leaves m_due
    // unchanged.
    const QVariant picked = co_await handle.result();
    if (!self || !m_handle.isOpen() || !picked.isValid())
        co_return;
    m_due = picked.toDate();
    m_dueButton->setText(isoDayText(m_due));
}

// ---- Attachments ---------------------------------------------------------------------------------

QCoro::Task<> HomeworkSheet::pickFiles()
{
    QPointer<HomeworkSheet> self(this);
    // Kept and new files share one limit: with a limit of five, two kept and one new leave room
    // for two, and the picker is asked for no more than that.
    const int room = homework::kMaxAttachments - attachmentCount();
    if (room <= 0 || isSaving())
        co_return;
    const QList<PreparedUploadFile> files = co_await m_preparer.pickMultiplePdfOrImage(room);
    if (!self || !m_handle.isOpen())
        co_return;
    // The count is tested again for each file, since the room was worked out before the wait.
    for (const PreparedUploadFile &file : files)
        if (attachmentCount() < homework::kMaxAttachments)
            m_newFiles.append(file);
    refreshAttachments();
}

void HomeworkSheet::refreshAttachments()
{
    const bool dark = ThemeProvider::isDark();
    const int count = attachmentCount();
    m_attachButton->setText(homework::attachButtonText(count));
    // At the limit the button disappears, and it returns once a row is removed.
    m_attachButton->setVisible(count < homework::kMaxAttachments);
    m_attachButton->setEnabled(!isSaving());

    // The remove button of one of these rows can be what led here, so the rows are hidden now and
    // deleted later; deleting at once would destroy the button inside its own click.
    while (QLayoutItem *item = m_attachmentLayout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    auto addRow = [&](const QString &name, const QString &second, bool image, std::function<void()> remove) {
        auto *row = new QFrame(m_attachmentRows);
        row->setObjectName(QStringLiteral("homeworkAttachmentRow"));
        setStyleProperty(row, "card", true);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(12, 8, 6, 8);
        auto *icon = new QLabel(row);
        icon->setPixmap(icons::pixmapByName(image ? QStringLiteral("image") : QStringLiteral("file-text"), Palette::brand.pick(dark), 20));
        h->addWidget(icon);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *first = new ElidedLabel(name, row);
        first->setObjectName(QStringLiteral("homeworkAttachmentRowName"));
        first->setFont(Type::bodyEmphasis.font());
        texts->addWidget(first);
        auto *line = new QLabel(second, row);
        line->setFont(Type::footnote.font());
        line->setForegroundRole(QPalette::PlaceholderText);
        texts->addWidget(line);
        h->addLayout(texts, 1);
        // During a save the rows come without a remove button, because the files have already been
        // copied for sending and a removal would have no effect on them.
        if (!isSaving()) {
            auto *drop = new QToolButton(row);
            drop->setObjectName(QStringLiteral("homeworkAttachmentRemove"));
            drop->setIcon(QIcon(icons::pixmapByName(QStringLiteral("x-circle"), Palette::error.pick(dark), 20)));
            drop->setAutoRaise(true);
            drop->setToolTip(QStringLiteral("Remove"));
            QObject::connect(drop, &QToolButton::clicked, this, [this, remove = std::move(remove)] {
                // The callback changes only the list behind the row; the redraw after it updates
                // the rows, the count and the attach button together.
                remove();
                refreshAttachments();
            });
            h->addWidget(drop);
        }
        m_attachmentLayout->addWidget(row);
    };
    for (int i = 0; i < m_keptUrls.size(); ++i) {
        const QString url = m_keptUrls[i];
        // The entry is removed by its value. If the same one is stored twice, one press takes away
        // one of them.
        addRow(homework::keptUrlName(url, i + 1), QStringLiteral("Attached"), AttachmentActions::looksLikeImage(url),
               [this, url] { m_keptUrls.removeOne(url); });
    }
    for (int i = 0; i < m_newFiles.size(); ++i) {
        const PreparedUploadFile file = m_newFiles[i];
        // The extension is expected without its dot and in either case: "PNG" becomes "png" and
        // gets the image icon, while "pdf" gets the document icon.
        const QString ext = file.extension.toLower();
        const bool image = ext == QLatin1String("jpg") || ext == QLatin1String("jpeg") || ext == QLatin1String("png") || ext == QLatin1String("webp");
        addRow(file.shownName, UploadProgressController::formatSize(file.sizeBytes), image,
               [this, path = file.path] {
                   // The file is looked up by path when the button is pressed. The loop ends after
                   // the first match, since removeAt() shifts the entries behind it.
                   for (int j = 0; j < m_newFiles.size(); ++j)
                       if (m_newFiles[j].path == path) {
                           m_newFiles.removeAt(j);
                           break;
                       }
               });
    }
}

// ---- Saving --------------------------------------------------------------------------------------

void HomeworkSheet::refreshSaving()
{
    // Runs once at construction and again whenever a save starts or ends. The two refresh calls at
    // the end ask isSaving() themselves, which is how the subject field and the attachment rows
    // are locked and released.
    const bool editing = m_homework.has_value();
    const bool saving = isSaving();
    if (saving)
        m_save->setText(editing ? QStringLiteral("Saving...") : QStringLiteral("Publishing..."));
    else
        m_save->setText(editing ? QStringLiteral("Save Changes") : QStringLiteral("Publish"));
    m_save->setIcon(saving ? QIcon() : QIcon(icons::pixmapByName(QStringLiteral("send"), Palette::onFill.pick(), 18)));
    setStyleProperty(m_save, "busy", saving);
    m_dueButton->setText(isoDayText(m_due));
    refreshSubjects();
    refreshAttachments();
}

QCoro::Task<> HomeworkSheet::submit()
{
    // A second press during a save is dropped, so one form does not create two homeworks.
    if (isSaving())
        co_return;
    if (m_token.isEmpty()) {
        AppFeedback::showSnackBar(SnackBarRequest::plain(QStringLiteral("Please login again"), MessageKind::refusal));
        co_return;
    }
    if (!m_checks->run())
        co_return;
    const QString storedName = m_homework ? json::text(json::find(*m_homework, "class_name")) : QString();
    // Uses the loaded rows, the chosen id and the name stored with an edited homework. The result
    // can be empty even though the field checks passed, as they let a save through while the
    // classes are loading.
    const QString className = homework::postedClassName(m_classes, m_classId, storedName);
    if (className.isEmpty()) {
        AppFeedback::showSnackBar(SnackBarRequest::plain(QStringLiteral("Select a class"), MessageKind::refusal));
        // Before the classes are in, their progress stands in the drop-down's place: it comes into view.
        m_checks->showRefused(m_class->isVisible() ? static_cast<QWidget *>(m_class) : m_classProgress);
        co_return;
    }

    // The sheet may be destroyed while the save runs. What is needed afterwards, the screen, the
    // handle and the editing flag, is therefore held in locals, and no member is read after the
    // wait.
    QPointer<HomeworkScreen> screen = m_screen;
    const ModalHandle handle = m_handle;
    const bool editing = m_homework.has_value();
    // A snapshot of the form as it stood at the press. It starts with the kept attachments;
    // sendHomework() adds the new files to its own copy, so a retry does not carry addresses from
    // a failed attempt.
    homework::HomeworkDraft draft;
    draft.subjectRows = m_subjects;
    draft.allSubjects = m_all;
    draft.chosenIds = m_chosen;
    draft.subjectText = m_subjectText;
    draft.title = m_title->text();
    draft.description = m_instructions->toPlainText();
    draft.classId = m_classId;
    draft.className = className;
    draft.dueDate = m_due;
    draft.urls = m_keptUrls;
    const std::optional<QString> editedId = editing ? std::optional<QString>(json::text(json::find(*m_homework, "id"))) : std::nullopt;
    // The progress dialogs belong to the screen where there is one, so closing the sheet does not
    // stop the uploads; otherwise the sheet takes its place. The lambda hands everything on by
    // value, and the running coroutine has its own copies.
    const auto work = [api = m_service, token = m_token, files = m_newFiles, draft, editedId,
                       parent = QPointer<QWidget>(screen ? static_cast<QWidget *>(screen.data()) : static_cast<QWidget *>(this))] {
        return sendHomework(api, token, files, draft, editedId, parent);
    };
    // After a failure the sheet stays open with its input, ready for another try.
    if (!co_await m_saveRoutine->run(work))
        co_return;
    // If the sheet was closed meanwhile or the screen is gone, the record has been sent but there
    // is no reload and no message.
    if (!handle.isOpen() || !screen)
        co_return;
    // Closed first, so the screen reloads and shows its message with the sheet out of the way.
    handle.close();
    screen->savedFromSheet(editing);
    AppFeedback::showSnackBar(SnackBarRequest::plain(editing ? QStringLiteral("Homework updated successfully")
                                                             : QStringLiteral("Homework created successfully"), MessageKind::success));
}

} // namespace qb
