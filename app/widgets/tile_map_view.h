#pragma once
// A raster map of 256-pixel Web-Mercator tiles with route lines and markers painted over it.
//
// The camera is a centre, a zoom (fractional zooms scale the tiles of the level below; above a
// source's highest native zoom its last tiles are scaled up) and a rotation; markers and lines
// turn with the map. Tiles come from the shared MapTileCache. Gestures: drag with a short
// fling, the wheel zooms about the cursor (inside a scrolling page only with Ctrl or after a
// click into the map: the kit's wheel rule, widgets/wheel_guard.h), a double-click zooms in
// (with Shift, out), and a pinch zooms, moves and turns where the platform delivers one. Where
// no tile is loaded the ground colour shows.

#include <QByteArray>
#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QSizeF>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <vector>

#include <functional>

class QGestureEvent;
class QPainter;

namespace qb {

struct GeoPoint
{
    double latitude = 0;
    double longitude = 0;
    friend bool operator==(const GeoPoint &, const GeoPoint &) = default;
};

// Web-Mercator: world pixels at a zoom, with the world 256 · 2^zoom pixels wide.
namespace mercator {
inline constexpr double kMaxLatitude = 85.0511287798;
QPointF project(const GeoPoint &point, double zoom);
GeoPoint unproject(const QPointF &world, double zoom);
} // namespace mercator

// A tile service: its base URL, the path after it with {z}, {x} and {y}, its highest native
// zoom and the credit the map shows in its corner.
struct TileSource
{
    QString baseUrl;
    QString pathTemplate;
    int maxNativeZoom = 19;
    QString attribution;

    // Only http and https base URLs fetch anything.
    bool isUsable() const;
    // The tile level drawn at a display zoom: the level below it, at most the native zoom.
    int tileZoom(double displayZoom) const;
    // The URL of one tile; empty when the base URL is not usable.
    QUrl tileUrl(int z, int x, int y) const;
    // The URL of the tile that holds point at a display zoom.
    QUrl tileUrlAt(const GeoPoint &point, double displayZoom) const;
};

// A painted item standing on a point: a box of size logical pixels, centred on the point or,
// when standsAbove, with its bottom centre on it. paint draws into the box (given in the
// painter's coordinates); the painter is turned with the map.
struct MapMarker
{
    GeoPoint point;
    QSizeF size;
    bool standsAbove = false;
    std::function<void(QPainter &, const QRectF &)> paint;

    // The box relative to the marker's point.
    QRectF box() const;
};

// A marker paint function that draws paint once per device pixel ratio into a picture of size
// and then only places that picture (markers with text and icons on a map that moves).
std::function<void(QPainter &, const QRectF &)> paintedOnce(QSizeF size, std::function<void(QPainter &, const QRectF &)> paint);

// A line through points, width in screen pixels, round caps and joins.
struct MapPolyline
{
    QList<GeoPoint> points;
    qreal width = 4;
    QColor color;
};

class TileMapView : public QWidget
{
    Q_OBJECT
public:
    explicit TileMapView(QWidget *parent = nullptr);
    ~TileMapView() override;

    void setSource(const TileSource &source);
    const TileSource &source() const { return m_source; }
    void setUserAgent(const QByteArray &userAgent) { m_userAgent = userAgent; }
    QByteArray userAgent() const { return m_userAgent; }
    void setMarkers(QList<MapMarker> markers);
    void setPolylines(QList<MapPolyline> polylines);
    const QList<MapPolyline> &polylines() const { return m_polylines; }
    const QList<MapMarker> &markers() const { return m_markers; }
    void setGroundColor(const QColor &color);
    // Rounded corners: the map is clipped to them.
    void setCornerRadius(qreal radius);
    void setZoomRange(double minimum, double maximum);
    // Moves the credit in the bottom-right corner left and up by these many pixels, clear of
    // controls that a screen lays over that corner.
    void setAttributionInset(int right, int bottom);

    GeoPoint center() const { return m_center; }
    double zoom() const { return m_zoom; }
    double rotation() const { return m_rotation; }

    // Places the camera (the first position; works before the map is laid out).
    void setCamera(const GeoPoint &center, double zoom);
    // Moves the camera; false, and nothing moves, before the map has been laid out.
    bool moveCamera(const GeoPoint &center, double zoom);
    // Turns the map clockwise by degrees.
    void setRotation(double degrees);
    // Zooms keeping the point under pos (widget coordinates) where it is.
    void zoomAbout(const QPointF &pos, double zoom);
    bool isLaidOut() const { return m_laidOut; }

    QPointF toScreen(const GeoPoint &point) const;
    GeoPoint fromScreen(const QPointF &pos) const;

signals:
    void cameraChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool event(QEvent *event) override;

private:
    struct Sample
    {
        qint64 at;
        QPointF pos;
    };
    void panBy(const QPointF &screenDelta);
    void setCenterWorld(const QPointF &world);
    void stopFling();
    void flingStep();
    bool gesture(QGestureEvent *event);
    void paintTiles(QPainter &painter, const QRectF &world);
    void paintLines(QPainter &painter, const QPointF &origin, const QRectF &visible);
    void setLinePath();
    const QList<QPolygonF> &linesAtZoom();
    void strokeLines(QPainter &painter, const QPointF &origin, const QRectF &visible);
    // Strokes the lines within visible (the painter's coordinates, origin taken off) into the
    // device rows of picture, toDevice mapping the first to the second, in bands of rows;
    // whether each band got any of them.
    std::vector<char> strokeInBands(QImage &picture, const QRect &rows, const QTransform &toDevice, const QPointF &origin,
                                    const QRectF &visible);
    void paintMarkers(QPainter &painter, const QPointF &origin, const QRectF &visible) const;
    void paintAttribution(QPainter &painter) const;
    // The world rectangle (at the camera's zoom) that the turned widget shows.
    QRectF visibleWorld() const;
    double clampZoom(double zoom) const;

    TileSource m_source;
    QByteArray m_userAgent;
    QList<MapMarker> m_markers;
    QList<MapPolyline> m_polylines;
    QColor m_ground = QColor::fromRgba(0xFFE0E0E0);
    qreal m_corner = 0;
    int m_attributionRight = 0;
    int m_attributionBottom = 0;
    double m_minZoom = 0;
    double m_maxZoom = 20;

    GeoPoint m_center;
    double m_zoom = 15;
    double m_rotation = 0;
    bool m_laidOut = false;

    bool m_dragging = false;
    QPointF m_lastPos;
    QList<Sample> m_samples;
    QElapsedTimer m_clock;
    QTimer m_flingTimer;
    QPointF m_flingVelocity; // screen pixels per second
    qint64 m_flingAt = 0;
    qreal m_pinchRotation = 0;

    // The route lines projected once (world pixels at zoom 0), and their path at the zoom and
    // device pixel ratio drawn last, thinned to within a fraction of a device pixel; a pan
    // reuses it, a zoom scales the projection.
    struct LinePath
    {
        QList<QPolygonF> lines;
        double zoom = -1;
        qreal ratio = 0;
    };
    QList<QPolygonF> m_linesAtZero;
    LinePath m_linePath;
    // While the map pans at one zoom: the lines around the view drawn once into a picture
    // (world pixels at that zoom), so a pan only places it.
    struct LineLayer
    {
        QImage image;
        QRectF world;
        double zoom = -1;
        qreal ratio = 0;
    };
    LineLayer m_lineLayer;
};

} // namespace qb
