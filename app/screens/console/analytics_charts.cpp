/*
 * Turns a chart plan into a widget that lays out, paints and animates itself and answers the mouse
 * with tool tips. A builder copies the plan into a new view; after that the layout depends on the
 * widget's size alone, so the plan's fields have to be set before the first layout. Painting, hit
 * testing and the position getters all go through that one cached layout, which keeps them in
 * agreement. A resize after the first paint starts an animation from the shapes last painted to
 * the new ones. The curve, tick and range helpers are plain functions without state, and the
 * exported functions at the end hand the views out as plain widgets.
 */
#include "screens/console/analytics_charts.h"
#include "screens/console/analytics_charts_module.h"

#include "core/app_theme.h"
#include "screens/console/analytics_format.h"

#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QVariantAnimation>

#include <cmath>
#include <numbers>

namespace qb {

namespace {

constexpr int kAnimationMs = 150;
constexpr qreal kPieRadius = 50;
constexpr qreal kHoleRadius = 30;
constexpr qreal kSliceGap = 2;

// Room above the plot for the top label, which stands half outside it, and at the right for the
// last point's dot and label; below it for the row labels (6 below the axis, then the text).
constexpr int kTopRoom = 8;
// More than half of kDotSize, so the last dot, centred on the plot's right edge, fits beside it.
constexpr int kRightRoom = 14;
constexpr int kBottomRoom = 30;
constexpr int kLabelGap = 6;

constexpr qreal kLineWidth = 3;
constexpr qreal kDotSize = 12;

// Horizontal grid lines only, at the value ticks: thin, dashed and blue-grey.
QPen gridPen()
{
    QPen grid(withOpacity(QColor::fromRgba(0xFF607D8B), 0.35), 1);
    // Dash lengths count in pen widths; with a pen of width 1 this is 6 pixels drawn and 4 left
    // out.
    grid.setDashPattern({6, 4});
    return grid;
}

// Pairs each tick's text with its value, so that the label can later be placed by value. From 0 to
// 100 in 5 intervals the ticks are 0, 20, 40, 60, 80 and 100. Without a text function the plain
// number is shown.
std::vector<std::pair<QString, double>> valueLabelsOf(double low, double high, int intervals, const analytics::AxisText &text)
{
    std::vector<std::pair<QString, double>> labels;
    for (double tick : evenTicks(low, high, intervals))
        labels.emplace_back(text ? text(tick) : QString::number(tick), tick);
    return labels;
}

// Gives exactly one entry per row: missing labels become empty texts and surplus ones are dropped.
// The index of an entry is therefore also the index of its value.
std::vector<std::pair<QString, double>> rowLabelsOf(const QStringList &labels, std::size_t rows)
{
    std::vector<std::pair<QString, double>> out;
    for (std::size_t i = 0; i < rows; ++i)
        out.emplace_back(qsizetype(i) < labels.size() ? labels[qsizetype(i)] : QString(), double(i));
    return out;
}

// The control points of the Bézier segments of the natural cubic spline through points: one
// pair per segment.
std::pair<QList<QPointF>, QList<QPointF>> splineControls(const QList<QPointF> &points)
{
    // The number of segments, which is -1 for an empty list; hence the lower bound of 0 on the
    // list sizes below.
    const qsizetype n = points.size() - 1;
    QList<QPointF> first(std::max<qsizetype>(n, 0));
    QList<QPointF> second(std::max<qsizetype>(n, 0));
    if (n < 1)
        return {first, second};
    // Two points make a straight line, with the control points at one third and two thirds of it.
    // The general system below needs at least two segments, since its first and last rows differ.
    if (n == 1) {
        first[0] = (2 * points[0] + points[1]) / 3;
        second[0] = 2 * first[0] - points[0];
        return {first, second};
    }
    // One equation per segment for its first control point. They demand equal slope and curvature
    // where segments meet and no curvature at the two ends. Each equation involves only its
    // neighbours, so one pass forward and one back solve them.
    QList<QPointF> rhs(n);
    rhs[0] = points[0] + 2 * points[1];
    for (qsizetype i = 1; i < n - 1; ++i)
        rhs[i] = 4 * points[i] + 2 * points[i + 1];
    rhs[n - 1] = (8 * points[n - 1] + points[n]) / 2.0;
    QList<qreal> temp(n);
    qreal b = 2.0;
    first[0] = rhs[0] / b;
    // Forward pass: removes the previous unknown from each row. b is the remaining diagonal and
    // temp keeps the factor the backward pass needs. For heights 0, 6, 0 the right sides are 12
    // and 24, and this pass gives 6 and (24 - 6) / 3 = 6.
    for (qsizetype i = 1; i < n; ++i) {
        temp[i] = 1 / b;
        b = (i < n - 1 ? 4.0 : 3.5) - temp[i];
        first[i] = (rhs[i] - first[i - 1]) / b;
    }
    // Backward pass, from the last segment but one to the first, as each result needs the finished
    // one after it. In the example the first value becomes 6 - 0.5 * 6 = 3.
    for (qsizetype i = 1; i < n; ++i)
        first[n - i - 1] -= temp[n - i] * first[n - i];
    // The second control point mirrors the next segment's first one across the shared point, which
    // keeps the curve smooth there. The last segment has no successor and uses the end condition
    // instead. The example gives 6 and 3, symmetric to the first points 3 and 6.
    for (qsizetype i = 0; i < n; ++i)
        second[i] = i < n - 1 ? 2 * points[i + 1] - first[i + 1] : (points[n] + first[n - 1]) / 2;
    return {first, second};
}

// The curve through points as a path (a spline is affine: the curve through the points in pixels
// is the curve through the values, placed).
QPainterPath curveThrough(const QList<QPointF> &points)
{
    QPainterPath path;
    if (points.isEmpty())
        return path;
    path.moveTo(points[0]);
    const auto [first, second] = splineControls(points);
    for (qsizetype i = 0; i + 1 < points.size(); ++i)
        path.cubicTo(first[i], second[i], points[i + 1]);
    return path;
}

QPointF between(QPointF from, QPointF to, qreal t)
{
    return from + (to - from) * t;
}

// The angle of a point around centre, clockwise from 12 o'clock, in degrees from 0 to 360.
qreal clockAngle(QPointF centre, QPointF at)
{
    // The arguments are swapped from the usual y, x order, and y is turned round because pixels
    // count downwards: straight up is 0 and right is 90. A point to the left gives -90, which
    // becomes 270.
    const qreal degrees = std::atan2(at.x() - centre.x(), centre.y() - at.y()) * 180 / std::numbers::pi;
    return degrees < 0 ? degrees + 360 : degrees;
}

} // namespace

// ---- AnalyticsChartView -------------------------------------------------------------------

AnalyticsChartView::AnalyticsChartView(Kind kind, QWidget *parent) : QWidget(parent), m_kind(kind)
{
    setObjectName(QStringLiteral("analyticsChart"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // A transparent ground, the card's showing through.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    // Without tracking, move events would arrive only while a button is held, and no tip would
    // show on hover.
    setMouseTracking(true);
}

AnalyticsChartView::~AnalyticsChartView() = default;

// Maps a row to pixels, with m_firstRow at the left edge and m_lastRow at the right. Four bars run
// from -0.5 to 3.5, so in a plot 400 wide row 0 is centred 50 from the left. An empty span gives
// the middle, avoiding a division by zero.
qreal AnalyticsChartView::xOf(const QRectF &plot, double row) const
{
    const double span = m_lastRow - m_firstRow;
    return span > 0 ? plot.left() + (row - m_firstRow) / span * plot.width() : plot.center().x();
}

// Larger values lie higher, so the distance is taken from the bottom. Values outside the range are
// not clamped and land outside the plot; the painters clip where that matters.
qreal AnalyticsChartView::yOf(const QRectF &plot, double value) const
{
    const double span = m_high - m_low;
    return span > 0 ? plot.bottom() - (value - m_low) / span * plot.height() : plot.bottom();
}

AnalyticsChartView::Shapes AnalyticsChartView::shapesAt(const QRectF &plot) const
{
    Shapes shapes;
    if (m_kind == Kind::bars) {
        // Rods keep their width in pixels whatever the plot's width, up to the width of their row.
        const qreal slot = m_values.empty() ? plot.width() : plot.width() / qreal(m_values.size());
        // A rod never grows wider than its row, so neighbours do not overlap in a narrow chart.
        const qreal rod = std::min<qreal>(m_rodWidth, slot);
        shapes.rods.reserve(qsizetype(m_values.size()));
        for (std::size_t i = 0; i < m_values.size(); ++i) {
            // On whole pixels, for crisp edges.
            const qreal left = std::round(xOf(plot, double(i)) - rod / 2);
            const qreal top = std::round(yOf(plot, m_values[i]));
            const qreal bottom = std::round(yOf(plot, 0));
            // Sorting the two edges keeps the rectangle's height from being negative, whichever
            // side of zero the value is on.
            shapes.rods << QRectF(QPointF(left, std::min(top, bottom)), QPointF(left + rod, std::max(top, bottom)));
        }
    } else if (m_kind == Kind::line) {
        shapes.points.reserve(qsizetype(m_values.size()));
        for (std::size_t i = 0; i < m_values.size(); ++i)
            shapes.points << QPointF(xOf(plot, double(i)), yOf(plot, m_values[i]));
    } else {
        // The donut's centre.
        shapes.points << plot.center();
    }
    return shapes;
}

// Fills the cached layout, which is why it is const and its fields mutable. The size is the only
// key: a plan field changed after a layout would not be noticed until the next new size.
void AnalyticsChartView::layOut(QSize size) const
{
    // The cached size starts out invalid, so the first call for a real widget size does the work.
    if (size == m_laidOut)
        return;
    m_laidOut = size;
    if (m_kind == Kind::donut) {
        m_plot = QRectF(QPointF(0, 0), size);
        m_shapes = shapesAt(m_plot);
        return;
    }
    // At least one pixel each way, however small the widget, so that tipAt can divide by the
    // plot's width.
    m_plot = QRectF(m_valueRoom, kTopRoom, std::max(1, size.width() - m_valueRoom - kRightRoom),
                    std::max(1, size.height() - kTopRoom - kBottomRoom));
    m_shapes = shapesAt(m_plot);
    // One label per row, cut to the row's width.
    const double rowSpan = m_lastRow - m_firstRow;
    // The pixels from one row to the next: four bars in 400 give 100, and five points in 400 also
    // give 100, having four gaps between them.
    const qreal slot = rowSpan > 0 ? m_plot.width() / rowSpan : m_plot.width();
    const QFontMetricsF metrics(m_rowFont);
    // Leaves 4 pixels between neighbouring labels, but never less than the width of an average
    // character.
    m_rowLabelWidth = std::max<qreal>(slot - 4, metrics.averageCharWidth());
    m_shownRowLabels.clear();
    m_shownRowLabels.reserve(qsizetype(m_rowLabels.size()));
    // Empty texts are added too, because paintAxes looks up a label's row by the same index in
    // m_rowLabels.
    for (const auto &[text, row] : m_rowLabels)
        m_shownRowLabels << (text.isEmpty() || metrics.horizontalAdvance(text) <= m_rowLabelWidth
                                 ? text
                                 : metrics.elidedText(text, Qt::ElideRight, m_rowLabelWidth));
}

QRectF AnalyticsChartView::plotArea() const
{
    // Makes the getters valid before the first paint and right after a size change; the others
    // reach the layout through this method.
    layOut(size());
    return m_plot;
}

qreal AnalyticsChartView::rowCentre(int row) const
{
    return xOf(plotArea(), double(row));
}

QPointF AnalyticsChartView::pointAt(int row) const
{
    // Called for its layout, not its result: m_shapes has to match the present size before it is
    // read. A row out of range gives a null point.
    plotArea();
    return row >= 0 && row < m_shapes.points.size() ? m_shapes.points[row] : QPointF();
}

QRectF AnalyticsChartView::rodAt(int row) const
{
    plotArea();
    return row >= 0 && row < m_shapes.rods.size() ? m_shapes.rods[row] : QRectF();
}

QPointF AnalyticsChartView::donutCentre() const
{
    return pointAt(0);
}

std::pair<qreal, qreal> AnalyticsChartView::donutRadii() const
{
    // A radius of 50 and a hole of 30, smaller together in less room.
    const QRectF plot = plotArea();
    // In a widget 80 wide and 200 high the outer radius is 40 and the hole 40 * 30 / 50 = 24.
    const qreal outer = std::min(kPieRadius, std::min(plot.width(), plot.height()) / 2);
    return {outer, outer * kHoleRadius / kPieRadius};
}

void AnalyticsChartView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Nothing has been seen yet, so there is no place to move from and the first frame stands at
    // once.
    if (!m_drawn) {
        layOut(size());
        return;
    }
    // A drawn chart moves its series from where they were last painted to their new places.
    layOut(size());
    // Taken from the last painted frame rather than the last layout, so a resize in the middle of
    // an animation goes on from where the shapes are on screen, without a jump.
    m_from = m_painted;
    if (!m_animation) {
        // Made once, at the first resize that needs it, and reused; the widget is its parent and
        // deletes it.
        m_animation = new QVariantAnimation(this);
        m_animation->setStartValue(0.0);
        m_animation->setEndValue(1.0);
        m_animation->setDuration(kAnimationMs);
        m_animation->setEasingCurve(QEasingCurve::Linear);
        connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_progress = value.toReal();
            update();
        });
    }
    m_animation->stop();
    // A paint that comes before the animation's next value then still shows the old places.
    m_progress = 0;
    m_animation->start();
}

void AnalyticsChartView::paintEvent(QPaintEvent *)
{
    layOut(size());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The series on their way from where they were painted last to where the layout puts them.
    Shapes shapes = m_shapes;
    // At progress 1 the layout's shapes are used as they are. Both lists bound the loops, so a
    // shape without an earlier counterpart goes straight to its place.
    if (m_progress < 1) {
        for (qsizetype i = 0; i < shapes.rods.size() && i < m_from.rods.size(); ++i)
            shapes.rods[i] = QRectF(between(m_from.rods[i].topLeft(), shapes.rods[i].topLeft(), m_progress),
                                    between(m_from.rods[i].bottomRight(), shapes.rods[i].bottomRight(), m_progress));
        for (qsizetype i = 0; i < shapes.points.size() && i < m_from.points.size(); ++i)
            shapes.points[i] = between(m_from.points[i], shapes.points[i], m_progress);
    }
    if (m_kind == Kind::donut) {
        paintDonut(painter, shapes);
    } else {
        // The grid and the labels stand at once where the layout puts them.
        paintAxes(painter);
        if (m_kind == Kind::bars)
            paintBars(painter, shapes);
        else
            paintLine(painter, shapes);
    }
    // Keeps the shapes as painted, in-between places included, for the next resize to start from.
    m_painted = std::move(shapes);
    m_drawn = true;
}

void AnalyticsChartView::paintAxes(QPainter &painter) const
{
    const QRectF &plot = m_plot;
    // One grid line at every value label, bottom to top, each on one row of pixels.
    painter.setPen(gridPen());
    // The labels come from evenTicks, one more than there are intervals, so evenly spaced lines
    // meet the labels that yOf places by value.
    const int intervals = std::max(1, int(m_valueLabels.size()) - 1);
    const qreal step = plot.height() / qreal(intervals);
    for (int i = 0; i <= intervals; ++i) {
        // A line one pixel wide has to run through pixel centres, or antialiasing would smear it
        // over two rows. With the bottom at 208 and a step of 40 the lines lie at 208.5, 168.5 and
        // so on.
        const qreal y = std::floor(plot.bottom() - qreal(i) * step) + 0.5;
        painter.drawLine(QLineF(plot.left(), y, plot.right(), y));
    }
    painter.setPen(Palette::secondaryText.pick());
    // The left labels, right-aligned in their room, centred on their ticks.
    painter.setFont(m_valueFont);
    const qreal valueHeight = QFontMetricsF(m_valueFont).height();
    for (const auto &[text, value] : m_valueLabels) {
        const qreal y = yOf(plot, value);
        // Ends kLabelGap short of the plot. A text wider than the room is not clipped but runs
        // past its left end.
        const QRectF room(plot.left() - m_valueRoom, y - valueHeight / 2, m_valueRoom - kLabelGap, valueHeight);
        painter.drawText(room, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, text);
    }
    // One label per row, centred under the row.
    painter.setFont(m_rowFont);
    const qreal rowHeight = QFontMetricsF(m_rowFont).height();
    for (qsizetype i = 0; i < m_shownRowLabels.size(); ++i) {
        const QString &text = m_shownRowLabels[i];
        if (text.isEmpty())
            continue;
        const qreal x = xOf(plot, m_rowLabels[std::size_t(i)].second);
        const QRectF room(x - m_rowLabelWidth / 2, plot.bottom() + kLabelGap, m_rowLabelWidth, rowHeight);
        painter.drawText(room, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, text);
    }
}

void AnalyticsChartView::paintBars(QPainter &painter, const Shapes &shapes) const
{
    painter.save();
    // Cuts a rod whose value exceeds the axis top at the plot's edge instead of letting it run
    // over the room above.
    painter.setClipRect(m_plot);
    painter.setPen(Qt::NoPen);
    for (qsizetype i = 0; i < shapes.rods.size(); ++i) {
        painter.setBrush(std::size_t(i) < m_colors.size() ? m_colors[std::size_t(i)] : QColor(Qt::gray));
        painter.drawRect(shapes.rods[i]);
    }
    painter.restore();
}

void AnalyticsChartView::paintLine(QPainter &painter, const Shapes &shapes) const
{
    if (shapes.points.isEmpty() || m_colors.empty())
        return;
    const QColor color = m_colors.front();
    const QPainterPath curve = curveThrough(shapes.points);
    // The fill under the curve, down to the plot's bottom.
    QPainterPath fill = curve;
    // From the curve's last point down, along the bottom to below the first point, and back up by
    // closing the path.
    fill.lineTo(shapes.points.last().x(), m_plot.bottom());
    fill.lineTo(shapes.points.first().x(), m_plot.bottom());
    fill.closeSubpath();
    painter.save();
    // The spline can swing beyond its points and so beyond the plot; only the fill is clipped. The
    // line and dots follow after the restore, because dots on the edge reach half their size
    // outside.
    painter.setClipRect(m_plot);
    painter.fillPath(fill, withOpacity(color, m_fillOpacity));
    painter.restore();

    QPen pen(color, kLineWidth);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.strokePath(curve, pen);
    // A dot at every point.
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    for (const QPointF &point : shapes.points)
        painter.drawEllipse(point, kDotSize / 2, kDotSize / 2);
}

void AnalyticsChartView::paintDonut(QPainter &painter, const Shapes &shapes) const
{
    double total = 0;
    for (double value : m_values)
        total += value;
    // With no positive total there are no shares to compute and nothing is painted.
    if (total <= 0 || shapes.points.isEmpty())
        return;
    const QPointF centre = shapes.points.front();
    const auto [outer, inner] = donutRadii();
    const QRectF outerBox(centre - QPointF(outer, outer), QSizeF(2 * outer, 2 * outer));
    const QRectF innerBox(centre - QPointF(inner, inner), QSizeF(2 * inner, 2 * inner));
    // Clockwise from 12 o'clock, each section outlined in the card's colour: the gap between them.
    painter.setPen(QPen(Palette::card.pick(), kSliceGap));
    qreal start = 0;
    for (std::size_t i = 0; i < m_values.size(); ++i) {
        // A value of 30 in a total of 120 spans 90 degrees.
        const qreal span = 360 * m_values[i] / total;
        if (span <= 0)
            continue;
        QPainterPath section;
        // Qt counts angles anticlockwise from 3 o'clock, so 90 is the top and a negative sweep
        // runs clockwise. The inner arc then goes back the other way, and closing the path joins
        // the two into a ring section.
        section.arcMoveTo(outerBox, 90 - start);
        section.arcTo(outerBox, 90 - start, -span);
        section.arcTo(innerBox, 90 - start - span, span);
        section.closeSubpath();
        painter.setBrush(i < m_colors.size() ? m_colors[i] : QColor(Qt::gray));
        painter.drawPath(section);
        start += span;
    }
}

// Returns the tip for a position in the widget, or an empty text when nothing is hit. It tests the
// final layout, not the in-between places of a running animation.
QString AnalyticsChartView::tipAt(QPointF at) const
{
    const QRectF plot = plotArea();
    if (m_kind == Kind::donut) {
        const auto [outer, inner] = donutRadii();
        const QPointF centre = donutCentre();
        const qreal distance = QLineF(centre, at).length();
        double total = 0;
        for (double value : m_values)
            total += value;
        // The hole and everything outside the ring belong to no slice.
        if (distance > outer || distance < inner || total <= 0)
            return {};
        const qreal angle = clockAngle(centre, at);
        qreal start = 0;
        for (std::size_t i = 0; i < m_values.size(); ++i) {
            const qreal end = start + 360 * m_values[i] / total;
            // The start is included and the end is not, so a border belongs to the later slice.
            // The order and the angles are those of paintDonut.
            if (angle >= start && angle < end && m_values[i] > 0)
                return (qsizetype(i) < m_names.size() ? m_names[qsizetype(i)] : QString()) + QStringLiteral(": ") +
                       analytics::formatCurrency(m_values[i]);
            start = end;
        }
        return {};
    }
    // The dots at the plot's edges reach a little beyond it.
    if (!plot.adjusted(-8, -8, 8, 8).contains(at) || m_values.empty())
        return {};
    const double rowSpan = m_lastRow - m_firstRow;
    // The inverse of xOf. With four bars in 400 pixels, 130 from the left is -0.5 + 130 / 400 * 4
    // = 0.8, which rounds to row 1.
    const double row = rowSpan > 0 ? m_firstRow + (at.x() - plot.left()) / plot.width() * rowSpan : 0;
    const auto index = qsizetype(std::lround(row));
    // The 8 pixel margin around the plot can round to a row before the first or after the last.
    if (index < 0 || index >= qsizetype(m_values.size()))
        return {};
    if (m_kind == Kind::bars) {
        // Within the rod's width and its height.
        const QRectF rod = m_shapes.rods[index];
        // One extra pixel on each side makes thin rods easier to hit. A line's point, tested
        // below, is hit within 12 pixels, twice the radius of its dot.
        if (std::fabs(at.x() - rod.center().x()) > rod.width() / 2 + 1 || at.y() < rod.top() || at.y() > rod.bottom())
            return {};
    } else if (QLineF(m_shapes.points[index], at).length() > 12) {
        // Near the point.
        return {};
    }
    const QString label = std::size_t(index) < m_rowLabels.size() ? m_rowLabels[std::size_t(index)].first : QString();
    return label + QStringLiteral(": ") + (m_tipText ? m_tipText(m_values[std::size_t(index)]) : QString());
}

void AnalyticsChartView::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
    // Runs at every move, so the tip follows the pointer and disappears as soon as it leaves a
    // shape.
    const QString tip = tipAt(event->position());
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPosition().toPoint(), tip, this);
}

void AnalyticsChartView::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    QToolTip::hideText();
}

// ---- Helpers ------------------------------------------------------------------------------

std::vector<double> evenTicks(double low, double high, int intervals)
{
    std::vector<double> ticks;
    // At least one interval, which also keeps the division below from being by zero. Each tick is
    // computed from its index, so rounding errors do not add up along the axis.
    intervals = std::max(1, intervals);
    for (int i = 0; i <= intervals; ++i)
        ticks.push_back(low + (high - low) * i / intervals);
    return ticks;
}

std::pair<double, double> niceRange(const std::vector<double> &values, int intervals)
{
    if (values.empty())
        return {0, 1};
    double low = *std::min_element(values.begin(), values.end());
    double high = *std::max_element(values.begin(), values.end());
    // Equal values have no spread to divide, and log10 of 0 would follow. Values all at 50 are
    // widened to 45 and 55, and values all at 0 to -1 and 1.
    if (high - low < 1e-9) {
        const double pad = std::max(1.0, std::fabs(high) * 0.1);
        low -= pad;
        high += pad;
    }
    const double raw = (high - low) / std::max(1, intervals);
    // The power of ten at or below the raw step. The loop takes the first round multiple that is
    // large enough: for 12 to 87 in 4 intervals the raw step is 18.75, the magnitude 10 and the
    // step 20, which gives 0 to 100.
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    double step = magnitude;
    for (double factor : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        step = factor * magnitude;
        if (step >= raw)
            break;
    }
    double niceLow = std::floor(low / step) * step;
    double niceHigh = std::ceil(high / step) * step;
    // Rounding outwards can still cover fewer steps than asked for. For 20 to 50 in 4 intervals
    // the step is 10 and the range only 30 long, so the top is raised to 60.
    if (niceHigh - niceLow < step * intervals)
        niceHigh = niceLow + step * intervals;
    return {niceLow, niceHigh};
}

QList<QPointF> sampleSpline(const QList<QPointF> &points, int steps)
{
    const qsizetype n = points.size() - 1;
    // Fewer than two points have no segment between them and come back unchanged.
    if (n < 1)
        return points;
    const auto [first, second] = splineControls(points);
    QList<QPointF> sampled;
    sampled.reserve(n * steps + 1);
    sampled << points[0];
    for (qsizetype i = 0; i < n; ++i) {
        // Starts at 1 because the segment's first point is already in the list, as the start or as
        // the end of the segment before. Three points with 16 steps give 33 samples.
        for (int s = 1; s <= steps; ++s) {
            const qreal t = qreal(s) / steps;
            const qreal u = 1 - t;
            sampled << u * u * u * points[i] + 3 * u * u * t * first[i] + 3 * u * t * t * second[i] + t * t * t * points[i + 1];
        }
    }
    return sampled;
}

// ---- Charts -------------------------------------------------------------------------------

AnalyticsChartView *buildBarChart(const analytics::BarChartPlan &plan)
{
    // Created without a parent, so the caller takes ownership.
    auto *view = new AnalyticsChartView(AnalyticsChartView::Kind::bars);
    view->m_values = plan.values;
    view->m_colors = plan.colors;
    view->m_low = 0;
    view->m_high = plan.top;
    // Each row spans one unit, its rod in the middle.
    view->m_firstRow = -0.5;
    // Four values run to 3.5, a span of four units. No values give -0.5, an empty span that xOf
    // handles.
    view->m_lastRow = double(plan.values.size()) - 0.5;
    view->m_rodWidth = plan.rodWidth;
    view->m_valueRoom = plan.valueWidth;
    view->m_tipText = plan.tipText;
    // Uses the same ends as m_low and m_high, so the labels agree with the rods' heights.
    view->m_valueLabels = valueLabelsOf(0, plan.top, plan.valueTicks, plan.valueText);
    view->m_rowLabels = rowLabelsOf(plan.labels, plan.values.size());
    view->m_valueFont = TextStyle{9, 400}.font();
    view->m_rowFont = TextStyle{plan.labelSize, 400}.font();
    return view;
}

AnalyticsChartView *buildLineChart(const analytics::LineChartPlan &plan)
{
    auto *view = new AnalyticsChartView(AnalyticsChartView::Kind::line);
    view->m_values = plan.values;
    view->m_colors = {plan.color};
    view->m_fillOpacity = plan.fillOpacity;
    view->m_low = plan.low;
    view->m_high = plan.high;
    // Replaces the plan's ends by round ones around the values. This has to come before the value
    // labels, which are made from the final range.
    if (!plan.fixedRange)
        std::tie(view->m_low, view->m_high) = niceRange(plan.values, plan.valueTicks);
    // The points span the plot from edge to edge; a single point stands in the middle.
    const auto count = qsizetype(plan.values.size());
    // A single point gets a span of one unit with itself in the middle, since a range from 0 to 0
    // would have no width.
    view->m_firstRow = count > 1 ? 0.0 : -0.5;
    view->m_lastRow = count > 1 ? double(count - 1) : 0.5;
    view->m_valueRoom = plan.valueWidth;
    view->m_tipText = plan.tipText;
    view->m_valueLabels = valueLabelsOf(view->m_low, view->m_high, plan.valueTicks, plan.valueText);
    view->m_rowLabels = rowLabelsOf(plan.labels, plan.values.size());
    view->m_valueFont = TextStyle{9, 400}.font();
    view->m_rowFont = TextStyle{plan.labelSize, 400}.font();
    return view;
}

AnalyticsChartView *buildDonut(const std::vector<analytics::PieEntry> &entries)
{
    auto *view = new AnalyticsChartView(AnalyticsChartView::Kind::donut);
    for (const analytics::PieEntry &entry : entries) {
        // A negative value counts as 0: it takes no angle and does not reduce the total. The entry
        // keeps its place, so values, colours and names share one index.
        view->m_values.push_back(std::max(0.0, entry.value));
        view->m_colors.push_back(entry.color);
        view->m_names << entry.name;
    }
    return view;
}

} // namespace qb

// The entry points of analytics_charts_module.h.
QB_MODULE_FUNCTION QWidget *qb_analytics_bar_chart(const qb::analytics::BarChartPlan &plan)
{
    // Returned as a plain QWidget, so a caller in the app needs no knowledge of the view class.
    return qb::buildBarChart(plan);
}

QB_MODULE_FUNCTION QWidget *qb_analytics_line_chart(const qb::analytics::LineChartPlan &plan)
{
    return qb::buildLineChart(plan);
}

QB_MODULE_FUNCTION QWidget *qb_analytics_donut(const std::vector<qb::analytics::PieEntry> &entries)
{
    return qb::buildDonut(entries);
}
