// The all-vans grid with 30 vans at 1280 × 720, every tile already in the shared cache (as after
// the first visit):
//  - building the screen and its first paint (goal: under 300 ms), against a bare page of the
//    same size;
//  - one refresh applied: all 30 vans moved a little, the cards in view updated and painted
//    (goal: under 30 ms), with no tile asked for again.
// Run offscreen in a Release build: QT_QPA_PLATFORM=offscreen bench/bench_live_van_grid

#include "bench_summary.h"
#include "van_fleet.h"
#include "screens/transport/all_vans_live_screen.h"
#include "screens/transport/toggle_map.h"
#include "support/environment.h"
#include "widgets/map_tile_cache.h"

#include <QPainter>
#include <QTest>

#include <utility>

using namespace qb;
using namespace qb::transport;

namespace {

std::vector<Json> fleet(double step)
{
    return bench::vanFleet({}, step);
}

} // namespace

class BenchLiveVanGrid : public QObject
{
    Q_OBJECT

    bench::FleetSession session;
    double m_bare = 0;

private slots:
    void initTestCase() { session.setUp(); }
    void cleanupTestCase() { session.auth.reset(); }

    void barePage()
    {
        m_bare = bench::meanMs(10, [] {
            QWidget page;
            page.resize(1280, 720);
            const QPixmap shot = page.grab();
            Q_UNUSED(shot);
        });
    }

    void buildAndFirstPaint()
    {
        const std::vector<Json> vans = fleet(0);
        const auto build = [&] {
            AllVansLiveTrackingScreen screen(*session.auth, vans);
            screen.resize(1280, 720);
            const QPixmap shot = screen.grab();
            Q_UNUSED(shot);
        };
        static bool summarised = false;
        if (!std::exchange(summarised, true))
            bench::printAgainst(QStringLiteral("30 vans, build and first paint"), bench::meanMs(10, build), QStringLiteral("bare page"), m_bare);
        QBENCHMARK {
            build();
        }
    }

    void oneRefresh()
    {
        AllVansLiveTrackingScreen screen(*session.auth, fleet(0));
        QVERIFY(bench::showPainted(screen));
        const std::vector<Json> moved[2] = {fleet(0.00005), fleet(0)};
        int i = 0;
        const auto refresh = [&] {
            screen.grid()->setVans(moved[i++ % 2]);
            screen.repaint();
        };
        static bool summarised = false;
        if (!std::exchange(summarised, true)) {
            const double ms = bench::meanMs(20, refresh);
            bench::printAgainst(QStringLiteral("one refresh of 30 vans applied"), ms, QStringLiteral("bare page"), m_bare,
                                QStringLiteral(", tiles asked: %1").arg(MapTileCache::instance().downloadsRunning()));
        }
        QVERIFY(MapTileCache::instance().downloadsRunning() == 0);
        QBENCHMARK {
            refresh();
        }
    }
};

QB_TEST_MAIN(BenchLiveVanGrid)
#include "bench_live_van_grid.moc"
