// The first draw of each analytics chart against a repaint of the same chart, in the same run:
// "first draw" builds the chart view from its plan, lays it out at the size of its card and
// paints the first frame; "repaint" paints the same view again once its animations have ended.
// The summary at the end gives the median of each and their ratio (the goal is at most 1.5).

#include "core/app_theme.h"
#include "screens/console/analytics_charts.h"
#include "screens/console/analytics_format.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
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

struct Chart
{
    const char *name;
    std::function<AnalyticsChartView *()> build;
};

const std::vector<Chart> &charts()
{
    static const std::vector<Chart> all = {
        {"fee trend (bars)", [] { return buildBarChart(feesPlan()); }},
        {"class averages (bars)", [] { return buildBarChart(classesPlan()); }},
        {"attendance trend (line)", [] { return buildLineChart(attendancePlan()); }},
        {"payroll trend (line)", [] { return buildLineChart(payrollPlan()); }},
    };
    return all;
}

// Builds, lays out and paints a chart: the first frame.
std::unique_ptr<AnalyticsChartView> drawFirst(const Chart &chart)
{
    std::unique_ptr<AnalyticsChartView> view(chart.build());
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

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

struct Figures
{
    double first;
    double repaint;
};

// The medians of kRuns first draws and of the repaints of the same views.
Figures measure(const Chart &chart)
{
    std::vector<double> first;
    std::vector<double> repaint;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer clock;
        clock.start();
        std::unique_ptr<AnalyticsChartView> view = drawFirst(chart);
        first.push_back(double(clock.nsecsElapsed()) / 1e6);
        settle();
        clock.restart();
        const QPixmap frame = view->grab();
        Q_UNUSED(frame);
        repaint.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    return {median(first), median(repaint)};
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
        for (const Chart &chart : charts())
            drawFirst(chart);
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
            drawFirst(charts()[std::size_t(chart)]);
        }
    }

    void cleanupTestCase()
    {
        qInfo().noquote() << QStringLiteral("%1 %2 %3 %4")
                                 .arg(QStringLiteral("chart"), -26)
                                 .arg(QStringLiteral("first ms"), 10)
                                 .arg(QStringLiteral("repaint ms"), 11)
                                 .arg(QStringLiteral("× repaint"), 10);
        for (const Chart &chart : charts()) {
            const Figures figures = measure(chart);
            qInfo().noquote() << QStringLiteral("%1 %2 %3 %4")
                                     .arg(QString::fromLatin1(chart.name), -26)
                                     .arg(figures.first, 10, 'f', 2)
                                     .arg(figures.repaint, 11, 'f', 2)
                                     .arg(figures.first / std::max(figures.repaint, 1e-3), 10, 'f', 2);
        }
    }
};

QTEST_MAIN(AnalyticsChartsBench)
#include "bench_analytics_charts.moc"
