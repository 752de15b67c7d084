#pragma once
// The charts of the analytics tabs, on Qt Charts, in the app_charts library (the app reaches them
// through analytics_chart_plans.h, loading the library at the first chart): bars, a curved line with a dot at every
// point and a fill that follows the curve, and a donut. They share one look: no border, no
// legend, dashed horizontal grid lines only, axis labels at the left and the bottom only, no
// zooming, hover tool tips and 150 ms linear animations.
//
// The axes' labels and the horizontal grid lines are painted by the view itself, in one item
// under the series; the Qt Charts axes only place values. The left labels stand at their tick values, in the
// room the plan reserves for them, and one bottom label per row under the row's own rod or point,
// whatever its text (an empty text keeps its place, equal texts each keep their own, a text too
// wide for its row is cut with an ellipsis). The plot area is fixed by those rooms, so a chart is
// laid out once, from its plan, before its first frame; its change animations start after it.

#include "screens/console/analytics_chart_plans.h"

#include <QtCharts/QChartView>

#include <functional>
#include <vector>

QT_BEGIN_NAMESPACE
class QValueAxis;
QT_END_NAMESPACE

namespace qb::analytics {

class AxisLabels;

// A chart view of the analytics look.
class AnalyticsChartView : public QChartView
{
    Q_OBJECT
public:
    // Shows chart, built whole beforehand (series, axes); the view owns it.
    explicit AnalyticsChartView(QChart *chart, QWidget *parent = nullptr);
    ~AnalyticsChartView() override;

    // The left (value) axis; nullptr for a pie.
    QValueAxis *valueAxis() const { return m_valueAxis; }
    // The texts painted at the left, each with its value, and at the bottom, each with its row.
    std::vector<std::pair<QString, double>> valueLabels() const;
    std::vector<std::pair<QString, double>> rowLabels() const;

    // Installs the value axis and the labels of both axes; valueRoom is the left label room in
    // pixels, rows the x values at the plot's left and right edges.
    void setAxes(QValueAxis *value, std::vector<std::pair<QString, double>> valueLabels, int valueSize, int valueRoom,
                 std::pair<double, double> rows, std::vector<std::pair<QString, double>> rowLabels, int rowSize);
    // Run with the plot area whenever it is laid out anew (rod widths that stay in pixels).
    void setOnPlotArea(std::function<void(const QRectF &)> onPlotArea) { m_onPlotArea = std::move(onPlotArea); }
    // The tool tip for a point of the plot in chart values; empty for none.
    void setTipAt(std::function<QString(QPointF)> tipAt) { m_tipAt = std::move(tipAt); }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    std::function<QString(QPointF)> m_tipAt;
    std::function<void(const QRectF &)> m_onPlotArea;
    QValueAxis *m_valueAxis = nullptr;
    AxisLabels *m_labels = nullptr;
    int m_valueRoom = 0;
    bool m_drawn = false;
};

AnalyticsChartView *buildBarChart(const BarChartPlan &plan);
AnalyticsChartView *buildLineChart(const LineChartPlan &plan);
// A donut of radius 50 with a hole of radius 30 and 2 between its sections.
AnalyticsChartView *buildDonut(const std::vector<PieEntry> &entries);

// The points of the curve drawn through points (the smooth curve Qt's spline series draws),
// sampled with steps points per segment; the fill under a line follows these.
QList<QPointF> sampleSpline(const QList<QPointF> &points, int steps = 16);

// Ticks of a value range: intervals + 1 values from low to high, evenly spaced.
std::vector<double> evenTicks(double low, double high, int intervals);
// A range around the values with round steps: the low and high ends of the axis.
std::pair<double, double> niceRange(const std::vector<double> &values, int intervals);

} // namespace qb::analytics
