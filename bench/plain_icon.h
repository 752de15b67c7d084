#pragma once
// Feather icons as a plain-Qt program draws them: read from their SVG (the same files the
// program bundles, at :/feather/), coloured, rendered with Qt Svg and kept once drawn. No app
// code.

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QSvgRenderer>

namespace qb::bench::plain {

// A Feather icon at size pixels in color, kept once drawn.
inline QPixmap featherIcon(const QString &name, const QColor &color, int size)
{
    static QHash<QString, QPixmap> drawn;
    const QString key = name + QLatin1Char('|') + QString::number(color.rgba(), 16) + QLatin1Char('|') + QString::number(size);
    if (const auto it = drawn.constFind(key); it != drawn.constEnd())
        return *it;
    QFile file(QStringLiteral(":/feather/%1.svg").arg(name));
    QByteArray svg = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(svg);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(color.alphaF());
    renderer.render(&painter, QRectF(0, 0, size, size));
    painter.end();
    drawn.insert(key, pixmap);
    return pixmap;
}

} // namespace qb::bench::plain
