#include "screens/screen_fixture.h"

#include "context/theme_provider.h"
#include "widgets/app_feedback.h"
#include "core/async.h"
#include "screens/session/profile_screen.h"
#include "services/api_config.h"
#include "support/environment.h"
#include "support/settle.h"
#include "widgets/elided_label.h"

#include <QCheckBox>
#include <QToolButton>

using namespace qb;
using namespace qb::test;

class ProfileScreenTest : public QObject
{
    Q_OBJECT

    ScreenFixture f;
    // The page holds on to this object by reference, so it is created before the page and released
    // only after the fixture has been taken down.
    std::unique_ptr<ThemeProvider> theme;

    // The profile page pushed over home, as the home screen opens it.
    void openProfile(const Json &user = backendUser())
    {
        // The user must be complete at this point, since the page is built from the session's
        // user. Tests that need a special fake device or user prepare it before this call.
        f.auth = f.signedIn(nullptr, false, user);
        theme = std::make_unique<ThemeProvider>(ThemeMode::light);
        QVERIFY(f.open(QStringLiteral("/home"), [] { return standIn(QStringLiteral("/home")); }));
        f.navigator->addRoute(QStringLiteral("/profile"),
                              [this](const RouteSettings &) { return new ProfileScreen(*f.auth, *theme); });
        launch(f.navigator->push(QStringLiteral("/profile")));
        QTRY_COMPARE(f.pages(), (QStringList{QStringLiteral("/home"), QStringLiteral("/profile")}));
    }
    // "Label=value" for each detail row shown, in order.
    QStringList shownDetails() const
    {
        QStringList rows;
        QWidget *card = f.find(QStringLiteral("profileDetailsCard"));
        // Only direct children of the card count, in the order they were added. findChildren()
        // also returns hidden widgets, so a row that should not appear must be absent and not
        // merely invisible.
        for (QWidget *row : card->findChildren<QWidget *>(QRegularExpression(QStringLiteral("^detail")), Qt::FindDirectChildrenOnly)) {
            // Each row has to hold a child named "label" and one named "value"; both pointers are
            // used without a check.
            rows << row->findChild<QLabel *>(QStringLiteral("label"))->text() + QLatin1Char('=') +
                        row->findChild<ElidedLabel *>(QStringLiteral("value"))->text();
        }
        return rows;
    }

private slots:
    void init()
    {
        f.setUp();
        // The flag is static and would carry over from one test to the next, so it is cleared
        // before and after each.
        ThemeProvider::setDarkFlag(false);
    }
    void cleanup()
    {
        // The order matters: the fixture goes first, and only then the theme that its pages refer
        // to.
        f.tearDown();
        theme.reset();
        ThemeProvider::setDarkFlag(false);
    }

    // "N/A" and blank texts count as absent for class, section and teacher, and surrounding spaces
    // are trimmed. The phone differs: a missing or null one has no row, but an empty string still
    // gives "Phone=" with nothing after it.
    void detailRows_data()
    {
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QStringList>("rows");
        const QString head = QStringLiteral("Email=meera@greenvale.edu");
        // Class "N/A" drops out and " B " is trimmed, which leaves "Section B" alone. The teacher
        // of two spaces gets no row.
        QTest::newRow("parent: class N/A, section, roll number, blank teacher")
            << QByteArray(R"({"id":7,"role":"parent","name":"Meera","email":"meera@greenvale.edu","phone":"9876543210",)"
                          R"("school_name":"Green Vale","students":[{"id":"s1","name":"Kabir","class_name":"N/A","section":" B ",)"
                          R"("roll_no":"12","teacher_name":"  "}]})")
            << QStringList{head, "Phone=9876543210", "Role=Parent", "Class=Section B", "Roll Number=12", "School=Green Vale"};
        // With neither a class nor a section left, the whole Class row disappears. The user has no
        // phone entry, so that row is missing too.
        QTest::newRow("parent: class and section both N/A, teacher")
            << QByteArray(R"({"id":7,"role":"parent","name":"Meera","email":"meera@greenvale.edu",)"
                          R"("school_name":"Green Vale","students":[{"id":"s1","class_name":"N/A","section":"N/A","teacher_name":"Mr. Rao"}]})")
            << QStringList{head, "Role=Parent", "Teacher=Mr. Rao", "School=Green Vale"};
        // " 5 " and "A" join to "5 - Section A" after trimming.
        QTest::newRow("parent: class and section")
            << QByteArray(R"({"id":7,"role":"parent","name":"Meera","email":"meera@greenvale.edu","phone":"",)"
                          R"("school_name":"Green Vale","students":[{"id":"s1","class_name":" 5 ","section":"A"}]})")
            << QStringList{head, "Phone=", "Role=Parent", "Class=5 - Section A", "School=Green Vale"};
        // Without students there are no class, roll number or teacher rows, and office_executive
        // is shown as OfficeExecutive.
        QTest::newRow("staff without students")
            << QByteArray(R"({"id":8,"role":"office_executive","name":"Anil","email":"meera@greenvale.edu","phone":null,)"
                          R"("school_name":"Green Vale"})")
            << QStringList{head, "Role=OfficeExecutive", "School=Green Vale"};
    }
    void detailRows()
    {
        QFETCH(QByteArray, user);
        QFETCH(QStringList, rows);
        // The parse result is dereferenced without a check, so every user in the table must be
        // valid JSON.
        openProfile(*parseJson(user));
        QCOMPARE(shownDetails(), rows);
        QCOMPARE(f.find<ElidedLabel>(QStringLiteral("schoolName"))->text(), QStringLiteral("Green Vale"));
        // The chip at the top must show the same text as the Role row. If that row were missing,
        // value(0) would give an empty string and the comparison would fail instead of reading
        // past the end of the list.
        const QStringList role = rows.filter(QRegularExpression(QStringLiteral("^Role=")));
        QCOMPARE(QStringLiteral("Role=") + f.find<QLabel>(QStringLiteral("roleChip"))->text(), role.value(0));
    }

    // The label is the enumerator's name with its first letter in upper case, so libraryStaff
    // becomes LibraryStaff. The role travels through the table as an int and is cast back in the
    // test.
    void roleLabels_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("label");
        QTest::newRow("parent") << int(UserRole::parent) << "Parent";
        QTest::newRow("libraryStaff") << int(UserRole::libraryStaff) << "LibraryStaff";
        QTest::newRow("superAdmin") << int(UserRole::superAdmin) << "SuperAdmin";
        QTest::newRow("messManager") << int(UserRole::messManager) << "MessManager";
    }
    void roleLabels()
    {
        QFETCH(int, role);
        QFETCH(QString, label);
        QCOMPARE(ProfileScreen::roleLabel(static_cast<UserRole>(role)), label);
    }

    void darkModeSwitchTogglesTheTheme()
    {
        openProfile();
        auto *toggle = f.find<QCheckBox>(QStringLiteral("darkModeSwitch"));
        QVERIFY(!toggle->isChecked());
        click(toggle);
        // The theme changes during the click itself, while the stored preference may follow later
        // and is therefore polled.
        QCOMPARE(theme->themeMode(), ThemeMode::dark);
        QVERIFY(ThemeProvider::isDark());
        QTRY_COMPARE(f.fake.preferences->values.value(QStringLiteral("theme_mode")).toString(), QStringLiteral("dark"));
        // The switch is looked up afresh after the theme change, so the check holds even if the
        // page rebuilds its widgets.
        QVERIFY(f.find<QCheckBox>(QStringLiteral("darkModeSwitch"))->isChecked());
        click(f.find<QCheckBox>(QStringLiteral("darkModeSwitch")));
        QCOMPARE(theme->themeMode(), ThemeMode::light);
        QVERIFY(!f.find<QCheckBox>(QStringLiteral("darkModeSwitch"))->isChecked());
    }

    void biometricCardHiddenWithoutSupport()
    {
        openProfile();
        QVERIFY(test::drainEvents()); // the check of the device has run
        QVERIFY(!f.find(QStringLiteral("biometricCard"))->isVisible());
    }

    void biometricSwitch_data()
    {
        QTest::addColumn<bool>("verified");
        QTest::newRow("verification refused") << false;
        QTest::newRow("verification passed") << true;
    }
    void biometricSwitch()
    {
        QFETCH(bool, verified);
        // The fake device has to be set up before the page opens, because the page checks the
        // device then to decide whether to show the card.
        f.fake.biometric->supported = true;
        f.fake.biometric->canCheck = true;
        f.fake.biometric->answer = verified;
        openProfile();
        QTRY_VERIFY(f.find(QStringLiteral("biometricCard"))->isVisible());
        QWidget *card = f.find(QStringLiteral("biometricCard"));
        QCOMPARE(card->findChild<QLabel *>(QStringLiteral("subtitle"))->text(), QStringLiteral("Tap to enable"));
        click(f.find<QCheckBox>(QStringLiteral("biometricSwitch")));
        // The list must hold exactly one reason: switching on asks for verification once, with
        // this text.
        QTRY_COMPARE(f.fake.biometric->reasons, QStringList{QStringLiteral("Verify identity to enable Biometric Login")});
        // The switch comes back enabled when the verification is over, whichever way it went; only
        // then is its state worth comparing.
        QTRY_VERIFY(f.find<QCheckBox>(QStringLiteral("biometricSwitch"))->isEnabled());
        QCOMPARE(f.find<QCheckBox>(QStringLiteral("biometricSwitch"))->isChecked(), verified);
        QCOMPARE(card->findChild<QLabel *>(QStringLiteral("subtitle"))->text(),
                 verified ? QStringLiteral("Enabled") : QStringLiteral("Tap to enable"));
        QCOMPARE(f.fake.preferences->values.value(QStringLiteral("biometric_enabled")).toBool(), verified);
        // A passed verification stores a copy of the access token under kBioKey. After a refusal
        // the key is missing, and value() then gives an empty string, which matches QString().
        QCOMPARE(f.secure->values.value(kBioKey), verified ? *f.auth->accessToken() : QString());
        QVERIFY(!AppFeedback::currentToast()); // a refusal shows no message
        if (!verified)
            return;
        click(f.find<QCheckBox>(QStringLiteral("biometricSwitch")));
        QTRY_VERIFY(!f.fake.preferences->values.value(QStringLiteral("biometric_enabled")).toBool());
        // Not polled, so the stored token must already be gone by the time the preference reads as
        // off.
        QVERIFY(!f.secure->values.contains(kBioKey));
    }

    void logoutReachesSignInEvenWithTheBackendDown_data()
    {
        QTest::addColumn<bool>("backendUp");
        QTest::newRow("backend up") << true;
        QTest::newRow("backend down") << false;
    }
    void logoutReachesSignInEvenWithTheBackendDown()
    {
        QFETCH(bool, backendUp);
        openProfile();
        f.backend->on("POST", QStringLiteral("/api/auth/logout"), CannedReply::json(envelope(Json::object())));
        // Set only after the page is open, so that just the logout meets the dead port. The reply
        // registered above is then never asked for.
        if (!backendUp)
            ApiConfig::setOverride(QStringLiteral("http://127.0.0.1:1/api"), ApiConfig::clientKey());
        click(f.find(QStringLiteral("logoutButton")));
        QTRY_COMPARE(f.pages(), QStringList{QStringLiteral("/login")});
        // The user may still be there for a moment after the sign-in page opens, hence the
        // polling. Both stored keys are checked after that, in both rows, because a logout must
        // clear the device even if the backend never hears of it.
        QTRY_VERIFY(!f.auth->user());
        QVERIFY(!f.secure->values.contains(kUserKey));
        QVERIFY(!f.secure->values.contains(kAccessKey));
        // Only the row with a working backend can count the request; in the other it goes to the
        // dead port and never shows up in the log.
        if (backendUp)
            QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/auth/logout")), 1);
        ApiConfig::setOverride({}, {});
    }

    void backArrowReturnsHome()
    {
        openProfile();
        auto *back = f.find<QToolButton>(QStringLiteral("backButton"));
        // The profile lies over home here, so there is a page to go back to and the arrow is
        // shown.
        QVERIFY(back->isVisible());
        click(back);
        QTRY_COMPARE(f.pages(), QStringList{QStringLiteral("/home")});
    }

    // The page is built directly over a session without a user, as can happen around a logout. It
    // must not fail; it keeps its app bar and column but hides both.
    void emptyWithoutAUser()
    {
        f.auth = f.restored();
        theme = std::make_unique<ThemeProvider>(ThemeMode::light);
        QVERIFY(f.open(QStringLiteral("/profile"), [this] { return new ProfileScreen(*f.auth, *theme); }));
        QVERIFY(!f.find(QStringLiteral("appBar"))->isVisible());
        QVERIFY(!f.find(QStringLiteral("profileColumn"))->isVisible());
    }
};

QB_TEST_MAIN(ProfileScreenTest)
#include "test_profile_screen.moc"
