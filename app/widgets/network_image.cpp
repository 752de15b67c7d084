#include "widgets/network_image.h"
#include "core/web_url.h"
#include "services/request_funnel.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace qb {

namespace {
// Kilobytes of decoded images kept.
constexpr int kCacheKiB = 64 * 1024;
// A reply larger than this is no image we show.
constexpr qint64 kLargestImage = 20 * 1024 * 1024;

QPointer<NetworkImageCache> &slot()
{
    static QPointer<NetworkImageCache> cache;
    return cache;
}
} // namespace

NetworkImageCache::NetworkImageCache(QObject *parent) : QObject(parent), m_manager(new QNetworkAccessManager(this))
{
    m_images.setMaxCost(kCacheKiB);
    RequestFunnel::keepNoCookies(*m_manager);
}

NetworkImageCache &NetworkImageCache::instance()
{
    if (!slot())
        slot() = new NetworkImageCache(QCoreApplication::instance());
    return *slot();
}

std::optional<QImage> NetworkImageCache::cached(const QUrl &url) const
{
    if (const QImage *image = m_images.object(url))
        return *image;
    return std::nullopt;
}

void NetworkImageCache::load(const QUrl &url)
{
    if (!isWebUrl(url) || m_images.contains(url) || m_loading.contains(url))
        return;
    QNetworkRequest request(url);
    // Redirects stay on http and https and never go from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = m_manager->get(request);
    m_loading.insert(url, reply);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > kLargestImage)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] { finish(reply, url); });
}

void NetworkImageCache::finish(QNetworkReply *reply, const QUrl &url)
{
    reply->deleteLater();
    m_loading.remove(url);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QImage image;
    if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300)
        image = QImage::fromData(reply->readAll());
    if (image.isNull()) {
        emit failed(url);
        return;
    }
    const int cost = std::max<qsizetype>(1, image.sizeInBytes() / 1024);
    m_images.insert(url, new QImage(image), static_cast<int>(std::min<qsizetype>(cost, kCacheKiB)));
    emit loaded(url);
}

void NetworkImageCache::clear()
{
    m_images.clear();
}

} // namespace qb
