// The teacher's students tried as a new user would, against the sample backend: the demo teacher
// adds a student with a parent account, edits the new student's roll number and opens the
// profile; a parent who reaches the route is refused by the backend as well. With
// QB_SCREENSHOTS set the pages are written there (in dark with QB_SCREENSHOTS_DARK).
#include "context/theme_provider.h"
#include "core/dialogs.h"
#include "screens/sample_session.h"
#include "screens/screen_fixture.h"
#include "student_profile/student_profile_sheet.h"
#include "screens/students/teacher_student_sheets.h"
#include "screens/students/teacher_students_screen.h"
#include "services/api_config.h"
#include "support/pictures.h"
#include "support/sample_backend_client.h"
#include "widgets/action_card_view.h"
#include "widgets/loading_page.h"
#include "widgets/record_list_model.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using qb::Json;


namespace {

// The state of the form's class list.
TeacherClassField::Classes classesState(StudentForm *form)
{
    // The cast is used unchecked, so the form's classField() has to be a TeacherClassField.
    // Callers test the form for null first, as in sheet() && classesState(sheet()).
    return qobject_cast<TeacherClassField *>(form->classField())->classesState();
}

} // namespace

// Drives the real screen against one sample backend that initTestCase() starts and both tests
// share. openAs() builds theme, session and screen for a test, and cleanup() takes them down
// again. The first test follows one student it creates, finding the row by name after each reload.
// The second opens no screen and sends its requests through m_sample directly.
class TeacherStudentsDemoTest : public QObject
{
    Q_OBJECT

    SampleBackendClient m_sample;
    // Stands in for HOME while the tests run and also holds the photo that the first test uploads.
    QTemporaryDir m_home;
    QByteArray m_oldHome;
    ScreenFixture f;
    // A QPointer turns null when the screen is destroyed, so loaded() can still be asked
    // afterwards.
    QPointer<TeacherStudentsScreen> screen;
    std::unique_ptr<ThemeProvider> theme;

    // Returns null at the first step that fails, so one QVERIFY on the result covers both the
    // sign-in and the navigation. The theme is set first because the screen is built under it.
    TeacherStudentsScreen *openAs(const QString &email, const QString &password)
    {
        // The palette and style sheet as the program sets them.
        theme = applyTestTheme(qEnvironmentVariableIsSet("QB_SCREENSHOTS_DARK"));
        if (!signInToSample(f, m_sample, email, password, SampleClock::fixed))
            return nullptr;
        // The page factory captures the bare pointer, while the fixture keeps ownership. The
        // provider therefore has to outlive the screen.
        AuthProvider *auth = f.auth.get();
        if (!f.open(QStringLiteral("/teacher-students"), [auth] { return new TeacherStudentsScreen(*auth); }))
            return nullptr;
        screen = qobject_cast<TeacherStudentsScreen *>(f.navigator->currentPage());
        return screen;
    }

    // A missing screen counts as not loaded, and so does a page still fetching, which makes this
    // fit for polling after a save.
    bool loaded() const { return screen && screen->page()->state() == LoadingPage::State::content; }

    void shoot(const QString &name)
    {
        const QString dir = qEnvironmentVariable("QB_SCREENSHOTS");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        // Pending layout and paint events run before the grab, otherwise the picture could show
        // the window half updated.
        QCoreApplication::processEvents();
        const QString suffix = ThemeProvider::isDark() ? QStringLiteral("-dark") : QStringLiteral("-light");
        // For name "add" in the dark theme the file becomes students-add-dark.png.
        f.navigator->window()->grab().toImage().save(QDir(dir).filePath(QStringLiteral("students-") + name + suffix + QStringLiteral(".png")));
    }

    // Gives -1 when no row has the name. Row numbers are looked up afresh after a reload, since
    // the list may have been reordered.
    int rowOf(const QString &name) const
    {
        const auto &rows = screen->model()->records();
        for (int i = 0; i < int(rows.size()); ++i) {
            if (json::textOf(rows[i], {"name"}) == name)
                return i;
        }
        return -1;
    }

    StudentForm *sheet() const { return f.find<StudentForm>(QStringLiteral("studentFormSheet")); }
    QLineEdit *field(const char *name) const { return sheet()->findChild<QLineEdit *>(QString::fromLatin1(name)); }

    // The button is given as a pointer to the view's rectangle method. A null pointer means the
    // card's body, which is hit 120 pixels from its left edge at mid-height.
    void clickRow(int row, QRect (ActionCardView::*button)(int) const)
    {
        ActionCardView *list = screen->list();
        // The rectangles are in viewport coordinates, so a row outside the visible part has to be
        // scrolled in before its position can be clicked.
        list->scrollTo(screen->model()->index(row, 0));
        const QPoint at = button ? (list->*button)(row).center()
                                 : QPoint(list->visualRect(screen->model()->index(row, 0)).left() + 120,
                                          list->visualRect(screen->model()->index(row, 0)).center().y());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        m_oldHome = qgetenv("HOME");
        // HOME is redirected before the backend starts and before a screen opens, so whatever
        // reads it afterwards sees the temporary directory.
        qputenv("HOME", QFile::encodeName(m_home.path()));
        QString error;
        QVERIFY2(m_sample.start({}, &error), qPrintable(error));
    }
    void cleanupTestCase()
    {
        qputenv("HOME", m_oldHome);
        ApiConfig::setOverride({}, {});
    }
    void cleanup()
    {
        // Runs after a failed test too. Answers left in the queue would otherwise reach the next
        // test's dialogs, and the fixture goes before the theme its widgets were built under.
        Dialogs::reset();
        f.tearDown();
        resetTestTheme();
        theme.reset();
    }

    // The steps build on each other: the edit needs the row that the add created, and the profile
    // is opened from that same row.
    void teacherAddsEditsAndOpensAStudent()
    {
        QVERIFY(openAs(QStringLiteral("priya.verma@greenfield.example"), QStringLiteral("Teacher@123")));
        QTRY_VERIFY_WITH_TIMEOUT(loaded() && screen->model()->rowCount() > 0, 15000);
        shoot(QStringLiteral("list"));

        // Add, with a parent account.
        const QString photo = QDir(m_home.path()).filePath(QStringLiteral("kavya.png"));
        QImage picture(64, 64, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QVERIFY(picture.save(photo));
        f.find<QPushButton>(QStringLiteral("teacherStudentsAddButton"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(sheet() && classesState(sheet()) == TeacherClassField::Classes::loaded, 15000);
        auto *box = sheet()->findChild<QComboBox *>(QStringLiteral("classField"));
        QVERIFY(box->count() > 0);
        box->setCurrentIndex(0);
        typeInto(field("studentNameField"), QStringLiteral("Kavya Iyer"));
        typeInto(field("studentRollField"), QStringLiteral("31"));
        // The answer is queued before the click because the click is what opens the date dialog.
        // The photo further down works the same way.
        Dialogs::preload(Dialogs::Answer::text(QStringLiteral("2014-08-19")));
        QTest::mouseClick(field("studentDobField"), Qt::LeftButton);
        QTRY_COMPARE(field("studentDobField")->text(), QStringLiteral("2014-08-19"));
        typeInto(field("studentFatherField"), QStringLiteral("Suresh Iyer"));
        typeInto(field("studentParentEmailField"), QStringLiteral("suresh.iyer@example.com"));
        typeInto(field("studentParentPhoneField"), QStringLiteral("9012345678"));
        typeInto(field("studentPasswordField"), QStringLiteral("Parent@123"));
        Dialogs::preload(Dialogs::Answer::file(photo));
        sheet()->findChild<QPushButton *>(QStringLiteral("studentPhotoButton"))->click();
        QTRY_COMPARE(sheet()->findChild<QPushButton *>(QStringLiteral("studentPhotoButton"))->text(), QStringLiteral("kavya.png"));
        shoot(QStringLiteral("add"));
        if (auto *scroll = sheet()->findChild<QScrollArea *>(QStringLiteral("studentFormScroll"))) {
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            shoot(QStringLiteral("add-end"));
        }
        sheet()->findChild<QPushButton *>(QStringLiteral("studentSaveButton"))->click();
        // The sheet closing is the sign that the save went through. The longer limit leaves time
        // for the photo to be sent.
        QTRY_VERIFY_WITH_TIMEOUT(!sheet(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(loaded() && rowOf(QStringLiteral("Kavya Iyer")) >= 0, 15000);

        // Edit the roll number: the sheet starts from the row, parent contact included.
        clickRow(rowOf(QStringLiteral("Kavya Iyer")), &ActionCardView::editButtonRect);
        QTRY_VERIFY_WITH_TIMEOUT(sheet() && classesState(sheet()) == TeacherClassField::Classes::loaded, 15000);
        // These values were typed into the add sheet, so finding them here shows that they came
        // back from the backend with the reloaded row.
        QCOMPARE(field("studentParentPhoneField")->text(), QStringLiteral("9012345678"));
        QCOMPARE(field("studentParentEmailField")->text(), QStringLiteral("suresh.iyer@example.com"));
        QCOMPARE(field("studentDobField")->text(), QStringLiteral("2014-08-19"));
        // typeInto replaces the old text, so 31 becomes 32 and not 3132, as the wait below
        // confirms.
        typeInto(field("studentRollField"), QStringLiteral("32"));
        shoot(QStringLiteral("edit"));
        sheet()->findChild<QPushButton *>(QStringLiteral("studentSaveButton"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet(), 30000);
        // The rowOf() test comes before record() so that -1 is not passed on as a row while the
        // list is still without the student.
        QTRY_VERIFY_WITH_TIMEOUT(loaded() && rowOf(QStringLiteral("Kavya Iyer")) >= 0
                                     && json::textOf(screen->model()->record(rowOf(QStringLiteral("Kavya Iyer"))), {"roll_no"}) == QLatin1String("32"),
                                 15000);

        // The profile.
        clickRow(rowOf(QStringLiteral("Kavya Iyer")), nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(modalNamed(f.navigator, QStringLiteral("studentProfileSheet")).isValid(), 15000);
        auto *profile = qobject_cast<StudentProfileSheet *>(modalNamed(f.navigator, QStringLiteral("studentProfileSheet")).content());
        // The wait ends on any state but loading. The name comparison that follows tells whether
        // the student was really shown.
        QTRY_VERIFY_WITH_TIMEOUT(profile->state() != StudentProfileSheet::State::loading, 15000);
        QCOMPARE(json::textOf(profile->shownStudent(), {"name"}), QStringLiteral("Kavya Iyer"));
        shoot(QStringLiteral("profile"));
        modalNamed(f.navigator, QStringLiteral("studentProfileSheet")).close();
    }

    void backendRefusesOtherRoles()
    {
        // The screen shows a parent nothing to act on; the backend refuses such a parent too.
        const BackendReply login = m_sample.call("POST", QStringLiteral("/auth/login"),
                                                 Json{{"email", "rajesh.sharma@greenfield.example"}, {"password", "Parent@123"}});
        QVERIFY(login.succeeded());
        const QString token = json::text(json::find(login.data(), "access_token"));
        // The token comes from a successful login, so 403 is about the parent's role and not about
        // a missing sign-in.
        const BackendReply removed = m_sample.call("DELETE", QStringLiteral("/admin/students/1"), Json(), token);
        QCOMPARE(removed.status, 403);
        // The body holds a single field, yet the answer is 403 and not a validation error: the
        // role is judged before the fields.
        const BackendReply added = m_sample.call("POST", QStringLiteral("/admin/parents"), Json{{"student_name", "X"}}, token);
        QCOMPARE(added.status, 403);
    }
};

QTEST_MAIN(TeacherStudentsDemoTest)
#include "test_teacher_students_demo.moc"
