// Network images and map tiles against a server on 127.0.0.1 that stalls, before its headers or
// half-way through a body: each load fails at its (shortened) deadline, stalled loads do not
// keep the other pictures of the host from loading, and a stalled address loads once the
// server answers again. Large pictures are decoded away from the UI thread, fitted to the size
// they are shown at, and twelve of them fit the cache together without being fetched twice.
#include "support/environment.h"
#include "support/images.h"
#include "support/raw_http_server.h"
#include "support/stalling_http_server.h"
#include "widgets/map_tile_cache.h"
#include "widgets/network_image.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using Stall = StallingHttpServer::Stall;

namespace {

constexpr int kImageDeadlineMs = 700;
constexpr int kTileDeadlineMs = 600;
constexpr int kBackOffMs = 300;
// How long past its deadline a stalled load may take to be seen failed on a busy machine.
constexpr int kSlackMs = 10'000;

enum class Kind { image, tile };

QByteArray tilePng(const QColor &color)
{
    return pngBytes(QSize(256, 256), color);
}

// A poster of side × side pixels that compresses well, as notice posters do.
QByteArray posterPng(int side)
{
    QImage poster(side, side, QImage::Format_RGB32);
    poster.fill(QColor(0xF4, 0xE8, 0xD0));
    QPainter painter(&poster);
    painter.fillRect(QRect(side / 8, side / 8, side / 2, side / 3), QColor(0x1E, 0x5A, 0x8C));
    painter.fillRect(QRect(side / 4, side * 2 / 3, side / 2, side / 6), QColor(0xC0, 0x39, 0x2B));
    painter.end();
    return pngBytes(poster);
}

// The tiles wanted by one owner object, as a map on screen wants them.
struct TileWanter
{
    QObject owner;
    void want(const QList<QUrl> &urls) { MapTileCache::instance().want(&owner, urls, "QuillburyTest/1.0"); }
    ~TileWanter() { MapTileCache::instance().release(&owner); }
};

} // namespace

class NetworkPicturesStallingTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        NetworkImageTimings timings;
        timings.deadlineMs = kImageDeadlineMs;
        timings.firstRetryMs = kBackOffMs;
        timings.longestRetryMs = kBackOffMs;
        NetworkImageCache::setTimings(timings);
        NetworkImageCache::instance().clear();
        MapTileCache &tiles = MapTileCache::instance();
        tiles.clear();
        tiles.setDeadline(kTileDeadlineMs);
        tiles.setRetryDelay(kBackOffMs);
        tiles.setMaxParallel(MapTileCache::kDefaultMaxParallel);
    }
    void cleanup()
    {
        NetworkImageCache::instance().clear();
        MapTileCache::instance().clear();
    }

    void stalledLoadFailsAtItsDeadlineThenLoads_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<Stall>("stall");
        QTest::newRow("image, before its headers") << Kind::image << Stall::beforeHead;
        QTest::newRow("image, half-way through its body") << Kind::image << Stall::halfBody;
        QTest::newRow("tile, before its headers") << Kind::tile << Stall::beforeHead;
        QTest::newRow("tile, half-way through its body") << Kind::tile << Stall::halfBody;
    }
    void stalledLoadFailsAtItsDeadlineThenLoads()
    {
        QFETCH(Kind, kind);
        QFETCH(Stall, stall);
        StallingHttpServer server;
        const QString path = QStringLiteral("/pictures/stalled.png");
        server.route(path, kind == Kind::tile ? tilePng(Qt::darkGreen) : posterPng(640), "image/png", stall);
        const QUrl url = server.url(path);
        const int deadline = kind == Kind::image ? kImageDeadlineMs : kTileDeadlineMs;

        NetworkImageCache &images = NetworkImageCache::instance();
        MapTileCache &tiles = MapTileCache::instance();
        QSignalSpy imageFailed(&images, &NetworkImageCache::failed);
        TileWanter map;
        QElapsedTimer clock;
        clock.start();
        if (kind == Kind::image)
            images.load(url);
        else
            map.want({url});
        QTRY_COMPARE_WITH_TIMEOUT(server.hits(path), 1, kSlackMs);
        if (kind == Kind::image)
            QTRY_COMPARE_WITH_TIMEOUT(imageFailed.count(), 1, deadline + kSlackMs);
        else
            QTRY_VERIFY_WITH_TIMEOUT(tiles.hasFailed(url), deadline + kSlackMs);
        QVERIFY2(clock.elapsed() >= deadline - 50, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(kind == Kind::image ? !images.cached(url) && !images.isLoading(url) : !tiles.contains(url) && !tiles.isLoading(url));
        // The stalled connection was given up.
        QTRY_COMPARE_WITH_TIMEOUT(server.abandoned(), 1, kSlackMs);

        // The server answers again: the next showing, after the back-off, loads the picture.
        server.setStall(path, Stall::none);
        if (kind == Kind::image) {
            QTRY_VERIFY_WITH_TIMEOUT((images.load(url), images.cached(url).has_value()), kBackOffMs + kSlackMs);
            QCOMPARE(images.cached(url)->size(), QSize(640, 640));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT((map.want({url}), tiles.contains(url)), kBackOffMs + kSlackMs);
            QCOMPARE(tiles.tile(url)->pixelColor(10, 10), QColor(Qt::darkGreen));
        }
        QCOMPARE(server.hits(path), 2);
    }

    // A picture that failed is not fetched again before its back-off has passed: the widget
    // that asks hears at once that it failed.
    void failedImageWaitsOutItsBackOff()
    {
        StallingHttpServer server;
        const QString path = QStringLiteral("/pictures/logo.png");
        server.route(path, posterPng(64), "image/png", Stall::beforeHead);
        const QUrl url = server.url(path);
        NetworkImageTimings timings = NetworkImageCache::timings();
        timings.firstRetryMs = 60'000;
        timings.longestRetryMs = 60'000;
        NetworkImageCache::setTimings(timings);
        NetworkImageCache &images = NetworkImageCache::instance();
        QSignalSpy failed(&images, &NetworkImageCache::failed);
        images.load(url);
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, kImageDeadlineMs + kSlackMs);
        server.setStall(path, Stall::none);
        images.load(url);
        QTRY_COMPARE(failed.count(), 2);
        QVERIFY(!images.isLoading(url));
        QCOMPARE(server.hits(path), 1);
    }

    // A picture whose reply announces more than an image may be is refused unread.
    void oversizedImageIsRefusedUnread()
    {
        RawHttpServer server;
        server.reply(200, QByteArray(), NetworkImageCache::kLargestImageBytes + 1, "image/png");
        server.streamBytes = NetworkImageCache::kLargestImageBytes + 1;
        const QUrl url(server.origin() + QStringLiteral("/huge.png"));
        NetworkImageCache &images = NetworkImageCache::instance();
        QSignalSpy failed(&images, &NetworkImageCache::failed);
        images.load(url);
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, kImageDeadlineMs + kSlackMs);
        QVERIFY(!images.cached(url));
        QVERIFY2(server.streamed < NetworkImageCache::kLargestImageBytes, qPrintable(QString::number(server.streamed)));
    }

    // A tile that no map shows any longer gives up its stalled connection at once, well before
    // its deadline, and the tile the map shows instead loads.
    void tileNoLongerShownFreesItsConnection()
    {
        StallingHttpServer server;
        server.route(QStringLiteral("/tiles/stalled.png"), tilePng(Qt::gray), "image/png", Stall::beforeHead);
        server.route(QStringLiteral("/tiles/next.png"), tilePng(Qt::darkYellow), "image/png");
        MapTileCache &tiles = MapTileCache::instance();
        tiles.setDeadline(120'000);
        tiles.setMaxParallel(1);
        TileWanter map;
        map.want({server.url(QStringLiteral("/tiles/stalled.png"))});
        QTRY_COMPARE_WITH_TIMEOUT(server.hits(QStringLiteral("/tiles/stalled.png")), 1, kSlackMs);
        map.want({server.url(QStringLiteral("/tiles/next.png"))});
        QTRY_COMPARE_WITH_TIMEOUT(server.abandoned(), 1, kSlackMs);
        QTRY_VERIFY_WITH_TIMEOUT(tiles.contains(server.url(QStringLiteral("/tiles/next.png"))), kSlackMs);
        QVERIFY(!tiles.hasFailed(server.url(QStringLiteral("/tiles/stalled.png"))));
    }

    void stalledLoadsLeaveRoomForOthers_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<Stall>("stall");
        QTest::newRow("images, stalled before their headers") << Kind::image << Stall::beforeHead;
        QTest::newRow("images, stalled half-way") << Kind::image << Stall::halfBody;
        QTest::newRow("tiles, stalled before their headers") << Kind::tile << Stall::beforeHead;
        QTest::newRow("tiles, stalled half-way") << Kind::tile << Stall::halfBody;
    }
    // Six pictures of one host stall; a seventh from the same host still loads.
    void stalledLoadsLeaveRoomForOthers()
    {
        QFETCH(Kind, kind);
        QFETCH(Stall, stall);
        StallingHttpServer server;
        const QByteArray picture = kind == Kind::tile ? tilePng(Qt::darkCyan) : posterPng(200);
        QList<QUrl> urls;
        for (int i = 1; i <= 6; ++i) {
            const QString path = QStringLiteral("/pictures/stalled-%1.png").arg(i);
            server.route(path, picture, "image/png", stall);
            urls.append(server.url(path));
        }
        const QString seventh = QStringLiteral("/pictures/seventh.png");
        server.route(seventh, picture, "image/png");
        urls.append(server.url(seventh));

        NetworkImageCache &images = NetworkImageCache::instance();
        MapTileCache &tiles = MapTileCache::instance();
        TileWanter map;
        if (kind == Kind::image) {
            for (const QUrl &url : urls)
                images.load(url);
        } else {
            map.want(urls);
        }
        const int deadline = kind == Kind::image ? kImageDeadlineMs : kTileDeadlineMs;
        QTRY_VERIFY_WITH_TIMEOUT(kind == Kind::image ? images.cached(urls.last()).has_value() : tiles.contains(urls.last()),
                                 2 * deadline + kSlackMs);
        for (qsizetype i = 0; i < 6; ++i)
            QVERIFY(kind == Kind::image ? !images.cached(urls.at(i)) : !tiles.contains(urls.at(i)));
        QCOMPARE(server.hits(seventh), 1);
    }

    void largePicturesDecodeOffTheUiThread_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("notice posters") << Kind::image;
        QTest::newRow("map tiles of a hostile server") << Kind::tile;
    }
    // Twelve pictures of 5,700 × 5,700 pixels load while a timer on the UI thread keeps firing:
    // they are decoded elsewhere. Each is fitted to the size it is shown at, all twelve stay
    // cached together, and showing them again fetches none of them again.
    void largePicturesDecodeOffTheUiThread()
    {
        QFETCH(Kind, kind);
        NetworkImageTimings timings = NetworkImageCache::timings();
        timings.deadlineMs = 120'000;
        NetworkImageCache::setTimings(timings);
        MapTileCache &tiles = MapTileCache::instance();
        tiles.setDeadline(120'000);
        tiles.setMaxParallel(12);
        StallingHttpServer server;
        const QByteArray poster = posterPng(5700);
        QList<QUrl> urls;
        for (int i = 1; i <= 12; ++i) {
            const QString path = QStringLiteral("/notices/poster-%1.png").arg(i);
            server.route(path, poster, "image/png");
            urls.append(server.url(path));
        }
        NetworkImageCache &images = NetworkImageCache::instance();
        QSignalSpy loaded(&images, &NetworkImageCache::loaded);
        QSignalSpy tileLoaded(&tiles, &MapTileCache::tileLoaded);
        TileWanter map;
        // The posters: half shown as 600 × 400 cards, half at no stated size.
        const auto show = [&] {
            if (kind == Kind::tile) {
                map.want(urls);
                return;
            }
            for (qsizetype i = 0; i < urls.size(); ++i)
                images.load(urls.at(i), i % 2 == 0 ? QSize(600, 400) : QSize());
        };

        qint64 longestGap = 0;
        QElapsedTimer sinceTick;
        QTimer ticker;
        ticker.setInterval(5);
        connect(&ticker, &QTimer::timeout, this, [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
        sinceTick.start();
        ticker.start();
        show();
        QTRY_COMPARE_WITH_TIMEOUT(kind == Kind::image ? loaded.count() : tileLoaded.count(), 12, 120'000);
        ticker.stop();
        qInfo() << "longest pause of the UI thread while loading:" << longestGap << "ms";
        QVERIFY2(longestGap < 50, qPrintable(QStringLiteral("the UI thread paused for %1 ms").arg(longestGap)));

        for (qsizetype i = 0; i < urls.size(); ++i) {
            const QImage image = kind == Kind::image ? images.cached(urls.at(i)).value_or(QImage())
                                                     : (tiles.tile(urls.at(i)) ? *tiles.tile(urls.at(i)) : QImage());
            QVERIFY2(!image.isNull(), qPrintable(urls.at(i).toString()));
            const QSize expected = kind == Kind::tile ? QSize(MapTileCache::kLargestTileSide, MapTileCache::kLargestTileSide)
                                   : i % 2 == 0       ? QSize(400, 400)
                                                      : QSize(NetworkImageCache::kLargestSide, NetworkImageCache::kLargestSide);
            QCOMPARE(image.size(), expected);
            QCOMPARE(image.pixelColor(image.width() / 2, image.height() / 4), QColor(0x1E, 0x5A, 0x8C));
        }
        show();
        for (qsizetype i = 0; i < urls.size(); ++i) {
            QVERIFY(kind == Kind::image ? images.cached(urls.at(i)).has_value() : tiles.contains(urls.at(i)));
            QVERIFY(kind == Kind::image ? !images.isLoading(urls.at(i)) : !tiles.isLoading(urls.at(i)));
            QCOMPARE(server.hits(urls.at(i).path()), 1);
        }
    }
};

QB_TEST_MAIN(NetworkPicturesStallingTest)
#include "test_network_pictures_stalling.moc"
