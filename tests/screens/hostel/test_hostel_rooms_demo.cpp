// The hostel set-up tried as a new user would, against the sample backend: the demo warden
// opens "Hostel & Room Setup" from the hostel workspace, sees both hostels with their occupancy,
// opens the over-capacity room's detail with its warning and the empty room's, and deletes the
// empty room. A parent who opens the screen gets the allocations screen alone. With
// QB_SCREENSHOT_DIR set, the rooms tab, a room list and both details are written there, light
// and dark.
#include "context/theme_provider.h"
#include "screens/hostel/hostel_management_screen.h"
#include "screens/hostel/hostel_room_screens.h"
#include "screens/hostel/hostel_rooms_screen.h"
#include "screens/hostel/hostel_views.h"
#include "screens/hostel/hostel_workspace_screen.h"
#include "screens/sample_program.h"
#include "screens/sample_session.h"
#include "screens/workspace/hostel_registers.h"
#include "screens/workspace/workspace_fixture.h"
#include "support/app_theme_switch.h"
#include "support/environment.h"
#include "widgets/action_card_view.h"
#include "widgets/loading_page.h"
#include "widgets/top_bar.h"

#include <QDir>
#include <QtTest>

using namespace qb;
using namespace qb::hostel;
using namespace qb::test;

class HostelRoomsDemoTest : public QObject
{
    Q_OBJECT

    SampleProgram m_program;
    WorkspaceFixture f;
    std::unique_ptr<ThemeProvider> m_theme;

    void applyTheme(bool dark)
    {
        m_theme = std::make_unique<ThemeProvider>(dark ? ThemeMode::dark : ThemeMode::light);
        applyAppTheme(dark);
    }

    bool openWorkspace(const char *email, const char *password)
    {
        if (!signInToSample(f, m_program.backend, email, password))
            return false;
        applyTheme(false);
        AuthProvider *auth = f.auth.get();
        if (!f.openPage(QStringLiteral("/hostel"), [auth] { return new HostelWorkspaceScreen(*auth, &hostelRegisters::toolPage); }))
            return false;
        return QTest::qWaitFor([this] {
            auto *s = qobject_cast<HostelWorkspaceScreen *>(f.navigator->currentPage());
            return s && s->page()->state() == LoadingPage::State::content;
        }, 15000);
    }

    HostelManagementScreen *openSetup()
    {
        auto *card = f.navigator->currentPage()->findChild<QWidget *>(QStringLiteral("toolCard_setup"));
        if (!card)
            return nullptr;
        click(card);
        if (!QTest::qWaitFor([this] { return qobject_cast<HostelManagementScreen *>(f.navigator->currentPage()); }, 5000))
            return nullptr;
        return qobject_cast<HostelManagementScreen *>(f.navigator->currentPage());
    }

    static bool settled(LoadingPage *page)
    {
        return QTest::qWaitFor([page] { return !page->isLoading() && page->state() != LoadingPage::State::idle; }, 15000);
    }
    static QStringList cards(ActionCardView *view)
    {
        QStringList list;
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            const ActionCard card = view->cardDelegate()->cardAt(view->model()->index(row, 0));
            list << card.title + QStringLiteral(" | ") + card.lines.join(QLatin1Char(' '));
        }
        return list;
    }
    static void clickRow(ActionCardView *view, int row)
    {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(row, 0)).center() - QPoint(60, 0));
    }
    template <typename T>
    T *top() const
    {
        return qobject_cast<T *>(f.navigator->currentPage());
    }

    void picture(const QString &name)
    {
        const QByteArray dir = qgetenv("QB_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        QDir().mkpath(QString::fromLocal8Bit(dir));
        for (bool dark : {false, true}) {
            applyTheme(dark);
            QCoreApplication::processEvents();
            f.navigator->grab().toImage().save(
                QDir(QString::fromLocal8Bit(dir)).filePath(name + (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"))));
        }
        applyTheme(false);
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_program.start(&error), qPrintable(error));
        AppFeedback::setToastDuration(60000);
    }
    void cleanupTestCase()
    {
        m_program.stop();
        ThemeProvider::setDarkFlag(false);
    }
    void cleanup()
    {
        f.tearDown();
        m_theme.reset();
    }

    void wardenReadsTheRoomsAndDeletesTheEmptyOne()
    {
        QVERIFY(openWorkspace("warden@greenfield.example", "Warden@123"));
        HostelManagementScreen *screen = openSetup();
        QVERIFY(screen);
        HostelRoomsScreen *tab = screen->roomsTab();
        QVERIFY(settled(tab->page()));
        QCOMPARE(cards(tab->list()), (QStringList{"Boys Hostel | 4 rooms | Occupancy 6/11", "Girls Hostel | 2 rooms | Occupancy 3/0"}));
        picture(QStringLiteral("hostel-rooms-tab"));

        clickRow(tab->list(), 0);
        QTRY_VERIFY(top<HostelRoomListScreen>());
        HostelRoomListScreen *list = top<HostelRoomListScreen>();
        QCOMPARE(cards(list->list()).first(),
                 QStringLiteral("Room 101 | Capacity 3/2 - Over capacity - Floor Ground - Warden Geeta Thakur - active"));
        picture(QStringLiteral("hostel-room-list"));

        clickRow(list->list(), 0);
        QTRY_VERIFY(top<HostelRoomDetailScreen>() && settled(top<HostelRoomDetailScreen>()->page()));
        HostelRoomDetailScreen *room = top<HostelRoomDetailScreen>();
        QCOMPARE(room->students().size(), std::size_t(3));
        QVERIFY(room->figures().over);
        QVERIFY(room->findChild<HostelWarningBox *>());
        picture(QStringLiteral("hostel-room-detail-over"));
        QTest::keyClick(f.navigator, Qt::Key_Escape);
        QTRY_COMPARE(top<HostelRoomListScreen>(), list);

        const int empty = int(cards(list->list()).indexOf(QStringLiteral("Room 103 | Capacity 0/2 - Floor Ground - Warden Geeta Thakur - active")));
        QVERIFY(empty >= 0);
        clickRow(list->list(), empty);
        QTRY_VERIFY(top<HostelRoomDetailScreen>() && settled(top<HostelRoomDetailScreen>()->page()));
        QVERIFY(top<HostelRoomDetailScreen>()->findChild<HostelEmptyPanel *>());
        picture(QStringLiteral("hostel-room-detail-empty"));
        click(top<HostelRoomDetailScreen>()->topBar()->backButton());
        QTRY_COMPARE(top<HostelRoomListScreen>(), list);

        QTest::mouseClick(list->list()->viewport(), Qt::LeftButton, {}, list->list()->menuButtonRect(empty).center());
        QTRY_COMPARE_WITH_TIMEOUT(f.toastText(), QStringLiteral("Room deleted"), 15000);
        QTRY_COMPARE(list->list()->model()->rowCount(), 3);
        click(list->topBar()->backButton());
        QTRY_VERIFY(top<HostelManagementScreen>());
        QVERIFY(settled(tab->page()));
        QTRY_COMPARE(cards(tab->list()).first(), QStringLiteral("Boys Hostel | 3 rooms | Occupancy 6/9"));
    }

    void parentSeesTheAllocationsAlone()
    {
        QVERIFY(signInToSample(f, m_program.backend, "rajesh.sharma@greenfield.example", "Parent@123"));
        AuthProvider *auth = f.auth.get();
        QVERIFY(f.openPage(QStringLiteral("/hostel/setup"), [auth] { return new HostelManagementScreen(*auth); }));
        auto *screen = top<HostelManagementScreen>();
        QVERIFY(screen && !screen->showsTabs() && screen->studentsScreen());
    }
};

QB_TEST_MAIN(HostelRoomsDemoTest)
#include "test_hostel_rooms_demo.moc"
