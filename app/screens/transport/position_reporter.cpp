/*
 * Reports the parent's position to the backend while a van view is open, and checks the location
 * permission for that and for marking the home. start() launches a set-up that asks for
 * permission, sends a first report and then turns on two triggers, position updates and a timer.
 * Both end in send(), which lets one report through at a time and keeps a gap after a success.
 * stop() raises m_run, and a coroutine that wakes with an older number leaves without touching the
 * state.
 */
#include "screens/transport/position_reporter.h"

#include "core/async.h"
#include "platform/platform.h"
#include "services/school_api_service.h"
#include "widgets/app_feedback.h"
#include "widgets/save_routine.h"

namespace qb {

QCoro::Task<bool> ensureLocationPermission(bool showMessage, QPointer<const QObject> shown)
{
    Geolocation &location = platform::geolocation();
    // shown is looked at when a message is due, not at the start: its object may have been
    // destroyed during one of the waits, and the message is then dropped.
    const auto say = [&shown, showMessage](const QString &text) {
        if (shown && showMessage)
            AppFeedback::showMessage(text, MessageKind::refusal);
    };
    if (!co_await location.isServiceEnabled()) {
        say(QStringLiteral("Please turn on phone location/GPS first"));
        co_return false;
    }
    LocationPermission permission = co_await location.checkPermission();
    // Only a plain denial is asked again, and just once. The new answer runs through both checks
    // below, as it may be another denial or a permanent one.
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

ParentPositionReporter::ParentPositionReporter(std::shared_ptr<SchoolApiService> api, std::function<QString()> activeStudent, QObject *parent)
    : QObject(parent), m_api(std::move(api)), m_activeStudent(std::move(activeStudent)), m_sending(new SaveRoutine(this))
{
    m_timer.setInterval(kReportEveryMs);
    connect(&m_timer, &QTimer::timeout, this, &ParentPositionReporter::tick);
}

ParentPositionReporter::~ParentPositionReporter()
{
    stop();
}

void ParentPositionReporter::start(const QString &token, const QString &studentId)
{
    if ((m_active || m_starting) && m_token == token && m_student == studentId)
        return;
    // stop() has to come first: it clears the token and student set below, and it raises m_run, so
    // a set-up still waiting from an earlier start finds its number outdated.
    stop();
    m_token = token;
    m_student = studentId;
    m_active = true;
    launch(setUp(m_run), QStringLiteral("van position reports"));
}

QCoro::Task<> ParentPositionReporter::setUp(quint64 run)
{
    auto self = guard(this);
    if (m_starting)
        co_return;
    m_starting = true;
    // Stopped, restarted or gone meanwhile: nothing more is set up.
    const auto current = [&self, run] { return self && self->m_run == run; };
    try {
        const bool allowed = co_await ensureLocationPermission(false, this);
        if (!current())
            co_return;
        // The active student may have changed during the permission wait. Clearing m_active lets a
        // later start() for the same token and student try again instead of returning early.
        if (!allowed || m_student != m_activeStudent()) {
            m_starting = false;
            m_active = false;
            co_return;
        }
        const GeoPosition position = co_await platform::geolocation().currentPosition();
        if (!current())
            co_return;
        m_lastPosition = GeoPoint{position.latitude, position.longitude};
        co_await send(*m_lastPosition);
        if (!current())
            co_return;
        Geolocation &location = platform::geolocation();
        // Connected before startUpdates(), so the first update already finds its receiver.
        m_subscription = connect(&location, &Geolocation::positionUpdated, this, [this](const GeoPosition &moved) {
            m_lastPosition = GeoPoint{moved.latitude, moved.longitude};
            launch(send(*m_lastPosition), QStringLiteral("van position report"));
        });
        location.startUpdates();
        m_timer.start();
    } catch (...) {
        // The set-up ends quietly; the next load tries again.
        if (current())
            m_active = bool(m_subscription);
    }
    if (current())
        m_starting = false;
}

void ParentPositionReporter::tick()
{
    // After a switch to another student the timer may still fire; the tick then sends nothing
    // under the old name.
    if (!m_active || m_student != m_activeStudent())
        return;
    launch(reportOnTick(m_run), QStringLiteral("van position report"));
}

QCoro::Task<> ParentPositionReporter::reportOnTick(quint64 run)
{
    auto self = guard(this);
    const bool allowed = co_await ensureLocationPermission(false, this);
    if (!self || m_run != run)
        co_return;
    if (!allowed) {
        emit reportEnded();
        co_return;
    }
    if (!m_lastPosition) {
        const GeoPosition position = co_await platform::geolocation().currentPosition();
        if (!self || m_run != run)
            co_return;
        m_lastPosition = GeoPoint{position.latitude, position.longitude};
    }
    // Sends the last known position, so a parent who stands still is reported too.
    co_await send(*m_lastPosition);
}

namespace {

// One report; a failure is silent, as the reports are: the last success stays, so the next
// update or tick sends again.
QCoro::Task<bool> report(std::shared_ptr<SchoolApiService> api, QString token, QString student, GeoPoint position)
{
    try {
        co_await api->saveParentLocation(token, Json(ss(student)), position.latitude, position.longitude, QStringLiteral("Live"));
    } catch (...) {
        co_return false;
    }
    co_return true;
}

} // namespace

QCoro::Task<> ParentPositionReporter::send(GeoPoint position)
{
    // Taken before the request, so the gap counts from its start: a report begun at 1000 ms and
    // done at 1400 counts from 1000. The clock is monotonic, so setting the system time does not
    // disturb the gap.
    const qint64 now = platform::clock().monotonicMs();
    if (m_sending->isRunning() || (m_lastReportAt && now - *m_lastReportAt < kReportGapMs)) {
        emit reportEnded();
        co_return;
    }
    // The work holds its own copies, because stop() clears the token and student while a request
    // may be out.
    const auto work = [api = m_api, token = m_token, student = m_student, position] { return report(api, token, student, position); };
    const std::optional<bool> sent = co_await m_sending->runFor(work);
    // Gone, or stopped meanwhile (the run was let go): nothing is remembered.
    if (!sent)
        co_return;
    // Only a success starts the gap; after a failure the next update or tick may send at once.
    if (*sent)
        m_lastReportAt = now;
    emit reportEnded();
}

void ParentPositionReporter::stop()
{
    ++m_run;
    m_starting = false;
    m_active = false;
    m_timer.stop();
    // Updates are stopped only if this object had subscribed, so calling stop() again does not
    // stop them twice.
    if (m_subscription) {
        disconnect(m_subscription);
        m_subscription = {};
        platform::geolocation().stopUpdates();
    }
    m_token.clear();
    m_student.clear();
    m_lastPosition.reset();
    // Forgetting the last report lets the next start() send its first one without waiting for the
    // gap.
    m_lastReportAt.reset();
    m_sending->abandon();
}

} // namespace qb
