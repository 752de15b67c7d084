#include "screens/transport/van_screen.h"
#include "context/auth_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/navigator.h"
#include "platform/platform.h"
#include "screens/transport/all_vans_live_screen.h"
#include "screens/transport/parent_van_view.h"
#include "screens/transport/transport_markers.h"
#include "screens/transport/student_van_sheet.h"
#include "screens/transport/van_details_rules.h"
#include "screens/transport/van_details_sheet.h"
#include "screens/transport/van_management_view.h"
#include "screens/transport/van_records.h"
#include "screens/transport/van_sheets.h"
#include "services/alert_sound_player.h"
#include "services/api_errors.h"
#include "services/school_api_service.h"
#include "widgets/app_feedback.h"
#include "widgets/form_fields.h"
#include "widgets/loading_page.h"
#include "widgets/save_routine.h"
#include "widgets/server_state.h"
#include "widgets/top_bar.h"
#include "widgets/van_alert_coordinator.h"
#include "widgets/van_rejection_alert_dialog.h"
#include "core/dialogs.h"
#include "services/school_api_paths.h"

#include <QAction>
#include <QDebug>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb::transport {

namespace {

constexpr char32_t kVanIcon = 0xE9F5;
constexpr int kWideActions = 600;
const QColor kBarBlue = QColor::fromRgba(0xFF2563EB);

// The entries of a reply list that are maps, in their order.
JsonList mapsOnly(const JsonList &list)
{
    JsonList maps;
    for (const Json &entry : list)
        if (entry.is_object())
            maps.push_back(entry);
    return maps;
}

} // namespace

bool VanScreen::isStaff(UserRole role)
{
    return role == UserRole::admin || role == UserRole::receptionist || role == UserRole::teacher || role == UserRole::officeExecutive;
}

QString VanScreen::titleFor(UserRole role)
{
    return role == UserRole::teacher || role == UserRole::receptionist ? QStringLiteral("Student Van Management") : QStringLiteral("Van Tracking");
}

VanScreen::VanScreen(AuthProvider &auth, QWidget *parent)
    : QWidget(parent), m_auth(&auth), m_api(std::make_shared<SchoolApiService>())
{
    setObjectName(QStringLiteral("vanScreen"));
    setAutoFillBackground(true);
    QPalette ground = palette();
    ground.setColor(QPalette::Window, Palette::pageBackground.pick());
    setPalette(ground);

    const std::optional<UserRole> who = role();
    m_bar = new TopBar(titleFor(who.value_or(UserRole::parent)), true, kBarBlue, this);
    popOnBack(m_bar, this);
    m_allVans = new QAction(QStringLiteral("Track All Vans Live"), this);
    m_allVans->setObjectName(QStringLiteral("trackAllVans"));
    connect(m_allVans, &QAction::triggered, this, [this] { openAllVansLiveTracking({}); });
    m_page = new LoadingPage(this);
    QToolButton *allVans = m_bar->addAction(m_allVans, QStringLiteral("grid"));
    allVans->setVisible(who && isStaff(*who) && width() >= kWideActions);
    m_bar->addAction(m_page->refreshAction(), QStringLiteral("refresh-cw"));
    if (who == UserRole::admin) {
        m_add = new QAction(QStringLiteral("Add Van"), this);
        m_add->setObjectName(QStringLiteral("addVan"));
        connect(m_add, &QAction::triggered, this, [this] { launch(createVan(), QStringLiteral("van sheet")); });
        m_bar->addAction(m_add, QStringLiteral("plus"));
    }

    m_body = new QStackedWidget;
    m_manage = new VanManagementView;
    auto *staffScroll = new QScrollArea;
    staffScroll->setObjectName(QStringLiteral("staffBody"));
    staffScroll->setFrameShape(QFrame::NoFrame);
    staffScroll->setWidgetResizable(true);
    staffScroll->setWidget(m_manage);
    m_staffBody = staffScroll;
    m_body->addWidget(m_staffBody);
    connect(m_manage, &VanManagementView::trackAllRequested, this, [this](const std::vector<Json> &vans) { openAllVansLiveTracking(vans); });
    connect(m_manage, &VanManagementView::trackStudentRequested, this, [this] { launch(trackStudentVan(), QStringLiteral("student van")); });
    connect(m_manage, &VanManagementView::openRequested, this, [this](const Json &van) { openVanDetails(van); });
    connect(m_manage, &VanManagementView::editRequested, this, [this](const Json &van) { launch(createVan(van), QStringLiteral("van sheet")); });
    connect(m_manage, &VanManagementView::deleteRequested, this, [this](const Json &van) { launch(deleteVan(van), QStringLiteral("van delete")); });
    connect(m_manage, &VanManagementView::assignRequested, this,
            [this](const Json &van) { launch(assignStudentToVan(van), QStringLiteral("van assignment")); });
    connect(m_manage, &VanManagementView::resendRequested, this, [this](const Json &alert) { launch(resendFromCard(alert), QStringLiteral("van resend")); });
    m_parent = new ParentVanView;
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("parentScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(m_parent);
    m_body->addWidget(scroll);
    m_page->setContent(m_body);
    m_page->setFailurePanel([](const QString &, std::function<void()>) {
        return new ServerState(QStringLiteral("No data available"), QStringLiteral("Please try again after a moment."), kVanIcon);
    });
    m_page->setLoad<Json>([this] { return load(); }, [this](Json &result) { return showResult(result); });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_bar);
    column->addWidget(m_page, 1);

    connect(m_parent, &ParentVanView::markHomeRequested, this, [this] { launch(markHome(), QStringLiteral("van home marking")); });
    connect(m_parent, &ParentVanView::answerRequested, this,
            [this](const QString &status) { launch(answer(status), QStringLiteral("van arrival answer")); });

    // New alerts open in the rejection dialog.
    VanRejectionAlertDialog::install();
    // Set-up: the saved home, the first load, the staff reload.
    loadCachedHome();
    m_page->load();
    m_staffTimer.setInterval(kStaffReloadMs);
    connect(&m_staffTimer, &QTimer::timeout, this, &VanScreen::staffTick);
    m_staffTimer.start();
    m_liveTimer.setInterval(kLiveRefreshMs);
    connect(&m_liveTimer, &QTimer::timeout, this, &VanScreen::liveTick);
    m_reportTimer.setInterval(kReportEveryMs);
    connect(&m_reportTimer, &QTimer::timeout, this, &VanScreen::reportTick);
}

VanScreen::~VanScreen()
{
    stopReports();
}

std::optional<UserRole> VanScreen::role() const
{
    const std::optional<AppUser> &user = m_auth->user();
    return user ? std::optional<UserRole>(user->role) : std::nullopt;
}

QString VanScreen::activeStudentId() const
{
    const std::optional<AppUser> &user = m_auth->user();
    const Student *student = user ? user->activeStudent() : nullptr;
    return student ? student->id : QString();
}

QString VanScreen::activeStudentName() const
{
    const std::optional<AppUser> &user = m_auth->user();
    const Student *student = user ? user->activeStudent() : nullptr;
    return student ? student->name : QString();
}

void VanScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const std::optional<UserRole> who = role();
    if (QToolButton *button = m_bar->findChild<QToolButton *>(QStringLiteral("trackAllVansButton")))
        button->setVisible(who && isStaff(*who) && width() >= kWideActions);
}

void VanScreen::reload()
{
    m_page->refresh();
}

void VanScreen::staffTick()
{
    const std::optional<UserRole> who = role();
    if (who == UserRole::admin || who == UserRole::receptionist || who == UserRole::teacher)
        reload();
}

QCoro::Task<Json> VanScreen::load()
{
    const QString token = m_auth->accessToken().value_or(QString());
    if (token.isEmpty())
        throw SchoolApiException(QStringLiteral("Please login again"));
    const std::optional<UserRole> who = role();
    if (who && isStaff(*who)) {
        stopLiveRefresh();
        co_return co_await loadStaff(token);
    }
    if (who == UserRole::parent) {
        const QString studentId = activeStudentId();
        if (studentId.isEmpty())
            co_return Json::object();
        startLiveRefresh(token, studentId);
        startReports(token, studentId);
        co_return co_await m_api->getLiveVan(token, studentId);
    }
    stopLiveRefresh();
    stopReports();
    co_return Json::object();
}

QCoro::Task<Json> VanScreen::loadStaff(QString token)
{
    const std::shared_ptr<SchoolApiService> api = m_api;
    auto self = guard(this);
    JsonList vans;
    JsonList alerts;
    try {
        // Both at once; a failure of either is an empty list.
        QCoro::Task<JsonList> vansTask = api->getFeatureList(token, QStringLiteral("/admin/vans"));
        QCoro::Task<JsonList> alertsTask = api->getVanAlerts(token);
        try {
            vans = mapsOnly(co_await std::move(vansTask));
        } catch (...) {
            qDebug().noquote() << QStringLiteral("Error loading vans: ") + describeException(std::current_exception());
        }
        try {
            alerts = mapsOnly(co_await std::move(alertsTask));
        } catch (...) {
        }
    } catch (...) {
        vans.clear();
        alerts.clear();
    }
    if (self)
        handleNewAlerts(alerts);
    Json result = Json::object();
    result["vans"] = Json(vans);
    result["alerts"] = Json(alerts);
    co_return result;
}

bool VanScreen::showResult(Json &result)
{
    const std::optional<UserRole> who = role();
    if (who && isStaff(*who)) {
        // A map gives the vans and the alerts; a list is the vans alone.
        JsonList vans;
        JsonList alerts;
        const auto listOf = [](const Json *value) { return value && value->is_array() ? mapsOnly(value->get<JsonList>()) : JsonList(); };
        if (result.is_array()) {
            vans = listOf(&result);
        } else {
            vans = listOf(json::find(result, "vans"));
            alerts = listOf(json::find(result, "alerts"));
        }
        m_manage->present(std::move(vans), std::move(alerts), canManageVans(*who));
        m_body->setCurrentWidget(m_staffBody);
        return true;
    }
    m_body->setCurrentIndex(1);
    showParent(result.is_object() ? result : Json::object());
    return true;
}

void VanScreen::showParent(const Json &record)
{
    m_record = record;
    const QString studentId = activeStudentId();
    const ParentVanFacts facts = parentVanFacts(record, m_savedHome, activeStudentName(), m_detecting);
    // A home the backend gives is the one this computer remembers for the student.
    if (facts.home && facts.homeFromRecord && !studentId.isEmpty()) {
        platform::preferences().setValue(homeLatitudeKey(studentId), facts.home->latitude);
        platform::preferences().setValue(homeLongitudeKey(studentId), facts.home->longitude);
    }
    QList<MapMarker> markers;
    if (facts.hasVan && facts.van)
        markers.append(raisedVanMarker(*facts.van, facts.plate));
    if (facts.home)
        markers.append(raisedHomeMarker(*facts.home, facts.homeLabel));
    m_parent->present(facts, liveMapInputs(facts.mapCenter.value_or(GeoPoint{}), markers));
    m_parent->homeButton()->setBusy(m_detecting);
    m_parent->setAnswering(m_answering);
}

void VanScreen::handleNewAlerts(const JsonList &alerts)
{
    VanAlertCoordinator &coordinator = VanAlertCoordinator::instance();
    if (alerts.empty() || !isVisible() || coordinator.isShowing() || m_alertPending)
        return;
    std::optional<Json> alert = coordinator.firstUnseen(alerts);
    if (!alert)
        return;
    launch(AlertSoundPlayer::playAlertSound(), QStringLiteral("van alert sound"));
    launch(presentLater(std::move(*alert)), QStringLiteral("van alert"));
}

QCoro::Task<> VanScreen::presentLater(Json alert)
{
    auto self = guard(this);
    m_alertPending = true;
    co_await sleepFor(kAlertDelayMs);
    if (!self)
        co_return;
    m_alertPending = false;
    // The coordinator opens it unless another dialog is open or the screen went meanwhile; a
    // resend makes it unseen again, and the screen reloads.
    QPointer<VanScreen> screen(this);
    const auto stillShown = [screen] { return !screen.isNull(); };
    const auto reloadAfterResend = [screen] {
        if (screen)
            screen->reload();
    };
    co_await VanAlertCoordinator::instance().present(std::move(alert), m_auth, stillShown, reloadAfterResend);
}

void VanScreen::startLiveRefresh(const QString &token, const QString &studentId)
{
    if (m_liveTimer.isActive() && m_liveStudent == studentId)
        return;
    m_liveStudent = studentId;
    m_liveToken = token;
    m_liveFetching = false;
    m_liveTimer.start();
}

void VanScreen::stopLiveRefresh()
{
    m_liveStudent.clear();
    m_liveToken.clear();
    m_liveTimer.stop();
    m_liveFetching = false;
}

void VanScreen::liveTick()
{
    if (m_liveStudent.isEmpty() || m_liveFetching || m_liveStudent != activeStudentId())
        return;
    launch(fetchLive(), QStringLiteral("van live refresh"));
}

QCoro::Task<> VanScreen::fetchLive()
{
    auto self = guard(this);
    const QString student = m_liveStudent;
    const std::shared_ptr<SchoolApiService> api = m_api;
    m_liveFetching = true;
    std::optional<Json> record;
    try {
        record = co_await api->getLiveVan(m_liveToken, student);
    } catch (...) {
        // The last record stays; the next tick tries again.
    }
    if (!self)
        co_return;
    m_liveFetching = false;
    if (record && student == m_liveStudent && student == activeStudentId() && m_page->state() == LoadingPage::State::content)
        showParent(record->is_object() ? *record : Json::object());
    emit liveFetchEnded();
}

void VanScreen::loadCachedHome()
{
    const QString studentId = activeStudentId();
    if (studentId.isEmpty())
        return;
    Preferences &preferences = platform::preferences();
    const std::optional<QVariant> lat = preferences.value(homeLatitudeKey(studentId));
    const std::optional<QVariant> lng = preferences.value(homeLongitudeKey(studentId));
    bool latOk = false;
    bool lngOk = false;
    const double latitude = lat ? lat->toDouble(&latOk) : 0;
    const double longitude = lng ? lng->toDouble(&lngOk) : 0;
    if (latOk && lngOk)
        m_savedHome = GeoPoint{latitude, longitude};
}

QCoro::Task<bool> VanScreen::ensurePermission(bool showMessage)
{
    auto self = guard(this);
    Geolocation &location = platform::geolocation();
    const auto say = [&self, showMessage](const QString &text) {
        if (self && showMessage)
            AppFeedback::showMessage(text, MessageKind::refusal);
    };
    if (!co_await location.isServiceEnabled()) {
        say(QStringLiteral("Please turn on phone location/GPS first"));
        co_return false;
    }
    LocationPermission permission = co_await location.checkPermission();
    if (permission == LocationPermission::denied)
        permission = co_await location.requestPermission();
    if (permission == LocationPermission::denied) {
        say(QStringLiteral("Location permission denied"));
        co_return false;
    }
    if (permission == LocationPermission::deniedForever) {
        say(QStringLiteral("Allow location permission from app settings"));
        co_return false;
    }
    co_return true;
}

void VanScreen::startReports(const QString &token, const QString &studentId)
{
    if ((m_reportsActive || m_reportStarting) && m_reportToken == token && m_reportStudent == studentId)
        return;
    stopReports();
    m_reportToken = token;
    m_reportStudent = studentId;
    m_reportsActive = true;
    launch(setUpReports(m_reportRun), QStringLiteral("van position reports"));
}

QCoro::Task<> VanScreen::setUpReports(quint64 run)
{
    auto self = guard(this);
    if (m_reportStarting)
        co_return;
    m_reportStarting = true;
    // Stopped, restarted or closed meanwhile: nothing more is set up.
    const auto current = [&self, run] { return self && self->m_reportRun == run; };
    try {
        const bool allowed = co_await ensurePermission(false);
        if (!current())
            co_return;
        if (!allowed || m_reportStudent != activeStudentId()) {
            m_reportStarting = false;
            m_reportsActive = false;
            co_return;
        }
        const GeoPosition position = co_await platform::geolocation().currentPosition();
        if (!current())
            co_return;
        m_lastPosition = GeoPoint{position.latitude, position.longitude};
        co_await sendPosition(*m_lastPosition);
        if (!current())
            co_return;
        Geolocation &location = platform::geolocation();
        m_positionSubscription = connect(&location, &Geolocation::positionUpdated, this, [this](const GeoPosition &moved) {
            m_lastPosition = GeoPoint{moved.latitude, moved.longitude};
            launch(sendPosition(*m_lastPosition), QStringLiteral("van position report"));
        });
        location.startUpdates();
        m_reportTimer.start();
    } catch (...) {
        // The set-up ends quietly; the next load tries again.
        if (current())
            m_reportsActive = bool(m_positionSubscription);
    }
    if (current())
        m_reportStarting = false;
}

void VanScreen::reportTick()
{
    if (!m_reportsActive || m_reportStudent != activeStudentId())
        return;
    launch(reportOnTick(m_reportRun), QStringLiteral("van position report"));
}

QCoro::Task<> VanScreen::reportOnTick(quint64 run)
{
    auto self = guard(this);
    const bool allowed = co_await ensurePermission(false);
    if (!self || m_reportRun != run || !allowed)
        co_return;
    if (!m_lastPosition) {
        const GeoPosition position = co_await platform::geolocation().currentPosition();
        if (!self || m_reportRun != run)
            co_return;
        m_lastPosition = GeoPoint{position.latitude, position.longitude};
    }
    co_await sendPosition(*m_lastPosition);
}

QCoro::Task<> VanScreen::sendPosition(GeoPoint position)
{
    auto self = guard(this);
    const qint64 now = platform::clock().monotonicMs();
    if (m_reportSending || (m_lastReportAt && now - *m_lastReportAt < kReportGapMs))
        co_return;
    m_reportSending = true;
    const quint64 run = m_reportRun;
    const std::shared_ptr<SchoolApiService> api = m_api;
    bool sent = false;
    try {
        co_await api->saveParentLocation(m_reportToken, Json(ss(m_reportStudent)), position.latitude, position.longitude,
                                         QStringLiteral("Live"));
        sent = true;
    } catch (...) {
        // Silent: the last success stays, so the next update or tick sends again.
    }
    if (!self || m_reportRun != run)
        co_return;
    if (sent)
        m_lastReportAt = now;
    m_reportSending = false;
}

void VanScreen::stopReports()
{
    ++m_reportRun;
    m_reportStarting = false;
    m_reportsActive = false;
    m_reportTimer.stop();
    if (m_positionSubscription) {
        disconnect(m_positionSubscription);
        m_positionSubscription = {};
        platform::geolocation().stopUpdates();
    }
    m_reportToken.clear();
    m_reportStudent.clear();
    m_lastPosition.reset();
    m_lastReportAt.reset();
    m_reportSending = false;
}

QCoro::Task<> VanScreen::markHome()
{
    auto self = guard(this);
    const QString token = m_auth->accessToken().value_or(QString());
    const QString studentId = activeStudentId();
    if (token.isEmpty() || m_detecting)
        co_return;
    if (studentId.isEmpty()) {
        AppFeedback::showMessage(QStringLiteral("No student selected for home location"), MessageKind::refusal);
        co_return;
    }
    m_detecting = true;
    showParent(m_record);
    const std::shared_ptr<SchoolApiService> api = m_api;
    try {
        if (co_await ensurePermission()) {
            const GeoPosition position = co_await platform::geolocation().currentPosition();
            co_await api->saveParentLocation(token, Json(ss(studentId)), position.latitude, position.longitude, QStringLiteral("Home"));
            platform::preferences().setValue(homeLatitudeKey(studentId), position.latitude);
            platform::preferences().setValue(homeLongitudeKey(studentId), position.longitude);
            if (self) {
                m_savedHome = GeoPoint{position.latitude, position.longitude};
                m_detecting = false;
                reload();
                AppFeedback::showMessage(QStringLiteral("Home location saved"), MessageKind::success);
            }
        }
    } catch (const SchoolApiException &e) {
        if (self)
            AppFeedback::showMessage(e.message, MessageKind::failure);
    } catch (const PlatformError &e) {
        if (self)
            AppFeedback::showMessage(QStringLiteral("Location detect failed: ") + e.message(), MessageKind::failure);
    } catch (...) {
        if (self)
            AppFeedback::showMessage(QStringLiteral("Location detect failed: ") + describeException(std::current_exception()), MessageKind::failure);
    }
    if (!self)
        co_return;
    m_detecting = false;
    showParent(m_record);
    emit actionEnded();
}

QCoro::Task<> VanScreen::answer(QString status)
{
    auto self = guard(this);
    const QString token = m_auth->accessToken().value_or(QString());
    const Json *question = json::find(m_record, "arrival_confirmation");
    const QString id = question ? json::text(json::find(*question, "id")) : QString();
    if (token.isEmpty() || id.isEmpty() || m_answering)
        co_return;
    m_answering = true;
    m_parent->setAnswering(true);
    const std::shared_ptr<SchoolApiService> api = m_api;
    try {
        co_await api->respondVanArrival(token, Json(ss(id)), status);
        if (self) {
            reload();
            AppFeedback::showMessage(status == QLatin1String("approved") ? QStringLiteral("Arrival approved") : QStringLiteral("Arrival rejected"), MessageKind::success);
        }
    } catch (...) {
        // Every failure shows its text, the backend's or the transport's.
        if (self)
            AppFeedback::showMessage(failureMessage(std::current_exception()), MessageKind::failure);
    }
    if (!self)
        co_return;
    m_answering = false;
    m_parent->setAnswering(false);
    emit actionEnded();
}

// ==== van management ========================================================================

void VanScreen::openAllVansLiveTracking(std::vector<Json> vans)
{
    if (Navigator *navigator = Navigator::instance())
        launch(navigator->pushWidget(new AllVansLiveTrackingScreen(*m_auth, std::move(vans))), QStringLiteral("all vans"));
}

void VanScreen::openVanDetails(const Json &van)
{
    launch(VanDetailsSheet::open(van, vanDetailsFirstTab(van)), QStringLiteral("van details"));
}

QCoro::Task<> VanScreen::trackStudentVan()
{
    auto self = guard(this);
    const QString token = m_auth->accessToken().value_or(QString());
    if (token.isEmpty() || m_trackingStudent)
        co_return;
    m_trackingStudent = true;
    co_await StudentVanSheet::run(m_api, token, QPointer<QWidget>(this));
    if (self)
        m_trackingStudent = false;
}

QCoro::Task<> VanScreen::createVan(std::optional<Json> van)
{
    auto self = guard(this);
    const QString token = m_auth->accessToken().value_or(QString());
    if (token.isEmpty())
        co_return;
    const bool saved = co_await VanSheet::run(m_api, token, std::move(van));
    if (saved && self)
        reload();
    if (self)
        emit actionEnded();
}

QCoro::Task<> VanScreen::deleteVan(Json van)
{
    auto self = guard(this);
    const QString token = m_auth->accessToken().value_or(QString());
    const QString id = vanId(van);
    if (token.isEmpty() || id.isEmpty() || m_deleting.contains(id))
        co_return;
    const bool yes = co_await Dialogs::confirm(QStringLiteral("Delete Van"),
                                               QStringLiteral("Delete ") + vanPlateOr(van, QStringLiteral("this van"))
                                                   + QStringLiteral(" and remove its student assignments?"),
                                               QStringLiteral("Delete"), QStringLiteral("Cancel"));
    if (!self || !yes || m_deleting.contains(id))
        co_return;
    m_deleting.insert(id);
    const std::shared_ptr<SchoolApiService> api = m_api;
    std::optional<QString> failure;
    try {
        co_await api->deleteFeatureItem(token, QStringLiteral("/admin/van/") + api::seg(id));
    } catch (...) {
        failure = failureMessage(std::current_exception());
    }
    if (!self)
        co_return;
    m_deleting.remove(id);
    if (failure) {
        AppFeedback::showMessage(*failure, MessageKind::failure);
    } else {
        reload();
        AppFeedback::showMessage(QStringLiteral("Van deleted"), MessageKind::success);
    }
    emit actionEnded();
}

QCoro::Task<> VanScreen::assignStudentToVan(Json van)
{
    auto self = guard(this);
    const QString token = m_auth->accessToken().value_or(QString());
    if (token.isEmpty() || m_assigning)
        co_return;
    m_assigning = true;
    const bool assigned = co_await AssignStudentsSheet::run(m_api, token, std::move(van), QPointer<QWidget>(this));
    if (!self)
        co_return;
    m_assigning = false;
    if (assigned)
        reload();
    emit actionEnded();
}

QCoro::Task<> VanScreen::resendFromCard(Json alert)
{
    auto self = guard(this);
    const QString token = m_auth->accessToken().value_or(QString());
    const QString id = van_alert::id(alert);
    if (token.isEmpty() || id.isEmpty() || m_resending.contains(id))
        co_return;
    m_resending.insert(id);
    m_manage->setResending(id, true);
    const VanResendOutcome outcome = co_await resendVanArrival(m_api, token, id, QStringLiteral("Arrival request resent to parent"));
    if (!self)
        co_return;
    m_resending.remove(id);
    m_manage->setResending(id, false);
    AppFeedback::showMessage(outcome.text, outcome.ok ? MessageKind::success : MessageKind::failure);
    if (outcome.ok)
        reload();
    emit actionEnded();
}

} // namespace qb::transport
