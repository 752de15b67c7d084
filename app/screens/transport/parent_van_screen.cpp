/*
 * Loads the active student's van record, draws it and polls for newer ones, while a reporter sends
 * the parent's own position. The first load and the timer's fetches both end in showParent, which
 * keeps the record in m_record, works out the facts from it and hands them to the view. Clicks in
 * the view come back as signals that start markHome or answer; each runs its request through a
 * SaveRoutine, whose running state feeds the buttons, and reloads the page on success. Coroutines
 * that touch the screen after a wait check a guard first, because it may be gone by then.
 */
#include "screens/transport/parent_van_screen.h"
#include "context/auth_provider.h"
#include "core/async.h"
#include "platform/platform.h"
#include "screens/transport/parent_van_view.h"
#include "screens/transport/position_reporter.h"
#include "screens/transport/transport_markers.h"
#include "services/api_errors.h"
#include "services/school_api_service.h"
#include "widgets/app_feedback.h"
#include "widgets/form_fields.h"
#include "widgets/loading_page.h"
#include "widgets/save_routine.h"

#include <QScrollArea>

namespace qb {

namespace {

// The home of the student, detected and saved (on the backend and on this computer), or none
// when the location may not be read.
QCoro::Task<std::optional<GeoPoint>> saveHome(std::shared_ptr<SchoolApiService> api, QString token, QString studentId,
                                              QPointer<const QObject> shown)
{
    // This asks with messages on, so a refusal tells the user why; the empty result then only
    // means that nothing was saved.
    if (!co_await ensureLocationPermission(true, shown))
        co_return std::nullopt;
    const GeoPosition position = co_await platform::geolocation().currentPosition();
    // The backend goes first: if this call throws, the preferences below keep their former home.
    co_await api->saveParentLocation(token, Json(ss(studentId)), position.latitude, position.longitude, QStringLiteral("Home"));
    platform::preferences().setValue(transport::homeLatitudeKey(studentId), position.latitude);
    platform::preferences().setValue(transport::homeLongitudeKey(studentId), position.longitude);
    co_return GeoPoint{position.latitude, position.longitude};
}

} // namespace

ParentVanScreen::ParentVanScreen(AuthProvider &auth, QWidget *parent)
    : VanScreen(auth, parent), m_reporter(new ParentPositionReporter(m_api, [this] { return activeStudentId(); }, this))
{
    addRefreshAction();
    m_parent = new ParentVanView;
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("parentScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(m_parent);
    setBody(scroll);
    // The routines and connections made below have to exist before m_page->load() at the end of
    // the constructor, since showParent uses m_detecting and m_answering without a null check.
    m_page->setLoad<Json>([this] { return load(); }, [this](Json &result) { return showResult(result); });
    // The view is drawn anew from the state: it reads the routines when it draws.
    m_detecting = new SaveRoutine(this);
    // Rethrowing recovers the error's type: a backend error shows its own message, while the
    // others get a prefix that says the detection failed.
    m_detecting->setFailureText([](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const SchoolApiException &e) {
            return e.message;
        } catch (const PlatformError &e) {
            return QStringLiteral("Location detect failed: ") + e.message();
        } catch (...) {
            return QStringLiteral("Location detect failed: ") + describeException(error);
        }
    });
    // Redrawing the kept record is enough, because parentVanFacts takes the running state as an
    // argument and picks the button text from it.
    connect(m_detecting, &SaveRoutine::runningChanged, this, [this] { showParent(m_record); });
    m_answering = new SaveRoutine(this);
    connect(m_answering, &SaveRoutine::runningChanged, m_parent, &ParentVanView::setAnswering);
    connect(m_parent, &ParentVanView::markHomeRequested, this, [this] { launch(markHome(), QStringLiteral("van home marking")); });
    connect(m_parent, &ParentVanView::answerRequested, this,
            [this](const QString &status) { launch(answer(status), QStringLiteral("van arrival answer")); });

    // Set-up: the saved home, then the first load, which starts the live refresh.
    m_liveTimer.setInterval(kLiveRefreshMs);
    connect(&m_liveTimer, &QTimer::timeout, this, &ParentVanScreen::liveTick);
    // Read before the first load, so a record without a home can already fall back on the saved
    // one.
    loadCachedHome();
    m_page->load();
}

// Stops the reporter while the screen is still whole, as its callback asks this object for the
// active student.
ParentVanScreen::~ParentVanScreen()
{
    m_reporter->stop();
}

QCoro::Task<Json> ParentVanScreen::load()
{
    const QString token = accessToken();
    if (token.isEmpty())
        throw SchoolApiException(QStringLiteral("Please login again"));
    if (role() == UserRole::parent) {
        const QString studentId = activeStudentId();
        if (studentId.isEmpty())
            co_return Json::object();
        // Polling starts before the first answer is in, so it goes on even if this request fails.
        startLiveRefresh(token, studentId);
        m_reporter->start(token, studentId);
        co_return co_await m_api->getLiveVan(token, studentId);
    }
    // Any other role: a view without a van, nothing followed.
    stopLiveRefresh();
    m_reporter->stop();
    co_return Json::object();
}

bool ParentVanScreen::showResult(Json &result)
{
    showParent(result.is_object() ? result : Json::object());
    return true;
}

void ParentVanScreen::showParent(const Json &record)
{
    // Kept for two later uses: the redraw when a detection starts or ends, and the question id
    // that answer() looks up.
    m_record = record;
    const QString studentId = activeStudentId();
    const transport::ParentVanFacts facts = transport::parentVanFacts(record, m_savedHome, activeStudentName(), m_detecting->isRunning());
    // A home the backend gives is the one this computer remembers for the student.
    if (facts.home && facts.homeFromRecord && !studentId.isEmpty()) {
        platform::preferences().setValue(transport::homeLatitudeKey(studentId), facts.home->latitude);
        platform::preferences().setValue(transport::homeLongitudeKey(studentId), facts.home->longitude);
    }
    QList<MapMarker> markers;
    // A record can hold a location but no van. No van marker is drawn then, though the position
    // still centres the map.
    if (facts.hasVan && facts.van)
        markers.append(transport::raisedVanMarker(*facts.van, facts.plate));
    if (facts.home)
        markers.append(transport::raisedHomeMarker(*facts.home, facts.homeLabel));
    // With no centre the default point is never drawn: the view ignores the inputs and hides the
    // map.
    m_parent->present(facts, liveMapInputs(facts.mapCenter.value_or(GeoPoint{}), markers));
    m_parent->homeButton()->setBusy(m_detecting->isRunning());
    m_parent->setAnswering(m_answering->isRunning());
}

void ParentVanScreen::startLiveRefresh(const QString &token, const QString &studentId)
{
    // A reload for the same student leaves the timer alone, so it does not put off the next tick.
    if (m_liveTimer.isActive() && m_liveStudent == studentId)
        return;
    m_liveStudent = studentId;
    m_liveToken = token;
    // A fetch for the previous student may still be out. Clearing the flag lets the next tick ask
    // for the new one, and fetchLive drops the old answer because its student no longer matches.
    m_liveFetching = false;
    m_liveTimer.start();
}

void ParentVanScreen::stopLiveRefresh()
{
    m_liveStudent.clear();
    m_liveToken.clear();
    m_liveTimer.stop();
    m_liveFetching = false;
}

void ParentVanScreen::liveTick()
{
    // Skips the tick when nothing is followed, when the last fetch is still out, or when the
    // active student has changed since the last load.
    if (m_liveStudent.isEmpty() || m_liveFetching || m_liveStudent != activeStudentId())
        return;
    launch(fetchLive(), QStringLiteral("van live refresh"));
}

QCoro::Task<> ParentVanScreen::fetchLive()
{
    auto self = guard(this);
    // The student is copied because m_liveStudent can change during the wait; comparing the two
    // afterwards shows whether the answer still belongs on the screen.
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
    // The state check keeps a live record from being drawn while the page is not showing its
    // content.
    if (record && student == m_liveStudent && student == activeStudentId() && m_page->state() == LoadingPage::State::content)
        showParent(record->is_object() ? *record : Json::object());
    emit liveFetchEnded();
}

void ParentVanScreen::loadCachedHome()
{
    const QString studentId = activeStudentId();
    if (studentId.isEmpty())
        return;
    Preferences &preferences = platform::preferences();
    const std::optional<QVariant> lat = preferences.value(transport::homeLatitudeKey(studentId));
    const std::optional<QVariant> lng = preferences.value(transport::homeLongitudeKey(studentId));
    bool latOk = false;
    bool lngOk = false;
    const double latitude = lat ? lat->toDouble(&latOk) : 0;
    const double longitude = lng ? lng->toDouble(&lngOk) : 0;
    // Both values must convert to numbers. One key alone, or text that is no number, leaves
    // m_savedHome empty instead of pairing a real coordinate with 0.
    if (latOk && lngOk)
        m_savedHome = GeoPoint{latitude, longitude};
}

QCoro::Task<> ParentVanScreen::markHome()
{
    auto self = guard(this);
    const QString token = accessToken();
    const QString studentId = activeStudentId();
    if (token.isEmpty() || m_detecting->isRunning())
        co_return;
    if (studentId.isEmpty()) {
        AppFeedback::showMessage(QStringLiteral("No student selected for home location"), MessageKind::refusal);
        co_return;
    }
    // The lambda passes copies into saveHome's by-value parameters, so the running work does not
    // depend on this screen. The QPointer turns null with the screen, and the permission messages
    // then stay away.
    const auto work = [api = m_api, token, studentId, shown = QPointer<const QObject>(this)] {
        return saveHome(api, token, studentId, shown);
    };
    // Two layers: the outer optional is empty when the run gave no result, the inner one when the
    // location permission was refused. Only a value in both means a saved home.
    const std::optional<std::optional<GeoPoint>> saved = co_await m_detecting->runFor(work);
    if (!self)
        co_return;
    if (saved && *saved) {
        // Set before the reload, so the new home shows even if the next record has none of its
        // own.
        m_savedHome = **saved;
        reload();
        AppFeedback::showMessage(QStringLiteral("Home location saved"), MessageKind::success);
    }
    emit actionEnded();
}

QCoro::Task<> ParentVanScreen::answer(QString status)
{
    auto self = guard(this);
    const QString token = accessToken();
    // The id is taken from the record on display before the wait, since a live fetch may replace
    // m_record while the answer is on its way.
    const Json *question = json::find(m_record, "arrival_confirmation");
    const QString id = question ? json::text(json::find(*question, "id")) : QString();
    if (token.isEmpty() || id.isEmpty() || m_answering->isRunning())
        co_return;
    const auto work = [api = m_api, token, id, status] { return api->respondVanArrival(token, Json(ss(id)), status); };
    // Every failure shows its text, the backend's or the transport's.
    const bool answered = co_await m_answering->run(work);
    if (!self)
        co_return;
    if (answered) {
        reload();
        AppFeedback::showMessage(status == QLatin1String("approved") ? QStringLiteral("Arrival approved") : QStringLiteral("Arrival rejected"),
                                 MessageKind::success);
    }
    emit actionEnded();
}

} // namespace qb
