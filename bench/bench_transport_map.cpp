// The transport map's paint costs, with every tile already in the shared cache (as after the
// first visit; nothing is fetched):
//  - one frame of a 1280 × 720 map with 60 van and home markers and a 2,000-point route while it
//    is dragged (goal: under 16 ms), against plain Qt drawing the same frame (plain_map.h: the
//    same tile pictures, markers, route, controls and credit), the pictures compared;
//  - wheel-zoom frames of a 1280 × 720 map with a 2,000-point route, one wheel notch (half a
//    level) a frame (bound on the frame's wall time: 95th percentile 16 ms, worst 25 ms; its
//    processor time, the map's threads with it, printed beside), and pan frames (goal: median
//    and 95th percentile under 16 ms); the same frames of the map without the route are printed
//    beside them for reference (the app's own map: not a floor), and at each zoom the wheel
//    stops at, the route as the map draws it against plain Qt stroking all its points at once;
//  - 24 maps sharing one tile cache, the all-vans grid: building them and their first paint
//    (goal: under 200 ms for all 24), against plain Qt building the same page of 24 maps drawn
//    with their markers and controls, the pictures compared.
// Each pair runs in turns in the same run, a different side first each round.
// Run offscreen in a Release build: QT_QPA_PLATFORM=offscreen bench/bench_transport_map

#include "paired_rounds.h"
#include "picture_difference.h"
#include "plain_map.h"
#include "core/fonts.h"
#include "screens/transport/toggle_map.h"
#include "screens/transport/transport_markers.h"
#include "services/map_tile_config.h"
#include "widgets/map_tile_cache.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <numbers>
#include <vector>
#include <tuple>
#include <utility>

using namespace qb;
using namespace qb::transport;

namespace {

const GeoPoint kSchool{30.7333, 76.7794};
constexpr int kTimedFrames = 120;
// One notch of the mouse wheel, in zoom levels (as the map takes it).
constexpr double kNotch = 0.5;

QImage tileImage(int seed)
{
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(seed * 37 % 360, 30, 235));
    QPainter painter(&image);
    painter.setPen(QPen(Qt::white, 6));
    painter.drawLine(0, 128, 256, 128);
    painter.drawLine(128, 0, 128, 256);
    return image;
}

// The plain side's copy of the tiles (the street ones: both maps show streets).
bench::plain::Tiles &plainTiles()
{
    static bench::plain::Tiles tiles;
    return tiles;
}

// Every tile of level z within radius tiles of the school, for both sources.
void fillCache(int z, int radius)
{
    MapTileCache &cache = MapTileCache::instance();
    cache.setCapacityKiB(512 * 1024);
    const QPointF world = mercator::project(kSchool, z);
    const int cx = int(world.x() / 256);
    const int cy = int(world.y() / 256);
    const TileSource sources[] = {streetTiles(), satelliteTiles()};
    for (const TileSource &source : sources)
        for (int y = cy - radius; y <= cy + radius; ++y)
            for (int x = cx - radius; x <= cx + radius; ++x)
                cache.insert(source.tileUrl(z, x, y), tileImage(x * 7 + y));
    for (int y = cy - radius; y <= cy + radius; ++y)
        for (int x = cx - radius; x <= cx + radius; ++x)
            plainTiles().insert(z, x, y, tileImage(x * 7 + y));
}

// Vans and homes scattered around the school: one in six a van, every third home dropped.
struct Spot
{
    GeoPoint at;
    bool van;
    bool dropped;
    QString label;
};

QList<Spot> spots(int count, QRandomGenerator &random)
{
    QList<Spot> list;
    for (int i = 0; i < count; ++i) {
        const GeoPoint at{kSchool.latitude + (random.generateDouble() - 0.5) * 0.02, kSchool.longitude + (random.generateDouble() - 0.5) * 0.03};
        list.append({at, i % 6 == 0, i % 3 == 0, i % 6 == 0 ? QStringLiteral("PB 65 AX %1").arg(1000 + i) : QStringLiteral("Student %1").arg(i)});
    }
    return list;
}

QList<MapMarker> markersAt(const QList<Spot> &list, FlatMarkerSize size)
{
    QList<MapMarker> markers;
    for (const Spot &spot : list)
        markers.append(spot.van ? flatVanMarker(spot.at, spot.label, size) : flatHomeMarker(spot.at, spot.label, spot.dropped, size));
    return markers;
}

// The same spots as plain Qt draws them.
QList<bench::plain::Pin> pinsAt(const QList<Spot> &list, bench::plain::MarkerPlace place)
{
    QList<bench::plain::Pin> pins;
    for (const Spot &spot : list)
        pins.append({spot.at.latitude, spot.at.longitude,
                     spot.van ? bench::plain::flatMarkerPicture(bench::plain::vanMarker(place), spot.label)
                              : bench::plain::flatMarkerPicture(bench::plain::homeMarker(place, spot.dropped),
                                                                spot.dropped ? spot.label + QStringLiteral(" (Dropped)") : spot.label)});
    return pins;
}

QImage pictureOf(QWidget &widget)
{
    return widget.grab().toImage();
}

QList<GeoPoint> longRoute(int points, QRandomGenerator &random)
{
    QList<GeoPoint> route;
    GeoPoint at{kSchool.latitude - 0.01, kSchool.longitude - 0.015};
    for (int i = 0; i < points; ++i) {
        at.latitude += (random.generateDouble() - 0.4) * 0.0002;
        at.longitude += (random.generateDouble() - 0.4) * 0.0003;
        route.append(at);
    }
    return route;
}

// World pixels at a zoom (Web Mercator), worked out here for the plain side of the comparison.
QPointF worldPixels(const GeoPoint &point, double zoom)
{
    const double size = 256 * std::exp2(zoom);
    const double latitude = point.latitude * std::numbers::pi / 180;
    return {(point.longitude + 180) / 360 * size, (1 - std::log(std::tan(latitude) + 1 / std::cos(latitude)) / std::numbers::pi) / 2 * size};
}

// The map's picture with its route, and plain Qt's: the same map without the route, then every
// point of the route stroked in one polyline, antialiased, with the route's pen.
std::pair<QImage, QImage> routePictures(TileMapView &lined, TileMapView &bare, const MapPolyline &route)
{
    const QImage app = lined.grab().toImage();
    QImage plain = bare.grab().toImage();
    QPainter painter(&plain);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(route.color, route.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF origin = worldPixels(bare.center(), bare.zoom()) - QPointF(bare.width() / 2.0, bare.height() / 2.0);
    QPolygonF points;
    for (const GeoPoint &point : route.points)
        points.append(worldPixels(point, bare.zoom()) - origin);
    painter.drawPolyline(points);
    painter.end();
    return {app, plain};
}

} // namespace

class BenchTransportMap : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        loadAppFonts();
        // Addresses that are never asked: every tile the runs draw is in the cache.
        MapTileConfig::setOverride(QStringLiteral("http://tiles.invalid/osm/"), QStringLiteral("http://tiles.invalid/esri/"));
        fillCache(15, 8);
        fillCache(14, 5);
        fillCache(13, 3);
    }

    void dragFrame()
    {
        QRandomGenerator random(7);
        const QList<Spot> scattered = spots(60, random);
        const QList<GeoPoint> path = longRoute(2000, random);
        ToggleMapInputs inputs;
        inputs.center = kSchool;
        inputs.zoom = 15;
        inputs.userAgentAppId = MapTileConfig::appId();
        inputs.markers = markersAt(scattered, FlatMarkerSize::detailsSheet);
        const RouteLayers route = routeLayers(path);
        inputs.polylines = route.polylines;
        inputs.markers.append(route.markers);
        ToggleMap map(inputs);
        map.resize(1280, 720);
        map.show();
        QVERIFY(QTest::qWaitForWindowExposed(&map));
        map.repaint();

        // Plain Qt: the same tiles, line, markers and controls, in one widget.
        bench::plain::MapWidget plain(plainTiles(), kSchool.latitude, kSchool.longitude, 15);
        QList<QPointF> places;
        for (const GeoPoint &point : path)
            places.append(QPointF(point.latitude, point.longitude));
        plain.setLines({{places, 4, QColor(0x2563EB)}});
        QList<bench::plain::Pin> pins = pinsAt(scattered, bench::plain::MarkerPlace::detailsSheet);
        pins.append(bench::plain::iconPin(path.first().latitude, path.first().longitude, QStringLiteral("circle"), QColor(0x10B981), 26));
        pins.append(bench::plain::iconPin(path.last().latitude, path.last().longitude, QStringLiteral("map-pin"), QColor(0xEF4444), 30));
        plain.setPins(pins);
        plain.resize(1280, 720);
        plain.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plain));

        // Back and forth across the school, 6 pixels a frame, as a drag moves it.
        const QPointF origin = mercator::project(kSchool, 15);
        const auto placeAt = [&](int i) {
            const int phase = i % 200;
            const double dx = (phase < 100 ? phase : 200 - phase) * 6.0 - 300;
            return mercator::unproject(origin + QPointF(dx, dx / 3), 15);
        };
        int i = 0;
        int j = 0;
        const auto frame = [&] {
            map.view()->moveCamera(placeAt(i++), 15);
            map.repaint();
        };
        const auto plainFrame = [&] {
            const GeoPoint at = placeAt(j++);
            plain.setCentre(at.latitude, at.longitude);
            plain.repaint();
        };
        // QBENCHMARK runs the function more than once; the summary is printed on the first run.
        static bool summarised = false;
        if (!std::exchange(summarised, true)) {
            bench::comparePaired("drag frame, 60 markers and a 2,000-point route", kTimedFrames, frame,
                                 "(plain Qt drawing the same frame)", plainFrame, 1.2);
            const GeoPoint at = placeAt(37);
            map.view()->moveCamera(at, 15);
            plain.setCentre(at.latitude, at.longitude);
            qInfo().noquote() << QStringLiteral("  the frame, app against plain Qt: %1").arg(bench::pictureDifference(pictureOf(map), pictureOf(plain)));
        }
        QVERIFY(MapTileCache::instance().downloadsRunning() == 0);
        QBENCHMARK {
            frame();
        }
    }

    // Zoom and pan frames, route against no route: every frame timed alone, median and p95.
    void routeFrames()
    {
        QRandomGenerator random(7);
        const RouteLayers route = routeLayers(longRoute(2000, random));
        // Wall time and the process's processor time (all its threads: the map strokes its
        // lines on the pool's threads) of each frame: on a machine shared with other work the
        // second is the frame's own cost.
        struct Frames
        {
            std::vector<double> wall;
            std::vector<double> cpu;
        };
        const auto threadMs = [] {
            timespec at{};
            clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &at);
            return double(at.tv_sec) * 1e3 + double(at.tv_nsec) / 1e6;
        };
        const auto frames = [&threadMs](ToggleMap &map) {
            Frames zoom;
            Frames pan;
            TileMapView *view = map.view();
            const QPointF middle(view->width() / 2.0, view->height() / 2.0);
            QElapsedTimer timer;
            // A wheel turned in and out between levels 13 and 15.5, one notch a frame.
            for (int i = 0; i < kTimedFrames; ++i) {
                const int phase = i % 10;
                const double level = 13 + kNotch * (phase < 5 ? phase : 10 - phase);
                timer.start();
                const double cpu = threadMs();
                view->zoomAbout(middle, level);
                map.repaint();
                zoom.wall.push_back(double(timer.nsecsElapsed()) / 1e6);
                zoom.cpu.push_back(threadMs() - cpu);
            }
            view->moveCamera(kSchool, 15);
            map.repaint();
            const QPointF origin = mercator::project(kSchool, 15);
            for (int i = 0; i < kTimedFrames; ++i) {
                const int phase = i % 200;
                const double dx = (phase < 100 ? phase : 200 - phase) * 6.0 - 300;
                timer.start();
                const double cpu = threadMs();
                view->moveCamera(mercator::unproject(origin + QPointF(dx, dx / 3), 15), 15);
                map.repaint();
                pan.wall.push_back(double(timer.nsecsElapsed()) / 1e6);
                pan.cpu.push_back(threadMs() - cpu);
            }
            return std::pair{zoom, pan};
        };
        const auto percentile = [](std::vector<double> values, double p) {
            std::sort(values.begin(), values.end());
            return values.at(std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5)));
        };
        ToggleMapInputs inputs;
        inputs.center = kSchool;
        inputs.zoom = 15;
        inputs.userAgentAppId = MapTileConfig::appId();
        ToggleMap empty(inputs);
        inputs.polylines = route.polylines;
        inputs.markers = route.markers;
        ToggleMap routed(inputs);
        for (ToggleMap *map : {&empty, &routed}) {
            map->resize(1280, 720);
            map->show();
            QVERIFY(QTest::qWaitForWindowExposed(map));
            map->repaint();
        }
        static bool summarised = false;
        if (!std::exchange(summarised, true)) {
            const auto [emptyZoom, emptyPan] = frames(empty);
            const auto [routeZoom, routePan] = frames(routed);
            for (const auto &[what, withRoute, without] : {std::tuple{QStringLiteral("zoom"), routeZoom, emptyZoom},
                                                             std::tuple{QStringLiteral("pan"), routePan, emptyPan}}) {
                for (const auto &[clock, mine, floor] : {std::tuple{QStringLiteral("wall"), withRoute.wall, without.wall},
                                                         std::tuple{QStringLiteral("processor"), withRoute.cpu, without.cpu}}) {
                    const double median = percentile(mine, 0.5);
                    const double floorMedian = percentile(floor, 0.5);
                    qInfo().noquote() << QStringLiteral("%1 frame, 2,000-point route, %2 time: median %3 ms, p95 %4 ms, worst %5 ms%6 "
                                                        "(for reference, the map without the route: median %7 ms, p95 %8 ms)")
                                             .arg(what == QLatin1String("zoom") ? QStringLiteral("wheel-notch zoom") : what, clock)
                                             .arg(median, 0, 'f', 2)
                                             .arg(percentile(mine, 0.95), 0, 'f', 2)
                                             .arg(percentile(mine, 1.0), 0, 'f', 2)
                                             .arg(what == QLatin1String("zoom") && clock == QLatin1String("wall") ? QStringLiteral(" (bound: p95 16 ms, worst 25 ms)") : QString())
                                             .arg(floorMedian, 0, 'f', 2)
                                             .arg(percentile(floor, 0.95), 0, 'f', 2);
                }
            }
        }
        static bool compared = false;
        if (!std::exchange(compared, true)) {
            // The route alone on the map, so nothing but the line differs from the plain side.
            ToggleMapInputs lineInputs = inputs;
            lineInputs.markers.clear();
            ToggleMap lined(lineInputs);
            lined.resize(1280, 720);
            lined.show();
            QVERIFY(QTest::qWaitForWindowExposed(&lined));
            for (int step = 0; step <= 5; ++step) {
                const double level = 13 + kNotch * step;
                QVERIFY(lined.view()->moveCamera(kSchool, level));
                QVERIFY(empty.view()->moveCamera(kSchool, level));
                // The first picture at a zoom is a zoom frame's; the second is drawn from the
                // picture of the lines that the map keeps for panning.
                for (const char *frame : {"zoom frame", "pan frame"}) {
                    const auto [app, plain] = routePictures(*lined.view(), *empty.view(), route.polylines.first());
                    qInfo().noquote() << QStringLiteral("route at zoom %1, %2, against plain Qt stroking its 2,000 points: %3; %4")
                                             .arg(level, 0, 'f', 1)
                                             .arg(QLatin1String(frame), bench::pictureDifference(app, plain, 0),
                                                  bench::pictureDifference(app, plain));
                }
            }
        }
        QVERIFY(MapTileCache::instance().downloadsRunning() == 0);
        int i = 0;
        QBENCHMARK {
            const int phase = i++ % 10;
            routed.view()->zoomAbout(QPointF(640, 360), 13 + kNotch * (phase < 5 ? phase : 10 - phase));
            routed.repaint();
        }
    }

    // Build and first paint of the all-vans grid: 24 compact cards, each with its van and homes.
    void twentyFourMaps()
    {
        QRandomGenerator random(11);
        QList<ToggleMapInputs> cards;
        QList<QList<Spot>> cardSpots;
        for (int i = 0; i < 24; ++i) {
            ToggleMapInputs inputs;
            inputs.center = {kSchool.latitude + (random.generateDouble() - 0.5) * 0.01, kSchool.longitude + (random.generateDouble() - 0.5) * 0.01};
            inputs.zoom = 13.5;
            inputs.userAgentAppId = MapTileConfig::appId();
            cardSpots.append(spots(5, random));
            inputs.markers = markersAt(cardSpots.last(), FlatMarkerSize::allVansCompact);
            cards.append(inputs);
        }
        QImage app;
        QImage floor;
        const auto build = [&] {
            QWidget page;
            page.resize(1280, 720);
            auto *grid = new QGridLayout(&page);
            for (int i = 0; i < 24; ++i) {
                auto *map = new ToggleMap(cards.at(i), &page);
                map->setCornerRadius(12);
                grid->addWidget(map, i / 6, i % 6);
            }
            app = page.grab().toImage();
        };
        // Plain Qt: the same page and grid, each cell a widget drawing its map.
        const auto plainBuild = [&] {
            QWidget page;
            page.resize(1280, 720);
            auto *grid = new QGridLayout(&page);
            for (int i = 0; i < 24; ++i) {
                const GeoPoint centre = cards.at(i).center;
                auto *map = new bench::plain::MapWidget(plainTiles(), centre.latitude, centre.longitude, 13.5, &page);
                map->setCorner(12);
                map->setPins(pinsAt(cardSpots.at(i), bench::plain::MarkerPlace::compactCard));
                grid->addWidget(map, i / 6, i % 6);
            }
            floor = page.grab().toImage();
        };
        static bool summarised = false;
        if (!std::exchange(summarised, true)) {
            bench::comparePaired("24 maps, build and first paint", 10, build, "(plain Qt building and drawing the same page)", plainBuild, 1.2);
            qInfo().noquote() << QStringLiteral("  the page, app against plain Qt: %1").arg(bench::pictureDifference(app, floor));
        }
        QVERIFY(MapTileCache::instance().downloadsRunning() == 0);
        QBENCHMARK {
            build();
        }
    }
};

QTEST_MAIN(BenchTransportMap)
#include "bench_transport_map.moc"
