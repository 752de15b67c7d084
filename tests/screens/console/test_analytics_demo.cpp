// The analytics screen tried as a new user would, against the sample backend: the demo admin
// opens "Analytics & Reports" from the More page and goes through the five tabs; the office
// executive sees five tabs too; a teacher sees attendance and academic results only, and the
// backend refuses the teacher the other three. Then each tab as drawn, light and dark, at
// 1280×720 and 800×720 (written to QB_SCREENSHOT_DIR when it is set).
#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "screens/console/analytics_charts.h"
#include "screens/console/analytics_screen.h"
#include "screens/console/analytics_tabs.h"
#include "screens/console/analytics_views.h"
#include "screens/home/home_screen.h"
#include "screens/home/more_tab.h"
#include "screens/sample_session.h"
#include "screens/screen_fixture.h"
#include "services/api_config.h"
#include "services/notification_navigation.h"
#include "support/environment.h"
#include "support/pictures.h"
#include "support/sample_backend_client.h"
#include "widgets/loading_page.h"

#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QtTest>

using namespace qb;
using namespace qb::test;

class TestAnalyticsDemo : public QObject
{
    Q_OBJECT

    SampleBackendClient m_sample;
    ScreenFixture f;
    std::unique_ptr<ThemeProvider> m_theme;

    void applyTheme(bool dark) { m_theme = applyTestTheme(dark); }

    AnalyticsScreen *screen() const { return f.navigator ? qobject_cast<AnalyticsScreen *>(f.navigator->currentPage()) : nullptr; }

    // Signs in and opens the analytics screen on its own.
    AnalyticsScreen *openAs(const char *email, const char *password, QSize size = QSize(1280, 720))
    {
        if (!signInToSample(f, m_sample, QString::fromLatin1(email), QString::fromLatin1(password), SampleClock::today))
            return nullptr;
        AuthProvider *auth = f.auth.get();
        if (!f.open(QStringLiteral("/analytics"), [auth] { return new AnalyticsScreen(*auth); }, size))
            return nullptr;
        return screen();
    }

    // Shows each tab in turn until its content is built; false when one does not load.
    bool visitEveryTab(AnalyticsScreen *s)
    {
        for (int i = 0; i < s->tabs()->count(); ++i) {
            s->tabs()->setCurrentIndex(i);
            AnalyticsTabView *view = s->tabViews()[i];
            if (!QTest::qWaitFor([view] { return view->content() != nullptr; }, 15000))
                return false;
        }
        return true;
    }

    template <typename T>
    static QList<T *> inContent(AnalyticsTabView *view)
    {
        return view->content() ? view->content()->findChildren<T *>() : QList<T *>{};
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_sample.start({}, &error), qPrintable(error));
    }
    void cleanupTestCase()
    {
        ApiConfig::setOverride({}, {});
    }
    void cleanup()
    {
        f.tearDown();
        m_theme.reset();
        ThemeProvider::setDarkFlag(false);
        qApp->setStyleSheet(QString());
        qApp->setPalette(QPalette());
    }

    void adminOpensAnalyticsFromMore()
    {
        QVERIFY(signInToSample(f, m_sample, QStringLiteral("admin@greenfield.example"), QStringLiteral("Admin@123")));
        m_theme = std::make_unique<ThemeProvider>(ThemeMode::light);
        f.navigator = new Navigator;
        for (const QString &name : NotificationNavigation::routeNames())
            f.navigator->addRoute(name, [name](const RouteSettings &) { return standIn(name); });
        AuthProvider *auth = f.auth.get();
        ThemeProvider *theme = m_theme.get();
        f.navigator->addRoute(QStringLiteral("/home"), [auth, theme](const RouteSettings &) { return new HomeScreen(*auth, *theme); });
        f.navigator->addRoute(QStringLiteral("/analytics"), [auth](const RouteSettings &) { return new AnalyticsScreen(*auth); });
        QVERIFY(showNavigator(f.navigator, QStringLiteral("/home"), QSize(1280, 720)));

        auto *home = f.navigator->findChild<HomeScreen *>();
        QTRY_VERIFY(home && home->isVisible());
        home->selectTab(3);
        OptionTile *tile = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            for (OptionTile *t : home->body()->findChildren<OptionTile *>())
                if (t->option().label == QStringLiteral("Analytics & Reports"))
                    tile = t;
            return tile != nullptr;
        }(), 10000);
        QTest::mouseClick(tile, Qt::LeftButton);
        QTRY_COMPARE(f.pages(), (QStringList{"/home", "/analytics"}));
        AnalyticsScreen *s = screen();
        QVERIFY(s);
        QCOMPARE(s->tabs()->count(), 5);
        QVERIFY(visitEveryTab(s));

        // The overview agrees with the school: ten classes, twenty-eight teachers.
        const QList<AnalyticsStatCard *> stats = inContent<AnalyticsStatCard>(s->tabView(TabKey::overview));
        QCOMPARE(stats.size(), 6);
        QVERIFY(stats[0]->value().toInt() > 200);
        QCOMPARE(stats[1]->value(), QStringLiteral("28"));
        QVERIFY(stats[2]->value().startsWith(QStringLiteral("₹")));

        // Fees: twelve months, three modes, ten of the classes, ten defaulters.
        AnalyticsTabView *fees = s->tabView(TabKey::fees);
        auto *trend = fees->content()->findChild<AnalyticsChartView *>(QStringLiteral("feeTrendChart"));
        QVERIFY(trend);
        QCOMPARE(trend->rowLabels().size(), std::size_t(12));
        QCOMPARE(inContent<LegendEntry>(fees).size(), 3);
        QCOMPARE(inContent<ProgressRow>(fees).size(), 10);
        QCOMPARE(inContent<PersonRow>(fees).size(), 10);

        // Payroll: more than eight roles, the hostel staff among them.
        QStringList roles;
        for (ProgressRow *row : inContent<ProgressRow>(s->tabView(TabKey::payroll)))
            roles << row->label();
        QVERIFY2(roles.size() > 8, qPrintable(roles.join(u',')));
        QVERIFY(roles.contains(QStringLiteral("Hostel Staff / Maintenance")));

        // Academic: ten top students.
        QCOMPARE(inContent<PersonRow>(s->tabView(TabKey::academic)).size(), 10);
        for (AnalyticsTabView *view : s->tabViews())
            QCOMPARE(view->page()->state(), LoadingPage::State::content);

        click(f.find<QWidget>(QStringLiteral("backButton")));
        QTRY_COMPARE(f.pages(), QStringList{"/home"});
    }

    void officeExecutiveSeesFiveTabs()
    {
        AnalyticsScreen *s = openAs("frontdesk@greenfield.example", "Desk@123");
        QVERIFY(s);
        QCOMPARE(s->tabs()->count(), 5);
        QVERIFY(visitEveryTab(s));
        for (AnalyticsTabView *view : s->tabViews())
            QCOMPARE(view->page()->state(), LoadingPage::State::content);
    }

    void teacherSeesTwoTabs()
    {
        AnalyticsScreen *s = openAs("priya.verma@greenfield.example", "Teacher@123");
        QVERIFY(s);
        QCOMPARE(s->tabs()->count(), 2);
        QVERIFY(visitEveryTab(s));
        QCOMPARE(s->tabView(TabKey::attendance)->page()->state(), LoadingPage::State::content);
        // The figures the teacher is not shown are refused by the backend too.
        for (const char *path : {"/analytics/overview", "/analytics/fees", "/analytics/payroll"})
            QCOMPARE(m_sample.call("GET", QString::fromLatin1(path), Json(), *f.auth->accessToken()).status, 403);
        QCOMPARE(m_sample.call("GET", QStringLiteral("/analytics/academic"), Json(), *f.auth->accessToken()).status, 200);
    }

    void tabsAsDrawn_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("scroll"); // 0 top, 1 bottom
        const char *names[] = {"overview", "fees", "attendance", "payroll", "academic"};
        for (int tab = 0; tab < 5; ++tab)
            for (int width : {1280, 800})
                for (bool dark : {false, true})
                    for (int scroll : {0, 1})
                        QTest::newRow(qPrintable(QStringLiteral("analytics-%1-%2-%3%4")
                                                     .arg(QLatin1String(names[tab]))
                                                     .arg(width)
                                                     .arg(dark ? "dark" : "light", scroll ? "-end" : "")))
                            << tab << dark << width << scroll;
    }
    void tabsAsDrawn()
    {
        QFETCH(int, tab);
        QFETCH(bool, dark);
        QFETCH(int, width);
        QFETCH(int, scroll);
        applyTheme(dark);
        AnalyticsScreen *s = openAs("admin@greenfield.example", "Admin@123", QSize(width, 720));
        QVERIFY(s);
        s->tabs()->setCurrentIndex(tab);
        AnalyticsTabView *view = s->tabViews()[tab];
        QTRY_VERIFY_WITH_TIMEOUT(view->content() && view->page()->state() == LoadingPage::State::content, 15000);
        auto *area = view->findChild<QScrollArea *>(QStringLiteral("analyticsScroll"));
        if (scroll)
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        // The values fade in when first shown; then the charts' animations have ended once two
        // pictures in a row agree.
        QTRY_VERIFY_WITH_TIMEOUT(std::ranges::none_of(view->content()->findChildren<AnalyticsStatCard *>(),
                                                      [](AnalyticsStatCard *card) { return card->isFading(); }),
                                 15000);
        QImage image;
        const bool settled = QTest::qWaitFor([&] {
            const QImage next = f.navigator->grab().toImage();
            const bool same = next == image;
            image = next;
            return same;
        }, 15000);
        QVERIFY(settled);
        if (const QByteArray dir = qgetenv("QB_SCREENSHOT_DIR"); !dir.isEmpty()) {
            QDir().mkpath(QString::fromLocal8Bit(dir));
            image.save(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".png")));
        }
        // The top bar in the brand colour; the light page ground at the bottom-left edge, in both
        // modes (docs/decisions.md).
        QCOMPARE(image.pixelColor(QPoint(width / 2, 4) * image.devicePixelRatio()).rgb(), QColor::fromRgba(0xFF2563EB).rgb());
        const QColor ground = image.pixelColor(QPoint(4, 715) * image.devicePixelRatio());
        QCOMPARE(ground.rgb(), QColor::fromRgba(0xFFF8FAFC).rgb());
        // No horizontal scrolling: the content fits the width.
        QVERIFY(view->content()->width() <= area->viewport()->width());
    }
};

QB_TEST_MAIN(TestAnalyticsDemo)
#include "test_analytics_demo.moc"
