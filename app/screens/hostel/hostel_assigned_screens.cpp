/*
 * Two drill-down pages that list a hostel's rooms and then the students of one room. The rooms
 * page builds its cards once and pushes the students page for the card clicked. The students page
 * keeps its own list, changes it through the callbacks in AllocationActions, and reads it again
 * after a removal or a hostel sync. A changed flag collects what happened there and goes back as
 * the result of the pop. A true result makes the rooms page pop as well, so the news reaches
 * whoever opened the drill-down.
 */
#include "screens/hostel/hostel_assigned_screens.h"

#include "context/auth_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/navigator.h"
#include "screens/hostel/hostel_records.h"
#include "screens/hostel/hostel_views.h"
#include "services/school_api_service.h"
#include "widgets/action_card_view.h"
#include "widgets/form_fields.h"
#include "widgets/record_list_model.h"
#include "widgets/text_label.h"
#include "widgets/top_bar.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace qb {

namespace {

const QString kAllocationsPath = QStringLiteral("/hostel/allocations");

// Pops only while the page is the navigator's current one. A delayed or repeated call, such as the
// zero timer in openStudents, therefore can't pop some other page that has come on top meanwhile.
void popWith(QWidget *page, const QVariant &result)
{
    if (Navigator *navigator = Navigator::instance(); navigator && navigator->currentPage() == page)
        navigator->pop(result);
}

} // namespace

// ---- the rooms of a hostel ------------------------------------------------------------------------

HostelAssignedRoomsScreen::HostelAssignedRoomsScreen(AuthProvider &auth, hostel::HostelAllocations hostel, bool canManage,
                                                     AllocationActions actions, QWidget *parent)
    : QWidget(parent), m_auth(&auth), m_hostelName(hostel.hostelName), m_rooms(hostel::roomsInTextOrder(std::move(hostel.rooms))),
      m_canManage(canManage), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("hostelAssignedRoomsScreen"));
    setAutoFillBackground(true);
    auto *bar = new TopBar(m_hostelName, true, {}, this);
    // The plain back: no result.
    connect(bar, &TopBar::backRequested, this, [this] { popWith(this, QVariant()); });

    auto *model = new RecordListModel(this);
    m_list = new ActionCardView([](const Json &room) {
        return hostelTile(json::text(json::find(room, "title")), json::text(json::find(room, "subtitle")), QStringLiteral("home"));
    });
    m_list->setObjectName(QStringLiteral("hostelAssignedRoomList"));
    m_list->setModel(model);
    // Cards are pushed in the order of m_rooms, which isn't changed afterwards, so a clicked row
    // number is also the index of its room.
    JsonList cards;
    for (const hostel::RoomAllocations &room : m_rooms)
        cards.push_back(Json{{"title", ss(QStringLiteral("Room ") + room.roomNumber)}, {"subtitle", ss(roomAllocationSubtitle(room))}});
    model->setRecords(std::move(cards));
    connect(m_list->cardDelegate(), &ActionCardDelegate::cardClicked, this, [this](int row) {
        if (row >= 0 && std::size_t(row) < m_rooms.size())
            launch(openStudents(m_rooms[std::size_t(row)]), QStringLiteral("room students"));
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(paddedList(m_list), 1);
}

// The room is taken by value because the coroutine outlives the click that started it.
QCoro::Task<> HostelAssignedRoomsScreen::openStudents(hostel::RoomAllocations room)
{
    Navigator *navigator = Navigator::instance();
    if (!navigator || !m_auth)
        co_return;
    // The room id comes from the first allocation, as the records are grouped by room. With no
    // records, or no usable room_id, the students page gets none and its reloads do nothing.
    const std::optional<qint64> roomId =
        room.records.empty() ? std::nullopt : json::nullableInt(json::find(room.records.front(), "room_id"));
    auto *page = new HostelAssignedStudentsScreen(*m_auth, m_hostelName, room.roomNumber, roomId, room.records, m_canManage,
                                                  m_actions);
    // The guard is taken before the wait, since this page may be destroyed while the students page
    // is open; nothing of it may be touched afterwards until the guard has been checked.
    auto alive = guard(this);
    const QVariant result = co_await navigator->pushWidget(page, QStringLiteral("/hostel/assigned-students"));
    // The students screen is still leaving while its result arrives: this one follows after.
    if (alive && result.toBool())
        QTimer::singleShot(0, this, [this] { popWith(this, true); });
}

// ---- the students of a room -----------------------------------------------------------------------

HostelAssignedStudentsScreen::HostelAssignedStudentsScreen(AuthProvider &auth, QString hostelName, QString roomNumber,
                                                           std::optional<qint64> roomId, hostel::AllocationList allocations,
                                                           bool canManage, AllocationActions actions, QWidget *parent)
    : QWidget(parent), m_auth(&auth), m_api(auth.api()), m_hostelName(std::move(hostelName)),
      m_roomNumber(std::move(roomNumber)), m_roomId(roomId), m_students(std::move(allocations)), m_canManage(canManage),
      m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("hostelAssignedStudentsScreen"));
    setAutoFillBackground(true);
    auto *bar = new TopBar(QStringLiteral("Room ") + m_roomNumber, true, {}, this);
    connect(bar, &TopBar::backRequested, this, &HostelAssignedStudentsScreen::close);
    // Back requests that reach the navigator go through close() like the bar's arrow; a plain pop
    // would lose the changed flag.
    if (Navigator *navigator = Navigator::instance())
        navigator->setBackHandler(this, [this] { close(); });
    if (m_canManage) {
        auto *add = new QAction(QStringLiteral("Add Students"), this);
        add->setObjectName(QStringLiteral("roomStudentsAdd"));
        connect(add, &QAction::triggered, this, [this] { launch(addStudents(), QStringLiteral("add students")); });
        bar->addAction(add, QStringLiteral("user-plus"));
    }

    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(10);
    m_header = makeTextLabel(QString(), QStringLiteral("roomStudentsHeader"), Type::cardTitle, body);
    m_header->setWordWrap(true);
    column->addWidget(m_header);
    if (m_canManage) {
        auto *add = new QPushButton(QStringLiteral("Add Students"), body);
        add->setObjectName(QStringLiteral("roomStudentsAddButton"));
        setStyleProperty(add, "variant", QStringLiteral("outlined"));
        setButtonIcon(add, QStringLiteral("user-plus"), Palette::brand.pick());
        connect(add, &QPushButton::clicked, this, [this] { launch(addStudents(), QStringLiteral("add students")); });
        column->addWidget(add);
    }
    // The delegate's row is used as an index into m_students, so the model must be refilled by
    // show() whenever that list changes.
    m_model = new RecordListModel(this);
    m_list = new ActionCardView([this](const Json &record) {
        ActionCard card;
        card.avatarIcon = QStringLiteral("user");
        const Json *name = json::find(record, "student_name");
        card.title = json::isNone(name) ? QStringLiteral("Student") : json::text(name);
        card.lines = {hostel::allocationRowSubtitle(record)};
        card.menuButton = false;
        if (m_canManage) {
            card.actionIcon = QStringLiteral("user-minus");
            card.actionTip = QStringLiteral("Remove student");
            // Only a record with an id can be removed.
            card.actionEnabled = !json::idText(record).isEmpty();
        }
        return card;
    });
    m_list->setObjectName(QStringLiteral("roomStudentsList"));
    m_list->setModel(m_model);
    connect(m_list->cardDelegate(), &ActionCardDelegate::actionRequested, this, [this](int row) {
        if (row >= 0 && std::size_t(row) < m_students.size() && m_canManage)
            launch(removeStudent(json::idText(m_students[std::size_t(row)])), QStringLiteral("remove student"));
    });
    column->addWidget(m_list, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(body, 1);

    // Registered once the header and model exist, because a reload ends in show(), which uses
    // both.
    listenToHostelSync(this, [this] { launch(reloadStudents(), QStringLiteral("room students")); });
    show();
}

HostelAssignedStudentsScreen::~HostelAssignedStudentsScreen() = default;

// Hides QWidget::show() inside this class: a call here refreshes the header count and the cards
// and doesn't make the widget visible.
void HostelAssignedStudentsScreen::show()
{
    m_header->setText(hostel::roomStudentsHeader(m_hostelName, m_roomNumber, qsizetype(m_students.size())));
    m_model->setRecords(m_students);
}

// A successful save leaves the page at once with a true result and no reload, so the rooms page
// closes too. A cancelled or failed save leaves the page open and unchanged.
QCoro::Task<> HostelAssignedStudentsScreen::addStudents()
{
    if (!m_actions.onAddStudents)
        co_return;
    auto alive = guard(this);
    const bool saved = co_await m_actions.onAddStudents(m_roomId);
    if (!alive || !saved)
        co_return;
    m_changed = true;
    close();
}

// Removes the row locally first, so the list is right even if the reload fails or can't run. With
// ids 4, 7 and 9, removing 7 shows 4 and 9 straight away, and the reload then replaces them with
// the server's list. The id is held by value because it's needed again after the wait.
QCoro::Task<> HostelAssignedStudentsScreen::removeStudent(QString id)
{
    if (id.isEmpty() || !m_actions.onRemoveAllocation)
        co_return;
    auto alive = guard(this);
    const bool removed = co_await m_actions.onRemoveAllocation(id);
    if (!alive || !removed)
        co_return;
    std::erase_if(m_students, [&id](const Json &record) { return json::idText(record) == id; });
    m_changed = true;
    show();
    co_await reloadStudents();
}

// Fetches the whole allocations list and keeps the records of this room. As m_roomId is known to
// be set past the first check, a record without a room_id can't match.
QCoro::Task<> HostelAssignedStudentsScreen::reloadStudents()
{
    const QString token = accessToken(m_auth);
    if (token.isEmpty() || !m_roomId)
        co_return;
    auto alive = guard(this);
    // A local share of the service keeps it alive for the request even if this page is destroyed
    // during the wait.
    auto api = m_api;
    try {
        const JsonList records = co_await api->getFeatureList(token, kAllocationsPath);
        if (!alive)
            co_return;
        // Filtered into a separate list, so m_students is replaced in one step after a complete
        // read.
        hostel::AllocationList mine;
        for (const Json &record : records)
            if (json::nullableInt(json::find(record, "room_id")) == m_roomId)
                mine.push_back(record);
        m_students = std::move(mine);
        // Set after each successful read without comparing the lists, so a reload started by a
        // sync also makes close() return true.
        m_changed = true;
        show();
    } catch (const std::exception &) {
        // The list stays as it is.
    }
    // Emitted after a failed read as well, but not when the method left early for want of a token
    // or room id.
    if (alive)
        emit studentsReloaded();
}

void HostelAssignedStudentsScreen::close()
{
    popWith(this, m_changed);
}

} // namespace qb
