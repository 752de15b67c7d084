// The all-vans grid and the single-van screen: the grid's columns and card sizes by width, the
// title bar's counts, the speed chips, the single van's route; against the loopback backend
// the loading rule, quiet failures, ticks that never overlap and stale replies dropped, the
// single van picked by id; the cards made as the grid scrolls and refreshed without a tile
// asked twice; and the way between the grid, the single van and the details.
#include "screens/screen_fixture.h"

#include "screens/transport/all_vans_live_screen.h"
#include "screens/transport/live_van_rules.h"
#include "screens/transport/single_van_live_screen.h"
#include "screens/transport/toggle_map.h"
#include "screens/transport/van_list_poller.h"
#include "screens/transport/van_details_sheet.h"
#include "core/app_theme.h"
#include "core/overlay.h"
#include "services/map_tile_config.h"
#include "support/environment.h"
#include "support/map_tiles.h"
#include "support/pictures.h"
#include "widgets/app_feedback.h"
#include "widgets/elided_label.h"
#include "widgets/fill_bar.h"
#include "widgets/map_tile_cache.h"
#include "widgets/tag_chip.h"
#include "widgets/tap_card.h"
#include "widgets/top_bar.h"

#include <QAction>
#include <QLabel>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>

using namespace qb;
using namespace qb::test;
using namespace qb::transport;

namespace {

const QString kVans = QStringLiteral("/api/admin/vans");

// Everything but the place and the trip follows from the id: van 4 has the plate "PB 65 4" and the
// speed 24, which the speed tests rely on.
Json van(int id, bool live, double lat = 30.7333, double lng = 76.7794)
{
    return Json{{"id", id},
                {"plate_number", "PB 65 " + std::to_string(id)},
                {"driver_name", "Driver " + std::to_string(id)},
                {"driver_phone", "98140" + std::to_string(id)},
                {"is_trip_active", live},
                {"location", Json{{"latitude", lat}, {"longitude", lng}, {"speed", 20 + id}}}};
}

// Starting from an empty array keeps no vans as [] rather than null, and a single van as a list of
// one.
Json vanList(std::initializer_list<Json> vans)
{
    Json list = Json::array();
    for (const Json &v : vans)
        list.push_back(v);
    return list;
}

// The result is dereferenced unchecked, so pass well-formed JSON only. It serves the records whose
// fields have unusual types, such as a number given as text.
Json parsed(const char *text)
{
    return *parseJson(std::string_view(text));
}

} // namespace

// A test registers its reply for the van list, opens a screen and then drives tick() or refresh()
// itself instead of waiting for the timers. A reply registered later takes the place of the
// earlier one for the requests that follow.
class TestLiveVanScreens : public QObject
{
    Q_OBJECT

    ScreenFixture f;

    // The all-vans screen asks for the list as it opens, so a reply meant for that first request
    // has to be registered before. Vans passed in show until the reply comes; with none the screen
    // starts on its spinner. Null means that the page did not open.
    AllVansLiveTrackingScreen *openAll(std::vector<Json> vans = {}, QSize size = QSize(1280, 720))
    {
        f.auth = f.signedIn(nullptr, false, backendUser("admin"));
        if (!f.open(QStringLiteral("/all-vans"), [this, vans] { return new AllVansLiveTrackingScreen(*f.auth, vans); }, size))
            return nullptr;
        return qobject_cast<AllVansLiveTrackingScreen *>(f.navigator->currentPage());
    }
    SingleVanLiveFullScreen *openSingle(const Json &record)
    {
        f.auth = f.signedIn(nullptr, false, backendUser("admin"));
        if (!f.open(QStringLiteral("/single-van"), [this, record] { return new SingleVanLiveFullScreen(*f.auth, record); }))
            return nullptr;
        return qobject_cast<SingleVanLiveFullScreen *>(f.navigator->currentPage());
    }
    // The body is a stack of spinner, empty label and grid; tests tell the pages apart by object
    // name.
    static QWidget *shownBody(AllVansLiveTrackingScreen *screen)
    {
        return screen->findChild<QStackedWidget *>()->currentWidget();
    }
    // The details sheet is open on tab for the van of id; then it is closed again.
    static bool detailsOpen(const QString &id, int tab)
    {
        if (!QTest::qWaitFor([] { return !VanDetailsSheet::current().isNull(); }, 5000))
            return false;
        VanDetailsSheet *sheet = VanDetailsSheet::current();
        // Read before the sheet is closed, since it may be gone afterwards.
        const bool right = vanId(sheet->van()) == id && sheet->currentTab() == tab;
        Overlay::handleOf(sheet).close();
        // The wait stands first so that it runs even when the sheet was the wrong one; otherwise
        // && would skip it and the next call could find this sheet still open.
        return QTest::qWaitFor([] { return VanDetailsSheet::current().isNull(); }, 5000) && right;
    }
    // Reads the cards that exist. A van scrolled out of view may have no card and is then left
    // out, so the list can be shorter than the vans.
    static QStringList plates(AllVansLiveTrackingScreen *screen)
    {
        QStringList shown;
        for (int i = 0; i < int(screen->grid()->vans().size()); ++i)
            if (AllVansMapCard *card = screen->grid()->cardAt(i))
                shown << card->findChild<ElidedLabel *>(QStringLiteral("vanPlate"))->text();
        return shown;
    }

private slots:
    void init()
    {
        f.setUp();
        // No tile is fetched unless a test serves them.
        MapTileConfig::setOverride(QStringLiteral("file:///nowhere/"), QStringLiteral("file:///nowhere/"));
        // Unless a test replaces this reply, the first fetch puts vans 1 and 2 on the grid,
        // whichever vans the screen was opened with.
        f.backend->on("GET", kVans, CannedReply::json(envelope(vanList({van(1, true), van(2, false)}))));
    }
    void cleanup()
    {
        f.tearDown();
        // The cache is shared by the whole program; tiles left in it would spare the next test
        // requests that it means to count.
        MapTileCache::instance().clear();
        MapTileConfig::setOverride({}, {});
    }

    // Each limit is tested from both sides, so a comparison off by one shows: 599 has one column
    // and 600 two. Cards turn compact from 1350 on, together with the fourth column.
    void gridByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("gap");
        QTest::addColumn<bool>("compact");
        QTest::newRow("599") << 599 << 1 << 280 << 14 << false;
        QTest::newRow("600") << 600 << 2 << 270 << 14 << false;
        QTest::newRow("899") << 899 << 2 << 270 << 14 << false;
        QTest::newRow("900") << 900 << 3 << 255 << 12 << false;
        QTest::newRow("1349") << 1349 << 3 << 255 << 12 << false;
        QTest::newRow("1350") << 1350 << 4 << 240 << 12 << true;
        QTest::newRow("1799") << 1799 << 4 << 240 << 12 << true;
        QTest::newRow("1800") << 1800 << 5 << 225 << 10 << true;
        QTest::newRow("2299") << 2299 << 5 << 225 << 10 << true;
        QTest::newRow("2300") << 2300 << 6 << 210 << 10 << true;
    }
    void gridByWidth()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QFETCH(int, height);
        QFETCH(int, gap);
        QFETCH(bool, compact);
        // The outer parentheses keep the commas of the braces from splitting the macro's
        // arguments.
        QCOMPARE(vanGridLayout(width), (VanGridLayout{columns, height, gap, compact}));
    }

    void gridPlacesCards_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("800") << 800;
        QTest::newRow("1280") << 1280;
        QTest::newRow("1920") << 1920;
    }
    void gridPlacesCards()
    {
        // The cards of a row share the width, the gap around and between them.
        QFETCH(int, width);
        std::vector<Json> vans;
        for (int i = 1; i <= 12; ++i)
            vans.push_back(van(i, i % 3 == 0));
        AllVansLiveTrackingScreen *screen = openAll(vans, QSize(width, 720));
        QVERIFY(screen);
        const VanGridLayout grid = vanGridLayout(width);
        VanCardGrid *cards = screen->grid();
        QTRY_VERIFY(cards->cardAt(0));
        const QRect first = cards->cardAt(0)->geometry();
        QCOMPARE(first.topLeft(), QPoint(grid.gap, grid.gap));
        QCOMPARE(first.height(), grid.cardHeight);
        const QRect last = cards->cardRect(grid.columns - 1);
        // right() is the last pixel inside the rectangle, hence the extra 1. Whole-pixel card
        // widths may leave up to columns - 1 pixels over: in a viewport of 1280 three cards share
        // 1232, and 410 each leaves 2.
        QVERIFY(std::abs(cards->viewport()->width() - last.right() - 1 - grid.gap) < grid.columns);
        // The second row starts below two gaps and one card; at 1280 that is 24 + 255 = 279.
        QCOMPARE(cards->cardRect(grid.columns).top(), grid.gap * 2 + grid.cardHeight);
        QCOMPARE(cards->cardAt(0)->isCompact(), grid.compact);
    }

    // The columns a user sees: the screen opened at each width of the table, a line through
    // the middle of the first row of its painted grid, the runs of map counted; the cards fill
    // the row between the outer gaps.
    void columnsShownAtWidths_data() { gridByWidth_data(); }
    // Runs on the table of gridByWidth, but takes its numbers to a painted screen, so a layout
    // that is computed correctly and drawn differently fails here.
    void columnsShownAtWidths()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QFETCH(int, height);
        QFETCH(int, gap);
        std::vector<Json> vans;
        // Twice the columns gives two full rows, so the row that is measured has no empty place.
        for (int i = 1; i <= 2 * columns; ++i)
            vans.push_back(van(i, false));
        AllVansLiveTrackingScreen *screen = openAll(vans, QSize(width, 720));
        QVERIFY(screen);
        VanCardGrid *cards = screen->grid();
        QTRY_VERIFY(cards->isVisible() && cards->cardAt(columns - 1));
        // Half a card below the first gap, in the coordinates of the screen: at 900 wide that is
        // 12 + 127 = 139 pixels under the grid's top.
        const int y = cards->mapTo(screen, QPoint(0, 0)).y() + gap + height / 2;
        const QImage picture = screen->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QColor ground = Palette::pageBackground.pick(false);
        // A pixel belongs to a card when at least one colour channel is more than 24 away from the
        // page's ground, so slight differences in shade still count as ground.
        const auto isCard = [&ground](QRgb pixel) {
            const QColor c = QColor::fromRgb(pixel);
            return std::max({std::abs(c.red() - ground.red()), std::abs(c.green() - ground.green()), std::abs(c.blue() - ground.blue())}) > 24;
        };
        const QList<std::pair<int, int>> runs = runsAlong(picture, y, isCard);
        QVERIFY2(runs.size() == columns, qPrintable(QStringLiteral("%1 cards in the row").arg(runs.size())));
        // The maps sit 2 pixels inside their cards.
        QVERIFY2(std::abs(runs.first().first - (gap + 2)) <= 2, qPrintable(QString::number(runs.first().first)));
        // The 3 is the 2 pixels inside the card plus 1, as a run ends on its last pixel. For a
        // viewport of 900 starting at 0, three cards of 284 with gaps of 12 end at 887, so the
        // last map ends at 885, which is 900 - 12 - 3.
        const int right = cards->mapTo(screen, QPoint(cards->viewport()->width(), 0)).x() - gap - 3;
        QVERIFY2(std::abs(runs.last().second - right) <= 2, qPrintable(QStringLiteral("%1, not %2").arg(runs.last().second).arg(right)));
    }

    // The subtitle keeps its plural for a single live trip, and the pill changes from a count to
    // OFFLINE at zero.
    void counts_data()
    {
        QTest::addColumn<Json>("vans");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("pill");
        QTest::newRow("none") << Json::array() << "0 Vans Total • 0 Live Trips" << "OFFLINE";
        QTest::newRow("no live van") << vanList({van(1, false), van(2, false)}) << "2 Vans Total • 0 Live Trips" << "OFFLINE";
        QTest::newRow("two of three live") << vanList({van(1, true), van(2, false), van(3, true)}) << "3 Vans Total • 2 Live Trips"
                                           << "2 LIVE";
        // Only the JSON value true makes a trip live: the text "true" and the number 1 are both
        // passed over, so one van of three counts.
        QTest::newRow("the text true is not live")
            << parsed(R"([{"id":1,"is_trip_active":"true"},{"id":2,"is_trip_active":1},{"id":3,"is_trip_active":true}])")
            << "3 Vans Total • 1 Live Trips" << "1 LIVE";
    }
    void counts()
    {
        QFETCH(Json, vans);
        QFETCH(QString, subtitle);
        QFETCH(QString, pill);
        f.backend->on("GET", kVans, CannedReply::json(envelope(vans)));
        AllVansLiveTrackingScreen *screen = openAll();
        QVERIFY(screen);
        // Opened without vans, the screen has its texts from the reply alone, so the one request
        // must be finished before they are read.
        QTRY_VERIFY(!screen->isLoading() && f.requestsTo(kVans) == 1 && !screen->poller()->isFetching());
        QCOMPARE(screen->topBar()->subtitle(), subtitle);
        QCOMPARE(screen->statusPill()->text(), pill);
    }

    // The card shows a speed only during a trip, the single-van screen also for an idle van. An
    // empty text in the last column stands for no chip. Zero is a speed and shows; a missing or
    // null speed does not. The text "12.50" keeps its last zero.
    void speedChip_data()
    {
        QTest::addColumn<Json>("record");
        QTest::addColumn<bool>("onCard");
        QTest::addColumn<QString>("single");
        QTest::newRow("live with speed") << van(4, true) << true << "24 km/h";
        QTest::newRow("idle with speed") << van(4, false) << false << "24 km/h";
        QTest::newRow("speed 0") << parsed(R"({"id":1,"is_trip_active":true,"location":{"speed":0}})") << true << "0 km/h";
        QTest::newRow("decimal speed as given") << parsed(R"({"id":1,"is_trip_active":true,"location":{"speed":"12.50"}})") << true
                                                << "12.50 km/h";
        QTest::newRow("no speed") << parsed(R"({"id":1,"is_trip_active":true,"location":{"latitude":30.7}})") << false << "";
        QTest::newRow("null speed") << parsed(R"({"id":1,"is_trip_active":true,"location":{"speed":null}})") << false << "";
    }
    void speedChip()
    {
        QFETCH(Json, record);
        QFETCH(bool, onCard);
        QFETCH(QString, single);
        // This card is never shown, so isVisible() would be false for its chip in each row;
        // isHidden() tells whether the chip itself was hidden. The screen opened below is shown,
        // so there isVisible() works.
        AllVansMapCard card(record, false);
        card.resize(400, 270);
        QCOMPARE(!card.speedChip()->isHidden(), onCard);
        if (onCard)
            QCOMPARE(card.speedChip()->text(), single);
        SingleVanLiveFullScreen *screen = openSingle(record);
        QVERIFY(screen);
        QCOMPARE(screen->speedChip()->isVisible(), !single.isEmpty());
        if (!single.isEmpty())
            QCOMPARE(screen->speedChip()->text(), single);
    }

    // A last_route_coordinates list decides alone when it is there, even when empty;
    // route_coordinates counts only without it. A line needs two points, so a route of one gives a
    // point and no line.
    void singleRoute_data()
    {
        QTest::addColumn<Json>("record");
        QTest::addColumn<int>("points");
        QTest::addColumn<bool>("line");
        QTest::newRow("last route of two") << parsed(R"({"last_route_coordinates":[{"lat":30.1,"lng":76.1},{"lat":30.2,"lng":76.2}],
            "route_coordinates":[{"lat":1,"lng":1},{"lat":2,"lng":2},{"lat":3,"lng":3}]})") << 2 << true;
        QTest::newRow("last route of one: no line") << parsed(R"({"last_route_coordinates":[{"lat":30.1,"lng":76.1}]})") << 1 << false;
        // The second point uses the long key names and a decimal comma in a text, and still
        // counts.
        QTest::newRow("only route_coordinates") << parsed(R"({"route_coordinates":[{"lat":30.1,"lng":76.1},{"latitude":"30,2","longitude":76.2}]})")
                                                << 2 << true;
        QTest::newRow("empty last route wins over the route")
            << parsed(R"({"last_route_coordinates":[],"route_coordinates":[{"lat":1,"lng":1},{"lat":2,"lng":2}]})") << 0 << false;
        QTest::newRow("neither") << parsed(R"({"id":1})") << 0 << false;
    }
    void singleRoute()
    {
        QFETCH(Json, record);
        QFETCH(int, points);
        QFETCH(bool, line);
        QCOMPARE(int(singleVanRoute(record).size()), points);
        const ToggleMapInputs inputs = singleVanInputs(record);
        // The number of points and the line are checked apart, because a single point is kept in
        // the route but not drawn as a line.
        QCOMPARE(inputs.polylines.size(), line ? 1 : 0);
        QCOMPARE(inputs.zoom, 16.0);
        QCOMPARE(inputs.recenterZoom, std::optional<double>(17));
        // No start or end markers on the single van's map.
        QCOMPARE(inputs.markers.size(), 0);
    }

    // The plate is trimmed and put in capitals. A student counts as dropped by is_dropped or by an
    // approved arrival_status, so the first record has 2 of 3.
    void texts_data()
    {
        QTest::addColumn<Json>("record");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("call");
        QTest::addColumn<QString>("progress");
        QTest::addColumn<double>("fraction");
        QTest::newRow("live, route, students") << parsed(R"({"id":1,"plate_number":" pb 65 ax ","driver_name":"Gurpreet","driver_phone":"98",
            "route_name":"Sectors 15 - 22","is_trip_active":true,"students":[{"is_dropped":true},{"arrival_status":"approved"},{"name":"A"}]})")
                                               << "PB 65 AX" << "Driver: Gurpreet • Sectors 15 - 22" << "● LIVE" << true
                                               << "Drop Progress: 2 / 3 Students" << 2.0 / 3;
        // A missing plate or driver gets a substitute, and a phone number of blanks hides the call
        // button. With no students the bar's fraction is 0 instead of a division by zero.
        QTest::newRow("fallbacks") << parsed(R"({"id":1,"driver_phone":"  "})") << "SCHOOL VAN" << "Driver: Driver" << "IDLE" << false
                                   << "Drop Progress: 0 / 0 Students" << 0.0;
        // An empty plate that is present is kept, unlike a missing one. The text "true" in
        // is_dropped does not count, hence 0 of 1.
        QTest::newRow("empty plate stays empty") << parsed(R"({"id":1,"plate_number":"","students":[{"is_dropped":"true"}]})") << ""
                                                 << "Driver: Driver" << "IDLE" << false << "Drop Progress: 0 / 1 Students" << 0.0;
    }
    void texts()
    {
        QFETCH(Json, record);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(QString, state);
        QFETCH(bool, call);
        QFETCH(QString, progress);
        QFETCH(double, fraction);
        SingleVanLiveFullScreen *screen = openSingle(record);
        QVERIFY(screen);
        QCOMPARE(screen->topBar()->title(), title);
        QCOMPARE(screen->topBar()->subtitle(), subtitle);
        QCOMPARE(screen->stateChip()->text(), state);
        QCOMPARE(screen->callButton()->isVisible(), call);
        QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("dropProgressText"))->text(), progress);
        // QCOMPARE allows doubles a small relative difference, so 2.0 / 3 need not match to the
        // last bit.
        QCOMPARE(screen->findChild<FillBar *>(QStringLiteral("dropProgressBar"))->fraction(), fraction);
        QCOMPARE(screen->topBar()->backButton()->toolTip(), QStringLiteral("Back to All Vans"));
    }

    // A failed first fetch ends on the same label as an empty list, so the spinner goes away in
    // each case.
    void openedEmptyShowsTheSpinnerUntilTheReply_data()
    {
        QTest::addColumn<CannedReply>("reply");
        QTest::addColumn<QString>("then");
        QTest::newRow("vans") << CannedReply::json(envelope(vanList({van(1, true)}))) << "vanGrid";
        QTest::newRow("no van") << CannedReply::json(envelope(Json::array())) << "noVansLabel";
        QTest::newRow("failure") << CannedReply::json(Json{{"success", false}, {"message", "down"}}, 500) << "noVansLabel";
    }
    void openedEmptyShowsTheSpinnerUntilTheReply()
    {
        QFETCH(CannedReply, reply);
        QFETCH(QString, then);
        // Holding the reply keeps the screen in its loading state for as long as the checks on the
        // spinner take.
        reply.held = true;
        f.backend->on("GET", kVans, reply);
        AllVansLiveTrackingScreen *screen = openAll();
        QVERIFY(screen);
        QVERIFY(screen->isLoading());
        QCOMPARE(shownBody(screen)->objectName(), QStringLiteral("allVansSpinner"));
        QVERIFY(f.backend->waitForRequests(1));
        // The count released is not the point: >= 0 holds even for none, so each poll releases
        // whatever is held by then and isLoading() decides.
        QTRY_VERIFY(f.backend->releaseHeld() >= 0 && !screen->isLoading());
        QCOMPARE(shownBody(screen)->objectName(), then);
        QCOMPARE(AppFeedback::currentToast(), nullptr);
    }

    // The ids passed in and those of the reply have nothing in common, so the plates tell which of
    // the two lists is on the screen.
    void openedWithVansShowsThemAtOnce()
    {
        CannedReply reply = CannedReply::json(envelope(vanList({van(7, true), van(8, false), van(9, false)})));
        reply.held = true;
        f.backend->on("GET", kVans, reply);
        AllVansLiveTrackingScreen *screen = openAll({van(1, true), van(2, false)});
        QVERIFY(screen);
        QVERIFY(!screen->isLoading());
        QCOMPARE(shownBody(screen)->objectName(), QStringLiteral("vanGrid"));
        QCOMPARE(plates(screen), (QStringList{"PB 65 1", "PB 65 2"}));
        QVERIFY(f.backend->waitForRequests(1));
        QTRY_VERIFY(f.backend->releaseHeld() >= 0 && screen->vans().size() == 3);
        QCOMPARE(plates(screen), (QStringList{"PB 65 7", "PB 65 8", "PB 65 9"}));
        QCOMPARE(screen->topBar()->subtitle(), QStringLiteral("3 Vans Total • 1 Live Trips"));
    }

    void refreshKeepsTheCards()
    {
        AllVansLiveTrackingScreen *screen = openAll({van(1, true)});
        QVERIFY(screen);
        // Two vans mean that the default reply has replaced the single van given at opening. The
        // card and map pointers are taken after that, so the refresh below is the only change
        // between the two comparisons.
        QTRY_VERIFY(!screen->poller()->isFetching() && screen->vans().size() == 2);
        AllVansMapCard *card = screen->grid()->cardAt(0);
        ToggleMap *map = card->map();
        // Van 1 stays but moves, and van 3 takes the place of van 2: one reply covers a card that
        // must survive and one whose content must change.
        CannedReply held = CannedReply::json(envelope(vanList({van(1, true, 30.74, 76.78), van(3, false)})));
        held.held = true;
        f.backend->on("GET", kVans, held);
        QToolButton *button = screen->findChild<QToolButton *>(QStringLiteral("refreshAllVansButton"));
        QCOMPARE(button->toolTip(), QStringLiteral("Refresh All Vans"));
        QTest::mouseClick(button, Qt::LeftButton);
        // The second request, after the one of the opening, shows that the click was sent. Its
        // reply is still held, so the next checks see the screen in the middle of a refresh: the
        // old cards, no spinner.
        QVERIFY(f.backend->waitForRequests(2));
        QCOMPARE(shownBody(screen)->objectName(), QStringLiteral("vanGrid"));
        QCOMPARE(plates(screen), (QStringList{"PB 65 1", "PB 65 2"}));
        QTRY_VERIFY(f.backend->releaseHeld() >= 0 && plates(screen) == (QStringList{"PB 65 1", "PB 65 3"}));
        // The same card and map, its camera pulled to the van's new place.
        QCOMPARE(screen->grid()->cardAt(0), card);
        QCOMPARE(card->map(), map);
        // The kept map still follows the data: its centre is the new place, not the one it was
        // made with.
        QCOMPARE(map->inputs().center, (GeoPoint{30.74, 76.78}));
    }

    void failedFetchChangesNothing()
    {
        AllVansLiveTrackingScreen *screen = openAll({van(5, true)});
        QVERIFY(screen);
        // This has to be in place before the opening request is answered. The default list would
        // bring vans 1 and 2, so finding van 5 alone below shows that both failures left the grid
        // untouched.
        f.backend->on("GET", kVans, CannedReply::text("<html>", 502));
        QTRY_VERIFY(!screen->poller()->isFetching());
        screen->tick();
        QTRY_VERIFY(!screen->poller()->isFetching() && f.requestsTo(kVans) == 2);
        QCOMPARE(plates(screen), QStringList{"PB 65 5"});
        QCOMPARE(AppFeedback::currentToast(), nullptr);
        // A refresh asked for by the user fails as quietly as a tick: no toast, and the grid stays
        // instead of the spinner.
        screen->refresh();
        QTRY_VERIFY(!screen->poller()->isFetching() && f.requestsTo(kVans) == 3);
        QVERIFY(!screen->isLoading());
        QCOMPARE(shownBody(screen)->objectName(), QStringLiteral("vanGrid"));
        QCOMPARE(AppFeedback::currentToast(), nullptr);
    }

    void ticksNeverOverlapAndOldRepliesAreDropped()
    {
        // The first request is held; a tick meanwhile sends nothing; a refresh sends a newer one
        // whose reply shows, and the older reply that lands after it is dropped.
        int asked = 0;
        // The handler chooses by the order of arrival: the first request gets van 1 and is held,
        // later ones get vans 2 and 3 at once. This makes the older reply land last.
        f.backend->on("GET", kVans, [&asked](const RecordedRequest &) {
            ++asked;
            CannedReply reply = CannedReply::json(envelope(asked == 1 ? vanList({van(1, true)}) : vanList({van(2, true), van(3, true)})));
            reply.held = asked == 1;
            return reply;
        });
        AllVansLiveTrackingScreen *screen = openAll({van(9, false)});
        QVERIFY(screen);
        QVERIFY(f.backend->waitForRequests(1));
        QCOMPARE(screen->timer().interval(), 6000);
        screen->tick();
        screen->tick();
        // A request sent by a tick might still be on its way, so the backend settles before the
        // count is trusted to stay at 1.
        QVERIFY(f.backend->settle());
        QCOMPARE(f.requestsTo(kVans), 1);
        // Unlike a tick, a refresh goes out while another request is running; its reply shows
        // although the first is still held.
        screen->refresh();
        QTRY_COMPARE(plates(screen), (QStringList{"PB 65 2", "PB 65 3"}));
        QCOMPARE(f.backend->releaseHeld(), 1);
        QTRY_VERIFY(!f.backend->releaseHeld() && f.requestsTo(kVans) == 2);
        // Let the old reply arrive and be read.
        QVERIFY(QTest::qWaitFor([&] { return !screen->poller()->isFetching(); }));
        // The dropped reply must not leave the poller believing that it is busy, or this third
        // request would never be sent.
        screen->tick();
        QTRY_COMPARE(f.requestsTo(kVans), 3);
        QTRY_VERIFY(!screen->poller()->isFetching());
        QCOMPARE(plates(screen), (QStringList{"PB 65 2", "PB 65 3"}));
    }

    void withoutTokenNothingIsAsked()
    {
        AllVansLiveTrackingScreen *screen = openAll({van(1, true)});
        QVERIFY(screen);
        QTRY_VERIFY(!screen->poller()->isFetching());
        const int before = f.requestsTo(kVans);
        // The logout may throw, which does not matter here: the test needs the token gone, and the
        // check after this block makes sure of that.
        try {
            awaitTask(f.auth->logout());
        } catch (...) {
        }
        QVERIFY(!f.auth->accessToken());
        screen->tick();
        screen->refresh();
        // A refresh that cannot ask must not switch the spinner on, as no reply would come to end
        // it.
        QVERIFY(!screen->isLoading());
        QCOMPARE(f.requestsTo(kVans), before);
    }

    void singleVanPicksItsVanById()
    {
        // The number 7 matches the given id "7", so ids are compared by their text. Of the two
        // records with that id the first wins, and van "2" at the head of the list is passed over.
        f.backend->on("GET", kVans, CannedReply::json(envelope(parsed(R"([{"id":"2","plate_number":"Other"},
            {"id":7,"plate_number":"Moved","is_trip_active":true,"location":{"latitude":30.75,"longitude":76.8}},
            {"id":"7","plate_number":"Second match"}])"))));
        SingleVanLiveFullScreen *screen = openSingle(parsed(R"({"id":"7","plate_number":"Given"})"));
        QVERIFY(screen);
        QCOMPARE(screen->timer().interval(), 5000);
        // Until the first tick the given record shows; nothing is asked at opening.
        QCOMPARE(screen->topBar()->title(), QStringLiteral("GIVEN"));
        QCOMPARE(f.requestsTo(kVans), 0);
        screen->tick();
        QTRY_COMPARE(screen->topBar()->title(), QStringLiteral("MOVED"));
        QCOMPARE(screen->map()->inputs().center, (GeoPoint{30.75, 76.8}));
        // Gone from the list: the last record stays.
        f.backend->on("GET", kVans, CannedReply::json(envelope(parsed(R"([{"id":2}])"))));
        // The list still arrives, but without van 7. The request count proves that the fetch took
        // place, so the unchanged title is not just a reply yet to come.
        screen->tick();
        QTRY_VERIFY(f.requestsTo(kVans) == 2 && !screen->poller()->isFetching());
        QCOMPARE(screen->topBar()->title(), QStringLiteral("MOVED"));
        // A failure changes nothing either.
        f.backend->on("GET", kVans, CannedReply::text("<html>", 500));
        screen->tick();
        QTRY_VERIFY(f.requestsTo(kVans) == 3 && !screen->poller()->isFetching());
        QCOMPARE(screen->topBar()->title(), QStringLiteral("MOVED"));
        QCOMPARE(AppFeedback::currentToast(), nullptr);
    }

    void singleVanOneFetchAtATime()
    {
        // The screen opens with van 4 idle and the held reply has it live, so the state chip shows
        // when the reply has been taken over.
        CannedReply held = CannedReply::json(envelope(vanList({van(4, true)})));
        held.held = true;
        f.backend->on("GET", kVans, held);
        SingleVanLiveFullScreen *screen = openSingle(van(4, false));
        QVERIFY(screen);
        screen->tick();
        QVERIFY(f.backend->waitForRequests(1));
        screen->tick();
        QVERIFY(f.backend->settle());
        QCOMPARE(f.requestsTo(kVans), 1);
        QTRY_VERIFY(f.backend->releaseHeld() >= 0 && screen->stateChip()->text() == QStringLiteral("● LIVE"));
    }

    // An absent, a null and an empty id are alike: none can pick a van from the list, so there is
    // nothing to ask for.
    void singleVanWithoutIdNeverRefreshes_data()
    {
        QTest::addColumn<Json>("record");
        QTest::newRow("absent") << parsed(R"({"plate_number":"X"})");
        QTest::newRow("null") << parsed(R"({"id":null})");
        QTest::newRow("empty") << parsed(R"({"id":""})");
    }
    void singleVanWithoutIdNeverRefreshes()
    {
        QFETCH(Json, record);
        SingleVanLiveFullScreen *screen = openSingle(record);
        QVERIFY(screen);
        screen->tick();
        screen->tick();
        // Without this pause a count of zero would also pass while a request was still under way.
        QVERIFY(f.backend->settle());
        QCOMPARE(f.requestsTo(kVans), 0);
    }

    void navigation()
    {
        AllVansLiveTrackingScreen *screen = openAll({van(1, true), van(2, false)});
        QVERIFY(screen);
        // Lets the fetch of the opening finish, so that it does not change the cards while they
        // are being clicked.
        QTRY_VERIFY(!screen->poller()->isFetching());
        AllVansMapCard *card = screen->grid()->cardAt(0);
        QVERIFY(card);
        // The chip's tap opens the van full screen; back returns to the grid.
        QTest::mouseClick(card->nameChip(), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<SingleVanLiveFullScreen *>(f.navigator->currentPage()));
        auto *single = qobject_cast<SingleVanLiveFullScreen *>(f.navigator->currentPage());
        QCOMPARE(vanId(single->van()), QStringLiteral("1"));
        QTest::mouseClick(single->topBar()->backButton(), Qt::LeftButton);
        // The page compared is the very grid screen opened above, so back has to uncover it rather
        // than make a new one.
        QTRY_COMPARE(f.navigator->currentPage(), screen);
        // The full-screen button too.
        QTest::mouseClick(screen->grid()->cardAt(1)->fullScreenButton(), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<SingleVanLiveFullScreen *>(f.navigator->currentPage()));
        single = qobject_cast<SingleVanLiveFullScreen *>(f.navigator->currentPage());
        QCOMPARE(vanId(single->van()), QStringLiteral("2"));
        // The panel opens the details on the logs (an idle van); so does "Details & Logs". Each
        // shows the van as it is then.
        QTest::mouseClick(single->dropPanel(), Qt::LeftButton);
        // Tab 1 holds the logs, where the sheet opens for an idle van; a live one opens on tab 0,
        // the map. The helper closes the sheet, so the next step starts clean.
        QVERIFY(detailsOpen(QStringLiteral("2"), 1));
        QCOMPARE(f.navigator->currentPage(), single);
        QCOMPARE(single->detailsAction()->text(), QStringLiteral("Details & Logs"));
        single->detailsAction()->trigger();
        QVERIFY(detailsOpen(QStringLiteral("2"), 1));
        single->topBar()->backButton()->click();
        QTRY_COMPARE(f.navigator->currentPage(), screen);
        // A long press on a live van's chip opens its details on the map, not the van.
        card = screen->grid()->cardAt(0);
        // The button stays down until the sheet is there, as the long press acts while it is held.
        // The release afterwards must not count as a tap, which would open the single van; the
        // page is compared for that.
        QTest::mousePress(card->nameChip(), Qt::LeftButton);
        QTRY_VERIFY(VanDetailsSheet::current());
        QTest::mouseRelease(card->nameChip(), Qt::LeftButton);
        QVERIFY(detailsOpen(QStringLiteral("1"), 0));
        QCOMPARE(f.navigator->currentPage(), screen);
        // A right-click too.
        QTest::mouseClick(card->nameChip(), Qt::RightButton);
        QVERIFY(detailsOpen(QStringLiteral("1"), 0));
        // A depth of 1 leaves the grid as the only page: the details lie over it and are not
        // pushed as pages.
        QCOMPARE(f.navigator->depth(), 1);
    }

    void callDriver()
    {
        // On this platform the call is answered by nothing; the screen stays as it is.
        SingleVanLiveFullScreen *screen = openSingle(van(3, true));
        QVERIFY(screen);
        QCOMPARE(screen->callAction()->text(), QStringLiteral("Call Driver"));
        QVERIFY(screen->callButton()->isVisible());
        screen->callButton()->click();
        QCOMPARE(f.navigator->currentPage(), screen);
    }

    void timersStopWhenTheScreensClose()
    {
        AllVansLiveTrackingScreen *screen = openAll({van(1, true)});
        QVERIFY(screen);
        QVERIFY(screen->timer().isActive());
        QTest::mouseClick(screen->grid()->cardAt(0)->fullScreenButton(), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<SingleVanLiveFullScreen *>(f.navigator->currentPage()));
        // Popping may delete the page at once or later, so the pointer is guarded and turns null
        // with it.
        QPointer<SingleVanLiveFullScreen> single = qobject_cast<SingleVanLiveFullScreen *>(f.navigator->currentPage());
        QVERIFY(single->timer().isActive());
        // What the two screens have sent so far has arrived before the count below is taken.
        QVERIFY(f.backend->settle());
        f.navigator->pop();
        // A tick of the closing page sends nothing and stops its timer.
        if (single) {
            // Counted after the pop, so only what the tick of the closing page sends could raise
            // the number.
            const int before = f.requestsTo(kVans);
            single->tick();
            QVERIFY(!single->timer().isActive());
            // The page may be gone once the events run; what its tick sent has arrived by then.
            QVERIFY(f.backend->settle());
            QCOMPARE(f.requestsTo(kVans), before);
        }
        // The closed page must really be destroyed; a reference kept by a timer or a running fetch
        // would hold it and fail here.
        QTRY_VERIFY(!single);
    }

    void cardsAreMadeAsTheGridScrolls()
    {
        std::vector<Json> vans;
        for (int i = 1; i <= 30; ++i)
            vans.push_back(van(i, i % 4 == 0));
        // The reply repeats the thirty vans of the opening; the default list of two would shrink
        // the grid before it could be scrolled.
        f.backend->on("GET", kVans, CannedReply::json(envelope(Json(vans))));
        AllVansLiveTrackingScreen *screen = openAll(vans);
        QVERIFY(screen);
        VanCardGrid *grid = screen->grid();
        QTRY_VERIFY(grid->cardAt(0));
        // At 1280 wide the thirty vans take ten rows of 255 with gaps of 12, some 2680 pixels in a
        // window of 720, so most cards are out of sight and need not exist.
        QVERIFY2(grid->builtCards() < 30, qPrintable(QString::number(grid->builtCards())));
        QVERIFY(!grid->cardAt(29));
        grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
        QTRY_VERIFY(grid->cardAt(29));
        // Scrolling also gives up the cards left behind, so the number of live maps stays bounded
        // in both directions.
        QVERIFY(!grid->cardAt(0));
        QVERIFY(grid->builtCards() < 30);
    }

    void refreshAsksNoTileAgain()
    {
        // Cards served by a loopback tile server: a refresh that moves the vans a little keeps
        // each map and asks for no tile it already has.
        serveMapTiles(*f.backend, false);
        // Tiles already cached would not be requested, and the list of first requests could stay
        // empty.
        MapTileCache::instance().clear();
        const auto tiles = [this] {
            QStringList paths;
            for (const RecordedRequest &r : f.backend->requests())
                if (r.path.startsWith(QLatin1String("/tiles/")))
                    paths << r.path;
            return paths;
        };
        // The first reply equals the vans given at opening, so the fetch moves nothing and the
        // first set of tiles belongs to these places alone.
        f.backend->on("GET", kVans, CannedReply::json(envelope(vanList({van(1, true), van(2, true, 30.7340, 76.7800)}))));
        AllVansLiveTrackingScreen *screen = openAll({van(1, true), van(2, true, 30.7340, 76.7800)});
        QVERIFY(screen);
        QTRY_VERIFY(!tiles().isEmpty() && MapTileCache::instance().downloadsRunning() == 0 && !screen->poller()->isFetching());
        const QStringList first = tiles();
        // Each van moves by 0.00001 degrees, about a metre, which is too little to bring a new
        // tile into view.
        f.backend->on("GET", kVans, CannedReply::json(envelope(vanList({van(1, true, 30.73331, 76.77941), van(2, true, 30.73401, 76.78001)}))));
        screen->tick();
        QTRY_VERIFY(!screen->poller()->isFetching() && f.requestsTo(kVans) == 2);
        QCOMPARE(screen->grid()->cardAt(0)->map()->inputs().center, (GeoPoint{30.73331, 76.77941}));
        QTRY_VERIFY(MapTileCache::instance().downloadsRunning() == 0);
        const QStringList after = tiles();
        // Two separate checks: a set as large as the list means that no path was asked twice, and
        // the equal size below that the refresh asked for no further tile at all.
        QCOMPARE(QSet<QString>(after.cbegin(), after.cend()).size(), after.size());
        QCOMPARE(after.size(), first.size());
    }
};

QB_TEST_MAIN(TestLiveVanScreens)
#include "test_live_van_screens.moc"
