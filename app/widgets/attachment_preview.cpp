/*
 * Shows one remote picture obtained through the shared network image cache. The constructor
 * subscribes to the cache, then takes a picture already held or starts a load; later the cache's
 * signals lead to take() or fail(). Those two change the image, failed flag and fixed height
 * together, and paintEvent() draws from the image.
 */
#include "widgets/attachment_preview.h"

#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/icons.h"
#include "widgets/cover_image.h"
#include "widgets/network_image.h"

#include <QPainter>

namespace qb {

AttachmentPreview::AttachmentPreview(const QString &url, const QString &objectName, QWidget *parent)
    : QWidget(parent), m_url(url)
{
    setObjectName(objectName);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kImageHeight);
    NetworkImageCache &cache = NetworkImageCache::instance();
    // Connected before load(), so a result signalled during that call still arrives. Results for
    // other URLs are skipped.
    connect(&cache, &NetworkImageCache::loaded, this, [this](const QUrl &loaded) {
        if (loaded == m_url)
            take();
    });
    connect(&cache, &NetworkImageCache::failed, this, [this](const QUrl &failed) {
        if (failed == m_url)
            fail();
    });
    if (cache.cached(m_url)) {
        take();
        return;
    }
    cache.load(m_url);
    if (!cache.isLoading(m_url) && !cache.cached(m_url))
        fail(); // never fetched: not a web address
}

void AttachmentPreview::take()
{
    const std::optional<QImage> image = NetworkImageCache::instance().cached(m_url);
    // A missing entry and a null image both count as failure.
    if (!image || image->isNull()) {
        fail();
        return;
    }
    m_image = *image;
    m_failed = false;
    setFixedHeight(kImageHeight);
    update();
}

void AttachmentPreview::fail()
{
    m_failed = true;
    m_image = QImage();
    setFixedHeight(kPlaceholderHeight);
    update();
}

QSize AttachmentPreview::sizeHint() const
{
    return {320, m_failed ? kPlaceholderHeight : kImageHeight};
}

void AttachmentPreview::paintEvent(QPaintEvent *)
{
    const bool dark = ThemeProvider::isDark();
    QPainter painter(this);
    paintRoundedCover(painter, QRectF(rect()), Corner::field, Palette::fieldFill.pick(dark), m_image);
    // Also true while loading, when the icon stands in the full-height box. In a 320 by 100
    // placeholder it lands at (144, 34).
    if (m_image.isNull()) {
        const int edge = 32;
        painter.drawPixmap(QPoint((width() - edge) / 2, (height() - edge) / 2),
                           icons::pixmapByName(QStringLiteral("image"), Palette::secondaryText.pick(dark), edge));
    }
}

} // namespace qb
