/*
 * Runs the managers' changes to rows, columns and whole period tables, from the press of a tool to
 * the updated board. A tool opens a sheet or asks for confirmation, checks the input, then hands
 * its requests to a SaveRoutine as a work function. Results come back through shared pointers,
 * because the routine itself reports only success or failure. The board is changed after that
 * success, and boardChanged is then emitted, followed by reloadRequested where server data
 * changed. Since the sheet, the tools or the shown class may change during a wait, the code tests
 * them again after it.
 */
#include "screens/timetable/timetable_period_tools.h"

#include "context/auth_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/class_records.h"
#include "core/dialogs.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "platform/platform.h"
#include "screens/timetable/timetable_board.h"
#include "screens/timetable/timetable_generator_sheet.h"
#include "screens/timetable/timetable_parts.h"
#include "screens/timetable/timetable_period_sheet.h"
#include "screens/timetable/timetable_rules.h"
#include "services/school_api_paths.h"
#include "services/school_api_service.h"
#include "widgets/app_feedback.h"
#include "widgets/choice_sheet.h"
#include "widgets/field_checks.h"
#include "widgets/form_fields.h"
#include "widgets/save_routine.h"
#include "widgets/sheet_parts.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb {

namespace {

// Deletes each of paths in turn; a failure ends the deletion there.
QCoro::Task<> deleteInTurn(std::shared_ptr<SchoolApiService> api, QString token, QStringList paths)
{
    // Each request is awaited before the next starts, so the order of paths is the order of
    // deletion. An exception leaves the loop with the earlier paths already deleted and the later
    // ones untouched. The parameters are taken by value so that they live in the coroutine's frame
    // across the waits.
    for (const QString &path : paths)
        co_await api->deleteFeatureItem(token, path);
}

using DayLists = std::pair<QStringList, QStringList>; // custom, hidden

// The row tool's store: the class's lists read afresh, the day joining the custom days (unless
// one of them is that day) and leaving the hidden ones; custom stored first, then hidden.
QCoro::Task<> storeAddedDay(qint64 classId, QString day, std::shared_ptr<DayLists> out)
{
    Preferences &prefs = platform::preferences();
    QStringList custom = prefs.stringList(timetable::customDaysKey(classId)).value_or(QStringList{});
    const QStringList hidden =
        timetable::withoutDay(prefs.stringList(timetable::hiddenDaysKey(classId)).value_or(QStringList{}), day);
    // A hidden day that is added again leaves the hidden list above and also joins the custom list
    // here, unless it is already in it.
    if (!timetable::containsDay(custom, day))
        custom << day;
    prefs.setValue(timetable::customDaysKey(classId), custom);
    prefs.setValue(timetable::hiddenDaysKey(classId), hidden);
    *out = {custom, hidden};
    // There is no co_await in this body, so this statement is what makes the function a coroutine.
    // It has to return a Task because addDay runs it as the work of a SaveRoutine.
    co_return;
}

// The row tool's sheet: the grip, "Add Row", the day name field and the button.
class AddRowSheet : public QFrame
{
public:
    // The field and button are public members because addDay reads and connects them directly; the
    // sheet has no signals or logic of its own.
    explicit AddRowSheet(QWidget *parent = nullptr) : QFrame(parent)
    {
        setObjectName(QStringLiteral("addRowSheet"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(20, 10, 20, 20);
        column->setSpacing(14);
        addSheetHead(this, QStringLiteral("Add Row"), QStringLiteral("addRow"));
        field = makeInputField(this, QStringLiteral("addRowDayField"), QStringLiteral("Day Name"), QStringLiteral("calendar"));
        column->addWidget(field);
        button = new BusyButton(QStringLiteral("Add Row"), this);
        button->setObjectName(QStringLiteral("addRowButton"));
        button->setIcon(icons::pixmapByName(QStringLiteral("plus"), Palette::onFill.pick(), 18));
        button->setBusyLabel(QStringLiteral("Adding..."));
        column->addWidget(button);
        setFocusProxy(field);
    }

    QLineEdit *field;
    BusyButton *button;
};

// The reply's keys laid over the record sent.
Json overlaid(Json record, const Json &reply)
{
    // A reply that is no object, such as null, leaves the record as it was sent. Otherwise the
    // reply wins key by key: {name: A, sort_order: 2} under {id: 7, name: B} gives {id: 7, name:
    // B, sort_order: 2}.
    if (reply.is_object()) {
        for (auto it = reply.begin(); it != reply.end(); ++it)
            record[it.key()] = it.value();
    }
    return record;
}

// Creates or updates a period; the reply's record goes to out.
QCoro::Task<> sendPeriod(std::shared_ptr<SchoolApiService> api, QString token, QString path, Json body, bool creating,
                         std::shared_ptr<Json> out)
{
    // out is assigned only when the request has returned; if it throws, the caller's empty Json
    // stays as it was and the exception travels on to whoever awaits this task.
    if (creating)
        *out = co_await api->createFeatureItem(token, path, body);
    else
        *out = co_await api->updateFeatureItem(token, path, body);
}

// The generator's requests, one after another: the class's stored period of each sort order
// updated in place (the first of a sort order), a new one created otherwise, then the stored
// periods beyond the count deleted; then the class's hidden days cleared. The stored records
// go to out, in period order.
QCoro::Task<> generatePeriods(std::shared_ptr<SchoolApiService> api, QString token, qint64 classId, QString classLabel,
                              std::vector<std::pair<int, int>> spans, QStringList names, std::vector<Json> stored,
                              std::shared_ptr<std::vector<Json>> out)
{
    for (size_t i = 0; i < spans.size(); ++i) {
        // Sort orders count from 1 while spans and names count from 0, so spans[0] belongs to sort
        // order 1.
        const qint64 order = qint64(i) + 1;
        // A list of names shorter than the spans, or an empty name in it, falls back to the
        // number: the third span becomes "Period 3".
        const QString name = i < size_t(names.size()) && !names.at(qsizetype(i)).isEmpty()
                                 ? names.at(qsizetype(i))
                                 : QStringLiteral("Period ") + QString::number(order);
        Json body = Json::object();
        body["name"] = ss(name);
        body["start_time"] = ss(timetable::minutesToTime(spans[i].first));
        body["end_time"] = ss(timetable::minutesToTime(spans[i].second));
        body["sort_order"] = order;
        body["class_id"] = classId;
        body["class_name"] = ss(classLabel);
        const auto existing = std::find_if(stored.begin(), stored.end(),
                                           [order](const Json &p) { return timetable::sortOrderOf(p) == order; });
        if (existing != stored.end()) {
            // The new values are laid over the whole stored record, so its id and any keys not set
            // above go back to the server unchanged.
            const Json sent = overlaid(*existing, body);
            const Json reply = co_await api->updateFeatureItem(token, timetable::periodsPath() + QLatin1Char('/') + api::seg(json::idText(*existing)), sent);
            out->push_back(overlaid(sent, reply));
        } else {
            const Json reply = co_await api->createFeatureItem(token, timetable::periodsPath(), body);
            out->push_back(overlaid(body, reply));
        }
    }
    // Surplus periods go last, after every update and creation has succeeded. With eight stored
    // periods and six spans, orders 1 to 6 are updated and 7 and 8 are deleted here. A failure
    // earlier on therefore deletes nothing, and it also leaves the hidden days as they are. A
    // period without an id is passed over, as no path can be built for it.
    for (const Json &period : stored) {
        const QString id = json::idText(period);
        if (timetable::sortOrderOf(period) > qint64(spans.size()) && !id.isEmpty())
            co_await api->deleteFeatureItem(token, timetable::periodsPath() + QLatin1Char('/') + api::seg(id));
    }
    // Every day hidden for the class shows again.
    platform::preferences().setValue(timetable::hiddenDaysKey(classId), QStringList{});
}

} // namespace

// The board is held by reference and must outlive this object, while the auth provider is held by
// a QPointer and may go first. Rows and columns have separate deletion routines, so the running
// test of one doesn't stop the other.
TimetablePeriodTools::TimetablePeriodTools(TimetableBoard &board, AuthProvider &auth, std::shared_ptr<SchoolApiService> api,
                                           std::function<QCoro::Task<bool>()> ensureClass, QObject *parent)
    : QObject(parent), m_board(board), m_auth(&auth), m_api(std::move(api)), m_ensureClass(std::move(ensureClass)),
      m_deletingRow(new SaveRoutine(this)), m_deletingColumn(new SaveRoutine(this))
{
}

// An empty result means that there is no provider or no access token; the methods that send
// requests stop on it before they send anything.
QString TimetablePeriodTools::token() const
{
    return m_auth ? m_auth->accessToken().value_or(QString()) : QString();
}

// Shared opening checks of addDay and addColumn. The result is nullptr when the user is no
// manager, the sheet is already open, no class is shown in the end, or this object was destroyed
// during the question. The callers still need a guard of their own, since nullptr doesn't tell
// them which it was.
QCoro::Task<Navigator *> TimetablePeriodTools::toolReady(ModalHandle open)
{
    if (!m_managing || open.isOpen())
        co_return nullptr;
    // The guard is taken before the wait, because no member may be touched afterwards if the tools
    // were destroyed meanwhile.
    auto alive = guard(this);
    const bool shown = co_await m_ensureClass();
    if (!alive || !shown)
        co_return nullptr;
    co_return Navigator::instance();
}

// Being static, this touches no member while the dialog is open; the callers check for themselves
// afterwards whether the tools still exist.
QCoro::Task<bool> TimetablePeriodTools::confirmDelete(const QString &message, const QString &title)
{
    co_return co_await Dialogs::confirm(title, message, QStringLiteral("Delete"), QStringLiteral("Cancel"), true);
}

QCoro::Task<> TimetablePeriodTools::addDay()
{
    auto alive = guard(this);
    Navigator *navigator = co_await toolReady(m_rowSheet);
    if (!alive || !navigator)
        co_return;
    auto *sheet = new AddRowSheet;
    // The routine is a child of the sheet and is destroyed with it, which is why the save below
    // watches it through a QPointer.
    auto *saving = new SaveRoutine(sheet);
    saving->lock({sheet->field});
    saving->setButton(sheet->button);
    m_rowSheet = timetable::openToolSheet(navigator, sheet, QStringLiteral("addRowScrim"), sheet->field);
    // The press works on its own copy of the handle, so it closes this opening of the sheet and
    // not one that m_rowSheet may refer to later.
    const ModalHandle handle = m_rowSheet;

    // The button and the Return key share this handler, and the running test keeps a second press
    // from starting another save. An empty name or a missing class ends it silently, whereas a day
    // already among the rows gets a message.
    const auto press = [self = QPointer<TimetablePeriodTools>(this), sheet, saving, handle] {
        if (!self)
            return;
        const QString name = sheet->field->text().trimmed();
        if (!self->m_board.selectedClassId || name.isEmpty() || saving->isRunning())
            return;
        if (timetable::containsDay(self->m_board.days(), name)) {
            AppFeedback::showMessage(QStringLiteral("This row already exists"), MessageKind::refusal);
            return;
        }
        // The class is fixed at the moment of the press, so a later change of selection can't
        // redirect the day to another class.
        const qint64 classId = *self->m_board.selectedClassId;
        // The values are passed as arguments and not captured: a coroutine's arguments are copied
        // into its frame, while captures would be lost with the temporary lambda at the first
        // suspension.
        launch([](QPointer<TimetablePeriodTools> tools, SaveRoutine *routine, ModalHandle sheetHandle, qint64 id,
                  QString day) -> QCoro::Task<> {
            auto lists = std::make_shared<DayLists>();
            const auto work = [id, day, lists] { return storeAddedDay(id, day, lists); };
            QPointer<SaveRoutine> routineAlive(routine);
            const bool stored = co_await routine->run(work);
            // If the sheet was closed during the save, the day may already be stored on the
            // device, but the board is left alone.
            if (!stored || !tools || !routineAlive || !sheetHandle.isOpen())
                co_return;
            // The lists belong to the class of the press. If another class is shown by now they
            // are not put on the board, but the sheet still closes.
            if (tools->m_board.selectedClassId == id) {
                std::tie(tools->m_board.customDays, tools->m_board.hiddenDays) = *lists;
                emit tools->boardChanged();
            }
            sheetHandle.close();
        }(self, saving, handle, classId, name),
               QStringLiteral("add timetable row"));
    };
    // With the sheet as context object both connections end with it, so the raw sheet and saving
    // pointers in the handler stay valid whenever it runs.
    connect(sheet->button, &QPushButton::clicked, sheet, press);
    connect(sheet->field, &QLineEdit::returnPressed, sheet, press);
}

QCoro::Task<> TimetablePeriodTools::deleteDay(QString day)
{
    if (!m_managing || !m_board.selectedClassId || m_deletingRow->isRunning())
        co_return;
    auto alive = guard(this);
    const QString message = QStringLiteral("Delete ") + day
                            + QStringLiteral(" row and remove all timetable entries saved under this day?");
    const bool confirmed = co_await confirmDelete(message, QStringLiteral("Delete Row"));
    // The state may have changed while the dialog was open, so the running test, the token and the
    // selected class are all checked again or read only now.
    if (!alive || m_deletingRow->isRunning())
        co_return;
    const QString token = this->token();
    if (!confirmed || token.isEmpty() || !m_board.selectedClassId)
        co_return;
    const qint64 classId = *m_board.selectedClassId;
    QStringList paths;
    // Only entries of this class whose weekday text equals day exactly are collected. An entry
    // without an id gives no path and so sends no request.
    for (const Json &entry : m_board.entries) {
        if (json::nullableInt(json::find(entry, "class_id")) == classId && json::text(json::find(entry, "weekday")) == day) {
            const QString id = json::text(json::find(entry, "id"));
            if (!id.isEmpty())
                paths << timetable::entriesPath() + QLatin1Char('/') + api::seg(id);
        }
    }
    // One at a time, in list order.
    const auto work = [api = m_api, token, paths] { return deleteInTurn(api, token, paths); };
    // On failure the row stays, in the preferences and on the board, even if some of its entries
    // were already deleted on the server.
    if (!co_await m_deletingRow->run(work))
        co_return;
    QStringList custom, hidden;
    try {
        Preferences &prefs = platform::preferences();
        custom = timetable::withoutDay(prefs.stringList(timetable::customDaysKey(classId)).value_or(QStringList{}), day);
        hidden = prefs.stringList(timetable::hiddenDaysKey(classId)).value_or(QStringList{});
        // A custom day disappears by leaving the custom list. A standard day isn't taken from that
        // list, so it has to be recorded as hidden instead, and only once.
        if (timetable::isStandardDay(day) && !timetable::containsDay(hidden, day))
            hidden << day;
        prefs.setValue(timetable::customDaysKey(classId), custom);
        prefs.setValue(timetable::hiddenDaysKey(classId), hidden);
    } catch (...) {
        // The board is still untouched at this point, so a failure to store the lists leaves the
        // row on screen even though its entries are gone from the server.
        timetable::showFailure(std::current_exception());
        co_return;
    }
    // The day lists on the board belong to the shown class and are replaced only if that is still
    // this one. The entries below carry their own class id, so they can be removed whichever class
    // is shown.
    if (m_board.selectedClassId == classId) {
        m_board.customDays = custom;
        m_board.hiddenDays = hidden;
    }
    std::erase_if(m_board.entries, [&](const Json &entry) {
        return json::nullableInt(json::find(entry, "class_id")) == classId && json::text(json::find(entry, "weekday")) == day;
    });
    emit boardChanged();
    emit reloadRequested();
}

QCoro::Task<> TimetablePeriodTools::addColumn()
{
    auto alive = guard(this);
    Navigator *navigator = co_await toolReady(m_periodSheet);
    if (!alive || !navigator)
        co_return;
    // The proposal is worked out from the periods visible for the selected class, not from those
    // of every class on the board.
    const timetable::ColumnProposal proposal = timetable::proposeColumn(timetable::visiblePeriods(m_board.periods, m_board.selectedClassId));
    auto *sheet = new TimetablePeriodSheet(TimetablePeriodSheet::Mode::add, proposal.name, proposal.start, proposal.end);
    // The form has no field for the sort order, so it travels as a dynamic property under this
    // name; savePeriod reads it back when it creates the period.
    sheet->setProperty("sortOrder", proposal.sortOrder);
    auto *saving = new SaveRoutine(sheet);
    saving->lock({sheet->nameField(), sheet->startField(), sheet->endField()});
    saving->setButton(sheet->saveButton());
    // The add and edit sheets share m_periodSheet, so while one of them is open the other can't be
    // opened.
    m_periodSheet = timetable::openToolSheet(navigator, sheet, QStringLiteral("periodScrim"), sheet->nameField());
    const ModalHandle handle = m_periodSheet;
    // Passing nullopt as the period is what makes savePeriod create a new one.
    connect(sheet->saveButton(), &QPushButton::clicked, sheet,
            [self = QPointer<TimetablePeriodTools>(this), sheet, saving, handle] {
                if (self)
                    self->savePeriod(sheet, saving, handle, std::nullopt);
            });
}

// Unlike addColumn this doesn't ask for a class, since the period to edit is already given, so it
// can run without waiting.
void TimetablePeriodTools::editPeriod(Json period)
{
    Navigator *navigator = Navigator::instance();
    if (!m_managing || !navigator || m_periodSheet.isOpen())
        return;
    // A missing or null name opens as an empty field, which the user has to fill before savePeriod
    // accepts the press.
    const Json *name = json::find(period, "name");
    auto *sheet = new TimetablePeriodSheet(TimetablePeriodSheet::Mode::edit, json::isNone(name) ? QString() : json::text(name),
                                           timetable::timeKey(json::find(period, "start_time")),
                                           timetable::timeKey(json::find(period, "end_time")));
    auto *saving = new SaveRoutine(sheet);
    saving->lock({sheet->nameField(), sheet->startField(), sheet->endField(), sheet->deleteButton()});
    saving->setButton(sheet->saveButton());
    m_periodSheet = timetable::openToolSheet(navigator, sheet, QStringLiteral("periodScrim"), sheet->nameField());
    const ModalHandle handle = m_periodSheet;
    const QPointer<TimetablePeriodTools> self(this);
    // The handlers keep a copy of the period as it was when the sheet opened; its id later finds
    // the record on the board again.
    connect(sheet->saveButton(), &QPushButton::clicked, sheet, [self, sheet, saving, handle, period] {
        if (self)
            self->savePeriod(sheet, saving, handle, period);
    });
    connect(sheet->deleteButton(), &QPushButton::clicked, sheet, [self, handle, period] {
        if (self)
            launch(self->deleteColumn(handle, period), QStringLiteral("timetable column deletion"));
    });
}

// One path for both sheets: without a period it builds a new record for the selected class, with
// one it changes a copy of that record. A running save, a missing token or an empty name ends the
// press silently, while refused times show a message and mark the start field.
void TimetablePeriodTools::savePeriod(TimetablePeriodSheet *sheet, SaveRoutine *saving, ModalHandle handle,
                                          std::optional<Json> period)
{
    const QString token = this->token();
    const QString name = sheet->nameField()->text().trimmed();
    if (saving->isRunning() || token.isEmpty() || name.isEmpty())
        return;
    Json body;
    QString path = timetable::periodsPath();
    if (!period) {
        if (!m_board.selectedClassId)
            return;
        // The class row is needed for the class_name sent along with the id; if the selected class
        // is no longer in the list, nothing is sent.
        const Json *klass = nullptr;
        for (const Json &row : m_board.classes) {
            if (classRecord::id(row) == m_board.selectedClassId) {
                klass = &row;
                break;
            }
        }
        if (!klass)
            return;
        const auto times = timetable::validTimes(sheet->startField()->text().trimmed(), sheet->endField()->text().trimmed());
        if (!times) {
            AppFeedback::showMessage(QStringLiteral("Enter valid start/end time"), MessageKind::refusal);
            showRefusedField(sheet->startField());
            return;
        }
        body = Json::object();
        body["name"] = ss(name);
        // The times are written from the parsed numbers and not from the typed text, so what is
        // sent has the form minutesToTime gives it.
        body["start_time"] = ss(timetable::minutesToTime(times->first));
        body["end_time"] = ss(timetable::minutesToTime(times->second));
        body["sort_order"] = sheet->property("sortOrder").toInt();
        body["class_id"] = *m_board.selectedClassId;
        body["class_name"] = ss(classRecord::label(*klass));
    } else {
        const QString id = json::idText(*period);
        if (id.isEmpty())
            return;
        // The edit checks its times as the Column tool does, so a column stays reachable.
        const auto times = timetable::validTimes(sheet->startField()->text().trimmed(), sheet->endField()->text().trimmed());
        if (!times) {
            AppFeedback::showMessage(QStringLiteral("Enter valid start/end time"), MessageKind::refusal);
            showRefusedField(sheet->startField());
            return;
        }
        // The body starts as the whole record, so keys the form doesn't show, the id among them,
        // are sent back unchanged.
        body = *period;
        body["name"] = ss(name);
        body["start_time"] = ss(timetable::minutesToTime(times->first));
        body["end_time"] = ss(timetable::minutesToTime(times->second));
        path = timetable::periodsPath() + QLatin1Char('/') + api::seg(id);
    }
    launch([](QPointer<TimetablePeriodTools> tools, std::shared_ptr<SchoolApiService> api, SaveRoutine *routine,
              ModalHandle sheetHandle, QString token, QString path, Json body, bool creating) -> QCoro::Task<> {
        auto reply = std::make_shared<Json>();
        const auto work = [api, token, path, body, creating, reply] { return sendPeriod(api, token, path, body, creating, reply); };
        QPointer<SaveRoutine> routineAlive(routine);
        const bool saved = co_await routine->run(work);
        // A sheet closed meanwhile leaves the lists alone and starts no reload.
        if (!saved || !tools || !routineAlive || !sheetHandle.isOpen())
            co_return;
        if (creating) {
            // The reply is laid over what was sent, so the id the server assigns comes with it and
            // the new column can be edited at once.
            tools->m_board.periods.push_back(overlaid(body, *reply));
        } else {
            const QString id = json::idText(body);
            for (Json &stored : tools->m_board.periods) {
                if (json::idText(stored) == id) {
                    // The base is the record now on the board, not the copy the sheet was opened
                    // with, so changes made to its other keys meanwhile survive unless the reply
                    // has them. The three edited fields are then set from the body: if "Lab" was
                    // sent and the reply still says "Art", the board shows "Lab".
                    Json updated = overlaid(stored, *reply);
                    for (const char *key : {"name", "start_time", "end_time"})
                        updated[key] = body[key];
                    stored = std::move(updated);
                }
            }
        }
        // A new period was appended at the end and an edited one may have new times, so the list
        // is sorted before the screen is told to draw it.
        timetable::sortPeriods(tools->m_board.periods);
        emit tools->boardChanged();
        sheetHandle.close();
        emit tools->reloadRequested();
    }(QPointer<TimetablePeriodTools>(this), m_api, saving, handle, token, path, std::move(body), !period),
           QStringLiteral("save timetable column"));
}

QCoro::Task<> TimetablePeriodTools::deleteColumn(ModalHandle sheet, Json period)
{
    if (!m_managing || !m_board.selectedClassId || m_deletingColumn->isRunning())
        co_return;
    auto alive = guard(this);
    const Json *name = json::find(period, "name");
    const QString label = json::isNone(name) ? QStringLiteral("this period") : json::text(name);
    const QString message = QStringLiteral("Delete ") + label + QStringLiteral(" column and remove entries saved under this period?");
    const bool confirmed = co_await confirmDelete(message, QStringLiteral("Delete Column"));
    // The dialog may have stayed open for a while, so a deletion started in the meantime ends this
    // one before anything is read or sent.
    if (!alive || m_deletingColumn->isRunning())
        co_return;
    const QString token = this->token();
    const QString id = json::idText(period);
    if (!confirmed || token.isEmpty() || !m_board.selectedClassId || id.isEmpty())
        co_return;
    const qint64 classId = *m_board.selectedClassId;
    const QString start = timetable::timeKey(json::find(period, "start_time"));
    const QString end = timetable::timeKey(json::find(period, "end_time"));
    // Entries are matched to the column by class, start and end, not by a period id. Both sides go
    // through timeKey, so they are compared in the same form. The captured locals live in the
    // coroutine's frame, which is why the test can be used again after the wait.
    const auto atTheseTimes = [&](const Json &entry) {
        return json::nullableInt(json::find(entry, "class_id")) == classId && timetable::timeKey(json::find(entry, "start_time")) == start
               && timetable::timeKey(json::find(entry, "end_time")) == end;
    };
    // The column's entries on every day, one at a time, then the column itself; the Edit
    // Period sheet stays open meanwhile.
    QStringList paths;
    for (const Json &entry : m_board.entries) {
        if (atTheseTimes(entry) && !json::idText(entry).isEmpty())
            paths << timetable::entriesPath() + QLatin1Char('/') + api::seg(json::idText(entry));
    }
    // The period's own path must come last: if deleting an entry fails, deleteInTurn stops before
    // it and the column remains for another try.
    paths << timetable::periodsPath() + QLatin1Char('/') + api::seg(id);
    m_deletingColumn->setModal(sheet);
    const auto work = [api = m_api, token, paths] { return deleteInTurn(api, token, paths); };
    if (!co_await m_deletingColumn->run(work))
        co_return;
    // If the sheet was closed meanwhile, the board stays as it is and no reload is requested,
    // although the deletion has gone through.
    if (!sheet.isOpen())
        co_return;
    sheet.close();
    std::erase_if(m_board.periods, [&](const Json &p) { return json::idText(p) == id; });
    std::erase_if(m_board.entries, atTheseTimes);
    emit boardChanged();
    emit reloadRequested();
}

void TimetablePeriodTools::openGenerator()
{
    Navigator *navigator = Navigator::instance();
    if (!m_managing || !navigator || m_generatorSheet.isOpen())
        return;
    auto *sheet = new TimetableGeneratorSheet;
    // The choice is shared between the class picker and the create button, both of which run after
    // this function has returned. It starts with the shown class, and changing it leaves the board
    // alone until the table has been created.
    auto chosen = std::make_shared<std::optional<qint64>>(m_board.selectedClassId);
    sheet->classField()->setValue(timetable::classLabelById(m_board.classes, *chosen));
    auto *saving = new SaveRoutine(sheet);
    saving->lockChildrenOf(sheet);
    saving->setButton(sheet->createButton());
    m_generatorSheet = timetable::openToolSheet(navigator, sheet, QStringLiteral("generatorScrim"), sheet->startField());
    const ModalHandle handle = m_generatorSheet;
    const QPointer<TimetablePeriodTools> self(this);
    sheet->classField()->setOnTap([self, sheet, chosen, saving] {
        if (!self || saving->isRunning())
            return;
        std::vector<ChoiceOption> options;
        for (const Json &row : self->m_board.classes) {
            // A class without an id can't be chosen, so it isn't offered.
            if (const auto id = classRecord::id(row))
                options.push_back({QVariant::fromValue(*id), classRecord::label(row)});
        }
        ChoiceSheetSetup setup;
        setup.searchHint = QStringLiteral("Select Class");
        setup.namePrefix = QStringLiteral("generatorClass");
        // An invalid QVariant stands for no current choice.
        const QVariant current = *chosen ? QVariant::fromValue(**chosen) : QVariant();
        launch([](QPointer<TimetablePeriodTools> tools, QPointer<TimetableGeneratorSheet> sheetAlive,
                  std::shared_ptr<std::optional<qint64>> choice, std::vector<ChoiceOption> offered, QVariant marked,
                  ChoiceSheetSetup how) -> QCoro::Task<> {
            const std::optional<QVariant> picked = co_await pickChoice(std::move(offered), std::move(marked), std::move(how));
            // A dismissed picker keeps the earlier choice. The sheet may also have gone while the
            // picker was open, so it is tested before its field is set.
            if (!picked || !tools || !sheetAlive)
                co_return;
            *choice = picked->toLongLong();
            sheetAlive->classField()->setValue(timetable::classLabelById(tools->m_board.classes, *choice));
        }(self, sheet, chosen, std::move(options), current, std::move(setup)),
               QStringLiteral("generator class"));
    });
    connect(sheet->createButton(), &QPushButton::clicked, sheet, [self, sheet, saving, handle, chosen] {
        if (self)
            self->createPeriodTable(sheet, saving, handle, chosen);
    });
}

void TimetablePeriodTools::createPeriodTable(TimetableGeneratorSheet *sheet, SaveRoutine *saving, ModalHandle handle,
                                                 std::shared_ptr<std::optional<qint64>> chosen)
{
    if (saving->isRunning())
        return;
    const QString start = sheet->startField()->text();
    const QString end = sheet->endField()->text();
    if (const auto problem = timetable::createTableProblem(chosen->has_value(), start, end, sheet->totalField()->text())) {
        AppFeedback::showMessage(*problem, MessageKind::refusal);
        // The field to mark is worked out from the order of these tests and the start of the
        // message. Rewording the text that begins with "Enter total" in createTableProblem would
        // move the mark to the start field.
        showRefusedField(!chosen->has_value() ? static_cast<QWidget *>(sheet->classField())
                         : problem->startsWith(QLatin1String("Enter total")) ? sheet->totalField()
                                                                              : sheet->startField());
        return;
    }
    // Without a token nothing is sent and nothing of the screen changes.
    const QString token = this->token();
    if (token.isEmpty())
        return;
    // Reading the choice here and the times further down without a test relies on
    // createTableProblem having refused a missing class and invalid times.
    const qint64 classId = **chosen;
    const auto times = timetable::validTimes(start, end);
    const int count = sheet->totalField()->text().trimmed().toInt();
    // This copy of the class's periods tells generatePeriods which sort orders to update and which
    // to delete; changes to the board during the run don't affect it.
    std::vector<Json> stored;
    for (const Json &period : m_board.periods) {
        if (json::nullableInt(json::find(period, "class_id")) == classId)
            stored.push_back(period);
    }
    launch([](QPointer<TimetablePeriodTools> tools, std::shared_ptr<SchoolApiService> api, SaveRoutine *routine,
              ModalHandle sheetHandle, QString token, qint64 id, QString label, std::vector<std::pair<int, int>> spans,
              QStringList names, std::vector<Json> classPeriods) -> QCoro::Task<> {
        auto made = std::make_shared<std::vector<Json>>();
        const auto work = [api, token, id, label, spans, names, classPeriods, made] {
            return generatePeriods(api, token, id, label, spans, names, classPeriods, made);
        };
        QPointer<SaveRoutine> routineAlive(routine);
        const bool saved = co_await routine->run(work);
        if (!saved || !tools || !routineAlive || !sheetHandle.isOpen())
            co_return;
        // The grid switches to the generated class, its hidden days cleared.
        std::vector<Json> periods;
        // All of the class's old periods give way to the generated ones, while other classes keep
        // theirs. If it had eight and six were made, the board ends up with those six.
        for (const Json &period : tools->m_board.periods) {
            if (json::nullableInt(json::find(period, "class_id")) != id)
                periods.push_back(period);
        }
        for (const Json &period : *made)
            periods.push_back(period);
        timetable::sortPeriods(periods);
        tools->m_board.periods = std::move(periods);
        // This has to come before selectedClassId is set, because it compares the class shown so
        // far. When the class changes, its own custom days are read from the device; otherwise
        // those on the board already fit.
        if (tools->m_board.selectedClassId != id)
            tools->m_board.customDays = timetable::readDayLists(id).first;
        tools->m_board.selectedClassId = id;
        // This matches the empty list that generatePeriods stored for the class, so the board and
        // the device agree.
        tools->m_board.hiddenDays.clear();
        emit tools->boardChanged();
        sheetHandle.close();
        emit tools->reloadRequested();
    }(QPointer<TimetablePeriodTools>(this), m_api, saving, handle, token, classId,
           timetable::classLabelById(m_board.classes, classId), timetable::periodSlots(times->first, times->second, count),
           sheet->names(), std::move(stored)),
           QStringLiteral("create period table"));
}

} // namespace qb
