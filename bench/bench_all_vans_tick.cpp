// The all-vans screen's 6-second tick with 100 vans at 1280 × 720, every tile already in the
// shared cache: the new list (the live vans moved a little, the idle ones as they were) applied
// to the grid and the window painted, against, in turns in the same run (a different side first
// each round): the same cards' maps given their moved markers and centres directly, then
// painted. That comparison leans on the app's own map views and markers on both sides, so its
// ratio is printed for reference only: a plain Qt drawing of the same cards is still to come.
// Run offscreen in a Release build: QT_QPA_PLATFORM=offscreen bench/bench_all_vans_tick

#include "bench_summary.h"
#include "paired_rounds.h"
#include "van_fleet.h"
#include "screens/transport/all_vans_live_screen.h"
#include "screens/transport/live_van_rules.h"
#include "screens/transport/toggle_map.h"
#include "screens/transport/transport_readings.h"
#include "support/environment.h"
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

    void tickAgainstDirectMarkers()
    {
        AllVansLiveTrackingScreen screen(*session.auth, fleet(0));
        QVERIFY(bench::showPainted(screen));
        AllVansLiveTrackingScreen direct(*session.auth, fleet(0));
        QVERIFY(bench::showPainted(direct));
        const std::vector<Json> moved[2] = {fleet(0.00005), fleet(0)};
        int i = 0;
        int j = 0;
        const auto tick = [&] {
            screen.grid()->setVans(moved[i++ % 2]);
            screen.repaint();
        };
        // The built cards' maps take the moved markers and centres straight away.
        const auto directTick = [&] {
            const std::vector<Json> &list = moved[j++ % 2];
            for (int v = 0; v < kVans; ++v) {
                AllVansMapCard *card = direct.grid()->cardAt(v);
                if (!card || v % 3 == 0)
                    continue;
                const Json &van = list[size_t(v)];
                const QList<MapMarker> markers = vanMapMarkers(van, FlatMarkerSize::allVansCard, FlatMarkerSize::allVansCard);
                card->map()->view()->setMarkers(markers);
                card->map()->view()->moveCamera(vanMapCenter(vanPosition(van), markers), card->map()->view()->zoom());
            }
            direct.repaint();
        };
        // QBENCHMARK runs the function more than once; the comparison is printed on the first run.
        static bool summarised = false;
        if (!std::exchange(summarised, true)) {
            bench::comparePaired("tick of 100 vans applied and painted", kTimedTicks, tick,
                                 "(the same markers set directly on the app's map views)", directTick, 0);
            std::printf("  cards built: %d\n", screen.grid()->builtCards());
        }
        QVERIFY(MapTileCache::instance().downloadsRunning() == 0);
        QBENCHMARK {
            tick();
        }
    }
};

QB_TEST_MAIN(BenchAllVansTick)
#include "bench_all_vans_tick.moc"
