#pragma once
// Fonts and Feather icons as a plain-Qt program takes them: the application's font at a size
// and weight, and each icon read from its SVG (the same files the program bundles, at
// :/feather/), coloured, rendered with Qt Svg and kept once drawn. No app code.

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

namespace qb::bench::plain {

// The application's font at a size in pixels (fractions through points), a weight and a
// letter spacing.
inline QFont fontOf(qreal size, int weight, qreal letterSpacing = 0)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(std::max(1, int(std::lround(size))));
    if (size != std::round(size))
        font.setPointSizeF(size * 72.0 / 96.0);
    font.setWeight(QFont::Weight(weight));
    if (letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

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
