/*
 * Lists the vans and rejection alerts for staff and runs the actions on them. The page calls
 * load(), the reply passes through showResult() into the management view, and loadStaff() hands
 * the alerts to handleNewAlerts() on the way. Signals of the view start the action coroutines
 * through launch(); these take a guard before they wait, check it before touching the screen
 * again, and reload after a change. Busy flags and the two row routines stop a second press from
 * starting the same action twice. The timer repeats the reload for some roles.
 */
#include "screens/transport/staff_van_screen.h"
#include "context/auth_provider.h"
#include "core/app_log.h"
#include "core/async.h"
#include "core/dialogs.h"
#include "core/navigator.h"
#include "screens/transport/all_vans_live_screen.h"
#include "screens/transport/student_van_sheet.h"
#include "screens/transport/van_details_rules.h"
#include "screens/transport/van_details_sheet.h"
#include "screens/transport/van_management_view.h"
#include "screens/transport/van_records.h"
#include "screens/transport/van_sheets.h"
#include "services/alert_sound_player.h"
#include "services/api_errors.h"
#include "services/school_api_paths.h"
#include "services/school_api_service.h"
#include "widgets/app_feedback.h"
#include "widgets/list_top.h"
#include "widgets/loading_page.h"
#include "widgets/save_routine.h"
#include "widgets/top_bar.h"
#include "widgets/van_alert_coordinator.h"
#include "widgets/van_rejection_alert_dialog.h"

#include <QAction>
#include <QDebug>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>

namespace qb {

namespace {

// The screen width from which the title bar has room for the all-vans button: at 599 it is hidden,
// at 600 it is shown.
constexpr int kWideActions = 600;

// The entries of a reply list that are maps, in their order.
JsonList mapsOnly(const JsonList &list)
{
    // Later code looks up keys in the entries, so anything else is left out: a list of a map, a
    // null and a text becomes a list of one map.
    JsonList maps;
    for (const Json &entry : list)
        if (entry.is_object())
            maps.push_back(entry);
    return maps;
}

} // namespace

StaffVanScreen::StaffVanScreen(AuthProvider &auth, QWidget *parent)
    : VanScreen(auth, parent)
{
    // Read once for the Add Van action, which is therefore fixed for the life of the screen.
    // showResult() and staffTick() read the role afresh.
    const std::optional<UserRole> who = role();
    m_allVans = new QAction(QStringLiteral("Track All Vans Live"), this);
    m_allVans->setObjectName(QStringLiteral("trackAllVans"));
    connect(m_allVans, &QAction::triggered, this, [this] { openAllVansLiveTracking({}); });
    QToolButton *allVans = m_bar->addAction(m_allVans, QStringLiteral("grid"));
    // The screen may not have its final size yet; resizeEvent() decides again when it gets one.
    allVans->setVisible(width() >= kWideActions);
    addRefreshAction();
    if (who == UserRole::admin) {
        m_add = new QAction(QStringLiteral("Add Van"), this);
        m_add->setObjectName(QStringLiteral("addVan"));
        connect(m_add, &QAction::triggered, this, [this] { launch(createVan(), QStringLiteral("van sheet")); });
        m_bar->addAction(m_add, QStringLiteral("plus"));
    }

    m_manage = new VanManagementView;
    m_deletes = new RowRoutine(this);
    m_resends = new RowRoutine(this);
    // The view gets the same routine that resendFromCard() runs on, so both go by one set of busy
    // alert ids.
    m_manage->setBusyRows(m_resends);
    auto *staffScroll = new QScrollArea;
    m_scroll = staffScroll;
    staffScroll->setObjectName(QStringLiteral("staffBody"));
    staffScroll->setFrameShape(QFrame::NoFrame);
    staffScroll->setWidgetResizable(true);
    staffScroll->setWidget(m_manage);
    connect(m_manage, &VanManagementView::trackAllRequested, this, [this](const std::vector<Json> &vans) { openAllVansLiveTracking(vans); });
    connect(m_manage, &VanManagementView::trackStudentRequested, this, [this] { launch(trackStudentVan(), QStringLiteral("student van")); });
    connect(m_manage, &VanManagementView::openRequested, this, [this](const Json &van) { openVanDetails(van); });
    connect(m_manage, &VanManagementView::editRequested, this, [this](const Json &van) { launch(createVan(van), QStringLiteral("van sheet")); });
    connect(m_manage, &VanManagementView::deleteRequested, this, [this](const Json &van) { launch(deleteVan(van), QStringLiteral("van delete")); });
    connect(m_manage, &VanManagementView::assignRequested, this,
            [this](const Json &van) { launch(assignStudentToVan(van), QStringLiteral("van assignment")); });
    connect(m_manage, &VanManagementView::resendRequested, this, [this](const Json &alert) { launch(resendFromCard(alert), QStringLiteral("van resend")); });
    setBody(staffScroll);
    // The two handlers must be in place before the first load() below: one makes the result, the
    // other puts it into the view.
    m_page->setLoad<Json>([this] { return load(); }, [this](Json &result) { return showResult(result); });

    // New alerts open in the rejection dialog.
    VanRejectionAlertDialog::install();
    // Set-up: the first load, then the reload every 5 seconds.
    m_page->load();
    m_staffTimer.setInterval(kStaffReloadMs);
    connect(&m_staffTimer, &QTimer::timeout, this, &StaffVanScreen::staffTick);
    m_staffTimer.start();
}

void StaffVanScreen::resizeEvent(QResizeEvent *event)
{
    VanScreen::resizeEvent(event);
    // The button is looked up by object name at each resize; without a match its visibility stays
    // as it was.
    if (QToolButton *button = m_bar->findChild<QToolButton *>(QStringLiteral("trackAllVansButton")))
        button->setVisible(width() >= kWideActions);
}

void StaffVanScreen::staffTick()
{
    // The role is read at each tick, so a change of role counts from the next one. The timer
    // itself keeps running for roles that do not reload.
    const std::optional<UserRole> who = role();
    if (who == UserRole::admin || who == UserRole::receptionist || who == UserRole::teacher)
        reload();
}

QCoro::Task<Json> StaffVanScreen::load()
{
    // Inside a coroutine the exception is kept in the task and reaches whoever awaits it, here the
    // page, rather than the caller of load().
    const QString token = accessToken();
    if (token.isEmpty())
        throw SchoolApiException(QStringLiteral("Please login again"));
    co_return co_await loadStaff(token);
}

QCoro::Task<Json> StaffVanScreen::loadStaff(QString token)
{
    // The local copy keeps the service alive through both waits, even when the screen is deleted
    // meanwhile.
    const std::shared_ptr<SchoolApiService> api = m_api;
    auto self = guard(this);
    JsonList vans;
    JsonList alerts;
    try {
        // Both at once; a failure of either is an empty list.
        QCoro::Task<JsonList> vansTask = api->getFeatureList(token, QStringLiteral("/admin/vans"));
        // QCoro tasks run from the call on, so this request starts before the first is awaited.
        // Replies that take 300 and 400 ms together cost about 400, not 700.
        QCoro::Task<JsonList> alertsTask = api->getVanAlerts(token);
        try {
            vans = mapsOnly(co_await std::move(vansTask));
        } catch (...) {
            qCDebug(qb::appLog).noquote() << QStringLiteral("Error loading vans: ") + describeException(std::current_exception());
        }
        // Each reply has its own handler, so failing alerts leave the vans that were already
        // stored untouched.
        try {
            alerts = mapsOnly(co_await std::move(alertsTask));
        } catch (...) {
        }
    } catch (...) {
        // Reached when starting one of the calls throws, outside the inner handlers; the page then
        // gets two empty lists instead of an error.
        vans.clear();
        alerts.clear();
    }
    // Only this step touches the screen, so only it needs the guard. The result is built from
    // locals and is returned in either case.
    if (self)
        handleNewAlerts(alerts);
    Json result = Json::object();
    result["vans"] = Json(vans);
    result["alerts"] = Json(alerts);
    co_return result;
}

bool StaffVanScreen::showResult(Json &result)
{
    // Signed out meanwhile: the list without any management.
    const UserRole who = role().value_or(UserRole::teacher);
    // A map gives the vans and the alerts; a list is the vans alone.
    JsonList vans;
    JsonList alerts;
    // A missing key or a value that is not a list gives an empty list; get() on another type would
    // throw.
    const auto listOf = [](const Json *value) { return value && value->is_array() ? mapsOnly(value->get<JsonList>()) : JsonList(); };
    if (result.is_array()) {
        vans = listOf(&result);
    } else {
        vans = listOf(json::find(result, "vans"));
        alerts = listOf(json::find(result, "alerts"));
    }
    // Two separate rights go to the view: managing vans, as the rules decide it for the role, and
    // being an admin.
    m_manage->present(std::move(vans), std::move(alerts), transport::canManageVans(who), who == UserRole::admin);
    return true;
}

void StaffVanScreen::handleNewAlerts(const JsonList &alerts)
{
    VanAlertCoordinator &coordinator = VanAlertCoordinator::instance();
    // These checks come before the coordinator is asked for an unseen alert, so one that is held
    // back now can be found by a later reload. m_alertPending covers the 400 ms before the dialog
    // opens, when isShowing() is not yet true; without it a reload in that gap could ring again.
    if (alerts.empty() || !isVisible() || coordinator.isShowing() || m_alertPending)
        return;
    std::optional<Json> alert = coordinator.firstUnseen(alerts);
    if (!alert)
        return;
    // The sound and the dialog are launched separately, so neither waits for the other and a
    // failing sound does not hold back the alert.
    launch(AlertSoundPlayer::playAlertSound(), QStringLiteral("van alert sound"));
    launch(presentLater(std::move(*alert)), QStringLiteral("van alert"));
}

QCoro::Task<> StaffVanScreen::presentLater(Json alert)
{
    auto self = guard(this);
    // Set before the first wait. The coroutine runs up to that point within the call, so the flag
    // already holds when handleNewAlerts() returns.
    m_alertPending = true;
    co_await sleepFor(kAlertDelayMs);
    if (!self)
        co_return;
    // Cleared before the dialog is asked for; from here on the coordinator's isShowing() has to
    // hold back further alerts.
    m_alertPending = false;
    // The coordinator opens it unless another dialog is open or the screen went meanwhile; a
    // resend makes it unseen again, and the screen reloads.
    QPointer<StaffVanScreen> screen(this);
    // Both callbacks hold a QPointer instead of this, because the coordinator may call them after
    // the screen is gone.
    const auto stillShown = [screen] { return !screen.isNull(); };
    const auto reloadAfterResend = [screen] {
        if (screen)
            screen->reload();
    };
    co_await VanAlertCoordinator::instance().present(std::move(alert), m_auth, stillShown, reloadAfterResend);
}

void StaffVanScreen::openAllVansLiveTracking(std::vector<Json> vans)
{
    // The navigator is checked before the screen is created, so no widget is made that nobody
    // would take.
    if (Navigator *navigator = Navigator::instance())
        launch(navigator->pushWidget(new AllVansLiveTrackingScreen(*m_auth, std::move(vans))), QStringLiteral("all vans"));
}

void StaffVanScreen::openVanDetails(const Json &van)
{
    launch(VanDetailsSheet::open(van, transport::vanDetailsFirstTab(van)), QStringLiteral("van details"));
}

QCoro::Task<> StaffVanScreen::trackStudentVan()
{
    auto self = guard(this);
    const QString token = accessToken();
    if (token.isEmpty() || m_trackingStudent)
        co_return;
    // Set before the sheet loads its data, so a second press during that load opens no second
    // sheet. It stays set until the sheet closes.
    m_trackingStudent = true;
    co_await StudentVanSheet::run(m_api, token, QPointer<QWidget>(this));
    if (self)
        m_trackingStudent = false;
}

QCoro::Task<> StaffVanScreen::createVan(std::optional<Json> van)
{
    auto self = guard(this);
    const QString token = accessToken();
    if (token.isEmpty())
        co_return;
    // Noted before van is moved into the sheet. Only a newly added van makes the grid go to its
    // top; an edit does not.
    const bool adding = !van;
    const bool saved = co_await VanSheet::run(m_api, token, std::move(van));
    if (saved && self) {
        // A new van: the grid shows its top when it comes back.
        if (adding)
            showTopAtNextReload(m_manage->grid(), m_scroll);
        // Must follow the request above, which takes effect at the next reload.
        reload();
    }
    // Also sent when the sheet was closed without saving; the early return for a missing token
    // sends nothing.
    if (self)
        emit actionEnded();
}

QCoro::Task<> StaffVanScreen::deleteVan(Json van)
{
    auto self = guard(this);
    const QString token = accessToken();
    const QString id = transport::vanId(van);
    if (token.isEmpty() || id.isEmpty() || m_deletes->isBusy(id))
        co_return;
    // The van is busy from the question to the reply: a second Delete meanwhile does nothing.
    const Confirmation question{.title = QStringLiteral("Delete Van"),
                                .text = QStringLiteral("Delete ") + transport::vanPlateOr(van, QStringLiteral("this van"))
                                    + QStringLiteral(" and remove its student assignments?")};
    // Everything is captured by value and nothing through this, so the question and the request do
    // not depend on the screen staying alive.
    const auto work = [api = m_api, token, id, question] {
        return confirmThen(question, [api, token, id] { return api->deleteFeatureItem(token, QStringLiteral("/admin/van/") + api::seg(id)); });
    };
    // There are three outcomes: true for deleted, false for kept, and empty when the work gave no
    // result. An empty optional does not equal false, so it passes the check below, skips the
    // success part and still sends actionEnded().
    const std::optional<bool> deleted = co_await m_deletes->runFor(id, work);
    if (!self || deleted == false)
        co_return; // gone, or kept
    // False has been ruled out above, so having a value here means true.
    if (deleted) {
        reload();
        AppFeedback::showMessage(QStringLiteral("Van deleted"), MessageKind::success);
    }
    emit actionEnded();
}

QCoro::Task<> StaffVanScreen::assignStudentToVan(Json van)
{
    auto self = guard(this);
    const QString token = accessToken();
    if (token.isEmpty() || m_assigning)
        co_return;
    // One flag serves the whole screen: while students are being assigned to one van, no other
    // van's assignment can start. Deletes and resends are checked per id instead.
    m_assigning = true;
    const bool assigned = co_await AssignStudentsSheet::run(m_api, token, std::move(van), QPointer<QWidget>(this));
    if (!self)
        co_return;
    m_assigning = false;
    if (assigned)
        reload();
    emit actionEnded();
}

QCoro::Task<> StaffVanScreen::resendFromCard(Json alert)
{
    auto self = guard(this);
    const QString token = accessToken();
    const QString id = vanAlert::id(alert);
    if (token.isEmpty() || id.isEmpty() || m_resends->isBusy(id))
        co_return;
    // The work yields the text to show on success, which is why the result below is an optional
    // string and not a bool.
    const auto work = [api = m_api, token, id] {
        return resendVanArrival(api, token, id, QStringLiteral("Arrival request resent to parent"));
    };
    const std::optional<QString> sent = co_await m_resends->runFor(id, work);
    if (!self)
        co_return;
    // An empty result shows no success message and reloads nothing, but the action still counts as
    // ended.
    if (sent) {
        AppFeedback::showMessage(*sent, MessageKind::success);
        reload();
    }
    emit actionEnded();
}

} // namespace qb
