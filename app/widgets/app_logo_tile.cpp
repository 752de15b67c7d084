#include "widgets/app_logo_tile.h"

#include "core/app_theme.h"
#include "widgets/cover_image.h"

#include <QImageReader>

#include <cmath>

namespace qb {

AppLogoTile::AppLogoTile(int size, int radius, QWidget *parent) : QWidget(parent), m_radius(radius)
{
    setObjectName(QStringLiteral("appLogo"));
    setFixedSize(size, size);
    decodeLogo(devicePixelRatioF());
}

QString AppLogoTile::logoResourceFor(int side)
{
    // The smallest rendering at least as large as the side drawn, else the full-size logo.
    for (const int size : kRenderedSizes) {
        if (side <= size)
            return QStringLiteral(":/logo/icon_%1.png").arg(size);
    }
    return QString::fromLatin1(kLogoResource);
}

void AppLogoTile::decodeLogo(qreal pixelRatio)
{
    // The logo is decoded at the size it is drawn, from the smallest rendering of it that is large
    // enough. Its format is named, so no image-format plugin is loaded to guess it.
    const int side = static_cast<int>(std::ceil(width() * pixelRatio));
    QImageReader reader(logoResourceFor(side), "png");
    reader.setAutoDetectImageFormat(false);
    const QSize full = reader.size();
    if (full.isValid() && side > 0)
        reader.setScaledSize(full.scaled(side, side, Qt::KeepAspectRatioByExpanding).boundedTo(full));
    m_logo = reader.read();
    m_logoRatio = pixelRatio;
}

void AppLogoTile::paintEvent(QPaintEvent *)
{
    // A window moved to a screen of another pixel ratio gets a logo decoded for it.
    if (!qFuzzyCompare(devicePixelRatioF(), m_logoRatio))
        decodeLogo(devicePixelRatioF());
    QPainter painter(this);
    paintRoundedCover(painter, QRectF(rect()), m_radius, Palette::onFill.pick(), m_logo);
}

} // namespace qb
