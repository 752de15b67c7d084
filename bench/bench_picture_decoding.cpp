// Twelve notice posters of 5,700 × 5,700 pixels (PNG, served by a loopback server) loaded for
// cards of 600 × 400 while the window waits: the longest time the UI thread's event loop stood
// still meanwhile, watched by a timer of 5 ms (its longest gap), and the time until all twelve
// are ready.
// The app: the shared image cache (NetworkImageCache), which fetches through the request funnel
// and decodes on its own pool, each poster fitted to the card as it is read. The floor, written
// here with Qt alone: a QNetworkAccessManager fetches the same posters from the same server, and
// QtConcurrent decodes each on a pool of two threads with a QImageReader told the card's size.
// App and floor take turns leading each round; the medians and their ratios are printed. The
// tests prove by construction that the decode runs off the UI thread; this prints how long the
// UI thread still pauses.
// Run offscreen in a Release build: QT_QPA_PLATFORM=offscreen bench/bench_picture_decoding
// (QB_BENCH_ROUNDS=n for other than 5 rounds)

#include "support/environment.h"
#include "support/images.h"
#include "support/loopback_backend.h"
#include "widgets/network_image.h"

#include "paired_rounds.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdio>
#include <memory>

using namespace qb;
using namespace qb::test;

namespace {

constexpr int kPosters = 12;
constexpr int kSide = 5700;
const QSize kCard(600, 400);

// What one run saw: the longest gap of the 5 ms timer and the time until every poster was ready.
struct Run
{
    double longestGapMs = 0;
    double allReadyMs = 0;
};

// Runs start() and turns the event loop until ready() holds, watching the UI thread with a 5 ms
// timer; nothing counts when a run did not end within two minutes.
Run watched(const std::function<void()> &start, const std::function<bool()> &ready)
{
    Run run;
    QElapsedTimer sinceTick;
    QElapsedTimer total;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, &ticker, [&] {
        run.longestGapMs = std::max(run.longestGapMs, double(sinceTick.nsecsElapsed()) / 1e6);
        sinceTick.restart();
    });
    sinceTick.start();
    total.start();
    ticker.start();
    start();
    if (!QTest::qWaitFor(ready, 120'000))
        return {-1, -1};
    run.allReadyMs = double(total.nsecsElapsed()) / 1e6;
    ticker.stop();
    return run;
}

} // namespace

class BenchPictureDecoding : public QObject
{
    Q_OBJECT

    LoopbackBackend m_server;
    QList<QUrl> m_urls;

    Run appRun()
    {
        NetworkImageCache &images = NetworkImageCache::instance();
        images.clear();
        QSignalSpy loaded(&images, &NetworkImageCache::loaded);
        return watched(
            [&] {
                for (const QUrl &url : std::as_const(m_urls))
                    images.load(url, kCard);
            },
            [&] { return loaded.count() >= kPosters; });
    }

    Run floorRun()
    {
        QNetworkAccessManager network;
        QThreadPool pool;
        pool.setMaxThreadCount(2);
        int decoded = 0;
        std::vector<std::unique_ptr<QFutureWatcher<QImage>>> watchers;
        const Run run = watched(
            [&] {
                for (const QUrl &url : std::as_const(m_urls)) {
                    QNetworkReply *reply = network.get(QNetworkRequest(url));
                    QObject::connect(reply, &QNetworkReply::finished, reply, [&, reply] {
                        reply->deleteLater();
                        auto watcher = std::make_unique<QFutureWatcher<QImage>>();
                        QObject::connect(watcher.get(), &QFutureWatcherBase::finished, watcher.get(), [&decoded] { ++decoded; });
                        watcher->setFuture(QtConcurrent::run(&pool, [bytes = reply->readAll()] {
                            QBuffer buffer;
                            buffer.setData(bytes);
                            buffer.open(QIODevice::ReadOnly);
                            QImageReader reader(&buffer);
                            reader.setScaledSize(reader.size().scaled(kCard, Qt::KeepAspectRatio));
                            return reader.read();
                        }));
                        watchers.push_back(std::move(watcher));
                    });
                }
            },
            [&] { return decoded >= kPosters; });
        // The decodes were seen done; the pool's threads only have to end.
        if (!pool.waitForDone(60'000))
            qFatal("the floor's decoding threads did not end within 60 s");
        return run;
    }

private slots:
    void initTestCase()
    {
        NetworkImageTimings timings = NetworkImageCache::timings();
        timings.deadlineMs = 120'000;
        NetworkImageCache::setTimings(timings);
        const QByteArray poster = posterPng(kSide);
        for (int i = 1; i <= kPosters; ++i) {
            const QString path = QStringLiteral("/notices/poster-%1.png").arg(i);
            m_server.on("GET", path, CannedReply::text(poster, 200, "image/png"));
            m_urls << QUrl(m_server.origin() + path);
        }
    }

    void twelvePostersLoadBesideTheUiThread()
    {
        const int rounds = qEnvironmentVariableIntValue("QB_BENCH_ROUNDS") > 0 ? qEnvironmentVariableIntValue("QB_BENCH_ROUNDS") : 5;
        appRun(); // uncounted: the first of each warms what it uses
        floorRun();
        std::vector<double> appGap, floorGap, appAll, floorAll;
        for (int round = 0; round < rounds; ++round) {
            Run a, f;
            if (round % 2) {
                f = floorRun();
                a = appRun();
            } else {
                a = appRun();
                f = floorRun();
            }
            QVERIFY2(a.allReadyMs >= 0 && f.allReadyMs >= 0, "a run did not end within two minutes");
            appGap.push_back(a.longestGapMs);
            floorGap.push_back(f.longestGapMs);
            appAll.push_back(a.allReadyMs);
            floorAll.push_back(f.allReadyMs);
        }
        const bench::Spread ag = bench::spreadOf(appGap), fg = bench::spreadOf(floorGap);
        const bench::Spread aa = bench::spreadOf(appAll), fa = bench::spreadOf(floorAll);
        std::printf("Twelve posters of %d x %d pixels loaded for %d x %d cards, median of %d (lowest-highest):\n"
                    "  longest pause of the UI thread: app %.1f ms (%.1f-%.1f), floor %.1f ms (%.1f-%.1f), ratio %.2f\n"
                    "  all twelve ready:               app %.1f ms (%.1f-%.1f), floor %.1f ms (%.1f-%.1f), ratio %.2f\n",
                    kSide, kSide, kCard.width(), kCard.height(), rounds, ag.median, ag.low, ag.high, fg.median, fg.low,
                    fg.high, ag.median / std::max(fg.median, 1e-6), aa.median, aa.low, aa.high, fa.median, fa.low, fa.high,
                    aa.median / std::max(fa.median, 1e-6));
        std::fflush(stdout);
    }
};

QB_TEST_MAIN(BenchPictureDecoding)
#include "bench_picture_decoding.moc"
