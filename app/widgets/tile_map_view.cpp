#include "widgets/tile_map_view.h"
#include "core/web_url.h"
#include "widgets/double_click_guard.h"
#include "widgets/map_tile_cache.h"
#include "widgets/wheel_guard.h"

#include <QDebug>
#include <QGestureEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPinchGesture>
#include <QPixmap>
#include <QSet>
#include <QWheelEvent>
#include <QSemaphore>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <utility>
#include <vector>

namespace qb {

namespace {

constexpr double kTileSize = 256;
// Levels above a missing tile searched for a coarser picture of it while it loads.
constexpr int kFallbackLevels = 4;
// A release faster than this (pixels per second) throws the map on.
constexpr double kFlingStartSpeed = 300;
constexpr double kFlingStopSpeed = 20;
// How fast a fling slows down (per second).
constexpr double kFlingDecay = 6;
constexpr int kFlingFrameMs = 16;
// Drag samples this recent give the release speed.
constexpr qint64 kSampleWindowMs = 100;
constexpr double kWheelZoomPerNotch = 0.5;
// Route points nearer than this (device pixels) to the last one kept are skipped.
constexpr double kLineStep = 0.1;
// Route points that move the line by less than this (device pixels) are left out of its path.
// With the step above the path stays within 0.35 of a device pixel of the route.
constexpr double kLineTolerance = 0.25;
// A straight map strokes its lines in bands of this many device rows, each clipped to its band:
// Qt's antialiasing rasteriser costs far more than twice as much for an outline twice as long,
// and every pixel of a band gets the same coverage as from one stroke of the whole line.
constexpr int kLineBandRows = 48;

// The points of line that keep it within tolerance of where it runs (Douglas-Peucker).
QPolygonF simplified(const QPolygonF &line, double tolerance)
{
    if (line.size() < 3)
        return line;
    std::vector<bool> keep(size_t(line.size()), false);
    keep.front() = keep.back() = true;
    std::vector<std::pair<qsizetype, qsizetype>> spans{{0, line.size() - 1}};
    while (!spans.empty()) {
        const auto [first, last] = spans.back();
        spans.pop_back();
        const QPointF a = line.at(first);
        const QPointF d = line.at(last) - a;
        const double length = std::hypot(d.x(), d.y());
        double farthest = -1;
        qsizetype at = -1;
        for (qsizetype i = first + 1; i < last; ++i) {
            // The distance to the chord as a segment, so a turn back past its ends counts.
            const QPointF p = line.at(i) - a;
            const double t = length > 0 ? std::clamp((p.x() * d.x() + p.y() * d.y()) / (length * length), 0.0, 1.0) : 0.0;
            const double distance = std::hypot(p.x() - t * d.x(), p.y() - t * d.y());
            if (distance > farthest) {
                farthest = distance;
                at = i;
            }
        }
        if (at >= 0 && farthest > tolerance) {
            keep[size_t(at)] = true;
            spans.push_back({first, at});
            spans.push_back({at, last});
        }
    }
    QPolygonF kept;
    for (qsizetype i = 0; i < line.size(); ++i)
        if (keep[size_t(i)])
            kept.append(line.at(i));
    return kept;
}

// The stretches of line (world pixels) that cross area, as one path relative to origin; a
// stretch ends where the line leaves area, so an area with room for the pen's width around
// what is painted cuts no join or cap that shows. One path is one fill: where stretches
// cross, the line is not painted twice over.
QPainterPath stretchesWithin(const QPolygonF &line, const QRectF &area, const QPointF &origin)
{
    QPainterPath path;
    bool open = false;
    for (qsizetype i = 1; i < line.size(); ++i) {
        const QPointF &a = line.at(i - 1);
        const QPointF &b = line.at(i);
        if (std::max(a.x(), b.x()) < area.left() || std::min(a.x(), b.x()) > area.right() || std::max(a.y(), b.y()) < area.top()
            || std::min(a.y(), b.y()) > area.bottom()) {
            open = false;
            continue;
        }
        if (!open)
            path.moveTo(a - origin);
        path.lineTo(b - origin);
        open = true;
    }
    return path;
}

// Each line of at least two points, in their order, with its pen, how far its pen reaches
// (room) and the part of the world (origin taken off) within which it can show in visible.
template <typename Stroke>
void forEachLine(const QList<QPolygonF> &lines, const QList<MapPolyline> &styles, const QRectF &visible, const QPointF &origin,
                 Stroke &&stroke)
{
    for (qsizetype l = 0; l < lines.size() && l < styles.size(); ++l) {
        const MapPolyline &style = styles.at(l);
        if (lines.at(l).size() < 2)
            continue;
        const qreal room = style.width / 2 + 2;
        stroke(lines.at(l), QPen(style.color, style.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin), room,
               visible.translated(origin).adjusted(-room, -room, room, room));
    }
}

double worldSize(double zoom)
{
    return kTileSize * std::exp2(zoom);
}

QPointF turned(const QPointF &v, double degrees)
{
    if (degrees == 0)
        return v;
    const double r = degrees * std::numbers::pi / 180.0;
    const double c = std::cos(r);
    const double s = std::sin(r);
    return {v.x() * c - v.y() * s, v.x() * s + v.y() * c};
}

double wrapLongitude(double longitude)
{
    if (longitude >= -180 && longitude < 180)
        return longitude;
    double wrapped = std::fmod(longitude + 180, 360);
    if (wrapped < 0)
        wrapped += 360;
    return wrapped - 180;
}

void reportUnusable(const QString &baseUrl)
{
    static QSet<QString> reported;
    if (reported.contains(baseUrl))
        return;
    reported.insert(baseUrl);
    qWarning().noquote() << QStringLiteral("Map tiles are not fetched from \"%1\": only http and https addresses are used").arg(baseUrl);
}

} // namespace

namespace mercator {

QPointF project(const GeoPoint &point, double zoom)
{
    const double size = worldSize(zoom);
    const double lat = std::clamp(point.latitude, -kMaxLatitude, kMaxLatitude) * std::numbers::pi / 180.0;
    const double x = (point.longitude + 180.0) / 360.0 * size;
    const double y = (1.0 - std::log(std::tan(lat) + 1.0 / std::cos(lat)) / std::numbers::pi) / 2.0 * size;
    return {x, y};
}

GeoPoint unproject(const QPointF &world, double zoom)
{
    const double size = worldSize(zoom);
    const double longitude = world.x() / size * 360.0 - 180.0;
    const double n = std::numbers::pi * (1.0 - 2.0 * world.y() / size);
    const double latitude = std::atan(std::sinh(n)) * 180.0 / std::numbers::pi;
    return {latitude, longitude};
}

} // namespace mercator

bool TileSource::isUsable() const
{
    return isWebUrl(QUrl(baseUrl));
}

int TileSource::tileZoom(double displayZoom) const
{
    return std::clamp(int(std::floor(displayZoom)), 0, std::max(0, maxNativeZoom));
}

QUrl TileSource::tileUrl(int z, int x, int y) const
{
    if (!isUsable())
        return {};
    QString path = pathTemplate;
    path.replace(QLatin1String("{z}"), QString::number(z))
        .replace(QLatin1String("{x}"), QString::number(x))
        .replace(QLatin1String("{y}"), QString::number(y));
    QString base = baseUrl;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return QUrl(base + path);
}

QUrl TileSource::tileUrlAt(const GeoPoint &point, double displayZoom) const
{
    const int z = tileZoom(displayZoom);
    const QPointF world = mercator::project(point, z);
    const int n = 1 << z;
    const int x = std::clamp(int(std::floor(world.x() / kTileSize)), 0, n - 1);
    const int y = std::clamp(int(std::floor(world.y() / kTileSize)), 0, n - 1);
    return tileUrl(z, x, y);
}

QRectF MapMarker::box() const
{
    const double w = size.width();
    const double h = size.height();
    return standsAbove ? QRectF(-w / 2, -h, w, h) : QRectF(-w / 2, -h / 2, w, h);
}

std::function<void(QPainter &, const QRectF &)> paintedOnce(QSizeF size, std::function<void(QPainter &, const QRectF &)> paint)
{
    struct Picture
    {
        QPixmap pixmap;
        qreal ratio = 0;
    };
    auto picture = std::make_shared<Picture>();
    return [size, paint = std::move(paint), picture](QPainter &painter, const QRectF &box) {
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
        if (picture->ratio != ratio) {
            QPixmap pixmap(QSize(int(std::ceil(size.width() * ratio)), int(std::ceil(size.height() * ratio))));
            pixmap.setDevicePixelRatio(ratio);
            pixmap.fill(Qt::transparent);
            QPainter inner(&pixmap);
            inner.setRenderHint(QPainter::Antialiasing);
            inner.setRenderHint(QPainter::TextAntialiasing);
            paint(inner, QRectF(QPointF(0, 0), size));
            inner.end();
            picture->pixmap = pixmap;
            picture->ratio = ratio;
        }
        // A turned map turns the picture: smooth it then.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, painter.transform().isRotating());
        painter.drawPixmap(box.topLeft(), picture->pixmap);
    };
}

TileMapView::TileMapView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
    setCursor(Qt::OpenHandCursor);
    grabGesture(Qt::PinchGesture);
    // Inside a scrolling page the plain wheel scrolls the page; Ctrl + wheel zooms.
    zoomsWithWheel(this);
    takesDoubleClick(this); // a double click zooms
    m_clock.start();
    m_flingTimer.setInterval(kFlingFrameMs);
    connect(&m_flingTimer, &QTimer::timeout, this, &TileMapView::flingStep);
    MapTileCache &cache = MapTileCache::instance();
    connect(&cache, &MapTileCache::tileLoaded, this, [this] { update(); });
    connect(&cache, &MapTileCache::retryDue, this, [this] { update(); });
}

TileMapView::~TileMapView()
{
    MapTileCache::instance().release(this);
}

void TileMapView::setSource(const TileSource &source)
{
    m_source = source;
    update();
}

void TileMapView::setMarkers(QList<MapMarker> markers)
{
    m_markers = std::move(markers);
    update();
}

void TileMapView::setPolylines(QList<MapPolyline> polylines)
{
    m_polylines = std::move(polylines);
    setLinePath();
    m_lineLayer = {};
    update();
}

void TileMapView::setGroundColor(const QColor &color)
{
    m_ground = color;
    update();
}

void TileMapView::setCornerRadius(qreal radius)
{
    m_corner = radius;
    // Rounded, the map leaves its corners to what lies behind it, which Qt then paints first.
    setAttribute(Qt::WA_OpaquePaintEvent, radius <= 0);
    update();
}

void TileMapView::setZoomRange(double minimum, double maximum)
{
    m_minZoom = minimum;
    m_maxZoom = std::max(minimum, maximum);
    m_zoom = clampZoom(m_zoom);
    update();
}

double TileMapView::clampZoom(double zoom) const
{
    return std::clamp(zoom, m_minZoom, m_maxZoom);
}

void TileMapView::setCamera(const GeoPoint &center, double zoom)
{
    stopFling();
    m_zoom = clampZoom(zoom);
    m_center = {std::clamp(center.latitude, -mercator::kMaxLatitude, mercator::kMaxLatitude), wrapLongitude(center.longitude)};
    update();
    emit cameraChanged();
}

bool TileMapView::moveCamera(const GeoPoint &center, double zoom)
{
    if (!m_laidOut)
        return false;
    setCamera(center, zoom);
    return true;
}

void TileMapView::setRotation(double degrees)
{
    m_rotation = std::fmod(degrees, 360.0);
    update();
    emit cameraChanged();
}

void TileMapView::setCenterWorld(const QPointF &world)
{
    const GeoPoint point = mercator::unproject(world, m_zoom);
    m_center = {std::clamp(point.latitude, -mercator::kMaxLatitude, mercator::kMaxLatitude), wrapLongitude(point.longitude)};
    update();
    emit cameraChanged();
}

QPointF TileMapView::toScreen(const GeoPoint &point) const
{
    const QPointF delta = mercator::project(point, m_zoom) - mercator::project(m_center, m_zoom);
    return turned(delta, m_rotation) + QPointF(width() / 2.0, height() / 2.0);
}

GeoPoint TileMapView::fromScreen(const QPointF &pos) const
{
    const QPointF delta = turned(pos - QPointF(width() / 2.0, height() / 2.0), -m_rotation);
    return mercator::unproject(mercator::project(m_center, m_zoom) + delta, m_zoom);
}

void TileMapView::panBy(const QPointF &screenDelta)
{
    const QPointF world = mercator::project(m_center, m_zoom) - turned(screenDelta, -m_rotation);
    setCenterWorld(world);
}

void TileMapView::zoomAbout(const QPointF &pos, double zoom)
{
    const GeoPoint anchor = fromScreen(pos);
    m_zoom = clampZoom(zoom);
    // Pull the anchor back under pos.
    panBy(pos - toScreen(anchor));
}

QRectF TileMapView::visibleWorld() const
{
    const double r = m_rotation * std::numbers::pi / 180.0;
    const double c = std::abs(std::cos(r));
    const double s = std::abs(std::sin(r));
    const double hw = width() / 2.0;
    const double hh = height() / 2.0;
    const double ex = c * hw + s * hh;
    const double ey = s * hw + c * hh;
    const QPointF center = mercator::project(m_center, m_zoom);
    return {center.x() - ex, center.y() - ey, 2 * ex, 2 * ey};
}

void TileMapView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_corner > 0) {
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), m_corner, m_corner);
        painter.setClipPath(clip);
        painter.setRenderHint(QPainter::Antialiasing);
    }
    painter.fillRect(rect(), m_ground);

    const QRectF world = visibleWorld();
    const QPointF origin = mercator::project(m_center, m_zoom);
    painter.save();
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(m_rotation);
    paintTiles(painter, world);
    paintLines(painter, origin, world.translated(-origin));
    paintMarkers(painter, origin, world.translated(-origin));
    painter.restore();
    paintAttribution(painter);
}

void TileMapView::paintTiles(QPainter &painter, const QRectF &world)
{
    if (!m_source.isUsable()) {
        // No source yet is no fault; an address of another kind is named once.
        if (!m_source.baseUrl.isEmpty())
            reportUnusable(m_source.baseUrl);
        MapTileCache::instance().release(this);
        return;
    }
    MapTileCache &cache = MapTileCache::instance();
    const int level = m_source.tileZoom(m_zoom);
    const int count = 1 << level;
    const double side = kTileSize * std::exp2(m_zoom - level);
    const QPointF origin = world.center();
    const bool straight = m_rotation == 0;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, !straight || std::abs(side - kTileSize) > 1e-9);

    const int x0 = int(std::floor(world.left() / side));
    const int x1 = int(std::floor(world.right() / side));
    const int y0 = std::max(0, int(std::floor(world.top() / side)));
    const int y1 = std::min(count - 1, int(std::floor(world.bottom() / side)));

    struct Wanted
    {
        double distance;
        QUrl url;
    };
    QList<Wanted> wanted;
    // Without rotation, tile edges land on whole pixels so neighbours meet without a seam;
    // turned tiles overlap by half a pixel instead.
    const QPointF half(width() / 2.0, height() / 2.0);
    for (int ty = y0; ty <= y1; ++ty) {
        for (int tx = x0; tx <= x1; ++tx) {
            const int wx = ((tx % count) + count) % count;
            QRectF target(tx * side - origin.x(), ty * side - origin.y(), side, side);
            if (straight) {
                const double left = std::round(target.left() + half.x());
                const double top = std::round(target.top() + half.y());
                const double right = std::round(target.right() + half.x());
                const double bottom = std::round(target.bottom() + half.y());
                target = QRectF(left - half.x(), top - half.y(), right - left, bottom - top);
            } else {
                target.adjust(-0.5, -0.5, 0.5, 0.5);
            }
            const QUrl url = m_source.tileUrl(level, wx, ty);
            if (const QImage *image = cache.tile(url)) {
                painter.drawImage(target, *image);
                continue;
            }
            const QPointF mid = target.center();
            wanted.append({mid.x() * mid.x() + mid.y() * mid.y(), url});
            // A coarser tile already here stands in while this one loads; one that failed
            // leaves the ground.
            for (int up = 1; up <= kFallbackLevels && level - up >= 0 && !cache.hasFailed(url); ++up) {
                const QImage *parent = cache.tile(m_source.tileUrl(level - up, wx >> up, ty >> up));
                if (!parent)
                    continue;
                const double part = kTileSize / (1 << up);
                const QRectF piece((wx & ((1 << up) - 1)) * part, (ty & ((1 << up) - 1)) * part, part, part);
                painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
                painter.drawImage(target, *parent, piece);
                break;
            }
        }
    }
    std::sort(wanted.begin(), wanted.end(), [](const Wanted &a, const Wanted &b) { return a.distance < b.distance; });
    QList<QUrl> urls;
    urls.reserve(wanted.size());
    for (const Wanted &w : std::as_const(wanted))
        urls.append(w.url);
    cache.want(this, urls, m_userAgent);
}

void TileMapView::setLinePath()
{
    // Each point projected once, at zoom 0: a zoom only scales these by 2^zoom.
    m_linesAtZero.clear();
    m_linesAtZero.reserve(m_polylines.size());
    for (const MapPolyline &line : std::as_const(m_polylines)) {
        QPolygonF projected;
        projected.reserve(line.points.size());
        for (const GeoPoint &point : line.points)
            projected.append(mercator::project(point, 0));
        m_linesAtZero.append(projected);
    }
    m_linePath = {};
}

const QList<QPolygonF> &TileMapView::linesAtZoom()
{
    const qreal ratio = devicePixelRatioF();
    if (m_linePath.zoom == m_zoom && m_linePath.ratio == ratio)
        return m_linePath.lines;
    // The path at this zoom in world pixels, to within a fraction of a device pixel: a point
    // that moves the line by less than that adds nothing but stroking work.
    const double scale = std::exp2(m_zoom);
    const double step = kLineStep / ratio;
    m_linePath.zoom = m_zoom;
    m_linePath.ratio = ratio;
    m_linePath.lines.clear();
    m_linePath.lines.reserve(m_linesAtZero.size());
    for (const QPolygonF &line : std::as_const(m_linesAtZero)) {
        QPolygonF thinned;
        thinned.reserve(line.size());
        for (qsizetype i = 0; i < line.size(); ++i) {
            const QPointF at = line.at(i) * scale;
            if (!thinned.isEmpty() && i + 1 < line.size() && QLineF(thinned.last(), at).length() < step)
                continue;
            thinned.append(at);
        }
        m_linePath.lines.append(simplified(thinned, kLineTolerance / ratio));
    }
    return m_linePath.lines;
}

void TileMapView::strokeLines(QPainter &painter, const QPointF &origin, const QRectF &visible)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QTransform toDevice = painter.deviceTransform();
    // Bands need a device that the map lies on straight (no turn).
    const bool straight = toDevice.type() <= QTransform::TxScale;
    const QRectF device = toDevice.mapRect(visible);
    if (!straight) {
        forEachLine(linesAtZoom(), m_polylines, visible, origin, [&](const QPolygonF &line, const QPen &pen, qreal, const QRectF &shown) {
            painter.strokePath(stretchesWithin(line, shown, origin), pen);
        });
        return;
    }
    const QRect rows(QPoint(int(std::floor(device.left())), int(std::floor(device.top()))),
                     QPoint(int(std::ceil(device.right())) - 1, int(std::ceil(device.bottom())) - 1));
    if (rows.isEmpty())
        return;
    // The bands are stroked into a picture of the view's size, kept for the next frame (a map
    // is painted on the thread that owns it), then laid on the painter band by band.
    static thread_local QImage picture;
    if (picture.width() < rows.width() || picture.height() < rows.height())
        picture = QImage(std::max(rows.width(), picture.width()), std::max(rows.height(), picture.height()), QImage::Format_ARGB32_Premultiplied);
    const std::vector<char> drawn = strokeInBands(picture, rows, toDevice, origin, visible);
    // Device pixels to the painter's coordinates before its world transform.
    const QTransform deviceToPainter = (painter.worldTransform().inverted() * toDevice).inverted();
    painter.save();
    painter.setWorldTransform(QTransform());
    for (size_t b = 0; b < drawn.size(); ++b) {
        if (!drawn[b])
            continue;
        const QRect band(rows.left(), rows.top() + int(b) * kLineBandRows, rows.width(),
                         std::min(kLineBandRows, rows.bottom() + 1 - (rows.top() + int(b) * kLineBandRows)));
        painter.drawImage(deviceToPainter.mapRect(QRectF(band)), picture, QRectF(band.translated(-rows.topLeft())));
    }
    painter.restore();
}

std::vector<char> TileMapView::strokeInBands(QImage &picture, const QRect &rows, const QTransform &toDevice, const QPointF &origin,
                                             const QRectF &visible)
{
    const QList<QPolygonF> &lines = linesAtZoom();
    const QTransform fromDevice = toDevice.inverted();
    std::vector<int> bands;
    for (int y = rows.top(); y <= rows.bottom(); y += kLineBandRows)
        bands.push_back(y);
    std::vector<char> drawn(bands.size(), 0);
    // Each band into its own rows of the picture, the bands at once on several threads: they
    // share nothing but the lines they read.
    uchar *const bits = picture.bits();
    const qsizetype bytesPerLine = picture.bytesPerLine();
    const auto strokeBand = [&](int y) {
        const int count = std::min(kLineBandRows, rows.bottom() + 1 - y);
        QImage part(bits + (y - rows.top()) * bytesPerLine, rows.width(), count, bytesPerLine, QImage::Format_ARGB32_Premultiplied);
        part.fill(Qt::transparent);
        QPainter band(&part);
        band.setRenderHint(QPainter::Antialiasing);
        band.setTransform(toDevice * QTransform::fromTranslate(-rows.left(), -y));
        const QRectF area = fromDevice.mapRect(QRectF(rows.left(), y, rows.width(), count)).translated(origin);
        bool any = false;
        // The lines in their order, so a later one lies over an earlier one.
        forEachLine(lines, m_polylines, visible, origin, [&](const QPolygonF &line, const QPen &pen, qreal room, const QRectF &shown) {
            const QPainterPath path = stretchesWithin(line, area.adjusted(-room, -room, room, room).intersected(shown), origin);
            if (path.isEmpty())
                return;
            band.strokePath(path, pen);
            any = true;
        });
        drawn[size_t((y - rows.top()) / kLineBandRows)] = any;
    };
    // This thread takes bands too, beside as many of the pool's threads as are free now: none
    // is waited for behind other work.
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t b = next.fetch_add(1); b < bands.size(); b = next.fetch_add(1))
            strokeBand(bands[b]);
    };
    QSemaphore finished;
    int helpers = 0;
    for (size_t i = 1; i < bands.size(); ++i) {
        if (!QThreadPool::globalInstance()->tryStart([&work, &finished] {
                work();
                finished.release();
            }))
            break;
        ++helpers;
    }
    work();
    finished.acquire(helpers);
    return drawn;
}

void TileMapView::paintLines(QPainter &painter, const QPointF &origin, const QRectF &visible)
{
    if (m_polylines.isEmpty())
        return;
    const qreal ratio = devicePixelRatioF();
    const bool zoomed = m_linePath.zoom != m_zoom || m_linePath.ratio != ratio;
    const QRectF wanted = visible.translated(origin);
    // A turned map, and a frame whose zoom just changed (a wheel or pinch in progress), stroke
    // what is on screen; a pan at a steady zoom places a picture of the lines around the view,
    // drawn again only when the view leaves it.
    if (m_rotation != 0 || zoomed) {
        m_lineLayer = {};
        strokeLines(painter, origin, visible);
        return;
    }
    if (m_lineLayer.zoom != m_zoom || m_lineLayer.ratio != ratio || !m_lineLayer.world.contains(wanted)) {
        const QRectF around = wanted.adjusted(-wanted.width() / 2, -wanted.height() / 2, wanted.width() / 2, wanted.height() / 2);
        // On the screen's pixel grid as the map lies now, so the picture matches a stroke.
        const QPointF grid = origin - QPointF(width() / 2.0, height() / 2.0);
        const QPointF corner(grid.x() + std::floor(around.left() - grid.x()), grid.y() + std::floor(around.top() - grid.y()));
        m_lineLayer = {};
        m_lineLayer.zoom = m_zoom;
        m_lineLayer.ratio = ratio;
        m_lineLayer.world = QRectF(corner, QSizeF(std::ceil(around.right() - corner.x()) + 1, std::ceil(around.bottom() - corner.y()) + 1));
        QImage image(QSize(int(m_lineLayer.world.width() * ratio), int(m_lineLayer.world.height() * ratio)), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        // Stroked straight into the picture, band by band.
        const QPointF layerOrigin = m_lineLayer.world.topLeft();
        strokeInBands(image, image.rect(), QTransform::fromScale(ratio, ratio), layerOrigin, m_lineLayer.world.translated(-layerOrigin));
        m_lineLayer.image = image;
    }
    const QRectF placed = m_lineLayer.world.translated(-origin);
    const QRectF shown = placed.intersected(visible);
    if (shown.isEmpty())
        return;
    const QRectF source((shown.topLeft() - placed.topLeft()) * ratio, shown.size() * ratio);
    painter.drawImage(shown, m_lineLayer.image, source);
}

void TileMapView::paintMarkers(QPainter &painter, const QPointF &origin, const QRectF &visible) const
{
    for (const MapMarker &marker : m_markers) {
        if (!marker.paint)
            continue;
        const QRectF box = marker.box().translated(mercator::project(marker.point, m_zoom) - origin);
        if (!box.intersects(visible))
            continue;
        painter.save();
        marker.paint(painter, box);
        painter.restore();
    }
}

void TileMapView::setAttributionInset(int right, int bottom)
{
    m_attributionRight = right;
    m_attributionBottom = bottom;
    update();
}

void TileMapView::paintAttribution(QPainter &painter) const
{
    if (m_source.attribution.isEmpty())
        return;
    QFont font = painter.font();
    font.setPixelSize(10);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const int w = metrics.horizontalAdvance(m_source.attribution) + 8;
    const int h = metrics.height() + 2;
    const QRect box(width() - w - int(m_corner / 2) - m_attributionRight, height() - h - int(m_corner / 3) - m_attributionBottom, w, h);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(box, QColor(255, 255, 255, 190));
    painter.setPen(QColor(0x33, 0x33, 0x33));
    painter.drawText(box, Qt::AlignCenter, m_source.attribution);
}

void TileMapView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!size().isEmpty())
        m_laidOut = true;
}

void TileMapView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    stopFling();
    MapTileCache::instance().release(this);
}

void TileMapView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    stopFling();
    m_dragging = true;
    m_lastPos = event->position();
    m_samples = {{m_clock.elapsed(), m_lastPos}};
    setCursor(Qt::ClosedHandCursor);
    event->accept();
}

void TileMapView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    const QPointF pos = event->position();
    panBy(pos - m_lastPos);
    m_lastPos = pos;
    const qint64 now = m_clock.elapsed();
    m_samples.append({now, pos});
    while (m_samples.size() > 2 && now - m_samples.first().at > kSampleWindowMs)
        m_samples.removeFirst();
    event->accept();
}

void TileMapView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    setCursor(Qt::OpenHandCursor);
    const qint64 now = m_clock.elapsed();
    if (m_samples.size() >= 2 && now - m_samples.last().at < kSampleWindowMs) {
        const Sample &first = m_samples.first();
        const qint64 span = std::max<qint64>(1, m_samples.last().at - first.at);
        const QPointF velocity = (m_samples.last().pos - first.pos) * (1000.0 / double(span));
        if (std::hypot(velocity.x(), velocity.y()) > kFlingStartSpeed) {
            m_flingVelocity = velocity;
            m_flingAt = now;
            m_flingTimer.start();
        }
    }
    m_samples.clear();
    event->accept();
}

void TileMapView::stopFling()
{
    m_flingTimer.stop();
    m_flingVelocity = {};
}

void TileMapView::flingStep()
{
    const qint64 now = m_clock.elapsed();
    const double dt = std::max<qint64>(1, now - m_flingAt) / 1000.0;
    m_flingAt = now;
    panBy(m_flingVelocity * dt);
    m_flingVelocity *= std::exp(-kFlingDecay * dt);
    if (std::hypot(m_flingVelocity.x(), m_flingVelocity.y()) < kFlingStopSpeed)
        stopFling();
}

void TileMapView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    stopFling();
    const bool out = event->modifiers().testFlag(Qt::ShiftModifier);
    zoomAbout(event->position(), m_zoom + (out ? -1 : 1));
    event->accept();
}

void TileMapView::wheelEvent(QWheelEvent *event)
{
    double notches = event->angleDelta().y() / 120.0;
    if (notches == 0)
        notches = event->pixelDelta().y() / 120.0;
    if (notches == 0) {
        event->ignore();
        return;
    }
    stopFling();
    zoomAbout(event->position(), m_zoom + notches * kWheelZoomPerNotch);
    event->accept();
}

bool TileMapView::event(QEvent *event)
{
    if (event->type() == QEvent::Gesture)
        return gesture(static_cast<QGestureEvent *>(event));
    return QWidget::event(event);
}

bool TileMapView::gesture(QGestureEvent *event)
{
    auto *pinch = static_cast<QPinchGesture *>(event->gesture(Qt::PinchGesture));
    if (!pinch)
        return false;
    stopFling();
    if (pinch->state() == Qt::GestureStarted)
        m_pinchRotation = 0;
    const QPointF pos = mapFromGlobal(pinch->centerPoint());
    const QPinchGesture::ChangeFlags changes = pinch->changeFlags();
    if (changes.testFlag(QPinchGesture::CenterPointChanged))
        panBy(pinch->centerPoint() - pinch->lastCenterPoint());
    if (changes.testFlag(QPinchGesture::ScaleFactorChanged) && pinch->scaleFactor() > 0)
        zoomAbout(pos, m_zoom + std::log2(pinch->scaleFactor()));
    if (changes.testFlag(QPinchGesture::RotationAngleChanged)) {
        const GeoPoint anchor = fromScreen(pos);
        const qreal turn = pinch->rotationAngle() - m_pinchRotation;
        m_pinchRotation = pinch->rotationAngle();
        m_rotation = std::fmod(m_rotation + turn, 360.0);
        panBy(pos - toScreen(anchor));
    }
    event->accept(pinch);
    return true;
}

} // namespace qb
