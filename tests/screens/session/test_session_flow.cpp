// The session pages in the running application: from the sign-in that the splash gate shows,
// through the forced password change and the App PIN setup, to home; then the profile's
// sign-out back to the sign-in page. Every page comes from the route table.
#include "screens/screen_fixture.h"

#include "app_frame.h"
#include "services/notification_navigation.h"
#include "screens/session/app_lock_screens.h"
#include "screens/session/change_password_screen.h"
#include "screens/session/login_screen.h"
#include "screens/session/profile_screen.h"
#include "splash_gate.h"
#include "support/environment.h"

#include <QMainWindow>

using namespace qb;
using namespace qb::test;

// Runs a real MyApp in a main window against canned backend replies, finds fields and buttons by
// object name, and reads progress from the navigator's list of route names. Each test registers
// its replies before it creates the app, then waits with QTRY checks, because results arrive
// through the event loop. The window, the app and the fixture's backend are shared by the test and
// cleanup(), which takes them down in a fixed order.
class SessionFlowTest : public QObject
{
    Q_OBJECT

    SessionFixture f;
    std::unique_ptr<QMainWindow> window;
    // A guarded pointer: it turns null when the app is destroyed, so it never dangles after
    // cleanup() has reset the window.
    QPointer<MyApp> app;

    Navigator *navigator() const { return app->frame().navigator(); }
    template <typename T = QWidget>
    T *find(const QString &objectName) const
    {
        // Searches the current page at any depth and returns null when no name matches, so a test
        // first waits for the page it expects.
        return navigator()->currentPage()->findChild<T *>(objectName);
    }

private slots:
    void init()
    {
        f.setUp();
        NotificationNavigation::reset();
        // The delays are class-wide, so they are set again before each test; zero keeps the gate
        // from holding up the run.
        SplashGate::setDelays(0, 0);
        ThemeProvider::setDarkFlag(false);
    }
    void cleanup()
    {
        window.reset();
        // Objects given to deleteLater() are destroyed here, while the backend still exists;
        // otherwise they would linger into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        f.backend.reset();
        NotificationNavigation::reset();
    }

    void fromSignInToHomeAndBack()
    {
        // The teacher's temporary password must change, and the school asks for an App PIN.
        const Json mustChange = backendUser("teacher", true);
        // The same teacher without the password demand: the change-password reply and the profile
        // reply both carry this user, so the demand ends at that step.
        const Json changed = backendUser("teacher", false);
        f.backend->on("POST", QStringLiteral("/api/auth/login"),
                      CannedReply::json(sessionReply(f.token(QStringLiteral("access")), f.token(QStringLiteral("refresh")), mustChange)));
        f.onStatus(false, true);
        Json data = Json::object();
        data["user"] = changed;
        f.backend->on("POST", QStringLiteral("/api/auth/change-password"), CannedReply::json(envelope(data)));
        f.backend->on("POST", QStringLiteral("/api/auth/app-lock/setup"), CannedReply::json(envelope(Json::object())));
        f.onProfile(changed);

        window = std::make_unique<QMainWindow>();
        window->resize(1280, 720);
        app = new MyApp(window.get(), ThemeMode::light, window.get());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));

        // The gate shows the sign-in page in place.
        QTRY_VERIFY(qobject_cast<LoginScreen *>(app->frame().gate()->currentView()));
        typeInto(find<QLineEdit>(QStringLiteral("identifierField")), QStringLiteral("rohit.kulkarni@greenfield.example"));
        typeInto(find<QLineEdit>(QStringLiteral("passwordField")), QStringLiteral("Welcome@123"));
        click(find(QStringLiteral("signInButton")));

        // The whole list is compared, so one entry means the gate's "/" was replaced; a page
        // pushed on top of it would give two entries and fail.
        QTRY_COMPARE(navigator()->names(), QStringList{QStringLiteral("/change-password")});
        QVERIFY(qobject_cast<ChangePasswordScreen *>(navigator()->currentPage()));
        typeInto(find<QLineEdit>(QStringLiteral("newPasswordField")), QStringLiteral("Brand-new-1"));
        typeInto(find<QLineEdit>(QStringLiteral("confirmPasswordField")), QStringLiteral("Brand-new-1"));
        click(find(QStringLiteral("savePasswordButton")));

        QTRY_COMPARE(navigator()->names(), QStringList{QStringLiteral("/app-lock-setup")});
        QVERIFY(qobject_cast<AppLockSetupScreen *>(navigator()->currentPage()));
        typeInto(find<QLineEdit>(QStringLiteral("createPinField")), QStringLiteral("2580"));
        typeInto(find<QLineEdit>(QStringLiteral("confirmPinField")), QStringLiteral("2580"));
        click(find(QStringLiteral("saveAndContinueButton")));
        QTRY_COMPARE(navigator()->names(), QStringList{QStringLiteral("/home")});
        QVERIFY(app->auth().isAuthenticated());

        // Profile, then sign-out with the backend gone.
        navigator()->push(QStringLiteral("/profile"));
        QVERIFY(qobject_cast<ProfileScreen *>(navigator()->currentPage()));
        // With the backend destroyed, sign-out has to finish on local state alone.
        f.backend.reset();
        click(find(QStringLiteral("logoutButton")));
        // Both "/home" and "/profile" must be gone, so there is no signed-in page to go back to.
        QTRY_COMPARE(navigator()->names(), QStringList{QStringLiteral("/login")});
        QVERIFY(qobject_cast<LoginScreen *>(navigator()->currentPage()));
        // The user may be cleared after the page has changed, so this waits instead of checking
        // once.
        QTRY_VERIFY(!app->auth().user());
        QVERIFY(!f.secure->values.contains(kUserKey));
    }

    // A sign-in that completes while the user has opened "Add Your School" leaves them there; the
    // splash gate beneath follows the session, so going back shows the user's screen once.
    void lateSignInLeavesTheRegistrationOpen()
    {
        CannedReply slow = CannedReply::json(
            sessionReply(f.token(QStringLiteral("access")), f.token(QStringLiteral("refresh")), backendUser("teacher")));
        // A held reply stays unanswered until releaseHeld(), which keeps the sign-in in flight
        // while the test moves to another page.
        slow.held = true;
        f.backend->on("POST", QStringLiteral("/api/auth/login"), slow);
        f.onStatus(false, false);
        f.onProfile(backendUser("teacher"));

        window = std::make_unique<QMainWindow>();
        window->resize(1280, 720);
        app = new MyApp(window.get(), ThemeMode::light, window.get());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTRY_VERIFY(qobject_cast<LoginScreen *>(app->frame().gate()->currentView()));
        typeInto(find<QLineEdit>(QStringLiteral("identifierField")), QStringLiteral("meera@greenvale.edu"));
        typeInto(find<QLineEdit>(QStringLiteral("passwordField")), QStringLiteral("pw"));
        click(find(QStringLiteral("signInButton")));
        // The request must have reached the backend before the page changes, or the sign-in would
        // not be the late one this test is about.
        QVERIFY(f.backend->waitForRequests(1));
        click(find(QStringLiteral("addSchoolButton")));
        // The extra parentheses are needed because the preprocessor splits macro arguments at
        // commas, even inside braces; one-entry lists do without them.
        QTRY_COMPARE(navigator()->names(), (QStringList{QStringLiteral("/"), QStringLiteral("/register-school")}));

        // Exactly one reply was held, the sign-in's, so the count must be 1.
        QCOMPARE(f.backend->releaseHeld(), 1);
        // The gate reaching home is the sign that the sign-in has completed; only after that does
        // an unchanged route list prove anything.
        QTRY_COMPARE(app->frame().gate()->screen(), SplashScreen::home);
        QCOMPARE(navigator()->names(), (QStringList{QStringLiteral("/"), QStringLiteral("/register-school")}));
        navigator()->pop();
        // One entry shows that home appears inside the gate and was not also pushed as a route of
        // its own.
        QCOMPARE(navigator()->names(), QStringList{QStringLiteral("/")});
        QCOMPARE(app->frame().gate()->screen(), SplashScreen::home);
    }
};

QB_TEST_MAIN(SessionFlowTest)
#include "test_session_flow.moc"
