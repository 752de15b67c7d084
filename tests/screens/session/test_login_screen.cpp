/*
 * Drives a LoginScreen through typing, clicks and key presses against a backend of canned replies
 * and a fake key store, then checks the pages, error texts and requests that follow. A test first
 * registers the replies it needs, then openLogin() shows the page over a signed-out session, and
 * signInWith() starts an attempt whose outcome is awaited by polling. The tests share one
 * ScreenFixture, which init() sets up with a default profile and lock status and cleanup() takes
 * down. An assertion that fails inside a helper ends only that helper, so tests look at
 * QTest::currentTestFailed() after opening the page.
 */
#include "screens/screen_fixture.h"

#include "core/async.h"
#include "screens/session/login_screen.h"
#include "services/api_config.h"
#include "support/environment.h"
#include "support/settle.h"
#include "support/window_keys.h"
#include "widgets/form_fields.h"
#include "widgets/progress_ring.h"

#include <QPushButton>
#include <QToolButton>

using namespace qb;
using namespace qb::test;

class LoginScreenTest : public QObject
{
    Q_OBJECT

    ScreenFixture f;

    // Replies for the sign-in may be registered before or after this call, but f.auth must be in
    // place before f.open(), because the factory dereferences it to build the page.
    void openLogin()
    {
        f.auth = f.restored(); // nobody signed in
        QVERIFY(!f.auth->user());
        QVERIFY(f.open(QStringLiteral("/login"), [this] { return new LoginScreen(*f.auth); }));
        f.navigator->addRoute(QStringLiteral("/super-admin"), [](const RouteSettings &) { return standIn(QStringLiteral("/super-admin")); });
        // Drops whatever was requested while the page opened; waitForRequests(1) and the request
        // counts in the tests then start from the sign-in itself.
        f.backend->clearRequests();
    }
    // Returns right after the click, while the attempt may still be running. Callers therefore
    // poll for the outcome, or inspect the busy state straight away.
    void signInWith(const QString &identifier, const QString &password)
    {
        typeInto(f.field(QStringLiteral("identifierField")), identifier);
        typeInto(f.field(QStringLiteral("passwordField")), password);
        click(f.find(QStringLiteral("signInButton")));
    }
    // A missing box and a hidden one both give an empty string, so old text left in a hidden box
    // does not count as an error and the result can be polled at any moment.
    QString errorShown() const
    {
        auto *box = f.find<ErrorBox>(QStringLiteral("errorBox"));
        return box && box->isVisible() ? box->text() : QString();
    }
    // Registers a successful login that carries the fixture's "access" and "refresh" tokens. A
    // later call for the same path takes over from the earlier reply, which
    // aFailedAttemptClearsOnTheNext() relies on. A delay keeps the attempt running long enough for
    // a test to look at the page in between.
    void answerSignIn(const Json &user, const char *path = "/api/auth/login", int delayMs = 0)
    {
        CannedReply reply = CannedReply::json(sessionReply(f.token(QStringLiteral("access")), f.token(QStringLiteral("refresh")), user));
        reply.delayMs = delayMs;
        f.backend->on("POST", QString::fromLatin1(path), reply);
    }

private slots:
    // QtTest calls this before each data row, not just once per test function. The status
    // registered here has neither a PIN nor a required setup, so a teacher's sign-in ends on /home
    // unless the test registers something else.
    void init()
    {
        f.setUp();
        f.onProfile(backendUser());
        f.onStatus(false, false);
    }
    void cleanup() { f.tearDown(); }

    // The identifier counts as a phone number only if exactly ten digits remain after trimming. "
    // 9876543210 " trims to ten digits and goes to the phone endpoint, while "98765 43210" keeps
    // its inner space, is eleven characters long and is sent as an e-mail, as are eleven digits.
    // The password is never trimmed: " pw " arrives with both spaces.
    void signsInByPhoneOrEmail_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("e-mail") << "meera@greenvale.edu" << "secret pass" << "/api/auth/login"
                                << QByteArray(R"({"email":"meera@greenvale.edu","password":"secret pass"})");
        QTest::newRow("mobile number with spaces around") << "  9876543210 " << " pw " << "/api/auth/phone-password-login"
                                                           << QByteArray(R"({"phone":"9876543210","password":" pw "})");
        QTest::newRow("ten digits with a space inside") << "98765 43210" << "pw" << "/api/auth/login"
                                                        << QByteArray(R"({"email":"98765 43210","password":"pw"})");
        QTest::newRow("eleven digits") << "98765432101" << "pw" << "/api/auth/login"
                                       << QByteArray(R"({"email":"98765432101","password":"pw"})");
    }
    void signsInByPhoneOrEmail()
    {
        QFETCH(QString, identifier);
        QFETCH(QString, password);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        // Both endpoints answer, so a sign-in sent to the wrong one still reaches /home and is
        // caught by the check of the path below instead of by a timeout.
        answerSignIn(backendUser(), "/api/auth/login");
        answerSignIn(backendUser(), "/api/auth/phone-password-login");
        openLogin();
        if (QTest::currentTestFailed())
            return;
        signInWith(identifier, password);
        QTRY_COMPARE(f.pages(), QStringList{QStringLiteral("/home")});
        const RecordedRequest *sent = f.lastTo(path);
        QVERIFY(sent);
        // Comparing the whole dumped body makes an extra field fail the test as well as a wrong
        // value.
        QCOMPARE(QByteArray::fromStdString(dumpJson(sent->json())), body);
        // There is no session yet at this point, so the login request must not carry a bearer
        // token.
        QVERIFY(sent->header("authorization").isEmpty());
    }

    // The rows fix an order of precedence. A required password change comes before both lock
    // pages, a required PIN setup or a configured PIN comes before home, and only with status 0
    // does the role decide between /home and /super-admin. A status that cannot be read leads to
    // the lock, so a failing call never opens the app unlocked.
    void destinationAfterSignIn_data()
    {
        QTest::addColumn<QByteArray>("role");
        QTest::addColumn<bool>("mustChange");
        QTest::addColumn<int>("status"); // 0 none, 1 PIN configured, 2 setup required, 3 the call fails
        QTest::addColumn<QString>("destination");
        QTest::newRow("password change before a PIN setup") << QByteArray("teacher") << true << 2 << "/change-password";
        QTest::newRow("password change before the lock") << QByteArray("teacher") << true << 1 << "/change-password";
        QTest::newRow("PIN setup") << QByteArray("teacher") << false << 2 << "/app-lock-setup";
        QTest::newRow("lock") << QByteArray("teacher") << false << 1 << "/app-lock";
        QTest::newRow("lock when the status cannot be read") << QByteArray("teacher") << false << 3 << "/app-lock";
        QTest::newRow("home") << QByteArray("teacher") << false << 0 << "/home";
        QTest::newRow("the super admin's console") << QByteArray("super_admin") << false << 0 << "/super-admin";
    }
    void destinationAfterSignIn()
    {
        QFETCH(QByteArray, role);
        QFETCH(bool, mustChange);
        QFETCH(int, status);
        QFETCH(QString, destination);
        answerSignIn(backendUser(role.constData(), mustChange));
        // Status 1 becomes onStatus(true, false), 2 becomes onStatus(false, true) and 0 becomes
        // onStatus(false, false). Only 3 makes the call itself fail.
        if (status == 3)
            f.onStatusFailure();
        else
            f.onStatus(status == 1, status == 2);
        openLogin();
        if (QTest::currentTestFailed())
            return;
        signInWith(QStringLiteral("meera@greenvale.edu"), QStringLiteral("pw"));
        // The destination takes the sign-in page's place: nothing leads back to it.
        QTRY_COMPARE(f.pages(), QStringList{destination});
    }

    // The status is the HTTP status of the login reply, and 0 stands for a backend that cannot be
    // reached. The driver and disabled school rows carry 200 because there the login call itself
    // succeeds and the app turns the user away afterwards.
    void failuresShowTheirText_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("shown");
        QTest::newRow("wrong credentials") << 401 << QByteArray(R"({"success":false,"message":"Invalid credentials"})")
                                           << "Invalid credentials";
        QTest::newRow("empty fields refused") << 422 << QByteArray(R"({"message":"The email field is required."})")
                                              << "The email field is required.";
        QTest::newRow("driver") << 200 << QByteArray() << "Driver login is not available in this app";
        QTest::newRow("disabled school") << 200 << QByteArray()
                                         << "Your school account has been disabled. Please contact the School Admin.";
        QTest::newRow("backend down") << 0 << QByteArray() << "Unable to connect. Please try again.";
    }
    void failuresShowTheirText()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QString, shown);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        // For these two rows the reply is a valid session; only the role, or the school's status
        // inside the user object, makes the sign-in fail. The reply column stays empty and unused
        // for them.
        if (tag == QLatin1String("driver")) {
            answerSignIn(backendUser("driver"));
        } else if (tag == QLatin1String("disabled school")) {
            Json user = backendUser();
            user["school"] = jsonOf(R"({"status":"disabled"})");
            answerSignIn(user);
        } else if (status) {
            f.backend->on("POST", QStringLiteral("/api/auth/login"), CannedReply::text(reply, status, "application/json"));
        }
        openLogin();
        if (QTest::currentTestFailed())
            return;
        // The address is switched only after the page has opened, so that just the sign-in meets
        // the dead port. The client key is passed through unchanged.
        if (status == 0) // nothing listens on port 1
            ApiConfig::setOverride(QStringLiteral("http://127.0.0.1:1/api"), ApiConfig::clientKey());
        const QString identifier = tag == QLatin1String("empty fields refused") ? QString() : QStringLiteral("meera@greenvale.edu");
        signInWith(identifier, tag == QLatin1String("empty fields refused") ? QString() : QStringLiteral("pw"));
        QTRY_COMPARE(errorShown(), shown);
        QCOMPARE(f.pages(), QStringList{QStringLiteral("/login")});
        // The typed texts survive, and the button is ready for another attempt.
        QCOMPARE(f.field(QStringLiteral("identifierField"))->text(), identifier);
        QVERIFY(f.find(QStringLiteral("signInButton"))->isEnabled());
        QVERIFY(!f.auth->user());
        ApiConfig::setOverride({}, {});
        // The keyboard is back in the form for the next try, in the password (the identifier
        // while it is empty): what the user types again lands there, at its end.
        QLineEdit *again = f.field(identifier.isEmpty() ? QStringLiteral("identifierField") : QStringLiteral("passwordField"));
        // Polled because the focus may return a moment after the error text appears.
        QTRY_VERIFY(again->hasFocus());
        // Selected text would be replaced by the next key press. With nothing selected and the
        // cursor at the end, "pw" becomes "pwz9", and the empty identifier becomes "z9".
        QVERIFY(!again->hasSelectedText());
        const QString before = again->text();
        // The keys go through the window instead of straight to the field, so they land wherever
        // the keyboard focus really is.
        typeInWindow(again, QStringLiteral("z9"));
        QCOMPARE(again->text(), before + QStringLiteral("z9"));
    }

    // Without a usable keyring the sign-in fails closed: the page says why, no lock screen
    // opens, nothing is kept, and the backend hears of the sign-out.
    void withoutAKeyringTheSignInSaysWhy_data()
    {
        QTest::addColumn<bool>("storeReachable"); // false: no Secret Service at all
        QTest::newRow("no Secret Service") << false;
        QTest::newRow("keyring refuses to keep the device id") << true;
    }
    // The login reply is a good one, so whatever stops the sign-in comes from the key store. The
    // checks then cover the page, the session state, the stored values and the requests, since a
    // failure that left any of these half done would leave the user partly signed in.
    void withoutAKeyringTheSignInSaysWhy()
    {
        QFETCH(bool, storeReachable);
        answerSignIn(backendUser());
        f.backend->on("POST", QStringLiteral("/api/auth/logout"), CannedReply::json(envelope(Json::object())));
        // Without a stored device id the sign-in has to save one, which the failing writes
        // prevent.
        f.secure->values.remove(kDeviceKey);
        // In the first row reads, writes and deletes all fail. In the second only writes do, so
        // the store looks healthy until something has to be saved.
        f.secure->failReads = !storeReachable;
        f.secure->failWrites = true;
        f.secure->failDeletes = !storeReachable;
        openLogin();
        if (QTest::currentTestFailed())
            return;
        signInWith(QStringLiteral("meera@greenvale.edu"), QStringLiteral("pw"));
        QTRY_COMPARE(errorShown(),
                     QStringLiteral("This app needs the desktop's keyring (Secret Service) to keep your sign-in safe, and the "
                                    "keyring was unavailable or locked. Unlock the keyring, or start one, and sign in again."));
        QCOMPARE(f.pages(), QStringList{QStringLiteral("/login")});
        QVERIFY(f.find(QStringLiteral("signInButton"))->isEnabled());
        QVERIFY(!f.auth->user());
        QCOMPARE(int(f.auth->state()), int(SessionState::signedOut));
        // Polled, since the error may already be on show before the logout request reaches the
        // backend.
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/auth/logout")), 1);
        // The session holds no user any more at this point, so the request must still carry the
        // access token from the login reply; otherwise the backend could not tell which session to
        // end.
        QCOMPARE(f.lastTo(QStringLiteral("/api/auth/logout"))->header("authorization"),
                 "Bearer " + f.tokenNamed(QStringLiteral("access")).toLatin1());
        // A count of zero proves nothing while requests may still be on their way, so the backend
        // has to come to rest before the lock status calls are counted.
        QVERIFY(f.backend->settle());
        QCOMPARE(f.requestsTo(QStringLiteral("/api/auth/app-lock/status")), 0);
        QVERIFY(!f.secure->values.contains(kUserKey));
    }

    // The reply is delayed by 400 ms, which leaves time to inspect the button and try a second
    // press before the page is replaced.
    void busyButtonSendsOnce()
    {
        answerSignIn(backendUser(), "/api/auth/login", 400);
        openLogin();
        if (QTest::currentTestFailed())
            return;
        signInWith(QStringLiteral("meera@greenvale.edu"), QStringLiteral("pw"));
        auto *button = f.find<BusyButton>(QStringLiteral("signInButton"));
        QVERIFY(!button->isEnabled());
        QVERIFY(button->isBusy());
        QVERIFY(button->ring()->isVisible());
        // The ring takes the place of the caption while the button is busy, so the text must be
        // empty.
        QVERIFY(button->text().isEmpty());
        // A second press while the attempt runs sends nothing more.
        QTest::mouseClick(button, Qt::LeftButton);
        pressEnter(f.field(QStringLiteral("passwordField")));
        QTRY_COMPARE(f.pages(), QStringList{QStringLiteral("/home")});
        // Counted only once the destination is open, when a second request sent during the attempt
        // would already be in the log.
        QCOMPARE(f.requestsTo(QStringLiteral("/api/auth/login")), 1);
    }

    void aFailedAttemptClearsOnTheNext()
    {
        f.backend->on("POST", QStringLiteral("/api/auth/login"),
                      CannedReply::json(jsonOf(R"({"message":"Invalid credentials"})"), 401));
        openLogin();
        if (QTest::currentTestFailed())
            return;
        signInWith(QStringLiteral("meera@greenvale.edu"), QStringLiteral("bad"));
        QTRY_COMPARE(errorShown(), QStringLiteral("Invalid credentials"));
        // Takes over from the 401 reply for the next attempt. The delay of 300 ms keeps the
        // sign-in page in place long enough to see the old error go.
        answerSignIn(backendUser(), "/api/auth/login", 300);
        typeInto(f.field(QStringLiteral("passwordField")), QStringLiteral("good"));
        // Enter in a field does not sign in; only the button does, and the old error goes at once.
        pressEnter(f.field(QStringLiteral("passwordField")));
        // Gives a request wrongly started by Enter the time to arrive; the count must then still
        // be the 1 from the first attempt.
        QVERIFY(f.backend->settle());
        QCOMPARE(f.requestsTo(QStringLiteral("/api/auth/login")), 1);
        QCOMPARE(errorShown(), QStringLiteral("Invalid credentials"));
        QTest::mouseClick(f.find<BusyButton>(QStringLiteral("signInButton")), Qt::LeftButton);
        // Compared without polling on purpose: the error has to be gone as soon as the click
        // returns, not only when the reply arrives.
        QCOMPARE(errorShown(), QString());
        QTRY_COMPARE(f.pages(), QStringList{QStringLiteral("/home")});
    }

    // The destination becomes the only page, whatever lay beneath the sign-in.
    void signInLeavesNothingBeneath()
    {
        // Opens the pages itself instead of through openLogin(), because the sign-in page must lie
        // on top of another one here and not be the first.
        answerSignIn(backendUser());
        f.auth = f.restored();
        QVERIFY(f.open(QStringLiteral("/register-school"), [] { return standIn(QStringLiteral("/register-school")); }));
        f.navigator->addRoute(QStringLiteral("/login"), [this](const RouteSettings &) { return new LoginScreen(*f.auth); });
        launch(f.navigator->push(QStringLiteral("/login")));
        // The extra parentheses are needed because the preprocessor does not treat braces as
        // grouping and would split the list at its comma into two macro arguments.
        QTRY_COMPARE(f.pages(), (QStringList{QStringLiteral("/register-school"), QStringLiteral("/login")}));
        signInWith(QStringLiteral("meera@greenvale.edu"), QStringLiteral("pw"));
        QTRY_COMPARE(f.pages(), QStringList{QStringLiteral("/home")});
    }

    // A sign-in that completes after the user left for another page keeps the session and leaves
    // the user where they are; back on the sign-in page, the session's destination opens alone.
    void lateSignInLeavesTheUserWhereTheyAre()
    {
        CannedReply slow = CannedReply::json(
            sessionReply(f.token(QStringLiteral("access")), f.token(QStringLiteral("refresh")), backendUser("teacher")));
        // A held reply stays back until releaseHeld(), so the user has surely left the page before
        // the sign-in completes, however slow the machine is.
        slow.held = true;
        f.backend->on("POST", QStringLiteral("/api/auth/login"), slow);
        f.onStatus(true, false); // a PIN is configured: the destination is the lock
        openLogin();
        if (QTest::currentTestFailed())
            return;
        signInWith(QStringLiteral("meera@greenvale.edu"), QStringLiteral("pw"));
        // The request must have reached the backend before the page is left; otherwise there might
        // be nothing held to release.
        QVERIFY(f.backend->waitForRequests(1));
        click(f.find(QStringLiteral("addSchoolButton")));
        QTRY_COMPARE(f.pages(), (QStringList{QStringLiteral("/login"), QStringLiteral("/register-school")}));

        QCOMPARE(f.backend->releaseHeld(), 1);
        // The sign-in page is covered now but still alive, so its button is looked up in the whole
        // navigator.
        auto *button = f.navigator->findChild<BusyButton *>(QStringLiteral("signInButton"));
        QVERIFY(button);
        QTRY_VERIFY(!button->isBusy()); // the attempt has ended
        // The session has completed without its page in front: the PIN status makes it locked,
        // while the page stack stays as the user left it.
        QCOMPARE(int(f.auth->state()), int(SessionState::locked));
        QCOMPARE(f.pages(), (QStringList{QStringLiteral("/login"), QStringLiteral("/register-school")}));

        // Going back uncovers the sign-in page, which then gives way to the lock page, so
        // /app-lock ends up alone on the stack.
        f.navigator->pop();
        QTRY_COMPARE(f.pages(), QStringList{QStringLiteral("/app-lock")});
    }

    void closedWhileSigningIn()
    {
        answerSignIn(backendUser(), "/api/auth/login", 400);
        openLogin();
        if (QTest::currentTestFailed())
            return;
        signInWith(QStringLiteral("meera@greenvale.edu"), QStringLiteral("pw"));
        // Makes sure the request is under way before the page is removed; its reply is still up to
        // 400 ms off.
        QVERIFY(f.backend->waitForRequests(1));
        // The predicate keeps no page, so the sign-in page goes away while its own request is
        // running. The attempt must then finish without touching the page that started it.
        launch(f.navigator->pushAndRemoveUntil(QStringLiteral("/register-school"), [](const RouteEntry &) { return false; }));
        // The user appears even though the page is gone, so the session does not depend on the
        // page to complete. Only afterwards is the stack checked, to show that no late navigation
        // replaced /register-school.
        QTRY_VERIFY(f.auth->user().has_value());
        QVERIFY(test::repliesHandled()); // the sign-in has finished all it does
        QCOMPARE(f.pages(), QStringList{QStringLiteral("/register-school")});
    }

    // The text starts hidden, one click shows it and the next hides it again, so the toggle is
    // checked in both directions.
    void passwordEyeShowsAndHides()
    {
        openLogin();
        if (QTest::currentTestFailed())
            return;
        QLineEdit *password = f.field(QStringLiteral("passwordField"));
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        click(f.find<QToolButton>(QStringLiteral("passwordFieldToggle")));
        QCOMPARE(password->echoMode(), QLineEdit::Normal);
        click(f.find<QToolButton>(QStringLiteral("passwordFieldToggle")));
        QCOMPARE(password->echoMode(), QLineEdit::Password);
    }

    // Registration is pushed on top of the sign-in page and does not replace it, which is why a
    // single pop leads back.
    void addYourSchoolOpensRegistration()
    {
        openLogin();
        if (QTest::currentTestFailed())
            return;
        click(f.find(QStringLiteral("addSchoolButton")));
        QTRY_COMPARE(f.pages(), (QStringList{QStringLiteral("/login"), QStringLiteral("/register-school")}));
        f.navigator->pop();
        QTRY_COMPARE(f.pages(), QStringList{QStringLiteral("/login")});
    }

    // Tab goes from the password straight to the sign-in button, so the eye button inside the
    // password field is no stop on the way. Each step waits for the focus to arrive, because the
    // next key is sent to whichever widget holds it.
    void tabOrderFollowsTheForm()
    {
        openLogin();
        if (QTest::currentTestFailed())
            return;
        QLineEdit *identifier = f.field(QStringLiteral("identifierField"));
        identifier->setFocus();
        QTRY_VERIFY(identifier->hasFocus());
        QTest::keyClick(identifier, Qt::Key_Tab);
        QTRY_VERIFY(f.field(QStringLiteral("passwordField"))->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), f.find(QStringLiteral("signInButton")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), f.find(QStringLiteral("addSchoolButton")));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included after
// it; without that the class's meta-object would be missing at link time.
QB_TEST_MAIN(LoginScreenTest)
#include "test_login_screen.moc"
