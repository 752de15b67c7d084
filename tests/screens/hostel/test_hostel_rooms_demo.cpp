// The hostel set-up tried as a new user would, against the sample backend: the demo warden
// opens "Hostel & Room Setup" from the hostel workspace, sees both hostels with their occupancy,
// opens the detail of a room given one student more than its beds (as the allocation screen
// allows after its warning) with the warning and the empty room's, and deletes the
// empty room; then adds "Annex Hostel" with three rooms, changes one room's capacity and renames
// the hostel to "Girls Hostel", which joins the two. A parent who opens the screen gets the
// allocations screen alone. With
// QB_SCREENSHOT_DIR set, the rooms tab, a room list and both details are written there, light
// and dark.
#include "context/theme_provider.h"
#include "screens/hostel/hostel_management_screen.h"
#include "screens/hostel/hostel_room_screens.h"
#include "screens/hostel/hostel_rooms_screen.h"
#include "screens/hostel/hostel_sheets.h"
#include "screens/hostel/hostel_views.h"
#include "screens/hostel/hostel_workspace_screen.h"
#include "screens/sample_program.h"
#include "screens/sample_session.h"
#include "screens/hostel/hostel_registers.h"
#include "support/card_clicks.h"
#include "support/workspace_fixture.h"
#include "support/app_theme_switch.h"
#include "support/environment.h"
#include "widgets/action_card_view.h"
#include "widgets/floating_button.h"
#include "widgets/form_fields.h"
#include "widgets/loading_page.h"
#include "widgets/top_bar.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace qb;
using namespace qb::hostel;
using namespace qb::test;

// Drives the hostel set-up screens with real clicks and keys against one running sample program.
// Each test signs in afresh, reaches a screen through the helpers, and compares the painted cards
// as text, so what the user reads is checked along with the figures behind it. The helpers report
// failure as false or null, and the tests verify that before going on. The program runs for the
// whole class, so rooms added or deleted by one test are still changed for the next; the second
// test therefore counts hostels relative to what it finds.
class HostelRoomsDemoTest : public QObject
{
    Q_OBJECT

    SampleProgram m_program;
    WorkspaceFixture f;
    // Replaced on each theme change and dropped in cleanup, after the fixture has been torn down.
    std::unique_ptr<ThemeProvider> m_theme;

    // The provider and the application's look are switched together. The new provider is built
    // before the old one is destroyed, so there is no moment without one.
    void applyTheme(bool dark)
    {
        m_theme = std::make_unique<ThemeProvider>(dark ? ThemeMode::dark : ThemeMode::light);
        applyAppTheme(dark);
    }

    // Gives false if signing in, opening the page or loading it fails. Unlike settled, it insists
    // on the content state, because openSetup next looks for a card inside the loaded page.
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

    // Expects the workspace to be the current page. Gives null if the set-up card is not there or
    // the click has not led to the management screen within 5 seconds.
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

    // A page that has not begun to load is not loading either, so idle is ruled out as well. Any
    // other state ends the wait, not content alone.
    static bool settled(LoadingPage *page)
    {
        return QTest::qWaitFor([page] { return !page->isLoading() && page->state() != LoadingPage::State::idle; }, 15000);
    }
    // Reads each card through the delegate, as title, bar, then its lines. The second bar in "Boys
    // Hostel | 4 rooms | Occupancy 7/12" belongs to the line's own text.
    static QStringList cards(ActionCardView *view)
    {
        QStringList list;
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            const ActionCard card = view->cardDelegate()->cardAt(view->model()->index(row, 0));
            list << card.title + QStringLiteral(" | ") + card.lines.join(QLatin1Char(' '));
        }
        return list;
    }
    // Clicks 60 pixels left of the row's middle: a row 600 wide starting at 0 has its centre at
    // 299 and is clicked at 239. The list is not scrolled first, so the row must be in view.
    static void clickRow(ActionCardView *view, int row)
    {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(row, 0)).center() - QPoint(60, 0));
    }
    // Gives null when the current page is of another type, so it serves both as the condition of a
    // wait and as the way to fetch the page afterwards.
    template <typename T>
    T *top() const
    {
        return qobject_cast<T *>(f.navigator->currentPage());
    }

    // Does nothing unless the screenshot directory is set. Otherwise one name gives two files, for
    // example hostel-rooms-tab-light.png and hostel-rooms-tab-dark.png.
    void picture(const QString &name)
    {
        const QByteArray dir = qgetenv("QB_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        QDir().mkpath(QString::fromLocal8Bit(dir));
        for (bool dark : {false, true}) {
            applyTheme(dark);
            // Lets the events posted by the theme change run before the picture is taken.
            QCoreApplication::processEvents();
            f.navigator->grab().toImage().save(
                QDir(QString::fromLocal8Bit(dir)).filePath(name + (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"))));
        }
        // The loop ends in dark; the test goes on in the light theme that openWorkspace had set.
        applyTheme(false);
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_program.start(&error), qPrintable(error));
        // A toast stays for 60 seconds, longer than the 15 seconds the tests wait for one, so it
        // cannot vanish between two looks at its text.
        AppFeedback::setToastDuration(60000);
    }
    void cleanupTestCase()
    {
        m_program.stop();
        // Set on the class because no provider is left by now: cleanup has already dropped the
        // last one.
        ThemeProvider::setDarkFlag(false);
    }
    void cleanup()
    {
        f.tearDown();
        m_theme.reset();
    }

    void wardenReadsTheRoomsAndDeletesTheEmptyOne()
    {
        // Room 101's three beds are taken: a fourth student is put there all the same.
        const QString warden = m_program.backend.signIn(QStringLiteral("warden@greenfield.example"), QStringLiteral("Warden@123"));
        // Done by a direct call before the workspace opens, so the screens' first load already
        // includes the fourth student.
        QCOMPARE(m_program.backend.call("POST", QStringLiteral("/hostel/allocations"),
                                        Json{{"room_id", 1}, {"class_id", 5}, {"student_ids", Json::array({1009})}}, warden)
                     .status,
                 201);
        QVERIFY(openWorkspace("warden@greenfield.example", "Warden@123"));
        HostelManagementScreen *screen = openSetup();
        QVERIFY(screen);
        HostelRoomsScreen *tab = screen->roomsTab();
        QVERIFY(settled(tab->page()));
        QCOMPARE(cards(tab->list()), (QStringList{"Boys Hostel | 4 rooms | Occupancy 7/12", "Girls Hostel | 2 rooms | Occupancy 2/4"}));
        picture(QStringLiteral("hostel-rooms-tab"));

        clickRow(tab->list(), 0);
        QTRY_VERIFY(top<HostelRoomListScreen>());
        HostelRoomListScreen *list = top<HostelRoomListScreen>();
        QCOMPARE(cards(list->list()).first(),
                 QStringLiteral("Room 101 | Capacity 4/3 - Over capacity - Floor Ground - Warden Geeta Thakur - active"));
        picture(QStringLiteral("hostel-room-list"));

        clickRow(list->list(), 0);
        // The && matters: settled is called only once the detail is the current page, and it then
        // waits for the load on its own.
        QTRY_VERIFY(top<HostelRoomDetailScreen>() && settled(top<HostelRoomDetailScreen>()->page()));
        HostelRoomDetailScreen *room = top<HostelRoomDetailScreen>();
        // Wrapped in std::size_t because QCOMPARE wants both sides to have the same type.
        QCOMPARE(room->students().size(), std::size_t(4));
        QVERIFY(room->figures().over);
        QVERIFY(room->findChild<HostelWarningBox *>());
        picture(QStringLiteral("hostel-room-detail-over"));
        QTest::keyClick(f.navigator, Qt::Key_Escape);
        // Comparing pointers shows that the same room list came back, not a new one, so list stays
        // usable for the steps below.
        QTRY_COMPARE(top<HostelRoomListScreen>(), list);

        // The row is found by its full text, which also proves that the room has no students.
        // indexOf gives -1 if it is not there, so the next line must come before the row is used.
        const int empty = int(cards(list->list()).indexOf(QStringLiteral("Room 103 | Capacity 0/2 - Floor Ground - Warden Geeta Thakur - active")));
        QVERIFY(empty >= 0);
        clickRow(list->list(), empty);
        QTRY_VERIFY(top<HostelRoomDetailScreen>() && settled(top<HostelRoomDetailScreen>()->page()));
        QVERIFY(top<HostelRoomDetailScreen>()->findChild<HostelEmptyPanel *>());
        picture(QStringLiteral("hostel-room-detail-empty"));
        // The second way back: the top bar's button must lead to the same list as Escape did
        // above.
        click(top<HostelRoomDetailScreen>()->topBar()->backButton());
        QTRY_COMPARE(top<HostelRoomListScreen>(), list);

        // The empty room goes with one click: nothing is asked.
        QVERIFY(clickOnCard(list->list(), empty));
        QTRY_COMPARE_WITH_TIMEOUT(f.toastText(), QStringLiteral("Room deleted"), 15000);
        QTRY_COMPARE(list->list()->model()->rowCount(), 3);
        // Looks for the button anywhere under the navigator, even hidden. This has to come before
        // the occupied room's deletion, which does bring up a dialog.
        QVERIFY(!f.navigator->findChild<QPushButton *>(QStringLiteral("dialogOk")));

        // Room 101 has four students: the bin asks first, and the backend keeps the room all
        // the same, saying why.
        QTest::mouseClick(list->list()->viewport(), Qt::LeftButton, {}, list->list()->menuButtonRect(0).center());
        QPushButton *confirm = nullptr;
        // The assignment sits inside the condition so that each try looks the button up again
        // until the dialog is shown.
        QTRY_VERIFY((confirm = f.navigator->findChild<QPushButton *>(QStringLiteral("dialogOk"))) && confirm->isVisible());
        QCOMPARE(f.navigator->findChild<QLabel *>(QStringLiteral("dialogText"))->text(), QStringLiteral("Room 101 has 4 students. Delete it?"));
        QCOMPARE(confirm->text(), QStringLiteral("Delete"));
        picture(QStringLiteral("hostel-room-delete-occupied"));
        click(confirm);
        // The earlier "Room deleted" toast may still be up when the wait begins, so the text is
        // polled until the refusal replaces it.
        QTRY_COMPARE_WITH_TIMEOUT(f.toastText(), QStringLiteral("Room 101 still has 4 students. Move them to another room before deleting it."),
                                  15000);
        QCOMPARE(list->list()->model()->rowCount(), 3);
        click(list->topBar()->backButton());
        QTRY_VERIFY(top<HostelManagementScreen>());
        QVERIFY(settled(tab->page()));
        // The page can still count as settled with its old cards, so the text is tried repeatedly.
        // Room 103 took its two beds with it: 12 - 2 = 10, with the 7 students unchanged.
        QTRY_COMPARE(cards(tab->list()).first(), QStringLiteral("Boys Hostel | 3 rooms | Occupancy 7/10"));
    }

    // The warden adds "Annex Hostel" with rooms A1 to A3, changes one room's capacity, then renames
    // the hostel to "Girls Hostel", and the two hostels join into one card.
    void wardenAddsEditsAndJoinsAHostel()
    {
        QVERIFY(openWorkspace("warden@greenfield.example", "Warden@123"));
        HostelManagementScreen *screen = openSetup();
        QVERIFY(screen);
        HostelRoomsScreen *tab = screen->roomsTab();
        QVERIFY(settled(tab->page()));
        // The count before the new hostel is also the row it will get: with two hostels in rows 0
        // and 1, the new one is row 2.
        const int hostels = int(tab->groups().size());

        click(tab->floatingAdd());
        QTRY_VERIFY(f.navigator->findChild<AddHostelSheet *>() && f.navigator->findChild<AddHostelSheet *>()->isVisible());
        AddHostelSheet *add = f.navigator->findChild<AddHostelSheet *>();
        QCOMPARE(add->wardenChoice()->count(), 1); // the warden alone
        add->totalField()->clear();
        // Typed as keys because QLineEdit emits textEdited for typing but not for setText, so the
        // sheet is driven as a user would drive it.
        QTest::keyClicks(add->totalField(), QStringLiteral("5"));
        QCOMPARE(add->roomFields().size(), 5);
        add->wardenChoice()->setCurrentIndex(0);
        // QComboBox emits activated only when a user picks an entry, not from setCurrentIndex, so
        // the signal is sent by hand.
        emit add->wardenChoice()->activated(0);
        add->nameField()->setText(QStringLiteral("Annex Hostel"));
        add->floorField()->setText(QStringLiteral("First"));
        for (int i = 0; i < 5; ++i)
            add->roomFields()[i]->setText(QStringLiteral("A%1").arg(i + 1));
        picture(QStringLiteral("hostel-add-sheet"));
        // Going from 5 to 3 passes through an empty field. The names already typed must survive
        // that, and only the last two rooms may go.
        add->totalField()->clear();
        QTest::keyClicks(add->totalField(), QStringLiteral("3"));
        QCOMPARE(add->roomTexts(), (QStringList{"A1", "A2", "A3"}));
        click(add->saveButton());
        QTRY_COMPARE_WITH_TIMEOUT(f.toastText(), QStringLiteral("3 rooms added"), 15000);
        QTRY_VERIFY(settled(tab->page()) && int(tab->groups().size()) == hostels + 1);
        // The new hostel comes last, and its three rooms have one bed each, since the test has not
        // touched the capacity.
        QCOMPARE(cards(tab->list()).last(), QStringLiteral("Annex Hostel | 3 rooms | Occupancy 0/3"));

        // A room's capacity, from the room list.
        clickRow(tab->list(), hostels);
        QTRY_VERIFY(top<HostelRoomListScreen>());
        HostelRoomListScreen *list = top<HostelRoomListScreen>();
        QTest::mouseClick(list->list()->viewport(), Qt::LeftButton, {}, list->list()->editButtonRect(0).center());
        QTRY_VERIFY(f.navigator->findChild<EditRoomSheet *>() && f.navigator->findChild<EditRoomSheet *>()->isVisible());
        EditRoomSheet *edit = f.navigator->findChild<EditRoomSheet *>();
        // Raises A1 from 1 bed to 4. The other two rooms keep 1, so the hostel's card should then
        // read 4 + 1 + 1 = 6.
        edit->field("capacity")->setText(QStringLiteral("4"));
        picture(QStringLiteral("hostel-edit-room-sheet"));
        click(edit->saveButton());
        QTRY_COMPARE_WITH_TIMEOUT(f.toastText(), QStringLiteral("Room updated"), 15000);
        QTRY_COMPARE(cards(list->list()).first(), QStringLiteral("Room A1 | Capacity 0/4 - Floor First - Warden Geeta Thakur - active"));
        click(list->topBar()->backButton());
        QTRY_VERIFY(top<HostelManagementScreen>() && settled(tab->page()));
        QCOMPARE(cards(tab->list()).last(), QStringLiteral("Annex Hostel | 3 rooms | Occupancy 0/6"));

        // Renamed to an existing hostel: the two join.
        QTest::mouseClick(tab->list()->viewport(), Qt::LeftButton, {}, tab->list()->actionButtonRect(hostels).center());
        QTRY_VERIFY(f.navigator->findChild<EditHostelSheet *>() && f.navigator->findChild<EditHostelSheet *>()->isVisible());
        EditHostelSheet *hostel = f.navigator->findChild<EditHostelSheet *>();
        hostel->nameField()->setText(QStringLiteral("Girls Hostel"));
        picture(QStringLiteral("hostel-edit-hostel-sheet"));
        click(hostel->saveButton());
        QTRY_COMPARE_WITH_TIMEOUT(f.toastText(), QStringLiteral("Hostel updated"), 15000);
        // Two cards became one, so the count is back to what it was before the hostel was added.
        QTRY_VERIFY(settled(tab->page()) && int(tab->groups().size()) == hostels);
        // Each Annex room now has A1's capacity, 4.
        QCOMPARE(cards(tab->list()).last(), QStringLiteral("Girls Hostel | 5 rooms | Occupancy 2/16"));
    }

    void parentSeesTheAllocationsAlone()
    {
        QVERIFY(signInToSample(f, m_program.backend, "rajesh.sharma@greenfield.example", "Parent@123"));
        AuthProvider *auth = f.auth.get();
        // Opened directly by its route, without going through the workspace and its cards as the
        // warden's tests do.
        QVERIFY(f.openPage(QStringLiteral("/hostel/setup"), [auth] { return new HostelManagementScreen(*auth); }));
        auto *screen = top<HostelManagementScreen>();
        // The null check comes first, so a wrong page fails the test instead of being
        // dereferenced.
        QVERIFY(screen && !screen->showsTabs() && screen->studentsScreen());
    }
};

QB_TEST_MAIN(HostelRoomsDemoTest)
#include "test_hostel_rooms_demo.moc"
