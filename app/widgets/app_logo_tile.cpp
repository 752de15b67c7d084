#include "widgets/app_logo_tile.h"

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

void AppLogoTile::decodeLogo(qreal pixelRatio)
{
    // The logo is decoded at the size it is drawn, not at its full 512×512. Its format is named,
    // so no image-format plugin is loaded to guess it.
    QImageReader reader(QString::fromLatin1(kLogoResource), "png");
    reader.setAutoDetectImageFormat(false);
    const QSize full = reader.size();
    const int side = static_cast<int>(std::ceil(width() * pixelRatio));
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
    paintRoundedCover(painter, QRectF(rect()), m_radius, Qt::white, m_logo);
}

} // namespace qb
