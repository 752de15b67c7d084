/*
 * Builds and runs three modal forms over the classes screen: one edits a section, one adds a class
 * level by name, and one creates the ticked groups of default classes. A show function builds each
 * form, opens it on the navigator's overlay and stores the modal handle in it, which the form's
 * saving coroutine later copies to close it. That coroutine checks the input, copies what the
 * request needs, runs the request through the form's SaveRoutine and then looks whether the form
 * still exists before touching it. Success closes the form, reloads the screen and shows a
 * message. The edit sheet also loads teachers and sections after it opens, and its save accounts
 * for that load still running.
 */
#include "screens/administration/class_form_sheets.h"

#include "core/app_theme.h"
#include "core/async.h"
#include "core/navigator.h"
#include "screens/administration/admin_classes_list.h"
#include "screens/administration/admin_classes_screen.h"
#include "screens/administration/admin_users_rules.h"
#include "widgets/sheet_parts.h"
#include "services/school_api_service.h"
#include "widgets/app_feedback.h"
#include "widgets/field_checks.h"
#include "widgets/form_fields.h"
#include "widgets/list_top.h"
#include "widgets/save_routine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

namespace {

// Null while there is no navigator, so the show functions test the result before they build a
// form.
Overlay *overlay()
{
    Navigator *navigator = Navigator::instance();
    return navigator ? navigator->overlay() : nullptr;
}

// The object name matters beyond lookup: addField derives the name of the message label from it.
QLineEdit *makeLine(QWidget *parent, const QString &objectName, const QString &text, const QString &hint)
{
    auto *field = new QLineEdit(text, parent);
    field->setObjectName(objectName);
    field->setPlaceholderText(hint);
    return field;
}

// A field with its caption above and its message below.
QLabel *addField(QVBoxLayout *column, QWidget *parent, const QString &caption, QWidget *field)
{
    addLabelledField(column, parent, caption, field);
    // The field must have its object name by now: "classNameField" gives a message named
    // "classNameFieldError".
    QLabel *message = makeFieldMessage(parent, field->objectName() + QStringLiteral("Error"));
    column->addWidget(message);
    return message;
}

} // namespace

// ---- The edit sheet ---------------------------------------------------------------------------

ClassEditSheet::ClassEditSheet(AdminClassesScreen *screen, const Json &row)
    : m_screen(screen), m_values(classes::formValues(row)), m_choice(m_values.teacher)
{
    // m_choice is initialised from m_values.teacher, so m_values must be declared before it in the
    // class. The sheet thus starts with the row's teacher chosen, before the list of teachers has
    // arrived.
    setObjectName(QStringLiteral("classEditSheet"));
    setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 10, 24, 24);
    column->setSpacing(8);
    m_close = addSheetHead(this, QStringLiteral("Edit Section"), QStringLiteral("classEditSheet"));

    auto *content = new QWidget;
    auto *form = new QVBoxLayout(content);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(6);
    // The stretch gives the form the spare height, and the save button added to the outer column
    // later stays below the scrolling part.
    column->addWidget(makeSheetScroll(content), 1);

    m_name = makeLine(content, QStringLiteral("classNameField"), m_values.name, QStringLiteral("11th"));
    m_nameError = addField(form, content, QStringLiteral("Class Name"), m_name);
    m_section = makeLine(content, QStringLiteral("sectionNameField"), m_values.section, QStringLiteral("A, Maple, Orange…"));
    addField(form, content, QStringLiteral("Section Name"), m_section);

    // The class teacher: a thin bar while loading, the notice when there is no teacher, else
    // the drop-down.
    m_teacherLoading = new QProgressBar(content);
    m_teacherLoading->setObjectName(QStringLiteral("classTeacherLoading"));
    // An empty range turns the bar into a moving busy indicator, as the load has no measurable
    // progress.
    m_teacherLoading->setRange(0, 0);
    m_teacherLoading->setTextVisible(false);
    m_teacherLoading->setMaximumHeight(4);
    form->addWidget(m_teacherLoading);
    m_teacherNotice = new QLabel(content);
    m_teacherNotice->setObjectName(QStringLiteral("classTeacherNotice"));
    m_teacherNotice->setWordWrap(true);
    setTextStyle(m_teacherNotice, Type::smallStrong);
    m_teacherNotice->hide();
    form->addWidget(m_teacherNotice);
    m_teacherBox = new QWidget(content);
    auto *teacherColumn = new QVBoxLayout(m_teacherBox);
    teacherColumn->setContentsMargins(0, 0, 0, 0);
    teacherColumn->setSpacing(6);
    m_teacher = new QComboBox(m_teacherBox);
    m_teacher->setObjectName(QStringLiteral("classTeacherField"));
    m_teacher->setPlaceholderText(QStringLiteral("Select Teacher"));
    // activated fires for the user's choice only. A signal that also fires on setCurrentIndex
    // would call chooseTeacher again from within the refill in showTeachers.
    connect(m_teacher, &QComboBox::activated, this, &ClassEditSheet::chooseTeacher);
    m_teacherError = addField(teacherColumn, m_teacherBox, QStringLiteral("Class Teacher"), m_teacher);
    // Notice and drop-down both start hidden, leaving the bar alone until showTeachers runs at the
    // end of the load.
    m_teacherBox->hide();
    form->addWidget(m_teacherBox);

    m_room = makeLine(content, QStringLiteral("roomNumberField"), m_values.room, QStringLiteral("204"));
    addField(form, content, QStringLiteral("Room Number"), m_room);
    m_capacity = makeLine(content, QStringLiteral("capacityField"), m_values.capacity, QStringLiteral("40"));
    m_capacity->setInputMethodHints(Qt::ImhDigitsOnly);
    addField(form, content, QStringLiteral("Capacity"), m_capacity);

    m_save = new BusyButton(QStringLiteral("Save Changes"), this);
    m_save->setObjectName(QStringLiteral("classSaveButton"));
    connect(m_save, &QPushButton::clicked, this, [this] { launch(save(), QStringLiteral("class save")); });
    column->addSpacing(6);
    column->addWidget(m_save);

    m_saving = new SaveRoutine(this);
    m_saving->lock({m_name, m_section, m_teacher, m_room, m_capacity, m_close});
    m_saving->setButton(m_save);
}

// Worked out afresh from the loaded teachers, the taken ones and the current choice, so the result
// can differ after each choice.
QStringList ClassEditSheet::offeredTeachers() const
{
    return classes::offeredTeachers(m_teachers, m_taken, m_choice);
}

// Fetches teachers and sections, then stores the outcome and updates the teacher area. Everything
// up to the last await works on locals, because the sheet may be closed while the requests run.
QCoro::Task<> ClassEditSheet::loadTeachers()
{
    QPointer<AdminClassesScreen> screen = m_screen;
    if (!screen)
        co_return;
    QPointer<ClassEditSheet> self(this);
    std::shared_ptr<SchoolApiService> api = screen->api();
    // Token and role are locals of the coroutine, so they stay alive across both awaits.
    const QString token = screen->token();
    const QString role = QStringLiteral("teacher");
    qb::JsonList teachers;
    qb::JsonList sections;
    std::optional<QString> failure;
    try {
        // QCoro tasks start when they are called, so both requests are under way before the first
        // is awaited. Awaiting each call directly would hold the second back until the first had
        // finished.
        QCoro::Task<JsonList> teacherTask = api->getAdminUsers(token, role);
        QCoro::Task<JsonList> sectionTask = api->getAdminClasses(token);
        teachers = co_await std::move(teacherTask);
        sections = co_await std::move(sectionTask);
    } catch (...) {
        // Kept in a local for now: members may be written only after the check that the sheet
        // still exists.
        failure = actionFailureText(std::current_exception());
    }
    if (!self)
        co_return;
    m_loading = false;
    // One failed request fails the whole load. If the teachers arrive but the sections do not, the
    // teachers are dropped too, since without the sections the taken ones are unknown.
    if (failure) {
        m_teachers.clear();
        m_loadFailure = failure;
    } else {
        m_teachers = std::move(teachers);
        m_taken = classes::takenTeachers(sections);
    }
    showTeachers();
    emit teachersLoaded();
}

// Shows exactly one of three parts: the bar while loading, the notice when the load ended without
// teachers, else the drop-down. Called after the load and after each choice.
void ClassEditSheet::showTeachers()
{
    m_teacherLoading->setVisible(m_loading);
    // An empty list means "no teachers" only once loading has ended; before that it is merely not
    // filled yet.
    const bool none = !m_loading && m_teachers.empty();
    m_teacherNotice->setVisible(none);
    m_teacherBox->setVisible(!m_loading && !none);
    if (none) {
        // A failed load says why rather than posing as a school without teachers.
        m_teacherNotice->setText(m_loadFailure.value_or(QStringLiteral("Please add teacher first")));
        m_teacherNotice->setStyleSheet(QStringLiteral("color: %1;").arg(
            cssColor(m_loadFailure ? Palette::error.pick() : Palette::warning.pick())));
        return;
    }
    const QStringList offered = offeredTeachers();
    m_teacher->clear();
    m_teacher->addItems(offered);
    // The index is set again after each refill because clear() drops it. With "Bo" and "Ann"
    // offered and "Ann" chosen it becomes 1. Without a choice, or with one that is not offered, it
    // is -1 and the placeholder shows.
    m_teacher->setCurrentIndex(m_choice ? int(offered.indexOf(*m_choice)) : -1);
}

void ClassEditSheet::chooseTeacher(int index)
{
    if (index < 0)
        return;
    // The text is read before showTeachers clears the box. The choice is kept as text because the
    // refilled list may place the same teacher at another index.
    m_choice = m_teacher->itemText(index);
    showTeachers();
}

// Refuses in order: no teachers after the load, failed field checks, a missing class id. Each
// refusal emits saveFinished, while a press during a running save returns silently.
QCoro::Task<> ClassEditSheet::save()
{
    QPointer<AdminClassesScreen> screen = m_screen;
    if (m_saving->isRunning() || !screen)
        co_return;
    // Applies only after the load. While it is still running the save may go on, with the teacher
    // the sheet opened with.
    if (!m_loading && m_teachers.empty()) {
        AppFeedback::showMessage(m_loadFailure.value_or(QStringLiteral("Please add teacher first")), m_loadFailure ? MessageKind::failure : MessageKind::refusal);
        emit saveFinished();
        co_return;
    }
    if (!m_checks) {
        // Checked only when the button is pressed: the messages stay until the next press.
        m_checks = new FieldChecks(this, FieldChecks::Order::all, FieldChecks::Clearing::atNextSave);
        m_checks->add(m_name, m_nameError, [this] {
            return trimText(m_name->text()).isEmpty() ? QStringLiteral("Class name is required") : QString();
        });
        m_checks->add(m_teacher, m_teacherError, [this] {
            // Skipped while loading, when the drop-down is still hidden and empty: the check would
            // fail with a message nobody could see.
            const bool missing = !m_loading && (m_teacher->currentIndex() < 0 || trimText(m_teacher->currentText()).isEmpty());
            return missing ? QStringLiteral("Class teacher is required") : QString();
        });
    }
    if (!m_checks->run()) {
        emit saveFinished();
        co_return;
    }
    // During the load the drop-down is empty, so its text would wipe the teacher. A row with
    // teacher "Ann" saved before the list arrives still sends "Ann"; afterwards the selected text
    // is sent.
    const std::optional<QString> teacher = m_loading ? m_choice : std::optional<QString>(m_teacher->currentText());
    const Json body = classes::classBody(m_name->text(), m_section->text(), teacher, m_room->text(), m_capacity->text());
    // Trimmed first, so an id of blanks counts as missing and no request is made for it.
    const QString id = trimText(m_values.id);
    if (id.isEmpty()) {
        AppFeedback::showMessage(QStringLiteral("Class id missing. Refresh classes and try again."), MessageKind::refusal);
        emit saveFinished();
        co_return;
    }
    // Guard and handle are taken before the await, because the sheet can be closed while the
    // request runs and its members are then gone.
    auto alive = guard(this);
    const ModalHandle handle = m_handle;
    std::shared_ptr<SchoolApiService> api = screen->api();
    const QString token = screen->token();
    // Captures copies rather than the sheet, so the request does not depend on it. The closure is
    // a named local and thus outlives the await.
    const auto work = [api, token, id, body] { return api->updateAdminClass(token, id, body); };
    const bool saved = co_await m_saving->run(work);
    if (!alive)
        co_return;
    // Emitted for failed saves as well, and before the sheet closes, while it can still send
    // signals.
    emit saveFinished();
    if (!saved || !screen)
        co_return;
    // From here on only locals are used, as closing may end the sheet's life.
    handle.close();
    screen->reload();
    AppFeedback::showMessage(QStringLiteral("Class updated successfully"), MessageKind::success);
}

// Returns null without a screen, an overlay or a token. The handle is stored right after opening,
// since save() copies it, and the teachers load only once the sheet is up.
ClassEditSheet *showClassDialog(AdminClassesScreen *screen, const Json &row)
{
    Overlay *layer = overlay();
    if (!screen || !layer || screen->token().isEmpty())
        return nullptr;
    auto *sheet = new ClassEditSheet(screen, row);
    sheet->m_handle = layer->openSheet(sheet, ModalOptions{.dismissible = true, .objectName = QStringLiteral("classEditScrim"), .maxWidth = 640});
    sheet->m_name->setFocus();
    launch(sheet->loadTeachers(), QStringLiteral("class teachers"));
    return sheet;
}

// ---- "Add Class" ------------------------------------------------------------------------------

AddClassLevelDialog::AddClassLevelDialog(AdminClassesScreen *screen) : m_screen(screen)
{
    setObjectName(QStringLiteral("addClassDialog"));
    setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(8);
    auto *title = new QLabel(QStringLiteral("Add Class"), this);
    title->setObjectName(QStringLiteral("addClassTitle"));
    setTextStyle(title, Type::dialogTitle);
    column->addWidget(title);
    column->addSpacing(6);
    m_name = makeLine(this, QStringLiteral("classLevelNameField"), QString(), QStringLiteral("Example: 11th"));
    m_error = addField(column, this, QStringLiteral("Class Name"), m_name);
    column->addSpacing(8);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("addClassCancel"));
    setStyleProperty(m_cancel, "variant", QStringLiteral("text"));
    m_add = new QPushButton(QStringLiteral("Add Level"), this);
    m_add->setObjectName(QStringLiteral("addClassConfirm"));
    m_add->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_add);
    column->addLayout(buttons);
    // Closes with false where a successful add closes with true, so the two endings can be told
    // apart. The handle is looked up at the click, as the dialog is not yet open here.
    connect(m_cancel, &QPushButton::clicked, this, [this] { Overlay::handleOf(this).close(false); });
    connect(m_add, &QPushButton::clicked, this, [this] { launch(add(), QStringLiteral("add class level")); });
    // Enter goes through the button's click(), which does nothing while the button is disabled, so
    // both ways of adding obey the same gate.
    connect(m_name, &QLineEdit::returnPressed, m_add, &QPushButton::click);

    m_saving = new SaveRoutine(this);
    m_saving->lock(m_cancel);
    m_saving->setButton(m_add);
}

QCoro::Task<> AddClassLevelDialog::add()
{
    QPointer<AdminClassesScreen> screen = m_screen;
    // The button's enabled state serves as the busy test here; a refused call returns without
    // emitting addFinished.
    if (!m_add->isEnabled() || !screen)
        co_return;
    const QString name = trimText(m_name->text());
    if (!m_checks) {
        // Checked only when the button is pressed: the messages stay until the next press.
        m_checks = new FieldChecks(this, FieldChecks::Order::all, FieldChecks::Clearing::atNextSave);
        // Reads the field itself and not the local name: the checks are built once and reused, so
        // a captured name would be out of date at the next press.
        m_checks->add(m_name, m_error, [this] {
            return trimText(m_name->text()).isEmpty() ? QStringLiteral("Class level is required") : QString();
        });
    }
    if (!m_checks->run()) {
        emit addFinished();
        co_return;
    }
    auto alive = guard(this);
    const ModalHandle handle = m_handle;
    std::shared_ptr<SchoolApiService> api = screen->api();
    const QString token = screen->token();
    const auto work = [api, token, name] { return api->createClassLevel(token, name); };
    const bool added = co_await m_saving->run(work);
    if (!alive)
        co_return;
    emit addFinished();
    if (!added)
        co_return;
    // The dialog closes even if the screen is gone; only the reload and the message depend on the
    // screen.
    handle.close(true);
    if (screen) {
        // A new class stands at the list's top: the list shows it when it comes back.
        showTopAtNextReload(screen->list());
        // Must follow the request to show the top, which is meant for the next reload, this one.
        screen->reload();
        AppFeedback::showMessage(QStringLiteral("Class added. Add sections from Section Management."), MessageKind::success);
    }
}

// Returns null without a screen, an overlay or a token. Nothing is loaded first, so the name can
// be typed at once.
AddClassLevelDialog *showClassLevelDialog(AdminClassesScreen *screen)
{
    Overlay *layer = overlay();
    if (!screen || !layer || screen->token().isEmpty())
        return nullptr;
    auto *dialog = new AddClassLevelDialog(screen);
    dialog->m_handle = layer->openDialog(dialog, ModalOptions{.dismissible = true, .objectName = QStringLiteral("addClassScrim"), .maxWidth = 440});
    dialog->m_name->setFocus();
    return dialog;
}

// ---- Default levels ---------------------------------------------------------------------------

DefaultLevelsSheet::DefaultLevelsSheet(AdminClassesScreen *screen) : m_screen(screen), m_ticked{QStringLiteral("primary")}
{
    // m_ticked holds the chosen group keys and is what create() sends; the boxes only feed it. It
    // starts with "primary", so a group with that key opens ticked.
    setObjectName(QStringLiteral("defaultLevelsSheet"));
    setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 10, 24, 24);
    column->setSpacing(8);
    QToolButton *close = addSheetHead(this, QStringLiteral("Add Default Classes (1st-12th)"), QStringLiteral("defaultLevelsSheet"));

    auto *content = new QWidget;
    auto *rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);
    auto *intro = new QLabel(QStringLiteral("Select class groups. This adds class names only; use Section Management to add A, "
                                            "Maple, or other sections."),
                             content);
    intro->setObjectName(QStringLiteral("defaultLevelsIntro"));
    intro->setWordWrap(true);
    setTextStyle(intro, Type::small);
    rows->addWidget(intro);
    for (const classes::DefaultGroup &group : classes::defaultGroups()) {
        const QString key = QString::fromLatin1(group.key);
        auto *row = makeCard(content, QStringLiteral("defaultGroupRow_") + key, Corner::field, 12);
        row->setGraphicsEffect(nullptr); // a shadow would be cut by the scrolling area
        auto *line = new QHBoxLayout;
        // Relies on makeCard giving the card a QVBoxLayout: with another kind the cast yields null
        // and this call would crash.
        qobject_cast<QVBoxLayout *>(row->layout())->addLayout(line);
        auto *box = new QCheckBox(row);
        box->setObjectName(QStringLiteral("defaultGroup_") + key);
        // Set before the toggled handler is connected, so the starting tick does not pass through
        // it.
        box->setChecked(m_ticked.contains(key));
        line->addWidget(box, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = new QLabel(QString::fromUtf8(group.title), row);
        setTextStyle(title, Type::bodyStrong);
        auto *subtitle = new QLabel(QString::fromUtf8(group.subtitle), row);
        setTextStyle(subtitle, Type::small);
        texts->addWidget(title);
        texts->addWidget(subtitle);
        line->addLayout(texts, 1);
        connect(box, &QCheckBox::toggled, this, [this, key](bool on) {
            // Removing first keeps a key in the list at most once. Ticks are appended, so the list
            // follows the order of ticking: unticking "primary" and ticking it again moves it to
            // the end.
            m_ticked.removeAll(key);
            if (on)
                m_ticked << key;
        });
        m_boxes << box;
        rows->addWidget(row);
    }
    rows->addStretch(1);
    column->addWidget(makeSheetScroll(content), 1);

    m_create = new BusyButton(QStringLiteral("Create Selected Classes"), this);
    m_create->setObjectName(QStringLiteral("defaultLevelsCreate"));
    connect(m_create, &QPushButton::clicked, this, [this] { launch(create(), QStringLiteral("default levels")); });
    column->addSpacing(6);
    column->addWidget(m_create);
    m_saving = new SaveRoutine(this);
    m_saving->lock(close);
    // as_const keeps the loop from detaching, and so copying, the implicitly shared list.
    for (QCheckBox *box : std::as_const(m_boxes))
        m_saving->lock(box);
    m_saving->setButton(m_create);
}

// Finds the box by the object name given in the constructor, "defaultGroup_" plus the key, and
// returns null for an unknown key.
QCheckBox *DefaultLevelsSheet::groupBox(const QString &key) const
{
    return findChild<QCheckBox *>(QStringLiteral("defaultGroup_") + key);
}

bool DefaultLevelsSheet::isBusy() const
{
    return m_saving->isRunning();
}

// Sends the ticked keys and builds the message from the reply. A second press during a running
// request returns without a signal; with nothing ticked it refuses and still emits createFinished.
QCoro::Task<> DefaultLevelsSheet::create()
{
    QPointer<AdminClassesScreen> screen = m_screen;
    if (isBusy() || !screen)
        co_return;
    if (m_ticked.isEmpty()) {
        AppFeedback::showMessage(QStringLiteral("Select at least one class group"), MessageKind::refusal);
        // Points at the first group's box, as no single box is at fault. front() needs at least
        // one default group.
        showRefusedField(findChild<QCheckBox *>(QStringLiteral("defaultGroup_") + QString::fromLatin1(classes::defaultGroups().front().key)));
        emit createFinished();
        co_return;
    }
    auto alive = guard(this);
    const ModalHandle handle = m_handle;
    // Copies the api, the token and the ticked keys into the closure, so the request uses the
    // selection as it stood at the press.
    const auto work = [api = screen->api(), token = screen->token(), groups = m_ticked] {
        return api->createDefaultAdminClasses(token, groups);
    };
    const std::optional<Json> reply = co_await m_saving->runFor(work);
    if (!alive)
        co_return;
    emit createFinished();
    // Without a reply the sheet stays open and its ticks are kept for another try.
    if (!reply || !screen)
        co_return;
    handle.close();
    // The new classes stand at the list's top: the list shows them when it comes back.
    showTopAtNextReload(screen->list());
    // Comes after the request to show the top, which this reload is to carry out.
    screen->reload();
    AppFeedback::showMessage(classes::defaultsToast(*reply), MessageKind::success);
}

// Returns null without a screen, an overlay or a token. The handle can be stored after opening
// because create() reads it only on a later press.
DefaultLevelsSheet *showDefaultClassesDialog(AdminClassesScreen *screen)
{
    Overlay *layer = overlay();
    if (!screen || !layer || screen->token().isEmpty())
        return nullptr;
    auto *sheet = new DefaultLevelsSheet(screen);
    sheet->m_handle = layer->openSheet(sheet, ModalOptions{.dismissible = true, .objectName = QStringLiteral("defaultLevelsScrim"), .maxWidth = 640});
    return sheet;
}

} // namespace qb
