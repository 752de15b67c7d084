#pragma once
// The map of every transport screen: street or satellite tiles, an optional route line, the
// markers, and in the top-right corner a recentre control and the Map/Satellite switch. A
// screen builds it once and feeds it new inputs with rebuild(); when the centre changes the
// camera follows it, otherwise it stays where the user moved it.

#include "widgets/tile_map_view.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QAbstractButton;

namespace qb {

struct ToggleMapInputs
{
    GeoPoint center;
    double zoom = 15;
    std::optional<double> recenterZoom;
    QString userAgentAppId;
    QList<MapMarker> markers;
    QList<MapPolyline> polylines;
};

// The zoom of the recentre control without a recentre zoom of its own.
inline constexpr double kRecenterZoom = 16.8;
// The zoom a followed centre takes when the camera's zoom is 0 or less and no recentre zoom
// was given.
inline constexpr double kFollowZoom = 16.5;

struct CameraTarget
{
    GeoPoint center;
    double zoom;
    friend bool operator==(const CameraTarget &, const CameraTarget &) = default;
};

// Where the camera goes when the map is fed a new centre: nowhere when it is exactly the
// previous one; else to it, at the current zoom while that is above 0, otherwise at the
// recentre zoom or kFollowZoom.
std::optional<CameraTarget> followCenter(const GeoPoint &previous, const GeoPoint &next, double currentZoom,
                                         std::optional<double> recenterZoom);
// Where the recentre control takes the camera.
CameraTarget recenterTarget(const ToggleMapInputs &inputs);

// The two tile services, from the map settings.
TileSource streetTiles();
TileSource satelliteTiles();
// "Quillbury/<version> (<appId>)"; without a version, "Quillbury (<appId>)".
QByteArray tileUserAgent(const QString &appId);

class ToggleMap : public QWidget
{
    Q_OBJECT
public:
    explicit ToggleMap(ToggleMapInputs inputs, QWidget *parent = nullptr);

    // New inputs: markers and lines are replaced, the camera follows the centre (followCenter).
    void rebuild(ToggleMapInputs inputs);
    const ToggleMapInputs &inputs() const { return m_inputs; }

    bool isSatellite() const { return m_satellite; }
    // The switch: the other tiles at once, at the same camera position.
    void setSatellite(bool satellite);
    // The recentre control; ignored before the map is laid out.
    void recenter();

    TileMapView *view() const { return m_view; }
    void setCornerRadius(qreal radius);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeControls();

    ToggleMapInputs m_inputs;
    bool m_satellite = false;
    TileMapView *m_view;
    QWidget *m_controls;
    QAbstractButton *m_mapSegment;
    QAbstractButton *m_satelliteSegment;
};

} // namespace qb
