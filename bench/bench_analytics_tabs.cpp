// Cost of opening each analytics tab: building its content (cards, progress rows and the
// charts) from the sample backend's reply, laying it out in a 1280×720 page and painting
// the first frame. The yardstick is the same page with an empty column; the summary at the end
// gives each tab's median time and its ratio to the yardstick. The goal is under 100 ms a tab.
//
// Run with QB_SAMPLE_BACKEND naming the sample backend program (the build's
// tools/sample_backend/quillbury-sample-backend).

#include "core/app_theme.h"
#include "screens/console/analytics_tabs.h"
#include "support/environment.h"
#include "support/sample_backend_client.h"

#include <QElapsedTimer>
#include <QScrollArea>
#include <QTest>

#include <algorithm>
#include <map>

using namespace qb;

namespace {

constexpr int kRuns = 25;

// Builds the content of one reply (or the empty column) in a page of 1280×720 and paints it.
void openTab(std::optional<TabKey> key, const Json &reply)
{
    QScrollArea page;
    page.setWidgetResizable(true);
    page.resize(1280, 720);
    page.setWidget(key ? buildTabContent(*key, reply) : new QWidget);
    const QPixmap frame = page.grab();
    Q_UNUSED(frame);
}

double medianMs(std::optional<TabKey> key, const Json &reply)
{
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer clock;
        clock.start();
        openTab(key, reply);
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

class AnalyticsTabsBench : public QObject
{
    Q_OBJECT

    test::SampleBackendClient m_sample;
    std::map<int, Json> m_replies;

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_sample.start({}, &error), qPrintable(error));
        const QString token = m_sample.signIn(QStringLiteral("admin@greenfield.example"), QStringLiteral("Admin@123"));
        QVERIFY(!token.isEmpty());
        const char *paths[] = {"/analytics/overview", "/analytics/fees", "/analytics/attendance", "/analytics/payroll",
                               "/analytics/academic"};
        for (int key = 0; key < 5; ++key) {
            const test::BackendReply reply = m_sample.call("GET", QString::fromLatin1(paths[key]), Json(), token);
            QCOMPARE(reply.status, 200);
            m_replies[key] = reply.data();
        }
        const AppThemeData theme = AppTheme::buildLight(QColor::fromRgba(0xFF2563EB));
        qApp->setPalette(theme.toPalette());
        qApp->setStyleSheet(theme.styleSheet());
    }

    void openTab_data()
    {
        QTest::addColumn<int>("key"); // -1: the empty page
        QTest::newRow("empty page") << -1;
        for (int key = 0; key < 5; ++key)
            QTest::newRow(tabInfo(TabKey(key)).name) << key;
    }
    void openTab()
    {
        QFETCH(int, key);
        std::optional<TabKey> tab;
        if (key >= 0)
            tab.emplace(TabKey(key));
        const Json reply = key < 0 ? Json::object() : m_replies[key];
        QBENCHMARK {
            ::openTab(tab, reply);
        }
    }

    void cleanupTestCase()
    {
        const double bare = medianMs(std::nullopt, Json::object());
        qInfo().noquote() << QStringLiteral("%1 %2 %3").arg(QStringLiteral("tab"), -12).arg(QStringLiteral("median ms"), 10)
                                 .arg(QStringLiteral("× empty page"), 14);
        qInfo().noquote() << QStringLiteral("%1 %2").arg(QStringLiteral("empty page"), -12).arg(bare, 10, 'f', 2);
        for (int key = 0; key < 5; ++key) {
            const double ms = medianMs(TabKey(key), m_replies[key]);
            qInfo().noquote() << QStringLiteral("%1 %2 %3")
                                     .arg(QString::fromLatin1(tabInfo(TabKey(key)).name), -12)
                                     .arg(ms, 10, 'f', 2)
                                     .arg(ms / bare, 14, 'f', 1);
        }
    }
};

QB_TEST_MAIN(AnalyticsTabsBench)
#include "bench_analytics_tabs.moc"
