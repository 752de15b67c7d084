#include "screens/console/analytics_charts.h"

#include "core/app_theme.h"
#include "screens/console/analytics_format.h"

#include <QCursor>
#include <QLineF>
#include <QMouseEvent>
#include <QEasingCurve>
#include <QGraphicsLayout>
#include <QToolTip>
#include <QtCharts/QAreaSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QLineSeries>
#include <QtCharts/QPieSeries>
#include <QtCharts/QSplineSeries>
#include <QtCharts/QStackedBarSeries>

#include <cmath>

namespace qb::analytics {

namespace {

constexpr int kAnimationMs = 150;
constexpr qreal kPieRadius = 50;
constexpr qreal kHoleRadius = 30;

QChart *newChart()
{
    auto *chart = new QChart;
    chart->setBackgroundVisible(false);
    chart->setPlotAreaBackgroundVisible(false);
    // Room for the top label and for the last point's label, which stand half outside the plot.
    chart->setMargins(QMargins(0, 8, 14, 0));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setBackgroundRoundness(0);
    chart->legend()->hide();
    chart->setAnimationOptions(QChart::SeriesAnimations);
    chart->setAnimationDuration(kAnimationMs);
    chart->setAnimationEasingCurve(QEasingCurve::Linear);
    return chart;
}

// Category labels must differ; equal texts (two "₹0" ticks of a tiny range, two classes of one
// name) are told apart by invisible zero-width spaces.
QString distinct(QCategoryAxis &axis, QString label)
{
    const QStringList taken = axis.categoriesLabels();
    while (taken.contains(label))
        label += QChar(0x200B);
    return label;
}

QCategoryAxis *newAxis(int labelSize)
{
    auto *axis = new QCategoryAxis;
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis->setLineVisible(false);
    axis->setGridLineVisible(false);
    axis->setMinorGridLineVisible(false);
    axis->setTitleVisible(false);
    QFont font = TextStyle{labelSize, 400}.font();
    axis->setLabelsFont(font);
    axis->setLabelsColor(Palette::secondaryText.pick());
    return axis;
}

QCategoryAxis *valueAxis(double low, double high, int intervals, const AxisText &text)
{
    auto *axis = newAxis(9);
    axis->setRange(low, high);
    axis->setStartValue(low);
    for (double tick : evenTicks(low, high, intervals))
        axis->append(distinct(*axis, text(tick)), tick);
    // Horizontal grid lines only: the value axis's, thin, dashed and blue-grey.
    axis->setGridLineVisible(true);
    QPen grid(withOpacity(QColor::fromRgba(0xFF607D8B), 0.35), 1);
    grid.setDashPattern({6, 4});
    axis->setGridLinePen(grid);
    return axis;
}

QCategoryAxis *labelAxis(const QStringList &labels, int size, double low, double high)
{
    auto *axis = newAxis(size);
    axis->setRange(low, high);
    axis->setStartValue(low);
    for (qsizetype i = 0; i < labels.size(); ++i)
        axis->append(distinct(*axis, labels[i]), double(i));
    return axis;
}

void attach(QAbstractSeries *series, QCategoryAxis *x, QCategoryAxis *y)
{
    series->attachAxis(x);
    series->attachAxis(y);
}

void showTip(const QString &text)
{
    QToolTip::showText(QCursor::pos(), text);
}

} // namespace

// ---- AnalyticsChartView -------------------------------------------------------------------

AnalyticsChartView::AnalyticsChartView(QWidget *parent) : QChartView(parent)
{
    setObjectName(QStringLiteral("analyticsChart"));
    setRenderHint(QPainter::Antialiasing);
    setFrameShape(QFrame::NoFrame);
    setRubberBand(QChartView::NoRubberBand);
    setStyleSheet(QStringLiteral("background: transparent;"));
    setAttribute(Qt::WA_TranslucentBackground);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void AnalyticsChartView::setAxes(QCategoryAxis *value, QCategoryAxis *labels)
{
    m_valueAxis = value;
    m_labelAxis = labels;
}

void AnalyticsChartView::mouseMoveEvent(QMouseEvent *event)
{
    QChartView::mouseMoveEvent(event);
    if (!m_tipAt || !chart())
        return;
    const QPointF scenePoint = mapToScene(event->position().toPoint());
    // The dots at the plot's edges reach a little beyond it.
    const QRectF area = chart()->plotArea().adjusted(-8, -8, 8, 8);
    const QString tip = area.contains(scenePoint) ? m_tipAt(chart()->mapToValue(scenePoint)) : QString();
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPosition().toPoint(), tip, this);
}

void AnalyticsChartView::leaveEvent(QEvent *event)
{
    QChartView::leaveEvent(event);
    QToolTip::hideText();
}

std::vector<std::pair<QString, double>> AnalyticsChartView::ticks(QCategoryAxis *axis)
{
    std::vector<std::pair<QString, double>> shown;
    if (!axis)
        return shown;
    for (const QString &label : axis->categoriesLabels()) {
        QString text = label;
        text.remove(QChar(0x200B));
        shown.emplace_back(text, axis->endValue(label));
    }
    return shown;
}

// ---- Helpers ------------------------------------------------------------------------------

std::vector<double> evenTicks(double low, double high, int intervals)
{
    std::vector<double> ticks;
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
    if (high - low < 1e-9) {
        const double pad = std::max(1.0, std::fabs(high) * 0.1);
        low -= pad;
        high += pad;
    }
    const double raw = (high - low) / std::max(1, intervals);
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    double step = magnitude;
    for (double factor : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        step = factor * magnitude;
        if (step >= raw)
            break;
    }
    double niceLow = std::floor(low / step) * step;
    double niceHigh = std::ceil(high / step) * step;
    if (niceHigh - niceLow < step * intervals)
        niceHigh = niceLow + step * intervals;
    return {niceLow, niceHigh};
}

QList<QPointF> sampleSpline(const QList<QPointF> &points, int steps)
{
    const qsizetype n = points.size() - 1;
    if (n < 1)
        return points;
    // The first control point of every segment, solved as the spline series does.
    QList<QPointF> first(n);
    QList<QPointF> second(n);
    if (n == 1) {
        first[0] = (2 * points[0] + points[1]) / 3;
        second[0] = 2 * first[0] - points[0];
    } else {
        QList<QPointF> rhs(n);
        rhs[0] = points[0] + 2 * points[1];
        for (qsizetype i = 1; i < n - 1; ++i)
            rhs[i] = 4 * points[i] + 2 * points[i + 1];
        rhs[n - 1] = (8 * points[n - 1] + points[n]) / 2.0;
        QList<qreal> temp(n);
        qreal b = 2.0;
        first[0] = rhs[0] / b;
        for (qsizetype i = 1; i < n; ++i) {
            temp[i] = 1 / b;
            b = (i < n - 1 ? 4.0 : 3.5) - temp[i];
            first[i] = (rhs[i] - first[i - 1]) / b;
        }
        for (qsizetype i = 1; i < n; ++i)
            first[n - i - 1] -= temp[n - i] * first[n - i];
        for (qsizetype i = 0; i < n; ++i)
            second[i] = i < n - 1 ? 2 * points[i + 1] - first[i + 1] : (points[n] + first[n - 1]) / 2;
    }
    QList<QPointF> sampled;
    sampled.reserve(n * steps + 1);
    sampled << points[0];
    for (qsizetype i = 0; i < n; ++i) {
        for (int s = 1; s <= steps; ++s) {
            const qreal t = qreal(s) / steps;
            const qreal u = 1 - t;
            sampled << u * u * u * points[i] + 3 * u * u * t * first[i] + 3 * u * t * t * second[i] + t * t * t * points[i + 1];
        }
    }
    return sampled;
}

// ---- Charts -------------------------------------------------------------------------------

AnalyticsChartView *buildBarChart(const BarChartPlan &plan)
{
    auto *view = new AnalyticsChartView;
    QChart *chart = newChart();
    auto *series = new QStackedBarSeries;
    // One set per colour, each rod in the set of its own colour and 0 in the others.
    std::vector<QColor> setColors;
    for (const QColor &color : plan.colors) {
        if (std::find(setColors.begin(), setColors.end(), color) == setColors.end())
            setColors.push_back(color);
    }
    for (const QColor &color : setColors) {
        auto *set = new QBarSet(color.name());
        set->setColor(color);
        set->setBorderColor(color);
        for (std::size_t i = 0; i < plan.values.size(); ++i)
            set->append(i < plan.colors.size() && plan.colors[i] == color ? plan.values[i] : 0.0);
        series->append(set);
    }
    chart->addSeries(series);
    const auto count = qsizetype(plan.values.size());
    QCategoryAxis *x = labelAxis(plan.labels, plan.labelSize, -0.5, double(count) - 0.5);
    QCategoryAxis *y = valueAxis(0, plan.top, plan.valueTicks, plan.valueText);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    attach(series, x, y);
    view->setAxes(y, x);

    // Rods keep their width in pixels whatever the plot's width.
    const int rod = plan.rodWidth;
    QObject::connect(chart, &QChart::plotAreaChanged, series, [series, rod, count](const QRectF &plot) {
        if (plot.width() > 0 && count > 0)
            series->setBarWidth(std::min(1.0, rod * double(count) / plot.width()));
    });
    // Over a rod: its label and value.
    view->setTipAt([labels = plan.labels, values = plan.values, tip = plan.tipText, rod, view](QPointF at) {
        const auto index = qsizetype(std::lround(at.x()));
        if (index < 0 || index >= qsizetype(values.size()) || !view->chart())
            return QString();
        // Within the rod's width in pixels and below its top.
        const QPointF centre = view->chart()->mapToPosition(QPointF(double(index), at.y()));
        const QPointF here = view->chart()->mapToPosition(at);
        if (std::fabs(here.x() - centre.x()) > rod / 2.0 + 1 || at.y() > values[std::size_t(index)] || at.y() < 0)
            return QString();
        return (index < labels.size() ? labels[index] : QString()) + QStringLiteral(": ") + tip(values[std::size_t(index)]);
    });
    view->setChart(chart);
    return view;
}

AnalyticsChartView *buildLineChart(const LineChartPlan &plan)
{
    auto *view = new AnalyticsChartView;
    QChart *chart = newChart();
    QList<QPointF> points;
    for (std::size_t i = 0; i < plan.values.size(); ++i)
        points << QPointF(double(i), plan.values[i]);

    // The fill under the curve, its upper line sampled from the curve itself.
    auto *upper = new QLineSeries;
    upper->append(sampleSpline(points));
    auto *area = new QAreaSeries(upper);
    upper->setParent(area); // an area series does not own its lines
    area->setColor(withOpacity(plan.color, plan.fillOpacity));
    area->setBorderColor(Qt::transparent);
    area->setPen(Qt::NoPen);
    chart->addSeries(area);

    auto *line = new QSplineSeries;
    line->append(points);
    QPen pen(plan.color, 3);
    pen.setCapStyle(Qt::RoundCap);
    line->setPen(pen);
    line->setPointsVisible(true);
    line->setMarkerSize(6);
    chart->addSeries(line);

    double low = plan.low;
    double high = plan.high;
    if (!plan.fixedRange)
        std::tie(low, high) = niceRange(plan.values, plan.valueTicks);
    const auto count = qsizetype(plan.values.size());
    const double right = count > 1 ? double(count - 1) : 0.5;
    const double left = count > 1 ? 0.0 : -0.5;
    QCategoryAxis *x = labelAxis(plan.labels, plan.labelSize, left, right);
    QCategoryAxis *y = valueAxis(low, high, plan.valueTicks, plan.valueText);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    attach(area, x, y);
    attach(line, x, y);
    view->setAxes(y, x);

    // Near a point: its label and value.
    view->setTipAt([labels = plan.labels, values = plan.values, tip = plan.tipText, view](QPointF at) {
        const auto index = qsizetype(std::lround(at.x()));
        if (index < 0 || index >= qsizetype(values.size()) || !view->chart())
            return QString();
        const QPointF point = view->chart()->mapToPosition(QPointF(double(index), values[std::size_t(index)]));
        const QPointF here = view->chart()->mapToPosition(at);
        if (QLineF(point, here).length() > 12)
            return QString();
        return (index < labels.size() ? labels[index] : QString()) + QStringLiteral(": ") + tip(values[std::size_t(index)]);
    });
    view->setChart(chart);
    return view;
}

AnalyticsChartView *buildDonut(const std::vector<PieEntry> &entries)
{
    auto *view = new AnalyticsChartView;
    QChart *chart = newChart();
    auto *series = new QPieSeries;
    for (const PieEntry &entry : entries) {
        auto *slice = series->append(entry.name, std::max(0.0, entry.value));
        slice->setColor(entry.color);
        slice->setBorderColor(Palette::card.pick());
        slice->setBorderWidth(2);
        slice->setLabelVisible(false);
    }
    chart->addSeries(series);
    // A radius of 50 and a hole of 30, whatever the room the chart is given.
    QObject::connect(chart, &QChart::plotAreaChanged, series, [series](const QRectF &plot) {
        const qreal side = std::min(plot.width(), plot.height());
        if (side <= 0)
            return;
        const qreal size = std::min(1.0, 2 * kPieRadius / side);
        series->setPieSize(size);
        series->setHoleSize(size * kHoleRadius / kPieRadius);
    });
    QObject::connect(series, &QPieSeries::hovered, view, [](QPieSlice *slice, bool state) {
        if (state)
            showTip(slice->label() + QStringLiteral(": ") + formatCurrency(slice->value()));
        else
            QToolTip::hideText();
    });
    view->setChart(chart);
    return view;
}

} // namespace qb::analytics

// The entry points the app resolves when it loads this library (analytics_chart_plans.cpp).
extern "C" Q_DECL_EXPORT QWidget *qb_analytics_bar_chart(const qb::analytics::BarChartPlan &plan)
{
    return qb::analytics::buildBarChart(plan);
}

extern "C" Q_DECL_EXPORT QWidget *qb_analytics_line_chart(const qb::analytics::LineChartPlan &plan)
{
    return qb::analytics::buildLineChart(plan);
}

extern "C" Q_DECL_EXPORT QWidget *qb_analytics_donut(const std::vector<qb::analytics::PieEntry> &entries)
{
    return qb::analytics::buildDonut(entries);
}
