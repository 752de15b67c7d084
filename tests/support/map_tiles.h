#pragma once
// Made-up map tiles for the map pictures: streets and a park on a light ground, or fields and
// roofs from above; the same path always gives the same picture.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QString>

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
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace qb::test
