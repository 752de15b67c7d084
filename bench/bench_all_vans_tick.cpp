// The all-vans screen's 6-second tick with 100 vans at 1280 × 720, every tile already in the
// shared cache: the new list (the live vans moved a little, the idle ones as they were) applied
// to the grid and the window painted. Against it, in turns in the same run (a different side
// first each round), the same window drawn by plain Qt (plain_van_grid.h): the same records
// read, the same cards in view painted with their maps from the same tile pictures, their homes
// and vans, the map controls, the tags, chips and buttons. The two windows' pictures after the
// same tick are compared and the difference printed.
// Run offscreen in a Release build: QT_QPA_PLATFORM=offscreen bench/bench_all_vans_tick
// (QB_BENCH_PICTURES=<folder> keeps the two pictures there, to look at).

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

constexpr int kVans = 100;
constexpr int kTimedTicks = 40;

// The fleet at one tick: two vans in three are on a trip and move by step; the rest stand.
std::vector<Json> fleet(double step)
{
    return bench::vanFleet({.vans = kVans, .spread = 0.001, .idleVansStand = true, .homesAroundSchool = true}, step);
}

} // namespace

class BenchAllVansTick : public QObject
{
    Q_OBJECT

    bench::FleetSession session;

private slots:
    void initTestCase() { session.setUp(); }
    void cleanupTestCase() { session.auth.reset(); }

    void tickAgainstPlainQt()
    {
        AllVansLiveTrackingScreen screen(*session.auth, fleet(0));
        QVERIFY(bench::showPainted(screen));
        bench::plain::VanGridWindow plain(session.plainTiles);
        plain.setVans(fleet(0));
        QVERIFY(bench::showPainted(plain));
        const std::vector<Json> moved[2] = {fleet(0.00005), fleet(0)};
        int i = 0;
        int j = 0;
        const auto tick = [&] {
            screen.grid()->setVans(moved[i++ % 2]);
            screen.repaint();
        };
        const auto plainTick = [&] {
            plain.setVans(moved[j++ % 2]);
            plain.repaint();
        };
        // QBENCHMARK runs the function more than once; the comparison is printed on the first run.
        static bool summarised = false;
        if (!std::exchange(summarised, true)) {
            bench::comparePaired("tick of 100 vans applied and painted", kTimedTicks, tick,
                                 "(plain Qt drawing the same window)", plainTick, 1.2);
            screen.grid()->setVans(moved[0]);
            plain.setVans(moved[0]);
            const QImage app = screen.grab().toImage();
            const QImage floor = plain.grab().toImage();
            if (const QString folder = qEnvironmentVariable("QB_BENCH_PICTURES"); !folder.isEmpty()) {
                app.save(folder + QStringLiteral("/all_vans_app.png"));
                floor.save(folder + QStringLiteral("/all_vans_plain.png"));
            }
            std::printf("  the window after a tick, app against plain Qt: %s\n", qPrintable(bench::pictureDifference(app, floor)));
            std::printf("  cards built: %d\n", screen.grid()->builtCards());
        }
        QVERIFY(MapTileCache::instance().downloadsRunning() == 0);
        QBENCHMARK {
            tick();
        }
    }
};

QTEST_MAIN(BenchAllVansTick)
#include "bench_all_vans_tick.moc"
