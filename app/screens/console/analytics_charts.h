#pragma once
// The charts of the analytics tabs, on Qt Charts, in the app_charts library (the app reaches them
// through analytics_chart_plans.h, loading the library at the first chart): bars, a curved line with a dot at every
// point and a fill that follows the curve, and a donut. They share one look: no border, no
// legend, dashed horizontal grid lines only, axis labels at the left and the bottom only, no
// zooming, hover tool tips and 150 ms linear animations.
//
// Axis labels are written at their tick values (QCategoryAxis), so the left axis can show the
// short rupee form or "%" and the bottom axis the row texts cut short.

#include "screens/console/analytics_chart_plans.h"

#include <QtCharts/QChartView>

#include <functional>
#include <vector>

QT_BEGIN_NAMESPACE
class QCategoryAxis;
QT_END_NAMESPACE

namespace qb::analytics {

// A chart view of the analytics look.
class AnalyticsChartView : public QChartView
{
    Q_OBJECT
public:
    explicit AnalyticsChartView(QWidget *parent = nullptr);

    // The left (value) and bottom axes; nullptr for a pie.
    QCategoryAxis *valueAxis() const { return m_valueAxis; }
    QCategoryAxis *labelAxis() const { return m_labelAxis; }
    // The labels of an axis at their tick values, in order (the texts as shown).
    static std::vector<std::pair<QString, double>> ticks(QCategoryAxis *axis);

    void setAxes(QCategoryAxis *value, QCategoryAxis *labels);
    // The tool tip for a point of the plot in chart values; empty for none.
    void setTipAt(std::function<QString(QPointF)> tipAt) { m_tipAt = std::move(tipAt); }

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    std::function<QString(QPointF)> m_tipAt;
    QCategoryAxis *m_valueAxis = nullptr;
    QCategoryAxis *m_labelAxis = nullptr;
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
