#include "screens/console/analytics_chart_plans.h"

#include "screens/console/analytics_charts_module.h"

#include <QWidget>

namespace qb::analytics {

namespace {

// The chart the library builds from plan; an empty widget when the library is missing.
template <auto &Build, typename Plan>
QWidget *built(const Plan &plan)
{
    if (const auto build = moduleFunction<Build>())
        return build(plan);
    return new QWidget;
}

} // namespace

QWidget *barChart(const BarChartPlan &plan)
{
    return built<qb_analytics_bar_chart>(plan);
}

QWidget *lineChart(const LineChartPlan &plan)
{
    return built<qb_analytics_line_chart>(plan);
}

QWidget *donutChart(const std::vector<PieEntry> &entries)
{
    return built<qb_analytics_donut>(entries);
}

} // namespace qb::analytics
