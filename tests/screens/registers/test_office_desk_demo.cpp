// The office executive's day tried as a new user would, against the sample backend: the demo
// office executive reads today's counts on the dashboard, follows the banner to the enquiries,
// resolves a complaint, delivers a courier, verifies a document and completes a request, and
// sees the counts change.
#include "core/dialogs.h"
#include "screens/registers/front_office_registers.h"
#include "screens/registers/office_desk_registers.h"
#include "screens/registers/office_executive_dashboard.h"
#include "screens/sample_session.h"
#include "screens/screen_fixture.h"
#include "services/api_config.h"
#include "support/sample_backend_client.h"

#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using qb::Json;

// The whole visit is one test function, because its steps build on each other: the counts read at
// the start are the baseline, each register visited takes one item off its count, and a single
// refresh at the end compares the two. Screens are pushed onto f.navigator from dashboard tiles
// and popped again, so the same dashboard lives through the test. The helpers find cards by title
// and click at the point the screen gives for a button, since the buttons belong to list cards and
// are not widgets of their own.
class OfficeDeskDemoTest : public QObject
{
    Q_OBJECT

    SampleBackendClient m_sample;
    // Stands in for HOME during the run, so files looked up there come from an empty directory
    // that is removed with the test object.
    QTemporaryDir m_home;
    QByteArray m_oldHome;
    ScreenFixture f;

    // Gives the first row whose title matches exactly, or -1. The -1 is used as a result too: the
    // test compares against it to show that a card has left the list.
    static int rowOf(OfficeRegisterScreen *screen, const QString &title)
    {
        for (int row = 0; row < screen->cards()->rowCount(); ++row) {
            if (screen->cards()->card(row).title == title)
                return row;
        }
        return -1;
    }

    // Clicks one control of a card with a real mouse event. The row is scrolled into view first,
    // because the click lands at a viewport position. The button is an index, 0 being the first,
    // or one of the special values: -1 for the status control and cornerButton for the one in the
    // corner.
    void press(OfficeRegisterScreen *screen, int row, int button)
    {
        QVERIFY(row >= 0);
        screen->list()->scrollTo(screen->cards()->index(row));
        const QPoint at = screen->actionPoint(row, button);
        // A null point means that the card has no such control at present, so there is nothing to
        // click.
        QVERIFY(!at.isNull());
        QTest::mouseClick(screen->list()->viewport(), Qt::LeftButton, {}, at);
    }

    // Chooses a word from the card's status menu.
    void chooseStatus(OfficeRegisterScreen *screen, int row, const QString &word)
    {
        press(screen, row, -1);
        QMenu *menu = nullptr;
        // The menu is looked up again on each try, as it may appear only after the click's events
        // have been handled.
        QTRY_VERIFY((menu = screen->findChild<QMenu *>(QStringLiteral("statusMenu"))) != nullptr);
        QAction *action = menu->findChild<QAction *>(QStringLiteral("status_") + word);
        QVERIFY(action);
        // Triggering runs the action without a click on the menu, so the menu is closed by hand
        // afterwards.
        action->trigger();
        menu->close();
    }

    // The register of that screen name the navigator shows now, once its list is in.
    OfficeRegisterScreen *current(const QString &name)
    {
        OfficeRegisterScreen *screen = nullptr;
        // The name is compared as well as the type, because all registers share one class. While
        // the dashboard is still on top the cast gives null and the wait goes on. Each of the two
        // waits has its own 15 seconds, and a null result tells the caller that one ran out.
        if (!QTest::qWaitFor([&] {
                screen = qobject_cast<OfficeRegisterScreen *>(f.navigator->currentPage());
                return screen && screen->objectName() == name;
            }, 15000))
            return nullptr;
        if (!QTest::qWaitFor([screen] { return !screen->isLoading(); }, 15000))
            return nullptr;
        return screen;
    }

    // Acts as soon as a status change's reload has brought the list back.
    static bool settled(OfficeRegisterScreen *screen, QSignalSpy &finished)
    {
        // Both halves are needed: before the action starts the screen is not loading either, and
        // the signal alone does not show that the list is back. The spy must therefore be made
        // before the click.
        return QTest::qWaitFor([&] { return finished.size() > 0 && !screen->isLoading(); }, 15000);
    }

    qint64 count(const QString &key) const
    {
        // A missing tile gives -1, which no check for at least 1 lets through.
        auto *tile = f.find<OfficeDashTile>(QStringLiteral("overviewCard_") + key);
        return tile ? tile->count() : -1;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        m_oldHome = qgetenv("HOME");
        // Set before the sample backend starts, so that everything begun from here on sees the
        // temporary directory.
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
        // Qt Test calls this after a failed test function too, so a dialog setup or an open page
        // does not outlast it.
        Dialogs::reset();
        f.tearDown();
    }

    void officeExecutivesDay()
    {
        QVERIFY(signInToSample(f, m_sample, "frontdesk@greenfield.example", "Desk@123"));
        // The page factories below hold this bare pointer and use it when a route is opened, so
        // f.auth has to live as long as the routes can be reached.
        AuthProvider *auth = f.auth.get();
        QVERIFY(f.open(QStringLiteral("/home"), [auth] { return new OfficeExecutiveDashboard(*auth); }));
        f.navigator->addRoute(QStringLiteral("/office-enquiries"), [auth](const RouteSettings &) { return new OfficeRegisterScreen(enquiryRegister(), *auth); });
        f.navigator->addRoute(QStringLiteral("/office-complaints"), [auth](const RouteSettings &) { return new OfficeRegisterScreen(complaintRegister(), *auth); });
        f.navigator->addRoute(QStringLiteral("/office-couriers"), [auth](const RouteSettings &) { return new OfficeRegisterScreen(courierRegister(), *auth); });
        f.navigator->addRoute(QStringLiteral("/office-documents"), [auth](const RouteSettings &) { return new OfficeRegisterScreen(documentRegister(), *auth); });
        f.navigator->addRoute(QStringLiteral("/office-student-requests"),
                              [auth](const RouteSettings &) { return new OfficeRegisterScreen(studentRequestRegister(), *auth); });
        auto *dashboard = qobject_cast<OfficeExecutiveDashboard *>(f.navigator->currentPage());
        QVERIFY(dashboard);
        // A load that fails also ends the loading state, so the eight summary entries are awaited
        // too before any count is read.
        QTRY_VERIFY_WITH_TIMEOUT(!dashboard->isLoading() && dashboard->summary().size() == 8, 15000);

        // Today's counts.
        const qint64 complaints = count(QStringLiteral("open_complaints"));
        const qint64 couriers = count(QStringLiteral("pending_couriers"));
        const qint64 missing = count(QStringLiteral("missing_docs"));
        const qint64 requests = count(QStringLiteral("pending_requests"));
        // Each of these four loses one item below, so each must start at 1 or more; a count of 1
        // ends at 0.
        QVERIFY(complaints >= 1 && couriers >= 1 && missing >= 1 && requests >= 1);
        QVERIFY(count(QStringLiteral("followup_today")) >= 1);
        QVERIFY(dashboard->errorText().isEmpty());

        // The banner leads to the enquiries.
        auto *banner = f.find<OfficeDashTile>(QStringLiteral("followUpBanner"));
        QVERIFY(banner->isVisible());
        QVERIFY(banner->text().endsWith(QStringLiteral(" follow-up today")));
        click(banner);
        QVERIFY(current(QStringLiteral("officeEnquiryScreen")));
        f.navigator->pop();

        // A complaint resolved.
        click(f.find<OfficeDashTile>(QStringLiteral("pendingRow_open_complaints")));
        {
            auto *screen = current(QStringLiteral("officeComplaintsScreen"));
            QVERIFY(screen);
            const int row = rowOf(screen, QStringLiteral("Bus arrives late every morning"));
            // Made before the menu is used, so that the signal cannot be missed.
            QSignalSpy finished(screen, &OfficeRegisterScreen::actionFinished);
            chooseStatus(screen, row, QStringLiteral("resolved"));
            QVERIFY(settled(screen, finished));
            QCOMPARE(finished.first().first().toBool(), true);
            // The view shown on opening leaves out resolved complaints, so the card is gone after
            // the reload.
            QCOMPARE(rowOf(screen, QStringLiteral("Bus arrives late every morning")), -1);
        }
        f.navigator->pop();

        // A courier delivered.
        click(f.find<OfficeDashTile>(QStringLiteral("overviewCard_pending_couriers")));
        {
            auto *screen = current(QStringLiteral("officeCourierScreen"));
            QVERIFY(screen);
            QSignalSpy finished(screen, &OfficeRegisterScreen::actionFinished);
            press(screen, rowOf(screen, QStringLiteral("BlueDart")), 0);
            QVERIFY(settled(screen, finished));
            QCOMPARE(finished.first().first().toBool(), true);
            // A delivered courier stays in this list, unlike the resolved complaint. Its row is
            // looked up afresh, since the reload may have moved it.
            QCOMPARE(screen->cards()->card(rowOf(screen, QStringLiteral("BlueDart"))).badge, QStringLiteral("Delivered"));
            // With no button left, the courier cannot be delivered a second time.
            QVERIFY(screen->cards()->card(rowOf(screen, QStringLiteral("BlueDart"))).buttons.isEmpty());
        }
        f.navigator->pop();

        // A document verified from the missing view.
        click(f.find<OfficeDashTile>(QStringLiteral("module_documents")));
        {
            auto *screen = current(QStringLiteral("officeDocumentsScreen"));
            QVERIFY(screen);
            const int before = screen->cards()->rowCount();
            const int row = rowOf(screen, QStringLiteral("Diya Verma"));
            QSignalSpy finished(screen, &OfficeRegisterScreen::actionFinished);
            press(screen, row, OfficeCardDelegate::cornerButton);
            QVERIFY(settled(screen, finished));
            QCOMPARE(finished.first().first().toBool(), true);
            QCOMPARE(rowOf(screen, QStringLiteral("Diya Verma")), -1);
            // Exactly one card has gone: had the view listed 3 documents, 2 would remain.
            QCOMPARE(screen->cards()->rowCount(), before - 1);
        }
        f.navigator->pop();

        // A request moved to completed.
        click(f.find<OfficeDashTile>(QStringLiteral("pendingRow_pending_requests")));
        {
            auto *screen = current(QStringLiteral("officeStudentRequestsScreen"));
            QVERIFY(screen);
            QSignalSpy finished(screen, &OfficeRegisterScreen::actionFinished);
            chooseStatus(screen, rowOf(screen, QStringLiteral("Aarav Sharma")), QStringLiteral("completed"));
            QVERIFY(settled(screen, finished));
            QCOMPARE(rowOf(screen, QStringLiteral("Aarav Sharma")), -1);
            // The completed request is hidden from the first view but kept under its own chip. The
            // card is looked for straight after the click, without a wait, so the chip has to take
            // effect at once.
            click(f.find<QPushButton>(QStringLiteral("chip_completed")));
            const int row = rowOf(screen, QStringLiteral("Aarav Sharma"));
            QVERIFY(row >= 0);
            // A completed request offers no status menu, so there is no point to press.
            QVERIFY(screen->actionPoint(row, -1).isNull());
        }
        f.navigator->pop();

        // The counts follow.
        dashboard->refreshAction()->trigger();
        // The new complaint count is part of the wait, because the loading flag may still be false
        // just after the trigger. Once it has dropped, the new summary is in and the other three
        // counts can be compared without waiting.
        QTRY_VERIFY_WITH_TIMEOUT(!dashboard->isLoading() && count(QStringLiteral("open_complaints")) == complaints - 1, 15000);
        QCOMPARE(count(QStringLiteral("pending_couriers")), couriers - 1);
        QCOMPARE(count(QStringLiteral("missing_docs")), missing - 1);
        QCOMPARE(count(QStringLiteral("pending_requests")), requests - 1);
    }
};

QTEST_MAIN(OfficeDeskDemoTest)
#include "test_office_desk_demo.moc"
