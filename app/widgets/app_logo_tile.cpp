#include "widgets/app_logo_tile.h"

#include <QPainter>
#include <QPainterPath>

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
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    painter.fillPath(shape, Qt::white);
    if (m_logo.isNull())
        return;
    painter.setClipPath(shape);
    const QSizeF scaled = QSizeF(m_logo.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
    painter.drawImage(QRectF((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(),
                             scaled.height()),
                      m_logo);
}

} // namespace qb
