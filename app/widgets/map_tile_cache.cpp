#include "widgets/map_tile_cache.h"
#include "core/web_url.h"
#include "services/request_funnel.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <algorithm>

namespace qb {

namespace {
// Kilobytes of decoded tiles kept: some 250 tiles of 256 × 256.
constexpr int kCacheKiB = 64 * 1024;
// A reply larger than this is no tile.
constexpr qint64 kLargestTile = 4 * 1024 * 1024;

QPointer<MapTileCache> &slot()
{
    static QPointer<MapTileCache> cache;
    return cache;
}
} // namespace

MapTileCache::MapTileCache(QObject *parent) : QObject(parent), m_manager(new QNetworkAccessManager(this))
{
    RequestFunnel::keepNoCookies(*m_manager);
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
    entry.wanted = std::move(now);
    entry.userAgent = userAgent;
    prune();
    pump();
}

void MapTileCache::release(const QObject *owner)
{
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
    const QList<QUrl> running = m_running.keys();
    for (const QUrl &url : running) {
        if (wantedByAnyone(url))
            continue;
        QNetworkReply *reply = m_running.take(url);
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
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
    if (!isWebUrl(url))
        return;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent);
    // Redirects stay on http and https and never go from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = m_manager->get(request);
    m_running.insert(url, reply);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > kLargestTile)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] { finish(reply, url); });
}

void MapTileCache::finish(QNetworkReply *reply, const QUrl &url)
{
    reply->deleteLater();
    if (m_running.value(url) != reply)
        return;
    m_running.remove(url);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QImage image;
    if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300)
        image = QImage::fromData(reply->readAll());
    if (image.isNull()) {
        m_failed.insert(url, m_clock.elapsed());
        armRetry();
    } else {
        insert(url, image);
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
    QImage *stored = new QImage(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    const int cost = int(std::max<qsizetype>(1, stored->sizeInBytes() / 1024));
    m_tiles.insert(url, stored, std::min(cost, kCacheKiB));
}

void MapTileCache::setMaxParallel(int downloads)
{
    m_maxParallel = std::max(1, downloads);
    pump();
}

void MapTileCache::setRetryDelay(int milliseconds)
{
    m_retryDelayMs = std::max(0, milliseconds);
    m_retryTimer.stop();
    armRetry();
}

void MapTileCache::setCapacityKiB(int kib)
{
    m_tiles.setMaxCost(std::max(1, kib));
}

void MapTileCache::clear()
{
    for (QNetworkReply *reply : std::as_const(m_running)) {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    m_running.clear();
    m_queue.clear();
    m_queued.clear();
    m_failed.clear();
    m_tiles.clear();
    m_retryTimer.stop();
}

} // namespace qb
