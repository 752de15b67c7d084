// The van screen against the loopback backend: the frame by role (title, actions either side
// of 600 px, body and requests), the 5-second staff reload, new alerts through the shared
// coordinator (one sound, one dialog), the parent's live view (markers, texts, the arrival
// question and its answer), the 10-second live refresh and marking the home.
#include "screens/screen_fixture.h"

#include "screens/transport/parent_van_view.h"
#include "screens/transport/position_reporter.h"
#include "screens/transport/van_screen.h"
#include "services/alert_sound_player.h"
#include "services/map_tile_config.h"
#include "support/environment.h"
#include "widgets/app_feedback.h"
#include "widgets/elided_label.h"
#include "widgets/form_fields.h"
#include "widgets/loading_page.h"
#include "widgets/map_tile_cache.h"
#include "widgets/top_bar.h"
#include "widgets/van_alert_coordinator.h"

#include <QLabel>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolButton>

using namespace qb;
using namespace qb::test;
using namespace qb::transport;

namespace {

const QString kVans = QStringLiteral("/api/admin/vans");
const QString kAlerts = QStringLiteral("/api/van/alerts");
const QString kLive = QStringLiteral("/api/van/live/s1");
const QString kRespond = QStringLiteral("/api/van/arrival/respond");
const QString kSaveLocation = QStringLiteral("/api/parent/location/save");

QString toastText()
{
    QWidget *toast = AppFeedback::currentToast();
    auto *message = toast ? toast->findChild<ElidedLabel *>(QStringLiteral("feedbackToastMessage")) : nullptr;
    return message ? message->text() : QString();
}

QStringList opened;

// The rejection dialog's stand-in: the user closes it at once.
QCoro::Task<> closingDialog(QPointer<AuthProvider>, Json alert, std::function<void()>)
{
    opened << VanAlertCoordinator::alertId(alert);
    co_return;
}

Json alert(const Json &id, const char *student)
{
    Json a = Json{{"student_name", student}};
    if (!id.is_discarded())
        a["confirmation_id"] = id;
    return a;
}

Json parsed(const char *text)
{
    return *parseJson(std::string_view(text));
}

} // namespace

class TestVanScreen : public QObject
{
    Q_OBJECT

    ScreenFixture f;

    VanScreen *openAs(const Json &user, QSize size = QSize(1280, 720))
    {
        f.auth = f.signedIn(nullptr, false, user);
        if (!f.open(QStringLiteral("/van"), [this] { return new VanScreen(*f.auth); }, size))
            return nullptr;
        auto *screen = qobject_cast<VanScreen *>(f.navigator->currentPage());
        if (!screen || !QTest::qWaitFor([screen] { return !screen->page()->isLoading(); }, 10000))
            return nullptr;
        return screen;
    }
    VanScreen *openAs(const char *role, QSize size = QSize(1280, 720)) { return openAs(backendUser(role), size); }

    template <typename T = QWidget>
    T *in(VanScreen *screen, const QString &name) const
    {
        return screen->findChild<T *>(name);
    }
    QString text(VanScreen *screen, const QString &name) const
    {
        auto *label = in<QLabel>(screen, name);
        return label ? label->text() : QStringLiteral("<missing %1>").arg(name);
    }

private slots:
    void init()
    {
        f.setUp();
        VanAlertCoordinator::instance().reset();
        AlertSoundPlayer::setTiming({0, 0, 0});
        opened.clear();
        // No tile is ever fetched here.
        MapTileConfig::setOverride(QStringLiteral("file:///nowhere/"), QStringLiteral("file:///nowhere/"));
        f.backend->on("GET", kVans, CannedReply::json(envelope(Json::array({Json{{"id", 1}, {"plate_number", "PB 65"}}}))));
        f.backend->on("GET", kAlerts, CannedReply::json(envelope(Json::array())));
        f.backend->on("GET", kLive, CannedReply::json(envelope(Json{{"van", Json()}})));
    }
    void cleanup()
    {
        f.tearDown();
        VanAlertCoordinator::instance().reset();
        MapTileConfig::setOverride({}, {});
    }

    void frameByRole_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("staff");
        QTest::addColumn<bool>("add");
        QTest::addColumn<QStringList>("requests");
        const QStringList staff{kVans, kAlerts};
        QTest::newRow("admin") << "admin" << "Van Tracking" << true << true << staff;
        QTest::newRow("receptionist") << "receptionist" << "Student Van Management" << true << false << staff;
        QTest::newRow("teacher") << "teacher" << "Student Van Management" << true << false << staff;
        QTest::newRow("office executive") << "office_executive" << "Van Tracking" << true << false << staff;
        QTest::newRow("parent") << "parent" << "Van Tracking" << false << false << QStringList{kLive};
        QTest::newRow("librarian: the parent's view, no van") << "librarian" << "Van Tracking" << false << false << QStringList{};
    }
    void frameByRole()
    {
        QFETCH(QString, role);
        QFETCH(QString, title);
        QFETCH(bool, staff);
        QFETCH(bool, add);
        QFETCH(QStringList, requests);
        for (const int width : {599, 600}) {
            VanScreen *screen = openAs(role.toLatin1().constData(), QSize(width, 700));
            QVERIFY(screen);
            QCOMPARE(screen->topBar()->title(), title);
            auto *allVans = in<QToolButton>(screen, QStringLiteral("trackAllVansButton"));
            QVERIFY(allVans);
            QCOMPARE(allVans->isVisible(), staff && width >= 600);
            QVERIFY(in<QToolButton>(screen, QStringLiteral("refreshButton"))->isVisible());
            QCOMPARE(in<QToolButton>(screen, QStringLiteral("addVanButton")) != nullptr, add);
            QCOMPARE(in<QWidget>(screen, QStringLiteral("staffBody"))->isVisible(), staff);
            QCOMPARE(in<QWidget>(screen, QStringLiteral("parentVanView"))->isVisible(), !staff);
            QStringList asked;
            for (const RecordedRequest &r : f.backend->requests())
                if (r.path.startsWith(QLatin1String("/api/admin/vans")) || r.path.startsWith(QLatin1String("/api/van/")))
                    asked << r.path;
            asked.sort();
            QStringList expected = requests;
            expected.sort();
            QCOMPARE(asked, expected);
            f.tearDown();
            f.setUp();
            f.backend->on("GET", kVans, CannedReply::json(envelope(Json::array())));
            f.backend->on("GET", kAlerts, CannedReply::json(envelope(Json::array())));
            f.backend->on("GET", kLive, CannedReply::json(envelope(Json{{"van", Json()}})));
        }
    }

    void parentWithoutStudentSendsNothing()
    {
        Json user = backendUser("parent");
        user["students"] = Json::array();
        VanScreen *screen = openAs(user);
        QVERIFY(screen);
        QCOMPARE(f.requestsTo(kLive), 0);
        QVERIFY(in<QWidget>(screen, QStringLiteral("noVanPanel"))->isVisible());
        QTest::mouseClick(in<QWidget>(screen, QStringLiteral("homeButton")), Qt::LeftButton);
        QTRY_COMPARE(toastText(), QStringLiteral("No student selected for home location"));
        QCOMPARE(f.requestsTo(kSaveLocation), 0);
    }

    void staffReload_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("reloads");
        QTest::newRow("admin") << "admin" << true;
        QTest::newRow("receptionist") << "receptionist" << true;
        QTest::newRow("teacher") << "teacher" << true;
        QTest::newRow("office executive") << "office_executive" << false;
        QTest::newRow("parent") << "parent" << false;
    }
    void staffReload()
    {
        QFETCH(QString, role);
        QFETCH(bool, reloads);
        VanScreen *screen = openAs(role.toLatin1().constData());
        QVERIFY(screen);
        QVERIFY(screen->staffTimer().isActive());
        QCOMPARE(screen->staffTimer().interval(), 5000);
        const int before = f.requestsTo(kVans) + f.requestsTo(kLive);
        screen->staffTick();
        QTRY_VERIFY(!screen->page()->isLoading());
        QCOMPARE(f.requestsTo(kVans) + f.requestsTo(kLive), before + (reloads ? 1 : 0));
        // The refresh button reloads every role.
        screen->reload();
        QTRY_VERIFY(!screen->page()->isLoading());
        QCOMPARE(f.requestsTo(kVans) + f.requestsTo(kLive), before + (reloads ? 2 : 1));
    }

    void failedStaffRequestsAreEmptyLists()
    {
        f.backend->on("GET", kVans, CannedReply::json(Json{{"success", false}, {"message", "Server error"}}, 500));
        f.backend->on("GET", kAlerts, CannedReply::text("<html>", 502));
        VanScreen *screen = openAs("admin");
        QVERIFY(screen);
        QCOMPARE(screen->page()->state(), LoadingPage::State::content);
        QVERIFY(in<QWidget>(screen, QStringLiteral("staffBody"))->isVisible());
    }

    void failedLiveRequestShowsTheFailurePanel()
    {
        f.backend->on("GET", kLive, CannedReply::json(Json{{"success", false}, {"message", "Van service down"}}, 500));
        VanScreen *screen = openAs("parent");
        QVERIFY(screen);
        QCOMPARE(screen->page()->state(), LoadingPage::State::failed);
        QVERIFY(screen->page()->failurePanel());
        const QList<QLabel *> labels = screen->page()->failurePanel()->findChildren<QLabel *>();
        QStringList texts;
        for (QLabel *label : labels)
            texts << label->text();
        QVERIFY2(texts.contains(QStringLiteral("No data available")), qPrintable(texts.join(QLatin1Char('|'))));
        QVERIFY(texts.contains(QStringLiteral("Please try again after a moment.")));
    }

    void newAlertsOpenOneAtATime()
    {
        VanAlertCoordinator::instance().setOpener(&closingDialog);
        f.backend->on("GET", kAlerts,
                      CannedReply::json(envelope(Json::array({alert(Json::value_t::discarded, "No id"), alert(Json(""), "Blank"),
                                                              alert(Json(7041), "Aarav"), alert(Json("7042"), "Ira")}))));
        VanScreen *screen = openAs("admin");
        QVERIFY(screen);
        // One sound, then the first alert with an id; not the second in the same load.
        QTRY_COMPARE(opened, QStringList{QStringLiteral("7041")});
        QTRY_VERIFY(!f.fake.sound->played.isEmpty());
        const int sounds = f.fake.sound->played.size();
        // The next load offers the second; the dismissed first never again.
        screen->staffTick();
        QTRY_COMPARE(opened, (QStringList{QStringLiteral("7041"), QStringLiteral("7042")}));
        screen->staffTick();
        QTRY_VERIFY(!screen->page()->isLoading());
        QVERIFY(f.fake.sound->played.size() >= sounds);
        QCOMPARE(opened.size(), 2);
    }

    void parentView_data()
    {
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
        QTest::newRow("a location but no van: no van marker")
            << R"({"location":{"latitude":30.7,"longitude":76.7},"home_latitude":30.71,"home_longitude":76.71})" << "" << true << true << 1
            << "" << "" << "" << "Home location marked" << "Home: 30.710000, 76.710000";
        QTest::newRow("a van without a location or home")
            << R"({"van":{"plate_number":"PB 65 AX 1024"}})" << "" << false << false << 0 << "PB 65 AX 1024" << "Driver: Not assigned"
            << "Location not updated yet" << "Mark Home Location" << "Save Kabir home location from this phone.";
        QTest::newRow("van and home, a decimal comma")
            << R"({"van":{"driver_name":"Gurpreet Singh","home_latitude":"30,7333","home_longitude":"76.7794"},"location":{"latitude":30.7,"longitude":"76,75"}})"
            << "" << false << true << 2 << "School Van" << "Driver: Gurpreet Singh" << "Van: 30.700000, 76.750000" << "Home location marked"
            << "Home: 30.733300, 76.779400";
        QTest::newRow("the saved home stands in")
            << R"({"van":{"plate_number":"PB 65"}})" << "30.7461,76.7722" << false << true << 1 << "PB 65" << "Driver: Not assigned"
            << "Location not updated yet" << "Home location marked" << "Home: 30.746100, 76.772200";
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
        if (!savedHome.isEmpty()) {
            const QStringList parts = savedHome.split(QLatin1Char(','));
            f.fake.preferences->values.insert(QStringLiteral("van_home_lat_s1"), parts.at(0).toDouble());
            f.fake.preferences->values.insert(QStringLiteral("van_home_lng_s1"), parts.at(1).toDouble());
        }
        f.backend->on("GET", kLive, CannedReply::json(envelope(*parseJson(record.toUtf8()))));
        VanScreen *screen = openAs("parent");
        QVERIFY(screen);
        QCOMPARE(in<QWidget>(screen, QStringLiteral("noVanPanel"))->isVisible(), noVan);
        QCOMPARE(in<QWidget>(screen, QStringLiteral("vanHero"))->isVisible(), !noVan);
        QCOMPARE(in<QWidget>(screen, QStringLiteral("vanMapFrame"))->isVisible(), map);
        if (map)
            QCOMPARE(screen->parentView()->map()->view()->markers().size(), markers);
        if (!noVan) {
            QCOMPARE(text(screen, QStringLiteral("vanTitle")), vanTitle);
            QCOMPARE(text(screen, QStringLiteral("vanDriver")), driver);
            QCOMPARE(text(screen, QStringLiteral("vanDetail")), detail);
        }
        QCOMPARE(text(screen, QStringLiteral("homeTitle")), homeTitle);
        QCOMPARE(text(screen, QStringLiteral("homeSubtitle")), homeSubtitle);
        QVERIFY(!in<QWidget>(screen, QStringLiteral("arrivalCard"))->isVisible());
    }

    void arrivalQuestion_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("asked");
        QTest::newRow("pending") << "pending" << true;
        QTest::newRow("approved") << "approved" << false;
        QTest::newRow("rejected") << "rejected" << false;
    }
    void arrivalQuestion()
    {
        QFETCH(QString, status);
        QFETCH(bool, asked);
        Json record = parsed(R"({"van":{"plate_number":"PB 65"},"arrival_confirmation":{"id":7101}})");
        record["arrival_confirmation"]["status"] = ss(status);
        f.backend->on("GET", kLive, CannedReply::json(envelope(record)));
        VanScreen *screen = openAs("parent");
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
        answer.held = true;
        f.backend->on("POST", kRespond, answer);
        VanScreen *screen = openAs("parent");
        QVERIFY(screen);
        const int loads = f.requestsTo(kLive);
        QTest::mouseClick(in<QWidget>(screen, button), Qt::LeftButton);
        QTRY_VERIFY(f.lastTo(kRespond));
        // Both buttons are off while the answer is on its way; a second press sends nothing.
        QVERIFY(!in<QWidget>(screen, QStringLiteral("approveButton"))->isEnabled());
        QVERIFY(!in<QWidget>(screen, QStringLiteral("rejectButton"))->isEnabled());
        QTest::mouseClick(in<QWidget>(screen, QStringLiteral("rejectButton")), Qt::LeftButton);
        QCOMPARE(f.lastTo(kRespond)->json(), (Json{{"confirmation_id", "7101"}, {"status", ss(status)}}));
        QCOMPARE(f.backend->releaseHeld(), 1);
        QTRY_COMPARE(toastText(), toast);
        QCOMPARE(f.requestsTo(kRespond), 1);
        QTRY_VERIFY(in<QWidget>(screen, QStringLiteral("approveButton"))->isEnabled());
        if (reply == 200)
            QTRY_COMPARE(f.requestsTo(kLive), loads + 1);
    }

    void liveRefreshOneFetchAtATime()
    {
        f.backend->on("GET", kLive, CannedReply::json(envelope(parsed(R"({"van":{"plate_number":"PB 65"},"location":{"latitude":30.7,"longitude":76.7}})"))));
        VanScreen *screen = openAs("parent");
        QVERIFY(screen);
        QVERIFY(screen->liveTimer().isActive());
        QCOMPARE(screen->liveTimer().interval(), 10000);
        QCOMPARE(screen->liveStudent(), QStringLiteral("s1"));
        QCOMPARE(f.requestsTo(kLive), 1);
        // The van moved: the next record moves the marker and the map follows it.
        CannedReply moved = CannedReply::json(envelope(parsed(R"({"van":{"plate_number":"PB 65"},"location":{"latitude":30.71,"longitude":76.72}})")));
        moved.held = true;
        f.backend->on("GET", kLive, moved);
        screen->liveTick();
        QTRY_COMPARE(f.requestsTo(kLive), 2);
        screen->liveTick(); // still in flight: nothing more
        QSignalSpy ended(screen, &VanScreen::liveFetchEnded);
        QCOMPARE(f.backend->releaseHeld(), 1);
        QTRY_COMPARE(ended.count(), 1);
        QCOMPARE(text(screen, QStringLiteral("vanDetail")), QStringLiteral("Van: 30.710000, 76.720000"));
        QCOMPARE(f.requestsTo(kLive), 2);
        QCOMPARE(screen->parentView()->map()->view()->center(), (GeoPoint{30.71, 76.72}));
    }

    void markingTheHome_data()
    {
        QTest::addColumn<bool>("service");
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
        QTest::newRow("no position") << true << allowed << false << "Location detect failed: no position" << false;
    }
    void markingTheHome()
    {
        QFETCH(bool, service);
        QFETCH(int, permission);
        QFETCH(bool, position);
        QFETCH(QString, toast);
        QFETCH(bool, saved);
        f.fake.geolocation->serviceEnabled = service;
        f.fake.geolocation->permission = LocationPermission(permission);
        if (position)
            f.fake.geolocation->position = GeoPosition{30.7461, 76.7722, 5, {}};
        f.backend->on("POST", kSaveLocation, CannedReply::json(envelope(Json::object())));
        f.backend->on("GET", kLive, CannedReply::json(envelope(parsed(R"({"van":{"plate_number":"PB 65"}})"))));
        VanScreen *screen = openAs("parent");
        QVERIFY(screen);
        QTest::mouseClick(in<QWidget>(screen, QStringLiteral("homeButton")), Qt::LeftButton);
        QTRY_COMPARE(toastText(), toast);
        QTRY_VERIFY(in<QWidget>(screen, QStringLiteral("homeButton"))->isEnabled());
        int homeSaves = 0;
        const RecordedRequest *homeSave = nullptr;
        for (const RecordedRequest &r : f.backend->requests())
            if (r.path == kSaveLocation && r.json().value("label", std::string()) == "Home")
                ++homeSaves, homeSave = &r;
        QCOMPARE(homeSaves, saved ? 1 : 0);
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
        for (const RecordedRequest &r : f.backend->requests())
            n += r.path == kSaveLocation && r.json().value("label", std::string()) == "Live";
        return n;
    }

    VanScreen *openReporting()
    {
        f.fake.geolocation->position = GeoPosition{30.7001, 76.7001, 5, {}};
        f.backend->on("POST", kSaveLocation, CannedReply::json(envelope(Json::object())));
        f.backend->on("GET", kLive, CannedReply::json(envelope(parsed(R"({"van":{"plate_number":"PB 65"}})"))));
        VanScreen *screen = openAs("parent");
        if (!screen || !QTest::qWaitFor([screen] { return screen->reporter()->isFollowingPosition(); }, 5000))
            return nullptr;
        return screen;
    }

    void reportsStartWithTheCurrentPosition()
    {
        VanScreen *screen = openReporting();
        QVERIFY(screen);
        QTRY_COMPARE(liveReports(), 1);
        QCOMPARE(f.lastTo(kSaveLocation)->json(),
                 (Json{{"student_id", "s1"}, {"latitude", 30.7001}, {"longitude", 76.7001}, {"label", "Live"}}));
        QVERIFY(f.fake.geolocation->updating);
        QVERIFY(screen->reporter()->timer().isActive());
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
        QTest::newRow("15 s, then 5 s more") << QList<int>{15000, 5000} << QList<bool>{false, true};
    }
    void reportsAtLeastTwentySecondsApart()
    {
        QFETCH(QList<int>, waits);
        QFETCH(QList<bool>, sent);
        VanScreen *screen = openReporting();
        QVERIFY(screen);
        QTRY_COMPARE(liveReports(), 1);
        QSignalSpy decided(screen->reporter(), &ParentPositionReporter::reportEnded);
        QList<double> expected{30.7001};
        for (int i = 0; i < waits.size(); ++i) {
            f.fake.clock->advance(waits.at(i));
            const double latitude = 30.71 + i * 0.001;
            emit f.fake.geolocation->positionUpdated(GeoPosition{latitude, 76.71, 5, {}});
            // The reporter has sent it, or found it not due.
            QTRY_COMPARE(decided.size(), i + 1);
            if (sent.at(i))
                expected << latitude;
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
        VanScreen *screen = openReporting();
        QVERIFY(screen);
        QTRY_COMPARE(liveReports(), 1);
        f.fake.clock->advance(15000);
        emit f.fake.geolocation->positionUpdated(GeoPosition{30.7222, 76.7333, 5, {}});
        f.fake.clock->advance(20000);
        screen->reporter()->tick();
        QTRY_COMPARE(liveReports(), 2);
        QCOMPARE(f.lastTo(kSaveLocation)->json()["latitude"], Json(30.7222));
    }

    void aFailedReportKeepsTheLastSuccess()
    {
        VanScreen *screen = openReporting();
        QVERIFY(screen);
        QTRY_COMPARE(liveReports(), 1);
        f.backend->on("POST", kSaveLocation, CannedReply::json(Json{{"success", false}, {"message", "Busy"}}, 503));
        f.fake.clock->advance(25000);
        emit f.fake.geolocation->positionUpdated(GeoPosition{30.73, 76.73, 5, {}});
        QTRY_COMPARE(liveReports(), 2);
        // The failure did not count: the next update is sent at once.
        f.backend->on("POST", kSaveLocation, CannedReply::json(envelope(Json::object())));
        f.fake.clock->advance(1000);
        emit f.fake.geolocation->positionUpdated(GeoPosition{30.74, 76.74, 5, {}});
        QTRY_COMPARE(liveReports(), 3);
    }

    void refusedAtSetUpSendsNothing()
    {
        f.fake.geolocation->permission = LocationPermission::denied;
        f.fake.geolocation->position = GeoPosition{30.7001, 76.7001, 5, {}};
        VanScreen *screen = openAs("parent");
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
        VanScreen *screen = openReporting();
        QVERIFY(screen);
        QVERIFY(f.fake.geolocation->updating);
        QPointer<VanScreen> alive(screen);
        destroyNavigator(f.navigator);
        QVERIFY(alive.isNull());
        QVERIFY(!f.fake.geolocation->updating);
    }
};

QB_TEST_MAIN(TestVanScreen)
#include "test_van_screen.moc"
