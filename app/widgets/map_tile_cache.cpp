/*
 * Fetches, decodes and keeps map tiles for the maps that ask for them. want() replaces a map's set
 * of tiles and queues the missing ones, prune() drops what no map wants, and pump() starts
 * downloads while there are free slots. fetch() then stores the image or notes the time of
 * failure, and calls pump() again, so the queue drains by itself. m_queue holds the order and
 * m_queued the same URLs with their User-Agent, so the two must change together. A download counts
 * as current only while m_running holds its own cancel object.
 */
#include "widgets/map_tile_cache.h"
#include "core/async.h"
#include "core/web_url.h"
#include "services/request_limits.h"
#include "widgets/image_decoding.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>

namespace qb {

namespace {
// Kilobytes of decoded tiles kept: some 250 tiles of 256 × 256.
constexpr int kCacheKiB = 64 * 1024;
// A reply larger than this is no tile.
constexpr qint64 kLargestTile = 4 * 1024 * 1024;


// A QPointer turns null when the application object deletes the cache, so no dangling pointer is
// left here.
QPointer<MapTileCache> &slot()
{
    static QPointer<MapTileCache> cache;
    return cache;
}
} // namespace

MapTileCache::MapTileCache(QObject *parent) : QObject(parent), m_client(RequestFunnel::makeClient())
{
    // Costs are counted in KiB, the unit insert() uses for each tile.
    m_tiles.setMaxCost(kCacheKiB);
    m_clock.start();
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, [this] {
        emit retryDue();
        armRetry();
    });
}

MapTileCache &MapTileCache::instance()
{
    if (!slot())
        slot() = new MapTileCache(QCoreApplication::instance());
    return *slot();
}

const QImage *MapTileCache::tile(const QUrl &url)
{
    // The image belongs to the cache and can be deleted by a later insert or clear(), so callers
    // should draw it at once and not keep the pointer.
    return m_tiles.object(url);
}

void MapTileCache::want(const QObject *owner, const QList<QUrl> &urls, const QByteArray &userAgent)
{
    Owner &entry = m_owners[owner];
    const QSet<QUrl> before = entry.wanted;
    QSet<QUrl> now;
    now.reserve(urls.size());
    const qint64 at = m_clock.elapsed();
    for (const QUrl &url : urls) {
        now.insert(url);
        if (m_tiles.contains(url) || m_running.contains(url))
            continue;
        const auto failed = m_failed.constFind(url);
        if (failed != m_failed.constEnd()) {
            // Still in view since it failed, and not long ago: leave it.
            if (before.contains(url) && at - *failed < m_retryDelayMs)
                continue;
            m_failed.erase(failed);
        }
        enqueue(url, userAgent);
    }
    // The new set must be stored before prune(), which would otherwise drop the URLs just queued
    // because no owner lists them yet.
    entry.wanted = std::move(now);
    entry.userAgent = userAgent;
    prune();
    pump();
}

void MapTileCache::release(const QObject *owner)
{
    // The owner pointer is only a key and is never dereferenced. An owner that goes away without
    // this call would keep its tiles wanted.
    if (m_owners.remove(owner) > 0) {
        prune();
        pump();
    }
}

bool MapTileCache::wantedByAnyone(const QUrl &url) const
{
    for (const Owner &owner : m_owners)
        if (owner.wanted.contains(url))
            return true;
    return false;
}

void MapTileCache::enqueue(const QUrl &url, const QByteArray &userAgent)
{
    // A URL already queued keeps its place and the User-Agent it was first queued with.
    if (m_queued.contains(url))
        return;
    m_queued.insert(url, userAgent);
    m_queue.append(url);
}

void MapTileCache::prune()
{
    m_queue.removeIf([this](const QUrl &url) {
        if (wantedByAnyone(url))
            return false;
        m_queued.remove(url);
        return true;
    });
    // A copy of the keys, since the loop removes entries from m_running.
    const QList<QUrl> running = m_running.keys();
    for (const QUrl &url : running) {
        if (wantedByAnyone(url))
            continue;
        // Taken out before it is cancelled, so the fetch finds its entry gone and returns without
        // recording a failure. The freed slot is filled by the pump() that callers run after
        // prune().
        m_running.take(url)->cancel();
    }
}

void MapTileCache::pump()
{
    while (m_running.size() < m_maxParallel && !m_queue.isEmpty()) {
        const QUrl url = m_queue.takeFirst();
        start(url, m_queued.take(url));
    }
}

void MapTileCache::start(const QUrl &url, const QByteArray &userAgent)
{
    // A URL that is not a web address takes no slot and records no failure; pump() goes on to the
    // next one.
    if (!isWebUrl(url))
        return;
    auto cancel = std::make_shared<RequestCancel>();
    // Registered before the fetch is launched, because the fetch compares this entry with its own
    // cancel object after each wait. If the same URL is dropped and started again, the objects
    // differ and the older fetch gives up.
    m_running.insert(url, cancel);
    launch(fetch(url, userAgent, cancel), QStringLiteral("map tile"));
}

// The parameters are taken by value because the coroutine goes on after start() has returned and
// its references may be gone.
QCoro::Task<> MapTileCache::fetch(QUrl url, QByteArray userAgent, std::shared_ptr<RequestCancel> cancel)
{
    const QPointer<MapTileCache> alive(this);
    OutgoingRequest request;
    request.url = url;
    request.clientKey = false;
    request.headers.append({QByteArrayLiteral("User-Agent"), userAgent});
    request.deadline = Deadline::total;
    request.totalMs = std::max(1, m_deadlineMs);
    request.redirects = Redirects::hopByHop;
    ReplyLimits limits;
    limits.maxBytes = kLargestTile;
    limits.cancel = cancel;
    const RawReply reply = co_await sendWithin(m_client, std::move(request), std::move(limits));
    // A download no map wants any longer (or one from before clear()) was let go of already.
    if (!alive || m_running.value(url) != cancel)
        co_return;
    // Stays a null image when the reply failed, was too large or was empty, so those cases and a
    // failed decode all end in the failure branch below.
    DecodedImage decoded;
    if (reply.isSuccess() && !reply.tooLarge && !reply.body.isEmpty()) {
        // A tile of a tile's size (256 × 256) decodes in about a millisecond, where it arrived;
        // a larger picture, of any size a server may send, decodes on a worker thread.
        const QSize bound(kLargestTileSide, kLargestTileSide);
        const QSize stated = statedImageSize(reply.body);
        // A stated 256 × 256 is decoded here; 1024 × 256, or a size that cannot be read, goes to
        // the worker.
        if (stated.isValid() && stated.width() <= kLargestTileSide && stated.height() <= kLargestTileSide) {
            decoded = decodeImage(reply.body, bound, QImage::Format_ARGB32_Premultiplied);
        } else {
            QCoro::Task<DecodedImage> decoding = decodeImageOffThread(reply.body, bound, QImage::Format_ARGB32_Premultiplied);
            decoded = co_await std::move(decoding);
            if (!alive || m_running.value(url) != cancel)
                co_return;
        }
        if (!alive || m_running.value(url) != cancel)
            co_return;
    }
    m_running.remove(url);
    if (decoded.image.isNull()) {
        m_failed.insert(url, m_clock.elapsed());
        armRetry();
    } else {
        // Stored before the signal, so a map that repaints in response finds the tile.
        insert(url, decoded.image);
        emit tileLoaded(url);
    }
    pump();
}

void MapTileCache::armRetry()
{
    if (m_failed.isEmpty() || m_retryTimer.isActive())
        return;
    const qint64 oldest = *std::min_element(m_failed.cbegin(), m_failed.cend());
    const qint64 due = oldest + m_retryDelayMs - m_clock.elapsed();
    // Failures already due are asked for again at the next repaint; wait for the next one.
    m_retryTimer.start(int(std::max<qint64>(due, 0)) + 1);
}

void MapTileCache::insert(const QUrl &url, const QImage &image)
{
    // A tile decoded in the drawing format is kept as it is, not copied.
    QImage *stored = new QImage(image.format() == QImage::Format_ARGB32_Premultiplied
                                    ? image
                                    : image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    // A 256 × 256 tile takes 256 × 256 × 4 bytes, a cost of 256. The lower bound keeps tiny images
    // from being free, and the upper one matters because QCache deletes at once an object that
    // costs more than its maximum.
    const int cost = int(std::max<qsizetype>(1, stored->sizeInBytes() / 1024));
    m_tiles.insert(url, stored, std::min(cost, kCacheKiB));
}

void MapTileCache::setMaxParallel(int downloads)
{
    // At least one, since zero would stop the queue for good. Lowering the limit cancels nothing:
    // running downloads finish, and new ones wait until fewer than the limit are running.
    m_maxParallel = std::max(1, downloads);
    pump();
}

void MapTileCache::setDeadline(int milliseconds)
{
    m_deadlineMs = std::max(1, milliseconds);
}

void MapTileCache::setRetryDelay(int milliseconds)
{
    m_retryDelayMs = std::max(0, milliseconds);
    // armRetry() leaves a running timer alone, so it is stopped first for the new delay to take
    // effect.
    m_retryTimer.stop();
    armRetry();
}

void MapTileCache::setCapacityKiB(int kib)
{
    m_tiles.setMaxCost(std::max(1, kib));
}

void MapTileCache::clear()
{
    for (const std::shared_ptr<RequestCancel> &cancel : std::as_const(m_running))
        cancel->cancel();
    // m_owners is kept, so the maps stay registered, but nothing is fetched again until one of
    // them calls want().
    m_running.clear();
    m_queue.clear();
    m_queued.clear();
    m_failed.clear();
    m_tiles.clear();
    m_retryTimer.stop();
}

} // namespace qb
