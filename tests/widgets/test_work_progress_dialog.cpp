// Long work followed from a dialog: quick work shows none, long work shows what it does and
// how far it is, Cancel ends it, and so do the end of the screen that started it and a close
// of the window, which then no longer waits for the work to end.
#include "core/navigator.h"
#include "support/await.h"
#include "support/environment.h"
#include "support/navigation.h"
#include "support/settle.h"
#include "widgets/work_progress_dialog.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QThreadPool>
#include <QTimer>

#include <atomic>

using namespace qb;

namespace {

// Work that goes on until it is cancelled, a piece at a time, counting 10 pieces of 1000.
struct UntilCancelled
{
    std::shared_ptr<std::atomic<bool>> started = std::make_shared<std::atomic<bool>>(false);

    int operator()(WorkProgress &progress) const
    {
        progress.setTotal(1000);
        progress.advance(100);
        started->store(true);
        for (;;) {
            progress.throwIfCancelled();
            QThread::yieldCurrentThread();
        }
    }
};

// The task's outcome: its value, or "cancelled".
QString outcomeOf(QCoro::Task<int> task)
{
    try {
        return QString::number(test::awaitTask(std::move(task), 60000));
    } catch (const WorkCancelled &) {
        return QStringLiteral("cancelled");
    }
}

} // namespace

class WorkProgressDialogTest : public QObject
{
    Q_OBJECT

    QPointer<Navigator> m_nav;

    ModalHandle dialog() const
    {
        for (const ModalHandle &handle : m_nav->overlay()->modals()) {
            if (handle.content() && handle.content()->objectName() == QLatin1String("workProgressContent"))
                return handle;
        }
        return {};
    }
    QString text(const char *name) const
    {
        auto *label = dialog().content() ? dialog().content()->findChild<QLabel *>(QLatin1String(name)) : nullptr;
        return label && label->isVisible() ? label->text() : QString();
    }

private slots:
    void init()
    {
        m_nav = new Navigator;
        m_nav->addRoute(QStringLiteral("/home"), [](const RouteSettings &) { return new QLabel(QStringLiteral("home")); });
        QVERIFY(test::showNavigator(m_nav, QStringLiteral("/home"), QSize(800, 600)));
    }
    void cleanup()
    {
        test::destroyNavigator(m_nav);
        QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
    }

    // Work that ends before the dialog's moment gives its value, and no dialog ever opens.
    void quickWorkShowsNoDialog()
    {
        QCoro::Task<int> running = runWithProgressDialog(m_nav, QStringLiteral("Reading staff.xlsx"), QStringLiteral("Reading"),
                                                         [](WorkProgress &) { return 7; });
        QCOMPARE(outcomeOf(std::move(running)), QStringLiteral("7"));
        bool opened = true;
        QVERIFY(test::passTimersOf(kWorkProgressDialogDelayMs, [&] { opened = dialog().isValid(); }));
        QVERIFY(!opened);
    }

    // Long work shows its name and how far it is; Cancel, clicked, ends it and the dialog.
    void cancelEndsLongWork()
    {
        UntilCancelled work;
        bool done = false;
        QString outcome;
        auto follow = [](QCoro::Task<int> task, bool &done, QString &outcome) -> QCoro::Task<> {
            try {
                outcome = QString::number(co_await std::move(task));
            } catch (const WorkCancelled &) {
                outcome = QStringLiteral("cancelled");
            }
            done = true;
        };
        QCoro::Task<> following =
            follow(runWithProgressDialog(m_nav, QStringLiteral("Reading staff.xlsx"), QStringLiteral("Reading"), work), done, outcome);
        QTRY_VERIFY_WITH_TIMEOUT(dialog().isValid(), 10000);
        QCOMPARE(text("workProgressTitle"), QStringLiteral("Reading staff.xlsx"));
        QTRY_COMPARE(text("workProgressText"), QStringLiteral("Reading 10%"));
        // Esc does not leave the work running unseen.
        QTest::keyClick(dialog().content(), Qt::Key_Escape);
        QVERIFY(test::drainEvents());
        QVERIFY(dialog().isValid());
        auto *cancel = dialog().content()->findChild<QPushButton *>(QStringLiteral("workProgressCancel"));
        QVERIFY(cancel && cancel->isVisible());
        QTest::mouseClick(cancel, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        QCOMPARE(outcome, QStringLiteral("cancelled"));
        QTRY_VERIFY(!dialog().isValid());
    }

    // The work of a screen that goes away is cancelled.
    void theOwnersEndCancelsTheWork()
    {
        auto *owner = new QObject;
        UntilCancelled work;
        QCoro::Task<int> running = runWithProgressDialog(owner, QStringLiteral("Reading staff.xlsx"), QStringLiteral("Reading"), work);
        QTRY_VERIFY(work.started->load());
        delete owner;
        QCOMPARE(outcomeOf(std::move(running)), QStringLiteral("cancelled"));
    }

    // Closing the window while the work runs quits the event loop as the program's close does;
    // the work is cancelled then, so the wait for the workers that ends the program ends too.
    // Left running, this work would never end.
    void closingTheWindowEndsTheWork()
    {
        UntilCancelled work;
        QCoro::Task<int> running = runWithProgressDialog(m_nav, QStringLiteral("Reading staff.xlsx"), QStringLiteral("Reading"), work);
        QTRY_VERIFY_WITH_TIMEOUT(dialog().isValid(), 10000);
        QWidget *window = m_nav->window();
        QVERIFY(window->isVisible());
        QTimer::singleShot(0, window, [window] { window->close(); });
        // Returns once the last window has closed.
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
        QCOMPARE(outcomeOf(std::move(running)), QStringLiteral("cancelled"));
    }
};

QB_TEST_MAIN(WorkProgressDialogTest)
#include "test_work_progress_dialog.moc"
