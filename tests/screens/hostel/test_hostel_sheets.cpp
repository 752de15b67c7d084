// The rooms tab's sheets: the rules of the add-hostel sheet (the room fields kept in step with
// "Total Rooms", the distinct room numbers, the capacity check, the warden entries) and of the
// edit-room sheet's record, then the three sheets driven as a user would against the loopback
// backend: what goes over the wire, the toasts, a refusal part way and its retry, the warden
// field by role, a sheet closed while it saves, and the other hostel screens following an edit.

#include "screens/hostel/hostel_management_screen.h"
#include "screens/hostel/hostel_room_screens.h"
#include "screens/hostel/hostel_rooms_screen.h"
#include "screens/hostel/hostel_sheets.h"
#include "screens/hostel/sheet_view.h"
#include "core/overlay.h"
#include "support/list_place.h"
#include "support/workspace_fixture.h"
#include "support/environment.h"
#include "support/settle.h"
#include "support/wheel.h"
#include "support/window_clicks.h"
#include "support/window_keys.h"
#include "widgets/action_card_view.h"
#include "widgets/form_fields.h"
#include "widgets/loading_page.h"
#include "widgets/top_bar.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>

using namespace qb;
using namespace qb::hostel;
using namespace qb::test;

namespace {

const QString kRooms = QStringLiteral("/api/hostel/rooms");

// The rooms are deliberately uneven. 102 comes before 101, so a test that expects 101 first proves
// the sorting. 103 has no id, so it cannot be updated. Capacities are strings, as they are in the
// bodies the sheets send. Only 102 has a warden and notes. The edit-hostel test depends on all of
// this, so check it before changing a row.
const char *const kRoomList = R"([
  {"id":1,"hostel_name":"Boys Hostel","room_number":"102","floor":"Ground","capacity":"3","occupied_count":1,"warden_name":"Geeta","status":"active","notes":"Quiet"},
  {"id":2,"hostel_name":"Boys Hostel","room_number":"101","floor":"First","capacity":"2","occupied_count":0,"status":"closed"},
  {"hostel_name":"Boys Hostel","room_number":"103"},
  {"id":4,"hostel_name":"Girls Hostel","room_number":"G1"}])";

// Keeps the order of the array, unsorted, so a test decides which room or warden comes first.
RoomList roomsOf(const char *text)
{
    RoomList rooms;
    for (const Json &room : Json::parse(text))
        rooms.push_back(room);
    return rooms;
}

} // namespace

// The rule tests build a sheet or call a function directly, with no window or backend replies. The
// others run in a fixed order: serve() sets the replies, open() loads the page, a sheet is opened,
// and the recorded requests are read afterwards. A test that needs a different reply registers it
// after serve() and relies on the later one answering.
class HostelSheetsTest : public QObject
{
    Q_OBJECT

    WorkspaceFixture f;

    // Call it before open(), which waits for the rooms tab to finish a load. Each POST gets the
    // same id 50, so a test that needs distinct ids or a refusal sets its own POST reply.
    void serve(const char *rooms = kRoomList)
    {
        f.backend->on("GET", kRooms, CannedReply::json(envelope(Json::parse(rooms))));
        f.backend->on("POST", kRooms, CannedReply::json(Json{{"success", true}, {"data", {{"id", 50}}}}, 201));
    }
    // Gives null when the page does not open, when another screen is current, or when the rooms
    // tab does not settle in time, so callers wrap it in QVERIFY.
    HostelManagementScreen *open(Json user)
    {
        // The fixture owns the provider, because the screen is built with a reference to it and
        // lives on after this function returns.
        f.auth = f.signedIn(nullptr, false, user);
        AuthProvider *auth = f.auth.get();
        if (!f.openPage(QStringLiteral("/hostel/setup"), [auth] { return new HostelManagementScreen(*auth); }))
            return nullptr;
        auto *screen = qobject_cast<HostelManagementScreen *>(f.navigator->currentPage());
        return screen && settled(screen->roomsTab()->page()) ? screen : nullptr;
    }
    HostelManagementScreen *open(const char *role = "admin") { return open(backendUser(role)); }
    // Both conditions are needed. A page that has not started its load is not loading either, so
    // isLoading() alone could pass before the first request. A load that ended in an error also
    // counts as settled, as long as the state has left idle.
    static bool settled(LoadingPage *page)
    {
        return QTest::qWaitFor([page] { return !page->isLoading() && page->state() != LoadingPage::State::idle; }, 10000);
    }
    // Looked up afresh on each call and dereferenced without a check, so use it only after open()
    // has succeeded.
    HostelRoomsScreen *tab() const { return f.navigator->findChild<HostelManagementScreen *>()->roomsTab(); }
    // Finds the sheet by type anywhere under the navigator. It gives null once the sheet object is
    // gone, which is why tests wait on !sheet<T>() to see that a sheet has closed.
    template <typename T>
    T *sheet() const
    {
        return f.navigator->findChild<T *>();
    }
    // Requests to paths below kRooms count too: the edit tests read their PUTs to
    // /api/hostel/rooms/2 through this.
    QList<const RecordedRequest *> sent(const QByteArray &method) const { return f.requestsOf(method, kRooms); }
    // The bodies are compared as text, so a test that uses this fixes the order of the keys and
    // the type of each value: "capacity":"1" does not match "capacity":1.
    QStringList bodies(const QByteArray &method) const
    {
        QStringList list;
        for (const RecordedRequest *r : sent(method))
            list << qs(dumpJson(r->json()));
        return list;
    }

    // The sheet may appear some time after the click, so this waits for it both to exist and to be
    // visible. It gives null after five seconds.
    AddHostelSheet *openAdd()
    {
        click(tab()->topBar()->findChild<QToolButton *>(QStringLiteral("hostelRoomsAddButton")));
        if (!QTest::qWaitFor([this] { return sheet<AddHostelSheet>() && sheet<AddHostelSheet>()->isVisible(); }, 5000))
            return nullptr;
        return sheet<AddHostelSheet>();
    }
    // Clears first because keyClicks adds to what is there, and the fields start with defaults
    // such as "Main Hostel". Key events count as the user's edits and emit textEdited, which
    // setText does not.
    static void type(QLineEdit *field, const QString &text)
    {
        field->clear();
        QTest::keyClicks(field, text);
    }

private slots:
    // Qt Test runs init and cleanup around each test function and around each row of a data-driven
    // one, so no row sees the requests or pages of the row before.
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    // ---- rules ---------------------------------------------------------------------------------

    void roomFieldsFollowTotalRooms_data()
    {
        // The texts are entered one after another into the same sheet, so the earlier ones set up
        // the field count that the last one changes or leaves alone.
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<int>("fields");
        QTest::newRow("5 then 2") << QStringList{"5", "2"} << 2;
        QTest::newRow("5") << QStringList{"5"} << 5;
        // Typing a total creates at most 200 fields. The Add Room path is not held to this limit,
        // as addRoomGoesPast200AndDeleteTakesItsText shows.
        QTest::newRow("500 gives 200") << QStringList{"500"} << 200;
        QTest::newRow("0 gives one") << QStringList{"3", "0"} << 1;
        // Text that is not a number is ignored rather than read as 0, which would cut the list
        // down to one field while the user is still editing.
        QTest::newRow("a word leaves them") << QStringList{"4", "four"} << 4;
        QTest::newRow("cleared leaves them") << QStringList{"3", ""} << 3;
        QTest::newRow("blanks around") << QStringList{" 6 "} << 6;
    }
    void roomFieldsFollowTotalRooms()
    {
        QFETCH(QStringList, typed);
        QFETCH(int, fields);
        AddHostelSheet sheet({});
        // Marks the first field, so the check at the end shows that growing and shrinking work at
        // the end of the list and keep the text already entered.
        sheet.roomFields().first()->setText(QStringLiteral("A1"));
        for (const QString &text : typed) {
            sheet.totalField()->setText(text);
            // Called directly after setText, so the rule is tested without key events or an event
            // loop.
            sheet.syncRoomFields();
        }
        QCOMPARE(int(sheet.roomFields().size()), fields);
        // The limited count is not written back: after "500" the field still reads 500 above 200
        // room fields.
        QCOMPARE(sheet.totalField()->text(), typed.last()); // as typed
        QCOMPARE(sheet.roomFields().first()->text(), QStringLiteral("A1"));
        QCOMPARE(sheet.roomFields().last()->placeholderText(), QStringLiteral("Room %1").arg(fields));
    }

    // The sheet is as high as its form up to the window; then the fields and the room numbers
    // scroll under the wheel between the head and the save button, which stays in the window.
    void addSheetFitsTheWindow_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QString>("rooms");
        QTest::newRow("1280×720, one room") << QSize(1280, 720) << QStringLiteral("1");
        QTest::newRow("1280×720, 40 rooms") << QSize(1280, 720) << QStringLiteral("40");
        QTest::newRow("1920×1080, one room") << QSize(1920, 1080) << QStringLiteral("1");
        QTest::newRow("1920×1080, 40 rooms") << QSize(1920, 1080) << QStringLiteral("40");
    }
    void addSheetFitsTheWindow()
    {
        QFETCH(QSize, window);
        QFETCH(QString, rooms);
        serve();
        QVERIFY(open());
        QWidget *top = f.navigator->window();
        top->resize(window);
        // A window system may apply a resize later, so the geometry checks wait until the new size
        // is in effect.
        QTRY_COMPARE(top->size(), window);
        AddHostelSheet *s = openAdd();
        QVERIFY(s);
        type(s->totalField(), rooms);
        const int count = rooms.toInt();
        QTRY_COMPARE(int(s->roomFields().size()), count);
        auto *scroll = s->findChild<QScrollArea *>(QStringLiteral("sheetScroll"));
        QVERIFY(scroll);
        QScrollBar *bar = scroll->verticalScrollBar();
        // Counts the room fields visible within the scroll area. It reads the geometry anew on
        // each call, so it can be used inside a waiting check and again after scrolling.
        const auto shown = [&] {
            int n = 0;
            for (QLineEdit *field : s->roomFields())
                n += shownIn(scroll, inWindow(field)) ? 1 : 0;
            return n;
        };
        // The row counts are chosen so that one room fits in both window sizes without scrolling
        // and 40 rooms overflow both.
        const bool scrolls = count > 1;
        // The sheet stands on the window's bottom; a long form reaches up to the gap above it.
        QTRY_VERIFY(inWindow(s).bottom() == top->rect().bottom()
                    && (scrolls ? bar->maximum() > 0 && inWindow(s).top() <= 60 : shown() == 1));
        QVERIFY(insideWindow(s->saveButton()));
        // The save button lies below the viewport and the close button above it. Both are
        // therefore outside the scrolled content and cannot move away with the wheel.
        QVERIFY(inWindow(s->saveButton()).top() > inWindow(scroll->viewport()).bottom());
        QVERIFY(inWindow(s->closeButton()).bottom() < inWindow(scroll->viewport()).top());
        if (!scrolls) {
            QCOMPARE(bar->maximum(), 0);
            QVERIFY(inWindow(s).top() > 60); // no taller than the form
            return;
        }
        const int before = bar->value();
        // A negative turn goes down the form. Turning over the viewport checks that the wheel
        // reaches the scroll area from over the form's content.
        QVERIFY(turnWheel(scroll->viewport(), -3));
        QTRY_VERIFY(bar->value() > before);
        // On to the end of the list: the room fields fill the viewport.
        QTRY_VERIFY_WITH_TIMEOUT((turnWheel(scroll->viewport(), -5), bar->value() == bar->maximum()), 10000);
        // The distance from one room field's top to the next. Both positions move together when
        // scrolled, so the difference holds at any scroll position.
        const int pitch = s->roomFields().at(1)->mapTo(top, QPoint()).y() - s->roomFields().at(0)->mapTo(top, QPoint()).y();
        QVERIFY(pitch > 0);
        // Integer division gives the rows that fit, less one for a row cut off at an edge or for
        // other content: a viewport 400 high with a pitch of 50 must show at least 7.
        QVERIFY2(shown() >= scroll->viewport()->height() / pitch - 1, qPrintable(QString::number(shown())));
        // A fixed minimum as well, since the check above would accept very few rows if the
        // viewport itself had shrunk.
        QVERIFY(shown() >= 6);
        QVERIFY(shownIn(scroll, inWindow(s->roomFields().last())));
        QVERIFY(insideWindow(s->saveButton()));
    }

    void addRoomGoesPast200AndDeleteTakesItsText()
    {
        AddHostelSheet sheet({});
        sheet.totalField()->setText(QStringLiteral("200"));
        sheet.syncRoomFields();
        // Unlike syncRoomFields, adding a field goes past 200 and writes the new count back into
        // "Total Rooms".
        sheet.addRoomField();
        QCOMPARE(sheet.roomFields().size(), 201);
        QCOMPARE(sheet.totalField()->text(), QStringLiteral("201"));
        // Goes from 201 fields back to 3 through the typed total, so the removals below start from
        // a short, known list.
        sheet.totalField()->setText(QStringLiteral("3"));
        sheet.syncRoomFields();
        for (int i = 0; i < 3; ++i)
            sheet.roomFields()[i]->setText(QStringLiteral("R%1").arg(i + 1));
        // Index 1 is R2. Its own text goes with it rather than the last field's, and R3 moves up,
        // so its placeholder changes from "Room 3" to "Room 2" and the total drops to 2.
        sheet.removeRoomField(1);
        QCOMPARE(sheet.roomTexts(), (QStringList{"R1", "R3"}));
        QCOMPARE(sheet.roomFields().at(1)->placeholderText(), QStringLiteral("Room 2"));
        QCOMPARE(sheet.totalField()->text(), QStringLiteral("2"));
        sheet.removeRoomField(0);
        QVERIFY(!sheet.findChild<QToolButton *>(QStringLiteral("deleteRoomField"))->isEnabled()); // the last one stays
        // The button is disabled by now, so this calls the method directly: it must refuse to
        // remove the last field by itself, without relying on the button's state.
        sheet.removeRoomField(0);
        QCOMPARE(sheet.roomTexts(), QStringList{"R3"});
    }

    void distinctNumbers_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("numbers");
        // Numbers are compared after trimming: " 101 " equals "101" and is dropped, the empty
        // field is skipped, and "102" remains.
        QTest::newRow("blank and trimmed repeat dropped") << QStringList{"101", " 101 ", "", "102"} << QStringList{"101", "102"};
        // The first occurrence keeps its place and the second "B" goes. The order matters because
        // the rooms are sent to the server in it.
        QTest::newRow("field order kept") << QStringList{"B", "A", "B", "C"} << QStringList{"B", "A", "C"};
        QTest::newRow("letter case counts") << QStringList{"a1", "A1"} << QStringList{"a1", "A1"};
        QTest::newRow("only blanks") << QStringList{" ", ""} << QStringList{};
    }
    void distinctNumbers()
    {
        QFETCH(QStringList, fields);
        QFETCH(QStringList, numbers);
        QCOMPARE(distinctRoomNumbers(fields), numbers);
    }

    void capacityCheck_data()
    {
        // After trimming, the text must be plain digits: a sign or a decimal point makes it
        // invalid even where the number itself would be usable, as in "+2".
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("1") << "1" << true;
        QTest::newRow("0, no limit") << "0" << true;
        QTest::newRow("blanks around") << " 12 " << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("letters") << "abc" << false;
        QTest::newRow("negative") << "-1" << false;
        QTest::newRow("decimal") << "2.5" << false;
        QTest::newRow("plus sign") << "+2" << false;
        // Digits only, but larger than a 32-bit int can hold (2147483647), so checking the
        // characters alone is not enough.
        QTest::newRow("past any room") << "12345678901" << false;
    }
    void capacityCheck()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(isCapacityText(text), valid);
    }

    void wardenEntriesLeaveOutTheUnusable()
    {
        // Covers each form of id. 3 and the string "4" are accepted; "W-9" and the missing id
        // leave the entry out; 6.8 is cut to 6, not rounded to 7. The name is trimmed, and the
        // entry with a blank name goes although its id is good.
        const RoomList choices = roomsOf(R"([{"id":3,"name":" Geeta "},{"id":"4","name":"Ravi"},{"id":"W-9","name":"Anil"},
                                             {"id":5,"name":"  "},{"name":"No id"},{"id":6.8,"name":"Sunita"}])");
        QStringList shown;
        for (const WardenEntry &entry : wardenEntries(choices))
            shown << QStringLiteral("%1=%2").arg(entry.id).arg(entry.name);
        QCOMPARE(shown, (QStringList{"3=Geeta", "4=Ravi", "6=Sunita"}));
        QCOMPARE(wardenNameFor(choices, 4), QStringLiteral("Ravi"));
        // An id not in the list gives an empty name rather than some other warden's.
        QCOMPARE(wardenNameFor(choices, 99), QString());
    }

    void editedRecord_data()
    {
        // Three layers are merged, later ones winning: the stored record, the body that was sent,
        // the server's reply. The floor starts as "G", the body makes it "F1", and the reply's
        // data object makes it "F2".
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("floor");
        QTest::newRow("reply's data object") << R"({"success":true,"data":{"floor":"F2","updated_at":"now"}})" << "F2";
        // With no "data" key, the reply itself is taken as the room.
        QTest::newRow("whole reply") << R"({"floor":"F3"})" << "F3";
        // Data that is present but not an object adds nothing, so the floor stays at the body's
        // "F1".
        QTest::newRow("data not an object") << R"({"success":true,"data":[1]})" << "F1";
    }
    void editedRecord()
    {
        QFETCH(QString, reply);
        const Json record = Json::parse(R"({"id":1,"hostel_name":"A","room_number":"101","occupied_count":2,"floor":"G"})");
        const Json body = Json::parse(R"({"hostel_name":"B","floor":"F1","capacity":"3"})");
        const Json merged = editedRoomRecord(record, body, Json::parse(reply.toStdString()));
        QCOMPARE(json::text(json::find(merged, "hostel_name")), QStringLiteral("B")); // the body over the record
        QCOMPARE(json::text(json::find(merged, "occupied_count")), QStringLiteral("2")); // kept
        QCOMPARE(json::text(json::find(merged, "capacity")), QStringLiteral("3"));
        QFETCH(QString, floor);
        QCOMPARE(json::text(json::find(merged, "floor")), floor); // the reply over the body
    }

    // ---- Add Hostel ----------------------------------------------------------------------------

    void addWithTheDefaultsAndOneRoom()
    {
        serve();
        QVERIFY(open());
        AddHostelSheet *add = openAdd();
        QVERIFY(add);
        QCOMPARE(add->nameField()->text(), QStringLiteral("Main Hostel"));
        QCOMPARE(add->totalField()->text(), QStringLiteral("1"));
        QCOMPARE(add->capacityField()->text(), QStringLiteral("1"));
        QTest::keyClicks(add->roomFields().first(), QStringLiteral("101"));
        // Counts are taken just before the save, so the later loads + 1 means exactly one reload
        // caused by it. The notice serial is compared in the same relative way, as its starting
        // value is not known here.
        const int loads = f.listRequests(kRooms);
        const quint64 notices = hostelSyncSignal().last().serial;
        click(add->saveButton());
        QTRY_COMPARE(f.toastText(), QStringLiteral("1 rooms added"));
        // Fields left empty are still sent, as empty strings, and the capacity goes out as the
        // text "1", not as a number.
        QCOMPARE(bodies("POST"), QStringList{R"({"hostel_name":"Main Hostel","room_number":"101","floor":"","capacity":"1",)"
                                              R"("warden_name":"","notes":"","status":"active"})"});
        QTRY_VERIFY(!sheet<AddHostelSheet>());
        QTRY_COMPARE(f.listRequests(kRooms), loads + 1);
        QTRY_COMPARE(hostelSyncSignal().last().serial, notices + 1);
    }

    // Scrolled down the hostels, the manager adds one: the list comes back from its top.
    void theListShowsItsTopAfterAnAdd()
    {
        // Both replies share this one array, so a room added by the POST is in the next GET, as on
        // a real server.
        auto listed = std::make_shared<Json>(Json::array());
        for (int i = 1; i <= 30; ++i)
            listed->push_back(Json{{"id", i}, {"hostel_name", "Hostel " + std::to_string(i)}, {"room_number", "101"}});
        f.backend->on("GET", kRooms, [listed](const RecordedRequest &) { return CannedReply::json(envelope(*listed)); });
        f.backend->on("POST", kRooms, [listed](const RecordedRequest &r) {
            Json room = r.json();
            room["id"] = 99;
            // Put at the front, so the new hostel belongs at the top, which the user has scrolled
            // away from.
            listed->insert(listed->begin(), room);
            return CannedReply::json(Json{{"success", true}, {"data", {{"id", 99}}}}, 201);
        });
        QVERIFY(open());
        ActionCardView *list = tab()->list();
        // The list must really have been scrolled, or the final check would pass without proving
        // anything. A failed scroll stops the test here with its reason.
        const ListPlace scrolled = scrollDown(list);
        QVERIFY2(scrolled, qPrintable(scrolled.failure));
        AddHostelSheet *add = openAdd();
        QVERIFY(add);
        type(add->nameField(), QStringLiteral("Zeta Hostel"));
        QTest::keyClicks(add->roomFields().first(), QStringLiteral("101"));
        click(add->saveButton());
        QTRY_VERIFY(!sheet<AddHostelSheet>());
        // Each hostel name is different, so there is one card per room: 30 before the add and 31
        // after the reload.
        QTRY_VERIFY(list->model()->rowCount() == 31);
        // Lets pending events run first, so that a scroll position restored late would still be
        // caught by the check.
        QVERIFY(test::drainEvents());
        const QString top = notAtTop(list);
        QVERIFY2(top.isEmpty(), qPrintable(top));
    }

    void severalNumbersOnePostEach()
    {
        serve();
        QVERIFY(open());
        AddHostelSheet *add = openAdd();
        QVERIFY(add);
        type(add->nameField(), QStringLiteral(" Annex Hostel "));
        type(add->totalField(), QStringLiteral("4"));
        // Four fields but three distinct numbers after trimming: the second A1 is dropped, and the
        // toast counts 3 rooms rather than 4.
        const QStringList typed{"A1", " A2 ", "A1", "A3"};
        // The four fields exist as soon as the total has been typed, so they are filled without
        // waiting.
        for (int i = 0; i < 4; ++i)
            QTest::keyClicks(add->roomFields()[i], typed[i]);
        type(add->floorField(), QStringLiteral("2"));
        type(add->capacityField(), QStringLiteral(" 3 "));
        click(add->saveButton());
        QTRY_COMPARE(f.toastText(), QStringLiteral("3 rooms added"));
        QStringList numbers;
        for (const RecordedRequest *r : sent("POST")) {
            numbers << json::text(json::find(r->json(), "room_number"));
            QCOMPARE(json::text(json::find(r->json(), "hostel_name")), QStringLiteral("Annex Hostel"));
            QVERIFY(json::find(r->json(), "capacity")->is_string());
            QCOMPARE(json::text(json::find(r->json(), "capacity")), QStringLiteral("3"));
        }
        QCOMPARE(numbers, (QStringList{"A1", "A2", "A3"}));
    }

    void refusalPartWayThenRetrySendsTheRest()
    {
        serve();
        int posts = 0;
        f.backend->on("POST", kRooms, [&posts](const RecordedRequest &) {
            ++posts;
            // Only the second call is refused. The retry's first request is the third call, so the
            // same room A2 is accepted then.
            if (posts == 2)
                return CannedReply::json(Json{{"success", false}, {"message", "Room A2 already exists in Annex."}}, 422);
            return CannedReply::json(Json{{"success", true}, {"data", {{"id", 60 + posts}}}}, 201);
        });
        QVERIFY(open());
        AddHostelSheet *add = openAdd();
        QVERIFY(add);
        type(add->nameField(), QStringLiteral("Annex"));
        type(add->totalField(), QStringLiteral("3"));
        for (int i = 0; i < 3; ++i)
            QTest::keyClicks(add->roomFields()[i], QStringLiteral("A%1").arg(i + 1));
        click(add->saveButton());
        QTRY_COMPARE(f.toastText(), QStringLiteral("Room A2 already exists in Annex."));
        QCOMPARE(posts, 2); // the third is not sent
        QTRY_VERIFY(!add->saveButton()->isBusy());
        QVERIFY(sheet<AddHostelSheet>() && add->isVisible());
        // A room already added stays in the form after the failure. The sheet has to remember by
        // itself that A1 is done.
        QCOMPARE(add->roomTexts(), (QStringList{"A1", "A2", "A3"}));
        QVERIFY(add->nameField()->isEnabled());
        click(add->saveButton());
        // The count covers the whole form, including A1 from the first attempt, although the retry
        // sent only two rooms.
        QTRY_COMPARE(f.toastText(), QStringLiteral("3 rooms added"));
        QStringList numbers;
        for (const RecordedRequest *r : sent("POST"))
            numbers << json::text(json::find(r->json(), "room_number"));
        // A1 appears once: sending it again after it was accepted would ask the server to create
        // the same room twice. A2 appears twice, once refused and once accepted.
        QCOMPARE(numbers, (QStringList{"A1", "A2", "A2", "A3"}));
    }

    // A failed add (the server refuses, or cannot be reached) gives the keyboard back to the
    // field the user was typing in, with nothing selected: the letters typed next go to its end
    // and replace nothing ("Main Hostel" stays), and a Space is a space, not a closed sheet.
    void failedAddKeepsTheKeyboardInTheField_data()
    {
        QTest::addColumn<QString>("field"); // the field typed in last
        QTest::addColumn<bool>("reachable");
        QTest::newRow("room number, refused") << "room" << true;
        QTest::newRow("room number, unreachable") << "room" << false;
        QTest::newRow("hostel name, refused") << "name" << true;
        QTest::newRow("hostel name, unreachable") << "name" << false;
    }
    void failedAddKeepsTheKeyboardInTheField()
    {
        QFETCH(QString, field);
        QFETCH(bool, reachable);
        serve();
        CannedReply answer = CannedReply::json(Json{{"success", false}, {"message", "Rooms are locked for the term."}}, 422);
        // With dropLine the connection breaks without an answer, so the same test covers a server
        // that refuses and one that cannot be reached.
        answer.dropLine = !reachable;
        f.backend->on("POST", kRooms, answer);
        QVERIFY(open());
        AddHostelSheet *add = openAdd();
        QVERIFY(add);
        // Taken while the sheet is open, so the test can later ask whether it still is without
        // touching a sheet that may have been deleted.
        const ModalHandle handle = Overlay::handleOf(add);
        QLineEdit *room = add->roomFields().first();
        QVERIFY(clickInWindow(room).window);
        QTRY_VERIFY(room->hasFocus());
        typeInWindow(room, QStringLiteral("101"));
        QLineEdit *last = room;
        if (field == u"name") {
            // Clicked at the end of the name, where the user goes on typing.
            last = add->nameField();
            // Four pixels from the right edge is past the end of the short name, so the cursor
            // lands after the last letter and the typing continues there.
            QVERIFY(clickInWindow(last, QPoint(last->width() - 4, last->height() / 2)).window);
            QTRY_VERIFY(last->hasFocus());
            typeInWindow(last, QStringLiteral(" A"));
        }
        // Remembered before the save: "101" for the room rows, "Main Hostel A" for the name rows.
        // The later checks add to exactly this text.
        const QString typed = last->text();
        // Clicked through the window like a user would, so the save button can take the focus, and
        // the field has to get it back once the add fails.
        QVERIFY(clickInWindow(add->saveButton()).window);
        QTRY_VERIFY_WITH_TIMEOUT(!sent("POST").isEmpty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!add->saveButton()->isBusy(), 15000);
        // Only the refusal carries a message known in advance; the wording for a lost connection
        // is not checked here.
        if (reachable)
            QTRY_COMPARE(f.toastText(), QStringLiteral("Rooms are locked for the term."));
        QVERIFY(handle.isOpen());

        QTRY_VERIFY(last->hasFocus());
        QVERIFY(!last->hasSelectedText());
        // Aimed at the sheet, not at the field, so the letters end up in the field only if it
        // really has the keyboard focus.
        typeInWindow(add, QStringLiteral("xy"));
        QCOMPARE(last->text(), typed + QStringLiteral("xy"));
        // A Space presses a focused button. If the focus had stayed on one, this key would act on
        // the sheet instead of adding a blank to the text.
        pressInWindow(add, Qt::Key_Space);
        QVERIFY(test::drainEvents());
        QVERIFY(handle.isOpen());
        QCOMPARE(last->text(), typed + QStringLiteral("xy "));
        // Checks the field that was not typed in last, which shows that none of the keys went to
        // the wrong one.
        QCOMPARE(room == last ? add->nameField()->text() : room->text(),
                 room == last ? QStringLiteral("Main Hostel") : QStringLiteral("101"));
    }

    void wardenFieldByRole_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<bool>("fetchFails");
        QTest::addColumn<QStringList>("entries"); // none: the free field
        QTest::addColumn<QString>("saved");
        QTest::newRow("hostel warden: the user alone") << "hostel_warden" << "7" << false << QStringList{"Meera"} << "Meera";
        // An empty list of entries still means the choice box here, not the free field: the user's
        // id cannot be used as a warden id, so there is nothing to pick and the room is saved with
        // an empty warden name.
        QTest::newRow("hostel warden, id not a number") << "hostel_warden" << "W-7" << false << QStringList{} << "";
        QTest::newRow("fetched list") << "admin" << "7" << false << QStringList{"Geeta Thakur", "Ravi"} << "Ravi";
        QTest::newRow("failed fetch: a free field") << "admin" << "7" << true << QStringList{} << "Anil Kumar";
    }
    void wardenFieldByRole()
    {
        QFETCH(QString, role);
        QFETCH(QString, userId);
        QFETCH(bool, fetchFails);
        QFETCH(QStringList, entries);
        QFETCH(QString, saved);
        serve();
        // The third user's id "x" is not a number, so only two of the three names reach the choice
        // box.
        f.backend->on("GET", QStringLiteral("/api/admin/users"),
                      fetchFails ? CannedReply::json(Json{{"success", false}, {"message", "Forbidden"}}, 403)
                                 : CannedReply::json(envelope(Json::parse(R"([{"id":11,"name":"Geeta Thakur"},{"id":"12","name":"Ravi"},
                                                                             {"id":"x","name":"Nope"}])"))));
        Json user = backendUser(qPrintable(role));
        // Sends "7" as the JSON number 7 and "W-7" as a string, since toInt() gives 0 for text
        // that is not a number.
        user["id"] = userId.toInt() ? Json(userId.toInt()) : Json(ss(userId));
        QVERIFY(open(user));
        AddHostelSheet *add = openAdd();
        QVERIFY(add);
        const bool asked = f.lastTo(QStringLiteral("/api/admin/users")) != nullptr;
        // A hostel warden is offered at most their own name, so the list of users is not requested
        // for that role.
        QCOMPARE(asked, role == QLatin1String("admin"));
        if (asked)
            QCOMPARE(f.lastTo(QStringLiteral("/api/admin/users"))->query.queryItemValue(QStringLiteral("role")), QStringLiteral("hostel_warden"));
        const bool free = fetchFails;
        QCOMPARE(add->wardenField() != nullptr, free);
        if (!free) {
            QStringList shown;
            for (int i = 0; i < add->wardenChoice()->count(); ++i)
                shown << add->wardenChoice()->itemText(i);
            QCOMPARE(shown, entries);
            // No warden is selected in advance, even when there is only one entry, so a name is
            // saved only after a choice.
            QCOMPARE(add->wardenChoice()->currentIndex(), -1);
            if (!entries.isEmpty()) {
                add->wardenChoice()->setCurrentIndex(int(entries.size()) - 1);
                // QComboBox emits activated only when the user picks an entry, not on
                // setCurrentIndex, so the test emits it to stand for that pick.
                emit add->wardenChoice()->activated(int(entries.size()) - 1);
            }
        } else {
            QTest::keyClicks(add->wardenField(), saved);
        }
        QTest::keyClicks(add->roomFields().first(), QStringLiteral("9"));
        click(add->saveButton());
        QTRY_COMPARE(f.toastText(), QStringLiteral("1 rooms added"));
        QCOMPARE(json::text(json::find(sent("POST").first()->json(), "warden_name")), saved);
    }

    void validationToasts_data()
    {
        QTest::addColumn<QString>("sheet");
        // The field is looked up by its object name, so renaming a field in a sheet breaks the
        // matching row here.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("toast");
        QTest::newRow("add: blank name") << "add" << "hostelNameField" << "  " << "Enter hostel name and room numbers";
        QTest::newRow("add: only blank rooms") << "add" << "roomNumberField1" << " " << "Enter hostel name and room numbers";
        QTest::newRow("add: capacity a word") << "add" << "capacityPerRoomField" << "abc" << "Enter capacity as a whole number";
        QTest::newRow("add: capacity empty") << "add" << "capacityPerRoomField" << "" << "Enter capacity as a whole number";
        QTest::newRow("room: blank hostel") << "room" << "roomHostelField" << " " << "Hostel name and room number are required";
        QTest::newRow("room: blank number") << "room" << "roomNumberField" << "" << "Hostel name and room number are required";
        QTest::newRow("room: capacity -1") << "room" << "roomCapacityField" << "-1" << "Enter capacity as a whole number";
        QTest::newRow("hostel: blank name") << "hostel" << "editHostelNameField" << "" << "Hostel name is required";
        QTest::newRow("hostel: capacity empty") << "hostel" << "editHostelCapacityField" << "" << "Enter capacity as a whole number";
    }
    void validationToasts()
    {
        QFETCH(QString, sheet);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, toast);
        serve();
        QVERIFY(open());
        QWidget *opened = nullptr;
        if (sheet == "add") {
            opened = openAdd();
            // Gives the add sheet a valid room number first, so that each row fails because of its
            // own field. The row for blank rooms overwrites this one.
            QTest::keyClicks(static_cast<AddHostelSheet *>(opened)->roomFields().first(), QStringLiteral("5"));
        } else if (sheet == "room") {
            // Started without waiting for its result, since the task goes on while the sheet is
            // open and the test has to work the sheet meanwhile.
            launch(tab()->showEditRoomSheet(Json::parse(R"({"id":1,"hostel_name":"B","room_number":"1"})")));
            // The assignment inside the check is intended: it is repeated until the sheet is
            // found, and then leaves it in opened. The name needs this-> because the local string
            // sheet hides the member function.
            QTRY_VERIFY(opened = this->sheet<EditRoomSheet>());
        } else {
            launch(tab()->showEditHostelSheet(QStringLiteral("B"), roomsOf(R"([{"id":1,"room_number":"1"}])")));
            QTRY_VERIFY(opened = this->sheet<EditHostelSheet>());
        }
        QVERIFY(opened);
        auto *line = opened->findChild<QLineEdit *>(field);
        QVERIFY(line);
        line->setText(text);
        // The three sheets are handled as plain widgets here, so the save button is found by its
        // type.
        click(opened->findChild<BusyButton *>());
        QTRY_COMPARE(f.toastText(), toast);
        // A request already on its way could arrive after the toast. Waiting for the backend to
        // settle makes the empty lists below meaningful.
        QVERIFY(f.backend->settle());
        QVERIFY(sent("POST").isEmpty() && sent("PUT").isEmpty());
        QVERIFY(opened->isVisible());
    }

    // ---- Edit room and edit hostel -------------------------------------------------------------

    void editRoomFromTheDetail()
    {
        // The room has neither capacity nor status, so the "1" and "active" found in the edit
        // sheet are its defaults rather than stored values.
        serve(R"([{"id":2,"hostel_name":"Boys Hostel","room_number":"101","floor":"First","occupied_count":0}])");
        f.backend->on("GET", QStringLiteral("/api/hostel/allocations"), CannedReply::json(envelope(Json::array())));
        // The reply holds only the id and updated_at, so the other fields of the detail must come
        // from the old record and the body sent.
        f.backend->on("PUT", kRooms + QStringLiteral("/2"),
                      CannedReply::json(Json{{"success", true}, {"data", {{"id", 2}, {"updated_at", "today"}}}}));
        QVERIFY(open("hostel_warden"));
        QTest::mouseClick(tab()->list()->viewport(), Qt::LeftButton, {}, tab()->list()->visualRect(tab()->list()->model()->index(0, 0)).center());
        QTRY_VERIFY(qobject_cast<HostelRoomListScreen *>(f.navigator->currentPage()));
        auto *list = qobject_cast<HostelRoomListScreen *>(f.navigator->currentPage());
        QTest::mouseClick(list->list()->viewport(), Qt::LeftButton, {}, list->list()->visualRect(list->list()->model()->index(0, 0)).center() - QPoint(80, 0));
        QTRY_VERIFY(qobject_cast<HostelRoomDetailScreen *>(f.navigator->currentPage()));
        auto *detail = qobject_cast<HostelRoomDetailScreen *>(f.navigator->currentPage());
        QVERIFY(settled(detail->page()));
        // Both spies start after the pages have loaded, so a size of 1 later means one reload
        // caused by the edit.
        QSignalSpy listReloads(list, &HostelRoomListScreen::roomsReloaded);
        QSignalSpy tabLoads(tab(), &HostelRoomsScreen::loadFinished);

        click(detail->topBar()->findChild<QToolButton *>(QStringLiteral("roomDetailEditButton")));
        QTRY_VERIFY(sheet<EditRoomSheet>() && sheet<EditRoomSheet>()->isVisible());
        EditRoomSheet *edit = sheet<EditRoomSheet>();
        QCOMPARE(edit->field("capacity")->text(), QStringLiteral("1"));
        QCOMPARE(edit->field("status")->text(), QStringLiteral("active"));
        edit->field("notes")->setText(QStringLiteral(" Fresh paint "));
        click(edit->saveButton());
        QTRY_COMPARE(f.toastText(), QStringLiteral("Room updated"));
        // The defaults are sent along although the user did not touch them, and the notes go out
        // trimmed.
        QCOMPARE(bodies("PUT"), QStringList{R"({"hostel_name":"Boys Hostel","room_number":"101","floor":"First","capacity":"1",)"
                                             R"("warden_name":"","status":"active","notes":"Fresh paint"})"});
        QTRY_VERIFY(!sheet<EditRoomSheet>());
        // The detail carries the merged record; the tab and the list each reload once.
        QTRY_COMPARE(json::text(json::find(detail->room(), "notes")), QStringLiteral("Fresh paint"));
        QCOMPARE(json::text(json::find(detail->room(), "updated_at")), QStringLiteral("today"));
        QTRY_COMPARE(tabLoads.size(), 1);
        QTRY_COMPARE(listReloads.size(), 1);
        QTest::keyClick(f.navigator, Qt::Key_Escape);
        // Going back reaches the very list page opened earlier, not a new one, so what follows
        // checks that this page was brought up to date.
        QTRY_COMPARE(f.navigator->currentPage(), static_cast<QWidget *>(list));
        // The served room list never contains updated_at, so "today" can only have come from the
        // edit: the edited record must survive the list's reload.
        QTRY_COMPARE(json::text(json::find(list->rooms().at(0), "updated_at")), QStringLiteral("today"));
    }

    void editRoomWithoutIdOpensNothing()
    {
        serve();
        QVERIFY(open());
        // Awaited directly, unlike the other sheets: without an id the task ends by itself with no
        // result and without needing the user.
        const std::optional<Json> edited = awaitTask(tab()->showEditRoomSheet(Json{{"room_number", "1"}}));
        QVERIFY(!edited);
        QVERIFY(!sheet<EditRoomSheet>());
    }

    void editHostelUpdatesEachRoom()
    {
        serve();
        // The PUT paths have no reply of their own in serve(), so this fallback accepts them.
        f.backend->otherwise([](const RecordedRequest &) { return CannedReply::json(Json{{"success", true}}); });
        QVERIFY(open());
        const HostelGroup boys = tab()->groups().front();
        launch(tab()->showEditHostelSheet(boys.name, boys.rooms));
        QTRY_VERIFY(sheet<EditHostelSheet>() && sheet<EditHostelSheet>()->isVisible());
        EditHostelSheet *edit = sheet<EditHostelSheet>();
        // The first room in room order fills the fields: 101.
        QCOMPARE(edit->nameField()->text(), QStringLiteral("Boys Hostel"));
        QCOMPARE(edit->floorField()->text(), QStringLiteral("First"));
        QCOMPARE(edit->capacityField()->text(), QStringLiteral("2"));
        // Only 102 has a warden (Geeta), but the fields come from 101 alone, so this one starts
        // empty.
        QCOMPARE(edit->wardenField()->text(), QString());
        edit->nameField()->setText(QStringLiteral("Girls Hostel"));
        edit->capacityField()->setText(QStringLiteral("4"));
        click(edit->saveButton());
        QTRY_COMPARE(f.toastText(), QStringLiteral("Hostel updated"));
        QStringList paths;
        for (const RecordedRequest *r : sent("PUT"))
            paths << r->path;
        // Requests go out in order of room number, 101 (id 2) before 102 (id 1), not in the order
        // the server listed them.
        QCOMPARE(paths, (QStringList{"/api/hostel/rooms/2", "/api/hostel/rooms/1"})); // 103 has no id
        // The sheet's values replace those of each room: 102 changes from floor "Ground", warden
        // "Geeta" and notes "Quiet" to the values shown for 101. Only the room number and the
        // status stay the room's own, as "closed" and "active" show.
        QCOMPARE(bodies("PUT"),
                 (QStringList{R"({"hostel_name":"Girls Hostel","room_number":"101","floor":"First","capacity":"4","warden_name":"","notes":"","status":"closed"})",
                              R"({"hostel_name":"Girls Hostel","room_number":"102","floor":"First","capacity":"4","warden_name":"","notes":"","status":"active"})"}));
    }

    void editHostelWithoutIdsUpdatesNothing()
    {
        serve();
        QVERIFY(open());
        // With no id in either room there is no path to send a PUT to. The sheet reports this and
        // stays open instead of announcing an update.
        launch(tab()->showEditHostelSheet(QStringLiteral("X"), roomsOf(R"([{"room_number":"1"},{"room_number":"2"}])")));
        QTRY_VERIFY(sheet<EditHostelSheet>() && sheet<EditHostelSheet>()->isVisible());
        click(sheet<EditHostelSheet>()->saveButton());
        QTRY_COMPARE(f.toastText(), QStringLiteral("No room was updated"));
        QVERIFY(f.backend->settle());
        QVERIFY(sent("PUT").isEmpty());
        QVERIFY(sheet<EditHostelSheet>()->isVisible());
    }

    void sheetClosedWhileSaving()
    {
        serve();
        CannedReply held = CannedReply::json(Json{{"success", true}, {"data", {{"id", 70}}}}, 201);
        // The backend keeps the answer back until releaseHeld(), which holds the sheet in the
        // middle of its save for as long as the test needs.
        held.held = true;
        f.backend->on("POST", kRooms, held);
        QVERIFY(open());
        AddHostelSheet *add = openAdd();
        QVERIFY(add);
        type(add->totalField(), QStringLiteral("2"));
        QTest::keyClicks(add->roomFields()[0], QStringLiteral("1"));
        QTest::keyClicks(add->roomFields()[1], QStringLiteral("2"));
        click(add->saveButton());
        // Two rooms are to be added but only one request is out: the second waits for the first
        // one's answer.
        QTRY_COMPARE(sent("POST").size(), 1);
        // While saving, the fields are locked but the sheet can still be closed.
        QVERIFY(add->closeButton()->isEnabled());
        QVERIFY(!add->nameField()->isEnabled());
        // Taken before the close, so that whatever the finished save might still trigger shows up
        // as a difference.
        const int loads = f.listRequests(kRooms);
        const quint64 notices = hostelSyncSignal().last().serial;
        click(add->closeButton());
        QTRY_VERIFY(!sheet<AddHostelSheet>());
        // The result is the number of answers let go. The 1 confirms that the first POST was still
        // waiting when the sheet went away.
        QCOMPARE(f.backend->releaseHeld(), 1);
        QTRY_COMPARE(sent("POST").size(), 2); // the remaining one still goes out
        QCOMPARE(f.backend->releaseHeld(), 1);
        // Nothing follows: no reload, no notice, no toast (a Refresh after it is the only load).
        QSignalSpy loaded(tab(), &HostelRoomsScreen::loadFinished);
        // This refresh also serves as an end mark: once its load has finished, a reload caused by
        // the save would have raised the count above loads + 1.
        tab()->refreshAction()->trigger();
        QTRY_COMPARE(loaded.size(), 1);
        QCOMPARE(f.listRequests(kRooms), loads + 1);
        QCOMPARE(hostelSyncSignal().last().serial, notices);
        QVERIFY(f.toastText().isEmpty());
    }
};

// The test class with its Q_OBJECT is defined in this .cpp file, so the moc output has to be
// included here, after the class, for the program to link.
QB_TEST_MAIN(HostelSheetsTest)
#include "test_hostel_sheets.moc"
