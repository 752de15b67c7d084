// The first draw of each analytics chart against the plain Qt program drawing the same chart, in
// turns in the same run: "first draw" builds the chart view from its plan, lays it out at the
// size of its card and paints the first frame; the floor is a plain QWidget of this file that is
// given the same values, range, colours and texts, lays out the same plot and paints the same
// dashed grid lines, left and bottom labels, rods, or curve (the natural cubic spline through
// the points), its fill and its dots, with QPainter (it calls no app code). The two first frames
// are compared pixel for pixel. Prints the medians, their spread and the ratio (bound 1.3); then
// the app's repaint of a settled chart, for reference.

#include "core/app_theme.h"
#include "screens/console/analytics_charts.h"
#include "screens/console/analytics_format.h"

#include "paired_rounds.h"
#include "picture_difference.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTest>

#include <cmath>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace qb;
using namespace qb::analytics;

namespace {

constexpr int kRuns = 31;
const QSize kChartSize(1216, 188); // a card of 220 at 1280 wide, less its padding

const QStringList kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

BarChartPlan feesPlan()
{
    BarChartPlan plan;
    for (int i = 0; i < 12; ++i) {
        plan.values.push_back(40000 + 3500.0 * ((i * 7) % 12));
        plan.colors.push_back(QColor::fromRgba(0xFF3B82F6));
    }
    plan.top = 1.2 * *std::max_element(plan.values.begin(), plan.values.end());
    plan.labels = kMonths;
    plan.valueText = [](double v) { return shortCurrency(v); };
    plan.tipText = [](double v) { return formatCurrency(v); };
    return plan;
}

BarChartPlan classesPlan()
{
    BarChartPlan plan;
    const QStringList classes = {"LKG", "UKG", "Grade1", "Grade2", "Grade3", "Grade4", "Grade5", "Grade6"};
    for (int i = 0; i < classes.size(); ++i) {
        const double average = 45 + 6.5 * i;
        plan.values.push_back(average);
        plan.colors.push_back(QColor::fromRgba(average > 70 ? kGreen : average > 50 ? kAmber : kRed));
    }
    plan.rodWidth = 18;
    plan.labels = classes;
    plan.labelSize = 9;
    plan.valueText = [](double v) { return QString::number(qint64(v)); };
    plan.tipText = [](double v) { return QString::number(v, 'f', 1); };
    return plan;
}

LineChartPlan attendancePlan()
{
    LineChartPlan plan;
    for (int i = 0; i < 12; ++i)
        plan.values.push_back(80 + (i * 5) % 15);
    plan.color = QColor::fromRgba(kGreen);
    plan.fixedRange = true;
    plan.labels = kMonths;
    plan.valueText = [](double v) { return QString::number(qint64(v)) + QLatin1Char('%'); };
    plan.tipText = [](double v) { return QString::number(v, 'f', 1) + QLatin1Char('%'); };
    return plan;
}

LineChartPlan payrollPlan()
{
    LineChartPlan plan;
    for (int i = 0; i < 12; ++i)
        plan.values.push_back(1700000 + 15000.0 * i);
    plan.color = QColor::fromRgba(0xFF6366F1);
    plan.fillOpacity = 0.12;
    plan.labels = kMonths;
    plan.valueText = [](double v) { return shortCurrency(v); };
    plan.tipText = [](double v) { return formatCurrency(v); };
    return plan;
}

// ---- The floor: a chart painted by hand ---------------------------------------------------

// What the plain chart is given: the same data as the plan, its axis range and its texts.
struct PlainChartData
{
    bool bars = true;
    std::vector<double> values;
    std::vector<QColor> colors;
    double low = 0, high = 100;
    int ticks = 5;
    std::function<QString(double)> tickText;
    QStringList labels;
    int labelPixels = 10;
    qreal rodWidth = 16;
    qreal fillOpacity = 0.15;
};

QString rupeesShort(double v)
{
    if (v >= 1e5)
        return QStringLiteral("₹") + QString::number(v / 1e5, 'f', 1) + QStringLiteral("L");
    if (v >= 1e3)
        return QStringLiteral("₹") + QString::number(v / 1e3, 'f', 1) + QStringLiteral("K");
    return QStringLiteral("₹") + QString::number(std::trunc(v), 'f', 0);
}

QFont interAt(int pixels)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    font.setWeight(QFont::Normal);
    return font;
}

class PlainChart : public QWidget
{
public:
    explicit PlainChart(PlainChartData data) : m(std::move(data))
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Room: 50 at the left for the value texts, 8 above, 14 at the right, 30 below.
        const QRectF plot(50, 8, std::max(1, width() - 64), std::max(1, height() - 38));
        const int n = int(m.values.size());
        const double first = m.bars ? -0.5 : 0, last = m.bars ? n - 0.5 : n - 1;
        const auto x = [&](double row) { return plot.left() + (row - first) / (last - first) * plot.width(); };
        const auto y = [&](double v) { return plot.bottom() - (v - m.low) / (m.high - m.low) * plot.height(); };
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen grid(QColor(0x60, 0x7D, 0x8B, int(0.35 * 255 + 0.5)), 1);
        grid.setDashPattern({6, 4});
        p.setPen(grid);
        for (int i = 0; i <= m.ticks; ++i) {
            const qreal at = std::floor(plot.bottom() - i * plot.height() / m.ticks) + 0.5;
            p.drawLine(QLineF(plot.left(), at, plot.right(), at));
        }
        p.setPen(QColor(0x64, 0x74, 0x8B));
        const QFont valueFont = interAt(9);
        p.setFont(valueFont);
        const qreal valueHeight = QFontMetricsF(valueFont).height();
        for (int i = 0; i <= m.ticks; ++i) {
            const double v = m.low + (m.high - m.low) * i / m.ticks;
            p.drawText(QRectF(0, y(v) - valueHeight / 2, 44, valueHeight), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip,
                       m.tickText(v));
        }
        const QFont rowFont = interAt(m.labelPixels);
        p.setFont(rowFont);
        const QFontMetricsF rowMetrics(rowFont);
        const qreal labelWidth = std::max<qreal>(plot.width() / (last - first) - 4, rowMetrics.averageCharWidth());
        for (int i = 0; i < n && i < m.labels.size(); ++i) {
            const QString text = rowMetrics.horizontalAdvance(m.labels[i]) <= labelWidth
                ? m.labels[i]
                : rowMetrics.elidedText(m.labels[i], Qt::ElideRight, labelWidth);
            p.drawText(QRectF(x(i) - labelWidth / 2, plot.bottom() + 6, labelWidth, rowMetrics.height()),
                       Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, text);
        }
        if (m.bars) {
            p.setClipRect(plot);
            p.setPen(Qt::NoPen);
            const qreal rod = std::min<qreal>(m.rodWidth, plot.width() / n);
            for (int i = 0; i < n; ++i) {
                const qreal left = std::round(x(i) - rod / 2), top = std::round(y(m.values[size_t(i)])), bottom = std::round(y(0));
                p.setBrush(m.colors[size_t(i)]);
                p.drawRect(QRectF(QPointF(left, std::min(top, bottom)), QPointF(left + rod, std::max(top, bottom))));
            }
            return;
        }
        // The natural cubic spline through the points: its slopes at the points solve
        // d[i-1] + 4 d[i] + d[i+1] = 3 (p[i+1] - p[i-1]), with 2 d[0] + d[1] and d[n-2] + 2 d[n-1]
        // at the ends; each segment is the Bézier curve of p[i] + d[i] / 3 and p[i+1] - d[i+1] / 3.
        std::vector<QPointF> pts;
        for (int i = 0; i < n; ++i)
            pts.emplace_back(x(i), y(m.values[size_t(i)]));
        const size_t count = pts.size();
        std::vector<QPointF> d(count), rhs(count);
        std::vector<qreal> diag(count, 4), upper(count, 1);
        diag.front() = diag.back() = 2;
        rhs.front() = 3 * (pts[1] - pts[0]);
        rhs.back() = 3 * (pts[size_t(n - 1)] - pts[size_t(n - 2)]);
        for (int i = 1; i + 1 < n; ++i)
            rhs[size_t(i)] = 3 * (pts[size_t(i + 1)] - pts[size_t(i - 1)]);
        for (int i = 1; i < n; ++i) {
            const qreal w = 1 / diag[size_t(i - 1)];
            diag[size_t(i)] -= w * upper[size_t(i - 1)];
            rhs[size_t(i)] -= w * rhs[size_t(i - 1)];
        }
        d.back() = rhs.back() / diag.back();
        for (int i = n - 2; i >= 0; --i)
            d[size_t(i)] = (rhs[size_t(i)] - upper[size_t(i)] * d[size_t(i + 1)]) / diag[size_t(i)];
        QPainterPath curve(pts[0]);
        for (int i = 0; i + 1 < n; ++i)
            curve.cubicTo(pts[size_t(i)] + d[size_t(i)] / 3, pts[size_t(i + 1)] - d[size_t(i + 1)] / 3, pts[size_t(i + 1)]);
        QPainterPath fill = curve;
        fill.lineTo(pts.back().x(), plot.bottom());
        fill.lineTo(pts.front().x(), plot.bottom());
        fill.closeSubpath();
        QColor under = m.colors.front();
        under.setAlphaF(float(m.fillOpacity));
        p.save();
        p.setClipRect(plot);
        p.fillPath(fill, under);
        p.restore();
        QPen line(m.colors.front(), 3);
        line.setCapStyle(Qt::RoundCap);
        line.setJoinStyle(Qt::RoundJoin);
        p.strokePath(curve, line);
        p.setPen(Qt::NoPen);
        p.setBrush(m.colors.front());
        for (const QPointF &at : pts)
            p.drawEllipse(at, 6, 6);
    }

private:
    PlainChartData m;
};

PlainChartData plainData(const BarChartPlan &plan)
{
    PlainChartData d;
    d.values = plan.values;
    d.colors = plan.colors;
    d.high = plan.top;
    d.ticks = plan.valueTicks;
    d.labels = plan.labels;
    d.labelPixels = plan.labelSize;
    d.rodWidth = plan.rodWidth;
    return d;
}

PlainChartData plainData(const LineChartPlan &plan, double low, double high)
{
    PlainChartData d;
    d.bars = false;
    d.values = plan.values;
    d.colors = {plan.color};
    d.low = low;
    d.high = high;
    d.ticks = plan.valueTicks;
    d.labels = plan.labels;
    d.labelPixels = plan.labelSize;
    d.fillOpacity = plan.fillOpacity;
    return d;
}

struct Chart
{
    const char *name;
    std::function<QWidget *()> build;
    std::function<QWidget *()> plain;
};

const std::vector<Chart> &charts()
{
    static const std::vector<Chart> all = {
        {"fee trend (bars)", [] { return buildBarChart(feesPlan()); },
         [] {
             PlainChartData d = plainData(feesPlan());
             d.tickText = rupeesShort;
             return new PlainChart(d);
         }},
        {"class averages (bars)", [] { return buildBarChart(classesPlan()); },
         [] {
             PlainChartData d = plainData(classesPlan());
             d.tickText = [](double v) { return QString::number(qint64(v)); };
             return new PlainChart(d);
         }},
        {"attendance trend (line)", [] { return buildLineChart(attendancePlan()); },
         [] {
             PlainChartData d = plainData(attendancePlan(), 0, 100);
             d.tickText = [](double v) { return QString::number(qint64(v)) + QLatin1Char('%'); };
             return new PlainChart(d);
         }},
        // The axis of 1.70 … 1.865 million in four steps of 50,000.
        {"payroll trend (line)", [] { return buildLineChart(payrollPlan()); },
         [] {
             PlainChartData d = plainData(payrollPlan(), 1'700'000, 1'900'000);
             d.tickText = rupeesShort;
             return new PlainChart(d);
         }},
    };
    return all;
}

// The first frames of a chart and of its plain drawing, compared.
QString compared(const Chart &chart)
{
    std::unique_ptr<QWidget> mine(chart.build());
    std::unique_ptr<QWidget> theirs(chart.plain());
    mine->resize(kChartSize);
    theirs->resize(kChartSize);
    return bench::pictureDifference(mine->grab().toImage(), theirs->grab().toImage());
}

// Builds, lays out and paints a chart (or its plain drawing): the first frame.
std::unique_ptr<QWidget> drawFirst(const std::function<QWidget *()> &build)
{
    std::unique_ptr<QWidget> view(build());
    view->resize(kChartSize);
    const QPixmap frame = view->grab();
    Q_UNUSED(frame);
    return view;
}

// Lets the chart's change animations run out (not timed).
void settle()
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The median of kRuns repaints of a settled chart, for reference.
double settledRepaintMs(const Chart &chart)
{
    std::vector<double> repaint;
    for (int i = 0; i < kRuns; ++i) {
        std::unique_ptr<QWidget> view = drawFirst(chart.build);
        settle();
        QElapsedTimer clock;
        clock.start();
        const QPixmap frame = view->grab();
        Q_UNUSED(frame);
        repaint.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    return bench::spreadOf(repaint).median;
}

} // namespace

class AnalyticsChartsBench : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const AppThemeData theme = AppTheme::buildLight(QColor::fromRgba(0xFF2563EB));
        qApp->setPalette(theme.toPalette());
        qApp->setStyleSheet(theme.styleSheet());
        // Warm the fonts and the first-use costs of painting out of the figures.
        for (const Chart &chart : charts()) {
            drawFirst(chart.build);
            drawFirst(chart.plain);
        }
    }

    void firstDraw_data()
    {
        QTest::addColumn<int>("chart");
        for (std::size_t i = 0; i < charts().size(); ++i)
            QTest::newRow(charts()[i].name) << int(i);
    }
    void firstDraw()
    {
        QFETCH(int, chart);
        QBENCHMARK {
            drawFirst(charts()[std::size_t(chart)].build);
        }
    }

    void cleanupTestCase()
    {
        for (const Chart &chart : charts()) {
            std::printf("%s: first frames of the chart and of the plain drawing: %s\n", chart.name, qPrintable(compared(chart)));
            bench::comparePaired(
                (std::string(chart.name) + ", first draw").c_str(), kRuns, [&chart] { drawFirst(chart.build); },
                "(plain QWidget painting the same grid, labels and series with QPainter)", [&chart] { drawFirst(chart.plain); },
                1.3);
            std::printf("  for reference, a repaint of the settled chart: %.2f ms\n", settledRepaintMs(chart));
        }
    }
};

QTEST_MAIN(AnalyticsChartsBench)
#include "bench_analytics_charts.moc"
