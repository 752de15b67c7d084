// Hostel attendance tried as a new user would, against the sample backend: the demo warden opens
// "Daily Attendance" from the workspace, marks the seeded Boys Hostel room's unmarked student
// absent and saves, changes a mark still open for a change, then reads yesterday's sheet; the
// demo teacher's save is refused with the backend's text. With QB_SCREENSHOT_DIR set, today's
// sheet, a row being edited and yesterday are written there, light and dark, 1280 and 800 wide.
#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/dialogs.h"
#include "screens/hostel/hostel_attendance_screen.h"
#include "screens/hostel/hostel_workspace_screen.h"
#include "screens/hostel/hostel_registers.h"
#include "screens/sample_program.h"
#include "screens/sample_session.h"
#include "support/workspace_fixture.h"
#include "services/api_config.h"
#include "support/app_theme_switch.h"
#include "support/environment.h"
#include "support/sample_backend_client.h"
#include "widgets/elided_label.h"
#include "widgets/loading_page.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace qb;
using namespace qb::hostel;
using namespace qb::test;

// Works the real widgets through a signed-in fixture and checks what they show. The sample program
// stays up for the whole class while the fixture is torn down after each test, so a mark saved by
// one test is still there for the next. The slots run in the order they are declared. Widgets are
// looked up again by object name at each step, never kept across a save or a reload.
class HostelAttendanceDemoTest : public QObject
{
    Q_OBJECT

    SampleProgram m_program;
    WorkspaceFixture f;
    std::unique_ptr<ThemeProvider> m_theme;

    bool signIn(const char *email, const char *password) { return signInToSample(f, m_program.backend, email, password); }

    // The assignment builds the new provider before it destroys the old one, so both exist for a
    // moment.
    void applyTheme(bool dark)
    {
        m_theme = std::make_unique<ThemeProvider>(dark ? ThemeMode::dark : ThemeMode::light);
        applyAppTheme(dark);
    }

    // Gives null while another page is current or the sheet is still loading. That makes it the
    // condition the QTRY waits poll, as well as the way to reach the widgets.
    HostelAttendanceScreen *sheet() const
    {
        auto *s = f.navigator ? qobject_cast<HostelAttendanceScreen *>(f.navigator->currentPage()) : nullptr;
        return s && s->page()->state() == LoadingPage::State::content && !s->page()->isLoading() ? s : nullptr;
    }

    // The id of the row showing name ("" when none).
    QString idOf(const QString &name) const
    {
        // Needs a loaded sheet. The id is what follows the prefix in the object name, so a label
        // called studentName_s7 that shows the wanted name gives "s7"; the first match wins.
        for (ElidedLabel *label : sheet()->findChildren<ElidedLabel *>())
            if (label->objectName().startsWith(QLatin1String("studentName_")) && label->text() == name)
                return label->objectName().mid(int(qstrlen("studentName_")));
        return {};
    }
    // Null means either that the sheet is not ready or that it has no such button, so a check for
    // absence only tells something once the sheet is known to be loaded.
    QPushButton *button(const QString &name) const { return sheet() ? sheet()->findChild<QPushButton *>(name) : nullptr; }
    QPushButton *status(const QString &student, const char *letter) const
    {
        return button(QStringLiteral("status_%1_%2").arg(idOf(student), QLatin1String(letter)));
    }
    QString shown(const QString &student) const
    {
        // The first checked letter in the order P, A, L is returned; "-" stands for a row with
        // none checked, or for a student who is not listed.
        for (const char *letter : {"P", "A", "L"})
            if (QPushButton *b = status(student, letter); b && b->isChecked())
                return QString::fromLatin1(letter);
        return QStringLiteral("-");
    }
    QString note(const QString &student) const
    {
        // A missing label and an empty one compare equal to QString(), so callers cannot tell them
        // apart.
        auto *label = sheet()->findChild<QLabel *>(QStringLiteral("markedNote_") + idOf(student));
        return label ? label->text() : QString();
    }

    // One call writes four files, for example hostel-attendance-today-dark-800.png, and does
    // nothing when the variable is unset.
    void pictures(const QString &name)
    {
        const QByteArray dir = qgetenv("QB_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        for (bool dark : {false, true}) {
            applyTheme(dark);
            for (int width : {1280, 800}) {
                f.navigator->window()->resize(width, 720);
                QTRY_COMPARE(f.navigator->window()->width(), width);
                QTRY_VERIFY(sheet());
                // Lets pending layout and paint events run, so the grab does not catch a
                // half-updated page.
                QCoreApplication::processEvents();
                QDir().mkpath(QString::fromLocal8Bit(dir));
                f.navigator->grab().toImage().save(QDir(QString::fromLocal8Bit(dir)).filePath(
                    QStringLiteral("%1-%2-%3.png").arg(name, dark ? QStringLiteral("dark") : QStringLiteral("light")).arg(width)));
            }
        }
        // Back to light and 1280 wide, so the steps after the pictures run the same whether or not
        // any were taken.
        applyTheme(false);
        f.navigator->window()->resize(1280, 720);
        QTRY_VERIFY(sheet());
    }

    // Clicks a button of the sheet once the rebuilt sheet shows it.
    template <typename Get>
    void press(Get get)
    {
        // Takes a lookup function rather than a pointer because the button may be replaced while
        // waiting; each poll, and the click itself, finds it afresh.
        QTRY_VERIFY(get() && get()->isVisible());
        click(get());
    }

    void saveAndWait(const QString &toast)
    {
        press([this] { return button(QStringLiteral("saveAttendanceButton")); });
        QTRY_COMPARE_WITH_TIMEOUT(f.toastText(), toast, 15000);
        // The toast alone does not end the wait: the sheet must also be loaded and done saving
        // before the caller reads marks from it.
        QTRY_VERIFY_WITH_TIMEOUT(sheet() && !sheet()->isSaving(), 15000);
    }

private slots:
    void initTestCase()
    {
        QString error;
        // A failure here makes QtTest skip the test slots.
        QVERIFY2(m_program.start(&error), qPrintable(error));
        // Kept long so the toast is still up when saveAndWait polls for its text.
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
        // The theme provider is released last, so it still exists while the fixture is torn down.
        f.tearDown();
        m_theme.reset();
    }

    // First: the warden's save below marks the student the teacher tries.
    void teacherIsRefused()
    {
        QVERIFY(signIn("priya.verma@greenfield.example", "Teacher@123"));
        applyTheme(false);
        AuthProvider *auth = f.auth.get();
        QVERIFY(f.openPage(QStringLiteral("/hostel-attendance"), [auth] { return new HostelAttendanceScreen(*auth); }));
        QTRY_VERIFY_WITH_TIMEOUT(sheet() && !idOf(QStringLiteral("Kabir Singh")).isEmpty(), 15000);
        // The mark can be changed on screen; the refusal comes only with the save.
        press([&] { return status(QStringLiteral("Kabir Singh"), "L"); });
        QTRY_COMPARE(shown(QStringLiteral("Kabir Singh")), QStringLiteral("L"));
        saveAndWait(QStringLiteral("Only the hostel managers can take hostel attendance."));
        // A refused save keeps the unsaved mark and leaves the button enabled.
        QCOMPARE(shown(QStringLiteral("Kabir Singh")), QStringLiteral("L"));
        QVERIFY(button(QStringLiteral("saveAttendanceButton"))->isEnabled());
    }

    void wardenTakesAttendance()
    {
        QVERIFY(signIn("warden@greenfield.example", "Warden@123"));
        applyTheme(false);
        AuthProvider *auth = f.auth.get();
        QVERIFY(f.openPage(QStringLiteral("/hostel"), [auth] { return new HostelWorkspaceScreen(*auth, &hostelRegisters::toolPage); }));
        // The null test comes first because the card may not exist yet in the early polls.
        QTRY_VERIFY_WITH_TIMEOUT(f.navigator->findChild<QWidget *>(QStringLiteral("toolCard_attendance"))
                                     && f.navigator->findChild<QWidget *>(QStringLiteral("toolCard_attendance"))->isVisible(), 15000);
        click(f.navigator->findChild<QWidget *>(QStringLiteral("toolCard_attendance")));
        QTRY_VERIFY_WITH_TIMEOUT(sheet(), 15000);
        auto *rooms = sheet()->findChild<QComboBox *>(QStringLiteral("roomChooser"));
        QVERIFY(rooms);
        QCOMPARE(rooms->currentText(), QStringLiteral("Boys Hostel - Ground - 101"));
        emit rooms->activated(rooms->currentIndex()); // the room shown: nothing reloads
        // Checked at once, without a QTRY wait, because a reload would make sheet() null here.
        QVERIFY(sheet());

        QCOMPARE(shown(QStringLiteral("Aarav Sharma")), QStringLiteral("P"));
        QCOMPARE(note(QStringLiteral("Aarav Sharma")), QStringLiteral("Marked."));
        QCOMPARE(note(QStringLiteral("Ishaan Gupta")), QStringLiteral("Marked. Edit time is over."));
        QVERIFY(!button(QStringLiteral("editButton_") + idOf(QStringLiteral("Ishaan Gupta"))));
        const QString kabir = QStringLiteral("Kabir Singh");
        // An unmarked student already shows P, so the letter alone does not prove a saved mark;
        // the empty note does.
        QCOMPARE(shown(kabir), QStringLiteral("P"));
        QCOMPARE(note(kabir), QString());
        pictures(QStringLiteral("hostel-attendance-today"));

        press([&] { return status(kabir, "A"); });
        QTRY_COMPARE(shown(kabir), QStringLiteral("A"));
        saveAndWait(QStringLiteral("Attendance saved successfully"));
        QTRY_COMPARE(note(kabir), QStringLiteral("Marked."));
        QCOMPARE(shown(kabir), QStringLiteral("A"));

        const QString aarav = QStringLiteral("Aarav Sharma");
        press([&] { return button(QStringLiteral("editButton_") + idOf(aarav)); });
        // A marked row takes a new letter only after Edit is pressed, so wait for its buttons to
        // become enabled.
        QTRY_VERIFY(status(aarav, "L") && status(aarav, "L")->isEnabled());
        press([&] { return status(aarav, "L"); });
        QTRY_COMPARE(shown(aarav), QStringLiteral("L"));
        pictures(QStringLiteral("hostel-attendance-editing"));
        saveAndWait(QStringLiteral("Attendance saved successfully"));
        // The text is compared, not just the button's presence, to see that the row has left
        // editing.
        QTRY_COMPARE(button(QStringLiteral("editButton_") + idOf(aarav))->text(), QStringLiteral("Edit"));
        QCOMPARE(shown(aarav), QStringLiteral("L"));

        // Yesterday is counted from the fixture's fake clock, not from the system date.
        sheet()->selectDay(f.fake.clock->current.date().addDays(-1));
        // Waiting for the past-day notice keeps the next checks from reading today's sheet.
        QTRY_VERIFY_WITH_TIMEOUT(sheet() && sheet()->findChild<QLabel *>(QStringLiteral("pastNotice")), 15000);
        // Today now has L for Aarav and A for Kabir, so P and L here can only be yesterday's own
        // marks.
        QCOMPARE((QStringList{shown(aarav), shown(QStringLiteral("Ishaan Gupta")), shown(kabir)}), (QStringList{"P", "P", "L"}));
        QVERIFY(!button(QStringLiteral("saveAttendanceButton"))->isEnabled());
        pictures(QStringLiteral("hostel-attendance-yesterday"));
    }
};

QB_TEST_MAIN(HostelAttendanceDemoTest)
#include "test_hostel_attendance_demo.moc"
