#pragma once
// The unread-count poll behind desktop notifications. While a session is usable the session
// holder keeps it running: every 10 seconds it asks the backend how many unread items each
// module holds, and for each module whose count rose since the last poll it raises a desktop
// notification naming the module and the number of new items, plays the notification sound,
// and makes a click on the notification open the module's screen.
//
// The poll never overlaps itself, raises nothing for a session that ended or was replaced
// while its request was out, and raises nothing while the app is locked.

#include "core/async.h"
#include "core/json.h"
#include "services/school_api_service.h"

#include <qcoro/qcorotask.h>

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace qb {

class DesktopNotificationService : public QObject
{
    Q_OBJECT
public:
    // Polls through api (the session holder's service).
    explicit DesktopNotificationService(std::shared_ptr<SchoolApiService> api, QObject *parent = nullptr);
    ~DesktopNotificationService() override;

    // Starts, or restarts with a new token: sets up desktop notifications, takes a silent
    // baseline of the counts, then polls every pollIntervalMs(). Does nothing for an empty token.
    QCoro::Task<> initialize(QString accessToken);
    // Stops polling; a poll still out is dropped when it comes back.
    void dispose();

    // One poll. With notify, every module whose count rose raises a notification.
    QCoro::Task<> fetchAndUpdateCounts(bool notify = true);
    // One desktop notification for newItems new items of module, and the notification sound.
    void showInAppNotification(qint64 newItems, const QString &module);

    static QString titleForModule(const QString &module);
    static QString routeForModule(const QString &module);
    // "You have a new homework update", "You have 3 new tests updates".
    static QString bodyFor(qint64 newItems, const QString &module);

    // Where each poll reads the session's current access token (the session holder's token,
    // which the quiet profile reload may renew while the poll runs). Without one, the token
    // given to initialize is used.
    void setTokenSource(std::function<QString()> source);

    // Whether the app is locked now; while it answers true nothing is raised, and a click is
    // held until the session is usable again. Without one, the route table's session guard
    // answers (NotificationNavigation::canOpenNotification).
    void setLockCheck(std::function<bool()> isLocked);

    bool isRunning() const { return m_pollTimer != nullptr; }
    const QTimer *pollTimer() const { return m_pollTimer.get(); }
    const std::optional<QString> &accessToken() const { return m_accessToken; }
    // Module word -> count of the last successful poll, in the reply's order.
    const Json &lastCounts() const { return m_lastCounts; }

    // 10 seconds; tests shorten it (applies to the next start).
    static int pollIntervalMs();
    static void setPollIntervalMs(int ms);

private:
    void tick();
    void onClicked(const QString &route);
    bool isLocked() const;
    QString currentToken() const;

    std::shared_ptr<SchoolApiService> m_api;
    std::unique_ptr<QTimer> m_pollTimer;
    std::optional<QString> m_accessToken;
    Json m_lastCounts = Json::object();
    // A new value for every start and every stop: a poll that comes back to another one is dropped.
    Generation m_session;
    // The session whose poll is out (0 when none).
    quint64 m_pollOutFor = 0;
    std::function<bool()> m_isLocked;
    std::function<QString()> m_tokenSource;
    QMetaObject::Connection m_clicks;
};

// The session holder's push service. There is no push service on this platform: it does
// nothing (and so needs no school service of its own).
class PushNotificationService
{
public:
    PushNotificationService();
    // Completes at once.
    QCoro::Task<> unregisterToken(QString token);
    bool isStarted() const { return m_started; }

private:
    bool m_started = false;
};

} // namespace qb
