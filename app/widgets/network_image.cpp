/*
 * Loads pictures for widgets, sharing one request and one cached copy per URL. load() records a
 * URL and queues it, pump() starts queued URLs while their host has a free slot, and fetch() sends
 * the request, decodes the reply, stores the picture and signals the result. After each wait,
 * fetch() must check that the cache still exists, and it drops its result if clear() has raised
 * the epoch meanwhile.
 */
#include "widgets/network_image.h"
#include "core/async.h"
#include "core/web_url.h"
#include "services/request_limits.h"
#include "widgets/image_decoding.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>

namespace qb {

namespace {

QPointer<NetworkImageCache> &slot()
{
    static QPointer<NetworkImageCache> cache;
    return cache;
}

NetworkImageTimings &timingSlot()
{
    static NetworkImageTimings value;
    return value;
}

// The size a picture shown at shownSize is fitted within.
QSize boundFor(QSize shownSize)
{
    const int largest = NetworkImageCache::kLargestSide;
    if (!shownSize.isValid() || shownSize.isEmpty())
        return QSize(largest, largest);
    // No widget draws a picture larger than twice the window.
    return shownSize.boundedTo(QSize(2 * largest, 2 * largest));
}

// Whether a picture held at held (of its own size source) serves a widget that needs bound.
bool serves(QSize held, QSize source, QSize bound)
{
    // A picture held at its own full size can't get better. Otherwise the widths decide: for a
    // 4000 x 3000 source held at 400 x 300, a bound of 300 x 300 is served, while 800 x 800 would
    // need 800 px and loads again.
    return held == source || source.scaled(bound, Qt::KeepAspectRatio).width() <= held.width();
}

} // namespace

NetworkImageCache::NetworkImageCache(QObject *parent) : QObject(parent), m_client(RequestFunnel::makeClient())
{
    m_images.setMaxCost(kCacheKiB);
    m_clock.start();
}

NetworkImageCache &NetworkImageCache::instance()
{
    // The guarded pointer turns null when the application object deletes the cache, so a later
    // call creates a new one.
    if (!slot())
        slot() = new NetworkImageCache(QCoreApplication::instance());
    return *slot();
}

NetworkImageTimings NetworkImageCache::timings()
{
    return timingSlot();
}

void NetworkImageCache::setTimings(const NetworkImageTimings &value)
{
    timingSlot() = value;
}

std::optional<QImage> NetworkImageCache::cached(const QUrl &url) const
{
    if (const Picture *picture = m_images.object(url))
        return picture->image;
    return std::nullopt;
}

QString NetworkImageCache::hostOf(const QUrl &url)
{
    return url.scheme() + QStringLiteral("://") + url.host().toLower() + QLatin1Char(':') + QString::number(url.port(url.scheme() == QLatin1String("https") ? 443 : 80));
}

void NetworkImageCache::load(const QUrl &url, QSize shownSize)
{
    if (!isWebUrl(url))
        return;
    const QSize bound = boundFor(shownSize);
    if (const Picture *picture = m_images.object(url); picture && serves(picture->image.size(), picture->source, bound))
        return;
    // fetch() reads the bound once the reply is in, so widening it until then still counts: 400 x
    // 100 and 200 x 300 become 400 x 300.
    if (const auto running = m_loads.find(url); running != m_loads.end()) {
        // Decoded for the largest widget that waits for it.
        running->bound = running->bound.expandedTo(bound);
        return;
    }
    if (const auto failure = m_failures.constFind(url); failure != m_failures.constEnd()) {
        const NetworkImageTimings t = timings();
        // With the default timings the waits are 2, 4, 8, 16, 32 and 64 s, then 120 s from the
        // seventh failure on. The cap on the shift keeps a long row of failures from overflowing.
        const qint64 backOff = std::min<qint64>(qint64(t.firstRetryMs) << std::min(failure->inARow - 1, 16), t.longestRetryMs);
        if (m_clock.elapsed() - failure->at < backOff) {
            // Still failed: the widget hears so, on the next turn of the event loop.
            QMetaObject::invokeMethod(this, [this, url] { emit failed(url); }, Qt::QueuedConnection);
            return;
        }
    }
    m_loads.insert(url, Load{bound});
    m_waiting.append(url);
    pump();
}

void NetworkImageCache::pump()
{
    // The index moves on only past a URL whose host is full, so one busy host does not hold up the
    // others. Removing an entry brings the next one to the same index.
    for (qsizetype i = 0; i < m_waiting.size();) {
        const QUrl url = m_waiting.at(i);
        const QString host = hostOf(url);
        if (m_runningPerHost.value(host) >= kSlotsPerHost) {
            ++i;
            continue;
        }
        m_waiting.removeAt(i);
        ++m_runningPerHost[host];
        launch(fetch(url), QStringLiteral("network image"));
    }
}

QCoro::Task<> NetworkImageCache::fetch(QUrl url)
{
    const QPointer<NetworkImageCache> alive(this);
    const quint64 epoch = m_epoch;
    OutgoingRequest request;
    request.url = url;
    request.clientKey = false;
    request.deadline = Deadline::total;
    request.totalMs = std::max(1, timings().deadlineMs);
    request.redirects = Redirects::hopByHop;
    ReplyLimits limits;
    limits.maxBytes = kLargestImageBytes;
    const RawReply reply = co_await sendWithin(m_client, std::move(request), std::move(limits));
    if (!alive)
        co_return;
    // The slot is given back before the epoch check, because clear() leaves the counts alone and a
    // cleared load still held one. Decoding takes place without a slot.
    const QString host = hostOf(url);
    if (--m_runningPerHost[host] <= 0)
        m_runningPerHost.remove(host);
    pump();
    // After clear(), an entry in m_loads for this URL belongs to a newer load and must be left in
    // place.
    if (epoch != m_epoch)
        co_return;
    DecodedImage decoded;
    if (reply.isSuccess() && !reply.tooLarge && !reply.body.isEmpty()) {
        QCoro::Task<DecodedImage> decoding = decodeImageOffThread(reply.body, m_loads.value(url).bound);
        decoded = co_await std::move(decoding);
        if (!alive || epoch != m_epoch)
            co_return;
    }
    // Removed before any signal, so a receiver that calls load() again is not taken for a second
    // waiter.
    m_loads.remove(url);
    if (decoded.image.isNull()) {
        fail(url);
        co_return;
    }
    m_failures.remove(url);
    // QCache refuses an object that costs more than its limit, so the cost is capped there. A 1280
    // x 1280 picture at 4 bytes a pixel costs 6400.
    const qsizetype kib = std::max<qsizetype>(1, decoded.image.sizeInBytes() / 1024);
    m_images.insert(url, new Picture{std::move(decoded.image), decoded.sourceSize}, int(std::min<qsizetype>(kib, kCacheKiB)));
    emit loaded(url);
}

void NetworkImageCache::fail(const QUrl &url)
{
    Failure &failure = m_failures[url];
    failure.at = m_clock.elapsed();
    ++failure.inARow;
    // Comes after the failure is recorded, so a receiver that retries at once meets the back-off.
    emit failed(url);
}

void NetworkImageCache::clear()
{
    ++m_epoch;
    m_images.clear();
    m_failures.clear();
    // Loads already running end unstored; waiting ones are dropped.
    m_loads.clear();
    m_waiting.clear();
}

} // namespace qb
