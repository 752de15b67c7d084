// The transport map as it is drawn, at 1280×720: a trip's route with its start and end, the
// flat van and home markers (dropped and not) in the full and the compact sizes, on the street
// and the satellite tiles of a loopback tile server. A few pixels are checked (the route line,
// the ground of a tile that did not load); with QB_SCREENSHOT_DIR set, each picture is also
// written there.
#include "support/environment.h"
#include "support/loopback_backend.h"
#include "support/map_tiles.h"
#include "support/pictures.h"

#include "core/fonts.h"
#include "screens/transport/toggle_map.h"
#include "screens/transport/transport_markers.h"
#include "services/map_tile_config.h"
#include "support/wait_for.h"
#include "widgets/map_tile_cache.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QDir>
#include <QGridLayout>
#include <QPainter>
#include <QRandomGenerator>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using namespace qb::transport;

namespace {

const GeoPoint kSchool{30.7333, 76.7794};

QList<GeoPoint> tripRoute()
{
    QList<GeoPoint> route;
    // From the school north-west along the sector roads to the last stop.
    const GeoPoint turns[] = {{30.7333, 76.7794}, {30.7352, 76.7760}, {30.7371, 76.7731}, {30.7390, 76.7750},
                              {30.7412, 76.7722}, {30.7430, 76.7690}, {30.7447, 76.7705}, {30.7468, 76.7676}};
    for (const GeoPoint &p : turns)
        route.append(p);
    return route;
}

} // namespace

class TransportMapPicturesTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<LoopbackBackend> m_server;
    // The street server lacks one column of tiles at level 14.
    bool m_lacksColumn = false;

    ToggleMapInputs tripInputs(FlatMarkerSize size, double zoom) const
    {
        ToggleMapInputs inputs;
        inputs.center = {30.7400, 76.7735};
        inputs.zoom = zoom;
        inputs.recenterZoom = 15.5;
        inputs.userAgentAppId = MapTileConfig::appId();
        const QList<GeoPoint> route = tripRoute();
        const RouteLayers layers = routeLayers(route);
        inputs.polylines = layers.polylines;
        inputs.markers = layers.markers;
        inputs.markers.append(flatHomeMarker({30.7380, 76.7768}, QStringLiteral("Aarav Sharma"), true, size));
        inputs.markers.append(flatHomeMarker({30.7455, 76.7718}, QStringLiteral("Meera Nair"), false, size));
        inputs.markers.append(flatHomeMarker({30.7420, 76.7662}, QStringLiteral("Kabir Singh Rathore-Venkataraman"), false, size));
        inputs.markers.append(flatVanMarker({30.7412, 76.7722}, QStringLiteral("PB 65 AX 1024"), size == FlatMarkerSize::detailsSheet
                                                                                           ? FlatMarkerSize::singleVan : size));
        return inputs;
    }

    // Waits until no tile is loading any more and returns the picture.
    static QImage settled(QWidget &widget)
    {
        const auto tilesLoaded = [] { return MapTileCache::instance().downloadsRunning() == 0; };
        if (!test::waitOrFail(tilesLoaded, "the map tiles to finish loading"))
            return {};
        widget.repaint();
        if (!test::waitOrFail(tilesLoaded, "the tiles the repaint asked for to finish loading"))
            return {};
        return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    }

private slots:
    void initTestCase()
    {
        loadAppFonts();
        m_server = std::make_unique<LoopbackBackend>();
        m_server->otherwise([this](const RecordedRequest &request) {
            if (m_lacksColumn && request.path.startsWith(QLatin1String("/osm/14/11686/")))
                return CannedReply::empty(404);
            return CannedReply::text(tilePicture(request.path, request.path.startsWith(QLatin1String("/esri/"))), 200, "image/png");
        });
        MapTileConfig::setOverride(m_server->origin() + QStringLiteral("/osm/"), m_server->origin() + QStringLiteral("/esri/"));
    }

    void cleanupTestCase()
    {
        MapTileCache::instance().clear();
        MapTileConfig::setOverride({}, {});
    }

    void fullSize_data()
    {
        QTest::addColumn<bool>("satellite");
        QTest::newRow("street") << false;
        QTest::newRow("satellite") << true;
    }

    void fullSize()
    {
        QFETCH(bool, satellite);
        ToggleMap map(tripInputs(FlatMarkerSize::detailsSheet, 15.6));
        map.resize(1280, 720);
        map.show();
        QVERIFY(QTest::qWaitForWindowExposed(&map));
        if (satellite)
            QTest::mouseClick(map.findChild<QAbstractButton *>(QStringLiteral("mapSegmentSatellite")), Qt::LeftButton);
        QTRY_VERIFY(m_server->count() > 0 && MapTileCache::instance().downloadsRunning() == 0);
        const QImage image = settled(map);
        // The route line between two of its points.
        const QList<GeoPoint> route = tripRoute();
        const QPointF a = map.view()->toScreen(route.at(0));
        const QPointF b = map.view()->toScreen(route.at(1));
        QCOMPARE(image.pixel(((a + b) / 2).toPoint()), kRouteLineColor);
        savePicture(image, satellite ? QStringLiteral("transport_map_satellite.png") : QStringLiteral("transport_map_street.png"));
    }

    void cards_data()
    {
        QTest::addColumn<bool>("satellite");
        QTest::newRow("street") << false;
        QTest::newRow("satellite") << true;
    }

    void cards()
    {
        // The all-vans grid: full cards on the top row, compact ones below; one card rotated.
        QFETCH(bool, satellite);
        QWidget page;
        page.resize(1280, 720);
        auto *grid = new QGridLayout(&page);
        grid->setContentsMargins(16, 16, 16, 16);
        grid->setSpacing(16);
        QList<ToggleMap *> maps;
        for (int i = 0; i < 6; ++i) {
            const bool compact = i >= 3;
            ToggleMapInputs inputs = tripInputs(compact ? FlatMarkerSize::allVansCompact : FlatMarkerSize::allVansCard, compact ? 13.5 : 14);
            inputs.polylines.clear();
            inputs.markers.remove(0, 2); // no route ends on the all-vans cards
            auto *map = new ToggleMap(inputs, &page);
            map->setCornerRadius(16);
            if (satellite)
                map->setSatellite(true);
            grid->addWidget(map, i / 3, i % 3);
            maps.append(map);
        }
        maps.at(2)->view()->setRotation(30);
        maps.at(4)->view()->setCamera({30.7420, 76.7700}, 15.2);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTRY_VERIFY(m_server->count() > 0 && MapTileCache::instance().downloadsRunning() == 0);
        const QImage image = settled(page);
        savePicture(image, satellite ? QStringLiteral("transport_cards_satellite.png") : QStringLiteral("transport_cards_street.png"));
        // The rounded corner of a card shows the page behind it, not the map.
        const QPoint corner = maps.first()->mapTo(&page, QPoint(1, 1));
        QVERIFY(image.pixel(corner) != image.pixel(maps.first()->mapTo(&page, QPoint(40, 40))));
    }

    void missingTileShowsTheGround()
    {
        MapTileCache::instance().clear();
        m_lacksColumn = true;
        // Where the street server has no tile the ground shows under the markers.
        ToggleMapInputs inputs;
        inputs.center = {30.7333, 76.7794};
        inputs.zoom = 14;
        inputs.userAgentAppId = MapTileConfig::appId();
        inputs.markers.append(flatVanMarker(kSchool, QStringLiteral("PB 65 AX 1024"), FlatMarkerSize::detailsSheet));
        ToggleMap map(inputs);
        map.resize(1280, 720);
        map.show();
        QVERIFY(QTest::qWaitForWindowExposed(&map));
        QTRY_VERIFY(m_server->count() > 0 && MapTileCache::instance().downloadsRunning() == 0);
        const QImage image = settled(map);
        savePicture(image, QStringLiteral("transport_map_missing_tile.png"));
        // The school stands in the column of tiles the server lacks: ground there, tiles beside it.
        QCOMPARE(image.pixel(640, 700), 0xFFE0E0E0u);
        QVERIFY(image.pixel(640 + 300, 700) != 0xFFE0E0E0u);
        QVERIFY(image.pixel(640 - 300, 700) != 0xFFE0E0E0u);
    }
};

QB_TEST_MAIN(TransportMapPicturesTest)
#include "test_transport_map_pictures.moc"
