// The all-vans screen's 6-second tick with 100 vans at 1280 × 720, every tile already in the
// shared cache: the new list (the live vans moved a little, the idle ones as they were) applied
// to the grid and the window painted (goal: at most 1.5 × the floor), against the floor in the
// same run: the same cards' maps given their moved markers and centres directly, then painted.
// Run offscreen in a Release build: QT_QPA_PLATFORM=offscreen bench/bench_all_vans_tick

#include "bench_summary.h"
#include "context/session_fixture.h"
#include "core/fonts.h"
#include "screens/transport/all_vans_live_screen.h"
#include "screens/transport/live_van_rules.h"
#include "screens/transport/toggle_map.h"
#include "screens/transport/transport_readings.h"
#include "services/map_tile_config.h"
#include "support/environment.h"
#include "widgets/map_tile_cache.h"

#include <QTest>

#include <utility>

using namespace qb;
using namespace qb::transport;

namespace {

const GeoPoint kSchool{30.7333, 76.7794};
constexpr int kVans = 100;
constexpr int kTimedTicks = 40;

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

// The fleet at one tick: two vans in three are on a trip and move by step; the rest stand.
std::vector<Json> fleet(double step)
{
    std::vector<Json> vans;
    for (int i = 0; i < kVans; ++i) {
        const bool live = i % 3 != 0;
        const double moved = live ? step : 0;
        const double lat = kSchool.latitude + 0.001 * (i % 5 - 2) + moved;
        const double lng = kSchool.longitude + 0.001 * (i % 6 - 3) + moved;
        Json students = Json::array();
        for (int s = 0; s < 4; ++s)
            students.push_back(Json{{"name", "Student " + std::to_string(i * 4 + s)},
                                    {"is_dropped", s % 2 == 0},
                                    {"home_latitude", kSchool.latitude + 0.001 * (s - 2)},
                                    {"home_longitude", kSchool.longitude - 0.001 * (s - 1)}});
        vans.push_back(Json{{"id", i + 1},
                            {"plate_number", "PB 65 AX " + std::to_string(1000 + i)},
                            {"driver_name", "Driver " + std::to_string(i)},
                            {"is_trip_active", live},
                            {"location", Json{{"latitude", lat}, {"longitude", lng}, {"speed", 20 + i}}},
                            {"students", students}});
    }
    return vans;
}

} // namespace

class BenchAllVansTick : public QObject
{
    Q_OBJECT

    test::SessionFixture f;
    std::unique_ptr<AuthProvider> auth;
    double m_floor = 0;

private slots:
    void initTestCase()
    {
        loadAppFonts();
        f.setUp();
        // The list request never answers: the ticks below bring the lists.
        test::CannedReply never = test::CannedReply::json(Json::object());
        never.never = true;
        f.backend->on("GET", QStringLiteral("/api/admin/vans"), never);
        auth = f.signedIn(nullptr, false, test::backendUser("admin"));
        MapTileConfig::setOverride(QStringLiteral("http://tiles.invalid/osm/"), QStringLiteral("http://tiles.invalid/esri/"));
        fillCache(14, 4);
        fillCache(13, 3);
    }
    void cleanupTestCase() { auth.reset(); }

    // The floor: the built cards' maps take the moved markers and centres straight away.
    void floorDirectMarkers()
    {
        AllVansLiveTrackingScreen screen(*auth, fleet(0));
        screen.resize(1280, 720);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        screen.repaint();
        const std::vector<Json> moved[2] = {fleet(0.00005), fleet(0)};
        int i = 0;
        const auto tick = [&] {
            const std::vector<Json> &list = moved[i++ % 2];
            for (int v = 0; v < kVans; ++v) {
                AllVansMapCard *card = screen.grid()->cardAt(v);
                if (!card || v % 3 == 0)
                    continue;
                const Json &van = list[size_t(v)];
                const QList<MapMarker> markers = vanMapMarkers(van, FlatMarkerSize::allVansCard, FlatMarkerSize::allVansCard);
                card->map()->view()->setMarkers(markers);
                card->map()->view()->moveCamera(vanMapCenter(vanPosition(van), markers), card->map()->view()->zoom());
            }
            screen.repaint();
        };
        m_floor = bench::meanMs(kTimedTicks, tick);
        QBENCHMARK {
            tick();
        }
    }

    void tick()
    {
        AllVansLiveTrackingScreen screen(*auth, fleet(0));
        screen.resize(1280, 720);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        screen.repaint();
        const std::vector<Json> moved[2] = {fleet(0.00005), fleet(0)};
        int i = 0;
        const auto tick = [&] {
            screen.grid()->setVans(moved[i++ % 2]);
            screen.repaint();
        };
        static bool summarised = false;
        if (!std::exchange(summarised, true))
            bench::printAgainst(QStringLiteral("tick of 100 vans applied and painted"), bench::meanMs(kTimedTicks, tick),
                                QStringLiteral("the same markers set directly"), m_floor,
                                QStringLiteral(", cards built: %1").arg(screen.grid()->builtCards()));
        QVERIFY(MapTileCache::instance().downloadsRunning() == 0);
        QBENCHMARK {
            tick();
        }
    }
};

QB_TEST_MAIN(BenchAllVansTick)
#include "bench_all_vans_tick.moc"
