// The parent's live van view, one 10-second tick: the live record is fetched from the loopback
// backend, the facts are worked out again, the van card and the markers are rebuilt on the kept
// map (which follows the van) and what changed is laid out and painted (goal: under 5 ms a tick on the Release
// build, with no map tile asked for again). The van drives a 20-point loop near the
// school, as the sample backend's demo van does; the tiles come from the loopback backend.
// The fetch alone (the same record's round trip through the API service) is printed beside it
// as the part of the tick that is the backend's; each waits in an event loop that ends with the
// fetch.
// Unpaired: an honest floor would fetch the record with plain Qt and draw the same view (the
// van's card, its facts, the map with its raised markers) with plain widgets or QPainter,
// comparing the pictures; that drawing is not written yet, and the round trip alone does less
// than the tick, so no ratio is printed.
// Built with the tests only (the record comes from their loopback backend); run offscreen:
// QT_QPA_PLATFORM=offscreen bench/bench_van_live_tick

#include "measured_alone.h"
#include "context/session_fixture.h"
#include "core/fonts.h"
#include "screens/transport/parent_van_view.h"
#include "screens/transport/parent_van_screen.h"
#include "services/map_tile_config.h"
#include "services/school_api_service.h"
#include "support/environment.h"
#include "support/images.h"
#include "widgets/loading_page.h"
#include "widgets/map_tile_cache.h"

#include <QEventLoop>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <utility>

using namespace qb;
using namespace qb::test;
using namespace qb::transport;

namespace {

const QString kLive = QStringLiteral("/api/van/live/s1");
constexpr int kLoopPoints = 20;
constexpr int kTimedTicks = 200;

// The live record with the van at point i of its loop (a 400 m circle north of the home).
Json liveRecord(int i)
{
    const double angle = 2 * M_PI * (i % kLoopPoints) / kLoopPoints;
    const double lat = 30.7395 + 0.0036 * std::sin(angle);
    const double lng = 76.7751 + 0.0042 * std::cos(angle);
    return Json{{"van", Json{{"plate_number", "PB 65 AX 1024"}, {"driver_name", "Gurpreet Singh"}}},
                {"location", Json{{"latitude", lat}, {"longitude", lng}}},
                {"home_latitude", 30.7359},
                {"home_longitude", 76.7751}};
}

} // namespace

class BenchVanLiveTick : public QObject
{
    Q_OBJECT

    SessionFixture f;
    std::unique_ptr<AuthProvider> auth;
    int m_served = 0;
    QHash<QString, int> m_tileAsks;

    // Tile requests so far.
    int tileAsks() const
    {
        int asks = 0;
        for (const int n : m_tileAsks)
            asks += n;
        return asks;
    }

private slots:
    void initTestCase()
    {
        loadAppFonts();
        f.setUp();
        f.backend->on("GET", kLive, [this](const RecordedRequest &) { return CannedReply::json(envelope(liveRecord(m_served++))); });
        const QByteArray png = pngBytes(QSize(256, 256), QColor(232, 236, 229));
        f.backend->otherwise([this, png](const RecordedRequest &request) {
            if (!request.path.startsWith(QStringLiteral("/tiles/")))
                return CannedReply::json(Json::object(), 404);
            ++m_tileAsks[request.path];
            return CannedReply::text(png, 200, "image/png");
        });
        MapTileConfig::setOverride(f.backend->origin() + QStringLiteral("/tiles/osm/"), f.backend->origin() + QStringLiteral("/tiles/esri/"));
        MapTileCache::instance().setCapacityKiB(64 * 1024);
        auth = f.signedIn(nullptr, false, backendUser("parent"));
    }
    void cleanupTestCase()
    {
        auth.reset();
        MapTileConfig::setOverride({}, {});
    }

    void roundTrip()
    {
        const std::optional<QString> token = auth->accessToken();
        QVERIFY(token);
        SchoolApiService api(RequestFunnel::makeClient());
        const auto fetch = [&] {
            Json record;
            QEventLoop loop;
            auto run = [&]() -> QCoro::Task<> {
                record = co_await api.getLiveVan(*token, QStringLiteral("s1"));
                loop.quit();
            };
            QCoro::Task<> running = run();
            if (!running.isReady())
                loop.exec();
            return record;
        };
        // QBENCHMARK runs the function more than once; the figures are printed on the first run.
        static bool summarised = false;
        if (!std::exchange(summarised, true)) {
            bool fetched = true;
            bench::measureAlone("the live record's round trip alone", kTimedTicks, [&] { fetched = fetched && !fetch().is_null(); });
            QVERIFY(fetched);
        }
        QBENCHMARK {
            QVERIFY(!fetch().is_null());
        }
    }

    void liveTick()
    {
        ParentVanScreen screen(*auth);
        screen.resize(1280, 720);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QVERIFY(QTest::qWaitFor([&] { return screen.page()->state() == LoadingPage::State::content; }, 10000));
        ToggleMap *map = screen.parentView()->map();
        QVERIFY(map);
        // Once round the loop, so every tile it passes is in the cache.
        QSignalSpy ended(&screen, &ParentVanScreen::liveFetchEnded);
        // An event loop that ends with the fetch (QTest::qWaitFor would sleep between its looks).
        QEventLoop loop;
        connect(&screen, &ParentVanScreen::liveFetchEnded, &loop, &QEventLoop::quit);
        const auto tick = [&] {
            const qsizetype before = ended.size();
            screen.liveTick();
            if (ended.size() == before)
                loop.exec();
            // Laid out again and painted where it changed, as the window's next frame does.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        };
        for (int i = 0; i < kLoopPoints; ++i)
            tick();
        QVERIFY(QTest::qWaitFor([] { return MapTileCache::instance().downloadsRunning() == 0; }, 10000));
        // From here on every tile the loop passes is cached: a tick asks for none.
        const int asksBefore = tileAsks();

        static bool summarised = false;
        if (!std::exchange(summarised, true)) {
            bench::measureAlone("live tick: fetched, worked out, rebuilt and painted", kTimedTicks, tick);
            std::printf("  tiles asked for: %d\n", tileAsks() - asksBefore);
        }
        QBENCHMARK {
            tick();
        }
        // The map is the one of the first record, and no tile was asked for again.
        QCOMPARE(screen.parentView()->map(), map);
        QCOMPARE(tileAsks(), asksBefore);
    }
};

QB_TEST_MAIN(BenchVanLiveTick)
#include "bench_van_live_tick.moc"
