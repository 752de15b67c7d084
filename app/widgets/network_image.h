#pragma once
// Images loaded from the network, shared by every widget that shows one. Only http and https
// URLs are fetched, as plain GETs without the client key or a token. Decoded images are kept
// in a memory cache; a URL that is already loading is not requested twice. A failed load is
// not remembered, so the next widget that asks tries again.

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace qb {

class NetworkImageCache : public QObject
{
    Q_OBJECT
public:
    // The process-wide cache (created on first use, owned by the application object).
    static NetworkImageCache &instance();

    std::optional<QImage> cached(const QUrl &url) const;
    // Starts loading url unless it is cached, loading or not a web address (isWebUrl); loaded() or failed()
    // follows for a load that starts.
    void load(const QUrl &url);
    bool isLoading(const QUrl &url) const { return m_loading.contains(url); }
    // Forgets every cached image (tests).
    void clear();

signals:
    void loaded(const QUrl &url);
    void failed(const QUrl &url);

private:
    explicit NetworkImageCache(QObject *parent);
    void finish(QNetworkReply *reply, const QUrl &url);

    QNetworkAccessManager *m_manager;
    QCache<QUrl, QImage> m_images;
    QHash<QUrl, QPointer<QNetworkReply>> m_loading;
};

} // namespace qb
