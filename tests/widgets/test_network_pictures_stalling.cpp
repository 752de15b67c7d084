// Network images and map tiles against a server on 127.0.0.1 that stalls, before its headers or
// half-way through a body: each load fails at its (shortened) deadline, stalled loads do not
// keep the other pictures of the host from loading, and a stalled address loads once the
// server answers again. Large pictures are decoded away from the UI thread (a picture format
// of the test's own holds its decode until the test lets it go, and the event loop is seen
// turning meanwhile), fitted to the size they are shown at, and twelve of them fit the cache
// together without being fetched twice. How long the UI thread pauses is bench_picture_decoding's.
#include "support/environment.h"
#include "support/images.h"
#include "support/raw_http_server.h"
#include "support/stalling_http_server.h"
#include "widgets/map_tile_cache.h"
#include "widgets/network_image.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QImageIOHandler>
#include <QImageIOPlugin>
#include <QImageReader>
#include <QMutex>
#include <QPainter>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <QWaitCondition>
#include <QtTest>
#include <QtPlugin>
#include <QScopeGuard>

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

// The tiles wanted by one owner object, as a map on screen wants them.
struct TileWanter
{
    QObject owner;
    void want(const QList<QUrl> &urls) { MapTileCache::instance().want(&owner, urls, "QuillburyTest/1.0"); }
    ~TileWanter() { MapTileCache::instance().release(&owner); }
};

// A picture format of the test's own: "QBHELD", then its width and height as text. Its decode
// says on which thread it runs and then waits until the test opens the latch, so the test
// sees what the UI thread does while a decode is under way.
struct DecodeLatch
{
    QMutex mutex;
    QWaitCondition opened;
    bool open = false;
    QList<QThread *> decodingOn; // the thread of each decode begun

    void reset()
    {
        const QMutexLocker lock(&mutex);
        open = false;
        decodingOn.clear();
    }
    void release()
    {
        const QMutexLocker lock(&mutex);
        open = true;
        opened.wakeAll();
    }
    QList<QThread *> threads()
    {
        const QMutexLocker lock(&mutex);
        return decodingOn;
    }
};

DecodeLatch &decodeLatch()
{
    static DecodeLatch latch;
    return latch;
}

constexpr QByteArrayView kHeldMagic = "QBHELD";

QByteArray heldPicture(QSize size)
{
    return kHeldMagic.toByteArray() + ' ' + QByteArray::number(size.width()) + ' ' + QByteArray::number(size.height());
}

class HeldPictureHandler : public QImageIOHandler
{
public:
    static bool canReadFrom(QIODevice *device) { return device && device->peek(kHeldMagic.size()) == kHeldMagic; }

    bool canRead() const override
    {
        if (!canReadFrom(device()))
            return false;
        setFormat("qbheld");
        return true;
    }
    bool read(QImage *image) override
    {
        const QSize source = stated();
        if (!source.isValid())
            return false;
        DecodeLatch &latch = decodeLatch();
        {
            QMutexLocker lock(&latch.mutex);
            latch.decodingOn << QThread::currentThread();
            // Held on the UI thread the test could never look again: there it does not wait,
            // and the test sees on which thread it ran. Elsewhere it waits, a minute at most.
            const QDeadlineTimer patience(60'000);
            while (!latch.open && QThread::currentThread() != QCoreApplication::instance()->thread())
                if (!latch.opened.wait(&latch.mutex, patience))
                    break;
        }
        // A banner colour in the top half, as the posters above have.
        QImage drawn(m_scaled.isValid() ? m_scaled : source, QImage::Format_RGB32);
        drawn.fill(QColor(0xF4, 0xE8, 0xD0));
        QPainter(&drawn).fillRect(QRect(0, 0, drawn.width(), drawn.height() / 2), QColor(0x1E, 0x5A, 0x8C));
        *image = drawn;
        return true;
    }
    bool supportsOption(ImageOption option) const override { return option == Size || option == ScaledSize; }
    QVariant option(ImageOption option) const override { return option == Size ? QVariant(stated()) : QVariant(); }
    void setOption(ImageOption option, const QVariant &value) override
    {
        if (option == ScaledSize)
            m_scaled = value.toSize();
    }

private:
    QSize stated() const
    {
        const QList<QByteArray> words = device()->peek(64).split(' ');
        if (words.size() != 3)
            return {};
        return QSize(words.at(1).toInt(), words.at(2).toInt());
    }
    QSize m_scaled;
};

} // namespace

class HeldPicturePlugin : public QImageIOPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "held_picture_format.json")
public:
    Capabilities capabilities(QIODevice *device, const QByteArray &format) const override
    {
        if (format == "qbheld" || (format.isEmpty() && HeldPictureHandler::canReadFrom(device)))
            return CanRead;
        return {};
    }
    QImageIOHandler *create(QIODevice *device, const QByteArray &format) const override
    {
        auto *handler = new HeldPictureHandler;
        handler->setDevice(device);
        handler->setFormat(format);
        return handler;
    }
};

// What moc makes of the plugin above: its instance and its metadata, built into this program.
extern "C" QObject *qt_plugin_instance();
extern "C" QPluginMetaData qt_plugin_query_metadata_v2();

class NetworkPicturesStallingTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Image readers find the held picture format as they find Qt's own plugins.
        qRegisterStaticPluginFunction(QStaticPlugin{qt_plugin_instance, qt_plugin_query_metadata_v2});
        QVERIFY(QImageReader::supportedImageFormats().contains("qbheld"));
    }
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
    // Twelve pictures of 5,700 × 5,700 pixels load: each is fitted to the size it is shown at,
    // all twelve stay cached together, and showing them again fetches none of them again.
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

        show();
        QTRY_COMPARE_WITH_TIMEOUT(kind == Kind::image ? loaded.count() : tileLoaded.count(), 12, 120'000);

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

    // A large picture's decode runs on a thread other than the UI thread, and the UI thread's
    // event loop keeps turning (a timer of 0 ms fires again and again) while that decode is
    // held unfinished; let go, the picture is shown fitted.
    void decodeHeldOpenLeavesTheUiThreadTurning()
    {
        QFETCH(Kind, kind);
        DecodeLatch &latch = decodeLatch();
        latch.reset();
        // Whatever happens below, no decode stays held once the test is over.
        const auto letGo = qScopeGuard([&latch] { latch.release(); });
        StallingHttpServer server;
        const QString path = QStringLiteral("/notices/held.qbheld");
        server.route(path, heldPicture(QSize(5700, 5700)), "image/x-qb-held");
        const QUrl url = server.url(path);
        NetworkImageCache &images = NetworkImageCache::instance();
        MapTileCache &tiles = MapTileCache::instance();
        QSignalSpy loaded(&images, &NetworkImageCache::loaded);
        QSignalSpy tileLoaded(&tiles, &MapTileCache::tileLoaded);
        TileWanter map;
        if (kind == Kind::image)
            images.load(url, QSize(600, 400));
        else
            map.want({url});
        QTRY_COMPARE_WITH_TIMEOUT(latch.threads().size(), 1, kSlackMs);
        QVERIFY(latch.threads().constFirst() != QThread::currentThread());
        QVERIFY(latch.threads().constFirst() != qApp->thread());

        int turns = 0;
        QTimer turning;
        turning.setInterval(0);
        connect(&turning, &QTimer::timeout, this, [&turns] { ++turns; });
        turning.start();
        QTRY_VERIFY_WITH_TIMEOUT(turns >= 3, kSlackMs);
        turning.stop();
        // The decode is still held: nothing is shown yet.
        QCOMPARE(loaded.count() + tileLoaded.count(), 0);
        QVERIFY(kind == Kind::image ? images.isLoading(url) : tiles.isLoading(url));

        latch.release();
        QTRY_COMPARE_WITH_TIMEOUT(kind == Kind::image ? loaded.count() : tileLoaded.count(), 1, kSlackMs);
        const QImage image = kind == Kind::image ? images.cached(url).value_or(QImage()) : (tiles.tile(url) ? *tiles.tile(url) : QImage());
        QCOMPARE(image.size(), kind == Kind::image ? QSize(400, 400) : QSize(MapTileCache::kLargestTileSide, MapTileCache::kLargestTileSide));
        QCOMPARE(image.pixelColor(image.width() / 2, image.height() / 4), QColor(0x1E, 0x5A, 0x8C));
    }
    void decodeHeldOpenLeavesTheUiThreadTurning_data() { largePicturesDecodeOffTheUiThread_data(); }
};

QB_TEST_MAIN(NetworkPicturesStallingTest)
#include "test_network_pictures_stalling.moc"
