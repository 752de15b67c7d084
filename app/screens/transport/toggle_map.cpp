/*
 * Draws a tile map with controls laid over it and decides where its camera goes. ToggleMap keeps
 * the last inputs it was given and pushes them into a TileMapView child that fills the widget; the
 * recentre button and the switch sit in a second child, stacked above the map and placed by hand
 * on each resize. Clicks on them run recenter() and setSatellite(), while new data comes in
 * through rebuild(). The camera decisions are made by followCenter and recenterTarget, free
 * functions on plain values that need no widget.
 */
#include "screens/transport/toggle_map.h"
#include "core/app_theme.h"
#include "core/icons.h"
#include "core/product.h"
#include "services/map_tile_config.h"
#include "widgets/card_shadow.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace qb {

namespace {

constexpr int kControlsMargin = 8;
constexpr int kControlsGap = 6;
constexpr int kRecenterIcon = 16;
constexpr int kRecenterInset = 6;
constexpr int kSegmentIcon = 13;
// Not a whole number of pixels, which is why segmentFont sets the size a second time.
constexpr qreal kSegmentText = 10.5;
constexpr int kSwitchHeight = 28;
constexpr int kSegmentPadding = 10;
constexpr int kSegmentIconGap = 4;

// fromRgba keeps the alpha byte of these 0xAARRGGBB values; the plain QColor(QRgb) constructor
// would ignore it.
const QColor kRecenterColor = QColor::fromRgba(0xFF0284C7);
const QColor kChosenFill = QColor::fromRgba(0xFFE0F2FE);
const QColor kChosenText = QColor::fromRgba(0xFF0369A1);
const QColor kPlainText = QColor::fromRgba(0xFF334155);
const QColor kSwitchBorder = QColor::fromRgba(0xFFCBD5E1);

// The white round control with the crosshair.
class RecenterButton : public QAbstractButton
{
public:
    explicit RecenterButton(QWidget *parent) : QAbstractButton(parent)
    {
        // 16 + 2 * 6 = 28, the same as kSwitchHeight, so the button and the switch beside it are
        // equally tall. Change the two together.
        const int side = kRecenterIcon + 2 * kRecenterInset;
        setFixedSize(side, side);
        setCursor(Qt::PointingHandCursor);
        // Reached with Tab; a click leaves the focus where it was.
        setFocusPolicy(Qt::TabFocus);
        setToolTip(QStringLiteral("Recenter"));
        setAccessibleName(QStringLiteral("Recenter"));
        setGraphicsEffect(new CardShadowEffect(5, QPointF(0, 2), QColor(0, 0, 0, 46), side / 2, this));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(hasFocus() ? QPen(kRecenterColor, 1.5) : Qt::NoPen);
        painter.setBrush(isDown() ? kChosenFill : QColor(Qt::white));
        // Pulled in by half of the 1.5 pen, so the focus ring is not cut off at the widget's edge.
        painter.drawEllipse(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75));
        painter.drawPixmap(kRecenterInset, kRecenterInset, icons::pixmapByName(QStringLiteral("crosshair"), kRecenterColor, kRecenterIcon));
    }
};

QFont segmentFont()
{
    // The style takes a whole size, so 10.5 goes in as 11 and the point size then replaces it:
    // 10.5 * 72 / 96 = 7.875 points, which is 10.5 pixels again at 96 dots per inch.
    QFont font = TextStyle{int(std::lround(kSegmentText)), 700, {}}.font();
    font.setPointSizeF(kSegmentText * 72.0 / 96.0);
    return font;
}

// One half of the Map/Satellite switch: icon and label, tinted while chosen.
class SegmentButton : public QAbstractButton
{
public:
    SegmentButton(const QString &text, QString iconName, bool first, QWidget *parent)
        : QAbstractButton(parent), m_iconName(std::move(iconName)), m_first(first)
    {
        setText(text);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setFont(segmentFont());
        // Measured after setFont, because fontMetrics() reads the button's current font. Padding,
        // icon and gap take 37 pixels, so a label 20 wide gives a half 57 wide. The size is fixed
        // here and does not follow a later change of text.
        const int width = kSegmentPadding * 2 + kSegmentIcon + kSegmentIconGap + fontMetrics().horizontalAdvance(text);
        setFixedSize(width, kSwitchHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isChecked() || isDown()) {
            // The chosen half fills its side of the rounded switch.
            const qreal r = kSwitchHeight / 2.0;
            // One pixel stays free along the outer edges so that the border SwitchFrame paints
            // underneath remains visible; the edge where the halves meet has no gap.
            const QRectF area = QRectF(rect()).adjusted(m_first ? 1 : 0, 1, m_first ? 0 : -1, -1);
            QPainterPath shape;
            // The rounded shape runs 14 pixels past the inner edge and is then clipped, so only
            // the outer corners come out round. In a first half 57 wide the area spans 1 to 57 and
            // the shape 1 to 71; its right-hand rounding starts at 58, outside the clip.
            shape.addRoundedRect(area.adjusted(m_first ? 0 : -r, 0, m_first ? r : 0, 0), r - 1, r - 1);
            QPainterPath clip;
            clip.addRect(area);
            painter.fillPath(shape.intersected(clip), isChecked() ? kChosenFill : kChosenFill.lighter(104));
        }
        const QColor color = isChecked() ? kChosenText : kPlainText;
        const int iconTop = (height() - kSegmentIcon) / 2;
        painter.drawPixmap(kSegmentPadding, iconTop, icons::pixmapByName(m_iconName, color, kSegmentIcon));
        painter.setPen(color);
        painter.setFont(font());
        // Reaches the widget's right edge, padding included, so the label has 10 pixels to spare
        // and a rounded text width does not clip it.
        const QRect textBox(kSegmentPadding + kSegmentIcon + kSegmentIconGap, 0, width() - kSegmentPadding - kSegmentIcon - kSegmentIconGap, height());
        painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, text());
        if (hasFocus()) {
            painter.setPen(QPen(kRecenterColor, 1, Qt::DotLine));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(rect()).adjusted(3, 4, -3, -4), 4, 4);
        }
    }

private:
    QString m_iconName;
    bool m_first;
};

// The white rounded frame of the switch.
class SwitchFrame : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(kSwitchBorder, 1));
        painter.setBrush(Qt::white);
        // Half the height turns the ends into semicircles. The outline is pulled in by half its 1
        // pixel pen, so the radius shrinks by the same half: 14 becomes 13.5.
        const qreal r = height() / 2.0;
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r - 0.5, r - 0.5);
    }
};

} // namespace

std::optional<CameraTarget> followCenter(const GeoPoint &previous, const GeoPoint &next, double currentZoom,
                                         std::optional<double> recenterZoom)
{
    // Compared exactly, with no tolerance: an unchanged centre leaves a map the user has panned
    // alone, while even a tiny move brings the camera back to the centre.
    if (previous.latitude == next.latitude && previous.longitude == next.longitude)
        return std::nullopt;
    // A camera at zoom 14 stays at 14. At zoom 0 a recentre zoom of 16 gives 16, and without one
    // kFollowZoom is used.
    const double zoom = currentZoom > 0 ? currentZoom : recenterZoom.value_or(kFollowZoom);
    return CameraTarget{next, zoom};
}

CameraTarget recenterTarget(const ToggleMapInputs &inputs)
{
    // Unlike followCenter this ignores the camera's current zoom, so recentring also undoes the
    // user's zooming.
    return {inputs.center, inputs.recenterZoom.value_or(kRecenterZoom)};
}

TileSource streetTiles()
{
    return {MapTileConfig::streetBaseUrl(), QStringLiteral("{z}/{x}/{y}.png"), 19, QStringLiteral("© OpenStreetMap contributors")};
}

TileSource satelliteTiles()
{
    // This path puts {y} before {x}, the reverse of the street tiles; in the other order the
    // requests would ask for the wrong squares.
    return {MapTileConfig::satelliteBaseUrl(), QStringLiteral("ArcGIS/rest/services/World_Imagery/MapServer/tile/{z}/{y}/{x}"), 18,
            QStringLiteral("Imagery © Esri, Maxar, Earthstar Geographics")};
}

QByteArray tileUserAgent(const QString &appId)
{
    // Read on each call, so the application's version has to be set before a map is built for its
    // first requests to carry it. An empty version drops the slash as well.
    const QString version = QCoreApplication::applicationVersion();
    QString product = QString::fromLatin1(kProductName);
    if (!version.isEmpty())
        product += QLatin1Char('/') + version;
    return (product + QStringLiteral(" (") + appId + QLatin1Char(')')).toUtf8();
}

ToggleMap::ToggleMap(ToggleMapInputs inputs, QWidget *parent)
    : QWidget(parent), m_inputs(std::move(inputs)), m_view(new TileMapView(this)), m_controls(new QWidget(this))
{
    // The argument has been moved into m_inputs by now, so the body reads only the member.
    setObjectName(QStringLiteral("transportMap"));
    m_view->setObjectName(QStringLiteral("transportMapView"));
    m_view->setSource(streetTiles());
    m_view->setUserAgent(tileUserAgent(m_inputs.userAgentAppId));
    m_view->setZoomRange(0, 20);
    m_view->setCamera(m_inputs.center, m_inputs.zoom);
    m_view->setMarkers(m_inputs.markers);
    m_view->setPolylines(m_inputs.polylines);

    m_controls->setObjectName(QStringLiteral("mapControls"));
    auto *row = new QHBoxLayout(m_controls);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kControlsGap);
    auto *recenterButton = new RecenterButton(m_controls);
    recenterButton->setObjectName(QStringLiteral("mapRecenterButton"));
    connect(recenterButton, &QAbstractButton::clicked, this, &ToggleMap::recenter);
    row->addWidget(recenterButton, 0, Qt::AlignVCenter);

    auto *frame = new SwitchFrame(m_controls);
    frame->setObjectName(QStringLiteral("mapSourceSwitch"));
    auto *segments = new QHBoxLayout(frame);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    m_mapSegment = new SegmentButton(QStringLiteral("Map"), QStringLiteral("map"), true, frame);
    m_mapSegment->setObjectName(QStringLiteral("mapSegmentMap"));
    m_satelliteSegment = new SegmentButton(QStringLiteral("Satellite"), QStringLiteral("globe"), false, frame);
    m_satelliteSegment->setObjectName(QStringLiteral("mapSegmentSatellite"));
    auto *group = new QButtonGroup(frame);
    // Checking one half unchecks the other; setSatellite relies on this, as it checks just the
    // half it wants.
    group->setExclusive(true);
    group->addButton(m_mapSegment);
    group->addButton(m_satelliteSegment);
    m_mapSegment->setChecked(true);
    segments->addWidget(m_mapSegment);
    segments->addWidget(m_satelliteSegment);
    // clicked is not emitted by setChecked, so the setChecked call inside setSatellite does not
    // lead back here.
    connect(m_mapSegment, &QAbstractButton::clicked, this, [this] { setSatellite(false); });
    connect(m_satelliteSegment, &QAbstractButton::clicked, this, [this] { setSatellite(true); });
    row->addWidget(frame, 0, Qt::AlignVCenter);
    m_controls->adjustSize();
}

void ToggleMap::rebuild(ToggleMapInputs inputs)
{
    // Kept before m_inputs is replaced; otherwise followCenter would compare the new centre with
    // itself and the camera would never move.
    const GeoPoint previous = m_inputs.center;
    m_inputs = std::move(inputs);
    m_view->setUserAgent(tileUserAgent(m_inputs.userAgentAppId));
    m_view->setMarkers(m_inputs.markers);
    m_view->setPolylines(m_inputs.polylines);
    // The new inputs' own zoom is not applied here, it only sets the starting camera in the
    // constructor. The chosen tiles also stay as they are.
    if (const auto target = followCenter(previous, m_inputs.center, m_view->zoom(), m_inputs.recenterZoom))
        m_view->moveCamera(target->center, target->zoom); // before the first layout: ignored
}

void ToggleMap::setSatellite(bool satellite)
{
    // The flag, the checked half and the tiles change together, so a call from code leaves the
    // switch looking the same as a click does.
    m_satellite = satellite;
    (satellite ? m_satelliteSegment : m_mapSegment)->setChecked(true);
    m_view->setSource(satellite ? satelliteTiles() : streetTiles());
}

void ToggleMap::recenter()
{
    const CameraTarget target = recenterTarget(m_inputs);
    m_view->moveCamera(target.center, target.zoom); // before the first layout: ignored
}

void ToggleMap::setCornerRadius(qreal radius)
{
    m_view->setCornerRadius(radius);
}

void ToggleMap::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // No layout manages this widget's two children, so both have to be placed here whenever the
    // size changes.
    m_view->setGeometry(rect());
    placeControls();
}

void ToggleMap::placeControls()
{
    const QSize hint = m_controls->sizeHint();
    // Anchored to the right edge: on a map 400 wide with controls 180 wide, the left edge is 400 -
    // 8 - 180 = 212.
    m_controls->setGeometry(width() - kControlsMargin - hint.width(), kControlsMargin, hint.width(), hint.height());
    m_controls->raise();
}

} // namespace qb
