#include "widgets/app_logo_tile.h"

#include "core/app_theme.h"
#include "widgets/cover_image.h"

namespace qb {

AppLogoTile::AppLogoTile(int size, int radius, QWidget *parent)
    : QWidget(parent), m_logo(QString::fromLatin1(kLogoResource)), m_radius(radius)
{
    setObjectName(QStringLiteral("appLogo"));
    setFixedSize(size, size);
}

void AppLogoTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintRoundedCover(painter, QRectF(rect()), m_radius, Palette::onFill.pick(), m_logo);
}

} // namespace qb
