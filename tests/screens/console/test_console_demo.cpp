// The console tried as a new user would, against the sample backend: the demo super admin
// signs in and the start-up opens the console; a school registered with the sign-in page's
// registration form shows as pending, the super admin approves it and its administrator signs
// in; the super admin enables Riverside and its demo admin can sign in; Greenfield's detail
// sheet (a van link, a new administrator, the example import, a new name). With QB_SCREENSHOTS
// set to a folder, the Schools tab with a disabled school, the Requests tab, the add-school
// dialog with a picked logo, the disable question, the detail sheet with its branding dialog and
// CLEAR question are written there, light and dark, at 1280×720 and 800×720.
#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/dialogs.h"
#include "platform/platform.h"
#include "screens/administration/admin_users_screen.h"
#include "screens/console/school_detail_sheet.h"
#include "screens/console/super_admin_screen.h"
#include "screens/sample_session.h"
#include "screens/screen_fixture.h"
#include "services/school_api_service.h"
#include "splash_gate.h"
#include "support/api_outcome.h"
#include "support/dialog_driver.h"
#include "support/environment.h"
#include "support/sample_backend_client.h"
#include "widgets/app_feedback.h"
#include "widgets/elided_label.h"
#include "widgets/loading_page.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using qb::Json;

// Drives the console by clicks and typing, as the super admin, and checks the results on screen
// and by signing in at the sample backend. One backend is started for the whole run, so a school
// approved, enabled or renamed in one test stays that way for the next. Qt Test runs the private
// slots in the order they are declared, and the tests count on that order. Each test signs in and
// opens its own console through the shared fixture, which cleanup() tears down. The helpers look
// widgets up by object name and text on each call, since a reload may replace the cards.
class ConsoleDemoTest : public QObject
{
    Q_OBJECT

    SampleBackendClient m_sample;
    ScreenFixture f;

    // Null while there is no navigator or no console page in it. waitForLoads() polls through this
    // null, but cardOf() and reload() use the result unchecked, so they need an open console.
    SuperAdminScreen *screen() const
    {
        return f.navigator ? f.navigator->findChild<SuperAdminScreen *>(QStringLiteral("superAdminScreen")) : nullptr;
    }

    // An empty list counts as settled just as a filled one does. With any other state the caller's
    // wait runs on to its timeout and fails there, rather than the test going on with a page that
    // has no usable data.
    static bool settled(LoadingPage *page)
    {
        return !page->isLoading() && (page->state() == LoadingPage::State::content || page->state() == LoadingPage::State::empty);
    }

    // Polls for up to 15 seconds while events keep being handled. Testing screen() first keeps the
    // page lookups from running on null, and both tabs must settle because the tests read schools
    // and requests alike.
    bool waitForLoads() const
    {
        return QTest::qWaitFor([this] { return screen() && settled(screen()->schoolsPage()) && settled(screen()->requestsPage()); },
                               15000);
    }

    // Signs in before the screen is built, because the screen is constructed from the signed-in
    // f.auth. A failed sign-in, page opening or load each gives null, so the
    // QVERIFY(openConsole()) in each test catches all three.
    SuperAdminScreen *openConsole(QSize size = QSize(1280, 720))
    {
        if (!signInToSample(f, m_sample, QStringLiteral("superadmin@quillbury.example"), QStringLiteral("Super@123")))
            return nullptr;
        AuthProvider *auth = f.auth.get();
        if (!f.open(QStringLiteral("/super-admin"), [auth] { return new SuperAdminScreen(*auth); }, size) || !waitForLoads())
            return nullptr;
        return screen();
    }

    // A widget that is neither kind of label gives an empty string, so cardOf() passes over it
    // when it looks for a real name.
    static QString textOf(QWidget *widget)
    {
        if (auto *label = qobject_cast<QLabel *>(widget))
            return label->text();
        if (auto *label = qobject_cast<ElidedLabel *>(widget))
            return label->text();
        return {};
    }

    // Finds the title by its exact text, then climbs its parents to the nearest widget whose name
    // starts with one of the card prefixes. The label argument picks the list: after its approval
    // Cedar Grove has a card under "schoolName" and another under "requestSchool". Null when no
    // title matches. Cards on the tab that is not showing are found too.
    QWidget *cardOf(const QString &name, const QString &label) const
    {
        for (QWidget *title : screen()->findChildren<QWidget *>(label))
            if (textOf(title) == name)
                for (QWidget *up = title; up; up = up->parentWidget())
                    if (up->objectName().startsWith(QStringLiteral("schoolCard")) || up->objectName().startsWith(QStringLiteral("requestCard")))
                        return up;
        return nullptr;
    }

    // Null once the sheet has closed, which the screenshots wait for. The navigator is used
    // unchecked, so a page must be open.
    SchoolDetailSheet *sheet() const
    {
        return f.navigator->findChild<SchoolDetailSheet *>(QStringLiteral("schoolDetailSheet"));
    }

    // "Details" on Greenfield's card, and the sheet once its administrators show.
    SchoolDetailSheet *openGreenfield()
    {
        QWidget *card = cardOf(QStringLiteral("Greenfield Public School"), QStringLiteral("schoolName"));
        // The card is found by its exact name, so this returns null if greenfieldDetails() leaves
        // the school under its new name.
        if (!card)
            return nullptr;
        click(card->findChild<QPushButton *>(QStringLiteral("schoolDetails")));
        // sheet() is looked up afresh on each poll, because the sheet may not exist yet right
        // after the click.
        if (!QTest::qWaitFor([this] { return sheet() && sheet()->findChild<QWidget *>(QStringLiteral("adminRow0")); }, 15000))
            return nullptr;
        return sheet();
    }

    // The QLabel type matters here: the create form in the same sheet has a QLineEdit that is also
    // named "adminName", and a search by name alone would pick it up.
    QStringList adminNames() const
    {
        QStringList names;
        for (QLabel *label : sheet()->findChildren<QLabel *>(QStringLiteral("adminName")))
            names << label->text();
        return names;
    }

    // Needed after a change made directly at the backend, which the open console has not seen. It
    // waits only for loading to end, whatever state follows. A QVERIFY that fails in here leaves
    // just this function, so callers check currentTestFailed() before they go on.
    void reload()
    {
        screen()->refreshAction()->trigger();
        QVERIFY(QTest::qWaitFor([this] { return !screen()->schoolsPage()->isLoading() && !screen()->requestsPage()->isLoading(); }, 15000));
    }

    // Palette and style sheet belong to the whole application and outlive a test, which is why
    // cleanup() puts the light theme back.
    static void applyTheme(bool dark)
    {
        ThemeProvider::setDarkFlag(dark);
        // The value reads as alpha, red, green, blue: FF is opaque, then 25, 63 and EB give the
        // blue 37, 99, 235.
        const QColor seed = QColor::fromRgba(0xFF2563EB);
        const AppThemeData theme = dark ? AppTheme::buildDark(seed) : AppTheme::buildLight(seed);
        qApp->setPalette(theme.toPalette());
        qApp->setStyleSheet(theme.styleSheet());
    }

    // Builds the file name from the window's actual size and the current theme: "console_schools"
    // at 1280 by 720 in light becomes console_schools_1280x720_light.png. The four size and theme
    // rounds therefore don't overwrite each other's pictures.
    void shoot(const QString &name)
    {
        const QString dir = qEnvironmentVariable("QB_SCREENSHOTS");
        QDir().mkpath(dir);
        // Handling one batch of events can post more, such as a layout followed by a repaint, so
        // several passes let the window settle before it is grabbed.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        QWidget *window = f.navigator->window();
        const QString suffix = QStringLiteral("_%1x%2").arg(window->width()).arg(window->height())
                               + (ThemeProvider::isDark() ? QStringLiteral("_dark") : QStringLiteral("_light"));
        window->grab().save(QDir(dir).filePath(name + suffix + QStringLiteral(".png")));
    }

private slots:
    void initTestCase()
    {
        QString error;
        // When this fails, Qt Test runs none of the tests, and the message carries the backend's
        // error.
        QVERIFY2(m_sample.start({}, &error), qPrintable(error));
    }
    void init() { Dialogs::reset(); }
    // Runs after a failed test as well. Two tests already tear the fixture down themselves, so
    // tearDown() has to bear being called again.
    void cleanup()
    {
        applyTheme(false);
        f.tearDown();
    }

    void startOpensTheConsole()
    {
        QVERIFY(openConsole());
        // Feeds the real session with all four flags set into the start-up decision and compares
        // only the route that comes out.
        QCOMPARE(routeOfSplashScreen(decideSplashScreen(SplashGate::inputsOf(*f.auth), SplashFlags{true, true, true, true})),
                 QStringLiteral("/super-admin"));
        QVERIFY(screen()->schools().size() >= 2);
        // Relies on Riverside still being disabled, so this test has to stay ahead of
        // riversideIsEnabled().
        QVERIFY(cardOf(QStringLiteral("Riverside Convent School"), QStringLiteral("schoolName"))
                    ->findChild<QLabel *>(QStringLiteral("disabledBadge")));
    }

    void registeredSchoolIsApproved()
    {
        QVERIFY(openConsole());
        // The sign-in page's registration form sends the request through the backend client.
        SchoolApiService registration(RequestFunnel::makeClient());
        Json form = Json::object();
        form["school_name"] = "Cedar Grove School";
        form["city"] = "Nashik";
        form["admin_name"] = "Rahul Deshmukh";
        form["email"] = "rahul@cedargrove.example";
        form["phone"] = "9855566677";
        form["password"] = "Cedar@1234";
        form["password_confirmation"] = "Cedar@1234";
        // Sent through a separate client, so the open console knows nothing of the request until
        // the reload below.
        QVERIFY(outcomeOf(registration.submitSchoolRequest(form)).ok());

        reload();
        if (QTest::currentTestFailed())
            return;
        QTabBar *tabs = screen()->tabs();
        // Tab 1 holds the requests; the click lands in the middle of its rectangle.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        QWidget *card = cardOf(QStringLiteral("Cedar Grove School"), QStringLiteral("requestSchool"));
        QVERIFY(card);
        QCOMPARE(card->findChild<QLabel *>(QStringLiteral("requestStatus"))->text(), QStringLiteral("Pending"));
        // An empty result means the sign-in was refused. The same address and password are tried
        // again after the approval and must then succeed, which ties the account to the approval.
        QVERIFY(m_sample.signIn(QStringLiteral("rahul@cedargrove.example"), QStringLiteral("Cedar@1234")).isEmpty());
        click(card->findChild<QPushButton *>(QStringLiteral("approveRequest")));
        QTRY_COMPARE(currentToastText(), QStringLiteral("School approved and created"));
        // The lists may be rebuilt after the approval, so the card is looked up again below
        // instead of reusing the earlier pointer.
        QVERIFY(waitForLoads());
        QTRY_VERIFY(cardOf(QStringLiteral("Cedar Grove School"), QStringLiteral("schoolName")));
        QWidget *decided = cardOf(QStringLiteral("Cedar Grove School"), QStringLiteral("requestSchool"));
        QCOMPARE(decided->findChild<QLabel *>(QStringLiteral("requestStatus"))->text(), QStringLiteral("Approved"));
        QVERIFY(!m_sample.signIn(QStringLiteral("rahul@cedargrove.example"), QStringLiteral("Cedar@1234")).isEmpty());
    }

    void riversideIsEnabled()
    {
        QVERIFY(openConsole());
        QWidget *card = cardOf(QStringLiteral("Riverside Convent School"), QStringLiteral("schoolName"));
        QVERIFY(card);
        // The answer has to be in place before the click, since the toggle asks for confirmation.
        // Without one the question appears on screen, as the screenshots use it.
        Dialogs::preload(Dialogs::Answer::yes());
        click(card->findChild<QPushButton *>(QStringLiteral("schoolToggle")));
        QTRY_COMPARE(currentToastText(), QStringLiteral("School enabled successfully"));
        QVERIFY(waitForLoads());
        QTRY_VERIFY(!cardOf(QStringLiteral("Riverside Convent School"), QStringLiteral("schoolName"))
                         ->findChild<QLabel *>(QStringLiteral("disabledBadge")));
        // The demo admin of Riverside signs in through the session holder, which refuses the
        // accounts of a disabled school.
        AuthProvider riverside;
        // A new provider starts out loading, and the login waits until that is over.
        QVERIFY(QTest::qWaitFor([&riverside] { return !riverside.isLoading(); }, 10000));
        // failureOf() turns the outcome into text, so a refused login shows its reason in the test
        // output instead of a bare false.
        QCOMPARE(failureOf(riverside.login(QStringLiteral("admin@riverside.example"), QStringLiteral("Riverside@123"))),
                 QStringLiteral("ok"));
        QVERIFY(riverside.user());
        // Waited for because the provider is a local and is destroyed when the function returns.
        awaitTask(riverside.logout());
    }

    // Greenfield's details as the demo super admin: a van's link copied, an administrator added
    // who then signs in, the example file imported into Class 5 - A through the platform's real
    // file dialog (the demo admin then finds its students), and a new name the console's list
    // follows.
    void greenfieldDetails()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        // Each failing check returns early, and the guard restores HOME on those paths too. Being
        // declared after the temporary folder, it runs before that folder is removed.
        const auto restoreHome = qScopeGuard([oldHome] { qputenv("HOME", oldHome); });

        QVERIFY(openConsole());
        QVERIFY(openGreenfield());
        QCOMPARE(sheet()->findChild<ElidedLabel *>(QStringLiteral("schoolDetailName"))->text(), QStringLiteral("Greenfield Public School"));
        QVERIFY(sheet()->findChild<QWidget *>(QStringLiteral("adminRow0"))->findChild<QLabel *>(QStringLiteral("ownerBadge")));

        // The van with a last route: its link on the clipboard.
        QWidget *van = sheet()->findChild<QWidget *>(QStringLiteral("vanCard0"));
        QVERIFY(van);
        // Emptied first so that the check for "http" can't pass on text left from before.
        QGuiApplication::clipboard()->clear();
        click(van->findChild<QPushButton *>(QStringLiteral("copyRouteLink")));
        QTRY_COMPARE(currentToastText(), QStringLiteral("Route link copied"));
        QVERIFY(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("http")));
        // The second van is the opposite case: its copy button must be disabled.
        QVERIFY(!sheet()->findChild<QWidget *>(QStringLiteral("vanCard1"))->findChild<QPushButton *>(QStringLiteral("copyRouteLink"))->isEnabled());

        // A new administrator, who can sign in.
        auto *form = sheet()->findChild<AdminCreateForm *>(QStringLiteral("adminCreateForm"));
        // The fields are looked up inside the form and as QLineEdit, because the administrator
        // rows of the sheet use the name "adminName" for their labels.
        typeInto(form->findChild<QLineEdit *>(QStringLiteral("adminName")), QStringLiteral("Kavya Menon"));
        typeInto(form->findChild<QLineEdit *>(QStringLiteral("adminEmail")), QStringLiteral("kavya.menon@greenfield.example"));
        typeInto(form->findChild<QLineEdit *>(QStringLiteral("adminPassword")), QStringLiteral("Kavya@1234"));
        typeInto(form->findChild<QLineEdit *>(QStringLiteral("adminPhone")), QStringLiteral("9812345699")); // a phone no account has
        click(form->findChild<QPushButton *>(QStringLiteral("createAdmin")));
        QTRY_COMPARE_WITH_TIMEOUT(currentToastText(), QStringLiteral("Admin created successfully"), 15000);
        QTRY_VERIFY(adminNames().contains(QStringLiteral("Kavya Menon")));
        QVERIFY(!m_sample.signIn(QStringLiteral("kavya.menon@greenfield.example"), QStringLiteral("Kavya@1234")).isEmpty());

        // The example file into Class 5 - A, picked in the real file dialog.
        platform::registerFileSelection(real::makeFileDialogs());
        auto *import = sheet()->findChild<CsvImportForm *>(QStringLiteral("csvImportForm"));
        typeInto(import->findChild<QLineEdit *>(QStringLiteral("importClassName")), QStringLiteral("Class 5 - A"));
        auto *choose = import->findChild<QPushButton *>(QStringLiteral("chooseCsv"));
        click(choose);
        // QB_SOURCE_DIR must name the source root, or the example file isn't found.
        const QString examples = qEnvironmentVariable("QB_SOURCE_DIR") + QStringLiteral("/tools/sample_backend/examples");
        chooseInFileDialog(examples, QStringLiteral("parents_students.csv"), QDialogButtonBox::Open);
        // A failed check inside the dialog helper returns only from the helper, so the test has to
        // stop itself here.
        if (QTest::currentTestFailed())
            return;
        // The button takes on the name of the chosen file, which shows that the choice has arrived
        // before the import is started.
        QTRY_COMPARE(choose->text(), QStringLiteral("parents_students.csv"));
        click(import->findChild<QPushButton *>(QStringLiteral("importCsv")));
        QTRY_COMPARE_WITH_TIMEOUT(currentToastText(), QStringLiteral("CSV import completed"), 15000);

        // A new name: the sheet and the console's list follow.
        click(sheet()->findChild<QToolButton *>(QStringLiteral("editBranding")));
        // The branding dialog is searched for under the navigator, not under the sheet that opened
        // it.
        QTRY_VERIFY(f.navigator->findChild<QLineEdit *>(QStringLiteral("brandingName")));
        typeInto(f.navigator->findChild<QLineEdit *>(QStringLiteral("brandingName")), QStringLiteral("Greenfield International School"));
        click(f.navigator->findChild<QPushButton *>(QStringLiteral("brandingSave")));
        QTRY_COMPARE_WITH_TIMEOUT(currentToastText(), QStringLiteral("School branding saved"), 15000);
        QCOMPARE(sheet()->findChild<ElidedLabel *>(QStringLiteral("schoolDetailName"))->text(), QStringLiteral("Greenfield International School"));
        // The sheet must already have the new name when the toast shows, whereas the list behind
        // it is given time to follow.
        QTRY_VERIFY(cardOf(QStringLiteral("Greenfield International School"), QStringLiteral("schoolName")));
        QVERIFY(!cardOf(QStringLiteral("Greenfield Public School"), QStringLiteral("schoolName")));
        // The old name back for the tests after this one.
        QVERIFY(m_sample.sendForm(QStringLiteral("/super-admin/schools/1"), {{"_method", "PUT"}, {"name", "Greenfield Public School"}},
                                  *f.auth->accessToken())
                    .succeeded());
        f.tearDown();

        // The demo admin finds the imported students among the school's students.
        QVERIFY(signInToSample(f, m_sample, QStringLiteral("admin@greenfield.example"), QStringLiteral("Admin@123")));
        AuthProvider *auth = f.auth.get();
        QVERIFY(f.open(QStringLiteral("/admin-students"), [auth] { return new AdminUsersScreen(*auth, QStringLiteral("student"), true); }));
        auto *students = qobject_cast<AdminUsersScreen *>(f.navigator->currentPage());
        QVERIFY(students);
        QTRY_VERIFY_WITH_TIMEOUT(students->page()->state() == LoadingPage::State::content, 15000);
        typeInto(f.field(QStringLiteral("adminUsersSearch")), QStringLiteral("kulkarni"));
        // Reads the rows anew on each call, so the retry below sees the list as the search narrows
        // it. On failure the same names go into the message.
        const auto shown = [students] {
            QStringList names;
            for (const Json &row : students->shownRows())
                names << json::textOf(row, {"name"});
            return names;
        };
        QTRY_VERIFY2(shown().contains(QStringLiteral("Aarav Kulkarni")), qPrintable(shown().join(QStringLiteral(", "))));
    }

    void screenshots()
    {
        if (qEnvironmentVariableIsEmpty("QB_SCREENSHOTS"))
            QSKIP("QB_SCREENSHOTS names no folder");
        QTemporaryDir dir;
        const QString logo = QDir(dir.path()).filePath(QStringLiteral("maple-crest.png"));
        // The picked logo has to exist as a real file. It lies in the temporary folder, which
        // lasts until the function returns and so serves all rounds.
        QImage crest(256, 256, QImage::Format_RGB32);
        crest.fill(QColor(0x16, 0x65, 0x34));
        QVERIFY(crest.save(logo));
        // Two sizes in two themes make four rounds of eight pictures each, 32 files in all. Every
        // dialog is cancelled along the way so that each round finds the same data.
        for (const QSize size : {QSize(1280, 720), QSize(800, 720)}) {
            for (const bool dark : {false, true}) {
                // Set before the console opens, so that its widgets are created under the theme
                // they are pictured in.
                applyTheme(dark);
                QVERIFY(openConsole(size));
                // Riverside disabled again for the picture.
                if (!cardOf(QStringLiteral("Riverside Convent School"), QStringLiteral("schoolName"))->findChild<QLabel *>(QStringLiteral("disabledBadge"))) {
                    // Riverside is school 2 at the backend. This is needed at most in the first
                    // round after riversideIsEnabled(); later rounds find the school still
                    // disabled and skip it. The call goes past the console, hence the reload.
                    QCOMPARE(m_sample.call("POST", QStringLiteral("/super-admin/schools/2/disable"), nullptr, *f.auth->accessToken()).status, 200);
                    reload();
                    if (QTest::currentTestFailed())
                        return;
                }
                shoot(QStringLiteral("console_schools"));
                // No answer is preloaded, so the question really opens. It is cancelled below and
                // Greenfield stays enabled.
                click(cardOf(QStringLiteral("Greenfield Public School"), QStringLiteral("schoolName"))->findChild<QPushButton *>(QStringLiteral("schoolToggle")));
                QTRY_VERIFY(f.navigator->findChild<QWidget *>(QStringLiteral("dialogOk")));
                shoot(QStringLiteral("console_disable_question"));
                click(f.navigator->findChild<QPushButton *>(QStringLiteral("dialogCancel")));
                // Waits until the question is gone, or it could still cover the next picture.
                QTRY_VERIFY(!f.navigator->findChild<QWidget *>(QStringLiteral("dialogOk")));

                click(screen()->findChild<QPushButton *>(QStringLiteral("addSchoolButton")));
                QTRY_VERIFY(f.navigator->findChild<QLineEdit *>(QStringLiteral("addSchoolName")));
                typeInto(f.navigator->findChild<QLineEdit *>(QStringLiteral("addSchoolName")), QStringLiteral("Maple Leaf School"));
                // The file choice is answered in advance with the logo's path, so no file dialog
                // has to be operated here.
                Dialogs::preload(Dialogs::Answer::file(logo));
                click(f.navigator->findChild<QPushButton *>(QStringLiteral("addSchoolLogo")));
                QTRY_COMPARE(f.navigator->findChild<QPushButton *>(QStringLiteral("addSchoolLogo"))->text(), QStringLiteral("maple-crest.png"));
                shoot(QStringLiteral("console_add_school"));
                click(f.navigator->findChild<QPushButton *>(QStringLiteral("addSchoolCancel")));
                QTRY_VERIFY(!f.navigator->findChild<QLineEdit *>(QStringLiteral("addSchoolName")));

                // Greenfield's detail sheet, at its top and at its vans, its branding dialog and
                // the CLEAR question.
                QVERIFY(openGreenfield());
                shoot(QStringLiteral("console_school_details"));
                auto *scroll = sheet()->findChild<QScrollArea *>(QStringLiteral("schoolDetailScroll"));
                // Scrolls down to the second van, which the picture taken at the top of the sheet
                // may not reach.
                scroll->ensureWidgetVisible(sheet()->findChild<QWidget *>(QStringLiteral("vanCard1")));
                shoot(QStringLiteral("console_school_vans"));
                click(sheet()->findChild<QToolButton *>(QStringLiteral("editBranding")));
                QTRY_VERIFY(f.navigator->findChild<QLineEdit *>(QStringLiteral("brandingName")));
                shoot(QStringLiteral("console_school_branding"));
                click(f.navigator->findChild<QPushButton *>(QStringLiteral("brandingCancel")));
                QTRY_VERIFY(!f.navigator->findChild<QLineEdit *>(QStringLiteral("brandingName")));
                scroll->ensureWidgetVisible(sheet()->findChild<QWidget *>(QStringLiteral("clearSchoolData")));
                click(sheet()->findChild<QPushButton *>(QStringLiteral("clearSchoolData")));
                QTRY_VERIFY(f.navigator->findChild<QLineEdit *>(QStringLiteral("clearField")));
                // The confirming word is typed only for the picture. The dialog must then be
                // cancelled, because the next round needs Greenfield's administrators and vans.
                typeInto(f.navigator->findChild<QLineEdit *>(QStringLiteral("clearField")), QStringLiteral("CLEAR"));
                shoot(QStringLiteral("console_school_clear"));
                click(f.navigator->findChild<QPushButton *>(QStringLiteral("clearCancel")));
                QTRY_VERIFY(!f.navigator->findChild<QLineEdit *>(QStringLiteral("clearField")));
                click(sheet()->findChild<QToolButton *>(QStringLiteral("closeSchoolDetails")));
                // The sheet has to be gone before the tab behind it is clicked and pictured.
                QTRY_VERIFY(!sheet());

                QTabBar *tabs = screen()->tabs();
                QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
                shoot(QStringLiteral("console_requests"));
                // Each round signs in and opens the console afresh at its own size, so the fixture
                // is cleared here and not only in cleanup().
                f.tearDown();
            }
        }
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its generated moc code has to be included
// below, after the definition.
QB_TEST_MAIN(ConsoleDemoTest)
#include "test_console_demo.moc"
