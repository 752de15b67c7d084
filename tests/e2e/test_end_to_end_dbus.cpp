// End to end: the sample backend program and the app as the program starts it (its entry, the
// real platform plugins, the real secure store on a private Secret Service), driven as a user
// would: sign in as a parent by phone and as an admin by e-mail, see the signed-in home with the
// role's tabs, unread dots and More menu, sign out, and see the backend's own message for a wrong
// password.
#include "app_frame.h"
#include "context/auth_provider.h"
#include "core/navigator.h"
#include "services/session_records.h"
#include "main.h"
#include "platform/platform.h"
#include "screens/home/home_chrome.h"
#include "screens/home/home_screen.h"
#include "screens/home/more_tab.h"
#include "screens/home/notification_dots.h"
#include "screens/session/login_screen.h"
#include "services/api_config.h"
#include "splash_gate.h"
#include "support/environment.h"
#include "support/sample_backend_process.h"

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>

using namespace qb;

namespace {
const QString kClientKey = QStringLiteral("e2e-client-key-0123456789abcdef").left(30);
}

class EndToEndTest : public QObject
{
    Q_OBJECT

    test::SampleBackendProcess backend;
    std::unique_ptr<QMainWindow> window;

    static MyApp *app() { return MyApp::instance(); }
    static Navigator *navigator() { return app() ? app()->frame().navigator() : nullptr; }

    // The page the user sees: the gate's view while the gate is the page, else the top page.
    static QWidget *visiblePage()
    {
        Navigator *nav = navigator();
        if (!nav)
            return nullptr;
        QWidget *page = nav->currentPage();
        if (auto *gate = qobject_cast<SplashGate *>(page))
            return gate->currentView();
        return page;
    }
    template <typename T = QWidget>
    static T *find(const QString &name)
    {
        QWidget *page = visiblePage();
        return page ? page->findChild<T *>(name) : nullptr;
    }
    static QString shownError()
    {
        auto *label = find<QLabel>(QStringLiteral("errorText"));
        return label && label->isVisible() ? label->text() : QString();
    }

    void signIn(const QString &identifier, const QString &password)
    {
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<LoginScreen *>(visiblePage()), 15000);
        auto *id = find<QLineEdit>(QStringLiteral("identifierField"));
        auto *pw = find<QLineEdit>(QStringLiteral("passwordField"));
        QVERIFY(id && pw);
        id->clear();
        pw->clear();
        QTest::keyClicks(id, identifier);
        QTest::keyClicks(pw, password);
        QTest::mouseClick(find<QPushButton>(QStringLiteral("signInButton")), Qt::LeftButton);
    }

    // The role's tabs in the sidebar, the dot of one module tile, and the More page's options.
    void expectHome(const QStringList &tabs, const QString &dottedRoute, qint64 dot, const QString &moreTitle, int moreOptions)
    {
        auto *home = qobject_cast<HomeScreen *>(visiblePage());
        QVERIFY(home);
        QStringList shown;
        for (SidebarEntry *entry : home->sidebar()->entries())
            shown << entry->text();
        QCOMPARE(shown, tabs);
        // The counts come from the sample backend's unread summary.
        QTRY_COMPARE_WITH_TIMEOUT(home->dotScope()->countForRoute(dottedRoute), dot, 15000);
        home->selectTab(3);
        auto *more = home->body()->findChild<MoreTabScaffold *>();
        QVERIFY(more);
        QCOMPARE(more->title(), moreTitle);
        QCOMPARE(int(more->options().size()), moreOptions);
        home->selectTab(0);
    }

    void expectSignedIn(UserRole role, const QString &name, int students)
    {
        QTRY_VERIFY_WITH_TIMEOUT(app()->auth().user() && !app()->auth().isLoading(), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(navigator()->currentName(), QStringLiteral("/home"), 15000);
        const auto &user = app()->auth().user();
        QCOMPARE(user->role, role);
        QCOMPARE(user->name, name);
        QCOMPARE(user->schoolName, QStringLiteral("Greenfield Public School"));
        QCOMPARE(int(user->students.size()), students);
        // The window carries the school's name, and the home page shows.
        QTRY_COMPARE(window->windowTitle(), QStringLiteral("Greenfield Public School"));
        QVERIFY(qobject_cast<HomeScreen *>(visiblePage()));
        QVERIFY(visiblePage()->isVisible());
    }

    void signOutFromProfile()
    {
        // The header's profile button leads to the profile, where the user signs out.
        auto *profile = find<QAbstractButton>(QStringLiteral("homeProfileButton"));
        QVERIFY(profile);
        QTest::mouseClick(profile, Qt::LeftButton);
        QTRY_COMPARE(navigator()->currentName(), QStringLiteral("/profile"));
        QTRY_VERIFY(find<QPushButton>(QStringLiteral("logoutButton")));
        QTest::mouseClick(find<QPushButton>(QStringLiteral("logoutButton")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<LoginScreen *>(visiblePage()), 15000);
        QVERIFY(!app()->auth().user());
        QTRY_COMPARE(window->windowTitle(), QStringLiteral("Quillbury"));
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(backend.start({QStringLiteral("--client-key"), kClientKey}, &error), qPrintable(error));
        qputenv("QUILLBURY_API_BASE_URL", backend.base().toUtf8());
        qputenv("QUILLBURY_CLIENT_KEY", kClientKey.toUtf8());
        ApiConfig::reload();
        platform::reset();
        real::registerPlatformPlugins();
        SplashGate::setDelays(300, 100);

        window = std::make_unique<QMainWindow>();
        window->setWindowTitle(QStringLiteral("Quillbury"));
        window->setGeometry(10, 10, 1280, 720);
        bool shown = false;
        QVERIFY(startApp(window.get(), {}, [&] {
            window->show();
            shown = true;
        }));
        QTRY_VERIFY(shown);
    }

    void parentSignsInByPhone()
    {
        signIn(QStringLiteral("9876543210"), QStringLiteral("Parent@123"));
        if (QTest::currentTestFailed())
            return;
        expectSignedIn(UserRole::parent, QStringLiteral("Rajesh Sharma"), 2);
        if (QTest::currentTestFailed())
            return;
        // Greenfield has a hostel: 22 More options.
        expectHome({"Home", "Attendance", "Homework", "More"}, QStringLiteral("/homework"), 2, QStringLiteral("More Options"), 22);
        if (QTest::currentTestFailed())
            return;
        signOutFromProfile();
    }

    void adminSignsInByEmail()
    {
        signIn(QStringLiteral("admin@greenfield.example"), QStringLiteral("Admin@123"));
        if (QTest::currentTestFailed())
            return;
        expectSignedIn(UserRole::admin, QStringLiteral("Sunil Mehta"), 0);
        if (QTest::currentTestFailed())
            return;
        expectHome({"Home", "Classes", "Staff", "More"}, QStringLiteral("/leave"), 2, QStringLiteral("More Options"), 24);
        if (QTest::currentTestFailed())
            return;
        signOutFromProfile();
    }

    void wrongPasswordShowsTheBackendsMessage()
    {
        signIn(QStringLiteral("admin@greenfield.example"), QStringLiteral("not-the-password"));
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(!shownError().isEmpty(), 15000);
        QCOMPARE(shownError(), QStringLiteral("Invalid email or password."));
        QVERIFY(!app()->auth().user());
        QVERIFY(qobject_cast<LoginScreen *>(visiblePage()));
    }

    void cleanupTestCase()
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        backend.stop();
    }
};

QB_TEST_MAIN(EndToEndTest)
#include "test_end_to_end_dbus.moc"
