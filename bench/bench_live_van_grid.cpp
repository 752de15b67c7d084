// The all-vans grid with 30 vans at 1280 × 720, every tile already in the shared cache (as after
// the first visit):
//  - building the screen and its first paint (goal: under 300 ms), against a bare page of the
//    same size;
//  - one refresh applied: all 30 vans moved a little, the cards in view updated and painted
//    (goal: under 30 ms), with no tile asked for again.
// Run offscreen in a Release build: QT_QPA_PLATFORM=offscreen bench/bench_live_van_grid

#include "bench_summary.h"
#include "context/session_fixture.h"
#include "core/fonts.h"
#include "screens/transport/all_vans_live_screen.h"
#include "screens/transport/toggle_map.h"
#include "services/map_tile_config.h"
#include "support/environment.h"
#include "widgets/map_tile_cache.h"

#include <QPainter>
#include <QTest>

#include <utility>

using namespace qb;
using namespace qb::transport;

namespace {

const GeoPoint kSchool{30.7333, 76.7794};

// Every tile of level z within radius tiles of the school.
void fillCache(int z, int radius)
{
    MapTileCache &cache = MapTileCache::instance();
    cache.setCapacityKiB(512 * 1024);
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(QColor(0xF2, 0xEF, 0xE9));
    const QPointF world = mercator::project(kSchool, z);
    const int cx = int(world.x() / 256);
    const int cy = int(world.y() / 256);
    const TileSource source = streetTiles();
    for (int y = cy - radius; y <= cy + radius; ++y)
        for (int x = cx - radius; x <= cx + radius; ++x)
            cache.insert(source.tileUrl(z, x, y), image);
}

std::vector<Json> fleet(double step)
{
    std::vector<Json> vans;
    for (int i = 0; i < 30; ++i) {
        const double lat = kSchool.latitude + 0.002 * (i % 5 - 2) + step;
        const double lng = kSchool.longitude + 0.002 * (i % 6 - 3) + step;
        Json students = Json::array();
        for (int s = 0; s < 4; ++s)
            students.push_back(Json{{"name", "Student " + std::to_string(i * 4 + s)},
                                    {"is_dropped", s % 2 == 0},
                                    {"home_latitude", lat + 0.001 * (s - 2)},
                                    {"home_longitude", lng - 0.001 * (s - 1)}});
        vans.push_back(Json{{"id", i + 1},
                            {"plate_number", "PB 65 AX " + std::to_string(1000 + i)},
                            {"driver_name", "Driver " + std::to_string(i)},
                            {"is_trip_active", i % 3 != 0},
                            {"location", Json{{"latitude", lat}, {"longitude", lng}, {"speed", 20 + i}}},
                            {"students", students}});
    }
    return vans;
}

} // namespace

class BenchLiveVanGrid : public QObject
{
    Q_OBJECT

    test::SessionFixture f;
    std::unique_ptr<AuthProvider> auth;
    double m_bare = 0;

private slots:
    void initTestCase()
    {
        loadAppFonts();
        f.setUp();
        // The list request never answers: the grid shows the vans it was given.
        test::CannedReply never = test::CannedReply::json(Json::object());
        never.never = true;
        f.backend->on("GET", QStringLiteral("/api/admin/vans"), never);
        auth = f.signedIn(nullptr, false, test::backendUser("admin"));
        MapTileConfig::setOverride(QStringLiteral("http://tiles.invalid/osm/"), QStringLiteral("http://tiles.invalid/esri/"));
        fillCache(14, 4);
        fillCache(13, 3);
    }
    void cleanupTestCase()
    {
        auth.reset();
    }

    void barePage()
    {
        m_bare = bench::meanMs(10, [] {
            QWidget page;
            page.resize(1280, 720);
            const QPixmap shot = page.grab();
            Q_UNUSED(shot);
        });
    }

    void buildAndFirstPaint()
    {
        const std::vector<Json> vans = fleet(0);
        const auto build = [&] {
            AllVansLiveTrackingScreen screen(*auth, vans);
            screen.resize(1280, 720);
            const QPixmap shot = screen.grab();
            Q_UNUSED(shot);
        };
        static bool summarised = false;
        if (!std::exchange(summarised, true))
            bench::printAgainst(QStringLiteral("30 vans, build and first paint"), bench::meanMs(10, build), QStringLiteral("bare page"), m_bare);
        QBENCHMARK {
            build();
        }
    }

    void oneRefresh()
    {
        AllVansLiveTrackingScreen screen(*auth, fleet(0));
        screen.resize(1280, 720);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        screen.repaint();
        const std::vector<Json> moved[2] = {fleet(0.00005), fleet(0)};
        int i = 0;
        const auto refresh = [&] {
            screen.grid()->setVans(moved[i++ % 2]);
            screen.repaint();
        };
        static bool summarised = false;
        if (!std::exchange(summarised, true)) {
            const double ms = bench::meanMs(20, refresh);
            bench::printAgainst(QStringLiteral("one refresh of 30 vans applied"), ms, QStringLiteral("bare page"), m_bare,
                                QStringLiteral(", tiles asked: %1").arg(MapTileCache::instance().downloadsRunning()));
        }
        QVERIFY(MapTileCache::instance().downloadsRunning() == 0);
        QBENCHMARK {
            refresh();
        }
    }
};

QB_TEST_MAIN(BenchLiveVanGrid)
#include "bench_live_van_grid.moc"
