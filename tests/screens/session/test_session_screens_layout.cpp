// The session pages at the main window's size, in the light and the dark theme: each fits the
// 1280 × 720 window without scrolling and keeps its form in a centred column. With
// QB_SHOTS_DIR set, each page is also saved there as a PNG for a look by eye.
#include "screens/screen_fixture.h"

#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/fonts.h"
#include "screens/session/app_lock_screens.h"
#include "screens/session/change_password_screen.h"
#include "screens/session/login_screen.h"
#include "screens/session/profile_screen.h"
#include "screens/session/school_registration_screen.h"
#include "support/environment.h"
#include "support/settle.h"

#include <QDir>
#include <QScrollArea>
#include <QScrollBar>

using namespace qb;
using namespace qb::test;

namespace {

// Opens each session page through the fixture at this one size, lets its layout finish, checks
// that no vertical scroll bar shows, and optionally saves a picture. A global data table runs
// every test once per theme, and init() applies that theme before the page is built. The theme
// flag, palette and style sheet belong to the whole application, so cleanup() puts the light ones
// back. Tests that go on to an error or success state settle again before they measure or save it.
const QSize kWindow(1280, 720);

void applyTheme(bool dark)
{
    // The flag changes together with the palette and style sheet; save() names its pictures by the
    // flag, so a mismatch would file one under the wrong theme.
    ThemeProvider::setDarkFlag(dark);
    // fromRgba() keeps the alpha byte of the value, which QColor's plain QRgb constructor ignores.
    const QColor seed = QColor::fromRgba(AppUser::kDefaultPrimaryColor);
    const AppThemeData theme = dark ? AppTheme::buildDark(seed) : AppTheme::buildLight(seed);
    qApp->setPalette(theme.toPalette());
    qApp->setStyleSheet(theme.styleSheet());
}

// A parent with one student, for the profile page. The compiler joins the adjacent raw strings
// into one JSON text, so the commas between members must stay inside the pieces.
Json parentWithStudent()
{
    return jsonOf(R"({"id":7,"role":"parent","name":"Rajesh Sharma","email":"rajesh.sharma@greenfield.example",)"
                  R"("phone":"9876543210","school_name":"Greenfield Public School","students":[{"id":"s1","name":"Aarav",)"
                  R"("class_name":"5","section":"A","roll_no":"14","teacher_name":"Priya Verma"}]})");
}

} // namespace

// Six page tests run against two theme rows, which makes twelve runs, each with a freshly set up
// fixture.
class SessionScreensLayoutTest : public QObject
{
    Q_OBJECT

    ScreenFixture f;
    // Only profile() creates this. The page is given a reference to it, so it must outlive the
    // page, and cleanup() resets it after the fixture's tearDown().
    std::unique_ptr<ThemeProvider> theme;

    // Does nothing when the variable is unset or empty, so ordinary runs write no files.
    void save(const QString &name)
    {
        const QString folder = qEnvironmentVariable("QB_SHOTS_DIR");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        // The suffix keeps the second theme's run from overwriting the first: "login" becomes
        // login_light.png and login_dark.png.
        const QString suffix = ThemeProvider::isDark() ? QStringLiteral("_dark") : QStringLiteral("_light");
        // A failed QVERIFY in a helper returns only from the helper: the test is marked as failed,
        // but its remaining steps still run.
        QVERIFY(f.navigator->grab().save(QDir(folder).filePath(name + suffix + QStringLiteral(".png"))));
    }
    // The page's scroll area shows everything at the window's size.
    void fitsWithoutScrolling()
    {
        // Every scroll area in the page is checked, at any depth, but only its vertical bar. Call
        // settle() first, since a bar's visibility is decided by the layout.
        for (QScrollArea *scroll : f.navigator->currentPage()->findChildren<QScrollArea *>()) {
            QVERIFY2(!scroll->verticalScrollBar()->isVisible(),
                     qPrintable(scroll->objectName() + QStringLiteral(" scrolls at 1280x720")));
        }
    }
    // Layouts run from posted events: once those have been handled, the page is as it shows.
    void settle() { QVERIFY(test::drainEvents()); }

private slots:
    // Text sizes depend on the fonts, so they are loaded once before any page is measured.
    void initTestCase() { loadAppFonts(); }
    void init()
    {
        f.setUp();
        // Reads the current row of the table filled by initTestCase_data().
        QFETCH_GLOBAL(bool, dark);
        applyTheme(dark);
    }
    void cleanup()
    {
        f.tearDown();
        theme.reset();
        applyTheme(false);
    }
    // Qt Test treats this table as global: each test function runs once for every row.
    void initTestCase_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void signIn()
    {
        f.auth = f.restored();
        QVERIFY(f.open(QStringLiteral("/login"), [this] { return new LoginScreen(*f.auth); }, kWindow));
        settle();
        fitsWithoutScrolling();
        QWidget *card = f.find(QStringLiteral("loginCard"));
        QCOMPARE(card->width(), 440);
        const QPoint centre = card->mapTo(f.navigator, card->rect().center());
        // The window's middle is x = 640. A centred 440-wide card starts at 420, and its integer
        // centre is 420 + 219 = 639, one off, so the tolerance of 2 absorbs rounding.
        QVERIFY(qAbs(centre.x() - kWindow.width() / 2) <= 2);
        save(QStringLiteral("login"));

        // With an error showing it still fits.
        f.backend->on("POST", QStringLiteral("/api/auth/login"),
                      CannedReply::json(jsonOf(R"({"message":"Invalid email or password."})"), 401));
        typeInto(f.field(QStringLiteral("identifierField")), QStringLiteral("rajesh.sharma@greenfield.example"));
        typeInto(f.field(QStringLiteral("passwordField")), QStringLiteral("wrong"));
        click(f.find(QStringLiteral("signInButton")));
        // The reply arrives through the event loop, so the box is waited for; it takes up room,
        // which is why the fit is checked again.
        QTRY_VERIFY(f.find(QStringLiteral("errorBox"))->isVisible());
        settle();
        fitsWithoutScrolling();
        save(QStringLiteral("login_error"));
    }

    void lock()
    {
        f.auth = f.signedIn(nullptr, true);
        QVERIFY(f.open(QStringLiteral("/app-lock"), [this] { return new AppLockScreen(*f.auth); }, kWindow));
        settle();
        fitsWithoutScrolling();
        QCOMPARE(f.find(QStringLiteral("appLockCard"))->width(), 460);
        save(QStringLiteral("lock"));
        // No PIN has been typed, so this click brings up the error state.
        click(f.find(QStringLiteral("unlockButton")));
        QTRY_VERIFY(f.find(QStringLiteral("errorBox"))->isVisible());
        settle();
        fitsWithoutScrolling();
        save(QStringLiteral("lock_error"));
        click(f.find(QStringLiteral("resetPinButton")));
        // The confirm button belongs to the reset dialog, so the dialog must be open before the
        // button is looked up.
        QTRY_VERIFY(f.navigator->overlay()->hasModal());
        click(f.find(QStringLiteral("resetConfirmButton")));
        settle();
        save(QStringLiteral("lock_reset"));
    }

    void setup()
    {
        // Both flags are set before the page opens, so that it offers the biometric row and is
        // measured with it.
        f.fake.biometric->supported = true;
        f.fake.biometric->canCheck = true;
        f.auth = f.signedIn(nullptr, false);
        QVERIFY(f.open(QStringLiteral("/app-lock-setup"), [this] { return new AppLockSetupScreen(*f.auth); }, kWindow));
        QTRY_VERIFY(f.find(QStringLiteral("biometricRow"))->isVisible());
        settle();
        fitsWithoutScrolling();
        save(QStringLiteral("lock_setup"));
    }

    void profile()
    {
        f.fake.biometric->supported = true;
        f.fake.biometric->canCheck = true;
        f.auth = f.signedIn(nullptr, false, parentWithStudent());
        // Takes its mode from the flag that init() set, so the provider given to the page agrees
        // with the theme being tested.
        theme = std::make_unique<ThemeProvider>(ThemeProvider::isDark() ? ThemeMode::dark : ThemeMode::light);
        QVERIFY(f.open(QStringLiteral("/profile"), [this] { return new ProfileScreen(*f.auth, *theme); }, kWindow));
        QTRY_VERIFY(f.find(QStringLiteral("biometricCard"))->isVisible());
        settle();
        QCOMPARE(f.find(QStringLiteral("profileColumn"))->width(), 980);
        fitsWithoutScrolling();
        save(QStringLiteral("profile"));
    }

    void passwordChange()
    {
        f.auth = f.signedIn(nullptr, false, backendUser("teacher", true));
        QVERIFY(f.open(QStringLiteral("/change-password"), [this] { return new ChangePasswordScreen(*f.auth); }, kWindow));
        // Saving with both fields empty measures the page as it stands after a rejected attempt.
        click(f.find(QStringLiteral("savePasswordButton")));
        settle();
        fitsWithoutScrolling();
        save(QStringLiteral("change_password"));
    }

    void registration()
    {
        f.auth = f.restored();
        QVERIFY(f.open(QStringLiteral("/register-school"), [this] { return new RegisterSchoolScreen(*f.auth); }, kWindow));
        settle();
        fitsWithoutScrolling();
        save(QStringLiteral("registration"));
        // The form is submitted empty first. This state is only saved as a picture; the scroll
        // check is not repeated until the success page.
        click(f.find(QStringLiteral("submitRequestButton")));
        settle();
        save(QStringLiteral("registration_errors"));
        f.backend->on("POST", QStringLiteral("/api/school-requests"), CannedReply::json(jsonOf(R"({"success":true})")));
        const QStringList values = {QStringLiteral("Sunrise Public School"), QStringLiteral("Amritsar"), QStringLiteral("Harpreet Kaur"),
                                    QStringLiteral("admin@sunrise.in"),      QStringLiteral("9876543210"), QStringLiteral("password1"),
                                    QStringLiteral("password1")};
        // Matches the values by index: entry 4 puts the phone number into phoneField, and entries
        // 5 and 6 give both password fields the same text. The loop runs to this list's size, so
        // both lists must change together.
        const QStringList fields = {QStringLiteral("schoolNameField"), QStringLiteral("cityField"),
                                    QStringLiteral("adminNameField"),  QStringLiteral("emailField"),
                                    QStringLiteral("phoneField"),      QStringLiteral("passwordField"),
                                    QStringLiteral("passwordConfirmationField")};
        for (int i = 0; i < fields.size(); ++i)
            typeInto(f.field(fields.at(i)), values.at(i));
        click(f.find(QStringLiteral("submitRequestButton")));
        // The success page may not exist until the reply has been handled, so the pointer is
        // tested before isVisible() on every retry.
        QTRY_VERIFY(f.find(QStringLiteral("successPage")) && f.find(QStringLiteral("successPage"))->isVisible());
        settle();
        fitsWithoutScrolling();
        save(QStringLiteral("registration_done"));
    }
};

// The Q_OBJECT class is defined in a .cpp file, so its generated moc code has to be included after
// it.
QB_TEST_MAIN(SessionScreensLayoutTest)
#include "test_session_screens_layout.moc"
