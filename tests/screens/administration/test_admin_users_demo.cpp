// Staff and student management tried as a new user would, against the sample backend: the
// demo administrator browses the staff chips, admits a student with a new parent, a photo and a
// document, finds the student by search, edits and deletes the student. With QB_SCREENSHOTS
// set the pages are written there (in dark with QB_SCREENSHOTS_DARK).
#include "context/theme_provider.h"
#include "core/async.h"
#include "core/dialogs.h"
#include "screens/administration/admin_users_screen.h"
#include "widgets/student_form.h"
#include "screens/sample_session.h"
#include "screens/screen_fixture.h"
#include "services/api_config.h"
#include "support/app_theme_switch.h"
#include "support/card_clicks.h"
#include "support/sample_backend_client.h"
#include "widgets/loading_page.h"
#include "widgets/record_list_model.h"
#include "widgets/action_card_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using qb::Json;

// Plays whole user sessions on the staff and student pages, finding widgets by object name and
// clicking or typing into them. The sample backend is started once and shared by the test
// functions, so what one of them saves stays there for the next; the admitted student is therefore
// deleted at the end of its own test. Each session goes through openAs, waits for loaded(), and
// then reads the list through names() or works the sheet through form(). Pages and forms fill in
// later than the click that asks for them, so nearly each step is followed by a QTRY wait before
// the next one may begin.
class AdminUsersDemoTest : public QObject
{
    Q_OBJECT

    SampleBackendClient m_sample;
    // Stands in for HOME while the tests run and also holds the generated picture. It is removed
    // together with this object, which is why cleanupTestCase puts m_oldHome back first.
    QTemporaryDir m_home;
    QByteArray m_oldHome;
    ScreenFixture f;
    // A QPointer turns null by itself when the page is destroyed, for instance when the fixture is
    // torn down between two sessions. loaded() and names() test it before use for that reason.
    QPointer<AdminUsersScreen> screen;

    // Signs in first, then opens the route, and returns null if either step fails or the page on
    // top is of another type. Callers wrap it in QVERIFY, so the test stops there and does not go
    // on with a null screen.
    AdminUsersScreen *openAs(const QString &email, const QString &password, bool studentMode)
    {
        // The palette and style sheet as the program sets them, so the pictures show the screen as users see it.
        applyAppTheme(qEnvironmentVariableIsSet("QB_SCREENSHOTS_DARK"));
        if (!signInToSample(f, m_sample, email, password, SampleClock::fixed))
            return nullptr;
        // A plain pointer to the fixture's provider. The lambda copies it and the mode flag, so it
        // does not depend on the local variables of openAs.
        AuthProvider *auth = f.auth.get();
        const QString route = studentMode ? QStringLiteral("/admin-students") : QStringLiteral("/admin-users");
        if (!f.open(route, [auth, studentMode] {
                return new AdminUsersScreen(*auth, studentMode ? QStringLiteral("student") : QStringLiteral("teacher"), studentMode);
            }))
            return nullptr;
        screen = qobject_cast<AdminUsersScreen *>(f.navigator->currentPage());
        return screen;
    }

    // True in the content state alone. A page that ends in another state keeps this false, and the
    // QTRY waits built on it then run to their time limit and fail.
    bool loaded() const { return screen && screen->page()->state() == LoadingPage::State::content; }

    // Does nothing unless QB_SCREENSHOTS names a folder, so the tests take the same path with or
    // without pictures. A menu has to be passed in as popup, because grabbing the main window
    // leaves it out.
    void shoot(const QString &name, QWidget *popup = nullptr)
    {
        const QString dir = qEnvironmentVariable("QB_SCREENSHOTS");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        // Lets pending layout and paint events run first; otherwise the picture could show the
        // state before the last click.
        QCoreApplication::processEvents();
        const QString suffix = ThemeProvider::isDark() ? QStringLiteral("-dark") : QStringLiteral("-light");
        QImage page = f.navigator->window()->grab().toImage();
        if (popup) {
            // A menu is a window of its own: paint it where it opened.
            QPainter painter(&page);
            // The popup's position is in screen coordinates and the picture starts at the window's
            // corner. With the window's origin at (100, 50) and a menu at (340, 130), the menu is
            // painted at (240, 80).
            const QPoint at = f.navigator->window()->mapFromGlobal(popup->pos());
            painter.drawPixmap(at, popup->grab());
        }
        page.save(QDir(dir).filePath(name + suffix + QStringLiteral(".png")));
    }

    // Gives the names in the order shown. The list is empty both when there is no screen and when
    // no row is shown, so checks for an empty result are paired with loaded().
    QStringList names() const
    {
        QStringList out;
        if (screen)
            for (const Json &row : screen->shownRows())
                out << json::textOf(row, {"name"});
        return out;
    }

    // Looks the sheet up afresh on each call, so no pointer to a closed form is kept. The tests
    // wait for it to become non-null after opening and null after saving or closing.
    StudentForm *form() const { return f.find<StudentForm>(QStringLiteral("studentFormSheet")); }

    // Clicks the card and returns the menu that opened. It is null when the click fails or the
    // active popup is no menu; trigger() turns that into a test failure.
    QMenu *actionsOf(int row)
    {
        ActionCardView *list = screen->list();
        if (!clickOnCard(list, row))
            return nullptr;
        return qobject_cast<QMenu *>(QApplication::activePopupWidget());
    }

    // Runs the action with the given object name. A failing QVERIFY in here leaves only this
    // helper and marks the test as failed; the calling test function still continues with its next
    // line.
    void trigger(QMenu *menu, const char *action)
    {
        QVERIFY(menu);
        QAction *found = menu->findChild<QAction *>(QString::fromLatin1(action));
        QVERIFY(found);
        // The action is looked up while the menu is open and fired after it closes, so whatever
        // the action opens does not compete with an active popup.
        menu->close();
        found->trigger();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        m_oldHome = qgetenv("HOME");
        // Set before the backend starts, so code that reads HOME from here on gets the temporary
        // folder and not the user's own.
        qputenv("HOME", QFile::encodeName(m_home.path()));
        QString error;
        // A failure here makes Qt Test skip the test functions, and the message carries the
        // backend's own error text.
        QVERIFY2(m_sample.start({}, &error), qPrintable(error));
    }
    void cleanupTestCase()
    {
        qputenv("HOME", m_oldHome);
        ApiConfig::setOverride({}, {});
    }
    // Qt Test calls this after each test function, failed ones included, so a session that stopped
    // halfway is still torn down and the dark flag does not reach the next test.
    void cleanup()
    {
        Dialogs::reset();
        f.tearDown();
        ThemeProvider::setDarkFlag(false);
    }

    void receptionistSeesNoAdminChip()
    {
        QVERIFY(openAs(QStringLiteral("reception@greenfield.example"), QStringLiteral("Reception@123"), false));
        QTRY_VERIFY_WITH_TIMEOUT(loaded(), 15000);
        // Checked only after the page has loaded, since a chip missing from a page still loading
        // would prove nothing.
        QVERIFY(!f.find<QPushButton>(QStringLiteral("roleChip_admin")));
        QVERIFY(names().contains(QStringLiteral("Priya Verma")));
        shoot(QStringLiteral("staff-receptionist"));
    }

    void administratorManagesAStudent()
    {
        // Staff: the chips.
        QVERIFY(openAs(QStringLiteral("admin@greenfield.example"), QStringLiteral("Admin@123"), false));
        QTRY_VERIFY_WITH_TIMEOUT(loaded(), 15000);
        QVERIFY(names().contains(QStringLiteral("Priya Verma")));
        shoot(QStringLiteral("staff-admin"));
        f.find<QPushButton>(QStringLiteral("roleChip_driver"))->click();
        // The old list may still count as loaded right after the click, so the wait also asks for
        // a name that belongs to the newly chosen role.
        QTRY_VERIFY_WITH_TIMEOUT(loaded() && names().contains(QStringLiteral("Ramesh Yadav")), 15000);
        f.find<QPushButton>(QStringLiteral("roleChip_admin"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(loaded() && names().contains(QStringLiteral("Sunil Mehta")), 15000);
        f.tearDown();

        // Students: the sort menu, then an admission with a new parent, a photo and a document.
        QVERIFY(openAs(QStringLiteral("admin@greenfield.example"), QStringLiteral("Admin@123"), true));
        QTRY_VERIFY_WITH_TIMEOUT(loaded() && !names().isEmpty(), 15000);
        QCOMPARE(names().first(), QStringLiteral("Aadhya Joshi")); // Nursery first
        f.find<QToolButton>(QStringLiteral("adminUsersSortButton"))->click();
        QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        shoot(QStringLiteral("students-sort"), menu);
        trigger(menu, "sort_name_asc");

        const QString photo = QDir(m_home.path()).filePath(QStringLiteral("tara.png"));
        // A real PNG, used both as the photo and as the document. The fill is needed because a new
        // QImage has undefined pixels.
        QImage picture(64, 64, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QVERIFY(picture.save(photo));

        f.find<QPushButton>(QStringLiteral("adminUsersAddButton"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(form(), 15000);
        shoot(QStringLiteral("form-new-parent"));
        form()->findChild<QPushButton *>(QStringLiteral("classSectionPickerField"))->click();
        QTRY_VERIFY(f.find<QWidget>(QStringLiteral("classPickerSheet")));
        shoot(QStringLiteral("picker-levels"));
        f.find<QPushButton>(QStringLiteral("classLevel_0"))->click();
        // The picker works in two steps: choosing a level brings up its sections, and choosing a
        // section closes the sheet. Each step is waited for before the next button is looked up.
        QTRY_VERIFY(f.find<QPushButton>(QStringLiteral("classSection_0")));
        shoot(QStringLiteral("picker-sections"));
        f.find<QPushButton>(QStringLiteral("classSection_0"))->click();
        QTRY_VERIFY(!f.find<QWidget>(QStringLiteral("classPickerSheet")));
        typeInto(form()->findChild<QLineEdit *>(QStringLiteral("studentNameField")), QStringLiteral("Tara Deshmukh"));
        typeInto(form()->findChild<QLineEdit *>(QStringLiteral("studentRollField")), QStringLiteral("21"));
        // The answer is queued before the click, because the click opens the dialog that takes it.
        // Without it the dialog would wait for a person.
        Dialogs::preload(Dialogs::Answer::text(QStringLiteral("2015-09-12")));
        QTest::mouseClick(form()->findChild<QLineEdit *>(QStringLiteral("studentDobField")), Qt::LeftButton);
        QTRY_COMPARE(form()->findChild<QLineEdit *>(QStringLiteral("studentDobField"))->text(), QStringLiteral("2015-09-12"));
        typeInto(form()->findChild<QLineEdit *>(QStringLiteral("customField_blood_group")), QStringLiteral("A+"));
        typeInto(form()->findChild<QLineEdit *>(QStringLiteral("studentFatherField")), QStringLiteral("Nikhil Deshmukh"));
        typeInto(form()->findChild<QLineEdit *>(QStringLiteral("studentParentPhoneField")), QStringLiteral("9011122233"));
        Dialogs::preload(Dialogs::Answer::file(photo));
        form()->findChild<QPushButton *>(QStringLiteral("studentPhotoButton"))->click();
        QTRY_VERIFY(form()->findChild<QWidget *>(QStringLiteral("studentPhotoName"))->isVisible());
        // This button asks twice, for a title and then for a file, so the two answers must be
        // queued in that order.
        Dialogs::preload(Dialogs::Answer::text(QStringLiteral("Birth certificate")));
        Dialogs::preload(Dialogs::Answer::file(photo));
        form()->findChild<QPushButton *>(QStringLiteral("studentDocumentButton"))->click();
        QTRY_VERIFY(form()->findChild<QWidget *>(QStringLiteral("studentDocumentName"))->isVisible());
        form()->findChild<QPushButton *>(QStringLiteral("studentSaveButton"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(!form(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(loaded() && names().contains(QStringLiteral("Tara Deshmukh")), 15000);

        // The existing-parent page of the form, looked at and closed.
        f.find<QPushButton>(QStringLiteral("adminUsersAddButton"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(form(), 15000);
        // The switch becomes usable some time after the form opens, and click() on a disabled
        // button does nothing, so the wait cannot be dropped.
        QTRY_VERIFY(form()->findChild<QCheckBox *>(QStringLiteral("studentExistingParentSwitch"))->isEnabled());
        form()->findChild<QCheckBox *>(QStringLiteral("studentExistingParentSwitch"))->click();
        form()->findChild<QScrollArea *>(QStringLiteral("studentFormScroll"))
            ->ensureWidgetVisible(form()->findChild<QWidget *>(QStringLiteral("studentParentField")));
        shoot(QStringLiteral("form-existing-parent"));
        form()->findChild<QToolButton *>(QStringLiteral("studentFormClose"))->click();
        QTRY_VERIFY(!form());

        // Found by search, edited, deleted.
        typeInto(f.field(QStringLiteral("adminUsersSearch")), QStringLiteral(" tara DESH"));
        // The blank and the mixed case are deliberate input: " tara DESH" has to match as "tara
        // desh" inside "tara deshmukh". The exact comparison also proves that row 0 is this
        // student, which the edit and delete below rely on.
        QTRY_COMPARE(names(), QStringList{QStringLiteral("Tara Deshmukh")});
        trigger(actionsOf(0), "userActionEdit");
        QTRY_VERIFY_WITH_TIMEOUT(form(), 15000);
        shoot(QStringLiteral("form-edit"));
        QCOMPARE(form()->findChild<QLineEdit *>(QStringLiteral("studentRollField"))->text(), QStringLiteral("21"));
        // The typed text has to replace the old number: the check after saving expects 22, not
        // 2122.
        typeInto(form()->findChild<QLineEdit *>(QStringLiteral("studentRollField")), QStringLiteral("22"));
        form()->findChild<QPushButton *>(QStringLiteral("studentSaveButton"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(!form(), 30000);
        // The order of the conditions matters: front() is reached only once exactly one row is
        // known to be shown. Until the reload brings roll number 22, the old row with 21 keeps the
        // wait going.
        QTRY_VERIFY_WITH_TIMEOUT(loaded() && names() == QStringList{QStringLiteral("Tara Deshmukh")}
                                     && json::text(screen->shownRows().front()["roll_no"]) == QLatin1String("22"),
                                 15000);
        Dialogs::preload(Dialogs::Answer::yes());
        trigger(actionsOf(0), "userActionDelete");
        // The search text is still in place, so an empty list means that no student matches it,
        // not that the school has none.
        QTRY_VERIFY_WITH_TIMEOUT(loaded() && names().isEmpty(), 15000);
        QVERIFY(f.find<QWidget>(QStringLiteral("adminEmptyState"))->isVisible());
    }
};

// Builds a full QApplication, which the widgets and popups need.
QTEST_MAIN(AdminUsersDemoTest)
#include "test_admin_users_demo.moc"
