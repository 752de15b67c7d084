#pragma once
// The map tiles of every map on screen, in one bounded memory cache (the least recently drawn
// tile goes first, each costed by its decoded bytes) fed through the request funnel
// (services/request_funnel.h) without cookies or credentials. Each map says which tiles it
// shows; only those are fetched, a few at a time, and a tile no map shows any longer is dropped
// from the queue (or its download cancelled). Every download has a deadline: a server that
// stalls, before its headers or half-way through a tile, fails the tile then and frees its
// slot. Tiles are decoded straight into the format they are drawn in, fitted within
// kLargestTileSide; a picture larger than that decodes on a worker thread
// (widgets/image_decoding.h). A tile that failed is asked for
// again only when a map that did not show it before shows it again, or once the retry delay
// has passed; never on every repaint.
//
// The cache has a client of its own, one for the process: tiles come from tile servers, not
// the backend, so they would share no connection with the session's client, and a map's burst
// of tiles must not queue the session's requests behind it.

#include "services/http_client.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QCache>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <QUrl>

#include <memory>


namespace qb {

class RequestCancel;

class MapTileCache : public QObject
{
    Q_OBJECT
public:
    // The process-wide cache (created on first use, owned by the application object).
    static MapTileCache &instance();

    // The tile's image, marked as just used; nullptr when it is not cached.
    const QImage *tile(const QUrl &url);
    bool contains(const QUrl &url) const { return m_tiles.contains(url); }

    // The tiles owner shows now, most wanted first, fetched with this User-Agent. Replaces
    // what owner wanted before.
    void want(const QObject *owner, const QList<QUrl> &urls, const QByteArray &userAgent);
    // owner shows no tiles any more (a map that is hidden or goes away).
    void release(const QObject *owner);

    bool isLoading(const QUrl &url) const { return m_running.contains(url); }
    bool hasFailed(const QUrl &url) const { return m_failed.contains(url); }
    int downloadsRunning() const { return int(m_running.size()); }

    // Tuning, and tests.
    void setMaxParallel(int downloads);
    // The deadline of a download started afterwards.
    void setDeadline(int milliseconds);
    void setRetryDelay(int milliseconds);
    void setCapacityKiB(int kib);
    // Stores an image as a loaded tile (benchmarks fill the cache without a server).
    void insert(const QUrl &url, const QImage &image);
    // Forgets every tile and failure, cancels every download.
    void clear();

    static constexpr int kDefaultMaxParallel = 6;
    static constexpr int kDefaultRetryDelayMs = 30'000;
    static constexpr int kDefaultDeadlineMs = 8'000;
    // A tile larger than this on either side is fitted within it as it is decoded.
    static constexpr int kLargestTileSide = 512;

signals:
    // A tile arrived: maps showing it repaint.
    void tileLoaded(const QUrl &url);
    // Failed tiles may be asked for again: maps repaint and so want them once more.
    void retryDue();

private:
    explicit MapTileCache(QObject *parent);
    struct Owner
    {
        QSet<QUrl> wanted;
        QByteArray userAgent;
    };
    bool wantedByAnyone(const QUrl &url) const;
    void enqueue(const QUrl &url, const QByteArray &userAgent);
    void prune();
    void pump();
    void start(const QUrl &url, const QByteArray &userAgent);
    QCoro::Task<> fetch(QUrl url, QByteArray userAgent, std::shared_ptr<RequestCancel> cancel);
    void armRetry();

    std::shared_ptr<HttpClient> m_client;
    QCache<QUrl, QImage> m_tiles;
    QHash<const QObject *, Owner> m_owners;
    QList<QUrl> m_queue;
    QHash<QUrl, QByteArray> m_queued; // url -> User-Agent
    QHash<QUrl, std::shared_ptr<RequestCancel>> m_running;
    QHash<QUrl, qint64> m_failed; // url -> when it failed (m_clock)
    QElapsedTimer m_clock;
    QTimer m_retryTimer;
    int m_maxParallel = kDefaultMaxParallel;
    int m_retryDelayMs = kDefaultRetryDelayMs;
    int m_deadlineMs = kDefaultDeadlineMs;
};

} // namespace qb
