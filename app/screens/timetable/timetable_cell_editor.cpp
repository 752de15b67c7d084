/*
 * Edits one cell of the class timetable: the subject or custom period name, and the teacher, for
 * one day and period. open() copies the cell's entry, builds the sheet and gives its handlers one
 * shared State, which the pickers change and save() reads. save() sends that choice for one or
 * more days through upsert(), run by the sheet's SaveRoutine, while clear() deletes the entry.
 * Both change the board's entries only after the requests succeed, then emit boardChanged, close
 * the sheet and emit reloadRequested, in that order. Awaits can outlast the editor and the sheet,
 * so both are checked before further use.
 */
#include "screens/timetable/timetable_cell_editor.h"

#include "context/auth_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "screens/timetable/timetable_board.h"
#include "screens/timetable/timetable_custom_period_dialog.h"
#include "screens/timetable/timetable_parts.h"
#include "screens/timetable/timetable_rules.h"
#include "services/school_api_paths.h"
#include "services/school_api_service.h"
#include "widgets/app_feedback.h"
#include "widgets/choice_sheet.h"
#include "widgets/form_fields.h"
#include "widgets/new_subject_dialog.h"
#include "widgets/save_routine.h"
#include "widgets/sheet_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb {

namespace {

QPushButton *sheetButton(QWidget *parent, const QString &objectName, const QString &icon, const QString &label)
{
    QPushButton *button = makeTimetableToolButton(parent, objectName, icon, label);
    button->setMinimumHeight(44);
    return button;
}

// The editor sheet: the title, the subject field with "Add New Subject" and "Or Add Period",
// the teacher field, "Next Day" and "Full Week", then "Clear" (with an entry) and "Save".
class CellSheet : public QFrame
{
public:
    // hasEntry decides only whether "Clear" is built. The handlers are attached by open(), because
    // they need the board and the chosen state, which the sheet does not hold.
    CellSheet(const QString &title, bool hasEntry)
    {
        setObjectName(QStringLiteral("cellSheet"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(20, 10, 20, 20);
        column->setSpacing(12);
        addSheetHead(this, title, QStringLiteral("cell"));
        subject = new TimetablePickerTile(QStringLiteral("cellSubjectField"), QStringLiteral("Subject / Activity"),
                                          QStringLiteral("book-open"), this);
        column->addWidget(subject);
        auto *adds = new QHBoxLayout;
        adds->setSpacing(10);
        addSubject = sheetButton(this, QStringLiteral("cellAddSubjectButton"), QStringLiteral("plus"), QStringLiteral("Add New Subject"));
        addPeriod = sheetButton(this, QStringLiteral("cellAddPeriodButton"), QStringLiteral("coffee"), QStringLiteral("Or Add Period"));
        adds->addWidget(addSubject, 1);
        adds->addWidget(addPeriod, 1);
        column->addLayout(adds);
        teacher = new TimetablePickerTile(QStringLiteral("cellTeacherField"), QStringLiteral("Teacher (Optional for custom period)"),
                                          QStringLiteral("user"), this);
        column->addWidget(teacher);
        auto *copies = new QHBoxLayout;
        copies->setSpacing(10);
        nextDay = sheetButton(this, QStringLiteral("cellNextDayButton"), QStringLiteral("corner-down-right"), QStringLiteral("Next Day"));
        fullWeek = sheetButton(this, QStringLiteral("cellFullWeekButton"), QStringLiteral("copy"), QStringLiteral("Full Week"));
        copies->addWidget(nextDay, 1);
        copies->addWidget(fullWeek, 1);
        column->addLayout(copies);
        auto *last = new QHBoxLayout;
        last->setSpacing(10);
        // Without an entry there is nothing to delete: clear stays null, and Save, then the only
        // item in the row, takes its full width.
        if (hasEntry) {
            clear = new QPushButton(icons::pixmapByName(QStringLiteral("trash-2"), Palette::error.pick(), 18), QStringLiteral("Clear"), this);
            clear->setObjectName(QStringLiteral("cellClearButton"));
            setStyleProperty(clear, "variant", QStringLiteral("outlinedDanger"));
            clear->setMinimumHeight(50);
            last->addWidget(clear, 1);
        }
        save = new BusyButton(QStringLiteral("Save"), this);
        save->setObjectName(QStringLiteral("cellSaveButton"));
        save->setIcon(icons::pixmapByName(QStringLiteral("save"), Palette::onFill.pick(), 18));
        save->setBusyLabel(QStringLiteral("Saving..."));
        last->addWidget(save, 1);
        column->addLayout(last);
        // The routine is a child of the sheet and is deleted with it. Its isRunning() is what the
        // field taps and save() ask before they act, so a running save is not started twice.
        routine = new SaveRoutine(this);
        routine->lockChildrenOf(this);
        routine->setButton(save);
    }

    // Plain pointers to widgets the sheet owns as its children. They are valid only while the
    // sheet lives, which is why the handlers go through a QPointer to the sheet.
    TimetablePickerTile *subject;
    TimetablePickerTile *teacher;
    QPushButton *addSubject;
    QPushButton *addPeriod;
    QPushButton *nextDay;
    QPushButton *fullWeek;
    // Null when the cell has no entry, so it must be tested before use.
    QPushButton *clear = nullptr;
    BusyButton *save;
    SaveRoutine *routine;
};

// One option per record with an id, labelled by label.
template <typename Label>
std::vector<ChoiceOption> optionsOf(const std::vector<Json> &records, Label label)
{
    // The option's value is the record's id as a qint64, which pickRecord() reads back with
    // toLongLong(). A record without an id is left out, since choosing it could not be stored in
    // the State.
    std::vector<ChoiceOption> options;
    for (const Json &record : records) {
        if (const auto id = timetable::recordId(record))
            options.push_back({QVariant::fromValue(*id), label(record)});
    }
    return options;
}

// Asks for one record and gives its id, or nullopt when nothing was chosen, so callers can keep
// the earlier choice. Without a current id an invalid QVariant is passed, meaning no option is
// preselected.
QCoro::Task<std::optional<qint64>> pickRecord(std::vector<ChoiceOption> options, std::optional<qint64> current, QString title,
                                              QString prefix)
{
    ChoiceSheetSetup setup;
    setup.searchHint = std::move(title);
    setup.namePrefix = std::move(prefix);
    const std::optional<QVariant> chosen =
        co_await pickChoice(std::move(options), current ? QVariant::fromValue(*current) : QVariant(), std::move(setup));
    if (!chosen)
        co_return std::nullopt;
    co_return chosen->toLongLong();
}

} // namespace

// The board is held by reference and must outlive the editor. The service is shared, so a request
// in flight can keep it alive by itself.
TimetableCellEditor::TimetableCellEditor(TimetableBoard &board, AuthProvider &auth, std::shared_ptr<SchoolApiService> api,
                                         QObject *parent)
    : QObject(parent), m_board(board), m_auth(&auth), m_api(std::move(api))
{
}

TimetableCellEditor::~TimetableCellEditor() = default;

// Read afresh for each action instead of being stored. A missing provider or token gives an empty
// string, which upsert(), clear() and the add-subject handler treat as a reason to send nothing.
QString TimetableCellEditor::token() const
{
    return m_auth ? m_auth->accessToken().value_or(QString()) : QString();
}

ModalHandle TimetableCellEditor::open(const QString &day, const Json &period)
{
    Navigator *navigator = Navigator::instance();
    // One cell sheet at a time: while m_sheet is open, a second call returns an invalid handle and
    // leaves the first sheet as it is.
    if (!m_board.selectedClassId || !navigator || m_sheet.isOpen())
        return {};
    const Json *found = timetable::entryFor(m_board.entries, m_board.selectedClassId, day, period);
    // found points into the board's entries, and that vector may change while the sheet is open.
    // The handlers therefore keep a copy of the entry, not the pointer.
    const std::optional<Json> entry = found ? std::optional<Json>(*found) : std::nullopt;
    // Shared by all handlers of this sheet, so a pick made in one is seen by the later save. It is
    // separate from the board: closing the sheet without saving drops the choice.
    auto state = std::make_shared<State>(timetable::initialCellChoice(found, period));
    const Json *name = json::find(period, "name");
    auto *sheet = new CellSheet(day + QStringLiteral(" - ") + (json::isNone(name) ? QStringLiteral("Period") : json::text(name)),
                                entry.has_value());
    m_sheet = timetable::openToolSheet(navigator, sheet, QStringLiteral("cellScrim"), sheet->subject);
    const ModalHandle handle = m_sheet;
    const QPointer<TimetableCellEditor> self(this);
    const QPointer<CellSheet> sheetAlive(sheet);
    // Writes the current choice into the two fields. A custom name takes precedence over the
    // subject. The labels are looked up by id in the board each time, so a subject has to be in
    // the board's list before this runs.
    const auto show = [self, sheetAlive, state] {
        if (!self || !sheetAlive)
            return;
        sheetAlive->subject->setValue(!state->customLabel.isEmpty() ? state->customLabel
                                                                    : timetable::labelById(self->m_board.subjects, state->subjectId,
                                                                                           QStringLiteral("Subject")));
        sheetAlive->teacher->setValue(timetable::labelById(self->m_board.teachers, state->teacherId, QStringLiteral("Teacher")));
    };
    show();
    sheet->subject->setOnTap([self, sheetAlive, state, show] {
        if (!self || !sheetAlive || sheetAlive->routine->isRunning())
            return;
        // The coroutine gets what it needs as parameters, which are copied into its frame.
        // Captures would belong to the temporary lambda, and be gone when the coroutine resumes
        // after the picker.
        launch([](std::vector<ChoiceOption> options, std::shared_ptr<State> choice, QPointer<CellSheet> open,
                  std::function<void()> redraw) -> QCoro::Task<> {
            const auto picked = co_await pickRecord(std::move(options), choice->subjectId, QStringLiteral("Select Subject"),
                                                    QStringLiteral("cellSubject"));
            if (!picked || !open)
                co_return;
            // A cell holds a subject or a custom name, not both, so picking a subject clears the
            // name. Picking a custom period does the reverse.
            choice->subjectId = picked;
            choice->customLabel.clear();
            redraw();
        }(optionsOf(self->m_board.subjects, [](const Json &r) { return json::text(json::find(r, "name")); }), state, sheetAlive, show),
               QStringLiteral("cell subject"));
    });
    sheet->teacher->setOnTap([self, sheetAlive, state, show] {
        // A change during a running save could alter the State that the requests are still
        // reading, so taps are ignored until it ends.
        if (!self || !sheetAlive || sheetAlive->routine->isRunning())
            return;
        launch([](std::vector<ChoiceOption> options, std::shared_ptr<State> choice, QPointer<CellSheet> open,
                  std::function<void()> redraw) -> QCoro::Task<> {
            const auto picked = co_await pickRecord(std::move(options), choice->teacherId, QStringLiteral("Select Teacher"),
                                                    QStringLiteral("cellTeacher"));
            if (!picked || !open)
                co_return;
            // The teacher is independent of the subject and the custom name, so neither is reset
            // here.
            choice->teacherId = picked;
            redraw();
        }(optionsOf(self->m_board.teachers, &timetable::teacherLabel), state, sheetAlive, show),
               QStringLiteral("cell teacher"));
    });
    connect(sheet->addPeriod, &QPushButton::clicked, sheet, [sheetAlive, state, show] {
        launch([](std::shared_ptr<State> choice, QPointer<CellSheet> open, std::function<void()> redraw) -> QCoro::Task<> {
            const std::optional<QString> name = co_await askCustomPeriod();
            // Cancelling, a name of blanks only, or a sheet closed meanwhile leaves the choice as
            // it was.
            if (!name || name->trimmed().isEmpty() || !open)
                co_return;
            choice->customLabel = name->trimmed();
            choice->subjectId.reset();
            redraw();
        }(state, sheetAlive, show),
               QStringLiteral("custom period"));
    });
    connect(sheet->addSubject, &QPushButton::clicked, sheet, [self, sheetAlive, state, show] {
        // An editor that is gone also yields an empty token, so this one test covers both cases
        // before the dialog is shown.
        const QString token = self ? self->token() : QString();
        if (token.isEmpty())
            return;
        launch([](QPointer<TimetableCellEditor> editor, std::shared_ptr<SchoolApiService> api, QString access,
                  std::shared_ptr<State> choice, QPointer<CellSheet> open, std::function<void()> redraw) -> QCoro::Task<> {
            // The dialog posts the name itself and stays open, with what was typed, on a refusal.
            const std::optional<Json> made =
                co_await askNewSubject(api, access, NewSubjectRequest{.failure = SaveRoutine::Failure::footer});
            if (!made)
                co_return;
            const Json created = *made;
            if (!editor || !open)
                co_return;
            // The new subject goes into the board's list first, because redraw() finds its label
            // there by id. It also makes the subject available in the picker without a reload.
            editor->m_board.subjects.push_back(created);
            choice->subjectId = timetable::recordId(created);
            choice->customLabel.clear();
            redraw();
        }(self, self->m_api, token, state, sheetAlive, show),
               QStringLiteral("add subject"));
    });
    // The sheet is the connection's context, so the connection ends with it. The two flags are
    // fullWeek and duplicate: Save passes false and false and writes only this cell.
    connect(sheet->save, &QPushButton::clicked, sheet, [self, handle, day, period, entry, state] {
        if (self)
            launch(self->save(handle, day, period, entry, state, false, false), QStringLiteral("save cell"));
    });
    // With duplicate set and fullWeek not, the choice is written to the target that copyTargets()
    // gives for the next day.
    connect(sheet->nextDay, &QPushButton::clicked, sheet, [self, handle, day, period, entry, state] {
        if (self)
            launch(self->save(handle, day, period, entry, state, false, true), QStringLiteral("copy cell"));
    });
    // With both flags set, copyTargets() is asked for the whole week's targets.
    connect(sheet->fullWeek, &QPushButton::clicked, sheet, [self, handle, day, period, entry, state] {
        if (self)
            launch(self->save(handle, day, period, entry, state, true, true), QStringLiteral("copy cell"));
    });
    if (sheet->clear) {
        connect(sheet->clear, &QPushButton::clicked, sheet, [self, handle, entry] {
            if (self && entry)
                launch(self->clear(handle, *entry), QStringLiteral("clear cell"));
        });
    }
    return handle;
}

// Writes one day's cell and returns the record to merge into the board, or nullopt without a token
// or a shown class. It leaves the board unchanged; save() merges once all days are written. A
// failed request throws through to the caller.
QCoro::Task<std::optional<Json>> TimetableCellEditor::upsert(QString token, const State &state, QString day, std::optional<Json> entry,
                                                             Json period)
{
    if (token.isEmpty() || !m_board.selectedClassId)
        co_return std::nullopt;
    const qint64 classId = *m_board.selectedClassId;
    const Json body = timetable::cellBody(classId, timetable::classLabelById(m_board.classes, classId), state,
                                          timetable::recordById(m_board.subjects, state.subjectId),
                                          timetable::recordById(m_board.teachers, state.teacherId), day, period);
    // The local copy keeps the service alive during the request. After the await only locals are
    // used, so the editor may be destroyed meanwhile.
    std::shared_ptr<SchoolApiService> service = m_api;
    Json reply;
    // An existing entry is updated under its id, which api::seg() prepares as a path segment;
    // otherwise a new one is created.
    if (entry)
        reply = co_await service->updateFeatureItem(token, timetable::entriesPath() + QLatin1Char('/') + api::seg(json::text(json::find(*entry, "id"))), body);
    else
        reply = co_await service->createFeatureItem(token, timetable::entriesPath(), body);
    // Layers the old entry, the sent body and the reply, later values replacing earlier ones. An
    // entry with id 7 keeps that id when neither body nor reply carries one, and for a new cell
    // the id can come from the reply. A part that is not an object, such as an empty reply, is
    // skipped.
    Json record = entry ? *entry : Json::object();
    for (const Json *part : std::initializer_list<const Json *>{&body, &reply}) {
        if (part->is_object()) {
            for (auto it = part->begin(); it != part->end(); ++it)
                record[it.key()] = it.value();
        }
    }
    co_return record;
}

QCoro::Task<> TimetableCellEditor::save(ModalHandle handle, QString day, Json period, std::optional<Json> entry,
                                        std::shared_ptr<State> state, bool fullWeek, bool duplicate)
{
    auto *sheet = qobject_cast<QWidget *>(handle.content());
    // CellSheet has no Q_OBJECT macro, so qobject_cast cannot target it and the second step needs
    // dynamic_cast.
    auto *cells = dynamic_cast<CellSheet *>(sheet);
    if (!cells || cells->routine->isRunning())
        co_return;
    const QString token = this->token();
    // The days written: the cell's own, or the copies' targets.
    QStringList targets{day};
    if (duplicate) {
        // Only copies are refused for an empty choice, before any target is worked out; one of
        // subject, teacher or custom name is enough.
        if (!state->subjectId && !state->teacherId && state->customLabel.trimmed().isEmpty()) {
            AppFeedback::showMessage(QStringLiteral("Select subject, period name, or teacher first"), MessageKind::refusal);
            co_return;
        }
        targets = timetable::copyTargets(m_board.days(), day, fullWeek);
        if (targets.isEmpty()) {
            AppFeedback::showMessage(QStringLiteral("No next day available"), MessageKind::refusal);
            co_return;
        }
    }
    auto alive = guard(this);
    // Shared between this coroutine and the worker, which fills it as each day succeeds. The board
    // is changed from it only after the whole run.
    auto written = std::make_shared<std::vector<Json>>();
    const QPointer<TimetableCellEditor> self(this);
    // The routine takes a callable that returns a task. The inner lambda captures nothing and
    // receives everything as parameters, so the running coroutine does not depend on the closure's
    // lifetime.
    const auto work = [self, token, state, targets, day, entry, period, written]() -> QCoro::Task<> {
        return [](QPointer<TimetableCellEditor> editor, QString access, std::shared_ptr<State> choice,
                  QStringList days, QString own, std::optional<Json> ownEntry, Json column,
                  std::shared_ptr<std::vector<Json>> out) -> QCoro::Task<> {
            for (const QString &target : days) {
                // Checked for each day, because the editor may have gone during the previous
                // request; the remaining days are then not written.
                if (!editor)
                    co_return;
                // The opened day uses the entry copied by open(), while any other day is looked up
                // now. For a copy from Monday to Tuesday, an entry found in Tuesday's same period
                // is updated, and an empty cell there gets a new one.
                std::optional<Json> existing = target == own ? ownEntry : std::nullopt;
                if (target != own) {
                    if (const Json *found = timetable::entryFor(editor->m_board.entries, editor->m_board.selectedClassId, target, column))
                        existing = *found;
                }
                if (auto record = co_await editor->upsert(access, *choice, target, existing, column))
                    out->push_back(std::move(*record));
            }
        }(self, token, state, targets, day, entry, period, written);
    };
    const bool saved = co_await cells->routine->run(work);
    // Past this point the editor lives, the run succeeded, the sheet is open and there is
    // something to merge. written is empty when upsert() had no token or class; the sheet then
    // stays open.
    if (!alive || !saved || !handle.isOpen() || written->empty())
        co_return;
    // The opened entry is passed along only for a plain Save of an existing cell. New cells and
    // copies pass null, as their records do not stand for that entry.
    for (const Json &record : *written)
        timetable::mergeEntry(m_board.entries, record, duplicate || !entry ? nullptr : &*entry);
    // The merged board is announced first so the change can be drawn at once; the reload request
    // follows after the sheet closes.
    emit boardChanged();
    handle.close();
    emit reloadRequested();
    if (duplicate)
        AppFeedback::showMessage(fullWeek ? QStringLiteral("Duplicated to full week") : QStringLiteral("Duplicated to next day"), MessageKind::success);
}

QCoro::Task<> TimetableCellEditor::clear(ModalHandle handle, Json entry)
{
    const QString token = this->token();
    const QString id = json::text(json::find(entry, "id"));
    // An empty id would leave the path without an item, so nothing is sent.
    if (token.isEmpty() || id.isEmpty())
        co_return;
    auto alive = guard(this);
    std::shared_ptr<SchoolApiService> service = m_api;
    try {
        co_await service->deleteFeatureItem(token, timetable::entriesPath() + QLatin1Char('/') + api::seg(id));
    } catch (...) {
        // This request does not go through the SaveRoutine, so its failure is caught and shown
        // here. The entry stays on the board and the sheet is not closed.
        AppFeedback::showMessage(failureMessage(std::current_exception()), MessageKind::failure);
        co_return;
    }
    if (!alive || !handle.isOpen())
        co_return;
    // The captured entry is a copy, so it is matched by its id as text, not by address or
    // position.
    std::erase_if(m_board.entries, [&](const Json &e) { return json::text(json::find(e, "id")) == id; });
    emit boardChanged();
    handle.close();
    emit reloadRequested();
}

} // namespace qb
