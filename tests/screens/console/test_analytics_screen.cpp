// The analytics screen against the loopback backend: the tabs and requests of each role, each
// tab's placeholder and failure panel, "Retry" and Refresh reloading every visible tab, a
// failed tab leaving the others alone, no requests without a token, an empty overview, a slow
// reply overtaken by a newer load, malformed replies, and the charts as painted: rods, points,
// the fill and the grid from their pixels, the axis labels at their ticks, hover tips, the pie and
// its legend, the ring and the palette of the role rows.
#include "screens/screen_fixture.h"

#include "screens/console/analytics_charts.h"
#include "screens/console/analytics_format.h"
#include "screens/console/analytics_screen.h"
#include "screens/console/analytics_tabs.h"
#include "screens/console/analytics_views.h"
#include "support/app_theme_switch.h"
#include "support/environment.h"
#include "support/text_contrast.h"
#include "widgets/loading_page.h"
#include "widgets/server_state.h"
#include "widgets/shimmer_loading.h"

#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QToolButton>
#include <QToolTip>
#include <QVariantAnimation>
#include <QtTest>

#include <cmath>
#include <numbers>

using namespace qb;
using namespace qb::test;

namespace {

const QStringList kAllPaths = {QStringLiteral("/api/analytics/overview"), QStringLiteral("/api/analytics/fees"),
                               QStringLiteral("/api/analytics/attendance"), QStringLiteral("/api/analytics/payroll"),
                               QStringLiteral("/api/analytics/academic")};

QString pathOf(TabKey key)
{
    return kAllPaths[int(key)];
}

Json parsed(const char *text)
{
    return *parseJson(std::string_view(text));
}

Json failureBody(const char *message)
{
    return Json{{"success", false}, {"message", message}};
}

template <typename T>
QList<T *> inContent(AnalyticsTabView *view)
{
    return view && view->content() ? view->content()->findChildren<T *>() : QList<T *>{};
}


// The painted chart, read back from its card (the chart's ground is the card's): where its rods
// stand, where its row labels' ink lies, the colour at a point.
struct PaintedChart
{
    QImage image;
    QRectF plot;

    static QImage paintedOn(QWidget *view)
    {
        QWidget *card = view->parentWidget();
        while (card && card->objectName() != QLatin1String("chartCard"))
            card = card->parentWidget();
        const QPixmap picture = card ? card->grab(QRect(view->mapTo(card, QPoint(0, 0)), view->size())) : view->grab();
        return picture.toImage().convertToFormat(QImage::Format_ARGB32);
    }

    explicit PaintedChart(AnalyticsChartView *view) : image(paintedOn(view)), plot(view->plotArea()) {}

    static int distance(QRgb a, QRgb b)
    {
        return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b))
               + std::abs(qAlpha(a) - qAlpha(b));
    }

    QRgb at(QPointF point) const { return image.pixel(point.toPoint()); }
    QRgb ground() const { return image.pixel(image.width() - 2, image.height() - 2); }

    // The horizontal runs of pixels in one of colours along a line just above the plot's bottom,
    // as [left, right] pairs from left to right: one per rod.
    QList<QPair<int, int>> rods(const QList<QRgb> &colours) const
    {
        QList<QPair<int, int>> runs;
        const int y = int(plot.bottom()) - 3;
        int start = -1;
        for (int x = 0; x <= image.width(); ++x) {
            bool hit = false;
            if (x < image.width())
                for (QRgb colour : colours)
                    hit = hit || distance(image.pixel(x, y), colour) < 40;
            if (hit && start < 0)
                start = x;
            if (!hit && start >= 0) {
                runs.append({start, x - 1});
                start = -1;
            }
        }
        return runs;
    }

    // The top of the rod of colour in column x: the highest pixel of the run of that colour that
    // rises from just above the plot's bottom.
    int rodTop(int x, QRgb colour) const
    {
        int y = int(plot.bottom()) - 3;
        while (y > 0 && distance(image.pixel(x, y - 1), colour) < 40)
            --y;
        return y;
    }

    // How many pixels of column x, from y0 to y1, are of colour.
    int inkIn(int x, int y0, int y1, QRgb colour) const
    {
        int count = 0;
        for (int y = std::max(0, y0); y <= std::min(image.height() - 1, y1); ++y)
            count += distance(image.pixel(x, y), colour) < 100 ? 1 : 0;
        return count;
    }

    // Whether nothing but the ground is painted in area.
    bool blank(const QRect &area) const
    {
        const QRgb empty = ground();
        for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
            for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x)
                if (distance(image.pixel(x, y), empty) > 8)
                    return false;
        return true;
    }

    // The centres of the clusters of ink in the strip of the row labels, from left to right;
    // letters closer than gap pixels belong to one label.
    QList<double> labelCentres(int gap = 6) const
    {
        const int top = int(plot.bottom()) + 6;
        const int bottom = std::min(image.height() - 1, top + 16);
        const QRgb ground = image.pixel(image.width() - 2, top);
        QList<bool> ink(image.width(), false);
        for (int x = 0; x < image.width(); ++x)
            for (int y = top; y <= bottom && !ink[x]; ++y)
                ink[x] = distance(image.pixel(x, y), ground) > 120;
        QList<double> centres;
        int start = -1;
        int last = -1;
        for (int x = 0; x < image.width(); ++x) {
            if (!ink[x])
                continue;
            if (start >= 0 && x - last > gap) {
                centres.append((start + last) / 2.0);
                start = -1;
            }
            if (start < 0)
                start = x;
            last = x;
        }
        if (start >= 0)
            centres.append((start + last) / 2.0);
        return centres;
    }
};

// color at opacity over ground, as painted.
QRgb blended(QRgb color, qreal opacity, QRgb ground)
{
    const auto mix = [opacity](int a, int b) { return int(std::lround(a * opacity + b * (1 - opacity))); };
    return qRgb(mix(qRed(color), qRed(ground)), mix(qGreen(color), qGreen(ground)), mix(qBlue(color), qBlue(ground)));
}

// The y of value on a chart's value axis, in its pixels.
qreal yOfValue(AnalyticsChartView *chart, double value)
{
    const QRectF plot = chart->plotArea();
    const auto [low, high] = chart->valueRange();
    return plot.bottom() - (value - low) / (high - low) * plot.height();
}

// The pixel inside area (of image) that stands out most from ground: the text's ink.
QRgb inkOf(const QImage &image, const QRect &area, QRgb ground)
{
    QRgb ink = ground;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (contrastRatio(image.pixel(x, y), ground) > contrastRatio(ink, ground))
                ink = image.pixel(x, y);
    return ink;
}

} // namespace

class TestAnalyticsScreen : public QObject
{
    Q_OBJECT

    ScreenFixture f;

    AnalyticsScreen *screen() const { return f.navigator ? qobject_cast<AnalyticsScreen *>(f.navigator->currentPage()) : nullptr; }

    // Every analytics path answers reply (an empty object unless set by the test).
    void serveAll(const Json &reply = Json::object())
    {
        for (const QString &path : kAllPaths)
            f.backend->on("GET", path, CannedReply::json(envelope(reply)));
    }

    AnalyticsScreen *open(const char *role)
    {
        f.auth = f.signedIn(nullptr, false, backendUser(role));
        AuthProvider *auth = f.auth.get();
        if (!f.open(QStringLiteral("/analytics"), [auth] { return new AnalyticsScreen(*auth); }))
            return nullptr;
        return screen();
    }

    // Shows the tab of key and waits until its content is built from its newest reply.
    AnalyticsTabView *showTab(TabKey key)
    {
        AnalyticsScreen *s = screen();
        AnalyticsTabView *view = s ? s->tabView(key) : nullptr;
        if (!view)
            return nullptr;
        s->tabs()->setCurrentIndex(int(s->tabViews().indexOf(view)));
        if (!QTest::qWaitFor([view] { return view->page()->state() == LoadingPage::State::content && view->content(); }, 10000))
            return nullptr;
        return view;
    }

    // Opens the screen as an admin with reply on the path of key (an empty object on the others)
    // and shows that tab.
    AnalyticsTabView *openWith(TabKey key, const Json &reply)
    {
        serveAll();
        f.backend->on("GET", pathOf(key), CannedReply::json(envelope(reply)));
        if (!open("admin"))
            return nullptr;
        return showTab(key);
    }

private slots:
    void init()
    {
        f.setUp();
    }
    void cleanup()
    {
        f.tearDown();
    }

    void rolesSeeTheirTabs_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("tabs");
        const QStringList five = {"Overview", "Fees", "Attendance", "Payroll", "Academic"};
        QTest::newRow("teacher") << "teacher" << QStringList{"Attendance", "Academic"};
        QTest::newRow("parent") << "parent" << QStringList{"Attendance", "Academic"};
        QTest::newRow("receptionist") << "receptionist" << QStringList{"Attendance", "Academic"};
        QTest::newRow("accountant") << "accountant" << five;
        QTest::newRow("office executive") << "office_executive" << five;
        QTest::newRow("admin") << "admin" << five;
        QTest::newRow("super admin") << "super_admin" << five;
    }
    void rolesSeeTheirTabs()
    {
        QFETCH(QString, role);
        QFETCH(QStringList, tabs);
        serveAll();
        AnalyticsScreen *s = open(qPrintable(role));
        QVERIFY(s);
        QStringList shown;
        for (int i = 0; i < s->tabs()->count(); ++i)
            shown << s->tabs()->tabText(i);
        QCOMPARE(shown, tabs);
        QCOMPARE(s->showsAllTabs(), tabs.size() == 5);
        // One request per visible tab, and no other analytics request.
        QTRY_COMPARE(f.backend->count(), int(tabs.size()));
        QStringList sent;
        for (const RecordedRequest &r : f.backend->requests())
            sent << r.path;
        sent.sort();
        QStringList expected;
        for (const QString &tab : tabs)
            expected << QStringLiteral("/api/analytics/") + (tab == QLatin1String("Overview") ? QStringLiteral("overview")
                                                             : tab == QLatin1String("Fees")   ? QStringLiteral("fees")
                                                                                              : tab.toLower());
        expected.sort();
        QCOMPARE(sent, expected);
        for (const RecordedRequest &r : f.backend->requests())
            QCOMPARE(r.header("authorization"), QByteArray("Bearer ") + f.auth->accessToken()->toUtf8());
        QCOMPARE(f.pages(), QStringList{"/analytics"});
        QCOMPARE(f.find<QLabel>(QStringLiteral("appBarTitle"))->text(), QStringLiteral("Analytics & Reports"));
    }

    void placeholderThenFailurePanel_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("cards");
        QTest::addColumn<QString>("title");
        QTest::addColumn<uint>("icon");
        QTest::newRow("overview") << int(TabKey::overview) << 4 << "Could not load overview" << 0xE91Au;
        QTest::newRow("fees") << int(TabKey::fees) << 4 << "Could not load fee analytics" << 0xE957u;
        QTest::newRow("attendance") << int(TabKey::attendance) << 4 << "Could not load attendance" << 0xE92Bu;
        QTest::newRow("payroll") << int(TabKey::payroll) << 3 << "Could not load payroll data" << 0xE957u;
        QTest::newRow("academic") << int(TabKey::academic) << 3 << "Could not load academic data" << 0xE919u;
    }
    void placeholderThenFailurePanel()
    {
        QFETCH(int, key);
        QFETCH(int, cards);
        QFETCH(QString, title);
        QFETCH(uint, icon);
        const auto tab = TabKey(key);
        serveAll();
        CannedReply held = CannedReply::json(failureBody("The figures are being recalculated"), 503);
        held.held = true;
        f.backend->on("GET", pathOf(tab), held);
        AnalyticsScreen *s = open("admin");
        QVERIFY(s);
        AnalyticsTabView *view = s->tabView(tab);
        s->tabs()->setCurrentIndex(int(s->tabViews().indexOf(view)));
        QTRY_COMPARE(f.backend->count(), 5);

        // While the reply is held: the placeholder of the tab's number of cards.
        QCOMPARE(view->page()->state(), LoadingPage::State::loading);
        auto *placeholder = qobject_cast<ShimmerList *>(view->page()->placeholder());
        QVERIFY(placeholder);
        QVERIFY(placeholder->isVisible());
        QCOMPARE(int(placeholder->findChildren<ShimmerCard *>().size()), cards);
        QCOMPARE(tabInfo(tab).icon, char32_t(icon));

        QCOMPARE(f.backend->releaseHeld(), 1);
        QTRY_COMPARE(view->page()->state(), LoadingPage::State::failed);
        auto *panel = qobject_cast<ServerState *>(view->page()->failurePanel());
        QVERIFY(panel);
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->findChild<QLabel *>(QStringLiteral("serverStateTitle"))->text(), title);
        QCOMPARE(panel->findChild<QLabel *>(QStringLiteral("serverStateMessage"))->text(),
                 QStringLiteral("The figures are being recalculated"));
        QCOMPARE(panel->actionButton()->text(), QStringLiteral("Retry"));

        // Every other tab shows its content.
        for (AnalyticsTabView *other : s->tabViews()) {
            if (other != view)
                QTRY_COMPARE(other->page()->state(), LoadingPage::State::content);
        }
    }

    // "Retry" on a failed overview reloads every visible tab; the failed overview never touched
    // the attendance tab, and the new reply replaces the failure.
    void retryReloadsEveryVisibleTab()
    {
        serveAll();
        f.backend->on("GET", pathOf(TabKey::overview), CannedReply::json(failureBody("Overview is down"), 500));
        f.backend->on("GET", pathOf(TabKey::attendance),
                      CannedReply::json(envelope(parsed(R"({"today":{"total":40,"present":36,"absent":3,"late":1}})"))));
        AnalyticsScreen *s = open("accountant");
        QVERIFY(s);
        AnalyticsTabView *overview = s->tabView(TabKey::overview);
        QTRY_COMPARE(overview->page()->state(), LoadingPage::State::failed);
        AnalyticsTabView *attendance = showTab(TabKey::attendance);
        QVERIFY(attendance);
        QCOMPARE(inContent<RingGauge>(attendance).first()->centreText(), QStringLiteral("90.0%"));

        f.backend->on("GET", pathOf(TabKey::overview), CannedReply::json(envelope(parsed(R"({"total_students":320})"))));
        s->tabs()->setCurrentIndex(0);
        f.backend->clearRequests();
        click(qobject_cast<ServerState *>(overview->page()->failurePanel())->actionButton());
        QTRY_COMPARE(f.backend->count(), 5);
        for (const QString &path : kAllPaths)
            QCOMPARE(f.requestsTo(path), 1);
        QVERIFY(showTab(TabKey::overview));
        QCOMPARE(inContent<AnalyticsStatCard>(overview).first()->value(), QStringLiteral("320"));

        // The top bar's Refresh and F5 run the same loads.
        f.backend->clearRequests();
        click(f.find<QToolButton>(QStringLiteral("analyticsRefreshButton")));
        QTRY_COMPARE(f.backend->count(), 5);
        f.backend->clearRequests();
        QTest::keyClick(s, Qt::Key_F5);
        QTRY_COMPARE(f.backend->count(), 5);
    }

    void withoutTokenNothingIsAsked()
    {
        serveAll();
        f.auth = std::make_unique<AuthProvider>();
        AuthProvider *auth = f.auth.get();
        QVERIFY(f.open(QStringLiteral("/analytics"), [auth] { return new AnalyticsScreen(*auth); }));
        AnalyticsScreen *s = screen();
        QVERIFY(s);
        s->loadAll();
        click(f.find<QToolButton>(QStringLiteral("analyticsRefreshButton")));
        for (int i = 0; i < s->tabViews().size(); ++i) {
            s->tabs()->setCurrentIndex(i);
            AnalyticsTabView *view = s->tabViews()[i];
            QVERIFY(!view->hasLoad());
            QVERIFY(view->noDataLabel()->isVisible());
            QCOMPARE(view->noDataLabel()->text(), QStringLiteral("No data"));
        }
        // No load started, so nothing is on its way to the backend either.
        QVERIFY(f.backend->settle());
        QCOMPARE(f.backend->count(), 0);
    }

    void emptyOverviewShowsZeros()
    {
        AnalyticsTabView *view = openWith(TabKey::overview, Json::object());
        QVERIFY(view);
        QStringList shown;
        for (AnalyticsStatCard *card : inContent<AnalyticsStatCard>(view))
            shown << card->label() + QStringLiteral("=") + card->value();
        QCOMPARE(shown, (QStringList{"Students=0", "Teachers=0", "Fee Collected=₹0", "Attendance=0.0%",
                                     "Payroll Expense (this month)=₹0", "Pending Fees=₹0"}));
    }

    void overviewAsSent()
    {
        AnalyticsTabView *view = openWith(TabKey::overview, parsed(R"({"total_students":"1,204","total_teachers":58,
            "fee_collected":"4520000.5","attendance_rate":91.25,"payroll_expense":1850000,"fee_pending":-1500})"));
        QVERIFY(view);
        const QList<AnalyticsStatCard *> cards = inContent<AnalyticsStatCard>(view);
        QCOMPARE(cards.size(), 6);
        QCOMPARE(cards[0]->value(), QStringLiteral("1,204"));
        QCOMPARE(cards[1]->value(), QStringLiteral("58"));
        QCOMPARE(cards[2]->value(), QStringLiteral("₹45,20,001"));
        QCOMPARE(cards[3]->value(), QStringLiteral("91.3%"));
        QCOMPARE(cards[4]->value(), QStringLiteral("₹18,50,000"));
        QCOMPARE(cards[5]->value(), QStringLiteral("₹-1,500"));
        // The values fade in when first shown.
        QTRY_VERIFY(!cards[0]->isFading());
        QCOMPARE(cards[0]->valueOpacity(), 1.0);
    }

    // A reply whose data is not an object fails as a malformed reply, with its text on the panel.
    void malformedReplyFails()
    {
        serveAll();
        f.backend->on("GET", pathOf(TabKey::academic), CannedReply::json(Json{{"success", true}, {"data", Json::array({1, 2})}}));
        AnalyticsScreen *s = open("teacher");
        QVERIFY(s);
        AnalyticsTabView *view = s->tabView(TabKey::academic);
        QTRY_COMPARE(view->page()->state(), LoadingPage::State::failed);
        QCOMPARE(view->page()->failureText(), QStringLiteral("Unexpected reply from the server: the report is not an object"));
        QTRY_COMPARE(s->tabView(TabKey::attendance)->page()->state(), LoadingPage::State::content);
    }

    // A slow reply of an earlier load arrives after the newer one and is never shown.
    void overtakenReplyIsDropped()
    {
        serveAll();
        int asked = 0;
        f.backend->on("GET", pathOf(TabKey::overview), [&asked](const RecordedRequest &) {
            CannedReply reply = CannedReply::json(envelope(Json{{"total_students", ++asked == 1 ? 111 : 222}}));
            reply.held = asked == 1;
            return reply;
        });
        AnalyticsScreen *s = open("admin");
        QVERIFY(s);
        QTRY_COMPARE(f.requestsTo(pathOf(TabKey::overview)), 1);
        s->loadAll();
        AnalyticsTabView *view = showTab(TabKey::overview);
        QVERIFY(view);
        QCOMPARE(inContent<AnalyticsStatCard>(view).first()->value(), QStringLiteral("222"));
        QSignalSpy dropped(view->page(), &LoadingPage::staleLoadDropped);
        QCOMPARE(f.backend->releaseHeld(), 1);
        QTRY_COMPARE(dropped.size(), 1);
        QCOMPARE(inContent<AnalyticsStatCard>(view).first()->value(), QStringLiteral("222"));
    }

    // A tab builds its charts only when it is first shown.
    void hiddenTabsBuildWhenShown()
    {
        serveAll();
        AnalyticsScreen *s = open("admin");
        QVERIFY(s);
        AnalyticsTabView *fees = s->tabView(TabKey::fees);
        QTRY_COMPARE(fees->page()->state(), LoadingPage::State::content);
        QVERIFY(!fees->content());
        QVERIFY(showTab(TabKey::fees));
        QVERIFY(fees->content());
    }

    void feeCharts()
    {
        Json classes = Json::array();
        for (int i = 1; i <= 12; ++i)
            classes.push_back(Json{{"class_name", qb::ss(QStringLiteral("Class %1").arg(i))}, {"total", i == 12 ? 200000 : 10000 * i}});
        classes[3].erase("class_name");
        Json reply = parsed(R"({"collected_this_month":125000,"total_pending":"48000","total_overdue":12500.5,
            "monthly_trend":[{"month":"January 2025","total":40000},{"month":"Feb","total":50000},7],
            "payment_modes":{"UPI":1200,"CASH":"800"},
            "defaulters":[{"name":"Aarav Sharma","class_name":"Class 5 - A","due":4500},{"due":"1200"}]})");
        reply["class_wise"] = classes;
        AnalyticsTabView *view = openWith(TabKey::fees, reply);
        QVERIFY(view);

        QStringList minis;
        for (MiniCard *card : inContent<MiniCard>(view))
            minis << card->label() + QStringLiteral("=") + card->value();
        QCOMPARE(minis, (QStringList{"This Month=₹1,25,000", "Pending=₹48,000", "Overdue=₹12,501"}));

        // Two rods (the entry that is not an object is skipped) on an axis up to 1.2 × 50,000.
        auto *chart = view->content()->findChild<AnalyticsChartView *>(QStringLiteral("feeTrendChart"));
        QVERIFY(chart);
        QCOMPARE(chart->valueRange(), (std::pair<double, double>{0, 60000}));
        QCOMPARE(chart->valueLabels().back(), (std::pair<QString, double>{"₹60.0K", 60000.0}));
        QCOMPARE(chart->valueLabels().front(), (std::pair<QString, double>{"₹0", 0.0}));
        QCOMPARE(chart->rowLabels(), (std::vector<std::pair<QString, double>>{{"Jan", 0.0}, {"Feb", 1.0}}));
        QTRY_VERIFY(chart->isVisible() && chart->plotArea().width() > 0);
        // As painted: two blue rods of 16 pixels, each under its row and as high as its amount;
        // no legend or anything else above the plot.
        {
            const PaintedChart painted(chart);
            const QList<QPair<int, int>> rods = painted.rods({0xFF3B82F6});
            QCOMPARE(rods.size(), 2);
            for (int i = 0; i < 2; ++i) {
                const auto [left, right] = rods[i];
                QVERIFY2(std::abs(right - left + 1 - 16) <= 1, qPrintable(QString::number(right - left + 1)));
                QVERIFY(std::fabs((left + right) / 2.0 - chart->rowCentre(i)) <= 1);
                const double top = painted.rodTop((left + right) / 2, 0xFF3B82F6);
                const double expected = yOfValue(chart, i == 0 ? 40000 : 50000);
                QVERIFY2(std::fabs(top - expected) <= 1.5, qPrintable(QStringLiteral("rod %1 top %2, %3 expected").arg(i).arg(top).arg(expected)));
            }
            const QRectF plot = chart->plotArea();
            QVERIFY(painted.blank(QRect(int(plot.left()), 0, int(plot.width()), int(plot.top()) - 1)));
        }
        // Hovering a rod shows its month and amount.
        const QPoint rod(int(chart->rowCentre(1)), int(yOfValue(chart, 20000)));
        QTest::mouseMove(chart, QPoint(1, 1));
        QTest::mouseMove(chart, rod);
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("Feb: ₹50,000"));
        // Off the rod, beside it, no tip.
        QTest::mouseMove(chart, rod + QPoint(20, 0));
        QTRY_VERIFY(!QToolTip::isVisible());

        // Laid out anew once drawn (a narrower card), the rods move to their new places in 150 ms
        // over linear time: the first frame after the change still shows them where they stood.
        const double before = chart->rowCentre(0);
        chart->resize(chart->width() - 300, chart->height());
        QVERIFY(std::fabs(chart->rowCentre(0) - before) > 50);
        {
            const QList<QPair<int, int>> rods = PaintedChart(chart).rods({0xFF3B82F6});
            QVERIFY(!rods.isEmpty());
            QVERIFY(std::fabs((rods[0].first + rods[0].second) / 2.0 - before) <= 1);
        }
        auto *animation = chart->findChild<QVariantAnimation *>();
        QVERIFY(animation);
        QCOMPARE(animation->duration(), 150);
        QCOMPARE(animation->easingCurve().type(), QEasingCurve::Linear);
        const auto movedThere = [chart] {
            const QList<QPair<int, int>> rods = PaintedChart(chart).rods({0xFF3B82F6});
            return rods.size() == 2 && std::fabs((rods[0].first + rods[0].second) / 2.0 - chart->rowCentre(0)) <= 1 &&
                   std::fabs((rods[1].first + rods[1].second) / 2.0 - chart->rowCentre(1)) <= 1;
        };
        QTRY_VERIFY(movedThere());

        // The pie in palette order, each section at its share of the ring, clockwise from the top;
        // hovering a section names it with its amount.
        auto *pie = view->content()->findChild<AnalyticsChartView *>(QStringLiteral("paymentModeChart"));
        QVERIFY(pie);
        QTRY_VERIFY(pie->isVisible() && pie->width() > 0);
        const QPointF centre = pie->donutCentre();
        const auto [outer, inner] = pie->donutRadii();
        QCOMPARE(outer, 50.0);
        QCOMPARE(inner, 30.0);
        const auto onRing = [&](qreal degrees) {
            const qreal angle = degrees * std::numbers::pi / 180;
            const qreal radius = (outer + inner) / 2;
            return centre + QPointF(radius * std::sin(angle), -radius * std::cos(angle));
        };
        {
            const PaintedChart painted(pie);
            // UPI: 1,200 of 2,000, from 0° to 216°; CASH the rest.
            for (qreal degrees : {10.0, 108.0, 206.0})
                QVERIFY(PaintedChart::distance(painted.at(onRing(degrees)), analytics::paletteColor(0).rgba()) < 12);
            for (qreal degrees : {226.0, 288.0, 350.0})
                QVERIFY(PaintedChart::distance(painted.at(onRing(degrees)), analytics::paletteColor(1).rgba()) < 12);
            // The hole shows the card.
            QCOMPARE(painted.at(centre), painted.ground());
        }
        QTest::mouseMove(pie, QPoint(1, 1));
        QTest::mouseMove(pie, onRing(108).toPoint());
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("UPI: ₹1,200"));
        QTest::mouseMove(pie, onRing(288).toPoint());
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("CASH: ₹800"));
        QStringList legend;
        for (LegendEntry *entry : pie->parentWidget()->findChildren<LegendEntry *>())
            legend << entry->label();
        QCOMPARE(legend, (QStringList{"UPI: ₹1,200", "CASH: ₹800"}));

        // The first ten classes, scaled to the largest of all twelve.
        const QList<ProgressRow *> rows = inContent<ProgressRow>(view);
        QCOMPARE(rows.size(), 10);
        QCOMPARE(rows[0]->label(), QStringLiteral("Class 1"));
        QCOMPARE(rows[0]->valueText(), QStringLiteral("₹10,000"));
        QCOMPARE(rows[0]->fraction(), 0.05);
        QCOMPARE(rows[3]->label(), QStringLiteral("Unknown"));
        QCOMPARE(rows[9]->fraction(), 0.5);

        const QList<PersonRow *> people = inContent<PersonRow>(view);
        QCOMPARE(people.size(), 2);
        QCOMPARE(people[0]->title(), QStringLiteral("Aarav Sharma"));
        QCOMPARE(people[0]->subtitle(), QStringLiteral("Class 5 - A"));
        QCOMPARE(people[0]->trailing(), QStringLiteral("₹4,500"));
        QCOMPARE(people[1]->title(), QStringLiteral("Student"));
        QCOMPARE(people[1]->subtitle(), QString());
    }

    // Each row's label stands under its own rod or point, whatever its name: an empty name keeps
    // its place (and shows nothing), equal names each keep their own, long names are cut.
    void chartLabelsUnderTheirRows_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("chartName");
        QTest::addColumn<QString>("listKey");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("classes: empty, repeated and long names")
            << int(TabKey::academic) << "classAverageChart" << "class_averages"
            << R"([{"class_name":"Grade5","average":80},{"average":65},{"class_name":"Grade5","average":40},
                   {"class_name":"Science Stream of the Senior Secondary Wing","average":90},{"class_name":"","average":55},
                   {"class_name":"   ","average":60},{"class_name":"LKG","average":75}])"
            << QStringList{"Grade5", "", "Grade5", "Scienc", "", "   ", "LKG"};
        QTest::newRow("fee months: missing, repeated and empty")
            << int(TabKey::fees) << "feeTrendChart" << "monthly_trend"
            << R"([{"month":"January 2025","total":40000},{"total":30000},{"month":"Jan","total":20000},
                   {"month":"","total":10000},{"month":"March","total":50000}])"
            << QStringList{"Jan", "", "Jan", "", "Mar"};
        QTest::newRow("attendance months (line)")
            << int(TabKey::attendance) << "attendanceTrendChart" << "monthly_trend"
            << R"([{"month":"April 2025","percentage":90},{"percentage":80},{"month":"April","percentage":85},
                   {"month":"","percentage":75},{"month":"May","percentage":70}])"
            << QStringList{"Apr", "", "Apr", "", "May"};
        QTest::newRow("payroll months (line), one row")
            << int(TabKey::payroll) << "payrollTrendChart" << "monthly_trend"
            << R"([{"month":"December 2025","total":1850000}])" << QStringList{"Dec"};
    }
    void chartLabelsUnderTheirRows()
    {
        QFETCH(int, tab);
        QFETCH(QString, chartName);
        QFETCH(QString, listKey);
        QFETCH(QString, rows);
        QFETCH(QStringList, labels);
        Json reply = Json::object();
        reply[listKey.toStdString()] = *parseJson(rows.toStdString());
        AnalyticsTabView *view = openWith(TabKey(tab), reply);
        QVERIFY(view);
        auto *chart = view->content()->findChild<AnalyticsChartView *>(chartName);
        QVERIFY(chart);
        QTRY_VERIFY(chart->isVisible() && chart->plotArea().width() > 0);

        // Where each row stands: the rods found by their colours, or the line's dots.
        QList<double> rowCentres;
        QList<double> halfWidths;
        const bool bars = chart->kind() == AnalyticsChartView::Kind::bars;
        if (bars) {
            const QList<QRgb> colours = {0xFF3B82F6, analytics::kGreen, analytics::kAmber, analytics::kRed};
            QTRY_COMPARE(PaintedChart(chart).rods(colours).size(), labels.size());
            for (const auto &[left, right] : PaintedChart(chart).rods(colours)) {
                rowCentres << (left + right) / 2.0;
                halfWidths << (right - left) / 2.0 + 1;
            }
        } else {
            const PaintedChart painted(chart);
            const QRgb colour = tab == int(TabKey::attendance) ? analytics::kGreen : 0xFF6366F1;
            for (qsizetype i = 0; i < labels.size(); ++i) {
                const QPointF point = chart->pointAt(int(i));
                QVERIFY2(PaintedChart::distance(painted.at(point), colour) < 40, qPrintable(QStringLiteral("no dot at row %1").arg(i)));
                rowCentres << point.x();
                halfWidths << 3;
            }
        }
        QCOMPARE(rowCentres.size(), labels.size());

        // The ink of the labels, cluster by cluster, against the rows that have a label.
        QList<int> named;
        for (qsizetype i = 0; i < labels.size(); ++i)
            if (!labels[i].trimmed().isEmpty())
                named << int(i);
        const QList<double> centres = PaintedChart(chart).labelCentres();
        QCOMPARE(centres.size(), named.size());
        for (qsizetype i = 0; i < named.size(); ++i) {
            const int row = named[i];
            QVERIFY2(std::fabs(centres[i] - rowCentres[row]) <= halfWidths[row],
                     qPrintable(QStringLiteral("label %1 (%2) at %3, its row at %4").arg(row).arg(labels[row]).arg(centres[i]).arg(rowCentres[row])));
        }
        // The texts painted at the rows, in order.
        QStringList painted;
        for (const auto &[text, position] : chart->rowLabels())
            painted << text;
        QCOMPARE(painted, labels);
    }

    // The fees tab in both modes, from its pixels: the page keeps its light ground, the cards take
    // the dark surface in dark mode, and every text reads on its ground.
    void cardsAndPageColours_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QRgb>("card");
        QTest::newRow("light") << false << QRgb(0xFFFFFFFF);
        QTest::newRow("dark") << true << QRgb(0xFF1E2235);
    }
    void cardsAndPageColours()
    {
        QFETCH(bool, dark);
        QFETCH(QRgb, card);
        test::applyAppTheme(dark);
        const auto restore = qScopeGuard([] { test::applyAppTheme(false); });
        AnalyticsTabView *view = openWith(TabKey::fees, parsed(R"({"collected_this_month":125000,
            "monthly_trend":[{"month":"Jan","total":40000}],"class_wise":[{"class_name":"Class 1 - A","total":9000}]})"));
        QVERIFY(view);
        AnalyticsScreen *page = screen();
        QTRY_VERIFY(view->content()->isVisible());
        const QImage image = page->grab().toImage();
        const auto rectIn = [page](QWidget *widget) { return QRect(widget->mapTo(page, QPoint(0, 0)), widget->size()); };

        QLabel *title = nullptr;
        for (QLabel *label : inContent<QLabel>(view))
            title = title ? title : (label->objectName() == QLatin1String("sectionTitle") ? label : nullptr);
        QVERIFY(title);
        const QRgb ground = image.pixel(title->mapTo(page, QPoint(-6, title->height() / 2)));
        QCOMPARE(ground, QRgb(0xFFF8FAFC));
        QVERIFY(contrastRatio(inkOf(image, rectIn(title), ground), 0xFF1E293B) < 1.2); // the titles' slate ink

        MiniCard *mini = inContent<MiniCard>(view).first();
        QCOMPARE(image.pixel(mini->mapTo(page, QPoint(mini->width() / 2, 4))), card);
        QVERIFY(strongestContrast(image, rectIn(mini).adjusted(2, 2, -2, -2), card) >= 3);
        auto *chartCard = view->content()->findChild<QWidget *>(QStringLiteral("chartCard"));
        QCOMPARE(image.pixel(chartCard->mapTo(page, QPoint(chartCard->width() / 2, 4))), card);
        // The chart on its card: its rod in blue, its left labels in the mode's secondary text colour.
        auto *chart = view->content()->findChild<AnalyticsChartView *>(QStringLiteral("feeTrendChart"));
        QVERIFY(chart);
        const QRectF plot = chart->plotArea();
        const QPoint origin = chart->mapTo(page, QPoint(0, 0));
        QCOMPARE(image.pixel(origin + QPoint(int(chart->rowCentre(0)), int(plot.bottom()) - 3)), 0xFF3B82F6u);
        const QRect valueLabels(origin + QPoint(0, int(plot.top()) - 6), QSize(int(plot.left()) - 6, int(plot.height()) + 12));
        const QRgb labelInk = inkOf(image, valueLabels, card);
        QVERIFY2(contrastRatio(labelInk, Palette::secondaryText.pick(dark).rgba()) < 1.3, qPrintable(QString::number(labelInk, 16)));
        // A class row on the page: its label and its track.
        ProgressRow *row = inContent<ProgressRow>(view).first();
        const QRect label = rectIn(row).adjusted(0, 0, -row->width() / 2, -(row->height() - 14));
        QVERIFY(strongestContrast(image, label, ground) >= 4.5);
    }

    void feesWithoutListsLeaveSectionsOut()
    {
        AnalyticsTabView *view = openWith(TabKey::fees, parsed(R"({"monthly_trend":[],"payment_modes":[["UPI",1]],"class_wise":{}})"));
        QVERIFY(view);
        QCOMPARE(inContent<AnalyticsChartView>(view).size(), 0);
        QCOMPARE(inContent<ProgressRow>(view).size(), 0);
        QStringList titles;
        for (QLabel *label : inContent<QLabel>(view))
            if (label->objectName() == QLatin1String("sectionTitle"))
                titles << label->text();
        QCOMPARE(titles, QStringList{});
        QCOMPARE(inContent<MiniCard>(view).size(), 3);
    }

    void attendanceRingAndClasses_data()
    {
        QTest::addColumn<QString>("today");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QStringList>("counts");
        QTest::newRow("empty today") << "{}" << 0.0 << "0.0%" << QStringList{"0", "0", "0", "Total: 0", "Present: 0", "Absent: 0", "Late: 0"};
        QTest::newRow("today is not an object") << "[40, 36]" << 0.0 << "0.0%" << QStringList{"0", "0", "0", "Total: 0", "Present: 0", "Absent: 0", "Late: 0"};
        QTest::newRow("counts cut to whole numbers") << R"({"total":"320","present":295.7,"absent":20,"late":4})" << 295.7 / 320
                                                     << "92.4%" << QStringList{"295", "20", "4", "Total: 320", "Present: 295", "Absent: 20", "Late: 4"};
    }
    void attendanceRingAndClasses()
    {
        QFETCH(QString, today);
        QFETCH(double, fraction);
        QFETCH(QString, rate);
        QFETCH(QStringList, counts);
        Json reply = parsed(R"({"monthly_trend":[{"month":"April 2025","percentage":91.5},{"month":"May 2025","percentage":"84"}],
            "class_wise":[{"class_name":"Class 1 - A","percentage":80.1},{"class_name":"Class 2 - B","percentage":80},
                          {"percentage":60},{"class_name":"LKG - A","percentage":"60.1"}]})");
        reply["today"] = *parseJson(today.toStdString());
        AnalyticsTabView *view = openWith(TabKey::attendance, reply);
        QVERIFY(view);
        RingGauge *ring = inContent<RingGauge>(view).first();
        QVERIFY(qAbs(ring->fraction() - fraction) < 1e-9);
        QCOMPARE(ring->centreText(), rate);
        QStringList shown;
        for (MiniCard *card : inContent<MiniCard>(view))
            shown << card->value();
        shown << view->content()->findChild<QLabel *>(QStringLiteral("todayTotal"))->text();
        for (LegendEntry *entry : inContent<LegendEntry>(view))
            shown << entry->label();
        QCOMPARE(shown, counts);

        // The trend: a curve with a dot at every point over a fill that follows it, 0 to 100 %.
        auto *chart = view->content()->findChild<AnalyticsChartView *>(QStringLiteral("attendanceTrendChart"));
        QVERIFY(chart);
        QCOMPARE(chart->kind(), AnalyticsChartView::Kind::line);
        QCOMPARE(chart->valueRange(), (std::pair<double, double>{0, 100}));
        QCOMPARE(chart->valueLabels().front().first, QStringLiteral("0%"));
        QCOMPARE(chart->valueLabels().back().first, QStringLiteral("100%"));
        QCOMPARE(chart->rowLabels(), (std::vector<std::pair<QString, double>>{{"Apr", 0.0}, {"May", 1.0}}));
        QTRY_VERIFY(chart->isVisible() && chart->plotArea().width() > 0);
        {
            const PaintedChart painted(chart);
            const QRectF plot = chart->plotArea();
            const QRgb green = analytics::kGreen;
            // The points at the plot's edges, at their rates: a green dot of 12 on a line of 3.
            const QList<QPointF> points = {chart->pointAt(0), chart->pointAt(1)};
            QCOMPARE(points[0], QPointF(plot.left(), yOfValue(chart, 91.5)));
            QCOMPARE(points[1], QPointF(plot.right(), yOfValue(chart, 84)));
            for (const QPointF &point : points) {
                QVERIFY(PaintedChart::distance(painted.at(point), green) < 40);
                const int dot = painted.inkIn(int(point.x()), int(point.y()) - 9, int(point.y()) + 9, green);
                QVERIFY2(dot >= 11 && dot <= 13, qPrintable(QString::number(dot)));
            }
            const QList<QPointF> curve = sampleSpline(points);
            const QPointF middle = curve[curve.size() / 2];
            const int line = painted.inkIn(int(middle.x()), int(middle.y()) - 6, int(middle.y()) + 6, green);
            QVERIFY2(line >= 2 && line <= 4, qPrintable(QString::number(line)));
            // Under the curve, all along it, the fill of 15 % green over the card; above it the card.
            const QRgb fill = blended(green, 0.15, painted.ground());
            for (qsizetype i = 2; i + 2 < curve.size(); i += 3) {
                const QPointF at = curve[i];
                QVERIFY2(PaintedChart::distance(painted.at(at + QPointF(0, 6)), fill) < 12,
                         qPrintable(QStringLiteral("no fill under %1,%2").arg(at.x()).arg(at.y())));
                QCOMPARE(painted.at(at - QPointF(0, 6)), painted.ground());
            }
            // The grid: a dashed line at 100 %, across the plot.
            int dashes = 0;
            bool inDash = false;
            for (int x = int(plot.left()) + 8; x < int(plot.right()) - 8; ++x) {
                const bool ink = PaintedChart::distance(painted.image.pixel(x, int(std::round(plot.top()))), painted.ground()) > 20;
                dashes += ink && !inDash ? 1 : 0;
                inDash = ink;
            }
            QVERIFY2(dashes > int(plot.width()) / 12, qPrintable(QString::number(dashes)));
        }
        // Hovering a point shows its month and rate.
        QTest::mouseMove(chart, QPoint(1, 1)); // off the point first: a move to where the mouse is sends nothing
        QTest::mouseMove(chart, chart->pointAt(1).toPoint());
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("May: 84.0%"));

        QStringList classes;
        for (ProgressRow *row : inContent<ProgressRow>(view))
            classes << row->label() + QStringLiteral(" ") + row->valueText() + QStringLiteral(" ") + row->color().name();
        QCOMPARE(classes, (QStringList{"Class 1 - A 80.1% #22c55e", "Class 2 - B 80.0% #f59e0b", "Unknown 60.0% #ef4444",
                                       "LKG - A 60.1% #f59e0b"}));
    }

    void payrollRolesAndTrend()
    {
        Json roles = Json::array();
        for (const char *role : {"teacher", "admin", "accountant", "driver", "librarian", "security_guard", "hostel_warden",
                                 "mess_manager", "hostel_staff"})
            roles.push_back(Json{{"role", role}, {"total", 10000}});
        roles[0]["total"] = 40000;
        roles.push_back(Json{{"total", 5000}});
        Json reply = parsed(R"({"this_month":1850000,"last_month":"1790000","processed_batches":11,
            "monthly_trend":[{"month":"March 2025","total":1700000},{"month":"April 2025","total":1790000},{"month":"May 2025","total":1850000}]})");
        reply["role_wise"] = roles;
        AnalyticsTabView *view = openWith(TabKey::payroll, reply);
        QVERIFY(view);
        QStringList minis;
        for (MiniCard *card : inContent<MiniCard>(view))
            minis << card->label() + QStringLiteral("=") + card->value();
        QCOMPARE(minis, (QStringList{"This Month=₹18,50,000", "Last Month=₹17,90,000", "Processed=11", "Pending=0"}));

        const QList<ProgressRow *> rows = inContent<ProgressRow>(view);
        QCOMPARE(rows.size(), 10);
        QCOMPARE(rows[0]->fraction(), 1.0);
        QCOMPARE(rows[1]->fraction(), 0.25);
        QCOMPARE(rows[8]->label(), QStringLiteral("Hostel Staff / Maintenance"));
        QCOMPARE(rows[8]->color(), analytics::paletteColor(0)); // the ninth row starts the palette again
        QCOMPARE(rows[9]->label(), QStringLiteral("Staff"));
        QCOMPARE(rows[9]->valueText(), QStringLiteral("₹5,000"));

        // The y range follows the data; the labels are in the short form.
        auto *chart = view->content()->findChild<AnalyticsChartView *>(QStringLiteral("payrollTrendChart"));
        QVERIFY(chart);
        const auto [low, high] = chart->valueRange();
        QVERIFY(low <= 1700000 && low > 0);
        QVERIFY(high >= 1850000 && high < 2000000);
        for (const auto &[label, value] : chart->valueLabels())
            QCOMPARE(label, analytics::shortCurrency(value));
        QCOMPARE(chart->rowLabels().size(), std::size_t(3));
    }

    void academicChartAndStudents()
    {
        AnalyticsTabView *view = openWith(TabKey::academic, parsed(R"({"pass_rate":"91.45","fail_rate":8.55,
            "class_averages":[{"class_name":"Science Stream","average":71},{"class_name":"Grade5","average":70},{"average":"50"}],
            "subject_performance":[{"subject":"Mathematics","average":70.1},{"average":50.1}],
            "top_students":[{"name":"Ira Chatterjee","class_name":"UKG - B","score":98.65},{"name":"Navya Pillai","score":97},
                            {"score":"95.5"}]})"));
        QVERIFY(view);
        QStringList minis;
        for (MiniCard *card : inContent<MiniCard>(view))
            minis << card->value();
        QCOMPARE(minis, (QStringList{"91.5%", "8.6%"}));

        auto *chart = view->content()->findChild<AnalyticsChartView *>(QStringLiteral("classAverageChart"));
        QVERIFY(chart);
        QCOMPARE(chart->valueRange(), (std::pair<double, double>{0, 100}));
        QCOMPARE(chart->valueLabels().back().first, QStringLiteral("100"));
        QCOMPARE(chart->rowLabels(), (std::vector<std::pair<QString, double>>{{"Scienc", 0.0}, {"Grade5", 1.0}, {"", 2.0}}));
        // Each rod in its status colour, under its own row and as high as its average.
        QTRY_VERIFY(chart->isVisible() && chart->plotArea().width() > 0);
        const PaintedChart painted(chart);
        const QList<std::pair<QRgb, double>> rods = {{analytics::kGreen, 71}, {analytics::kAmber, 70}, {analytics::kRed, 50}};
        for (qsizetype i = 0; i < rods.size(); ++i) {
            const auto [colour, average] = rods[i];
            const QList<QPair<int, int>> runs = painted.rods({colour});
            QCOMPARE(runs.size(), 1);
            const double centre = (runs[0].first + runs[0].second) / 2.0;
            QVERIFY(std::fabs(centre - chart->rowCentre(int(i))) <= 1);
            QVERIFY(std::fabs(painted.rodTop(int(centre), colour) - yOfValue(chart, average)) <= 1.5);
        }

        QStringList subjects;
        for (ProgressRow *row : inContent<ProgressRow>(view))
            subjects << row->label() + QStringLiteral(" ") + row->valueText() + QStringLiteral(" ") + row->color().name();
        QCOMPARE(subjects, (QStringList{"Mathematics 70.1% #22c55e", "Subject 50.1% #f59e0b"}));

        // Fewer than four students: ranks 1 to 3, all amber.
        QStringList students;
        for (PersonRow *row : inContent<PersonRow>(view))
            students << row->avatar().text + QStringLiteral(" ") + row->title() + QStringLiteral(" ") + row->trailing() +
                            QStringLiteral(" ") + row->avatar().ink.name();
        QCOMPARE(students, (QStringList{"1 Ira Chatterjee 98.7% #f59e0b", "2 Navya Pillai 97.0% #f59e0b", "3 Student 95.5% #f59e0b"}));
    }

    void topStudentsAfterThirdAreGrey()
    {
        Json students = Json::array();
        for (int i = 0; i < 12; ++i)
            students.push_back(Json{{"name", qb::ss(QStringLiteral("Student %1").arg(i + 1))}, {"score", 90 - i}});
        AnalyticsTabView *view = openWith(TabKey::academic, Json{{"top_students", students}});
        QVERIFY(view);
        const QList<PersonRow *> rows = inContent<PersonRow>(view);
        QCOMPARE(rows.size(), 10);
        QCOMPARE(rows[2]->avatar().ink.rgba(), analytics::kAmber);
        QCOMPARE(rows[3]->avatar().text, QStringLiteral("4"));
        QCOMPARE(rows[3]->avatar().ink.rgba(), 0xFF9E9E9Eu);
        QCOMPARE(rows[3]->avatar().ground.rgba(), 0xFFF5F5F5u);
    }

    // A rank badge's number against the badge's ground, read from the painted row: in the dark
    // theme at least as readable as in the light one, on the podium and below it.
    void rankBadgeReadsInDarkAsInLight_data()
    {
        QTest::addColumn<int>("rank");
        QTest::newRow("podium, 1") << 1;
        QTest::newRow("podium, 3") << 3;
        QTest::newRow("below the podium, 4") << 4;
        QTest::newRow("below the podium, 10") << 10;
    }
    void rankBadgeReadsInDarkAsInLight()
    {
        QFETCH(int, rank);
        Json students = Json::array();
        for (int i = 0; i < 10; ++i)
            students.push_back(Json{{"name", qb::ss(QStringLiteral("Student %1").arg(i + 1))}, {"score", 90 - i}});
        const auto restore = qScopeGuard([] { test::applyAppTheme(false); });
        const auto measure = [&](bool dark) -> double {
            test::applyAppTheme(dark);
            AnalyticsTabView *view = openWith(TabKey::academic, Json{{"top_students", students}});
            if (!view)
                return 0;
            const QList<PersonRow *> rows = inContent<PersonRow>(view);
            if (rows.size() < rank || !QTest::qWaitFor([&] { return rows[rank - 1]->isVisible(); }, 5000))
                return 0;
            PersonRow *row = rows[rank - 1];
            const QImage image = row->grab().toImage();
            const qreal dpr = image.devicePixelRatio();
            // The square inside the badge's circle (40 across, 16 from the row's left edge).
            const QRect square(22, row->height() / 2 - 12, 28, 26);
            const double ratio = measureTextContrast(image, QRect(square.topLeft() * dpr, square.size() * dpr)).ratio;
            f.tearDown();
            f.setUp();
            return ratio;
        };
        const double light = measure(false);
        const double dark = measure(true);
        QVERIFY2(light > 1.5, qPrintable(QStringLiteral("light %1").arg(light)));
        QVERIFY2(dark >= light * 0.95, qPrintable(QStringLiteral("dark %1, light %2").arg(dark).arg(light)));
    }
};

QB_TEST_MAIN(TestAnalyticsScreen)
#include "test_analytics_screen.moc"
