/*
 * Shows hostels as cards built by grouping a flat list of rooms, and carries out the changes to
 * rooms and hostels. A load runs through load() and show() to showRooms(), which fills m_groups
 * and the card model in the same order, so a row number picks its group. Each sheet works in two
 * coroutines: one opens it and waits for it to close, the other is launched by its save button and
 * passes the outcome back through shared state. A save that succeeds while the sheet is open
 * closes it, reads the list again and broadcasts the change.
 */
#include "screens/hostel/hostel_rooms_screen.h"

#include "context/auth_provider.h"
#include "core/async.h"
#include "core/dialogs.h"
#include "core/navigator.h"
#include "screens/hostel/hostel_list_page.h"
#include "screens/hostel/hostel_room_screens.h"
#include "screens/hostel/hostel_sheets.h"
#include "screens/hostel/hostel_views.h"
#include "services/api_errors.h"
#include "services/school_api_paths.h"
#include "services/school_api_service.h"
#include "widgets/action_card_view.h"
#include "widgets/app_feedback.h"
#include "widgets/field_checks.h"
#include "widgets/floating_button.h"
#include "widgets/form_fields.h"
#include "widgets/list_top.h"
#include "widgets/loading_page.h"
#include "widgets/progress_ring.h"
#include "widgets/record_list_model.h"
#include "widgets/save_routine.h"
#include "widgets/server_state.h"
#include "widgets/top_bar.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

namespace {

// Serves for reading the list and for creating a room; updates and deletion add a slash and the
// encoded room id.
const QString kRoomsPath = QStringLiteral("/hostel/rooms");

} // namespace

namespace {

// The action of a room screen, run by the tab while it lives (else it gives nothing).
QCoro::Task<bool> deleteThrough(QPointer<HostelRoomsScreen> tab, Json room)
{
    // The tab may have gone while the room screen stayed open, so its pointer is tested at the
    // moment of the call, not when the callback was made.
    if (!tab)
        co_return false;
    co_return co_await tab->deleteRoom(std::move(room));
}

QCoro::Task<std::optional<Json>> editThrough(QPointer<HostelRoomsScreen> tab, Json room)
{
    if (!tab)
        co_return std::nullopt;
    co_return co_await tab->showEditRoomSheet(std::move(room));
}

// The record that comes back is the one the detail screen was left with, so the room list can take
// over edits made there.
QCoro::Task<std::optional<Json>> detailThrough(QPointer<HostelRoomsScreen> tab, Json room)
{
    if (!tab)
        co_return std::nullopt;
    co_return co_await tab->openRoomDetail(std::move(room));
}

} // namespace

HostelRoomsScreen::HostelRoomsScreen(AuthProvider &auth, QWidget *parent)
    : QWidget(parent), m_auth(&auth), m_api(auth.api())
{
    setObjectName(QStringLiteral("hostelRoomsScreen"));
    // The empty-list hint is chosen once, at construction, while the pencil on a card and the
    // press on it ask canManage() again each time.
    const hostel::HostelListLook look{QStringLiteral("Hostel Rooms"),   QStringLiteral("hostelRooms"),   QStringLiteral("hostelList"),
                              QStringLiteral("Add hostel"),     QStringLiteral("plus-circle"),   QStringLiteral("plus"),
                              QStringLiteral("No hostels yet"),
                              // Only a manager has the + to press.
                              isHostelManager(&auth) ? QStringLiteral("Tap + to add hostel name and room numbers.")
                                                     : QStringLiteral("Hostels and their rooms will appear here once they are set up.")};
    m_parts = hostel::buildHostelListPage(
        this, look, false,
        [this](const Json &group) {
            ActionCard card = hostelTile(json::text(json::find(group, "name")), json::text(json::find(group, "subtitle")),
                                         QStringLiteral("home"));
            // For a manager the pencil takes the place of the chevron; a click on the rest of the
            // card is still handled by cardClicked below.
            if (canManage()) {
                card.chevron = false;
                card.actionIcon = QStringLiteral("edit-2");
                card.actionTip = QStringLiteral("Edit hostel");
            }
            return card;
        },
        [this] { reload(); }, [this] { launch(showAddHostelSheet(), QStringLiteral("add hostel")); });
    // The row is a plain index into m_groups, which showRooms() keeps in step with the model. The
    // coroutine takes name and rooms by value, so a reload that replaces m_groups while the page
    // is open does not pull them away.
    connect(m_parts.list->cardDelegate(), &ActionCardDelegate::cardClicked, this, [this](int row) {
        if (row >= 0 && std::size_t(row) < m_groups.size())
            launch(openHostelRooms(m_groups[row].name, m_groups[row].rooms), QStringLiteral("hostel rooms"));
    });
    // The right to manage is asked again at the press, since the card may have been built before
    // the user's role changed.
    connect(m_parts.list->cardDelegate(), &ActionCardDelegate::actionRequested, this, [this](int row) {
        if (row >= 0 && std::size_t(row) < m_groups.size() && canManage())
            launch(showEditHostelSheet(m_groups[row].name, m_groups[row].rooms), QStringLiteral("edit hostel"));
    });
    // The page gets the reading and the showing as two steps; the second one's result tells it
    // whether there is at least one hostel.
    m_parts.page->setLoad<JsonList>([this]() { return load(); }, [this](JsonList &rooms) { return show(rooms); });
    connect(m_parts.page, &LoadingPage::loadFinished, this, &HostelRoomsScreen::loadFinished);

    // Comes after the load functions and the loadFinished connection are set, so a load begun from
    // here finds both in place.
    m_parts.start(this, auth, [this] { reload(); });
}

HostelRoomsScreen::~HostelRoomsScreen() = default;

bool HostelRoomsScreen::canManage() const
{
    return isHostelManager(m_auth);
}

QCoro::Task<JsonList> HostelRoomsScreen::load()
{
    return hostel::readHostelList(m_api, m_auth, kRoomsPath);
}

// Moves the rooms out of the caller's list, which must not be read afterwards. False means that no
// group came of them.
bool HostelRoomsScreen::show(RoomList &rooms)
{
    showRooms(std::move(rooms));
    return !m_groups.empty();
}

// Makes one card record per group, holding just the name and subtitle the card builder reads. The
// rooms themselves stay in m_groups, where the click handlers fetch them by row, so cards must be
// neither sorted nor skipped here unless m_groups is changed the same way.
void HostelRoomsScreen::showRooms(RoomList rooms)
{
    // The groups are replaced before the model, so whatever setRecords() sets off already meets
    // the new groups.
    m_groups = groupByHostel(std::move(rooms));
    JsonList cards;
    cards.reserve(m_groups.size());
    for (const HostelGroup &group : m_groups)
        cards.push_back(Json{{"name", ss(group.name)}, {"subtitle", ss(hostelCardSubtitle(group.rooms))}});
    m_parts.model->setRecords(std::move(cards));
}

void HostelRoomsScreen::reload()
{
    m_parts.page->load();
}

// For changes made through this tab: its own list is read again and the other hostel screens hear
// of it. A plain reload() tells nobody else.
void HostelRoomsScreen::reloadAndSync()
{
    reload();
    broadcastHostelSync(this);
}

// Pushes the rooms page and stays suspended until it is left; the page's result says whether the
// hostel list has to be read again.
QCoro::Task<> HostelRoomsScreen::openHostelRooms(QString hostelName, RoomList rooms)
{
    Navigator *navigator = Navigator::instance();
    if (!navigator || !m_auth)
        co_return;
    // The actions live in the pushed page and can be called after this tab is gone, so they hold a
    // guarded pointer instead of this.
    const QPointer<HostelRoomsScreen> tab(this);
    HostelRoomListScreen::Actions actions{
        [tab](Json room) { return deleteThrough(tab, std::move(room)); },
        [tab](Json room) { return editThrough(tab, std::move(room)); },
        [tab](Json room) { return detailThrough(tab, std::move(room)); },
    };
    auto *page = new HostelRoomListScreen(*m_auth, hostelName, std::move(rooms), canManage(), std::move(actions));
    // Taken before the wait, because afterwards this may no longer exist.
    auto alive = guard(this);
    const QVariant result = co_await navigator->pushWidget(page, QStringLiteral("/hostel/rooms"));
    // The guard has to be tested first: reload() uses members. A page that gives no result yields
    // an invalid variant, which reads as false, so nothing is loaded.
    if (alive && result.toBool())
        reload();
}

// Gives the record the detail screen hands back when left, whether or not it was edited. No member
// is used after the wait, so no guard is needed here.
QCoro::Task<std::optional<Json>> HostelRoomsScreen::openRoomDetail(Json room)
{
    Navigator *navigator = Navigator::instance();
    if (!navigator || !m_auth)
        co_return std::nullopt;
    const QPointer<HostelRoomsScreen> tab(this);
    auto *page = new HostelRoomDetailScreen(*m_auth, std::move(room), canManage(),
                                            [tab](Json record) { return editThrough(tab, std::move(record)); });
    const QVariant result = co_await navigator->pushWidget(page, QStringLiteral("/hostel/room"));
    // An invalid variant or one of another type counts as no record.
    if (!result.canConvert<Json>())
        co_return std::nullopt;
    co_return result.value<Json>();
}

// Gives true when the deletion went through. A room without an id, a second call while the
// question is open, and a declined question all give false with no request sent.
QCoro::Task<bool> HostelRoomsScreen::deleteRoom(Json room)
{
    const QString id = json::idText(room);
    if (id.isEmpty() || m_deletingRoom)
        co_return false;
    // A room that students live in goes only once the user says so; an empty one goes at once.
    const qint64 living = roomInt(room, "occupied_count");
    // With an occupied_count of 1 the question speaks of "1 student", with 2 of "2 students"; with
    // 0 this block is skipped.
    if (living > 0) {
        auto alive = guard(this);
        // Marks that the question is open, so that another delete started from a room screen
        // meanwhile does not stack a second dialog.
        m_deletingRoom = true;
        const QString text = QStringLiteral("Room %1 has %2 %3. Delete it?")
                                 .arg(json::text(json::find(room, "room_number")).trimmed())
                                 .arg(living)
                                 .arg(living == 1 ? QStringLiteral("student") : QStringLiteral("students"));
        const bool confirmed = co_await Dialogs::confirm(QStringLiteral("Delete Room"), text, QStringLiteral("Delete"),
                                                         QStringLiteral("Cancel"), true);
        // When the tab has gone, the flag has gone with it and must not be written.
        if (!alive)
            co_return false;
        // Cleared before the answer is looked at; otherwise one "Cancel" would leave the flag set
        // and block every later deletion.
        m_deletingRoom = false;
        if (!confirmed)
            co_return false;
    }
    // Handed on so that the deletion routine can bring this list and the other hostel screens up
    // to date once the room is gone.
    std::function<void()> reloadAfter = [this] { reloadAndSync(); };
    QCoro::Task<bool> deleting = hostel::deleteHostelRecord(this, m_api, m_auth, kRoomsPath + QLatin1Char('/') + api::seg(id), std::move(reloadAfter),
                                                    QStringLiteral("Room deleted"));
    co_return co_await std::move(deleting);
}

namespace {

// What one opening of the add-hostel sheet has sent so far, kept across its saves.
struct AddHostelState
{
    QStringList created; // the room numbers created, in order
    // Kept behind its own pointer so that saveFromSheet() can read the text without knowing this
    // type. An empty optional means that no refusal came.
    std::shared_ptr<std::optional<QString>> refusal = std::make_shared<std::optional<QString>>();
};

// Creates one room per body, one after another; stops at the first refusal, whose text it gives.
QCoro::Task<std::optional<QString>> createRooms(std::shared_ptr<SchoolApiService> api, QString token,
                                                std::vector<std::pair<QString, Json>> rooms,
                                                std::shared_ptr<AddHostelState> state)
{
    // The state outlives a single save, so a refusal left from the save before must not be taken
    // for one of this run.
    state->refusal->reset();
    for (auto &[number, body] : rooms) {
        try {
            // Requests go out one at a time, so the created list matches what the server accepted.
            // Errors of other types are not caught here and pass to the caller.
            co_await api->createFeatureItem(token, kRoomsPath, std::move(body));
        } catch (const SchoolApiException &refusal) {
            *state->refusal = refusal.message;
            co_return refusal.message;
        }
        // Noted after the server has accepted the room. If 101 succeeds and 102 is refused,
        // created holds 101, and 103 is not sent in this run; the next save sends 102 and 103.
        state->created << number;
    }
    co_return std::nullopt;
}

// Updates each room with its body, one after another; stops at the first refusal.
QCoro::Task<std::optional<QString>> updateRooms(std::shared_ptr<SchoolApiService> api, QString token,
                                                std::vector<std::pair<QString, Json>> rooms,
                                                std::shared_ptr<std::optional<QString>> refusalOut)
{
    // Rooms updated before a refusal stay updated, and no record of them is kept: the next save
    // from the sheet sends all of the hostel's rooms again.
    for (auto &[id, body] : rooms) {
        try {
            co_await api->updateFeatureItem(token, kRoomsPath + QLatin1Char('/') + api::seg(id), std::move(body));
        } catch (const SchoolApiException &refusal) {
            *refusalOut = refusal.message;
            co_return refusal.message;
        }
    }
    co_return std::nullopt;
}

// Updates a single room and stores the server's answer in reply, which is left untouched on a
// refusal. The refusal text goes out twice: as the result for the save routine and in refusalOut
// for a sheet that has been closed meanwhile.
QCoro::Task<std::optional<QString>> updateRoom(std::shared_ptr<SchoolApiService> api, QString token, QString id, Json body,
                                               std::shared_ptr<Json> reply, std::shared_ptr<std::optional<QString>> refusalOut)
{
    try {
        *reply = co_await api->updateFeatureItem(token, kRoomsPath + QLatin1Char('/') + api::seg(id), std::move(body));
    } catch (const SchoolApiException &refusal) {
        *refusalOut = refusal.message;
        co_return refusal.message;
    }
    co_return std::nullopt;
}

// Runs a sheet's save: true when it succeeded and both the tab and the sheet are still shown, so
// the flow goes on to close the sheet. A refusal that comes after the sheet was closed is still
// told (while the sheet is open the save routine shows it).
template <typename Work>
QCoro::Task<bool> saveFromSheet(SaveRoutine *saving, Work work, QPointer<QWidget> sheet, QPointer<HostelRoomsScreen> tab,
                                std::shared_ptr<std::optional<QString>> refusal, ModalHandle handle)
{
    // During this wait the sheet and the tab may both go away, so from here on the save routine is
    // left alone, and just guarded pointers, shared values and the handle are used.
    const bool saved = co_await saving->run(work);
    if (!saved) {
        // The pointer turns null when the sheet is destroyed. A failure that left no refusal text
        // gives no message here.
        if (!sheet && tab && *refusal)
            AppFeedback::showMessage(**refusal, MessageKind::refusal);
        co_return false;
    }
    co_return tab && handle.isOpen();
}

ModalHandle openHostelSheet(QWidget *sheet, const QString &scrim, SheetHeights heights = {})
{
    Navigator *navigator = Navigator::instance();
    // Without a navigator there is no overlay to open on; callers test the handle with isValid()
    // before they wait on its result.
    if (!navigator)
        return {};
    ModalOptions options;
    options.objectName = scrim;
    options.heights = heights;
    const ModalHandle handle = navigator->overlay()->openSheet(sheet, options);
    // Moves the keyboard focus from the page beneath to the sheet, which can take it once it has
    // been opened.
    sheet->setFocus();
    return handle;
}

SaveRoutine *savingFor(QWidget *sheet, const QList<QWidget *> &locked, BusyButton *button)
{
    auto *saving = new SaveRoutine(sheet);
    for (QWidget *widget : locked)
        saving->lock(widget);
    saving->setButton(button);
    return saving;
}

} // namespace

QCoro::Task<> HostelRoomsScreen::showAddHostelSheet()
{
    const QString token = accessToken(m_auth);
    // Leaves without a message when signed out or not allowed to manage.
    if (token.isEmpty() || !canManage())
        co_return;
    auto alive = guard(this);
    RoomList choices;
    // A warden gets themselves as the one choice, with no request; anyone else who may manage gets
    // the wardens read from the server.
    if (m_auth->user() && m_auth->user()->role == UserRole::hostelWarden) {
        choices.push_back(Json{{"id", ss(m_auth->user()->id)}, {"name", ss(m_auth->user()->name)}});
    } else {
        // A copy of the shared pointer keeps the service alive through the request even if the tab
        // is destroyed meanwhile.
        auto api = m_api;
        try {
            choices = co_await api->getAdminUsers(token, QStringLiteral("hostel_warden"));
        } catch (const std::exception &) {
            choices.clear(); // no choices: a free field
        }
        // Tested after success and failure alike, since the rest of the function works on behalf
        // of the tab.
        if (!alive)
            co_return;
    }
    auto *sheet = new AddHostelSheet(std::move(choices));
    QList<QWidget *> locked = sheet->lockable();
    SaveRoutine *saving = savingFor(sheet, locked, sheet->saveButton());
    const ModalHandle handle = openHostelSheet(sheet, QStringLiteral("addHostelScrim"));
    if (!handle.isValid())
        co_return;
    // The close button closes the sheet also while a save runs.
    connect(sheet->closeButton(), &QToolButton::clicked, sheet, [handle] { handle.close(); });
    // Made once per opening and captured by the click handler, so each save of this sheet sees
    // what the earlier ones created.
    auto state = std::make_shared<AddHostelState>();
    const QPointer<HostelRoomsScreen> tab(this);
    // A press starts a separate task while this function waits for the sheet to close. A press
    // during a running save is dropped, otherwise the same rooms could be sent twice.
    connect(sheet->saveButton(), &QPushButton::clicked, sheet, [tab, sheet, saving, handle, state, token] {
        if (tab && !saving->isRunning())
            launch(tab->saveAddedHostel(sheet, saving, handle, state, token), QStringLiteral("add hostel"));
    });
    co_await handle.result();
}

QCoro::Task<> HostelRoomsScreen::saveAddedHostel(AddHostelSheet *sheet, SaveRoutine *saving, ModalHandle handle,
                                                 std::shared_ptr<void> opaque, QString token)
{
    // The struct is local to this file, so the method takes an untyped pointer; it must point to
    // an AddHostelState, as the cast checks nothing.
    auto state = std::static_pointer_cast<AddHostelState>(opaque);
    const QString name = sheet->nameField()->text().trimmed();
    const QStringList numbers = distinctRoomNumbers(sheet->roomTexts());
    if (name.isEmpty() || numbers.isEmpty()) {
        AppFeedback::showMessage(QStringLiteral("Enter hostel name and room numbers"), MessageKind::refusal);
        // Points at the name first, and at the first room field when the name is filled in.
        showRefusedField(name.isEmpty() ? sheet->nameField() : sheet->roomFields().value(0));
        co_return;
    }
    if (!isCapacityText(sheet->capacityField()->text())) {
        AppFeedback::showMessage(QString::fromLatin1(kCapacityMessage), MessageKind::refusal);
        showRefusedField(sheet->capacityField());
        co_return;
    }
    // After a failure part way, only the numbers not created yet are sent again.
    std::vector<std::pair<QString, Json>> rooms;
    // If 101 was created, 102 refused and the user then clears 102, nothing is left to send:
    // createRooms() runs over an empty list and reports no refusal, so the sheet can still finish.
    for (const QString &number : numbers) {
        if (!state->created.contains(number))
            rooms.emplace_back(number, sheet->bodyFor(number));
    }
    auto api = m_api;
    // The lambda is no coroutine itself; it passes copies as parameters into one, so the running
    // requests depend neither on the lambda nor on the sheet.
    const auto work = [api, token, rooms, state] { return createRooms(api, token, rooms, state); };
    // True means that tab and sheet are both still there, so members and handle may be used below.
    // On false nothing of either is touched.
    if (!co_await saveFromSheet(saving, work, QPointer<QWidget>(sheet), QPointer<HostelRoomsScreen>(this), state->refusal, handle))
        co_return;
    // A new hostel: the list shows its top when it comes back.
    showTopAtNextReload(m_parts.list);
    // Counts the rooms of all saves of this opening: two from a first try and one from the second
    // give 3. This call starts the reload, so the request to show the top has to be made before
    // it.
    finishSheet(handle, QStringLiteral("%1 rooms added").arg(state->created.size()));
}

// Closing the sheet ends the wait in the function that opened it, which then reads its shared
// result. Callers therefore have to fill that result before they call this.
void HostelRoomsScreen::finishSheet(const ModalHandle &handle, const QString &toast)
{
    handle.close();
    reloadAndSync();
    AppFeedback::showMessage(toast, MessageKind::success);
}

QCoro::Task<std::optional<Json>> HostelRoomsScreen::showEditRoomSheet(Json room)
{
    const QString token = accessToken(m_auth);
    const QString id = json::idText(room);
    if (token.isEmpty() || id.isEmpty())
        co_return std::nullopt;
    auto *sheet = new EditRoomSheet(room);
    SaveRoutine *saving = savingFor(sheet, sheet->lockable(), sheet->saveButton());
    const ModalHandle handle = openHostelSheet(sheet, QStringLiteral("editRoomScrim"));
    if (!handle.isValid())
        co_return std::nullopt;
    // Filled by saveEditedRoom() and read after the sheet has closed; it stays empty when the
    // sheet is dismissed without a finished save. Sharing it keeps it valid for a save that is
    // still running then.
    auto result = std::make_shared<std::optional<Json>>();
    const QPointer<HostelRoomsScreen> tab(this);
    connect(sheet->saveButton(), &QPushButton::clicked, sheet, [tab, sheet, saving, handle, result, token, id, room] {
        if (tab && !saving->isRunning())
            launch(tab->saveEditedRoom(sheet, saving, handle, result, token, id, room), QStringLiteral("edit room"));
    });
    co_await handle.result();
    co_return *result;
}

QCoro::Task<> HostelRoomsScreen::saveEditedRoom(EditRoomSheet *sheet, SaveRoutine *saving, ModalHandle handle,
                                                std::shared_ptr<std::optional<Json>> result, QString token, QString id, Json room)
{
    // Both fields are used without a null test, so the sheet has to provide them under exactly
    // these keys. A text of spaces counts as missing.
    if (QLineEdit *hostel = sheet->field("hostel_name"), *number = sheet->field("room_number");
        hostel->text().trimmed().isEmpty() || number->text().trimmed().isEmpty()) {
        AppFeedback::showMessage(QStringLiteral("Hostel name and room number are required"), MessageKind::refusal);
        showRefusedField(hostel->text().trimmed().isEmpty() ? hostel : number);
        co_return;
    }
    if (!isCapacityText(sheet->field("capacity")->text())) {
        AppFeedback::showMessage(QString::fromLatin1(kCapacityMessage), MessageKind::refusal);
        showRefusedField(sheet->field("capacity"));
        co_return;
    }
    // Read once, before the wait, so the record built afterwards rests on the very values that
    // were sent and the sheet need not be read again.
    const Json body = sheet->body();
    auto api = m_api;
    auto reply = std::make_shared<Json>();
    auto refusal = std::make_shared<std::optional<QString>>();
    const auto work = [api, token, id, body, reply, refusal] { return updateRoom(api, token, id, body, reply, refusal); };
    if (!co_await saveFromSheet(saving, work, QPointer<QWidget>(sheet), QPointer<HostelRoomsScreen>(this), refusal, handle))
        co_return;
    *result = editedRoomRecord(room, body, *reply);
    // Comes after the result is set, because closing the sheet lets showEditRoomSheet() return it.
    finishSheet(handle, QStringLiteral("Room updated"));
}

QCoro::Task<bool> HostelRoomsScreen::showEditHostelSheet(QString hostelName, RoomList rooms)
{
    const QString token = accessToken(m_auth);
    // A hostel without rooms has nothing to update, as its name is saved through its rooms.
    if (rooms.empty() || token.isEmpty())
        co_return false;
    auto *sheet = new EditHostelSheet(hostelName, rooms);
    SaveRoutine *saving = savingFor(sheet, sheet->lockable(), sheet->saveButton());
    const ModalHandle handle = openHostelSheet(sheet, QStringLiteral("editHostelScrim"));
    if (!handle.isValid())
        co_return false;
    auto saved = std::make_shared<bool>(false);
    const QPointer<HostelRoomsScreen> tab(this);
    // The list is moved after the sheet has been built from it. Each save gets its own copy, so a
    // retry starts from the same rooms.
    auto shared = std::make_shared<RoomList>(std::move(rooms));
    connect(sheet->saveButton(), &QPushButton::clicked, sheet, [tab, sheet, saving, handle, saved, token, shared] {
        if (tab && !saving->isRunning())
            launch(tab->saveEditedHostel(sheet, saving, handle, saved, token, *shared), QStringLiteral("edit hostel"));
    });
    co_await handle.result();
    co_return *saved;
}

QCoro::Task<> HostelRoomsScreen::saveEditedHostel(EditHostelSheet *sheet, SaveRoutine *saving, ModalHandle handle,
                                                  std::shared_ptr<bool> saved, QString token, RoomList rooms)
{
    if (sheet->nameField()->text().trimmed().isEmpty()) {
        AppFeedback::showMessage(QStringLiteral("Hostel name is required"), MessageKind::refusal);
        showRefusedField(sheet->nameField());
        co_return;
    }
    if (!isCapacityText(sheet->capacityField()->text())) {
        AppFeedback::showMessage(QString::fromLatin1(kCapacityMessage), MessageKind::refusal);
        showRefusedField(sheet->capacityField());
        co_return;
    }
    std::vector<std::pair<QString, Json>> updates;
    // A room without an id has no path to update and is left out: of three rooms with one lacking
    // its id, two are sent. Each body is made from its own room.
    for (const Json &room : rooms) {
        const QString id = json::idText(room);
        if (!id.isEmpty())
            updates.emplace_back(id, sheet->bodyFor(room));
    }
    if (updates.empty()) {
        AppFeedback::showMessage(QStringLiteral("No room was updated"), MessageKind::refusal);
        co_return;
    }
    auto api = m_api;
    // New for each save, so updateRooms() need not clear an older refusal first.
    auto refusal = std::make_shared<std::optional<QString>>();
    const auto work = [api, token, updates, refusal] { return updateRooms(api, token, updates, refusal); };
    if (!co_await saveFromSheet(saving, work, QPointer<QWidget>(sheet), QPointer<HostelRoomsScreen>(this), refusal, handle))
        co_return;
    *saved = true;
    // The saved flag is already true here, so showEditHostelSheet() reads the right value once the
    // sheet closes.
    finishSheet(handle, QStringLiteral("Hostel updated"));
}

} // namespace qb
