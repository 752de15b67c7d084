#pragma once
// Vans around one school for the live-van benchmarks: the fleet as the backend lists it, an
// admin session that never fetches (no one is signed in, so the screens' polls send nothing
// and the benchmark brings the lists), and every map tile around the school already in the
// shared cache, from pictures that the plain side of a benchmark draws too.

#include "context/auth_provider.h"
#include "core/fonts.h"
#include "screens/transport/toggle_map.h"
#include "services/map_tile_config.h"
#include "widgets/map_tile_cache.h"
#include "widgets/tile_map_view.h"

#include <QPainter>
#include <QStandardPaths>
#include <QTest>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "plain_map.h"

namespace qb::bench {

inline const GeoPoint kFleetSchool{plain::kSchoolLatitude, plain::kSchoolLongitude};

// Every street tile of level z within radius tiles of the school, into the app's cache.
inline void fillFleetTiles(int z, int radius)
{
    MapTileCache &cache = MapTileCache::instance();
    cache.setCapacityKiB(512 * 1024);
    const TileSource source = streetTiles();
    plain::forTilesAroundSchool(z, radius, [&](int x, int y) { cache.insert(source.tileUrl(z, x, y), plain::tilePicture(z, x, y)); });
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

// The app's fonts, the tiles of levels 13 and 14 around the school in the app's cache (at
// addresses that are never asked) and in the plain side's store, and a session nobody signed in
// to, so a screen's list poll sends nothing (and what it keeps goes to a test folder).
struct FleetSession
{
    std::unique_ptr<AuthProvider> auth;
    plain::Tiles plainTiles;

    void setUp()
    {
        QStandardPaths::setTestModeEnabled(true);
        loadAppFonts();
        MapTileConfig::setOverride(QStringLiteral("http://tiles.invalid/osm/"), QStringLiteral("http://tiles.invalid/esri/"));
        for (const auto &[level, radius] : {std::pair{14, 4}, std::pair{13, 3}}) {
            fillFleetTiles(level, radius);
            plainTiles.fillAroundSchool(level, radius);
        }
        auth = std::make_unique<AuthProvider>();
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
