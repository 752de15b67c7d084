// The van details sheet: the first tab and the labels by is_trip_active, the drop progress,
// trip and drop rows, the last route, the students' rows, the header's edge cases; and as a
// widget: opened from a card on the rule's tab, the route link copied with its toast (a blank
// link copies nothing), route maps made for a trip of two points, the start marker alone for one.
#include "screens/screen_fixture.h"
#include "screens/transport/van_test_support.h"

#include "screens/transport/toggle_map.h"
#include "screens/transport/van_details_rules.h"
#include "screens/transport/van_details_sheet.h"
#include "screens/transport/van_grid.h"
#include "screens/transport/van_management_view.h"
#include "screens/transport/staff_van_screen.h"
#include "services/map_tile_config.h"
#include "support/environment.h"
#include "support/navigation.h"
#include "widgets/loading_page.h"
#include "widgets/van_alert_coordinator.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

using namespace qb;
using namespace qb::test;
using namespace qb::transport;

namespace {

// Checks the van details sheet at two levels: the rule functions that turn a van record into
// labels, rows and progress, and the sheet built from such records. The rule tests go straight
// from JSON text through this parser to the function under test, so their rows must be valid JSON.
// The widget tests go through openSheet, or through the van screen and a tapped card, and then
// read the sheet's buttons, tabs, cards and maps. They share one fixture, set up before and torn
// down after each row, so nothing opened by one row should reach the next.
Json parsed(const QString &text)
{
    // The view points into a temporary string that lives until the end of this statement. Parsing
    // has to finish within it; keeping the view in a variable of its own would leave it dangling.
    return *parseJson(std::string_view(text.toStdString()));
}

// Builds a van whose trips all follow the same route, so a test can vary how many trips there are
// and how many points each has without writing out JSON.
Json vanWithTrips(int trips, int points)
{
    Json list = Json::array();
    for (int t = 0; t < trips; ++t) {
        Json route = Json::array();
        // Each point lies 0.0001 degrees further on both axes: two points give 30.73, 76.77 and
        // 30.7301, 76.7701, so no two coincide. With no points the route is an empty list.
        for (int p = 0; p < points; ++p)
            route.push_back(Json{{"lat", 30.73 + p * 0.0001}, {"lng", 76.77 + p * 0.0001}});
        list.push_back(Json{{"id", t + 1}, {"date_label", "Trip " + std::to_string(t + 1)}, {"route_coordinates", route},
                            {"route_map_url", "https://maps.example/r/" + std::to_string(t)}});
    }
    return Json{{"id", 1}, {"plate_number", "PB 65"}, {"trip_logs", list}};
}

} // namespace

// The rule tests need only their data rows; the widget tests also use the fixture's navigator and
// backend.
class TestVanDetailsSheet : public QObject
{
    Q_OBJECT

    ScreenFixture f;

    // Returns null when the page or the sheet doesn't come up, and callers must check it with
    // QVERIFY. The check can't be made in here, because QVERIFY leaves by a plain return, which a
    // function with a result doesn't allow.
    VanDetailsSheet *openSheet(const Json &van, int tab)
    {
        if (!f.navigator && !f.open(QStringLiteral("/home"), [] { return standIn(QStringLiteral("/home")); }))
            return nullptr;
        launch(VanDetailsSheet::open(van, tab));
        // The sheet is waited for, up to 5 seconds, rather than taken to be there as soon as
        // launch returns.
        if (!QTest::qWaitFor([] { return !VanDetailsSheet::current().isNull(); }, 5000))
            return nullptr;
        return VanDetailsSheet::current();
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

    void firstTabAndLabels_data()
    {
        // The value is JSON text to paste into the record; an empty string means the key is left
        // out.
        QTest::addColumn<QString>("active");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("mapLabel");
        QTest::newRow("true") << "true" << 0 << "Live Map (🟢)";
        // Text "true" and the number 1 don't make a trip active, so these vans start on the logs
        // with the plain map label.
        QTest::newRow("text true") << "\"true\"" << 1 << "Map";
        QTest::newRow("1") << "1" << 1 << "Map";
        QTest::newRow("absent") << "" << 1 << "Map";
    }
    void firstTabAndLabels()
    {
        QFETCH(QString, active);
        QFETCH(int, tab);
        QFETCH(QString, mapLabel);
        // The 3 among the students is not a map and must not be counted, which is why the label
        // below says 2 and not 3.
        const Json van = parsed(active.isEmpty() ? QStringLiteral(R"({"students": [{}, 3, {}]})")
                                                 : QStringLiteral(R"({"is_trip_active": %1, "students": [{}, 3, {}]})").arg(active));
        QCOMPARE(vanDetailsFirstTab(van), tab);
        QCOMPARE(vanDetailsTabLabels(van), (QStringList{mapLabel, "2 Days Logs", "Students (2)"}));
        // The header's live state and the choice of the map as first tab must rest on the same
        // reading of the flag.
        QCOMPARE(vanDetailsHeader(van).live, tab == 0);
    }

    void progress_data()
    {
        QTest::addColumn<QString>("students");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<int>("homeMarkers");
        // With no students the fraction is 0 instead of a division by zero, and 0 of 0 does not
        // count as complete.
        QTest::newRow("none") << "[]" << "Drop Progress: 0 / 0 Students Completed" << 0.0 << false << 0;
        // A counts through the flag and C through the approved arrival, so two of three are done.
        // Only A has coordinates, hence a single marker.
        QTest::newRow("some without a home")
            << R"([{"name": "A", "is_dropped": true, "home_latitude": 30.7, "home_longitude": 76.7}, {"name": "B"}, {"name": "C", "arrival_status": "approved"}])"
            << "Drop Progress: 2 / 3 Students Completed" << 2.0 / 3 << false << 1;
        // Completion goes by the number dropped, not by the markers: both students are done
        // although just one has a place on the map.
        QTest::newRow("all dropped, one without coordinates")
            << R"([{"is_dropped": true, "home_latitude": 30.7, "home_longitude": 76.7}, {"arrival_status": "approved"}])"
            << "Drop Progress: 2 / 2 Students Completed" << 1.0 << true << 1;
        // A home whose latitude can't be read gets no marker, but the student still counts in the
        // total.
        QTest::newRow("unreadable home: no marker") << R"([{"home_latitude": "north", "home_longitude": 76.7}])"
                                                   << "Drop Progress: 0 / 1 Students Completed" << 0.0 << false << 0;
    }
    void progress()
    {
        QFETCH(QString, students);
        QFETCH(QString, text);
        QFETCH(double, fraction);
        QFETCH(bool, complete);
        QFETCH(int, homeMarkers);
        const Json van = parsed(QStringLiteral(R"({"students": %1})").arg(students));
        // mapEntries keeps just the elements that are maps, so the progress functions see nothing
        // but student records.
        const DropProgress p = dropProgress(mapEntries(json::find(van, "students")));
        QCOMPARE(p.text(), text);
        // QCOMPARE allows a small tolerance on doubles, which lets a fraction such as 2.0 / 3 be
        // compared directly.
        QCOMPARE(p.fraction(), fraction);
        QCOMPARE(p.complete, complete);
        QCOMPARE(vanDetailsMap(van).homeMarkers, homeMarkers);
    }

    void headerAndSpeed_data()
    {
        QTest::addColumn<QString>("van");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("driverLine");
        QTest::addColumn<QString>("speed");
        // Default texts stand in for absent keys: no plate gives "School Van" and no driver name
        // gives "Driver" after the label.
        QTest::newRow("absent plate") << R"({})" << "School Van" << "Driver: Driver" << "";
        // An empty plate is not the same as an absent one: it stays empty instead of becoming
        // "School Van". The route name is trimmed before it joins the driver line.
        QTest::newRow("empty plate") << R"({"plate_number": "", "route_name": " R1 "})" << "" << "Driver: Driver • R1" << "";
        // A van standing still has a speed of 0, which must be shown and not be mistaken for a
        // missing value.
        QTest::newRow("speed 0") << R"({"plate_number": " PB ", "driver_name": "Gurpreet", "location": {"latitude": 30.7, "longitude": 76.7, "speed": 0}})"
                                 << "PB" << "Driver: Gurpreet" << "0 km/h";
        // The speed is read by itself, so it shows even when the location holds no coordinates.
        QTest::newRow("speed as given") << R"({"location": {"speed": 24.5}})" << "School Van" << "Driver: Driver" << "24.5 km/h";
    }
    void headerAndSpeed()
    {
        QFETCH(QString, van);
        QFETCH(QString, title);
        QFETCH(QString, driverLine);
        QFETCH(QString, speed);
        const Json record = parsed(van);
        QCOMPARE(vanDetailsHeader(record).title, title);
        QCOMPARE(vanDetailsHeader(record).driverLine, driverLine);
        // A missing speed is turned into an empty string to fit the column, so "" in a row means
        // that no speed is shown.
        QCOMPARE(vanDetailsMap(record).speed.value_or(QString()), speed);
    }

    void trips_data()
    {
        QTest::addColumn<QString>("trip");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("started");
        QTest::addColumn<QString>("ended");
        QTest::addColumn<bool>("showsRoute");
        QTest::addColumn<QString>("routeLine");
        // Without a label the title is built from the id. The active status gives both the live
        // badge and the text in place of an end time, and the count comes from the two points in
        // the route.
        QTest::newRow("live, no label") << R"({"id": 9, "status": "active", "route_coordinates": [{"lat": 30.7, "lng": 76.7}, {"lat": 30.8, "lng": 76.8}]})"
                                        << "Trip #9" << "🟢 LIVE" << "N/A" << "Trip in progress" << true << "Completed Route (2 GPS Points):";
        // A link alone is enough to show the route, blanks around it notwithstanding. With no
        // coordinates to count, the line takes its number from location_count, here 58.
        QTest::newRow("ended, link only") << R"({"id": 3, "date_label": "Yesterday", "started_time": "07:05", "ended_time": "07:58", "route_map_url": " https://m/r ", "location_count": 58})"
                                          << "Yesterday" << "ENDED" << "07:05" << "07:58" << true << "Completed Route (58 GPS Points):";
        // An empty label falls back to the id, unlike the empty plate in the header. A trip
        // without a status counts as ended, and with no end time it reads "Offline".
        QTest::newRow("no status, nothing") << R"({"id": 4, "date_label": ""})" << "Trip #4" << "ENDED" << "N/A" << "Offline" << false
                                            << "Completed Route (0 GPS Points):";
    }
    void trips()
    {
        QFETCH(QString, trip);
        QFETCH(QString, title);
        QFETCH(QString, badge);
        QFETCH(QString, started);
        QFETCH(QString, ended);
        QFETCH(bool, showsRoute);
        QFETCH(QString, routeLine);
        const TripCard card = tripCard(parsed(trip));
        QCOMPARE(card.title, title);
        QCOMPARE(card.badge, badge);
        QCOMPARE(card.started, started);
        QCOMPARE(card.ended, ended);
        QCOMPARE(card.showsRoute, showsRoute);
        QCOMPARE(card.routeLine, routeLine);
    }

    void drops_data()
    {
        QTest::addColumn<QString>("drop");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("classLine");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("badge");
        // The drop time takes the place of the word "Dropped" in the badge; without one the badge
        // falls back to that word, as in the row with nothing.
        QTest::newRow("dropped with time") << R"({"student_name": "Aarav", "class_name": "Class 5", "section": "A", "roll_number": "12", "drop_time": "02:41 PM"})"
                                           << "Aarav" << "Class 5 - A • Roll: 12" << "" << "✅ 02:41 PM";
        // A rejection replaces the badge and lets the note through. With no section the class
        // stands alone, without a dangling dash.
        QTest::newRow("rejected with note") << R"({"student_name": "Ananya", "class_name": "Class 2", "drop_status": "rejected", "response_note": "Not home"})"
                                            << "Ananya" << "Class 2" << "Note: Not home" << "Rejected";
        QTest::newRow("nothing") << R"({})" << "Student" << "" << "" << "✅ Dropped";
        // A missing class leaves its part empty, so the line starts with the separator. The
        // numeric roll number is printed as text, and the note is left out because the drop wasn't
        // rejected.
        QTest::newRow("roll only") << R"({"roll_number": 7, "response_note": "ignored when not rejected"})" << "Student" << " • Roll: 7" << ""
                                   << "✅ Dropped";
    }
    void drops()
    {
        QFETCH(QString, drop);
        QFETCH(QString, name);
        QFETCH(QString, classLine);
        QFETCH(QString, note);
        QFETCH(QString, badge);
        const DropRow row = dropRow(parsed(drop));
        QCOMPARE(row.name, name);
        QCOMPARE(row.classLine, classLine);
        QCOMPARE(row.note, note);
        QCOMPARE(row.badge, badge);
    }

    void students_data()
    {
        QTest::addColumn<QString>("student");
        // Icons travel as int, which needs no metatype declaration for the enum.
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("badge");
        QTest::newRow("dropped") << R"({"name": "A", "class_name": "Class 5", "section": "A", "is_dropped": true})" << int(StudentRow::Icon::dropped)
                                 << "Class 5 - A" << "Dropped ✅";
        // The house icon goes by the home values being present, not by their being readable,
        // whereas the map puts no marker for such a home. A missing class reads "No class" here,
        // while a drop row leaves it empty.
        QTest::newRow("home present, unreadable") << R"({"home_latitude": "north", "home_longitude": "x", "roll_number": "4"})"
                                                  << int(StudentRow::Icon::home) << "No class • Roll: 4" << "On Route 🚐";
        QTest::newRow("no home") << R"({"class_name": "LKG"})" << int(StudentRow::Icon::person) << "LKG" << "On Route 🚐";
    }
    void students()
    {
        QFETCH(QString, student);
        QFETCH(int, icon);
        QFETCH(QString, line);
        QFETCH(QString, badge);
        const StudentRow row = studentRow(parsed(student));
        QCOMPARE(int(row.icon), icon);
        QCOMPARE(row.line, line);
        QCOMPARE(row.badge, badge);
    }

    // The last-route card shows only while no trip is listed.
    void lastRouteOnlyWithoutTrips_data()
    {
        QTest::addColumn<QString>("van");
        QTest::addColumn<bool>("card");
        QTest::addColumn<QString>("title");
        // A single point is enough for the card, and the end time is added to its title only when
        // the record has one.
        QTest::newRow("one point, no trips") << R"({"trip_logs": [], "last_route_coordinates": [{"lat": 30.7, "lng": 76.7}], "last_route_ended_at": "07:58"})"
                                             << true << "Last Trip Route (1 GPS Points) • Ended 07:58";
        QTest::newRow("link only") << R"({"last_route_url": "https://m/r"})" << true << "Last Trip Route (0 GPS Points)";
        // One listed trip hides the card even though a last-route link is there.
        QTest::newRow("with trips") << R"({"trip_logs": [{"id": 1}], "last_route_url": "https://m/r"})" << false << "";
        // A link of blanks counts as no link, so with no points either there is nothing for a card
        // to show.
        QTest::newRow("nothing") << R"({"last_route_url": "   "})" << false << "";
    }
    void lastRouteOnlyWithoutTrips()
    {
        QFETCH(QString, van);
        QFETCH(bool, card);
        QFETCH(QString, title);
        // Opened on tab 1, the logs, where the last-route card belongs.
        VanDetailsSheet *sheet = openSheet(parsed(van), 1);
        QVERIFY(sheet);
        QCOMPARE(sheet->findChild<QWidget *>(QStringLiteral("lastRouteCard")) != nullptr, card);
        if (card)
            QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("lastRouteTitle"))->text(), title);
        // The notice about missing logs depends on trip_logs alone, so it stands beside the
        // last-route card when there is one and by itself when there isn't.
        const bool noTrips = mapEntries(json::find(parsed(van), "trip_logs")).empty();
        QCOMPARE(sheet->findChild<QWidget *>(QStringLiteral("noTripLogs")) != nullptr, noTrips);
    }

    // A card's tap opens the sheet on the rule's tab, 85 % of the window high.
    void opensFromACard_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("tab");
        QTest::newRow("live van: the map") << 0 << 0;
        QTest::newRow("idle van: the logs") << 1 << 1;
    }
    void opensFromACard()
    {
        QFETCH(int, row);
        QFETCH(int, tab);
        // The second van's flag is the number 1, which doesn't count as active, so its card has to
        // open on the logs.
        f.backend->on("GET", QStringLiteral("/api/admin/vans"),
                      CannedReply::json(envelope(Json::array({Json{{"id", 1}, {"plate_number", "PB 65"}, {"is_trip_active", true}},
                                                              Json{{"id", 2}, {"plate_number", "PB 10"}, {"is_trip_active", 1}}}))));
        f.backend->on("GET", QStringLiteral("/api/van/alerts"), CannedReply::json(envelope(Json::array())));
        f.auth = f.signedIn(nullptr, false, backendUser("admin"));
        QVERIFY(f.open(QStringLiteral("/van"), [this] { return VanScreen::create(*f.auth); }));
        auto *screen = qobject_cast<StaffVanScreen *>(f.navigator->currentPage());
        QVERIFY(screen);
        // Both vans must be in the model before a card is activated, since the second case uses
        // row 1.
        QTRY_COMPARE(screen->manageView()->vans()->rowCount(), 2);
        screen->manageView()->grid()->activatePart(row, VanCardDelegate::Part::card);
        QTRY_VERIFY(VanDetailsSheet::current());
        VanDetailsSheet *sheet = VanDetailsSheet::current();
        QCOMPARE(sheet->currentTab(), tab);
        // The tab's button must agree with the page shown; the two are checked apart because one
        // could change without the other.
        QVERIFY(sheet->tabButton(tab)->isChecked());
        const ModalHandle handle = Overlay::handleOf(sheet);
        QCOMPARE(handle.heightFraction(), VanDetailsSheet::kHeightFraction);
        // The first tab is only a starting point: the students' tab has to be reachable from
        // either van.
        sheet->tabButton(2)->click();
        QCOMPARE(sheet->currentTab(), 2);
    }

    void copyRouteLink_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("snack");
        QTest::newRow("a link") << " https://maps.example/r/1 " << "https://maps.example/r/1" << "Route link copied to clipboard";
        // The clipboard must keep the text put there beforehand, and no toast may appear.
        QTest::newRow("blanks") << "   " << "before" << "";
    }
    void copyRouteLink()
    {
        QFETCH(QString, link);
        QFETCH(QString, clipboard);
        QFETCH(QString, snack);
        // A known text is put in first, so the blank case can prove that nothing was written over
        // it.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        const Json van{{"trip_logs", Json::array({Json{{"id", 1}, {"route_map_url", ss(link)}}})}};
        VanDetailsSheet *sheet = openSheet(van, 1);
        QVERIFY(sheet);
        auto *button = sheet->findChild<QPushButton *>(QStringLiteral("copyRouteLink"));
        if (link.trimmed().isEmpty()) {
            // A blank link gets no button, so the method is called directly to check that it also
            // refuses blanks by itself.
            QVERIFY(!button);
            sheet->copyRouteLink(link);
        } else {
            QVERIFY(button);
            button->click();
        }
        // The blanks around the link are gone from the clipboard, so what is pasted is the bare
        // link.
        QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
        QCOMPARE(currentToastText(), snack);
    }

    // A trip of two points gets its map with the start, the end and the line; one point, the start alone.
    void routeMaps_data()
    {
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("markers");
        QTest::addColumn<int>("lines");
        // Both ends get a marker and one line joins them; a lone point has no end to mark and
        // nothing to join.
        QTest::newRow("two points") << 2 << 2 << 1;
        QTest::newRow("one point") << 1 << 1 << 0;
    }
    void routeMaps()
    {
        QFETCH(int, points);
        QFETCH(int, markers);
        QFETCH(int, lines);
        VanDetailsSheet *sheet = openSheet(vanWithTrips(1, points), 1);
        QVERIFY(sheet);
        // Maps can appear after the sheet does, so the count is waited for. The van has one trip,
        // which makes the first map the one to inspect.
        QTRY_COMPARE(sheet->routeMaps().size(), 1);
        ToggleMap *map = sheet->routeMaps().constFirst();
        QCOMPARE(map->inputs().markers.size(), markers);
        QCOMPARE(map->inputs().polylines.size(), lines);
        // Both zoom values are the same for one point and for two, so they don't depend on the
        // length of the route.
        QCOMPARE(map->inputs().zoom, 13.0);
        QCOMPARE(map->inputs().recenterZoom, std::optional<double>(15.5));
    }

    // Maps of trips further down are made once the logs scroll to them.
    void routeMapsAsTheyScrollIntoView()
    {
        // Twelve trips are meant to overfill the logs page, so that some cards start out of view.
        VanDetailsSheet *sheet = openSheet(vanWithTrips(12, 20), 1);
        QVERIFY(sheet);
        QTRY_VERIFY(!sheet->routeMaps().isEmpty());
        // The count is kept before scrolling as the mark to beat. It must be under 12, or all maps
        // were made at once and the scroll below would prove nothing.
        const int first = int(sheet->routeMaps().size());
        QVERIFY(first < 12);
        QScrollBar *bar = sheet->tabPage(1)->verticalScrollBar();
        bar->setValue(bar->maximum());
        // Reaching the bottom must add maps, but the test doesn't ask for all 12, since a jump to
        // the end may pass over cards in the middle.
        QTRY_VERIFY(sheet->routeMaps().size() > first);
    }
};

QB_TEST_MAIN(TestVanDetailsSheet)
#include "test_van_details_sheet.moc"
