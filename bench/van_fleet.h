#pragma once
// Vans around one school for the live-van benchmarks: the fleet as the backend lists it, the
// admin signed in against a backend whose list never answers (the benchmark brings the lists),
// and every map tile around the school already in the shared cache.

#include "context/session_fixture.h"
#include "core/fonts.h"
#include "screens/transport/toggle_map.h"
#include "services/map_tile_config.h"
#include "support/environment.h"
#include "widgets/map_tile_cache.h"
#include "widgets/tile_map_view.h"

#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace qb::bench {

inline const GeoPoint kFleetSchool{30.7333, 76.7794};

// Every tile of level z within radius tiles of the school.
inline void fillFleetTiles(int z, int radius)
{
    MapTileCache &cache = MapTileCache::instance();
    cache.setCapacityKiB(512 * 1024);
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(QColor(0xF2, 0xEF, 0xE9));
    const QPointF world = mercator::project(kFleetSchool, z);
    const int cx = int(world.x() / 256);
    const int cy = int(world.y() / 256);
    const TileSource source = streetTiles();
    for (int y = cy - radius; y <= cy + radius; ++y)
        for (int x = cx - radius; x <= cx + radius; ++x)
            cache.insert(source.tileUrl(z, x, y), image);
}

struct FleetShape
{
    int vans = 30;
    double spread = 0.002;          // between neighbouring vans
    bool idleVansStand = false;     // the vans off a trip keep their place when the others move
    bool homesAroundSchool = false; // the students' homes lie around the school, not their van
};

// The fleet moved by step: two vans in three are on a trip, each with four students.
inline std::vector<Json> vanFleet(const FleetShape &shape, double step)
{
    std::vector<Json> vans;
    for (int i = 0; i < shape.vans; ++i) {
        const bool live = i % 3 != 0;
        const double moved = live || !shape.idleVansStand ? step : 0;
        const double lat = kFleetSchool.latitude + shape.spread * (i % 5 - 2) + moved;
        const double lng = kFleetSchool.longitude + shape.spread * (i % 6 - 3) + moved;
        const double homeLat = shape.homesAroundSchool ? kFleetSchool.latitude : lat;
        const double homeLng = shape.homesAroundSchool ? kFleetSchool.longitude : lng;
        Json students = Json::array();
        for (int s = 0; s < 4; ++s)
            students.push_back(Json{{"name", "Student " + std::to_string(i * 4 + s)},
                                    {"is_dropped", s % 2 == 0},
                                    {"home_latitude", homeLat + 0.001 * (s - 2)},
                                    {"home_longitude", homeLng - 0.001 * (s - 1)}});
        vans.push_back(Json{{"id", i + 1},
                            {"plate_number", "PB 65 AX " + std::to_string(1000 + i)},
                            {"driver_name", "Driver " + std::to_string(i)},
                            {"is_trip_active", live},
                            {"location", Json{{"latitude", lat}, {"longitude", lng}, {"speed", 20 + i}}},
                            {"students", students}});
    }
    return vans;
}

// The admin signed in, the van list asked for and never answered, the tiles of levels 13 and 14
// around the school cached and no other tile server reachable.
struct FleetSession
{
    test::SessionFixture f;
    std::unique_ptr<AuthProvider> auth;

    void setUp()
    {
        loadAppFonts();
        f.setUp();
        test::CannedReply never = test::CannedReply::json(Json::object());
        never.never = true;
        f.backend->on("GET", QStringLiteral("/api/admin/vans"), never);
        auth = f.signedIn(nullptr, false, test::backendUser("admin"));
        MapTileConfig::setOverride(QStringLiteral("http://tiles.invalid/osm/"), QStringLiteral("http://tiles.invalid/esri/"));
        fillFleetTiles(14, 4);
        fillFleetTiles(13, 3);
    }
};

// screen at 1280 × 720, shown and painted once; false when its window never came up.
inline bool showPainted(QWidget &screen)
{
    screen.resize(1280, 720);
    screen.show();
    if (!QTest::qWaitForWindowExposed(&screen))
        return false;
    screen.repaint();
    return true;
}

} // namespace qb::bench
