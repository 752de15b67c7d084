// The tile map of the kit: tile addresses, what it asks the tile server for (and what it does
// not ask for again), where markers and lines land in pixels, and the mouse gestures.
#include "support/environment.h"
#include "support/images.h"
#include "support/loopback_backend.h"
#include "support/window_clicks.h"

#include "widgets/map_tile_cache.h"
#include "widgets/tile_map_view.h"

#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace qb;
using namespace qb::test;

namespace {

// What the map shows where it has no tile. Many tests run without a tile source, so this is also
// the background they compare against.
constexpr QRgb kGround = 0xFFE0E0E0;
const QByteArray kAgent = "Quillbury/1.2.3 (com.tavenmoor.app)";
// Latitude first, then longitude. The tile columns expected below follow from the second number:
// (76.7794 + 180) / 360 × 2^15 = 23372.6, so column 23372 at zoom 15.
const GeoPoint kChandigarh{30.7333, 76.7794};

TileSource street(const QString &base)
{
    // 19 is the highest level this source has tiles for; beyond it the map enlarges those of 19.
    return {base, QStringLiteral("{z}/{x}/{y}.png"), 19, {}};
}

TileSource satellite(const QString &base)
{
    // This address takes the row before the column, the reverse of the street one, and its tiles
    // end at level 18.
    return {base, QStringLiteral("ArcGIS/rest/services/World_Imagery/MapServer/tile/{z}/{y}/{x}"), 18, {}};
}

// Fills its whole box with one colour, so a single pixel tells whether the box reaches there.
MapMarker solidMarker(const GeoPoint &point, QSizeF size, bool standsAbove, QColor color = Qt::red)
{
    return {point, size, standsAbove, [color](QPainter &painter, const QRectF &box) { painter.fillRect(box, color); }};
}

// Converted to one fixed format, so pixel() can be compared directly with the colour constants.
// grab() renders a widget that was never shown as well, which several tests use.
QImage picture(QWidget &widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

QSet<QString> paths(const LoopbackBackend &server, const QString &prefix = {})
{
    // A set hides repeats: it tells which tiles were asked for, not how often. Where a second
    // request matters, the tests also look at count() or go through requests().
    QSet<QString> result;
    for (const RecordedRequest &request : server.requests())
        if (request.path.startsWith(prefix))
            result.insert(request.path);
    return result;
}

} // namespace

// Every test gets its own server, but the tile cache is one instance for the whole run, which is
// why it is cleared around each test. Tests about requests first wait for them to arrive and then
// for the downloads to end, before they compare anything.
class TileMapViewTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<LoopbackBackend> m_server;
    // One flat colour, so any pixel covered by a loaded tile can be checked without knowing which
    // tile it belongs to.
    QByteArray m_tile = pngBytes(QSize(256, 256), QColor(0x9C, 0xC8, 0x8E));

    // The folder becomes the first part of each request path, so requests of different maps can be
    // told apart, and "fail" selects the 404 replies.
    QString base(const char *folder) const { return m_server->origin() + QLatin1Char('/') + QLatin1String(folder) + QLatin1Char('/'); }

    // A shown map of size at zoom 1 over (0, 0): four tiles of level 1 in view.
    std::unique_ptr<TileMapView> shownMap(const TileSource &source, QSize size = QSize(256, 256), double zoom = 1,
                                          GeoPoint center = {0, 0})
    {
        // Source, user agent, size and camera are set before show(), so that the first paint
        // already asks for the right tiles.
        auto map = std::make_unique<TileMapView>();
        map->setSource(source);
        map->setUserAgent(kAgent);
        map->resize(size);
        map->setCamera(center, zoom);
        map->show();
        // The result is null when the window never appears, so callers check it first.
        if (!QTest::qWaitForWindowExposed(map.get()))
            return {};
        return map;
    }

private slots:
    void init()
    {
        m_server = std::make_unique<LoopbackBackend>();
        // Everything below /fail/ is answered with 404; any other path gets the same tile.
        m_server->otherwise([this](const RecordedRequest &request) {
            if (request.path.startsWith(QLatin1String("/fail/")))
                return CannedReply::empty(404);
            return CannedReply::text(m_tile, 200, "image/png");
        });
        // Tiles or failures kept from an earlier test would change what the map asks for in this
        // one.
        MapTileCache::instance().clear();
        // failedTileRetries shortens the delay to 20 ms; this puts it back for whichever test
        // comes next.
        MapTileCache::instance().setRetryDelay(MapTileCache::kDefaultRetryDelayMs);
    }

    void cleanup()
    {
        MapTileCache::instance().clear();
        m_server.reset();
    }

    void tileUrls_data()
    {
        QTest::addColumn<bool>("satelliteSource");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QString>("path");
        // The same tile, column 23372 and row 13441, is expected from both sources, with only the
        // order of the two numbers swapped.
        QTest::newRow("street: x before y") << false << 15.0 << "15/23372/13441.png";
        QTest::newRow("satellite: y before x") << true << 15.0 << "ArcGIS/rest/services/World_Imagery/MapServer/tile/15/13441/23372";
        // 15.7 is rounded down, not to the nearest level: 16 would double the column and the row.
        QTest::newRow("street: fractional zoom takes the level below") << false << 15.7 << "15/23372/13441.png";
        QTest::newRow("street: native at 19") << false << 19.0 << "19/373962/215070.png";
        // The expected path equals the one of the row above, since level 20 has no tiles of its
        // own.
        QTest::newRow("street: 20 scales the tiles of 19") << false << 20.0 << "19/373962/215070.png";
        // One level lower halves both numbers of the street tile at 19: 373962 / 2 = 186981 and
        // 215070 / 2 = 107535.
        QTest::newRow("satellite: 19 scales the tiles of 18") << true << 19.0 << "ArcGIS/rest/services/World_Imagery/MapServer/tile/18/107535/186981";
        QTest::newRow("satellite: 20 scales the tiles of 18") << true << 20.0 << "ArcGIS/rest/services/World_Imagery/MapServer/tile/18/107535/186981";
        QTest::newRow("street: zoom 0 is the one world tile") << false << 0.0 << "0/0/0.png";
    }

    void tileUrls()
    {
        QFETCH(bool, satelliteSource);
        QFETCH(double, zoom);
        QFETCH(QString, path);
        const QString baseUrl = QStringLiteral("https://tiles.example.org/");
        const TileSource source = satelliteSource ? satellite(baseUrl) : street(baseUrl);
        QCOMPARE(source.tileUrlAt(kChandigarh, zoom).toString(), baseUrl + path);
        // A base URL without its closing slash gives the same address.
        TileSource bare = source;
        // Takes the slash off the end, so the address has to be joined with one put in.
        bare.baseUrl.chop(1);
        QCOMPARE(bare.tileUrlAt(kChandigarh, zoom).toString(), baseUrl + path);
    }

    void requestsVisibleTilesWithItsUserAgent()
    {
        // At zoom 1 the world is 512 pixels wide and (0, 0) lies at pixel 256. A view of 256 then
        // spans 128 to 384 both ways and touches all four tiles of the level.
        auto map = shownMap(street(base("osm")));
        QVERIFY(map);
        QVERIFY(m_server->waitForRequests(4));
        // The server having seen the requests does not mean the replies were taken in, so the end
        // of the downloads is awaited separately.
        QTRY_COMPARE(MapTileCache::instance().downloadsRunning(), 0);
        QCOMPARE(paths(*m_server), (QSet<QString>{"/osm/1/0/0.png", "/osm/1/1/0.png", "/osm/1/0/1.png", "/osm/1/1/1.png"}));
        for (const RecordedRequest &request : m_server->requests()) {
            QCOMPARE(request.header("user-agent"), kAgent);
            // Tile requests must carry neither a sign-in nor cookies.
            QVERIFY(request.header("authorization").isEmpty());
            QVERIFY(request.header("cookie").isEmpty());
        }
        // The loaded tiles are drawn: no ground is left in view.
        QTRY_COMPARE(picture(*map).pixel(128, 128), QColor(0x9C, 0xC8, 0x8E).rgba());
    }

    void fetchesNothingForAnAddressThatIsNotWeb()
    {
        // Announced before the map is shown, because the warning comes with painting. QtTest fails
        // the test if the message never arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not fetched from \"file:///tmp/tiles/\""));
        auto offline = shownMap(street(QStringLiteral("file:///tmp/tiles/")));
        QVERIFY(offline);
        offline->repaint();
        offline->repaint(); // named once in the log, however often it paints
        QCOMPARE(picture(*offline).pixel(128, 128), kGround);
        // A map with a web address in the same run asks the server; the other one never did.
        auto online = shownMap(street(base("osm")));
        QVERIFY(online);
        QVERIFY(m_server->waitForRequests(4));
        QTRY_COMPARE(MapTileCache::instance().downloadsRunning(), 0);
        for (const RecordedRequest &request : m_server->requests())
            QVERIFY2(request.path.startsWith(QLatin1String("/osm/")), qPrintable(request.path));
        // The loop above looks only at the paths; the count also shows that no tile was asked for
        // twice.
        QCOMPARE(m_server->count(), 4);
    }

    void newMarkersAndLinesRequestNoCachedTile()
    {
        auto map = shownMap(street(base("osm")));
        QVERIFY(map);
        QVERIFY(m_server->waitForRequests(4));
        QTRY_COMPARE(MapTileCache::instance().downloadsRunning(), 0);
        const QSet<QString> first = paths(*m_server);
        // Emptied so that what is recorded from here on comes from the changes below alone.
        m_server->clearRequests();

        map->setMarkers({solidMarker({10, 10}, {12, 12}, false)});
        map->setPolylines({{{{0, 0}, {20, 40}}, 4, Qt::blue}});
        map->repaint();
        // A second map over the same place shares the cache: nothing new either.
        auto twin = shownMap(street(base("osm")));
        QVERIFY(twin);
        // Zoomed in, the map wants new tiles: those, and only those, are asked for.
        QVERIFY(map->moveCamera({0, 0}, 3));
        QVERIFY(m_server->waitForRequests(1));
        QTRY_COMPARE(MapTileCache::instance().downloadsRunning(), 0);
        // The four tiles of level 1 are cached by now. One of them turning up here would mean that
        // the marker, the line, the second map or the move had asked for it again.
        for (const QString &path : paths(*m_server))
            QVERIFY2(!first.contains(path), qPrintable(path));
    }

    void failedTileRetries_data()
    {
        // The trigger picks what happens after the failure, and asksAgain says whether the failed
        // tiles may then be requested a second time.
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<bool>("asksAgain");
        QTest::newRow("another repaint") << "repaint" << false;
        QTest::newRow("back into view") << "back" << true;
        QTest::newRow("retry delay passed") << "delay" << true;
    }

    void failedTileRetries()
    {
        QFETCH(QString, trigger);
        QFETCH(bool, asksAgain);
        MapTileCache &cache = MapTileCache::instance();
        auto map = shownMap(street(base("fail")));
        QVERIFY(map);
        QVERIFY(m_server->waitForRequests(4));
        // With the view centred on (0, 0), tile 1/1/1 fills the lower right quarter, so pixel
        // (128, 128) is its first one.
        const QUrl centreTile(base("fail") + QStringLiteral("1/1/1.png"));
        QTRY_VERIFY(cache.hasFailed(centreTile));
        QTRY_COMPARE(cache.downloadsRunning(), 0);
        QCOMPARE(picture(*map).pixel(128, 128), kGround);

        if (trigger == QLatin1String("repaint")) {
            map->repaint();
            map->repaint();
        } else if (trigger == QLatin1String("back")) {
            // Far away (other tiles), then back where the failed ones are.
            QVERIFY(map->moveCamera({60, 100}, 5));
            // Painted at the far place before going back; otherwise the map might never be drawn
            // with the failed tiles out of view.
            map->repaint();
            QVERIFY(map->moveCamera({0, 0}, 1));
            map->repaint();
        } else {
            // Nothing is repainted by the test here: once the delay has passed, the new request
            // has to come by itself.
            cache.setRetryDelay(20);
        }
        if (asksAgain) {
            // Counts requests one by one, since the set from paths() could not show a repeat. The
            // comparison adds 1 or 0.
            const auto centreAsked = [this] {
                int n = 0;
                for (const RecordedRequest &request : m_server->requests())
                    n += request.path == QLatin1String("/fail/1/1/1.png");
                return n;
            };
            // The first request was the one that failed, so two mean it was asked for again. More
            // are allowed, because the retry fails as well and may be repeated.
            QTRY_VERIFY(centreAsked() >= 2);
        } else {
            // A map elsewhere asks for its tiles; the failed ones were not asked for again.
            auto other = shownMap(street(base("osm")));
            QVERIFY(other);
            // Waiting for the other map's tiles also gives a wrongly repeated request time to show
            // up.
            QTRY_VERIFY(paths(*m_server, QStringLiteral("/osm/")).size() == 4);
            QCOMPARE(paths(*m_server, QStringLiteral("/fail/")).size(), 4);
            // Four failed tiles and four of the other map make 8; the sets above would stay at
            // four each even if a tile had been requested twice.
            QCOMPARE(m_server->count(), 8);
        }
        // A retry gets a 404 too, so the ground stays in either case.
        QCOMPARE(picture(*map).pixel(128, 128), kGround);
    }

    void markersSitOnTheirPoints_data()
    {
        // Both offsets count from the marker's point, with negative y pointing up. Each pair lies
        // on either side of an edge or direction under test.
        QTest::addColumn<bool>("standsAbove");
        QTest::addColumn<double>("rotation");
        QTest::addColumn<QPoint>("inside");  // from the point, in screen pixels
        QTest::addColumn<QPoint>("outside");
        // A box 10 wide and 40 high.
        QTest::newRow("standing: bottom centre on the point") << true << 0.0 << QPoint(0, -2) << QPoint(0, 2);
        // Standing, the box spans 0 to 40 above the point: 38 up is still inside, 42 up is
        // outside.
        QTest::newRow("standing: reaches 40 up") << true << 0.0 << QPoint(0, -38) << QPoint(0, -42);
        // Centred, it spans 20 each way, so 18 is inside and 22 outside.
        QTest::newRow("centred: 20 up") << false << 0.0 << QPoint(0, -18) << QPoint(0, -22);
        QTest::newRow("centred: 20 down") << false << 0.0 << QPoint(0, 18) << QPoint(0, 22);
        // Markers turn with the map. A quarter turn clockwise takes up to the right, so the box
        // covers (30, 0) and leaves (0, -30) free.
        QTest::newRow("standing on a map turned 90°: lies to the right") << true << 90.0 << QPoint(30, 0) << QPoint(0, -30);
        QTest::newRow("standing on a map turned 180°: hangs below") << true << 180.0 << QPoint(0, 30) << QPoint(0, -30);
    }

    void markersSitOnTheirPoints()
    {
        QFETCH(bool, standsAbove);
        QFETCH(double, rotation);
        QFETCH(QPoint, inside);
        QFETCH(QPoint, outside);
        TileMapView map;
        map.resize(300, 200);
        map.setCamera(kChandigarh, 15);
        map.setRotation(rotation);
        // Taken from the screen after camera and rotation are set, so the marker's place is known
        // in pixels whatever the rotation.
        const GeoPoint point = map.fromScreen(QPointF(140, 90));
        map.setMarkers({solidMarker(point, {10, 40}, standsAbove)});
        const QImage image = picture(map);
        const QPoint at = map.toScreen(point).toPoint();
        // The way from screen to map and back must end on the same pixel, or the offsets below
        // would be counted from the wrong place.
        QCOMPARE(at, QPoint(140, 90));
        QCOMPARE(image.pixel(at + inside), QColor(Qt::red).rgba());
        QCOMPARE(image.pixel(at + outside), kGround);
    }

    void laterMarkersLieAbove()
    {
        TileMapView map;
        map.resize(200, 200);
        map.setCamera(kChandigarh, 15);
        // Both boxes cover the centre of the view, so its colour shows which one was painted last.
        map.setMarkers({solidMarker(kChandigarh, {30, 30}, false, Qt::red), solidMarker(kChandigarh, {10, 10}, false, Qt::blue)});
        QCOMPARE(picture(map).pixel(100, 100), QColor(Qt::blue).rgba());
    }

    void routeLineWidthColourAndCaps()
    {
        TileMapView map;
        map.resize(300, 200);
        map.setCamera(kChandigarh, 15);
        // The half pixel puts the line through the centres of row 100. With a width of 4 it covers
        // 98.5 to 102.5: rows 99 to 101 fully, 98 and 102 by half, 97 and 103 not at all. The
        // half-covered rows are left unchecked.
        const GeoPoint west = map.fromScreen(QPointF(50.5, 100.5));
        const GeoPoint east = map.fromScreen(QPointF(200.5, 100.5));
        const QColor blue = QColor::fromRgba(0xFF2563EB);
        map.setPolylines({{{west, east}, 4, blue}});
        const QImage image = picture(map);
        // Solid along the line, 4 pixels across.
        QCOMPARE(image.pixel(120, 100), blue.rgba());
        QCOMPARE(image.pixel(120, 99), blue.rgba());
        QCOMPARE(image.pixel(120, 101), blue.rgba());
        QCOMPARE(image.pixel(120, 103), kGround);
        QCOMPARE(image.pixel(120, 97), kGround);
        // A round cap: past the end on the line, not in the corner a square cap would fill.
        QCOMPARE(image.pixel(201, 100), blue.rgba());
        // The cap is a half circle of radius 2 around (200.5, 100.5). The nearest corner of this
        // pixel is 1.5 away both ways, about 2.12 in all, so it stays free; a square cap reaching
        // 202.5 would touch it.
        QCOMPARE(image.pixel(202, 102), kGround);
        QCOMPARE(image.pixel(202, 98), kGround);
        QCOMPARE(image.pixel(204, 100), kGround);
    }

    // A map inside a card: a rounded map shows the card's colour beyond its corners (no stale or
    // black pixels there), a square one fills its box with its own ground up to the corner.
    void cornersShowWhatLiesBehind_data()
    {
        // atCorner is the colour expected at the outermost corner pixels of the map: the card's
        // when rounded, the map's own ground when square.
        QTest::addColumn<qreal>("corner");
        QTest::addColumn<QRgb>("atCorner");
        QTest::newRow("rounded") << qreal(16) << QRgb(0xFF10B981);
        QTest::newRow("square") << qreal(0) << kGround;
    }

    void cornersShowWhatLiesBehind()
    {
        QFETCH(qreal, corner);
        QFETCH(QRgb, atCorner);
        QWidget card;
        // The card paints a colour of its own, so what shows through at the corners can be told
        // from the map's ground.
        card.setAutoFillBackground(true);
        QPalette ground = card.palette();
        ground.setColor(QPalette::Window, QColor::fromRgba(0xFF10B981));
        card.setPalette(ground);
        card.resize(240, 180);
        auto *map = new TileMapView(&card);
        map->setGeometry(20, 20, 200, 140);
        map->setCamera(kChandigarh, 15);
        map->setCornerRadius(corner);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        const QImage shown = picture(card);
        // The map starts at (20, 20) and is 200 by 140, so its last pixel is (219, 159).
        QCOMPARE(shown.pixel(20, 20), atCorner);
        QCOMPARE(shown.pixel(219, 159), atCorner);
        // The middle is the map's own ground (no tile source).
        QCOMPARE(shown.pixel(120, 90), kGround);
    }

    // A long route line crossing itself, the view's edges and many rows of the view, as the map
    // draws it and as plain Qt strokes it in one polyline over the same map without it: the
    // same pixels (the map strokes a straight view in bands of rows; a seam, a band drawn twice
    // or a join cut where the line leaves the view or a band would show).
    void routeLineIsOneStroke_data()
    {
        QTest::addColumn<double>("rotation");
        QTest::addColumn<qreal>("corner");
        QTest::addColumn<int>("frames");
        // A straight map lays its stroked bands on the view: under a rounded clip the pixels of
        // the clip's edge may round one level apart from a stroke made under it.
        QTest::addColumn<int>("tolerance");
        QTest::newRow("straight") << 0.0 << qreal(0) << 1 << 0;
        QTest::newRow("straight, rounded corners") << 0.0 << qreal(16) << 1 << 1;
        // With two frames only the second is compared, so it must look the same as a freshly
        // stroked one.
        QTest::newRow("straight, next frame from the lines' picture") << 0.0 << qreal(0) << 2 << 0;
        QTest::newRow("turned 30°") << 30.0 << qreal(0) << 1 << 0;
        QTest::newRow("turned 30°, rounded corners") << 30.0 << qreal(16) << 1 << 0;
    }

    void routeLineIsOneStroke()
    {
        QFETCH(double, rotation);
        QFETCH(qreal, corner);
        QFETCH(int, frames);
        QFETCH(int, tolerance);
        TileMapView map;
        // The odd size puts the centre of the view at (160.5, 120.5), on half pixels.
        map.resize(321, 241);
        map.setCamera(kChandigarh, 15);
        map.setRotation(rotation);
        map.setCornerRadius(corner);
        // Out and back, the way back crossing the way out, zigzagging between turns above and
        // below the view and turns a pixel or two from the rows where the bands meet (48, 96,
        // 144, 192): the round ends of those reach across into the next band.
        const double tops[] = {-40, 49.5, 97.25, 145.5, 193.75};
        const double bottoms[] = {280, 190.5, 142.75, 94.5, 46.25};
        QList<GeoPoint> points;
        for (int i = 0; i <= 40; ++i) {
            // The way out runs from -30 to 350 in steps of 19. The way back is moved by 9.5, half
            // a step, from 340.5 at i = 21 to -20.5 at i = 40, so its turns fall between those of
            // the way out and the strokes cross.
            const double x = i <= 20 ? -30 + i * 19.0 : -30 + (40 - i) * 19.0 + 9.5;
            // Odd points turn at the top and even ones at the bottom. The added i / 10 shifts the
            // choice of bottoms along the line: i = 20 gives (10 + 2) % 5 = 2, which is 142.75.
            const double y = i % 2 ? tops[(i / 2) % 5] : bottoms[(i / 2 + i / 10) % 5];
            points.append(map.fromScreen(QPointF(x, y)));
        }
        const MapPolyline line{points, 4, QColor::fromRgba(0xFF2563EB)};
        // Taken before the line is set: it is the ground the reference is stroked on and the
        // picture that lined pixels are counted against.
        const QImage bare = map.grab().toImage();
        map.setPolylines({line});
        QImage drawn;
        for (int frame = 0; frame < frames; ++frame)
            drawn = map.grab().toImage();

        QImage plain = bare;
        QPainter painter(&plain);
        // The clip is set before the painter is moved and turned, so it stays in the view's own
        // coordinates.
        if (corner > 0) {
            QPainterPath clip;
            clip.addRoundedRect(QRectF(map.rect()), corner, corner);
            painter.setClipPath(clip);
        }
        painter.setRenderHint(QPainter::Antialiasing);
        // Map points are drawn relative to the centre of the view, so the painter is moved there
        // first and then turned around it.
        painter.translate(map.width() / 2.0, map.height() / 2.0);
        painter.rotate(rotation);
        painter.setPen(QPen(line.color, line.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF origin = mercator::project(map.center(), map.zoom());
        QPolygonF stroked;
        for (const GeoPoint &point : points)
            stroked.append(mercator::project(point, map.zoom()) - origin);
        painter.drawPolyline(stroked);
        painter.end();

        QCOMPARE(drawn.size(), plain.size());
        const QImage a = drawn.convertToFormat(QImage::Format_ARGB32);
        const QImage b = plain.convertToFormat(QImage::Format_ARGB32);
        int lined = 0;
        QStringList differing;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                // Counts the pixels the line changed. Without the minimum below, two pictures with
                // hardly any line in them could match and pass.
                lined += a.pixel(x, y) != bare.pixel(x, y);
                const QRgb p = a.pixel(x, y);
                const QRgb q = b.pixel(x, y);
                // The largest difference in any one channel, alpha included, is what the tolerance
                // limits.
                const int apart = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q)),
                                            std::abs(qAlpha(p) - qAlpha(q))});
                // Only the first ten are kept, enough to find the place without flooding the log.
                if (apart > tolerance && differing.size() < 10)
                    differing.append(QStringLiteral("(%1, %2): %3 against %4").arg(x).arg(y).arg(a.pixel(x, y), 8, 16).arg(b.pixel(x, y), 8, 16));
            }
        }
        QVERIFY2(lined > 10000, qPrintable(QString::number(lined)));
        QVERIFY2(differing.isEmpty(), qPrintable(differing.join(QStringLiteral("; "))));
    }

    void movesBeforeTheFirstLayoutFail()
    {
        TileMapView map;
        map.setCamera(kChandigarh, 14);
        // The map has neither been sized nor shown yet. A refused move must leave the camera as
        // setCamera put it, and the same move succeeds further down, once the map is on screen.
        QVERIFY(!map.moveCamera({12, 77}, 10));
        QCOMPARE(map.center(), kChandigarh);
        QCOMPARE(map.zoom(), 14.0);
        map.resize(100, 100);
        map.show();
        QVERIFY(QTest::qWaitForWindowExposed(&map));
        QVERIFY(map.moveCamera({12, 77}, 10));
        QCOMPARE(map.zoom(), 10.0);
    }

    void dragMovesByTheDraggedDistance()
    {
        auto map = shownMap({}, QSize(400, 300), 15, kChandigarh);
        QVERIFY(map);
        const GeoPoint under = map->fromScreen(QPointF(100, 100));
        QTest::mousePress(map.get(), Qt::LeftButton, {}, QPoint(200, 200));
        QTest::mouseMove(map.get(), QPoint(230, 215));
        QTest::mouseMove(map.get(), QPoint(260, 230));
        const QPointF now = map->toScreen(under);
        // The drag goes 60 right and 30 down, so the point that was at (100, 100) has to be at
        // (160, 130). This is checked with the button still down, because a release may send the
        // map on.
        QVERIFY2(std::abs(now.x() - 160) < 0.01 && std::abs(now.y() - 130) < 0.01,
                 qPrintable(QStringLiteral("%1, %2").arg(now.x()).arg(now.y())));
        QTest::mouseRelease(map.get(), Qt::LeftButton, {}, QPoint(260, 230));
    }

    void quickReleaseFlingsOn()
    {
        auto map = shownMap({}, QSize(400, 300), 15, kChandigarh);
        QVERIFY(map);
        const GeoPoint under = map->fromScreen(QPointF(200, 150));
        QTest::mousePress(map.get(), Qt::LeftButton, {}, QPoint(100, 150));
        QTest::mouseMove(map.get(), QPoint(140, 150));
        QTest::mouseMove(map.get(), QPoint(180, 150));
        QTest::mouseRelease(map.get(), Qt::LeftButton, {}, QPoint(180, 150));
        // Dragged 80 to the right; the fling carries it further, then it stops.
        QTRY_VERIFY(map->toScreen(under).x() > 285);
        QVERIFY(std::abs(map->toScreen(under).y() - 150) < 0.01);
        double last = -1;
        // The macro calls the lambda again at each poll. The map counts as stopped when two polls
        // in a row give the same position; last starts at a value that the position does not have.
        QTRY_VERIFY([&] {
            const double x = map->toScreen(under).x();
            const bool still = x == last;
            last = x;
            return still;
        }());
    }

    void zoomGesturesKeepTheCursorPoint_data()
    {
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<double>("change");
        // One notch changes the zoom by half a level, a double-click by a whole one, and Shift
        // turns the double-click round.
        QTest::newRow("wheel up") << "wheel+" << 0.5;
        QTest::newRow("wheel down") << "wheel-" << -0.5;
        QTest::newRow("double-click") << "double" << 1.0;
        QTest::newRow("shift double-click") << "shift-double" << -1.0;
    }

    void zoomGesturesKeepTheCursorPoint()
    {
        QFETCH(QString, gesture);
        QFETCH(double, change);
        auto map = shownMap({}, QSize(400, 300), 15, kChandigarh);
        QVERIFY(map);
        // Away from the centre on purpose of the check: zooming in half a level around the centre
        // of the view instead would move this point to about (16, 249), far outside the allowed
        // 0.01.
        const QPoint cursor(70, 220);
        const GeoPoint under = map->fromScreen(cursor);
        if (gesture.startsWith(QLatin1String("wheel"))) {
            // Qt counts 120 units for one notch of an ordinary wheel.
            const int delta = gesture.endsWith(QLatin1Char('+')) ? 120 : -120;
            QWheelEvent wheel(cursor, map->mapToGlobal(cursor), {}, QPoint(0, delta), Qt::NoButton, {}, Qt::NoScrollPhase, false);
            QApplication::sendEvent(map.get(), &wheel);
        } else {
            const Qt::KeyboardModifiers modifiers = gesture.startsWith(QLatin1String("shift")) ? Qt::ShiftModifier : Qt::NoModifier;
            QVERIFY(doubleClickInWindow(map.get(), cursor, 60, modifiers));
        }
        QCOMPARE(map->zoom(), 15 + change);
        const QPointF now = map->toScreen(under);
        QVERIFY2(std::abs(now.x() - cursor.x()) < 0.01 && std::abs(now.y() - cursor.y()) < 0.01,
                 qPrintable(QStringLiteral("%1, %2").arg(now.x()).arg(now.y())));
    }

    void zoomStaysInItsRange()
    {
        auto map = shownMap({}, QSize(200, 200), 19.8, kChandigarh);
        QVERIFY(map);
        // A double-click adds a whole level, and 19.8 + 1 would be 20.8, so the zoom has to stop
        // at its upper end, 20.
        QVERIFY(doubleClickInWindow(map.get(), QPoint(100, 100)));
        QCOMPARE(map->zoom(), 20.0);
    }
};

QB_TEST_MAIN(TileMapViewTest)
#include "test_tile_map_view.moc"
