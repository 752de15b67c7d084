// Online tests tried as a new user would, against the sample backend: the demo teacher creates a
// test for one class; the demo parent takes it for their child and sees the score board; the
// teacher opens its results. With QB_SCREENSHOTS set to a folder, the lists, the editor with its
// class picker, an attempt, a review and the score board (passed and failed) are also written
// there (in dark with QB_SCREENSHOTS_DARK set).
#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "screens/academics/day_pagers.h"
#include "screens/academics/online_test_attempt_screen.h"
#include "screens/academics/online_test_editor.h"
#include "screens/academics/online_test_widgets.h"
#include "screens/academics/online_tests_screen.h"
#include "screens/sample_session.h"
#include "screens/screen_fixture.h"
#include "services/api_config.h"
#include "support/sample_backend_client.h"
#include "widgets/app_feedback.h"
#include "widgets/elided_label.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using qb::Json;

namespace {

// Scrolls the sheet or page that holds widget until it is in view, then clicks it.
void clickInView(QWidget *widget)
{
    // On null this marks the test as failed and returns, but only from this helper. The calling
    // slot goes on with its next line.
    QVERIFY2(widget, "nothing to click");
    // Climbs from the parent and stops at the nearest scroll area. Outer scroll areas are left as
    // they are, and a widget outside any scroll area is simply clicked.
    for (QWidget *w = widget->parentWidget(); w; w = w->parentWidget())
        if (auto *scroll = qobject_cast<QScrollArea *>(w)) {
            scroll->ensureWidgetVisible(widget, 0, 20);
            break;
        }
    // Lets pending layout and scroll events run, so that the click lands on the widget's new
    // position.
    QCoreApplication::processEvents();
    click(widget);
}

} // namespace

// Both test slots drive the real screens through simulated input and wait with polling macros of
// up to 15 seconds, because lists, sheets and dialogs appear after a reply or an event. The
// backend is started once and outlives the single sessions, which is how a test made by the
// teacher reaches the parent.
class OnlineTestsDemoTest : public QObject
{
    Q_OBJECT

    SampleBackendClient m_sample;
    // Holds one signed-in session with its navigator. Widgets found through it belong to that
    // session, so they have to be looked up again after tearDown.
    ScreenFixture f;

    // Signs in before the route is opened, as the screen is built with the session's auth object.
    // Returns null when the sign-in fails, the route does not open or the page on top is of
    // another type, so callers check the result first.
    OnlineTestsScreen *openAs(const QString &email, const QString &password, QSize size = QSize(1280, 720))
    {
        if (!signInToSample(f, m_sample, email, password, SampleClock::fixed))
            return nullptr;
        AuthProvider *auth = f.auth.get();
        if (!f.open(QStringLiteral("/online-tests"), [auth] { return new OnlineTestsScreen(*auth); }, size))
            return nullptr;
        return qobject_cast<OnlineTestsScreen *>(f.navigator->currentPage());
    }
    OnlineTestsScreen *openTeacher(QSize size = QSize(1280, 720))
    {
        return openAs(QStringLiteral("priya.verma@greenfield.example"), QStringLiteral("Teacher@123"), size);
    }
    OnlineTestsScreen *openParent(QSize size = QSize(1280, 720))
    {
        return openAs(QStringLiteral("rajesh.sharma@greenfield.example"), QStringLiteral("Parent@123"), size);
    }

    // Searches afresh on every call and gives null while the list or the tile is missing. That
    // makes it usable as the condition of a polling macro, and no caller has to keep a tile across
    // a reload. With equal titles the first tile found wins.
    TestTile *tileTitled(const QString &title) const
    {
        if (auto *list = f.find<QWidget>(QStringLiteral("onlineTestTiles")))
            for (TestTile *tile : list->findChildren<TestTile *>())
                if (tile->title() == title)
                    return tile;
        return nullptr;
    }
    // Null as long as another page is on top of the navigator.
    OnlineTestAttemptScreen *attemptScreen() const
    {
        return qobject_cast<OnlineTestAttemptScreen *>(f.navigator->currentPage());
    }
    // Questions count from 0, so option(1, ...) belongs to the second one. Null until that card
    // exists, which lets a test wait for the questions to arrive.
    AnswerOptionTile *option(int question, const QString &letter) const
    {
        auto *card = f.find<AttemptQuestionCard>(QStringLiteral("attemptQuestion%1").arg(question));
        return card ? card->option(letter) : nullptr;
    }

    // The editor at this index, counted from 0, has to exist already, so callers wait for a newly
    // added one first. At most four options may be passed, one for each field name; with fewer,
    // the remaining fields stay empty.
    void fillQuestion(int index, const QString &text, const QStringList &options, const QString &correct)
    {
        auto *editor = f.find<QWidget>(QStringLiteral("questionEditor%1").arg(index));
        QVERIFY(editor);
        QTest::keyClicks(editor->findChild<QLineEdit *>(QStringLiteral("questionField")), text);
        const char *names[] = {"optionAField", "optionBField", "optionCField", "optionDField"};
        for (int i = 0; i < options.size(); ++i)
            QTest::keyClicks(editor->findChild<QLineEdit *>(QString::fromLatin1(names[i])), options[i]);
        // Chooses the entry whose text equals the letter. On a combo box that is not editable, a
        // text without a matching entry changes nothing.
        editor->findChild<QComboBox *>(QStringLiteral("correctOptionField"))->setCurrentText(correct);
    }

    // Needs QB_SCREENSHOTS to be set, which screenshots() checks before its first call. The whole
    // window is grabbed, not just the page, and the theme suffix keeps a light and a dark run from
    // overwriting each other in one folder.
    void shoot(const QString &name)
    {
        const QString dir = qEnvironmentVariable("QB_SCREENSHOTS");
        QDir().mkpath(dir);
        QCoreApplication::processEvents();
        const QString suffix = ThemeProvider::isDark() ? QStringLiteral("_dark") : QStringLiteral("_light");
        f.navigator->window()->grab().save(QDir(dir).filePath(name + suffix + QStringLiteral(".png")));
    }

private slots:
    void initTestCase()
    {
        QString error;
        // When this check fails in initTestCase, QtTest runs none of the test slots, so they can
        // rely on a started backend.
        QVERIFY2(m_sample.start({}, &error), qPrintable(error));
    }
    void cleanupTestCase() { ApiConfig::setOverride({}, {}); }
    // QtTest calls this after each test slot, also when a failed check has left it early, so a
    // session still open at that point is closed here.
    void cleanup() { f.tearDown(); }

    // Three sessions build on each other, joined by the title of the new test: it is created,
    // taken and then read. Each session ends before the next sign-in, and a step that fails ends
    // the slot, as the later ones would have nothing to work on.
    void teacherSetsParentTakesTeacherReads()
    {
        // The teacher creates a test for Class 5 - A with two questions.
        OnlineTestsScreen *screen = openTeacher();
        QVERIFY(screen);
        QVERIFY(screen->workspace()->isManager());
        QTRY_VERIFY_WITH_TIMEOUT(tileTitled(QStringLiteral("Plants Around Us")), 15000);
        click(f.find<QWidget>(QStringLiteral("onlineTestsAddButton")));
        OnlineTestEditor *editor = nullptr;
        // The assignment is evaluated at each poll until the editor is found. The inner
        // parentheses mark it as meant, not as a mistyped comparison.
        QTRY_VERIFY_WITH_TIMEOUT((editor = f.find<OnlineTestEditor>(QStringLiteral("onlineTestEditor"))), 15000);
        auto *classes = f.find<OnlineClassTargetField>(QStringLiteral("classTargetField"));
        click(classes);
        // The number in the row's name is not the class number: row 5 is "Class 5 - A", and the
        // screenshots below use row 6 for "Class 5 - B". The label is therefore compared before
        // the row is ticked.
        QTRY_VERIFY_WITH_TIMEOUT(f.find<QCheckBox>(QStringLiteral("classTargetPickerRow5")), 15000);
        QCOMPARE(f.find<QCheckBox>(QStringLiteral("classTargetPickerRow5"))->text(), QStringLiteral("Class 5 - A"));
        f.find<QCheckBox>(QStringLiteral("classTargetPickerRow5"))->click();
        // The field shows the class while the picker is still open, so a tick takes effect at once
        // and not only on closing.
        QTRY_COMPARE_WITH_TIMEOUT(classes->shownText(), QStringLiteral("Class 5 - A"), 15000);
        classes->picker().close();
        QTest::keyClicks(f.field(QStringLiteral("onlineTestTitleField")), QStringLiteral("Water Cycle Check"));
        QTest::keyClicks(f.find<QPlainTextEdit>(QStringLiteral("onlineTestDescriptionField")), QStringLiteral("Evaporation and rain."));
        fillQuestion(0, QStringLiteral("What turns water into vapour?"), {QStringLiteral("Heat"), QStringLiteral("Ice"), QStringLiteral("Wind"), QStringLiteral("Soil")}, QStringLiteral("A"));
        clickInView(f.find<QWidget>(QStringLiteral("onlineTestAddQuestion")));
        // fillQuestion fails when its editor is missing, so the second question may be filled in
        // only after this wait.
        QTRY_VERIFY_WITH_TIMEOUT(f.find<QWidget>(QStringLiteral("questionEditor1")), 15000);
        fillQuestion(1, QStringLiteral("Water falling from clouds is called?"), {QStringLiteral("Fog"), QStringLiteral("Dew"), QStringLiteral("Rain"), QStringLiteral("Steam")}, QStringLiteral("C"));
        clickInView(f.find<QWidget>(QStringLiteral("onlineTestSaveButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!f.find<OnlineTestEditor>(QStringLiteral("onlineTestEditor")), 15000);
        // The editor has closed, but the session must not end before the new tile is listed. Its
        // appearance shows that the test is stored and can be found by the parent.
        QTRY_VERIFY_WITH_TIMEOUT(tileTitled(QStringLiteral("Water Cycle Check")), 15000);
        f.tearDown();

        // The parent (child in Class 5 - A) takes it: one right, one wrong.
        screen = openParent();
        QVERIFY(screen);
        QVERIFY(!screen->workspace()->isManager());
        QTRY_VERIFY_WITH_TIMEOUT(tileTitled(QStringLiteral("Water Cycle Check")), 15000);
        QCOMPARE(tileTitled(QStringLiteral("Water Cycle Check"))->status(), QStringLiteral("Start"));
        // An absent tile proves something only once the list has loaded, so this check comes after
        // the wait for the tile that must be there.
        QVERIFY(!tileTitled(QStringLiteral("Shapes and Patterns"))); // another child's class, another day
        click(tileTitled(QStringLiteral("Water Cycle Check")));
        QTRY_VERIFY_WITH_TIMEOUT(option(1, QStringLiteral("A")), 15000);
        // Looks at the data the screen holds, not only at what it draws: before submitting, no
        // question may carry its correct option.
        for (const Json &q : attemptScreen()->questions())
            QVERIFY(!json::find(q, "correct_option"));
        clickInView(option(0, QStringLiteral("A")));
        QTRY_VERIFY_WITH_TIMEOUT(option(1, QStringLiteral("B")), 15000);
        clickInView(option(1, QStringLiteral("B")));
        // The option is tested for null before its look is read, because the condition is
        // evaluated repeatedly and the card may not be there at every poll.
        QTRY_VERIFY_WITH_TIMEOUT(option(1, QStringLiteral("B")) && option(1, QStringLiteral("B"))->look() == onlineTests::OptionLook::selected, 15000);
        click(f.find<QWidget>(QStringLiteral("onlineTestSubmitButton")));
        QTRY_VERIFY_WITH_TIMEOUT(f.find<ScoreBoardDialog>(QStringLiteral("scoreBoard")), 15000);
        // The answers were A, which is right, and B where C is correct. That is 1 of 2, or 50.0%,
        // with one entry under the wrong answers.
        QCOMPARE(f.find<QLabel>(QStringLiteral("scoreBoardScore"))->text(), QStringLiteral("1 / 2"));
        QCOMPARE(f.find<QLabel>(QStringLiteral("scoreBoardPercent"))->text(), QStringLiteral("50.0%"));
        QCOMPARE(f.find<ElidedLabel>(QStringLiteral("scoreBoardWrongHeading"))->text(), QStringLiteral("Wrong Answers (1)"));
        QCOMPARE(f.find<ElidedLabel>(QStringLiteral("wrongAnswerCorrect"))->text(), QStringLiteral("Correct answer: C. Rain"));
        click(f.find<QWidget>(QStringLiteral("scoreBoardDone")));
        // The number after "Review" is the score, here 1. The tile is checked for null first,
        // since the list may still be loading after the board closes.
        QTRY_VERIFY_WITH_TIMEOUT(tileTitled(QStringLiteral("Water Cycle Check"))
                                     && tileTitled(QStringLiteral("Water Cycle Check"))->status() == QLatin1String("Review 1"), 15000);
        f.tearDown();

        // The teacher opens its results.
        screen = openTeacher();
        QVERIFY(screen);
        QTRY_VERIFY_WITH_TIMEOUT(tileTitled(QStringLiteral("Water Cycle Check")), 15000);
        click(tileTitled(QStringLiteral("Water Cycle Check")));
        // The test was created in this run, so the row to expect is the submission just made, with
        // its 1 of 2 shown as "1/2".
        QTRY_VERIFY_WITH_TIMEOUT(f.find<QWidget>(QStringLiteral("resultRow")), 15000);
        QCOMPARE(f.find<ElidedLabel>(QStringLiteral("resultRowName"))->text(), QStringLiteral("Aarav Sharma"));
        QCOMPARE(f.find<ElidedLabel>(QStringLiteral("resultRowScore"))->text(), QStringLiteral("1/2"));
    }

    void screenshots()
    {
        // An empty value counts as not set, since there would be no folder to write to. The dark
        // switch below needs only to exist, whatever its value.
        if (qEnvironmentVariableIsEmpty("QB_SCREENSHOTS"))
            QSKIP("QB_SCREENSHOTS is not set");
        const bool dark = qEnvironmentVariableIsSet("QB_SCREENSHOTS_DARK");
        // The flag, palette and style sheet are set before the first screen is built, and shoot()
        // takes its suffix from the same flag. They apply to the whole application, which is
        // harmless to the other test slot because this one is declared last.
        ThemeProvider::setDarkFlag(dark);
        const AppThemeData theme = dark ? AppTheme::buildDark(QColor::fromRgba(0xFF2563EB)) : AppTheme::buildLight(QColor::fromRgba(0xFF2563EB));
        qApp->setPalette(theme.toPalette());
        qApp->setStyleSheet(theme.styleSheet());
        const QSize size(1000, 820);

        QVERIFY(openTeacher(size));
        QTRY_VERIFY_WITH_TIMEOUT(tileTitled(QStringLiteral("Plants Around Us")), 15000);
        shoot(QStringLiteral("online_tests_manager"));
        click(f.find<QWidget>(QStringLiteral("onlineTestsAddButton")));
        QTRY_VERIFY_WITH_TIMEOUT(f.find<OnlineTestEditor>(QStringLiteral("onlineTestEditor")), 15000);
        QTest::keyClicks(f.field(QStringLiteral("onlineTestTitleField")), QStringLiteral("Weather Words"));
        fillQuestion(0, QStringLiteral("Which cloud brings rain?"), {QStringLiteral("Cirrus"), QStringLiteral("Nimbus"), QStringLiteral("Cumulus"), QStringLiteral("Stratus")}, QStringLiteral("B"));
        clickInView(f.find<QWidget>(QStringLiteral("onlineTestAddQuestion")));
        QTRY_VERIFY_WITH_TIMEOUT(f.find<QWidget>(QStringLiteral("questionEditor1")), 15000);
        // Only two options are passed, so the fields for C and D stay empty in the picture. This
        // test is never saved: the session is torn down after the pictures, and nothing is added
        // to the backend.
        fillQuestion(1, QStringLiteral("What measures rain?"), {QStringLiteral("Rain gauge"), QStringLiteral("Barometer")}, QStringLiteral("A"));
        auto *classes = f.find<OnlineClassTargetField>(QStringLiteral("classTargetField"));
        click(classes);
        QTRY_VERIFY_WITH_TIMEOUT(f.find<QCheckBox>(QStringLiteral("classTargetPickerRow5")), 15000);
        f.find<QCheckBox>(QStringLiteral("classTargetPickerRow5"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(f.find<QCheckBox>(QStringLiteral("classTargetPickerRow6")), 15000);
        f.find<QCheckBox>(QStringLiteral("classTargetPickerRow6"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(classes->shownText(), QStringLiteral("Class 5 - A, Class 5 - B"), 15000);
        shoot(QStringLiteral("online_test_editor_picker"));
        classes->picker().close();
        // The next picture shows the editor alone, so it has to wait until the picker has really
        // closed.
        QTRY_VERIFY_WITH_TIMEOUT(!classes->picker().isOpen(), 15000);
        shoot(QStringLiteral("online_test_editor"));
        f.tearDown();

        QVERIFY(openParent(size));
        QTRY_VERIFY_WITH_TIMEOUT(tileTitled(QStringLiteral("Plants Around Us")), 15000);
        shoot(QStringLiteral("online_tests_taker"));
        click(tileTitled(QStringLiteral("Plants Around Us")));
        QTRY_VERIFY_WITH_TIMEOUT(option(1, QStringLiteral("A")), 15000);
        // C and B are both correct here, as the status "Review 2" confirms further down. That
        // gives the picture of a passed board.
        clickInView(option(0, QStringLiteral("C")));
        QTRY_VERIFY_WITH_TIMEOUT(option(1, QStringLiteral("B")), 15000);
        clickInView(option(1, QStringLiteral("B")));
        QTRY_VERIFY_WITH_TIMEOUT(option(1, QStringLiteral("B"))->look() == onlineTests::OptionLook::selected, 15000);
        shoot(QStringLiteral("online_test_attempt"));
        click(f.find<QWidget>(QStringLiteral("onlineTestSubmitButton")));
        QTRY_VERIFY_WITH_TIMEOUT(f.find<ScoreBoardDialog>(QStringLiteral("scoreBoard")), 15000);
        shoot(QStringLiteral("online_test_board_passed"));
        click(f.find<QWidget>(QStringLiteral("scoreBoardDone")));
        QTRY_VERIFY_WITH_TIMEOUT(tileTitled(QStringLiteral("Plants Around Us"))
                                     && tileTitled(QStringLiteral("Plants Around Us"))->status() == QLatin1String("Review 2"), 15000);
        click(tileTitled(QStringLiteral("General Knowledge Quiz")));
        // Waits for the third question, because the second is left unanswered on purpose of the
        // low score: a test can be submitted with a gap, and both given answers are wrong, so the
        // tile ends at "Review 0".
        QTRY_VERIFY_WITH_TIMEOUT(option(2, QStringLiteral("A")), 15000);
        clickInView(option(0, QStringLiteral("A")));
        QTRY_VERIFY_WITH_TIMEOUT(option(2, QStringLiteral("A")), 15000);
        clickInView(option(2, QStringLiteral("A")));
        QTRY_VERIFY_WITH_TIMEOUT(option(2, QStringLiteral("A"))->look() == onlineTests::OptionLook::selected, 15000);
        click(f.find<QWidget>(QStringLiteral("onlineTestSubmitButton")));
        QTRY_VERIFY_WITH_TIMEOUT(f.find<ScoreBoardDialog>(QStringLiteral("scoreBoard")), 15000);
        shoot(QStringLiteral("online_test_board_failed"));
        click(f.find<QWidget>(QStringLiteral("scoreBoardDone")));
        QTRY_VERIFY_WITH_TIMEOUT(tileTitled(QStringLiteral("General Knowledge Quiz"))
                                     && tileTitled(QStringLiteral("General Knowledge Quiz"))->status() == QLatin1String("Review 0"), 15000);
        // The last test is listed on an earlier day, so the pager steps back once. Its tile is not
        // on the page until that day's list is shown, hence the wait before the click.
        click(f.find<OnlineDatePager>(QStringLiteral("onlineTestsPager"))->previousButton());
        QTRY_VERIFY_WITH_TIMEOUT(tileTitled(QStringLiteral("Fractions Practice")), 15000);
        click(tileTitled(QStringLiteral("Fractions Practice")));
        // The review is drawn from the question cards, so the picture waits until the third one is
        // there.
        QTRY_VERIFY_WITH_TIMEOUT(option(2, QStringLiteral("A")), 15000);
        shoot(QStringLiteral("online_test_review"));
    }
};

// The screens are widgets and the slots use qApp, so a QApplication is needed. The macro creates
// it before any slot runs.
QTEST_MAIN(OnlineTestsDemoTest)
#include "test_online_tests_demo.moc"
