/*
 * Loads the allocations, groups them by hostel and shows one card per hostel, with the drill-down
 * and the assign sheet behind them. LoadingPage calls load() and hands the records to show(),
 * which fills both m_groups and the card model; a click uses the card's row as an index into
 * m_groups, so the two must stay in step. Changes end in reload() or reloadAndSync(), so the cards
 * are drawn from a new load rather than edited in place. The longer tasks check a guard after
 * waiting, as the screen may be gone by then.
 */
#include "screens/hostel/hostel_allocations_screen.h"

#include "context/auth_provider.h"
#include "core/async.h"
#include "core/navigator.h"
#include "platform/platform.h"
#include "screens/hostel/hostel_assign_sheet.h"
#include "screens/hostel/hostel_assigned_screens.h"
#include "screens/hostel/hostel_list_page.h"
#include "screens/hostel/hostel_records.h"
#include "screens/hostel/hostel_views.h"
#include "core/overlay.h"
#include "services/api_errors.h"
#include "services/school_api_paths.h"
#include "services/school_api_service.h"
#include "widgets/action_card_view.h"
#include "widgets/app_feedback.h"
#include "widgets/list_top.h"
#include "widgets/loading_page.h"
#include "widgets/record_list_model.h"
#include "widgets/save_routine.h"

#include <QAction>

namespace qb {

namespace {

const QString kAllocationsPath = QStringLiteral("/hostel/allocations");
const QString kRoomsPath = QStringLiteral("/hostel/rooms");

// A list, or the text of why it could not be read.
struct Fetched
{
    // Stays empty when failure is set, so callers look at failure first.
    JsonList records;
    std::optional<QString> failure;
};

// Turns an exception into a text. Awaiting the result therefore doesn't throw for a failed
// request, and a caller with two requests can wait for both and then decide.
QCoro::Task<Fetched> fetched(QCoro::Task<JsonList> request)
{
    Fetched out;
    try {
        out.records = co_await std::move(request);
    } catch (...) {
        out.failure = failureMessage(std::current_exception());
    }
    co_return out;
}

// The drill-down's actions, run by the allocations screen while it lives (else they give false).
QCoro::Task<bool> assignThrough(QPointer<HostelAllocationsScreen> screen, std::optional<qint64> roomId)
{
    if (!screen)
        co_return false;
    co_return co_await screen->showAssignSheet(roomId);
}

// The page opened by openHostel() holds this action and may outlast the screen, so the pointer is
// tested before use. The id is taken by value because it has to live in the coroutine's own frame.
QCoro::Task<bool> deleteThrough(QPointer<HostelAllocationsScreen> screen, QString id)
{
    if (!screen)
        co_return false;
    co_return co_await screen->deleteAllocation(std::move(id));
}

} // namespace

QWidget *makeHostelAllocationsScreen(AuthProvider &auth, bool withBack, QWidget *parent)
{
    return new HostelAllocationsScreen(auth, withBack, parent);
}

// Wires the page's parts to this screen. The click handler and the load callbacks are set before
// start(), which is given reload() to call.
HostelAllocationsScreen::HostelAllocationsScreen(AuthProvider &auth, bool withBack, QWidget *parent)
    : QWidget(parent), m_auth(&auth), m_api(auth.api())
{
    setObjectName(QStringLiteral("hostelAllocationsScreen"));
    const hostel::HostelListLook look{QStringLiteral("Hostel Allocations"),
                              QStringLiteral("hostelAllocations"),
                              QStringLiteral("hostelAllocationList"),
                              QStringLiteral("Assign students"),
                              QStringLiteral("user-plus"),
                              QStringLiteral("user-plus"),
                              QStringLiteral("No hostel allocations"),
                              isHostelManager(&auth) ? QStringLiteral("Tap + to select a class and assign multiple students.")
                                                     : QStringLiteral("Hostel details will appear after allocation.")};
    m_parts = hostel::buildHostelListPage(
        this, look, withBack,
        [](const Json &hostel) {
            // Reads the two keys that show() writes into each card; these cards are not backend
            // records, so a change of key is needed in both places.
            return hostelTile(json::text(json::find(hostel, "name")), json::text(json::find(hostel, "subtitle")), QStringLiteral("users"));
        },
        [this] { reload(); }, [this] { launch(showAssignSheet(std::nullopt), QStringLiteral("assign students")); });
    // The row is checked against m_groups before it is used as an index. The group is then copied
    // into openHostel().
    connect(m_parts.list->cardDelegate(), &ActionCardDelegate::cardClicked, this, [this](int row) {
        if (row >= 0 && std::size_t(row) < m_groups.size())
            launch(openHostel(m_groups[std::size_t(row)]), QStringLiteral("hostel allocations"));
    });
    m_parts.page->setLoad<hostel::AllocationList>([this]() { return load(); }, [this](hostel::AllocationList &records) { return show(records); });
    connect(m_parts.page, &LoadingPage::loadFinished, this, &HostelAllocationsScreen::loadFinished);

    m_parts.start(this, auth, [this] { reload(); });
}

HostelAllocationsScreen::~HostelAllocationsScreen() = default;

bool HostelAllocationsScreen::canManage() const
{
    return isHostelManager(m_auth);
}

QCoro::Task<hostel::AllocationList> HostelAllocationsScreen::load()
{
    return hostel::readHostelList(m_api, m_auth, kAllocationsPath);
}

// Replaces the groups and the cards together, in the same order, which is what lets a row serve as
// an index. Gives false when there is nothing to list.
bool HostelAllocationsScreen::show(hostel::AllocationList &records)
{
    m_groups = hostel::groupAllocationsByHostel(records);
    JsonList cards;
    cards.reserve(m_groups.size());
    for (const hostel::HostelAllocations &hostel : m_groups)
        cards.push_back(Json{{"name", ss(hostel.hostelName)}, {"subtitle", ss(hostelAllocationSubtitle(hostel))}});
    m_parts.model->setRecords(std::move(cards));
    return !m_groups.empty();
}

void HostelAllocationsScreen::reload()
{
    m_parts.page->load();
}

void HostelAllocationsScreen::reloadAndSync()
{
    reload();
    broadcastHostelSync(this);
}

// Takes the hostel by value: a reload while the rooms page is open replaces m_groups, and a
// reference into it would dangle.
QCoro::Task<> HostelAllocationsScreen::openHostel(hostel::HostelAllocations hostel)
{
    Navigator *navigator = Navigator::instance();
    if (!navigator || !m_auth)
        co_return;
    // The actions capture this QPointer instead of the raw this, so they turn into a plain false
    // once the screen is destroyed.
    const QPointer<HostelAllocationsScreen> screen(this);
    AllocationActions actions{
        [screen](std::optional<qint64> roomId) { return assignThrough(screen, roomId); },
        [screen](QString id) { return deleteThrough(screen, std::move(id)); },
    };
    auto *page = new HostelAssignedRoomsScreen(*m_auth, std::move(hostel), canManage(), std::move(actions));
    auto alive = guard(this);
    const QVariant result = co_await navigator->pushWidget(page, QStringLiteral("/hostel/assigned-rooms"));
    // A page closed without a result gives an invalid QVariant, which toBool() reads as false, so
    // nothing is reloaded.
    if (alive && result.toBool())
        reload();
}

// An empty id is turned away first, since the path would otherwise end in a bare slash and name no
// allocation.
QCoro::Task<bool> HostelAllocationsScreen::deleteAllocation(QString id)
{
    if (id.isEmpty())
        co_return false;
    std::function<void()> reloadAfter = [this] { reloadAndSync(); };
    QCoro::Task<bool> deleting = hostel::deleteHostelRecord(this, m_api, m_auth, kAllocationsPath + QLatin1Char('/') + api::seg(id), std::move(reloadAfter),
                                                    QStringLiteral("Hostel allocation deleted"));
    co_return co_await std::move(deleting);
}

// Fetches rooms and classes, opens the sheet and waits for it to close. The result is false when
// there is no token or navigator, when either list fails, or when the sheet ends without a count
// above 0.
QCoro::Task<bool> HostelAllocationsScreen::showAssignSheet(std::optional<qint64> initialRoomId)
{
    const QString token = accessToken(m_auth);
    Navigator *navigator = Navigator::instance();
    if (token.isEmpty() || !navigator || !m_auth)
        co_return false;
    // The guard is made before the first wait, and the service is held by a shared pointer of this
    // coroutine's own, so both can be used even if the screen is destroyed meanwhile.
    auto alive = guard(this);
    auto api = m_api;
    // Both requests are under way before either is awaited.
    auto rooms = fetched(api->getFeatureList(token, kRoomsPath));
    auto classes = fetched(api->getContentClasses(token));
    const Fetched roomList = co_await std::move(rooms);
    const Fetched classList = co_await std::move(classes);
    if (!alive)
        co_return false;
    // One message is enough: if both lists failed, the text of the rooms' failure is shown.
    if (const std::optional<QString> failure = roomList.failure ? roomList.failure : classList.failure) {
        AppFeedback::showMessage(*failure, MessageKind::failure);
        co_return false;
    }
    auto *sheet = new HostelAssignSheet(*m_auth, api, roomList.records, classList.records, initialRoomId,
                                        platform::clock().now().date());
    const ModalHandle handle = navigator->overlay()->openSheet(
        sheet, ModalOptions{.dismissible = true, .objectName = QStringLiteral("assignSheetScrim")});
    const QVariant result = co_await handle.result();
    // The sheet closes with a qsizetype, the number of students; the type here must match it. A
    // dismissed sheet leaves no valid value and counts as 0.
    const qsizetype assigned = result.isValid() ? result.value<qsizetype>() : 0;
    if (assigned <= 0)
        co_return false;
    if (alive) {
        // New allocations: the list shows its top when it comes back.
        showTopAtNextReload(m_parts.list);
        // The request for the top is made before this reload, so that it applies to it.
        reloadAndSync();
        AppFeedback::showSnackBar(SnackBarRequest::plain(QStringLiteral("%1 students assigned").arg(assigned), MessageKind::success));
    }
    // True even when the screen has gone, because the assignment was saved and the caller may have
    // to refresh.
    co_return true;
}

} // namespace qb
