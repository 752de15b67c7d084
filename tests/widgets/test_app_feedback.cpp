// Toasts and snack bars: one toast at a time at the top, its style by the message's kind (the
// word test only for a snack-bar request without one), its own 4-second timer that never
// removes a newer toast.
#include "widgets/app_feedback.h"
#include "core/app_theme.h"
#include "core/navigator.h"
#include "support/environment.h"
#include "support/navigation.h"
#include "support/settle.h"
#include "widgets/elided_label.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPushButton>
#include <QPointer>
#include <QToolButton>

using namespace qb;

// Test tables keep their values through Qt's metatype system, so the enum is registered for
// addColumn and QFETCH. The macro has to stand outside any namespace, hence the qualified name.
Q_DECLARE_METATYPE(qb::MessageKind)

class AppFeedbackTest : public QObject
{
    Q_OBJECT
private:
    // Reads as null once the navigator is deleted. withoutANavigatorNothingIsShown destroys it in
    // the middle of a test, and cleanup runs after that all the same.
    QPointer<Navigator> m_navigator;

    static QWidget *toast() { return AppFeedback::currentToast(); }
    // Gives a null string when no toast is up, so a comparison with the expected text fails
    // instead of following a null pointer.
    static QString toastText()
    {
        QWidget *t = toast();
        return t ? t->findChild<ElidedLabel *>(QStringLiteral("feedbackToastMessage"))->text() : QString();
    }
    // The painted ground of the toast on screen: a point of its box left of the sign, half way
    // down, read from the toast as drawn.
    static QColor paintedGround()
    {
        QWidget *t = toast();
        if (!t)
            return {};
        // Lets pending layout run, so that the box has its final size and place before the point
        // is worked out.
        QCoreApplication::processEvents();
        QWidget *box = t->findChild<QWidget *>(QStringLiteral("feedbackToastBox"));
        const QImage painted = t->grab().toImage();
        const qreal scale = painted.devicePixelRatio();
        // The point is moved from the box's coordinates to the toast's, because the picture is of
        // the toast. The picture counts device pixels: at a ratio of 2, the point (20, 40) is read
        // at (40, 80).
        const QPoint at = box->mapTo(t, QPoint(6, box->height() / 2));
        return painted.pixelColor(QPoint(int(at.x() * scale), int(at.y() * scale)));
    }
    // Green must lead both other channels by more than 30: (30, 140, 60) is green, (120, 140, 60)
    // is not, being only 20 above red.
    static bool isGreen(const QColor &c) { return c.green() > c.red() + 30 && c.green() > c.blue() + 30; }
    static bool near(const QColor &a, const QColor &b)
    {
        return std::abs(a.red() - b.red()) <= 6 && std::abs(a.green() - b.green()) <= 6 && std::abs(a.blue() - b.blue()) <= 6;
    }
    // Gives the expected ground for a kind's name. Any name other than success and refusal gets
    // the failure colour.
    static QColor groundOf(const QString &kind)
    {
        if (kind == QLatin1String("success"))
            return Palette::toastSuccess.pick();
        return kind == QLatin1String("refusal") ? Palette::toastRefusal.pick() : Palette::toastFailure.pick();
    }
    // Whether the painted bar holds a pixel of tint (its sign).
    static bool paintsTint(QWidget *bar, const QColor &tint)
    {
        QCoreApplication::processEvents();
        const QImage painted = bar->grab().toImage();
        // Walks the picture in its own pixels, so no scaling is needed here, and stops at the
        // first match. One pixel within 6 of the tint in each channel is enough.
        for (int y = 0; y < painted.height(); ++y)
            for (int x = 0; x < painted.width(); ++x)
                if (near(painted.pixelColor(x, y), tint))
                    return true;
        return false;
    }

    // Looks through all the overlay's widgets, not just the current toast, so an older toast left
    // on screen would be counted. Hidden ones are left out, as a replaced toast may still exist
    // for a moment.
    int visibleToasts() const
    {
        int count = 0;
        for (QWidget *w : m_navigator->overlay()->overlayWidgets())
            count += w->objectName() == QLatin1String("feedbackToast") && w->isVisible();
        return count;
    }

private slots:
    void init()
    {
        // The duration is shared by the whole process and some tests change it, so each test
        // starts again from the default.
        AppFeedback::setToastDuration(AppFeedback::kToastMs);
        m_navigator = new Navigator;
        QVERIFY(test::showNavigator(m_navigator));
    }

    // The toasts live in the navigator's overlay, so destroying it after each test keeps a toast
    // from showing up in the next one.
    void cleanup() { test::destroyNavigator(m_navigator); }

    void wordTestDecidesTheStyle_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("error");
        QTest::newRow("unable") << "Unable to load data" << true;
        QTest::newRow("failed, any case") << "FAILED to get data" << true;
        QTest::newRow("denied") << "Permission denied" << true;
        QTest::newRow("required") << "Class is required" << true;
        // Error words also count inside longer ones: "invalidated" holds "invalid", and "errors"
        // in the next row holds "error".
        QTest::newRow("inside a longer word") << "Token invalidated" << true;
        QTest::newRow("plural") << "2 errors found" << true;
        QTest::newRow("mismatch is no error word") << "Passwords do not match" << false;
        QTest::newRow("saved") << "Home location saved" << false;
    }

    // Checks the word test by itself first, then that a request without a kind carries the same
    // answer to the toast's isError property.
    void wordTestDecidesTheStyle()
    {
        QFETCH(QString, text);
        QFETCH(bool, error);
        QCOMPARE(AppFeedback::looksLikeError(text), error);
        AppFeedback::showSnackBar(SnackBarRequest::plain(text));
        QVERIFY(toast());
        QCOMPARE(toast()->property("isError").toBool(), error);
        QCOMPARE(toastText(), text);
    }

    // Each message shown with the kind its caller knows: refusals of input and failures of the
    // server never in the green of a completed action, whatever their words.
    void theKindDecidesThePaintedStyle_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<MessageKind>("kind");
        QTest::addColumn<QString>("kindName");
        QTest::addColumn<bool>("viaSnackBar"); // a snack-bar request carrying the kind
        const auto refusal = MessageKind::refusal;
        QTest::newRow("duplicate row") << "This row already exists" << refusal << "refusal" << false;
        QTest::newRow("times") << "Enter valid start/end time" << refusal << "refusal" << false;
        QTest::newRow("periods") << "Enter total periods from 1 to 20" << refusal << "refusal" << false;
        QTest::newRow("nothing to copy") << "Select subject, period name, or teacher first" << refusal << "refusal" << false;
        QTest::newRow("save before create") << "Create timetable before saving" << refusal << "refusal" << false;
        QTest::newRow("share before create") << "Create timetable before sharing" << refusal << "refusal" << false;
        QTest::newRow("mobile") << "Enter 10 digit mobile number" << refusal << "refusal" << true;
        QTest::newRow("server refuses") << "School name already taken" << MessageKind::failure << "failure" << false;
        QTest::newRow("server fails, snack bar") << "School name already taken" << MessageKind::failure << "failure" << true;
        QTest::newRow("completed") << "Timetable content saved" << MessageKind::success << "success" << false;
        // By its words this would be an error, as "Invalid PIN" is in a later test. The kind that
        // comes with the request has to win over them.
        QTest::newRow("completed, with an error word") << "Invalid entries removed" << MessageKind::success << "success" << true;
    }

    // Both ways of showing end in the same toast. The colour is read from the painted picture, and
    // the kind property is checked separately, so a toast with the right kind but the wrong paint
    // still fails.
    void theKindDecidesThePaintedStyle()
    {
        QFETCH(QString, text);
        QFETCH(MessageKind, kind);
        QFETCH(QString, kindName);
        QFETCH(bool, viaSnackBar);
        if (viaSnackBar)
            AppFeedback::showSnackBar(SnackBarRequest::plain(text, kind));
        else
            AppFeedback::showMessage(text, kind);
        QCOMPARE(toastText(), text);
        const QColor ground = paintedGround();
        QVERIFY2(near(ground, groundOf(kindName)), qPrintable(ground.name()));
        // Does not rely on the palette: were the refusal or failure colour itself green, the check
        // above would pass and this one would fail.
        QCOMPARE(isGreen(ground), kind == MessageKind::success);
        QCOMPARE(toast()->property("kind").toString(), kindName);
    }

    // A request without a kind: its words decide, and the painted ground follows them.
    void withoutAKindTheWordsDecideThePaintedStyle_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("green");
        QTest::newRow("failed") << "Upload failed" << false;
        QTest::newRow("required") << "Class is required" << false;
        QTest::newRow("no error word") << "Home location saved" << true;
    }

    // Words can only choose between two grounds: an error word gives the failure colour, not the
    // refusal one, and any other text gives the success colour.
    void withoutAKindTheWordsDecideThePaintedStyle()
    {
        QFETCH(QString, text);
        QFETCH(bool, green);
        AppFeedback::showSnackBar(SnackBarRequest::plain(text));
        const QColor ground = paintedGround();
        QCOMPARE(isGreen(ground), green);
        QVERIFY(near(ground, green ? Palette::toastSuccess.pick() : Palette::toastFailure.pick()));
    }

    // The bottom bar keeps the theme's ground and marks a refusal or a failure with its sign.
    void floatingSnackBarSignsItsKind_data()
    {
        QTest::addColumn<MessageKind>("kind");
        QTest::addColumn<bool>("amberSign");
        QTest::addColumn<bool>("redSign");
        QTest::newRow("refusal") << MessageKind::refusal << true << false;
        QTest::newRow("failure") << MessageKind::failure << false << true;
        QTest::newRow("success") << MessageKind::success << false << false;
    }

    // Searches the whole bar for each of the two sign colours, so it also shows that a refusal has
    // no red sign, a failure no amber one, and a success neither.
    void floatingSnackBarSignsItsKind()
    {
        QFETCH(MessageKind, kind);
        QFETCH(bool, amberSign);
        QFETCH(bool, redSign);
        QWidget *bar = FloatingSnackBar::show(SnackBarRequest::plain(QStringLiteral("Enter 10 digit mobile number"), kind));
        QVERIFY(bar);
        QCOMPARE(paintsTint(bar, Palette::warning.pick()), amberSign);
        QCOMPARE(paintsTint(bar, Palette::error.pick()), redSign);
    }

    void snackBarText_data()
    {
        // The number is also the index into the requests array of the test, so the order there has
        // to match.
        QTest::addColumn<int>("kind"); // 0 plain, 1 rich, 2 not text
        QTest::addColumn<QString>("expected"); // null: none
        QTest::newRow("plain") << 0 << "Saved";
        QTest::newRow("rich spans joined in order") << 1 << "Saved 3 rows!";
        QTest::newRow("no text") << 2 << QString();
    }

    void snackBarText()
    {
        QFETCH(int, kind);
        QFETCH(QString, expected);
        // A span's own text comes before its children's, at every depth: "Saved ", then "3", then
        // " rows" with its child "!", which gives "Saved 3 rows!".
        const TextSpan rich{QStringLiteral("Saved "),
                            {{QStringLiteral("3"), {}}, {QStringLiteral(" rows"), {{QStringLiteral("!"), {}}}}}};
        const SnackBarRequest requests[] = {SnackBarRequest::plain(QStringLiteral("Saved")), SnackBarRequest::rich(rich),
                                            SnackBarRequest{}};
        const auto text = AppFeedback::snackBarText(requests[kind]);
        // A null string in the table means that no text is expected. An expected empty text would
        // be a different case, so isNull is asked, not isEmpty.
        QCOMPARE(text.has_value(), !expected.isNull());
        if (text)
            QCOMPARE(*text, expected);
    }

    // Tries spaces, a null string, a request with no text and a rich text of one space. None of
    // them may replace the toast or change its text.
    void blankSnackBarLeavesTheToastOnScreen()
    {
        AppFeedback::showMessage(QStringLiteral("Saved"), MessageKind::success);
        QPointer<QWidget> first = toast();
        AppFeedback::showSnackBar(SnackBarRequest::plain(QStringLiteral("   ")));
        AppFeedback::showSnackBar(SnackBarRequest::plain(QString()));
        AppFeedback::showSnackBar(SnackBarRequest{});
        AppFeedback::messenger().showSnackBar(SnackBarRequest::rich(TextSpan{QStringLiteral(" "), {}}));
        QCOMPARE(toast(), first.data());
        // Needed beside the pointer check, which would also pass if the toast had been deleted and
        // both sides were null.
        QCOMPARE(toastText(), QStringLiteral("Saved"));
        // The messenger shows like showSnackBar.
        AppFeedback::messenger().showSnackBar(SnackBarRequest::plain(QStringLiteral("Invalid PIN")));
        QCOMPARE(toastText(), QStringLiteral("Invalid PIN"));
        QVERIFY(toast()->property("isError").toBool());
    }

    void aNewerToastReplacesTheOlderAtOnce()
    {
        AppFeedback::showMessage(QStringLiteral("A"), MessageKind::success);
        QPointer<QWidget> a = toast();
        AppFeedback::showMessage(QStringLiteral("B"), MessageKind::success);
        // The old toast may already be deleted or only be hidden and waiting for it; both count as
        // gone.
        QVERIFY(!a || !a->isVisible());
        QCOMPARE(toastText(), QStringLiteral("B"));
        QCOMPARE(visibleToasts(), 1);
    }

    void eachToastKeepsItsOwnTimer()
    {
        // A, with 400 ms, is replaced by B, with 1000 ms, while A's timer still runs.
        AppFeedback::setToastDuration(400);
        QElapsedTimer clock;
        clock.start();
        AppFeedback::showMessage(QStringLiteral("A"), MessageKind::success);
        // A toast takes the duration in force when it is shown. Changing it here leaves A at 400
        // ms and gives B 1000 ms.
        AppFeedback::setToastDuration(1000);
        AppFeedback::showMessage(QStringLiteral("B"), MessageKind::success);
        QPointer<QWidget> b = toast();
        const qint64 shownB = clock.elapsed();
        // A 400 ms timer started now fires after A's: A's timer has passed and left B alone.
        QWidget *shownThen = nullptr;
        bool visibleThen = false;
        // The state is noted inside the callback, at the moment the timer fires. Read after the
        // call returns, it could already belong to a later time.
        QVERIFY(test::passTimersOf(400, [&] {
            shownThen = toast();
            visibleThen = b && b->isVisible();
        }));
        QCOMPARE(shownThen, b.data());
        QVERIFY(visibleThen);
        QTRY_VERIFY_WITH_TIMEOUT(!toast(), 5000);
        QVERIFY2(clock.elapsed() - shownB >= 1000, "B went before its own 4 seconds");
        // The toast stops being the current one before its widget is deleted, so the deletion is
        // waited for separately.
        QTRY_VERIFY(!b);
    }

    void closingRemovesAtOnceAndTheOldTimerSparesTheNext()
    {
        AppFeedback::setToastDuration(400);
        AppFeedback::showMessage(QStringLiteral("A"), MessageKind::success);
        QPointer<QWidget> a = toast();
        // The close button clears the current toast within the click, while the widget itself goes
        // later, through the event loop.
        QTest::mouseClick(a->findChild<QToolButton *>(QStringLiteral("feedbackToastClose")), Qt::LeftButton);
        QVERIFY(!toast());
        QTRY_VERIFY(!a);
        // B gets far longer than the 400 ms waited below, so if it vanished in that time, A's old
        // timer would be the cause and not its own.
        AppFeedback::setToastDuration(5000);
        AppFeedback::showMessage(QStringLiteral("B"), MessageKind::success);
        // A 400 ms timer started now fires after A's 400 ms would have.
        QString shownThen;
        QVERIFY(test::passTimersOf(400, [&] { shownThen = toastText(); }));
        QCOMPARE(shownThen, QStringLiteral("B"));
    }

    // The distance between press and release decides: 10 pixels up keeps the toast, 40 dismisses
    // it.
    void swipingUpDismisses()
    {
        AppFeedback::showMessage(QStringLiteral("A"), MessageKind::success);
        QWidget *t = toast();
        QCoreApplication::processEvents();
        const QPoint start(t->width() / 2, 30);
        QTest::mousePress(t, Qt::LeftButton, {}, start);
        QTest::mouseMove(t, start + QPoint(0, -10));
        QTest::mouseRelease(t, Qt::LeftButton, {}, start + QPoint(0, -10));
        QVERIFY(toast()); // a short drag snaps back
        QTest::mousePress(t, Qt::LeftButton, {}, start);
        // No move is sent this time, so the release position alone has to be enough. It lies at y
        // = -10, above the toast, but the event is sent to the toast directly and still arrives.
        QTest::mouseRelease(t, Qt::LeftButton, {}, start + QPoint(0, -40));
        QVERIFY(!toast());
    }

    void layoutAtTheTopWithFourLinesAtMost()
    {
        m_navigator->resize(800, 600);
        AppFeedback::showMessage(QStringLiteral("one\ntwo\nthree\nfour\nfive\nsix"), MessageKind::failure);
        QWidget *t = toast();
        QWidget *box = t->findChild<QWidget *>(QStringLiteral("feedbackToastBox"));
        QCoreApplication::processEvents();
        const QRect inNavigator(box->mapTo(m_navigator, QPoint(0, 0)), box->size());
        QCOMPARE(inNavigator.left(), 14);
        // QRect::right() is the last column inside the box, hence the extra 1: at a width of 800
        // the box ends at column 785, and 800 - 785 - 1 = 14.
        QCOMPARE(m_navigator->width() - inNavigator.right() - 1, 14);
        QCOMPARE(inNavigator.top(), 12);
        const QStringList lines = t->findChild<ElidedLabel *>()->visibleLines();
        // Six lines of text are cut to four: the first three stay whole, and the fourth ends in an
        // ellipsis to mark what was left out.
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines.mid(0, 3), (QStringList{"one", "two", "three"}));
        QVERIFY2(lines.last().endsWith(QChar(0x2026)), qPrintable(lines.last()));
    }

    // Without a navigator there is no overlay to put anything on: showMessage does nothing and
    // FloatingSnackBar::show returns null.
    void withoutANavigatorNothingIsShown()
    {
        test::destroyNavigator(m_navigator);
        AppFeedback::showMessage(QStringLiteral("Saved"), MessageKind::success);
        QVERIFY(!toast());
        QVERIFY(!FloatingSnackBar::show(SnackBarRequest::plain(QStringLiteral("Saved"))));
    }

    void floatingSnackBarAtTheBottomForItsDuration()
    {
        SnackBarRequest request = SnackBarRequest::plain(QStringLiteral("Wrong account password"));
        // The bar takes its time on screen from its own request, not from the toast duration.
        request.durationMs = 300;
        QPointer<QWidget> bar = FloatingSnackBar::show(request);
        QVERIFY(bar);
        QCoreApplication::processEvents();
        // The lower edge has to lie in the bottom half of the navigator; the exact distance from
        // the edge is left open.
        QVERIFY(bar->geometry().bottom() > m_navigator->height() / 2);
        QVERIFY(!toast()); // the bar is no toast
        QTRY_VERIFY(!FloatingSnackBar::current());
        QTRY_VERIFY(!bar);
    }

    // One click must run the callback exactly once and also take the bar away at once, without
    // waiting for its duration to end.
    void floatingSnackBarActionRunsAndCloses()
    {
        int actions = 0;
        SnackBarRequest request = SnackBarRequest::plain(QStringLiteral("Message deleted"));
        request.actionLabel = QStringLiteral("Undo");
        request.onAction = [&actions] { ++actions; };
        QWidget *bar = FloatingSnackBar::show(request);
        QTest::mouseClick(bar->findChild<QPushButton *>(QStringLiteral("floatingSnackBarAction")), Qt::LeftButton);
        QCOMPARE(actions, 1);
        QVERIFY(!FloatingSnackBar::current());
    }
};

QB_TEST_MAIN(AppFeedbackTest)
#include "test_app_feedback.moc"
