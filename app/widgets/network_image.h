#pragma once
// Images loaded from the network, shared by every widget that shows one. Only http and https
// URLs are fetched, through the request funnel (services/request_funnel.h), as plain GETs
// without the client key or a token, each with a deadline and a size cap: a server that stalls,
// before its headers or half-way through a body, fails the load at the deadline.
//
// A URL that is already loading is not requested twice; at most kSlotsPerHost requests run
// for one host at a time (the others wait their turn, and their deadline starts when they
// start), so stalled requests hold a host's slots only until their deadline. A failed load is
// asked for again by the next widget that shows the image, once its back-off has passed (it
// doubles with each failure in a row); a widget that asks sooner hears failed() at once.
//
// Pictures are decoded on worker threads (widgets/image_decoding.h), fitted to the size they
// are shown at, and kept in a memory cache costed by their decoded bytes, so that a large
// picture cannot push the others out.
//
// The cache has a client of its own, one for the process, beside the session's: it keeps its
// own kSlotsPerHost requests per host, each with a deadline counted from its start, which holds
// only while no other request can queue ahead of it in the client; and a screenful of pictures
// must not hold the session's connections while the screen's data waits.

#include "services/http_client.h"

#include <qcoro/qcorotask.h>

#include <QCache>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QUrl>

#include <memory>
#include <optional>


namespace qb {

// Time limits of image loads. Tests may shorten them; they apply to loads started afterwards.
struct NetworkImageTimings
{
    int deadlineMs = 10'000;       // a whole request, from its start
    int firstRetryMs = 2'000;      // back-off after a first failure, doubled after each further one
    int longestRetryMs = 120'000;  // the longest back-off
};

class NetworkImageCache : public QObject
{
    Q_OBJECT
public:
    // The process-wide cache (created on first use, owned by the application object).
    static NetworkImageCache &instance();

    static NetworkImageTimings timings();
    static void setTimings(const NetworkImageTimings &value);

    // Requests running at once for one host.
    static constexpr int kSlotsPerHost = 6;
    // A reply larger than this is no image we show.
    static constexpr qint64 kLargestImageBytes = 20 * 1024 * 1024;
    // The size a picture is fitted within when its widget does not say how large it shows it.
    static constexpr int kLargestSide = 1280;
    // Kilobytes of decoded pictures kept.
    static constexpr int kCacheKiB = 96 * 1024;

    std::optional<QImage> cached(const QUrl &url) const;
    // Starts loading url unless it is cached (at least at shownSize), loading, or not a web
    // address (isWebUrl); loaded() or failed() follows for a load that starts, failed() alone
    // while a failed load waits out its back-off. shownSize is the largest size, in device
    // pixels, the picture is drawn at; without it the picture is fitted within kLargestSide.
    void load(const QUrl &url, QSize shownSize = {});
    bool isLoading(const QUrl &url) const { return m_loads.contains(url); }
    // No load running or waiting for a slot.
    bool isIdle() const { return m_loads.isEmpty() && m_waiting.isEmpty(); }
    // Forgets every cached image and failure (tests).
    void clear();

signals:
    void loaded(const QUrl &url);
    void failed(const QUrl &url);

private:
    explicit NetworkImageCache(QObject *parent);
    struct Picture
    {
        QImage image;
        QSize source; // the picture's own size
    };
    struct Load
    {
        QSize bound;
    };
    struct Failure
    {
        qint64 at = 0;
        int inARow = 0;
    };
    static QString hostOf(const QUrl &url);
    void pump();
    QCoro::Task<> fetch(QUrl url);
    void fail(const QUrl &url);

    std::shared_ptr<HttpClient> m_client;
    QCache<QUrl, Picture> m_images;
    QHash<QUrl, Load> m_loads;
    QList<QUrl> m_waiting;
    QHash<QString, int> m_runningPerHost;
    QHash<QUrl, Failure> m_failures;
    QElapsedTimer m_clock;
    quint64 m_epoch = 0; // bumped by clear(), so loads started before it are not stored
};

} // namespace qb
