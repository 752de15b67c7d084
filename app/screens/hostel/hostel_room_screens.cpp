/*
 * Shows the rooms of one hostel as a list and a single room in detail. The list keeps its own copy
 * of the rooms and changes it in three ways: by merging what an open or edit action returns, by
 * dropping a deleted room, and by reading the rooms again after a change notice. The detail loads
 * the allocations through its LoadingPage and then draws the whole column anew from m_room and
 * m_students. Coroutines touch the screen after a wait only once a guard says that it still lives.
 * On leaving, the list hands back whether it changed and the detail hands back its room.
 */
#include "screens/hostel/hostel_room_screens.h"

#include "context/auth_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/navigator.h"
#include "screens/hostel/hostel_views.h"
#include "services/api_errors.h"
#include "services/school_api_service.h"
#include "widgets/action_card_view.h"
#include "widgets/clear_layout.h"
#include "widgets/elided_label.h"
#include "widgets/fill_bar.h"
#include "widgets/icon_tile.h"
#include "widgets/loading_page.h"
#include "widgets/record_list_model.h"
#include "widgets/server_state.h"
#include "widgets/text_label.h"
#include "widgets/top_bar.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qb {

namespace {

constexpr char32_t kHouseIcon = 0xE980; // home
const QString kRoomsPath = QStringLiteral("/hostel/rooms");
const QString kAllocationsPath = QStringLiteral("/hostel/allocations");

constexpr PaletteColor kRed{0xFFEF4444, 0xFFEF4444};
constexpr PaletteColor kBlue = Palette::brand;
constexpr PaletteColor kRedGround{0xFFFEE2E2, 0xFF7F1D1D};
constexpr int kFillBarHeight = 8;

// Each theme's colour gets its own opacity: the badge of the room summary passes 0.12 for light
// and 0.24 for dark.
PaletteColor tintOf(PaletteColor color, qreal light, qreal dark)
{
    return PaletteColor{withOpacity(QColor::fromRgba(color.light), light).rgba(),
                        withOpacity(QColor::fromRgba(color.dark), dark).rgba()};
}

// The rooms as the backend has them now; none when the request fails (not reported).
QCoro::Task<std::optional<RoomList>> roomsQuietly(std::shared_ptr<SchoolApiService> api, QString token)
{
    // The service and the token are parameters by value, so they last through the request even if
    // the screen that asked is closed. A failure gives nullopt, which is not the same as an empty
    // list: the caller keeps its rooms on the first and replaces them on the second.
    try {
        co_return co_await api->getFeatureList(token, kRoomsPath);
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

// Leaves a room screen from its arrow and from every other way back, with its result.
void installClose(QWidget *page, TopBar *bar, std::function<void()> close)
{
    // Both ways out have to run the same function, or one of them would leave without a result.
    // The connection takes a copy first, since the function is moved into the navigator
    // afterwards.
    QObject::connect(bar, &TopBar::backRequested, page, close);
    if (Navigator *navigator = Navigator::instance())
        navigator->setBackHandler(page, std::move(close));
}

void popWith(QWidget *page, const QVariant &result)
{
    // Pops only while this page is the current one; otherwise a second close, or a close with
    // another page on top, would take the wrong page away.
    if (Navigator *navigator = Navigator::instance(); navigator && navigator->currentPage() == page)
        navigator->pop(result);
}

} // namespace

// ---- the room list -------------------------------------------------------------------------------

HostelRoomListScreen::HostelRoomListScreen(AuthProvider &auth, QString hostelName, RoomList rooms, bool canManage,
                                           Actions actions, QWidget *parent)
    : QWidget(parent), m_auth(&auth), m_api(auth.api()), m_hostelName(std::move(hostelName)),
      m_rooms(std::move(rooms)), m_canManage(canManage), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("hostelRoomListScreen"));
    setAutoFillBackground(true);
    m_bar = new TopBar(m_hostelName, true, {}, this);
    installClose(this, m_bar, [this] { close(); });

    m_model = new RecordListModel(this);
    // Describes one card from its record. A manager's card carries edit and delete buttons; for
    // others a chevron shows that it opens.
    m_list = new ActionCardView([this](const Json &room) {
        ActionCard card;
        card.avatarIcon = QStringLiteral("home");
        card.title = roomTitle(room);
        card.lines = {roomListSubtitle(room)};
        if (roomOverCapacity(room))
            card.borderColor = kRed.pick();
        if (m_canManage) {
            card.inlineActions = true;
            card.editTip = QStringLiteral("Edit room");
            card.deleteTip = QStringLiteral("Delete room");
        } else {
            card.chevron = true;
        }
        return card;
    });
    m_list->setObjectName(QStringLiteral("hostelRoomList"));
    m_list->setModel(m_model);
    // Gives a copy of the record, because the action that receives it waits while a reload may
    // replace m_rooms. The row comes from the view, so it is checked against the list before use.
    const auto roomAt = [this](int row) -> std::optional<Json> {
        if (row < 0 || std::size_t(row) >= m_rooms.size())
            return std::nullopt;
        return m_rooms[std::size_t(row)];
    };
    connect(m_list->cardDelegate(), &ActionCardDelegate::cardClicked, this, [this, roomAt](int row) {
        if (auto room = roomAt(row))
            launch(openDetail(std::move(*room)), QStringLiteral("room detail"));
    });
    // The right is tested here as well as in the card's look, so the rule does not depend on which
    // buttons are drawn.
    connect(m_list->cardDelegate(), &ActionCardDelegate::editRequested, this, [this, roomAt](int row) {
        if (auto room = roomAt(row); room && m_canManage)
            launch(editRoom(std::move(*room)), QStringLiteral("edit room"));
    });
    connect(m_list->cardDelegate(), &ActionCardDelegate::deleteRequested, this, [this, roomAt](int row) {
        if (auto room = roomAt(row); room && m_canManage)
            launch(deleteRoom(std::move(*room)), QStringLiteral("delete room"));
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bar);
    layout->addWidget(paddedList(m_list), 1);

    // The sender of a notice is skipped, so this runs for changes announced by other screens.
    listenToHostelSync(this, [this] { launch(reloadRooms(), QStringLiteral("hostel room list")); });
    show();
}

HostelRoomListScreen::~HostelRoomListScreen() = default;

// Puts m_rooms into the model and has to follow each change to it. In this class the name hides
// QWidget::show(), so calling it does not make the widget visible.
void HostelRoomListScreen::show()
{
    m_model->setRecords(JsonList(m_rooms.begin(), m_rooms.end()));
}

// The first row with this id, or -1 when the list no longer holds it.
int HostelRoomListScreen::rowOf(const QString &id) const
{
    for (std::size_t i = 0; i < m_rooms.size(); ++i) {
        if (json::idText(m_rooms[i]) == id)
            return int(i);
    }
    return -1;
}

// The common path of opening and editing a room. The action and the room are taken by value, so
// the coroutine keeps its own copies while it waits.
QCoro::Task<> HostelRoomListScreen::mergeFrom(Action action, Json room)
{
    if (!action)
        co_return;
    auto alive = guard(this);
    const std::optional<Json> returned = co_await action(room);
    // No returned record means that nothing was changed: the list stays as it is and no request is
    // sent.
    if (!alive || !returned)
        co_return;
    // A returned record may lack an id; then the id of the room that was handed out finds the row.
    // The search comes after the wait because a reload in between may have moved or dropped it.
    const int row = rowOf(json::find(*returned, "id") ? json::idText(*returned) : json::idText(room));
    if (row >= 0) {
        // The change shows at once, and keys missing from the returned record keep their values.
        // If the reload below fails, this merged row stays.
        m_rooms[std::size_t(row)] = mergedRecord(m_rooms[std::size_t(row)], *returned);
        m_changed = true;
        show();
    }
    co_await reloadRooms();
}

QCoro::Task<> HostelRoomListScreen::openDetail(Json room)
{
    // Not a coroutine itself: it passes on the task of mergeFrom, whose frame holds the moved
    // room. editRoom() does the same.
    return mergeFrom(m_actions.onOpenDetail, std::move(room));
}

QCoro::Task<> HostelRoomListScreen::editRoom(Json room)
{
    return mergeFrom(m_actions.onEdit, std::move(room));
}

QCoro::Task<> HostelRoomListScreen::deleteRoom(Json room)
{
    if (!m_actions.onDelete)
        co_return;
    auto alive = guard(this);
    const bool deleted = co_await m_actions.onDelete(room);
    if (!alive || !deleted)
        co_return;
    const QString id = json::idText(room);
    // Removes by id and not by the row that was clicked, since the list may have been replaced
    // while the deletion was awaited. Nothing is read again here; the local list is simply
    // shortened.
    std::erase_if(m_rooms, [&id](const Json &row) { return json::idText(row) == id; });
    m_changed = true;
    show();
}

QCoro::Task<> HostelRoomListScreen::reloadRooms()
{
    const QString token = accessToken(m_auth);
    // Without a token nothing is requested, the list stays and roomsReloaded is not emitted.
    if (token.isEmpty())
        co_return;
    auto alive = guard(this);
    const std::optional<RoomList> returned = co_await roomsQuietly(m_api, token); // a failure keeps the list
    if (!alive)
        co_return;
    if (returned) {
        m_rooms = roomsAfterReload(m_hostelName, m_rooms, *returned);
        // Set after each successful read, even when the rooms came back the same, so the opener is
        // told of a change rather than missing one.
        m_changed = true;
        show();
    }
    // Emitted after a failed request too: it says that the attempt is over, not that the rooms are
    // new.
    emit roomsReloaded();
}

void HostelRoomListScreen::close()
{
    // Hands the opener a bool: true once a merge, a deletion or a reload has touched the list.
    popWith(this, m_changed);
}

// ---- the detail's views ------------------------------------------------------------------------

HostelMetricChip::HostelMetricChip(const QString &caption, const QString &figure, bool warning, QWidget *parent)
    : ResultPanel(parent), m_caption(caption), m_warning(warning)
{
    // The object name follows the caption, so the third chip is "metricVacant" or "metricExtra"
    // depending on the room.
    setObjectName(QStringLiteral("metric") + caption);
    setGround(warning ? kRedGround : Palette::fieldFill);
    setBorder(warning ? std::optional<PaletteColor>(kRed) : std::nullopt);
    setRadius(Corner::field);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(2);
    m_figure = addText(QStringLiteral("metricFigure"), figure, Type::title, warning ? kRed : kBlue);
    m_figure->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_figure);
    ElidedLabel *label = addText(QStringLiteral("metricCaption"), caption, Type::footnote, Palette::secondaryText);
    label->setAlignment(Qt::AlignHCenter);
    column->addWidget(label);
}

QString HostelMetricChip::figure() const
{
    return m_figure->text();
}

HostelDetailLine::HostelDetailLine(const QString &featherIcon, const QString &caption, const QString &objectName,
                                   QWidget *parent)
    : ResultPanel(parent)
{
    // The caption and value labels add their suffix to this name, as in "detailFloorCaption" and
    // "detailFloorValue".
    setObjectName(objectName);
    setRadius(Corner::field);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(10);
    row->addWidget(new IconTile(featherIcon, 20, 0, 18, PaletteColor{0, 0}, kBlue, this));
    row->addWidget(addText(objectName + QStringLiteral("Caption"), caption, Type::bodyMedium, Palette::secondaryText));
    m_value = addText(objectName + QStringLiteral("Value"), QString(), Type::bodyStrong, Palette::primaryText, 2);
    m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(m_value, 1);
    // Stays hidden until setValue() brings a text that is not blank.
    hide();
}

void HostelDetailLine::setValue(const QString &value)
{
    const QString trimmed = value.trimmed();
    m_value->setText(trimmed);
    // A blank value hides the whole line, and a hidden widget takes no room in the layout. A room
    // without notes therefore shows no "Notes" caption.
    setVisible(!trimmed.isEmpty());
}

QString HostelDetailLine::value() const
{
    return m_value->text();
}

// ---- the room detail -----------------------------------------------------------------------------

HostelRoomDetailScreen::HostelRoomDetailScreen(AuthProvider &auth, Json room, bool canManage, RoomRecordAction onEdit,
                                               QWidget *parent)
    : QWidget(parent), m_auth(&auth), m_api(auth.api()), m_room(std::move(room)),
      m_canManage(canManage), m_onEdit(std::move(onEdit))
{
    setObjectName(QStringLiteral("hostelRoomDetailScreen"));
    setAutoFillBackground(true);
    m_bar = new TopBar(roomTitle(m_room), true, {}, this);
    installClose(this, m_bar, [this] { close(); });
    m_refresh = new QAction(QStringLiteral("Refresh"), this);
    m_refresh->setObjectName(QStringLiteral("roomDetailRefresh"));
    m_refresh->setShortcut(QKeySequence(Qt::Key_F5));
    // Limits F5 to the time when the focus is in this page, so it does not act on another page of
    // the window. It works through the widget that the action is added to, hence
    // addAction(m_refresh) below. The LoadingPage gives up its own shortcut further down, because
    // Qt triggers neither of two actions when a key is ambiguous between them.
    m_refresh->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(m_refresh, &QAction::triggered, this, &HostelRoomDetailScreen::reloadStudents);
    addAction(m_refresh);
    m_bar->addAction(m_refresh, QStringLiteral("refresh-cw"));
    if (m_canManage) {
        auto *edit = new QAction(QStringLiteral("Edit room"), this);
        edit->setObjectName(QStringLiteral("roomDetailEdit"));
        connect(edit, &QAction::triggered, this, [this] { launch(editRoom(), QStringLiteral("edit room")); });
        m_bar->addAction(edit, QStringLiteral("edit-2"));
    }

    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("roomDetailContent"));
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(16, 16, 16, 24);
    m_column->setSpacing(12);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("roomDetailScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area takes ownership of m_content. render() later fills the column inside it, so
    // the scroll area itself stays the same from load to load.
    scroll->setWidget(m_content);

    m_page = new LoadingPage(this);
    m_page->refreshAction()->setShortcut(QKeySequence()); // F5 is the screen's own Refresh
    m_page->setPlaceholder(spinnerPage(QStringLiteral("roomDetailLoading")));
    m_page->setFailurePanel([](const QString &, std::function<void()> retry) -> QWidget * {
        auto *panel = new ServerState(QStringLiteral("Room details unavailable"), QStringLiteral("Please try again after a moment."),
                                      kHouseIcon, std::move(retry));
        panel->setObjectName(QStringLiteral("roomDetailFailure"));
        return panel;
    });
    m_page->setContent(scroll);
    // Ties the two halves of a load together: load() fetches the records and showStudents() takes
    // them over and draws.
    m_page->setLoad<JsonList>([this]() { return load(); }, [this](JsonList &records) { return showStudents(records); });
    connect(m_page, &LoadingPage::loadFinished, this, &HostelRoomDetailScreen::loadFinished);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bar);
    layout->addWidget(m_page, 1);

    listenToHostelSync(this, [this] { launch(reloadRoomAndStudents(), QStringLiteral("hostel room detail")); });
    // Comes last, when the content, the loader and the loadFinished connection are all in place.
    m_page->load();
}

HostelRoomDetailScreen::~HostelRoomDetailScreen() = default;

// Reads the allocations only. The room's own values are drawn again from m_room as last known.
void HostelRoomDetailScreen::reloadStudents()
{
    m_page->load();
}

QCoro::Task<JsonList> HostelRoomDetailScreen::load()
{
    const QString token = accessToken(m_auth);
    // Throwing ends the load without a list; returning an empty one would look like a room with
    // nobody in it.
    if (token.isEmpty())
        throw SchoolApiException(QStringLiteral("Please login again"));
    // The id and the service are copied before the wait, and only local values are used after it,
    // which is why this coroutine needs no guard.
    const QString roomId = json::idText(m_room);
    auto api = m_api;
    JsonList all = co_await api->getFeatureList(token, kAllocationsPath);
    JsonList mine;
    // The request names no room, so the allocations are narrowed down to this one here. The ids
    // are compared as text.
    for (Json &record : all) {
        if (json::text(json::find(record, "room_id")) == roomId)
            mine.push_back(std::move(record));
    }
    co_return mine;
}

bool HostelRoomDetailScreen::showStudents(JsonList &records)
{
    // The records are moved out of the loader's list and kept, so render() can draw them without
    // another request.
    m_students = std::move(records);
    render();
    return true;
}

void HostelRoomDetailScreen::render()
{
    // The title is set again because an edit or a reload may have changed the room number.
    m_bar->setTitle(roomTitle(m_room));
    // The column is rebuilt from nothing on each load, so do not keep pointers to its widgets
    // between loads.
    clearLayout(m_column);
    // f.over drives the red border, the badge, the bar, the third chip and the warning box
    // together, so they cannot disagree.
    const RoomFigures f = figures();

    auto *summary = new ResultPanel(m_content);
    summary->setObjectName(QStringLiteral("roomSummary"));
    summary->setBorder(f.over ? std::optional<PaletteColor>(kRed) : Palette::outline);
    auto *inside = new QVBoxLayout(summary);
    inside->setContentsMargins(16, 16, 16, 16);
    inside->setSpacing(12);
    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    const PaletteColor tone = f.over ? kRed : kBlue;
    auto *badge = new IconTile(f.over ? QStringLiteral("alert-triangle") : QStringLiteral("home"), 48, -1, 24,
                               tintOf(tone, 0.12, 0.24), tone, summary);
    badge->setObjectName(QStringLiteral("roomSummaryIcon"));
    head->addWidget(badge);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    const Json *hostel = json::find(m_room, "hostel_name");
    names->addWidget(summary->addText(QStringLiteral("roomSummaryHostel"), json::isNone(hostel) ? QStringLiteral("Hostel") : json::text(hostel),
                                      Type::cardTitle, Palette::primaryText));
    names->addWidget(summary->addText(QStringLiteral("roomSummaryRoom"), roomTitle(m_room), Type::small, Palette::secondaryText));
    head->addLayout(names, 1);
    inside->addLayout(head);
    // The room's fill: blue, red when over capacity, on a grey track.
    auto *bar = new FillBar(f.fill, (f.over ? kRed : kBlue).pick(), Palette::outline.pick(), kFillBarHeight, summary);
    bar->setObjectName(QStringLiteral("roomFillBar"));
    inside->addWidget(bar);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(10);
    chips->addWidget(new HostelMetricChip(QStringLiteral("Assigned"), QString::number(f.assigned), false, summary));
    chips->addWidget(new HostelMetricChip(QStringLiteral("Capacity"), QString::number(f.capacity), false, summary));
    chips->addWidget(new HostelMetricChip(f.thirdCaption, QString::number(f.third), f.over, summary));
    inside->addLayout(chips);
    if (f.over)
        inside->addWidget(new HostelWarningBox(QStringLiteral("Room is over capacity"),
                                               QStringLiteral("This room has more assigned students than the configured capacity."),
                                               summary));
    m_column->addWidget(summary);

    // One entry per line: icon, caption, key in the room record and object name. A new line of
    // detail needs only an entry here.
    const struct
    {
        const char *icon, *caption, *key, *name;
    } lines[] = {{"layers", "Floor", "floor", "detailFloor"},
                 {"user", "Warden", "warden_name", "detailWarden"},
                 {"activity", "Status", "status", "detailStatus"},
                 {"edit-3", "Notes", "notes", "detailNotes"}};
    for (const auto &line : lines) {
        auto *detail = new HostelDetailLine(QString::fromLatin1(line.icon), QString::fromLatin1(line.caption),
                                            QString::fromLatin1(line.name), m_content);
        // A missing or blank value leaves the line in the column but hidden.
        detail->setValue(json::text(json::find(m_room, line.key)));
        m_column->addWidget(detail);
    }

    m_column->addSpacing(4);
    m_column->addWidget(makeTextLabel(QStringLiteral("Assigned Students"), QStringLiteral("assignedStudentsHeading"),
                                      Type::cardTitle, m_content));
    if (m_students.empty()) {
        m_column->addWidget(new HostelEmptyPanel(QStringLiteral("users"), QStringLiteral("No students assigned"),
                                                 QStringLiteral("Assigned students for this room will appear here."), m_content));
    } else {
        auto *list = new ActionCardView([](const Json &record) {
            ActionCard card;
            card.avatarIcon = QStringLiteral("user");
            const Json *name = json::find(record, "student_name");
            card.title = json::isNone(name) ? QStringLiteral("Student") : json::text(name);
            QStringList parts;
            // Blank parts are skipped before joining, so a record with only a class and a status
            // gets a single " - " between them.
            for (const char *key : {"class_name", "allocated_on", "status"}) {
                const QString part = json::text(json::find(record, key));
                if (!part.trimmed().isEmpty())
                    parts << part;
            }
            card.lines = {parts.join(QStringLiteral(" - "))};
            card.menuButton = false;
            return card;
        }, m_content);
        list->setObjectName(QStringLiteral("assignedStudentsList"));
        auto *model = new RecordListModel(list); // goes with the list when the page is drawn again
        list->setModel(model);
        // The records have to be in the model before the height is worked out below, which asks
        // the list for each row's size.
        model->setRecords(m_students);
        // The page scrolls, not the list: it is as high as its rows.
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        int height = 0;
        for (int row = 0; row < model->rowCount(); ++row)
            height += list->sizeHintForRow(row);
        // Three rows with a hint of 72 each give a fixed height of 218.
        list->setFixedHeight(height + 2);
        m_column->addWidget(list);
    }
    // Takes up the height left over, so the panels stay at the top of a tall window.
    m_column->addStretch(1);
}

// Without an edit action, or when the action returns nothing, the room stays as it is and nothing
// is loaded.
QCoro::Task<> HostelRoomDetailScreen::editRoom()
{
    if (!m_onEdit)
        co_return;
    auto alive = guard(this);
    const std::optional<Json> returned = co_await m_onEdit(m_room);
    if (!alive || !returned)
        co_return;
    // The merged record is drawn by the load that follows, so the edit appears even if reading the
    // rooms fails afterwards.
    m_room = mergedRecord(m_room, *returned);
    m_page->load();
    co_await reloadRoomAndStudents();
}

QCoro::Task<> HostelRoomDetailScreen::reloadRoomAndStudents()
{
    const QString token = accessToken(m_auth);
    if (token.isEmpty())
        co_return;
    auto alive = guard(this);
    const std::optional<RoomList> returned = co_await roomsQuietly(m_api, token); // a failure keeps what is shown
    if (!alive)
        co_return;
    // A failed read skips both the merge and the student load, leaving the page as it was.
    if (returned) {
        const QString id = json::idText(m_room);
        for (const Json &room : *returned) {
            if (json::idText(room) == id) {
                // The backend's values win, while keys it does not send are kept. If the room is
                // no longer among those returned, m_room stays unchanged and only the students are
                // read again.
                m_room = mergedRecord(m_room, room);
                break;
            }
        }
        m_page->load();
    }
    // Tells that the read of the room is over, failed or not, but is not emitted without a token.
    // The student load reports separately through loadFinished.
    emit roomReloaded();
}

void HostelRoomDetailScreen::close()
{
    // Hands back the room as last known, whether edited or not, wrapped as a Json value; the
    // receiver has to unwrap that same type.
    popWith(this, QVariant::fromValue(m_room));
}

} // namespace qb
