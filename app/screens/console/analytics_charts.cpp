#include "screens/console/analytics_charts.h"

#include "core/app_theme.h"
#include "screens/console/analytics_format.h"

#include <QCursor>
#include <QLineF>
#include <QMouseEvent>
#include <QEasingCurve>
#include <QGraphicsItem>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QPainter>
#include <QTimer>
#include <QToolTip>
#include <QtCharts/QAreaSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QLineSeries>
#include <QtCharts/QPieSeries>
#include <QtCharts/QSplineSeries>
#include <QtCharts/QStackedBarSeries>
#include <QtCharts/QValueAxis>

#include <cmath>

namespace qb::analytics {

namespace {

constexpr int kAnimationMs = 150;
constexpr qreal kPieRadius = 50;
constexpr qreal kHoleRadius = 30;

// Room above the plot for the top label, which stands half outside it, and at the right for the
// last point's dot and label; below it for the row labels (6 below the axis, then the text).
constexpr int kTopRoom = 8;
constexpr int kRightRoom = 14;
constexpr int kBottomRoom = 30;
constexpr int kLabelGap = 6;

QChart *newChart()
{
    auto *chart = new QChart;
    chart->setBackgroundVisible(false);
    chart->setPlotAreaBackgroundVisible(false);
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setBackgroundRoundness(0);
    chart->legend()->hide();
    // The animations animate changes: the view turns them on once its first frame is drawn.
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setAnimationDuration(kAnimationMs);
    chart->setAnimationEasingCurve(QEasingCurve::Linear);
    return chart;
}

// An axis that places values and draws nothing: its labels and the value axis's grid lines are
// painted by the view (AxisLabels), so it keeps the fewest ticks an axis takes, the fewest items
// to build and lay out before the first frame.
QValueAxis *newAxis(double low, double high)
{
    auto *axis = new QValueAxis;
    axis->setRange(low, high);
    axis->setTickCount(2);
    axis->setLabelsVisible(false);
    // Hidden labels are still formatted and measured at every layout (as rich text, the most of
    // a chart's first layout) unless they are empty: a format with no conversion in it makes
    // every label empty.
    axis->setLabelFormat(QStringLiteral("-"));
    axis->setLineVisible(false);
    axis->setGridLineVisible(false);
    axis->setMinorGridLineVisible(false);
    axis->setTitleVisible(false);
    return axis;
}

// Horizontal grid lines only, at the value ticks: thin, dashed and blue-grey.
QPen gridPen()
{
    QPen grid(withOpacity(QColor::fromRgba(0xFF607D8B), 0.35), 1);
    grid.setDashPattern({6, 4});
    return grid;
}

// The stacking order of a chart's grid lines: over the plot area, under the series.
constexpr qreal kGridZ = 2;

std::vector<std::pair<QString, double>> valueLabelsOf(double low, double high, int intervals, const AxisText &text)
{
    std::vector<std::pair<QString, double>> labels;
    for (double tick : evenTicks(low, high, intervals))
        labels.emplace_back(text ? text(tick) : QString::number(tick), tick);
    return labels;
}

std::vector<std::pair<QString, double>> rowLabelsOf(const QStringList &labels, std::size_t rows)
{
    std::vector<std::pair<QString, double>> out;
    for (std::size_t i = 0; i < rows; ++i)
        out.emplace_back(qsizetype(i) < labels.size() ? labels[qsizetype(i)] : QString(), double(i));
    return out;
}

void showTip(const QString &text)
{
    QToolTip::showText(QCursor::pos(), text);
}

} // namespace

// ---- AxisLabels ---------------------------------------------------------------------------

// The labels of both axes, painted in one item over the chart, from the chart's plot area and the
// axes' ranges.
class AxisLabels : public QGraphicsItem
{
public:
    AxisLabels(QChart *chart, QValueAxis *value, std::pair<double, double> rows, int gridIntervals,
               std::vector<std::pair<QString, double>> valueLabels, int valueSize, int valueRoom,
               std::vector<std::pair<QString, double>> rowLabels, int rowSize)
        : QGraphicsItem(chart), m_chart(chart), m_value(value), m_rows(rows), m_gridIntervals(std::max(1, gridIntervals)),
          m_gridPen(gridPen()), m_valueLabels(std::move(valueLabels)),
          m_rowLabels(std::move(rowLabels)), m_valueFont(TextStyle{valueSize, 400}.font()),
          m_rowFont(TextStyle{rowSize, 400}.font()), m_valueRoom(valueRoom), m_color(Palette::secondaryText.pick())
    {
        setFlag(ItemHasNoContents, false);
        setZValue(kGridZ);
        setAcceptedMouseButtons(Qt::NoButton);
        setAcceptHoverEvents(false);
    }

    const std::vector<std::pair<QString, double>> &valueLabels() const { return m_valueLabels; }
    const std::vector<std::pair<QString, double>> &rowLabels() const { return m_rowLabels; }

    QRectF boundingRect() const override { return m_chart->rect(); }

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        const QRectF plot = m_chart->plotArea();
        if (plot.isEmpty())
            return;
        // The grid lines, bottom to top, at the places a value axis of as many ticks gives them;
        // a line that falls outside the plot by rounding is left out.
        painter->setPen(m_gridPen);
        const qreal step = plot.height() / qreal(m_gridIntervals);
        for (int i = 0; i <= m_gridIntervals; ++i) {
            const qreal y = qreal(i) * -step + plot.bottom();
            if (y >= plot.top() && y <= plot.bottom())
                painter->drawLine(QLineF(plot.left(), y, plot.right(), y));
        }
        painter->setPen(m_color);
        // The left labels, right-aligned in their room, centred on their ticks.
        painter->setFont(m_valueFont);
        const QFontMetricsF valueMetrics(m_valueFont);
        const qreal valueHeight = valueMetrics.height();
        const qreal low = m_value->min();
        const qreal span = m_value->max() - low;
        for (const auto &[text, value] : m_valueLabels) {
            const qreal y = span > 0 ? plot.bottom() - (value - low) / span * plot.height() : plot.bottom();
            const QRectF room(plot.left() - m_valueRoom, y - valueHeight / 2, m_valueRoom - kLabelGap, valueHeight);
            painter->drawText(room, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, text);
        }
        // One label per row, centred under the row, cut to the row's width.
        painter->setFont(m_rowFont);
        const QFontMetricsF rowMetrics(m_rowFont);
        const qreal first = m_rows.first;
        const qreal rowSpan = m_rows.second - first;
        const qreal slot = rowSpan > 0 ? plot.width() / rowSpan : plot.width();
        for (const auto &[text, row] : m_rowLabels) {
            if (text.isEmpty())
                continue;
            const qreal x = rowSpan > 0 ? plot.left() + (row - first) / rowSpan * plot.width() : plot.center().x();
            const qreal width = std::max<qreal>(slot - 4, rowMetrics.averageCharWidth());
            const QString shown = rowMetrics.horizontalAdvance(text) > width ? rowMetrics.elidedText(text, Qt::ElideRight, width) : text;
            const QRectF room(x - width / 2, plot.bottom() + kLabelGap, width, rowMetrics.height());
            painter->drawText(room, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, shown);
        }
    }

private:
    QChart *m_chart;
    QValueAxis *m_value;
    std::pair<double, double> m_rows; // the x values of the plot's left and right edges
    int m_gridIntervals;
    QPen m_gridPen;
    std::vector<std::pair<QString, double>> m_valueLabels;
    std::vector<std::pair<QString, double>> m_rowLabels;
    QFont m_valueFont;
    QFont m_rowFont;
    int m_valueRoom;
    QColor m_color;
};

// ---- AnalyticsChartView -------------------------------------------------------------------

AnalyticsChartView::AnalyticsChartView(QChart *chart, QWidget *parent) : QChartView(chart, parent)
{
    setObjectName(QStringLiteral("analyticsChart"));
    setRenderHint(QPainter::Antialiasing);
    setFrameShape(QFrame::NoFrame);
    setRubberBand(QChartView::NoRubberBand);
    // A transparent ground, the card's showing through: no fill of the view or its viewport
    // (a style sheet of its own would cost the view a style of its own to build).
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setBackgroundBrush(Qt::NoBrush);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A chart's scene holds a few dozen items: finding them by a list is cheaper than building
    // the scene's search tree before the first frame.
    if (scene())
        scene()->setItemIndexMethod(QGraphicsScene::NoIndex);
}

AnalyticsChartView::~AnalyticsChartView() = default;

void AnalyticsChartView::setAxes(QValueAxis *value, std::vector<std::pair<QString, double>> valueLabels, int valueSize,
                                 int valueRoom, std::pair<double, double> rows, std::vector<std::pair<QString, double>> rowLabels,
                                 int rowSize)
{
    m_valueAxis = value;
    m_valueRoom = valueRoom;
    // One grid line at every value label.
    const int gridIntervals = int(valueLabels.size()) - 1;
    if (chart() && value)
        m_labels = new AxisLabels(chart(), value, rows, gridIntervals, std::move(valueLabels), valueSize, valueRoom,
                                  std::move(rowLabels), rowSize);
}

std::vector<std::pair<QString, double>> AnalyticsChartView::valueLabels() const
{
    return m_labels ? m_labels->valueLabels() : std::vector<std::pair<QString, double>>{};
}

std::vector<std::pair<QString, double>> AnalyticsChartView::rowLabels() const
{
    return m_labels ? m_labels->rowLabels() : std::vector<std::pair<QString, double>>{};
}

void AnalyticsChartView::resizeEvent(QResizeEvent *event)
{
    // The plot area is set before the chart takes its new size, so the chart lays out once.
    if (chart() && m_valueAxis) {
        const QSize size = event->size();
        const QRectF plot(m_valueRoom, kTopRoom, std::max(1, size.width() - m_valueRoom - kRightRoom),
                          std::max(1, size.height() - kTopRoom - kBottomRoom));
        if (m_onPlotArea)
            m_onPlotArea(plot);
        chart()->setPlotArea(plot);
    }
    QChartView::resizeEvent(event);
}

void AnalyticsChartView::paintEvent(QPaintEvent *event)
{
    QChartView::paintEvent(event);
    if (m_drawn || !chart())
        return;
    m_drawn = true;
    // Changes animate from now on; the first frame shows the chart as it stands.
    QTimer::singleShot(0, this, [this] {
        if (chart())
            chart()->setAnimationOptions(QChart::SeriesAnimations);
    });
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
    QChart *chart = newChart();
    const auto count = qsizetype(plan.values.size());

    // One set per colour, each rod in the set of its own colour and 0 in the others; every set is
    // filled before the series takes it, and the series before the chart does.
    std::vector<QColor> setColors;
    for (const QColor &color : plan.colors) {
        if (std::find(setColors.begin(), setColors.end(), color) == setColors.end())
            setColors.push_back(color);
    }
    QList<QBarSet *> sets;
    for (const QColor &color : setColors) {
        auto *set = new QBarSet(color.name());
        set->setColor(color);
        set->setBorderColor(color);
        QList<qreal> values;
        values.reserve(count);
        for (std::size_t i = 0; i < plan.values.size(); ++i)
            values << (i < plan.colors.size() && plan.colors[i] == color ? plan.values[i] : 0.0);
        set->append(values);
        sets << set;
    }
    auto *series = new QStackedBarSeries;
    series->append(sets);

    // No row axis: a bar series spans its rows from -0.5 to count - 0.5 by itself.
    QValueAxis *y = newAxis(0, plan.top);
    chart->addAxis(y, Qt::AlignLeft);
    chart->addSeries(series);
    series->attachAxis(y);
    // The view takes the chart whole: it never builds a chart of its own to replace.
    auto *view = new AnalyticsChartView(chart);
    view->setAxes(y, valueLabelsOf(0, plan.top, plan.valueTicks, plan.valueText), 9, plan.valueWidth,
                  {-0.5, double(count) - 0.5}, rowLabelsOf(plan.labels, plan.values.size()), plan.labelSize);

    // Rods keep their width in pixels whatever the plot's width.
    const int rod = plan.rodWidth;
    view->setOnPlotArea([series, rod, count](const QRectF &plot) {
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
    return view;
}

AnalyticsChartView *buildLineChart(const LineChartPlan &plan)
{
    QChart *chart = newChart();
    QList<QPointF> points;
    points.reserve(qsizetype(plan.values.size()));
    for (std::size_t i = 0; i < plan.values.size(); ++i)
        points << QPointF(double(i), plan.values[i]);

    // The fill under the curve, its upper line sampled from the curve itself; both series are
    // filled before the chart takes them.
    auto *upper = new QLineSeries;
    upper->replace(sampleSpline(points));
    auto *area = new QAreaSeries(upper);
    upper->setParent(area); // an area series does not own its lines
    area->setColor(withOpacity(plan.color, plan.fillOpacity));
    area->setBorderColor(Qt::transparent);
    area->setPen(Qt::NoPen);

    auto *line = new QSplineSeries;
    line->replace(points);
    QPen pen(plan.color, 3);
    pen.setCapStyle(Qt::RoundCap);
    line->setPen(pen);
    line->setPointsVisible(true);
    line->setMarkerSize(6);

    double low = plan.low;
    double high = plan.high;
    if (!plan.fixedRange)
        std::tie(low, high) = niceRange(plan.values, plan.valueTicks);
    const auto count = qsizetype(plan.values.size());
    const double right = count > 1 ? double(count - 1) : 0.5;
    const double left = count > 1 ? 0.0 : -0.5;
    // A row axis only for a single point: two or more points span their rows by themselves.
    QValueAxis *x = count > 1 ? nullptr : newAxis(left, right);
    QValueAxis *y = newAxis(low, high);
    if (x)
        chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    chart->addSeries(area);
    chart->addSeries(line);
    for (QAbstractSeries *series : {static_cast<QAbstractSeries *>(area), static_cast<QAbstractSeries *>(line)}) {
        if (x)
            series->attachAxis(x);
        series->attachAxis(y);
    }
    // The view takes the chart whole: it never builds a chart of its own to replace.
    auto *view = new AnalyticsChartView(chart);
    view->setAxes(y, valueLabelsOf(low, high, plan.valueTicks, plan.valueText), 9, plan.valueWidth, {left, right},
                  rowLabelsOf(plan.labels, plan.values.size()), plan.labelSize);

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
    return view;
}

AnalyticsChartView *buildDonut(const std::vector<PieEntry> &entries)
{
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
    // The view takes the chart whole: it never builds a chart of its own to replace.
    auto *view = new AnalyticsChartView(chart);
    QObject::connect(series, &QPieSeries::hovered, view, [](QPieSlice *slice, bool state) {
        if (state)
            showTip(slice->label() + QStringLiteral(": ") + formatCurrency(slice->value()));
        else
            QToolTip::hideText();
    });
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
