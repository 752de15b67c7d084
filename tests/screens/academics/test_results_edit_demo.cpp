// Correcting and deleting results tried as a new user would, against the sample backend: the
// demo teacher opens Aarav Sharma's results, corrects the title and the file of the olympiad
// result and deletes the unit test posted the same day. With QB_SCREENSHOTS set to a folder,
// a result card with its menu open and the correction sheet are written there (in dark with
// QB_SCREENSHOTS_DARK set).
#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/dialogs.h"
#include "screens/academics/results_marks_entry.h"
#include "screens/academics/results_screen.h"
#include "screens/academics/results_tiles.h"
#include "screens/academics/results_test_views.h"
#include "screens/sample_session.h"
#include "screens/screen_fixture.h"
#include "services/api_config.h"
#include "support/sample_backend_client.h"
#include "widgets/app_feedback.h"
#include "widgets/elided_label.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using qb::Json;

// The edit test works through the screen as the teacher and then asks the backend directly,
// through stored(), whether the change was kept. The screenshot run uses the same opening steps
// but only saves pictures, and skips itself when no folder is given. Both share the backend
// started in initTestCase; dialogs and the fixture are reset after each test. Waits poll for
// cards, sheets and toasts because requests finish later.
class ResultsEditDemoTest : public QObject
{
    Q_OBJECT

    SampleBackendClient m_sample;
    QTemporaryDir m_dir;
    ScreenFixture f;

    ResultsScreen *openAsTeacher(QSize size = QSize(1280, 720))
    {
        if (!signInToSample(f, m_sample, "priya.verma@greenfield.example", "Teacher@123", SampleClock::fixed))
            return nullptr;
        AuthProvider *auth = f.auth.get();
        if (!f.open(QStringLiteral("/results"), [auth] { return new ResultsScreen(*auth, ResultsScreenMode::exam); }, size))
            return nullptr;
        return qobject_cast<ResultsScreen *>(f.navigator->currentPage());
    }

    ResultsView results{f};

    // The exam result of that id as the backend now keeps it; null when it is gone.
    Json stored(qint64 id)
    {
        // Signs in separately from the screen, so the answer comes from the backend and not from
        // anything the page holds.
        const QString token = m_sample.signIn(QStringLiteral("priya.verma@greenfield.example"), QStringLiteral("Teacher@123"));
        for (const Json &row : m_sample.call("GET", QStringLiteral("/exam-results/teacher"), nullptr, token).data())
            if (json::wholeNumber(json::find(row, "id")) == id)
                return row;
        // Becomes a null Json, so callers test it with is_null(). An empty list ends here too.
        return nullptr;
    }

    // The window, with an open menu drawn under the end of its button (the offscreen screen is
    // smaller than the window, so the menu itself stands where that screen ends).
    void shoot(const QString &name, QWidget *menuButton = nullptr)
    {
        const QString dir = qEnvironmentVariable("QB_SCREENSHOTS");
        QDir().mkpath(dir);
        // Lets pending layout and paint events run before the window is grabbed.
        QCoreApplication::processEvents();
        QWidget *window = f.navigator->window();
        QPixmap shot = window->grab();
        // A popup is a window of its own, so grabbing the main window leaves it out and it has to
        // be painted in.
        if (QWidget *popup = QApplication::activePopupWidget(); popup && menuButton) {
            QPainter p(&shot);
            // The button's bottom right corner in window coordinates. For a corner at (632, 232)
            // and a menu 180 wide, the menu is drawn from (452, 232), so their right edges line
            // up.
            const QPoint end = menuButton->mapTo(window, QPoint(menuButton->width(), menuButton->height()));
            p.drawPixmap(end - QPoint(popup->width(), 0), popup->grab());
        }
        const QString suffix = ThemeProvider::isDark() ? QStringLiteral("_dark") : QStringLiteral("_light");
        shot.save(QDir(dir).filePath(name + suffix + QStringLiteral(".png")));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QString error;
        QVERIFY2(m_sample.start({}, &error), qPrintable(error));
    }
    void cleanupTestCase() { ApiConfig::setOverride({}, {}); }
    void cleanup()
    {
        // Dialog answers are preloaded through static calls and do not belong to f, so they are
        // reset separately, also after a test that stopped early.
        Dialogs::reset();
        f.tearDown();
    }

    void teacherCorrectsOneResultAndDeletesAnother()
    {
        ResultsScreen *screen = openAsTeacher();
        QVERIFY(screen);
        QVERIFY(results.tap(QStringLiteral("Class 5 - A")));
        QVERIFY(results.tap(QStringLiteral("Aarav Sharma")));
        const QString olympiad = QStringLiteral("Mathematics Olympiad (School Round)");
        // Both cards must be seen now, so that the later absence of the second one can be put down
        // to the deletion.
        QTRY_VERIFY_WITH_TIMEOUT(results.card(olympiad) && results.card(QStringLiteral("Unit Test 2")), 15000);

        // The olympiad gets its proper title and its answer sheet.
        QMenu *menu = results.openMenu(olympiad);
        QVERIFY(menu);
        QVERIFY(ResultsView::choose(menu, "resultActionsMenuEdit"));
        ResultMarksEntry *sheet = nullptr;
        // The assignment inside the condition is repeated on each poll, so sheet holds the entry
        // form once the wait succeeds.
        QTRY_VERIFY_WITH_TIMEOUT((sheet = results.entry()), 15000);
        // The form must open filled with this result's class and subject, and with no file
        // attached yet.
        QCOMPARE(sheet->findChild<QComboBox *>(QStringLiteral("classIdField"))->currentText(), QStringLiteral("Class 5 - A"));
        QCOMPARE(sheet->findChild<QComboBox *>(QStringLiteral("subjectIdField"))->currentText(), QStringLiteral("Mathematics"));
        QCOMPARE(sheet->fileButton()->text(), QStringLiteral("Attach result file"));
        typeInto(sheet->findChild<QLineEdit *>(QStringLiteral("titleField")), QStringLiteral("Mathematics Olympiad (District Round)"));
        const QString answers = m_dir.filePath(QStringLiteral("olympiad-answers.pdf"));
        QFile pdf(answers);
        QVERIFY(pdf.open(QIODevice::WriteOnly));
        pdf.write("%PDF-1.4\n% olympiad answer sheet\n%%EOF\n");
        // Closing writes the buffered bytes to disk before the form is given the path.
        pdf.close();
        // Queued before the click, because the fake file dialog answers from this queue when the
        // button asks for a file.
        f.fake.fileDialogs->pickAnswers.enqueue({answers});
        click(sheet->fileButton());
        // The button shows the file name once the pick has been taken up; saving waits for that.
        QTRY_COMPARE(sheet->fileButton()->text(), QStringLiteral("olympiad-answers.pdf"));
        click(sheet->findChild<QPushButton *>(QStringLiteral("resultSaveButton")));
        QTRY_COMPARE_WITH_TIMEOUT(toastText(), QStringLiteral("Result updated"), 20000);
        QVERIFY(!results.entry());
        QCOMPARE(screen->dates().selectedDate, QDate::currentDate());
        const QString corrected = QStringLiteral("Mathematics Olympiad (District Round)");
        QTRY_VERIFY_WITH_TIMEOUT(results.card(corrected), 15000);
        QVERIFY(results.card(corrected)->openButton());
        const Json olympiadNow = stored(33);
        QCOMPARE(olympiadNow["title"], Json(ss(corrected)));
        QCOMPARE(olympiadNow["file_name"], Json("olympiad-answers.pdf"));
        const QString url = json::text(json::find(olympiadNow, "file_url"));
        QVERIFY2(url.contains(QStringLiteral("/exam-results/")), qPrintable(url));
        // Fetches the file back and looks for the marker written at its start above, so the
        // content is checked and not just the stored name.
        QVERIFY(m_sample.fetch(url).bytes.startsWith("%PDF"));

        // The unit test of the same day goes.
        menu = results.openMenu(QStringLiteral("Unit Test 2"));
        QVERIFY(menu);
        // The answer has to be in place before the menu action runs, since that action asks for
        // confirmation.
        Dialogs::preload(Dialogs::Answer::yes());
        QVERIFY(ResultsView::choose(menu, "resultActionsMenuDelete"));
        // This text differs from the earlier toast, so a leftover "Result updated" cannot end the
        // wait.
        QTRY_COMPARE_WITH_TIMEOUT(toastText(), QStringLiteral("Result deleted"), 20000);
        // Requiring the corrected card as well keeps a list that is empty during reloading from
        // passing as a deletion.
        QTRY_VERIFY_WITH_TIMEOUT(results.card(corrected) && !results.card(QStringLiteral("Unit Test 2")), 15000);
        QVERIFY(stored(21).is_null());
        // Also shows that the list was really read: stored() would give null for the deleted id on
        // an empty list too.
        QVERIFY(!stored(33).is_null());
    }

    void screenshots()
    {
        if (qEnvironmentVariableIsEmpty("QB_SCREENSHOTS"))
            QSKIP("QB_SCREENSHOTS is not set");
        const bool dark = qEnvironmentVariableIsSet("QB_SCREENSHOTS_DARK");
        // The flag and the application style are set before the screen opens, so it is built in
        // the chosen theme. shoot() reads the same flag for the file name, as in
        // results_edit_sheet_dark.png.
        ThemeProvider::setDarkFlag(dark);
        const AppThemeData theme = dark ? AppTheme::buildDark(Palette::brand.pick(false)) : AppTheme::buildLight(Palette::brand.pick(false));
        qApp->setPalette(theme.toPalette());
        qApp->setStyleSheet(theme.styleSheet());
        QVERIFY(openAsTeacher(QSize(1280, 860)));
        QVERIFY(results.tap(QStringLiteral("Class 5 - A")));
        QVERIFY(results.tap(QStringLiteral("Diya Patel")));
        QMenu *menu = results.openMenu(QStringLiteral("Unit Test 2 Answer Sheets"));
        QVERIFY(menu);
        // Taken before an entry is chosen, while the menu is still the active popup that shoot()
        // looks for.
        shoot(QStringLiteral("results_card_menu"), results.card(QStringLiteral("Unit Test 2 Answer Sheets"))->menuButton());
        QVERIFY(ResultsView::choose(menu, "resultActionsMenuEdit"));
        QTRY_VERIFY_WITH_TIMEOUT(results.entry(), 15000);
        shoot(QStringLiteral("results_edit_sheet"));
        // The screen goes before the application-wide style is cleared. cleanup() tears the
        // fixture down again afterwards, so a second call must be harmless.
        f.tearDown();
        ThemeProvider::setDarkFlag(false);
        qApp->setStyleSheet(QString());
    }
};

// Supplies main() and the application object. The moc include after it is needed because the
// Q_OBJECT class is defined in a source file.
QTEST_MAIN(ResultsEditDemoTest)
#include "test_results_edit_demo.moc"
