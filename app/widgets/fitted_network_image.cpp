/*
 * Shows one picture out of the shared cache: the constructor takes it at once when it is there, or
 * else starts the load and waits for the cache's signals. Those tell of every address, so both
 * handlers compare with m_url first. take() and setBroken() end the wait, and paintEvent() draws
 * what they left, which is nothing while the load runs.
 */
#include "widgets/fitted_network_image.h"

#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/icons.h"
#include "widgets/network_image.h"

#include <QPainter>

namespace qb {

FittedNetworkImage::FittedNetworkImage(const QString &url, int side, QWidget *parent) : QWidget(parent), m_url(QUrl(url))
{
    setFixedSize(side, side);
    setProperty("url", url);
    auto &cache = NetworkImageCache::instance();
    connect(&cache, &NetworkImageCache::loaded, this, [this](const QUrl &u) {
        if (u == m_url)
            take();
    });
    connect(&cache, &NetworkImageCache::failed, this, [this](const QUrl &u) {
        if (u == m_url)
            setBroken();
    });
    if (cache.cached(m_url)) {
        take();
    } else {
        cache.load(m_url);
        if (!cache.isLoading(m_url))
            setBroken(); // not a web address: never fetched
    }
}

void FittedNetworkImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!m_image.isNull()) {
        // A picture of 400 by 200 in a box of 100 becomes 100 by 50, drawn 25 px down; a small one
        // is scaled up.
        const QSize scaled = m_image.size().scaled(size(), Qt::KeepAspectRatio);
        painter.drawImage(QRect(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled), m_image);
        return;
    }
    if (isBroken()) {
        // A third of the box, within 16 to 48: 90 gives 30, 30 gives 16.
        const int mark = std::clamp(std::min(width(), height()) / 3, 16, 48);
        const QPixmap icon = icons::pixmapByName(QStringLiteral("image"), Palette::secondaryText.pick(ThemeProvider::isDark()), mark);
        painter.drawPixmap((width() - mark) / 2, (height() - mark) / 2, icon);
    }
}

void FittedNetworkImage::take()
{
    const auto image = NetworkImageCache::instance().cached(m_url);
    if (!image || image->isNull()) {
        setBroken();
        return;
    }
    m_image = *image;
    setProperty("broken", false);
    setProperty("loaded", true);
    update();
}

void FittedNetworkImage::setBroken()
{
    setProperty("broken", true);
    update();
}

} // namespace qb
