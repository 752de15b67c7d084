#pragma once
// What the analytics tabs ask of a chart, and the charts built from it. The charts are painted by
// the app_charts library (analytics_charts.h), which the app loads at the first chart, so that no
// screen before the analytics tabs maps it.

#include <QColor>
#include <QStringList>

#include <functional>
#include <vector>

class QWidget;

namespace qb::analytics {

using AxisText = std::function<QString(double)>;

struct BarChartPlan
{
    std::vector<double> values;   // one rod per row, from 0
    std::vector<QColor> colors;   // one per rod
    double top = 100;             // the top of the value axis
    int rodWidth = 16;            // in logical pixels
    QStringList labels;           // one per rod, already cut; each under its own rod, empty or not
    int labelSize = 10;
    AxisText valueText;           // the left axis labels
    int valueWidth = 50;          // the room of the left axis labels, in logical pixels
    AxisText tipText;             // a rod's value in its tool tip
    int valueTicks = 5;           // intervals of the left axis
};

struct LineChartPlan
{
    std::vector<double> values;   // one point per row, at x = row index
    QColor color;
    qreal fillOpacity = 0.15;
    bool fixedRange = false;      // true: the value axis runs from low to high
    double low = 0;
    double high = 100;
    QStringList labels;           // one per point, already cut
    int labelSize = 10;
    AxisText valueText;
    int valueWidth = 50;          // the room of the left axis labels, in logical pixels
    AxisText tipText;             // a point's value in its tool tip
    int valueTicks = 4;
};

struct PieEntry
{
    QString name;
    double value;
    QColor color;
};

// The charts, from the app_charts library; an empty widget (and one warning) without it.
QWidget *barChart(const BarChartPlan &plan);
QWidget *lineChart(const LineChartPlan &plan);
QWidget *donutChart(const std::vector<PieEntry> &entries);

} // namespace qb::analytics
