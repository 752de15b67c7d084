#include "services/desktop_notification_service.h"

#include "core/app_log.h"
#include "services/alert_sound_player.h"
#include "core/navigator.h"
#include "services/notification_navigation.h"
#include "platform/platform.h"

#include <QDebug>

namespace qb {

namespace {

int g_pollIntervalMs = 10'000;

struct ModuleRow
{
    const char *word;
    QString title;
    QString route;
};

const QList<ModuleRow> &moduleTable()
{
    static const QList<ModuleRow> rows{
        {"homework", QStringLiteral("\U0001F4DD New Homework"), QStringLiteral("/homework")},
        {"announcements", QStringLiteral("\U0001F4E2 New Announcement"), QStringLiteral("/announcements")},
        {"circulars", QStringLiteral("\U0001F4C4 New Circular"), QStringLiteral("/circulars")},
        {"gallery", QStringLiteral("\U0001F5BC\uFE0F New Gallery Upload"), QStringLiteral("/gallery")},
        {"gatepass", QStringLiteral("\U0001F6AA New Gate Pass"), QStringLiteral("/gatepass")},
        {"leave", QStringLiteral("\U0001F3D6\uFE0F Leave Request Update"), QStringLiteral("/leave")},
        {"resources", QStringLiteral("\U0001F4DA New Resource"), QStringLiteral("/resources")},
        {"tests", QStringLiteral("\U0001F4CB New Online Test"), QStringLiteral("/online-tests")},
    };
    return rows;
}

const ModuleRow *rowFor(const QString &module)
{
    for (const ModuleRow &row : moduleTable()) {
        if (module == QLatin1String(row.word))
            return &row;
    }
    return nullptr;
}

QCoro::Task<> handOver(QString title, QString body, QString payload)
{
    try {
        // The platform's answer is not waited for by the poll and a later refusal is not observed.
        co_await platform::desktopNotifier().show(title, body, payload);
    } catch (...) {
        qCDebug(qb::appLog).noquote() << "Error showing local notification: " + describeException(std::current_exception());
    }
}

} // namespace

DesktopNotificationService::DesktopNotificationService(std::shared_ptr<SchoolApiService> api, QObject *parent)
    : QObject(parent), m_api(std::move(api))
{
}

DesktopNotificationService::~DesktopNotificationService() = default;

int DesktopNotificationService::pollIntervalMs()
{
    return g_pollIntervalMs;
}

void DesktopNotificationService::setPollIntervalMs(int ms)
{
    g_pollIntervalMs = ms;
}

void DesktopNotificationService::setLockCheck(std::function<bool()> isLocked)
{
    m_isLocked = std::move(isLocked);
}

void DesktopNotificationService::setTokenSource(std::function<QString()> source)
{
    m_tokenSource = std::move(source);
}

QString DesktopNotificationService::currentToken() const
{
    if (m_tokenSource)
        return m_tokenSource();
    return m_accessToken.value_or(QString());
}

bool DesktopNotificationService::isLocked() const
{
    // Unless told otherwise, the route table's session guard decides: nothing is raised while
    // the lock, the PIN setup, a forced password change or the sign-in is in front.
    return m_isLocked ? m_isLocked() : !NotificationNavigation::canOpenNotification();
}

QString DesktopNotificationService::titleForModule(const QString &module)
{
    const ModuleRow *row = rowFor(module);
    return row ? row->title : QStringLiteral("\U0001F514 School Update");
}

QString DesktopNotificationService::routeForModule(const QString &module)
{
    const ModuleRow *row = rowFor(module);
    return row ? row->route : QStringLiteral("/home");
}

QString DesktopNotificationService::bodyFor(qint64 newItems, const QString &module)
{
    if (newItems == 1)
        return QStringLiteral("You have a new %1 update").arg(module);
    return QStringLiteral("You have %1 new %2 updates").arg(newItems).arg(module);
}

QCoro::Task<> DesktopNotificationService::initialize(QString accessToken)
{
    if (accessToken.isEmpty())
        co_return;
    auto alive = guard(this);
    m_accessToken = accessToken;
    const quint64 session = m_session.next();
    m_pollTimer.reset();

    // Clicks of this platform's notifications, connected afresh in case the facility changed.
    disconnect(m_clicks);
    m_clicks = connect(&platform::desktopNotifier(), &DesktopNotifier::clicked, this,
                       &DesktopNotificationService::onClicked);
    try {
        co_await platform::desktopNotifier().initialise(QStringLiteral("Quillbury"));
    } catch (...) {
        // Desktop notifications may be missing here; the poll and its sound go on.
    }
    if (!alive || !m_session.isCurrent(session))
        co_return;

    // Items already unread at the start raise nothing.
    co_await fetchAndUpdateCounts(false);
    if (!alive || !m_session.isCurrent(session))
        co_return;

    m_pollTimer = std::make_unique<QTimer>();
    m_pollTimer->setInterval(g_pollIntervalMs);
    connect(m_pollTimer.get(), &QTimer::timeout, this, &DesktopNotificationService::tick);
    m_pollTimer->start();
}

void DesktopNotificationService::dispose()
{
    m_pollTimer.reset();
    m_session.invalidate();
}

void DesktopNotificationService::tick()
{
    launch(fetchAndUpdateCounts(true), QStringLiteral("desktop notification poll"));
}

QCoro::Task<> DesktopNotificationService::fetchAndUpdateCounts(bool notify)
{
    if (!m_accessToken || m_accessToken->isEmpty())
        co_return;
    // The token of this moment, not the one the poll started with.
    const QString token = currentToken();
    if (token.isEmpty())
        co_return;
    const quint64 session = m_session.current();
    if (m_pollOutFor == session)
        co_return; // the previous poll of this session is still out
    m_pollOutFor = session;
    auto alive = guard(this);

    Json summary;
    bool failed = false;
    try {
        const std::shared_ptr<SchoolApiService> api = m_api;
        summary = co_await api->getUnreadNotificationSummary(token);
    } catch (...) {
        failed = true;
        qCDebug(qb::appLog).noquote() << "Desktop notification poll failed: " + describeException(std::current_exception());
    }
    if (!alive)
        co_return;
    if (m_pollOutFor == session)
        m_pollOutFor = 0;
    // Signed out, or signed in anew, while the request was out: its answer is not this session's.
    if (failed || !m_session.isCurrent(session) || !summary.is_object())
        co_return;

    if (notify && !isLocked()) {
        for (const auto &[word, value] : summary.items()) {
            const QString module = QString::fromStdString(word);
            const qint64 count = json::wholeNumber(&value).value_or(0);
            const qint64 previous = json::wholeNumber(json::find(m_lastCounts, word)).value_or(0);
            if (count > previous)
                showInAppNotification(count - previous, module);
        }
    }
    // Words missing from this summary are forgotten: one that comes back counts from 0.
    m_lastCounts = std::move(summary);
}

void DesktopNotificationService::showInAppNotification(qint64 newItems, const QString &module)
{
    if (!Navigator::instance() || isLocked())
        return;
    try {
        launch(handOver(titleForModule(module), bodyFor(newItems, module), routeForModule(module)),
               QStringLiteral("desktop notification"));
    } catch (...) {
        qCDebug(qb::appLog).noquote() << "Error showing local notification: " + describeException(std::current_exception());
    }
    launch(AlertSoundPlayer::playNotificationSound(), QStringLiteral("notification sound"));
}

void DesktopNotificationService::onClicked(const QString &route)
{
    // A notification of a session that has ended opens nothing.
    if (!isRunning() || route.isEmpty())
        return;
    Navigator *navigator = Navigator::instance();
    if (!navigator || isLocked()) {
        // Held by the route table until the session is usable again, dropped at sign-out.
        QVariantMap data;
        data.insert(QStringLiteral("route"), route);
        NotificationNavigation::handleTap(data);
        return;
    }
    // The module's screen over the first screen.
    launch(navigator->pushAndRemoveUntil(route, [](const RouteEntry &entry) { return entry.isFirst(); }),
           QStringLiteral("notification click"));
}

PushNotificationService::PushNotificationService() = default;

QCoro::Task<> PushNotificationService::unregisterToken(QString token)
{
    Q_UNUSED(token);
    co_return;
}

} // namespace qb
