// The signed-in session's one network client: screens opened one after another in the running
// application send their requests over the connections the session already holds, rather than
// each opening connections of its own.
#include "context/session_fixture.h"

#include "app_frame.h"
#include "context/auth_provider.h"
#include "core/navigator.h"
#include "services/notification_navigation.h"
#include "splash_gate.h"
#include "support/environment.h"

#include <QMainWindow>

using namespace qb;
using namespace qb::test;

class SessionClientTest : public QObject
{
    Q_OBJECT

    SessionFixture f;
    std::unique_ptr<QMainWindow> window;
    QPointer<MyApp> app;

    Navigator *navigator() const { return app->frame().navigator(); }

private slots:
    void init()
    {
        f.setUp();
        NotificationNavigation::reset();
        SplashGate::setDelays(0, 0);
    }
    void cleanup()
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        f.backend.reset();
        NotificationNavigation::reset();
    }

    // Ten screens, each opened from home and closed again: a client of their own each would
    // open at least ten connections; the session's one client opens no more than its limit for
    // one host (six) and carries every later screen's requests on connections it already has.
    void tenScreensReuseTheSessionsConnections()
    {
        const Json user = backendUser("teacher");
        f.storeSession(user, f.token(QStringLiteral("access")), f.token(QStringLiteral("refresh"), 86400));
        f.onStatus(false, false);
        f.onProfile(user);

        window = std::make_unique<QMainWindow>();
        window->resize(1280, 720);
        app = new MyApp(window.get(), ThemeMode::light, window.get());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTRY_COMPARE(app->frame().gate()->screen(), SplashScreen::home);

        const QStringList routes = {
            QStringLiteral("/attendance"), QStringLiteral("/homework"),  QStringLiteral("/announcements"),
            QStringLiteral("/ptm"),        QStringLiteral("/results"),   QStringLiteral("/gallery"),
            QStringLiteral("/leave"),      QStringLiteral("/gatepass"),  QStringLiteral("/circulars"),
            QStringLiteral("/timetable"),
        };
        for (const QString &route : routes) {
            const int before = f.backend->count();
            navigator()->push(route);
            QCOMPARE(navigator()->names().last(), route);
            // The screen's first load reaches the backend before the next screen opens.
            QTRY_VERIFY2(f.backend->count() > before, qPrintable(route + QStringLiteral(" sent nothing")));
            navigator()->pop();
            QTRY_COMPARE(navigator()->depth(), 1);
        }

        const int connections = f.backend->connectionCount();
        qInfo("%d requests over %d connections", f.backend->count(), connections);
        QVERIFY2(connections <= 6, qPrintable(QStringLiteral("%1 connections").arg(connections)));
    }
};

QB_TEST_MAIN(SessionClientTest)
#include "test_session_client.moc"
