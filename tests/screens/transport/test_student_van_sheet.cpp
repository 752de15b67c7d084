// "Track Student Van" against the loopback backend: classes, then the first class's students,
// then the first student's live van; no classes and a class id that is not a number; searches
// that move or empty the choice; the dropped home in its three forms; the 10-second refresh
// restarted by each choice and gone with the sheet; a late reply for a student no longer chosen
// dropped; a failing fetch toasting and keeping the last record.
#include "screens/screen_fixture.h"
#include "screens/transport/van_test_support.h"

#include "screens/transport/student_van_sheet.h"
#include "screens/transport/toggle_map.h"
#include "screens/transport/transport_markers.h"
#include "screens/transport/van_management_view.h"
#include "screens/transport/staff_van_screen.h"
#include "services/map_tile_config.h"
#include "support/environment.h"
#include "support/navigation.h"
#include "widgets/form_fields.h"
#include "widgets/loading_page.h"
#include "widgets/van_alert_coordinator.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>

using namespace qb;
using namespace qb::test;
using namespace qb::transport;

namespace {


// Dereferences the parse result without checking it, so the text must be valid JSON. The tests
// pass only their own literals.
Json parsed(const QString &text)
{
    // The string from toStdString() is a temporary that lives until the end of this statement,
    // which is long enough for the view handed to the parser.
    return *parseJson(std::string_view(text.toStdString()));
}

// A live record with a home and a van location, enough for two map markers. Tests tell records
// apart by the plate, so each caller passes a distinct one.
Json liveOf(const char *plate, double lat)
{
    return Json{{"van", Json{{"plate_number", plate}, {"driver_name", "Gurpreet"}, {"home_latitude", 30.74}, {"home_longitude", 76.78}}},
                {"location", Json{{"latitude", lat}, {"longitude", 76.77}}},
                {"student", Json{{"name", "Aarav"}}}};
}

} // namespace

// Each test registers its replies on the shared fixture, opens the sheet through the staff screen,
// then drives it by its own widgets or by tick(). Replies needed while opening must be registered
// before openSheet(); replies registered after it affect only later fetches.
class TestStudentVanSheet : public QObject
{
    Q_OBJECT

    ScreenFixture f;

    // Reaches the sheet as a teacher would, through the button on the van screen. Returns null if
    // the screen does not open or no sheet appears within 10 seconds, so callers check the pointer
    // before using it.
    StudentVanSheet *openSheet()
    {
        // The staff screen loads vans and alerts itself; empty lists keep it quiet behind the
        // sheet.
        f.backend->on("GET", QStringLiteral("/api/admin/vans"), CannedReply::json(envelope(Json::array())));
        f.backend->on("GET", QStringLiteral("/api/van/alerts"), CannedReply::json(envelope(Json::array())));
        StaffVanScreen *screen = openVanScreen<StaffVanScreen>(f, backendUser("teacher"));
        if (!screen)
            return nullptr;
        screen->manageView()->trackStudentButton()->click();
        if (!QTest::qWaitFor([] { return !StudentVanSheet::current().isNull(); }, 10000))
            return nullptr;
        return StudentVanSheet::current();
    }

    void twoClasses()
    {
        // Class 5 comes first although its id is higher, so a choice of the first class follows
        // the order of the reply and not the ids.
        f.backend->on("GET", kClasses, CannedReply::json(envelope(Json::array({Json{{"id", 5}, {"name", "Class 5"}, {"section", "A"}},
                                                                                 Json{{"id", 2}, {"name", "Class 2"}}}))));
        // Answers by the class_id of each request: "2" gets Ananya, while any other value, or
        // none, gets the two students of Class 5.
        f.backend->on("GET", kStudents, [](const RecordedRequest &r) {
            const QString id = r.query.queryItemValue(QStringLiteral("class_id"));
            const Json five = Json::array({Json{{"id", 1001}, {"name", "Aarav"}, {"class_name", "Class 5"}},
                                           Json{{"id", 1003}, {"name", "Diya"}, {"class_name", "Class 5"}}});
            const Json two = Json::array({Json{{"id", 1002}, {"name", "Ananya"}, {"class_name", "Class 2"}}});
            return CannedReply::json(envelope(id == QLatin1String("2") ? two : five));
        });
        // The plate equals the student's id, so a record on the sheet shows whose fetch it came
        // from.
        for (const char *id : {"1001", "1003", "1002"})
            f.backend->on("GET", QStringLiteral("/api/van/live/") + QLatin1String(id), CannedReply::json(envelope(liveOf(id, 30.73))));
    }

private slots:
    void init()
    {
        setUpVanTest(f);
    }
    void cleanup()
    {
        tearDownVanTest(f);
    }

    // Classes, the first class's students, the first student's van, in that order.
    void opensOnTheFirstClassAndStudent()
    {
        twoClasses();
        StudentVanSheet *sheet = openSheet();
        QVERIFY(sheet);
        // Keeps only the class, student and live requests, since the staff screen makes others. A
        // class_id is appended to the path, giving "?5" for the first class, and the exact
        // comparison also fails on a repeated request.
        QStringList order;
        for (const RecordedRequest &r : f.backend->requests())
            if (r.path == kClasses || r.path == kStudents || r.path.startsWith(QLatin1String("/api/van/live/")))
                order << r.path + (r.query.hasQueryItem(QStringLiteral("class_id")) ? QStringLiteral("?") + r.query.queryItemValue(QStringLiteral("class_id")) : QString());
        QCOMPARE(order, (QStringList{kClasses, kStudents + QStringLiteral("?5"), QStringLiteral("/api/van/live/1001")}));
        QCOMPARE(sheet->classBox()->currentText(), QStringLiteral("Class 5 - A"));
        QCOMPARE(sheet->studentBox()->currentText(), QStringLiteral("Aarav | Class 5"));
        QVERIFY(sheet->map());
        QCOMPARE(sheet->map()->inputs().markers.size(), 2);
        QCOMPARE(sheet->map()->inputs().zoom, 15.0);
        QVERIFY(sheet->refreshTimer().isActive());
        QCOMPARE(sheet->refreshTimer().interval(), 10000);
    }

    // Either way no class can be chosen: an empty list gives no class box, and an id of "five"
    // gives a box with nothing selected.
    void withoutUsableClasses_data()
    {
        QTest::addColumn<QString>("classes");
        QTest::addColumn<bool>("box");
        QTest::newRow("no classes") << "[]" << false;
        QTest::newRow("first id not a number") << R"([{"id": "five", "name": "Class 5"}])" << true;
    }
    void withoutUsableClasses()
    {
        QFETCH(QString, classes);
        QFETCH(bool, box);
        f.backend->on("GET", kClasses, CannedReply::json(envelope(parsed(classes))));
        f.backend->on("GET", kStudents, CannedReply::json(envelope(Json::array({Json{{"id", 1017}, {"name", "Ira"}}}))));
        // A null van: the student is still chosen, but there is no van to show and the body goes
        // to page 2.
        f.backend->on("GET", QStringLiteral("/api/van/live/1017"), CannedReply::json(envelope(Json{{"van", Json()}})));
        StudentVanSheet *sheet = openSheet();
        QVERIFY(sheet);
        QCOMPARE(sheet->classBox() != nullptr, box);
        if (box)
            QCOMPARE(sheet->classBox()->currentIndex(), -1);
        // Every class's students: no request for one class.
        QVERIFY(f.lastTo(kStudents));
        QVERIFY(!f.lastTo(kStudents)->query.hasQueryItem(QStringLiteral("class_id")));
        QCOMPARE(sheet->chosenStudent(), QStringLiteral("1017"));
        QCOMPARE(sheet->body()->currentIndex(), 2);
    }

    // A search works on the students already loaded. "diya" moves the choice from 1001 to 1003; a
    // search without a match clears the choice and shows page 1 of the body.
    void searches()
    {
        twoClasses();
        StudentVanSheet *sheet = openSheet();
        QVERIFY(sheet);
        const int before = f.backend->count();
        typeInto(sheet->searchField(), QStringLiteral("diya"));
        QCOMPARE(sheet->chosenStudent(), QStringLiteral("1003"));
        QCOMPARE(sheet->studentBox()->currentText(), QStringLiteral("Diya | Class 5"));
        QCOMPARE(f.backend->count(), before); // the next tick fetches
        typeInto(sheet->searchField(), QStringLiteral("nobody"));
        QCOMPARE(sheet->body()->currentIndex(), 1);
        QCOMPARE(sheet->chosenStudent(), QString());
    }

    void droppedHome_data()
    {
        QTest::addColumn<QString>("extra");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("is_dropped") << R"("is_dropped": true)" << true;
        QTest::newRow("arrival_status") << R"("arrival_status": "approved")" << true;
        QTest::newRow("arrival_confirmation") << R"("arrival_confirmation": {"status": "approved"})" << true;
        // Neither a pending status nor the string "true" counts as dropped; the flag has to be a
        // JSON boolean.
        QTest::newRow("pending") << R"("arrival_confirmation": {"status": "pending"}, "is_dropped": "true")" << false;
    }
    void droppedHome()
    {
        QFETCH(QString, extra);
        QFETCH(bool, dropped);
        // Each row's text is a key and value spliced in before the closing brace. The record has a
        // home but no location, so facts.home is set while facts.van stays empty.
        const Json record = parsed(QStringLiteral(R"({"van": {"home_latitude": 30.7, "home_longitude": 76.7}, "student_name": "Aarav", %1})").arg(extra));
        const StaffLiveFacts facts = staffLiveFacts(record);
        QCOMPARE(facts.dropped, dropped);
        QVERIFY(facts.home);
        QVERIFY(!facts.van);
        QCOMPARE(homeMarkerLabel(facts.homeLabel, facts.dropped), dropped ? QStringLiteral("Aarav (Dropped)") : QStringLiteral("Aarav"));
        // No record at all and a record with a null van both mean that there is no van.
        QCOMPARE(staffLiveFacts(std::nullopt).hasVan, false);
        QCOMPARE(staffLiveFacts(Json{{"van", Json()}}).hasVan, false);
    }

    // Each choice restarts the refresh; it ends with the sheet.
    void refreshRestartedByChoicesAndStopped()
    {
        // The refresh runs on the real timer: each check leaves two seconds for a busy machine.
        constexpr int kRestarted = StudentVanSheet::kRefreshMs - 2000;
        twoClasses();
        StudentVanSheet *sheet = openSheet();
        QVERIFY(sheet);
        QPointer<StudentVanSheet> guard(sheet);
        // The remaining time must first fall below the threshold; only then does a value above it
        // prove that the choice restarted the timer.
        QTRY_VERIFY_WITH_TIMEOUT(sheet->refreshTimer().remainingTime() < kRestarted, 5000);
        sheet->chooseStudent(QStringLiteral("1003"));
        QVERIFY(sheet->refreshTimer().remainingTime() >= kRestarted);
        QTRY_VERIFY_WITH_TIMEOUT(sheet->refreshTimer().remainingTime() < kRestarted, 5000);
        sheet->classBox()->setCurrentIndex(1);
        // Qt emits activated only for a user's choice, not for setCurrentIndex(), so the test
        // emits it. Index 1 is Class 2, whose only student is 1002.
        emit sheet->classBox()->activated(1);
        QTRY_COMPARE(sheet->chosenStudent(), QStringLiteral("1002"));
        QVERIFY(sheet->refreshTimer().remainingTime() >= kRestarted);
        // The choice's own fetch ends first (a tick waits for a running one), then the tick
        // fetches once more (map tiles come from the same backend: only the live path counts).
        const QString live = QStringLiteral("/api/van/live/1002");
        QTRY_VERIFY(f.requestsTo(live) >= 1 && !sheet->isFetching());
        // Counted once the choice's own fetch has ended, so the one extra request can only be the
        // tick's.
        const int lives = f.requestsTo(live);
        sheet->tick();
        QTRY_COMPARE(f.requestsTo(live), lives + 1);
        QVERIFY(Overlay::handleOf(sheet).close());
        QTRY_VERIFY(guard.isNull());
    }

    // A late reply for the student chosen before is dropped; the new choice's shows.
    void staleReplyDropped()
    {
        twoClasses();
        CannedReply late = CannedReply::json(envelope(liveOf("OLD VAN", 30.70)));
        late.held = true;
        StudentVanSheet *sheet = openSheet();
        QVERIFY(sheet);
        // Registered after opening, so the opening fetch got its normal reply and only the tick's
        // is held. The count of 2 below is those two requests.
        f.backend->on("GET", QStringLiteral("/api/van/live/1001"), late);
        sheet->tick();
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/van/live/1001")), 2);
        // Created after the opening fetch, so the first end counted is that of 1003, because 1001
        // is still held.
        QSignalSpy ended(sheet, &StudentVanSheet::liveFetchEnded);
        f.backend->on("GET", QStringLiteral("/api/van/live/1003"), CannedReply::json(envelope(liveOf("NEW VAN", 30.75))));
        sheet->chooseStudent(QStringLiteral("1003"));
        QTRY_COMPARE(ended.count(), 1);
        QCOMPARE(json::text(sheet->liveRecord()->at("van").at("plate_number")), QStringLiteral("NEW VAN"));
        QCOMPARE(f.backend->releaseHeld(), 1);
        // A dropped reply also ends its fetch. Waiting for this second signal makes sure the late
        // reply has been handled before the plate is checked again.
        QTRY_COMPARE(ended.count(), 2);
        QCOMPARE(json::text(sheet->liveRecord()->at("van").at("plate_number")), QStringLiteral("NEW VAN"));
    }

    void failingFetchKeepsTheLastRecord()
    {
        twoClasses();
        StudentVanSheet *sheet = openSheet();
        QVERIFY(sheet);
        // Set after opening, so the sheet already holds the good record with plate "1001" that
        // must survive the failure.
        f.backend->on("GET", QStringLiteral("/api/van/live/1001"), CannedReply::json(Json{{"success", false}, {"message", "Live tracking is down"}}, 500));
        QSignalSpy ended(sheet, &StudentVanSheet::liveFetchEnded);
        sheet->refreshButton()->click();
        // Checked before the event loop runs again, so the button must turn busy within the click
        // itself.
        QVERIFY(sheet->refreshButton()->isBusy());
        QTRY_COMPARE(ended.count(), 1);
        QCOMPARE(currentToastText(), QStringLiteral("Live tracking is down"));
        QCOMPARE(json::text(sheet->liveRecord()->at("van").at("plate_number")), QStringLiteral("1001"));
        QVERIFY(!sheet->refreshButton()->isBusy());
    }
};

QB_TEST_MAIN(TestStudentVanSheet)
#include "test_student_van_sheet.moc"
