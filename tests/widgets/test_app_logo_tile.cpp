// The product logo tile: the logo decoded at the size it is drawn, without loading the
// image-format plugins.
#include "support/environment.h"
#include "widgets/app_logo_tile.h"

#include <QFile>
#include <QImageReader>

using namespace qb;

class AppLogoTileTest : public QObject
{
    Q_OBJECT
private slots:
    void decodedAtTheDrawnSize()
    {
        AppLogoTile tile(100, 22);
        QVERIFY(tile.hasLogo());
        const int side = qCeil(100 * tile.devicePixelRatioF());
        QCOMPARE(tile.logoPixelSize(), QSize(side, side));

        // The logo's blue field a quarter of the way in, as on the full-size image.
        const QImage drawn = tile.grab().toImage();
        const QColor pixel = drawn.pixelColor(drawn.width() / 4, drawn.height() / 4);
        const QColor blue(0x25, 0x63, 0xEB);
        QVERIFY2(qAbs(pixel.red() - blue.red()) <= 8 && qAbs(pixel.green() - blue.green()) <= 8
                     && qAbs(pixel.blue() - blue.blue()) <= 8,
                 qPrintable(pixel.name()));
    }

    // Each side is decoded from an image at least that large (never scaled up), and the smallest
    // one that is: a missing rendering or a wrong pick shows here.
    void renderingChosenForTheSide_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("imageSide");
        QTest::newRow("1x splash") << 100 << 128;
        QTest::newRow("exactly a rendering") << 128 << 128;
        QTest::newRow("just above") << 129 << 256;
        QTest::newRow("2x splash") << 200 << 256;
        QTest::newRow("above every rendering") << 257 << 512;
        QTest::newRow("larger than the logo") << 900 << 512;
    }
    void renderingChosenForTheSide()
    {
        QFETCH(int, side);
        QFETCH(int, imageSide);
        QCOMPARE(AppLogoTile::readLogo(AppLogoTile::logoResourceFor(side)).size(), QSize(imageSide, imageSide));
    }

    // The pixels written at build time are those of the rendering they come from, pixel for
    // pixel: a wrong channel order, row stride or premultiplication shows here.
    void pixelsAreTheRendering_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("128") << 128;
        QTest::newRow("256") << 256;
    }
    void pixelsAreTheRendering()
    {
        QFETCH(int, size);
        QImageReader reader(QStringLiteral(":/logo/icon_%1.png").arg(size), "png");
        reader.setAutoDetectImageFormat(false);
        const QImage png = reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage pixels = AppLogoTile::readLogo(QStringLiteral(":/logo/icon_%1.pixels").arg(size));
        QCOMPARE(pixels.format(), QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(pixels, png);
    }

    // Nothing in this process has read an image of unknown format, so the plugins that guess
    // formats are not even mapped.
    void noImageFormatPluginIsLoaded()
    {
        AppLogoTile tile(100, 22);
        tile.grab();
        QFile maps(QStringLiteral("/proc/self/maps"));
        if (!maps.open(QIODevice::ReadOnly))
            QSKIP("no /proc/self/maps on this system");
        const QByteArray mapped = maps.readAll();
        QVERIFY2(!mapped.contains("/imageformats/"), "an image-format plugin was loaded");
    }
};

QB_TEST_MAIN(AppLogoTileTest)
#include "test_app_logo_tile.moc"
