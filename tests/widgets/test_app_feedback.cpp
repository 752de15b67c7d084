// Toasts and snack bars: one toast at a time at the top, its style by the word test or the
// caller's word, its own 4-second timer that never removes a newer toast.
#include "widgets/app_feedback.h"
#include "core/navigator.h"
#include "support/environment.h"
#include "support/navigation.h"
#include "widgets/elided_label.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QPointer>
#include <QToolButton>

using namespace qb;

class AppFeedbackTest : public QObject
{
    Q_OBJECT
private:
    QPointer<Navigator> m_navigator;

    static QWidget *toast() { return AppFeedback::currentToast(); }
    static QString toastText()
    {
        QWidget *t = toast();
        return t ? t->findChild<ElidedLabel *>(QStringLiteral("feedbackToastMessage"))->text() : QString();
    }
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
        AppFeedback::setToastDuration(AppFeedback::kToastMs);
        m_navigator = new Navigator;
        QVERIFY(test::showNavigator(m_navigator));
    }

    void cleanup() { test::destroyNavigator(m_navigator); }

    void wordTestDecidesTheStyle_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("error");
        QTest::newRow("unable") << "Unable to load data" << true;
        QTest::newRow("failed, any case") << "FAILED to get data" << true;
        QTest::newRow("denied") << "Permission denied" << true;
        QTest::newRow("required") << "Class is required" << true;
        QTest::newRow("inside a longer word") << "Token invalidated" << true;
        QTest::newRow("plural") << "2 errors found" << true;
        QTest::newRow("mismatch is no error word") << "Passwords do not match" << false;
        QTest::newRow("saved") << "Home location saved" << false;
    }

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

    void theCallerCanForceTheErrorStyle()
    {
        AppFeedback::showMessage(QStringLiteral("Could not reach the school"), true);
        QCOMPARE(toast()->property("isError").toBool(), true);
        // showMessage does not look at the words.
        AppFeedback::showMessage(QStringLiteral("Upload failed"));
        QCOMPARE(toast()->property("isError").toBool(), false);
    }

    void snackBarText_data()
    {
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
        const TextSpan rich{QStringLiteral("Saved "),
                            {{QStringLiteral("3"), {}}, {QStringLiteral(" rows"), {{QStringLiteral("!"), {}}}}}};
        const SnackBarRequest requests[] = {SnackBarRequest::plain(QStringLiteral("Saved")), SnackBarRequest::rich(rich),
                                            SnackBarRequest{}};
        const auto text = AppFeedback::snackBarText(requests[kind]);
        QCOMPARE(text.has_value(), !expected.isNull());
        if (text)
            QCOMPARE(*text, expected);
    }

    void blankSnackBarLeavesTheToastOnScreen()
    {
        AppFeedback::showMessage(QStringLiteral("Saved"));
        QPointer<QWidget> first = toast();
        AppFeedback::showSnackBar(SnackBarRequest::plain(QStringLiteral("   ")));
        AppFeedback::showSnackBar(SnackBarRequest::plain(QString()));
        AppFeedback::showSnackBar(SnackBarRequest{});
        AppFeedback::messenger().showSnackBar(SnackBarRequest::rich(TextSpan{QStringLiteral(" "), {}}));
        QCOMPARE(toast(), first.data());
        QCOMPARE(toastText(), QStringLiteral("Saved"));
        // The messenger shows like showSnackBar.
        AppFeedback::messenger().showSnackBar(SnackBarRequest::plain(QStringLiteral("Invalid PIN")));
        QCOMPARE(toastText(), QStringLiteral("Invalid PIN"));
        QVERIFY(toast()->property("isError").toBool());
    }

    void aNewerToastReplacesTheOlderAtOnce()
    {
        AppFeedback::showMessage(QStringLiteral("A"));
        QPointer<QWidget> a = toast();
        AppFeedback::showMessage(QStringLiteral("B"));
        QVERIFY(!a || !a->isVisible());
        QCOMPARE(toastText(), QStringLiteral("B"));
        QCOMPARE(visibleToasts(), 1);
    }

    void eachToastKeepsItsOwnTimer()
    {
        // The real times scaled by a quarter: A at 0 s, B at 3 s, A's timer at 4 s, B gone at 7 s.
        AppFeedback::setToastDuration(1000);
        QElapsedTimer clock;
        clock.start();
        AppFeedback::showMessage(QStringLiteral("A"));
        QTest::qWait(750);
        AppFeedback::showMessage(QStringLiteral("B"));
        QPointer<QWidget> b = toast();
        const qint64 shownB = clock.elapsed();
        QTest::qWait(int(1250 - clock.elapsed()));
        QCOMPARE(toast(), b.data()); // A's timer has passed and left B alone
        QVERIFY(b->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!toast(), 3000);
        QVERIFY2(clock.elapsed() - shownB >= 1000, "B went before its own 4 seconds");
        QTRY_VERIFY(!b);
    }

    void closingRemovesAtOnceAndTheOldTimerSparesTheNext()
    {
        AppFeedback::setToastDuration(400);
        AppFeedback::showMessage(QStringLiteral("A"));
        QPointer<QWidget> a = toast();
        QTest::mouseClick(a->findChild<QToolButton *>(QStringLiteral("feedbackToastClose")), Qt::LeftButton);
        QVERIFY(!toast());
        QTRY_VERIFY(!a);
        QTest::qWait(200);
        AppFeedback::setToastDuration(5000);
        AppFeedback::showMessage(QStringLiteral("B"));
        QTest::qWait(400); // A's 400 ms would have passed by now
        QCOMPARE(toastText(), QStringLiteral("B"));
    }

    void swipingUpDismisses()
    {
        AppFeedback::showMessage(QStringLiteral("A"));
        QWidget *t = toast();
        QCoreApplication::processEvents();
        const QPoint start(t->width() / 2, 30);
        QTest::mousePress(t, Qt::LeftButton, {}, start);
        QTest::mouseMove(t, start + QPoint(0, -10));
        QTest::mouseRelease(t, Qt::LeftButton, {}, start + QPoint(0, -10));
        QVERIFY(toast()); // a short drag snaps back
        QTest::mousePress(t, Qt::LeftButton, {}, start);
        QTest::mouseRelease(t, Qt::LeftButton, {}, start + QPoint(0, -40));
        QVERIFY(!toast());
    }

    void layoutAtTheTopWithFourLinesAtMost()
    {
        m_navigator->resize(800, 600);
        AppFeedback::showMessage(QStringLiteral("one\ntwo\nthree\nfour\nfive\nsix"), true);
        QWidget *t = toast();
        QWidget *box = t->findChild<QWidget *>(QStringLiteral("feedbackToastBox"));
        QCoreApplication::processEvents();
        const QRect inNavigator(box->mapTo(m_navigator, QPoint(0, 0)), box->size());
        QCOMPARE(inNavigator.left(), 14);
        QCOMPARE(m_navigator->width() - inNavigator.right() - 1, 14);
        QCOMPARE(inNavigator.top(), 12);
        const QStringList lines = t->findChild<ElidedLabel *>()->visibleLines();
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines.mid(0, 3), (QStringList{"one", "two", "three"}));
        QVERIFY2(lines.last().endsWith(QChar(0x2026)), qPrintable(lines.last()));
    }

    void withoutANavigatorNothingIsShown()
    {
        test::destroyNavigator(m_navigator);
        AppFeedback::showMessage(QStringLiteral("Saved"));
        QVERIFY(!toast());
        QVERIFY(!FloatingSnackBar::show(SnackBarRequest::plain(QStringLiteral("Saved"))));
    }

    void floatingSnackBarAtTheBottomForItsDuration()
    {
        SnackBarRequest request = SnackBarRequest::plain(QStringLiteral("Wrong account password"));
        request.durationMs = 300;
        QPointer<QWidget> bar = FloatingSnackBar::show(request);
        QVERIFY(bar);
        QCoreApplication::processEvents();
        QVERIFY(bar->geometry().bottom() > m_navigator->height() / 2);
        QVERIFY(!toast()); // the bar is no toast
        QTRY_VERIFY(!FloatingSnackBar::current());
        QTRY_VERIFY(!bar);
    }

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
