// Unread dots and module marks: the route-to-module map, the badge text, the counts the tiles
// read from the home screen's scope, and what opening a module sends: exactly one mark request
// with its module word when it has unread items, none otherwise, and a reload on return.
#include "screens/home/home_fixture.h"

#include "screens/home/dashboard_grids.h"
#include "screens/home/notification_dots.h"
#include "screens/home/tab_bodies.h"
#include "support/environment.h"
#include "support/settle.h"
#include "widgets/icon_tile.h"
#include "widgets/module_card.h"

#include <QLabel>

#include <QSignalSpy>

using namespace qb;
using namespace qb::test;

class NotificationDotsTest : public QObject
{
    Q_OBJECT

    HomeFixture f;

    // The teacher's dashboard tile that opens route.
    DashboardActionCard *tileFor(const QString &route) const
    {
        HomeScreen *home = f.home();
        if (!home || !home->body())
            return nullptr;
        for (auto *card : home->body()->findChildren<DashboardActionCard *>()) {
            if (card->action().route == route)
                return card;
        }
        return nullptr;
    }

    bool openTeacher(const Json &counts)
    {
        f.onSummary(counts);
        if (!f.openHome(roleUser("teacher", UserFlags{false, true, false})))
            return false;
        return QTest::qWaitFor([this] { return f.summaryRequests() == 1 && f.home()->unreadCounts()->size() > 0; }, 10000);
    }

private slots:
    void init() { f.setUpHome(); }
    void cleanup() { f.tearDownHome(); }

    void routesCarryTheirModuleWord_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("module");
        QTest::newRow("homework") << "/homework" << "homework";
        QTest::newRow("announcements") << "/announcements" << "announcements";
        QTest::newRow("circulars") << "/circulars" << "circulars";
        QTest::newRow("gallery") << "/gallery" << "gallery";
        QTest::newRow("gatepass") << "/gatepass" << "gatepass";
        QTest::newRow("leave") << "/leave" << "leave";
        QTest::newRow("resources") << "/resources" << "resources";
        QTest::newRow("online tests: the word tests") << "/online-tests" << "tests";
        QTest::newRow("fees: none") << "/fees" << "";
        QTest::newRow("van: none") << "/van" << "";
        QTest::newRow("a module word is no route") << "homework" << "";
    }
    void routesCarryTheirModuleWord()
    {
        QFETCH(QString, route);
        QFETCH(QString, module);
        QCOMPARE(moduleForRoute(route), module);
    }

    void badgeText_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("shown");
        QTest::newRow("0: no badge") << qint64(0) << "" << false;
        QTest::newRow("-2: no badge") << qint64(-2) << "" << false;
        QTest::newRow("1") << qint64(1) << "1" << true;
        QTest::newRow("99") << qint64(99) << "99" << true;
        QTest::newRow("100") << qint64(100) << "99+" << true;
        QTest::newRow("4000") << qint64(4000) << "99+" << true;
    }
    void badgeText()
    {
        QFETCH(qint64, count);
        QFETCH(QString, text);
        QFETCH(bool, shown);
        QCOMPARE(NotificationDot::textFor(count), text);
        QWidget tile;
        auto *dot = new NotificationDot(count, &tile);
        QCOMPARE(!dot->isHidden(), shown);
        QCOMPARE(dot->height(), 18);
        QVERIFY(dot->width() >= 18);
    }

    void countsByRoute_data()
    {
        QTest::addColumn<QByteArray>("summary");
        QTest::addColumn<QString>("route");
        QTest::addColumn<qint64>("count");
        const QByteArray summary = R"({"homework":3,"tests":4,"fees":5,"gallery":"7","leave":-1})";
        QTest::newRow("homework") << summary << "/homework" << qint64(3);
        QTest::newRow("online tests read tests") << summary << "/online-tests" << qint64(4);
        QTest::newRow("fees has no module word") << summary << "/fees" << qint64(0);
        QTest::newRow("a numeric text counts as its number") << summary << "/gallery" << qint64(7);
        QTest::newRow("no count for the word") << summary << "/circulars" << qint64(0);
        QTest::newRow("never below 0") << summary << "/leave" << qint64(0);
    }
    void countsByRoute()
    {
        QFETCH(QByteArray, summary);
        QFETCH(QString, route);
        QFETCH(qint64, count);
        // Through the backend and the service, as the home screen reads them.
        f.onSummary(*parseJson(summary));
        QVERIFY(f.openHome(roleUser("teacher")));
        QTRY_VERIFY(f.home()->unreadCounts()->size() > 0);
        QCOMPARE(f.home()->dotScope()->countForRoute(route), count);
    }

    // Opening a module through a tile: the badge goes before the screen opens, one mark request
    // carries the module word when there were unread items, and the counts load again on return.
    void openingAModule_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QStringList>("marks");
        QTest::newRow("homework with 3") << "/homework" << QStringList{"homework"};
        QTest::newRow("online tests with 2: word tests") << "/online-tests" << QStringList{"tests"};
        QTest::newRow("circulars with 0: nothing") << "/circulars" << QStringList{};
        QTest::newRow("fees: no module") << "/fees" << QStringList{};
    }
    void openingAModule()
    {
        QFETCH(QString, route);
        QFETCH(QStringList, marks);
        f.backend->on("POST", QStringLiteral("/api/notifications/mark-viewed"), CannedReply::json(envelope(Json::object())));
        QVERIFY(openTeacher(Json{{"homework", 3}, {"tests", 2}, {"circulars", 0}, {"fees", 5}}));
        DashboardActionCard *tile = tileFor(route);
        QVERIFY(tile);
        const qint64 before = f.home()->dotScope()->countForRoute(route);
        QTRY_COMPARE(tile->dot()->isVisible(), before > 0);
        if (before > 0)
            QCOMPARE(tile->dot()->text(), QString::number(before));

        // What the tile shows at the moment the module's screen opens.
        bool dotShownWhenOpened = true;
        connect(f.navigator, &Navigator::currentChanged, this, [&](const QString &name) {
            if (name == route)
                dotShownWhenOpened = tile->dot()->isVisible();
        });
        QTest::mouseClick(tile, Qt::LeftButton);
        QTRY_COMPARE(f.navigator->currentName(), route);
        QVERIFY(!dotShownWhenOpened);
        QCOMPARE(f.home()->dotScope()->countForRoute(route), 0);
        if (!marks.isEmpty())
            QTRY_COMPARE(f.marks(), marks);
        QCOMPARE(f.summaryRequests(), 1);

        // Back from the module: the counts load again, and the backend's count is shown.
        f.onSummary(Json{{"homework", 5}, {"tests", 0}});
        f.navigator->pop();
        QTRY_COMPARE(f.summaryRequests(), 2);
        QTRY_COMPARE(f.home()->dotScope()->countForRoute(QStringLiteral("/homework")), 5);
        QCOMPARE(f.marks(), marks); // exactly one mark, if any
    }

    // The parent's module tiles: the same dots and marks, and the tiles stay in place.
    void theParentsModuleTilesShowAndClearTheirDots()
    {
        f.backend->on("POST", QStringLiteral("/api/notifications/mark-viewed"), CannedReply::json(envelope(Json::object())));
        f.onSummary(Json{{"homework", 2}, {"gallery", 120}});
        QVERIFY(f.openHome(roleUser("parent")));
        auto badgeOf = [this](const QString &route) -> QString {
            for (auto *card : f.home()->body()->findChildren<ModuleCard *>()) {
                if (card->property("route").toString() == route)
                    return card->badge() ? card->badge()->text() : QString();
            }
            return QStringLiteral("no tile");
        };
        QTRY_COMPARE(badgeOf(QStringLiteral("/homework")), QStringLiteral("2"));
        QCOMPARE(badgeOf(QStringLiteral("/gallery")), QStringLiteral("99+"));
        QCOMPARE(badgeOf(QStringLiteral("/fees")), QString());
        ModuleCard *homework = nullptr;
        for (auto *card : f.home()->body()->findChildren<ModuleCard *>()) {
            if (card->property("route").toString() == QStringLiteral("/homework"))
                homework = card;
        }
        QPointer<ModuleCard> tile = homework;
        QTest::mouseClick(homework, Qt::LeftButton);
        QTRY_COMPARE(f.navigator->currentName(), QStringLiteral("/homework"));
        QCOMPARE(badgeOf(QStringLiteral("/homework")), QString());
        QTRY_COMPARE(f.marks(), QStringList{"homework"});
        f.navigator->pop();
        QTRY_COMPARE(f.summaryRequests(), 2);
        QVERIFY(tile); // updated in place, not rebuilt
    }

    void openingAgainWithNothingUnreadSendsNoMark()
    {
        f.backend->on("POST", QStringLiteral("/api/notifications/mark-viewed"), CannedReply::json(envelope(Json::object())));
        QVERIFY(openTeacher(Json{{"homework", 3}}));
        f.onSummary(Json{{"homework", 0}});
        launch(f.home()->openModuleRoute(QStringLiteral("/homework")));
        QTRY_COMPARE(f.navigator->currentName(), QStringLiteral("/homework"));
        // The first mark may reach the backend after the page has opened.
        QTRY_COMPARE(f.marks(), QStringList{"homework"});
        f.navigator->pop();
        QTRY_COMPARE(f.summaryRequests(), 2);
        launch(f.home()->openModuleRoute(QStringLiteral("/homework")));
        QTRY_COMPARE(f.navigator->currentName(), QStringLiteral("/homework"));
        QCOMPARE(f.marks(), QStringList{"homework"});
    }

    void aFailedMarkLeavesTheBadgeClearedUntilTheNextLoad()
    {
        f.backend->on("POST", QStringLiteral("/api/notifications/mark-viewed"), CannedReply::json(Json::object(), 500));
        QVERIFY(openTeacher(Json{{"homework", 3}}));
        const int failures = detachedFailureCount();
        launch(f.home()->openModuleRoute(QStringLiteral("/homework")));
        QTRY_COMPARE(f.marks(), QStringList{"homework"});
        QCOMPARE(f.home()->dotScope()->countForRoute(QStringLiteral("/homework")), 0);
        QCOMPARE(detachedFailureCount(), failures); // ignored, not reported as a failure
        // The backend still counts them: the badge comes back with the next load.
        f.navigator->pop();
        QTRY_COMPARE(f.home()->dotScope()->countForRoute(QStringLiteral("/homework")), 3);
    }

    void aFailedLoadKeepsTheCounts()
    {
        QVERIFY(openTeacher(Json{{"homework", 3}}));
        f.onSummary(Json::object(), 500);
        launch(f.home()->openModuleRoute(QStringLiteral("/fees")));
        QTRY_COMPARE(f.navigator->currentName(), QStringLiteral("/fees"));
        f.navigator->pop();
        QTRY_COMPARE(f.summaryRequests(), 2);
        QVERIFY(test::repliesHandled()); // the failed load has been handled
        QCOMPARE(f.home()->dotScope()->countForRoute(QStringLiteral("/homework")), 3);
    }

    void aNewCountsMapReachesTheTilesAndTheSameMapNobody()
    {
        NotificationDotScope scope([](QString) -> QCoro::Task<> { co_return; });
        QSignalSpy changes(&scope, &NotificationDotScope::countsChanged);
        auto counts = std::make_shared<const Json>(Json{{"homework", 2}});
        scope.setCounts(counts);
        QCOMPARE(changes.count(), 1);
        scope.setCounts(counts);
        QCOMPARE(changes.count(), 1);
        scope.setCounts(std::make_shared<const Json>(Json{{"homework", 2}}));
        QCOMPARE(changes.count(), 2);

        QWidget host;
        scope.attachTo(&host);
        auto *tile = new DashboardActionCard(DashboardAction{QStringLiteral("Homework"), 0xE922, Qt::blue, Qt::white,
                                                            QStringLiteral("/homework")},
                                            &host);
        host.show();
        QCOMPARE(NotificationDotScope::maybeOf(tile), &scope);
        QCOMPARE(tile->badgeCount(), 2);
        QVERIFY(tile->dot()->isVisible());
        scope.setCounts(std::make_shared<const Json>(Json{{"homework", 150}}));
        QCOMPARE(tile->dot()->text(), QStringLiteral("99+"));
        // The dot sits over the icon square's top-right corner, 5 beyond it.
        const QRect square = tile->iconSquare()->geometry();
        QCOMPARE(tile->dot()->geometry().right(), square.right() + 5);
        QCOMPARE(tile->dot()->geometry().top(), square.top() - 5);
    }

    // A tile outside the home screen has no scope: no dot, and a tap pushes its route itself.
    void aTileWithoutScopeOpensItsRouteDirectly()
    {
        f.auth = f.signedIn();
        QVERIFY(f.open(QStringLiteral("/tiles"), [] {
            auto *page = new QWidget;
            auto *tile = new DashboardActionCard(
                DashboardAction{QStringLiteral("Homework"), 0xE922, Qt::blue, Qt::white, QStringLiteral("/homework")}, page);
            tile->setGeometry(0, 0, 300, 112);
            return page;
        }));
        f.navigator->addRoute(QStringLiteral("/homework"), [](const RouteSettings &) { return standIn(QStringLiteral("/homework")); });
        auto *tile = f.find<DashboardActionCard>(QStringLiteral("dashboardActionCard"));
        QVERIFY(tile);
        QCOMPARE(tile->badgeCount(), 0);
        QVERIFY(!tile->dot()->isVisible());
        QTest::mouseClick(tile, Qt::LeftButton);
        QTRY_COMPARE(f.pages(), (QStringList{"/tiles", "/homework"}));
        QCOMPARE(f.marks(), QStringList{});
        QVERIFY(f.backend->settle());
        QCOMPARE(f.summaryRequests(), 0);
    }

    // No token: no load and no mark, and the tile's module still opens.
    void withoutATokenNothingLoadsAndNothingIsMarked()
    {
        f.auth = f.restored(); // no stored session
        f.theme = std::make_unique<ThemeProvider>(ThemeMode::light);
        QVERIFY(f.open(QStringLiteral("/blank"), [] { return new QWidget; }));
        f.navigator->addRoute(QStringLiteral("/homework"), [](const RouteSettings &) { return standIn(QStringLiteral("/homework")); });
        HomeScreen home(*f.auth, *f.theme);
        awaitTask(home.loadUnreadCounts());
        home.dotScope()->setCounts(std::make_shared<const Json>(Json{{"homework", 3}}));
        launch(home.openModuleRoute(QStringLiteral("/homework")));
        QTRY_COMPARE(f.pages(), (QStringList{"/blank", "/homework"}));
        QCOMPARE(home.dotScope()->countForRoute(QStringLiteral("/homework")), 0);
        f.navigator->pop();
        QVERIFY(f.backend->settle());
        QCOMPARE(f.summaryRequests(), 0);
        QCOMPARE(f.marks(), QStringList{});
    }
};

QB_TEST_MAIN(NotificationDotsTest)
#include "test_notification_dots.moc"
