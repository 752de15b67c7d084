// The all-vans grid at 800, 1280 and 1920 px wide and the single-van screen, light and dark, on
// made-up tiles of a loopback tile server. A few pixels are checked (the title bar, a live
// card's green border, the route line); with QB_SCREENSHOT_DIR set, each picture is written.
#include "core/app_theme.h"
#include "screens/screen_fixture.h"

#include "core/fonts.h"
#include "screens/transport/all_vans_live_screen.h"
#include "screens/transport/single_van_live_screen.h"
#include "screens/transport/toggle_map.h"
#include "screens/transport/transport_markers.h"
#include "services/map_tile_config.h"
#include "support/environment.h"
#include "support/map_tiles.h"
#include "support/pictures.h"
#include "support/wait_for.h"
#include "widgets/map_tile_cache.h"

using namespace qb;
using namespace qb::test;
using namespace qb::transport;

namespace {

// Builds van i of a fleet by arithmetic, so each run draws the same picture. Van 5 is idle (5 % 3
// is 2), stands at 30.7313, 76.7694 and has the plate number 1579. The latitude repeats after 4
// vans and the longitude after 5, so the first 20 stand in different places.
Json fleetVan(int i)
{
    const bool live = i % 3 != 2;
    const double lat = 30.7333 + 0.004 * (i % 4) - 0.006;
    const double lng = 76.7794 + 0.005 * (i % 5) - 0.01;
    Json students = Json::array();
    // The first student is dropped and lives to the south-east of the van, the second is still
    // aboard and lives to the south-west, twice as far south.
    for (int s = 0; s < 2; ++s)
        students.push_back(Json{{"name", s == 0 ? "Aarav Sharma" : "Meera Nair"},
                                {"is_dropped", s == 0},
                                {"home_latitude", lat - 0.004 * (s + 1)},
                                {"home_longitude", lng + 0.004 * (s ? -1 : 1)}});
    const char *drivers[] = {"Gurpreet Singh", "Harjit Kaur", "Manpreet Gill", "Sukhwinder Rana"};
    return Json{{"id", i + 1},
                {"plate_number", "PB 65 AX " + std::to_string(1024 + i * 111)},
                {"driver_name", drivers[i % 4]},
                {"driver_phone", "9814022331"},
                {"route_name", "Sectors 15 - 22"},
                {"is_trip_active", live},
                {"location", Json{{"latitude", lat}, {"longitude", lng}, {"speed", 18.5 + i}}},
                {"students", students}};
}

// Starts from van 0, which is live, and replaces its place and its students' homes. The location
// equals the last route point, so the van stands at the end of its line. single() samples the line
// between the third and fourth points, so keep the coordinates there in step with these.
Json singleVan()
{
    Json van = fleetVan(0);
    Json route = Json::array();
    const double turns[][2] = {{30.7333, 76.7794}, {30.7346, 76.7772}, {30.7359, 76.7751}, {30.7371, 76.7731},
                               {30.7383, 76.7743}, {30.7395, 76.7755}, {30.7407, 76.7736}};
    for (const auto &p : turns)
        route.push_back(Json{{"lat", p[0]}, {"lng", p[1]}});
    van["last_route_coordinates"] = route;
    van["location"] = Json{{"latitude", 30.7407}, {"longitude", 76.7736}, {"speed", 24.5}};
    van["students"][0]["home_latitude"] = 30.7376;
    van["students"][0]["home_longitude"] = 76.7750;
    van["students"][1]["home_latitude"] = 30.7400;
    van["students"][1]["home_longitude"] = 76.7715;
    return van;
}

} // namespace

class TestLiveVanPictures : public QObject
{
    Q_OBJECT

    ScreenFixture f;
    // Held by the class so that the theme lives as long as the screen drawn with it; a local in
    // the test would end before cleanup.
    std::unique_ptr<ThemeProvider> theme;

    // Gives a null image when a wait runs out, and then nothing is saved.
    QImage picture(const QString &name)
    {
        const auto tilesLoaded = [] { return MapTileCache::instance().downloadsRunning() == 0; };
        if (!test::waitOrFail(tilesLoaded, "the map tiles to finish loading"))
            return {};
        // Painting is what asks for missing tiles, so the repaint can start downloads that the
        // first wait could not know of. Without the second wait the grab could catch half-filled
        // maps.
        f.navigator->repaint();
        if (!test::waitOrFail(tilesLoaded, "the tiles the repaint asked for to finish loading"))
            return {};
        const QImage image = f.navigator->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        savePicture(image, name);
        return image;
    }

private slots:
    void initTestCase()
    {
        loadAppFonts();
    }
    void init()
    {
        f.setUp();
        serveMapTiles(*f.backend);
    }
    void cleanup()
    {
        // The screens go first, then the tile server and the theme they were using.
        f.tearDown();
        stopServingMapTiles();
        theme.reset();
        resetTestTheme();
    }

    void grid_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        for (int width : {800, 1280, 1920})
            for (bool dark : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("%1-%2").arg(width).arg(dark ? "dark" : "light"))) << width << dark;
    }
    void grid()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        theme = applyTestTheme(dark);
        std::vector<Json> vans;
        for (int i = 0; i < 12; ++i)
            vans.push_back(fleetVan(i));
        // The list request is never answered, so no reply can replace the twelve vans passed in
        // while the picture is being made.
        CannedReply never = CannedReply::json(Json::object());
        never.never = true;
        f.backend->on("GET", QStringLiteral("/api/admin/vans"), never);
        f.auth = f.signedIn(nullptr, false, backendUser("admin"));
        QVERIFY(f.open(QStringLiteral("/all-vans"), [this, vans] { return new AllVansLiveTrackingScreen(*f.auth, vans); }, QSize(width, 720)));
        auto *screen = qobject_cast<AllVansLiveTrackingScreen *>(f.navigator->currentPage());
        QVERIFY(screen);
        // One request may be the van list, so a second is awaited before picture() runs. With no
        // download begun yet, its count of running downloads would be zero at once.
        QTRY_VERIFY(screen->grid()->cardAt(0) && f.backend->count() > 1);
        const QImage image = picture(QStringLiteral("all_vans_%1_%2.png").arg(width).arg(dark ? "dark" : "light"));
        // The title bar has the light brand colour in both themes, so the expected value does not
        // depend on dark.
        QCOMPARE(image.pixel(width / 2, 4), Palette::brand.light);
        // The first van is live: its card's border is green.
        const QRect card = screen->grid()->cardAt(0)->geometry();
        // Card geometry counts from the grid's widget and the picture from the navigator, so the
        // middle of the top edge is mapped across.
        const QPoint edge = screen->grid()->widget()->mapTo(f.navigator, QPoint(card.left() + card.width() / 2, card.top()));
        const QColor border = QColor::fromRgba(image.pixel(edge));
        // Green has to lead red by more than 40, which a grey border cannot do in either theme.
        QVERIFY2(border.green() > border.red() + 40, qPrintable(border.name()));
    }

    void single_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void single()
    {
        QFETCH(bool, dark);
        theme = applyTestTheme(dark);
        f.auth = f.signedIn(nullptr, false, backendUser("admin"));
        const Json van = singleVan();
        QVERIFY(f.open(QStringLiteral("/single-van"), [this, van] { return new SingleVanLiveFullScreen(*f.auth, van); }));
        auto *screen = qobject_cast<SingleVanLiveFullScreen *>(f.navigator->currentPage());
        QVERIFY(screen);
        QTRY_VERIFY(f.backend->count() > 1);
        const QImage image = picture(QStringLiteral("single_van_%1.png").arg(dark ? "dark" : "light"));
        QCOMPARE(image.pixel(640, 4), Palette::brand.light);
        // The route line between two of its points.
        const QPointF a = screen->map()->view()->toScreen({30.7359, 76.7751});
        // The line is straight on the screen between neighbouring points, so the mean of their two
        // screen positions lies on it. No marker may cover that spot, as the colour must match
        // exactly.
        const QPointF b = screen->map()->view()->toScreen({30.7371, 76.7731});
        const QPoint mid = screen->map()->view()->mapTo(f.navigator, ((a + b) / 2).toPoint());
        QCOMPARE(image.pixel(mid), kRouteLineColor);
    }
};

QB_TEST_MAIN(TestLiveVanPictures)
#include "test_live_van_pictures.moc"
