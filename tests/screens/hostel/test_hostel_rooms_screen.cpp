// The hostel management screen's rooms tab, room list and room detail against the loopback
// backend, driven as a user would: the cards and their controls by role, deleting a room (and
// its refusal), the change signal between the three screens, the detail's failure panel and
// leaving the room screens by every way back.

#include "core/navigator.h"
#include "core/dialogs.h"
#include "screens/hostel/hostel_management_screen.h"
#include "screens/hostel/hostel_room_screens.h"
#include "screens/hostel/hostel_rooms_screen.h"
#include "screens/hostel/hostel_views.h"
#include "support/workspace_fixture.h"
#include "support/environment.h"
#include "support/settle.h"
#include "widgets/action_card_view.h"
#include "widgets/floating_button.h"
#include "widgets/loading_page.h"
#include "widgets/server_state.h"
#include "widgets/top_bar.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTcpServer>
#include <QToolButton>

using namespace qb;
using namespace qb::hostel;
using namespace qb::test;

namespace {

// The same text serves as the exact path of the list request and, with a slash and an id after it,
// as the start of a delete path, as in "/api/hostel/rooms/2".
const QString kRooms = QStringLiteral("/api/hostel/rooms");
const QString kAllocations = QStringLiteral("/api/hostel/allocations");

// Tests rely on these sums: Boys Hostel has 2 rooms with 3 + 0 occupants for 2 + 3 places, Girls
// Hostel 1 room with 2 occupants for 0 places. Room 101 is over capacity and room 102 vacant.
// Capacities are text while occupied counts are numbers, and room 3 has no floor, warden or
// status, so both forms and absent fields are read.
const char *const kRoomList = R"([
  {"id":1,"hostel_name":"Boys Hostel","room_number":"101","floor":"Ground","capacity":"2","occupied_count":3,"warden_name":"Geeta","status":"active"},
  {"id":2,"hostel_name":"Boys Hostel","room_number":"102","floor":"Ground","capacity":"3","occupied_count":0,"status":"active"},
  {"id":3,"hostel_name":"Girls Hostel","room_number":"G-01","capacity":"0","occupied_count":2}])";

// Three rows belong to room 1, with its id given both as a number and as text, and must all be
// matched. The third has no name or date and an empty class, which exercises the fallback title
// and the shortened card line. The fourth belongs to room 3 and must stay out of room 101.
const char *const kAllocationList = R"([
  {"id":1,"room_id":1,"student_name":"Aarav Sharma","class_name":"Class 5 - A","allocated_on":"2026-11-07","status":"active"},
  {"id":2,"room_id":"1","student_name":"Ishaan Gupta","class_name":"Class 5 - A","allocated_on":"2026-11-07","status":"active"},
  {"id":3,"room_id":1,"class_name":"","status":"active"},
  {"id":4,"room_id":3,"student_name":"Diya Patel"}])";

enum class Leave { arrow, escape, mouseBack };

// The text of a painted label of the hostel views.
QString paintedText(QWidget *root, const QString &name)
{
    auto *label = root ? root->findChild<ElidedLabel *>(name) : nullptr;
    return label ? label->text() : QStringLiteral("<none>");
}

} // namespace

// Lets a Leave value travel in a QVariant, as the test data columns and QFETCH need. The macro has
// to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Leave)

class HostelRoomsScreenTest : public QObject
{
    Q_OBJECT

    WorkspaceFixture f;
    // The backend's state during a test. The rooms handler reads it at the time of each request,
    // so a test can edit it between two loads and the next GET returns the edit.
    Json m_rooms;

    // The rooms the backend holds, served as they are when asked; a DELETE removes one.
    void serve(const char *rooms = kRoomList, const char *allocations = kAllocationList)
    {
        // Starts again from the given list, so calling serve a second time undoes earlier
        // deletions and edits.
        m_rooms = Json::parse(rooms);
        // A handler rather than a fixed reply, because the answer must follow m_rooms after a
        // delete. The allocations below are a fixed reply and keep their rows even when their room
        // is deleted.
        f.backend->on("GET", kRooms, [this](const RecordedRequest &) { return CannedReply::json(envelope(m_rooms)); });
        f.backend->on("GET", kAllocations, CannedReply::json(envelope(Json::parse(allocations))));
        // The fallback takes requests that have no route of their own. A test that wants a delete
        // refused registers that room's exact DELETE path, which then answers in place of this
        // handler.
        f.backend->otherwise([this](const RecordedRequest &r) {
            if (r.method == "DELETE" && r.path.startsWith(kRooms + QLatin1Char('/'))) {
                // Cuts the id out as text: "/api/hostel/rooms/2" gives "2". The stored ids are
                // numbers, so they are turned into text below before comparing. An id that matches
                // no room removes nothing and still gets the success reply.
                const QString id = r.path.mid(kRooms.size() + 1);
                Json kept = Json::array();
                for (const Json &room : m_rooms)
                    if (json::text(json::find(room, "id")) != id)
                        kept.push_back(room);
                m_rooms = kept;
                return CannedReply::json(Json{{"success", true}, {"message", "Room deleted successfully"}});
            }
            return CannedReply::json(Json::object(), 404);
        });
    }

    // Signs in, opens the page and waits for the first load of the rooms tab. It gives nullptr
    // when the page does not open, has no rooms tab or does not settle in time. A load that failed
    // still counts as settled, so callers that need content must check for it.
    HostelManagementScreen *open(const char *role = "hostel_warden")
    {
        f.signIn(role);
        AuthProvider *auth = f.auth.get();
        if (!f.openPage(QStringLiteral("/hostel/setup"), [auth] { return new HostelManagementScreen(*auth); }))
            return nullptr;
        auto *screen = qobject_cast<HostelManagementScreen *>(f.navigator->currentPage());
        if (!screen || !screen->roomsTab() || !settled(screen->roomsTab()->page()))
            return nullptr;
        return screen;
    }
    // Waits up to ten seconds for a load to end, whether in content, empty or failed. Idle is
    // excluded because a page that has not begun its first load is not loading either. It returns
    // at once if a reload is still to start, so tests first wait for the request count to rise.
    static bool settled(LoadingPage *page)
    {
        return QTest::qWaitFor([page] { return !page->isLoading() && page->state() != LoadingPage::State::idle; }, 10000);
    }
    // Searches below the navigator instead of asking for the current page, so the tab can be
    // reached while a room list or room detail covers it.
    HostelRoomsScreen *tab() const
    {
        auto *screen = f.navigator->findChild<HostelManagementScreen *>();
        return screen ? screen->roomsTab() : nullptr;
    }
    // Null unless the room list is the page on top. Tests use that both to wait for it to appear
    // and to see that it has closed. The same holds for detail below.
    HostelRoomListScreen *roomList() const { return qobject_cast<HostelRoomListScreen *>(f.navigator->currentPage()); }
    HostelRoomDetailScreen *detail() const { return qobject_cast<HostelRoomDetailScreen *>(f.navigator->currentPage()); }

    // The tests take a count before acting and compare the difference, since opening the screens
    // has already sent requests.
    int gets(const QString &path) const { return f.listRequests(path); }
    // Counts the delete requests sent below the rooms path, including those the backend refuses.
    int deletes() const { return int(f.requestsOf("DELETE", kRooms).size()); }

    // Asks the delegate for the card of a row, so the tests compare the titles, lines and icons
    // made for display and not the raw model data.
    static ActionCard cardOf(ActionCardView *view, int row)
    {
        return view->cardDelegate()->cardAt(view->model()->index(row, 0));
    }
    static QStringList titles(ActionCardView *view)
    {
        QStringList list;
        for (int row = 0; row < view->model()->rowCount(); ++row)
            list << cardOf(view, row).title;
        return list;
    }
    static void clickAt(ActionCardView *view, QPoint point) { QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, point); }
    // The point lies 60 pixels left of the row's centre, in viewport coordinates, so the row has
    // to be within the visible part of the view for the click to land on it.
    static void clickRow(ActionCardView *view, int row)
    {
        clickAt(view, view->visualRect(view->model()->index(row, 0)).center() - QPoint(60, 0));
    }

    // Opens the hostel of the card in row from the tab; the room list once it is on top.
    HostelRoomListScreen *openHostel(int row)
    {
        // The tab must be on top and have its cards loaded. Only the arrival of the room list is
        // awaited here, not a load of its own.
        clickRow(tab()->list(), row);
        if (!QTest::qWaitFor([this] { return roomList() && roomList()->isVisible(); }, 5000))
            return nullptr;
        return roomList();
    }
    HostelRoomDetailScreen *openRoom(int row)
    {
        // A room list must be on top, since it is used without a check. Unlike openHostel this
        // also waits for the page's load to end, and a failed load is still returned as an open
        // page.
        clickRow(roomList()->list(), row);
        if (!QTest::qWaitFor([this] { return detail() && detail()->isVisible(); }, 5000))
            return nullptr;
        return settled(detail()->page()) ? detail() : nullptr;
    }
    // Every way back from a page, as rows of a table.
    static void waysBack()
    {
        // Called from the _data functions of the tests that close screens, so each of those tests
        // runs once for each of the three ways.
        QTest::addColumn<Leave>("how");
        QTest::newRow("by the arrow") << Leave::arrow;
        QTest::newRow("by Esc") << Leave::escape;
        QTest::newRow("by the mouse's back button") << Leave::mouseBack;
    }
    // The arrow belongs to the given page, while Esc and the mouse button are sent to the
    // navigator, which closes whatever is on top. The page passed should therefore be the top one.
    // It returns without waiting for the page to go, so callers wait themselves.
    void leave(QWidget *page, Leave how)
    {
        if (how == Leave::arrow)
            click(page->findChild<TopBar *>()->backButton());
        else if (how == Leave::escape)
            QTest::keyClick(f.navigator, Qt::Key_Escape);
        else
            QTest::mouseClick(f.navigator, Qt::BackButton);
    }

private slots:
    // Runs before each test and before each row of a data-driven test. Dialog answers and records
    // are static, so they are reset to keep one run's questions out of the next.
    void init()
    {
        Dialogs::reset();
        f.setUp();
    }
    void cleanup() { f.tearDown(); }

    void tabShowsHostelCardsForAManager()
    {
        serve();
        HostelManagementScreen *screen = open();
        QVERIFY(screen);
        QCOMPARE(screen->topBar()->title(), QStringLiteral("Hostel Management"));
        QCOMPARE(screen->tabs()->count(), 2);
        QCOMPARE(screen->tabs()->tabText(0), QStringLiteral("Rooms"));
        QCOMPARE(screen->tabs()->tabText(1), QStringLiteral("Students"));
        QCOMPARE(tab()->topBar()->title(), QStringLiteral("Hostel Rooms"));
        // Three rooms become two cards, one for each hostel name.
        QCOMPARE(titles(tab()->list()), (QStringList{"Boys Hostel", "Girls Hostel"}));
        const ActionCard boys = cardOf(tab()->list(), 0);
        // Sums over the hostel's rooms: 3 + 0 occupants against 2 + 3 places gives 3/5.
        QCOMPARE(boys.lines, QStringList{"2 rooms | Occupancy 3/5"});
        QCOMPARE(boys.actionIcon, QStringLiteral("edit-2"));
        QCOMPARE(boys.actionTip, QStringLiteral("Edit hostel"));
        // A manager's card carries the edit icon in place of the chevron;
        // nonManagerSeesNoChangeControls checks the reverse.
        QVERIFY(!boys.chevron);
        QCOMPARE(cardOf(tab()->list(), 1).lines, QStringList{"1 rooms | Occupancy 2/0"});
        QVERIFY(tab()->floatingAdd()->isVisible());
        QVERIFY(tab()->topBar()->findChild<QToolButton *>(QStringLiteral("hostelRoomsAddButton"))->isVisible());

        // The Students tab is built when first shown.
        QVERIFY(!screen->studentsScreen());
        screen->tabs()->setCurrentIndex(1);
        QTRY_VERIFY(screen->studentsScreen() && screen->studentsScreen()->isVisible());
    }

    void parentGetsTheAllocationsScreenAlone()
    {
        serve();
        f.signIn("parent");
        AuthProvider *auth = f.auth.get();
        // The page is opened by hand because open() returns nullptr for a screen without a rooms
        // tab, which is the expected result here.
        QVERIFY(f.openPage(QStringLiteral("/hostel/setup"), [auth] { return new HostelManagementScreen(*auth); }));
        auto *screen = qobject_cast<HostelManagementScreen *>(f.navigator->currentPage());
        QVERIFY(screen);
        QVERIFY(!screen->showsTabs());
        QVERIFY(!screen->roomsTab());
        QVERIFY(screen->studentsScreen());
        // The allocations screen may have a top bar of its own, so finding one is accepted as long
        // as it does not carry the management title.
        QVERIFY(!screen->findChild<TopBar *>() || screen->findChild<TopBar *>()->title() != QLatin1String("Hostel Management"));
        // No tab also means no request for its data.
        QCOMPARE(gets(kRooms), 0);
    }

    void nonManagerSeesNoChangeControls_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("withRooms");
        QTest::newRow("teacher, rooms") << "teacher" << true;
        QTest::newRow("mess manager, rooms") << "mess_manager" << true;
        QTest::newRow("teacher, no rooms") << "teacher" << false;
    }
    void nonManagerSeesNoChangeControls()
    {
        QFETCH(QString, role);
        QFETCH(bool, withRooms);
        serve(withRooms ? kRoomList : "[]");
        // The temporary text behind qPrintable lives until the end of the whole expression, so the
        // role pointer stays valid throughout open().
        QVERIFY(open(qPrintable(role)));
        QVERIFY(!tab()->floatingAdd()->isVisible());
        // The tab's add button exists for these roles but is hidden, so it is found and then
        // asked. The detail's edit button at the end of this test is not created at all, hence the
        // check for null there.
        QVERIFY(!tab()->topBar()->findChild<QToolButton *>(QStringLiteral("hostelRoomsAddButton"))->isVisible());
        if (!withRooms) {
            QCOMPARE(tab()->page()->state(), LoadingPage::State::empty);
            auto *empty = qobject_cast<ServerState *>(tab()->page()->emptyPanel());
            QVERIFY(empty && empty->isVisible());
            QCOMPARE(labelTextIn(empty, QStringLiteral("serverStateTitle")), QStringLiteral("No hostels yet"));
            // No + is shown, and none is promised.
            QCOMPARE(labelTextIn(empty, QStringLiteral("serverStateMessage")),
                     QStringLiteral("Hostels and their rooms will appear here once they are set up."));
            // Without rooms there is no card to open, so the rest applies only to the rows with
            // rooms.
            return;
        }
        const ActionCard boys = cardOf(tab()->list(), 0);
        QVERIFY(boys.chevron);
        QVERIFY(boys.actionIcon.isEmpty());
        HostelRoomListScreen *list = openHostel(0);
        QVERIFY(list);
        QVERIFY(!list->canManage());
        for (int row = 0; row < list->list()->model()->rowCount(); ++row) {
            QVERIFY(cardOf(list->list(), row).chevron);
            // In the room list a manager gets edit and delete buttons on the card, and other roles
            // get the chevron.
            QVERIFY(!cardOf(list->list(), row).inlineActions);
        }
        HostelRoomDetailScreen *room = openRoom(0);
        QVERIFY(room);
        QVERIFY(!room->topBar()->findChild<QToolButton *>(QStringLiteral("roomDetailEditButton")));
    }

    void roomListShowsLoadAndOverCapacity()
    {
        serve();
        QVERIFY(open());
        HostelRoomListScreen *list = openHostel(0);
        QVERIFY(list);
        QCOMPARE(list->topBar()->title(), QStringLiteral("Boys Hostel"));
        QCOMPARE(titles(list->list()), (QStringList{"Room 101", "Room 102"}));
        const ActionCard over = cardOf(list->list(), 0);
        // 3 occupants exceed 2 places, which adds the over-capacity text and the red border. Room
        // 102, with 0 of 3, keeps an invalid colour, meaning no border colour is set.
        QCOMPARE(over.lines, QStringList{"Capacity 3/2 - Over capacity - Floor Ground - Warden Geeta - active"});
        QCOMPARE(over.borderColor, QColor::fromRgba(0xFFEF4444));
        QVERIFY(over.inlineActions);
        QCOMPARE(over.editTip, QStringLiteral("Edit room"));
        QCOMPARE(over.deleteTip, QStringLiteral("Delete room"));
        QVERIFY(!cardOf(list->list(), 1).borderColor.isValid());
    }

    void deletingARoom_data() { waysBack(); }
    // Follows one delete from the click to the closing of the list: request, message, the row
    // gone, reloads of both screens, and one more reload of the tab on leaving. The rows differ
    // only in how the list is closed.
    void deletingARoom()
    {
        QFETCH(Leave, how);
        serve();
        QVERIFY(open());
        HostelRoomListScreen *list = openHostel(0);
        QVERIFY(list);
        // Taken after the list is open, so the loads that opened the screens are not counted in
        // the differences below.
        const int before = gets(kRooms);
        clickAt(list->list(), list->list()->menuButtonRect(1).center()); // room 102's bin: nobody lives there
        QTRY_COMPARE(deletes(), 1);
        // Room 102 has no occupants, so the delete goes out without a question.
        QVERIFY(Dialogs::asked().isEmpty());
        QCOMPARE(f.requestsOf("DELETE", kRooms).first()->path, QStringLiteral("/api/hostel/rooms/2"));
        QTRY_COMPARE(f.toastText(), QStringLiteral("Room deleted"));
        QTRY_COMPARE(titles(list->list()), QStringList{"Room 101"});
        QVERIFY(list->changed());
        // The tab reloads for its own change and the list for the tab's notice.
        QTRY_COMPARE(gets(kRooms), before + 2);
        QVERIFY(settled(tab()->page()));
        // With room 102 gone, one room with 3 occupants for 2 places is left, so 3/5 has become
        // 3/2.
        QCOMPARE(cardOf(tab()->list(), 0).lines, QStringList{"1 rooms | Occupancy 3/2"});

        leave(list, how);
        QTRY_VERIFY(!roomList());
        QTRY_COMPARE(gets(kRooms), before + 3); // the list closed having changed something
        QVERIFY(settled(tab()->page()));
    }

    void roomWithoutIdIsNotDeleted()
    {
        serve();
        QVERIFY(open());
        // Calls the tab directly with a record that has no id. The task must end with false and
        // must neither send a request nor show a message.
        const bool deleted = awaitTask(tab()->deleteRoom(Json{{"room_number", "101"}}));
        QVERIFY(!deleted);
        QCOMPARE(deletes(), 0);
        QVERIFY(f.toastText().isEmpty());
    }

    void refusedDeleteKeepsTheRow_data()
    {
        QTest::addColumn<bool>("refused"); // else the backend is gone (no connection)
        QTest::newRow("refused") << true;
        QTest::newRow("no connection") << false;
    }
    void refusedDeleteKeepsTheRow()
    {
        QFETCH(bool, refused);
        serve();
        // This exact path answers before the fallback in serve, so m_rooms keeps room 102 and the
        // delete is refused with a message.
        f.backend->on("DELETE", kRooms + QStringLiteral("/2"),
                      CannedReply::json(Json{{"success", false}, {"message", "Room 102 still has students"}}, 422));
        QVERIFY(open());
        HostelRoomListScreen *list = openHostel(0);
        QVERIFY(list);
        const int before = gets(kRooms);
        // The sync signal outlives a single test, so its serial is compared with a starting value
        // and not with a fixed number.
        const quint64 notices = hostelSyncSignal().last().serial;
        if (!refused) {
            // The servers are closed only after the list is open, so its rooms are already loaded
            // and just the delete fails.
            for (QTcpServer *server : f.backend->servers())
                server->close();
        }
        clickAt(list->list(), list->list()->menuButtonRect(1).center());
        if (refused) {
            QTRY_COMPARE(f.toastText(), QStringLiteral("Room 102 still has students"));
        } else {
            QTRY_VERIFY(!f.toastText().isEmpty());
            // The wording for a lost connection is left open here; the test only requires some
            // message other than the one for success.
            QVERIFY(f.toastText() != QLatin1String("Room deleted"));
        }
        // A failed delete must leave no trace: the row stays, the list does not count as changed,
        // nothing is reloaded and no notice goes out.
        QCOMPARE(titles(list->list()), (QStringList{"Room 101", "Room 102"}));
        QVERIFY(!list->changed());
        QCOMPARE(gets(kRooms), before);
        QCOMPARE(hostelSyncSignal().last().serial, notices);
    }

    // The bin of a room that students live in asks first, naming how many; "Cancel" sends
    // nothing, "Delete" sends the request, and a refusal shows its text.
    void anOccupiedRoomAsksFirst_data()
    {
        QTest::addColumn<QString>("answer"); // the button pressed
        QTest::addColumn<int>("sent");
        QTest::newRow("cancelled") << "dialogCancel" << 0;
        QTest::newRow("deleted, refused") << "dialogOk" << 1;
    }
    void anOccupiedRoomAsksFirst()
    {
        QFETCH(QString, answer);
        QFETCH(int, sent);
        serve();
        // Registered for both rows of the table, but only the row that presses "Delete" reaches
        // it.
        f.backend->on("DELETE", kRooms + QStringLiteral("/1"),
                      CannedReply::json(Json{{"success", false}, {"message", "Room 101 still has 3 students."}}, 422));
        QVERIFY(open());
        HostelRoomListScreen *list = openHostel(0);
        QVERIFY(list);
        clickAt(list->list(), list->list()->menuButtonRect(0).center()); // room 101: three students
        QPushButton *button = nullptr;
        // The assignment sits inside the retried condition, so the search is repeated until the
        // dialog has been built and its button is visible.
        QTRY_VERIFY((button = f.navigator->findChild<QPushButton *>(answer)) && button->isVisible());
        QCOMPARE(f.navigator->findChild<QLabel *>(QStringLiteral("dialogText"))->text(), QStringLiteral("Room 101 has 3 students. Delete it?"));
        // Lets the backend finish its traffic first, so the zero below shows that nothing was sent
        // while the question was open.
        QVERIFY(f.backend->settle());
        QCOMPARE(deletes(), 0);
        click(button);
        QTRY_VERIFY(!f.navigator->overlay()->hasModal());
        if (sent) {
            QTRY_COMPARE(f.toastText(), QStringLiteral("Room 101 still has 3 students."));
        } else {
            // Past the moment a delete would have reached the server and been answered: none came.
            QVERIFY(f.backend->settle());
            QVERIFY(repliesHandled());
            QCOMPARE(f.toastText(), QString());
        }
        QCOMPARE(deletes(), sent);
        // Cancelled or refused, both rooms must still be listed.
        QCOMPARE(titles(list->list()), (QStringList{"Room 101", "Room 102"}));
    }

    // The rooms tab, a room list and a room detail alive together.
    void changeSignalReachesTheOtherScreens()
    {
        serve();
        QVERIFY(open());
        HostelRoomListScreen *list = openHostel(0);
        QVERIFY(list);
        HostelRoomDetailScreen *room = openRoom(0);
        QVERIFY(room);
        // The spies are made after all three screens have loaded, so they record only the reloads
        // caused below.
        QSignalSpy tabLoads(tab()->page(), &LoadingPage::stateChanged);
        QSignalSpy listReloads(list, &HostelRoomListScreen::roomsReloaded);
        QSignalSpy detailReloads(room, &HostelRoomDetailScreen::roomReloaded);
        // stateChanged also reports the end of a load, so only the changes to loading are counted,
        // one for each load begun.
        const auto tabLoadsStarted = [&tabLoads] {
            int n = 0;
            for (const QList<QVariant> &args : tabLoads)
                n += args.at(0).value<LoadingPage::State>() == LoadingPage::State::loading;
            return n;
        };
        const int roomsBefore = gets(kRooms);
        const int allocationsBefore = gets(kAllocations);
        const quint64 serial = hostelSyncSignal().last().serial;

        // A deletion from the room list goes through the tab; the notice comes after the event.
        launch(list->deleteRoom(list->rooms().at(1)));
        QTRY_COMPARE(deletes(), 1);
        QTRY_COMPARE(hostelSyncSignal().last().serial, serial + 1);
        // The notice names the tab as its source even though the delete began in the room list.
        // The tab uses that to skip its own notice, which would otherwise load its rooms twice.
        QCOMPARE(hostelSyncSignal().last().source, static_cast<const QObject *>(tab()));
        QTRY_COMPARE(listReloads.size(), 1);
        QTRY_COMPARE(detailReloads.size(), 1);
        // Only the detail reads the allocations, so one notice adds one request here.
        QTRY_COMPARE(gets(kAllocations), allocationsBefore + 1);
        QCOMPARE(tabLoadsStarted(), 1); // its own reload, none for its own notice
        // One read of the rooms each by the tab, the list and the detail, so three for one
        // deletion.
        QTRY_COMPARE(gets(kRooms), roomsBefore + 3);

        // Two changes in a row: two notices, two reloads each (room 101's students confirmed).
        Dialogs::preload(Dialogs::Answer::yes());
        launch(list->deleteRoom(list->rooms().at(0)));
        QTRY_COMPARE(deletes(), 2);
        QTRY_COMPARE(hostelSyncSignal().last().serial, serial + 2);
        QTRY_COMPARE(listReloads.size(), 2);
        QTRY_COMPARE(detailReloads.size(), 2);
        QCOMPARE(tabLoadsStarted(), 2);

        // Refresh and "Retry" send no notice.
        room->refreshAction()->trigger();
        tab()->refreshAction()->trigger();
        QVERIFY(settled(room->page()));
        QVERIFY(settled(tab()->page()));
        QCOMPARE(hostelSyncSignal().last().serial, serial + 2);
        // The list reloads on notices only, so its count stays at two after the refreshes of the
        // detail and the tab.
        QCOMPARE(listReloads.size(), 2);
    }

    void closedScreensStopListening()
    {
        serve();
        QVERIFY(open());
        HostelRoomListScreen *list = openHostel(0);
        QVERIFY(list);
        QVERIFY(openRoom(0));
        // A QPointer turns null when its widget is destroyed, which lets the test below prove that
        // the closed pages were deleted and not merely hidden.
        QPointer<QWidget> gone = detail();
        QPointer<QWidget> goneList = roomList();
        const int before = gets(kRooms);
        leave(detail(), Leave::escape);
        QTRY_VERIFY(roomList());
        QTRY_COMPARE(gets(kRooms), before + 1); // the list reads its rooms again
        leave(roomList(), Leave::escape);
        QTRY_VERIFY(gone.isNull() && goneList.isNull());
        QTRY_COMPARE(gets(kRooms), before + 2); // the tab, the list having changed
        QVERIFY(settled(tab()->page()));
        const int rooms = gets(kRooms);
        const quint64 serial = hostelSyncSignal().last().serial;
        // This test object is no screen's own source, so the tab does not take the notice for its
        // own and has to reload.
        broadcastHostelSync(this); // from somewhere else: only the tab is left to reload
        QTRY_COMPARE(hostelSyncSignal().last().serial, serial + 1);
        QTRY_COMPARE(gets(kRooms), rooms + 1);
        QVERIFY(settled(tab()->page()));
        // The single read is from opening the detail. Had the closed detail still been listening,
        // the notice would have caused a second one.
        QCOMPARE(gets(kAllocations), 1);
    }

    void detailShowsItsFiguresAndStudents()
    {
        serve();
        QVERIFY(open());
        QVERIFY(openHostel(0));
        HostelRoomDetailScreen *room = openRoom(0);
        QVERIFY(room);
        QCOMPARE(room->topBar()->title(), QStringLiteral("Room 101"));
        // The count is given as std::size_t because QCOMPARE wants both sides of the same type.
        QCOMPARE(room->students().size(), std::size_t(3)); // room_id 1 as a number and as text
        const RoomFigures figures = room->figures();
        QCOMPARE(figures.assigned, 3);
        QVERIFY(figures.over);
        // 3 students for 2 places leaves 1 too many, and the chip shows it as a warning.
        QCOMPARE(room->findChild<HostelMetricChip *>(QStringLiteral("metricExtra"))->figure(), QStringLiteral("1"));
        QVERIFY(room->findChild<HostelMetricChip *>(QStringLiteral("metricExtra"))->isWarning());
        auto *warning = room->findChild<HostelWarningBox *>();
        QVERIFY(warning && warning->isVisible());
        QCOMPARE(paintedText(warning, QStringLiteral("hostelWarningTitle")), QStringLiteral("Room is over capacity"));
        QVERIFY(room->findChild<HostelDetailLine *>(QStringLiteral("detailFloor"))->isVisible());
        // The room has no notes, so the line exists but is hidden. isVisibleTo looks at the line
        // and the widgets between it and the room screen, whatever the state of the window.
        QVERIFY(!room->findChild<HostelDetailLine *>(QStringLiteral("detailNotes"))->isVisibleTo(room));
        auto *students = room->findChild<ActionCardView *>(QStringLiteral("assignedStudentsList"));
        QVERIFY(students);
        QCOMPARE(titles(students), (QStringList{"Aarav Sharma", "Ishaan Gupta", "Student"}));
        QCOMPARE(cardOf(students, 0).lines, QStringList{"Class 5 - A - 2026-11-07 - active"});
        // The empty class and the missing date are left out together with their separators, so
        // only the status remains.
        QCOMPARE(cardOf(students, 2).lines, QStringList{"active"});
    }

    void detailFailurePanelRetries()
    {
        serve();
        // Replaces the allocations route set by serve. The rooms still load, so this shows that a
        // failure of the students alone puts the whole detail into its failure panel.
        f.backend->on("GET", kAllocations, CannedReply::json(Json{{"success", false}, {"message", "Server busy"}}, 500));
        QVERIFY(open());
        QVERIFY(openHostel(0));
        clickRow(roomList()->list(), 1);
        QTRY_VERIFY(detail() && settled(detail()->page()));
        HostelRoomDetailScreen *room = detail();
        QCOMPARE(room->page()->state(), LoadingPage::State::failed);
        auto *failure = qobject_cast<ServerState *>(room->page()->failurePanel());
        QVERIFY(failure);
        QCOMPARE(labelTextIn(failure, QStringLiteral("serverStateTitle")), QStringLiteral("Room details unavailable"));
        // The panel shows its own text and not the server's "Server busy".
        QCOMPARE(labelTextIn(failure, QStringLiteral("serverStateMessage")), QStringLiteral("Please try again after a moment."));
        QCOMPARE(failure->actionButton()->text(), QStringLiteral("Retry"));
        // The working reply has to be in place before the click, since "Retry" asks for the data
        // again at once.
        f.backend->on("GET", kAllocations, CannedReply::json(envelope(Json::array())));
        const quint64 serial = hostelSyncSignal().last().serial;
        click(failure->actionButton());
        QTRY_COMPARE(room->page()->state(), LoadingPage::State::content);
        auto *empty = room->findChild<HostelEmptyPanel *>();
        QVERIFY(empty && empty->isVisible());
        QCOMPARE(paintedText(empty, QStringLiteral("hostelEmptyTitle")), QStringLiteral("No students assigned"));
        QCOMPARE(room->figures().assigned, 0);
        // Room 102 has 3 places and no students, so 3 - 0 = 3 are vacant.
        QCOMPARE(room->findChild<HostelMetricChip *>(QStringLiteral("metricVacant"))->figure(), QStringLiteral("3"));
        QCOMPARE(hostelSyncSignal().last().serial, serial);
    }

    void leavingTheRoomScreensHandsBackTheirResult_data() { waysBack(); }
    // Checks the chain of results: the detail hands its reread record to the list when it closes,
    // which marks the list as changed, and the list then makes the tab reload when it closes in
    // turn.
    void leavingTheRoomScreensHandsBackTheirResult()
    {
        QFETCH(Leave, how);
        serve();
        QVERIFY(open());
        HostelRoomListScreen *list = openHostel(0);
        QVERIFY(list);
        HostelRoomDetailScreen *room = openRoom(0);
        QVERIFY(room);
        // Changed elsewhere: the detail reads it, and hands the record back to the list.
        m_rooms[0]["floor"] = "First";
        // Set up before the reload is launched, so its signal cannot be missed.
        QSignalSpy reread(room, &HostelRoomDetailScreen::roomReloaded);
        launch(room->reloadRoomAndStudents());
        QTRY_COMPARE(reread.size(), 1);
        // Rereading the detail does not touch the list yet; the result is handed over only on
        // closing.
        QVERIFY(!list->changed());
        const int before = gets(kRooms);
        leave(room, how);
        // The list underneath must be the very same object, kept while the detail covered it and
        // not built anew.
        QTRY_COMPARE(roomList(), list);
        QTRY_VERIFY(list->changed());
        QCOMPARE(json::text(json::find(list->rooms().at(0), "floor")), QStringLiteral("First"));
        QTRY_COMPARE(gets(kRooms), before + 1); // and then reads the rooms again

        leave(list, how);
        QTRY_VERIFY(!roomList());
        QTRY_COMPARE(gets(kRooms), before + 2); // the tab, told that something changed
        QVERIFY(settled(tab()->page()));
    }

    void unchangedRoomListCloseDoesNotReloadTheTab()
    {
        serve();
        QVERIFY(open());
        HostelRoomListScreen *list = openHostel(1);
        QVERIFY(list);
        const int before = gets(kRooms);
        leave(list, Leave::escape);
        QTRY_VERIFY(!roomList());
        QTRY_COMPARE(f.navigator->currentPage(), static_cast<QWidget *>(f.navigator->findChild<HostelManagementScreen *>()));
        QCOMPARE(tab()->page()->state(), LoadingPage::State::content);
        // The counterpart of the deletion test: a list that closes unchanged must not cost the tab
        // another request.
        QCOMPARE(gets(kRooms), before);
    }

    void tabFailureAndRetry()
    {
        serve();
        // Set after serve, so it replaces the working rooms route. open() still returns the
        // screen, because a failed load counts as settled.
        f.backend->on("GET", kRooms, CannedReply::json(Json{{"success", false}, {"message", "Down"}}, 500));
        QVERIFY(open());
        QCOMPARE(tab()->page()->state(), LoadingPage::State::failed);
        auto *failure = qobject_cast<ServerState *>(tab()->page()->failurePanel());
        QVERIFY(failure);
        QCOMPARE(labelTextIn(failure, QStringLiteral("serverStateTitle")), QStringLiteral("No data available"));
        // Puts the working routes back before "Retry" is pressed, so the second load succeeds and
        // brings both hostels.
        serve();
        click(failure->actionButton());
        QTRY_COMPARE(tab()->page()->state(), LoadingPage::State::content);
        QCOMPARE(titles(tab()->list()).size(), 2);
    }
};

// The test class carries Q_OBJECT and is defined in this source file, so its moc output is
// included below, after the class; without it the meta-object code would be missing when linking.
QB_TEST_MAIN(HostelRoomsScreenTest)
#include "test_hostel_rooms_screen.moc"
