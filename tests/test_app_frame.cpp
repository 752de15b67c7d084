// The application frame: the entry's theme mode, the splash gate's decision and timers with a
// real session holder restoring from a fake secure store against the loopback backend, the
// title, the route table in the navigator, the lock and sign-in requests, and a notification
// held while the app is locked.
#include "app_frame.h"
#include "context/auth_provider.h"
#include "core/async.h"
#include "core/first_frame.h"
#include "core/first_paint_watch.h"
#include "core/navigator.h"
#include "services/desktop_notification_service.h"
#include "core/json.h"
#include "services/notification_navigation.h"
#include "main.h"
#include "widgets/unavailable_screen.h"
#include "splash_gate.h"
#include "support/await.h"
#include "support/environment.h"
#include "support/fake_platform.h"
#include "support/loopback_backend.h"
#include "support/settle.h"
#include "widgets/elided_label.h"
#include "widgets/progress_ring.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPushButton>
#include <QSignalSpy>

using namespace qb;

// Lets a QVariant carry the enum, which the data columns and QSignalSpy's recorded arguments both
// rely on. The macro specialises a Qt template, so it stands outside every namespace and names the
// type in full.
Q_DECLARE_METATYPE(qb::SplashScreen)

namespace {

using S = SplashScreen;

// An access token that expires in 2100.
QString farFutureToken()
{
    // A token's parts are base64url without padding; plain base64 could put "+", "/" or "=" into
    // them. exp counts seconds since 1970, and 4102444800 is midnight UTC on 1 January 2100.
    const QByteArray claims = QByteArrayLiteral(R"({"sub":"u1","exp":4102444800})").toBase64(
        QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    // The signature part is fixed text, not computed from the claims, so this serves only a reader
    // that does not verify it. Every call gives the same string, which lets the poll test compare
    // a sent header with a fresh call.
    return QStringLiteral("eyJhbGciOiJIUzI1NiJ9.") + QString::fromLatin1(claims) + QStringLiteral(".c2ln");
}

// The user as the API sends it. The profile and refresh answers carry it as it is; the secure
// store gets it after a pass through AppUser.
Json userJson(const QString &role, const QString &schoolName, bool mustChange)
{
    return Json{{"id", "u1"},
                {"role", role.toStdString()},
                {"name", "Priya Verma"},
                {"email", "priya@greenfield.example"},
                {"school_id", "s1"},
                {"school_name", schoolName.toStdString()},
                {"must_change_password", mustChange}};
}

// What the session finds at start. unlocked means a stored user whose lock status reports neither
// a PIN nor a required setup; statusFails makes that status call answer 500.
enum class Lock { noStoredUser, unlocked, pinEnabled, setupRequired, statusFails };

// A stored session in the secure store, and the backend's answers about it.
void prepareSession(test::FakePlatform &platform, test::LoopbackBackend &backend, Lock lock, const QString &role,
                    const QString &schoolName = QStringLiteral("Greenfield Public School"), bool mustChange = false)
{
    // Leaves the store empty and the backend without these answers, so there is nothing to
    // restore.
    if (lock == Lock::noStoredUser)
        return;
    // The same user goes into the store and into the profile answer, so a profile reload after the
    // restore does not change role, school or the password flag under the test.
    const Json user = userJson(role, schoolName, mustChange);
    // Written with the app's own toJson, so the stored text keeps the format AppUser itself
    // produces when that format changes.
    platform.secureStore->values.insert(QStringLiteral("school_app_user"),
                                        QString::fromStdString(dumpJson(AppUser::fromApi(user).toJson())));
    platform.secureStore->values.insert(QStringLiteral("school_app_access_token"), farFutureToken());
    platform.secureStore->values.insert(QStringLiteral("school_app_refresh_token"), QStringLiteral("refresh-1"));
    // At most one of the two flags is true. For unlocked both stay false, and for statusFails they
    // go unused because the 500 answer is chosen below.
    const bool configured = lock == Lock::pinEnabled;
    const bool setup = lock == Lock::setupRequired;
    backend.on("GET", QStringLiteral("/api/auth/app-lock/status"),
               lock == Lock::statusFails
                   ? test::CannedReply::json(Json{{"success", false}, {"message", "Server error"}}, 500)
                   : test::CannedReply::json(Json{{"success", true},
                                                  {"data", {{"configured", configured}, {"setup_required", setup}}}}));
    backend.on("GET", QStringLiteral("/api/profile"),
               test::CannedReply::json(Json{{"success", true}, {"data", {{"user", user}}}}));
    // Success is set here whatever PIN is sent, so the unlock test does not depend on the digits
    // it types.
    backend.on("POST", QStringLiteral("/api/auth/app-lock/unlock-pin"), test::CannedReply::json(Json{{"success", true}}));
    backend.on("POST", QStringLiteral("/api/auth/logout"), test::CannedReply::json(Json{{"success", true}}));
}

QString featureShown(QWidget *view)
{
    // An UnavailableScreen is told apart by the feature it stands for, any other view by its
    // object name. No view gives an empty string, so a comparison fails instead of crashing.
    if (auto *screen = qobject_cast<UnavailableScreen *>(view))
        return screen->feature();
    return view ? view->objectName() : QString();
}

} // namespace

// Runs the real MyApp in a window against fakes that init() renews for every test function and
// data row. A test first sets delays, stored session and backend answers, and only then starts the
// app, because the restore begins with it. The static settings it touches are put back in init()
// and cleanup().
class AppFrameTest : public QObject
{
    Q_OBJECT
private:
    // Handles to the fakes the app is using; a test fills their values or makes them fail through
    // these.
    test::FakePlatform m_platform{};
    std::unique_ptr<test::LoopbackBackend> m_backend;
    std::unique_ptr<QMainWindow> m_window;
    // Only observes the app: it turns null when the app is destroyed, and the tests do not delete
    // the app through it.
    QPointer<MyApp> m_app;

    void startApp()
    {
        m_window = std::make_unique<QMainWindow>();
        m_window->setWindowTitle(QStringLiteral("Quillbury"));
        m_window->resize(1000, 700);
        m_app = new MyApp(m_window.get(), ThemeMode::light, m_window.get());
        m_window->show();
        // A failed QVERIFY returns from this helper only, not from the test that called it. That
        // is why every caller asks currentTestFailed() before it touches the gate or the
        // navigator.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // A restored parent session behind the lock, with a notification tap held back.
    void lockedWithHeldTap()
    {
        // Delays, session and answers must all be in place before startApp(), which already runs
        // the event loop while it waits for the window.
        SplashGate::setDelays(100, 100);
        prepareSession(m_platform, *m_backend, Lock::pinEnabled, QStringLiteral("parent"));
        startApp();
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE_WITH_TIMEOUT(gate()->screen(), SplashScreen::appLock, 5000);
        // The tap has to come after the lock screen is up; it is the lock that makes it wait.
        NotificationNavigation::handleTap({{QStringLiteral("route"), QStringLiteral("fees")}});
        QTRY_VERIFY(NotificationNavigation::pendingNotification().has_value());
        // Only the gate is on the stack: the tap was kept, not opened over the lock.
        QCOMPARE(navigator()->depth(), 1);
    }

    // Both accessors go through m_app unchecked, so they may be called only after startApp() has
    // succeeded.
    SplashGate *gate() const { return m_app->frame().gate(); }
    Navigator *navigator() const { return m_app->frame().navigator(); }

private slots:
    void init()
    {
        // The fakes and the backend must stand before any test builds the app, which would
        // otherwise start against the platform and API of the run before.
        m_platform = test::installFakePlatform();
        m_backend = std::make_unique<test::LoopbackBackend>();
        m_backend->useAsApi();
        NotificationNavigation::reset();
        // Zero stands for the gate's built-in times, not for no delay: the two duration tests set
        // nothing else and expect kMinimumMs and kBrandMs.
        SplashGate::setDelays(0, 0);
        ThemeProvider::setDarkFlag(false);
    }

    void cleanup()
    {
        // The window goes first, while the backend its app talks to still exists. Objects given to
        // deleteLater() would wait for an event loop that may not run again here, so their
        // deletion is forced before the backend is destroyed.
        m_window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_backend.reset();
        NotificationNavigation::reset();
        SplashGate::setDelays(0, 0);
        // Undoes the 50 ms that unreadPollFollowsTheRenewedToken sets; the interval is static and
        // would carry over into later tests.
        DesktopNotificationService::setPollIntervalMs(10'000);
    }

    void initialThemeMode_data()
    {
        QTest::addColumn<QVariant>("stored"); // invalid: nothing stored
        QTest::addColumn<bool>("failing");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("flagAfter"); // the flag was true before
        QTest::newRow("dark") << QVariant(QStringLiteral("dark")) << false << true << true;
        // The stored word is matched exactly: only lower-case "dark" gives the dark mode.
        QTest::newRow("Dark in capitals") << QVariant(QStringLiteral("Dark")) << false << false << false;
        QTest::newRow("light") << QVariant(QStringLiteral("light")) << false << false << false;
        QTest::newRow("system") << QVariant(QStringLiteral("system")) << false << false << false;
        // Nothing stored is still a successful read, so the flag is cleared, unlike in the next
        // row.
        QTest::newRow("nothing stored") << QVariant() << false << false << false;
        // A failing read gives the light mode but leaves the flag as it was. This is the one row
        // where the mode and the flag disagree afterwards.
        QTest::newRow("store fails") << QVariant(QStringLiteral("dark")) << true << false << true;
    }

    void initialThemeMode()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, failing);
        QFETCH(bool, dark);
        QFETCH(bool, flagAfter);
        // An invalid variant leaves the key out altogether, which is not the same as storing an
        // empty value.
        if (stored.isValid())
            m_platform.preferences->values.insert(QStringLiteral("theme_mode"), stored);
        m_platform.preferences->failReads = failing;
        // Starting from true makes a false afterwards proof that the read wrote the flag.
        ThemeProvider::setDarkFlag(true);
        QCOMPARE(readInitialThemeMode() == ThemeMode::dark, dark);
        QCOMPARE(ThemeProvider::isDark(), flagAfter);
    }

    void textScale_data()
    {
        // The scale is held between 0.9 and 1.18: 2.0 comes down to 1.18, 0.5 goes up to 0.9 and
        // 1.1 passes unchanged. With none reported the result is 1.0.
        QTest::addColumn<double>("platform"); // below 0: none reported
        QTest::addColumn<double>("seen");
        QTest::newRow("none") << -1.0 << 1.0;
        QTest::newRow("2.0") << 2.0 << 1.18;
        QTest::newRow("0.5") << 0.5 << 0.9;
        QTest::newRow("1.1") << 1.1 << 1.1;
    }

    void textScale()
    {
        QFETCH(double, platform);
        QFETCH(double, seen);
        QCOMPARE(QuillbyApp::clampTextScale(platform < 0 ? std::nullopt : std::optional<double>(platform)), seen);
    }

    void title_data()
    {
        QTest::addColumn<QString>("schoolName");
        QTest::addColumn<bool>("branding");
        QTest::addColumn<QString>("title");
        // The user object has a school name here too, but titleFor gets a null pointer, so the
        // product name must win.
        QTest::newRow("no user") << "Greenfield" << false << "Quillbury";
        QTest::newRow("school") << "Greenfield" << true << "Greenfield";
        QTest::newRow("empty school name") << "" << true << "Quillbury";
        QTest::newRow("blank school name") << "   " << true << "Quillbury";
    }

    void title()
    {
        QFETCH(QString, schoolName);
        QFETCH(bool, branding);
        QFETCH(QString, title);
        AppUser user;
        user.schoolName = schoolName;
        user.primaryColor = 0xFF0F766E;
        QCOMPARE(QuillbyApp::titleFor(branding ? &user : nullptr), title);
        // Name and colour fall back separately: the rows with an empty or blank school name expect
        // the product title but still the school's own colour. Only a null user gives the default
        // 0xFF2563EB.
        QCOMPARE(QuillbyApp::seedFor(branding ? &user : nullptr), QColor::fromRgba(branding ? 0xFF0F766E : 0xFF2563EB));
    }

    // The rows describe a pure function, so moments that would take timers and a backend are
    // written down as plain values. As the rows use them, the first flag says the minimum time is
    // over, the second that the school splash has begun and the third that it has ended.
    void decision_data()
    {
        QTest::addColumn<SplashInputs>("in");
        QTest::addColumn<SplashFlags>("flags");
        QTest::addColumn<SplashScreen>("screen");
        const SplashFlags start{};
        const SplashFlags afterMinimum{true, false, false, false};
        const SplashFlags brandRunning{false, true, false, false};
        const SplashFlags brandDone{false, true, true, false};
        const SplashFlags allDone{true, true, true, true};
        const SplashInputs restoring{};
        // The second value says whether there is a branding user, the third whether that user is a
        // super admin.
        const SplashInputs noUser{SessionState::signedOut, false, false};
        const SplashInputs teacher{SessionState::ready, true, false};
        const SplashInputs superAdmin{SessionState::ready, true, true};
        const SplashInputs locked{SessionState::locked, false, false};
        const SplashInputs setup{SessionState::needsAppPin, false, false};
        const SplashInputs mustChange{SessionState::mustChangePassword, true, false};
        // The password change comes before a pending lock or PIN setup (AuthProvider::state),
        // and such a user is not the branding user.
        const SplashInputs mustChangeLocked{SessionState::mustChangePassword, false, false};

        QTest::newRow("restoring") << restoring << start << S::productSplash;
        QTest::newRow("restoring past the minimum") << restoring << afterMinimum << S::productSplash;
        // This row and the next differ only in the first flag: without a user, it is the minimum
        // time alone that holds the login page back.
        QTest::newRow("no user, before 1200 ms") << noUser << start << S::productSplash;
        QTest::newRow("no user, after 1200 ms") << noUser << afterMinimum << S::login;
        // A branding user does not wait for the minimum: the school splash takes over as soon as
        // the restore ends. The later rows with brandDone likewise reach their page with the first
        // flag still false.
        QTest::newRow("user, restore ended early") << teacher << start << S::schoolSplash;
        QTest::newRow("user, school splash running") << teacher << brandRunning << S::schoolSplash;
        QTest::newRow("user, school splash done") << teacher << brandDone << S::home;
        QTest::newRow("super admin") << superAdmin << brandDone << S::superAdmin;
        QTest::newRow("PIN enabled, before 1200 ms") << locked << start << S::productSplash;
        QTest::newRow("PIN enabled, after 1200 ms") << locked << afterMinimum << S::appLock;
        QTest::newRow("PIN setup required") << setup << afterMinimum << S::appLockSetup;
        QTest::newRow("password must change") << mustChange << brandDone << S::changePassword;
        QTest::newRow("password must change, school splash first") << mustChange << start << S::schoolSplash;
        // Without a branding user there is no school splash, so the page follows the product
        // splash directly once the minimum is over.
        QTest::newRow("password must change over the lock") << mustChangeLocked << afterMinimum << S::changePassword;
        // With all flags set, later changes of the session lead straight to their page and no
        // splash is shown a second time.
        QTest::newRow("signed out later") << noUser << allDone << S::login;
        QTest::newRow("unlocked later") << teacher << allDone << S::home;
    }

    void decision()
    {
        QFETCH(SplashInputs, in);
        QFETCH(SplashFlags, flags);
        QFETCH(SplashScreen, screen);
        QCOMPARE(decideSplashScreen(in, flags), screen);
    }

    void gateFollowsTheRestoredSession_data()
    {
        // Passed as an int and cast back in the test, so Lock needs no metatype declaration of its
        // own.
        QTest::addColumn<int>("lock");
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("mustChange");
        QTest::addColumn<QList<SplashScreen>>("screens");
        QTest::addColumn<QString>("finalFeature");
        QTest::newRow("no user") << int(Lock::noStoredUser) << "teacher" << false
                                 << QList<S>{S::productSplash, S::login} << "loginScreen";
        QTest::newRow("user without lock") << int(Lock::unlocked) << "teacher" << false
                                           << QList<S>{S::productSplash, S::schoolSplash, S::home} << "homeScreen";
        QTest::newRow("PIN enabled") << int(Lock::pinEnabled) << "teacher" << false
                                     << QList<S>{S::productSplash, S::appLock} << "appLockScreen";
        // A status that cannot be read ends at the same lock screen as an enabled PIN: not knowing
        // keeps the app locked.
        QTest::newRow("lock status fails") << int(Lock::statusFails) << "teacher" << false
                                           << QList<S>{S::productSplash, S::appLock} << "appLockScreen";
        QTest::newRow("PIN setup required") << int(Lock::setupRequired) << "teacher" << false
                                            << QList<S>{S::productSplash, S::appLockSetup} << "appLockSetupScreen";
        // The PIN is enabled here as well, to show that the password change comes before the lock.
        // No school splash appears in between.
        QTest::newRow("password must change") << int(Lock::pinEnabled) << "teacher" << true
                                              << QList<S>{S::productSplash, S::changePassword} << "changePasswordScreen";
        QTest::newRow("super admin") << int(Lock::unlocked) << "super_admin" << false
                                     << QList<S>{S::productSplash, S::schoolSplash, S::superAdmin}
                                     << "superAdminScreen";
    }

    void gateFollowsTheRestoredSession()
    {
        QFETCH(int, lock);
        QFETCH(QString, role);
        QFETCH(bool, mustChange);
        QFETCH(QList<SplashScreen>, screens);
        QFETCH(QString, finalFeature);
        // Shorter than the built-in times to keep the rows quick, but not zero, which would bring
        // those times back. The product splash must also outlast startApp(), which runs the event
        // loop before the first check.
        SplashGate::setDelays(300, 200);
        prepareSession(m_platform, *m_backend, Lock(lock), role, QStringLiteral("Greenfield Public School"), mustChange);
        startApp();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(gate()->screen(), S::productSplash);
        QSignalSpy changes(gate(), &SplashGate::screenChanged);
        QTRY_COMPARE_WITH_TIMEOUT(gate()->screen(), screens.last(), 5000);
        // The spy is attached when the first screen is already up and so cannot have recorded it;
        // it is put in by hand.
        QList<S> seen{S::productSplash};
        for (const auto &args : changes)
            seen << args.at(0).value<S>();
        // Comparing the whole sequence catches a wrong screen that showed only briefly, which
        // waiting for the last one would miss.
        QCOMPARE(seen, screens);
        QCOMPARE(featureShown(gate()->currentView()), finalFeature);
        // The title names the school only while the user's own screen is shown.
        const bool branded = screens.contains(S::schoolSplash);
        // Every row stores the same school name, yet those that end at a lock, setup or password
        // page expect the product title. Only the rows that pass the school splash expect the
        // school's.
        QCOMPARE(m_window->windowTitle(), branded ? QStringLiteral("Greenfield Public School") : QStringLiteral("Quillbury"));
    }

    void productSplashLastsTwelveHundredMilliseconds()
    {
        // Started before the app, so the measured time includes the start-up and cannot come out
        // shorter than the splash itself.
        QElapsedTimer clock;
        clock.start();
        startApp();
        if (QTest::currentTestFailed())
            return;
        QWidget *splash = gate()->currentView();
        QCOMPARE(splash->objectName(), QStringLiteral("productSplash"));
        QCOMPARE(splash->findChild<ElidedLabel *>(QStringLiteral("splashName"))->text(), QStringLiteral("Quillbury"));
        // The restore is over at this point, so what still holds the splash in the next line is
        // the minimum time and not the loading.
        QTRY_VERIFY(!m_app->auth().isLoading());
        QCOMPARE(gate()->screen(), S::productSplash);
        QTRY_COMPARE_WITH_TIMEOUT(gate()->screen(), S::login, 3000);
        QVERIFY2(clock.elapsed() >= SplashGate::kMinimumMs, qPrintable(QString::number(clock.elapsed())));
        // The splash paints the product blue.
        QCOMPARE(SplashGate::kMinimumMs, 1200);
    }

    void schoolSplashLastsNineHundredMilliseconds()
    {
        prepareSession(m_platform, *m_backend, Lock::unlocked, QStringLiteral("teacher"), QStringLiteral("   "));
        startApp();
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE_WITH_TIMEOUT(gate()->screen(), S::schoolSplash, 5000);
        // Starts only when the polling above notices the splash, a little after it appeared. The
        // measured time can therefore fall short of the real one, and the check below allows 50 ms
        // for that.
        QElapsedTimer clock;
        clock.start();
        // A blank school name shows the product name.
        QCOMPARE(gate()->currentView()->findChild<ElidedLabel *>(QStringLiteral("splashName"))->text(),
                 QStringLiteral("Quillbury"));
        QTRY_COMPARE_WITH_TIMEOUT(gate()->screen(), S::home, 3000);
        QVERIFY2(clock.elapsed() >= SplashGate::kBrandMs - 50, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Quillbury"));
    }

    // The program's start: the style sheet is parsed once the splash's first frame is out. The
    // splash looks the same under it, and the sign-in page after the splash is styled by it.
    void splashKeepsItsLookWhenTheStyleSheetArrives()
    {
        qApp->setStyleSheet(QString()); // as at a program's start
        m_window = std::make_unique<QMainWindow>();
        m_window->resize(1000, 700);
        waitForFirstFrameOf(m_window.get());
        QImage firstFrame;
        // The callback writes into firstFrame, which is declared before the watch and so outlives
        // it. The watch has to be set before show(), which is why this test builds the window
        // itself instead of calling startApp().
        FirstPaintWatch watch(m_window.get(), [this, &firstFrame] { firstFrame = m_window->grab().toImage(); });
        m_app = new MyApp(m_window.get(), ThemeMode::light, m_window.get());
        m_window->show();
        QTRY_VERIFY(!firstFrame.isNull());
        QTRY_VERIFY(!qApp->styleSheet().isEmpty());
        // Both pictures must show the same page; had the gate moved on already, the comparison
        // below would mean nothing.
        QCOMPARE(gate()->screen(), S::productSplash);

        // Every pixel but the turning ring's.
        const auto *ring = gate()->currentView()->findChild<ProgressRing *>();
        QVERIFY(ring);
        // The ring turns between the two grabs, so its rectangle is left out. It is in the
        // window's logical pixels.
        const QRect turning(ring->mapTo(m_window.get(), QPoint(0, 0)), ring->size());
        const QImage styled = m_window->grab().toImage();
        QCOMPARE(styled.size(), firstFrame.size());
        // A grab has device pixels while widget positions are logical. At a ratio of 2, image
        // pixel (300, 200) is looked up in the ring's rectangle as (150, 100).
        const qreal ratio = styled.devicePixelRatio();
        int differing = 0;
        for (int y = 0; y < styled.height(); ++y) {
            for (int x = 0; x < styled.width(); ++x) {
                if (!turning.contains(QPoint(int(x / ratio), int(y / ratio))) && styled.pixel(x, y) != firstFrame.pixel(x, y))
                    ++differing;
            }
        }
        QCOMPARE(differing, 0);

        QTRY_COMPARE_WITH_TIMEOUT(gate()->screen(), S::login, 5000);
        auto *signIn = m_window->findChild<QPushButton *>(QStringLiteral("signInButton"));
        QVERIFY(signIn);
        QTRY_VERIFY(signIn->isVisible());
        // Beside its label the button shows the theme's seed, as the sheet paints it.
        const QImage button = m_window->grab().toImage();
        // Eight pixels in from the left edge at half height, to hit the button's fill and not its
        // label. The point is logical, so the next line multiplies it by the ratio.
        const QPoint side = signIn->mapTo(m_window.get(), QPoint(8, signIn->height() / 2));
        const QColor shown = button.pixelColor(int(side.x() * ratio), int(side.y() * ratio));
        const QColor seed = QColor::fromRgba(QuillbyApp::kDefaultSeed);
        // Allows each channel to be off by 2 for rounding while painting: a channel of 100 passes
        // from 98 to 102.
        QVERIFY2(std::abs(shown.red() - seed.red()) <= 2 && std::abs(shown.green() - seed.green()) <= 2
                     && std::abs(shown.blue() - seed.blue()) <= 2,
                 qPrintable(shown.name()));
    }

    void unknownRoutesOpenHome()
    {
        SplashGate::setDelays(50, 50);
        startApp();
        if (QTest::currentTestFailed())
            return;
        navigator()->push(QStringLiteral("cafeteria"));
        // The page is entered under the home route's name, not under the unknown one that was
        // asked for. An empty name, pushed below, gets the same page.
        QCOMPARE(navigator()->currentName(), QStringLiteral("/home"));
        QCOMPARE(featureShown(navigator()->currentPage()), QStringLiteral("homeScreen"));
        navigator()->push(QString());
        QCOMPARE(featureShown(navigator()->currentPage()), QStringLiteral("homeScreen"));
    }

    void lockOpensOverEverythingAndSignInReturnsToTheGate()
    {
        SplashGate::setDelays(50, 50);
        startApp();
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE(gate()->screen(), S::login);
        // A page above the gate, so the sign-in request has something to remove before the gate is
        // alone again.
        navigator()->push(QStringLiteral("/register-school"));
        emit m_app->auth().signInRequired();
        QTRY_COMPARE(navigator()->names(), QStringList{QStringLiteral("/")});

        emit m_app->auth().lockRequested();
        // The lock replaces the whole stack, the gate included, so nothing is left underneath to
        // go back to.
        QTRY_COMPARE(navigator()->names(), QStringList{QStringLiteral("/app-lock")});
        emit m_app->auth().lockRequested(); // already shown: not twice
        // A second lock page might be pushed only by a queued call. Running the event loop through
        // several rounds first gives it the chance to appear before the depth is read.
        QVERIFY(test::drainEvents());
        QCOMPARE(navigator()->depth(), 1);
        // With the gate gone, sign-in comes back as the only page.
        emit m_app->auth().signInRequired();
        QTRY_COMPARE(navigator()->names(), QStringList{QStringLiteral("/login")});
    }

    // A usable restored session starts the unread-count poll with its token; signing out stops it.
    void usableSessionStartsTheUnreadPoll()
    {
        prepareSession(m_platform, *m_backend, Lock::unlocked, QStringLiteral("parent"));
        // Answered before the app starts, since the first poll goes out as soon as the session is
        // usable.
        m_backend->on("GET", QStringLiteral("/api/notifications/unread-summary"),
                      test::CannedReply::json(Json{{"success", true}, {"data", {{"homework", 1}}}}));
        startApp();
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(m_app->notifications().isRunning(), 5000);
        // The notifier was initialised exactly once, under the product's name.
        QCOMPARE(m_platform.notifier->initialised, QStringList{QStringLiteral("Quillbury")});
        const auto polled = std::find_if(m_backend->requests().cbegin(), m_backend->requests().cend(), [](const auto &r) {
            return r.path == QLatin1String("/api/notifications/unread-summary");
        });
        QVERIFY(polled != m_backend->requests().cend());
        QCOMPARE(polled->header("authorization"), QByteArray("Bearer ") + farFutureToken().toUtf8());
        test::awaitTask(m_app->auth().logout());
        // Checked without waiting: the poll must have stopped by the time the logout task is done.
        QVERIFY(!m_app->notifications().isRunning());
    }

    // Each poll sends the session's current token: once the quiet profile reload has renewed
    // it, the next poll carries the renewed one.
    void unreadPollFollowsTheRenewedToken()
    {
        // Must come before startApp(), so that the service is started with the short interval and
        // several polls fit into the test.
        DesktopNotificationService::setPollIntervalMs(50);
        prepareSession(m_platform, *m_backend, Lock::unlocked, QStringLiteral("parent"));
        const QString summaryPath = QStringLiteral("/api/notifications/unread-summary");
        m_backend->on("GET", summaryPath, test::CannedReply::json(Json{{"success", true}, {"data", {{"homework", 1}}}}));
        startApp();
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(m_app->notifications().isRunning(), 5000);

        const QString renewed = QStringLiteral("renewed-access-token");
        // Replaces the good profile answer only after the restore. The 401 makes refreshProfile()
        // renew the session through the refresh answer below, and that is where the new token
        // comes from.
        m_backend->on("GET", QStringLiteral("/api/profile"),
                      test::CannedReply::json(Json{{"message", "Unauthenticated."}}, 401));
        m_backend->on("POST", QStringLiteral("/api/auth/refresh"),
                      test::CannedReply::json(Json{{"success", true},
                                                   {"data",
                                                    {{"access_token", renewed.toStdString()},
                                                     {"refresh_token", "refresh-2"},
                                                     {"user", userJson(QStringLiteral("parent"), QStringLiteral("Greenfield"), false)}}}}));
        test::awaitTask(m_app->auth().refreshProfile());
        QCOMPARE(m_app->auth().accessToken().value_or(QString()), renewed);

        // Requests before this index belong to the time before the renewal and are not searched.
        // The check below runs again until one later poll carries the new token, so a poll already
        // under way with the old one does no harm.
        const int before = m_backend->count();
        const auto renewedPollSent = [&] {
            for (int i = before; i < m_backend->count(); ++i) {
                const test::RecordedRequest &r = m_backend->requests().at(size_t(i));
                if (r.path == summaryPath && r.header("authorization") == QByteArray("Bearer ") + renewed.toUtf8())
                    return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(renewedPollSent(), 5000);
    }

    void notificationWaitsForTheUnlock()
    {
        lockedWithHeldTap();
        if (QTest::currentTestFailed())
            return;

        test::awaitTask(m_app->auth().unlockAppWithPin(QStringLiteral("2580")));
        // The gate turns into the user's screen (after the school's splash); then it opens.
        QTRY_COMPARE_WITH_TIMEOUT(navigator()->currentName(), QStringLiteral("/fees"), 5000);
        QCOMPARE(gate()->screen(), S::home);
        // The page opens on top of the gate, which by now shows home, so going back leads there.
        QCOMPARE(navigator()->names(), (QStringList{QStringLiteral("/"), QStringLiteral("/fees")}));
        // The held tap was used up and cannot open the page a second time.
        QVERIFY(!NotificationNavigation::pendingNotification());
    }

    // The not-available page offers signing out whenever nothing lies beneath it: a signed-in
    // user whose first page it is would otherwise be at a dead end. Pushed over another page it
    // has its back arrow instead.
    void unavailablePageOffersSignOutWhenAlone_data()
    {
        QTest::addColumn<bool>("alone");
        QTest::addColumn<bool>("signOut");
        QTest::newRow("the only page") << true << true;
        QTest::newRow("pushed over home") << false << false;
    }
    void unavailablePageOffersSignOutWhenAlone()
    {
        QFETCH(bool, alone);
        QFETCH(bool, signOut);
        SplashGate::setDelays(50, 50);
        prepareSession(m_platform, *m_backend, Lock::unlocked, QStringLiteral("admin"));
        startApp();
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(gate()->screen() == S::home, 5000);
        // A route of the table, opening the not-available page whatever the table holds for it.
        const QString route = QStringLiteral("/analytics");
        MyApp *app = m_app;
        navigator()->addRoute(route, [app](const RouteSettings &) -> QWidget * {
            return new UnavailableScreen(QStringLiteral("Not Built"), &app->auth());
        });
        // The predicate keeps no page, so the gate is removed as well and the new page really is
        // the only one.
        if (alone)
            launch(navigator()->pushAndRemoveUntil(route, [](const RouteEntry &) { return false; }));
        else
            navigator()->push(route);
        QTRY_COMPARE(navigator()->currentName(), route);
        QWidget *top = navigator()->currentPage();
        // If the gate is on top, the page to look at is the view inside it; otherwise it is the
        // navigator's page itself.
        auto *page = qobject_cast<UnavailableScreen *>(top == gate() ? gate()->currentView() : top);
        QVERIFY(page);
        QTRY_VERIFY(page->isVisible());
        auto *back = page->findChild<QWidget *>(QStringLiteral("backButton"));
        auto *button = page->findChild<QPushButton *>(QStringLiteral("unavailableSignOut"));
        // A button that does not exist counts the same as a hidden one, so the page is free to
        // leave it out or hide it.
        QCOMPARE(back && back->isVisible(), !signOut);
        QCOMPARE(button && button->isVisible(), signOut);
        if (!signOut)
            return;
        QCOMPARE(button->text(), QStringLiteral("Sign out"));
        QTest::mouseClick(button, Qt::LeftButton);
        // The gate was removed with the other pages, so signing out cannot return to it and opens
        // the login route instead.
        QTRY_COMPARE(navigator()->names(), QStringList{QStringLiteral("/login")});
        QTRY_VERIFY(!m_app->auth().user());
        QVERIFY(!m_app->auth().accessToken());
    }

    void signingOutDropsTheHeldNotification()
    {
        lockedWithHeldTap();
        if (QTest::currentTestFailed())
            return;
        // The user signs out from behind the lock. The tap belonged to that session and must be
        // gone when the task ends, or it would open for whoever signs in next.
        test::awaitTask(m_app->auth().logout());
        QVERIFY(!NotificationNavigation::pendingNotification());
        QTRY_COMPARE(gate()->screen(), S::login);
        // No page was opened by the dropped tap; the gate is still alone.
        QCOMPARE(navigator()->depth(), 1);
    }
};

QB_TEST_MAIN(AppFrameTest)
#include "test_app_frame.moc"
