/*
 * Opens and runs the add and edit sheet of a module workspace. The option lists the form needs are
 * loaded first, then the sheet is shown over a FeatureFormState that holds every choice, while the
 * rules in featureForm decide which control each field gets. A change of a value goes into that
 * state, and where it can alter which controls are shown the whole form is drawn anew from the
 * state on the next turn of the event loop. Typed texts live in the widgets until syncTexts copies
 * them, so it must run before a change of the state or a rebuild. Saving takes a snapshot of the
 * state, uploads the picked files one by one and then sends the item.
 */
#include "workspace/feature_form_sheet.h"

#include "context/auth_provider.h"
#include "context/theme_provider.h"
#include "core/app_log.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "workspace/feature_requests.h"
#include "workspace/feature_tile_view.h"
#include "workspace/module_feature_screen.h"
#include "services/api_errors.h"
#include "services/school_api_service.h"
#include "widgets/app_feedback.h"
#include "widgets/attachment_actions.h"
#include "widgets/elided_label.h"
#include "widgets/field_checks.h"
#include "widgets/list_top.h"
#include "widgets/form_builder.h"
#include "widgets/form_fields.h"
#include "widgets/multi_select_field.h"
#include "widgets/new_subject_dialog.h"
#include "widgets/save_routine.h"
#include "widgets/upload_progress_dialog.h"
#include "widgets/sheet_parts.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

using namespace featureForm;

namespace {

constexpr int kIconSize = 18;

void toast(const QString &text, MessageKind kind)
{
    AppFeedback::showMessage(text, kind);
}

// The rows of a list whose ids parse.
std::vector<Json> withIds(PickerKind kind, std::vector<Json> rows)
{
    // Rows are moved out of the taken list one by one, so their order stays and a row without a
    // usable id is left behind. The id is read before the move, as the row is empty afterwards.
    std::vector<Json> kept;
    const QList<Option> options = optionsOf(kind, rows);
    for (Json &row : rows) {
        std::optional<qint64> id;
        switch (kind) {
        case PickerKind::classes: id = classId(row); break;
        case PickerKind::students: id = studentId(row); break;
        case PickerKind::staff: id = userId(row); break;
        case PickerKind::books: id = bookId(row); break;
        case PickerKind::rooms: id = roomId(row); break;
        case PickerKind::subjects: id = subjectId(row); break;
        }
        if (id)
            kept.push_back(std::move(row));
    }
    return kept;
}

// A list load whose failure leaves the list empty, without a message.
QCoro::Task<std::vector<Json>> quietly(QCoro::Task<JsonList> task)
{
    // The await stands inside the try, so an error thrown by the request at any later time still
    // lands in the catch. The caller then gets an empty list, the same answer as a list that has
    // no rows.
    try {
        co_return co_await std::move(task);
    } catch (...) {
        // The reason goes to the log only; the form opens with that picker empty.
        qCDebug(qb::appLog).noquote() << "An option list did not load:" << describeException(std::current_exception());
        co_return std::vector<Json>();
    }
}

// Turns the options of the rules into those of the form builder, value and label unchanged and in
// the same order.
QList<FieldOption> fieldOptions(const QList<Option> &options)
{
    QList<FieldOption> out;
    for (const Option &option : options)
        out << FieldOption{option.value, option.label};
    return out;
}

// No id gives a default Json, which the pickers take as a field without a choice; an id of 12
// gives the number 12, not its text.
Json idValue(const std::optional<qint64> &id)
{
    return id ? Json(*id) : Json();
}

// A plain function, so the save routine can hold its address as the maker of failure texts.
QString failureText(std::exception_ptr error)
{
    return failureMessage(error, QStringLiteral("Save failed: "));
}

// Lays out form and the scroll area around it now rather than when the event loop turns, so
// their places are those the user will see.
void settleLayout(QWidget *form, QScrollArea *scroll)
{
    // Walks from the form up to the scroll area, the inner layouts first, since each outer layout
    // needs the size that the inner one has just settled.
    for (QWidget *w = form; w && w != scroll; w = w->parentWidget()) {
        if (QLayout *layout = w->layout())
            layout->activate();
    }
    // Sent, not posted: the scroll area handles the event before this call returns, so its content
    // size and scroll range are up to date for the code that follows.
    QEvent relayout(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(scroll, &relayout);
}

// Where the user was in a form that is drawn anew: the field with the focus, else the topmost
// field in view, by its name, and how far below the top of the view it stood.
struct ViewSpot
{
    // The object name and not a pointer, because the widget belongs to the form that is about to
    // be replaced.
    QString name;
    int offset = 0;
    bool focused = false;
    int scrolled = 0;
};

// Three outcomes: the focused field, else the first field whose top is in view, else only the
// scroll position with an empty name. restoreViewSpot knows the last case by that empty name.
ViewSpot viewSpotOf(FormBuilder *form, QScrollArea *scroll)
{
    ViewSpot spot;
    if (!form || !scroll)
        return spot;
    // A message that went with the choice has left the form's rows spread until it is laid out.
    settleLayout(form, scroll);
    // Read after the layout is settled, as the range and with it the value may have changed there.
    spot.scrolled = scroll->verticalScrollBar()->value();
    const QWidget *viewport = scroll->viewport();
    // The height of a widget's top edge measured from the top of the view: negative when it has
    // been scrolled past, 0 when it stands exactly at the top.
    const auto offsetOf = [viewport](const QWidget *w) { return w->mapTo(viewport, QPoint(0, 0)).y(); };
    // This is the widget that last had the focus inside the form, which need not hold the keyboard
    // now, for instance while a picker is open. So hasFocus is stored apart, and the place is kept
    // either way.
    QWidget *focus = form->focusWidget();
    // A widget without an object name could not be found again in the new form, so it is passed
    // over in favour of the topmost field.
    if (focus && form->isAncestorOf(focus) && !focus->objectName().isEmpty() && focus->isVisibleTo(form)) {
        // The whole struct is replaced here, so the scroll position read above has to be handed in
        // again.
        spot = {focus->objectName(), offsetOf(focus), focus->hasFocus(), spot.scrolled};
        return spot;
    }
    // The fields from the top; the first whose top is in view.
    for (const FieldDef &def : form->fields()) {
        const QWidget *field = form->fieldWidget(def.key);
        if (field && field->isVisibleTo(form) && offsetOf(field) >= 0) {
            spot.name = field->objectName();
            spot.offset = offsetOf(field);
            return spot;
        }
    }
    return spot;
}

// The new form's namesake of the spot's field goes where the field stood, and takes the focus
// when the field had it; without one the view keeps its place. Laid out now, so the view never
// shows the form from its top first.
void restoreViewSpot(const ViewSpot &spot, FormBuilder *form, QScrollArea *scroll)
{
    if (!scroll)
        return;
    // Without this the new form would have no final positions yet, and the scroll bar would cut
    // the value to an outdated range.
    settleLayout(form, scroll);
    QScrollBar *bar = scroll->verticalScrollBar();
    // Looked up inside the new form only, so the earlier form's widget of the same name cannot be
    // found by mistake.
    QWidget *namesake = spot.name.isEmpty() ? nullptr : form->findChild<QWidget *>(spot.name);
    if (!namesake || !namesake->isVisibleTo(form)) {
        bar->setValue(spot.scrolled);
        return;
    }
    // A field 400 pixels down the content that stood 120 below the top of the view gives 280, and
    // the field is again at 120. The scroll bar itself limits values beyond its range.
    bar->setValue(namesake->mapTo(scroll->widget(), QPoint(0, 0)).y() - spot.offset);
    if (spot.focused)
        namesake->setFocus(Qt::OtherFocusReason);
}

// The flag is passed as a pointer to a member, so one loop serves every picker kind, as in
// anyField(config, &FeatureField::bookPicker).
bool anyField(const FeatureScreenConfig &config, bool FeatureField::*flag)
{
    for (const FeatureField &field : config.fields) {
        if (field.*flag)
            return true;
    }
    return false;
}

} // namespace

// ---- opening -------------------------------------------------------------------------------------

QCoro::Task<> FeatureFormSheet::loadOptions(QPointer<ModuleFeatureScreen> screen, const FeatureScreenConfig &config,
                                            const QString &token, const std::optional<AppUser> &user,
                                            FeatureFormState &state, SchoolApiService &api)
{
    // The references of this coroutine point into the frame of open, which awaits it and so
    // outlives it. The screen is a guarded pointer and is asked again after each load, because the
    // user may have left meanwhile.
    const bool hasToken = !token.isEmpty();
    if (loadsClasses(config, state, hasToken)) {
        // Classes come first: the step after them may settle the chosen class of an edited item,
        // and the student list further down is asked for by that class.
        state.classes = withIds(PickerKind::classes, co_await quietly(api.getContentClasses(token)));
        if (!screen)
            co_return;
        afterClassesLoaded(state);
    }
    // The staff list loads whenever a staff picker is shown.
    bool staffShown = false;
    // Asks the control rules rather than the flag alone, since a staff picker can be hidden in the
    // present state. onValueChanged loads the list later when the target becomes "staff".
    for (const FeatureField &field : config.fields) {
        if (field.staffPicker && controlOf(config, state, field) != Control::hidden)
            staffShown = true;
    }
    if (staffShown && hasToken) {
        state.staff = withIds(PickerKind::staff, co_await quietly(api.getAdminUsers(token)));
        if (!screen)
            co_return;
    }
    // Runs whether or not a list was fetched, unlike the steps of the other lists, which stand
    // inside their own condition.
    afterStaffLoaded(state);
    if (anyField(config, &FeatureField::bookPicker) && hasToken) {
        state.books = withIds(PickerKind::books, co_await quietly(api.getFeatureList(token, QStringLiteral("/books"))));
        if (!screen)
            co_return;
        afterBooksLoaded(state);
    }
    if (anyField(config, &FeatureField::roomPicker) && hasToken) {
        state.rooms = withIds(PickerKind::rooms, co_await quietly(api.getFeatureList(token, QStringLiteral("/hostel/rooms"))));
        if (!screen)
            co_return;
        afterRoomsLoaded(state);
    }
    // The students are needed only while the target is "student", which is also the target a new
    // state starts with.
    if (anyField(config, &FeatureField::studentPicker) && state.target == QLatin1String("student") && user) {
        if (user->role == UserRole::parent) {
            // A parent's choice is limited to their own children, who are already part of the
            // signed-in user, so no request is made.
            state.students = withIds(PickerKind::students, studentRecords(user->students));
        } else if (anyField(config, &FeatureField::classPicker)) {
            // With a class picker in the form the students belong to a class. While none is chosen
            // the list stays empty, and reloadStudents fills it once the user picks one.
            if (state.classId)
                state.students = withIds(PickerKind::students, co_await quietly(api.getTeacherStudents(token, *state.classId)));
        } else {
            // A form without a class picker has nothing to narrow the list by, so it asks for all
            // students the server offers.
            state.students = withIds(PickerKind::students, co_await quietly(api.getFeatureList(token, QStringLiteral("/meta/students"))));
        }
        if (!screen)
            co_return;
        afterStudentsLoaded(config, state);
    }
    if (anyField(config, &FeatureField::subjectPicker) && hasToken) {
        state.subjects = withIds(PickerKind::subjects, co_await quietly(api.getSubjects(token)));
        if (!screen)
            co_return;
        afterSubjectsLoaded(state);
    }
}

// Everything taken by value stays with the coroutine for as long as the sheet is open, and the
// task ends only when the sheet has closed.
QCoro::Task<> FeatureFormSheet::open(ModuleFeatureScreen *screenPtr, FeatureScreenConfig config, AuthProvider *auth,
                                     std::optional<Json> item, std::shared_ptr<UploadFilePreparer> preparer)
{
    // Guarded from the first line on, since the loading below can outlast the screen.
    QPointer<ModuleFeatureScreen> screen(screenPtr);
    if (!screen || !auth)
        co_return;
    // Token, user and service are all taken from the provider before the first await, so the
    // provider is not needed after it. A missing token becomes the empty text, which the rest of
    // the sheet reads as not signed in.
    const QString token = auth->accessToken().value_or(QString());
    const std::optional<AppUser> user = auth->user();
    FeatureFormState state = initialState(config, item ? &*item : nullptr);
    state.parent = user && user->role == UserRole::parent;
    if (user) {
        if (const Student *active = user->activeStudent(); active && !active->id.isEmpty())
            state.activeStudentId = active->id;
    }
    auto api = auth->api();
    // The sheet is created only after this returns, so it is drawn with its lists complete and
    // does not have to redraw itself for them.
    co_await loadOptions(screen, config, token, user, state, *api);
    state.studentsLoading = false;
    Navigator *navigator = Navigator::instance();
    // Asked again after the loading: the screen may be gone, or there may be no overlay to show a
    // sheet on.
    if (!screen || !navigator || !navigator->overlay())
        co_return;
    // The configuration and the state can be moved now, as loadOptions has finished with its
    // references to them.
    auto *sheet = new FeatureFormSheet(screen, std::move(config), token, std::move(state), api, std::move(preparer));
    const ModalHandle handle = navigator->overlay()->openSheet(
        sheet, ModalOptions{.dismissible = true, .objectName = QStringLiteral("featureFormScrim"), .maxWidth = 720});
    // The sheet learns its handle only after it has been opened, so the constructor and the first
    // rebuild run without one. The later coroutines ask this handle whether the sheet still
    // stands.
    sheet->m_handle = handle;
    co_await handle.result();
}

// ---- the sheet -----------------------------------------------------------------------------------

FeatureFormSheet::FeatureFormSheet(ModuleFeatureScreen *screen, FeatureScreenConfig config, QString token,
                                   FeatureFormState state, std::shared_ptr<SchoolApiService> api,
                                   std::shared_ptr<UploadFilePreparer> preparer)
    : m_screen(screen)
    , m_config(std::move(config))
    , m_token(std::move(token))
    , m_state(std::move(state))
    , m_api(std::move(api))
    , m_preparer(std::move(preparer))
{
    setObjectName(QStringLiteral("featureFormSheet"));
    const bool dark = ThemeProvider::isDark();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The drag handle.
    auto *handleBar = new QFrame(this);
    handleBar->setObjectName(QStringLiteral("featureFormHandle"));
    handleBar->setFixedSize(40, 4);
    handleBar->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;").arg(cssColor(Palette::outline.pick(dark))).arg(handleBar->height() / 2));
    outer->addSpacing(10);
    outer->addWidget(handleBar, 0, Qt::AlignHCenter);

    // The header: the register's icon in a tinted square, the heading and the close button.
    auto *header = new QHBoxLayout;
    header->setContentsMargins(20, 12, 12, 8);
    header->setSpacing(12);
    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("featureFormIcon"));
    icon->setFixedSize(40, 40);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(icons::pixmap(m_config.icon, Palette::brand.pick(dark), 22));
    icon->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;").arg(cssColor(Palette::iconSquare.pick(dark))).arg(Corner::field));
    header->addWidget(icon);
    auto *title = new ElidedLabel((m_state.editing ? QStringLiteral("Edit ") : QStringLiteral("Add ")) + m_config.title, this);
    title->setObjectName(QStringLiteral("featureFormTitle"));
    title->setMaxLines(2);
    title->setFont(Type::titleLarge.font());
    header->addWidget(title, 1);
    m_close = makeSheetCloseButton(this, QStringLiteral("featureFormClose"));
    header->addWidget(m_close);
    outer->addLayout(header);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("featureFormProgress"));
    // A range from 0 to 0 makes the bar run without a measure, as the length of a save is not
    // known.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(3);
    m_progress->hide();

    // The save: the ✕ and the sheet's own controls locked, the form busy, the failure in the
    // footer and as the toast.
    m_saveRoutine = new SaveRoutine(this);
    m_saveRoutine->lock(m_close);
    m_saveRoutine->showFailureIn(SaveRoutine::Failure::footer);
    m_saveRoutine->setFailureText(&failureText);
    connect(m_saveRoutine, &SaveRoutine::runningChanged, this, &FeatureFormSheet::showSaving);
    // The toast needs both the open sheet and the living screen; a failure that arrives after the
    // sheet has closed is not told here.
    connect(m_saveRoutine, &SaveRoutine::failed, this, [this](const QString &text) {
        if (m_handle.isOpen() && m_screen)
            toast(text, MessageKind::failure);
    });
    outer->addWidget(m_progress);

    auto *scroll = new QScrollArea(this);
    m_scroll = scroll;
    scroll->setObjectName(QStringLiteral("featureFormScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget;
    m_formSlot = new QVBoxLayout(body);
    m_formSlot->setContentsMargins(20, 8, 20, 20);
    // A short form keeps its labels by their fields: the room the sheet's height leaves goes under it.
    m_formSlot->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);
    setMinimumHeight(520);

    // Must come last: it uses the slot, the scroll area and the save routine created above.
    rebuild();
}

FeatureFormSheet::~FeatureFormSheet() = default;

const FeatureField *FeatureFormSheet::fieldOf(const QString &key) const
{
    // The answer points into the sheet's own configuration, so it stays valid while that list of
    // fields is not changed. An unknown key gives null.
    for (const FeatureField &field : m_config.fields) {
        if (field.key == key)
            return &field;
    }
    return nullptr;
}

void FeatureFormSheet::syncTexts()
{
    // Nothing has been typed before the first form exists.
    if (!m_form)
        return;
    for (const FeatureField &field : m_config.fields) {
        // Only the typed controls are read here. The pickers write their value into the state as
        // soon as it changes, and their field text may be a name or an id that the widget does not
        // hold.
        switch (controlOf(m_config, m_state, field)) {
        case Control::text:
        case Control::date:
        case Control::classIdText:
        case Control::subjectNameText:
            // The state may already ask for a typed control that the drawn form does not have yet.
            // Reading it then would replace the stored text, so such a field is skipped.
            if (m_form->fieldWidget(ss(field.key)))
                m_state.texts[field.key] = m_form->text(ss(field.key));
            break;
        default:
            break;
        }
    }
}

void FeatureFormSheet::scheduleRebuild()
{
    // Several changes in one turn of the event loop lead to one rebuild, which then reads the
    // state they all left behind.
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    // The delay lets the widget whose signal led here finish before its form is replaced. With the
    // sheet as context the call is dropped when the sheet is destroyed first.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the rebuild, so that a request made during it is queued and not lost.
        m_rebuildQueued = false;
        rebuild();
    });
}

void FeatureFormSheet::rebuild()
{
    // The earlier form is still the current one here; this is the last chance to take over what
    // was typed in it.
    syncTexts();
    // The form is drawn anew off screen, then takes the place of the last one with its messages,
    // its focus and the place the user was looking at.
    FormBuilder *earlier = m_form;
    // Taken while the earlier form is still visible and in its place; hidden widgets would give no
    // useful position.
    const ViewSpot spot = viewSpotOf(earlier, m_scroll);
    // These controls belong to the earlier form, and the functions below add those of the new one.
    m_ownControls.clear();
    // Assigned before any field is made, because the targeting fields and the attachment group
    // take m_form as their parent.
    m_form = new FormBuilder(QStringLiteral("Save"), QStringLiteral("featureFormSave"));
    m_form->footer()->button()->setIcon(icons::pixmapByName(QStringLiteral("save"), Palette::onFill.pick(ThemeProvider::isDark()), kIconSize));

    // The targeting fields are checked with the others, in their place.
    if (m_config.classTargeted) {
        QWidget *classes = classTargeting();
        // The check reads the state when it is run, not now, so it sees the choices made after
        // this form was drawn.
        m_form->addWidget(classes, classes, [this] { return featureForm::classTargetingStop(m_state); });
    }

    for (const FeatureField &field : m_config.fields) {
        const Control control = controlOf(m_config, m_state, field);
        FieldDef def;
        def.key = ss(field.key);
        def.label = field.label;
        def.required = field.required;
        def.hint = field.label;
        const QString text = m_state.texts.value(field.key);
        switch (control) {
        case Control::hidden:
            // Leaves the switch and goes on with the next field, so no input is added. The
            // spinner, the subject multi-select and the attachments do the same after adding their
            // own widget.
            continue;
        case Control::target:
            def.kind = FieldKind::searchablePicker;
            // Never marked as required, whatever the configuration says: the target starts as
            // "student", and onValueChanged ignores an empty one.
            def.required = false;
            def.icon = QStringLiteral("user-check");
            def.options = fieldOptions(targetOptions());
            def.defaultValue = ss(m_state.target);
            break;
        case Control::relation:
            def.kind = FieldKind::searchablePicker;
            def.icon = QStringLiteral("users");
            def.options = fieldOptions(relationOptions());
            // The empty relation means none was chosen, so it must not be passed on as a text that
            // matches no option.
            def.defaultValue = m_state.relation.isEmpty() ? Json() : Json(ss(m_state.relation));
            break;
        case Control::book:
            def.kind = FieldKind::searchablePicker;
            def.icon = QStringLiteral("book");
            def.options = fieldOptions(optionsOf(PickerKind::books, m_state.books));
            def.defaultValue = idValue(m_state.bookId);
            break;
        case Control::room:
            def.kind = FieldKind::searchablePicker;
            def.icon = QStringLiteral("home");
            def.options = fieldOptions(optionsOf(PickerKind::rooms, m_state.rooms));
            def.defaultValue = idValue(m_state.roomId);
            break;
        case Control::student:
            def.kind = FieldKind::searchablePicker;
            def.icon = QStringLiteral("user");
            def.options = fieldOptions(optionsOf(PickerKind::students, m_state.students));
            def.defaultValue = idValue(m_state.studentId);
            break;
        case Control::classDropdown:
            def.kind = FieldKind::searchablePicker;
            def.icon = QStringLiteral("grid");
            def.options = fieldOptions(optionsOf(PickerKind::classes, m_state.classes));
            def.defaultValue = idValue(m_state.classId);
            break;
        case Control::staff:
            def.kind = FieldKind::searchablePicker;
            def.icon = QStringLiteral("briefcase");
            def.options = fieldOptions(optionsOf(PickerKind::staff, m_state.staff));
            def.defaultValue = idValue(m_state.staffId);
            break;
        case Control::subject:
            def.kind = FieldKind::searchablePicker;
            def.icon = QStringLiteral("book-open");
            def.options = fieldOptions(optionsOf(PickerKind::subjects, m_state.subjects));
            def.defaultValue = idValue(m_state.subjectId);
            break;
        // Takes the place of the student picker while the list is on its way. It is not a keyed
        // field, so the form holds no value for it.
        case Control::studentSpinner: {
            auto *spinner = new QWidget(m_form);
            auto *column = new QVBoxLayout(spinner);
            column->setContentsMargins(0, 0, 0, 0);
            auto *caption = new QLabel(field.label, spinner);
            caption->setFont(Type::label.font());
            column->addWidget(caption);
            auto *bar = new QProgressBar(spinner);
            bar->setObjectName(QStringLiteral("featureStudentSpinner"));
            bar->setRange(0, 0);
            bar->setTextVisible(false);
            bar->setFixedHeight(4);
            column->addWidget(bar);
            m_form->addWidget(spinner);
            continue;
        }
        case Control::subjectMulti: {
            QWidget *subjects = subjectTargeting(field);
            m_form->addWidget(subjects, subjects, [this] { return featureForm::subjectTargetingStop(m_state); });
            continue;
        }
        case Control::attachment:
            m_form->addWidget(attachmentGroup(field));
            continue;
        case Control::classIdText:
            def.kind = FieldKind::number;
            def.icon = QStringLiteral("grid");
            def.defaultValue = ss(text);
            break;
        case Control::subjectNameText:
            def.kind = FieldKind::text;
            def.icon = QStringLiteral("book-open");
            def.defaultValue = ss(text);
            break;
        case Control::date:
            def.kind = FieldKind::date;
            def.defaultValue = ss(text);
            break;
        case Control::text:
            def.defaultValue = ss(text);
            // The text is handed on as typed, with spaces at its ends, and is not altered when the
            // form is drawn anew.
            def.trim = false;
            // The number of lines wins over the keyboard type: a phone field with three lines
            // becomes a plain multi-line input.
            if (field.maxLines > 1) {
                def.kind = FieldKind::multiLine;
                def.lines = field.maxLines;
            } else {
                switch (field.keyboardType) {
                case KeyboardKind::phone: def.kind = FieldKind::phone; break;
                case KeyboardKind::number: def.kind = FieldKind::number; break;
                case KeyboardKind::email: def.kind = FieldKind::email; break;
                case KeyboardKind::text: def.kind = FieldKind::text; break;
                }
            }
            break;
        }
        if (def.kind == FieldKind::searchablePicker && control != Control::target)
            def.hint = hintOf(m_config, m_state, field, control);
        if (def.kind == FieldKind::searchablePicker && control == Control::target)
            def.hint = QStringLiteral("Select ") + field.label;
        QWidget *input = m_form->addField(def);
        // Without students there is nothing to choose; the hint tells why, and the rebuild after a
        // student list has arrived enables the field again.
        if (control == Control::student && m_state.students.empty())
            input->setEnabled(false);
        // The field where the subject's name is typed gets a button to create a subject. The
        // subject multi-select brings its own add action instead.
        if (control == Control::subjectNameText) {
            auto *add = new QPushButton(icons::pixmapByName(QStringLiteral("plus"), Palette::brand.pick(ThemeProvider::isDark()), kIconSize),
                                        QStringLiteral("Add New Subject"), m_form);
            add->setObjectName(QStringLiteral("featureAddSubjectButton"));
            setStyleProperty(add, "variant", QStringLiteral("outlined"));
            add->setEnabled(!m_token.isEmpty());
            connect(add, &QPushButton::clicked, this, [this] { launch(addSubjectFromField(), QStringLiteral("add subject")); });
            m_form->addWidget(add);
            m_ownControls << add;
        }
    }

    // Connected after all fields are in, so the default values set while building the form do not
    // count as changes by the user.
    connect(m_form, &FormBuilder::valueChanged, this, &FeatureFormSheet::onValueChanged);
    // The other relation's text is checked with the fields, under its field.
    m_form->setValidator([this](const Json &) {
        syncTexts();
        QHash<QString, QString> problems;
        const QString other = featureForm::relationOtherStop(m_config, m_state);
        if (!other.isEmpty())
            problems.insert(QStringLiteral("relation_other"), other);
        return problems;
    });
    // A refusal of the save's own rules is also told as a toast, as every message of this form is.
    connect(m_form->checks(), &FieldChecks::refused, this, [this](QWidget *field) {
        const QString text = m_form->checks()->message(field);
        if (field == m_classesField || field == m_subjectsField || field == m_form->fieldWidget("relation_other"))
            toast(text, MessageKind::refusal);
    });
    m_form->setSubmitAction([this](Json) { return save(); });
    m_form->footer()->button()->setBusyLabel(QStringLiteral("Saving..."));
    // The footer belongs to this form, so the routine has to be told of the new one at each
    // rebuild, or failures would go to a footer that is about to be deleted.
    m_saveRoutine->setFooter(m_form->footer());
    for (const QPointer<QWidget> &control : std::as_const(m_ownControls))
        m_saveRoutine->lock(control);
    // Drawn again while a save runs (a student list arrived): the new form is busy too.
    if (isSaving())
        m_form->setBusy(true);

    // Hidden before the new form goes in, so that the two are not laid out one above the other.
    if (earlier)
        earlier->hide();
    m_formSlot->insertWidget(0, m_form);
    m_form->show();
    if (earlier) {
        // The messages and the view are carried over while the earlier form still exists; it is
        // only marked for deletion after that.
        m_form->checks()->carryMessagesFrom(*earlier->checks());
        restoreViewSpot(spot, m_form, m_scroll);
        // Not deleted at once, because a call that started in one of its widgets may still be
        // running.
        earlier->deleteLater();
    }
    emit rebuilt();
}

void FeatureFormSheet::onValueChanged(const QString &key)
{
    // Ignored while a save runs: the save works on a snapshot, and the state should go on matching
    // what was sent.
    const FeatureField *field = fieldOf(key);
    if (!field || !m_form || isSaving())
        return;
    // A key that the form does not report counts as an empty value, the same as a cleared picker.
    const Json value = json::find(m_form->values(), ss(key)) ? *json::find(m_form->values(), ss(key)) : Json();
    const Control control = controlOf(m_config, m_state, *field);
    // Read once for all pickers whose value is an id. For the target and the relation the value is
    // a word, and this result is not used.
    const std::optional<qint64> id = parseId(&value);
    switch (control) {
    case Control::target: {
        const QString target = json::text(value);
        if (target.isEmpty())
            return;
        // Before setTarget, because the target decides which fields are shown, and syncTexts reads
        // only the fields the state asks for.
        syncTexts();
        setTarget(m_config, m_state, key, target);
        // Makes the answer of a student request still under way outdated, as reloadStudents
        // compares its number with this one.
        ++m_studentRequest;
        // The staff list loads when a staff picker comes into view.
        if (target == QLatin1String("staff") && anyField(m_config, &FeatureField::staffPicker) && !m_token.isEmpty())
            launch(loadStaff(), QStringLiteral("staff list"));
        scheduleRebuild();
        break;
    }
    case Control::relation:
        syncTexts();
        setRelation(m_state, key, json::text(value));
        scheduleRebuild();
        break;
    case Control::classDropdown:
        // A picker that reports no id leaves the class and its students as they are.
        if (!id)
            return;
        syncTexts();
        // setClass tells whether this form needs the students of the new class; without a token
        // there is no request to make.
        if (setClass(m_config, m_state, key, *id) && !m_token.isEmpty()) {
            launch(reloadStudents(*id), QStringLiteral("student list"));
        } else {
            // No load starts here, so an answer still on its way is made outdated, and the flag is
            // cleared because no later answer will do it.
            ++m_studentRequest;
            m_state.studentsLoading = false;
        }
        scheduleRebuild();
        break;
    case Control::student:
        // The id and the field text are changed together. No other field depends on this choice,
        // so the form is not drawn anew, and the same holds for staff, book and room.
        m_state.studentId = id;
        m_state.texts[key] = id ? QString::number(*id) : QString();
        break;
    case Control::staff:
        m_state.staffId = id;
        m_state.texts[key] = id ? QString::number(*id) : QString();
        break;
    case Control::book:
        m_state.bookId = id;
        m_state.texts[key] = id ? QString::number(*id) : QString();
        break;
    case Control::room:
        m_state.roomId = id;
        m_state.texts[key] = id ? QString::number(*id) : QString();
        break;
    case Control::subject:
        // An empty value changes nothing; setSubject needs an id to find the name it writes as the
        // field text.
        if (id)
            setSubject(m_state, key, *id);
        break;
    default:
        break;
    }
}

QCoro::Task<> FeatureFormSheet::reloadStudents(qint64 classId)
{
    // The guard tells after an await whether the sheet still exists; no member may be touched
    // before it has been asked.
    auto alive = guard(this);
    // Each request takes the next number. If class 4 is request 5 and class 7 then becomes request
    // 6, the late answer for class 4 finds 5 against 6 and is dropped.
    const quint64 request = ++m_studentRequest;
    std::vector<Json> rows;
    bool ok = true;
    try {
        rows = co_await m_api->getTeacherStudents(m_token, classId);
    } catch (...) {
        // Only noted here, as the checks below have to come first for a failure too.
        ok = false;
    }
    // Only the answer for the class still chosen is applied.
    if (!alive || !m_handle.isOpen())
        co_return;
    // The number catches a newer request or a new target, and the class is compared as well; an
    // empty choice is unequal to every id. A dropped answer leaves the list and the loading flag
    // to the present state.
    if (request != m_studentRequest || m_state.classId != classId) {
        emit staleStudentsIgnored();
        co_return;
    }
    // Cleared on failure as well, or the spinner would stay; the list is then left as it was.
    m_state.studentsLoading = false;
    if (ok)
        m_state.students = withIds(PickerKind::students, std::move(rows));
    scheduleRebuild();
}

QCoro::Task<> FeatureFormSheet::loadStaff()
{
    auto alive = guard(this);
    m_state.studentsLoading = true;
    // A failure gives an empty list here, so unlike reloadStudents the earlier rows are replaced
    // in either case.
    std::vector<Json> rows = co_await quietly(m_api->getAdminUsers(m_token));
    if (!alive || !m_handle.isOpen())
        co_return;
    m_state.studentsLoading = false;
    m_state.staff = withIds(PickerKind::staff, std::move(rows));
    afterStaffLoaded(m_state);
    scheduleRebuild();
}

// ---- class and subject targeting --------------------------------------------------------------

QWidget *FeatureFormSheet::classTargeting()
{
    // The field gets functions for the label and the id of a row and reports each choice back. The
    // state stays the one record of what is chosen, and the field shows what setState hands it.
    auto *field = new MultiSelectField(
        QStringLiteral("featureClassesField"), QStringLiteral("Classes"), QStringLiteral("grid"),
        {.all = QStringLiteral("All classes"), .none = QStringLiteral("Select classes"), .search = {}, .add = {}},
        &featureForm::classLabel, &featureForm::classId,
        [this](bool on) {
            // The state is changed first, then refreshTargeting shows it; no rebuild is needed for
            // a change of the targeting.
            setAllClasses(m_state, on);
            refreshTargeting();
        },
        [this](qint64 id) {
            toggleClass(m_state, id);
            refreshTargeting();
        },
        m_form);
    // Kept so that refreshTargeting can reach the field, and so that its refusals can be told
    // apart from those of ordinary fields.
    m_classesField = field;
    field->setState(m_state.classes, false, m_state.allClasses, m_state.classIds, !isSaving());
    m_ownControls << field;
    return field;
}

QWidget *FeatureFormSheet::subjectTargeting(const FeatureField &def)
{
    auto *field = new MultiSelectField(
        QStringLiteral("featureSubjectsField"), def.label, QStringLiteral("book-open"),
        {.all = QStringLiteral("All subjects"), .none = QStringLiteral("Select subjects"), .search = QStringLiteral("Search subject"),
         .add = QStringLiteral("Add New Subject")},
        &featureForm::subjectLabel, &featureForm::subjectId,
        [this](bool on) {
            setAllSubjects(m_config, m_state, on);
            refreshTargeting();
        },
        [this](qint64 id) {
            toggleSubject(m_config, m_state, id);
            refreshTargeting();
        },
        m_form);
    m_subjectsField = field;
    // Creating a subject needs a signed-in user, so without a token the picker offers no add
    // action.
    if (!m_token.isEmpty())
        field->setAddAction([this] { return addSubjectFromPicker(); });
    field->setState(m_state.subjects, false, m_state.allSubjects, m_state.subjectIds, !isSaving());
    m_ownControls << field;
    return field;
}

// The multi-selects are told of a change in place, so a picker sheet open on them stays with them.
void FeatureFormSheet::refreshTargeting()
{
    // The checks read their answer from the state, so they are run again once it has changed and a
    // message follows the new choice.
    if (m_form)
        m_form->checks()->recheck();
    if (m_classesField)
        m_classesField->setState(m_state.classes, false, m_state.allClasses, m_state.classIds, !isSaving());
    if (m_subjectsField)
        m_subjectsField->setState(m_state.subjects, false, m_state.allSubjects, m_state.subjectIds, !isSaving());
}

QCoro::Task<std::optional<Json>> FeatureFormSheet::createSubject()
{
    auto alive = guard(this);
    // The service and the token go along to the dialog; the result is empty when no subject came
    // out of it.
    const std::optional<Json> row = co_await askNewSubject(m_api, m_token);
    // Anything but an object is treated as no subject, so both callers can read the id and the
    // name from the row without testing its kind.
    if (!alive || !row || !row->is_object())
        co_return std::nullopt;
    co_return *row;
}

QCoro::Task<> FeatureFormSheet::addSubjectFromField()
{
    auto alive = guard(this);
    // A save may have started between the click and this call, or there may be no token to create
    // a subject with.
    if (isSaving() || m_token.isEmpty())
        co_return;
    const std::optional<Json> row = co_await createSubject();
    if (!alive || !row || !m_handle.isOpen())
        co_return;
    // Before the list grows, because the control of the subject field depends on the state.
    syncTexts();
    m_state.subjects.push_back(*row);
    m_state.subjectId = subjectId(*row);
    // The first subject field of the configuration gets the new name. It is written after
    // syncTexts, so it replaces whatever was typed there.
    if (const FeatureField *field = [this]() -> const FeatureField * {
            for (const FeatureField &f : m_config.fields)
                if (f.subjectPicker)
                    return &f;
            return nullptr;
        }())
        m_state.texts[field->key] = subjectName(*row);
    // A full rebuild, since the field may now get another control than the typed name.
    scheduleRebuild();
}

QCoro::Task<> FeatureFormSheet::addSubjectFromPicker()
{
    auto alive = guard(this);
    const std::optional<Json> row = co_await createSubject();
    if (!alive || !row || !m_handle.isOpen())
        co_return;
    // The new row joins the options first, because selectedSubjectNames below takes the names from
    // the options.
    m_state.subjects.push_back(*row);
    if (const auto id = subjectId(*row)) {
        // An id already selected is not added twice, which would make one toggle leave a copy
        // behind.
        if (!m_state.subjectIds.contains(*id))
            m_state.subjectIds << *id;
        // Choosing one subject ends the choice of all subjects.
        m_state.allSubjects = false;
    }
    for (const FeatureField &f : m_config.fields) {
        if (f.subjectPicker) {
            m_state.texts[f.key] = selectedSubjectNames(m_state);
            break;
        }
    }
    // Refreshed in place and not by a rebuild, as the picker sheet this was started from is still
    // open on the field.
    refreshTargeting();
}

// ---- attachments ---------------------------------------------------------------------------------

QWidget *FeatureFormSheet::attachmentGroup(const FeatureField &field)
{
    const bool dark = ThemeProvider::isDark();
    auto *group = new QFrame(m_form);
    group->setObjectName(QStringLiteral("featureAttachments"));
    group->setProperty("attachmentKey", field.key);
    group->setFrameShape(QFrame::StyledPanel);
    // The rule names the group by its object name. A plain QFrame rule would also draw the border
    // around the rows and labels inside, which are frames too.
    group->setStyleSheet(QStringLiteral("QFrame#featureAttachments { border: %1; border-radius: %2px; }")
                             .arg(cssBorder(Palette::outline.pick(dark)))
                             .arg(Corner::field));
    auto *column = new QVBoxLayout(group);
    column->setContentsMargins(12, 10, 12, 12);
    column->setSpacing(8);
    auto *caption = new QLabel(field.label + QStringLiteral(" (Max 5 files)"), group);
    caption->setObjectName(QStringLiteral("featureAttachmentsCaption"));
    caption->setFont(Type::label.font());
    column->addWidget(caption);

    // Kept and newly picked files share one limit. Two kept and one picked give 3 and the label
    // "Add More Files (3/5)"; at 5 the button is left out.
    const int total = int(m_state.keptUrls.size() + m_picked.size());
    if (total < kMaxAttachments) {
        auto *attach = new QPushButton(icons::pixmapByName(QStringLiteral("paperclip"), Palette::brand.pick(dark), kIconSize),
                                       total == 0 ? QStringLiteral("Attach PDF or Image (Max 5)")
                                                  : QStringLiteral("Add More Files (%1/5)").arg(total),
                                       group);
        attach->setObjectName(QStringLiteral("featureAttachButton"));
        setStyleProperty(attach, "variant", QStringLiteral("outlined"));
        attach->setMinimumHeight(QFontMetrics(Type::label.font()).height() + 20);
        connect(attach, &QPushButton::clicked, this, [this] { launch(pickAttachments(), QStringLiteral("pick attachments")); });
        column->addWidget(attach);
        m_ownControls << attach;
    }

    // Captures by reference, as it is only called inside this function. The remove action is
    // copied into the button's connection and so lives as long as the button.
    const auto addRow = [&](const QString &iconName, const QString &name, const QString &subtitle, std::function<void()> remove) {
        auto *row = new QFrame(group);
        row->setObjectName(QStringLiteral("featureAttachmentRow"));
        // The name over its subtitle: the row never shrinks below the two lines.
        row->setMinimumHeight(QFontMetrics(Type::label.font()).height() + QFontMetrics(Type::small.font()).height() + 10);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(4, 2, 0, 2);
        line->setSpacing(10);
        auto *icon = new QLabel(row);
        icon->setPixmap(icons::pixmapByName(iconName, Palette::brand.pick(dark), 20));
        line->addWidget(icon);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *title = new ElidedLabel(name, row);
        title->setObjectName(QStringLiteral("featureAttachmentName"));
        title->setMaxLines(1);
        title->setFont(Type::label.font());
        title->setMinimumHeight(QFontMetrics(Type::label.font()).height());
        texts->addWidget(title);
        auto *sub = new QLabel(subtitle, row);
        sub->setObjectName(QStringLiteral("featureAttachmentSubtitle"));
        sub->setFont(Type::small.font());
        sub->setForegroundRole(QPalette::PlaceholderText);
        texts->addWidget(sub);
        line->addLayout(texts, 1);
        // A row drawn while a save runs gets no remove button at all; showSaving hides those of
        // the rows already there.
        if (!isSaving()) {
            auto *removeButton = new QToolButton(row);
            removeButton->setObjectName(QStringLiteral("featureAttachmentRemove"));
            removeButton->setIcon(icons::pixmapByName(QStringLiteral("x-circle"), Palette::error.pick(dark), 20));
            removeButton->setAutoRaise(true);
            removeButton->setToolTip(QStringLiteral("Remove"));
            connect(removeButton, &QToolButton::clicked, this, [this, remove] {
                if (isSaving())
                    return;
                // What was typed in other fields is saved first, then the list is changed, the
                // field text follows the new count, and the form is drawn from both.
                syncTexts();
                remove();
                setAttachmentsText();
                scheduleRebuild();
            });
            line->addWidget(removeButton);
        }
        column->addWidget(row);
    };
    for (int i = 0; i < m_state.keptUrls.size(); ++i) {
        const QString url = m_state.keptUrls.at(i);
        // The action keeps the address and not the index, since the positions shift when another
        // file is removed.
        addRow(AttachmentActions::looksLikeImage(url) ? QStringLiteral("image") : QStringLiteral("file-text"),
               keptUrlName(url, i + 1), QStringLiteral("Attached"), [this, url] { m_state.keptUrls.removeOne(url); });
    }
    for (int i = 0; i < m_picked.size(); ++i) {
        const PreparedUploadFile file = m_picked.at(i);
        // Compared in lower case and without a dot, so "PNG" is shown as an image; every other
        // extension gets the document icon.
        static const QStringList images{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp")};
        addRow(images.contains(file.extension.toLower()) ? QStringLiteral("image") : QStringLiteral("file-text"), file.shownName,
               UploadProgressController::formatSize(file.sizeBytes), [this, path = file.path] {
                   // A picked file is found again by its path, for the same reason as the address
                   // above. The loop stops at the first match, as the list has changed under its
                   // index.
                   for (int j = 0; j < m_picked.size(); ++j) {
                       if (m_picked.at(j).path == path) {
                           m_picked.removeAt(j);
                           break;
                       }
                   }
               });
    }
    return group;
}

void FeatureFormSheet::setAttachmentsText()
{
    // Counts both lists, so one kept and two picked files give "3 file(s)", and no file gives the
    // empty text.
    const QString text = attachmentText(int(m_state.keptUrls.size() + m_picked.size()));
    for (const FeatureField &field : m_config.fields) {
        // The sheet keeps one list of files, so every attachment field gets the same text.
        if (field.isAttachment())
            m_state.texts[field.key] = text;
    }
}

QCoro::Task<> FeatureFormSheet::pickAttachments()
{
    if (m_token.isEmpty() || isSaving() || !m_preparer)
        co_return;
    // With two kept and one picked file, 2 is the number handed to the file dialog as its limit.
    const int room = kMaxAttachments - int(m_state.keptUrls.size() + m_picked.size());
    if (room <= 0) {
        toast(QStringLiteral("Maximum 5 attachments allowed"), MessageKind::refusal);
        co_return;
    }
    auto alive = guard(this);
    // A copy of the shared pointer, so the preparer outlives the sheet if that is closed while
    // files are being chosen.
    auto preparer = m_preparer;
    const QList<PreparedUploadFile> files = co_await preparer->pickMultiplePdfOrImage(room);
    // The saving state is asked a second time, because a save that began meanwhile has already
    // taken its list of files.
    if (!alive || !m_handle.isOpen() || files.isEmpty() || isSaving())
        co_return;
    syncTexts();
    for (const PreparedUploadFile &file : files) {
        // Counted anew for each file: one is added only while there are at most four, so the total
        // ends at five even if more files came back.
        if (m_state.keptUrls.size() + m_picked.size() <= kMaxAttachments - 1)
            m_picked << file;
    }
    setAttachmentsText();
    scheduleRebuild();
}

// ---- saving --------------------------------------------------------------------------------------

bool FeatureFormSheet::isSaving() const
{
    // The null test makes this answer no before the constructor has set up the routine.
    return m_saveRoutine && m_saveRoutine->isRunning();
}

// What the sheet shows besides the routine's lock while a save runs: the bar under the head, no
// remove buttons on the attachments, and the form (also one drawn again meanwhile) busy.
void FeatureFormSheet::showSaving(bool saving)
{
    m_progress->setVisible(saving);
    // Found by name across the whole sheet, so no list of the buttons has to be kept through the
    // rebuilds.
    for (QToolButton *remove : findChildren<QToolButton *>(QStringLiteral("featureAttachmentRemove")))
        remove->setVisible(!saving);
    if (m_form)
        m_form->setBusy(saving);
}

namespace {

// The picked files uploaded (one progress dialog each), then the item sent with every address.
QCoro::Task<> sendItem(std::shared_ptr<SchoolApiService> api, QString token, QList<PreparedUploadFile> files, QStringList urls,
                       QString module, Json body, std::optional<QString> updatePath, QString createPath,
                       QPointer<QWidget> dialogParent)
{
    // All parameters are taken by value, so the coroutine owns them and does not depend on the
    // sheet. The files go up one after another, which keeps the addresses in the order shown.
    for (int i = 0; i < files.size(); ++i) {
        const PreparedUploadFile &file = files.at(i);
        auto progress = UploadProgressDialog::show(dialogParent, file.shownName,
                                                   QStringLiteral("Uploading Attachment (%1/%2)").arg(i + 1).arg(files.size()));
        Json answer;
        const UploadProgress onProgress = progress->callback();
        try {
            answer = co_await api->uploadFile(token, file.path, module, onProgress);
        } catch (...) {
            // The dialog is closed before the error is passed on to the save routine; otherwise it
            // would stay over the form that shows the failure.
            progress->close();
            throw;
        }
        progress->close();
        // The record may be wrapped or stand alone: {"data": {"url": "a"}} and {"url": "a"} both
        // give "a".
        const Json *data = json::find(answer, "data");
        const Json &record = data && data->is_object() ? *data : answer;
        // "url" comes first; "path" is used only when the former is missing or blank after
        // trimming.
        QString url = json::text(json::find(record, "url")).trimmed();
        if (url.isEmpty())
            url = json::text(json::find(record, "path")).trimmed();
        // An answer without a place for the file is a failed upload: the item is not saved
        // without it.
        if (url.isEmpty())
            throw SchoolApiException(QStringLiteral("Upload failed"));
        // Joined to the coroutine's own copy, behind the addresses already kept. A failed attempt
        // therefore leaves the sheet's lists as they were.
        urls << url;
    }
    // Only after all uploads, so the item is sent once and with its complete list.
    putAttachmentUrls(body, urls);
    if (updatePath)
        co_await api->updateFeatureItem(token, *updatePath, body);
    else
        co_await api->createFeatureItem(token, createPath, body);
}

} // namespace

QCoro::Task<std::optional<QString>> FeatureFormSheet::save()
{
    // The answer tells the form what to do: a text is a refusal to show, an empty text a failure
    // already shown, and none means there is nothing to show.
    auto alive = guard(this);
    if (m_token.isEmpty())
        co_return std::nullopt;
    syncTexts();
    // The checks of the shown fields passed in the form; the body decides the rest.
    BodyResult result = buildBody(m_config, m_state);
    if (!result.stop.isEmpty()) {
        toast(result.stop, MessageKind::refusal);
        co_return result.stop;
    }
    Json body = std::move(result.body);
    // Set only when editing; sendItem takes its presence as the choice between updating and
    // creating.
    const std::optional<QString> updatePath =
        m_state.editing ? std::optional<QString>(featureRequests::itemPath(m_config.updatePath.value_or(QString()), m_state.itemId))
                        : std::nullopt;
    // Copies of all that the upload needs, taken now, so a rebuild or the end of the sheet during
    // the save cannot change what is sent.
    const auto work = [api = m_api, token = m_token, files = m_picked, urls = m_state.keptUrls,
                       module = uploadModule(m_config.title), body, updatePath, createPath = m_config.createPath,
                       parent = QPointer<QWidget>(m_screen ? static_cast<QWidget *>(m_screen.data()) : this)] {
        return sendItem(api, token, files, urls, module, body, updatePath, createPath, parent);
    };
    // A failure shows in the footer and as the toast (see the constructor); the form stays.
    const bool saved = co_await m_saveRoutine->run(work);
    // The sheet may have been destroyed during the save, and then not even its configuration can
    // be read for the message.
    if (!alive)
        co_return std::nullopt;
    // Failed and told already: an empty text tells the form's own routine so, and it gives the
    // keyboard back to the field the user was in once the form is unlocked.
    if (!saved)
        co_return QString();
    const QString message = m_config.title + (m_state.editing ? QStringLiteral(" updated") : QStringLiteral(" saved"));
    if (m_screen && m_handle.isOpen()) {
        // The sheet is closed before the list is refreshed and the message shown, so both appear
        // on the screen beneath it.
        m_handle.close();
        // A new item stands at the list's top: the list shows it when it comes back.
        if (!m_state.editing)
            showTopAtNextReload(m_screen->listView());
        // Comes after the request to show the top, which is meant for the reload that this call
        // starts.
        m_screen->refresh();
        toast(message, MessageKind::success);
    }
    co_return std::nullopt;
}

} // namespace qb
