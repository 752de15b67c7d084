// The transport map: the camera follow rule, the recentre control, the Map/Satellite switch
// against a loopback tile server, the tile settings, and the markers it is fed (route ends
// and line, the flat van and home markers, the pointer triangle).
#include "core/app_theme.h"
#include "support/environment.h"
#include "support/images.h"
#include "support/loopback_backend.h"

#include "screens/transport/toggle_map.h"
#include "screens/transport/transport_markers.h"
#include "services/api_config.h"
#include "services/map_tile_config.h"
#include "widgets/map_tile_cache.h"

#include <QAbstractButton>
#include <QDir>
#include <QPainter>
#include <QSettings>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using namespace qb::transport;

namespace {

// The fill a TileMapView shows where no tile is drawn. flatMarkers() compares pixels with it
// exactly, so the opaque alpha byte is part of the value.
constexpr QRgb kGround = 0xFFE0E0E0;
// The two places differ in both latitude and longitude. Most tests start the map at kSchool and
// use kElsewhere as the new centre or as the place the user moved to.
const GeoPoint kSchool{30.7333, 76.7794};
const GeoPoint kElsewhere{30.7046, 76.7179};

ToggleMapInputs inputsAt(const GeoPoint &center, double zoom = 15, std::optional<double> recenterZoom = std::nullopt)
{
    ToggleMapInputs inputs;
    inputs.center = center;
    inputs.zoom = zoom;
    inputs.recenterZoom = recenterZoom;
    inputs.userAgentAppId = QStringLiteral("com.tavenmoor.app");
    return inputs;
}

std::optional<double> recenterOf(double value)
{
    return value > 0 ? std::optional<double>(value) : std::nullopt;
}

// The number of pixels of image inside area that have exactly color.
int countColor(const QImage &image, const QRect &area, QRgb color)
{
    int n = 0;
    // Clipping keeps pixel() within the image, where its coordinates must lie. If the area misses
    // the image entirely, the intersection is empty, neither loop runs and the count is 0.
    const QRect clipped = area.intersected(image.rect());
    // QRect::bottom() and right() are the last row and column inside the rectangle, hence the <=
    // in both loops.
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            n += image.pixel(x, y) == color;
    return n;
}

} // namespace

// Lets GeoPoint travel through QVariant, which addColumn<GeoPoint>() and QFETCH rely on. The macro
// belongs at global scope, so it stands after the anonymous namespace and spells out the qualified
// name.
Q_DECLARE_METATYPE(qb::GeoPoint)

class ToggleMapTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<LoopbackBackend> m_server;

    // Builds an address such as origin + "/osm/". The folder becomes the first part of each
    // request path, which is how the tests tell street tiles from satellite tiles. It needs the
    // server that init() creates.
    QString base(const char *folder) const { return m_server->origin() + QLatin1Char('/') + QLatin1String(folder) + QLatin1Char('/'); }

    // Returns a map that is already on screen, since camera moves made before the first layout are
    // ignored. It returns an empty pointer if the window is not exposed in time. QVERIFY cannot be
    // used in a function that returns a value, so each caller checks the pointer itself.
    static std::unique_ptr<ToggleMap> shown(ToggleMapInputs inputs, QSize size = QSize(420, 300))
    {
        auto map = std::make_unique<ToggleMap>(std::move(inputs));
        map->resize(size);
        map->show();
        if (!QTest::qWaitForWindowExposed(map.get()))
            return {};
        return map;
    }

private slots:
    // Qt Test runs this once, before the first test. The version becomes part of the User-Agent
    // header that satelliteAndBackKeepsTheCamera() compares.
    void initTestCase()
    {
        QCoreApplication::setApplicationVersion(QStringLiteral("1.0.2+7"));
    }

    // Runs before each test function and again for each of its data rows, so every row starts with
    // its own server, an empty request record and an empty tile cache.
    void init()
    {
        m_server = std::make_unique<LoopbackBackend>();
        const QByteArray tile = pngBytes(QSize(256, 256), QColor(0xA7, 0xC9, 0x9B));
        // The lambda holds its own copy of the PNG bytes, because the server goes on answering
        // after init() has returned and the local variable is gone.
        m_server->otherwise([tile](const RecordedRequest &) { return CannedReply::text(tile, 200, "image/png"); });
        MapTileConfig::setOverride(base("osm"), base("esri"));
        MapTileCache::instance().clear();
    }

    // The cache and the address override are shared by the whole process, so both are reset here.
    // That happens before the server goes away, because the override still names its origin.
    void cleanup()
    {
        MapTileCache::instance().clear();
        MapTileConfig::setOverride({}, {});
        m_server.reset();
    }

    void followRule_data()
    {
        QTest::addColumn<GeoPoint>("next");
        QTest::addColumn<double>("cameraZoom");
        QTest::addColumn<double>("recenterZoom"); // 0: none given
        QTest::addColumn<bool>("moves");
        // Compared only in rows where the camera moves; the 0.0 in the "stays" rows is a filler.
        QTest::addColumn<double>("zoom");
        QTest::newRow("same centre: the camera stays") << kSchool << 12.0 << 0.0 << false << 0.0;
        QTest::newRow("same centre, recentre zoom given: stays") << kSchool << 0.0 << 17.0 << false << 0.0;
        QTest::newRow("new centre keeps the current zoom") << kElsewhere << 12.5 << 17.0 << true << 12.5;
        QTest::newRow("zoom 0 falls back to the recentre zoom") << kElsewhere << 0.0 << 15.5 << true << 15.5;
        QTest::newRow("zoom below 0 falls back to the recentre zoom") << kElsewhere << -1.0 << 17.0 << true << 17.0;
        QTest::newRow("zoom 0 without a recentre zoom: 16.5") << kElsewhere << 0.0 << 0.0 << true << 16.5;
        // A change of 0.0001 degrees in one coordinate is enough to count as a new centre.
        QTest::newRow("only the latitude moved") << GeoPoint{30.7334, 76.7794} << 14.0 << 0.0 << true << 14.0;
    }

    void followRule()
    {
        QFETCH(GeoPoint, next);
        QFETCH(double, cameraZoom);
        QFETCH(double, recenterZoom);
        QFETCH(bool, moves);
        QFETCH(double, zoom);
        const auto target = followCenter(kSchool, next, cameraZoom, recenterOf(recenterZoom));
        // QCOMPARE leaves the function on a mismatch, so the optional is dereferenced below only
        // when it really holds a target.
        QCOMPARE(target.has_value(), moves);
        if (moves)
            QCOMPARE(*target, (CameraTarget{next, zoom}));
    }

    void recentreZoom_data()
    {
        QTest::addColumn<double>("recenterZoom");
        QTest::addColumn<double>("zoom");
        // This fallback differs from the 16.5 used when the map follows a new centre from zoom 0,
        // so the two must not be merged into one constant.
        QTest::newRow("none given: 16.8") << 0.0 << 16.8;
        QTest::newRow("the trip map's 15.5") << 15.5 << 15.5;
        QTest::newRow("the single van's 17") << 17.0 << 17.0;
    }

    void recentreZoom()
    {
        QFETCH(double, recenterZoom);
        QFETCH(double, zoom);
        // The user zoomed right out and dragged away; the control brings the centre back.
        auto map = shown(inputsAt(kSchool, 15, recenterOf(recenterZoom)));
        QVERIFY(map);
        // Moves both centre and zoom away from the inputs, so the checks after the click can pass
        // only if the control restores both.
        QVERIFY(map->view()->moveCamera(kElsewhere, 0));
        auto *control = map->findChild<QAbstractButton *>(QStringLiteral("mapRecenterButton"));
        QVERIFY(control);
        QTest::mouseClick(control, Qt::LeftButton);
        QCOMPARE(map->view()->center(), kSchool);
        QCOMPARE(map->view()->zoom(), zoom);
    }

    void cameraFollowsTheCentre_data()
    {
        QTest::addColumn<double>("userZoom");
        QTest::addColumn<double>("recenterZoom");
        QTest::addColumn<bool>("newCentre");
        QTest::addColumn<GeoPoint>("center");
        QTest::addColumn<double>("zoom");
        // Must equal the position cameraFollowsTheCentre() passes to moveCamera(), since the first
        // row expects the camera to be still there.
        const GeoPoint dragged{30.72, 76.75};
        QTest::newRow("same centre after the user moved the map") << 13.0 << 0.0 << false << dragged << 13.0;
        QTest::newRow("a new centre keeps the current zoom") << 13.0 << 0.0 << true << kElsewhere << 13.0;
        QTest::newRow("zoomed to 0: 16.5") << 0.0 << 0.0 << true << kElsewhere << 16.5;
        QTest::newRow("zoomed to 0: the recentre zoom") << 0.0 << 17.0 << true << kElsewhere << 17.0;
    }

    void cameraFollowsTheCentre()
    {
        QFETCH(double, userZoom);
        QFETCH(double, recenterZoom);
        QFETCH(bool, newCentre);
        QFETCH(GeoPoint, center);
        QFETCH(double, zoom);
        auto map = shown(inputsAt(kSchool, 15, recenterOf(recenterZoom)));
        QVERIFY(map);
        QVERIFY(map->view()->moveCamera({30.72, 76.75}, userZoom));
        // The new inputs ask for zoom 15, yet no row expects 15: a rebuild takes the zoom from the
        // camera, or from a fallback when the camera is at 0, and not from inputs.zoom.
        ToggleMapInputs next = inputsAt(newCentre ? kElsewhere : kSchool, 15, recenterOf(recenterZoom));
        // The first inputs have no markers. Adding one here shows that a rebuild takes over new
        // markers even in the row where the camera stays put.
        next.markers.append(flatVanMarker(kElsewhere, QStringLiteral("PB 65 AX 1024"), FlatMarkerSize::detailsSheet));
        map->rebuild(next);
        QCOMPARE(map->view()->center(), center);
        QCOMPARE(map->view()->zoom(), zoom);
        QCOMPARE(map->view()->markers().size(), 1);
    }

    void movesBeforeTheFirstLayoutAreIgnored()
    {
        // Built directly instead of through shown(), because the map must not have been laid out
        // when rebuild() and recenter() are called.
        ToggleMap map(inputsAt(kSchool, 14));
        map.rebuild(inputsAt(kElsewhere, 14));
        map.recenter();
        // Either call taking effect would show here: both would lead to kElsewhere, and recenter()
        // without a given zoom would also change 14 to 16.8.
        QCOMPARE(map.view()->center(), kSchool);
        QCOMPARE(map.view()->zoom(), 14.0);
        // Later centres are followed once it is on screen.
        map.resize(300, 200);
        map.show();
        QVERIFY(QTest::qWaitForWindowExposed(&map));
        map.rebuild(inputsAt(kSchool, 14));
        QCOMPARE(map.view()->center(), kSchool);
    }

    void satelliteAndBackKeepsTheCamera()
    {
        auto map = shown(inputsAt(kSchool, 15));
        QVERIFY(map);
        QVERIFY(!map->isSatellite());
        // Tiles are fetched asynchronously, so last() is read only after at least one request has
        // arrived.
        QVERIFY(m_server->waitForRequests(1));
        QVERIFY(m_server->last().path.startsWith(QLatin1String("/osm/15/")));
        QCOMPARE(m_server->last().header("user-agent"), QByteArray("Quillbury/1.0.2+7 (com.tavenmoor.app)"));
        QCOMPARE(map->view()->source().attribution, QStringLiteral("© OpenStreetMap contributors"));

        // A place and a fractional zoom that match neither the inputs nor a fallback, so a camera
        // reset during the switch cannot go unnoticed.
        const GeoPoint place{30.71, 76.76};
        QVERIFY(map->view()->moveCamera(place, 13.25));
        auto *satellite = map->findChild<QAbstractButton *>(QStringLiteral("mapSegmentSatellite"));
        auto *street = map->findChild<QAbstractButton *>(QStringLiteral("mapSegmentMap"));
        QVERIFY(satellite && street);
        QVERIFY(street->isChecked());
        QTest::mouseClick(satellite, Qt::LeftButton);
        QVERIFY(map->isSatellite());
        QVERIFY(satellite->isChecked() && !street->isChecked());
        QCOMPARE(map->view()->center(), place);
        QCOMPARE(map->view()->zoom(), 13.25);
        // The imagery's tiles: level 13, row before column.
        const QString tile = map->view()->source().tileUrlAt(place, 13.25).path();
        // At level 13 the world is 8192 tiles wide. Longitude 76.76 gives (76.76 + 180) / 360 ×
        // 8192 ≈ 5842.7, so column 5842; the latitude gives row 3361. Zoom 13.25 uses the tiles of
        // level 13.
        QCOMPARE(tile, QStringLiteral("/esri/ArcGIS/rest/services/World_Imagery/MapServer/tile/13/3361/5842"));
        // The lambda is called anew at each retry and searches all requests so far, because the
        // wanted tile may arrive among others and in any order. Only the request for exactly this
        // tile has its header checked.
        QTRY_VERIFY([&] {
            for (const RecordedRequest &request : m_server->requests())
                if (request.path == tile)
                    return request.header("user-agent") == "Quillbury/1.0.2+7 (com.tavenmoor.app)";
            return false;
        }());
        QVERIFY(map->view()->source().attribution.contains(QLatin1String("Esri")));

        // A rebuild keeps the choice; the other segment goes back at the same place.
        map->rebuild(inputsAt(kSchool, 15));
        // The inputs passed to rebuild() do not mention satellite, so the choice has to live in
        // the map itself.
        QVERIFY(map->isSatellite());
        QTest::mouseClick(street, Qt::LeftButton);
        QVERIFY(!map->isSatellite());
        // The rebuild named kSchool, which was also the previous input centre. The follow rule
        // compares the old and new inputs, not the camera's position, so the camera stays at the
        // place it was moved to.
        QCOMPARE(map->view()->center(), place);
        QCOMPARE(map->view()->zoom(), 13.25);

        // A map opened later starts on the street map.
        QTest::mouseClick(satellite, Qt::LeftButton);
        // The map is destroyed while it shows satellite imagery, which makes the check on the
        // later map meaningful: the choice ends with the widget.
        map.reset();
        auto later = shown(inputsAt(kSchool, 15));
        QVERIFY(later);
        QVERIFY(!later->isSatellite());
        QVERIFY(later->findChild<QAbstractButton *>(QStringLiteral("mapSegmentMap"))->isChecked());
        QVERIFY(later->view()->source().baseUrl.endsWith(QLatin1String("/osm/")));
    }

    void controlsSitTopRight()
    {
        auto map = shown(inputsAt(kSchool, 15), QSize(500, 280));
        QVERIFY(map);
        auto *controls = map->findChild<QWidget *>(QStringLiteral("mapControls"));
        auto *recenter = map->findChild<QWidget *>(QStringLiteral("mapRecenterButton"));
        auto *segments = map->findChild<QWidget *>(QStringLiteral("mapSourceSwitch"));
        QVERIFY(controls && recenter && segments);
        QCOMPARE(controls->geometry().top(), 8);
        // QRect::right() is the last column inside the rectangle, so a margin of 8 in a map 500
        // wide puts it at 500 - 8 - 1 = 491.
        QCOMPARE(controls->geometry().right(), 500 - 8 - 1);
        // With right() being the last column inside, this asks for at least five free pixel
        // columns between the two controls: if the button ends at 27, the switch may start at 33.
        QVERIFY(recenter->geometry().right() + 6 <= segments->geometry().left());
        QCOMPARE(recenter->size(), QSize(28, 28));
    }

    void userAgent_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QByteArray>("agent");
        QTest::newRow("with a version") << "1.0.2+7" << QByteArray("Quillbury/1.0.2+7 (com.tavenmoor.app)");
        QTest::newRow("without one") << "" << QByteArray("Quillbury (com.tavenmoor.app)");
    }

    void userAgent()
    {
        QFETCH(QString, version);
        QFETCH(QByteArray, agent);
        // tileUserAgent() takes only the app id as an argument and reads the version from the
        // application, so it has to be set before the call.
        QCoreApplication::setApplicationVersion(version);
        QCOMPARE(tileUserAgent(QStringLiteral("com.tavenmoor.app")), agent);
        // The version is process-wide and initTestCase() sets it only once, so it is put back for
        // the rows and tests that follow.
        QCoreApplication::setApplicationVersion(QStringLiteral("1.0.2+7"));
    }

    void tileSettings_data()
    {
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("street");
        QTest::newRow("defaults: the public service") << "" << "" << "https://tile.openstreetmap.org/";
        QTest::newRow("settings.ini") << "" << "http://tiles.school.lan/osm/" << "http://tiles.school.lan/osm/";
        QTest::newRow("the environment before the file") << "http://127.0.0.1:9/t/" << "http://tiles.school.lan/osm/" << "http://127.0.0.1:9/t/";
    }

    void tileSettings()
    {
        QFETCH(QString, environment);
        QFETCH(QString, file);
        QFETCH(QString, street);
        // Lifts the loopback addresses set by init(); otherwise they would hide the values from
        // the environment, the file and the defaults.
        MapTileConfig::setOverride({}, {});
        // QDir::mkpath() creates missing parent folders too and succeeds if the folder already
        // exists.
        QDir().mkpath(QFileInfo(ApiConfig::settingsFilePath()).absolutePath());
        {
            // The inner scope matters: the QSettings destructor writes pending changes to disk,
            // and that must happen before reload() reads the file.
            QSettings settings(ApiConfig::settingsFilePath(), QSettings::IniFormat);
            // Removing the whole group first keeps keys from an earlier row from leaking into one
            // that expects the defaults.
            settings.remove(QStringLiteral("map"));
            if (!file.isEmpty()) {
                settings.setValue(QStringLiteral("map/street_url"), file);
                settings.setValue(QStringLiteral("map/app_id"), QStringLiteral("org.example.school"));
            }
        }
        // The variable is removed for rows without an environment value, so one inherited from the
        // shell cannot decide the result.
        if (environment.isEmpty())
            qunsetenv("QUILLBURY_MAP_STREET_URL");
        else
            qputenv("QUILLBURY_MAP_STREET_URL", environment.toUtf8());
        // Comes after both the file and the environment are in place, so that the configuration
        // picks up this row's values.
        MapTileConfig::reload();
        QCOMPARE(MapTileConfig::streetBaseUrl(), street);
        QCOMPARE(MapTileConfig::satelliteBaseUrl(), QStringLiteral("https://server.arcgisonline.com/"));
        // Each setting is resolved on its own. In the third row the street address comes from the
        // environment while the app id still comes from the file.
        QCOMPARE(MapTileConfig::appId(), file.isEmpty() ? QStringLiteral("com.tavenmoor.app") : QStringLiteral("org.example.school"));
        // The environment and the settings file outlive this row, so both are cleared and the
        // configuration is read again for later tests.
        qunsetenv("QUILLBURY_MAP_STREET_URL");
        QSettings(ApiConfig::settingsFilePath(), QSettings::IniFormat).remove(QStringLiteral("map"));
        MapTileConfig::reload();
    }

    void routeLayers_data()
    {
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("markers");
        QTest::addColumn<int>("lines");
        QTest::newRow("no points") << 0 << 0 << 0;
        QTest::newRow("one point: the start alone") << 1 << 1 << 0;
        QTest::newRow("two points: both ends and the line") << 2 << 2 << 1;
        QTest::newRow("five points") << 5 << 2 << 1;
    }

    void routeLayers()
    {
        QFETCH(int, points);
        QFETCH(int, markers);
        QFETCH(int, lines);
        QList<GeoPoint> route;
        // Both coordinates grow with i, so no two points are equal and the first and last can be
        // told apart.
        for (int i = 0; i < points; ++i)
            route.append({30.70 + i * 0.01, 76.70 + i * 0.005});
        // The namespace is needed because, inside this class, the bare name would find the test
        // slot routeLayers() instead.
        const RouteLayers layers = transport::routeLayers(route);
        QCOMPARE(layers.markers.size(), markers);
        QCOMPARE(layers.polylines.size(), lines);
        if (markers > 0) {
            QCOMPARE(layers.markers.first().point, route.first());
            QCOMPARE(layers.markers.first().size, QSizeF(38, 38));
            // The marker is centred on its point, unlike the van and home markers, which stand on
            // theirs.
            QVERIFY(!layers.markers.first().standsAbove);
        }
        // With a single point the last marker is also the first, so this is checked only when
        // there are two.
        if (markers > 1)
            QCOMPARE(layers.markers.last().point, route.last());
        if (lines > 0) {
            QCOMPARE(layers.polylines.first().points, route);
            QCOMPARE(layers.polylines.first().width, 4.0);
            QCOMPARE(layers.polylines.first().color.rgba(), Palette::brand.light);
        }
    }

    void routeEndsArePainted()
    {
        // The green ring and the red pin, each centred on its point.
        TileMapView view;
        view.resize(300, 200);
        // The size and camera are set before fromScreen(), because the conversion depends on both.
        // In this 300 × 200 view kSchool lies at (150, 100), and the two ends are placed 70 pixels
        // to either side of it.
        view.setCamera(kSchool, 15);
        const GeoPoint start = view.fromScreen(QPointF(80, 100));
        const GeoPoint end = view.fromScreen(QPointF(220, 100));
        const RouteLayers layers = transport::routeLayers({start, end});
        view.setMarkers(layers.markers);
        const QImage image = view.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        // A marker of 38 × 38 centred on (80, 100) starts at 80 - 19 = 61 and 100 - 19 = 81; the
        // end marker starts at 220 - 19 = 201. A minimum is enough, as blended edge pixels do not
        // match the exact colour.
        QVERIFY(countColor(image, QRect(61, 81, 38, 38), kRouteStartColor) > 20);
        QVERIFY(countColor(image, QRect(201, 81, 38, 38), kRouteEndColor) > 20);
        // The strips at the left and right edges lie outside both marker boxes, so neither colour
        // may appear in them.
        QCOMPARE(countColor(image, QRect(0, 0, 55, 200), kRouteStartColor), 0);
        QCOMPARE(countColor(image, QRect(245, 0, 55, 200), kRouteEndColor), 0);
    }

    void flatMarkers_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("size");
        QTest::addColumn<QSizeF>("box");
        QTest::addColumn<QRgb>("labelFill");
        QTest::addColumn<QRgb>("circleFill");
        // The size is stored in the table as an int and cast back to FlatMarkerSize in
        // flatMarkers().
        const auto details = int(FlatMarkerSize::detailsSheet);
        const auto compact = int(FlatMarkerSize::allVansCompact);
        QTest::newRow("van, details sheet") << "van" << details << QSizeF(130, 74) << 0xFF1E3A8Au << Palette::brand.light;
        QTest::newRow("van, single van") << "van" << int(FlatMarkerSize::singleVan) << QSizeF(135, 74) << 0xFF1E3A8Au << Palette::brand.light;
        QTest::newRow("van, compact card") << "van" << compact << QSizeF(110, 64) << 0xFF1E3A8Au << Palette::brand.light;
        QTest::newRow("home on its way") << "home" << details << QSizeF(145, 74) << 0xFF0F172Au << 0xFFF59E0Bu;
        QTest::newRow("home dropped") << "dropped" << details << QSizeF(145, 74) << 0xFF064E3Bu << 0xFF10B981u;
        QTest::newRow("home dropped, compact card") << "dropped" << compact << QSizeF(120, 64) << 0xFF064E3Bu << 0xFF10B981u;
    }

    void flatMarkers()
    {
        QFETCH(QString, kind);
        QFETCH(int, size);
        QFETCH(QSizeF, box);
        QFETCH(QRgb, labelFill);
        QFETCH(QRgb, circleFill);
        TileMapView view;
        view.resize(400, 300);
        // kSchool is at the middle of the 400 × 300 view, so the marker's point falls on (200,
        // 150).
        view.setCamera(kSchool, 15);
        const auto variant = FlatMarkerSize(size);
        const MapMarker marker = kind == QLatin1String("van")
            ? flatVanMarker(kSchool, QStringLiteral("PB 65 AX 1024"), variant)
            : flatHomeMarker(kSchool, QStringLiteral("Meera Nair"), kind == QLatin1String("dropped"), variant);
        QCOMPARE(marker.size, box);
        QVERIFY(marker.standsAbove);
        view.setMarkers({marker});
        const QImage image = view.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        // Everything lies in the box standing on the point (200, 150).
        const QRect inBox(int(200 - box.width() / 2), int(150 - box.height()), int(box.width()), int(box.height()));
        // Only lower bounds, since whatever is drawn on top of a fill and the smoothed edges take
        // pixels away from it.
        QVERIFY(countColor(image, inBox, labelFill) > 50);
        QVERIFY(countColor(image, inBox, circleFill) > 100);
        // Nothing of it outside the box, and nothing below the point.
        QCOMPARE(countColor(image, image.rect(), labelFill), countColor(image, inBox, labelFill));
        QCOMPARE(countColor(image, image.rect(), circleFill), countColor(image, inBox, circleFill));
        // The area is rows 151 to 299, 149 rows of 400 pixels, and each of them must still be bare
        // ground. No tile source is set on this view, so no tiles cover it.
        QCOMPARE(countColor(image, QRect(0, 151, 400, 149), kGround), 400 * 149);
    }

    void homeLabel_data()
    {
        QTest::addColumn<bool>("dropped");
        QTest::addColumn<QString>("label");
        QTest::newRow("on its way") << false << "Meera Nair";
        QTest::newRow("dropped") << true << "Meera Nair (Dropped)";
    }

    void homeLabel()
    {
        QFETCH(bool, dropped);
        QFETCH(QString, label);
        QCOMPARE(homeMarkerLabel(QStringLiteral("Meera Nair"), dropped), label);
    }

    void pointerTriangle()
    {
        QImage image(40, 24, QImage::Format_ARGB32);
        // A new QImage has undefined contents. Clearing it to transparent lets an alpha of 0 mean
        // "never painted" in the checks below.
        image.fill(Qt::transparent);
        {
            // The painter lives in its own scope so that it has finished with the image before the
            // pixels are read.
            QPainter painter(&image);
            MarkerPointerPainter{QColor::fromRgba(0xFF1D4ED8)}.paint(painter, QRectF(0, 0, 40, 24));
        }
        const QRgb fill = 0xFF1D4ED8;
        QCOMPARE(image.pixel(20, 1), fill);  // along the top edge
        QCOMPARE(image.pixel(3, 0), fill);
        QCOMPARE(image.pixel(36, 0), fill);
        // With straight sides running from the top corners to (20, 24), row 20 is filled only from
        // about x = 17 to 23, so x = 20 is well inside.
        QCOMPARE(image.pixel(20, 20), fill); // down to the tip
        QCOMPARE(qAlpha(image.pixel(2, 20)), 0);
        QCOMPARE(qAlpha(image.pixel(37, 20)), 0);
        // In row 16 the same sides leave roughly x = 14 to 26 filled. Pixel 8 would be covered by
        // a rectangle or a much blunter shape, but not by this triangle.
        QCOMPARE(qAlpha(image.pixel(8, 16)), 0);
    }

    void pointerRepaintsOnlyForANewColour_data()
    {
        QTest::addColumn<QColor>("before");
        QTest::addColumn<QColor>("after");
        QTest::addColumn<bool>("repaint");
        QTest::newRow("same colour") << QColor(0x1D, 0x4E, 0xD8) << QColor(0x1D, 0x4E, 0xD8) << false;
        QTest::newRow("another colour") << QColor(0x1D, 0x4E, 0xD8) << QColor(0x05, 0x96, 0x69) << true;
    }

    void pointerRepaintsOnlyForANewColour()
    {
        QFETCH(QColor, before);
        QFETCH(QColor, after);
        QFETCH(bool, repaint);
        // The new painter is the one asked and the previous one is the argument.
        QCOMPARE(MarkerPointerPainter{after}.shouldRepaint(MarkerPointerPainter{before}), repaint);
    }
};

QB_TEST_MAIN(ToggleMapTest)
#include "test_toggle_map.moc"
