/*
 * Shows a logo whose state is settled in the constructor: a blank or non-web URL leaves the
 * placeholder, a cached image appears at once, and otherwise the bare background stands until the
 * image cache reports. Both signal handlers only change m_content and ask for a repaint;
 * paintEvent() draws from that state.
 */
#include "widgets/school_logo.h"

#include "core/icons.h"
#include "core/web_url.h"
#include "widgets/attachment_actions.h"
#include "widgets/cover_image.h"
#include "widgets/network_image.h"

#include <cmath>

namespace qb {

SchoolLogo::SchoolLogo(const QString &logoUrl, int size, const QColor &backgroundColor, const QColor &iconColor,
                       int radius, QWidget *parent, char32_t placeholderIcon)
    : QWidget(parent), m_size(size), m_background(backgroundColor), m_iconColor(iconColor), m_radius(radius),
      m_placeholderIcon(placeholderIcon)
{
    setObjectName(QStringLiteral("schoolLogo"));
    setFixedSize(size, size);
    const QString trimmed = logoUrl.trimmed();
    if (trimmed.isEmpty())
        return;
    m_url = QUrl(AttachmentActions::resolveUrl(trimmed), QUrl::StrictMode);
    auto &cache = NetworkImageCache::instance();
    if (!isWebUrl(m_url)) {
        // Keeps url() empty for a rejected reference; m_content still has its initial placeholder
        // value.
        m_url.clear();
        return;
    }
    if (const auto image = cache.cached(m_url)) {
        showImage(*image);
        return;
    }
    m_content = Content::background;
    connect(&cache, &NetworkImageCache::loaded, this, [this](const QUrl &url) {
        if (url != m_url)
            return;
        if (const auto image = NetworkImageCache::instance().cached(url))
            showImage(*image);
    });
    connect(&cache, &NetworkImageCache::failed, this, [this](const QUrl &url) {
        // Only a box still waiting falls back to the placeholder, so a late failure cannot replace
        // a shown image.
        if (url != m_url || m_content != Content::background)
            return;
        m_content = Content::placeholder;
        update();
    });
    // Comes after both connects, so a result signalled during the call is not missed.
    cache.load(m_url);
}

void SchoolLogo::showImage(const QImage &image)
{
    m_image = image;
    m_content = Content::image;
    update();
}

void SchoolLogo::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintRoundedCover(painter, QRectF(rect()), m_radius, m_background,
                      m_content == Content::image ? m_image : QImage());
    if (m_content != Content::placeholder)
        return;
    // For a size of 48, 22.08 rounds to 22, leaving an offset of 13.
    const int iconSize = int(std::lround(m_size * 0.46));
    const QPixmap glyph = icons::pixmap(m_placeholderIcon, m_iconColor, iconSize);
    painter.drawPixmap(QPoint((width() - iconSize) / 2, (height() - iconSize) / 2), glyph);
}

} // namespace qb
