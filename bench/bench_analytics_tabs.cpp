// Cost of opening each analytics tab: building its content (cards, progress rows, person rows
// and the charts) from a reply of a mid-sized school, laying it out in a 1280×720 page and
// painting the first frame. Prints each tab's median time with its spread; the goal is under
// 100 ms a tab.
//
// Unpaired: a tab is a whole page of the kit's cards, icons, rows and charts, and a plain Qt
// drawing of all five pages to the same pixels does not exist yet, so no ratio is printed. The
// charts' first draw, the largest part of a tab, is measured against a plain QPainter drawing of
// the same charts in bench_analytics_charts.

#include "core/app_theme.h"
#include "screens/console/analytics_tabs.h"

#include "paired_rounds.h"

#include <QElapsedTimer>
#include <QScrollArea>
#include <QTest>

#include <cstdio>

using namespace qb;

namespace {

constexpr int kRuns = 25;
const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char *const kClasses[] = {"LKG", "UKG", "Grade 1", "Grade 2", "Grade 3", "Grade 4", "Grade 5", "Grade 6", "Grade 7", "Grade 8"};

Json monthly(const char *key, double first, double step)
{
    Json rows = Json::array();
    for (int i = 0; i < 12; ++i)
        rows.push_back(Json{{"month", kMonths[i]}, {key, first + step * ((i * 7) % 12)}});
    return rows;
}

Json byClass(const char *key, double first, double step)
{
    Json rows = Json::array();
    for (int i = 0; i < 10; ++i)
        rows.push_back(Json{{"class_name", kClasses[i]}, {key, first + step * i}});
    return rows;
}

// The replies of the five tabs, as a school of 1,200 students sends them.
Json replyOf(TabKey key)
{
    switch (key) {
    case TabKey::overview:
        return Json{{"total_students", 1200}, {"total_teachers", 64}, {"fee_collected", 4825000.0}, {"attendance_rate", 91.4},
                    {"payroll_expense", 1865000.0}, {"fee_pending", 612500.0}};
    case TabKey::fees: {
        Json defaulters = Json::array();
        for (int i = 0; i < 12; ++i)
            defaulters.push_back(Json{{"name", "Student " + std::to_string(i + 1)}, {"class_name", kClasses[i % 10]},
                                      {"due", 4500 + 250 * i}});
        return Json{{"collected_this_month", 412000.0},
                    {"total_pending", 612500.0},
                    {"total_overdue", 98000.0},
                    {"monthly_trend", monthly("total", 380000, 9000)},
                    {"payment_modes", Json{{"cash", 120}, {"upi", 310}, {"card", 95}, {"bank_transfer", 40}}},
                    {"class_wise", byClass("total", 210000, 35000)},
                    {"defaulters", defaulters}};
    }
    case TabKey::attendance:
        return Json{{"today", Json{{"total", 1200}, {"present", 1096}, {"absent", 71}, {"late", 33}}},
                    {"monthly_trend", monthly("percentage", 84, 1.1)},
                    {"class_wise", byClass("percentage", 82, 1.5)}};
    case TabKey::payroll: {
        Json roles = Json::array();
        for (const char *role : {"teacher", "accountant", "librarian", "driver", "staff"})
            roles.push_back(Json{{"role", role}, {"total", 120000 + 90000 * int(roles.size())}});
        return Json{{"this_month", 1865000.0}, {"last_month", 1842000.0}, {"processed_batches", 11}, {"pending_batches", 1},
                    {"monthly_trend", monthly("total", 1700000, 15000)}, {"role_wise", roles}};
    }
    case TabKey::academic: {
        Json subjects = Json::array();
        for (const char *subject : {"Mathematics", "Science", "English", "Social Studies", "Hindi", "Computer"})
            subjects.push_back(Json{{"subject", subject}, {"average", 58 + 5 * int(subjects.size())}});
        Json students = Json::array();
        for (int i = 0; i < 10; ++i)
            students.push_back(Json{{"name", "Student " + std::to_string(i + 1)}, {"class_name", kClasses[i]}, {"score", 98.5 - 1.5 * i}});
        return Json{{"pass_rate", 93.2},
                    {"fail_rate", 6.8},
                    {"class_averages", byClass("average", 45, 5.5)},
                    {"subject_performance", subjects},
                    {"top_students", students}};
    }
    }
    return Json::object();
}

// Builds the content of one reply in a page of 1280×720 and paints it.
void openTab(TabKey key, const Json &reply)
{
    QScrollArea page;
    page.setWidgetResizable(true);
    page.resize(1280, 720);
    page.setWidget(buildTabContent(key, reply));
    const QPixmap frame = page.grab();
    Q_UNUSED(frame);
}

} // namespace

class AnalyticsTabsBench : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const AppThemeData theme = AppTheme::buildLight(QColor::fromRgba(0xFF2563EB));
        qApp->setPalette(theme.toPalette());
        qApp->setStyleSheet(theme.styleSheet());
        for (int key = 0; key < 5; ++key)
            ::openTab(TabKey(key), replyOf(TabKey(key))); // fonts and icons warmed out of the figures
    }

    void openTab_data()
    {
        QTest::addColumn<int>("key");
        for (int key = 0; key < 5; ++key)
            QTest::newRow(tabInfo(TabKey(key)).name) << key;
    }
    void openTab()
    {
        QFETCH(int, key);
        const Json reply = replyOf(TabKey(key));
        QBENCHMARK {
            ::openTab(TabKey(key), reply);
        }
    }

    void cleanupTestCase()
    {
        std::printf("opening a tab (content built, laid out at 1280×720, first frame painted), median of %d (lowest-highest):\n",
                    kRuns);
        for (int key = 0; key < 5; ++key) {
            const Json reply = replyOf(TabKey(key));
            std::vector<double> ms;
            for (int i = 0; i < kRuns; ++i) {
                QElapsedTimer clock;
                clock.start();
                ::openTab(TabKey(key), reply);
                ms.push_back(double(clock.nsecsElapsed()) / 1e6);
            }
            const bench::Spread s = bench::spreadOf(ms);
            std::printf("  %-12s %7.1f ms  (%.1f-%.1f)\n", tabInfo(TabKey(key)).name, s.median, s.low, s.high);
        }
        std::fflush(stdout);
    }
};

QTEST_MAIN(AnalyticsTabsBench)
#include "bench_analytics_tabs.moc"
