// Staff accounts and subjects tried as a new user would, against the sample backend: the demo
// administrator creates a teacher with subjects picked in the dialog and a class, changes a
// driver's vehicle number, and adds a subject for two sections that the subject dialog then
// offers.
#include "context/theme_provider.h"
#include "core/dialogs.h"
#include "screens/administration/admin_users_screen.h"
#include "screens/administration/staff_form_sheet.h"
#include "screens/administration/subject_multi_select.h"
#include "screens/administration/subjects_screen.h"
#include "screens/sample_session.h"
#include "screens/screen_fixture.h"
#include "services/api_config.h"
#include "support/card_clicks.h"
#include "support/sample_backend_client.h"
#include "widgets/action_card_view.h"
#include "widgets/loading_page.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using qb::Json;

// Plays whole user journeys through the real screens, finding widgets by object name, while their
// requests are answered by a sample backend. The backend is started once and shared by the tests,
// so whatever one test saves is still there for the next, whereas the screens and the session in
// the fixture are torn down after each test. A test signs in first, because opening a page uses
// the fixture's auth provider. Results are read from the screen and, for staff, also straight from
// the backend with a separate administrator token.
class StaffSubjectsDemoTest : public QObject
{
    Q_OBJECT

    SampleBackendClient m_sample;
    // Stands in for HOME during the run. As a member it outlives cleanupTestCase(), so the
    // directory still exists when the old value is put back.
    QTemporaryDir m_home;
    QByteArray m_oldHome;
    ScreenFixture f;
    QString m_admin; // the sample backend's token of the demo administrator, for checks

    bool signInAs(const QString &email, const QString &password) { return signInToSample(f, m_sample, email, password, SampleClock::fixed); }

    // Opens the users page on the teacher role and returns only when its content is showing. Null
    // means the page did not open or did not load within 15 seconds, so callers check the result
    // before using it. Needs a sign-in first, since the raw pointer comes from f.auth.
    AdminUsersScreen *openUsers()
    {
        AuthProvider *auth = f.auth.get();
        if (!f.open(QStringLiteral("/admin-users"), [auth] { return new AdminUsersScreen(*auth, QStringLiteral("teacher"), false); }))
            return nullptr;
        auto *screen = qobject_cast<AdminUsersScreen *>(f.navigator->currentPage());
        if (!QTest::qWaitFor([screen] { return screen->page()->state() == LoadingPage::State::content; }, 15000))
            return nullptr;
        return screen;
    }

    // Looks the sheet up afresh on each call, which lets the tests wait for it both to appear and
    // to go. After a save it turns null, so anything needed from the form must be read before
    // that.
    StaffFormSheet *form() const { return f.find<StaffFormSheet>(QStringLiteral("staffFormSheet")); }

    // Gives the position in the rows now shown, which the driver test also passes on as the card
    // index. A missing name gives -1, so waiting for ">= 0" is waiting for the row to arrive; with
    // duplicate names the first one wins.
    int rowOf(AdminUsersScreen *screen, const QString &name) const
    {
        const std::vector<Json> &rows = screen->shownRows();
        for (int i = 0; i < int(rows.size()); ++i)
            if (json::textOf(rows[i], {"name"}) == name)
                return i;
        return -1;
    }

    // Asks the backend directly with m_admin instead of reading the screen, so a comparison shows
    // what was really stored. Without a match the result is a null Json.
    Json staffNamed(const QString &role, const QString &name)
    {
        for (const Json &row : m_sample.call("GET", QStringLiteral("/admin/users?role=") + role, nullptr, m_admin).data())
            if (json::textOf(row, {"name"}) == name)
                return row;
        return nullptr;
    }

    // Opens "Select Subjects" from the open form and waits for its list.
    SubjectMultiSelectContent *openSubjectDialog()
    {
        // The form must already be open, as form() is used here without a check.
        form()->findChild<QPushButton *>(QStringLiteral("staffSelectSubjectsButton"))->click();
        if (!QTest::qWaitFor([this] { return f.find<SubjectMultiSelectContent>(QStringLiteral("subjectMultiSelect")) != nullptr; }, 15000))
            return nullptr;
        return f.find<SubjectMultiSelectContent>(QStringLiteral("subjectMultiSelect"));
    }

    // Compares the whole label, case included, and gives null when no box carries it.
    static QCheckBox *rowNamed(SubjectMultiSelectContent *content, const QString &name)
    {
        for (QCheckBox *box : content->findChildren<QCheckBox *>())
            if (box->text() == name)
                return box;
        return nullptr;
    }

private slots:
    // HOME is switched before the backend starts and before any sign-in, so code that looks it up
    // from then on gets the temporary directory. If a check here fails, Qt Test runs none of the
    // test functions, so they can count on m_admin being filled.
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        m_oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(m_home.path()));
        QString error;
        QVERIFY2(m_sample.start({}, &error), qPrintable(error));
        m_admin = m_sample.signIn(QStringLiteral("admin@greenfield.example"), QStringLiteral("Admin@123"));
        QVERIFY(!m_admin.isEmpty());
    }
    void cleanupTestCase()
    {
        qputenv("HOME", m_oldHome);
        ApiConfig::setOverride({}, {});
    }
    // Qt Test calls this after each test function, even one that a failed check left early, so the
    // teardown does not depend on a test reaching its end.
    void cleanup()
    {
        Dialogs::reset();
        f.tearDown();
    }

    void createATeacherWithSubjectsAndAClass()
    {
        QVERIFY(signInAs(QStringLiteral("admin@greenfield.example"), QStringLiteral("Admin@123")));
        AdminUsersScreen *screen = openUsers();
        QVERIFY(screen);
        f.find<QPushButton>(QStringLiteral("adminUsersAddButton"))->click();
        // form() comes first in the condition because it is null until the sheet opens. The wait
        // for the classes matters further down, where the class picker is used without another
        // wait for loading.
        QTRY_VERIFY_WITH_TIMEOUT(form() && form()->classesLoaded(), 15000);
        // Only name, phone and password are typed; the save below is expected to succeed with no
        // e-mail entered.
        typeInto(form()->findChild<QLineEdit *>(QStringLiteral("staffNameField")), QStringLiteral("Kavya Iyer"));
        typeInto(form()->findChild<QLineEdit *>(QStringLiteral("staffPhoneField")), QStringLiteral("9811122233"));
        typeInto(form()->findChild<QLineEdit *>(QStringLiteral("staffPasswordField")), QStringLiteral("Teach@123"));
        // The answer has to be in place before the click that asks for the date.
        Dialogs::preload(Dialogs::Answer::text(QStringLiteral("1991-02-03")));
        form()->findChild<QToolButton *>(QStringLiteral("staffDobButton"))->click();
        QTRY_COMPARE(form()->findChild<QLineEdit *>(QStringLiteral("staffDobField"))->text(), QStringLiteral("1991-02-03"));
        SubjectMultiSelectContent *subjects = openSubjectDialog();
        QVERIFY(subjects);
        // Science is clicked before Mathematics, and the field must then read "Science,
        // Mathematics": the order of picking is kept, not the alphabetical one.
        rowNamed(subjects, QStringLiteral("Science"))->click();
        rowNamed(subjects, QStringLiteral("Mathematics"))->click();
        subjects->findChild<QPushButton *>(QStringLiteral("subjectMultiSelectApply"))->click();
        QTRY_COMPARE(form()->findChild<QLineEdit *>(QStringLiteral("staffSubjectField"))->text(), QStringLiteral("Science, Mathematics"));
        form()->findChild<QPushButton *>(QStringLiteral("classSectionPickerField"))->click();
        QTRY_VERIFY(f.find<QWidget>(QStringLiteral("classPickerSheet")));
        // The picker works in two steps, the level and then its section. Both are taken by
        // position, so the test does not know which class it chose and reads the id back from the
        // form.
        f.find<QPushButton>(QStringLiteral("classLevel_0"))->click();
        QTRY_VERIFY(f.find<QPushButton>(QStringLiteral("classSection_0")));
        f.find<QPushButton>(QStringLiteral("classSection_0"))->click();
        QTRY_VERIFY(!f.find<QWidget>(QStringLiteral("classPickerSheet")));
        // Copied before saving, because the form is gone afterwards. The check that it holds a
        // value also keeps the later comparison from passing with two empty optionals.
        const std::optional<qint64> classId = form()->classId();
        QVERIFY(classId);
        form()->findChild<QPushButton *>(QStringLiteral("staffSaveButton"))->click();
        // The sheet closing marks the end of the save; the row in the list is awaited separately
        // because the list may refresh later.
        QTRY_VERIFY_WITH_TIMEOUT(!form(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(screen, QStringLiteral("Kavya Iyer")) >= 0, 15000);
        const Json saved = staffNamed(QStringLiteral("teacher"), QStringLiteral("Kavya Iyer"));
        QCOMPARE(json::textOf(saved, {"subject"}), QStringLiteral("Science, Mathematics"));
        QCOMPARE(json::wholeNumber(json::find(saved, "class_id")), classId);
        QCOMPARE(json::textOf(saved, {"date_of_birth"}), QStringLiteral("1991-02-03"));
    }

    void changeADriversVehicle()
    {
        QVERIFY(signInAs(QStringLiteral("admin@greenfield.example"), QStringLiteral("Admin@123")));
        AdminUsersScreen *screen = openUsers();
        QVERIFY(screen);
        // The page opens on teachers, so the driver's row can only be looked for after the role is
        // changed and the new list has arrived.
        f.find<QPushButton>(QStringLiteral("roleChip_driver"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(screen, QStringLiteral("Ramesh Yadav")) >= 0, 15000);
        ActionCardView *list = screen->list();
        QVERIFY(clickOnCard(list, rowOf(screen, QStringLiteral("Ramesh Yadav"))));
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        // The action is fetched from the menu first, then the menu is closed and the action
        // triggered directly, so no popup is left open over the form.
        QAction *edit = menu->findChild<QAction *>(QStringLiteral("userActionEdit"));
        menu->close();
        edit->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(form() && form()->classesLoaded(), 15000);
        typeInto(form()->findChild<QLineEdit *>(QStringLiteral("staffVehicleField")), QStringLiteral("MH14 ZX 4321"));
        form()->findChild<QPushButton *>(QStringLiteral("staffSaveButton"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(!form(), 15000);
        // Saving must leave the list on drivers and not fall back to the teacher role the page was
        // opened with.
        QCOMPARE(screen->selectedRole(), QStringLiteral("driver"));
        QCOMPARE(json::textOf(staffNamed(QStringLiteral("driver"), QStringLiteral("Ramesh Yadav")), {"vehicle_number"}),
                 QStringLiteral("MH14 ZX 4321"));
    }

    void addASubjectForTwoSectionsAndPickIt()
    {
        QVERIFY(signInAs(QStringLiteral("admin@greenfield.example"), QStringLiteral("Admin@123")));
        AuthProvider *auth = f.auth.get();
        QVERIFY(f.open(QStringLiteral("/subjects"), [auth] { return new SubjectsScreen(*auth); }));
        auto *subjects = qobject_cast<SubjectsScreen *>(f.navigator->currentPage());
        // Both loads are awaited: the subjects for the page, and the classes because their check
        // boxes are ticked in the editor.
        QTRY_VERIFY_WITH_TIMEOUT(subjects->classesLoaded() && subjects->page()->state() == LoadingPage::State::content, 15000);
        f.find<QAction>(QStringLiteral("subjectsAdd"))->trigger();
        QTRY_VERIFY(f.find<QWidget>(QStringLiteral("subjectEditorSheet")));
        auto *editor = f.find<QWidget>(QStringLiteral("subjectEditorSheet"));
        typeInto(editor->findChild<QLineEdit *>(QStringLiteral("subjectNameField")), QStringLiteral("Robotics"));
        typeInto(editor->findChild<QLineEdit *>(QStringLiteral("subjectCodeField")), QStringLiteral("ROB"));
        editor->findChild<QCheckBox *>(QStringLiteral("subjectClassCheck_5"))->click();
        editor->findChild<QCheckBox *>(QStringLiteral("subjectClassCheck_6"))->click();
        editor->findChild<QPushButton *>(QStringLiteral("subjectSaveButton"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(!f.find<QWidget>(QStringLiteral("subjectEditorSheet")), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(subjects->subjects().begin(), subjects->subjects().end(),
                                             [](const Json &s) { return json::textOf(s, {"name"}) == QLatin1String("Robotics"); }),
                                 15000);
        // Ends the first session on purpose. The subject must now come back from the backend
        // through a new sign-in and a new page, not from what the old screen held. The pointers
        // taken above must not be used past this point.
        f.tearDown();

        QVERIFY(signInAs(QStringLiteral("admin@greenfield.example"), QStringLiteral("Admin@123")));
        QVERIFY(openUsers());
        f.find<QPushButton>(QStringLiteral("adminUsersAddButton"))->click();
        // The class list is not awaited here, since this part never opens the class picker.
        QTRY_VERIFY_WITH_TIMEOUT(form(), 15000);
        SubjectMultiSelectContent *content = openSubjectDialog();
        QVERIFY(content);
        // Lower-case "robo" has to find "Robotics", so the search ignores case. The names are
        // compared at once, with no wait, and exactly one may remain.
        typeInto(content->findChild<QLineEdit *>(QStringLiteral("subjectMultiSelectSearch")), QStringLiteral("robo"));
        QCOMPARE(content->shownNames(), QStringList{"Robotics"});
    }
};

QTEST_MAIN(StaffSubjectsDemoTest)
#include "test_staff_subjects_demo.moc"
