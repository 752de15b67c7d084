#pragma once
// The entry points of the app_charts library (analytics_charts.cpp), declared once for the
// library and for its caller (analytics_chart_plans.cpp): see platform/lazy_module.h.

#include "platform/lazy_module.h"
#include "screens/console/analytics_chart_plans.h"

#include <vector>

class QWidget;

// The charts, each a widget of its own that the caller owns.
QB_MODULE_FUNCTION QWidget *qb_analytics_bar_chart(const qb::analytics::BarChartPlan &plan);
QB_MODULE_ENTRY(qb::modules::charts, qb_analytics_bar_chart);
QB_MODULE_FUNCTION QWidget *qb_analytics_line_chart(const qb::analytics::LineChartPlan &plan);
QB_MODULE_ENTRY(qb::modules::charts, qb_analytics_line_chart);
QB_MODULE_FUNCTION QWidget *qb_analytics_donut(const std::vector<qb::analytics::PieEntry> &entries);
QB_MODULE_ENTRY(qb::modules::charts, qb_analytics_donut);
