// The all-vans grid with 30 vans at 1280 × 720, every tile already in the shared cache (as after
// the first visit):
//  - building the screen and its first paint (goal: under 300 ms);
//  - one refresh applied: all 30 vans moved a little, the cards in view updated and painted
//    (goal: under 30 ms), with no tile asked for again.
// Each against, in turns in the same run (a different side first each round), the same window
// drawn by plain Qt (plain_van_grid.h): built, given the same list and painted; then given the
// moved list and painted. The pictures of the two windows are compared and the difference printed.
// Run offscreen in a Release build: QT_QPA_PLATFORM=offscreen bench/bench_live_van_grid

#include "paired_rounds.h"
#include "picture_difference.h"
#include "plain_van_grid.h"
#include "van_fleet.h"
#include "screens/transport/all_vans_live_screen.h"
#include "widgets/map_tile_cache.h"

#include <QTest>

#include <cstdio>
#include <utility>

using namespace qb;
using namespace qb::transport;

namespace {

constexpr int kRounds = 20;

std::vector<Json> fleet(double step)
{
    return bench::vanFleet({}, step);
}

} // namespace

class BenchLiveVanGrid : public QObject
{
    Q_OBJECT

    bench::FleetSession session;

private slots:
    void initTestCase() { session.setUp(); }
    void cleanupTestCase() { session.auth.reset(); }

    void buildAndFirstPaint()
    {
        const std::vector<Json> vans = fleet(0);
        QImage app;
        QImage floor;
        const auto build = [&] {
            AllVansLiveTrackingScreen screen(*session.auth, vans);
            screen.resize(1280, 720);
            app = screen.grab().toImage();
        };
        const auto plainBuild = [&] {
            bench::plain::VanGridWindow plain(session.plainTiles);
            plain.resize(1280, 720);
            plain.setVans(vans);
            floor = plain.grab().toImage();
        };
        static bool summarised = false;
        if (!std::exchange(summarised, true)) {
            bench::comparePaired("30 vans, build and first paint", kRounds, build, "(plain Qt building and drawing the same window)",
                                 plainBuild, 1.2);
            std::printf("  the first frame, app against plain Qt: %s\n", qPrintable(bench::pictureDifference(app, floor)));
        }
        QBENCHMARK {
            build();
        }
    }

    void oneRefresh()
    {
        AllVansLiveTrackingScreen screen(*session.auth, fleet(0));
        QVERIFY(bench::showPainted(screen));
        bench::plain::VanGridWindow plain(session.plainTiles);
        plain.setVans(fleet(0));
        QVERIFY(bench::showPainted(plain));
        const std::vector<Json> moved[2] = {fleet(0.00005), fleet(0)};
        int i = 0;
        int j = 0;
        const auto refresh = [&] {
            screen.grid()->setVans(moved[i++ % 2]);
            screen.repaint();
        };
        const auto plainRefresh = [&] {
            plain.setVans(moved[j++ % 2]);
            plain.repaint();
        };
        static bool summarised = false;
        if (!std::exchange(summarised, true)) {
            bench::comparePaired("one refresh of 30 vans applied and painted", kRounds * 2, refresh,
                                 "(plain Qt drawing the same window)", plainRefresh, 1.2);
            screen.grid()->setVans(moved[0]);
            plain.setVans(moved[0]);
            std::printf("  the window after a refresh, app against plain Qt: %s; tiles asked: %d\n",
                        qPrintable(bench::pictureDifference(screen.grab().toImage(), plain.grab().toImage())),
                        MapTileCache::instance().downloadsRunning());
        }
        QVERIFY(MapTileCache::instance().downloadsRunning() == 0);
        QBENCHMARK {
            refresh();
        }
    }
};

QTEST_MAIN(BenchLiveVanGrid)
#include "bench_live_van_grid.moc"
