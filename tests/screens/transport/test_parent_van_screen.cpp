// The parent's view of "/van" against the loopback backend: the live view (markers, texts,
// the arrival question and its answer), the 10-second live refresh, the refresh button,
// marking the home and the parent's position reports while the view is open.
#include "screens/transport/van_test_support.h"

#include "screens/transport/parent_van_screen.h"
#include "screens/transport/parent_van_view.h"
#include "screens/transport/position_reporter.h"
#include "support/environment.h"
#include "widgets/app_feedback.h"
#include "widgets/elided_label.h"
#include "widgets/form_fields.h"

#include <QLabel>
#include <QSignalSpy>

using namespace qb;
using namespace qb::test;
using namespace qb::transport;

namespace {

// The trailing s1 is the student the parent account opens with. The same id returns in the
// preference keys van_home_lat_s1 and van_home_lng_s1 and in the student_id of the posted
// locations, so these must change together.
const QString kLive = QStringLiteral("/api/van/live/s1");
const QString kRespond = QStringLiteral("/api/van/arrival/respond");
const QString kSaveLocation = QStringLiteral("/api/parent/location/save");

// Gives an empty string both when no toast is up and when the toast has no message label, so the
// QTRY_COMPARE calls can poll it before the toast exists. An empty result also serves to assert
// that nothing was shown.
QString toastText()
{
    QWidget *toast = AppFeedback::currentToast();
    auto *message = toast ? toast->findChild<ElidedLabel *>(QStringLiteral("feedbackToastMessage")) : nullptr;
    return message ? message->text() : QString();
}

// Dereferences the parse result unchecked, so pass only literals that are valid JSON.
Json parsed(const char *text)
{
    return *parseJson(std::string_view(text));
}

} // namespace

// Qt Test calls init before and cleanup after each test function and each data row, so replies,
// fakes and preferences set through f in one row are set up anew for the next. A test states its
// own replies before opening the screen, because opening already sends the live request.
class TestParentVanScreen : public QObject
{
    Q_OBJECT

    ScreenFixture f;

    // The result can be null, so callers check it with QVERIFY before using the screen.
    ParentVanScreen *openAs(const Json &user) { return openVanScreen<ParentVanScreen>(f, user); }
    ParentVanScreen *openAs(const char *role) { return openAs(backendUser(role)); }

    // Searches the whole tree below the screen by object name. A missing name or a child of
    // another type gives null.
    template <typename T = QWidget>
    T *in(VanScreen *screen, const QString &name) const
    {
        return screen->findChild<T *>(name);
    }
    // A missing label yields a text naming it, so the comparison fails with a readable message
    // instead of crashing on a null pointer.
    QString text(VanScreen *screen, const QString &name) const
    {
        auto *label = in<QLabel>(screen, name);
        return label ? label->text() : QStringLiteral("<missing %1>").arg(name);
    }

private slots:
    void init()
    {
        setUpVanTest(f);
        // Defaults for tests that do not care: one van, no alerts, and a live record whose van is
        // null, which is the no-van case. Registering a path again replaces its reply.
        f.backend->on("GET", kVans, CannedReply::json(envelope(Json::array({Json{{"id", 1}, {"plate_number", "PB 65"}}}))));
        f.backend->on("GET", kAlerts, CannedReply::json(envelope(Json::array())));
        f.backend->on("GET", kLive, CannedReply::json(envelope(Json{{"van", Json()}})));
    }
    void cleanup() { tearDownVanTest(f); }

    void parentWithoutStudentSendsNothing()
    {
        Json user = backendUser("parent");
        // With an empty student list there is no id to build the live path from, hence the zero
        // requests expected below.
        user["students"] = Json::array();
        ParentVanScreen *screen = openAs(user);
        QVERIFY(screen);
        QCOMPARE(f.requestsTo(kLive), 0);
        QVERIFY(in<QWidget>(screen, QStringLiteral("noVanPanel"))->isVisible());
        QTest::mouseClick(in<QWidget>(screen, QStringLiteral("homeButton")), Qt::LeftButton);
        QTRY_COMPARE(toastText(), QStringLiteral("No student selected for home location"));
        // A save sent late would be missed by an immediate count, so the backend is settled before
        // the zero is checked.
        QVERIFY(f.backend->settle());
        QCOMPARE(f.requestsTo(kSaveLocation), 0);
    }

    // The refresh button asks for the live van again; nothing reloads on a staff clock.
    void refreshButtonReloads()
    {
        ParentVanScreen *screen = openAs("parent");
        QVERIFY(screen);
        // Opening the screen has already loaded the live van, so the click is measured against
        // this count rather than against zero.
        const int before = f.requestsTo(kLive);
        QTest::mouseClick(in<QWidget>(screen, QStringLiteral("refreshButton")), Qt::LeftButton);
        QTRY_COMPARE(f.requestsTo(kLive), before + 1);
        QTRY_VERIFY(!screen->page()->isLoading());
        QVERIFY(f.backend->settle());
        // Counts cannot be negative, so a sum of zero proves that neither the van list nor the
        // alerts were requested.
        QCOMPARE(f.requestsTo(kVans) + f.requestsTo(kAlerts), 0);
    }

    void failedLiveRequestShowsTheFailurePanel()
    {
        // Replaces the default reply from init, and must come before the screen opens for the
        // first load to fail.
        f.backend->on("GET", kLive, CannedReply::json(Json{{"success", false}, {"message", "Van service down"}}, 500));
        ParentVanScreen *screen = openAs("parent");
        QVERIFY(screen);
        QCOMPARE(screen->page()->state(), LoadingPage::State::failed);
        QVERIFY(screen->page()->failurePanel());
        // The panel's labels are collected by text, not by object name. The backend's own message
        // is not what is looked for; the two fixed sentences are.
        const QList<QLabel *> labels = screen->page()->failurePanel()->findChildren<QLabel *>();
        QStringList texts;
        for (QLabel *label : labels)
            texts << label->text();
        QVERIFY2(texts.contains(QStringLiteral("No data available")), qPrintable(texts.join(QLatin1Char('|'))));
        QVERIFY(texts.contains(QStringLiteral("Please try again after a moment.")));
    }

    void parentView_data()
    {
        // The live record travels as raw JSON text, so a row can mix numbers, strings and missing
        // fields exactly as a backend might send them.
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("savedHome"); // "lat,lng" in the preferences, or ""
        QTest::addColumn<bool>("noVan");
        QTest::addColumn<bool>("map");
        QTest::addColumn<int>("markers");
        QTest::addColumn<QString>("vanTitle");
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("homeTitle");
        QTest::addColumn<QString>("homeSubtitle");
        QTest::newRow("no van, no home") << R"({"van":null})" << "" << true << false << 0 << "" << "" << ""
                                         << "Mark Home Location" << "Save Kabir home location from this phone.";
        // The location is ignored without a van, so the single marker is the home. The map is
        // still shown, beside the no-van panel.
        QTest::newRow("a location but no van: no van marker")
            << R"({"location":{"latitude":30.7,"longitude":76.7},"home_latitude":30.71,"home_longitude":76.71})" << "" << true << true << 1
            << "" << "" << "" << "Home location marked" << "Home: 30.710000, 76.710000";
        QTest::newRow("a van without a location or home")
            << R"({"van":{"plate_number":"PB 65 AX 1024"}})" << "" << false << false << 0 << "PB 65 AX 1024" << "Driver: Not assigned"
            << "Location not updated yet" << "Mark Home Location" << "Save Kabir home location from this phone.";
        // Coordinates may come as numbers or strings, with a point or a comma: "30,7333" reads as
        // 30.7333 and "76,75" as 76.75, and both print with six decimals. Without a plate number
        // the title falls back to School Van.
        QTest::newRow("van and home, a decimal comma")
            << R"({"van":{"driver_name":"Gurpreet Singh","home_latitude":"30,7333","home_longitude":"76.7794"},"location":{"latitude":30.7,"longitude":"76,75"}})"
            << "" << false << true << 2 << "School Van" << "Driver: Gurpreet Singh" << "Van: 30.700000, 76.750000" << "Home location marked"
            << "Home: 30.733300, 76.779400";
        // The record has neither a home nor a location, so the one marker comes from the
        // preferences.
        QTest::newRow("the saved home stands in")
            << R"({"van":{"plate_number":"PB 65"}})" << "30.7461,76.7722" << false << true << 1 << "PB 65" << "Driver: Not assigned"
            << "Location not updated yet" << "Home location marked" << "Home: 30.746100, 76.772200";
        // Three homes compete: 1, 2 in the van, 3, 4 beside it and 5, 6 in the preferences. The
        // subtitle shows 1, 2, so the van's own pair wins.
        QTest::newRow("the van's home before the record's and the saved one")
            << R"({"van":{"home_latitude":1,"home_longitude":2},"home_latitude":3,"home_longitude":4})" << "5,6" << false << true << 1
            << "School Van" << "Driver: Not assigned" << "Location not updated yet" << "Home location marked" << "Home: 1.000000, 2.000000";
    }
    void parentView()
    {
        QFETCH(QString, record);
        QFETCH(QString, savedHome);
        QFETCH(bool, noVan);
        QFETCH(bool, map);
        QFETCH(int, markers);
        QFETCH(QString, vanTitle);
        QFETCH(QString, driver);
        QFETCH(QString, detail);
        QFETCH(QString, homeTitle);
        QFETCH(QString, homeSubtitle);
        // The saved home has to be in the preferences before the screen opens. "30.7461,76.7722"
        // is split at the comma into a latitude and a longitude, each stored as a double under its
        // own key.
        if (!savedHome.isEmpty()) {
            const QStringList parts = savedHome.split(QLatin1Char(','));
            f.fake.preferences->values.insert(QStringLiteral("van_home_lat_s1"), parts.at(0).toDouble());
            f.fake.preferences->values.insert(QStringLiteral("van_home_lng_s1"), parts.at(1).toDouble());
        }
        f.backend->on("GET", kLive, CannedReply::json(envelope(*parseJson(record.toUtf8()))));
        ParentVanScreen *screen = openAs("parent");
        QVERIFY(screen);
        // The no-van panel and the van hero exclude each other, so both are checked against the
        // same column, once negated.
        QCOMPARE(in<QWidget>(screen, QStringLiteral("noVanPanel"))->isVisible(), noVan);
        QCOMPARE(in<QWidget>(screen, QStringLiteral("vanHero"))->isVisible(), !noVan);
        QCOMPARE(in<QWidget>(screen, QStringLiteral("vanMapFrame"))->isVisible(), map);
        // Markers are counted only in rows that show the map.
        if (map)
            QCOMPARE(screen->parentView()->map()->view()->markers().size(), markers);
        // Rows without a van leave the three van texts empty because the hero is hidden there. The
        // home texts are checked in either case.
        if (!noVan) {
            QCOMPARE(text(screen, QStringLiteral("vanTitle")), vanTitle);
            QCOMPARE(text(screen, QStringLiteral("vanDriver")), driver);
            QCOMPARE(text(screen, QStringLiteral("vanDetail")), detail);
        }
        QCOMPARE(text(screen, QStringLiteral("homeTitle")), homeTitle);
        QCOMPARE(text(screen, QStringLiteral("homeSubtitle")), homeSubtitle);
        // No row carries an arrival_confirmation, so the question must stay hidden whatever else
        // the record holds.
        QVERIFY(!in<QWidget>(screen, QStringLiteral("arrivalCard"))->isVisible());
    }

    void arrivalQuestion_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("asked");
        // Only a pending confirmation is a question; one that already has an answer must not be
        // asked again.
        QTest::newRow("pending") << "pending" << true;
        QTest::newRow("approved") << "approved" << false;
        QTest::newRow("rejected") << "rejected" << false;
    }
    void arrivalQuestion()
    {
        QFETCH(QString, status);
        QFETCH(bool, asked);
        Json record = parsed(R"({"van":{"plate_number":"PB 65"},"arrival_confirmation":{"id":7101}})");
        // The record starts with an id but no status, and the row's status is added here, so the
        // rows differ in nothing else.
        record["arrival_confirmation"]["status"] = ss(status);
        f.backend->on("GET", kLive, CannedReply::json(envelope(record)));
        ParentVanScreen *screen = openAs("parent");
        QVERIFY(screen);
        QCOMPARE(in<QWidget>(screen, QStringLiteral("arrivalCard"))->isVisible(), asked);
    }

    void answeringTheQuestion_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("reply");
        QTest::addColumn<QString>("toast");
        QTest::newRow("approve") << "approveButton" << "approved" << 200 << "Arrival approved";
        QTest::newRow("reject") << "rejectButton" << "rejected" << 200 << "Arrival rejected";
        // A refusal shows the backend's message from the 409 reply in place of the usual
        // confirmation text.
        QTest::newRow("refused") << "approveButton" << "approved" << 409 << "This arrival was already answered.";
    }
    void answeringTheQuestion()
    {
        QFETCH(QString, button);
        QFETCH(QString, status);
        QFETCH(int, reply);
        QFETCH(QString, toast);
        f.backend->on("GET", kLive, CannedReply::json(envelope(parsed(R"({"van":{},"arrival_confirmation":{"id":7101,"status":"pending"}})"))));
        CannedReply answer = reply == 200 ? CannedReply::json(envelope(Json::object()))
                                          : CannedReply::json(Json{{"success", false}, {"message", "This arrival was already answered."}}, reply);
        // Holding the reply keeps the request in flight until releaseHeld, which gives the test
        // time to look at the disabled buttons.
        answer.held = true;
        f.backend->on("POST", kRespond, answer);
        ParentVanScreen *screen = openAs("parent");
        QVERIFY(screen);
        // Taken after opening, so that the reload following a successful answer shows as exactly
        // one more request.
        const int loads = f.requestsTo(kLive);
        QTest::mouseClick(in<QWidget>(screen, button), Qt::LeftButton);
        QTRY_VERIFY(f.lastTo(kRespond));
        // Both buttons are off while the answer is on its way; a second press sends nothing.
        QVERIFY(!in<QWidget>(screen, QStringLiteral("approveButton"))->isEnabled());
        QVERIFY(!in<QWidget>(screen, QStringLiteral("rejectButton"))->isEnabled());
        QTest::mouseClick(in<QWidget>(screen, QStringLiteral("rejectButton")), Qt::LeftButton);
        // The id arrives as the number 7101 but is sent back as the string "7101". Matching the
        // status as well shows that the press on the reject button did not replace the first
        // answer.
        QCOMPARE(f.lastTo(kRespond)->json(), (Json{{"confirmation_id", "7101"}, {"status", ss(status)}}));
        // Exactly one reply was being held, so the second press produced no further request.
        QCOMPARE(f.backend->releaseHeld(), 1);
        QTRY_COMPARE(toastText(), toast);
        QCOMPARE(f.requestsTo(kRespond), 1);
        // The buttons come back after a refusal too, so the parent can try again.
        QTRY_VERIFY(in<QWidget>(screen, QStringLiteral("approveButton"))->isEnabled());
        // Only a successful answer is followed by a reload of the live record; for the refused row
        // no reload is asserted.
        if (reply == 200)
            QTRY_COMPARE(f.requestsTo(kLive), loads + 1);
    }

    void liveRefreshOneFetchAtATime()
    {
        f.backend->on("GET", kLive, CannedReply::json(envelope(parsed(R"({"van":{"plate_number":"PB 65"},"location":{"latitude":30.7,"longitude":76.7}})"))));
        ParentVanScreen *screen = openAs("parent");
        QVERIFY(screen);
        QVERIFY(screen->liveTimer().isActive());
        // Ten seconds in milliseconds. The test calls liveTick itself below, so it need not wait
        // for the timer.
        QCOMPARE(screen->liveTimer().interval(), 10000);
        QCOMPARE(screen->liveStudent(), QStringLiteral("s1"));
        QCOMPARE(f.requestsTo(kLive), 1);
        // The van moved: the next record moves the marker and the map follows it.
        CannedReply moved = CannedReply::json(envelope(parsed(R"({"van":{"plate_number":"PB 65"},"location":{"latitude":30.71,"longitude":76.72}})")));
        // The second fetch is held open so that another tick can fall while it is running.
        moved.held = true;
        f.backend->on("GET", kLive, moved);
        screen->liveTick();
        QTRY_COMPARE(f.requestsTo(kLive), 2);
        screen->liveTick(); // still in flight: nothing more
        // A spy counts from its creation. Made before the release, it sees the end of the held
        // fetch, and waiting for that signal ensures the new record has been handled before the
        // texts are read.
        QSignalSpy ended(screen, &ParentVanScreen::liveFetchEnded);
        QCOMPARE(f.backend->releaseHeld(), 1);
        QTRY_COMPARE(ended.count(), 1);
        QCOMPARE(text(screen, QStringLiteral("vanDetail")), QStringLiteral("Van: 30.710000, 76.720000"));
        // Still two after the fetch ended: the tick made in flight was dropped, not queued for
        // later.
        QCOMPARE(f.requestsTo(kLive), 2);
        QCOMPARE(screen->parentView()->map()->view()->center(), (GeoPoint{30.71, 76.72}));
    }

    void markingTheHome_data()
    {
        QTest::addColumn<bool>("service");
        // The permission is carried as an int and cast back to LocationPermission in the test
        // body.
        QTest::addColumn<int>("permission");
        QTest::addColumn<bool>("position");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("saved");
        const int allowed = int(LocationPermission::whileInUse);
        QTest::newRow("saved") << true << allowed << true << "Home location saved" << true;
        QTest::newRow("location service off") << false << allowed << true << "Please turn on phone location/GPS first" << false;
        QTest::newRow("permission denied") << true << int(LocationPermission::denied) << true << "Location permission denied" << false;
        QTest::newRow("denied for good") << true << int(LocationPermission::deniedForever) << true
                                         << "Allow location permission from app settings" << false;
        // The fake is left without a position here, though service and permission are fine, so the
        // attempt fails at the last step.
        QTest::newRow("no position") << true << allowed << false << "Location detect failed: no position" << false;
    }
    void markingTheHome()
    {
        QFETCH(bool, service);
        QFETCH(int, permission);
        QFETCH(bool, position);
        QFETCH(QString, toast);
        QFETCH(bool, saved);
        // Service, permission and position are set before opening, because the screen's position
        // reporter uses the same fake as the home button.
        f.fake.geolocation->serviceEnabled = service;
        f.fake.geolocation->permission = LocationPermission(permission);
        if (position)
            f.fake.geolocation->position = GeoPosition{30.7461, 76.7722, 5, {}};
        f.backend->on("POST", kSaveLocation, CannedReply::json(envelope(Json::object())));
        f.backend->on("GET", kLive, CannedReply::json(envelope(parsed(R"({"van":{"plate_number":"PB 65"}})"))));
        ParentVanScreen *screen = openAs("parent");
        QVERIFY(screen);
        QTest::mouseClick(in<QWidget>(screen, QStringLiteral("homeButton")), Qt::LeftButton);
        QTRY_COMPARE(toastText(), toast);
        // The button must be usable again after success and failure alike.
        QTRY_VERIFY(in<QWidget>(screen, QStringLiteral("homeButton"))->isEnabled());
        // Home saves and the reporter's position reports post to the same path and differ only in
        // their label, so counting by path alone would mix them.
        int homeSaves = 0;
        // Stays null when no home save was sent, so it is dereferenced only in the saved row,
        // after the count has been found to be 1.
        const RecordedRequest *homeSave = nullptr;
        for (const RecordedRequest &r : f.backend->requests())
            if (r.path == kSaveLocation && r.json().value("label", std::string()) == "Home")
                ++homeSaves, homeSave = &r;
        QCOMPARE(homeSaves, saved ? 1 : 0);
        // The home is kept in the preferences only when the save went through; a failed attempt
        // must leave no key behind.
        QCOMPARE(f.fake.preferences->values.contains(QStringLiteral("van_home_lat_s1")), saved);
        if (saved) {
            QCOMPARE(homeSave->json(), (Json{{"student_id", "s1"}, {"latitude", 30.7461}, {"longitude", 76.7722}, {"label", "Home"}}));
            QTRY_COMPARE(text(screen, QStringLiteral("homeTitle")), QStringLiteral("Home location marked"));
            QCOMPARE(text(screen, QStringLiteral("homeSubtitle")), QStringLiteral("Home: 30.746100, 76.772200"));
        }
    }

    // ---- Position reports ----------------------------------------------------------------
    int liveReports() const
    {
        int n = 0;
        // The condition adds 1 for a match and 0 otherwise. A request without a label reads as an
        // empty string and is not counted. Requests are counted whatever their reply, so failed
        // reports are included.
        for (const RecordedRequest &r : f.backend->requests())
            n += r.path == kSaveLocation && r.json().value("label", std::string()) == "Live";
        return n;
    }

    // Opens the screen with a position available and waits up to five seconds for the reporter to
    // follow it. Null means it did not open or never got that far, and the caller's QVERIFY then
    // fails. Qt Test runs only private slots that return void and take no arguments, so this
    // helper and the other value-returning ones here are not run as tests.
    ParentVanScreen *openReporting()
    {
        f.fake.geolocation->position = GeoPosition{30.7001, 76.7001, 5, {}};
        f.backend->on("POST", kSaveLocation, CannedReply::json(envelope(Json::object())));
        f.backend->on("GET", kLive, CannedReply::json(envelope(parsed(R"({"van":{"plate_number":"PB 65"}})"))));
        ParentVanScreen *screen = openAs("parent");
        if (!screen || !QTest::qWaitFor([screen] { return screen->reporter()->isFollowingPosition(); }, 5000))
            return nullptr;
        return screen;
    }

    void reportsStartWithTheCurrentPosition()
    {
        ParentVanScreen *screen = openReporting();
        QVERIFY(screen);
        // No stream update has been emitted yet, so this report comes from the position read at
        // set-up.
        QTRY_COMPARE(liveReports(), 1);
        QCOMPARE(f.lastTo(kSaveLocation)->json(),
                 (Json{{"student_id", "s1"}, {"latitude", 30.7001}, {"longitude", 76.7001}, {"label", "Live"}}));
        QVERIFY(f.fake.geolocation->updating);
        QVERIFY(screen->reporter()->timer().isActive());
        // The timer's 35 seconds are longer than the 20 second gap between reports.
        QCOMPARE(screen->reporter()->timer().interval(), 35000);
    }

    // The latitudes of the Live reports so far, in the order they came.
    QList<double> liveLatitudes() const
    {
        QList<double> sent;
        for (const RecordedRequest &r : f.backend->requests())
            if (r.path == kSaveLocation && r.json().value("label", std::string()) == "Live")
                sent << r.json()["latitude"].get<double>();
        return sent;
    }

    void reportsAtLeastTwentySecondsApart_data()
    {
        QTest::addColumn<QList<int>>("waits");   // ms on the clock before each stream update
        QTest::addColumn<QList<bool>>("sent");   // whether each update is reported
        QTest::newRow("15 s later: not sent") << QList<int>{15000} << QList<bool>{false};
        QTest::newRow("19.9 s is too early") << QList<int>{19900} << QList<bool>{false};
        QTest::newRow("20 s later: sent") << QList<int>{20000} << QList<bool>{true};
        // The gap runs from the last report sent, not from the last update seen: the update at 15
        // s is skipped without restarting it, and the one at 15 + 5 = 20 s is due. Exactly 20 s is
        // enough.
        QTest::newRow("15 s, then 5 s more") << QList<int>{15000, 5000} << QList<bool>{false, true};
    }
    void reportsAtLeastTwentySecondsApart()
    {
        QFETCH(QList<int>, waits);
        QFETCH(QList<bool>, sent);
        ParentVanScreen *screen = openReporting();
        QVERIFY(screen);
        QTRY_COMPARE(liveReports(), 1);
        QSignalSpy decided(screen->reporter(), &ParentPositionReporter::reportEnded);
        // The list begins with the report sent at set-up, whose latitude openReporting fixed at
        // 30.7001.
        QList<double> expected{30.7001};
        for (int i = 0; i < waits.size(); ++i) {
            f.fake.clock->advance(waits.at(i));
            // Each update gets its own latitude, 30.710 and then 30.711, so the list of sent
            // values tells which update got through.
            const double latitude = 30.71 + i * 0.001;
            emit f.fake.geolocation->positionUpdated(GeoPosition{latitude, 76.71, 5, {}});
            // The reporter has sent it, or found it not due.
            QTRY_COMPARE(decided.size(), i + 1);
            if (sent.at(i))
                expected << latitude;
            // Comparing the whole list catches a wrong value or order as well as a wrong number of
            // reports.
            QCOMPARE(liveLatitudes(), expected);
        }
        // Past the interval a last update is sent: every report the row did not expect would
        // have come before it.
        f.fake.clock->advance(ParentPositionReporter::kReportGapMs);
        emit f.fake.geolocation->positionUpdated(GeoPosition{30.79, 76.79, 5, {}});
        expected << 30.79;
        QTRY_COMPARE(liveLatitudes().size(), expected.size());
        QCOMPARE(liveLatitudes(), expected);
    }

    void theTickSendsTheLastPosition()
    {
        ParentVanScreen *screen = openReporting();
        QVERIFY(screen);
        QTRY_COMPARE(liveReports(), 1);
        // At 15 s the update is too early to be sent but is remembered. The clock then stands at
        // 15 + 20 = 35 s, and the tick sends 30.7222, not the 30.7001 already reported.
        f.fake.clock->advance(15000);
        emit f.fake.geolocation->positionUpdated(GeoPosition{30.7222, 76.7333, 5, {}});
        f.fake.clock->advance(20000);
        screen->reporter()->tick();
        QTRY_COMPARE(liveReports(), 2);
        QCOMPARE(f.lastTo(kSaveLocation)->json()["latitude"], Json(30.7222));
    }

    void aFailedReportKeepsTheLastSuccess()
    {
        ParentVanScreen *screen = openReporting();
        QVERIFY(screen);
        QTRY_COMPARE(liveReports(), 1);
        QSignalSpy decided(screen->reporter(), &ParentPositionReporter::reportEnded);
        // Set only after the first report has arrived, so that one counts as the last success.
        f.backend->on("POST", kSaveLocation, CannedReply::json(Json{{"success", false}, {"message", "Busy"}}, 503));
        // 25 s is past the 20 s gap, so this update is really attempted and meets the 503.
        f.fake.clock->advance(25000);
        emit f.fake.geolocation->positionUpdated(GeoPosition{30.73, 76.73, 5, {}});
        QTRY_COMPARE(liveReports(), 2);
        // The failed report has had its answer: an update now is not one arriving while it runs.
        QTRY_COMPARE(decided.size(), 1);
        // The failure did not count: the next update is sent at once.
        f.backend->on("POST", kSaveLocation, CannedReply::json(envelope(Json::object())));
        // Now 26 s have passed since the last success but only 1 s since the failure. The update
        // could not be due if the failed report had restarted the gap.
        f.fake.clock->advance(1000);
        emit f.fake.geolocation->positionUpdated(GeoPosition{30.74, 76.74, 5, {}});
        QTRY_COMPARE(liveReports(), 3);
        QCOMPARE(f.lastTo(kSaveLocation)->json()["latitude"], Json(30.74));
    }

    void refusedAtSetUpSendsNothing()
    {
        f.fake.geolocation->permission = LocationPermission::denied;
        // A position is available, so the refused permission alone accounts for the missing
        // reports.
        f.fake.geolocation->position = GeoPosition{30.7001, 76.7001, 5, {}};
        ParentVanScreen *screen = openAs("parent");
        QVERIFY(screen);
        // The live van was asked; the set-up ended without a report, a subscription or a timer.
        QTRY_VERIFY(f.requestsTo(kLive) >= 1);
        QVERIFY(!screen->reporter()->isFollowingPosition());
        QVERIFY(!f.fake.geolocation->updating);
        QVERIFY(!screen->reporter()->timer().isActive());
        QCOMPARE(liveReports(), 0);
        QCOMPARE(toastText(), QString()); // no messages at set-up
    }

    void closingEndsTheReports()
    {
        ParentVanScreen *screen = openReporting();
        QVERIFY(screen);
        QVERIFY(f.fake.geolocation->updating);
        // A QPointer turns null when its object is destroyed, so it can be checked afterwards
        // where the raw screen pointer could not.
        QPointer<ParentVanScreen> alive(screen);
        destroyNavigator(f.navigator);
        QVERIFY(alive.isNull());
        // The fake geolocation belongs to the fixture and outlives the screen, so it can still
        // show that the position updates were stopped.
        QVERIFY(!f.fake.geolocation->updating);
    }
};

// The moc output is included after this line because the class with Q_OBJECT is defined in this
// source file and not in a header.
QB_TEST_MAIN(TestParentVanScreen)
#include "test_parent_van_screen.moc"
