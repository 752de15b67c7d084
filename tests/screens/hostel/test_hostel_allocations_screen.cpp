// The allocations screen and its drill-down against the loopback backend, driven as a user
// would: the hostel tiles with their counts, the failure and empty states, a hostel's rooms in
// text order and a room's students with its header count; removing a student (the DELETE, the
// row gone at once, the list read again, the toast, the change notice), a record without an id
// that cannot be removed; leaving the rooms screen hands back nothing and the students screen
// its changed flag; a parent's screen without manager controls.

#include "core/navigator.h"
#include "core/dialogs.h"
#include "core/overlay.h"
#include "screens/hostel/hostel_allocations_screen.h"
#include "screens/hostel/hostel_assign_sheet.h"
#include "screens/hostel/hostel_assigned_screens.h"
#include "screens/hostel/hostel_management_screen.h"
#include "screens/hostel/hostel_records.h"
#include "screens/hostel/hostel_room_screens.h"
#include "screens/hostel/hostel_rooms_screen.h"
#include "screens/hostel/sheet_view.h"
#include "support/list_place.h"
#include "support/settle.h"
#include "support/workspace_fixture.h"
#include "support/environment.h"
#include "support/pictures.h"
#include "support/wheel.h"
#include "widgets/action_card_view.h"
#include "widgets/floating_button.h"
#include "widgets/form_fields.h"
#include "widgets/loading_page.h"
#include "widgets/top_bar.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStandardItemModel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QToolButton>

using namespace qb;
using namespace qb::hostel;
using namespace qb::test;

namespace {

// Serves both as the list's route and, with a slash and an id behind it, as the path of a DELETE.
const QString kAllocations = QStringLiteral("/api/hostel/allocations");

// Boys Hostel has four records in two rooms, three of them in room "2": one has neither id nor
// student name, and one has blanks around the hostel name, which must not split the group. Girls
// Hostel has one. Room ids come as a number and as text.
const char *const kAllocationList = R"([
  {"id":1,"room_id":1,"hostel_name":"Boys Hostel","room_number":"2","student_name":"Aarav Sharma","class_name":"Class 5 - A","allocated_on":"2026-11-07","status":"active"},
  {"id":2,"room_id":"4","hostel_name":"Boys Hostel","room_number":"10","student_name":"Ishaan Gupta","class_name":"Class 5 - A","status":"active"},
  {"id":3,"room_id":5,"hostel_name":"Girls Hostel","room_number":"G-01","student_name":"Diya Patel"},
  {"room_id":1,"hostel_name":"Boys Hostel","room_number":"2","class_name":" ","allocated_on":"2026-11-08"},
  {"id":5,"room_id":1,"hostel_name":" Boys Hostel ","room_number":"2","student_name":"Kabir Singh","status":"active"}])";

const QString kRooms = QStringLiteral("/api/hostel/rooms");
const QString kClasses = QStringLiteral("/api/admin/classes");
const QString kStudents = QStringLiteral("/api/meta/students");

// Room "2" has 2 of 4 places taken, so a third added student exceeds it. Room "10" has capacity 0,
// which means no limit. The Annexe room has id 0 and cannot be picked, which leaves that hostel
// with no room to offer.
const char *const kRoomList = R"([
  {"id":1,"hostel_name":"Boys Hostel","room_number":"2","capacity":"4","occupied_count":2},
  {"id":4,"hostel_name":"Boys Hostel","room_number":"10","capacity":"0","occupied_count":1},
  {"id":5,"hostel_name":"Girls Hostel","room_number":"G-01","capacity":"2","occupied_count":0},
  {"id":0,"hostel_name":"Annexe","room_number":"X"}])";
// The last class has no id, so the sheet's class picker offers two entries.
const char *const kClassList = R"([{"id":5,"name":"Class 5","section":"A"},{"id":6,"name":"Class 6"},{"name":"no id"}])";
// Three students, of whom two can be selected; the last has no id.
const char *const kClass5 = R"([{"id":1009,"name":"Anika Banerjee","roll_no":"2","admission_number":"GPS/9"},
  {"id":1011,"name":"Myra Fernandes"},{"name":"No Id"}])";
const char *const kClass6 = R"([{"id":2001,"name":"Rohan Das","roll_number":"4"}])";

} // namespace

// Each test starts from a new set-up in init and ends with the tear-down in cleanup. Within a test
// the order matters: routes are registered first, then the screen is opened, since it asks for its
// list on opening. Counts and serials are noted before the step under test and compared after it.
class HostelAllocationsScreenTest : public QObject
{
    Q_OBJECT

    WorkspaceFixture f;
    // The backend's current records, shared by the GET and DELETE handlers. A test may change them
    // as well, as the one that inserts a new record at the front does.
    Json m_records;

    // The allocations the backend holds, served as they are when asked; a DELETE removes one.
    void serve(const char *records = kAllocationList)
    {
        m_records = Json::parse(records);
        // A handler, not a fixed reply, so that each GET is built from m_records as it stands at
        // that moment and a reload after a DELETE sees the shorter list.
        f.backend->on("GET", kAllocations, [this](const RecordedRequest &) { return CannedReply::json(envelope(m_records)); });
        f.backend->otherwise([this](const RecordedRequest &r) {
            if (r.method == "DELETE" && r.path.startsWith(kAllocations + QLatin1Char('/'))) {
                // What follows the slash is the id: a path ending in "/1" gives "1".
                const QString id = r.path.mid(kAllocations.size() + 1);
                Json kept = Json::array();
                // Ids are compared as text, so the number 1 in a record matches "1" from the path.
                // A record without an id does not match and is kept.
                for (const Json &record : m_records)
                    if (json::text(json::find(record, "id")) != id)
                        kept.push_back(record);
                m_records = kept;
                return CannedReply::json(Json{{"success", true}, {"message", "Allocation deleted"}});
            }
            // A request that no route and no DELETE branch covers gets a 404, so a forgotten route
            // shows up as a failure state or refusal.
            return CannedReply::json(Json::object(), 404);
        });
    }

    // Signs in with the given role and opens the screen by itself, outside the management tabs.
    // The result is null if the page did not open or did not finish loading in 10 seconds. A
    // failed or empty load counts as finished, so tests of those states can use this too.
    HostelAllocationsScreen *open(const char *role = "hostel_warden")
    {
        f.signIn(role);
        AuthProvider *auth = f.auth.get();
        if (!f.openPage(QStringLiteral("/hostel/allocations"), [auth] { return new HostelAllocationsScreen(*auth, true); }))
            return nullptr;
        auto *screen = qobject_cast<HostelAllocationsScreen *>(f.navigator->currentPage());
        return screen && settled(screen->page()) ? screen : nullptr;
    }
    static bool settled(LoadingPage *page)
    {
        // A page that has not started is not loading either, so idle must be ruled out or the wait
        // could end too early.
        return QTest::qWaitFor([page] { return !page->isLoading() && page->state() != LoadingPage::State::idle; }, 10000);
    }
    // Null when the page on top is of another type, which lets the tests wait for a screen by
    // polling this.
    template <typename T>
    T *top() const
    {
        return qobject_cast<T *>(f.navigator->currentPage());
    }
    static ActionCard cardOf(ActionCardView *view, int row) { return view->cardDelegate()->cardAt(view->model()->index(row, 0)); }
    static QStringList titles(ActionCardView *view)
    {
        QStringList list;
        for (int row = 0; row < view->model()->rowCount(); ++row)
            list << cardOf(view, row).title;
        return list;
    }
    static void clickRow(ActionCardView *view, int row)
    {
        // Sent to the viewport, where an item view receives its mouse events, 60 pixels left of
        // the row's centre. The row has to be scrolled into sight, as visualRect gives viewport
        // coordinates.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(row, 0)).center() - QPoint(60, 0));
    }
    // Boys Hostel's rooms, then room "2"'s students.
    HostelAssignedStudentsScreen *openRoomTwo(HostelAllocationsScreen *screen)
    {
        // Row 0 is Boys Hostel. In the rooms screen room "2" is row 1, because text order puts
        // "10" before it. Each step waits until the next screen is visible, since a click needs
        // its rows laid out.
        clickRow(screen->list(), 0);
        if (!QTest::qWaitFor([this] { return top<HostelAssignedRoomsScreen>() && top<HostelAssignedRoomsScreen>()->isVisible(); }, 5000))
            return nullptr;
        clickRow(top<HostelAssignedRoomsScreen>()->list(), 1);
        if (!QTest::qWaitFor([this] { return top<HostelAssignedStudentsScreen>() && top<HostelAssignedStudentsScreen>()->isVisible(); }, 5000))
            return nullptr;
        return top<HostelAssignedStudentsScreen>();
    }

    // The management screen with its Students tab shown and loaded.
    HostelAllocationsScreen *openStudentsTab()
    {
        // Expects the caller to have signed in and registered the routes. Tab 1 is the Students
        // tab, whose screen is waited for after the switch.
        AuthProvider *auth = f.auth.get();
        if (!f.openPage(QStringLiteral("/hostel/setup"), [auth] { return new HostelManagementScreen(*auth); }))
            return nullptr;
        auto *management = top<HostelManagementScreen>();
        if (!management)
            return nullptr;
        management->tabs()->setCurrentIndex(1);
        if (!QTest::qWaitFor([management] { return qobject_cast<HostelAllocationsScreen *>(management->studentsScreen()); }, 5000))
            return nullptr;
        auto *screen = qobject_cast<HostelAllocationsScreen *>(management->studentsScreen());
        return settled(screen->page()) ? screen : nullptr;
    }

    // The rooms, classes and students the sheet reads; creations answered with created.
    void serveSheet(CannedReply created = CannedReply::json(Json{{"success", true}}, 201))
    {
        // A test that needs other answers registers the same route again after this call, and the
        // later registration takes over.
        f.backend->on("GET", kRooms, CannedReply::json(envelope(Json::parse(kRoomList))));
        f.backend->on("GET", kClasses, CannedReply::json(envelope(Json::parse(kClassList))));
        f.backend->on("GET", kStudents, [](const RecordedRequest &r) {
            // Class 6 has its own list; any other class_id is answered with the three students of
            // class 5.
            return CannedReply::json(envelope(Json::parse(r.query.queryItemValue(QStringLiteral("class_id")) == u"6" ? kClass6 : kClass5)));
        });
        f.backend->on("POST", kAllocations, std::move(created));
    }
    // Searches by object name at each call, so null means that no sheet is open. Tests use it to
    // see the sheet close, and must not touch an earlier pointer after that.
    HostelAssignSheet *sheet() const { return f.navigator->findChild<HostelAssignSheet *>(QStringLiteral("hostelAssignSheet")); }
    HostelAssignSheet *openSheet(HostelAllocationsScreen *screen)
    {
        // The trigger returns before the sheet is there, because the rooms and classes are read
        // first, so its visibility is waited for.
        screen->assignAction()->trigger();
        if (!QTest::qWaitFor([this] { return sheet() && sheet()->isVisible(); }, 5000))
            return nullptr;
        return sheet();
    }
    // The warden's allocations screen with the assign sheet open over it.
    HostelAssignSheet *wardenSheet(HostelAllocationsScreen **screen)
    {
        // Registers the routes before opening, then hands the screen back through the pointer and
        // the sheet as the result. If the screen fails to open, *screen is null and no sheet is
        // tried.
        serve();
        serveSheet();
        *screen = open();
        return *screen ? openSheet(*screen) : nullptr;
    }
    static void choose(QComboBox *box, const QString &text)
    {
        // An unknown text gives -1, which clears the box instead of choosing something. The signal
        // is emitted by hand because QComboBox sends activated for a user's pick and not for
        // setCurrentIndex.
        const int index = box->findText(text);
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    bool chooseClass(HostelAssignSheet *s, const QString &label)
    {
        choose(s->classPicker(), label);
        // Waits for at least one loaded student, so a class served with an empty list would run
        // into the timeout and give false.
        return QTest::qWaitFor([s] { return !s->isLoadingStudents() && !s->loadedStudents().empty(); }, 5000);
    }
    static void tick(HostelAssignSheet *s, int row)
    {
        auto *model = qobject_cast<QStandardItemModel *>(s->studentView()->model());
        QStandardItem *item = model->item(row);
        // Flips the row's check state, so a second call on the same row unticks it.
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
    // The bodies of the allocation POSTs so far, so a test can compare both their number and their
    // exact content.
    QList<Json> created() const
    {
        QList<Json> bodies;
        for (const RecordedRequest *r : f.requestsOf("POST", kAllocations))
            bodies << r->json();
        return bodies;
    }

private slots:
    void init()
    {
        f.setUp();
        Dialogs::reset();
    }
    void cleanup() { f.tearDown(); }

    // A long class in a 1280×720 or 1920×1080 window: the sheet reaches up to the gap above it,
    // the choices and the students scroll together under the wheel (also over the list) and the
    // students fill the viewport; the assign button stays in the window; the hostel drop-down
    // opens with its rows, eight at least.
    void longClassFitsTheWindow_data()
    {
        // The two hostel counts cover both sides of the drop-down's rule: with 3 hostels the popup
        // must show 3 rows, with 14 at least 8.
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("hostels");
        QTest::newRow("1280×720, 3 hostels") << QSize(1280, 720) << 3;
        QTest::newRow("1280×720, 14 hostels") << QSize(1280, 720) << 14;
        QTest::newRow("1920×1080, 3 hostels") << QSize(1920, 1080) << 3;
    }
    void longClassFitsTheWindow()
    {
        QFETCH(QSize, window);
        QFETCH(int, hostels);
        serve();
        serveSheet();
        Json rooms = Json::array();
        // One room for each hostel, so the number of rooms is also the number of entries expected
        // in the hostel picker. The capacity of 60 is above the 40 students.
        for (int i = 0; i < hostels; ++i)
            rooms.push_back(Json{{"id", i + 1}, {"hostel_name", ss(QStringLiteral("Hostel %1").arg(i + 1))}, {"room_number", "1"}, {"capacity", "60"}});
        f.backend->on("GET", kRooms, CannedReply::json(envelope(rooms)));
        Json students = Json::array();
        for (int i = 0; i < 40; ++i)
            students.push_back(Json{{"id", 3000 + i}, {"name", ss(QStringLiteral("Student %1").arg(i + 1))}});
        f.backend->on("GET", kStudents, CannedReply::json(envelope(students)));
        HostelAllocationsScreen *screen = open();
        QVERIFY(screen);
        QWidget *top = f.navigator->window();
        top->resize(window);
        // The new size is waited for before the sheet opens, so the sheet is measured against the
        // final window.
        QTRY_COMPARE(top->size(), window);
        HostelAssignSheet *s = openSheet(screen);
        QVERIFY(s);
        QVERIFY(chooseClass(s, QStringLiteral("Class 5 - A")));
        QCOMPARE(int(s->loadedStudents().size()), 40);
        auto *scroll = s->findChild<QScrollArea *>(QStringLiteral("sheetScroll"));
        QVERIFY(scroll);
        QScrollBar *bar = scroll->verticalScrollBar();
        QListView *view = s->studentView();
        const auto shown = [&] {
            int n = 0;
            // A row counts if its whole rectangle, moved to window coordinates, lies in the scroll
            // area's viewport. The list's own viewport is not enough to judge by, since the list
            // is itself scrolled inside that area and may reach beyond it.
            for (int row = 0; row < view->model()->rowCount(); ++row)
                n += shownIn(scroll, inWindow(view->viewport(), view->visualRect(view->model()->index(row, 0)))) ? 1 : 0;
            return n;
        };
        // Three things at once: there is something to scroll, the sheet begins at most 60 pixels
        // below the window's top, and it ends exactly at the window's bottom edge.
        QTRY_VERIFY(bar->maximum() > 0 && inWindow(s).top() <= 60 && inWindow(s).bottom() == top->rect().bottom());
        QVERIFY(insideWindow(s->assignButton()));
        // The button stands below the scrolled part, not inside it, so scrolling cannot move it
        // away.
        QVERIFY(inWindow(s->assignButton()).top() > inWindow(scroll->viewport()).bottom());

        const int before = bar->value();
        QVERIFY(turnWheel(scroll->viewport(), -3));
        QTRY_VERIFY(bar->value() > before);
        // The comma expression turns the wheel again at each poll and then tests the position,
        // because one turn may not reach the end of a long list.
        QTRY_VERIFY_WITH_TIMEOUT((turnWheel(scroll->viewport(), -5), bar->value() == bar->maximum()), 10000);
        // The distance between the tops of two neighbouring rows, so any spacing between them is
        // included.
        const int pitch = view->visualRect(view->model()->index(1, 0)).top() - view->visualRect(view->model()->index(0, 0)).top();
        QVERIFY(pitch > 0);
        // Most of the viewport must be filled with rows. With a viewport of 600 and a pitch of 50,
        // 600 / 50 - 1 = 11 rows are required; the one taken off allows for rows cut at the edges.
        // The 40 caps the demand at the number of students.
        QVERIFY2(shown() >= std::min(40, scroll->viewport()->height() / pitch - 1), qPrintable(QString::number(shown())));
        QVERIFY(shown() >= 8);
        QVERIFY(insideWindow(s->assignButton()));

        // Back up to the hostel drop-down and open it as the user does.
        QTRY_VERIFY_WITH_TIMEOUT((turnWheel(scroll->viewport(), 5), bar->value() == 0), 10000);
        QComboBox *box = s->hostelPicker();
        QCOMPARE(box->count(), hostels);
        QTest::mouseClick(box, Qt::LeftButton);
        QAbstractItemView *popup = box->view();
        QTRY_VERIFY(popup->isVisible());
        const auto rowsShown = [popup] {
            int n = 0;
            for (int row = 0; row < popup->model()->rowCount(); ++row) {
                // An invalid rectangle means that the row has no place in the popup; a row cut at
                // the top or bottom edge is not counted either.
                const QRect r = popup->visualRect(popup->model()->index(row, 0));
                n += r.isValid() && r.top() >= 0 && r.bottom() < popup->viewport()->height() ? 1 : 0;
            }
            return n;
        };
        QTRY_VERIFY2(rowsShown() >= std::min(hostels, 8), qPrintable(QString::number(rowsShown())));
        // Closes the popup so that it is not left open over the window when the fixture is torn
        // down.
        box->hidePopup();
    }

    void hostelTiles()
    {
        serve();
        HostelAllocationsScreen *screen = open();
        QVERIFY(screen);
        QCOMPARE(screen->topBar()->title(), QStringLiteral("Hostel Allocations"));
        QCOMPARE(titles(screen->list()), (QStringList{"Boys Hostel", "Girls Hostel"}));
        // Four students: the record with blanks around the hostel name joins this group, and the
        // one without an id is counted too.
        QCOMPARE(cardOf(screen->list(), 0).lines, QStringList{"2 rooms | 4 students assigned"});
        QCOMPARE(cardOf(screen->list(), 1).lines, QStringList{"1 rooms | 1 students assigned"});
        QVERIFY(screen->findChild<FloatingButton *>()->isVisible());
    }

    void emptyAndFailure()
    {
        serve("[]");
        HostelAllocationsScreen *screen = open();
        QVERIFY(screen);
        QCOMPARE(screen->page()->state(), LoadingPage::State::empty);
        auto *empty = screen->findChild<QWidget *>(QStringLiteral("hostelAllocationsEmpty"));
        QVERIFY(empty && empty->isVisible());
        // The route is replaced after the first load, so the refresh goes from an empty list to a
        // failure on the same screen.
        f.backend->on("GET", kAllocations, CannedReply::json(Json{{"success", false}, {"message", "Server busy"}}, 500));
        screen->refreshAction()->trigger();
        QVERIFY(settled(screen->page()));
        // The wait above would also accept the earlier empty state, which is settled as well, so
        // the failed state is waited for by name.
        QTRY_COMPARE(screen->page()->state(), LoadingPage::State::failed);
        QVERIFY(screen->findChild<QWidget *>(QStringLiteral("hostelAllocationsFailure")));
    }

    // A parent: the screen alone, no manager controls, no remove buttons.
    void parentSeesNoControls()
    {
        serve();
        HostelAllocationsScreen *screen = open("parent");
        QVERIFY(screen);
        // The floating button exists for a parent but is hidden, whereas the room's add button
        // further down is not created at all.
        QVERIFY(!screen->findChild<FloatingButton *>()->isVisible());
        QVERIFY(!screen->assignAction()->isVisible());
        HostelAssignedStudentsScreen *students = openRoomTwo(screen);
        QVERIFY(students);
        QVERIFY(cardOf(students->list(), 0).actionIcon.isEmpty());
        QVERIFY(!students->findChild<QPushButton *>(QStringLiteral("roomStudentsAddButton")));
    }

    // Rooms in text order ("10" before "2"); the header follows the rows; removing a student.
    void removeAStudent()
    {
        serve();
        HostelAllocationsScreen *screen = open();
        QVERIFY(screen);
        clickRow(screen->list(), 0);
        QTRY_VERIFY(top<HostelAssignedRoomsScreen>());
        auto *rooms = top<HostelAssignedRoomsScreen>();
        QCOMPARE(titles(rooms->list()), (QStringList{"Room 10", "Room 2"}));
        // Room "2" holds records 1 and 5 and the one without an id, which makes three.
        QCOMPARE(cardOf(rooms->list(), 1).lines, QStringList{"3 students assigned"});
        clickRow(rooms->list(), 1);
        QTRY_VERIFY(top<HostelAssignedStudentsScreen>());
        HostelAssignedStudentsScreen *students = top<HostelAssignedStudentsScreen>();
        QCOMPARE(students->header()->text(), QStringLiteral("Boys Hostel - Room 2 - 3 students"));
        // The record without a student name appears under the fallback "Student", in its place in
        // the backend's order.
        QCOMPARE(titles(students->list()), (QStringList{"Aarav Sharma", "Student", "Kabir Singh"}));
        QCOMPARE(cardOf(students->list(), 0).lines, QStringList{"Class 5 - A - 2026-11-07 - active"});
        QCOMPARE(cardOf(students->list(), 0).actionTip, QStringLiteral("Remove student"));
        QVERIFY(cardOf(students->list(), 0).actionEnabled);
        // No id: the remove button is there but disabled; a click on it sends nothing and
        // opens nothing.
        QCOMPARE(cardOf(students->list(), 1).actionIcon, QStringLiteral("user-minus"));
        QVERIFY(!cardOf(students->list(), 1).actionEnabled);
        // Two spies, because a click on the disabled button could go wrong in two ways: by asking
        // for the removal, or by passing through as a click on the card.
        QSignalSpy actions(students->list()->cardDelegate(), &ActionCardDelegate::actionRequested);
        QSignalSpy cardClicks(students->list()->cardDelegate(), &ActionCardDelegate::cardClicked);
        QTest::mouseClick(students->list()->viewport(), Qt::LeftButton, {}, students->list()->actionButtonRect(1).center());
        // Settling comes before the checks that nothing happened, so that a request still on its
        // way would be counted.
        QVERIFY(f.backend->settle());
        QCOMPARE(actions.count(), 0);
        QCOMPARE(cardClicks.count(), 0);
        QVERIFY(f.requestsOf("DELETE", kAllocations + QStringLiteral("/")).isEmpty());

        // The count of list reads and the serial of the last change notice are noted before the
        // click; what follows is measured against them.
        const int gets = f.listRequests(kAllocations);
        const quint64 notices = hostelSyncSignal().last().serial;
        QTest::mouseClick(students->list()->viewport(), Qt::LeftButton, {}, students->list()->actionButtonRect(0).center());
        QCOMPARE(actions.count(), 1);
        QTRY_COMPARE(currentToastText(), QStringLiteral("Hostel allocation deleted"));
        QCOMPARE(int(f.requestsOf("DELETE", kAllocations + QStringLiteral("/1")).size()), 1);
        // Row 0 is gone while the other two keep their order, and the header follows from 3 to 2.
        QTRY_COMPARE(titles(students->list()), (QStringList{"Student", "Kabir Singh"}));
        QTRY_COMPARE(students->header()->text(), QStringLiteral("Boys Hostel - Room 2 - 2 students"));
        QTRY_VERIFY(f.listRequests(kAllocations) >= gets + 2); // the screen's reload and the room's
        QTRY_VERIFY(hostelSyncSignal().last().serial > notices);
        QVERIFY(students->changed());

        // Esc hands back the change through the rooms screen: the allocations reload.
        const int before = f.listRequests(kAllocations);
        QTest::keyClick(f.navigator, Qt::Key_Escape);
        // One Escape passes over the rooms screen in between. If the wait fails, the message names
        // the page that was on top instead.
        QTRY_VERIFY2(top<HostelAllocationsScreen>(), qPrintable(f.navigator->currentPage()->objectName()));
        QTRY_VERIFY(f.listRequests(kAllocations) > before);
    }

    // The rooms screen's back hands back nothing: no reload.
    void roomsBackGivesNothing()
    {
        serve();
        HostelAllocationsScreen *screen = open();
        QVERIFY(screen);
        clickRow(screen->list(), 0);
        QTRY_VERIFY(top<HostelAssignedRoomsScreen>());
        const int before = f.listRequests(kAllocations);
        click(top<HostelAssignedRoomsScreen>()->findChild<TopBar *>()->backButton());
        QTRY_VERIFY(top<HostelAllocationsScreen>());
        // An equality check right after the back click could pass simply because a reload had not
        // arrived yet, so the backend is settled first.
        QVERIFY(f.backend->settle());
        QCOMPARE(f.listRequests(kAllocations), before);
        // The students screen left unchanged by its arrow: nothing either.
        HostelAssignedStudentsScreen *students = openRoomTwo(screen);
        QVERIFY(students);
        QVERIFY(!students->changed());
        click(students->findChild<TopBar *>()->backButton());
        QTRY_VERIFY(top<HostelAssignedRoomsScreen>());
        QVERIFY(f.backend->settle());
        QCOMPARE(f.listRequests(kAllocations), before);
    }

    // Opening: rooms and classes asked for together; the first room and its hostel chosen;
    // the fixed clock's date; a refusal shown and no sheet.
    void assignSheetOpens()
    {
        HostelAllocationsScreen *screen = nullptr;
        HostelAssignSheet *s = wardenSheet(&screen);
        QVERIFY(s);
        QCOMPARE(f.listRequests(kRooms), 1);
        QCOMPARE(f.listRequests(kClasses), 1);
        QCOMPARE(s->hostelPicker()->currentText(), QStringLiteral("Boys Hostel"));
        // The sheet starts on the first room of the backend's list, id 1, and not on the first
        // entry of its picker: the picker is sorted as text, so room "10" stands above the chosen
        // room "2".
        QCOMPARE(s->roomId(), std::optional<qint64>(1));
        // The hostel's rooms with an id of at least 1, in room number text order.
        QCOMPARE(s->roomPicker()->count(), 2);
        QCOMPARE(s->roomPicker()->itemText(0), QStringLiteral("Boys Hostel - Room 10 (1/0)"));
        QCOMPARE(s->roomPicker()->currentText(), QStringLiteral("Boys Hostel - Room 2 (2/4)"));
        // The class without an id is left out, and no class is chosen at the start, so no students
        // are loaded yet.
        QCOMPARE(s->classPicker()->count(), 2);
        QCOMPARE(s->classPicker()->currentIndex(), -1);
        QCOMPARE(s->allocatedOnField()->text(), QStringLiteral("2026-12-17"));
        QCOMPARE(s->banner()->text(), QStringLiteral("Room load: 2 + 0 = 2 / 4"));
        QCOMPARE(s->selectedLabel()->text(), QStringLiteral("0 selected"));
        QVERIFY(!s->selectButton()->isEnabled());
        QCOMPARE(s->findChild<QLabel *>(QStringLiteral("assignStudentsState"))->text(), QStringLiteral("Select class to load students"));
        // A hostel whose only room has no usable id: nothing to pick, "Select hostel room".
        choose(s->hostelPicker(), QStringLiteral("Annexe"));
        // The optional holds the value 0, which is not the same as being empty; 0 stands for "no
        // room to pick here".
        QCOMPARE(s->roomId(), std::optional<qint64>(0));
        QCOMPARE(s->roomPicker()->count(), 0);
        QVERIFY(!s->banner()->isVisible());
        click(s->assignButton());
        QTRY_COMPARE(currentToastText(), QStringLiteral("Select hostel room"));
        // With a usable room chosen the next click gets as far as the missing students. The room
        // is therefore checked first: the earlier click lacked both and spoke of the room alone.
        choose(s->hostelPicker(), QStringLiteral("Girls Hostel"));
        QCOMPARE(s->roomId(), std::optional<qint64>(5));
        click(s->assignButton());
        QTRY_COMPARE(currentToastText(), QStringLiteral("Select at least one student"));
        QVERIFY(created().isEmpty());
        auto *closeButton = s->findChild<QToolButton *>(QStringLiteral("assignSheetClose"));
        QVERIFY(closeButton);
        // The handle is asked about this while the sheet is still open, as the click below takes
        // the sheet away.
        QVERIFY2(Overlay::handleOf(closeButton).isDismissible(), "dismissible");
        closeButton->click();
        QTRY_VERIFY(!sheet());

        // The refusal's own message reaches the toast, and without the rooms the sheet is not
        // opened.
        f.backend->on("GET", kRooms, CannedReply::json(Json{{"success", false}, {"message", "Rooms are locked"}}, 403));
        screen->assignAction()->trigger();
        QTRY_COMPARE(currentToastText(), QStringLiteral("Rooms are locked"));
        QVERIFY(!sheet());
    }

    // Over capacity: the warning with its text; Cancel keeps everything; Add Anyway saves with
    // Scrolled down the hostels, the warden assigns a student: the list comes back from its top.
    void theListShowsItsTopAfterAnAssign()
    {
        // Thirty hostels with one student each make a list long enough to scroll down in.
        Json records = Json::array();
        for (int i = 1; i <= 30; ++i)
            records.push_back(Json{{"id", i}, {"room_id", 100 + i}, {"hostel_name", "Hostel " + std::to_string(i)},
                                   {"room_number", "1"}, {"student_name", "Student " + std::to_string(i)}});
        serve(dumpJson(records).c_str());
        serveSheet();
        // Puts the new record at the front of m_records. Since hostels are grouped by first
        // occurrence, the reload brings "Boys Hostel" as a new first tile, which is where the list
        // must end up.
        f.backend->on("POST", kAllocations, [this](const RecordedRequest &r) {
            Json made = r.json();
            made["id"] = 99;
            made["hostel_name"] = "Boys Hostel";
            made["student_name"] = "Anika Banerjee";
            m_records.insert(m_records.begin(), made);
            return CannedReply::json(Json{{"success", true}}, 201);
        });
        HostelAllocationsScreen *screen = open();
        QVERIFY(screen);
        ActionCardView *list = screen->list();
        const ListPlace scrolled = scrollDown(list);
        QVERIFY2(scrolled, qPrintable(scrolled.failure));
        HostelAssignSheet *s = openSheet(screen);
        QVERIFY(s);
        QVERIFY(chooseClass(s, QStringLiteral("Class 5 - A")));
        // One student in the preselected room gives 2 + 1 = 3 of 4, so no capacity question comes
        // up and no answer has to be prepared.
        tick(s, 0);
        click(s->assignButton());
        QTRY_VERIFY(!sheet());
        // The new first title shows that the reload has arrived. Pending events are then run
        // before the scroll position is checked, so a late move of the list would be seen.
        QTRY_COMPARE(titles(list).value(0), QStringLiteral("Boys Hostel"));
        QVERIFY(test::drainEvents());
        const QString top = notAtTop(list);
        QVERIFY2(top.isEmpty(), qPrintable(top));
    }

    // the exact body and the date picked; the sheet closes and the screen reloads.
    void capacityWarningAndSave()
    {
        HostelAllocationsScreen *screen = nullptr;
        HostelAssignSheet *s = wardenSheet(&screen);
        QVERIFY(s);
        QVERIFY(chooseClass(s, QStringLiteral("Class 5 - A")));
        // The student without an id is listed as a row, though Select All passes over it.
        QCOMPARE(s->studentView()->model()->rowCount(), 3);
        QCOMPARE(s->studentView()->model()->index(0, 0).data().toString(), QStringLiteral("Anika Banerjee\n2 - GPS/9"));
        // Select All leaves out the student without an id.
        click(s->selectButton());
        QCOMPARE(s->selectedLabel()->text(), QStringLiteral("2 selected"));
        QCOMPARE(s->selectButton()->text(), QStringLiteral("Unselect All"));
        QVERIFY(!s->banner()->isWarning());
        QCOMPARE(s->banner()->text(), QStringLiteral("Room load: 2 + 2 = 4 / 4"));
        // Changing the class keeps the two students already chosen: 2 + 1 = 3 selected. The load
        // becomes 2 + 3 = 5 for a capacity of 4, so the banner turns into a warning.
        QVERIFY(chooseClass(s, QStringLiteral("Class 6")));
        tick(s, 0);
        QCOMPARE(s->selectedLabel()->text(), QStringLiteral("3 selected"));
        QVERIFY(s->banner()->isWarning());
        s->notesField()->setText(QStringLiteral("  Term 2 "));
        // The date picker takes its answer from the prepared dialog, so the answer is put in place
        // before the click that opens it.
        Dialogs::preload(Dialogs::Answer::text(QStringLiteral("2026-12-19")));
        QTest::mouseClick(s->allocatedOnField(), Qt::LeftButton);
        QTRY_COMPARE(s->allocatedOnField()->text(), QStringLiteral("2026-12-19"));
        // From the keyboard too: the clicked field keeps the focus, and Space opens the picker.
        QTRY_COMPARE(QApplication::focusWidget(), s->allocatedOnField());
        Dialogs::preload(Dialogs::Answer::text(QStringLiteral("2026-12-20")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTRY_COMPARE(s->allocatedOnField()->text(), QStringLiteral("2026-12-20"));

        Dialogs::preload(Dialogs::Answer::no());
        click(s->assignButton());
        // No answer left means that the question has been asked and answered, so the last entry of
        // asked() is the capacity warning and not the date picker before it.
        QTRY_COMPARE(Dialogs::pendingAnswers(), 0);
        const Dialogs::Asked warning = Dialogs::asked().last();
        QCOMPARE(warning.title, QStringLiteral("Room capacity warning"));
        QCOMPARE(warning.text, QStringLiteral("This room capacity is 4. It already has 2 students, and you are adding 3 more. "
                                              "Do you still want to add them?"));
        QVERIFY(sheet());
        // Declining loses nothing: the sheet, the three students and the enabled button remain,
        // and no POST was sent.
        QCOMPARE(s->selection().size(), 3);
        QVERIFY(s->assignButton()->isEnabled());
        QVERIFY(created().isEmpty());

        const int loads = f.listRequests(kAllocations);
        Dialogs::preload(Dialogs::Answer::yes());
        click(s->assignButton());
        QTRY_VERIFY(!sheet());
        QTRY_COMPARE(currentToastText(), QStringLiteral("3 students assigned"));
        const QList<Json> bodies = created();
        // Two classes make two requests, in the order of the class list, while the toast gives the
        // total of three. The bodies are compared as text, which pins key order, trimmed notes and
        // the second date picked.
        QCOMPARE(bodies.size(), 2);
        QCOMPARE(qs(bodies[0].dump()), QStringLiteral(R"({"room_id":1,"class_id":5,"class_name":"Class 5 - A","student_ids":["1009","1011"],)"
                                                      R"("allocated_on":"2026-12-20","notes":"Term 2","status":"active"})"));
        QCOMPARE(qs(bodies[1].dump()), QStringLiteral(R"({"room_id":1,"class_id":6,"class_name":"Class 6","student_ids":["2001"],)"
                                                      R"("allocated_on":"2026-12-20","notes":"Term 2","status":"active"})"));
        QTRY_VERIFY(f.listRequests(kAllocations) > loads);
    }

    // A refusal of the second class: its text, the sheet open with that class still chosen and
    // the first class's students out of the choice; while saving everything is locked.
    void refusalKeepsTheRest()
    {
        serve();
        int posts = 0;
        serveSheet(CannedReply::json(Json{{"success", true}}, 201));
        // Takes the place of the POST route just registered: the first request succeeds and the
        // second is refused. The counter also shows that both were sent.
        f.backend->on("POST", kAllocations, [&posts](const RecordedRequest &) {
            CannedReply reply = ++posts == 1 ? CannedReply::json(Json{{"success", true}}, 201)
                                             : CannedReply::json(Json{{"success", false}, {"message", "Rohan Das already has a hostel room."}}, 422);
            return reply;
        });
        HostelAllocationsScreen *screen = open();
        QVERIFY(screen);
        HostelAssignSheet *s = openSheet(screen);
        QVERIFY(s);
        // Room "10" has no limit, so no capacity question stands between the click and the
        // requests.
        choose(s->roomPicker(), QStringLiteral("Boys Hostel - Room 10 (1/0)"));
        // Class 6 is ticked first but sent second, as requests follow the class list. The refusal
        // therefore hits class 6, and its student 2001 is the one left in the selection.
        QVERIFY(chooseClass(s, QStringLiteral("Class 6")));
        tick(s, 0);
        QVERIFY(chooseClass(s, QStringLiteral("Class 5 - A")));
        tick(s, 1);
        QVERIFY(!s->banner()->isWarning()); // no limit
        click(s->assignButton());
        QTRY_COMPARE(currentToastText(), QStringLiteral("Rohan Das already has a hostel room."));
        QVERIFY(sheet());
        QCOMPARE(posts, 2);
        QCOMPARE(s->selection().size(), 1);
        QCOMPARE(s->selection().entries().front().id, QStringLiteral("2001"));
        // The lock during saving may end slightly after the toast appears, so the button is waited
        // for.
        QTRY_VERIFY(s->assignButton()->isEnabled());
        QVERIFY(s->classPicker()->isEnabled());
    }

    // "Add Students" of a room opens the sheet on that room; a success closes both screens with
    // true and the allocations reload.
    void addStudentsFromARoom()
    {
        serve();
        serveSheet();
        HostelAllocationsScreen *screen = open();
        QVERIFY(screen);
        HostelAssignedStudentsScreen *students = openRoomTwo(screen);
        QVERIFY(students);
        click(students->findChild<QPushButton *>(QStringLiteral("roomStudentsAddButton")));
        QTRY_VERIFY(sheet() && sheet()->isVisible());
        HostelAssignSheet *s = sheet();
        QCOMPARE(s->roomId(), std::optional<qint64>(1));
        QVERIFY(chooseClass(s, QStringLiteral("Class 5 - A")));
        // 2 + 1 = 3 of 4 places, so the save goes through without a question.
        tick(s, 0);
        const int loads = f.listRequests(kAllocations);
        click(s->assignButton());
        // Waits for the allocations screen itself, which is on top again once the students and
        // rooms screens have both closed.
        QTRY_VERIFY(top<HostelAllocationsScreen>());
        QTRY_COMPARE(currentToastText(), QStringLiteral("1 students assigned"));
        QTRY_VERIFY(f.listRequests(kAllocations) >= loads + 2);
    }

    // An "Allocated On" that does not read as a date opens the picker at today.
    void unreadableDateOpensToday()
    {
        HostelAllocationsScreen *screen = nullptr;
        HostelAssignSheet *s = wardenSheet(&screen);
        QVERIFY(s);
        s->allocatedOnField()->setText(QStringLiteral("someday"));
        Dialogs::preload(Dialogs::Answer::cancel());
        QTest::mouseClick(s->allocatedOnField(), Qt::LeftButton);
        // The prepared cancel has been used up, so the picker did open. Its recorded text is the
        // day it started from, and cancelling leaves the field's unreadable text as it was.
        QTRY_COMPARE(Dialogs::pendingAnswers(), 0);
        const Dialogs::Asked asked = Dialogs::asked().last();
        QCOMPARE(asked.title, QStringLiteral("Allocated On"));
        QCOMPARE(asked.text, QStringLiteral("2026-12-17"));
        QCOMPARE(s->allocatedOnField()->text(), QStringLiteral("someday"));
    }

    // The management screen's Students tab holds the allocations.
    void studentsTab()
    {
        serve();
        f.signIn("hostel_warden");
        // The management screen has its rooms tab beside this one, so that route needs an answer
        // too; an empty list is enough here.
        f.backend->on("GET", QStringLiteral("/api/hostel/rooms"), CannedReply::json(envelope(Json::array())));
        HostelAllocationsScreen *screen = openStudentsTab();
        QVERIFY(screen);
        QCOMPARE(titles(screen->list()), (QStringList{"Boys Hostel", "Girls Hostel"}));
        // Inside a tab the screen has no page of its own to leave, so its back button is hidden.
        QVERIFY(!screen->topBar()->isBackVisible());
    }

    // An assignment from the Students tab reloads the open rooms tab, room list and room detail
    // once each through the change signal; the allocations screen reloads for its own change
    // only, not again for its own notice.
    void assignmentReachesTheRoomScreens()
    {
        serve();
        serveSheet();
        f.signIn("hostel_warden");
        HostelAllocationsScreen *screen = openStudentsTab();
        QVERIFY(screen);
        auto *management = top<HostelManagementScreen>();
        // Back to the Rooms tab and down to a room's detail. The allocations screen stays alive
        // behind them, and its assign action is triggered from there further down.
        management->tabs()->setCurrentIndex(0);
        HostelRoomsScreen *tab = management->roomsTab();
        QVERIFY(settled(tab->page()));
        clickRow(tab->list(), 0);
        QTRY_VERIFY(top<HostelRoomListScreen>() && top<HostelRoomListScreen>()->isVisible());
        HostelRoomListScreen *list = top<HostelRoomListScreen>();
        clickRow(list->list(), 0);
        QTRY_VERIFY(top<HostelRoomDetailScreen>() && settled(top<HostelRoomDetailScreen>()->page()));
        HostelRoomDetailScreen *room = top<HostelRoomDetailScreen>();

        // Counts the changes to the loading state. One reload changes the state more than once, to
        // loading and then to its result, so the spy's plain size would give too high a number.
        const auto loadsOf = [](QSignalSpy &spy) {
            int n = 0;
            for (const QList<QVariant> &args : spy)
                n += args.at(0).value<LoadingPage::State>() == LoadingPage::State::loading;
            return n;
        };
        // The spies are set after the screens have loaded, so the first loads are not counted.
        QSignalSpy tabStates(tab->page(), &LoadingPage::stateChanged);
        QSignalSpy screenStates(screen->page(), &LoadingPage::stateChanged);
        QSignalSpy listReloads(list, &HostelRoomListScreen::roomsReloaded);
        QSignalSpy detailReloads(room, &HostelRoomDetailScreen::roomReloaded);
        const quint64 serial = hostelSyncSignal().last().serial;

        HostelAssignSheet *s = openSheet(screen);
        QVERIFY(s);
        QVERIFY(chooseClass(s, QStringLiteral("Class 5 - A")));
        tick(s, 0);
        click(s->assignButton());
        QTRY_COMPARE(currentToastText(), QStringLiteral("1 students assigned"));
        // Exactly one notice for one assignment. Its source is the allocations screen, which
        // reloads for the change itself and must not do so again for this notice.
        QTRY_COMPARE(hostelSyncSignal().last().serial, serial + 1);
        QCOMPARE(hostelSyncSignal().last().source, static_cast<const QObject *>(screen));
        QTRY_COMPARE(listReloads.size(), 1);
        QTRY_COMPARE(detailReloads.size(), 1);
        QTRY_COMPARE(loadsOf(tabStates), 1);
        // The waits above prove that each reload came. After the pages and the backend have
        // settled, the same counts are compared once more to prove that no second one followed.
        QVERIFY(settled(tab->page()) && settled(screen->page()));
        QCOMPARE(loadsOf(screenStates), 1);
        QVERIFY(f.backend->settle());
        QCOMPARE(listReloads.size(), 1);
        QCOMPARE(detailReloads.size(), 1);
        QCOMPARE(loadsOf(tabStates), 1);
        QCOMPARE(loadsOf(screenStates), 1);
    }

    // With QB_SCREENSHOTS naming a folder: the allocations, the assign sheet over capacity and a
    // room's students, light and dark, at 1280×720.
    void screenshots()
    {
        const QString dir = qEnvironmentVariable("QB_SCREENSHOTS");
        if (dir.isEmpty())
            QSKIP("QB_SCREENSHOTS names no folder");
        QDir().mkpath(dir);
        for (const bool dark : {false, true}) {
            const auto theme = applyTestTheme(dark);
            const QString suffix = dark ? QStringLiteral("_dark.png") : QStringLiteral("_light.png");
            const auto shoot = [&](const QString &name) {
                // A few rounds of events let pending layout and painting run before the window is
                // grabbed.
                for (int i = 0; i < 3; ++i)
                    QCoreApplication::processEvents();
                f.navigator->window()->grab().save(QDir(dir).filePath(name + suffix));
            };
            HostelAllocationsScreen *screen = nullptr;
            HostelAssignSheet *s = wardenSheet(&screen);
            QVERIFY(s);
            QVERIFY(chooseClass(s, QStringLiteral("Class 5 - A")));
            // Two students of the first class and one of the second give 2 + 3 = 5 for a capacity
            // of 4, so the picture shows the warning banner.
            click(s->selectButton());
            QVERIFY(chooseClass(s, QStringLiteral("Class 6")));
            tick(s, 0);
            QVERIFY(s->banner()->isWarning());
            shoot(QStringLiteral("hostel_assign_sheet"));
            s->findChild<QToolButton *>(QStringLiteral("assignSheetClose"))->click();
            QTRY_VERIFY(!sheet());
            shoot(QStringLiteral("hostel_allocations"));
            QVERIFY(openRoomTwo(screen));
            shoot(QStringLiteral("hostel_room_students"));
            // init runs once for the whole slot, so each pass makes its own new set-up here. The
            // last one leaves a fixture for cleanup to tear down.
            f.tearDown();
            resetTestTheme();
            f.setUp();
        }
    }
};

QB_TEST_MAIN(HostelAllocationsScreenTest)
#include "test_hostel_allocations_screen.moc"
