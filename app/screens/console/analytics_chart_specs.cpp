/*
 * Passes each chart request by function name to the app_charts module and returns the widget built
 * there, or a plain empty one when the lookup yields no function.
 */
#include "screens/console/analytics_chart_specs.h"

#include "platform/lazy_module.h"

#include <QWidget>

namespace qb::analytics {

namespace {

LazyModule &charts()
{
    // Made at the first call and shared by all three charts.
    static LazyModule module("app_charts");
    return module;
}

template <typename Spec>
QWidget *built(const char *builder, const Spec &spec)
{
    if (const auto build = charts().function<QWidget *(const Spec &)>(builder))
        return build(spec);
    return new QWidget;
}

} // namespace

QWidget *barChart(const BarChartSpec &plan)
{
    return built("qb_analytics_bar_chart", plan);
}

QWidget *lineChart(const LineChartSpec &plan)
{
    return built("qb_analytics_line_chart", plan);
}

QWidget *donutChart(const std::vector<PieEntry> &entries)
{
    return built("qb_analytics_donut", entries);
}

} // namespace qb::analytics
