#include "screens/console/analytics_chart_plans.h"

#include "platform/lazy_module.h"

#include <QWidget>

namespace qb::analytics {

namespace {

LazyModule &charts()
{
    static LazyModule module(modules::charts);
    return module;
}

template <typename Plan>
QWidget *built(const char *builder, const Plan &plan)
{
    if (const auto build = charts().function<QWidget *(const Plan &)>(builder))
        return build(plan);
    return new QWidget;
}

} // namespace

QWidget *barChart(const BarChartPlan &plan)
{
    return built("qb_analytics_bar_chart", plan);
}

QWidget *lineChart(const LineChartPlan &plan)
{
    return built("qb_analytics_line_chart", plan);
}

QWidget *donutChart(const std::vector<PieEntry> &entries)
{
    return built("qb_analytics_donut", entries);
}

} // namespace qb::analytics
