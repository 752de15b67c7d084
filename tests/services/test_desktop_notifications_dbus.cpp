// Desktop notifications over a real (private) session bus, answered by a stand-in for the
// desktop's notification server.
#include "context/auth_provider.h"
#include "services/alert_sound_player.h"
#include "services/desktop_notification_service.h"
#include "core/navigator.h"
#include "support/await.h"
#include "support/environment.h"
#include "support/fake_platform.h"
#include "support/loopback_backend.h"
#include "support/navigation.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QLabel>
#include <QSignalSpy>

using namespace qb;

namespace {

// Runs the real desktop notifier against a recording server on the session bus. Each test, and
// each data row, gets a freshly started server: the notifier's calls arrive at the adaptor, which
// stores them in the server object, and the tests emit the adaptor's signals to play a user's
// click or a closing back to the app. The tests share that record, the latest id and the
// capability count. The server has to be registered before a notifier is initialised, because
// initialising fails when nobody owns the service name.
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// Notify fills this by position, so the fields must keep the order of its arguments. Swapping
// icon, summary and body would still compile, as they share a type.
struct Notified
{
    QString appName;
    uint replacesId = 0;
    QString icon, summary, body;
    QStringList actions;
    QVariantMap hints;
    int timeout = 0;
};

// What the desktop's notification server does, as far as the app uses it.
class FakeNotificationServer : public QObject
{
    Q_OBJECT
public:
    QList<Notified> notified;
    // Shows that initialising a notifier reached the server, and how often.
    int capabilityCalls = 0;
    // Holds the id given out last, not the next one: Notify increments before it returns, so the
    // first notification is 41. The tests read it as the id of the newest notification.
    uint nextId = 40;
};

// Qt exports adaptors that are children of a registered object, so this one must have the server
// as its parent. The class info sets the interface name that callers address.
class NotificationsAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit NotificationsAdaptor(FakeNotificationServer *server) : QDBusAbstractAdaptor(server), m_server(server) {}

public slots:
    // The slot's name and argument types make up the D-Bus signature (susssasa{sv}i). With another
    // type here, calls from the app would no longer find the method.
    uint Notify(const QString &appName, uint replacesId, const QString &icon, const QString &summary, const QString &body,
                const QStringList &actions, const QVariantMap &hints, int timeout)
    {
        m_server->notified.append(Notified{appName, replacesId, icon, summary, body, actions, hints, timeout});
        return ++m_server->nextId;
    }
    QStringList GetCapabilities()
    {
        ++m_server->capabilityCalls;
        return {QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("sound")};
    }
    // Qt sends the return value as the first output and the non-const references after it, so the
    // reply carries four strings.
    QString GetServerInformation(QString &vendor, QString &version, QString &protocolVersion)
    {
        vendor = QStringLiteral("Quillbury tests");
        version = QStringLiteral("1");
        protocolVersion = QStringLiteral("1.2");
        return QStringLiteral("fake-notifications");
    }

signals:
    // Qt relays an adaptor's signals to the bus, so emitting one here reaches the app as a D-Bus
    // signal.
    void ActionInvoked(uint id, const QString &actionKey);
    void NotificationClosed(uint id, uint reason);

private:
    FakeNotificationServer *m_server;
};

} // namespace

class TestDesktopNotificationsDbus : public QObject
{
    Q_OBJECT

    // The session whose service the polls go through, as in the application.
    std::unique_ptr<AuthProvider> m_session;
    // The server sits on a connection of its own, as another program on the bus would.
    std::unique_ptr<QDBusConnection> m_serverBus;
    std::unique_ptr<FakeNotificationServer> m_server;
    // Owned by the server object, its parent; null while no server runs.
    NotificationsAdaptor *m_adaptor = nullptr;

    // The object is registered before the name, so whoever sees the name appear can already call
    // the object.
    void startServer()
    {
        m_server = std::make_unique<FakeNotificationServer>();
        m_adaptor = new NotificationsAdaptor(m_server.get());
        QVERIFY(m_serverBus->registerObject(kPath, m_server.get()));
        QVERIFY(m_serverBus->registerService(kService));
    }
    // Undoes startServer in reverse: the name goes first, so no caller finds it without an object
    // behind it.
    void stopServer()
    {
        m_serverBus->unregisterService(kService);
        m_serverBus->unregisterObject(kPath);
        m_server.reset();
        m_adaptor = nullptr;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "no session bus");
        m_serverBus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-notification-server")));
        QVERIFY(m_serverBus->isConnected());
        AlertSoundPlayer::setTiming({20, 20, 100});
    }
    void cleanupTestCase()
    {
        m_serverBus.reset();
        // The connection closes once its last reference is gone, so both the handle above and the
        // registered name are dropped.
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-notification-server"));
    }

    void init()
    {
        test::installFakePlatform();
        m_session = std::make_unique<AuthProvider>();
        startServer();
    }
    void cleanup()
    {
        stopServer();
        m_session.reset();
    }

    void notifyCarriesTheNotificationAndItsClickAction()
    {
        auto notifier = real::makeDesktopNotifier();
        QVERIFY(test::awaitTask(notifier->initialise(QStringLiteral("Quillbury"))));
        QCOMPARE(m_server->capabilityCalls, 1);
        QVERIFY(test::awaitTask(notifier->show(QStringLiteral("📝 New Homework"), QStringLiteral("You have a new homework update"),
                                               QStringLiteral("/homework"))));
        QCOMPARE(m_server->notified.size(), 1);
        const Notified &n = m_server->notified.constFirst();
        QCOMPARE(n.appName, QStringLiteral("Quillbury"));
        QCOMPARE(n.replacesId, 0u);
        QCOMPARE(n.summary, QStringLiteral("📝 New Homework"));
        QCOMPARE(n.body, QStringLiteral("You have a new homework update"));
        // Actions come as pairs of key and label; the key "default" stands for a click on the
        // notification itself.
        QCOMPARE(n.actions, (QStringList{QStringLiteral("default"), QStringLiteral("Open")}));
        QVERIFY(!n.hints.contains(QStringLiteral("suppress-sound"))); // not silent
        QCOMPARE(n.hints.value(QStringLiteral("urgency")).toInt(), 1);
        // A timeout of -1 leaves the expiry to the server.
        QCOMPARE(n.timeout, -1);
    }

    // What reaches the app when the server reports an action.
    void clicks_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("ours");
        QTest::addColumn<bool>("closedFirst");
        // The routes expected from the row's own signals, without the marker that ends each run.
        QTest::addColumn<QStringList>("clicked");
        QTest::newRow("click on ours") << "default" << true << false << QStringList{QStringLiteral("/online-tests")};
        QTest::newRow("another action") << "snooze" << true << false << QStringList{};
        QTest::newRow("someone else's notification") << "default" << false << false << QStringList{};
        QTest::newRow("after it was closed") << "default" << true << true << QStringList{};
    }
    void clicks()
    {
        QFETCH(QString, action);
        QFETCH(bool, ours);
        QFETCH(bool, closedFirst);
        QFETCH(QStringList, clicked);
        auto notifier = real::makeDesktopNotifier();
        QSignalSpy spy(notifier.get(), &DesktopNotifier::clicked);
        test::awaitTask(notifier->initialise(QStringLiteral("Quillbury")));
        QVERIFY(test::awaitTask(notifier->show(QStringLiteral("t"), QStringLiteral("b"), QStringLiteral("/online-tests"))));
        // After one notification the id is 41, so 141 is one this server has not handed out.
        const uint id = ours ? m_server->nextId : m_server->nextId + 100;
        // Signals from one connection arrive in the order sent, so the notifier learns of the
        // closing before the click.
        if (closedFirst)
            emit m_adaptor->NotificationClosed(id, 2);
        emit m_adaptor->ActionInvoked(id, action);
        // A marker click on a second notification shows when the first signal has surely arrived.
        QVERIFY(test::awaitTask(notifier->show(QStringLiteral("t"), QStringLiteral("b"), QStringLiteral("marker"))));
        emit m_adaptor->ActionInvoked(m_server->nextId, QStringLiteral("default"));
        QTRY_VERIFY(!spy.isEmpty() && spy.constLast().constFirst().toString() == QLatin1String("marker"));
        QStringList got;
        for (const auto &args : spy)
            got << args.constFirst().toString();
        // Drops the marker: the first row has collected "/online-tests" and "marker", and
        // "/online-tests" remains to compare.
        got.removeLast();
        QCOMPARE(got, clicked);
    }

    void withoutServerNothingIsShown()
    {
        stopServer();
        auto notifier = real::makeDesktopNotifier();
        QVERIFY(!test::awaitTask(notifier->initialise(QStringLiteral("Quillbury"))));
        QVERIFY(!test::awaitTask(notifier->show(QStringLiteral("t"), QStringLiteral("b"), QStringLiteral("/home"))));
        // Leaves a running server for cleanup to stop, as the other tests do.
        startServer();
    }

    // The poll on the real notifier: a rise becomes a notification, and its click opens the module.
    void pollToClick()
    {
        // Has to follow the fake platform that init installs and precede the service, or the
        // poll's notification would not reach the bus.
        platform::setDesktopNotifier(real::makeDesktopNotifier());
        test::LoopbackBackend backend;
        backend.useAsApi();
        // Handed out one per request, then an empty object. The rise from 1 to 4 gives the 3 in
        // the expected body.
        QStringList replies{QStringLiteral("{\"tests\":1}"), QStringLiteral("{\"tests\":4}")};
        backend.on("GET", QStringLiteral("/api/notifications/unread-summary"), [&replies](const test::RecordedRequest &) {
            return test::CannedReply::text(replies.isEmpty() ? QByteArray("{}") : replies.takeFirst().toUtf8());
        });
        QPointer<Navigator> nav = new Navigator;
        // The builder captures the route by value because it runs after the loop has ended.
        for (const QString route : {"/home", "/gallery", "/online-tests"})
            nav->addRoute(route, [route](const RouteSettings &) { return new QLabel(route); });
        QVERIFY(test::showNavigator(nav, QStringLiteral("/home")));
        // Puts a second page above home, so that the click has something to clear away.
        nav->push(QStringLiteral("/gallery"));

        DesktopNotificationService service(m_session->api());
        test::awaitTask(service.initialize(QStringLiteral("token")));
        QCOMPARE(m_server->capabilityCalls, 1);
        test::awaitTask(service.fetchAndUpdateCounts(true));
        QTRY_COMPARE(m_server->notified.size(), 1);
        QCOMPARE(m_server->notified.constFirst().summary, QStringLiteral("📋 New Online Test"));
        QCOMPARE(m_server->notified.constFirst().body, QStringLiteral("You have 3 new tests updates"));

        emit m_adaptor->ActionInvoked(m_server->nextId, QStringLiteral("default"));
        // The gallery is gone: the click opens the module directly above home, not on top of the
        // page that was showing.
        QTRY_COMPARE(nav->names(), (QStringList{QStringLiteral("/home"), QStringLiteral("/online-tests")}));
        service.dispose();
        test::destroyNavigator(nav);
    }
};

// The moc file included below is needed because the Q_OBJECT classes are defined in this source
// file; without it their meta-object code would be undefined at link time.
QB_TEST_MAIN(TestDesktopNotificationsDbus)
#include "test_desktop_notifications_dbus.moc"
