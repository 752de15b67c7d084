#include "screens/hostel/hostel_rooms_screen.h"

#include "context/auth_provider.h"
#include "core/async.h"
#include "core/navigator.h"
#include "screens/hostel/hostel_room_screens.h"
#include "screens/hostel/hostel_views.h"
#include "screens/unavailable_screen.h"
#include "services/api_errors.h"
#include "services/school_api_paths.h"
#include "services/school_api_service.h"
#include "widgets/action_card_view.h"
#include "widgets/app_feedback.h"
#include "widgets/floating_button.h"
#include "widgets/loading_page.h"
#include "widgets/progress_ring.h"
#include "widgets/record_list_model.h"
#include "widgets/server_state.h"
#include "widgets/top_bar.h"

#include <QAction>
#include <QVBoxLayout>

namespace qb::hostel {

namespace {

constexpr char32_t kHouseIcon = 0xE980; // home
const QString kRoomsPath = QStringLiteral("/hostel/rooms");

} // namespace

namespace {

// The action of a room screen, run by the tab while it lives (else it gives nothing).
QCoro::Task<bool> deleteThrough(QPointer<HostelRoomsScreen> tab, Json room)
{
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

QCoro::Task<std::optional<Json>> detailThrough(QPointer<HostelRoomsScreen> tab, Json room)
{
    if (!tab)
        co_return std::nullopt;
    co_return co_await tab->openRoomDetail(std::move(room));
}

} // namespace

HostelRoomsScreen::HostelRoomsScreen(AuthProvider &auth, QWidget *parent)
    : QWidget(parent), m_auth(&auth), m_api(std::make_shared<SchoolApiService>())
{
    setObjectName(QStringLiteral("hostelRoomsScreen"));
    m_bar = new TopBar(QStringLiteral("Hostel Rooms"), false, {}, this);
    m_refresh = new QAction(QStringLiteral("Refresh"), this);
    m_refresh->setObjectName(QStringLiteral("hostelRoomsRefresh"));
    m_refresh->setShortcut(QKeySequence(Qt::Key_F5));
    m_refresh->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(m_refresh, &QAction::triggered, this, &HostelRoomsScreen::reload);
    addAction(m_refresh);
    m_bar->addAction(m_refresh, QStringLiteral("refresh-cw"));
    m_add = new QAction(QStringLiteral("Add hostel"), this);
    m_add->setObjectName(QStringLiteral("hostelRoomsAdd"));
    connect(m_add, &QAction::triggered, this, [this] { launch(showAddHostelSheet(), QStringLiteral("add hostel")); });
    m_bar->addAction(m_add, QStringLiteral("plus-circle"));

    m_model = new RecordListModel(this);
    m_list = new ActionCardView([this](const Json &group) {
        ActionCard card = hostelTile(json::text(json::find(group, "name")), json::text(json::find(group, "subtitle")),
                                     QStringLiteral("home"));
        if (canManage()) {
            card.chevron = false;
            card.actionIcon = QStringLiteral("edit-2");
            card.actionTip = QStringLiteral("Edit hostel");
        }
        return card;
    });
    m_list->setObjectName(QStringLiteral("hostelList"));
    m_list->setModel(m_model);
    connect(m_list->cardDelegate(), &ActionCardDelegate::cardClicked, this, [this](int row) {
        if (row >= 0 && std::size_t(row) < m_groups.size())
            launch(openHostelRooms(m_groups[row].name, m_groups[row].rooms), QStringLiteral("hostel rooms"));
    });
    connect(m_list->cardDelegate(), &ActionCardDelegate::actionRequested, this, [this](int row) {
        if (row >= 0 && std::size_t(row) < m_groups.size() && canManage())
            launch(showEditHostelSheet(m_groups[row].name, m_groups[row].rooms), QStringLiteral("edit hostel"));
    });

    m_page = new LoadingPage(this);
    m_page->refreshAction()->setShortcut(QKeySequence()); // F5 is the tab's own Refresh
    m_page->setPlaceholder(spinnerPage(QStringLiteral("hostelRoomsLoading")));
    m_page->setFailurePanel([](const QString &, std::function<void()> retry) -> QWidget * {
        auto *panel = new ServerState(QStringLiteral("No data available"), QStringLiteral("Please try again after a moment."),
                                      kHouseIcon, std::move(retry));
        panel->setObjectName(QStringLiteral("hostelRoomsFailure"));
        return panel;
    });
    auto *empty = new ServerState(QStringLiteral("No hostels yet"), QStringLiteral("Tap + to add hostel name and room numbers."),
                                  kHouseIcon, [this] { reload(); });
    empty->setObjectName(QStringLiteral("hostelRoomsEmpty"));
    m_page->setEmptyPanel(empty);
    m_page->setContent(paddedList(m_list));
    m_page->setLoad<JsonList>([this]() { return load(); }, [this](JsonList &rooms) { return show(rooms); });
    connect(m_page, &LoadingPage::loadFinished, this, &HostelRoomsScreen::loadFinished);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bar);
    layout->addWidget(m_page, 1);

    m_floatingAdd = new FloatingButton(QStringLiteral("plus"), QStringLiteral("Add hostel"), this);
    m_floatingAdd->setObjectName(QStringLiteral("hostelRoomsFloatingAdd"));
    connect(m_floatingAdd, &QToolButton::clicked, m_add, &QAction::trigger);

    showRoles();
    connect(&auth, &AuthProvider::changed, this, &HostelRoomsScreen::showRoles);
    listenToHostelSync(this, [this] { reload(); });
    m_page->load();
}

HostelRoomsScreen::~HostelRoomsScreen() = default;

bool HostelRoomsScreen::canManage() const
{
    return isHostelManager(m_auth);
}

void HostelRoomsScreen::showRoles()
{
    const bool manager = canManage();
    m_add->setVisible(manager);
    if (QWidget *button = m_bar->findChild<QWidget *>(QStringLiteral("hostelRoomsAddButton")))
        button->setVisible(manager);
    m_floatingAdd->setVisible(manager);
    m_list->viewport()->update();
}

QCoro::Task<JsonList> HostelRoomsScreen::load()
{
    const QString token = accessToken(m_auth);
    if (token.isEmpty())
        throw SchoolApiException(QStringLiteral("Please login again"));
    auto api = m_api;
    co_return co_await api->getFeatureList(token, kRoomsPath);
}

bool HostelRoomsScreen::show(JsonList &rooms)
{
    m_rooms = std::move(rooms);
    rebuildCards();
    return !m_groups.empty();
}

void HostelRoomsScreen::rebuildCards()
{
    m_groups = groupByHostel(m_rooms);
    JsonList cards;
    cards.reserve(m_groups.size());
    for (const HostelGroup &group : m_groups)
        cards.push_back(Json{{"name", ss(group.name)}, {"subtitle", ss(hostelCardSubtitle(group.rooms))}});
    m_model->setRecords(std::move(cards));
}

void HostelRoomsScreen::reload()
{
    m_page->load();
}

void HostelRoomsScreen::reloadAndSync()
{
    reload();
    broadcastHostelSync(this);
}

QCoro::Task<> HostelRoomsScreen::openHostelRooms(QString hostelName, RoomList rooms)
{
    Navigator *navigator = Navigator::instance();
    if (!navigator || !m_auth)
        co_return;
    const QPointer<HostelRoomsScreen> tab(this);
    HostelRoomListScreen::Actions actions{
        [tab](Json room) { return deleteThrough(tab, std::move(room)); },
        [tab](Json room) { return editThrough(tab, std::move(room)); },
        [tab](Json room) { return detailThrough(tab, std::move(room)); },
    };
    auto *page = new HostelRoomListScreen(*m_auth, hostelName, std::move(rooms), canManage(), std::move(actions));
    auto alive = guard(this);
    const QVariant result = co_await navigator->pushWidget(page, QStringLiteral("/hostel/rooms"));
    if (alive && result.toBool())
        reload();
}

QCoro::Task<std::optional<Json>> HostelRoomsScreen::openRoomDetail(Json room)
{
    Navigator *navigator = Navigator::instance();
    if (!navigator || !m_auth)
        co_return std::nullopt;
    const QPointer<HostelRoomsScreen> tab(this);
    auto *page = new HostelRoomDetailScreen(*m_auth, std::move(room), canManage(),
                                            [tab](Json record) { return editThrough(tab, std::move(record)); });
    const QVariant result = co_await navigator->pushWidget(page, QStringLiteral("/hostel/room"));
    if (!result.canConvert<Json>())
        co_return std::nullopt;
    co_return result.value<Json>();
}

QCoro::Task<bool> HostelRoomsScreen::deleteRoom(Json room)
{
    const QString token = accessToken(m_auth);
    const QString id = idText(room);
    if (token.isEmpty() || id.isEmpty())
        co_return false;
    auto alive = guard(this);
    auto api = m_api;
    std::optional<QString> failure;
    try {
        co_await api->deleteFeatureItem(token, kRoomsPath + QLatin1Char('/') + api::seg(id));
    } catch (const SchoolApiException &refusal) {
        failure = refusal.message;
    } catch (const std::exception &error) {
        // No connection: the delete has no time-out, and its failure is shown like a refusal.
        failure = QString::fromUtf8(error.what());
    }
    if (failure) {
        if (alive)
            AppFeedback::showMessage(*failure, true);
        co_return false;
    }
    if (!alive)
        co_return true;
    reloadAndSync();
    AppFeedback::showSnackBar(SnackBarRequest::plain(QStringLiteral("Room deleted")));
    co_return true;
}

QCoro::Task<> HostelRoomsScreen::showAddHostelSheet()
{
    AppFeedback::showMessage(UnavailableScreen::messageFor(QStringLiteral("Adding a hostel")));
    co_return;
}

QCoro::Task<std::optional<Json>> HostelRoomsScreen::showEditRoomSheet(Json)
{
    AppFeedback::showMessage(UnavailableScreen::messageFor(QStringLiteral("Editing a room")));
    co_return std::nullopt;
}

QCoro::Task<bool> HostelRoomsScreen::showEditHostelSheet(QString, RoomList)
{
    AppFeedback::showMessage(UnavailableScreen::messageFor(QStringLiteral("Editing a hostel")));
    co_return false;
}

} // namespace qb::hostel
