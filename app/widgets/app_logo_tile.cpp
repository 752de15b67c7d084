#include "widgets/app_logo_tile.h"

#include "core/app_theme.h"
#include "widgets/cover_image.h"

#include <QImageReader>
#include <QResource>
#include <QtEndian>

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
            return QStringLiteral(":/logo/icon_%1.pixels").arg(size);
    }
    return QString::fromLatin1(kLogoResource);
}

QImage AppLogoTile::readLogo(const QString &resource, int side)
{
    if (resource.endsWith(QLatin1String(".pixels"))) {
        // "QBPX", the width and height (32-bit little-endian), then the rows of premultiplied
        // ARGB: written at build time, read without an image decoder.
        const QResource file(resource);
        // Stored uncompressed (app/CMakeLists.txt): the bytes are the program's own.
        const QByteArray bytes = file.compressionAlgorithm() == QResource::NoCompression
            ? QByteArray::fromRawData(reinterpret_cast<const char *>(file.data()), file.size())
            : file.uncompressedData();
        if (bytes.size() < 12 || !bytes.startsWith("QBPX"))
            return {};
        const auto width = qFromLittleEndian<quint32>(bytes.constData() + 4);
        const auto height = qFromLittleEndian<quint32>(bytes.constData() + 8);
        if (width == 0 || height == 0 || width > 4096 || height > 4096 || qint64(width) * height * 4 != bytes.size() - 12)
            return {};
        const QImage pixels(reinterpret_cast<const uchar *>(bytes.constData() + 12), int(width), int(height),
                            int(width) * 4, QImage::Format_ARGB32_Premultiplied);
        if (side <= 0 || side >= int(width))
            return pixels.copy();
        return pixels.scaled(QSize(int(width), int(height)).scaled(side, side, Qt::KeepAspectRatioByExpanding),
                             Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // Its format is named, so no image-format plugin is loaded to guess it.
    QImageReader reader(resource, "png");
    reader.setAutoDetectImageFormat(false);
    const QSize full = reader.size();
    if (full.isValid() && side > 0)
        reader.setScaledSize(full.scaled(side, side, Qt::KeepAspectRatioByExpanding).boundedTo(full));
    return reader.read();
}

void AppLogoTile::decodeLogo(qreal pixelRatio)
{
    // The logo is decoded at the size it is drawn, from the smallest rendering of it that is
    // large enough.
    const int side = static_cast<int>(std::ceil(width() * pixelRatio));
    m_logo = readLogo(logoResourceFor(side), side);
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
