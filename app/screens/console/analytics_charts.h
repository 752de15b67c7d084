#pragma once
// The charts of the analytics tabs, in the app_charts library (the app reaches them through
// analytics_chart_plans.h, loading the library at the first chart): bars, a curved line with a dot
// at every point and a fill that follows the curve, and a donut. Each is one widget that paints
// itself with QPainter. They share one look: no border, no legend, dashed horizontal grid lines
// only, axis labels at the left and the bottom only, hover tool tips, and 150 ms linear animations
// of the series when a drawn chart is laid out anew.
//
// A chart is laid out once per size, from its plan: the plot area is what the fixed label rooms
// leave (the plan's room at the left, fixed rooms above, at the right and below). The left labels
// stand at their tick values, right-aligned in their room, one dashed grid line at each; one bottom
// label per row under the row's own rod or point, whatever its text (an empty text keeps its place,
// equal texts each keep their own, a text too wide for its row is cut with an ellipsis). The first
// frame shows the chart as it stands; a later layout (a new size) moves the rods and points from
// where they were drawn to their new places.

#include "screens/console/analytics_chart_plans.h"

#include <QFont>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <memory>
#include <vector>

QT_BEGIN_NAMESPACE
class QVariantAnimation;
QT_END_NAMESPACE

namespace qb {

// A chart of the analytics look.
class AnalyticsChartView : public QWidget
{
    Q_OBJECT
public:
    enum class Kind { bars, line, donut };

    ~AnalyticsChartView() override;

    Kind kind() const { return m_kind; }
    // The texts painted at the left, each with its value, and at the bottom, each with its row.
    const std::vector<std::pair<QString, double>> &valueLabels() const { return m_valueLabels; }
    const std::vector<std::pair<QString, double>> &rowLabels() const { return m_rowLabels; }
    // The low and high ends of the value axis; {0, 0} for a donut.
    std::pair<double, double> valueRange() const { return {m_low, m_high}; }

    // Where things stand at the widget's present size, in its pixels, once any animation has ended:
    // the plot area (the donut's is the whole widget), the x centre of a row's rod or point, a
    // line's point (the centre of its dot; 0 is the donut's centre) and a bar chart's rod.
    QRectF plotArea() const;
    qreal rowCentre(int row) const;
    QPointF pointAt(int row) const;
    QRectF rodAt(int row) const;
    // The donut's centre and its outer and inner radii.
    QPointF donutCentre() const;
    std::pair<qreal, qreal> donutRadii() const;

    // Builds the charts (analytics_charts.cpp).
    friend AnalyticsChartView *buildBarChart(const analytics::BarChartPlan &plan);
    friend AnalyticsChartView *buildLineChart(const analytics::LineChartPlan &plan);
    friend AnalyticsChartView *buildDonut(const std::vector<analytics::PieEntry> &entries);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    // What the series occupy at one layout, in pixels.
    struct Shapes
    {
        QList<QRectF> rods;
        QList<QPointF> points; // a line's points, or the donut's centre
    };

    explicit AnalyticsChartView(Kind kind, QWidget *parent = nullptr);

    // Lays the chart out at size: the plot area, the series' shapes and the bottom labels' texts.
    void layOut(QSize size) const;
    Shapes shapesAt(const QRectF &plot) const;
    qreal xOf(const QRectF &plot, double row) const;
    qreal yOf(const QRectF &plot, double value) const;
    QString tipAt(QPointF position) const;
    void paintAxes(QPainter &painter) const;
    void paintBars(QPainter &painter, const Shapes &shapes) const;
    void paintLine(QPainter &painter, const Shapes &shapes) const;
    void paintDonut(QPainter &painter, const Shapes &shapes) const;

    Kind m_kind;
    // The plan.
    std::vector<double> m_values;
    std::vector<QColor> m_colors; // one per rod, or the line's, or one per slice
    QStringList m_names;          // the donut's slices
    double m_low = 0;
    double m_high = 0;
    double m_firstRow = 0; // the rows at the plot's left and right edges
    double m_lastRow = 0;
    int m_rodWidth = 16;
    qreal m_fillOpacity = 0.15;
    int m_valueRoom = 50;
    analytics::AxisText m_tipText;
    std::vector<std::pair<QString, double>> m_valueLabels;
    std::vector<std::pair<QString, double>> m_rowLabels;
    QFont m_valueFont;
    QFont m_rowFont;

    // The layout at the size last laid out (kept, so that a repaint lays nothing out).
    mutable QSize m_laidOut;
    mutable QRectF m_plot;
    mutable Shapes m_shapes;
    mutable QStringList m_shownRowLabels; // cut to their rows
    mutable qreal m_rowLabelWidth = 0;

    // The change animation: from the shapes last painted to the present ones.
    bool m_drawn = false;
    Shapes m_painted;
    Shapes m_from;
    qreal m_progress = 1;
    QVariantAnimation *m_animation = nullptr;
};

AnalyticsChartView *buildBarChart(const analytics::BarChartPlan &plan);
AnalyticsChartView *buildLineChart(const analytics::LineChartPlan &plan);
// A donut of radius 50 with a hole of radius 30 and 2 between its sections.
AnalyticsChartView *buildDonut(const std::vector<analytics::PieEntry> &entries);

// The points of the curve drawn through points (a natural cubic spline, one Bézier segment between
// neighbours), sampled with steps points per segment.
QList<QPointF> sampleSpline(const QList<QPointF> &points, int steps = 16);

// Ticks of a value range: intervals + 1 values from low to high, evenly spaced.
std::vector<double> evenTicks(double low, double high, int intervals);
// A range around the values with round steps: the low and high ends of the axis.
std::pair<double, double> niceRange(const std::vector<double> &values, int intervals);

} // namespace qb
