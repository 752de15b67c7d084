// The hostel workspace tried as a new user would, against the sample backend: the demo warden
// reads the seeded figures in the Hostel tab, adds a complaint and sees "Open Issues" grow after
// Refresh; the mess manager and the security guard see their tools; the demo parent opens
// "Leave & Outing" from the Hostel tile and asks for leave for a child. With QB_SCREENSHOT_DIR
// set, the pages are also written there, light and dark, at 1280 and 800 wide.
#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/dialogs.h"
#include "screens/home/home_screen.h"
#include "screens/home/home_timers.h"
#include "screens/hostel/hostel_workspace_screen.h"
#include "screens/hostel/hostel_registers.h"
#include "screens/sample_program.h"
#include "screens/sample_session.h"
#include "support/workspace_fixture.h"
#include "services/api_config.h"
#include "services/notification_navigation.h"
#include "support/app_theme_switch.h"
#include "support/environment.h"
#include "support/sample_backend_client.h"
#include "widgets/loading_page.h"
#include "widgets/module_card.h"
#include "widgets/top_bar.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;
using namespace qb::hostel;
using namespace qb::test;

// Plays three users' visits against one sample backend that is started once and shared by the
// tests. Each visit signs in, opens the home page and waits for shownWorkspace(), which stays null
// until the dashboard has loaded. From there openTool() puts the opened register into f.screen,
// which the row checks and the add and save helpers build on, so these have to follow it. Most
// waits allow 15 seconds because the replies come from a running program and not from canned text.
class HostelDemoTest : public QObject
{
    Q_OBJECT

    SampleProgram m_program;
    WorkspaceFixture f;
    std::unique_ptr<ThemeProvider> m_theme;

    bool signIn(const char *email, const char *password) { return signInToSample(f, m_program.backend, email, password); }

    void applyTheme(bool dark)
    {
        m_theme = std::make_unique<ThemeProvider>(dark ? ThemeMode::dark : ThemeMode::light);
        applyAppTheme(dark);
    }

    // The home page first, "/hostel" as the route table builds it, a stand-in for the rest.
    bool openHome(QSize size = QSize(1280, 720))
    {
        if (!m_theme)
            applyTheme(false);
        f.navigator = new Navigator;
        for (const QString &name : NotificationNavigation::routeNames())
            f.navigator->addRoute(name, [name](const RouteSettings &) { return standIn(name); });
        AuthProvider *auth = f.auth.get();
        ThemeProvider *theme = m_theme.get();
        f.navigator->addRoute(QStringLiteral("/home"), [auth, theme](const RouteSettings &) { return new HomeScreen(*auth, *theme); });
        f.navigator->addRoute(QStringLiteral("/hostel"), [auth](const RouteSettings &) { return new HostelWorkspaceScreen(*auth, &hostelRegisters::toolPage); });
        return showNavigator(f.navigator, QStringLiteral("/home"), size);
    }

    HomeScreen *home() const { return f.navigator->findChild<HomeScreen *>(); }

    // The parent's "Hostel" tile of the quick-access grid.
    ModuleCard *hostelTile() const
    {
        // The tile is recognised by its route property and not by its title. Hidden cards are
        // passed over, since a click on one would do nothing; null means that no tile is shown
        // yet.
        for (ModuleCard *card : home()->findChildren<ModuleCard *>())
            if (card->property("route").toString() == QLatin1String("/hostel") && card->isVisible())
                return card;
        return nullptr;
    }

    // The workspace on top of the navigator, once its dashboard is shown.
    HostelWorkspaceScreen *shownWorkspace() const
    {
        // The workspace can be the page itself, when "/hostel" was pushed, or sit inside the home
        // page as a tab, so both places are tried. It is returned only when visible, loaded and
        // not loading again, which lets the tests poll this until it is ready.
        QWidget *page = f.navigator->currentPage();
        auto *s = qobject_cast<HostelWorkspaceScreen *>(page);
        if (!s && page)
            s = page->findChild<HostelWorkspaceScreen *>();
        return s && s->isVisible() && s->page()->state() == LoadingPage::State::content && !s->page()->isLoading() ? s : nullptr;
    }

    // Joins label and value, as in "Occupied=8/16", in the order of the tiles. The complaint test
    // relies on that order when it reads "Open Issues" at index 3.
    static QStringList figures(HostelWorkspaceScreen *s)
    {
        QStringList values;
        for (HostelMetricTile *tile : s->metricGrid()->tiles())
            values << tile->label() + QLatin1Char('=') + tile->value();
        return values;
    }

    static QStringList toolTitles(HostelWorkspaceScreen *s)
    {
        QStringList titles;
        for (ToolCard *card : s->toolCards())
            titles << card->tool().title;
        return titles;
    }

    void picture(const QString &name)
    {
        // Without the directory nothing is written, so ordinary runs leave no files behind.
        const QByteArray dir = qgetenv("QB_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        // Lets pending layout and paint events run first, so the picture shows the page at its new
        // size and theme.
        QCoreApplication::processEvents();
        QDir().mkpath(QString::fromLocal8Bit(dir));
        f.navigator->grab().toImage().save(QDir(QString::fromLocal8Bit(dir)).filePath(name + QStringLiteral(".png")));
    }

    // The pictures of the page shown, light and dark, at 1280 and at 800 wide.
    void pictures(const QString &name)
    {
        // Two themes at two widths make four pictures, named like hostel-warden-tab-dark-800.png.
        // The resizing and the waits take place even when no pictures are asked for, so the
        // workspace is shown at both widths in every run.
        for (bool dark : {false, true}) {
            applyTheme(dark);
            for (int width : {1280, 800}) {
                f.navigator->window()->resize(width, 720);
                QTRY_VERIFY(shownWorkspace());
                QTRY_COMPARE(f.navigator->window()->width(), width);
                picture(QStringLiteral("%1-%2-%3").arg(name, dark ? QStringLiteral("dark") : QStringLiteral("light")).arg(width));
            }
        }
        applyTheme(false);
        // The usual width is restored because the calling test carries on in the same window.
        f.navigator->window()->resize(1280, 720);
    }

    // The slug is the tail of the card's object name: "complaints" finds "toolCard_complaints". A
    // failed check returns only from this helper, which is why callers look at
    // QTest::currentTestFailed() before they use f.screen.
    void openTool(const QString &slug)
    {
        HostelWorkspaceScreen *s = shownWorkspace();
        QVERIFY(s);
        auto *card = s->findChild<ToolCard *>(QStringLiteral("toolCard_") + slug);
        QVERIFY(card);
        click(card);
        // The assignment inside the condition is intended: the cast gives null until the register
        // is the current page, and the last try leaves the pointer in f.screen.
        QTRY_VERIFY(f.screen = qobject_cast<ModuleFeatureScreen *>(f.navigator->currentPage()));
        QTRY_COMPARE_WITH_TIMEOUT(f.screen->state(), ModuleFeatureScreen::State::content, 15000);
    }

    // Returns once the sheet is visible; its fields may still be loading, as the wait for the
    // student list in the complaint test shows.
    void openAdd()
    {
        click(f.barButton(QStringLiteral("featureAdd")));
        QTRY_VERIFY(f.sheet() && f.sheet()->isVisible());
    }

    // The sheet has to close before the toast is compared. A save that was refused would leave it
    // open and fail at the first wait.
    void save(const QString &toast)
    {
        click(f.shownInSheet(QStringLiteral("featureFormSave")));
        QTRY_VERIFY_WITH_TIMEOUT(!f.sheet(), 15000);
        QTRY_COMPARE(f.toastText(), toast);
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_program.start(&error), qPrintable(error));
        // A toast that lasts 60 seconds is still there when it is compared, even after a wait of
        // 15 seconds for the sheet to close.
        AppFeedback::setToastDuration(60000);
    }
    void cleanupTestCase()
    {
        m_program.stop();
        ThemeProvider::setDarkFlag(false);
    }
    void cleanup()
    {
        Dialogs::reset();
        f.tearDown();
        m_theme.reset();
    }

    void wardenAddsAComplaint()
    {
        QVERIFY(signIn("warden@greenfield.example", "Warden@123"));
        QVERIFY(openHome());
        QTRY_VERIFY(home() && home()->isVisible());
        home()->selectTab(1);
        QTRY_VERIFY_WITH_TIMEOUT(shownWorkspace(), 15000);
        HostelWorkspaceScreen *s = shownWorkspace();
        // Here the workspace is a tab of the home page and there is nothing to go back to. The
        // security guard reaches it as a pushed page and does see the back button.
        QVERIFY(!s->topBar()->isBackVisible());
        // The seeded figures agree with each other: 8 of 16 beds are occupied, which leaves 8
        // available.
        QCOMPARE(figures(s), (QStringList{"Occupied=8/16", "Available Beds=8", "Pending Leaves=2", "Open Issues=4", "Gate Today=3",
                                          "Absent Today=1"}));
        QCOMPARE(s->toolCards().size(), 11);
        pictures(QStringLiteral("hostel-warden-tab"));

        openTool(QStringLiteral("complaints"));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(f.screen->config().title, QStringLiteral("Hostel Complaints"));
        // The count is taken first so that the later check is about growth by one row and does not
        // depend on how many complaints were seeded.
        const int before = f.rows();
        openAdd();
        if (QTest::currentTestFailed())
            return;
        // The student field is enabled later than the sheet appears, so a choice made at once
        // could fail. The first half of the condition guards the second against a null field.
        QTRY_VERIFY_WITH_TIMEOUT(f.shownInSheet(QStringLiteral("studentIdField"))
                                     && f.shownInSheet(QStringLiteral("studentIdField"))->isEnabled(), 15000);
        QVERIFY(f.choose(QStringLiteral("studentIdField"), QStringLiteral("Reyansh Joshi • Class 5")));
        f.shownInSheet<QLineEdit>(QStringLiteral("titleField"))->setText(QStringLiteral("Window latch broken"));
        f.shownInSheet<QPlainTextEdit>(QStringLiteral("detailsField"))->setPlainText(QStringLiteral("The latch fell off at night."));
        save(QStringLiteral("Hostel Complaints saved"));
        QTRY_COMPARE_WITH_TIMEOUT(f.rows(), before + 1, 15000);
        QCOMPARE(f.shownTitles().first(), QStringLiteral("Window latch broken"));
        // The form was given only the student, the title and the details; the 102 comes with the
        // saved row.
        QCOMPARE(f.tile(0).subtitle, QStringLiteral("102 • The latch fell off at night."));
        QVERIFY(f.navigator->pop());

        QTRY_VERIFY(shownWorkspace());
        s = shownWorkspace();
        QCOMPARE(figures(s).at(3), QStringLiteral("Open Issues=4")); // not reloaded on the way back
        click(s->topBar()->findChild<QToolButton *>(QStringLiteral("hostelRefreshButton")));
        // The workspace is looked up again at each try, because shownWorkspace() is null while the
        // refresh runs; the first half keeps figures() from being called with null.
        QTRY_VERIFY_WITH_TIMEOUT(shownWorkspace() && figures(shownWorkspace()).at(3) == QLatin1String("Open Issues=5"), 15000);
    }

    void messManagerAndSecurityGuard()
    {
        QVERIFY(signIn("mess@greenfield.example", "Mess@123"));
        QVERIFY(openHome());
        QTRY_VERIFY_WITH_TIMEOUT(shownWorkspace(), 15000); // the mess manager's Home tab
        HostelWorkspaceScreen *s = shownWorkspace();
        QVERIFY(s->capabilityCard()->isVisible());
        QCOMPARE(s->capabilityCard()->heading(), QStringLiteral("Mess Manager access"));
        // The full list is compared, so a tool that this role should not see fails the test as
        // much as a missing one.
        QCOMPARE(toolTitles(s), (QStringList{"Mess Menu", "Mess Feedback"}));
        pictures(QStringLiteral("hostel-mess-manager"));
        openTool(QStringLiteral("mess-menu"));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(f.rows(), 8);
        QVERIFY(f.barButton(QStringLiteral("featureAdd"))->isVisible());
        // The second user needs a new session and window, so the fixture is taken down in the
        // middle of the test before signing in again.
        f.tearDown();

        QVERIFY(signIn("security@greenfield.example", "Security@123"));
        QVERIFY(openHome());
        // The guard's workspace is opened by its route, which is the case where the back button
        // has to be visible.
        launch(f.navigator->push(QStringLiteral("/hostel")));
        QTRY_VERIFY_WITH_TIMEOUT(shownWorkspace(), 15000);
        s = shownWorkspace();
        QVERIFY(s->topBar()->isBackVisible());
        QCOMPARE(toolTitles(s), (QStringList{"Gate Activity", "Visitor Register"}));
        QVERIFY(!s->capabilityCard()->isVisible());
        openTool(QStringLiteral("gate-events"));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(f.rows(), 4);
    }

    void parentAsksForLeave()
    {
        QVERIFY(signIn("rajesh.sharma@greenfield.example", "Parent@123"));
        QVERIFY(openHome());
        QTRY_VERIFY(home() && home()->isVisible());
        // The day's birthday prompt of the parent's home, when there is one, is put off.
        QSignalSpy checked(home()->timers(), &HomeTimers::birthdayCheckEnded);
        // Waits for either outcome, the check ending or the prompt appearing. Without this the
        // prompt could open later and cover the tile that is about to be clicked.
        QTRY_VERIFY_WITH_TIMEOUT(!checked.isEmpty() || f.navigator->findChild<QWidget *>(QStringLiteral("birthdayPromptLater")), 15000);
        if (auto *later = f.navigator->findChild<QWidget *>(QStringLiteral("birthdayPromptLater"))) {
            click(later);
            QTRY_VERIFY(!f.navigator->findChild<QWidget *>(QStringLiteral("birthdayPrompt")));
        }
        QTRY_VERIFY_WITH_TIMEOUT(hostelTile(), 15000);
        click(hostelTile());
        QTRY_VERIFY_WITH_TIMEOUT(shownWorkspace(), 15000);
        HostelWorkspaceScreen *s = shownWorkspace();
        QCOMPARE(toolTitles(s), (QStringList{"Daily Attendance", "Leave & Outing", "Gate Activity", "Complaints", "Maintenance",
                                              "Mess Menu", "Mess Feedback"}));
        pictures(QStringLiteral("hostel-parent"));

        openTool(QStringLiteral("leave-requests"));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(f.shownTitles(), QStringList{"Aarav Sharma"}); // their own child's request only
        openAdd();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(f.shownInSheet<QLineEdit>(QStringLiteral("statusField"))->text(), QStringLiteral("P"));
        QVERIFY(f.choose(QStringLiteral("studentIdField"), QStringLiteral("Ananya Sharma • Class 2")));
        // The dates are counted from the machine's current day, so the leave lies ahead whenever
        // the test runs. On the 10th it would be from the 13th to the 15th.
        const QDate from = QDate::currentDate().addDays(3);
        // The answer has to be in place before the click, because the date field asks for a day as
        // soon as it is clicked and takes this one.
        Dialogs::preload(Dialogs::Answer::text(from.toString(Qt::ISODate)));
        click(f.shownInSheet(QStringLiteral("fromDateField")));
        QTRY_COMPARE(f.shownInSheet<QLineEdit>(QStringLiteral("fromDateField"))->text(), from.toString(Qt::ISODate));
        Dialogs::preload(Dialogs::Answer::text(from.addDays(2).toString(Qt::ISODate)));
        click(f.shownInSheet(QStringLiteral("toDateField")));
        QTRY_COMPARE(f.shownInSheet<QLineEdit>(QStringLiteral("toDateField"))->text(), from.addDays(2).toString(Qt::ISODate));
        f.shownInSheet<QPlainTextEdit>(QStringLiteral("reasonField"))->setPlainText(QStringLiteral("Grandmother's birthday"));
        f.shownInSheet<QLineEdit>(QStringLiteral("statusField"))->setText(QStringLiteral("A")); // the backend keeps it pending
        save(QStringLiteral("Hostel Leave Requests saved"));
        // One request was listed before, so the new one makes two.
        QTRY_COMPARE_WITH_TIMEOUT(f.rows(), 2, 15000);
        // Ordered by the leave's first day: Aarav's starts later.
        QCOMPARE(f.shownTitles(), (QStringList{"Aarav Sharma", "Ananya Sharma"}));
        // The form was saved with "A", so reading "P" here shows that a parent cannot approve
        // their own request.
        QCOMPARE(f.tile(1).status.value_or(QString()), QStringLiteral("P"));
    }
};

QB_TEST_MAIN(HostelDemoTest)
#include "test_hostel_demo.moc"
