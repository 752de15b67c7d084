#pragma once
// Made-up map tiles for the map pictures: streets and a park on a light ground, or fields and
// roofs from above; the same path always gives the same picture.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QString>

#include "services/map_tile_config.h"
#include "support/images.h"
#include "support/loopback_backend.h"
#include "widgets/map_tile_cache.h"

namespace qb::test {

// The PNG of the tile at path.
inline QByteArray tilePicture(const QString &path, bool satellite)
{
    QRandomGenerator random(qHash(path));
    QImage image(256, 256, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (satellite) {
        image.fill(QColor(0x4A, 0x5D, 0x3A));
        for (int i = 0; i < 40; ++i) {
            const QColor patch = QColor::fromHsv(60 + random.bounded(50), 60 + random.bounded(80), 60 + random.bounded(90));
            painter.fillRect(QRect(random.bounded(256), random.bounded(256), 20 + random.bounded(60), 20 + random.bounded(60)), patch);
        }
        painter.setPen(QPen(QColor(0xB8, 0xB0, 0xA0), 3));
        painter.drawLine(0, random.bounded(256), 256, random.bounded(256));
    } else {
        image.fill(QColor(0xF2, 0xEF, 0xE9));
        painter.fillRect(QRect(random.bounded(180), random.bounded(180), 70, 50), QColor(0xC8, 0xE6, 0xC0));
        for (int i = 0; i < 3; ++i) {
            const int at = 40 + i * 80 + random.bounded(20);
            painter.setPen(QPen(QColor(0xD6, 0xD0, 0xC4), 9));
            painter.drawLine(0, at, 256, at);
            painter.drawLine(at, 0, at, 256);
            painter.setPen(QPen(Qt::white, 6));
            painter.drawLine(0, at, 256, at);
            painter.drawLine(at, 0, at, 256);
        }
    }
    painter.end();
    return pngBytes(image);
}

// Serves the map tiles from backend under /tiles/osm/ and /tiles/esri/: made-up pictures, or
// one plain colour; every other request gets a 404.
inline void serveMapTiles(LoopbackBackend &backend, bool madeUp = true)
{
    const QByteArray plain = pngBytes(QSize(256, 256), QColor(0xEE, 0xEA, 0xE2));
    backend.otherwise([plain, madeUp](const RecordedRequest &r) {
        if (!r.path.startsWith(QLatin1String("/tiles/")))
            return CannedReply::json(Json::object(), 404);
        return CannedReply::text(madeUp ? tilePicture(r.path, r.path.startsWith(QLatin1String("/tiles/esri/"))) : plain, 200, "image/png");
    });
    MapTileConfig::setOverride(backend.origin() + QStringLiteral("/tiles/osm/"), backend.origin() + QStringLiteral("/tiles/esri/"));
}

// The tile settings and the shared cache as they were before serveMapTiles.
inline void stopServingMapTiles()
{
    MapTileCache::instance().clear();
    MapTileConfig::setOverride({}, {});
}

} // namespace qb::test
