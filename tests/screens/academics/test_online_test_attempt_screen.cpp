// Taking and reviewing an online test against a loopback backend, as a parent would: answers
// changed and sent (unanswered ones as null), one request for a double press, the score board
// that only "Done" closes and the list's reload after it, review marks, backing out, a parent
// without children, and an answer key that must not show while attempting.
#include "screens/academics/online_test_attempt_screen.h"
#include "screens/academics/online_test_widgets.h"
#include "screens/academics/online_tests_screen.h"
#include "screens/screen_fixture.h"
#include "widgets/app_feedback.h"
#include "widgets/elided_label.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using qb::Json;

namespace {

// Runs the online test screens against canned loopback replies and checks both what they show and
// what they request. openAs sets up the fixture, registers the list and the detail, signs a user
// in and opens the list; startTest then clicks the listed test and waits for its questions. From
// there the tests answer and submit, review or go back, and count the requests the backend has
// seen. The shared state sits in the fixture f, which cleanup tears down after each test. A reply
// has to be registered before the click that asks for it.
QString toastText()
{
    QWidget *toast = AppFeedback::currentToast();
    auto *message = toast ? toast->findChild<ElidedLabel *>(QStringLiteral("feedbackToastMessage")) : nullptr;
    return message ? message->text() : QString();
}

// The date is taken when the function runs, so the listed test is dated today. An attempted test
// scores 1 here while reviewDetail says 0, so a check can tell which reply a shown score came
// from.
Json listOf(bool attempted)
{
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    Json test{{"id", 12}, {"title", "Plants"}, {"duration_minutes", 20}, {"created_at", ss(today) + "T09:00:00"}, {"attempted", attempted}};
    if (attempted)
        test["score"] = 1;
    return Json{{"success", true}, {"data", Json::array({test})}};
}

Json question(int id, const char *text, const char *correct)
{
    Json q{{"id", id}, {"question", text}, {"option_a", "Root"}, {"option_b", "Stem"}, {"option_c", "Leaf"}, {"option_d", "Flower"}};
    if (correct)
        q["correct_option"] = correct;
    return q;
}

// The detail as an untrustworthy backend might send it: the answer key included.
Json attemptDetail()
{
    return Json{{"success", true},
                {"data", {{"test", {{"id", 12}, {"title", "Plants"}}},
                          {"questions", Json::array({question(1, "Which part makes food?", "C"), question(2, "Which part holds water?", "A"),
                                                     question(3, "Which part is colourful?", "D")})}}}};
}

// Question 1 was answered B against the key D, and question 2 was left open, with an explicit
// null. Without the attempt block the screen has no score to show and falls back to the number of
// questions.
Json reviewDetail(bool withAttempt)
{
    Json q1 = question(1, "Which part makes food?", "D");
    q1["selected_option"] = "B";
    Json q2 = question(2, "Which part holds water?", "D");
    q2["selected_option"] = nullptr;
    Json data{{"test", {{"id", 12}, {"title", "Plants"}}}, {"questions", Json::array({q1, q2})}};
    if (withAttempt)
        data["attempt"] = Json{{"score", 0}, {"total_questions", 2}};
    return Json{{"success", true}, {"data", data}};
}

// One of three is right, so two wrong answers come back. The second carries only its question
// text, which makes the score board fill in for the missing letters and answers.
Json submitReply()
{
    return Json{{"success", true},
                {"data", {{"score", 1}, {"total_questions", 3}, {"percentage", 33.33},
                          {"wrong_answers", Json::array({Json{{"question", "Which part holds water?"}, {"selected_option", "B"}, {"selected_answer", "Stem"},
                                                              {"correct_option", "A"}, {"correct_answer", "Root"}},
                                                         Json{{"question", "Which part is colourful?"}}})}}}};
}

// The list is empty rather than missing, so the user is still a parent but has no child whose id
// could go with a submission.
Json parentWithoutChildren()
{
    Json user = backendUser("parent");
    user["students"] = Json::array();
    return user;
}


// Scrolls the sheet or page that holds widget until it is in view, then clicks it.
void clickInView(QWidget *widget)
{
    // QVERIFY2 in a helper only returns from the helper: a null widget marks the test as failed,
    // but the calling test carries on with its next line.
    QVERIFY2(widget, "nothing to click");
    for (QWidget *w = widget->parentWidget(); w; w = w->parentWidget())
        if (auto *scroll = qobject_cast<QScrollArea *>(w)) {
            scroll->ensureWidgetVisible(widget, 0, 20);
            break;
        }
    QCoreApplication::processEvents();
    click(widget);
}

} // namespace

class OnlineTestAttemptTest : public QObject
{
    Q_OBJECT

    ScreenFixture f;

    OnlineTestsScreen *openAs(const Json &user, bool attempted)
    {
        f.setUp();
        f.backend->on("GET", QStringLiteral("/api/online-tests"), CannedReply::json(listOf(attempted)));
        f.backend->on("GET", QStringLiteral("/api/online-tests/12"), CannedReply::json(attempted ? reviewDetail(true) : attemptDetail()));
        f.auth = f.signedIn(nullptr, false, user);
        // f.auth keeps the provider alive and the factory lambda borrows a plain pointer, so
        // f.auth must stay set for as long as the screen is in use.
        AuthProvider *auth = f.auth.get();
        if (!f.open(QStringLiteral("/online-tests"), [auth] { return new OnlineTestsScreen(*auth); }))
            return nullptr;
        return qobject_cast<OnlineTestsScreen *>(f.navigator->currentPage());
    }

    // Looks the tile up afresh on every call and gives null while there is no list or tile, so
    // tests can poll it; a stored pointer could go stale if the list is rebuilt.
    TestTile *tile() const
    {
        auto *list = f.find<QWidget>(QStringLiteral("onlineTestTiles"));
        return list ? list->findChild<TestTile *>() : nullptr;
    }

    // Null as soon as another kind of page is current, so !attemptScreen() serves as the sign that
    // the screen has closed.
    OnlineTestAttemptScreen *attemptScreen() const
    {
        return f.navigator ? qobject_cast<OnlineTestAttemptScreen *>(f.navigator->currentPage()) : nullptr;
    }

    // question counts cards from 0, while the ids in the replies start at 1: option(0, "C")
    // answers question_id 1. Null also means that the card isn't there, for example before the
    // detail has arrived.
    AnswerOptionTile *option(int question, const QString &letter) const
    {
        auto *card = f.find<AttemptQuestionCard>(QStringLiteral("attemptQuestion%1").arg(question));
        return card ? card->option(letter) : nullptr;
    }

    // Opens the test from the list and waits for its questions.
    bool startTest()
    {
        if (!tile())
            return false;
        click(tile());
        // Option A of the first card stands for the whole detail having arrived, in an attempt as
        // in a review. If it fails to come within five seconds, the result is false.
        return QTest::qWaitFor([this] { return option(0, QStringLiteral("A")) != nullptr; }, 5000);
    }

private slots:
    void cleanup() { f.tearDown(); }

    // A one-line option text stands level with its letter badge: the middle of its ink is the
    // badge's middle.
    void optionTextStandsLevelWithItsBadge()
    {
        AnswerOptionTile tile(QStringLiteral("B"), QStringLiteral("Photosynthesis"), onlineTests::OptionState{}, {});
        tile.resize(420, tile.sizeHint().height());
        tile.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tile));
        auto *badge = tile.findChild<QLabel *>(QStringLiteral("answerOptionBadge"));
        auto *text = tile.findChild<ElidedLabel *>(QStringLiteral("answerOptionText"));
        QVERIFY(badge && text);
        const QImage image = tile.grab().toImage();
        int top = -1, bottom = -1;
        // Scans the picture row by row, only across the text's own columns so that the badge
        // doesn't count. The first row with a dark pixel sets top, and each later one moves
        // bottom; the break ends just the current row. This relies on dark text over a light
        // ground.
        for (int y = 0; y < image.height(); ++y) {
            for (int x = text->x(); x < text->geometry().right(); ++x) {
                if (qGray(image.pixel(x, y)) < 128) {
                    top = top < 0 ? y : top;
                    bottom = y;
                    break;
                }
            }
        }
        QVERIFY(top >= 0);
        // Ink on rows 18 to 31 gives 24.5. A badge middle of 24 would be 0.5 away and pass, one of
        // 28 would be 3.5 away and fail.
        const double ink = (top + bottom) / 2.0;
        const double middle = badge->geometry().center().y();
        QVERIFY2(std::abs(ink - middle) <= 2.5, qPrintable(QStringLiteral("ink %1, badge %2").arg(ink).arg(middle)));
    }

    // Choose, change, leave one unanswered, submit twice quickly: one request with nulls; the
    // board ignores a click outside, "Done" closes it and the screen, and the list reloads.
    void attemptAndSubmit()
    {
        QVERIFY(openAs(backendUser("parent"), false));
        QTRY_VERIFY_WITH_TIMEOUT(tile(), 15000);
        QCOMPARE(tile()->status(), QStringLiteral("Start"));
        CannedReply held = CannedReply::json(submitReply());
        // The held reply keeps the submission in flight, so the button's "Submitting..." state can
        // be checked without a race. Nothing may wait for the score board before releaseHeld().
        held.held = true;
        f.backend->on("POST", QStringLiteral("/api/online-tests/12/submit"), held);
        QVERIFY(startTest());
        OnlineTestAttemptScreen *screen = attemptScreen();
        QCOMPARE(f.find<ElidedLabel>(QStringLiteral("onlineTestAttemptSubtitle"))->text(), QStringLiteral("3 questions"));

        clickInView(option(0, QStringLiteral("A")));
        QTRY_COMPARE_WITH_TIMEOUT(option(0, QStringLiteral("A"))->look(), onlineTests::OptionLook::selected, 15000);
        // C replaces A, as a question takes one answer. Question 2 is skipped, and question 3 gets
        // B.
        clickInView(option(0, QStringLiteral("C")));
        QTRY_COMPARE_WITH_TIMEOUT(option(0, QStringLiteral("C"))->look(), onlineTests::OptionLook::selected, 15000);
        QCOMPARE(option(0, QStringLiteral("A"))->look(), onlineTests::OptionLook::neutral);
        clickInView(option(2, QStringLiteral("B")));
        QTRY_COMPARE_WITH_TIMEOUT(option(2, QStringLiteral("B"))->look(), onlineTests::OptionLook::selected, 15000);

        auto *submit = f.find<QPushButton>(QStringLiteral("onlineTestSubmitButton"));
        click(submit);
        QTest::mouseClick(submit, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(f.requestsTo(QStringLiteral("/api/online-tests/12/submit")), 1, 15000);
        QCOMPARE(submit->text(), QStringLiteral("Submitting..."));
        QVERIFY(!submit->isEnabled());
        const Json sent = f.lastTo(QStringLiteral("/api/online-tests/12/submit"))->json();
        // Comparing the dumped text also pins the order of the keys and the explicit null for
        // question 2, which a check of single fields could miss.
        QCOMPARE(QString::fromStdString(dumpJson(sent)),
                 QStringLiteral(R"({"student_id":"s1","answers":[{"question_id":1,"selected_option":"C"},)"
                                R"({"question_id":2,"selected_option":null},{"question_id":3,"selected_option":"B"}]})"));
        f.backend->releaseHeld();

        QTRY_VERIFY_WITH_TIMEOUT(f.find<ScoreBoardDialog>(QStringLiteral("scoreBoard")), 15000);
        auto *board = f.find<ScoreBoardDialog>(QStringLiteral("scoreBoard"));
        QCOMPARE(f.find<QLabel>(QStringLiteral("scoreBoardScore"))->text(), QStringLiteral("1 / 3"));
        // The reply's 33.33 is shown with one decimal.
        QCOMPARE(f.find<QLabel>(QStringLiteral("scoreBoardPercent"))->text(), QStringLiteral("33.3%"));
        QVERIFY(!board->figures().passed);
        QCOMPARE(f.find<ElidedLabel>(QStringLiteral("scoreBoardSchool"))->text(), QStringLiteral("Green Vale"));
        QCOMPARE(f.find<ElidedLabel>(QStringLiteral("scoreBoardWrongHeading"))->text(), QStringLiteral("Wrong Answers (2)"));
        // Each tile adds two lines. The second wrong answer has neither letters nor answers: its
        // own side reads "-. Not answered", and its correct side stays "-. " with nothing after
        // it.
        QStringList lines;
        for (auto *tile : board->findChildren<WrongAnswerTile *>())
            lines << tile->findChild<ElidedLabel *>(QStringLiteral("wrongAnswerYours"))->text()
                  << tile->findChild<ElidedLabel *>(QStringLiteral("wrongAnswerCorrect"))->text();
        QCOMPARE(lines, (QStringList{"Your answer: B. Stem", "Correct answer: A. Root", "Your answer: -. Not answered", "Correct answer: -. "}));

        // A click outside the board does not close it.
        QWidget *scrim = f.find<QWidget>(QStringLiteral("scoreBoardScrim"));
        QVERIFY(scrim);
        QTest::mouseClick(scrim, Qt::LeftButton, {}, QPoint(3, 3));
        // Escape is the other usual way out of a dialog and must leave the board open too.
        QTest::keyClick(board, Qt::Key_Escape);
        QVERIFY(f.find<ScoreBoardDialog>(QStringLiteral("scoreBoard")));
        QCOMPARE(attemptScreen(), screen);

        click(f.find<QWidget>(QStringLiteral("scoreBoardDone")));
        QTRY_VERIFY_WITH_TIMEOUT(!f.find<ScoreBoardDialog>(QStringLiteral("scoreBoard")), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!attemptScreen(), 15000);
        // Two requests in all: the first load, and the reload that follows a finished submission.
        QTRY_COMPARE_WITH_TIMEOUT(f.requestsTo(QStringLiteral("/api/online-tests")), 2, 15000);
    }

    // Backing out of the attempt sends nothing and reloads nothing.
    void backingOutCausesNoReload()
    {
        QVERIFY(openAs(backendUser("parent"), false));
        QTRY_VERIFY_WITH_TIMEOUT(tile(), 15000);
        QVERIFY(startTest());
        clickInView(option(1, QStringLiteral("D")));
        click(f.find<QWidget>(QStringLiteral("backButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!attemptScreen(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(tile(), 15000);
        QCOMPARE(f.requestsTo(QStringLiteral("/api/online-tests")), 1);
        // settle() comes before the zero count, as a missing request proves nothing while one
        // might still be on its way.
        QVERIFY(f.backend->settle());
        QCOMPARE(f.requestsTo(QStringLiteral("/api/online-tests/12/submit")), 0);
    }

    // With a reply that still carries correct_option, nothing on the attempt screen gives the
    // answer away: no option is marked correct, and the kept questions have no key.
    void attemptKeepsNoAnswerKey()
    {
        QVERIFY(openAs(backendUser("parent"), false));
        QTRY_VERIFY_WITH_TIMEOUT(tile(), 15000);
        QVERIFY(startTest());
        OnlineTestAttemptScreen *screen = attemptScreen();
        // attemptDetail() puts a correct_option in all three questions, so the key has to be
        // dropped on the way from the reply to questions().
        for (const Json &q : screen->questions())
            QVERIFY(!json::find(q, "correct_option"));
        for (auto *tile : screen->findChildren<AnswerOptionTile *>()) {
            QVERIFY(tile->look() == onlineTests::OptionLook::neutral);
            QVERIFY(!tile->findChild<QWidget *>(QStringLiteral("answerOptionTick")));
        }
        clickInView(option(0, QStringLiteral("C"))); // the right answer looks like any choice
        QTRY_COMPARE_WITH_TIMEOUT(option(0, QStringLiteral("C"))->look(), onlineTests::OptionLook::selected, 15000);
    }

    void parentWithoutStudentsSendsNoStudentId()
    {
        QVERIFY(openAs(parentWithoutChildren(), false));
        QTRY_VERIFY_WITH_TIMEOUT(tile(), 15000);
        // This reply leaves percentage out, and the board must still count 3 of 3 as passed.
        f.backend->on("POST", QStringLiteral("/api/online-tests/12/submit"), CannedReply::json(Json{{"success", true}, {"data", {{"score", 3}, {"total_questions", 3}, {"wrong_answers", Json::array()}}}}));
        QVERIFY(startTest());
        // Submits with no option chosen: unanswered questions don't block the button.
        click(f.find<QWidget>(QStringLiteral("onlineTestSubmitButton")));
        QTRY_VERIFY_WITH_TIMEOUT(f.lastTo(QStringLiteral("/api/online-tests/12/submit")), 15000);
        const Json sent = f.lastTo(QStringLiteral("/api/online-tests/12/submit"))->json();
        // The field must be absent, not null or empty.
        QVERIFY(!json::find(sent, "student_id"));
        QTRY_VERIFY_WITH_TIMEOUT(f.find<ScoreBoardDialog>(QStringLiteral("scoreBoard")), 15000);
        QVERIFY(f.find<ScoreBoardDialog>(QStringLiteral("scoreBoard"))->figures().passed);
        QCOMPARE(f.find<ElidedLabel>(QStringLiteral("scoreBoardWrongHeading"))->text(), QStringLiteral("All answers are correct"));
        QVERIFY(f.find<QWidget>(QStringLiteral("scoreBoardAllCorrect")));
        QCOMPARE(f.find<ResultPill>(QStringLiteral("resultPill"))->text(), QStringLiteral("Meera"));
        QVERIFY(!f.find<QWidget>(QStringLiteral("resultPillClass")));
    }

    void refusedSubmissionKeepsTheAnswers()
    {
        QVERIFY(openAs(backendUser("parent"), false));
        QTRY_VERIFY_WITH_TIMEOUT(tile(), 15000);
        f.backend->on("POST", QStringLiteral("/api/online-tests/12/submit"),
                      CannedReply::json(Json{{"success", false}, {"message", "This test has already been submitted."}}, 422));
        QVERIFY(startTest());
        clickInView(option(0, QStringLiteral("B")));
        QTRY_COMPARE_WITH_TIMEOUT(option(0, QStringLiteral("B"))->look(), onlineTests::OptionLook::selected, 15000);
        click(f.find<QWidget>(QStringLiteral("onlineTestSubmitButton")));
        QTRY_COMPARE_WITH_TIMEOUT(toastText(), QStringLiteral("This test has already been submitted."), 15000);
        // The button may come back a moment after the toast, hence the wait. With it enabled and B
        // still selected, the same answers can be sent again.
        QTRY_VERIFY_WITH_TIMEOUT(f.find<QPushButton>(QStringLiteral("onlineTestSubmitButton"))->isEnabled(), 15000);
        QCOMPARE(f.find<QPushButton>(QStringLiteral("onlineTestSubmitButton"))->text(), QStringLiteral("Submit Test"));
        QCOMPARE(option(0, QStringLiteral("B"))->look(), onlineTests::OptionLook::selected);
        QVERIFY(attemptScreen());
    }

    // Review: B chosen against D marks B wrong and D correct; an unanswered question marks only
    // D; nothing can be tapped; "Done" closes without a reload.
    void reviewMarksWrongAndCorrect()
    {
        QVERIFY(openAs(backendUser("parent"), true));
        QTRY_VERIFY_WITH_TIMEOUT(tile(), 15000);
        // The 1 comes from the list reply, the 0/2 further down from the attempt block of the
        // detail.
        QCOMPARE(tile()->status(), QStringLiteral("Review 1"));
        QVERIFY(startTest());
        QCOMPARE(f.find<ElidedLabel>(QStringLiteral("onlineTestAttemptSubtitle"))->text(), QStringLiteral("Score 0/2"));
        using L = onlineTests::OptionLook;
        QCOMPARE(option(0, QStringLiteral("B"))->look(), L::wrong);
        QCOMPARE(option(0, QStringLiteral("D"))->look(), L::correct);
        QVERIFY(option(0, QStringLiteral("B"))->findChild<QWidget *>(QStringLiteral("answerOptionCross")));
        QVERIFY(option(0, QStringLiteral("D"))->findChild<QWidget *>(QStringLiteral("answerOptionTick")));
        QCOMPARE(option(0, QStringLiteral("A"))->look(), L::neutral);
        QCOMPARE(option(1, QStringLiteral("D"))->look(), L::correct);
        QCOMPARE(option(1, QStringLiteral("A"))->look(), L::neutral);
        QVERIFY(!option(1, QStringLiteral("A"))->isTappable());
        clickInView(option(1, QStringLiteral("A")));
        QCOMPARE(option(1, QStringLiteral("A"))->look(), L::neutral);
        QVERIFY(!f.find<QWidget>(QStringLiteral("onlineTestSubmitButton")));
        click(f.find<QWidget>(QStringLiteral("onlineTestDoneButton")));
        QTRY_VERIFY_WITH_TIMEOUT(!attemptScreen(), 15000);
        // Still the one request from opening the list: a review changes nothing there.
        QCOMPARE(f.requestsTo(QStringLiteral("/api/online-tests")), 1);
    }

    void reviewWithoutAttemptShowsTheCount()
    {
        QVERIFY(openAs(backendUser("parent"), true));
        // Replaces the detail that openAs registered. This works because the detail is first asked
        // for when startTest clicks the tile.
        f.backend->on("GET", QStringLiteral("/api/online-tests/12"), CannedReply::json(reviewDetail(false)));
        QTRY_VERIFY_WITH_TIMEOUT(tile(), 15000);
        QVERIFY(startTest());
        QCOMPARE(f.find<ElidedLabel>(QStringLiteral("onlineTestAttemptSubtitle"))->text(), QStringLiteral("2 questions"));
    }

    void detailFailureShowsThePanel()
    {
        QVERIFY(openAs(backendUser("parent"), false));
        f.backend->on("GET", QStringLiteral("/api/online-tests/12"), CannedReply::json(Json{{"success", false}, {"message", "Gone"}}, 404));
        QTRY_VERIFY_WITH_TIMEOUT(tile(), 15000);
        // startTest() isn't used here: it waits for an option, which a failed detail never brings,
        // and would return false after five seconds.
        click(tile());
        QTRY_VERIFY_WITH_TIMEOUT(f.find<QWidget>(QStringLiteral("onlineTestAttemptFailed")) && f.find<QWidget>(QStringLiteral("onlineTestAttemptFailed"))->isVisible(), 15000);
    }
};

QTEST_MAIN(OnlineTestAttemptTest)
#include "test_online_test_attempt_screen.moc"
